# Runs one fuzz target for a bounded time. Invoked by CTest with -DPROGRAM=… -DSEEDS=… -DWORK_DIR=… -DSECONDS=…,
# and -DDICTIONARY=… where the target's input has words worth giving the fuzzer.
# The corpus grows in the work folder across runs; the seeds kept in the tree are inputs as real clients and tools
# write them. A finding is left in the work folder as crash-…, leak-… or timeout-….
file(MAKE_DIRECTORY ${WORK_DIR}/corpus)
set(options)
if(DICTIONARY)
  list(APPEND options -dict=${DICTIONARY})
endif()
execute_process(COMMAND ${PROGRAM} ${options} -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
                        -artifact_prefix=${WORK_DIR}/ ${WORK_DIR}/corpus ${SEEDS}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} found a fault; the input is in ${WORK_DIR}")
endif()
