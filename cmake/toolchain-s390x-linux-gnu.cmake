# Cross-builds for 64-bit big-endian IBM Z Linux with Debian's cross compiler
# (g++-s390x-linux-gnu), run under the user-mode emulator (qemu-user) with the cross libraries as
# the target's root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(TARVIK_TARGET_ROOT /usr/s390x-linux-gnu)
include("${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake")
