# Cross-builds for 64-bit big-endian POWER Linux (Debian's ppc64) with Debian's cross compiler
# (g++-powerpc64-linux-gnu), run under the user-mode emulator (qemu-user) with the cross
# libraries as the target's root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ppc64)
set(TARVIK_TARGET_TRIPLET powerpc64-linux-gnu)
set(TARVIK_TARGET_EMULATOR qemu-ppc64)
include("${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake")
