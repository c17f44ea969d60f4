// The call-out sweep's program (docs/call-outs.md, "The sweep"): for each scenario a
// plain run counts the host's calls out and what each action may do at each; then one
// run per (scenario, action, N) starts the engine and the plug-in afresh, plays the
// scenario with the action done at the N-th call out, stops everything and checks what
// is left. A run prints its road on stderr before it starts, so a sanitizer's report
// names it; any other failure is printed and ends the program (exit 1).
//
//   callout_sweep [--scenario A,B] [--action X,Y] [--from N] [--to N] [--stride S]
//                 [--sample] [--shard I/J] [--skip K] [--seed S] [--list] [--quiet]
//
// --seed is the base of each run's seed (0), which picks what the action `callers` does,
// with the scenario's name and N.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Actions.h"
#include "Base/VDispatch.h"
#include "Base/VFileAccessManager.h"
#include "Base/VManagedResource.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerDetectorComponentManager.h"
#include "Components/CharacterParticle/VCharacterParticleComponentManager.h"
#include "EnginePlugin/ActionData/VActionResourceManager.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "HostObjects.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Plugin/PerformanceTraveler.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Support/CallerOperations.h"
#include "Support/SceneManagerStateScope.h"
#include "Support/SweepHostException.h"
#include "Support/TestSupport.h"
#include "Sweep.h"
#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Scripting/VLuaRuntime.h"
#include "Vision/Vision.h"
#include "Windows/VWindows.h"

#include "Support/SanitizerRuntime.h"
#ifdef QV_TEST_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace sweep {
namespace {

// What the count pass learnt of one call out.
struct Record {
  std::string where;
  bool marked = true;  // inside a call out's mark (VDispatch)
  std::vector<bool> applies;  // by action index
};

struct Run {
  int count = 0;
  int actAt = 0;  // 1-based; 0: no action
  const Action* action = nullptr;
  Scenario* scenario = nullptr;
  bool acted = false;
  std::string actedWhere;
  std::vector<Record>* recording = nullptr;
  bool inAction = false;
  bool applied = false;
  bool hostCall = false;
  std::string scenarioName;
  int thrownOut = 0;  // the host's exceptions that reached its own steps
};
Run g_Run;

std::string g_Root;
uint64_t g_SeedBase = 0;

}  // namespace

uint64_t RunSeed() { return CallerOperations::Seed(g_Run.scenarioName, g_Run.actAt, g_SeedBase); }
int CallOutNumber() { return g_Run.count; }

void HostCall() { g_Run.hostCall = true; }
bool TakeHostCall() { return std::exchange(g_Run.hostCall, false); }

void Hit(const char* where, IVObjectComponent* component, VisTypedEngineObject_cl* object, VFmodEvent* event) {
  if (std::exchange(g_Run.hostCall, false)) return;
  ++g_Run.count;
  if (!g_Run.scenario || g_Run.inAction) return;
  const CallOut c{where, component, object, event};
  if (g_Run.recording) {
    Record r;
    r.where = where;
    r.marked = VDispatch::IsDispatching();
    for (const Action& a : Actions()) r.applies.push_back(a.applies(c, *g_Run.scenario));
    g_Run.recording->resize(g_Run.count - 1);
    g_Run.recording->push_back(std::move(r));
    return;
  }
  if (g_Run.count != g_Run.actAt || g_Run.acted) return;
  g_Run.acted = true;
  g_Run.actedWhere = where;
  if (!g_Run.action->applies(c, *g_Run.scenario)) return;  // a failure: the plain run found it applied
  g_Run.applied = true;
  // The action's own calls out are not counted, and its throw leaves this call out too.
  struct InAction {
    InAction() { g_Run.inAction = true; }
    ~InAction() { g_Run.inAction = false; }
  } inAction;
  g_Run.action->run(c, *g_Run.scenario);
}

void WriteFile(const std::string& rel, const std::string& text) {
  if (!VFileAccessManager::GetInstance().WriteAll(rel.c_str(), text.data(), text.size())) {
    fprintf(stderr, "[sweep] cannot write %s\n", rel.c_str());
    exit(2);
  }
}

