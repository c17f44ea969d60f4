// The attack scopes of a character's judgements: records built from the
// judgement's area, kept pending and hidden until the animation passes their
// time, extra places and traps, and what an animation change does to them.
#include <gtest/gtest.h>

#include <functional>

#include "Base/VHashString.h"
#include "EnginePlugin/ActionData/VActionData.h"
#include "Support/TriggerTestSupport.h"
#include "Support/MoveHook.h"

namespace {
const char* kJudgments =
    "<animation name=\"A\">"
    "<trigger kind=\"3\" name=\"box\" start=\"0.3\" shape=\"1\" offset=\"0 100 0\" width=\"50\" depth=\"200\" height=\"80\"/>"
    "<trigger kind=\"3\" name=\"ring\" start=\"0.5\" shape=\"0\" offset=\"10 0 0\" radius=\"150\" angle=\"90\" height=\"60\" innerradius=\"20\"/>"
    "<trigger kind=\"0\" name=\"shake\"/>"
    "</animation>";

class AttackScopes : public TriggerFixture {
 protected:
  void SetUp() override {
    TriggerFixture::SetUp();
    WriteActionData("Chars/Hero", kJudgments);
    VScopeVisualizer::ToggleScopeVisualizer(true);
    VScopeVisualizer::SetScopeVisualType(SCOPE_VISUAL_ATTACK);
  }
  static VScopeVisualizer& Visualizer() { return VScopeVisualizer::GlobalManager(); }
  static ActionTrigger* Judgment(CMover* m, int n) { return Triggers(m)->GetActionData(ATTACK_JUDGMENT_TRIGGER, n, "A"); }
  static const VScopeInfo_t* Scope(const char* key) { return Visualizer().GetScopeInfo(VHashString::GetHash(key)); }
  int Warnings(const char* text) const {
    int n = 0;
    for (const std::string& w : Vision::Error.GetWarnings()) n += w.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
};
}  // namespace

TEST_F(AttackScopes, OnlyAVisualiserThatShowsAttackScopesGetsThem) {
  VTestHandle<TriggerMover> m = Character("Chars\\Hero");
  QV_SKIP_IF_TAKEN(m);
  struct Case {
    bool enabled;
    eScopeVisualType type;
    int scopes;
  } cases[] = {{false, SCOPE_VISUAL_ATTACK, 0},    {true, SCOPE_VISUAL_NONE, 0},  {true, SCOPE_VISUAL_COLLISION, 0},
               {true, SCOPE_VISUAL_TRACE, 0},      {true, SCOPE_VISUAL_ATTACK, 1}, {true, SCOPE_VISUAL_ATTACK_AND_COLLISION, 1}};
  for (const Case& c : cases) {
    Visualizer().RemoveAllScopeVisual();
    VScopeVisualizer::ToggleScopeVisualizer(c.enabled);
    VScopeVisualizer::SetScopeVisualType(c.type);
    m->ChangeActionTrigger("A", nullptr);  // a change empties the pending list
    QV_SKIP_IF_TAKEN(m);
    QV_SKIP_IF_GONE(!Triggers(m));
    Triggers(m)->BuildScopeObject(Judgment(m, 0), 0, false, 0.0f);
    QV_SKIP_IF_TAKEN(m);
    QV_SKIP_IF_GONE(!Triggers(m));
    EXPECT_EQ(Visualizer().GetScopeCount(), c.scopes) << c.enabled << " " << c.type;
    EXPECT_EQ((int)Triggers(m)->GetPendingScopes().size(), c.scopes);
  }
  // Triggers that are no judgements build nothing.
  QV_SKIP_IF_GONE(!Triggers(m));  // the host may take the component off at a call out
  Triggers(m)->BuildScopeObject(Triggers(m)->GetActionData(CAMERA_SHAKING_TRIGGER, 0, "A"), 0, false, 0.0f);
  QV_SKIP_IF_GONE(!Triggers(m));
  EXPECT_EQ(Visualizer().GetScopeCount(), 1);
}

TEST_F(AttackScopes, ABoxInFrontOfTheCharacter) {
  TriggerMover* m = Character("Chars\\Hero", hkvVec3(), 7);
  QV_SKIP_IF_GONE(!Triggers(m));  // the host may take the component off at a call out
  Triggers(m)->BuildScopeObject(Judgment(m, 0), 0, false, 0.0f);
  QV_SKIP_IF_GONE(!Triggers(m));
  const VScopeInfo_t* r = Scope("box7");
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->m_iShape, SCOPE_SHAPE_BOX);
  EXPECT_TRUE(r->m_vCenter.isEqual(hkvVec3(0, 100, 0), 1e-4f));
  EXPECT_TRUE(r->m_vBoxMin.isEqual(hkvVec3(-25, -100, 0), 0.0f));
  EXPECT_TRUE(r->m_vBoxMax.isEqual(hkvVec3(25, 100, 80), 0.0f));
  EXPECT_FLOAT_EQ(r->m_fYaw, 0.0f);
  EXPECT_FLOAT_EQ(r->m_fTime, 0.3f);
  EXPECT_FLOAT_EQ(r->m_fHeight, 80.0f);
  EXPECT_EQ(r->m_dwColor, 0xFFFFFFFFu);
  EXPECT_EQ(r->m_pOwner, m);
  EXPECT_FALSE(r->m_spDisplayObject);  // boxes are drawn by the render hook
  // Turned by 90 degrees and moved: the offset turns with the character.
  TriggerMover* turned = Character("Chars\\Hero", hkvVec3(1000, 0, 0), 8);
  turned->SetOrientation(90.0f, 0.0f, 0.0f);
  QV_SKIP_IF_GONE(!Triggers(turned));  // the host may take the component off at a call out
  Triggers(turned)->BuildScopeObject(Judgment(turned, 0), 0, false, 0.0f);
  QV_SKIP_IF_GONE(!Triggers(turned));
  const VScopeInfo_t* t = Scope("box8");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->m_vCenter.isEqual(hkvVec3(900, 0, 0), 1e-3f));
  EXPECT_FLOAT_EQ(t->m_fYaw, 90.0f);
  // Another position and yaw leave a box where the character faces.
  Triggers(turned)->BuildScopeObject(Judgment(turned, 0), hkvVec3(5, 5, 5), 45.0f, 2, true, 0.0f);
  QV_SKIP_IF_GONE(!Triggers(turned));
  const VScopeInfo_t* n = Scope("box28");
  ASSERT_NE(n, nullptr);
  EXPECT_TRUE(n->m_vCenter.isEqual(hkvVec3(900, 0, 0), 1e-3f));
  EXPECT_TRUE(n->m_bNoLinger);
}

