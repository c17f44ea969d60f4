// Characters (CMover) in the per-entity screen effects: the scene manager's character
// operations with a real character and the flag bytes the effect managers set on it;
// the character's de-initialisation taking it out of exactly the effects whose flag is
// set; a character disposed by every road while in every effect; and the fake HDR its
// model set-up gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "Characters/CMover.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/EntityEffects/ObjectMotionBlur.h"
#include "Renderer/EntityEffects/VBossDeathDirectionManager.h"
#include "Renderer/EntityEffects/VCustomRimLightingManager.h"
#include "Renderer/EntityEffects/VCustomRimLightingObject.h"
#include "Renderer/EntityEffects/VFakeHDRManager.h"
#include "Renderer/EntityEffects/VMotionBlurManager.h"
#include "Renderer/EntityEffects/VMovementManager.h"
#include "Renderer/EntityEffects/VPostEffectFlags.h"
#include "Renderer/ScreenEffects/VScreenBlur.h"
#include "Renderer/EntityEffects/VScreenFocusingManager.h"
#include "Renderer/EntityEffects/VSwayObjectManager.h"
#include "Support/TempDir.h"
#include "Support/TestSupport.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"
#include "Support/SceneManagerStateScope.h"

namespace {
VQuenvarelSceneManager* SM() { return VQuenvarelSceneManager::GetInstance(); }
const VColorRef kRed(255, 0, 0, 255);
using Effect = CMover::eScreenEffect;
constexpr int kEffects = CMover::SCREEN_EFFECT_COUNT;

// A character of the host's kind, the own player unless told otherwise.
class EffectMover : public CMover {
 public:
  int IsMyPlayer() override {
    if (auto once = std::move(m_OnAsked)) once();  // the host's action; the character is not touched after it
    return m_iMyPlayer;
  }
  int m_iMyPlayer = 1;
  std::function<void()> m_OnAsked;
  V_DECLARE_DYNCREATE(EffectMover)
};

// Whether the manager of an effect holds the character (skill quarter: the rim-lighting
// manager's record of that kind).
bool Holds(Effect e, CMover* m) {
  switch (e) {
    case CMover::SCREEN_EFFECT_MOTION_BLUR: return SM()->GetMotionBlurManager() && SM()->GetMotionBlurManager()->Find(m);
    case CMover::SCREEN_EFFECT_RIM_LIGHTING:
    case CMover::SCREEN_EFFECT_SKILL_QUARTER: {
      const VCustomRimLightingObject* o = SM()->GetCustomRimLightingManager() ? SM()->GetCustomRimLightingManager()->Find(m) : nullptr;
      const int kind = e == CMover::SCREEN_EFFECT_RIM_LIGHTING ? VCustomRimLightingObject::KIND_RIMLIGHT : VCustomRimLightingObject::KIND_SKILLQUARTER;
      return o && o->m_iKind == kind;
    }
    case CMover::SCREEN_EFFECT_FAKE_HDR: return SM()->GetFakeHDRManager() && SM()->GetFakeHDRManager()->Contains(m);
    case CMover::SCREEN_EFFECT_MOVEMENT: return SM()->GetMovementManager() && SM()->GetMovementManager()->Find(m);
    case CMover::SCREEN_EFFECT_BOSS_DEATH: {
      if (!SM()->GetBossDeathDirectionManager()) return false;
      for (VisBaseEntity_cl* e2 : SM()->GetBossDeathDirectionManager()->GetEntities())
        if (e2 == m) return true;
      return false;
    }
    case CMover::SCREEN_EFFECT_SCREEN_FOCUSING: return SM()->GetScreenFocusingManager() && SM()->GetScreenFocusingManager()->Find(m);
    case CMover::SCREEN_EFFECT_SWAY: return SM()->GetSwayObjectManager() && SM()->GetSwayObjectManager()->Find(m);
    default: return false;
  }
}

std::string Flags(const CMover* m) {
  std::string s;
  for (int i = 0; i < kEffects; ++i) s += m->GetScreenEffectFlag((Effect)i) ? '1' : '0';
  return s;
}
std::string OnlyFlag(Effect e) {
  std::string s(kEffects, '0');
  s[e] = '1';
  return s;
}
const std::string kNoFlag(kEffects, '0');

// Puts the character into every effect through the character operations (the rim
// light, or the skill quarter that takes its place).
void EveryEffectOn(CMover* m, bool skillQuarter) {
  SM()->ShowBossDeathDirection(true);
  SM()->AddBossDepthDirection(*m);
  SM()->AddMotionBlurMover(*m, 10.0f, 1.0f);
  SM()->AddFakeHDRMover(m);
  if (skillQuarter) SM()->AddSkillQuarter(m, 10.0f, 1.0f, 2.0f, kRed, false, 0);
  else SM()->AddPostProcessCustomRimLightingMover(m, 10.0f, 1.0f, kRed, 0.0f);
  SM()->AddScreenFocusing(m, 1.0f, kRed);
  SM()->MovementObject(m, 10.0f, 0.1f, 1.0f, kRed, false);
  SM()->AddSwayObject(m);
}

// What hub member 2 found when the character went: its flags and the effects still holding it.
struct GoneProbe : IVisCallbackHandler_cl {
  CMover* watched = nullptr;
  int calls = 0;
  std::string flags;
  std::vector<int> held;
  GoneProbe() { QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.RegisterCallback(this); }
  ~GoneProbe() override { QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    if (static_cast<VGameObjectDeletedDataObject_cl*>(d)->m_pObject != watched) return;
    ++calls;
    flags = Flags(watched);
    held.clear();
    for (int i = 0; i < kEffects; ++i)
      if (Holds((Effect)i, watched)) held.push_back(i);
  }
};

// A model that the fake HDR lists (a surface with its glow effect), with the test
// hero's skeleton and animations and geometry that the after-images copy.
void WriteGlowModel(const TempDir& dir) {
  std::string model = TempDir::Read(TestDataPath("mover/Hero.model"));
  const std::string surface = "<surface name=\"Body\"/>";
  model.replace(model.find(surface), surface.size(), "<surface name=\"Body\" effect=\"GlowToonEffect\"/><geometry vertices=\"30\" triangles=\"10\"/>");
  std::ofstream(dir.File("Glow.model")) << model;
  std::ofstream(dir.File("Glow.anim")) << TempDir::Read(TestDataPath("mover/Hero.anim"));
  std::ofstream(dir.File("Glow.vTransition")) << TempDir::Read(TestDataPath("mover/Hero.vTransition"));
}

struct CharacterEffects : ::testing::Test {
  SceneManagerStateScope m_SceneState;
  VSmartPtr<VForwardRenderingSystem> frs;
  TempDir dir;
  void SetUp() override {
    WriteGlowModel(dir);
    VFileAccessManager::GetInstance().AddDataRoot(dir.Path().c_str(), false);
    VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("mover").c_str(), false);
    VFileAccessManager::GetInstance().AddDataRoot(SampleDataPath("").c_str(), false);
    ASSERT_TRUE(Vision::Init());
    Vision::Video.Initialize(1280, 720);
    frs = new VForwardRenderingSystem();
    frs->InitializeRenderer();
    Vision::Renderer.SetRendererNode(0, frs);
    SM()->Init();
  }
  void TearDown() override {
    SM()->Destroy();
    Vision::Renderer.RemoveRendererNode(0);
    frs = nullptr;
    Vision::DeInit();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
  // A character set up like the host's player, skinned on the processor for the effects
  // that copy its pose.
  static EffectMover* Mover(const char* modelBase = "Glow") {
    auto* m = static_cast<EffectMover*>(Vision::Game.CreateEntity("EffectMover", hkvVec3(100, 0, 0)));
    if (!m) return nullptr;
    m->SetType(CMover::OBJECT_TYPE_PLAYER);
    m->SetName("Hero");
    m->SetMeshData(modelBase, nullptr, 0);
    if (VisAnimConfig_cl* config = m->VisBaseEntity_cl::GetAnimConfig()) config->SetVertexAnimResult(new VisVertexAnimResult_cl());
    return m;
  }
  static void Dispose(CMover* m) {
    m->Remove();
    Vision::Game.DisposeRemovedEntities();
  }
};
}  // namespace

