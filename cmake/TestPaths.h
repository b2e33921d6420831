// The folders a test reads from. They are compiled into one small file of each test binary
// (vellmoor_test_paths in cmake/Vellmoor.cmake), not into every compile line, so that a clone in
// another folder still finds the tests' objects in the compiler cache.
#pragma once

const char* VellmoorSourceDir();
const char* VellmoorBinaryDir();
const char* VellmoorGoldenDir();

#define VELLMOOR_SOURCE_DIR VellmoorSourceDir()
#define VELLMOOR_BINARY_DIR VellmoorBinaryDir()
#define VELLMOOR_GOLDEN_DIR VellmoorGoldenDir()