namespace {

[[noreturn]] void Fail(const std::string& road, const std::string& why) {
  fprintf(stderr, "[sweep] FAILED %s: %s\n", road.c_str(), why.c_str());
  fflush(stderr);
  exit(1);
}

std::vector<std::string> g_Baseline;

// One run: the engine and the plug-in started, the scenario played (acting at actAt),
// everything stopped; checks what is left. The count pass records.
void RunOnce(const ScenarioEntry& entry, const Action* action, int actAt, std::vector<Record>* recording, const std::string& road,
             const std::string& expectedWhere) {
  std::error_code ec;
  std::filesystem::remove_all(g_Root, ec);
  std::filesystem::create_directories(g_Root, ec);
  WinCRT::srand(1);
  VFileAccessManager& files = VFileAccessManager::GetInstance();
  files.AddDataRoot(g_Root.c_str(), true);
  files.AddDataRoot(SampleDataPath("").c_str(), false);
  files.AddDataRoot(TestDataPath("").c_str(), false);
  files.AddDataRoot(TestDataPath("mover").c_str(), false);
  VisAnimFileIO::AddDataRoot(SampleDataPath("").c_str());
  VisAnimFileIO::AddDataRoot(TestDataPath("mover").c_str());
  Vision::Init();
  Vision::Video.Initialize(640, 480);
  VSmartPtr<VForwardRenderingSystem> renderer = new VForwardRenderingSystem();
  renderer->InitializeRenderer();
  Vision::Renderer.SetRendererNode(0, renderer);
  VisRenderContext_cl::SetMainRenderContext(renderer->GetReferenceContext());
  VActionResourceManager::GlobalManager().Register();
  GetEnginePlugin()->OnInitEnginePlugin();
  // The scene manager keeps the scene state a load gave it for the library's life; the
  // run gives back what it found, as a test does (tests/Support/SceneManagerStateScope.h).
  std::optional<SceneManagerStateScope> sceneState(std::in_place);
  const uint32_t logLevel = CDebugLog::GetInstance()->GetNormalLogLv();
  CDebugLog::GetInstance()->SetNormalLogLv(2);
  WriteFile("sweep_level.xml", "<?xml version=\"1.0\"?>\n<scene>\n  <entity class=\"HostEntity\" key=\"LevelEntity\" position=\"5 5 0\"/>\n</scene>\n");

  // An entity the library made for an object and left in the game once that object went is
  // counted where every entity is disposed of at once (the scene unload, the shut-down).
  const int leftByMakers = VisGame_cl::GetEntitiesLeftByMakers();
  std::unique_ptr<Scenario> scenario = entry.make();
  g_Run = Run();
  g_Run.actAt = actAt;
  g_Run.action = action;
  g_Run.recording = recording;
  g_Run.scenarioName = entry.name;
  {
    HubHandler hub;
    hub.m_bAnswerTalk = true;
    EngineHandler engine;
    LogListener log;
    g_Run.scenario = scenario.get();
    // The host's exception (the action `throw`) goes on to the host's own step that called
    // the public operation: the host goes on with its next step, its clean-up and the stop,
    // as a host that catches around each of its steps does; a stop that threw it makes
    // once more (the level's unload, the entities' disposal, the plug-in's stop), as a host
    // that must stop does.
    auto step = [](auto&& fn, bool again) {
      try {
        fn();
      } catch (const VSweepHostException&) {
        ++g_Run.thrownOut;
        if (again) fn();
      }
    };
    step(
        [&] {
          scenario->Start();
          scenario->Play();
        },
        false);
    step([&] { scenario->Finish(); }, false);
    step([] { Vision::UnloadScene(); }, true);
    step([] { Vision::Game.DisposeAllEntities(); }, true);
    step([] { GetEnginePlugin()->OnDeInitEnginePlugin(); }, true);
    g_Run.scenario = nullptr;
  }
  const VisLibraryCensus_cl census = LibraryCensus();
  const int particleComponents = VCharacterParticleComponentManager::GlobalManager().GetCount();
  const int entities = Vision::Game.GetEntityCount();
  scenario.reset();
  VisRenderContext_cl::SetMainRenderContext(nullptr);
  Vision::Renderer.RemoveRendererNode(0);
  renderer = nullptr;
  VActionResourceManager::GlobalManager().RemoveAll();
  VActionResourceManager::GlobalManager().Unregister();
  Vision::DeInit();
  Vision::Shaders.Reset();
  Vision::Renderer.Reset();
  ReleaseEngineResources();
  files.ClearDataRoots();
  VisAnimFileIO::ClearDataRoots();
  CDebugLog::GetInstance()->SetNormalLogLv(logLevel);
  sceneState.reset();
  Vision::Error.ClearRecords();

  if (action && !g_Run.acted) Fail(road, "the run ended after " + std::to_string(g_Run.count) + " calls out, before its call out");
  if (action && g_Run.actedWhere != expectedWhere)
    Fail(road, "call out " + std::to_string(actAt) + " was " + g_Run.actedWhere + ", the plain run's was " + expectedWhere);
  if (action && !g_Run.applied) Fail(road, "the action did not apply at its call out, as it did in the plain run");
  if (census.GetTotal() != 0) Fail(road, "the plug-in left itself hooked in after its shut-down:\n" + census.Describe());
  if (particleComponents != 0) Fail(road, std::to_string(particleComponents) + " character particle components left on their manager");
  if (entities != 0) Fail(road, std::to_string(entities) + " entities left after the plug-in's shut-down");
  if (const int left = VisGame_cl::GetEntitiesLeftByMakers() - leftByMakers) {
    std::string text = std::to_string(left) + " entities left in the game by the library's objects that made them and went:";
    for (const std::string& named : VisGame_cl::GetEntitiesLeftByMakersNamed()) text += "\n  " + named;
    Fail(road, text);
  }
  if (VDispatch::IsDispatching()) Fail(road, "a call out is still marked");
  // What no leak check sees: resources that live on without a manager (the live register
  // points at them) and records of what Lua handles still own or hold.
  std::vector<VManagedResource::DetachedEntry> detached;
  if (const int count = VManagedResource::GetDetached(detached, 5)) {
    std::string text = std::to_string(count) + " resources live on without a manager after the run:";
    for (const VManagedResource::DetachedEntry& e : detached)
      text += "\n  '" + e.m_sFilename.str() + "' " + (e.m_sFormerManager.IsEmpty() ? "(never in one)" : "(was in " + e.m_sFormerManager.str() + ")");
    Fail(road, text);
  }
  if (const int records = VLua::GetRecordsInUse()) Fail(road, std::to_string(records) + " Lua handle records in use after the run");
  const std::vector<std::string> after = TakeEngineState();
  if (after != g_Baseline) {
    Fail(road, "the engine's singletons changed" + DescribeEngineStateChange(g_Baseline, after));
  }
#ifdef QV_TEST_ASAN
  if (__lsan_do_recoverable_leak_check() != 0) Fail(road, "LeakSanitizer found memory no one holds (report above)");
#endif
}

struct Options {
  std::set<std::string> scenarios, actions;
  int from = 1, to = 1 << 30, stride = 1;
  bool sample = false, list = false, quiet = false;
  int shard = 0, shards = 1, skip = 0;
};

std::set<std::string> Split(const char* text) {
  std::set<std::string> out;
  std::string s = text;
  size_t at = 0;
  while (at <= s.size()) {
    const size_t comma = s.find(',', at);
    const std::string item = s.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    if (!item.empty()) out.insert(item);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return out;
}

// The sample's stride per scenario: a stride over N for every action (each action
// starting at another place), plus the first and the last few N.
int SampleStride(const std::string& scenario) {
  static const std::map<std::string, int> strides = {{"character", 29}, {"talk", 15}, {"cutscene", 15}, {"scene", 11}, {"world", 25}};
  auto it = strides.find(scenario);
  return it == strides.end() || it->second == 0 ? 1 : it->second;
}
constexpr int kSampleEdges = 2;

struct Planned {
  const ScenarioEntry* entry;
  int action;  // index in Actions()
  int n;
  const std::string* where;
};

}  // namespace
}  // namespace sweep

