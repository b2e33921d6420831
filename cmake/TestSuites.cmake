# The test binaries an optimised tree runs as well as the sanitised one: those whose outcome hangs on
# the optimiser, on how fast threads run or on floating-point code (whole matches, the computer
# opponent, lockstep, drawn frames). scripts/test builds only these in its optimised tree, through
# the target optimised-tests, and runs the label optimised there. docs/testing.md says why each is.
set(VELLMOOR_OPTIMISED_TESTS
    online_tests ai_tests model_tests events_tests match_tests match_long_tests tutorial_long_tests sim_tests app_tests app_image_tests
    render_image_tests world_image_tests net_tests lobbyd_tests peer_tests)
# Suites too slow under the sanitisers for what they add there: they run in the optimised tree only,
# and the code they reach runs under the sanitisers in shorter tests.
set(VELLMOOR_OPTIMISED_ONLY SimWholeMatch Levels/SimMatch MatchRecord ShippedLevels Shapes/LookSheet LanguageImage
    TutorialImage PeerMatch PeerMatchRecord PlayedCarrier SimReplay RankedPeers)
# The suites that take a minute or more under the sanitisers, with their seconds there on two busy
# processors, and those that run optimised only with their seconds there. ctest starts the
# costliest tests first, but learns their costs only from a run before: a fresh clone would start
# these last and end on one of them alone while the other processor idles.
set(VELLMOOR_SUITE_COSTS SimTool=215 ModelPictures=195 MenuImage=150 HudImage=107 MatchFrame=80
    DevelopmentMatch=68 MovieImage=64 PlayedMatch=130 MatchFrame/MatchFrameResized=130
    RootPackageDeathTest=35 LoadingScreen=33 PostgresLobbyStore=30 PeerMatchOpening=90 PeerMatch=70
    FrontEndImage=58 TutorialImage=81 MatchRecord=76 LanguageImage=66 RankedPeers=300)
add_custom_target(optimised-tests)

# vellmoor_optimised_test(<test> [ONLY]): a test added with add_test that the optimised tree runs
# as well, or with ONLY instead of the sanitised tree. The tools it runs are there: that tree builds
# every tool.
function(vellmoor_optimised_test test)
    cmake_parse_arguments(ARG "ONLY" "" "" ${ARGN})
    set_property(TEST ${test} APPEND PROPERTY LABELS optimised)
    if(ARG_ONLY)
        set_property(TEST ${test} APPEND PROPERTY LABELS optimised-only)
    endif()
endfunction()

# The launcher of a test that draws on an X display: it runs the test with a display to itself
# (cmake/with-display.sh), so tests on other displays run beside it.
set(VELLMOOR_WITH_DISPLAY bash ${CMAKE_SOURCE_DIR}/cmake/with-display.sh ${CMAKE_BINARY_DIR}/display-locks)

# vellmoor_test_suites(<target> LABELS <labels...> [DISPLAY]
#                      [ENVIRONMENT <VAR=value...>] [ENVIRONMENT_MODIFICATION <VAR=op:value...>])
#
# One CTest test per GoogleTest suite of <target>, found when ctest runs (the binary lists its
# tests). A suite runs in one process: starting a sanitised binary costs far more than most tests,
# and over a thousand starts were a third of CI's test time. A target named in
# VELLMOOR_OPTIMISED_TESTS gets the label optimised as well, and a suite named in
# VELLMOOR_OPTIMISED_ONLY the label optimised-only. DISPLAY runs each suite through the display
# launcher. Run one test on its own with the binary and --gtest_filter.
function(vellmoor_test_suites target)
    cmake_parse_arguments(ARG "DISPLAY" "" "LABELS;ENVIRONMENT;ENVIRONMENT_MODIFICATION" ${ARGN})
    set(launcher "")
    if(ARG_DISPLAY)
        set(launcher ${VELLMOOR_WITH_DISPLAY})
    endif()
    if(target IN_LIST VELLMOOR_OPTIMISED_TESTS)
        list(APPEND ARG_LABELS optimised)
        add_dependencies(optimised-tests ${target})
    endif()
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
    set(listing ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.txt)
    # Each list goes into the script whole, as one bracket argument.
    set(properties "")
    foreach(property ENVIRONMENT ENVIRONMENT_MODIFICATION)
        if(ARG_${property})
            string(APPEND properties " ${property} [==[${ARG_${property}}]==]")
        endif()
    endforeach()
    file(WRITE ${script}.in "\
set(binary [==[$<TARGET_FILE:${target}>]==])
set(listing [==[${listing}]==])
set(optimised_only [==[${VELLMOOR_OPTIMISED_ONLY}]==])
set(costs [==[${VELLMOOR_SUITE_COSTS}]==])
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
    add_test(\"\${suite}\" ${launcher} \"\${binary}\" \"--gtest_filter=\${suite}.*\")
    set(labels [==[${ARG_LABELS}]==])
    list(FIND optimised_only \"\${suite}\" only)
    if(NOT only EQUAL -1)
        list(APPEND labels optimised-only)
    endif()
    set_tests_properties(\"\${suite}\" PROPERTIES LABELS \"\${labels}\"${properties})
    foreach(cost IN LISTS costs)
        if(cost MATCHES \"^([^=]+)=(.+)$\" AND CMAKE_MATCH_1 STREQUAL suite)
            set_tests_properties(\"\${suite}\" PROPERTIES COST \"\${CMAKE_MATCH_2}\")
        endif()
    endforeach()
endforeach()
")
    file(GENERATE OUTPUT ${script} INPUT ${script}.in)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
