# Runs TOOL on examples/NAME.in, shows what it prints, and fails unless that
# is exactly examples/NAME.out and the exit status is 0.
#   cmake -DTOOL=<path> -DNAME=<keysearch|stackgen> -DDIR=<examples dir> -P check.cmake
execute_process(COMMAND ${TOOL} INPUT_FILE ${DIR}/${NAME}.in OUTPUT_VARIABLE out
                RESULT_VARIABLE status)
message("$ ${NAME} < examples/${NAME}.in\n${out}")
file(READ ${DIR}/${NAME}.out want)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NAME} exited with status ${status}")
endif()
if(NOT out STREQUAL want)
  message(FATAL_ERROR "${NAME} printed something other than examples/${NAME}.out")
endif()
message("(matches examples/${NAME}.out)")
