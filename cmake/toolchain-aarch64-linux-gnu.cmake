# Cross-builds for 64-bit Arm Linux with Debian's cross compiler (g++-aarch64-linux-gnu), and runs
# what it builds, the tests and the programs they start, under the user-mode emulator (qemu-user)
# with the cross libraries as the target's root: the machine needs no foreign package
# architecture and no registered binary format.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TARVIK_TARGET_TRIPLET aarch64-linux-gnu)
set(TARVIK_TARGET_EMULATOR qemu-aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake")
