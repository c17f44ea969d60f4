// Helpers shared by the test programs.
#pragma once

#include <string>

#include "Vision/VisLibraryCensus_cl.h"

// Path of a file under tests/data.
inline std::string TestDataPath(const std::string& rel) { return std::string(QV_TEST_DATA_DIR) + "/" + rel; }
inline std::string SampleDataPath(const std::string& rel) { return std::string(QV_SAMPLE_DATA_DIR) + "/" + rel; }

// Lets go of what the engine's managers loaded (models, transition tables, sequence sets,
// prefabs, particle effects and their files), as the engine's stop does: for a test that
// used the managers without starting the engine.
void ReleaseEngineResources();

// What the plug-in library still has hooked into the engine: handlers on engine
// callbacks (and on the hub members the library answers or listens to), components and contexts
// on renderer nodes, resource managers, its module record and entities of its classes.
VisLibraryCensus_cl LibraryCensus();
