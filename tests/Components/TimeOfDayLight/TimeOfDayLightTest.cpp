#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Base/VArchive.h"
#include "Components/TimeOfDayLight/VTimeOfDayDependendLightComponent.h"
#include "Components/TimeOfDayLight/VTimeOfDayDependendLightComponentManager.h"
#include "EnginePlugin/VolumetricCone_cl.h"
#include "Plugin/CDebugLog.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/Vision.h"
#include "Support/DebugLogLevel.h"

namespace {
class TimeOfDayFixture : public ::testing::Test {
 protected:
  DebugLogLevelScope m_LogLevel;
  void SetUp() override {
    ASSERT_TRUE(Vision::Init());
    m_LogLevel.Set(2);
    VTimeOfDayDependendLightComponentManager::GlobalManager().RegisterCallbacks();
  }
  void TearDown() override {
    VTimeOfDayDependendLightComponentManager::GlobalManager().DeregisterCallbacks();
    Vision::DeInit();
  }
  void At(float t) {
    m_spDay->SetDayTime(t);
    ASSERT_TRUE(Vision::RunFrame(0.1f));
  }
  VSmartPtr<IVTimeOfDay> m_spDay = new IVTimeOfDay();
};

bool LogHas(const char* text) {
  for (const std::string& line : Vision::Error.GetSystemMessages())
    if (line.find(text) != std::string::npos) return true;
  return false;
}
}  // namespace

// With the defaults a light is off from 0.18 up to (not including) 0.8 and on again
// with exactly its own bitmask; OffStartTime above OffEndTime keeps it on all day.
TEST_F(TimeOfDayFixture, TheDayRule) {
  VisLightSource_cl light(VIS_LIGHT_POINT);
  light.SetVisibleBitmask(0x5u);
  VolumetricCone_cl cone;
  const VSmartPtr<VTimeOfDayDependendLightComponent> onLight = new VTimeOfDayDependendLightComponent();  // held while the test uses it
  const VSmartPtr<VTimeOfDayDependendLightComponent> onCone = new VTimeOfDayDependendLightComponent();  // held while the test uses it
  ASSERT_TRUE(light.AddComponent(onLight));
  ASSERT_TRUE(cone.AddComponent(onCone));
  onLight->Init();
  onCone->Init();
  Vision::Renderer.SetTimeOfDayHandler(m_spDay);
  struct Case {
    float t;
    unsigned int light, cone;
  } cases[] = {{0.0f, 0x5u, ~0u}, {0.179f, 0x5u, ~0u}, {0.18f, 0u, 0u}, {0.5f, 0u, 0u}, {0.7999f, 0u, 0u}, {0.8f, 0x5u, ~0u}, {0.99f, 0x5u, ~0u}};
  for (const Case& k : cases) {
    At(k.t);
    EXPECT_EQ(light.GetVisibleBitmask(), k.light) << k.t;
    EXPECT_EQ(cone.GetVisibleBitmask(), k.cone) << k.t;
  }
  onLight->OffStartTime = 0.9f;
  onLight->OffEndTime = 0.1f;
  for (float t : {0.0f, 0.05f, 0.5f, 0.95f}) {
    At(t);
    EXPECT_EQ(light.GetVisibleBitmask(), 0x5u) << t;
  }
  // Without a handler the lights keep their state.
  At(0.5f);
  EXPECT_EQ(cone.GetVisibleBitmask(), 0u);
  Vision::Renderer.SetTimeOfDayHandler(nullptr);
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  EXPECT_EQ(cone.GetVisibleBitmask(), 0u);
  light.RemoveAllComponents();
  cone.RemoveAllComponents();
  EXPECT_EQ(VTimeOfDayDependendLightComponentManager::GlobalManager().GetCount(), 0);
}

// The bitmask to restore is taken when the scene has finished loading.
TEST_F(TimeOfDayFixture, BitmaskTakenAtSceneLoad) {
  VisLightSource_cl light(VIS_LIGHT_POINT);
  const VSmartPtr<VTimeOfDayDependendLightComponent> c = new VTimeOfDayDependendLightComponent();  // held while the test uses it
  ASSERT_TRUE(light.AddComponent(c));
  light.SetVisibleBitmask(0x30u);
  IVisCallbackDataObject_cl loaded(&Vision::Callbacks.OnSceneLoadFinished);
  Vision::Callbacks.OnSceneLoadFinished.TriggerCallbacks(&loaded);
  EXPECT_EQ(c->GetRestoreBitmask(), 0x30u);
  Vision::Renderer.SetTimeOfDayHandler(m_spDay);
  At(0.5f);
  EXPECT_EQ(light.GetVisibleBitmask(), 0u);
  At(0.9f);
  EXPECT_EQ(light.GetVisibleBitmask(), 0x30u);
  IVisCallbackDataObject_cl deInit(&Vision::Callbacks.OnWorldDeInit);
  Vision::Callbacks.OnWorldDeInit.TriggerCallbacks(&deInit);
  EXPECT_EQ(VTimeOfDayDependendLightComponentManager::GlobalManager().GetCount(), 0);
  light.RemoveAllComponents();
}

