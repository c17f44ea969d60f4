// The per-entity effect managers: their records (add, update, remove, tick, expiry),
// the characters' flag bytes, the special-effect skinning, and what each does at
// scene unload and world de-initialisation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/EntityEffects/VCustomRimLightingManager.h"
#include "Renderer/EntityEffects/VFakeHDRManager.h"
#include "Renderer/EntityEffects/VMotionBlurManager.h"
#include "Renderer/EntityEffects/VMotionBlurPostProcess.h"
#include "Renderer/EntityEffects/VMovementManager.h"
#include "Renderer/EntityEffects/VMovementPostProcess.h"
#include "Renderer/EntityEffects/VPostProcessCustomRimLighting.h"
#include "Support/EffectTestSupport.h"
#include "Support/TestHandle.h"
#include "Vision/Animation/VDynamicMesh.h"

namespace {
using Entities = std::vector<VisBaseEntity_cl*>;
const VColorRef kRed(255, 0, 0, 255), kBlue(0, 0, 255, 255);

struct ManagerFixture : EffectFixture {
  // A character: a skinned entity whose flag bytes are kept, with two equipment entities.
  VTestHandle<VisBaseEntity_cl> character;
  VTestHandle<VisBaseEntity_cl> weapon;
  VTestHandle<VisBaseEntity_cl> hiddenShield;
  void SetUp() override {
    EffectFixture::SetUp();
    character = MakeSkinnedEntity();
    weapon = MakeSkinnedEntity();
    hiddenShield = MakeSkinnedEntity();
    hiddenShield->SetVisible(false);
    CharacterFlags::Declare(character);
  }
  int Flag(ePostEffectFlag f) const { return CharacterFlags::Get(character, f); }
};
}  // namespace

// Object motion blur

TEST_F(ManagerFixture, MotionBlurKeepsOneRecordPerEntityAndRestartsItOnReAdd) {
  VMotionBlurManager m;
  EXPECT_TRUE(m.AddEntity(weapon, 2.0f, 1.5f));
  m.Tick(0.5f);
  EXPECT_FALSE(m.AddEntity(weapon, 3.0f, 0.25f));
  ASSERT_EQ(m.GetRecordCount(), 1);
  ObjectMotionBlur* o = m.Find(weapon);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->m_fElapsed, 0.0f);
  EXPECT_EQ(o->m_fDuration, 3.0f);
  EXPECT_EQ(o->m_fVelocity, 0.25f);
  EXPECT_FALSE(o->m_bLasting);
  EXPECT_EQ(o->m_fTimeSinceSample, ObjectMotionBlur::ms_fSampleInterval);
  EXPECT_TRUE(o->m_mSampledProjection.isIdentity());
  // Refused values change nothing.
  EXPECT_FALSE(m.AddEntity(weapon, NAN, 1.0f));
  m.SetVelocity(INFINITY);
  EXPECT_EQ(o->m_fVelocity, 0.25f);
  m.SetVelocity(2.0f);
  EXPECT_EQ(o->m_fVelocity, 2.0f);
  EXPECT_FALSE(m.AddEntity(nullptr, 1.0f, 1.0f));
}

TEST_F(ManagerFixture, MotionBlurRecordsExpireUnlessLasting) {
  VMotionBlurManager m;
  m.CreatePostProcess(frs);
  const Entities mine = {character, weapon};
  m.AddMover(character, "Hero", mine, 1.0f, 1.0f);
  EXPECT_EQ(Flag(POSTEFFECT_MOTIONBLUR), 1);
  EXPECT_TRUE(m.GetPostProcess()->IsActive());
  EXPECT_TRUE(LogHas("MotionBlur AddMover (Hero)"));
  m.AddEntity(hiddenShield, 0.0f, 1.0f);  // lasting
  EXPECT_TRUE(m.Find(hiddenShield)->m_bLasting);
  m.AddEntity(hiddenShield, 0.5f, 1.0f);  // stays lasting
  m.Tick(0.5f);
  EXPECT_EQ(m.GetRecordCount(), 3);
  m.Tick(0.5f);  // duration <= elapsed: the character's records go and its flag is cleared
  EXPECT_EQ(m.GetRecordCount(), 1);
  EXPECT_EQ(m.Find(character), nullptr);
  EXPECT_EQ(Flag(POSTEFFECT_MOTIONBLUR), 0);
  m.Tick(100.0f);
  EXPECT_NE(m.Find(hiddenShield), nullptr);
  EXPECT_TRUE(m.GetPostProcess()->IsActive());
  m.RemoveEntity(hiddenShield);
  m.Tick(0.1f);
  EXPECT_FALSE(m.GetPostProcess()->IsActive());
  EXPECT_FALSE(m.GetPostProcess()->GetPrePassContext()->GetRenderingEnabled());
  // A single entity does not switch it on; a character does.
  m.AddEntity(weapon, 1.0f, 1.0f);
  EXPECT_FALSE(m.GetPostProcess()->IsActive());
  m.AttachMover(character, "Hero", Entities{character}, 3.0f);
  EXPECT_TRUE(m.GetPostProcess()->IsActive());
  EXPECT_TRUE(m.Find(character)->m_bLasting);
  EXPECT_EQ(m.Find(character)->m_fVelocity, 3.0f);
}