TEST_F(AttackScopes, ARingSectorAroundTheCharacter) {
  TriggerMover* m = Character("Chars\\Hero", hkvVec3(100, 200, 0), 7);
  QV_SKIP_IF_GONE(!Triggers(m));  // the host may take the component off at a call out
  Triggers(m)->BuildScopeObject(Judgment(m, 1), 0, false, 0.0f);
  QV_SKIP_IF_GONE(!Triggers(m));
  const VScopeInfo_t* r = Scope("ring7");
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->m_iShape, SCOPE_SHAPE_SECTOR);
  EXPECT_TRUE(r->m_vCenter.isEqual(hkvVec3(10, 0, 0), 1e-4f));  // relative to the character
  EXPECT_FLOAT_EQ(r->m_fHalfAngle, 45.0f);
  EXPECT_FLOAT_EQ(r->m_fRadius, 150.0f);
  EXPECT_FLOAT_EQ(r->m_fInnerRadius, 20.0f);
  EXPECT_FLOAT_EQ(r->m_fSideDir[0], 0.0f);  // (d.y, -d.x) of the facing direction (1, 0, 0)
  EXPECT_FLOAT_EQ(r->m_fSideDir[1], -1.0f);
  ASSERT_TRUE(r->m_spDisplayObject);
  EXPECT_TRUE(r->m_spDisplayObject->GetPosition().isEqual(hkvVec3(100, 200, 0), 0.0f));
  EXPECT_EQ(r->m_spDisplayObject->GetVisibleBitmask(), 0u);  // hidden until its time
  // A radius argument replaces the judgement's; 0 or less falls back to it.
  QV_SKIP_IF_GONE(!Triggers(m));  // the host may take the component off at a call out
  Triggers(m)->BuildScopeObject(Judgment(m, 1), 3, false, 400.0f);
  QV_SKIP_IF_GONE(!Triggers(m));
  ASSERT_NE(Scope("ring37"), nullptr);
  EXPECT_FLOAT_EQ(Scope("ring37")->m_fRadius, 400.0f);
  Triggers(m)->BuildScopeObject(Judgment(m, 1), 4, false, -1.0f);
  QV_SKIP_IF_GONE(!Triggers(m));
  ASSERT_NE(Scope("ring47"), nullptr);
  EXPECT_FLOAT_EQ(Scope("ring47")->m_fRadius, 150.0f);
  // At another place with another yaw: the offset turns by that yaw and the centre moves by the difference.
  Triggers(m)->BuildScopeObject(Judgment(m, 1), hkvVec3(100, 300, 0), 90.0f, 5, false, 0.0f);
  QV_SKIP_IF_GONE(!Triggers(m));
  const VScopeInfo_t* placed = Scope("ring57");
  ASSERT_NE(placed, nullptr);
  EXPECT_TRUE(placed->m_vCenter.isEqual(hkvVec3(0, 110, 0), 1e-3f));
  EXPECT_FLOAT_EQ(placed->m_fYaw, 90.0f);
}

