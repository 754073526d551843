# Regenerates the code-page tables into the build tree and compares them with
# the checked-in source.
execute_process(COMMAND ${PYTHON} ${GENERATOR} ${SOURCE} ${OUTPUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gen_codepages.py failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${CHECKED_IN} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${CHECKED_IN} differs from what the generator makes of ${SOURCE}: "
                      "run python3 tools/codepages/gen_codepages.py and commit the result")
endif()
message(STATUS "code-page tables match ${SOURCE}")