// Every manager that takes a character takes out, when it lets it go, exactly the
// entities it took, whatever the character lists at that time; the flag is cleared.
TEST_F(ManagerFixture, RemoveMoverUndoesExactlyWhatAddMoverListed) {
  const Entities atAdd = {character, weapon, hiddenShield};
  const Entities atRemove = {character};  // the equipment was taken off meanwhile
  {
    VMotionBlurManager m;
    m.AddMover(character, "Hero", atAdd, 5.0f, 1.0f);
    m.AddEntity(MakeSkinnedEntity(), 5.0f, 1.0f);
    m.RemoveMover(character, atRemove);
    EXPECT_EQ(m.GetRecordCount(), 1);
    EXPECT_EQ(Flag(POSTEFFECT_MOTIONBLUR), 0);
  }
  {
    VMovementManager m;
    m.AddMover(character, atAdd, 5.0f, 0.1f, 1.0f, kRed);
    EXPECT_EQ(m.GetRecordCount(), 3);
    EXPECT_EQ(Flag(POSTEFFECT_MOVEMENT), 1);
    m.RemoveMover(character, atRemove);
    EXPECT_EQ(m.GetRecordCount(), 0);
    EXPECT_EQ(Flag(POSTEFFECT_MOVEMENT), 0);
  }
  {
    VCustomRimLightingManager m;
    m.AddMover(character, atAdd, 5.0f, 1.0f, kRed, 0.0f);
    EXPECT_EQ(Flag(POSTEFFECT_RIMLIGHTING), 1);
    m.RemoveMover(character, atRemove);
    EXPECT_EQ(m.GetRecordCount(), 0);
    EXPECT_EQ(Flag(POSTEFFECT_RIMLIGHTING), 0);
  }
  {
    VFakeHDRManager m;
    VSmartPtr<VDynamicMesh> glow = new VDynamicMesh("Glow.model");
    glow->AddSurface("Body", "GlowToonEffect");
    weapon->SetMesh(glow);
    m.AddMover(character, atAdd);
    EXPECT_EQ(m.GetRecordCount(), 1);  // only the glowing weapon
    EXPECT_EQ(Flag(POSTEFFECT_FAKEHDR), 1);
    m.RemoveMover(character, atRemove);
    EXPECT_EQ(m.GetRecordCount(), 0);
    EXPECT_EQ(Flag(POSTEFFECT_FAKEHDR), 0);
  }
  // A character never added only has its flag cleared.
  VMotionBlurManager m;
  CharacterFlags::Set(character, POSTEFFECT_MOTIONBLUR, true);
  m.RemoveMover(character, atRemove);
  EXPECT_EQ(Flag(POSTEFFECT_MOTIONBLUR), 0);
  EXPECT_EQ(m.GetRecordCount(), 0);
}

// Movement after-images