TEST_F(AttackScopes, AScopeShowsOnceTheAnimationPassesItsTime) {
  VTestHandle<TriggerMover> m = Character("Chars\\Hero", hkvVec3(), 7);
  VTestHandle<AnimationTriggerDetectorComponent> c = Triggers(m);
  QV_SKIP_IF_GONE(!c);  // the character's overrides may take the component off as it joins
  c->BuildScopeObject(Judgment(m, 1), 0, false, 0.0f);  // at 0.5
  QV_SKIP_IF_TAKEN(m, c);
  c->BuildScopeObject(Judgment(m, 0), 0, false, 0.0f);  // a box: no object, stays pending
  QV_SKIP_IF_TAKEN(m, c);
  // Held by a handle across the frames: the host may take the scope's object away there.
  const VTestHandle<VisMeshBufferObject_cl> object = Scope("ring7")->m_spDisplayObject.GetPtr();
  ASSERT_NE(object.Get(), nullptr);
  m->SetPosition(hkvVec3(50, 60, 70));
  m->m_fAnimationTime = 0.5f;
  Frames(1);
  QV_SKIP_IF_TAKEN(m, c, object);
  EXPECT_EQ(object->GetVisibleBitmask(), 0u);  // not at its time exactly
  EXPECT_EQ(c->GetPendingScopes().size(), 2u);
  m->m_fAnimationTime = 0.51f;
  Frames(1);
  QV_SKIP_IF_TAKEN(m, c, object);
  EXPECT_EQ(object->GetVisibleBitmask(), 0xFFFFFFFFu);
  EXPECT_TRUE(object->GetPosition().isEqual(hkvVec3(50, 60, 70), 0.0f));
  EXPECT_EQ(c->GetLastShownScope(), object.Get());
  ASSERT_EQ(c->GetPendingScopes().size(), 1u);
  EXPECT_EQ(c->GetPendingScopes()[0], VHashString::GetHash("box7"));
  // The change to the next animation empties the list; with nothing pending the last shown goes.
  m->ChangeActionTrigger("A", nullptr);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_TRUE(c->GetPendingScopes().empty());
  EXPECT_EQ(c->GetLastShownScope(), nullptr);
}

