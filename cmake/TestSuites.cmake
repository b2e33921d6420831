# vellmoor_test_suites(<target> LABELS <labels...> [RESOURCE_LOCK <name>]
#                      [ENVIRONMENT <VAR=value...>] [ENVIRONMENT_MODIFICATION <VAR=op:value...>])
#
# One CTest test per GoogleTest suite of <target>, found when ctest runs (the binary lists its
# tests). A suite runs in one process: starting a sanitised binary costs far more than most tests,
# and over a thousand starts were a third of CI's test time. Run one test on its own with the
# binary and --gtest_filter.
function(vellmoor_test_suites target)
    cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "LABELS;ENVIRONMENT;ENVIRONMENT_MODIFICATION" ${ARGN})
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
    set(listing ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.txt)
    # Each list goes into the script whole, as one bracket argument.
    set(properties "")
    foreach(property RESOURCE_LOCK ENVIRONMENT ENVIRONMENT_MODIFICATION)
        if(ARG_${property})
            string(APPEND properties " ${property} [==[${ARG_${property}}]==]")
        endif()
    endforeach()
    file(WRITE ${script}.in "\
set(binary [==[$<TARGET_FILE:${target}>]==])
set(listing [==[${listing}]==])
if(NOT EXISTS \"\${binary}\")
    add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
    return()
endif()
if(NOT EXISTS \"\${listing}\" OR \"\${binary}\" IS_NEWER_THAN \"\${listing}\")
    execute_process(COMMAND \"\${binary}\" --gtest_list_tests
        OUTPUT_VARIABLE output RESULT_VARIABLE status
        ERROR_QUIET)
    if(NOT status EQUAL 0)
        add_test(${target}_LIST_FAILED \"\${binary}\" --gtest_list_tests)
        return()
    endif()
    string(REPLACE \"\\n\" \";\" lines \"\${output}\")
    set(suites \"\")
    foreach(line IN LISTS lines)
        # Suite lines start in the first column and end with a dot, before any comment.
        if(line MATCHES \"^([^ #][^ ]*)\\\\.\")
            list(APPEND suites \"\${CMAKE_MATCH_1}\")
        endif()
    endforeach()
    file(WRITE \"\${listing}\" \"\${suites}\")
endif()
file(READ \"\${listing}\" suites)
foreach(suite IN LISTS suites)
    add_test(\"\${suite}\" \"\${binary}\" \"--gtest_filter=\${suite}.*\")
    set_tests_properties(\"\${suite}\" PROPERTIES LABELS [==[${ARG_LABELS}]==]${properties})
endforeach()
")
    file(GENERATE OUTPUT ${script} INPUT ${script}.in)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
