# Cross-builds for 32-bit x86 Linux (Debian's i386) with Debian's cross compiler
# (g++-i686-linux-gnu). An x86-64 kernel runs these programs itself, with no emulator: each starts
# through the loader it names, the standard i386 one, which with the C library it loads comes
# from libc6-i386, the same C library release that the cross compiler links against. The C++
# runtime is linked into every program, as into the shipped one, so that the machine needs no
# i386 C++ library either: no foreign package architecture and no registered binary format.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TARVIK_TARGET_TRIPLET i686-linux-gnu)
set(TARVIK_TARGET_EMULATOR "")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc")
include("${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake")