V_IMPLEMENT_DYNCREATE(EffectMover, CMover, &Vision::GetEngineModule())

TEST_F(CharacterEffects, TheLibrarySetsTheFlagsOfCharactersOnly) {
  ASSERT_NE(VPostEffectFlags::GetFlagFunction(), nullptr);  // installed when the library loaded
  EffectMover* m = Mover();
  SM()->DeleteFakeHDRMover(m);
  ASSERT_EQ(Flags(m), kNoFlag);
  for (int i = 0; i < kEffects; ++i) {
    EXPECT_TRUE(VPostEffectFlags::Set(m, (ePostEffectFlag)i, true)) << i;
    EXPECT_EQ(Flags(m), OnlyFlag((Effect)i)) << i;
    EXPECT_TRUE(VPostEffectFlags::Set(m, (ePostEffectFlag)i, false)) << i;
    EXPECT_EQ(Flags(m), kNoFlag) << i;
  }
  VisBaseEntity_cl* plain = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  EXPECT_FALSE(VPostEffectFlags::Set(plain, POSTEFFECT_SWAY, true));
  EXPECT_FALSE(VPostEffectFlags::Set(nullptr, POSTEFFECT_SWAY, true));
  EXPECT_FALSE(VPostEffectFlags::Set(m, POSTEFFECT_FLAG_COUNT, true));
  EXPECT_EQ(Flags(m), kNoFlag);
}

