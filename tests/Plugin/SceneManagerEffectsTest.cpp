// The scene manager's screen-effect facade: each operation's conditions (renderer,
// graphics options, the main camera's distance, the own player), what it makes
// (once, on the forward renderer) and what it forwards; the search over every
// manager; the motion-blur console actions; and maze scene changes and shut-down
// with every effect alive.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Base/VDispatch.h"
#include "EnginePlugin/VPostProcessDepthOfField.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VEffectCharacter.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/EntityEffects/ObjectMotionBlur.h"
#include "Renderer/EntityEffects/VBossDeathDirectionManager.h"
#include "Renderer/EntityEffects/VBossDeathPostProcess.h"
#include "Renderer/ScreenEffects/VCriticalShotedBlur.h"
#include "Renderer/EntityEffects/VCustomRimLightingManager.h"
#include "Renderer/EntityEffects/VFakeGlowPostProcess.h"
#include "Renderer/EntityEffects/VFakeHDRManager.h"
#include "Renderer/EntityEffects/VMotionBlurManager.h"
#include "Renderer/EntityEffects/VMotionBlurPostProcess.h"
#include "Renderer/EntityEffects/VMovementManager.h"
#include "Renderer/EntityEffects/VMovementPostProcess.h"
#include "Renderer/EntityEffects/VPostProcessCustomRimLighting.h"
#include "Renderer/ScreenEffects/VPostProcessDebug.h"
#include "Renderer/ScreenEffects/VPostProcessScreenFilter.h"
#include "Renderer/EntityEffects/VPostProcessScreenFocusing.h"
#include "Renderer/EntityEffects/VPostProcessSway.h"
#include "Renderer/ScreenEffects/VRadialBlur.h"
#include "Renderer/ScreenEffects/VScreenBlur.h"
#include "Renderer/EntityEffects/VScreenFocusingManager.h"
#include "Renderer/ScreenEffects/VScreenTextureAnimation.h"
#include "Renderer/EntityEffects/VSwayObjectManager.h"
#include "Renderer/ScreenEffects/VWindowEffectManager.h"
#include "Support/EffectTestSupport.h"
#include "Support/ReportCallOut.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/VisCamera_cl.h"

namespace {
VQuenvarelSceneManager* SM() { return VQuenvarelSceneManager::GetInstance(); }
const VColorRef kRed(255, 0, 0, 255);

// Stands in for the host that answers the maze query. It is registered for exactly its own
// lifetime, so the callback list never keeps a pointer to a handler that has gone.
struct MazeHost : IVisCallbackHandler_cl {
  int answer = 1;
  MazeHost() { QuenvarelCallbacks::Callbacks.OnMazeQuery.RegisterCallback(this); }
  ~MazeHost() override { QuenvarelCallbacks::Callbacks.OnMazeQuery.DeregisterCallback(this); }
  // The cast relies on this handler being registered for the maze query alone, whose data object
  // is a VMaze_cl. The answer is narrowed to a byte, so a test that changes it must stay within 0
  // to 255.
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override { static_cast<VMaze_cl*>(d)->m_iAnswer = (uint8_t)answer; }
};

// A character of the test: its entity (with flag bytes), a weapon, a hidden shield, and
// the first equipment item's entities.
struct TestCharacter {
  // The order in these lists matters to the tests: entities[1] is the weapon and allEntities[2] is
  // the hidden shield. The shield is absent from entities, which lets a test tell an operation on
  // the visible parts from one on all of them.
  std::vector<VisBaseEntity_cl*> entities, allEntities, itemEntities;
  VEffectCharacter_t c;
  VisBaseEntity_cl* self = nullptr;
  // May be called again on the same object: the lists and c are then filled with new entities, and
  // the earlier ones are left to whoever disposes of the scene's entities. The scene-change test
  // relies on this to get a fresh character for each load.
  void Make(bool ownPlayer) {
    self = MakeSkinnedEntity();
    VisBaseEntity_cl* weapon = MakeSkinnedEntity();
    VisBaseEntity_cl* shield = MakeSkinnedEntity();
    shield->SetVisible(false);
    // The flag bytes are declared on the character's own entity, not on the weapon, shield or
    // item, and Flag() reads them from there. Without this step there would be no bytes for the
    // effects to mark.
    CharacterFlags::Declare(self);
    entities = {self, weapon};
    allEntities = {self, weapon, shield};
    itemEntities = {MakeSkinnedEntity(), MakeSkinnedEntity()};
    c.pCharacter = self;
    c.entities = entities;
    c.allEntities = allEntities;
    c.itemEntities = itemEntities;
    c.bOwnPlayer = ownPlayer;
    c.szName = "Hero";
  }
  int Flag(ePostEffectFlag f) const { return CharacterFlags::Get(self, f); }
};

// The maze host is a member, so it is registered before SetUp runs and is still there while
// TearDown destroys the scene manager. A query raised at either end of a test therefore finds an
// answer.
struct FacadeFixture : EffectFixture {
  MazeHost host;
  TestCharacter hero;
  VisBaseEntity_cl* near = nullptr;
  void SetUp() override {
    EffectFixture::SetUp();
    VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("").c_str(), false);
    // Puts the camera at the origin, because the single-entity operations measure their distance
    // from it. The entity made below at x = 100 is then well inside the limit of 5000.
    VisCamera_cl::GetMainCamera()->Set(hkvMat3(), hkvVec3());
    SM()->Init();
    hero.Make(true);
    near = MakeSkinnedEntity(hkvVec3(100, 0, 0));
  }
  void TearDown() override {
    // The scene manager goes first, so that its effects let go of the renderer, entities and
    // particle effects before the later steps and the base fixture take those away.
    SM()->Destroy();
    VisParticleGroupManager_cl::GlobalManager().RemoveAll();
    VisParticleGroupManager_cl::GlobalManager().DeleteAllResources();
    EffectFixture::TearDown();
  }
  VisParticleEffect_cl* MakeEffect() { return MakeRingEffect(); }
};

// A facade operation that makes an effect object, and the probe that finds it.
struct Row {
  // One table entry. The fixture is passed to the call instead of being captured, so the table can
  // be built by a free function, and the probe asks the scene manager anew each time, so it stays
  // valid after a Destroy and Init.
  const char* name;
  std::function<void(FacadeFixture&)> call;
  std::function<bool()> made;
};

