# Cross-builds for 64-bit RISC-V Linux with Debian's cross compiler (g++-riscv64-linux-gnu), run
# under the user-mode emulator (qemu-user) with the cross libraries as the target's root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(TARVIK_TARGET_TRIPLET riscv64-linux-gnu)
set(TARVIK_TARGET_EMULATOR qemu-riscv64)
include("${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake")