TEST_F(ManagerFixture, MovementNeedsASkinnedEntityAndTakesACopyAtOnce) {
  VMovementManager m;
  VisBaseEntity_cl* plain = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), "Character\\Player\\PC_A\\PC_A.model");
  EXPECT_FALSE(m.AddEntity(plain, 1.0f, 0.1f, 0.3f, kRed));  // no animation config
  VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateSkeletalConfig(plain->GetMesh());
  plain->SetAnimConfig(config);
  config->SetVertexAnimResult(nullptr);                       // skinned elsewhere than on the processor
  EXPECT_FALSE(m.AddEntity(plain, 1.0f, 0.1f, 0.3f, kRed));  // nothing skinned to copy
  EXPECT_EQ(m.GetRecordCount(), 0);
  weapon->SetPosition(hkvVec3(10, 20, 30));
  ASSERT_TRUE(m.AddEntity(weapon, 1.0f, 0.1f, 0.3f, kRed));
  VMovementObject* o = m.Find(weapon);
  ASSERT_EQ(o->GetCopies().size(), 1u);
  EXPECT_EQ(o->GetCopies()[0]->m_mWorld.getTranslation(), hkvVec3(10, 20, 30));
  EXPECT_EQ(o->GetCopies()[0]->m_Colour, kRed);
  EXPECT_TRUE(VQuenvarelSceneManager::GetInstance()->IsSpecialEffectsProcessing(weapon));
  // A copy keeps where it was taken.
  weapon->SetPosition(hkvVec3(500, 0, 0));
  EXPECT_EQ(o->GetCopies()[0]->m_mWorld.getTranslation(), hkvVec3(10, 20, 30));
  // An existing record whose entity can no longer be copied is deleted.
  weapon->GetAnimConfig()->SetVertexAnimResult(nullptr);
  EXPECT_FALSE(m.AddEntity(weapon, 1.0f, 0.1f, 0.3f, kRed));
  EXPECT_EQ(m.GetRecordCount(), 0);
}

TEST_F(ManagerFixture, MovementCopiesAgeAndTheRecordEndsWithItsDuration) {
  VMovementManager m;
  m.AddEntity(weapon, 1.0f, 0.25f, 0.3f, kRed);
  VMovementObject* o = m.Find(weapon);
  m.Tick(0.1f);  // countdown 0.15
  EXPECT_EQ(o->GetCopies().size(), 1u);
  m.Tick(0.2f);  // the first copy (0.3 s) goes; the countdown overran by 0.05: a copy, next in 0.3
  ASSERT_EQ(o->GetCopies().size(), 1u);
  EXPECT_NEAR(o->m_fCountdown, 0.3f, 1e-6f);
  m.Tick(0.6f);  // a frame longer than the interval takes one copy only
  EXPECT_EQ(o->GetCopies().size(), 1u);
  EXPECT_NEAR(o->m_fCountdown, 0.25f + 0.3f, 1e-6f);
  // Re-adding restarts the duration and takes a copy at once; older copies stay.
  EXPECT_FALSE(m.AddEntity(weapon, 1.0f, 0.25f, 2.0f, kBlue));
  EXPECT_EQ(o->GetCopies().size(), 2u);
  EXPECT_EQ(o->m_fElapsed, 0.0f);
  m.Tick(0.75f);
  EXPECT_NE(m.Find(weapon), nullptr);
  m.Tick(0.25f);  // duration reached: the record goes with its copies
  EXPECT_EQ(m.Find(weapon), nullptr);
  EXPECT_FALSE(VQuenvarelSceneManager::GetInstance()->IsSpecialEffectsProcessing(weapon));  // skinning given back
}

TEST_F(ManagerFixture, MovementSwitchesOnForACharacterAndOffWhenEmptyOnlyWhileActive) {
  VMovementManager m;
  m.CreatePostProcess(frs);
  VMovementPostProcess* pp = m.GetPostProcess();
  ASSERT_TRUE(pp->IsInitialized());
  EXPECT_FALSE(pp->IsActive());
  m.AddEntity(weapon, 0.5f, 0.1f, 0.3f, kRed);
  EXPECT_FALSE(pp->IsActive());  // a single entity does not switch it on
  m.AddMover(character, Entities{character}, 0.5f, 0.1f, 0.3f, kRed);
  EXPECT_TRUE(pp->IsActive());
  EXPECT_EQ(Flag(POSTEFFECT_MOVEMENT), 1);
  m.Tick(0.5f);
  EXPECT_EQ(m.GetRecordCount(), 0);
  EXPECT_EQ(Flag(POSTEFFECT_MOVEMENT), 0);  // dropped by the tick
  EXPECT_FALSE(pp->IsActive());
  EXPECT_FALSE(pp->GetTargetContext()->GetRenderingEnabled());
}

// Custom rim lighting

