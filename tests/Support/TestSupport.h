// Helpers shared by the test programs.
#pragma once

#include <string>
#include <vector>

#include "Vision/VisLibraryCensus_cl.h"

// Path of a file under tests/data (or data/sample): the folder, a slash and rel.
inline std::string DataPathUnder(const char* folder, const std::string& rel) {
  std::string path(folder);
  path.push_back('/');
  path.append(rel);
  return path;
}
inline std::string TestDataPath(const std::string& rel) { return DataPathUnder(QV_TEST_DATA_DIR, rel); }
inline std::string SampleDataPath(const std::string& rel) { return DataPathUnder(QV_SAMPLE_DATA_DIR, rel); }

// Lets go of what the engine's managers loaded (models, transition tables, sequence sets,
// prefabs, particle effects and their files), as the engine's stop does: for a test that
// used the managers without starting the engine.
void ReleaseEngineResources();

// What a host does when it purges the unused resources: every registered resource
// manager's PurgeUnusedResources, and the texture manager's purge. An ordinary operation
// a host may run from any call out (docs/engine/base-library.md): what an operation has in
// hand across the call out it holds itself. Answers how many resources went.
int PurgeAllResources();

// What a host does when it lets go of every resource: every registered resource manager's
// DeleteAllResources (docs/engine/base-library.md: an ordinary manager operation, from any
// call out too). What is still held elsewhere lives on whole, without a manager. Answers
// how many resources left their managers.
int DeleteAllResourcesEverywhere();

// What the plug-in library still has hooked into the engine: handlers on engine
// callbacks (and on the hub members the library answers or listens to), components and contexts
// on renderer nodes, resource managers, its module record and entities of its classes.
VisLibraryCensus_cl LibraryCensus();

// What the engine's singletons hold, one line per item, as the check every test program
// runs around each test compares it (tests/Support/TestMain.cpp); sorted, so that the same
// items in another order compare equal (a handler may come back at another place).
std::vector<std::string> TakeEngineState();
// What changed from one state to the other: a line "  now:    <item>" for each item added and
// "  before: <item>" for each taken away, each after a line break.
std::string DescribeEngineStateChange(const std::vector<std::string>& before, const std::vector<std::string>& after);
