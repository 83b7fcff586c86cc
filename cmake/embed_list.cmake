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

# `out` is `path` as every diagnostic shows it, the build's and the checker's alike: the C0
# controls, DEL, the C1 controls (U+0080 to U+009F) and each byte that is not part of valid UTF-8
# as \xNN, so that a name cannot split a line or reach the terminal as a command; all other UTF-8
# stays as it is, for editors to open. The one place of this rule: the checker prints the name as
# the build hands it over.
function(tarvik_shown_path path out)
  string(HEX "${path}" hex)
  string(LENGTH "${hex}" length)
  math(EXPR count "${length} / 2")
  set(shown "")
  set(at 0)
  while(at LESS count)
    math(EXPR offset "${at} * 2")
    string(SUBSTRING "${hex}" ${offset} 2 lead)
    math(EXPR lead "0x${lead}")
    # The sequence's length, and the range of its second byte, which rules out overlong forms,
    # surrogates and code points above U+10FFFF; the C1 controls are U+0080 to U+009F, c2 80-9f.
    set(size 0)
    set(low 128)
    set(high 191)
    if(lead LESS 128)
      set(size 1)
    elseif(lead EQUAL 194)
      set(size 2)
      set(low 160)
    elseif(lead GREATER 194 AND lead LESS 224)
      set(size 2)
    elseif(lead EQUAL 224)
      set(size 3)
      set(low 160)
    elseif(lead EQUAL 237)
      set(size 3)
      set(high 159)
    elseif(lead GREATER 224 AND lead LESS 240)
      set(size 3)
    elseif(lead EQUAL 240)
      set(size 4)
      set(low 144)
    elseif(lead GREATER 240 AND lead LESS 244)
      set(size 4)
    elseif(lead EQUAL 244)
      set(size 4)
      set(high 143)
    endif()
    set(valid FALSE)
    if(size EQUAL 1)
      if(lead GREATER 31 AND NOT lead EQUAL 127)
        set(valid TRUE)
      endif()
    elseif(size GREATER 1)
      math(EXPR end "${at} + ${size}")
      if(NOT end GREATER count)
        set(valid TRUE)
        math(EXPR last "${end} - 1")
        foreach(next RANGE 1 ${size})
          math(EXPR position "${at} + ${next}")
          if(position GREATER last)
            break()
          endif()
          math(EXPR offset "${position} * 2")
          string(SUBSTRING "${hex}" ${offset} 2 byte)
          math(EXPR byte "0x${byte}")
          if(next EQUAL 1 AND (byte LESS low OR byte GREATER high))
            set(valid FALSE)
          elseif(byte LESS 128 OR byte GREATER 191)
            set(valid FALSE)
          endif()
        endforeach()
      endif()
    endif()
    if(valid)
      string(SUBSTRING "${path}" ${at} ${size} part)
      string(APPEND shown "${part}")
      math(EXPR at "${at} + ${size}")
    else()
      math(EXPR offset "${at} * 2")
      string(SUBSTRING "${hex}" ${offset} 2 byte)
      string(APPEND shown "\\x${byte}")
      math(EXPR at "${at} + 1")
    endif()
  endwhile()
  set(${out} "${shown}" PARENT_SCOPE)
endfunction()

# The most bytes a list may have to be embedded for the target: its data must lie within reach
# of the code that reads it. The x86-64 small code model, and the other 64-bit targets' usual
# models, reach +-2 GiB; a 32-bit target has its address space. 16 MiB are kept for the
# program itself.
function(tarvik_embed_limit out)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(${out} 4278190080 PARENT_SCOPE)  # 4 GiB less 16 MiB.
  else()
    set(${out} 2130706432 PARENT_SCOPE)  # 2 GiB less 16 MiB.
  endif()
endfunction()