TEST_F(ManagerFixture, RimLightOverARimLightHandsBackWhileTheEarlierHasTimeLeft) {
  const struct {
    float overrideDuration;
    bool restored;
  } cases[] = {{3.0f, true}, {8.0f, false}};
  for (const auto& c : cases) {
    VCustomRimLightingManager m;
    m.AddEntity(weapon, 10.0f, 0.8f, kRed, 2.0f);
    m.AddEntity(weapon, c.overrideDuration, 0.3f, kBlue, 0.0f);
    VCustomRimLightingObject* o = m.Find(weapon);
    ASSERT_NE(o->GetSaved(), nullptr);
    EXPECT_EQ(o->m_Colour, kBlue);
    m.Tick(c.overrideDuration);
    if (c.restored) {
      ASSERT_EQ(m.Find(weapon), o);
      EXPECT_EQ(o->m_fElapsed, 5.0f);
      EXPECT_EQ(o->m_Colour, kRed);
      EXPECT_EQ(o->m_fValue, 0.8f);
      EXPECT_EQ(o->GetSaved(), nullptr);
      m.Tick(4.5f);
      EXPECT_NE(m.Find(weapon), nullptr);
      m.Tick(0.5f);
    }
    EXPECT_EQ(m.Find(weapon), nullptr) << c.overrideDuration;
  }
}

TEST_F(ManagerFixture, SkillQuarterPulsesAndKeepsOnlyARimLightToComeBackTo) {
  VCustomRimLightingManager m;
  m.AddSkillQuarterEntity(weapon, 10.0f, 1.0f, 2.0f, kRed, 0);
  VCustomRimLightingObject* o = m.Find(weapon);
  EXPECT_EQ(o->m_iKind, VCustomRimLightingObject::KIND_SKILLQUARTER);
  m.Tick(0.25f);
  EXPECT_FLOAT_EQ(o->m_fPulse, 0.5f);
  m.Tick(0.25f);
  EXPECT_FLOAT_EQ(o->m_fPulse, 1.0f);
  m.Tick(0.125f);  // would pass the peak: back to 0
  EXPECT_EQ(o->m_fPulse, 0.0f);
  m.AddSkillQuarterEntity(weapon, 10.0f, 1.0f, 2.0f, kBlue, 0);
  EXPECT_EQ(o->GetSaved(), nullptr);  // a skill quarter is not saved
  m.AddEntity(weapon, 3.0f, 1.0f, kRed, 0.0f);
  EXPECT_EQ(o->GetSaved(), nullptr);  // neither when a rim light replaces it
  m.AddSkillQuarterEntity(weapon, 3.0f, 1.0f, 2.0f, kBlue, 0);
  ASSERT_NE(o->GetSaved(), nullptr);  // the rim light is
  EXPECT_EQ(o->GetSaved()->m_iKind, VCustomRimLightingObject::KIND_RIMLIGHT);
}

TEST_F(ManagerFixture, RimLightingFlagsFollowTheRecordKind) {
  VCustomRimLightingManager m;
  m.AddMover(character, Entities{character, weapon, hiddenShield}, 5.0f, 1.0f, kRed, 0.0f);
  EXPECT_EQ(m.GetRecordCount(), 3);  // hidden equipment included
  EXPECT_EQ(Flag(POSTEFFECT_RIMLIGHTING), 1);
  m.AddSkillQuarterMover(character, Entities{character, weapon}, 5.0f, 1.0f, 2.0f, kBlue, 0);
  EXPECT_EQ(Flag(POSTEFFECT_RIMLIGHTING), 0);
  EXPECT_EQ(Flag(POSTEFFECT_SKILLQUARTER), 1);
  m.RemoveEntity(character);  // a skill-quarter record: its flag goes
  EXPECT_EQ(Flag(POSTEFFECT_SKILLQUARTER), 0);
  m.AddEntity(character, 1.0f, 1.0f, kRed, 0.0f);
  CharacterFlags::Set(character, POSTEFFECT_RIMLIGHTING, true);
  m.Tick(1.0f);  // expiry clears the flag of the record's kind
  EXPECT_EQ(Flag(POSTEFFECT_RIMLIGHTING), 0);
  m.AddEntity(character, 1.0f, 1.0f, kRed, 0.0f);
  CharacterFlags::Set(character, POSTEFFECT_RIMLIGHTING, true);
  TriggerEngine(Vision::Callbacks.OnBeforeSceneLoaded);  // the rim manager's RemoveAll clears flags
  EXPECT_EQ(m.GetRecordCount(), 0);
  EXPECT_EQ(Flag(POSTEFFECT_RIMLIGHTING), 0);
}

