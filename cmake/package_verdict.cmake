# Run by CPack before it packages: names the list that the package embeds, and refuses a list
# whose run stops, as the build's check of it found, unless TARVIK_PACKAGE_STOPPING_LIST is on.
# The program must be the build's of the list that TARVIK_LIST names, as its contents are now;
# else the build has not caught up with the configuration or the list, and the step says to build
# first. A verdict sealed for that list as it is now is used whatever TARVIK_LIST_CHECK says
# since: the setting decides whether a build checks, and a stop once found is not forgotten by
# turning the check off. Only where no build made such a verdict does the setting say why (the
# list was not checked, or the build must check it first). A refusal removes the packages of
# earlier runs, so that no install line takes one of them for this one.
set(list "${CPACK_TARVIK_LIST}")
include("${CPACK_TARVIK_RECORD_SCRIPT}")
# Stops with the message made of the arguments, joined, after removing every package of an
# earlier run where the README's install line (`build-program/tarvik_*.deb`) would find it.
function(refuse)
  set(why "")
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE ${last})
    string(APPEND why "${ARGV${i}}")
  endforeach()
  file(GLOB earlier LIST_DIRECTORIES false "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_NAME}_*.deb")
  if(earlier)
    file(REMOVE ${earlier})
    list(JOIN earlier "', '" names)
    string(APPEND why ". The package of an earlier run is removed, so that it is not installed in its place: '${names}'")
  endif()
  message(FATAL_ERROR "${why}")
endfunction()
execute_process(COMMAND test -f "${CPACK_TARVIK_LIST_PATH}" -a -r "${CPACK_TARVIK_LIST_PATH}" RESULT_VARIABLE unreadable)
if(unreadable)
  refuse("The package would embed the list '${list}', which is no longer a file that can be read")
endif()
# The record of the list as TARVIK_LIST names it now, which the build's records must equal.
tarvik_list_record("${CPACK_TARVIK_LIST_PATH}" "${list}" wanted)
set(built "")
if(EXISTS "${CPACK_TARVIK_PROGRAM}")
  file(READ "${CPACK_TARVIK_PROGRAM}" built)
endif()
if(NOT built STREQUAL wanted)
  refuse("The package would embed the list '${list}', but the program was not built from that list "
         "as it is now: build the program first, then package it")
endif()
set(verdict "")
if(EXISTS "${CPACK_TARVIK_VERDICT}")
  file(READ "${CPACK_TARVIK_VERDICT}" verdict)
endif()
tarvik_verdict_parts("${verdict}" checked outcome detail)
if(NOT checked STREQUAL wanted AND CPACK_TARVIK_UNCHECKED)
  message(STATUS "The package embeds the list '${list}', which was not checked: ${CPACK_TARVIK_UNCHECKED}")
  return()
elseif(NOT checked STREQUAL wanted)
  refuse("The package would embed the list '${list}', which the build has not checked yet: build the "
         "program first, then package it")
endif()
if(outcome STREQUAL "completes")
  message(STATUS "The package embeds the list '${list}', whose run prints its two lines")
elseif(outcome STREQUAL "unchecked")
  message(STATUS "The package embeds the list '${list}', which was not checked: ${detail}")
elseif(outcome STREQUAL "aborts" AND CPACK_TARVIK_PACKAGE_STOPPING_LIST)
  message(WARNING "The package embeds the list '${list}', whose run aborts (${detail}) on this target: "
                  "TARVIK_PACKAGE_STOPPING_LIST is on")
elseif(outcome STREQUAL "aborts")
  refuse("The package would embed the list '${list}', whose run aborts (${detail}) on this target: "
         "the program would fail for every user. Use a shorter list, or configure with "
         "-DTARVIK_PACKAGE_STOPPING_LIST=ON to package it all the same")
elseif(CPACK_TARVIK_PACKAGE_STOPPING_LIST)
  message(WARNING "The package embeds the list '${list}', whose run stops (${detail}, exit status 101): "
                  "TARVIK_PACKAGE_STOPPING_LIST is on")
else()
  refuse("The package would embed the list '${list}', whose run stops (${detail}, exit status 101) "
         "instead of printing its two lines: the program would fail for every user. Fix the list, or "
         "configure with -DTARVIK_PACKAGE_STOPPING_LIST=ON to package it all the same")
endif()
