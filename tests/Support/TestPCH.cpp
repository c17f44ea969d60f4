// The test programs' precompiled header is made here (tests/CMakeLists.txt).
