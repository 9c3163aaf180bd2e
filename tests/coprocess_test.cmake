# Runs examples/coprocess.py against the built keysearch and fails unless it
# prints exactly examples/coprocess.out.
execute_process(COMMAND ${PYTHON} ${DIR}/coprocess.py ${TOOL} OUTPUT_VARIABLE got RESULT_VARIABLE status
                TIMEOUT 60)
file(READ ${DIR}/coprocess.out want)
if(NOT status EQUAL 0 OR NOT got STREQUAL want)
  message(FATAL_ERROR "coprocess.py printed (status ${status}):\n${got}\nnot:\n${want}")
endif()
