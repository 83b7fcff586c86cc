# Cross-builds for 64-bit big-endian s390x Linux with Debian's cross compiler
# (g++-s390x-linux-gnu), run under the user-mode emulator (qemu-user) with the cross libraries as
# the target's root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
# Another compiler may be named instead, such as clang++ with CMAKE_CXX_COMPILER_TARGET=s390x-linux-gnu.
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
endif()
# GoogleTest's own project enables C as well.
if(NOT CMAKE_C_COMPILER)
  set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
endif()
set(TARVIK_TARGET_ROOT /usr/s390x-linux-gnu)
include("${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake")
