# The list text that tarvik embeds: named once in TARVIK_LIST, copied into the build whenever its
# contents change, checked by the program's own code, and named to the assembler exactly.
#
# Included by the project, this file defines tarvik_embed_list. Run as a script by the build
# (cmake -P), it is the step that runs at every build: it copies the list when its bytes differ
# from the copy, so that a list replaced by an older file, moved over or re-pointed through a
# symbolic link is still picked up, where a comparison of times would miss it.
#
# The assembler reads the copy, a plain file of the build, never the user's file: a FIFO or a
# directory stops the copy step with a message instead of hanging or failing in the assembler.
# The path reaches the assembler inside a string, so every byte of it is written as an octal
# escape; the escaped names live in a generated header, not on a command line, so no shell or
# build file quoting stands between CMake and the compiler either. The user's path reaches the
# build step and the checker in a file of its own for the same reason.

# `out` is `path` as a string body of octal escapes, each led by `backslash`.
function(tarvik_octal_escapes path backslash out)
  string(HEX "${path}" hex)
  string(LENGTH "${hex}" length)
  math(EXPR last "${length} - 2")
  set(escaped "")
  foreach(at RANGE 0 ${last} 2)
    string(SUBSTRING "${hex}" ${at} 2 byte)
    math(EXPR value "0x${byte}")
    math(EXPR high "${value} / 64")
    math(EXPR middle "${value} / 8 % 8")
    math(EXPR low "${value} % 8")
    string(APPEND escaped "${backslash}${high}${middle}${low}")
  endforeach()
  set(${out} "${escaped}" PARENT_SCOPE)
endfunction()

# Copies `list` to `copy` when their bytes differ, and sets `changed`. Anything but one regular
# file stops with a message naming TARVIK_LIST: `test -f` looks without opening, so a FIFO cannot
# hang the build.
function(tarvik_copy_list list copy changed)
  execute_process(COMMAND test -f "${list}" RESULT_VARIABLE not_regular)
  if(not_regular)
    message(FATAL_ERROR "TARVIK_LIST must name an existing regular file, the list text to embed; it is '${list}'")
  endif()
  set(${changed} FALSE PARENT_SCOPE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${list}" "${copy}" RESULT_VARIABLE differs
                  OUTPUT_QUIET ERROR_QUIET)
  if(differs)
    # The copy gets the time of the copying, so whatever embeds it is rebuilt.
    file(COPY_FILE "${list}" "${copy}")
    set(${changed} TRUE PARENT_SCOPE)
  endif()
endfunction()

