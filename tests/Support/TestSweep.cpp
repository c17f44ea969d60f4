// Every test as a call-out sweep (TestSweep.h; scripts/sweep-tests.sh runs it).
#include "Support/TestSweep.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Base/VDispatch.h"

namespace TestSweep {
bool Wanted(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (strncmp(argv[i], "--sweep-", 8) == 0) return true;
  return false;
}
}  // namespace TestSweep

#ifdef QV_CALL_OUT_SWEEP

#include <algorithm>
#include <iterator>

#include <dlfcn.h>
#include <execinfo.h>

#include <exception>
#include <unordered_map>

#include "Base/VResourceSystem.h"
#include "Base/VThreadedTask.h"
#include "Support/CallerOperations.h"
#include "Support/SweepHostException.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Sound/VFmodManager.h"
#include "Support/TestSupport.h"
#include "Vision/Vision.h"

#include "Support/SanitizerRuntime.h"
#ifdef QV_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace TestSweep {
namespace {

// The particle group manager if the engine made it (asking for it would make it).
VisParticleGroupManager_cl* ParticleManager() {
  for (int i = 0; i < VResourceSystem::GetManagerCount(); ++i)
    if (auto* m = dynamic_cast<VisParticleGroupManager_cl*>(VResourceSystem::GetManager(i))) return m;
  return nullptr;
}

struct Action;

// The running test's calls out, and the action of the run.
struct State {
  bool counting = false;
  bool inAction = false;
  bool places = false;
  int count = 0;
  int actAt = 0;  // 0: no action
  const Action* action = nullptr;
  bool acted = false;
  bool passedOn = false;  // the planned call out did not let the action act: the next that does
  std::string test;       // the running test's full name (the seed's text)
  uint64_t seedBase = 0;  // --sweep-seed
  std::map<std::string, int> byPlace;
  // The test's own thread: set as the test starts, before the test makes threads of its own.
  std::thread::id testThread;
};
State g_State;

// Where an action acts: the call out's place and the run's seed.
struct Context {
  const VCallOutPlace& place;
  uint64_t seed;
};

struct Action {
  const char* name;
  // Whether the action can act at this call out (otherwise it acts at the next one that
  // lets it), and the action.
  bool (*allows)(const Context&);
  void (*run)(const Context&);
};

bool Anywhere(const Context&) { return true; }
bool InTestTearDown();

// What a host may do at any call out (docs/call-outs.md).
const Action kActions[] = {
    // Every manager drops what nobody else holds, and the texture manager its unused textures.
    {"purge-resources", &Anywhere, [](const Context&) { PurgeAllResources(); }},
    // Every manager lets go of all its resources; what is held elsewhere lives on without one.
    {"delete-all-resources", &Anywhere, [](const Context&) { DeleteAllResourcesEverywhere(); }},
    // The host loads another level's batch, which is not there: the scene manager lets go of
    // the batches it has (a batch nobody else holds goes) and loads none.
    {"release-batches", &Anywhere,
     [](const Context&) {
       if (VQuenvarelSceneManager::Exists()) VQuenvarelSceneManager::GetInstance()->LoadBatch("TestSweep\\NoSuchLevel.vbatch", 0, -1);
     }},
    // Every particle effect instance disposed of.
    {"remove-particle-effects", &Anywhere,
     [](const Context&) {
       if (VisParticleGroupManager_cl* m = ParticleManager()) m->RemoveAll();
     }},
    // Every playing sound event stopped (held: a stop's notice may remove the others).
    {"stop-sound-events", &Anywhere,
     [](const Context&) {
       VFmodManager& m = VFmodManager::GlobalManager();
       std::vector<VFmodEventPtr> events;
       for (int i = 0; i < m.GetEventCount(); ++i)
         if (VFmodEvent* e = m.GetEvent(i); e && e->IsPlaying()) events.emplace_back(e);
       for (const VFmodEventPtr& e : events)
         if (e->IsPlaying()) e->Stop();
     }},
    // The level unloaded: asked for inside a call out, it waits for the next safe point.
    {"level-change", &Anywhere,
     [](const Context&) {
       if (Vision::IsInitialized()) Vision::UnloadScene();
     }},
    // The callee calls back into an object whose operation is in progress, with one of the
    // operations the docs allow there (tests/Support/CallerOperations.cpp), the seed's pick;
    // where nothing is in progress, at the next call out where something is.
    {"callers", [](const Context&) { return !CallerOperations::Candidates().empty(); },
     [](const Context& c) {
       CallerOperations::Candidate picked{};
       std::string text;
       if (!CallerOperations::Pick(c.seed, picked, text)) return;
       fprintf(stderr, "[test-sweep] callers at call out %d: %s\n", g_State.count, text.c_str());
       fflush(stderr);
       CallerOperations::Run(picked);
     }},
    // The host throws its own exception, where the docs let it (not where a C library
    // called the callee) and not into the test's own tear-down (a fixture's TearDown, a
    // destructor of the test's code), whose later steps would not run: there, at the next
    // call out that lets it.
    {"throw", [](const Context& c) { return c.place.m_bThrowAllowed && !InTestTearDown(); },
     [](const Context&) { throw VSweepHostException(); }},
};

// Whether the call out runs inside the test program's own tear-down: a fixture's TearDown,
// or a destructor of the program's code that an exception would meet before any destructor
// of the engine or the library (which must not let one out: docs/call-outs.md, "Throws").
// A throw there would leave the rest of the test's clean-up undone (the engine changed by
// the test's own structure) or end the program from a destructor of the test's. The frames
// are named by the sanitizer's symbolizer (without it, nothing counts as tear-down).
bool InProgramCode(void* pc) {
  static const void* const base = [] {
    Dl_info self{};
    return dladdr(reinterpret_cast<void*>(&InProgramCode), &self) ? self.dli_fbase : nullptr;
  }();
  Dl_info info{};
  return base && dladdr(pc, &info) && info.dli_fbase == base;
}

enum FrameKind { FRAME_OTHER, FRAME_DESTRUCTOR, FRAME_TEARDOWN };

FrameKind KindOfFrame(void* pc) {
#ifdef QV_TEST_ASAN
  char name[1024] = {};
  __sanitizer_symbolize_pc(pc, "%f ", name, sizeof(name));
  if (strstr(name, "::TearDown") || strstr(name, "TearDownTestSuite") || strstr(name, "TearDownTestCase")) return FRAME_TEARDOWN;
  if (strstr(name, "::~")) return FRAME_DESTRUCTOR;
#else
  (void)pc;
#endif
  return FRAME_OTHER;
}

bool InTestTearDown() {
  struct Known {
    bool program;
    FrameKind kind;
  };
  static std::unordered_map<void*, Known> known;  // by call site: a tear-down's many calls out ask once
  void* frames[256];
  const int n = backtrace(frames, 256);
  for (int i = 1; i < n; ++i) {
    void* pc = static_cast<char*>(frames[i]) - 1;  // the call, not the return address
    auto it = known.find(pc);
    if (it == known.end()) it = known.emplace(pc, Known{InProgramCode(pc), KindOfFrame(pc)}).first;
    const Known& k = it->second;
    if (k.kind == FRAME_TEARDOWN && k.program) return true;
    if (k.kind == FRAME_DESTRUCTOR) return k.program;
  }
  return false;
}

const Action* FindAction(const std::string& name) {
  for (const Action& a : kActions)
    if (name == a.name) return &a;
  return nullptr;
}

std::string PlaceText(const VCallOutPlace& place) {
  const char* file = place.m_szFile;
  // From the project's folders on: the build's paths are absolute.
  for (const char* root : {"/Engine/", "/Source/", "/tests/", "/Host/"})
    if (const char* at = strstr(file, root)) {
      file = at + 1;
      break;
    }
  return std::string(file) + ":" + std::to_string(place.m_iLine) + " (" + place.m_szFunction + ")";
}

void Heard(const VCallOutPlace& place) {
  // Only the test's own thread: a worker's marks, and those of threads a test makes (a Lua state
  // closed on another thread than the engine's), come at times of their own.
  if (!g_State.counting || g_State.inAction || VThreadManager::IsWorkerThread() || std::this_thread::get_id() != g_State.testThread)
    return;
  ++g_State.count;
  if (g_State.places) ++g_State.byPlace[PlaceText(place)];
  if (g_State.count < g_State.actAt || g_State.acted || !g_State.action) return;
  // The action's own calls out are not counted, and its throw leaves this hook too.
  struct InAction {
    InAction() { g_State.inAction = true; }
    ~InAction() { g_State.inAction = false; }
  } inAction;
  const Context context{place, CallerOperations::Seed(g_State.test, g_State.actAt, g_State.seedBase)};
  if (!g_State.action->allows(context)) {
    if (!g_State.passedOn) {
      g_State.passedOn = true;
      fprintf(stderr, "[test-sweep] call out %d lets no %s act (%s): acting at the next that does\n", g_State.count, g_State.action->name,
              PlaceText(place).c_str());
      fflush(stderr);
    }
    return;
  }
  g_State.acted = true;
  fprintf(stderr, "[test-sweep] acting at call out %d: %s\n", g_State.count, PlaceText(place).c_str());
  fflush(stderr);
  g_State.action->run(context);
}

// Counts the calls out of each test, from its start to its end.
class Counter : public ::testing::EmptyTestEventListener {
 public:
  explicit Counter(bool print) : m_bPrint(print) {}
  void OnTestStart(const ::testing::TestInfo& info) override {
    g_State.testThread = std::this_thread::get_id();
    g_State.count = 0;
    g_State.acted = false;
    g_State.passedOn = false;
    g_State.test = std::string(info.test_suite_name()) + "." + info.name();
    g_State.byPlace.clear();
    g_State.counting = true;
  }
  // The host's exception that reached the test (gtest's report of an exception thrown in
  // the test's body or set-up): what the test does after that call is skipped, its own
  // clean-up included.
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (!result.failed() || !result.message() || !strstr(result.message(), VSweepHostException().what())) return;
    const char* in = strstr(result.message(), "thrown in ");
    fprintf(stderr, "[test-sweep] the host's exception left the test (%s)\n", in ? in : "thrown in the test");
    fflush(stderr);
  }
  void OnTestEnd(const ::testing::TestInfo& info) override {
    g_State.counting = false;
    if (!m_bPrint) return;
    printf("[test-sweep] count %s.%s %d\n", info.test_suite_name(), info.name(), g_State.count);
    for (const auto& [place, n] : g_State.byPlace) printf("[test-sweep]   %6d %s\n", n, place.c_str());
    fflush(stdout);
  }

