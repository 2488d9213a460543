# Writes the .def file of a DLL from the exports declared in a header:
#   cmake -DHEADER=exports.h -DOUTPUT=x.def -DLIBRARY=X.dll [-DEXTRA=name;name] -P generate_def.cmake
# Every "QLM_API name(params)" is exported as name@N (N = 4 bytes per
# parameter, all of them word-sized on i686); the DLL is linked with
# --kill-at, so the names are exported without the suffix.
file(READ "${HEADER}" text)
string(REGEX MATCHALL "QLM_API[ \t\r\n]+[A-Za-z0-9_]+\\([^)]*\\)" declarations "${text}")
set(lines "; Generated from ${HEADER}: do not edit.\nLIBRARY ${LIBRARY}\nEXPORTS\n")
foreach(declaration IN LISTS declarations)
  string(REGEX REPLACE "QLM_API[ \t\r\n]+([A-Za-z0-9_]+)\\(.*" "\\1" name "${declaration}")
  string(REGEX REPLACE ".*\\(([^)]*)\\)" "\\1" params "${declaration}")
  string(STRIP "${params}" params)
  if(params STREQUAL "" OR params STREQUAL "void")
    set(bytes 0)
  else()
    string(REGEX MATCHALL "," commas "${params}")
    list(LENGTH commas count)
    math(EXPR bytes "4 * (${count} + 1)")
  endif()
  string(APPEND lines "    ${name}@${bytes}\n")
endforeach()
foreach(name IN LISTS EXTRA)
  string(APPEND lines "    ${name}\n")
endforeach()
file(WRITE "${OUTPUT}.new" "${lines}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