TEST_F(CharacterEffects, EachCharacterOperationReachesItsManagerAndFlag) {
  const struct {
    const char* name;
    Effect effect;
    std::function<void(EffectMover*)> add, remove;
  } rows[] = {
      {"boss-death direction", CMover::SCREEN_EFFECT_BOSS_DEATH,
       [](EffectMover* m) {
         SM()->ShowBossDeathDirection(true);
         SM()->AddBossDepthDirection(*m);
       },
       [](EffectMover* m) { SM()->DeleteBossDepthDirection(*m); }},
      {"motion blur", CMover::SCREEN_EFFECT_MOTION_BLUR, [](EffectMover* m) { SM()->AddMotionBlurMover(*m, 1.0f, 1.0f); },
       [](EffectMover* m) { SM()->DeleteMotionBlurMover(*m); }},
      {"motion blur attached", CMover::SCREEN_EFFECT_MOTION_BLUR, [](EffectMover* m) { SM()->AttachMotionBlurMover(*m, 2.0f); },
       [](EffectMover* m) { SM()->DeleteMotionBlurMover(*m); }},
      {"fake HDR", CMover::SCREEN_EFFECT_FAKE_HDR, [](EffectMover* m) { SM()->AddFakeHDRMover(m); },
       [](EffectMover* m) { SM()->DeleteFakeHDRMover(m); }},
      {"rim lighting", CMover::SCREEN_EFFECT_RIM_LIGHTING,
       [](EffectMover* m) { SM()->AddPostProcessCustomRimLightingMover(m, 2.0f, 0.5f, kRed, 0.25f); },
       [](EffectMover* m) { SM()->DeletePostProcessCustomRimLightingMover(m); }},
      {"skill quarter", CMover::SCREEN_EFFECT_SKILL_QUARTER,
       [](EffectMover* m) { SM()->AddSkillQuarter(m, 2.0f, 1.0f, 3.0f, kRed, false, 0); },
       [](EffectMover* m) { SM()->DeletePostProcessCustomRimLightingMover(m); }},
      {"screen focusing", CMover::SCREEN_EFFECT_SCREEN_FOCUSING, [](EffectMover* m) { SM()->AddScreenFocusing(m, 1.0f, kRed); },
       [](EffectMover* m) { SM()->DeleteScreenFocusing(m); }},
      {"movement", CMover::SCREEN_EFFECT_MOVEMENT, [](EffectMover* m) { SM()->MovementObject(m, 1.0f, 0.1f, 0.5f, kRed, false); },
       [](EffectMover* m) { SM()->DeleteMovementMover(m); }},
      {"sway", CMover::SCREEN_EFFECT_SWAY, [](EffectMover* m) { SM()->AddSwayObject(m); },
       [](EffectMover* m) { SM()->DeleteSwayObjectMover(m); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EffectMover* m = Mover();
    SM()->DeleteFakeHDRMover(m);  // its set-up gave it the fake HDR
    ASSERT_EQ(Flags(m), kNoFlag);
    row.add(m);
    EXPECT_TRUE(Holds(row.effect, m));
    EXPECT_EQ(Flags(m), OnlyFlag(row.effect));
    row.remove(m);
    EXPECT_FALSE(Holds(row.effect, m));
    EXPECT_EQ(Flags(m), kNoFlag);
    Dispose(m);
  }
}

TEST_F(CharacterEffects, TheRimLightOfACharacterIsBackedUp) {
  EffectMover* m = Mover();
  float duration = -1.0f, elapsed = -1.0f, value = -1.0f;
  VColorRef colour(1, 2, 3, 4);
  SM()->BackupPostProcessCustomRimLightingMover(m, duration, elapsed, value, colour);  // no manager: nothing
  EXPECT_EQ(duration, -1.0f);
  SM()->AddPostProcessCustomRimLightingMover(m, 2.0f, 0.5f, kRed, 0.25f);
  SM()->BackupPostProcessCustomRimLightingMover(m, duration, elapsed, value, colour);
  EXPECT_FLOAT_EQ(duration, 2.0f);
  EXPECT_FLOAT_EQ(elapsed, 0.25f);
  EXPECT_FLOAT_EQ(value, 0.5f);
  EXPECT_EQ(colour, kRed);
}

TEST_F(CharacterEffects, OnlyTheOwnPlayerGetsMotionBlurAndAfterImages) {
  EffectMover* other = Mover();
  other->m_iMyPlayer = 0;
  SM()->AddMotionBlurMover(*other, 1.0f, 1.0f);
  SM()->MovementObject(other, 1.0f, 0.1f, 0.5f, kRed, false);
  EXPECT_EQ(SM()->GetMotionBlurManager(), nullptr);
  EXPECT_EQ(SM()->GetMovementManager(), nullptr);
  EXPECT_FALSE(other->GetScreenEffectFlag(CMover::SCREEN_EFFECT_MOTION_BLUR));
  EXPECT_FALSE(other->GetScreenEffectFlag(CMover::SCREEN_EFFECT_MOVEMENT));
  // On the equipment: a character without items has no entity to give.
  EffectMover* own = Mover();
  SM()->MovementObject(own, 1.0f, 0.1f, 0.5f, kRed, true);
  SM()->AddSkillQuarter(own, 1.0f, 1.0f, 2.0f, kRed, true, 0);
  EXPECT_EQ(SM()->GetMovementManager()->GetRecordCount(), 0);
  EXPECT_EQ(SM()->GetCustomRimLightingManager()->GetRecordCount(), 0);
  EXPECT_FALSE(own->GetScreenEffectFlag(CMover::SCREEN_EFFECT_MOVEMENT));
  EXPECT_FALSE(own->GetScreenEffectFlag(CMover::SCREEN_EFFECT_SKILL_QUARTER));
}

TEST_F(CharacterEffects, ANullCharacterDoesNothing) {
  CMover* none = nullptr;
  SM()->AddFakeHDRMover(none);
  SM()->AddPostProcessCustomRimLightingMover(none, 1.0f, 1.0f, kRed, 0.0f);
  SM()->AddSkillQuarter(none, 1.0f, 1.0f, 1.0f, kRed, false, 0);
  SM()->AddScreenFocusing(none, 1.0f, kRed);
  SM()->MovementObject(none, 1.0f, 0.1f, 0.5f, kRed, false);
  SM()->AddSwayObject(none);
  SM()->DeleteFakeHDRMover(none);
  SM()->DeletePostProcessCustomRimLightingMover(none);
  SM()->DeleteScreenFocusing(none);
  SM()->DeleteMovementMover(none);
  SM()->DeleteSwayObjectMover(none);
  float f = 0.0f;
  VColorRef c;
  SM()->BackupPostProcessCustomRimLightingMover(none, f, f, f, c);
  EXPECT_EQ(SM()->GetFakeHDRManager(), nullptr);
  EXPECT_EQ(SM()->GetCustomRimLightingManager(), nullptr);
  EXPECT_EQ(SM()->GetScreenFocusingManager(), nullptr);
  EXPECT_EQ(SM()->GetMovementManager(), nullptr);
  EXPECT_EQ(SM()->GetSwayObjectManager(), nullptr);
  EXPECT_EQ(frs->GetComponentCount(), 0);
}

// De-initialisation takes the character out of the effects whose flag is set, and only
// those: the other effects were made to hold it with their flag cleared.
TEST_F(CharacterEffects, DeInitLeavesExactlyTheEffectsWhoseFlagIsSet) {
  using E = CMover;
  struct Row {
    std::string name;
    bool skillQuarter;
    std::vector<Effect> set;
  };
  std::vector<Row> rows = {
      {"boss-death direction and sway", false, {E::SCREEN_EFFECT_BOSS_DEATH, E::SCREEN_EFFECT_SWAY}},
      {"no flag", false, {}},
      {"every flag, rim light", false,
       {E::SCREEN_EFFECT_MOTION_BLUR, E::SCREEN_EFFECT_RIM_LIGHTING, E::SCREEN_EFFECT_FAKE_HDR, E::SCREEN_EFFECT_MOVEMENT, E::SCREEN_EFFECT_BOSS_DEATH,
        E::SCREEN_EFFECT_SCREEN_FOCUSING, E::SCREEN_EFFECT_SWAY}},
      {"every flag, skill quarter", true,
       {E::SCREEN_EFFECT_MOTION_BLUR, E::SCREEN_EFFECT_SKILL_QUARTER, E::SCREEN_EFFECT_FAKE_HDR, E::SCREEN_EFFECT_MOVEMENT,
        E::SCREEN_EFFECT_BOSS_DEATH, E::SCREEN_EFFECT_SCREEN_FOCUSING, E::SCREEN_EFFECT_SWAY}},
  };
  for (int i = 0; i < kEffects; ++i) rows.push_back({"only flag " + std::to_string(i), i == E::SCREEN_EFFECT_SKILL_QUARTER, {(Effect)i}});

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EffectMover* m = Mover();
    EveryEffectOn(m, row.skillQuarter);
    std::vector<int> in;  // the effects holding it, each with its flag set
    for (int i = 0; i < kEffects; ++i)
      if (Holds((Effect)i, m)) {
        in.push_back(i);
        EXPECT_TRUE(m->GetScreenEffectFlag((Effect)i)) << i;
      }
    ASSERT_EQ(in.size(), 7u);
    std::vector<int> expectedHeld;
    for (int i : in) {
      const bool keep = std::find(row.set.begin(), row.set.end(), (Effect)i) != row.set.end();
      if (!keep) {
        VPostEffectFlags::Set(m, (ePostEffectFlag)i, false);
        expectedHeld.push_back(i);
      }
    }
    GoneProbe probe;
    probe.watched = m;
    Dispose(m);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.flags, kNoFlag);
    EXPECT_EQ(probe.held, expectedHeld);
  }
}

