# Installs the build tree into a scratch prefix and imports the installed package from there
# (outside the build tree), so that a wrong install folder or library path shows up as a failure.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
                RESULT_VARIABLE result OUTPUT_QUIET)
if(result)
  message(FATAL_ERROR "install failed: ${result}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${WORK_DIR}/prefix/${PACKAGE_PARENT}
          ${PYTHON} -c "import talvo, numpy; s = talvo.Solid(numpy.eye(4, 3), [[0, 1, 2, 3]]); assert talvo.__file__.startswith('${WORK_DIR}'); assert s.check_consistency() == ''"
  WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE result)
if(result)
  message(FATAL_ERROR "the installed package does not import: ${result}")
endif()