TEST_F(AttackScopes, BuildingTheSameJudgementTwiceWarnsOnce) {
  VTestHandle<TriggerMover> m = Character("Chars\\Hero", hkvVec3(), 7);
  VTestHandle<AnimationTriggerDetectorComponent> c = Triggers(m);
  QV_SKIP_IF_GONE(!c);  // the character's overrides may take the component off as it joins
  c->BuildScopeObject(Judgment(m, 1), 0, false, 0.0f);
  QV_SKIP_IF_TAKEN(m, c);
  c->BuildScopeObject(Judgment(m, 1), 0, false, 0.0f);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(c->GetPendingScopes().size(), 1u);
  EXPECT_EQ(Visualizer().GetScopeCount(), 1);
  const std::string warning = "(Class AnimationTriggerDetector) " + std::to_string(VHashString::GetHash("ring7")) +
                              " ScopeInfo is alredy exist ID. so it is force ignored";
  EXPECT_EQ(Warnings(warning.c_str()), 1);
}

TEST_F(AttackScopes, AnAnimationChangeLetsTheScopesLinger) {
  VTestHandle<TriggerMover> m = Character("Chars\\Hero", hkvVec3(), 7);
  VTestHandle<AnimationTriggerDetectorComponent> c = Triggers(m);
  QV_SKIP_IF_GONE(!c);  // the character's overrides may take the component off as it joins
  c->BuildScopeObject(Judgment(m, 0), 0, false, 0.0f);
  QV_SKIP_IF_TAKEN(m, c);
  c->BuildScopeObject(Judgment(m, 1), 0, true, 0.0f);  // no linger
  QV_SKIP_IF_TAKEN(m, c);
  VTestHandle<TriggerMover> other = Character("Chars\\Hero", hkvVec3(), 8);
  VTestHandle<AnimationTriggerDetectorComponent> oc = Triggers(other);
  QV_SKIP_IF_GONE(!oc);
  oc->BuildScopeObject(Judgment(other, 0), 0, false, 0.0f);
  QV_SKIP_IF_TAKEN(m, c, other, oc);
  m->ChangeActionTrigger("A", nullptr);
  QV_SKIP_IF_TAKEN(m, c, other, oc);
  EXPECT_EQ(Visualizer().GetScopeCount(), 1);  // the other character's
  ASSERT_EQ(Visualizer().GetLingeringCount(), 1);
  EXPECT_EQ(Visualizer().GetLingering(0).m_pOwner, nullptr);
  EXPECT_FLOAT_EQ(Visualizer().GetLingering(0).m_fTime, Vision::GetTimer()->GetTime() + 1.0f);
  // A character that shows its hit collision lets nothing linger.
  c->BuildScopeObject(Judgment(m, 0), 0, false, 0.0f);
  QV_SKIP_IF_TAKEN(m, c, other, oc);
  m->ShowHitCollision(true);  // the switch itself takes the character's records away
  QV_SKIP_IF_TAKEN(m, c, other, oc);
  EXPECT_EQ(Visualizer().GetScopeCount(), 1);
  c->BuildScopeObject(Judgment(m, 0), 0, false, 0.0f);
  QV_SKIP_IF_TAKEN(m, c, other, oc);
  m->ChangeActionTrigger("A", nullptr);
  QV_SKIP_IF_TAKEN(m, c, other, oc);
  EXPECT_EQ(Visualizer().GetLingeringCount(), 1);
}

