// The main function of every test program. Besides running the tests it checks,
// around each test, that the test leaves the engine's singletons as it found them:
// the same handlers on the engine's callbacks (and on the plug-in's own hub members),
// the same renderer nodes, resource managers and their resources, resources that live
// on without a manager, Lua handle records in use, modules, entities, paths, static
// meshes, lights, data roots, shader libraries, script manager and loaded plug-ins,
// the engine's log set-up, clock and editor switches, and the
// settings of the plug-in's debug log, scene manager, graphics options and
// performance camera. A test that leaves something behind fails with a list of what
// changed, so a leak is caught in the test that causes it rather than in a later one
// that trips over it.
//
// The check only reads: it asks for no singleton that does not exist yet. Those four
// objects of the plug-in are made before the first test, as a host's start makes
// them (the log hooks itself into the engine's reports for the library's life; the
// options seed the run-time generator, which is seeded again as a program starts). A
// manager the engine makes on first use stays registered, so an empty manager counts
// as none.
//
// The engine's records of what went out (the error object's system messages, warnings
// and fatal errors, the trace lines, the report groups and the screen messages) are
// emptied before each test, as in a program of its own: a test reads the lines it
// caused. Nothing in the engine or the plug-in reads them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "Base/VTrace.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/PerformanceTraveler.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Support/TestSupport.h"
#include "Support/TestSweep.h"
#include "Vision/Animation/VisReportGroup_cl.h"
#include "Vision/Vision.h"
#include "Windows/VWindows.h"

namespace {
// Fails the test that changed the state, naming what it added and what it took away.
class EngineStateCheck : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    Vision::Error.ClearRecords();
    VTrace::Clear();
    VisReportGroup_cl::Clear();
    Vision::Message.Clear();
    m_Before = TakeEngineState();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    const std::vector<std::string> after = TakeEngineState();
    if (after == m_Before) return;
    ADD_FAILURE() << "The test left the engine's singletons changed." << DescribeEngineStateChange(m_Before, after);
  }

 private:
  std::vector<std::string> m_Before;
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  CDebugLog::GetInstance();
  VQuenvarelSceneManager::GetInstance();
  SystemOption::GetInstance();
  PerformanceTraveler::GetInstance();
  WinCRT::srand(1);  // the run-time generator as a program starts with it (the options' table seeded it)
  // Appended after the printer, so it is told of a test's end first and its failure is printed with the test.
  ::testing::UnitTest::GetInstance()->listeners().Append(new EngineStateCheck());
  // Run as part of the sweep of every test (scripts/sweep-tests.sh).
  if (TestSweep::Wanted(argc, argv)) return TestSweep::Run(argc, argv);
  return RUN_ALL_TESTS();
}
