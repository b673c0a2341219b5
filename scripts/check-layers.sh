#!/usr/bin/env bash
# Checks every #include "…" under src/ against the layer order
#   Support -> Platform -> services -> visual areas -> application
# (the libraries of CMakeLists.txt): a file may include its own layer and the ones below it,
# never one above. Preferences (Settings/) and HUDPosition (HUD/) draw nothing and belong to
# the services. In the application, App owns and wires Dictation and Update, so neither of them
# includes App. Prints each include that runs upward, or a file in no layer, and fails then.
set -euo pipefail
cd "$(dirname "$0")/.."

grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src |
  awk '
    function layer(path) {
      if (path ~ /^Support\//) return 0
      if (path ~ /^Platform\//) return 1
      if (path ~ /^(Settings\/Preferences|HUD\/HUDPosition)\.(h|cpp)$/) return 2
      if (path ~ /^(Audio|Insertion|Permissions|Security|Hotkeys|Transcription|Polish|Account)\//)
        return 2
      if (path ~ /^(DesignSystem|HUD|Onboarding|Settings)\//) return 3
      if (path ~ /^(Dictation|Update)\//) return 4
      if (path ~ /^App\//) return 5
      return -1
    }
    BEGIN {
      name[0] = "Support"; name[1] = "Platform"; name[2] = "services"
      name[3] = "visual"; name[4] = "application (Dictation, Update)"; name[5] = "application (App)"
      failed = 0
    }
    {
      colon = index($0, ":")
      file = substr($0, 1, colon - 1)
      rest = substr($0, colon + 1)
      line = substr(rest, 1, index(rest, ":") - 1)
      match(rest, /"[^"]+"/)
      included = substr(rest, RSTART + 1, RLENGTH - 2)
      source = substr(file, 5)
      # A name without a folder lies beside the file that includes it.
      if (included !~ /\//) {
        folder = source
        sub(/[^\/]*$/, "", folder)
        included = folder included
      }
      from = layer(source)
      if (from < 0) {
        if (!(source in reported)) {
          printf "%s: in no layer\n", file
          reported[source] = 1
        }
        failed = 1
        next
      }
      to = layer(included)
      if (to > from) {
        printf "%s:%s: the %s layer includes %s of the %s layer\n", \
          file, line, name[from], included, name[to]
        failed = 1
      }
    }
    END { exit failed }
  '
