# What every cross toolchain file shares, once it has named the target's processor, compiler and
# root (TARVIK_TARGET_ROOT, where Debian's cross packages put the target's libraries).
#
# Libraries, headers and packages come from the target's root only, so that the host's GoogleTest
# or Google Benchmark, built for another processor, is never picked up; programs (the emulator,
# the host's tools) come from the host.
set(CMAKE_FIND_ROOT_PATH "${TARVIK_TARGET_ROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest runs the test programs through the emulator, and the tests start their own children
# through it too. Its -L root is where the target's loader and libraries are found.
find_program(TARVIK_QEMU qemu-${CMAKE_SYSTEM_PROCESSOR} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${TARVIK_QEMU};-L;${TARVIK_TARGET_ROOT}")
