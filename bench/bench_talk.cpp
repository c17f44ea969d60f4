// Talk groups: loading a talk file of 10,000 lines, and a group of 100 lines, each with
// its voice, played from its start to its end frame by frame.
#include <benchmark/benchmark.h>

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
struct TalkData {
  std::string dir;
  TalkData() : dir((std::filesystem::temp_directory_path() / "qv_bench_talk").string()) {
    std::filesystem::create_directories(dir);
    Vision::Init();
    CDebugLog::GetInstance()->SetNormalLogLv(0);
    VFileAccessManager::GetInstance().AddDataRoot(dir.c_str(), true);
    std::string project = "<soundproject><group name=\"Talk\">";
    for (int i = 0; i < 100; ++i)
      project += "<event name=\"Line" + std::to_string(i) + "\" length=\"0.5\" category=\"CinemaTalk\"/>";
    project += "</group></soundproject>";
    VFileAccessManager::GetInstance().WriteAll("Dialog.fev", project.data(), project.size());
  }
  ~TalkData() {
    Vision::DeInit();
    VFileAccessManager::GetInstance().ClearDataRoots();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // Lines in groups of 100, operation and situation talks in turn, each with its voice.
  static void Fill(VGroupTalkObject& g, int lines) {
    for (int i = 0; i < lines; ++i) {
      VCinemaTalkObject* line = (i % 2) ? static_cast<VCinemaTalkObject*>(new VSituationTalkObject()) : new VOperationTalkObject();
      line->SetType(i % 2 ? 2 : 1);
      line->SetGroupID(i / 100);
      line->SetID(i);
      line->SetStep(100 - i % 100);
      line->SetEntityType(3);
      line->SetTableID(i % 50);
      line->SetSituationStringID(1000 + i);
      char voice[32];
      snprintf(voice, sizeof(voice), "Talk/Line%d", i % 100);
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

// A group of 100 lines played to its end: every line starts its voice, waits its voice
// and delay (0.6 s) and fades; frames of 0.1 s.
void BM_PlayTalkGroup(benchmark::State& state) {
  TalkData data;
  VGroupTalkObject g;
  g.SetProjcetDialogPath("Dialog");
  TalkData::Fill(g, (int)state.range(0));
  int64_t frames = 0;
  for (auto _ : state) {
    g.Play(nullptr, 0, 1, true, false);
    while (g.IsPlay()) {
      Vision::RunFrame(0.1f);
      ++frames;
    }
  }
  state.counters["frames"] = benchmark::Counter((double)frames, benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlayTalkGroup)->Arg(100)->Unit(benchmark::kMillisecond);
}  // namespace