TEST_F(ManagerFixture, RimLightWaitsUntilTheEntityIsReady) {
  VCustomRimLightingManager m;
  VisBaseEntity_cl* bare = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), "Character\\Player\\PC_A\\PC_A.model");
  m.AddEntity(bare, 10.0f, 1.0f, kRed, 0.0f);
  VCustomRimLightingObject* o = m.Find(bare);
  EXPECT_FALSE(o->IsReady());
  m.Tick(0.1f);
  EXPECT_FALSE(o->IsReady());
  VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateSkeletalConfig(bare->GetMesh());
  bare->SetAnimConfig(config);
  config->SetVertexAnimResult(new VisVertexAnimResult_cl());
  EXPECT_FALSE(VQuenvarelSceneManager::GetInstance()->IsSpecialEffectsProcessing(bare));
  m.Tick(0.1f);
  EXPECT_TRUE(o->IsReady());
  EXPECT_TRUE(VQuenvarelSceneManager::GetInstance()->IsSpecialEffectsProcessing(bare));
}

TEST_F(ManagerFixture, RimLightMakesItsPostProcessorAgainAfterAWorldDeInit) {
  VCustomRimLightingManager m;
  m.CreatePostProcess(frs);
  TriggerEngine(Vision::Callbacks.OnWorldDeInit);
  EXPECT_EQ(m.GetPostProcess(), nullptr);
  EXPECT_TRUE(LogHas("CustomRimLight Object Remove All ( OnWorldDeInit )"));
  EXPECT_TRUE(m.AddEntity(weapon, 1.0f, 1.0f, kRed, 0.0f));
  ASSERT_NE(m.GetPostProcess(), nullptr);  // on the active forward renderer
  EXPECT_TRUE(frs->HasComponent(m.GetPostProcess()));
  EXPECT_TRUE(m.GetPostProcess()->IsActive());
}

// Fake HDR

TEST_F(ManagerFixture, FakeHDRListsEntitiesThatUseTheGlowEffectOnce) {
  VFakeHDRManager m;
  VSmartPtr<VDynamicMesh> glow = new VDynamicMesh("Glow.model");
  glow->AddSurface("Body");
  glow->AddSurface("Crystal", "GlowToonEffect");
  VisBaseEntity_cl* shining = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  shining->SetMesh(glow);
  EXPECT_TRUE(VFakeHDRManager::HasEffect(shining, "GlowToonEffect"));
  EXPECT_FALSE(VFakeHDRManager::HasEffect(weapon, "GlowToonEffect"));
  EXPECT_FALSE(VFakeHDRManager::HasEffect(nullptr, "GlowToonEffect"));
  EXPECT_TRUE(m.AddEntity(shining));
  EXPECT_FALSE(m.AddEntity(shining));
  EXPECT_TRUE(m.AddEntity(weapon));  // answered true, not listed
  EXPECT_EQ(m.GetEntities(), Entities{shining});
  m.RemoveEntity(shining);
  EXPECT_EQ(m.GetRecordCount(), 0);
  // Emptied at scene unload and at world de-initialisation.
  for (VisCallback_cl* cb : {&Vision::Callbacks.OnBeforeSceneLoaded, &Vision::Callbacks.OnWorldDeInit}) {
    m.AddEntity(shining);
    TriggerEngine(*cb);
    EXPECT_EQ(m.GetRecordCount(), 0) << cb->GetName();
  }
  EXPECT_EQ(m.GetPostProcessBase(), nullptr);  // it has no post-processor of its own
}

// The special-effect skinning of an entity held by two managers is given back only when
// the last one lets go.
TEST_F(ManagerFixture, SkinningIsGivenBackWhenTheLastEffectLetsGo) {
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  sm->Init();
  VMotionBlurManager* blur = sm->GetMotionBlurManager();
  ASSERT_EQ(blur, nullptr);
  sm->AddMotionBlurEntity(*weapon, 5.0f, 1.0f);
  sm->AddScreenFocusing(weapon, 1.0f, kRed);
  ASSERT_NE(sm->GetMotionBlurManager(), nullptr);
  EXPECT_TRUE(sm->IsSpecialEffectsProcessing(weapon));
  sm->DeleteMotionBlurEntity(*weapon);
  EXPECT_TRUE(sm->IsSpecialEffectsProcessing(weapon));  // screen focusing still holds it
  sm->DeleteScreenFocusing(weapon);
  EXPECT_FALSE(sm->IsSpecialEffectsProcessing(weapon));
  sm->Destroy();
}
