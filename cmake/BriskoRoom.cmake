# One folder of src/ and its CMake target: the folders it may include from are
# checked at every build, before it compiles, so that a dependency against the
# layering fails the build instead of creeping in.
#
#   brisko_check_includes(TARGET MAY_USE folder... [FORBID regex])
#
# Folders are relative to src/ (engine, platform/linux/evdev); the target's
# own folder is always allowed. FORBID names system headers it must not use.
set(BRISKO_CHECK_INCLUDES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/CheckIncludes.cmake)
set(BRISKO_SOURCE_LAYERS engine tap controller updates platform ui selftest)

function(brisko_check_includes target)
  cmake_parse_arguments(PARSE_ARGV 1 ROOM "" "FORBID" "MAY_USE")
  file(RELATIVE_PATH own ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  get_target_property(sources ${target} SOURCES)
  get_target_property(headers ${target} HEADER_SET)
  set(files "")
  foreach(file IN LISTS sources headers)
    if(NOT file OR file MATCHES "NOTFOUND$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE absolute)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${absolute}" in_tree)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${absolute}" generated)
    if(in_tree AND NOT generated AND absolute MATCHES "\\.(h|cpp)$")
      list(APPEND files ${absolute})
    endif()
  endforeach()
  list(JOIN files "|" files_arg)
  list(JOIN ROOM_MAY_USE "|" allowed_arg)
  list(JOIN BRISKO_SOURCE_LAYERS "|" layers_arg)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.includes-checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DTARGET=${target} -DFILES=${files_arg} "-DALLOWED=${own}|${allowed_arg}"
            -DLAYERS=${layers_arg} "-DFORBID=${ROOM_FORBID}" -P ${BRISKO_CHECK_INCLUDES_SCRIPT}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${files} ${BRISKO_CHECK_INCLUDES_SCRIPT}
    COMMENT "Checking what ${target} includes"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()
