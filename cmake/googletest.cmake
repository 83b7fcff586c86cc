# GoogleTest built from the sources Debian ships (package googletest) with the project's own
# compiler, for a cross build: the installed libgtest-dev is built for the host's processor, and
# the target's would need a foreign package architecture on the machine.
set(TARVIK_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources, built when no GoogleTest for the target is installed")
if(NOT EXISTS "${TARVIK_GTEST_SOURCE}/CMakeLists.txt")
  return()
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# Built with its own warnings, since it does not link the project's (tarvik_warnings); the other
# options (stack probing, the prefix maps) hold for it too.
add_subdirectory("${TARVIK_GTEST_SOURCE}" "${PROJECT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
# GCC 12 sees an overlapping copy that cannot happen in the C++ library's string code that
# GoogleTest inlines at -O3, and says so at every build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(gtest PRIVATE -Wno-restrict)
endif()
message(STATUS "GoogleTest: built from ${TARVIK_GTEST_SOURCE} for ${CMAKE_SYSTEM_PROCESSOR}")
