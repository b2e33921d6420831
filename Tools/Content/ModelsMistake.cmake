# A mistake in the model parameters or the effect designs stops the generator with "file:line: what"
# and writes nothing. Run by ctest with PARAMETERS, EFFECTS, GENERATOR and WORK set.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(READ ${PARAMETERS} text)
string(REPLACE "\"band\": 6," "\"band\": \"six\"," text "${text}")
file(WRITE ${WORK}/models.jsonc "${text}")
execute_process(COMMAND ${GENERATOR} ${WORK}/models.jsonc ${WORK}/sources ${WORK}/manifest.json
                RESULT_VARIABLE result ERROR_VARIABLE error)
if(result EQUAL 0)
    message(FATAL_ERROR "the generator accepted a band that is not a number")
endif()
if(NOT error MATCHES "models.jsonc:[0-9]+: \"band\" is a number")
    message(FATAL_ERROR "unexpected message: ${error}")
endif()
if(EXISTS ${WORK}/manifest.json OR EXISTS ${WORK}/sources)
    message(FATAL_ERROR "the generator wrote output for a source with a mistake")
endif()

# A looping child emitter in the effect designs.
file(READ ${EFFECTS} text)
string(REPLACE "\"loop\": false, // child" "\"loop\": true, // child" text "${text}")
file(WRITE ${WORK}/effects.jsonc "${text}")
execute_process(COMMAND ${GENERATOR} ${PARAMETERS} ${WORK}/sources ${WORK}/manifest.json ${WORK}/effects.jsonc
                RESULT_VARIABLE result ERROR_VARIABLE error)
if(result EQUAL 0)
    message(FATAL_ERROR "the generator accepted a looping child emitter")
endif()
if(NOT error MATCHES "effects.jsonc:[0-9]+: design \"[a-z_]+\" is a child of \"[a-z_]+\" and may not loop")
    message(FATAL_ERROR "unexpected message: ${error}")
endif()
if(EXISTS ${WORK}/manifest.json OR EXISTS ${WORK}/sources)
    message(FATAL_ERROR "the generator wrote output for designs with a mistake")
endif()
