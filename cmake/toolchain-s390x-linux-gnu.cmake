# Cross-builds for 64-bit big-endian s390x Linux with Debian's cross compiler
# (g++-s390x-linux-gnu), run under the user-mode emulator (qemu-user) with the cross libraries as
# the target's root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(TARVIK_TARGET_TRIPLET s390x-linux-gnu)
set(TARVIK_TARGET_EMULATOR qemu-s390x)
include("${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake")