 private:
  bool m_bPrint;
};

void OnAlarm(int) {
  static const char text[] = "[test-sweep] HUNG: the run did not end in time\n";
  (void)!write(2, text, sizeof(text) - 1);
  _exit(4);
}

const char* OptionValue(const char* arg, const char* name) {
  const size_t n = strlen(name);
  return strncmp(arg, name, n) == 0 && arg[n] == '=' ? arg + n + 1 : nullptr;
}

struct PlannedRun {
  std::string test;
  const Action* action;
  int n;
};

// Whether LeakSanitizer finds memory no one holds (false without it).
bool Leaked() {
#ifdef QV_TEST_ASAN
  return __lsan_do_recoverable_leak_check() != 0;
#else
  return false;
#endif
}
// The bytes the program has allocated and not freed (0 without the sanitizer).
size_t AllocatedBytes() {
#ifdef QV_TEST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return 0;
#endif
}

int RunPlan(const char* file, int skip, int timeout, bool leaksWhereGrown) {
  std::ifstream in(file);
  if (!in) {
    fprintf(stderr, "[test-sweep] cannot read the plan %s\n", file);
    return 2;
  }
  std::vector<PlannedRun> plan;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string test, action;
    int n = 0;
    if (!(fields >> test >> action >> n)) continue;
    const Action* a = FindAction(action);
    if (!a || n < 1) {
      fprintf(stderr, "[test-sweep] the plan's line '%s' names no action and call out\n", line.c_str());
      return 2;
    }
    plan.push_back({test, a, n});
  }
  signal(SIGALRM, &OnAlarm);
  const std::vector<std::string> baseline = TakeEngineState();
  ::testing::UnitTest::GetInstance()->listeners().Append(new Counter(false));
  // The runs' own output: the tests' lines only.
  ::testing::GTEST_FLAG(brief) = true;
  int runs = 0, checks = 0;
  size_t checkedLevel = AllocatedBytes();
  for (size_t k = (size_t)std::max(skip, 0); k < plan.size(); ++k) {
    const PlannedRun& run = plan[k];
    fprintf(stderr, "[test-sweep] run %zu: %s %s %d\n", k, run.test.c_str(), run.action->name, run.n);
    fflush(stderr);
    g_State.action = run.action;
    g_State.actAt = run.n;
    ::testing::GTEST_FLAG(filter) = run.test;
    alarm((unsigned)timeout);
    (void)RUN_ALL_TESTS();  // the test's expectations may fail: the host changed what they check
    alarm(0);
    g_State.action = nullptr;
    g_State.actAt = 0;
    ++runs;
    if (!g_State.acted)
      fprintf(stderr, "[test-sweep] run %zu: the test ended after %d calls out, before its call out%s\n", k, g_State.count,
              g_State.passedOn ? " or one that lets the action act" : "");
    if (::testing::UnitTest::GetInstance()->Failed()) fprintf(stderr, "[test-sweep] run %zu: the test's expectations failed\n", k);
    // A run that leaks leaves more allocated than there was: the check (which costs about
    // as much as a short test) runs where the memory grew, and always unless asked otherwise.
    if (!leaksWhereGrown || AllocatedBytes() > checkedLevel) {
      if (Leaked()) {
        fprintf(stderr, "[test-sweep] FAILED run %zu: LeakSanitizer found memory no one holds (report above)\n", k);
        return 1;
      }
      ++checks;
      checkedLevel = AllocatedBytes();
    }
    const std::vector<std::string> after = TakeEngineState();
    if (after != baseline) {
      if (leaksWhereGrown && Leaked()) {
        fprintf(stderr, "[test-sweep] LEAKED in the runs from %d to %zu (report above)\n", skip, k);
        return 5;
      }
      fprintf(stderr, "[test-sweep] CHANGED run %zu: the engine's singletons changed%s\n", k, DescribeEngineStateChange(baseline, after).c_str());
      return 3;
    }
  }
  if (leaksWhereGrown && runs > 0 && Leaked()) {
    fprintf(stderr, "[test-sweep] LEAKED in the runs from %d to %zu (report above)\n", skip, plan.size() - 1);
    return 5;
  }
  fprintf(stderr, "[test-sweep] done: %d runs, %d leak checks\n", runs, checks);
  return 0;
}

}  // namespace

