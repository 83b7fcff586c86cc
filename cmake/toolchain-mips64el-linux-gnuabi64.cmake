# Cross-builds for 64-bit little-endian MIPS Linux with the 64-bit ABI (Debian's mips64el) with
# Debian's cross compiler (g++-mips64el-linux-gnuabi64), run under the user-mode emulator
# (qemu-user) with the cross libraries as the target's root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(TARVIK_TARGET_TRIPLET mips64el-linux-gnuabi64)
set(TARVIK_TARGET_EMULATOR qemu-mips64el)
include("${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake")
