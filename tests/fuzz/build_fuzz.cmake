# Configures and builds the fuzz targets with clang. Invoked by CTest with -DSOURCE_DIR=… -DBUILD_DIR=….
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/target -B ${BUILD_DIR} -G Ninja
                        -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring the fuzz targets failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building the fuzz targets failed")
endif()
