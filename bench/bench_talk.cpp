// Talk groups: loading a talk file of 10,000 lines; groups of 100 to 2,000 lines, each
// line with its voice, played from their start to their end frame by frame (the time per
// line stays the same whatever the group's size: "items_per_second"); and the frames
// while a line speaks, which allocate nothing ("allocs_per_frame" must stay 0).
#include <benchmark/benchmark.h>

#include "BenchAllocations.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "Base/VFileAccessManager.h"
#include "CutScene/Talk/VCinemaTalkObject.h"
#include "CutScene/Talk/VGroupTalkObject.h"
#include "CutScene/Talk/VOperationTalkObject.h"
#include "CutScene/Talk/VSituationTalkObject.h"
#include "Plugin/CDebugLog.h"
#include "Sound/VFmodManager.h"
#include "Vision/Vision.h"

namespace {
constexpr int kVoices = 2000;  // voice events of the dialogue project, "Talk/Line0" on

struct TalkData {
  std::string dir;
  TalkData() : dir((std::filesystem::temp_directory_path() / "qv_bench_talk").string()) {
    std::filesystem::create_directories(dir);
    Vision::Init();
    CDebugLog::GetInstance()->SetNormalLogLv(0);
    VFileAccessManager::GetInstance().AddDataRoot(dir.c_str(), true);
    std::string project = "<soundproject><group name=\"Talk\">";
    for (int i = 0; i < kVoices; ++i)
      project += "<event name=\"Line" + std::to_string(i) + "\" length=\"0.5\" category=\"CinemaTalk\"/>";
    project += "<event name=\"Long\" length=\"1000000\" category=\"CinemaTalk\"/>";
    project += "</group></soundproject>";
    VFileAccessManager::GetInstance().WriteAll("Dialog.fev", project.data(), project.size());
  }
  ~TalkData() {
    Vision::DeInit();
    VFileAccessManager::GetInstance().ClearDataRoots();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // Lines in groups of groupSize, operation and situation talks in turn, each with its
  // voice (one of the first `voices` voices: lines that many apart speak the same).
  static void Fill(VGroupTalkObject& g, int lines, int groupSize = 100, int voices = 100) {
    for (int i = 0; i < lines; ++i) {
      VCinemaTalkObject* line = (i % 2) ? static_cast<VCinemaTalkObject*>(new VSituationTalkObject()) : new VOperationTalkObject();
      line->SetType(i % 2 ? 2 : 1);
      line->SetGroupID(i / groupSize);
      line->SetID(i);
      line->SetStep(groupSize - i % groupSize);
      line->SetEntityType(3);
      line->SetTableID(i % 50);
      line->SetSituationStringID(1000 + i);
      char voice[32];
      snprintf(voice, sizeof(voice), "Talk/Line%d", i % voices);
      line->SetFmodEvent(voice);
      line->SetDelayTime(0.1f);
      g.Add(line);
    }
  }
};

void BM_LoadTalkFile(benchmark::State& state) {
  TalkData data;
  {
    VGroupTalkObject g;
    TalkData::Fill(g, (int)state.range(0));
    if (!g.SaveXML("talk.xml")) state.SkipWithError("save failed");
  }
  for (auto _ : state) {
    VGroupTalkObject g;
    if (!g.LoadXML("talk.xml") || (int)g.GetData().size() != state.range(0)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(g.GetData().data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadTalkFile)->Arg(10000)->Unit(benchmark::kMillisecond);

// One group of n lines played to its end: every line starts its voice (a voice of its
// own), waits its voice and delay (0.6 s) and fades; frames of 0.1 s. Linear: the time
// per line (items_per_second) is the same for 500, 1,000 and 2,000 lines.
void BM_PlayTalkGroup(benchmark::State& state) {
  TalkData data;
  VGroupTalkObject g;
  g.SetProjcetDialogPath("Dialog");
  const int lines = (int)state.range(0);
  TalkData::Fill(g, lines, lines, kVoices);
  int64_t frames = 0;
  for (auto _ : state) {
    g.Play(nullptr, 0, 1, true, false);
    if (g.GetPlayList().size() != (size_t)lines) state.SkipWithError("the group does not hold every line");
    while (g.IsPlay()) {
      Vision::RunFrame(0.1f);
      ++frames;
    }
  }
  state.counters["frames"] = benchmark::Counter((double)frames, benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlayTalkGroup)->Arg(100)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// The frames of a 2,000-line group while its first line speaks (a voice that lasts):
// the group's update, the voice's state; nothing is allocated.
void BM_TalkWarmFrame(benchmark::State& state) {
  TalkData data;
  VGroupTalkObject g;
  g.SetProjcetDialogPath("Dialog");
  TalkData::Fill(g, 2000, 2000, kVoices);
  for (VCinemaTalkObject* line : g.GetData()) line->SetFmodEvent("Talk/Long");
  g.Play(nullptr, 0, 1, true, false);
  Vision::RunFrame(0.1f);  // the voice plays: the line runs
  if (!g.IsPlay() || g.GetCurrentIndex() != 0 || !g.IsVoiceReady()) state.SkipWithError("the first line does not speak");
  const long long before = bench::g_Allocations.load();
  for (auto _ : state) Vision::RunFrame(0.001f);
  const long long allocations = bench::g_Allocations.load() - before;
  state.counters["allocs_per_frame"] = (double)allocations / (double)state.iterations();
  if (g.GetCurrentIndex() != 0) state.SkipWithError("the first line ended");
  if (allocations != 0) state.SkipWithError("a warm frame allocated");
  g.End();
}
BENCHMARK(BM_TalkWarmFrame);
}  // namespace
