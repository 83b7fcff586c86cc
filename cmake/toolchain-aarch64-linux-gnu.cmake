# Cross-builds for 64-bit Arm Linux with Debian's cross compiler (g++-aarch64-linux-gnu), and runs
# what it builds, the tests and the programs they start, under the user-mode emulator (qemu-user)
# with the cross libraries as the target's root: the machine needs no foreign package
# architecture and no registered binary format.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
# Another compiler may be named instead, such as clang++ with CMAKE_CXX_COMPILER_TARGET=aarch64-linux-gnu.
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
endif()
# GoogleTest's own project enables C as well.
if(NOT CMAKE_C_COMPILER)
  set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
endif()
set(TARVIK_TARGET_ROOT /usr/aarch64-linux-gnu)
include("${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake")