// A character in every effect disposed by each road: at its de-initialisation it has
// left them all, and afterwards no manager that is left holds a record.
TEST_F(CharacterEffects, ACharacterInEveryEffectLeavesThemByEveryRoad) {
  const struct {
    const char* name;
    std::function<void(EffectMover*)> road;
  } roads[] = {
      {"removed", [](EffectMover* m) { Dispose(m); }},
      {"scene unload", [](EffectMover*) { Vision::UnloadScene(); }},
      {"plug-in shut-down, then the engine's", [](EffectMover*) {
         SM()->Destroy();
         Vision::DeInit();
       }},
      {"engine shut-down with the scene manager up", [](EffectMover*) { Vision::DeInit(); }},
  };
  for (const auto& r : roads)
    for (bool skillQuarter : {false, true}) {
      SCOPED_TRACE(testing::Message() << r.name << (skillQuarter ? ", skill quarter" : ", rim light"));
      if (!Vision::IsInitialized()) {
        ASSERT_TRUE(Vision::Init());
        SM()->Init();
      }
      if (!Vision::FrameDriver.IsSceneLoaded()) {
        ASSERT_TRUE(Vision::LoadScene("Scenes\\Sample.vscene"));
      }
      EffectMover* m = Mover();
      EveryEffectOn(m, skillQuarter);
      GoneProbe probe;
      probe.watched = m;
      r.road(m);
      EXPECT_EQ(probe.calls, 1);
      EXPECT_EQ(probe.flags, kNoFlag);
      EXPECT_TRUE(probe.held.empty());
      for (VEntityEffectManagerBase* manager : std::initializer_list<VEntityEffectManagerBase*>{
               SM()->GetMotionBlurManager(), SM()->GetCustomRimLightingManager(), SM()->GetFakeHDRManager(), SM()->GetMovementManager(),
               SM()->GetBossDeathDirectionManager(), SM()->GetScreenFocusingManager(), SM()->GetSwayObjectManager()})
        EXPECT_EQ(manager ? manager->GetRecordCount() : 0, 0);
    }
}

