// Saving a level of 10,000 event objects from the editor: every box and point
// kind in turn over the difficulty and stage layers, the monster-spawn and
// server-gate boxes inside 40 sector boxes, portals with their exits. Measured:
// the whole save (identifiers, duplicate check, sectors, portal exits, the file).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "Base/VFileAccessManager.h"
#include "EventObjects/VEventBox.h"
#include "EventObjects/VPortalBox.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Vision.h"

namespace {
struct Level {
  std::string m_sRoot;
  Level(int n) {
    char tmpl[] = "/tmp/qvbench.XXXXXX";
    m_sRoot = mkdtemp(tmpl);
    VFileAccessManager::GetInstance().AddDataRoot(m_sRoot.c_str());
    Vision::Editor.SetInEditor(true);
    VQuenvarelSceneManager::GetInstance()->Init();
    const int sectors = 40;
    for (int s = 0; s < sectors; ++s) {
      auto* sector = static_cast<VEventObject*>(Vision::Game.CreateEntity("VSectorBox", hkvVec3(s * 1000.0f, 0, 0)));
      sector->m_ID = 90000 + s;
      sector->SetLayerBitmask(1);
      sector->SetSize(hkvVec3(1000, 1000, 300));
    }
    const int kinds = eEventBoxType_Max + 2;
    for (int i = sectors; i < n; ++i) {
      const int kind = i % kinds;
      const char* cls = kind < eEventBoxType_Max ? GetEventBoxClassName(kind) : GetEventPointClassName(kind - eEventBoxType_Max);
      auto* o = static_cast<VEventObject*>(
          Vision::Game.CreateEntity(cls, hkvVec3((float)(i % sectors) * 1000.0f + (float)(i % 7) * 50.0f, (float)(i % 11) * 30.0f, 0)));
      o->m_ID = i;
      o->SetLayerBitmask(1 << (1 + i % 28));
      if (kind == eEventBoxType_Portal) static_cast<VPortalBox*>(o)->m_iJump = i + (eEventBoxType_PortalExit - eEventBoxType_Portal);
    }
  }
  ~Level() {
    VQuenvarelSceneManager::GetInstance()->Destroy();
    Vision::Game.DisposeAllEntities();
    Vision::Editor.SetInEditor(false);
    VFileAccessManager::GetInstance().ClearDataRoots();
    std::filesystem::remove_all(m_sRoot);
  }
};

void BM_SaveBatch(benchmark::State& state) {
  Level level((int)state.range(0));
  for (auto _ : state) {
    const int saved = VQuenvarelSceneManager::GetInstance()->SaveBatch("Level");
    if (saved != 1) state.SkipWithError("the save was refused");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SaveBatch)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
}  // namespace
