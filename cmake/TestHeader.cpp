// The object library that compiles the test framework's precompiled header needs a source.