std::vector<Row> MakingRows() {
  // Several operations make the same manager on demand, so their rows share a probe. Run in
  // sequence, the first such row makes the manager and the later ones must find it; a test that
  // wants each row to do the making has to reset the scene manager between rows.
  auto blur = [] { return SM()->GetMotionBlurManager() != nullptr; };
  auto rim = [] { return SM()->GetCustomRimLightingManager() != nullptr; };
  auto focusing = [] { return SM()->GetScreenFocusingManager() != nullptr; };
  auto hdr = [] { return SM()->GetFakeHDRManager() != nullptr; };
  return {
      {"ShowScreenBlur", [](FacadeFixture&) { SM()->ShowScreenBlur(SCREENBLUR_ADDBLUR, 5.0f); }, [] { return SM()->GetScreenBlur() != nullptr; }},
      {"ShowCriticalShotedBlur", [](FacadeFixture&) { SM()->ShowCriticalShotedBlur(true, 1); },
       [] { return SM()->GetCriticalShotedBlur() != nullptr; }},
      {"ShowScreenTextureAnimation", [](FacadeFixture&) { SM()->ShowScreenTextureAnimation(true); },
       [] { return SM()->GetScreenTextureAnimation() != nullptr; }},
      {"ShowPostProcessDepthOfField", [](FacadeFixture&) { SM()->ShowPostProcessDepthOfField(true); },
       [] { return SM()->GetPostProcessDepthOfField() != nullptr; }},
      {"SetParamPostProcessDepthOfField", [](FacadeFixture&) { SM()->SetParamPostProcessDepthOfField(300, 600, 2); },
       [] { return SM()->GetPostProcessDepthOfField() != nullptr; }},
      {"ShowPostProcessDebug", [](FacadeFixture&) { SM()->ShowPostProcessDebug(true); }, [] { return SM()->GetPostProcessDebug() != nullptr; }},
      {"ShowPostProcessScreenFilter", [](FacadeFixture&) { SM()->ShowPostProcessScreenFilter(true); },
       [] { return SM()->GetPostProcessScreenFilter() != nullptr; }},
      {"SetPostProcessScreenFilterType", [](FacadeFixture&) { SM()->SetPostProcessScreenFilterType(SCREENFILTER_SEPIA); },
       [] { return SM()->GetPostProcessScreenFilter() != nullptr; }},
      {"ShowBossDeathDirection", [](FacadeFixture&) { SM()->ShowBossDeathDirection(true); },
       [] { return SM()->GetBossDeathDirectionManager() != nullptr; }},
      {"AddMotionBlurEntity", [](FacadeFixture& f) { SM()->AddMotionBlurEntity(*f.near, 1.0f, 1.0f); }, blur},
      {"AddMotionBlurMover", [](FacadeFixture& f) { SM()->AddMotionBlurMover(f.hero.c, 1.0f, 1.0f); }, blur},
      {"AttachMotionBlurMover", [](FacadeFixture& f) { SM()->AttachMotionBlurMover(f.hero.c, 1.0f); }, blur},
      {"SetMotionBlurIntensity", [](FacadeFixture&) { SM()->SetMotionBlurIntensity(0.5f); }, blur},
      {"SetMotionBlurVelocity", [](FacadeFixture&) { SM()->SetMotionBlurVelocity(2.0f); }, blur},
      {"AddFakeHDREntity", [](FacadeFixture& f) { SM()->AddFakeHDREntity(f.near); }, hdr},
      {"AddFakeHDRMover", [](FacadeFixture& f) { SM()->AddFakeHDRMover(f.hero.c); }, hdr},
      {"AddPostProcessCustomRimLightingEntity", [](FacadeFixture& f) { SM()->AddPostProcessCustomRimLightingEntity(f.near); }, rim},
      {"AddPostProcessCustomRimLightingMover",
       [](FacadeFixture& f) { SM()->AddPostProcessCustomRimLightingMover(f.hero.c, 1.0f, 1.0f, kRed, 0.0f); }, rim},
      {"AddSkillQuarter", [](FacadeFixture& f) { SM()->AddSkillQuarter(f.hero.c, 1.0f, 1.0f, 2.0f, kRed, false, 0); }, rim},
      {"ShowScreenFocusing", [](FacadeFixture&) { SM()->ShowScreenFocusing(SCREENFOCUSING_ANIPLUS, 1.0f); }, focusing},
      {"AddScreenFocusing(entity)", [](FacadeFixture& f) { SM()->AddScreenFocusing(f.near, 1.0f, kRed); }, focusing},
      {"AddScreenFocusing(character)", [](FacadeFixture& f) { SM()->AddScreenFocusing(f.hero.c, 1.0f, kRed); }, focusing},
      {"AddScreenFocusing(particle)", [](FacadeFixture& f) { SM()->AddScreenFocusing(f.MakeEffect()); }, focusing},
      {"MovementObject", [](FacadeFixture& f) { SM()->MovementObject(f.hero.c, 1.0f, 0.1f, 0.5f, kRed, false); },
       [] { return SM()->GetMovementManager() != nullptr; }},
      {"AddSwayObject", [](FacadeFixture& f) { SM()->AddSwayObject(f.hero.c); }, [] { return SM()->GetSwayObjectManager() != nullptr; }},
  };
}
}  // namespace

TEST_F(FacadeFixture, WithoutARendererNothingIsMade) {
  // The node is emptied before the first operation, so no effect can have picked up the renderer
  // earlier. The fixture's frs still refers to the renderer object, which lets the end of the test
  // count its components.
  Vision::Renderer.RemoveRendererNode(0);
  for (const Row& row : MakingRows()) {
    row.call(*this);
    // Checked after each row, not once at the end, so that a failure names the operation that made
    // something. Nothing is reset in between: one object made wrongly would also fail the later
    // rows that share its probe.
    EXPECT_FALSE(row.made()) << row.name;
  }
  EXPECT_FALSE(SM()->WindowEffectActive());  // made, with no node: it cannot start
  ASSERT_NE(SM()->GetWindowEffectManager(), nullptr);
  EXPECT_EQ(SM()->GetWindowEffectManager()->GetRendererNode(), nullptr);
  EXPECT_EQ(frs->GetComponentCount(), 0);
  EXPECT_FALSE(Vision::Error.GetWarnings().empty());  // the scene manager warned that it found no renderer
}

TEST_F(FacadeFixture, EachEffectIsMadeOnceOnTheRenderer) {
  // The first pass makes the effects and the second must find them again. A facade operation that
  // made a new object on each call would show up below as a count of 2 for its type.
  for (int pass = 0; pass < 2; ++pass)
    for (const Row& row : MakingRows()) {
      row.call(*this);
      EXPECT_TRUE(row.made()) << row.name;
    }
  for (const VType* type : {V_RUNTIME_CLASS(VScreenBlur), V_RUNTIME_CLASS(VCriticalShotedBlur), V_RUNTIME_CLASS(VScreenTextureAnimation),
                            V_RUNTIME_CLASS(VPostProcessDepthOfField), V_RUNTIME_CLASS(VPostProcessDebug), V_RUNTIME_CLASS(VPostProcessScreenFilter),
                            V_RUNTIME_CLASS(VBossDeathPostProcess), V_RUNTIME_CLASS(VMotionBlurPostProcess), V_RUNTIME_CLASS(VPostProcessCustomRimLighting),
                            V_RUNTIME_CLASS(VPostProcessScreenFocusing), V_RUNTIME_CLASS(VMovementPostProcess), V_RUNTIME_CLASS(VPostProcessSway)})
    EXPECT_EQ(CountOnNode(type), 1) << type->GetName();
  // The list above names twelve types with one component each, so a total of twelve shows that
  // nothing else was attached. The radial blur is missing because no maze set-up has run in this
  // test.
  EXPECT_EQ(frs->GetComponentCount(), 12);
  // Each manager must refer to the same renderer that the fixture holds, since it is on that one
  // that the post-processors were counted.
  for (VEntityEffectManagerBase* m : std::initializer_list<VEntityEffectManagerBase*>{
           SM()->GetMotionBlurManager(), SM()->GetCustomRimLightingManager(), SM()->GetScreenFocusingManager(), SM()->GetMovementManager(),
           SM()->GetSwayObjectManager(), SM()->GetFakeHDRManager()})
    EXPECT_EQ(m->GetRendererNode(), frs.GetPtr());
  EXPECT_TRUE(SM()->WindowEffectActive());
  EXPECT_EQ(SM()->GetWindowEffectManager()->GetRendererNode(), frs.GetPtr());
}