bool HostActed() { return g_State.acted; }

int Run(int argc, char** argv) {
  bool count = false, actions = false;
  const char* plan = nullptr;
  int skip = 0, timeout = 60;
  bool leaksWhereGrown = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!strcmp(a, "--sweep-count")) count = true;
    else if (!strcmp(a, "--sweep-places")) g_State.places = true;
    else if (!strcmp(a, "--sweep-actions")) actions = true;
    else if (const char* v = OptionValue(a, "--sweep-plan")) plan = v;
    else if (const char* v = OptionValue(a, "--sweep-skip")) skip = atoi(v);
    else if (const char* v = OptionValue(a, "--sweep-timeout")) timeout = std::max(1, atoi(v));
    else if (const char* v = OptionValue(a, "--sweep-leaks")) leaksWhereGrown = !strcmp(v, "grown");
    else if (const char* v = OptionValue(a, "--sweep-seed")) g_State.seedBase = strtoull(v, nullptr, 10);
    else {
      fprintf(stderr, "[test-sweep] unknown option %s (tests/Support/TestSweep.h lists them)\n", a);
      return 2;
    }
  }
  if (actions) {
    for (const Action& a : kActions) printf("%s\n", a.name);
    return 0;
  }
  VCallOutSweep::SetHook(&Heard);
  int result = 2;
  if (count) {
    ::testing::UnitTest::GetInstance()->listeners().Append(new Counter(true));
    result = RUN_ALL_TESTS();
  } else if (plan) {
    result = RunPlan(plan, skip, timeout, leaksWhereGrown);
  } else {
    fprintf(stderr, "[test-sweep] --sweep-count or --sweep-plan=FILE\n");
  }
  VCallOutSweep::SetHook(nullptr);
  return result;
}

}  // namespace TestSweep

#else  // a tree without the engine's ear on calls out

namespace TestSweep {
bool HostActed() { return false; }
int Run(int, char**) {
  fprintf(stderr, "[test-sweep] this build does not hear calls out: the sanitizer tree (build/asan) does\n");
  return 2;
}
}  // namespace TestSweep

#endif