// The model set-up puts a character that is not skinned on the processor into the fake
// HDR: a skeleton under 62 bones (skinned on the graphics card), or a model without one
// (no animation config). A character whose animation data is missing gets nothing.
TEST_F(CharacterEffects, ModelSetUpGivesTheFakeHDR) {
  auto write = [&](const std::string& name, const std::string& text) { std::ofstream(dir.File(name)) << text; };
  for (int bones : {61, 62}) {
    std::string model = "<model>\n  <skeleton>\n    <bone name=\"Bip01\" pos=\"0 0 90\"/>\n";
    for (int b = 1; b < bones; ++b)
      model += "    <bone name=\"Bone" + std::to_string(b) + "\" parent=\"" + (b == 1 ? std::string("Bip01") : "Bone" + std::to_string(b - 1)) +
               "\" pos=\"0 0 1\"/>\n";
    model += "  </skeleton>\n  <surface name=\"Body\" effect=\"GlowToonEffect\"/>\n</model>\n";
    const std::string base = "Chain" + std::to_string(bones);
    write(base + ".model", model);
    write(base + ".anim", TempDir::Read(TestDataPath("mover/Hero.anim")));
    write(base + ".vTransition", TempDir::Read(TestDataPath("mover/Hero.vTransition")));
  }
  // The player's model has no glow surface: flagged, but the manager lists nothing of it.
  const struct {
    const char* base;
    bool fakeHDR, listed;
  } cases[] = {{"Glow", true, true}, {"Character\\Player\\PC_A\\PC_A", true, false}, {"Chain61", true, true}, {"Chain62", false, false},
               {"Flat", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    EffectMover* m = Mover(c.base);
    ASSERT_FALSE(m->IsAnimationDataMissing());
    EXPECT_EQ(m->GetScreenEffectFlag(CMover::SCREEN_EFFECT_FAKE_HDR), c.fakeHDR);
    EXPECT_EQ(Holds(CMover::SCREEN_EFFECT_FAKE_HDR, m), c.listed);
  }
  EffectMover* hollow = Mover("Hollow");
  EXPECT_TRUE(hollow->IsAnimationDataMissing());
  EXPECT_FALSE(hollow->GetScreenEffectFlag(CMover::SCREEN_EFFECT_FAKE_HDR));
  // Set up again: still one record.
  EffectMover* again = Mover();
  again->SetMeshData("Glow", nullptr, 0);
  EXPECT_TRUE(Holds(CMover::SCREEN_EFFECT_FAKE_HDR, again));
  std::vector<VisBaseEntity_cl*> listed = SM()->GetFakeHDRManager()->GetEntities();
  EXPECT_EQ(std::count(listed.begin(), listed.end(), again), 1);
}

// A character still flagged when the plug-in shut the scene manager down goes later: its
// de-initialisation reaches no effect and leaves the scene manager without a renderer,
// which may be gone before the scene manager starts again.
TEST_F(CharacterEffects, ACharacterGoingAfterTheShutDownLeavesTheRendererAlone) {
  EffectMover* m = Mover();
  EveryEffectOn(m, false);
  SM()->Destroy();
  ASSERT_TRUE(m->GetScreenEffectFlag(CMover::SCREEN_EFFECT_MOTION_BLUR));  // the manager went without letting it go
  Dispose(m);
  Vision::Renderer.RemoveRendererNode(0);
  frs = nullptr;
  SM()->Init();
  SM()->ShowScreenBlur(SCREENBLUR_ADDBLUR, 1.0f);
  EXPECT_EQ(SM()->GetScreenBlur(), nullptr);
}

// Asking whether a character is the own player is its override (a call out): a level
// change asked for there waits until the operation that asked is over, which gives the
// effect what it gathered of the character.
TEST_F(CharacterEffects, AskingForTheOwnPlayerIsACallOut) {
  struct Case {
    const char* name;
    std::function<void(EffectMover*)> run;
    Effect effect;
  } cases[] = {
      {"motion blur", [](EffectMover* m) { SM()->AddMotionBlurMover(*m, 10.0f, 1.0f); }, CMover::SCREEN_EFFECT_MOTION_BLUR},
      {"after-images", [](EffectMover* m) { SM()->MovementObject(m, 10.0f, 0.1f, 1.0f, kRed, false); }, CMover::SCREEN_EFFECT_MOVEMENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectMover* m = Mover();
    m->m_OnAsked = [] { Vision::Game.DisposeAllEntities(); };
    c.run(m);
    EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 1);
    ASSERT_TRUE(Vision::Game.IsEntityInGame(m));
    EXPECT_TRUE(Holds(c.effect, m));
    Vision::FrameDriver.RunPendingLevelChanges();
    EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
  }
}
