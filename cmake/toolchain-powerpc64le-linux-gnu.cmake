# Cross-builds for 64-bit little-endian POWER Linux (Debian's ppc64el) with Debian's cross compiler
# (g++-powerpc64le-linux-gnu), run under the user-mode emulator (qemu-user) with the cross
# libraries as the target's root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(TARVIK_TARGET_TRIPLET powerpc64le-linux-gnu)
set(TARVIK_TARGET_EMULATOR qemu-ppc64le)
include("${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake")