TEST_F(FacadeFixture, AnOptionOffOrAnotherCharacterMakesNothing) {
  SystemOption* opt = SystemOption::GetInstance();
  TestCharacter other;
  // A character complete in all respects except that it is not the own player, so its rows can
  // fail to make something for that reason alone.
  other.Make(false);
  // Each row switches off one condition, calls an operation that depends on it, and probes for the
  // object. Rows with an empty first step test a condition that already fails: another player's
  // character, or an object that the operation uses but does not make.
  const struct {
    const char* name;
    std::function<void()> switchOff;
    std::function<void()> call;
    std::function<bool()> made;
  } rows[] = {
      {"screen blur off", [&] { opt->SetScreenBlur(false); }, [] { SM()->ShowScreenBlur(SCREENBLUR_LOOP, 1.0f); },
       [] { return SM()->GetScreenBlur() != nullptr; }},
      {"motion blur off: entity", [&] { opt->SetMotionBlur(false); }, [&] { SM()->AddMotionBlurEntity(*near, 1, 1); },
       [] { return SM()->GetMotionBlurManager() != nullptr; }},
      {"motion blur off: character", [&] { opt->SetMotionBlur(false); }, [&] { SM()->AddMotionBlurMover(hero.c, 1, 1); },
       [] { return SM()->GetMotionBlurManager() != nullptr; }},
      {"not the own player: motion blur", [] {}, [&] { SM()->AddMotionBlurMover(other.c, 1, 1); },
       [] { return SM()->GetMotionBlurManager() != nullptr; }},
      {"motion blur off: rim light", [&] { opt->SetMotionBlur(false); }, [&] { SM()->AddPostProcessCustomRimLightingEntity(near); },
       [] { return SM()->GetCustomRimLightingManager() != nullptr; }},
      {"motion blur off: rim light character", [&] { opt->SetMotionBlur(false); },
       [&] { SM()->AddPostProcessCustomRimLightingMover(hero.c, 1, 1, kRed, 0); }, [] { return SM()->GetCustomRimLightingManager() != nullptr; }},
      {"rim light disabled", [] { SM()->SetEnableRimLight(false); }, [&] { SM()->AddPostProcessCustomRimLightingEntity(near); },
       [] { return SM()->GetCustomRimLightingManager() != nullptr; }},
      {"motion blur off: movement", [&] { opt->SetMotionBlur(false); }, [&] { SM()->MovementObject(hero.c, 1, 0.1f, 1, kRed, false); },
       [] { return SM()->GetMovementManager() != nullptr; }},
      {"not the own player: movement", [] {}, [&] { SM()->MovementObject(other.c, 1, 0.1f, 1, kRed, false); },
       [] { return SM()->GetMovementManager() != nullptr; }},
      {"depth of field off: show", [&] { opt->InitDepthOfField(false); }, [] { SM()->ShowPostProcessDepthOfField(true); },
       [] { return SM()->GetPostProcessDepthOfField() != nullptr; }},
      {"no fake glow", [] {}, [] { SM()->SetVisibleFakeHDR(true); }, [] { return SM()->GetFakeGlowPostProcess() != nullptr; }},
      {"no radial blur before the maze set-up", [] {}, [] { SM()->ShowRadialBlur(); }, [] { return SM()->GetRadialBlur() != nullptr; }},
  };
  for (const auto& row : rows) {
    row.switchOff();
    row.call();
    EXPECT_FALSE(row.made()) << row.name;
    // All four switches are put back after each row, whichever one it changed, so that the next
    // row meets its own condition alone. Otherwise the row for another player's motion blur would
    // pass merely because the row before it had left motion blur off.
    opt->SetScreenBlur(true);
    opt->SetMotionBlur(true);
    opt->InitDepthOfField(true);
    SM()->SetEnableRimLight(true);
  }
  EXPECT_EQ(frs->GetComponentCount(), 0);
  // Hiding the depth of field works with the option off.
  opt->InitDepthOfField(false);
  // Hiding is not subject to the option and even makes the object, which then exists but is
  // inactive. The show that follows is refused because the option is still off.
  SM()->ShowPostProcessDepthOfField(false);
  ASSERT_NE(SM()->GetPostProcessDepthOfField(), nullptr);
  EXPECT_FALSE(SM()->GetPostProcessDepthOfField()->IsActive());
  SM()->ShowPostProcessDepthOfField(true);
  EXPECT_FALSE(SM()->GetPostProcessDepthOfField()->IsActive());
  // Two calls were made but one update is counted: the refused show must not reach the object at
  // all, rather than reach it and leave it inactive.
  EXPECT_EQ(SM()->GetPostProcessDepthOfField()->GetUpdateCount(), 1);
}

TEST_F(FacadeFixture, SingleEntitiesAreTakenWithin5000UnitsOfTheMainCamera) {
  // The limit is inclusive and three-dimensional. 5000 is taken and 5001 is not; (3000, 4000, 10)
  // has a squared length of 25000100, just above 5000 squared, so it is refused only if the height
  // counts too. A NaN position gives no valid distance and must be refused rather than slip
  // through a comparison.
  const struct {
    hkvVec3 pos;
    bool taken;
  } cases[] = {{hkvVec3(5000, 0, 0), true}, {hkvVec3(5001, 0, 0), false}, {hkvVec3(3000, 4000, 10), false}, {hkvVec3(NAN, 0, 0), false}};
  for (const auto& c : cases) {
    VisBaseEntity_cl* e = MakeSkinnedEntity(c.pos);
    // The same entity goes to two managers, as both operations must apply the same distance rule.
    SM()->AddMotionBlurEntity(*e, 1.0f, 1.0f);
    SM()->AddPostProcessCustomRimLightingEntity(e);
    EXPECT_EQ(SM()->SearchObjectMotionBlur(*e) != nullptr, c.taken) << c.pos.x << "," << c.pos.y;
    EXPECT_EQ(SM()->SearchCustomRimLightingObject(e) != nullptr, c.taken) << c.pos.x << "," << c.pos.y;
  }
  // The camera moves: the distance is taken from where it is.
  VisCamera_cl::GetMainCamera()->Set(hkvMat3(), hkvVec3(20000, 0, 0));
  // This entity is 1000 units from the moved camera but 19000 from the origin, so it would be
  // refused if the distance were still taken from the camera's first position.
  VisBaseEntity_cl* far = MakeSkinnedEntity(hkvVec3(19000, 0, 0));
  SM()->AddMotionBlurEntity(*far, 1.0f, 1.0f);
  EXPECT_NE(SM()->SearchObjectMotionBlur(*far), nullptr);
}

