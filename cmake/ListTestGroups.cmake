# Run after a test program is built: writes its test groups (one line per source file,
# see tests/support/TestMain.cpp) to OUT for CTest to read.
#   cmake -D EXE=... -D OUT=... -P ListTestGroups.cmake
execute_process(COMMAND "${EXE}" --list-test-groups
                OUTPUT_FILE "${OUT}.new" RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc STREQUAL "0")
  file(REMOVE "${OUT}.new")
  message(FATAL_ERROR "${EXE} could not list its tests: ${rc}")
endif()
file(RENAME "${OUT}.new" "${OUT}")