# Copies `list` to `copy` when their bytes differ, and sets `changed`. Anything but one regular
# file that can be read, or one too large to embed (`limit` bytes), stops with a message naming
# TARVIK_LIST, before anything is copied: `test -f` looks without opening, so a FIFO cannot hang
# the build. `given` is the value as the user wrote it, for the hint about `~`.
function(tarvik_copy_list list copy changed limit given)
  tarvik_shown_path("${list}" shown)
  execute_process(COMMAND test -f "${list}" RESULT_VARIABLE not_regular)
  if(not_regular)
    set(hint "")
    if(given MATCHES "^~" AND NOT EXISTS "${list}")
      tarvik_shown_path("${given}" given_shown)
      string(CONCAT hint "; no shell expanded the '~' of '${given_shown}', since CMake read it: write $HOME (or the "
                         "full path) instead")
    endif()
    message(FATAL_ERROR "TARVIK_LIST must name an existing regular file, the list text to embed; it is '${shown}'${hint}")
  endif()
  # Opened for reading, which says why it cannot be read, where `test -r` only says whether: for
  # root, which CI runs as, it says yes to every file.
  execute_process(COMMAND head -c 0 -- "${list}" RESULT_VARIABLE unreadable ERROR_VARIABLE why
                  ERROR_STRIP_TRAILING_WHITESPACE)
  if(unreadable)
    string(REGEX REPLACE "^.*: " "" why "${why}")
    message(FATAL_ERROR "TARVIK_LIST names a file that cannot be read, '${shown}': ${why}")
  endif()
  file(SIZE "${list}" size)
  if(size GREATER limit)
    math(EXPR mib "${limit} / 1048576")
    message(FATAL_ERROR "TARVIK_LIST names a list of ${size} bytes, '${shown}', too large to embed: a program for "
                        "${CMAKE_SYSTEM_PROCESSOR} reaches at most ${limit} bytes (${mib} MiB) of its data")
  endif()
  set(${changed} FALSE PARENT_SCOPE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${list}" "${copy}" RESULT_VARIABLE differs
                  OUTPUT_QUIET ERROR_QUIET)
  if(differs)
    # The copy gets the time of the copying, so whatever embeds it is rebuilt.
    file(COPY_FILE "${list}" "${copy}" RESULT failed)
    if(failed)
      message(FATAL_ERROR "TARVIK_LIST names a file that cannot be copied into the build, '${shown}': ${failed}")
    endif()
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
  tarvik_shown_path("${list}" shown)
  if(built_in)
    message(STATUS "tarvik embeds the built-in list '${shown}': ${lines} ${unit}")
  else()
    message(STATUS "tarvik embeds the list that TARVIK_LIST names, '${shown}': ${lines} ${unit}")
  endif()
endfunction()

# `out` is the record of a list: the SHA-256 of `file`'s bytes and, on a line of its own, that of
# `shown`, each line ended. The package step compares records, so that one names one list's
# contents under one name.
function(tarvik_list_record file shown out)
  file(SHA256 "${file}" contents)
  string(SHA256 name "${shown}")
  set(${out} "${contents}\n${name}\n" PARENT_SCOPE)
endfunction()

