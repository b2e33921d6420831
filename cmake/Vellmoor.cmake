# Project-wide compiler settings and the helpers every library, game folder and tool uses.

add_compile_options(-Wall -Wextra -Wpedantic)
if(VELLMOOR_WERROR)
    add_compile_options(-Werror)
endif()

# __FILE__ (test failure messages, asserts) names the file from the source root, so a clone in
# another folder compiles to the same objects and the compiler cache still hits.
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
# Debug information names its files from the source root and the build folder as ".", so the
# installed binaries of any build type name neither tree (a debugger run from the source root
# still finds the files). The build folder's map comes last: it is the longer, and both compilers
# prefer it where the folder lies inside the sources.
add_compile_options(-fdebug-prefix-map=${CMAKE_SOURCE_DIR}=. -fdebug-prefix-map=${CMAKE_BINARY_DIR}=.)

# Online peers and the computer opponent must compute bit-identical results on every machine.
add_compile_options(-ffp-contract=off -fno-fast-math)

# The fuzz targets are built beside the tests in the sanitised tree, so the libraries are compiled
# once for both, with the fuzzer's coverage instrumentation (vellmoor_library adds it).
if(VELLMOOR_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VELLMOOR_FUZZ needs clang (configure with CC=clang-14 CXX=clang++-14)")
    endif()
    set(VELLMOOR_SANITIZE ON)
endif()
if(VELLMOOR_SANITIZE AND VELLMOOR_TSAN)
    message(FATAL_ERROR "VELLMOOR_SANITIZE and VELLMOOR_TSAN cannot be combined")
endif()
if(VELLMOOR_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
elseif(VELLMOOR_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# Most of a source file's compile time goes on the headers it includes: compiled eight files at a
# time, they are read once a batch, and a cold build takes well under half the time. Files
# therefore keep their file-local names distinct within a folder; a file that includes the window
# system's own headers (whose names clash with ours) is compiled alone.
if(VELLMOOR_UNITY)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
    # GCC takes the types of an included file's unnamed namespace for a header's and warns that a
    # class uses them; within one batch that means nothing.
    add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endif()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

# vellmoor_test_paths(<target> [GOLDEN <folder>]): the test binary's VELLMOOR_SOURCE_DIR,
# VELLMOOR_BINARY_DIR and VELLMOOR_GOLDEN_DIR (cmake/TestPaths.h), defined in one generated file.
function(vellmoor_test_paths target)
    cmake_parse_arguments(ARG "" "GOLDEN" "" ${ARGN})
    set(paths ${CMAKE_CURRENT_BINARY_DIR}/${target}-paths.cpp)
    file(GENERATE OUTPUT ${paths} CONTENT
"const char* VellmoorSourceDir() { return \"${CMAKE_SOURCE_DIR}\"; }
const char* VellmoorBinaryDir() { return \"${CMAKE_BINARY_DIR}\"; }
const char* VellmoorGoldenDir() { return \"${ARG_GOLDEN}\"; }
")
    target_sources(${target} PRIVATE ${paths})
    set_source_files_properties(${paths} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON
                                SKIP_PRECOMPILE_HEADERS ON)
    target_compile_options(${target} PRIVATE -include ${CMAKE_SOURCE_DIR}/cmake/TestPaths.h)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        vellmoor_test_header(${target})
    endif()
endfunction()

# Clang spent a third of a sanitised test batch's compile on the test framework's header (6.7
# processor-seconds a batch, 4.6 with it precompiled). It is compiled once, into a precompiled header that every test binary shares: their
# compile flags are the same, which a shared header needs. GCC at -O3 spends that time optimising,
# not reading the header (3.2 s against 3.4), so it gets none. The compiler cache stores objects
# built with it only when it may skip the header's timestamp and macros.
function(vellmoor_test_header target)
    if(NOT TARGET vellmoor_test_header)
        add_library(vellmoor_test_header OBJECT ${CMAKE_SOURCE_DIR}/cmake/TestHeader.cpp)
        target_link_libraries(vellmoor_test_header PRIVATE GTest::gtest)
        target_compile_options(vellmoor_test_header PRIVATE
                               -include ${CMAKE_SOURCE_DIR}/cmake/TestPaths.h)
        target_precompile_headers(vellmoor_test_header PRIVATE <gtest/gtest.h>)
        # Without the header files' times in it, the same header compiles to the same bytes.
        target_compile_options(vellmoor_test_header PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
    target_precompile_headers(${target} REUSE_FROM vellmoor_test_header)
endfunction()

# The standard headers and the engine's core headers that most library files read.
set(VELLMOOR_COMMON_HEADERS <cstdint> <cstddef> <cstdio> <cstdlib> <cstring> <cmath> <string>
    <vector> <algorithm> <memory> <utility> <map> <set> <functional> <atomic> <chrono> <mutex>
    <thread> <deque> <unordered_map> <sstream> <fstream> <random>)
foreach(header Vector String SharedPtr HashedName ByteReader Vector3 WideString OwnedPtr Delegate
        Signal Format Serialisable ResourceScope ResourceManager ResourceEntry ReflectedObject)
    list(APPEND VELLMOOR_COMMON_HEADERS ${CMAKE_SOURCE_DIR}/Libraries/Source/Core/${header}.h)
endforeach()

# Clang spent two fifths of a sanitised library batch reading headers. Every library's sources
# share one precompiled header of the common ones: the libraries' flags are the same (the fuzzer's
# coverage included), which a shared header needs. GCC gets none, as for the tests.
function(vellmoor_library_header target)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        return()
    endif()
    if(NOT TARGET vellmoor_library_header)
        add_library(vellmoor_library_header OBJECT ${CMAKE_SOURCE_DIR}/cmake/TestHeader.cpp)
        target_include_directories(vellmoor_library_header PRIVATE ${CMAKE_SOURCE_DIR}/Libraries/Source)
        target_link_libraries(vellmoor_library_header PRIVATE Threads::Threads)
        if(VELLMOOR_FUZZ)
            target_compile_options(vellmoor_library_header PRIVATE -fsanitize=fuzzer-no-link)
        endif()
        target_precompile_headers(vellmoor_library_header PRIVATE ${VELLMOOR_COMMON_HEADERS})
        target_compile_options(vellmoor_library_header PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
    target_precompile_headers(${target} REUSE_FROM vellmoor_library_header)
endfunction()

# vellmoor_library(<Name> LABEL <label> [DEPENDS <targets>...] [LIBRARIES <link items>...])
#
# Makes the static library <Name> from the folder's *.cpp and Linux/*.cpp, and beside it:
#   tests/*.cpp       -> one GoogleTest binary <label>_tests, every test labelled <label>
#   benchmarks/*.cpp  -> one binary bench_<file> each (built, not run by the tests)
#   fuzz/*.cpp        -> one libFuzzer target fuzz_<file> each (VELLMOOR_FUZZ trees only), a link
#                        to the one binary that holds them all; seeds in fuzz/corpus/<file>/
# Code includes a library's headers through its parent folder: "Core/String.h", "model/Board.h".
function(vellmoor_library name)
    cmake_parse_arguments(ARG "" "LABEL" "DEPENDS;LIBRARIES;TEST_LIBRARIES" ${ARGN})
    if(NOT ARG_LABEL)
        message(FATAL_ERROR "vellmoor_library(${name}) needs a LABEL")
    endif()
    set(dir ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(parent ${dir} DIRECTORY)

    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/Linux/*.cpp)
    if(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC ${parent})
        target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} ${ARG_LIBRARIES} Threads::Threads)
        vellmoor_library_header(${name})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${parent})
        target_link_libraries(${name} INTERFACE ${ARG_DEPENDS} ${ARG_LIBRARIES} Threads::Threads)
    endif()

    if(VELLMOOR_FUZZ)
        if(sources)
            target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
        endif()
        file(GLOB fuzzers CONFIGURE_DEPENDS ${dir}/fuzz/*.cpp)
        if(fuzzers)
            vellmoor_fuzz_sources(${ARG_LABEL} "${fuzzers}" ${name} ${ARG_TEST_LIBRARIES})
        endif()
    endif()

    file(GLOB tests CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
    if(tests AND VELLMOOR_TESTS)
        add_executable(${ARG_LABEL}_tests ${tests})
        target_link_libraries(${ARG_LABEL}_tests PRIVATE ${name} ${ARG_TEST_LIBRARIES}
                              GTest::gtest GTest::gtest_main GTest::gmock)
        vellmoor_test_paths(${ARG_LABEL}_tests)
        # No display for unit tests: a fatal error in a death test must not open a message box.
        vellmoor_test_suites(${ARG_LABEL}_tests LABELS ${ARG_LABEL}
            ENVIRONMENT_MODIFICATION "DISPLAY=unset:" ENVIRONMENT "WAYLAND_DISPLAY=")
    endif()

    # tests/image/*.cpp -> <label>_image_tests, labelled <label> and image: drawn on the display that
    # scripts/test starts (Xvfb) with Mesa's software rasteriser, compared with tests/golden/*.png.
    file(GLOB image_tests CONFIGURE_DEPENDS ${dir}/tests/image/*.cpp)
    if(image_tests AND VELLMOOR_TESTS)
        find_package(PkgConfig REQUIRED)
        pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
        add_executable(${ARG_LABEL}_image_tests ${image_tests})
        target_link_libraries(${ARG_LABEL}_image_tests PRIVATE ${name} ${ARG_TEST_LIBRARIES} PkgConfig::STB
                              GTest::gtest GTest::gtest_main)
        vellmoor_test_paths(${ARG_LABEL}_image_tests GOLDEN ${dir}/tests/golden)
        # The leak check skips thread-local storage: the sanitiser's record of a graphics driver's
        # dynamic TLS outlives the driver's unloading and the check then read unmapped memory and
        # died at exit. Fewer roots can only report more, never hide a leak.
        vellmoor_test_suites(${ARG_LABEL}_image_tests LABELS ${ARG_LABEL} image
            DISPLAY
            ENVIRONMENT "LIBGL_ALWAYS_SOFTWARE=1;GALLIUM_DRIVER=llvmpipe;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/image-tests.supp:use_tls=0")
    endif()

    file(GLOB benchmarks CONFIGURE_DEPENDS ${dir}/benchmarks/*.cpp)
    if(benchmarks AND VELLMOOR_BENCHMARKS)
        foreach(source ${benchmarks})
            get_filename_component(stem ${source} NAME_WE)
            add_executable(bench_${stem} ${source})
            target_link_libraries(bench_${stem} PRIVATE ${name} ${ARG_TEST_LIBRARIES} benchmark::benchmark)
            # Where the built content lies, for benchmarks over the shipped data.
            target_compile_definitions(bench_${stem} PRIVATE VELLMOOR_BINARY_DIR="${CMAKE_BINARY_DIR}")
        endforeach()
    endif()
endfunction()

# vellmoor_tool(<name> [DEPENDS <targets>...]): an executable from the folder's *.cpp, in bin/.
function(vellmoor_tool name)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
    # Tests run the tools by path, so the optimised tree builds every one.
    if(TARGET optimised-tests)
        add_dependencies(optimised-tests ${name})
    endif()
endfunction()

# Every fuzz target is compiled into one binary, vellmoor-fuzz, and bin/fuzz_<file> is a link to it
# whose name picks the target (cmake/FuzzMain.cpp): 61 sanitised links of their own were a twelfth
# of the sanitised build, and each file compiled alone read its headers again. A folder's targets
# are compiled together, so their file-local names stay distinct within the folder, as the
# libraries' do. Each file's entry points are renamed to its own by the wrapper it is compiled
# through.
if(VELLMOOR_FUZZ)
    add_executable(vellmoor-fuzz ${CMAKE_SOURCE_DIR}/cmake/FuzzMain.cpp)
    target_compile_options(vellmoor-fuzz PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(vellmoor-fuzz PRIVATE -fsanitize=fuzzer)
    set_target_properties(vellmoor-fuzz PROPERTIES UNITY_BUILD_MODE GROUP)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/cmake/FuzzMain.cpp PROPERTIES
                                SKIP_UNITY_BUILD_INCLUSION ON)
    vellmoor_library_header(vellmoor-fuzz)
    # The wrappers name their file from the source root, so that another clone's are the same.
    target_include_directories(vellmoor-fuzz PRIVATE ${CMAKE_SOURCE_DIR})
endif()

# vellmoor_fuzz_sources(<group> <sources> <link items>...): called in the library's folder, where
# its imported targets are seen.
function(vellmoor_fuzz_sources group sources)
    foreach(source ${sources})
        get_filename_component(stem ${source} NAME_WE)
        file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${source})
        set(wrapper ${CMAKE_BINARY_DIR}/fuzz/${stem}.cpp)
        file(CONFIGURE OUTPUT ${wrapper} CONTENT
"#define LLVMFuzzerTestOneInput VellmoorFuzz_${stem}
#define LLVMFuzzerInitialize VellmoorFuzzInit_${stem}
#include \"${path}\"
#undef LLVMFuzzerTestOneInput
#undef LLVMFuzzerInitialize
")
        target_sources(vellmoor-fuzz PRIVATE ${wrapper})
        set_source_files_properties(${wrapper} TARGET_DIRECTORY vellmoor-fuzz PROPERTIES
                                    UNITY_GROUP ${group})
        set_property(GLOBAL APPEND PROPERTY VELLMOOR_FUZZ_TARGETS ${stem})
    endforeach()
    target_link_libraries(vellmoor-fuzz PRIVATE ${ARGN})
endfunction()

# After every folder: the table of targets and the links that name them.
function(vellmoor_fuzz_finish)
    if(NOT VELLMOOR_FUZZ)
        return()
    endif()
    get_property(stems GLOBAL PROPERTY VELLMOOR_FUZZ_TARGETS)
    list(SORT stems)
    set(table "#include <cstddef>\n#include <cstdint>\n\n")
    set(rows "")
    foreach(stem ${stems})
        string(APPEND table "extern \"C\" int VellmoorFuzz_${stem}(const uint8_t*, size_t);\n"
               "extern \"C\" int VellmoorFuzzInit_${stem}(int*, char***) __attribute__((weak));\n")
        string(APPEND rows "    {\"${stem}\", VellmoorFuzz_${stem}, VellmoorFuzzInit_${stem}},\n")
        add_custom_command(TARGET vellmoor-fuzz POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E create_symlink vellmoor-fuzz fuzz_${stem}
            WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} VERBATIM)
    endforeach()
    string(APPEND table "
struct FuzzTarget
{
    const char* name;
    int (*run)(const uint8_t*, size_t);
    int (*initialise)(int*, char***);
};

extern const FuzzTarget kFuzzTargets[] = {
${rows}};
extern const size_t kFuzzTargetCount = sizeof(kFuzzTargets) / sizeof(kFuzzTargets[0]);
")
    set(file ${CMAKE_BINARY_DIR}/fuzz/FuzzTargets.cpp)
    file(CONFIGURE OUTPUT ${file} CONTENT "${table}")
    target_sources(vellmoor-fuzz PRIVATE ${file})
    set_source_files_properties(${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