TEST_F(FacadeFixture, PostProcessorsGetWhatTheFacadeForwards) {
  // Both questions must be answerable before the blur exists, with false and -1, and asking must
  // not make it.
  EXPECT_FALSE(SM()->GetCriticalShotedBlurVisible());
  EXPECT_EQ(SM()->GetCriticalShotedBlurType(), -1);
  SM()->ShowCriticalShotedBlur(false, 1);  // made hidden and switched off
  ASSERT_NE(SM()->GetCriticalShotedBlur(), nullptr);
  EXPECT_FALSE(SM()->GetCriticalShotedBlur()->IsActive());
  // A hidden blur reports type -1 even though type 1 was passed with the call, so callers can read
  // -1 as nothing shown.
  EXPECT_EQ(SM()->GetCriticalShotedBlurType(), -1);
  SM()->ShowCriticalShotedBlur(true, 1);
  EXPECT_TRUE(SM()->GetCriticalShotedBlurVisible());
  EXPECT_EQ(SM()->GetCriticalShotedBlurType(), 1);
  EXPECT_TRUE(SM()->GetCriticalShotedBlur()->IsActive());
  SM()->ShowCriticalShotedBlur(false, 0);
  EXPECT_EQ(SM()->GetCriticalShotedBlurType(), -1);
  // The test takes its own reference here because the facade drops its one two lines below, and
  // the object has to outlive that to be examined.
  VSmartPtr<VCriticalShotedBlur> held = SM()->GetCriticalShotedBlur();
  // Hiding has left the blur switched off, so it is switched on by hand; otherwise the check that
  // the facade switches it off would pass without the facade doing anything.
  held->SetActive(true);
  SM()->SetCriticalShotedBlur(nullptr);  // the one held is switched off and forgotten
  EXPECT_FALSE(held->IsActive());
  EXPECT_EQ(SM()->GetCriticalShotedBlur(), nullptr);

  SM()->ShowScreenTextureAnimation(true);
  EXPECT_TRUE(SM()->GetScreenTextureAnimation()->IsActive());
  EXPECT_EQ(SM()->GetScreenTextureAnimation()->GetDrawSwitch(), 1);
  SM()->ShowScreenTextureAnimation(false);
  // Hiding is seen in the draw switch. The object itself stays with the scene manager, since the
  // getter is used again without a new show.
  EXPECT_EQ(SM()->GetScreenTextureAnimation()->GetDrawSwitch(), 0);

  SM()->SetParamPostProcessDepthOfField(300, 600, 2);
  // One NaN makes the whole call void. The other two arguments are valid numbers, yet the blur
  // radius below must still be 2 from the first call and not 1.
  SM()->SetParamPostProcessDepthOfField(NAN, 1, 1);
  VPostProcessDepthOfField* dof = SM()->GetPostProcessDepthOfField();
  EXPECT_EQ(dof->m_fFocusDistance, 300.0f);
  EXPECT_EQ(dof->m_fBlurRadius, 2.0f);
  EXPECT_TRUE(dof->IsInitialized());
  SM()->ShowPostProcessDepthOfField(true);
  EXPECT_TRUE(dof->IsActive());
  // The two parameter calls made and initialised the object without adding to its update count;
  // the one update comes from showing it.
  EXPECT_EQ(dof->GetUpdateCount(), 1);

  SM()->ShowPostProcessScreenFilter(true);
  EXPECT_TRUE(SM()->GetPostProcessScreenFilter()->GetEffectVisible());
  SM()->SetPostProcessScreenFilterType(SCREENFILTER_SEPIA);
  EXPECT_EQ(SM()->GetPostProcessScreenFilter()->GetType(), SCREENFILTER_SEPIA);
  SM()->ShowPostProcessDebug(true);
  EXPECT_TRUE(SM()->GetPostProcessDebug()->GetEffectVisible());

  // The facade does not make the fake glow itself. The test constructs it on the renderer, and
  // from then on the scene manager must report this very object.
  VSmartPtr<VFakeGlowPostProcess> glow = new VFakeGlowPostProcess(frs, DOWNSCALE_4X);
  ASSERT_EQ(SM()->GetFakeGlowPostProcess(), glow.GetPtr());
  SM()->SetVisibleFakeHDR(false);
  // Visibility is forwarded to the first ping-pong context's rendering flag, so hiding stops the
  // context from rendering while the post-processor stays in place.
  EXPECT_FALSE(glow->GetPingPongContext(0)->GetRenderingEnabled());
  SM()->SetVisibleFakeHDR(true);
  EXPECT_TRUE(glow->GetPingPongContext(0)->GetRenderingEnabled());
  // The test made this post-processor, so the test also takes it down, before its own reference
  // goes out of scope.
  glow->DeInitializePostProcessor();

  SM()->ShowScreenBlur(SCREENBLUR_LOOP, 2.0f);
  EXPECT_EQ(SM()->GetScreenBlur()->GetAniType(), SCREENBLUR_LOOP);
}

