# Regenerates the icons into the build tree and compares each with its
# checked-in copy.
file(REMOVE_RECURSE ${OUTPUT})
execute_process(COMMAND ${PYTHON} ${GENERATOR} ${SOURCE} ${OUTPUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gen_icons.py failed (${rc})")
endif()
file(GLOB_RECURSE made RELATIVE ${OUTPUT} ${OUTPUT}/*)
file(GLOB_RECURSE kept RELATIVE ${CHECKED_IN} ${CHECKED_IN}/*)
list(SORT made)
list(SORT kept)
if(NOT made STREQUAL kept)
  message(FATAL_ERROR "the generator makes ${made}, ${CHECKED_IN} holds ${kept}")
endif()
foreach(f IN LISTS made)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT}/${f} ${CHECKED_IN}/${f}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${CHECKED_IN}/${f} differs from what the generator makes of ${SOURCE}: "
                        "run python3 tools/icons/gen_icons.py and commit the result")
  endif()
endforeach()
message(STATUS "${made}: as generated")
