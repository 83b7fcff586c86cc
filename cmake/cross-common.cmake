# What every cross toolchain file shares, once it has named the target's processor, its Debian
# triplet (TARVIK_TARGET_TRIPLET), which names the cross compilers and the target's root, where
# Debian's cross packages put the target's libraries, and the user-mode emulator that runs its
# programs here (TARVIK_TARGET_EMULATOR), or none when this machine's kernel runs them itself.

# Another compiler may be named instead, such as clang++ with CMAKE_CXX_COMPILER_TARGET set to the
# triplet. GoogleTest's own project enables C as well.
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER ${TARVIK_TARGET_TRIPLET}-g++)
endif()
if(NOT CMAKE_C_COMPILER)
  set(CMAKE_C_COMPILER ${TARVIK_TARGET_TRIPLET}-gcc)
endif()
set(TARVIK_TARGET_ROOT /usr/${TARVIK_TARGET_TRIPLET})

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
if(TARVIK_TARGET_EMULATOR)
  find_program(TARVIK_QEMU ${TARVIK_TARGET_EMULATOR} REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${TARVIK_QEMU};-L;${TARVIK_TARGET_ROOT}")
else()
  # The programs run here as they are, each through the loader that it names, so the build may
  # run what it builds, as the list's check does.
  set(TARVIK_TARGET_RUNS_HERE ON)
endif()
