# The Debian package: `cpack -G DEB` in a Release build makes tarvik_<version>_<architecture>.deb
# (tarvik_1.0.0_amd64.deb on x86-64), holding the stripped program, its manual page and its
# copyright file, with its dependencies computed from the binary by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvik)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "tarvik maintainers <maintainers@users.noreply.c-seed-9bdcd78a.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "count the steps and the paths of a chain of numbers")
# CPack puts the summary first and indents each line of this, the extended description, itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "tarvik climbs from 0 through a list of numbers built into it, in steps
of 1 to 3, and prints two lines: how many steps are of size one and how
many of size three, with their product, and in how many ways the chain
can be climbed.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Labelled with the architecture the program is built for, which in a cross build is not the
# machine's: Debian's own table names it from the compiler's target.
if(CMAKE_CXX_COMPILER_TARGET)
  set(tarvik_target_type "${CMAKE_CXX_COMPILER_TARGET}")
else()
  execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -dumpmachine OUTPUT_VARIABLE tarvik_target_type
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
find_program(TARVIK_DPKG_ARCHITECTURE dpkg-architecture)
if(TARVIK_DPKG_ARCHITECTURE AND tarvik_target_type)
  # It warns, harmlessly, when the type's vendor part differs from Debian's own spelling.
  execute_process(COMMAND "${TARVIK_DPKG_ARCHITECTURE}" -t "${tarvik_target_type}" -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Before anything is packaged, the package step names the list it embeds and refuses one whose
# run stops, as the build's check found; TARVIK_PACKAGE_STOPPING_LIST packages it all the same.
option(TARVIK_PACKAGE_STOPPING_LIST "Package a list whose run stops instead of printing its two lines" OFF)
# Written into CPack's configuration as they are, so that any path survives it: a quote, `${...}`,
# a semicolon, a backslash or a blank.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_TARVIK_LIST "${TARVIK_LIST_SHOWN}")
set(CPACK_TARVIK_LIST_PATH "${TARVIK_LIST_PATH}")
set(CPACK_TARVIK_PROGRAM "${TARVIK_LIST_PROGRAM}")
set(CPACK_TARVIK_VERDICT "${TARVIK_LIST_VERDICT}")
set(CPACK_TARVIK_UNCHECKED "${TARVIK_LIST_UNCHECKED}")
set(CPACK_TARVIK_PACKAGE_STOPPING_LIST "${TARVIK_PACKAGE_STOPPING_LIST}")
set(CPACK_TARVIK_RECORD_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/embed_list.cmake")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/package_verdict.cmake")
include(CPack)