TEST_F(AttackScopes, ExtraPlacesAndTrapsAddToTheCharactersScope) {
  VTestHandle<TriggerMover> m = Character("Chars\\Hero", hkvVec3(100, 0, 0), 7);
  VTestHandle<AnimationTriggerDetectorComponent> c = Triggers(m);
  QV_SKIP_IF_GONE(!c);  // the character's overrides may take the component off as it joins
  // The triggers are the action data's: held, as the component that holds it may go.
  const VTestHandle<VActionData> data = c->GetActionDataResource();
  ActionTrigger* ring = Judgment(m, 1);
  ActionTrigger* box = Judgment(m, 0);
  // The character's own scope of the judgement comes first, then the extra shape joins its object.
  AnimationTriggerDetectorComponent::BuildExtraScopeObject(hkvVec3(300, 0, 0), 90.0f, ring, m);
  QV_SKIP_IF_TAKEN(m, c);
  // (A record's address holds only until the next registration: the object is kept instead.)
  ASSERT_EQ(Scope("ring7")->m_iShape, SCOPE_SHAPE_SECTOR);
  VisMeshBufferObjectPtr own = Scope("ring7")->m_spDisplayObject;
  ASSERT_TRUE(own);
  EXPECT_EQ(own->GetMeshBufferCount(), 2);
  AnimationTriggerDetectorComponent::BuildExtraScopeObject(hkvVec3(300, 0, 0), 0.0f, ring, m);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(own->GetMeshBufferCount(), 3);
  EXPECT_EQ(Visualizer().GetScopeCount(), 1);
  // A trap: its own key with the number, no linger.
  AnimationTriggerDetectorComponent::BuildExtraScopeObjectForTrap(hkvVec3(300, 0, 0), 0.0f, ring, m, 4);
  QV_SKIP_IF_TAKEN(m, c);
  const VScopeInfo_t* trap = Scope("ring47");
  ASSERT_NE(trap, nullptr);
  ASSERT_EQ(trap->m_iShape, SCOPE_SHAPE_SECTOR);
  EXPECT_TRUE(trap->m_bNoLinger);
  EXPECT_EQ(trap->m_spDisplayObject->GetMeshBufferCount(), 2);
  // A box scope has no object to add to.
  AnimationTriggerDetectorComponent::BuildExtraScopeObject(hkvVec3(), 0.0f, box, m);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_FALSE(Scope("box7")->m_spDisplayObject);
  // A character without the component: only an existing scope of the key takes the shape.
  TriggerMover* bare = Character(nullptr, hkvVec3(), 9);
  AnimationTriggerDetectorComponent::BuildExtraScopeObject(hkvVec3(), 0.0f, ring, bare);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(Scope("ring9")->m_iShape, SCOPE_SHAPE_NONE);
  // Nothing while the visualiser does not show attack scopes.
  VScopeVisualizer::ToggleScopeVisualizer(false);
  AnimationTriggerDetectorComponent::BuildExtraScopeObject(hkvVec3(300, 0, 0), 0.0f, ring, m);
  EXPECT_EQ(own->GetMeshBufferCount(), 3);
}

namespace {

// A character whose animation time and yaw answers run the host's action once known.
class AskedTriggerMover : public TriggerMover {
 public:
  float GetCurrentAnimationTime() override { return Answer(TriggerMover::GetCurrentAnimationTime()); }
  float GetOrientationYaw() override { return Answer(TriggerMover::GetOrientationYaw()); }
  void GetEqualizerSfxCodeName(char* name) override {
    TriggerMover::GetEqualizerSfxCodeName(name);
    Answer(0);
  }
  template <class T>
  T Answer(T answer) {
    if (auto once = std::move(m_OnAsked)) once();
    return answer;
  }
  std::function<void()> m_OnAsked;
  V_DECLARE_DYNCREATE(AskedTriggerMover)
};
}  // namespace

V_IMPLEMENT_DYNCREATE(AskedTriggerMover, TriggerMover, &Vision::GetEngineModule())

// Showing a scope moves its display object, which the host may hear: it may take every
// scope away or build more. The scope leaves the pending list before it is placed, and the
// walk goes on with the list as it stands.
TEST_F(AttackScopes, ShowingTheScopesSurvivesWhatTheHostDoesWhenOneMoves) {
  for (bool takeAway : {true, false}) {
    SCOPED_TRACE(takeAway ? "every scope taken away" : "scopes built meanwhile");
    Visualizer().RemoveAllScopeVisual();
    VTestHandle<TriggerMover> m = Character("Chars\\Hero", hkvVec3(), 7);
    VTestHandle<AnimationTriggerDetectorComponent> c = Triggers(m);
    QV_SKIP_IF_GONE(!c);
    for (int n = 1; n <= 3 && Triggers(m) == c.Get(); ++n) c->BuildScopeObject(Judgment(m, 1), hkvVec3(), 0.0f, n, false, 0.0f);
    QV_SKIP_IF_TAKEN(m, c);
    ASSERT_EQ(c->GetPendingScopes().size(), 3u);
    VisMeshBufferObject_cl* first = Visualizer().GetScopeInfo(c->GetPendingScopes()[0])->m_spDisplayObject;
    ASSERT_NE(first, nullptr);
    const VSmartPtr<MoveHook> hook = new MoveHook();  // held until its owner has it
    first->AddComponent(hook);
    hook->m_OnMove = [&] {
      if (takeAway) {
        Visualizer().RemoveAllScopeVisual();
        return;
      }
      // Built while the component is still on the character (the host may take it off meanwhile).
      for (int n = 4; n <= 40 && c && Triggers(m) == c.Get(); ++n) c->BuildScopeObject(Judgment(m, 1), hkvVec3(), 0.0f, n, false, 0.0f);
    };
    m->m_fAnimationTime = 0.6f;
    c->UpdatePendingScopes();
    QV_SKIP_IF_TAKEN(m, c);
    // Built meanwhile, due at the same time: shown in the same walk. Taken away: the two
    // left have nothing to show and wait for the next animation.
    EXPECT_EQ(c->GetPendingScopes().size(), takeAway ? 2u : 0u);
    m->Remove();
    Frames(1);
  }
}

