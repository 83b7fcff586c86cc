# Run by CPack before it packages: names the list that the package embeds, and refuses a list
# whose run stops, as the build's check of it found, unless TARVIK_PACKAGE_STOPPING_LIST is on.
# Where the build made no verdict, it says that the list was not checked.
set(list "${CPACK_TARVIK_LIST}")
if(CPACK_TARVIK_UNCHECKED)
  message(STATUS "The package embeds the list '${list}', which was not checked: ${CPACK_TARVIK_UNCHECKED}")
  return()
endif()
if(NOT EXISTS "${CPACK_TARVIK_VERDICT}")
  message(FATAL_ERROR "The package would embed the list '${list}', which the build has not checked yet: build the "
                      "program first, then package it")
endif()
file(STRINGS "${CPACK_TARVIK_VERDICT}" verdict)
list(GET verdict 0 outcome)
if(outcome STREQUAL "completes")
  message(STATUS "The package embeds the list '${list}', whose run prints its two lines")
elseif(outcome STREQUAL "unchecked")
  list(GET verdict 1 why)
  message(STATUS "The package embeds the list '${list}', which was not checked: ${why}")
elseif(CPACK_TARVIK_PACKAGE_STOPPING_LIST)
  list(GET verdict 1 stop)
  message(WARNING "The package embeds the list '${list}', whose run stops (${stop}, exit status 101): "
                  "TARVIK_PACKAGE_STOPPING_LIST is on")
else()
  list(GET verdict 1 stop)
  message(FATAL_ERROR "The package would embed the list '${list}', whose run stops (${stop}, exit status 101) "
                      "instead of printing its two lines: the program would fail for every user. Fix the list, or "
                      "configure with -DTARVIK_PACKAGE_STOPPING_LIST=ON to package it all the same")
endif()
