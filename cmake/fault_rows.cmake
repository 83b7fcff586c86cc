# Read by CTest as it starts (a directory's TEST_INCLUDE_FILES): one test for each row of the
# fault program's table, `tarvik_faults --list`, which runs it with `--run ROW`: status 77 is a
# skip, with the reason it prints. Under an emulator (`emulator`, a list, empty for none) a row
# that needs /proc hidden gets the prefix that the table names for it, since the emulator's own
# threads keep the process from hiding it itself. Needs `faults`, the program's path.
if(NOT EXISTS "${faults}")
  add_test(fault_rows_NOT_BUILT fault_rows_NOT_BUILT)
  set_tests_properties(fault_rows_NOT_BUILT PROPERTIES LABELS fault-row)
  return()
endif()
execute_process(COMMAND ${emulator} "${faults}" --list OUTPUT_VARIABLE table ERROR_VARIABLE error
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR table STREQUAL "")
  # A test that fails and shows why, rather than no test at all.
  add_test(fault_rows_NOT_LISTED sh -c "echo \"$0 --list failed (status $1): $2\" >&2; exit 1" "${faults}"
           "${status}" "${error}")
  set_tests_properties(fault_rows_NOT_LISTED PROPERTIES LABELS fault-row)
  return()
endif()
string(JOIN " " emulator_words ${emulator})
string(REPLACE ";" "\\;" table "${table}")
string(REPLACE "\n" ";" lines "${table}")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  string(REPLACE "\t" ";" fields "${line}")
  # The ending is for readers of the table; `--run` judges it.
  list(POP_FRONT fields name ending)
  set(prefix "")
  if(emulator)
    set(prefix ${fields})
  endif()
  add_test(fault.${name} ${emulator} "${faults}" --run ${name} ${prefix})
  set_tests_properties(fault.${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS fault-row
                       ENVIRONMENT "TARVIK_EMULATOR=${emulator_words}")
endforeach()
