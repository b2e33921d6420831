# Generates the models again into a folder of its own, packs them, and fails unless the package is
# byte for byte what the build wrote. Run by ctest with PARAMETERS, GENERATOR, PACKER, BUILT (the
# built models package), EFFECTS, LOOK and WORK set.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${GENERATOR} ${PARAMETERS} ${WORK}/sources ${WORK}/manifest.json ${EFFECTS} ${LOOK}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the models were not generated")
endif()
execute_process(COMMAND ${PACKER} build ${WORK}/manifest.json ${WORK}/package RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the models package was not written")
endif()
if(NOT EXISTS ${BUILT})
    message(FATAL_ERROR "${BUILT} is missing: build the content target first")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/package ${BUILT} RESULT_VARIABLE different)
if(different)
    message(FATAL_ERROR "${BUILT} differs from a second build of it")
endif()