// Showing and building scopes between frames ask the character's overrides (calls out): a
// level change asked for there waits until the work is over.
TEST_F(AttackScopes, TheScopesAskTheCharactersOverridesAsCallsOut) {
  enum class Step { SHOWING, BUILDING, SOUND_RECORDS };
  const char* names[] = {"showing", "building", "the sound records"};
  for (Step step : {Step::SHOWING, Step::BUILDING, Step::SOUND_RECORDS}) {
    SCOPED_TRACE(names[(int)step]);
    const bool show = step == Step::SHOWING;
    VTestHandle<AskedTriggerMover> m =
        static_cast<AskedTriggerMover*>(Vision::Game.CreateEntity(V_RUNTIME_CLASS(AskedTriggerMover), hkvVec3()));
    QV_SKIP_IF_TAKEN(m);
    char name[] = "Hero";
    m->InitialObjectInfo(7, 1001, name);
    QV_SKIP_IF_TAKEN(m);
    {
      VSmartPtr<AnimationTriggerDetectorComponent> added = new AnimationTriggerDetectorComponent("Chars\\Hero");
      m->AddComponent(added);  // held until its owner has it
    }
    QV_SKIP_IF_TAKEN(m);
    VTestHandle<AnimationTriggerDetectorComponent> c = Triggers(m);
    QV_SKIP_IF_GONE(!c);  // the character's overrides may take the component off as it joins
    if (show) c->BuildScopeObject(Judgment(m, 1), hkvVec3(), 0.0f, 1, false, 0.0f);
    QV_SKIP_IF_TAKEN(m, c);
    m->m_fAnimationTime = 0.6f;
    m->m_OnAsked = [] { Vision::Game.DisposeAllEntities(); };
    if (show) c->UpdatePendingScopes();
    else if (step == Step::BUILDING) c->BuildScopeObject(Judgment(m, 1), 0, false, 0.0f);
    else c->BuildSoundActionBuffer("A", true);  // the character's equaliser code first
    QV_SKIP_IF_TAKEN(m, c);
    EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 1);
    EXPECT_TRUE(Vision::Game.IsEntityInGame(m));
    Vision::FrameDriver.RunPendingLevelChanges();
    EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
    Visualizer().RemoveAllScopeVisual();
  }
}

