# Builds the fuzz target with clang and runs it for a bounded time. Invoked by CTest with
# -DSOURCE_DIR=… -DBINARY_DIR=… -DSECONDS=….
set(build ${BINARY_DIR}/build)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/target -B ${build} -G Ninja
                        -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring the fuzz target failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building the fuzz target failed")
endif()

# The corpus grows in the build folder across runs; the seeds are files as the editor and other tools write them.
file(MAKE_DIRECTORY ${BINARY_DIR}/corpus)
execute_process(COMMAND ${build}/udl_fuzz -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=1024
                        -artifact_prefix=${BINARY_DIR}/ ${BINARY_DIR}/corpus ${SOURCE_DIR}/seeds
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the fuzz target found a fault; the input is in ${BINARY_DIR}")
endif()
