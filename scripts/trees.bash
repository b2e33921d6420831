# Sourced by scripts/test, scripts/update-goldens and scripts/record-match: the two test trees, each
# configured in one place so that every script builds the same tree the same way.

# build/asan: clang with AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors, the
# fuzz targets beside the tests. Line tables are all a sanitiser's report needs, and full debug
# information was a sixth of the build's time. Benchmarks are built in the optimised tree. LLVM's
# linker links a sanitised test binary in a third of the time the system's takes. The tree stays
# at -O0: at -O1 five library batches took 74 processor-seconds to compile against 41, and three
# test binaries ran in 28 against 34, so the build would grow by more than the tests shrink
# (docs/testing.md has the figures).
# The content is made by this tree's own sanitised tools, or by the tools in the folder given as the
# first argument (scripts/test passes the optimised tree's: the same bytes at a fraction of the cost).
# A tree configured earlier with another compiler is configured afresh: CMake keeps the compiler a
# tree was first made with.
configure_sanitised() {
    if [ -f build/asan/CMakeCache.txt ] &&
        ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++-14$' build/asan/CMakeCache.txt; then
        rm -rf build/asan/CMakeCache.txt build/asan/CMakeFiles
    fi
    cmake -S . -B build/asan -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
        -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DVELLMOOR_FUZZ=ON -DVELLMOOR_WERROR=ON \
        -DVELLMOOR_BENCHMARKS=OFF -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld \
        -DVELLMOOR_CONTENT_TOOLS="${1:-}" >/dev/null
}

# build/release-tests: optimised, with the compiler players' builds use. GCC 12 gives false
# warnings at -O2 and -O3, so this tree does not make them errors.
configure_optimised() {
    cmake -S . -B build/release-tests -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLMOOR_SANITIZE=OFF \
        -DVELLMOOR_WERROR=OFF >/dev/null
}