# Splits a verdict as the build seals it: `seal`, the record of the list it is of (the two lines
# above), then the checker's outcome and its detail (the stop, or why it was not checked), each on
# a line of its own. All three are empty for a text of another form.
function(tarvik_verdict_parts verdict seal outcome detail)
  set(${seal} "" PARENT_SCOPE)
  set(${outcome} "" PARENT_SCOPE)
  set(${detail} "" PARENT_SCOPE)
  if(verdict MATCHES "^([^\n]*\n[^\n]*\n)([^\n]*)\n([^\n]*)")
    set(${seal} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    set(${outcome} "${CMAKE_MATCH_2}" PARENT_SCOPE)
    set(${detail} "${CMAKE_MATCH_3}" PARENT_SCOPE)
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  # The build's steps, each run as a script with -DSTEP=...:
  #   copy:    -DPATH_FILE=... -DCOPY=... -DBUILT_IN=0|1 -DLIMIT=bytes, the copy brought up to date;
  #   program: -DCOPY=... -DSHOWN_FILE=... -DRECORD=..., after the program is linked, the record of
  #            the list it embeds;
  #   verdict: -DCOPY=... -DSHOWN_FILE=... -DCHECKED=... -DVERDICT=..., after the check, the
  #            checker's verdict in CHECKED sealed with the record of the list it checked;
  #   remind:  -DSHOWN_FILE=... -DVERDICT=... -DREMINDED=..., at every build with warnings, one line
  #            while the sealed verdict says that the run stops or aborts, unless the check sealed
  #            it since the last reminder: that build's check has said where and why already.
  if(STEP STREQUAL "copy")
    file(READ "${PATH_FILE}" list)
    tarvik_copy_list("${list}" "${COPY}" changed ${LIMIT} "${list}")
    if(changed)
      tarvik_say_list("${list}" "${COPY}" ${BUILT_IN})
    endif()
  elseif(STEP STREQUAL "program")
    file(READ "${SHOWN_FILE}" shown)
    tarvik_list_record("${COPY}" "${shown}" record)
    file(WRITE "${RECORD}" "${record}")
  elseif(STEP STREQUAL "verdict")
    file(READ "${SHOWN_FILE}" shown)
    tarvik_list_record("${COPY}" "${shown}" record)
    file(READ "${CHECKED}" checked)
    file(WRITE "${VERDICT}.part" "${record}${checked}")
    file(RENAME "${VERDICT}.part" "${VERDICT}")
  elseif(STEP STREQUAL "remind")
    file(READ "${VERDICT}" verdict)
    tarvik_verdict_parts("${verdict}" seal outcome detail)
    set(just_checked FALSE)
    if(NOT EXISTS "${REMINDED}" OR "${VERDICT}" IS_NEWER_THAN "${REMINDED}")
      set(just_checked TRUE)
    endif()
    file(TOUCH "${REMINDED}")
    if(NOT just_checked AND outcome MATCHES "^(stops|aborts)$")
      file(READ "${SHOWN_FILE}" shown)
      set(ends "stops: ${detail}, exit status 101")
      if(outcome STREQUAL "aborts")
        set(ends "aborts: ${detail}")
      endif()
      message(NOTICE "${shown}: warning: running tarvik ${ends}; the list's check said where and why when it "
                     "last ran, and TARVIK_LIST_CHECK=error fails each build until the list is fixed")
    endif()
  else()
    message(FATAL_ERROR "cmake/embed_list.cmake: no step '${STEP}'")
  endif()
  return()
endif()

# Resolves TARVIK_LIST (empty for the built-in list `built_in`), copies it into `folder` and
# writes there `list_file.h`, which defines TARVIK_LIST_INCBIN (the copy's path as a C string
# whose text is an assembler string body), TARVIK_LIST_PATH (the list's path as a C string) and
# TARVIK_LIST_BUILT_IN (1 for the built-in list, else 0). Adds the target `tarvik_list`, which
# brings the copy up to date at every build, and sets in the caller TARVIK_LIST_COPY, the copy,
# TARVIK_LIST_PATH, the list's path, TARVIK_LIST_SHOWN, that path as diagnostics show it,
# TARVIK_LIST_SHOWN_FILE, a file that holds the shown path for the checker, and
# TARVIK_LIST_IS_BUILT_IN.
function(tarvik_embed_list folder built_in)
  set(given "${TARVIK_LIST}")
  set(list "${given}")
  # CMake's cache keeps a value up to its first line feed, and drops a carriage return at its
  # end: a later run of CMake, as the build starts one, would embed the file that the cut path
  # names. Refused whole, and the cache keeps the shown path instead, which is refused again.
  # The path given, and the one resolved from the working folder, are each refused: a relative
  # name without a line feed still takes one from a folder whose name holds it.
  tarvik_shown_path("${given}" given_shown)
  if(DEFINED TARVIK_LIST_REFUSED AND given STREQUAL "${TARVIK_LIST_REFUSED}")
    message(FATAL_ERROR "TARVIK_LIST still holds '${given_shown}', in place of a path that was refused since it "
                        "held a line feed or a carriage return: give TARVIK_LIST another value")
  endif()
  if(list STREQUAL "")
    set(list "${built_in}")
  else()
    # Relative unless it starts with a slash: CMake's IS_ABSOLUTE takes a leading `~` for the home
    # folder, which no shell expanded here.
    if(NOT list MATCHES "^/")
      # Resolved once, from where configuring was started, which is where CMake's commands run.
      # `pwd -L` names that folder as the shell did, through its symbolic links; only the line
      # feed that ends its output is taken off, since a folder's name may end in blanks.
      execute_process(COMMAND pwd -L OUTPUT_VARIABLE here)
      string(REGEX REPLACE "\n$" "" here "${here}")
      set(list "${here}/${list}")
    endif()
    # Shown and used without `..` or `.`, worked out on the text alone: no link is resolved.
    cmake_path(NORMAL_PATH list)
  endif()
  if(NOT given STREQUAL "" AND list MATCHES "[\r\n]")
    tarvik_shown_path("${list}" shown)
    set_property(CACHE TARVIK_LIST PROPERTY VALUE "${shown}")
    set(TARVIK_LIST_REFUSED "${shown}" CACHE INTERNAL "The shown path of a TARVIK_LIST that was refused")
    set(from "")
    if(NOT given MATCHES "[\r\n]")
      set(from ", resolved from the folder where configuring started,")
    endif()
    message(FATAL_ERROR "TARVIK_LIST must not hold a line feed or a carriage return, which CMake's cache cannot "
                        "keep; it is${from} '${shown}'. Rename the file or the folder, or name it through a link "
                        "whose path has none")
  endif()
  unset(TARVIK_LIST_REFUSED CACHE)
  if(NOT given STREQUAL "")
    # The cache keeps the result, so a later run of CMake by the build, from the build folder,
    # finds the same file.
    set_property(CACHE TARVIK_LIST PROPERTY VALUE "${list}")
  endif()
  set(is_built_in 0)
  if(list STREQUAL built_in)
    set(is_built_in 1)
  endif()

  file(MAKE_DIRECTORY "${folder}")
  set(copy "${folder}/list.txt")
  set(path_file "${folder}/list_path.txt")
  set(shown_file "${folder}/list_shown.txt")
  tarvik_shown_path("${list}" shown)
  file(CONFIGURE OUTPUT "${path_file}" CONTENT "@list@" @ONLY)
  file(CONFIGURE OUTPUT "${shown_file}" CONTENT "@shown@" @ONLY)
  # A link from an earlier layout of the build would make the copy write through to the list.
  if(IS_SYMLINK "${copy}")
    file(REMOVE "${copy}")
  endif()
  tarvik_embed_limit(limit)
  tarvik_copy_list("${list}" "${copy}" changed ${limit} "${given}")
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
    COMMAND "${CMAKE_COMMAND}" -DSTEP=copy "-DPATH_FILE=${path_file}" "-DCOPY=${copy}" "-DBUILT_IN=${is_built_in}"
            "-DLIMIT=${limit}" -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    BYPRODUCTS "${copy}"
    COMMENT "Bringing the copy of the list up to date"
    VERBATIM)
  set(TARVIK_LIST_COPY "${copy}" PARENT_SCOPE)
  set(TARVIK_LIST_PATH "${list}" PARENT_SCOPE)
  set(TARVIK_LIST_SHOWN "${shown}" PARENT_SCOPE)
  set(TARVIK_LIST_SHOWN_FILE "${shown_file}" PARENT_SCOPE)
  set(TARVIK_LIST_IS_BUILT_IN ${is_built_in} PARENT_SCOPE)