TEST_F(TimeOfDayFixture, OwnersAndArchives) {
  VString error;
  VisObject3D_cl other;
  VTimeOfDayDependendLightComponent c;
  EXPECT_FALSE(c.CanAttachToObject(&other, error));
  EXPECT_STREQ(error, "Component can only be added to dynamic light sources or VolumetricCone.");
  c.OffStartTime = 0.25f;
  c.OffEndTime = 0.5f;
  VArchive out;
  out.OpenForWriting();
  c.Serialize(out);
  const std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  ASSERT_EQ(bytes.size(), 9u);
  auto load = [](const std::vector<uint8_t>& b, VTimeOfDayDependendLightComponent& into) {
    VArchive in;
    in.OpenForReading(b.data(), b.size());
    into.Serialize(in);
  };
  VTimeOfDayDependendLightComponent d;
  load(bytes, d);
  EXPECT_FLOAT_EQ(d.OffStartTime, 0.25f);
  EXPECT_FLOAT_EQ(d.OffEndTime, 0.5f);
  VTimeOfDayDependendLightComponent e;
  load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6), e);
  EXPECT_TRUE(LogHas("the archive ends inside the component"));
  EXPECT_FLOAT_EQ(e.OffStartTime, 0.18f);
  std::vector<uint8_t> newer = bytes;
  newer[0] = 2;
  load(newer, e);
  EXPECT_TRUE(LogHas("archive version 2 is not known"));
  EXPECT_FLOAT_EQ(e.OffEndTime, 0.8f);
  // The day time wraps into 0..1 and refuses what is not finite.
  IVTimeOfDay day;
  day.SetDayTime(1.25f);
  EXPECT_FLOAT_EQ(day.GetDayTime(), 0.25f);
  day.SetDayTime(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(day.GetDayTime(), 0.25f);
}

namespace {
// A light whose bitmask change runs code of its own (once): the code runs inside the
// manager's walk of the frame.
struct HookedLight : VisLightSource_cl {
  HookedLight() : VisLightSource_cl(VIS_LIGHT_POINT) {}
  void SetVisibleBitmask(unsigned int mask) override {
    VisLightSource_cl::SetVisibleBitmask(mask);
    if (auto once = std::move(m_OnMask)) {
      m_OnMask = nullptr;
      once();
    }
  }
  std::function<void()> m_OnMask;
};
}  // namespace

// While the manager applies the day time, a light's own code takes components off (its
// own, a later one's, which frees it), adds one or takes the manager off the engine:
// the walk applies the time to the lights still listed at their turn, a component added
// meanwhile takes the next frame, and nothing freed is touched.
TEST_F(TimeOfDayFixture, TheFrameWalkSurvivesLightsComingAndGoing) {
  struct Case {
    const char* name;
    std::function<void(std::vector<HookedLight>&, VTimeOfDayDependendLightComponent*)> action;
    std::vector<unsigned int> masks;  // after the frame at day time 0.5 (off), lights start at 0x5
    int listed;
  };
  const std::vector<Case> cases = {
      {"nothing", [](auto&, auto*) {}, {0u, 0u, 0u, 0x5u}, 3},
      {"takes its own component off", [](auto& l, auto*) { l[0].RemoveAllComponents(); }, {0u, 0u, 0u, 0x5u}, 2},
      {"takes a later component off", [](auto& l, auto*) { l[1].RemoveAllComponents(); }, {0u, 0x5u, 0u, 0x5u}, 2},
      {"adds one: it waits for the next frame", [](auto& l, auto* c) { l[3].AddComponent(c); }, {0u, 0u, 0u, 0x5u}, 4},
      {"takes the manager off", [](auto&, auto*) { VTimeOfDayDependendLightComponentManager::GlobalManager().DeregisterCallbacks(); },
       {0u, 0x5u, 0x5u, 0x5u}, 0},
  };
  Vision::Renderer.SetTimeOfDayHandler(m_spDay);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    VTimeOfDayDependendLightComponentManager::GlobalManager().RegisterCallbacks();
    std::vector<HookedLight> lights(4);
    for (int i = 0; i < 4; ++i) {
      lights[(size_t)i].SetVisibleBitmask(0x5u);
      if (i < 3) {
        const VSmartPtr<VTimeOfDayDependendLightComponent> c = new VTimeOfDayDependendLightComponent();  // held while it joins
        ASSERT_TRUE(lights[(size_t)i].AddComponent(c));
        c->Init();
      }
    }
    VSmartPtr<VTimeOfDayDependendLightComponent> added = new VTimeOfDayDependendLightComponent();
    lights[0].m_OnMask = [&] { k.action(lights, added); };
    At(0.5f);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(lights[i].GetVisibleBitmask(), k.masks[i]) << i;
    EXPECT_EQ(VTimeOfDayDependendLightComponentManager::GlobalManager().GetCount(), k.listed);
    for (HookedLight& l : lights) l.RemoveAllComponents();
    EXPECT_EQ(VTimeOfDayDependendLightComponentManager::GlobalManager().GetCount(), 0);
  }
  Vision::Renderer.SetTimeOfDayHandler(nullptr);
}
