// Surface keeping by itself: its records against a plain model of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Base/VOnExit.h"
#include "Renderer/Surfaces/VKeepSurfaces.h"
#include "Support/EngineScopes.h"
#include "Vision/Vision.h"

// The surface keeping's indexes answer as a walk through the records in the order kept
// would, after any mix of keeping, removing and emptying: the record of a surface, the
// first record of an effect name, the count, and the parameters a new record takes
// from the first one of its effect.
TEST(KeepSurfaces, TheIndexesAnswerAsTheRecordsInTheirOrder) {
  const EngineRunScope engine;
  ASSERT_TRUE(Vision::Init());
  VKeepSurfaces* keep = VKeepSurfaces::GetInstance();
  const VOnExit cleanup([keep] { keep->Cleanup(); });
  const char* effects[] = {"Toon", "Glow", "Water", ""};  // the last: no effect, never kept
  std::vector<VisSurfacePtr> surfaces;
  for (int i = 0; i < 24; ++i) {
    surfaces.push_back(new VisSurface_cl(("S" + std::to_string(i)).c_str()));
    const char* effect = effects[i % 4];
    if (*effect) surfaces.back()->SetEffect(new VCompiledEffect(effect, ("P" + std::to_string(i)).c_str(), i), nullptr);
  }
  // The model: records in the order kept, each with its surface, effect and parameters.
  struct Model {
    VisSurface_cl* surface;
    std::string effect, params;
  };
  std::vector<Model> model;
  auto find = [&](VisSurface_cl* s) {
    return std::find_if(model.begin(), model.end(), [&](const Model& m) { return m.surface == s; });
  };
  auto firstOf = [&](const std::string& effect) {
    return std::find_if(model.begin(), model.end(), [&](const Model& m) { return m.effect == effect; });
  };
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int step = 0; step < 3000; ++step) {
    VisSurface_cl* s = surfaces[next((uint32_t)surfaces.size())];
    const uint32_t op = next(100);
    if (op < 55) {
      keep->Set(s);
      VCompiledEffect* e = s->GetEffect();
      if (e && find(s) == model.end()) {
        auto same = firstOf(e->GetSourceEffectName());
        model.push_back({s, e->GetSourceEffectName(), same != model.end() ? same->params : e->GetParamString()});
      }
    } else if (op < 99) {
      keep->Remove(s);
      if (auto it = find(s); it != model.end()) model.erase(it);
    } else {
      keep->Cleanup();
      model.clear();
    }
    ASSERT_EQ(keep->GetCount(), (int)model.size()) << step;
    for (VisSurface_cl* t : {s, surfaces[next((uint32_t)surfaces.size())].GetPtr()}) {
      auto it = find(t);
      const VSurfaceInfo* info = keep->Get(t);
      ASSERT_EQ(info != nullptr, it != model.end()) << step;
      if (info) {
        EXPECT_EQ(info->m_spSurface.GetPtr(), t) << step;
        EXPECT_EQ(info->m_sEffectName.str(), it->effect) << step;
        EXPECT_EQ(info->m_sEffectParams.str(), it->params) << step;
      }
    }
    for (const char* effect : effects) {
      auto it = firstOf(effect);
      const VSurfaceInfo* first = keep->IsEffect(effect);
      ASSERT_EQ(first != nullptr, it != model.end()) << step << " " << effect;
      if (first) { EXPECT_EQ(first->m_spSurface.GetPtr(), it->surface) << step << " " << effect; }
    }
  }
  EXPECT_EQ(keep->IsEffect(nullptr), nullptr);
  keep->Cleanup();
  Vision::DeInit();
}
