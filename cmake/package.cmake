# The Debian package: `cpack -G DEB` in a Release build makes tarvik_<version>_amd64.deb, holding
# the stripped program, its manual page and its copyright file, with its dependencies computed
# from the binary by dpkg-shlibdeps.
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
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
