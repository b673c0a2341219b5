#!/usr/bin/env bash
# Checks every #include under src/ that reaches a file of src/ against the layer order
#   Support -> Platform -> services -> visual areas -> application
# (the libraries of CMakeLists.txt): a file may include its own layer and the ones below it,
# never one above. HUDPosition (HUD/) draws nothing and belongs to the services. In the
# application, App owns and wires Dictation and Update, so neither of them includes App.
# Prints each include that runs upward, or a file in no layer, and fails then.
#
# An include is found where the compiler finds it: "…" first beside the including file, then,
# like <…>, under src/ (a public include path of every library); "../" and "./" are followed.
# What resolves to no file of src/ (Qt, the system) is not checked.
set -euo pipefail
cd "$(dirname "$0")/.."

{ grep -rnE --include='*.h' --include='*.cpp' \
  '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' src || true; } |
  awk -v sources="$(find src -type f \( -name '*.h' -o -name '*.cpp' \))" '
    function layer(path) {
      if (path ~ /^Support\//) return 0
      if (path ~ /^Platform\//) return 1
      if (path ~ /^HUD\/HUDPosition\.(h|cpp)$/) return 2
      if (path ~ /^(Audio|Insertion|Permissions|Security|Hotkeys|Transcription|Polish|Account)\//)
        return 2
      if (path ~ /^Preferences\//) return 2
      if (path ~ /^(DesignSystem|HUD|Onboarding|Settings)\//) return 3
      if (path ~ /^(Dictation|Update)\//) return 4
      if (path ~ /^App\//) return 5
      return -1
    }
    # A path of the tree with "." and ".." taken out; "" when it climbs above the tree.
    function normalized(path,   parts, count, i, kept, stack, result) {
      count = split(path, parts, "/")
      kept = 0
      for (i = 1; i <= count; i++) {
        if (parts[i] == "" || parts[i] == ".") continue
        if (parts[i] == "..") {
          if (kept == 0) return ""
          kept--
          continue
        }
        stack[++kept] = parts[i]
      }
      result = ""
      for (i = 1; i <= kept; i++) result = result (i > 1 ? "/" : "") stack[i]
      return result
    }
    # The file of src/ (relative to src/) that an include reaches, or "" for none.
    function resolved(folder, included, quoted,   beside, below) {
      if (quoted) {
        beside = normalized("src/" folder included)
        if (beside in exists) return substr(beside, 5)
      }
      below = normalized("src/" included)
      if (below in exists) return substr(below, 5)
      return ""
    }
    BEGIN {
      name[0] = "Support"; name[1] = "Platform"; name[2] = "services"
      name[3] = "visual"; name[4] = "application (Dictation, Update)"; name[5] = "application (App)"
      split(sources, files, "\n")
      for (i in files) exists[files[i]] = 1
      failed = 0
    }
    {
      colon = index($0, ":")
      file = substr($0, 1, colon - 1)
      rest = substr($0, colon + 1)
      line = substr(rest, 1, index(rest, ":") - 1)
      directive = substr(rest, index(rest, ":") + 1)
      if (!match(directive, /"[^"]+"|<[^>]+>/)) next
      quoted = substr(directive, RSTART, 1) == "\""
      included = substr(directive, RSTART + 1, RLENGTH - 2)
      source = substr(file, 5)
      folder = source
      sub(/[^\/]*$/, "", folder)
      from = layer(source)
      if (from < 0) {
        if (!(source in reported)) {
          printf "%s: in no layer\n", file
          reported[source] = 1
        }
        failed = 1
        next
      }
      target = resolved(folder, included, quoted)
      if (target == "") next
      to = layer(target)
      if (to > from) {
        printf "%s:%s: the %s layer includes %s of the %s layer\n", \
          file, line, name[from], target, name[to]
        failed = 1
      }
    }
    END { exit failed }
  '
