# Installs the build tree into a scratch prefix, then configures, builds and runs the consumer
# project against it: packaging mistakes show up as a failing test. The consumer is compiled
# with the same flags as the tree (a sanitizer build needs its runtime in the executable too).
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
                RESULT_VARIABLE result OUTPUT_QUIET)
if(result)
  message(FATAL_ERROR "install failed: ${result}")
endif()
# The README's library example, as the README shows it.
file(READ ${SOURCE_DIR}/README.md readme)
string(FIND "${readme}" "<!-- library example" marker)
if(marker EQUAL -1)
  message(FATAL_ERROR "README.md has no library example")
endif()
string(SUBSTRING "${readme}" ${marker} -1 readme)
string(FIND "${readme}" "```cpp\n" start)
string(FIND "${readme}" "\n```\n" end)
math(EXPR start "${start} + 7")
math(EXPR length "${end} - ${start} + 1")
string(SUBSTRING "${readme}" ${start} ${length} example)
file(WRITE ${WORK_DIR}/readme_example.cpp "${example}")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer -B ${WORK_DIR}/build
                        -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix
                        -DREADME_EXAMPLE=${WORK_DIR}/readme_example.cpp -DCMAKE_BUILD_TYPE=Release
                        "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
                RESULT_VARIABLE result)
if(result)
  message(FATAL_ERROR "consumer configure failed: ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build RESULT_VARIABLE result)
if(result)
  message(FATAL_ERROR "consumer build failed: ${result}")
endif()
execute_process(COMMAND ${WORK_DIR}/build/consumer RESULT_VARIABLE result)
if(result)
  message(FATAL_ERROR "consumer run failed: ${result}")
endif()
execute_process(COMMAND ${WORK_DIR}/build/readme_example ${SOURCE_DIR}/tests/data/cube_1e3.1.node
                        ${WORK_DIR}/readme_example.msh
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result OR NOT output MATCHES "^1040 tetrahedra written to ")
  message(FATAL_ERROR "README example failed (${result}): ${output}")
endif()
