// Prefabs: reading the stand-in, instantiating it at a place, the weak list of
// what was made.
#include <gtest/gtest.h>

#include <string>

#include "Base/VFileAccessManager.h"
#include "EnginePlugin/VPrefab.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VSimpleAnimationComponent.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Support/ActAtCallOut.h"
#include "Support/EngineOnTestData.h"
#include "Support/SweepHostException.h"
#include "Vision/Vision.h"

namespace {
// An entity of the host's (its class is the test program's): its setters and InitFunction
// are calls out a host may throw at.
class HostPrefabPart : public VisBaseEntity_cl {
 public:
  V_DECLARE_DYNCREATE(HostPrefabPart)
};
V_IMPLEMENT_DYNCREATE(HostPrefabPart, VisBaseEntity_cl, &Vision::GetEngineModule())

const char* kTorch = R"(<Prefab>
  <Entity class="VisBaseEntity_cl" key="Torch" pos="10,0,0" orientation="90,0,0" properties="Light=1"/>
  <Note text="not ours"/>
  <Effect file="Particles\Ring.xml" pos="0,0,50"/>
  <Entity class="NoSuchClass" key="Lost"/>
</Prefab>)";

struct PrefabTest : EngineOnTestData {
  void TearDown() override {
    EngineOnTestData::TearDown();
    VPrefabManager::GlobalManager().DeleteAllResources();
  }

  static VPrefabPtr Parsed(const std::string& text) {
    VPrefabPtr prefab = new VPrefab("test.prefab");
    if (prefab->ParseText(text.data(), text.size())) prefab->SetLoaded(true);
    return prefab;
  }
};
}  // namespace

TEST_F(PrefabTest, InstantiatesAtThePlaceTurnedAndAttachedAndListsWhatItMade) {
  VPrefabPtr prefab = Parsed(kTorch);
  ASSERT_TRUE(prefab->IsLoaded());
  ASSERT_EQ(prefab->GetObjectCount(), 3);
  VisBaseEntity_cl* parent = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(100, 0, 0));
  VPrefabInstanceInfo info;
  info.m_vInstancePos = hkvVec3(100, 0, 0);
  info.m_vInstanceEuler = hkvVec3(90, 0, 0);  // yaw 90: x becomes y
  info.m_pParentObject = parent;
  ASSERT_TRUE(prefab->Instantiate(info, true));
  ASSERT_EQ(info.m_iInstanceCount, 2);  // the unknown class is skipped with a warning
  EXPECT_FALSE(Vision::Error.GetWarnings().empty());
  auto* torch = dynamic_cast<VisBaseEntity_cl*>(info.m_Instances[0].Get());
  auto* effect = dynamic_cast<VisParticleEffect_cl*>(info.m_Instances[1].Get());
  ASSERT_NE(torch, nullptr);
  ASSERT_NE(effect, nullptr);
  EXPECT_STREQ(torch->GetEntityKey(), "Torch");
  EXPECT_STREQ(torch->GetEntityProperty("Light"), "1");
  EXPECT_TRUE(torch->GetPosition().isEqual(hkvVec3(100, 10, 0), 1e-4f));
  EXPECT_NEAR(torch->GetOrientation().x, 180.0f, 1e-3f);
  EXPECT_TRUE(effect->GetPosition().isEqual(hkvVec3(100, 0, 50), 1e-4f));
  // Attached: they follow the parent.
  parent->SetPosition(hkvVec3(100, 0, 10));
  EXPECT_TRUE(torch->GetPosition().isEqual(hkvVec3(100, 10, 10), 1e-4f));
  // Without listing, the objects are made but the info is left as it was.
  VPrefabInstanceInfo unlisted;
  ASSERT_TRUE(prefab->Instantiate(unlisted, false));
  EXPECT_EQ(unlisted.m_iInstanceCount, 0);
  EXPECT_TRUE(unlisted.m_Instances.empty());
  // The list holds weakly: what the engine disposed answers null.
  torch->Remove();
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  EXPECT_EQ(info.m_Instances[0].Get(), nullptr);
  Vision::UnloadScene();
  EXPECT_EQ(info.m_Instances[1].Get(), nullptr);
}

TEST_F(PrefabTest, LoadsThroughTheManagerOnceAndRefusesBadFiles) {
  VPrefab* torch = VPrefabManager::GlobalManager().LoadPrefab("Particles\\Prefab\\Torch.prefab");
  ASSERT_NE(torch, nullptr);
  EXPECT_EQ(VPrefabManager::GlobalManager().LoadPrefab("particles/prefab/TORCH.prefab"), torch);
  EXPECT_EQ(VPrefabManager::GlobalManager().LoadPrefab("Particles\\Prefab\\Missing.prefab"), nullptr);
  const std::string full = kTorch;
  const std::string cases[] = {
      "", "<Prefab>", "<Other/>", "<Prefab><Effect/></Prefab>", "<Prefab><Entity pos='1,2'/></Prefab>",
      "<Prefab><Entity orientation='0,nan,0'/></Prefab>", full.substr(0, full.size() - 12),
  };
  for (const std::string& text : cases) {
    Vision::Error.ClearRecords();
    VPrefabPtr prefab = Parsed(text);
    EXPECT_FALSE(prefab->IsLoaded()) << text;
    EXPECT_EQ(prefab->GetObjectCount(), 0) << text;
    EXPECT_FALSE(Vision::Error.GetWarnings().empty()) << text;
    VPrefabInstanceInfo info;
    EXPECT_FALSE(prefab->Instantiate(info, true));
  }
}

