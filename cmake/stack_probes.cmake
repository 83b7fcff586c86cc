# Whether the compiler really probes a large frame for the target, measured rather than taken from
# whether it accepts the flag: GCC 12 takes -fstack-clash-protection for riscv64 without a word and
# emits no probe, and clang 14 has none for arm64. A function with a 64 KiB frame is compiled as the
# build compiles its sources (the target, toolchain and sysroot options, CMAKE_CXX_FLAGS, which hold
# the build's probing flags ahead of the packager's own, and the build type's flags), and again with
# -fno-stack-clash-protection last, both with no debug information and no link-time optimisation,
# so that the two objects differ only in code. Where they are the same, nothing probes, and a
# recursion of frames larger than a page may leap past the guard page below the stack, to end in a
# bare SIGSEGV instead of the overflow message.

# Sets `probed` to whether the build's compile of a 64 KiB frame probes it, and warns where not.
function(tarvik_measure_stack_probes probed)
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/stack_probes")
  file(MAKE_DIRECTORY "${folder}")
  file(WRITE "${folder}/frame.cpp" "void use(char*);\nvoid frame() {\n  char buffer[65536];\n  use(buffer);\n}\n")
  set(command "${CMAKE_CXX_COMPILER}")
  # CMake's own spelling of each option for this compiler, as its compile lines have them.
  if(CMAKE_CXX_COMPILER_TARGET)
    set(option "${CMAKE_CXX_COMPILE_OPTIONS_TARGET}")
    if(NOT option)
      set(option "--target=")
    endif()
    list(APPEND command "${option}${CMAKE_CXX_COMPILER_TARGET}")
  endif()
  if(CMAKE_CXX_COMPILER_EXTERNAL_TOOLCHAIN AND CMAKE_CXX_COMPILE_OPTIONS_EXTERNAL_TOOLCHAIN)
    list(APPEND command "${CMAKE_CXX_COMPILE_OPTIONS_EXTERNAL_TOOLCHAIN}${CMAKE_CXX_COMPILER_EXTERNAL_TOOLCHAIN}")
  endif()
  set(sysroot "${CMAKE_SYSROOT}")
  if(CMAKE_SYSROOT_COMPILE)
    set(sysroot "${CMAKE_SYSROOT_COMPILE}")
  endif()
  if(sysroot AND CMAKE_CXX_SYSROOT_FLAG)
    list(APPEND command "${CMAKE_CXX_SYSROOT_FLAG}${sysroot}")
  endif()
  string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
  separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${type}}")
  list(APPEND command ${flags} -g0 -fno-lto -c frame.cpp)
  execute_process(COMMAND ${command} -o with.o WORKING_DIRECTORY "${folder}" RESULT_VARIABLE built
                  OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND ${command} -fno-stack-clash-protection -o without.o WORKING_DIRECTORY "${folder}"
                  RESULT_VARIABLE plain OUTPUT_QUIET ERROR_QUIET)
  set(result OFF)
  if(built EQUAL 0 AND plain EQUAL 0)
    file(SHA256 "${folder}/with.o" with_hash)
    file(SHA256 "${folder}/without.o" without)
    if(NOT without STREQUAL with_hash)
      set(result ON)
    endif()
  endif()
  if(NOT result)
    list(JOIN flags " " shown)
    message(WARNING "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} does not probe the stack for "
                    "${CMAKE_SYSTEM_PROCESSOR}: a 64 KiB frame compiles to the same code with the build's flags "
                    "(${shown}) as with -fno-stack-clash-protection added, so an overflow in a frame larger than a "
                    "page may end in a bare SIGSEGV instead of the overflow message")
  endif()
  set(${probed} ${result} PARENT_SCOPE)
endfunction()
