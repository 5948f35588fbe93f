# Refuses a source file that includes a project header from a folder its
# target may not use. Run by the build (see BriskoRoom.cmake):
#   cmake -DTARGET=name -DFILES=a|b -DALLOWED=x|y -DLAYERS=x|y [-DFORBID=regex] -P CheckIncludes.cmake
# Only includes of the project's own folders (LAYERS: the top-level folders of
# src/) are judged by ALLOWED, which names folders relative to src/; a header
# counts as its folder's, not its parent's. FORBID is a regular expression for
# system headers the target must not use (a library it does not link).
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" files "${FILES}")
string(REPLACE "|" ";" allowed "${ALLOWED}")
string(REPLACE "|" ";" layers "${LAYERS}")
set(refused "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(header "${CMAKE_MATCH_1}")
      string(REGEX MATCH "^[^/]+" layer "${header}")
      if(NOT header MATCHES "/" OR NOT layer IN_LIST layers)
        continue()
      endif()
      get_filename_component(folder "${header}" DIRECTORY)
      if(NOT folder IN_LIST allowed)
        string(APPEND refused "\n  ${file}: ${header}")
      endif()
    elseif(FORBID AND line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      set(header "${CMAKE_MATCH_1}")
      if(header MATCHES "${FORBID}")
        string(APPEND refused "\n  ${file}: <${header}>")
      endif()
    endif()
  endforeach()
endforeach()
if(refused)
  string(REPLACE ";" ", " allowed_text "${allowed}")
  message(FATAL_ERROR "${TARGET} may use only ${allowed_text}; these includes go against that:${refused}")
endif()
