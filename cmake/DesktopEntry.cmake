# Run by `cmake --install` (see CMakeLists.txt): writes the desktop entry, whose Exec names the
# program as it is installed under this install's prefix (never under a DESTDIR, which only
# stages the files), and installs it where the prefix's desktop looks for applications.
# Expects QUENDLE_DESKTOP_ENTRY_TEMPLATE and a folder of its own, QUENDLE_DESKTOP_ENTRIES.

# An Exec value as the Desktop Entry Specification spells it: an argument with a reserved
# character goes in double quotes, with `"`, `` ` ``, `$` and `\` escaped inside, `%` is
# doubled, and then every value takes the string escapes (`\\` for a backslash).
function(quendle_desktop_exec argument out)
  set(value "${argument}")
  if(value MATCHES "[ \t\n\r\"'\\\\><~|&;$*?#()`]")
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    string(REPLACE "`" "\\`" value "${value}")
    string(REPLACE "$" "\\$" value "${value}")
    set(value "\"${value}\"")
  endif()
  string(REPLACE "%" "%%" value "${value}")
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  string(REPLACE "\t" "\\t" value "${value}")
  string(REPLACE "\r" "\\r" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
quendle_desktop_exec("${prefix}/Quendle/bin/quendle" QUENDLE_DESKTOP_EXEC)
# One entry for each prefix: installs into several prefixes may run at once.
string(MD5 prefix_key "${prefix}")
set(entry "${QUENDLE_DESKTOP_ENTRIES}/${prefix_key}/com.tolmarin.brenvik.desktop")
configure_file("${QUENDLE_DESKTOP_ENTRY_TEMPLATE}" "${entry}" @ONLY)
file(INSTALL "${entry}" DESTINATION "${prefix}/share/applications")