TEST_F(FacadeFixture, ManagersGetWhatTheFacadeForwards) {
  // Motion blur.
  SM()->AddMotionBlurEntity(*near, 2.0f, 3.0f);
  ObjectMotionBlur* o = SM()->SearchObjectMotionBlur(*near);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->m_fDuration, 2.0f);
  EXPECT_EQ(o->m_fVelocity, 3.0f);
  // The velocity setter must reach records that already exist: this one was added with 3 and has
  // to read 4 afterwards.
  SM()->SetMotionBlurVelocity(4.0f);
  EXPECT_EQ(o->m_fVelocity, 4.0f);
  SM()->SetMotionBlurIntensity(0.5f);
  // A NaN is ignored and the last good value of 0.5 stays in force.
  SM()->SetMotionBlurIntensity(NAN);
  EXPECT_EQ(SM()->GetMotionBlurManager()->m_fIntensity, 0.5f);
  SM()->AddMotionBlurMover(hero.c, 1.0f, 1.0f);
  EXPECT_EQ(hero.Flag(POSTEFFECT_MOTIONBLUR), 1);
  EXPECT_TRUE(LogHas("MotionBlur AddMover (Hero)"));
  // The record from AddMotionBlurMover is not lasting; one made by AttachMotionBlurMover is. This
  // is the difference the next calls examine.
  EXPECT_FALSE(SM()->SearchObjectMotionBlur(*hero.self)->m_bLasting);
  SM()->AttachMotionBlurMover(hero.c, 1.0f);  // a record that exists keeps its kind
  EXPECT_FALSE(SM()->SearchObjectMotionBlur(*hero.self)->m_bLasting);
  // The old record has to go first. As the attach above showed, an existing record keeps its kind,
  // so a lasting one appears only when attach makes a new record.
  SM()->DeleteMotionBlurMover(hero.c);
  SM()->AttachMotionBlurMover(hero.c, 1.0f);
  EXPECT_TRUE(SM()->SearchObjectMotionBlur(*hero.self)->m_bLasting);
  EXPECT_EQ(hero.Flag(POSTEFFECT_MOTIONBLUR), 1);
  SM()->DeleteMotionBlurMover(hero.c);
  EXPECT_EQ(hero.Flag(POSTEFFECT_MOTIONBLUR), 0);
  EXPECT_EQ(SM()->SearchObjectMotionBlur(*hero.self), nullptr);
  SM()->DeleteMotionBlurEntity(*near);
  EXPECT_EQ(SM()->SearchObjectMotionBlur(*near), nullptr);

  // Rim lighting: the single entity's fixed settings, the character with its hidden parts.
  SM()->AddPostProcessCustomRimLightingEntity(near);
  VCustomRimLightingObject* r = SM()->SearchCustomRimLightingObject(near);
  ASSERT_NE(r, nullptr);
  // The caller passes no settings for a single entity, so these three values are the facade's own:
  // duration 1, value 1 and opaque white.
  EXPECT_EQ(r->m_fDuration, 1.0f);
  EXPECT_EQ(r->m_fValue, 1.0f);
  EXPECT_EQ(r->m_Colour, VColorRef(255, 255, 255, 255));
  SM()->AddPostProcessCustomRimLightingMover(hero.c, 8.0f, 0.5f, kRed, 1.5f);
  EXPECT_EQ(hero.Flag(POSTEFFECT_RIMLIGHTING), 1);
  EXPECT_NE(SM()->SearchCustomRimLightingObject(hero.allEntities[2]), nullptr);  // the hidden shield too
  float duration = 0, elapsed = 0, value = 0;
  VColorRef colour;
  // Reads the settings back through the four references. They start at 0 and differ from each
  // other in the call above (8 for duration, 1.5 elapsed, 0.5 for value), so a call that wrote
  // nothing or mixed up two of them would be noticed. No tick runs in between, so the elapsed time
  // is still exactly 1.5.
  SM()->BackupPostProcessCustomRimLightingMover(hero.c, duration, elapsed, value, colour);
  EXPECT_EQ(duration, 8.0f);
  EXPECT_EQ(elapsed, 1.5f);
  EXPECT_EQ(value, 0.5f);
  EXPECT_EQ(colour, kRed);
  // With the flag argument true the effect goes to the equipment item's entities instead of the
  // character. They become records of kind 1, and the character's own flag must stay 0.
  SM()->AddSkillQuarter(hero.c, 2.0f, 1.0f, 2.0f, kRed, true, 0);  // the first equipment item
  for (VisBaseEntity_cl* e : hero.itemEntities) EXPECT_EQ(SM()->SearchCustomRimLightingObject(e)->m_iKind, 1);
  EXPECT_EQ(hero.Flag(POSTEFFECT_SKILLQUARTER), 0);
  // With false the character itself is taken. It still carries the rim light from above, and the
  // two effects exclude each other: the skill-quarter flag is set and the rim-light flag cleared.
  SM()->AddSkillQuarter(hero.c, 2.0f, 1.0f, 2.0f, kRed, false, 0);
  EXPECT_EQ(hero.Flag(POSTEFFECT_SKILLQUARTER), 1);
  EXPECT_EQ(hero.Flag(POSTEFFECT_RIMLIGHTING), 0);
  SM()->DeletePostProcessCustomRimLightingMover(hero.c);
  // Goes through allEntities, so the hidden shield must be released as well as the visible parts.
  for (VisBaseEntity_cl* e : hero.allEntities) EXPECT_EQ(SM()->SearchCustomRimLightingObject(e), nullptr);
  EXPECT_EQ(hero.Flag(POSTEFFECT_SKILLQUARTER), 0);

  // Fake HDR, movement, screen focusing, sway, boss death.
  SM()->AddFakeHDRMover(hero.c);
  EXPECT_EQ(hero.Flag(POSTEFFECT_FAKEHDR), 1);
  SM()->DeleteFakeHDRMover(hero.c);
  EXPECT_EQ(hero.Flag(POSTEFFECT_FAKEHDR), 0);
  SM()->MovementObject(hero.c, 1.0f, 0.1f, 0.5f, kRed, false);
  EXPECT_NE(SM()->SearchMovementObject(hero.entities[1]), nullptr);
  EXPECT_EQ(hero.Flag(POSTEFFECT_MOVEMENT), 1);
  // The last argument selects the target as for the skill quarter: false took the character's
  // entities, true takes those of the equipment item.
  SM()->MovementObject(hero.c, 1.0f, 0.1f, 0.5f, kRed, true);
  EXPECT_NE(SM()->SearchMovementObject(hero.itemEntities[0]), nullptr);
  SM()->DeleteMovementMover(hero.c);
  EXPECT_EQ(SM()->SearchMovementObject(hero.self), nullptr);
  EXPECT_EQ(hero.Flag(POSTEFFECT_MOVEMENT), 0);
  // The item's entity was added by a call of its own and is not one of the character's parts, so
  // it is taken out by entity.
  SM()->DeleteMovementEntity(hero.itemEntities[0]);
  EXPECT_EQ(SM()->SearchMovementObject(hero.itemEntities[0]), nullptr);
  SM()->ShowScreenFocusing(SCREENFOCUSING_ANIPLUS, 0.25f);
  // The speed given to the facade travels through the manager to its post-processor, which must
  // also have been switched on by the same call.
  EXPECT_EQ(SM()->GetScreenFocusingManager()->GetPostProcess()->GetSpeed(), 0.25f);
  EXPECT_TRUE(SM()->GetScreenFocusingManager()->GetPostProcess()->IsActive());
  SM()->AddScreenFocusing(hero.c, 0.5f, kRed);
  EXPECT_EQ(hero.Flag(POSTEFFECT_SCREENFOCUSING), 1);
  SM()->DeleteScreenFocusing(hero.c);
  EXPECT_EQ(hero.Flag(POSTEFFECT_SCREENFOCUSING), 0);
  // Held: the host may remove every particle effect at any of the calls out that follow.
  const VisParticleEffectPtr effect = MakeEffect();
  SM()->AddScreenFocusing(effect);
  SM()->DeleteScreenFocusing(effect);
  EXPECT_TRUE(LogHas("delete particle Ring.xml"));  // the name after the last backslash
  EXPECT_EQ(SM()->GetScreenFocusingManager()->GetRecordCount(), 0);
  SM()->AddSwayObject(hero.c);
  EXPECT_NE(SM()->SearchSwayObject(hero.self), nullptr);
  SM()->DeleteSwayObjectMover(hero.c);
  EXPECT_EQ(SM()->SearchSwayObject(hero.self), nullptr);
  EXPECT_EQ(hero.Flag(POSTEFFECT_SWAY), 0);
  SM()->ShowBossDeathDirection(true);
  // The three overloads are used in turn: a character, a single entity and a particle effect. The
  // counts below tell where each one ended up.
  SM()->AddBossDepthDirection(hero.c);
  SM()->AddBossDepthDirection(*near);
  SM()->AddBossDepthDirection(*effect);
  VBossDeathDirectionManager* boss = SM()->GetBossDeathDirectionManager();
  // Two visible parts of the character plus the single entity make 3. The hidden shield is not
  // counted, or this would be 4, and the particle effect is kept in the separate object count.
  EXPECT_EQ(boss->GetEntityCount(), 3);
  EXPECT_EQ(boss->GetObjectCount(), 1);
  EXPECT_EQ(hero.Flag(POSTEFFECT_BOSSDEATHDIRECTION), 1);
  SM()->DeleteBossDepthDirection(hero.c);
  SM()->DeleteBossDepthDirection(*effect);
  // Of the 3 entities the character's two are gone and the single one remains. It is left in on
  // purpose, for the hide below to clear.
  EXPECT_EQ(boss->GetEntityCount(), 1);
  EXPECT_EQ(boss->GetObjectCount(), 0);
  EXPECT_EQ(hero.Flag(POSTEFFECT_BOSSDEATHDIRECTION), 0);
  SM()->ShowBossDeathDirection(false);
  EXPECT_EQ(boss->GetEntityCount(), 0);
  // The state is a set of bits, so the shown bit is masked out and compared alone; other bits may
  // be set.
  EXPECT_EQ(boss->GetState() & VBossDeathDirectionManager::STATE_SHOWN, 0);
}

