# Cross-builds for 32-bit Arm Linux with hardware floating point (Debian's armhf) with Debian's
# cross compiler (g++-arm-linux-gnueabihf), run under the user-mode emulator (qemu-user) with the
# cross libraries as the target's root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(TARVIK_TARGET_TRIPLET arm-linux-gnueabihf)
set(TARVIK_TARGET_EMULATOR qemu-arm)
include("${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake")
