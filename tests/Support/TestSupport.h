// Helpers shared by the test programs.
#pragma once

#include <string>

// Path of a file under tests/data.
inline std::string TestDataPath(const std::string& rel) { return std::string(QV_TEST_DATA_DIR) + "/" + rel; }
inline std::string SampleDataPath(const std::string& rel) { return std::string(QV_SAMPLE_DATA_DIR) + "/" + rel; }