TEST_F(FacadeFixture, RemoveSpecialEffectsTakesTheEntityOutOfEveryManager) {
  SM()->AddMotionBlurEntity(*near, 5, 1);
  SM()->AddPostProcessCustomRimLightingEntity(near);
  SM()->AddFakeHDREntity(near);
  SM()->AddScreenFocusing(near, 1, kRed);
  // Movement and sway accept characters, not single entities, so the entity is wrapped as the one
  // part of a character. The wrapper is a local of the test and stays alive through all the calls
  // that use it.
  EntitiesAsCharacter one({near});
  SM()->MovementObject(one.c, 5, 0.1f, 1, kRed, false);
  SM()->AddSwayObject(one.c);
  // Establishes that the entity is in at least one searched manager, without which the same
  // question answered with false after the removal would prove nothing.
  ASSERT_TRUE(SM()->IsSpecialEffectsObjectList(SPECIALEFFECT_ALL, near));
  SM()->RemoveSpecialEffects(near);
  EXPECT_FALSE(SM()->IsSpecialEffectsObjectList(SPECIALEFFECT_ALL, near));
  // Fake HDR is asked directly, because the search over the managers is not shown here to cover
  // it: the next test exercises that search with five managers, and fake HDR is not among them.
  EXPECT_FALSE(SM()->GetFakeHDRManager()->Contains(near));
  EXPECT_FALSE(SM()->IsSpecialEffectsProcessing(near));  // its skinning given back
}

TEST_F(FacadeFixture, SpecialEffectsObjectListSearchesEveryManagerButTheKindsOwn) {
  // The order of the enumerators is the numbering of the effect kinds, 0 for rim light to 4 for
  // sway, so the same index serves for an entity, its manager and the kind that skips it. MANAGERS
  // comes last and is therefore the number of managers, 5.
  enum { RIM, FOCUSING, MOVEMENT, BLUR, SWAY, MANAGERS };
  std::vector<VisBaseEntity_cl*> in(MANAGERS);
  // One separate entity for each manager, so that a hit tells which manager was searched. They
  // stand 10 units from the camera, within reach of the operations that check the distance.
  for (VisBaseEntity_cl*& e : in) e = MakeSkinnedEntity(hkvVec3(10, 0, 0));
  SM()->AddPostProcessCustomRimLightingEntity(in[RIM]);
  SM()->AddScreenFocusing(in[FOCUSING], 1, kRed);
  EntitiesAsCharacter mover({in[MOVEMENT]}), swayer({in[SWAY]});
  SM()->MovementObject(mover.c, 5, 0.1f, 1, kRed, false);
  SM()->AddMotionBlurEntity(*in[BLUR], 5, 1);
  SM()->AddSwayObject(swayer.c);
  // Kind 0 rim light, 1 focusing, 2 movement, 3 motion blur, 4 sway: each searches the others.
  const std::vector<std::vector<bool>> expected = {
      /* kind 0 */ {false, true, true, true, true}, /* kind 1 */ {true, false, true, true, true},
      /* kind 2 */ {true, true, false, true, true}, /* kind 3 */ {true, true, true, false, true},
      /* kind 4 */ {true, true, true, true, false}, /* kind 5 */ {true, true, true, true, true}};
  // In the table the false entries lie on the diagonal: kind 2, for example, does not find the
  // entity in the movement manager but finds the other four. Kind 5 skips no manager.
  for (int kind = 0; kind <= 5; ++kind)
    for (int manager = 0; manager < MANAGERS; ++manager)
      EXPECT_EQ(SM()->IsSpecialEffectsObjectList((eSpecialEffectType)kind, in[manager]), expected[kind][manager]) << kind << " " << manager;
  // A kind outside the known range is answered with true without a search having found anything,
  // as this entity was given to no manager in the test. The next line shows the same entity
  // answered with false for a valid kind.
  EXPECT_TRUE(SM()->IsSpecialEffectsObjectList((eSpecialEffectType)7, near));
  EXPECT_FALSE(SM()->IsSpecialEffectsObjectList(SPECIALEFFECT_ALL, near));
  EXPECT_FALSE(SM()->IsSpecialEffectsObjectList(SPECIALEFFECT_ALL, nullptr));
}

TEST_F(FacadeFixture, MotionBlurConsoleActions) {
  bool result = true;
  // Two answers are kept apart: the return value tells that the action was handled, and the result
  // variable tells whether the action accepted its argument. An action that refuses its argument
  // further down still returns true.
  ASSERT_TRUE(VExecuteScriptAction("MotionBlurIntensity", VArgList({"0.25"}), &result));
  EXPECT_TRUE(result);
  ASSERT_NE(SM()->GetMotionBlurManager(), nullptr);  // made on demand
  EXPECT_NE(SM()->GetMotionBlurManager()->GetPostProcess(), nullptr);
  EXPECT_EQ(SM()->GetMotionBlurManager()->m_fIntensity, 0.25f);
  // The velocity action has to change existing records, so there must be one to look at. It starts
  // with velocity 1.
  SM()->AddMotionBlurEntity(*near, 5, 1);
  ASSERT_TRUE(VExecuteScriptAction("MotionBlurVelocity", VArgList({"3.5"}), &result));
  EXPECT_TRUE(result);
  EXPECT_EQ(SM()->SearchObjectMotionBlur(*near)->m_fVelocity, 3.5f);
  ASSERT_TRUE(VExecuteScriptAction("MotionBlurTime", VArgList({"0.05"}), &result));
  EXPECT_TRUE(result);
  // The sample interval is a static member, shared by all motion-blur objects, so it is checked on
  // the class and needs no record.
  EXPECT_EQ(ObjectMotionBlur::ms_fSampleInterval, 0.05f);
  for (const char* action : {"MotionBlurIntensity", "MotionBlurTime", "MotionBlurVelocity"}) {
    SCOPED_TRACE(action);
    ASSERT_TRUE(VExecuteScriptAction(action, VArgList(), &result));
    EXPECT_FALSE(result);  // no argument
    // The text parses as a floating-point NaN, so this is an argument that is present but not
    // usable as a value. It must be refused like a missing one.
    ASSERT_TRUE(VExecuteScriptAction(action, VArgList({"nan"}), &result));
    EXPECT_FALSE(result);
  }
  // The six refused calls must have left all three settings at the values from the accepted ones.
  EXPECT_EQ(SM()->GetMotionBlurManager()->m_fIntensity, 0.25f);
  EXPECT_EQ(ObjectMotionBlur::ms_fSampleInterval, 0.05f);
  EXPECT_EQ(SM()->SearchObjectMotionBlur(*near)->m_fVelocity, 3.5f);
}

