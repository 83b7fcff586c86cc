# Whether the compiler really probes a large frame for the target, measured rather than taken from
# whether it accepts the flag: GCC 12 takes -fstack-clash-protection for riscv64 without a word and
# emits no probe, and clang 14 has none for arm64. A function with a 64 KiB frame is compiled at
# -O2 with the build's probing flags and without them, with no debug information and no link-time
# optimisation, so that the two objects differ only in code; where they are the same, nothing
# probes, and a recursion of frames larger than a page may leap past the guard page below the
# stack, to end in a bare SIGSEGV instead of the overflow message.

# Sets `probed` to whether `probe_flags` change the code of a 64 KiB frame, and warns where not.
function(tarvik_measure_stack_probes probe_flags probed)
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/stack_probes")
  file(MAKE_DIRECTORY "${folder}")
  file(WRITE "${folder}/frame.cpp" "void use(char*);\nvoid frame() {\n  char buffer[65536];\n  use(buffer);\n}\n")
  set(command "${CMAKE_CXX_COMPILER}")
  if(CMAKE_CXX_COMPILER_TARGET)
    list(APPEND command "--target=${CMAKE_CXX_COMPILER_TARGET}")
  endif()
  list(APPEND command -O2 -fno-lto -c frame.cpp)
  # The flag is measured even where the compiler warns of it, as clang does where it does nothing.
  set(with ${probe_flags})
  if(NOT with)
    set(with -fstack-clash-protection)
  endif()
  execute_process(COMMAND ${command} -o without.o WORKING_DIRECTORY "${folder}" RESULT_VARIABLE plain
                  OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND ${command} ${with} -o with.o WORKING_DIRECTORY "${folder}" RESULT_VARIABLE protected
                  OUTPUT_QUIET ERROR_QUIET)
  set(result OFF)
  if(plain EQUAL 0 AND protected EQUAL 0)
    file(SHA256 "${folder}/without.o" without)
    file(SHA256 "${folder}/with.o" with_hash)
    if(NOT without STREQUAL with_hash)
      set(result ON)
    endif()
  endif()
  if(NOT result)
    message(WARNING "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} does not probe the stack for "
                    "${CMAKE_SYSTEM_PROCESSOR}: a 64 KiB frame compiles to the same code with ${with} as without, "
                    "so an overflow in a frame larger than a page may end in a bare SIGSEGV instead of the "
                    "overflow message")
  endif()
  set(${probed} ${result} PARENT_SCOPE)
endfunction()