TEST_F(PrefabTest, SurvivesDeepNestingAndHugeCounts) {
  std::string deep = "<Prefab>";
  for (int i = 0; i < 5000; ++i) deep += "<a>";
  for (int i = 0; i < 5000; ++i) deep += "</a>";
  deep += "</Prefab>";
  EXPECT_FALSE(Parsed(deep)->IsLoaded());  // nesting beyond the XML readers' limit is refused
  std::string many = "<Prefab>";
  for (int i = 0; i < 20000; ++i) many += "<Effect file='x'/>";
  many += "</Prefab>";
  VPrefabPtr prefab = Parsed(many);
  ASSERT_TRUE(prefab->IsLoaded());
  EXPECT_EQ(prefab->GetObjectCount(), 20000);
}

// Lights and the animation of an entity's simple animation component; lights are kept by
// the game until the scene goes.
TEST_F(PrefabTest, LightsAndSimpleAnimations) {
  VPrefabPtr prefab = Parsed(R"(<Prefab>
    <Entity key="Walker" animation="Walk"/>
    <Light key="Lamp" type="spot" radius="250" pos="0,0,10"/>
    <Light/>
  </Prefab>)");
  ASSERT_TRUE(prefab->IsLoaded());
  ASSERT_EQ(prefab->GetObjectCount(), 3);
  EXPECT_EQ(prefab->GetObjectDesc(1)->m_eKind, VPrefab::ObjectDesc_t::LIGHT);
  EXPECT_EQ(prefab->GetObjectDesc(2)->m_iLightType, VIS_LIGHT_POINT);
  VPrefabInstanceInfo info;
  info.m_vInstancePos = hkvVec3(5, 0, 0);
  ASSERT_TRUE(prefab->Instantiate(info, true));
  ASSERT_EQ(info.m_iInstanceCount, 3);
  auto* walker = dynamic_cast<VisBaseEntity_cl*>(info.m_Instances[0].Get());
  ASSERT_TRUE(walker);
  auto* anim = walker->GetComponentOfType<VSimpleAnimationComponent>();
  ASSERT_TRUE(anim);
  EXPECT_STREQ(anim->GetAnimationName(), "Walk");
  auto* lamp = dynamic_cast<VisLightSource_cl*>(info.m_Instances[1].Get());
  ASSERT_TRUE(lamp);
  EXPECT_EQ(lamp->GetType(), VIS_LIGHT_SPOTLIGHT);
  EXPECT_FLOAT_EQ(lamp->GetRadius(), 250.0f);
  EXPECT_EQ(lamp->GetPosition(), hkvVec3(5, 0, 10));
  EXPECT_EQ(Vision::Game.SearchLightSource("Lamp"), lamp);
  EXPECT_EQ(Vision::Game.GetLightSourceCount(), 2);
  Vision::UnloadScene();
  EXPECT_EQ(info.m_Instances[1].Get(), nullptr);
  EXPECT_EQ(Vision::Game.GetLightSourceCount(), 0);
  for (const char* bad : {"<Prefab><Light type=\"laser\"/></Prefab>", "<Prefab><Light radius=\"-1\"/></Prefab>",
                          "<Prefab><Light radius=\"nan\"/></Prefab>"}) {
    VPrefabPtr refused = Parsed(bad);
    EXPECT_FALSE(refused->IsLoaded()) << bad;
  }
}

// A host's exception at any call out of an instantiation (a made entity's setters or
// InitFunction, a component joining it, an effect file's load) goes on to the caller, and
// what the instantiation made before it is taken out of the world on the way: its entities
// removed, its effects and lights disposed of (the caller never had them).
TEST_F(PrefabTest, AThrowAtAnyCallOutTakesWhatWasMadeOutOfTheWorld) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  VPrefabPtr prefab = Parsed(R"(<Prefab>
    <Effect file="Particles\Ring.xml"/>
    <Light key="Lamp"/>
    <Entity class="HostPrefabPart" key="A" animation="Walk" properties="Light=1"/>
    <Entity class="HostPrefabPart" key="B"/>
    <Effect file="Particles\Ring.xml" pos="0,0,50"/>
    <Light key="Lamp"/>
    <Entity class="HostPrefabPart" key="C"/>
  </Prefab>)");
  ASSERT_TRUE(prefab->IsLoaded());
  // What the prefab made that is still in the world (an entity not removed, an effect or a
  // light not disposed of).
  auto left = [] {
    int n = 0;
    for (VisBaseEntity_cl* e : Vision::Game.GetEntities())
      if (e->IsOfType(V_RUNTIME_CLASS(HostPrefabPart)) && !e->IsDisposing()) ++n;
    auto& effects = VisParticleGroupManager_cl::GlobalManager();
    for (int i = 0; i < effects.GetEffectCount(); ++i)
      if (VisParticleEffect_cl* e = effects.GetEffect(i); e && !e->IsDisposed()) ++n;
    return n + Vision::Game.GetLightSourceCount();
  };
  int thrown = 0;
  for (int n = 1;; ++n) {
    bool acted = false;
    {
      ActAtCallOut host(n, [](const VCallOutPlace&) { throw VSweepHostException(); });
      VPrefabInstanceInfo info;
      try {
        prefab->Instantiate(info, true);
      } catch (const VSweepHostException&) {
        ++thrown;
        EXPECT_EQ(left(), 0) << "call out " << n;
        EXPECT_EQ(info.m_iInstanceCount, 0) << "call out " << n;
      }
      acted = host.Acted();
    }
    Vision::UnloadScene();
    ASSERT_EQ(left(), 0);
    if (!acted) break;
    ASSERT_LT(n, 1000);
  }
  EXPECT_GE(thrown, 3);  // at least the three entities' InitFunction
#endif
}