int main(int argc, char** argv) {
  using namespace sweep;
  Options o;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) {
        fprintf(stderr, "%s needs a value\n", a);
        exit(2);
      }
      return argv[++i];
    };
    if (!strcmp(a, "--scenario")) o.scenarios = Split(next());
    else if (!strcmp(a, "--action")) o.actions = Split(next());
    else if (!strcmp(a, "--from")) o.from = atoi(next());
    else if (!strcmp(a, "--to")) o.to = atoi(next());
    else if (!strcmp(a, "--stride")) o.stride = std::max(1, atoi(next()));
    else if (!strcmp(a, "--sample")) o.sample = true;
    else if (!strcmp(a, "--list")) o.list = true;
    else if (!strcmp(a, "--quiet")) o.quiet = true;
    else if (!strcmp(a, "--skip")) o.skip = atoi(next());
    else if (!strcmp(a, "--seed")) g_SeedBase = strtoull(next(), nullptr, 10);
    else if (!strcmp(a, "--shard")) {
      if (sscanf(next(), "%d/%d", &o.shard, &o.shards) != 2 || o.shards < 1 || o.shard < 0 || o.shard >= o.shards) {
        fprintf(stderr, "--shard takes I/J with 0 <= I < J\n");
        return 2;
      }
    } else {
      fprintf(stderr,
              "usage: %s [--scenario A,B] [--action X,Y] [--from N] [--to N] [--stride S] [--sample] [--shard I/J] [--skip K] [--seed S] "
              "[--list] [--quiet]\nscenarios:",
              argv[0]);
      for (const ScenarioEntry& e : Scenarios()) fprintf(stderr, " %s", e.name);
      fprintf(stderr, "\nactions:");
      for (const Action& act : Actions()) fprintf(stderr, " %s", act.name);
      fprintf(stderr, "\n");
      return strcmp(a, "--help") ? 2 : 0;
    }
  }
  for (const std::string& name : o.actions)
    if (!FindAction(name)) {
      fprintf(stderr, "no action %s\n", name.c_str());
      return 2;
    }

  char tmpl[] = "/tmp/qvsweep.XXXXXX";
  if (!mkdtemp(tmpl)) return 2;
  g_Root = tmpl;
  // The singletons a host's start makes, as every test program makes them (tests/Support/TestMain.cpp).
  CDebugLog::GetInstance();
  VQuenvarelSceneManager::GetInstance();
  SystemOption::GetInstance();
  PerformanceTraveler::GetInstance();
  WinCRT::srand(1);
  g_Baseline = TakeEngineState();

  // The count passes, and the plan.
  std::map<std::string, std::vector<Record>> records;
  std::vector<Planned> plan;
  for (const ScenarioEntry& e : Scenarios()) {
    if (!o.scenarios.empty() && !o.scenarios.count(e.name)) continue;
    std::vector<Record>& r = records[e.name];
    RunOnce(e, nullptr, 0, &r, std::string(e.name) + " (count)", "");
    for (size_t a = 0; a < Actions().size(); ++a) {
      if (!o.actions.empty() && !o.actions.count(Actions()[a].name)) continue;
      std::vector<int> ns;
      for (size_t n = 1; n <= r.size(); ++n)
        if (r[n - 1].applies[a] && (int)n >= o.from && (int)n <= o.to) ns.push_back((int)n);
      const int stride = o.sample ? SampleStride(e.name) : o.stride;
      for (size_t k = 0; k < ns.size(); ++k) {
        const bool edge = o.sample && (k < kSampleEdges || k + kSampleEdges >= ns.size());
        if (!edge && (int)((k + a * 7) % stride) != 0) continue;
        plan.push_back({&e, (int)a, ns[k], &r[ns[k] - 1].where});
      }
    }
  }
  if (o.list) {
    size_t total = 0;
    for (const ScenarioEntry& e : Scenarios()) {
      if (!records.count(e.name)) continue;
      const std::vector<Record>& r = records[e.name];
      size_t runs = 0;
      std::string perAction;
      for (size_t a = 0; a < Actions().size(); ++a) {
        size_t n = 0;
        for (const Planned& p : plan) n += p.entry == &e && p.action == (int)a ? 1 : 0;
        if (n) perAction += std::string("  ") + Actions()[a].name + " " + std::to_string(n) + "\n";
        runs += n;
      }
      printf("%s: %zu calls out, %zu runs\n%s", e.name, r.size(), runs, perAction.c_str());
      std::map<std::string, int> byWhere;
      for (const Record& rec : r) ++byWhere[rec.where];
      printf("  calls out at %zu places:\n", byWhere.size());
      std::set<std::string> unmarked;
      for (const Record& rec : r)
        if (!rec.marked) unmarked.insert(rec.where);
      for (const auto& [where, count] : byWhere)
        printf("    %5d %s%s\n", count, where.c_str(), unmarked.count(where) ? " (not marked as a call out)" : "");
      total += runs;
    }
    printf("total: %zu runs\n", total);
    return 0;
  }

  const auto start = std::chrono::steady_clock::now();
  int runs = 0, index = -1;
  for (const Planned& p : plan) {
    ++index;
    if (index % o.shards != o.shard) continue;
    const int local = index / o.shards;
    if (local < o.skip) continue;
    const std::string road = std::string(p.entry->name) + " " + Actions()[p.action].name + " " + std::to_string(p.n);
    fprintf(stderr, "[sweep] run %d: %s (at %s)\n", local, road.c_str(), p.where->c_str());
    fflush(stderr);
    RunOnce(*p.entry, &Actions()[p.action], p.n, nullptr, road, *p.where);
    ++runs;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::error_code ec;
  std::filesystem::remove_all(g_Root, ec);
  printf("callout_sweep: %d runs passed, 0 failed (%.1f s)\n", runs, seconds);
  return 0;
}