endfunction()

# Has the build check the list with `checker`, the program's own code run on the copy, before
# `target` is built, as TARVIK_LIST_CHECK says: warn, error or off, and record, whenever `target`
# is linked, the list it embeds. Sets in the caller TARVIK_LIST_PROGRAM, the file of that record,
# TARVIK_LIST_VERDICT, the file where the check leaves its verdict, sealed with the record of the
# list it checked, and TARVIK_LIST_UNCHECKED, why no verdict is made, when none is: the package
# step compares the three.
function(tarvik_check_list checker target)
  set(mode "${TARVIK_LIST_CHECK}")
  # Matched as a whole: a regular expression's `$` would also take a value that ends in a line feed.
  if(NOT (mode STREQUAL "warn" OR mode STREQUAL "error" OR mode STREQUAL "off"))
    tarvik_shown_path("${mode}" shown)
    message(FATAL_ERROR "TARVIK_LIST_CHECK must be warn, error or off; it is '${shown}'")
  endif()
  get_filename_component(folder "${TARVIK_LIST_COPY}" DIRECTORY)
  set(verdict "${folder}/list-verdict.txt")
  set(program "${folder}/list-program.txt")
  # Within one build the copy is brought up to date before the program is compiled and stays so
  # until it is linked: the copy then is what the program embeds.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -DSTEP=program "-DCOPY=${TARVIK_LIST_COPY}" "-DSHOWN_FILE=${TARVIK_LIST_SHOWN_FILE}"
            "-DRECORD=${program}" -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    VERBATIM)
  set(TARVIK_LIST_PROGRAM "${program}" PARENT_SCOPE)
  set(TARVIK_LIST_VERDICT "${verdict}" PARENT_SCOPE)
  set(TARVIK_LIST_UNCHECKED "" PARENT_SCOPE)
  if(mode STREQUAL "off")
    message(STATUS "The list is not checked: TARVIK_LIST_CHECK is off")
    set(TARVIK_LIST_UNCHECKED "TARVIK_LIST_CHECK is off" PARENT_SCOPE)
    return()
  endif()
  if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR AND NOT TARVIK_TARGET_RUNS_HERE)
    message(STATUS "The list is not checked: the checker is built for another machine, and "
                   "CMAKE_CROSSCOMPILING_EMULATOR names no way to run it here")
    set(TARVIK_LIST_UNCHECKED "the checker is built for another machine, and no emulator runs it here" PARENT_SCOPE)
    return()
  endif()
  # A check that fails leaves no stamp, so the next build checks again and fails again. Both
  # Ninja and Make run the check again when the mode, and so its command, changes.
  set(stamp "${folder}/list-checked")
  # Named as a target, the checker runs through CMAKE_CROSSCOMPILING_EMULATOR when cross-compiling;
  # a cross build that needs none runs it by its path, which CMake gives a target's name only
  # when it knows a way to run it.
  set(run_checker ${checker})
  if(CMAKE_CROSSCOMPILING AND TARVIK_TARGET_RUNS_HERE)
    set(run_checker "$<TARGET_FILE:${checker}>")
  endif()
  # The verdict of a check that fails, or of an earlier list, is gone before the check starts.
  add_custom_command(OUTPUT "${stamp}" "${verdict}"
    COMMAND "${CMAKE_COMMAND}" -E rm -f "${verdict}"
    COMMAND ${run_checker} ${mode} "${TARVIK_LIST_COPY}" "${TARVIK_LIST_SHOWN_FILE}" "${verdict}.checked"
    COMMAND "${CMAKE_COMMAND}" -DSTEP=verdict "-DCOPY=${TARVIK_LIST_COPY}" "-DSHOWN_FILE=${TARVIK_LIST_SHOWN_FILE}"
            "-DCHECKED=${verdict}.checked" "-DVERDICT=${verdict}" -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS ${checker} "${TARVIK_LIST_COPY}" "${TARVIK_LIST_SHOWN_FILE}"
    COMMENT "Checking the list"
    VERBATIM)
  add_custom_target(tarvik_list_checked DEPENDS "${stamp}" "${verdict}")
  add_dependencies(tarvik_list_checked tarvik_list)
  add_dependencies(${target} tarvik_list_checked)
  # The check's warnings show on the build that checks the list only; while its run stops, each
  # later build says so too, in one line. An error fails every build already.
  if(mode STREQUAL "warn")
    add_custom_target(tarvik_list_reminded
      COMMAND "${CMAKE_COMMAND}" -DSTEP=remind "-DSHOWN_FILE=${TARVIK_LIST_SHOWN_FILE}" "-DVERDICT=${verdict}"
              "-DREMINDED=${folder}/list-reminded" -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
      COMMENT "Looking up the list's verdict"
      VERBATIM)
    add_dependencies(tarvik_list_reminded tarvik_list_checked)
    add_dependencies(${target} tarvik_list_reminded)
  endif()
endfunction()