// The character's overrides that the component asks between frames (its animation time
// while scopes show, its yaw while one is built, its equaliser code for the sound records
// and, at the attachment, for every animation's sound-action file) may take the component
// away. Taken off its owner (and freed with it), the component touches nothing of itself
// afterwards and does no more of the work; an owner only removed keeps the component until
// its disposal, and the work is done.
TEST_F(AttackScopes, TheOverridesMayTakeTheComponentAway) {
  const std::string sector = "shape=\"0\" start=\"0.5\" radius=\"150\" angle=\"90\" height=\"60\"";
  WriteActionData("Chars/Two", "<animation name=\"A\"><trigger kind=\"3\" name=\"ring\" " + sector + "/></animation>"
                               "<animation name=\"B\"><trigger kind=\"3\" name=\"ring2\" " + sector + "/></animation>");
  Write("Sounds/ActionData/Two.xml", "<S Name=\"Two\" Version=\"106\"><Animation AnimationName=\"A\"><Fmod/></Animation></S>");
  enum class Step { SHOWING, BUILDING, SOUND_RECORDS, ATTACHING };
  enum class Road { REMOVE_COMPONENT, REMOVE_ALL_COMPONENTS, REMOVE_OWNER };
  const char* steps[] = {"showing", "building", "the sound records", "attaching"};
  const char* roads[] = {"RemoveComponent", "RemoveAllComponents", "the owner's Remove"};
  for (Step step : {Step::SHOWING, Step::BUILDING, Step::SOUND_RECORDS, Step::ATTACHING})
    for (Road road : {Road::REMOVE_COMPONENT, Road::REMOVE_ALL_COMPONENTS, Road::REMOVE_OWNER}) {
      SCOPED_TRACE(std::string(steps[(int)step]) + ", " + roads[(int)road]);
      Visualizer().RemoveAllScopeVisual();
      auto* m = static_cast<AskedTriggerMover*>(Vision::Game.CreateEntity(V_RUNTIME_CLASS(AskedTriggerMover), hkvVec3()));
      char name[] = "Hero";
      m->InitialObjectInfo(7, 1001, name);
      // An equaliser code makes the attachment ask for it; the sound records then use the
      // character's own table.
      m->m_sEqualizerCode = step == Step::ATTACHING ? "EQ7" : "";
      auto takeAway = [m, road] {
        if (road == Road::REMOVE_COMPONENT) m->RemoveComponent(Triggers(m));
        else if (road == Road::REMOVE_ALL_COMPONENTS) m->RemoveAllComponents();
        else m->Remove();
      };
      if (step == Step::ATTACHING) m->m_OnAsked = takeAway;
      m->AddComponent(IVObjectComponentPtr(new AnimationTriggerDetectorComponent("Chars\\Two")));
      AnimationTriggerDetectorComponent* c = Triggers(m);
      const bool takenOff = road != Road::REMOVE_OWNER;
      if (step == Step::ATTACHING) {
        EXPECT_EQ(c == nullptr, takenOff);
      } else {
        ASSERT_NE(c, nullptr);
        // The trigger is the action data's: held, as the component that holds it may go.
        const VTestHandle<VActionData> data = c->GetActionDataResource();
        ActionTrigger* ring = c->GetActionData(ATTACK_JUDGMENT_TRIGGER, 0, "A");
        if (step == Step::SHOWING) c->BuildScopeObject(ring, hkvVec3(), 0.0f, 1, false, 0.0f);
        const int queued = m->GetActionBuffer().GetCount();
        m->m_fAnimationTime = 0.6f;
        m->m_OnAsked = takeAway;
        if (step == Step::SHOWING) c->UpdatePendingScopes();
        else if (step == Step::BUILDING) c->BuildScopeObject(ring, 0, false, 0.0f);
        else c->BuildSoundActionBuffer("A", true);
        EXPECT_EQ(Triggers(m) == nullptr, takenOff);
        if (step == Step::SHOWING) {
          // The scope stays hidden when the component went before showing it.
          const VScopeInfo_t* r = Visualizer().GetScopeInfo(VHashString::GetHash(AnimationTriggerDetectorComponent::ScopeKey(ring, 1, m)));
          ASSERT_NE(r->m_spDisplayObject, nullptr);
          EXPECT_EQ(r->m_spDisplayObject->GetVisibleBitmask() != 0, !takenOff);
        } else if (step == Step::BUILDING) {
          EXPECT_EQ(Visualizer().GetScopeCount(), takenOff ? 0 : 1);
        } else {
          EXPECT_EQ(m->GetActionBuffer().GetCount(), queued + (takenOff ? 0 : 1));
        }
      }
      m->m_OnAsked = nullptr;
      if (!m->IsDisposing()) m->Remove();
      Frames(1);
      EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
    }
  Visualizer().RemoveAllScopeVisual();
}