# The status line that names the list and its line count, counted as the program cuts lines: one
# per line feed, and one more for a last line without one. `wc` counts ten million lines in a
# blink, where CMake's own string commands would take minutes. The name stands in quotes, so that
# blanks and quotes that the command line took off are seen to be gone.
function(tarvik_say_list list copy built_in)
  file(SIZE "${copy}" size)
  set(lines 0)
  if(size GREATER 0)
    execute_process(COMMAND wc -l INPUT_FILE "${copy}" OUTPUT_VARIABLE lines OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(STRIP "${lines}" lines)
    math(EXPR last "${size} - 1")
    file(READ "${copy}" final OFFSET ${last} LIMIT 1 HEX)
    if(NOT final STREQUAL "0a")
      math(EXPR lines "${lines} + 1")
    endif()
  endif()
  set(unit lines)
  if(lines EQUAL 1)
    set(unit line)
  endif()
  if(built_in)
    message(STATUS "tarvik embeds the built-in list '${list}': ${lines} ${unit}")
  else()
    message(STATUS "tarvik embeds the list that TARVIK_LIST names, '${list}': ${lines} ${unit}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  # The build's copy step: -DNAME_FILE=... -DCOPY=... -DBUILT_IN=0|1.
  file(READ "${NAME_FILE}" list)
  tarvik_copy_list("${list}" "${COPY}" changed)
  if(changed)
    tarvik_say_list("${list}" "${COPY}" ${BUILT_IN})
  endif()
  return()
endif()

# Resolves TARVIK_LIST (empty for the built-in list `built_in`), copies it into `folder` and
# writes there `list_file.h`, which defines TARVIK_LIST_INCBIN (the copy's path as a C string
# whose text is an assembler string body), TARVIK_LIST_PATH (the list's path as a C string) and
# TARVIK_LIST_BUILT_IN (1 for the built-in list, else 0). Adds the target `tarvik_list`, which
# brings the copy up to date at every build, and sets in the caller TARVIK_LIST_COPY, the copy,
# TARVIK_LIST_NAME_FILE, a file that holds the list's path, and TARVIK_LIST_IS_BUILT_IN.
function(tarvik_embed_list folder built_in)
  set(list "${TARVIK_LIST}")
  if(list STREQUAL "")
    set(list "${built_in}")
  elseif(NOT IS_ABSOLUTE "${list}")
    # Resolved once, from where configuring was started, which is where CMake's commands run. The
    # cache keeps the result, so a later run of CMake by the build, from the build folder, finds
    # the same file.
    execute_process(COMMAND pwd OUTPUT_VARIABLE here OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(list "${here}/${list}")
    set_property(CACHE TARVIK_LIST PROPERTY VALUE "${list}")
  endif()
  set(is_built_in 0)
  if(list STREQUAL built_in)
    set(is_built_in 1)
  endif()

  file(MAKE_DIRECTORY "${folder}")
  set(copy "${folder}/list.txt")
  set(name_file "${folder}/list_name.txt")
  file(CONFIGURE OUTPUT "${name_file}" CONTENT "@list@" @ONLY)
  # A link from an earlier layout of the build would make the copy write through to the list.
  if(IS_SYMLINK "${copy}")
    file(REMOVE "${copy}")
  endif()
  tarvik_copy_list("${list}" "${copy}" changed)
  tarvik_say_list("${list}" "${copy}" ${is_built_in})

  tarvik_octal_escapes("${copy}" "\\\\" incbin)
  tarvik_octal_escapes("${list}" "\\" path)
  file(CONFIGURE OUTPUT "${folder}/list_file.h" @ONLY CONTENT
"// Generated by CMake from TARVIK_LIST; do not edit.
#pragma once
#define TARVIK_LIST_INCBIN \"@incbin@\"
#define TARVIK_LIST_PATH \"@path@\"
#define TARVIK_LIST_BUILT_IN @is_built_in@
")
  add_custom_target(tarvik_list
    COMMAND "${CMAKE_COMMAND}" "-DNAME_FILE=${name_file}" "-DCOPY=${copy}" "-DBUILT_IN=${is_built_in}"
            -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    BYPRODUCTS "${copy}"
    COMMENT "Bringing the copy of the list up to date"
    VERBATIM)
  set(TARVIK_LIST_COPY "${copy}" PARENT_SCOPE)
  set(TARVIK_LIST_NAME_FILE "${name_file}" PARENT_SCOPE)
  set(TARVIK_LIST_IS_BUILT_IN ${is_built_in} PARENT_SCOPE)
endfunction()

# Has the build check the list with `checker`, the program's own code run on the copy, before
# `target` is built, as TARVIK_LIST_CHECK says: warn, error or off.
function(tarvik_check_list checker target)
  set(mode "${TARVIK_LIST_CHECK}")
  if(NOT mode MATCHES "^(warn|error|off)$")
    message(FATAL_ERROR "TARVIK_LIST_CHECK must be warn, error or off; it is '${mode}'")
  endif()
  if(mode STREQUAL "off")
    message(STATUS "The list is not checked: TARVIK_LIST_CHECK is off")
    return()
  endif()
  if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR AND NOT TARVIK_TARGET_RUNS_HERE)
    message(STATUS "The list is not checked: the checker is built for another machine, and "
                   "CMAKE_CROSSCOMPILING_EMULATOR names no way to run it here")
    return()
  endif()
  # A check that fails leaves no stamp, so the next build checks again and fails again. Both
  # Ninja and Make run the check again when the mode, and so its command, changes.
  get_filename_component(folder "${TARVIK_LIST_COPY}" DIRECTORY)
  set(stamp "${folder}/list-checked")
  # Named as a target, the checker runs through CMAKE_CROSSCOMPILING_EMULATOR when cross-compiling;
  # a cross build that needs none runs it by its path, which CMake gives a target's name only
  # when it knows a way to run it.
  set(run_checker ${checker})
  if(CMAKE_CROSSCOMPILING AND TARVIK_TARGET_RUNS_HERE)
    set(run_checker "$<TARGET_FILE:${checker}>")
  endif()
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${run_checker} ${mode} "${TARVIK_LIST_COPY}" "${TARVIK_LIST_NAME_FILE}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS ${checker} "${TARVIK_LIST_COPY}" "${TARVIK_LIST_NAME_FILE}"
    COMMENT "Checking the list"
    VERBATIM)
  add_custom_target(tarvik_list_checked DEPENDS "${stamp}")
  add_dependencies(tarvik_list_checked tarvik_list)
  add_dependencies(${target} tarvik_list_checked)
endfunction()