namespace {
// The engine's scene change: unload notification, world de-init, then the new scene.
void ChangeScene() {
  // The order matters: the old scene's effects are released by the first two notifications, and
  // the load notification then starts the new scene. Reversed, the release would fall on what the
  // new scene had just set up.
  TriggerEngine(Vision::Callbacks.OnBeforeSceneLoaded);
  TriggerEngine(Vision::Callbacks.OnWorldDeInit);
  VisSceneLoadedDataObject_cl d(&Vision::Callbacks.OnSceneLoadFinished, "Maps\\Test.vscene");
  Vision::Callbacks.OnSceneLoadFinished.TriggerCallbacks(&d);
  // The maze set-up is deferred beyond the load notification, so one tick is part of the scene
  // change. Callers can then rely on the set-up having been done when this function returns.
  VQuenvarelSceneManager::GetInstance()->Tick(0.016f, hkvVec3());
}

// Every effect of the facade alive, with the character in every manager.
void EveryEffectAlive(FacadeFixture& f) {
  for (const Row& row : MakingRows()) row.call(f);
  SM()->ShowBossDeathDirection(true);
  // The rows show the boss death direction but add nothing to it, so the character is added here
  // to give that manager records to release as well.
  SM()->AddBossDepthDirection(f.hero.c);
  SM()->ShowScreenFocusing(SCREENFOCUSING_FULL, 1.0f);
  // Called for its side effect: asking makes the window-effect manager on demand. The answer does
  // not matter here.
  SM()->WindowEffectActive();
  SM()->Tick(0.016f, hkvVec3());
}
}  // namespace

TEST_F(FacadeFixture, ThreeMazeSceneChangesAndAShutDownWithEveryEffectAliveLeaveNothing) {
  ChangeScene();  // the maze set-up
  // Taken after the first maze set-up, because that set-up leaves managers with handlers of their
  // own. This is the level that each later scene change must return to.
  const int handlersAtStart = LibraryCensus().m_iCallbackHandlers;
  // A value of -1 means not yet measured. The first load fills in all three, and the second and
  // third must reach the same numbers; anything left over from a load would make the next count
  // higher.
  int components = -1, contexts = -1, handlers = -1;
  for (int load = 0; load < 3; ++load) {
    SCOPED_TRACE(load);
    // New entities are needed for each load, since the end of the loop disposes of the previous
    // ones.
    hero.Make(true);
    near = MakeSkinnedEntity(hkvVec3(100, 0, 0));
    EveryEffectAlive(*this);
    if (components < 0) {
      components = frs->GetComponentCount();
      contexts = frs->GetContextContainer()->GetLength();
      handlers = LibraryCensus().m_iCallbackHandlers;
    }
    EXPECT_EQ(frs->GetComponentCount(), components);
    EXPECT_EQ(frs->GetContextContainer()->GetLength(), contexts);
    EXPECT_EQ(LibraryCensus().m_iCallbackHandlers, handlers) << LibraryCensus().Describe();
    EXPECT_EQ(CountOnNode(V_RUNTIME_CLASS(VRadialBlur)), 1);
    ChangeScene();
    // The scene's managers are gone with their records and hooks; the maze set-up made its own again.
    EXPECT_EQ(SM()->GetSwayObjectManager(), nullptr);
    EXPECT_EQ(SM()->GetBossDeathDirectionManager(), nullptr);
    // Unlike the two managers above, this one exists again after the change, made by the maze
    // set-up. What matters is that it is a new or emptied one, without records of the old scene's
    // entities.
    EXPECT_EQ(SM()->GetMotionBlurManager()->GetRecordCount(), 0);
    EXPECT_EQ(LibraryCensus().m_iCallbackHandlers, handlersAtStart);
    // Disposed of after the checks, so the managers must have let go of the entities through the
    // scene change itself and not because the entities went away.
    Vision::Game.DisposeAllEntities();
  }
  hero.Make(true);
  near = MakeSkinnedEntity(hkvVec3(100, 0, 0));
  EveryEffectAlive(*this);
  // Shut-down happens here without a preceding unload, with the effects still running and their
  // entities alive. It has to release everything by itself.
  SM()->Destroy();
  const VisLibraryCensus_cl left = LibraryCensus();
  EXPECT_EQ(left.m_iCallbackHandlers, 0) << left.Describe();
  EXPECT_EQ(left.m_iNodeComponents, 0) << left.Describe();
  EXPECT_EQ(left.m_iRenderContexts, 0) << left.Describe();
  EXPECT_EQ(frs->GetComponentCount(), 0);
  EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);
  EXPECT_EQ(SM()->GetMotionBlurManager(), nullptr);
  EXPECT_EQ(SM()->GetWindowEffectManager(), nullptr);
  EXPECT_EQ(SM()->GetCriticalShotedBlur(), nullptr);
  EXPECT_EQ(SM()->GetPostProcessScreenFilter(), nullptr);
  SM()->Init();  // TearDown destroys it once more
}

#ifdef QV_CALL_OUT_SWEEP
namespace {
// The host throws at the first call out of a place (a function of the engine's) where a
// throw is allowed, once.
class ThrowAtFirstCallOutOf {
 public:
  // The hook is a plain static function, so what it needs is kept in static members, and two of
  // these objects must not be in use at once. The thrown mark is cleared here so that each object
  // can throw once.
  explicit ThrowAtFirstCallOutOf(const char* szFunction) : m_Previous(VCallOutSweep::GetHook()) {
    s_szFunction = szFunction;
    s_bThrown = false;
    VCallOutSweep::SetHook(&Heard);
  }
  // Puts back the hook found at construction, also when the scope is left by the exception itself.
  ~ThrowAtFirstCallOutOf() { VCallOutSweep::SetHook(m_Previous); }
  ThrowAtFirstCallOutOf(const ThrowAtFirstCallOutOf&) = delete;
  ThrowAtFirstCallOutOf& operator=(const ThrowAtFirstCallOutOf&) = delete;
  static bool Thrown() { return s_bThrown; }

 private:
  static void Heard(const VCallOutPlace& place) {
    // Lets the call pass if the throw has already happened, if this place does not allow one, or
    // if the function is another. The name is compared as text, not by pointer.
    if (s_bThrown || !place.m_bThrowAllowed || std::string(place.m_szFunction) != s_szFunction) return;
    // Marked before the throw, so that calls out made while the stack unwinds or during clean-up
    // do not throw a second time.
    s_bThrown = true;
    throw std::runtime_error("host failure");
  }
  static inline const char* s_szFunction = nullptr;
  static inline bool s_bThrown = false;
  VCallOutSweep::Hook m_Previous;
};
}  // namespace

// The host throws as the first technique of an effect the facade makes is made (a pass
// class's set-up): the exception goes on to the host, and the scene manager keeps no
// reference to an effect that went with its making: its end lets go of what it holds, all
// of it alive.
TEST_F(FacadeFixture, AnEffectWhoseTechniqueACalleeInterruptsLeavesTheSceneManagerNothingGone) {
  int thrown = 0;
  for (const Row& row : MakingRows()) {
    // A new start for each row. Without it, rows that share a manager would find the one made
    // earlier, make no technique and so never reach the throw.
    SM()->Destroy();
    SM()->Init();
    {
      // The inner scope ends the throwing hook before the Destroy below, which must run
      // undisturbed. The thrown mark is read while the object is still there.
      const ThrowAtFirstCallOutOf host("CreateTechnique");
      // Both outcomes are accepted: a row that makes no technique returns normally, and one that
      // does lets the host's exception through unchanged.
      try {
        row.call(*this);
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "host failure") << row.name;
      }
      thrown += ThrowAtFirstCallOutOf::Thrown() ? 1 : 0;
    }
    SM()->Destroy();  // touches every effect the scene manager holds
    EXPECT_EQ(SM()->GetPostProcessScreenFilter(), nullptr) << row.name;
    SM()->Init();
  }
  // Guards the test itself: if no row had reached the throw, for instance because the function was
  // named differently, all the checks above would pass without testing anything.
  EXPECT_GT(thrown, 0);
}
#endif

// World de-initialisation takes the held post-processors and their contexts off the
// renderer; they stay held and go back on at their next use.
TEST_F(FacadeFixture, PostProcessorsTakenOffAtWorldDeInitGoBackOnAtTheirNextUse) {
  SM()->ShowPostProcessScreenFilter(true);
  SM()->ShowPostProcessDebug(true);
  SM()->ShowScreenTextureAnimation(true);
  // Kept so that the later comparisons can prove it is the same object coming back and not a new
  // one made in its place.
  VSmartPtr<VPostProcessScreenFilter> filter = SM()->GetPostProcessScreenFilter();
  ASSERT_EQ(ContextsNamed("ScreenFilterContext"), 1);
  TriggerEngine(Vision::Callbacks.OnWorldDeInit);
  EXPECT_EQ(SM()->GetPostProcessScreenFilter(), filter.GetPtr());  // still held
  EXPECT_FALSE(filter->IsActive());
  EXPECT_EQ(frs->GetComponentCount(), 0);
  EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);
  SM()->ShowPostProcessScreenFilter(true);
  EXPECT_EQ(SM()->GetPostProcessScreenFilter(), filter.GetPtr());
  EXPECT_TRUE(frs->HasComponent(filter));
  // Going back on the renderer must include initialisation, because its context went with the
  // world and has to be made again, once.
  EXPECT_TRUE(filter->IsInitialized());
  EXPECT_TRUE(filter->IsActive());
  EXPECT_EQ(ContextsNamed("ScreenFilterContext"), 1);
  SM()->ShowScreenTextureAnimation(true);
  // Hiding counts as a use as well: the debug view goes back on the renderer even though it is
  // told not to be visible. That gives the 3 components checked next: filter, texture animation
  // and debug view.
  SM()->ShowPostProcessDebug(false);
  EXPECT_EQ(frs->GetComponentCount(), 3);
  EXPECT_EQ(ContextsNamed("FlickerContext"), 2);  // debug view and texture animation
}

// The host takes the renderer away while it answers the maze query of the deferred
// set-up: the set-up makes nothing on the renderer that went (the sanitizer build checks
// that the freed renderer is not touched), and with a renderer back the next set-up does.
TEST_F(FacadeFixture, TheMazeAnswerTakesTheRendererAway) {
  // A second handler for the maze query, registered beside the fixture's own host, which still
  // gives the answer. Its pointer to the fixture has to be set before a query can arrive, hence
  // the assignment right after the object is made.
  struct TakesRenderer : IVisCallbackHandler_cl {
    FacadeFixture* f = nullptr;
    TakesRenderer() { QuenvarelCallbacks::Callbacks.OnMazeQuery.RegisterCallback(this); }
    ~TakesRenderer() override { QuenvarelCallbacks::Callbacks.OnMazeQuery.DeregisterCallback(this); }
    void OnHandleCallback(IVisCallbackDataObject_cl*) override {
      // The renderer's node gives up its reference first and the fixture second, so that the
      // renderer is really freed during the query and not merely detached.
      Vision::Renderer.SetRendererNode(0, nullptr);
      f->frs = nullptr;  // the last reference: the renderer is freed here
    }
  } host2;
  host2.f = this;
  SM()->GetForwardRenderingSystem();  // known to the scene manager before the query
  ChangeScene();
  EXPECT_EQ(SM()->GetRadialBlur(), nullptr);
  EXPECT_EQ(SM()->GetMotionBlurManager(), nullptr);
  // Has to be done by hand before a new renderer is put in place, otherwise the next query would
  // take that one away too.
  QuenvarelCallbacks::Callbacks.OnMazeQuery.DeregisterCallback(&host2);
  frs = new VForwardRenderingSystem();
  frs->InitializeRenderer();
  // The new renderer is initialised before it is placed on the node, so the set-up in the scene
  // change below finds one ready for use.
  Vision::Renderer.SetRendererNode(0, frs);
  ChangeScene();
  EXPECT_NE(SM()->GetRadialBlur(), nullptr);
  EXPECT_EQ(CountOnNode(V_RUNTIME_CLASS(VRadialBlur)), 1);
}

// The first particle effect given to screen focusing makes its manager, whose making writes
// lines that the host's output listener hears. The host removes every particle effect at the
// first of them: the effect lives through the operation (also when only the particle
// manager held it) and, removed, is added nowhere; one the host leaves alone is added.
TEST_F(FacadeFixture, AParticleEffectRemovedWhileScreenFocusingIsMadeIsAddedNowhere) {
  struct Case {
    const char* name;
    bool removed;  // the host removes every particle effect at the first line
    bool held;     // the test holds the effect
    int records;
  } cases[] = {
      {"removed, held by nobody else", true, false, 0},
      {"removed, held by the test", true, true, 0},
      {"left alone", false, false, 1},
  };
  for (const Case& c : cases) {
    // The manager is made by the first effect given to screen focusing, so each case needs a scene
    // manager that has none yet; the check below confirms it.
    SM()->Destroy();
    SM()->Init();
    ASSERT_EQ(SM()->GetScreenFocusingManager(), nullptr) << c.name;
    VisParticleEffectPtr held = c.held ? MakeEffect() : nullptr;
    // A bare pointer on purpose. In the first case the particle manager's reference is the only
    // one, so the operation must take its own before it lets the host run.
    VisParticleEffect_cl* effect = c.held ? held.GetPtr() : MakeEffect();
    ASSERT_NE(effect, nullptr) << c.name;
    {
      // The listener acts while the manager is being made, which is in the middle of the operation
      // under test. In the last case it runs too but does nothing, which shows that listening
      // alone does not stop the effect from being added.
      ReportCallOut host([&c] {
        if (c.removed) VisParticleGroupManager_cl::GlobalManager().RemoveAll();
      });
      SM()->AddScreenFocusing(effect);
      // Exactly one run: proof that a line was heard during the operation, so the removal really
      // happened inside it.
      EXPECT_EQ(host.Runs(), 1) << c.name;
    }
    // The manager exists in all three cases. Losing the effect halfway stops the adding of the
    // record, not the making of the manager.
    ASSERT_NE(SM()->GetScreenFocusingManager(), nullptr) << c.name;
    EXPECT_EQ(SM()->GetScreenFocusingManager()->GetRecordCount(), c.records) << c.name;
    if (c.held) {
      // The test's reference keeps the object readable after its removal, and it must then say
      // that it is disposed of.
      EXPECT_TRUE(held->IsDisposed()) << c.name;
    }
    // Clears the effect that the last case leaves alive, and does no harm in the cases where the
    // host has already removed it.
    VisParticleGroupManager_cl::GlobalManager().RemoveAll();
  }
}
