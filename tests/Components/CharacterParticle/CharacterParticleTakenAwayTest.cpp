// The character particle component taken away from inside its own calls out. Its objects
// are entities that the host may hear (a component on an object hears it move, one on the
// object's effect hears the effect go), and it asks the character's overrides (the bone of
// an object, whether the character is hidden from a game master). From there the host takes
// the component off, takes every component off, removes the character or the object, or
// lets go of the last reference of a character that nobody else holds. The operation under
// way ends there and touches nothing freed (the sanitizer build checks), the component goes
// once nothing holds it, and nothing it made stays in the game.
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "CharacterParticleTestSupport.h"
#include "Base/VisVariableList_cl.h"
#include "Characters/CEquipItem.h"
#include "Characters/VModelMerging_cl.h"
#include "Components/CharacterParticle/VSequenceConditionParticle_t.h"
#include "Effects/GameParticle_cl.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Support/MoveHook.h"
#include "Support/ActAtCallOut.h"

namespace {
// A host's component that acts once when it is taken off its owner (a particle effect's
// components come off when the effect is let go of at a hide).
class GoneHook : public IVObjectComponent {
 public:
  void SetOwner(VisTypedEngineObject_cl* pOwner) override {
    IVObjectComponent::SetOwner(pOwner);
    if (!pOwner)
      if (auto once = std::exchange(m_OnGone, nullptr)) once();
  }
  std::function<void()> m_OnGone;
};

// A character whose overrides that the particle component reaches act once, as a host's may.
// The overrides go on with the character after the action: the library holds it meanwhile.
class HostParticleMover : public TriggerMover {
 public:
  int IsGMHide() override {
    Act(m_OnGMHide);
    return TriggerMover::IsGMHide();
  }
  bool GetBoneWorldSpaceTransformation2(const VString& bone, hkvVec3& position, hkvQuat& rotation, bool b) override {
    Act(m_OnBone);
    return TriggerMover::GetBoneWorldSpaceTransformation2(bone, position, rotation, b);
  }
  static void Act(std::function<void()>& action) {
    if (auto once = std::exchange(action, nullptr)) once();
  }
  std::function<void()> m_OnGMHide;
  std::function<void()> m_OnBone;
  V_DECLARE_DYNCREATE(HostParticleMover)
};

// Where the host hears the component's call out.
enum class Road {
  OBJECT_MOVED,   // a component on one of the component's objects hears it move
  EFFECT_GONE,    // a component on an object's effect hears the effect let go of
  BONE_ASKED,     // the character's bone override (an object on a bone it does not have)
  GM_HIDE_ASKED,  // the character's IsGMHide override (the animation change)
};

// What the host does there.
enum class Act { TAKE_OFF, TAKE_ALL_OFF, REMOVE_CHARACTER, REMOVE_OBJECT, RELEASE_CHARACTER };
const char* const kActNames[] = {"RemoveComponent of the particle component", "RemoveAllComponents of the character",
                                 "Remove() of the character", "Remove() of the object", "the last reference of the character let go of"};

int ParticleObjectsInGame() {
  int n = 0;
  for (VisBaseEntity_cl* e : Vision::Game.GetEntities()) n += e && !e->IsDisposing() && vdynamic_cast<GameParticle_cl>(e) ? 1 : 0;
  return n;
}

// The object of the component's event of that name (pending or shown).
GameParticle_cl* EventObject(VCharacterParticleComponent* c, const char* event) {
  auto find = [c, event](const auto& list) -> GameParticle_cl* {
    for (const VParticleTriggerInfo_t* t : list)
      if (t && strcmp(t->m_szEventName, event) == 0) return c->FindParticleObject(t->m_uiParticleHandle);
    return nullptr;
  };
  GameParticle_cl* pending = find(c->GetPendingTriggers());
  return pending ? pending : find(c->GetShownTriggers());
}

// Every object with an effect, shown and placed (a hide first lets the shows make them anew);
// the host may take the component away at the hide's calls out.
void ShowAll(const VWeakRef<VCharacterParticleComponent>& component) {
  if (VCharacterParticleComponent* c = component.Get()) c->SetParticleVisible(false, true, false, 0);
  if (VCharacterParticleComponent* c = component.Get()) c->SetParticleVisible(true, true, false, 0);
}

// The component's frame update as a host calls it, at the animation time t.
void UpdateAt(CMover* m, VCharacterParticleComponent* c, float t) {
  m->GetCurrentControl()->SetCurrentSequenceTime(t);
  c->Update();
}
}  // namespace

V_IMPLEMENT_DYNCREATE(HostParticleMover, TriggerMover, &Vision::GetEngineModule())

namespace {
class CharacterParticleTakenAway : public CharacterParticleFixture {
 protected:
  // One case's world: the character (in the game, or held by the test alone), its particle
  // component, and the object the host's component is on.
  struct World {
    VSmartPtr<HostParticleMover> m_spHeld;  // the only reference of a character in no game
    HostParticleMover* m = nullptr;
    VCharacterParticleComponent* c = nullptr;
    VWeakRef<HostParticleMover> m_Character;
    VWeakRef<VCharacterParticleComponent> m_Component;
    VWeakRef<GameParticle_cl> m_Object;
  };

  void SetUp() override {
    CharacterParticleFixture::SetUp();
    // "AnimationOfAll": one object on a bone, one on a bone the character lacks (its override
    // is asked) and one that a change of the filter words makes. "B_Run" (0.8 seconds): an
    // endless object let go of at an animation change, one that ends at 0.3, one whose end
    // the pass never reaches and one that starts late. "A_Attack01": an object on a bone the
    // character lacks.
    Write("Chars/Hero.xml",
          ParticleFile(AnimationOf("AnimationOfAll", Timed("all", 0.0f, -1.0f, "attachbone=\"Bip01\"") +
                                                         Timed("allAsked", 0.0f, -1.0f, "attachbone=\"NoSuchBone\"") +
                                                         Timed("allFiltered", 0.0f, -1.0f, "attachbone=\"NoSuchBone\" filterdata1=\"1\"")) +
                       AnimationOf("B_Run", Timed("a", 0.1f, -1.0f, "attachbone=\"Bip01\" releaseonsequencechanged=\"true\"") +
                                                Timed("b", 0.1f, 0.3f, "attachbone=\"Bip01\"") +
                                                Timed("c", 0.1f, 0.9f, "attachbone=\"Bip01\"") +
                                                Timed("d", 0.7f, 0.75f, "attachbone=\"Bip01\"")) +
                       AnimationOf("A_Attack01", Timed("asked", 0.0f, -1.0f, "attachbone=\"NoSuchBone\""))));
  }

  // A character of the test model with a particle component of the file (none: a component
  // without a valid file), playing B_Run in a loop.
  World Make(bool inGame, const char* file, bool postInit) {
    World w;
    if (inGame) {
      w.m = static_cast<HostParticleMover*>(Vision::Game.CreateEntity(V_RUNTIME_CLASS(HostParticleMover), hkvVec3()));
    } else {
      w.m_spHeld = new HostParticleMover();
      w.m = w.m_spHeld.GetPtr();
      w.m->InitFunction();
    }
    char name[] = "Hero";
    w.m->InitialObjectInfo(7, 1001, name);
    w.m->SetMeshData("Hero", nullptr, 0);
    const VSmartPtr<VCharacterParticleComponent> c = new VCharacterParticleComponent(file);  // held while it joins
    w.c = c;
    w.m->AddComponent(c);
    if (postInit && Particles(w.m) == c.GetPtr()) w.c->PostInit();
    Play(w.m, "B_Run", true);
    w.m_Character = w.m;
    w.m_Component = w.c;
    return w;
  }

  // The host's action, run once where it hears the call out.
  static std::function<void()> Action(World& w, Act act, bool& acted) {
    return [&w, act, &acted] {
      acted = true;
      switch (act) {
        case Act::TAKE_OFF: w.m->RemoveComponent(w.c); break;
        case Act::TAKE_ALL_OFF: w.m->RemoveAllComponents(); break;
        case Act::REMOVE_CHARACTER: w.m->Remove(); break;
        case Act::REMOVE_OBJECT:
          if (GameParticle_cl* o = w.m_Object.Get()) o->Remove();
          break;
        case Act::RELEASE_CHARACTER: w.m_spHeld = nullptr; break;
      }
    };
  }

  // What is left once the operation returned, and after the character went.
  static void Check(World& w, Act act) {
    HostParticleMover* m = w.m_Character.Get();
    switch (act) {
      case Act::TAKE_OFF:
      case Act::TAKE_ALL_OFF:
        // Off the character and held by nobody any more: gone once the operation was over.
        EXPECT_EQ(w.m_Component.Get(), nullptr);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(Particles(m), nullptr);
        break;
      case Act::RELEASE_CHARACTER:
        EXPECT_EQ(m, nullptr);
        EXPECT_EQ(w.m_Component.Get(), nullptr);
        break;
      case Act::REMOVE_CHARACTER:
        // On its way out (gone already when frames ran), with the component still on it.
        if (m) {
          EXPECT_TRUE(m->IsDisposing());
          EXPECT_EQ(Particles(m), w.m_Component.Get());
        }
        break;
      case Act::REMOVE_OBJECT:
        ASSERT_NE(m, nullptr);
        ASSERT_NE(w.m_Component.Get(), nullptr);
        EXPECT_EQ(Particles(m), w.m_Component.Get());
        break;
    }
    Frames(1, 0.05f);
    if (act == Act::REMOVE_OBJECT) {
      EXPECT_EQ(w.m_Object.Get(), nullptr);
    }
    if (act == Act::REMOVE_CHARACTER) {
      EXPECT_EQ(w.m_Character.Get(), nullptr);
    }
    if (HostParticleMover* left = w.m_Character.Get()) {
      if (Vision::Game.IsEntityInGame(left)) left->Remove();
      w.m_spHeld = nullptr;
    }
    Frames(2, 0.05f);
    // Nothing the component made stays behind.
    EXPECT_EQ(ParticleObjectsInGame(), 0);
  }
};
}  // namespace

// Each public operation of the component (and of the character, reaching it) whose call out
// the host hears, by the road it hears it, and what it needs first.
TEST_F(CharacterParticleTakenAway, EveryOperationEndsWhereTheHostTookTheComponentOrTheCharacterAway) {
  struct Entry {
    const char* name;
    Road road;
    bool framesRun;  // the entry runs frames: the character must be in the game
    bool postInit;   // the component's "AnimationOfAll" objects are made before
    std::function<void(World&)> prepare;  // before the host's component or override is armed
    std::function<GameParticle_cl*(World&)> object;  // the object the host's component is on
    std::function<void(World&)> run;
  };
  auto firstObject = [](World& w) { return w.c->GetObject(0); };
  auto nothing = [](World&) {};
  const VisVariableList_cl* vars = V_RUNTIME_CLASS(VCharacterParticleComponent)->m_pVarList;
  ASSERT_NE(vars, nullptr);
  const std::vector<Entry> entries = {
      // An object moves when it is placed or shown.
      {"NotifyRotationChanged", Road::OBJECT_MOVED, false, true, nothing, firstObject, [](World& w) { w.c->NotifyRotationChanged(); }},
      {"SetParticleVisible", Road::OBJECT_MOVED, false, true, [](World& w) { w.c->SetParticleVisible(false, false, false, 0); },
       firstObject, [](World& w) { w.c->SetParticleVisible(true, false, false, 0); }},
      {"CMover::SetParticleVisible", Road::OBJECT_MOVED, false, true, [](World& w) { w.m->SetParticleVisible(0, 0, 0, 0); },
       firstObject, [](World& w) { w.m->SetParticleVisible(1, 0, 0, 0); }},
      {"CMover::SetVisible", Road::OBJECT_MOVED, false, true, [](World& w) { w.m->SetVisible(0); }, firstObject,
       [](World& w) { w.m->SetVisible(1); }},
      {"the manager's frame: the show at the start", Road::OBJECT_MOVED, true, true, nothing, firstObject, [](World&) { Frames(4, 0.05f); }},
      // An object's effect goes when the object is hidden.
      {"NotifyEntityDied", Road::EFFECT_GONE, false, true, [](World& w) { ShowAll(w.m_Component); }, firstObject,
       [](World& w) { w.c->NotifyEntityDied(); }},
      {"ClearParticleObject", Road::EFFECT_GONE, false, true, [](World& w) { ShowAll(w.m_Component); }, firstObject,
       [](World& w) { w.c->ClearParticleObject(w.m_Object.Get()); }},
      {"ClearAllParticles", Road::EFFECT_GONE, false, true, [](World& w) { ShowAll(w.m_Component); }, firstObject,
       [](World& w) { w.c->ClearAllParticles(); }},
      {"ClearAlwaysContainerData", Road::EFFECT_GONE, false, true, nothing, [](World& w) { return w.c->GetAlwaysObject(0); },
       [](World& w) { w.c->ClearAlwaysContainerData(false); }},
      {"the current animation property", Road::EFFECT_GONE, false, true, [](World& w) { ShowAll(w.m_Component); }, firstObject,
       [vars](World& w) {
         w.c->m_strCurrentSequenceName = "B_Run";
         w.c->OnVariableValueChanged(vars->Find("m_strCurrentSequenceName"), "B_Run");
       }},
      {"CMover::SceneChanged", Road::EFFECT_GONE, false, true, [](World& w) { ShowAll(w.m_Component); }, firstObject,
       [](World& w) { w.m->SceneChanged(); }},
      {"the animation change's hides", Road::EFFECT_GONE, false, true, [](World& w) { ShowAll(w.m_Component); }, firstObject,
       [](World& w) { w.m->ChangeSequence("A_Attack01", 1); }},
      {"Update: the show at the start", Road::OBJECT_MOVED, false, true, nothing, firstObject,
       [](World& w) { UpdateAt(w.m, w.c, 0.15f); }},
      {"Update: an object's end", Road::EFFECT_GONE, false, true, [](World& w) { UpdateAt(w.m, w.c, 0.15f); },
       [](World& w) { return EventObject(w.c, "b"); }, [](World& w) { UpdateAt(w.m, w.c, 0.35f); }},
      {"Update: a pending object at the wrap", Road::EFFECT_GONE, false, true,
       [](World& w) {
         UpdateAt(w.m, w.c, 0.5f);
         ShowAll(w.m_Component);
       },
       [](World& w) { return EventObject(w.c, "d"); }, [](World& w) { UpdateAt(w.m, w.c, 0.05f); }},
      {"Update: an end the pass did not reach, at the wrap", Road::EFFECT_GONE, false, true, [](World& w) { UpdateAt(w.m, w.c, 0.5f); },
       [](World& w) { return EventObject(w.c, "c"); }, [](World& w) { UpdateAt(w.m, w.c, 0.05f); }},
      {"Update: an object let go of at the wrap", Road::EFFECT_GONE, false, true, [](World& w) { UpdateAt(w.m, w.c, 0.5f); },
       [](World& w) { return EventObject(w.c, "a"); }, [](World& w) { UpdateAt(w.m, w.c, 0.05f); }},
      // The character's overrides.
      {"the animation change (IsGMHide)", Road::GM_HIDE_ASKED, false, true, nothing, nullptr,
       [](World& w) { w.m->ChangeSequence("A_Attack01", 1); }},
      {"VModelMerging_cl's body part (SetMeshData)", Road::GM_HIDE_ASKED, false, true, nothing, nullptr,
       [](World& w) {
         VModelMerging_cl merge(w.m, nullptr, nullptr);
         merge.QuickCharItemReplacement(1, CEquipItem::ITEM_TYPE_BODY, "Hero", nullptr);
       }},
      {"PostInit", Road::BONE_ASKED, false, false, nothing, nullptr, [](World& w) { w.c->PostInit(); }},
      {"the animation change's making", Road::BONE_ASKED, false, true, nothing, nullptr,
       [](World& w) { w.m->ChangeSequence("A_Attack01", 1); }},
      {"UpdateAlwaysContainerData", Road::BONE_ASKED, false, true, nothing, nullptr,
       [](World& w) { w.c->UpdateAlwaysContainerData(2, 1); }},
      {"CMover::CreateConditionEffect", Road::BONE_ASKED, false, true, nothing, nullptr,
       [](World& w) {
         VSequenceConditionParticle_t request;
         request.m_sStartEffectFile = "Particles\\Forever.xml";
         request.m_sEndEffectFile = "Particles\\Forever.xml";
         request.m_sBoneName = "NoSuchBone";
         request.m_sAnimationName[0] = "B_Run";
         w.m->CreateConditionEffect(&request);
       }},
  };
  for (const Entry& e : entries)
    for (Act act : {Act::TAKE_OFF, Act::TAKE_ALL_OFF, Act::REMOVE_CHARACTER, Act::REMOVE_OBJECT, Act::RELEASE_CHARACTER}) {
      if (act == Act::REMOVE_OBJECT && !e.object) continue;     // no object of the host's
      if (act == Act::RELEASE_CHARACTER && e.framesRun) continue;  // a character in no game has no frames
      SCOPED_TRACE(std::string(e.name) + ", " + kActNames[(int)act]);
      // The component of the merging case has no file: the override is reached all the same.
      const bool noFile = e.road == Road::GM_HIDE_ASKED && strstr(e.name, "VModelMerging_cl");
      World w = Make(act != Act::RELEASE_CHARACTER, noFile ? nullptr : "Chars\\Hero.xml", e.postInit);
      // The host may have taken the component or the character away meanwhile.
      const auto taken = [&w] { return !w.m_Character.Get() || w.m_Component.Get() != w.c || Particles(w.m) != w.c; };
      QV_SKIP_IF_GONE(taken());
      e.prepare(w);
      QV_SKIP_IF_GONE(taken());
      bool acted = false;
      switch (e.road) {
        case Road::OBJECT_MOVED: {
          GameParticle_cl* o = e.object(w);
          ASSERT_NE(o, nullptr);
          w.m_Object = o;
          // The object's own think places it every frame: it is left to the component here.
          o->SetThinkFunctionStatus(FALSE);
          const VSmartPtr<MoveHook> hook = new MoveHook();  // held while it joins
          hook->m_OnMove = Action(w, act, acted);
          o->AddComponent(hook);
          break;
        }
        case Road::EFFECT_GONE: {
          GameParticle_cl* o = e.object(w);
          ASSERT_NE(o, nullptr);
          ASSERT_NE(o->GetParticleEffect(), nullptr);
          w.m_Object = o;
          const VSmartPtr<GoneHook> hook = new GoneHook();  // held while it joins
          hook->m_OnGone = Action(w, act, acted);
          o->GetParticleEffect()->AddComponent(hook);
          break;
        }
        case Road::BONE_ASKED: w.m->m_OnBone = Action(w, act, acted); break;
        case Road::GM_HIDE_ASKED: w.m->m_OnGMHide = Action(w, act, acted); break;
      }
      e.run(w);
      EXPECT_TRUE(acted);
      if (HostParticleMover* m = w.m_Character.Get()) {
        m->m_OnBone = nullptr;
        m->m_OnGMHide = nullptr;
      }
      Check(w, act);
    }
}

// A host that puts the component on another character while it comes off the first (from a
// hide of its tear-down): the component stays there, listed by the manager, and hears that
// character's animation changes; the first tear-down ends where the component went.
TEST_F(CharacterParticleTakenAway, AComponentPutOnAnotherCharacterWhileItComesOffStaysThere) {
  World first = Make(true, "Chars\\Hero.xml", true);
  VTestHandle<TriggerMover> second = Character(nullptr);
  second->SetMeshData("Hero", nullptr, 0);
  ShowAll(first.m_Component);
  // The host may have taken the component, its lists or the first object's effect meanwhile.
  QV_SKIP_IF_GONE(first.m_Component.Get() != first.c || Particles(first.m) != first.c || !first.c->GetObject(0) ||
                  !first.c->GetObject(0)->GetParticleEffect());
  const VSmartPtr<GoneHook> hook = new GoneHook();  // held while it joins
  hook->m_OnGone = [&] { second->AddComponent(first.c); };
  first.c->GetObject(0)->GetParticleEffect()->AddComponent(hook);
  QV_SKIP_IF_GONE(first.m_Component.Get() != first.c || Particles(first.m) != first.c);
  first.m->RemoveComponent(first.c);
  ASSERT_EQ(first.m_Component.Get(), first.c);
  EXPECT_EQ(Particles(first.m), nullptr);
  EXPECT_EQ(Particles(second), first.c);
  EXPECT_TRUE(VCharacterParticleComponentManager::GlobalManager().Contains(first.c));
  Play(second, "B_Run", true);
  EXPECT_EQ(first.c->GetPendingTriggerCount(), 4);
  const VTestHandle<HostParticleMover> firstCharacter = first.m;
  const VTestHandle<VCharacterParticleComponent> component = first.c;
  Frames(4, 0.05f);
  QV_SKIP_IF_TAKEN(firstCharacter, second, component);
  EXPECT_GE(first.c->GetShownTriggerCount(), 3);  // "a", "b" and "c" start at 0.1
  first.m->Remove();
  second->Remove();
  Frames(2, 0.05f);
  EXPECT_EQ(ParticleObjectsInGame(), 0);
}

#ifdef QV_CALL_OUT_SWEEP
// The fill of an animation's objects holds the character first, and the host hears that
// hold where the fill's first callee would run: a host that takes the component off there
// (or its lists down) takes the component's events down with it. The fill reads the events
// only once it holds the character, so it reads nothing that went and makes nothing.
TEST_F(CharacterParticleTakenAway, TheFillReadsTheEventsOnlyOnceItHoldsTheCharacter) {
  for (Act act : {Act::TAKE_OFF, Act::TAKE_ALL_OFF}) {
    SCOPED_TRACE(kActNames[(int)act]);
    World w = Make(true, "Chars\\Hero.xml", false);
    ASSERT_EQ(Particles(w.m), w.c);
    bool acted = false;
    {
      const VSmartPtr<VCharacterParticleComponent> held = w.c;  // the test's call holds it
      const ActAtCallOutIn host("GetParticleEventList", 1, Action(w, act, acted));
      w.c->PostInit();  // the "AnimationOfAll" objects
      EXPECT_TRUE(host.Acted());
      EXPECT_EQ(w.c->GetAlwaysObjectCount(), 0);
      EXPECT_EQ(w.c->GetData().GetLiveRecordCount(), 0);
    }
    EXPECT_TRUE(acted);
    Check(w, act);
  }
}
#endif

// The sweeps hear a component's joining its owner where its SetOwner's operation begins, the
// owner's components hearing it join. A host that takes every component off the owner there
// leaves the component off: it was told so, and it lists and registers itself for no owner
// (before, it went on to list itself with its manager and hear the animation changes for an
// owner it was no longer on, and its manager kept it for good).
TEST_F(CharacterParticleTakenAway, AComponentTakenOffWhereItsJoiningIsHeardListsItselfNowhere) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  const VTestHandle<TriggerMover> m = Character(nullptr);
  m->SetMeshData("Hero", nullptr, 0);
  const VSmartPtr<VCharacterParticleComponent> c = new VCharacterParticleComponent("Chars\\Hero.xml");
  bool acted = false;
  {
    const ActAtCallOutIn host("SetOwner", 1, [&] { m->RemoveAllComponents(); }, "VCharacterParticleComponent.cpp");
    m->AddComponent(c);
    acted = host.Acted();
  }
  QV_SKIP_IF_TAKEN(m);
  ASSERT_TRUE(acted);
  EXPECT_EQ(c->GetOwner(), nullptr);
  EXPECT_EQ(Particles(m), nullptr);
  EXPECT_FALSE(VCharacterParticleComponentManager::GlobalManager().Contains(c));
  EXPECT_FALSE(QuenvarelCallbacks::Callbacks.OnSequenceChanged.IsRegistered(c));
#endif
}

// A callee's exception where the component's removal is heard (its SetOwner's operation
// beginning) goes on to the caller, and the component is off its owner all the same: it hears
// no animation change and its manager lets it go (before, it stayed listed and registered
// for good, off any owner).
TEST_F(CharacterParticleTakenAway, AComponentWhoseRemovalACalleeInterruptsLeavesItsManager) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  const VTestHandle<TriggerMover> m = Character(nullptr);
  m->SetMeshData("Hero", nullptr, 0);
  const VSmartPtr<VCharacterParticleComponent> c = new VCharacterParticleComponent("Chars\\Hero.xml");
  ASSERT_TRUE(m->AddComponent(c));
  QV_SKIP_IF_TAKEN(m);
  QV_SKIP_IF_GONE(c->GetOwner() != m.Get());  // the host took it off as it joined
  ASSERT_TRUE(VCharacterParticleComponentManager::GlobalManager().Contains(c));
  bool acted = false;
  {
    const ActAtCallOutIn host("SetOwner", 1, [] { throw std::runtime_error("the host's own"); }, "VCharacterParticleComponent.cpp");
    EXPECT_THROW(m->RemoveComponent(c), std::runtime_error);
    acted = host.Acted();
  }
  QV_SKIP_IF_TAKEN(m);
  ASSERT_TRUE(acted);
  EXPECT_EQ(c->GetOwner(), nullptr);
  EXPECT_EQ(Particles(m), nullptr);
  EXPECT_FALSE(VCharacterParticleComponentManager::GlobalManager().Contains(c));
  EXPECT_FALSE(QuenvarelCallbacks::Callbacks.OnSequenceChanged.IsRegistered(c));
#endif
}

namespace {
// Every object the component lists and that is still in the game, in all its lists.
int ListedObjects(const VCharacterParticleComponent* c) {
  int n = c->GetObjectCount() + c->GetAlwaysObjectCount() + c->GetHidingObjectCount();
  for (const VCharacterParticleComponent::ExtraEntry& e : c->GetExtraEntries()) n += e.m_Object.Get() ? 1 : 0;
  for (const VCharacterParticleComponent::ConditionEntry& e : c->GetConditionEntries())
    n += (e.m_StartEffect.Get() ? 1 : 0) + (e.m_EndEffect.Get() ? 1 : 0);
  return n;
}
}  // namespace

// A clean-up of the component's lists that a callee interrupts (the host's component on an
// object's effect throws as the effect goes at the object's hide) goes no further, and its
// exception goes on to the caller: the object whose hide threw goes all the same (it left
// the lists), and what the clean-up did not reach stays listed as it is, its records held,
// for the next clean-up (the same again, an animation change, the component's tear-down).
// No record is lost to its pool and no object stays in the game unlisted (before, the
// records and objects not reached were forgotten: never given back, never removed).
TEST_F(CharacterParticleTakenAway, ACleanUpThatAHideInterruptsLeavesWhatItDidNotReachListed) {
  // "AnimationOfAll": two objects. "B_Run": two objects shown at 0.1, two still to come.
  const std::string bone = "attachbone=\"Bip01\"";
  Write("Chars/Drops.xml", ParticleFile(AnimationOf("AnimationOfAll", Timed("all1", 0.0f, -1.0f, bone) + Timed("all2", 0.0f, -1.0f, bone)) +
                                        AnimationOf("B_Run", Timed("a", 0.1f, -1.0f, bone) + Timed("b", 0.1f, -1.0f, bone) +
                                                                 Timed("d", 0.7f, -1.0f, bone) + Timed("e", 0.7f, -1.0f, bone))));
  using Component = VCharacterParticleComponent;
  struct Case {
    const char* name;
    bool extras;          // two extra particles are registered first
    bool releasesAlways;  // the clean-up gives the "AnimationOfAll" records back first (no call out)
    std::function<GameParticle_cl*(Component*)> first;  // the object whose hide throws: the first one reached
    std::function<void(CMover*, Component*)> run;
  };
  auto firstShown = [](Component* c) { return c->FindParticleObject(c->GetShownTriggers().at(0)->m_uiParticleHandle); };
  const std::vector<Case> cases = {
      {"ClearAllParticles at a shown record's object", false, false, firstShown, [](CMover*, Component* c) { c->ClearAllParticles(); }},
      {"the animation change at a shown record's object", false, false, firstShown,
       [](CMover* m, Component*) { m->ChangeSequence("A_Attack01", 1); }},
      {"ClearAllParticles at an object still to come", false, false, [](Component* c) { return EventObject(c, "d"); },
       [](CMover*, Component* c) { c->ClearAllParticles(); }},
      {"ClearAlwaysContainerData", false, true, [](Component* c) { return c->GetAlwaysObject(0); },
       [](CMover*, Component* c) { c->ClearAlwaysContainerData(false); }},
      {"ResetExtraParticleList", true, false, [](Component* c) { return c->GetExtraEntries().at(0).m_Object.Get(); },
       [](CMover*, Component* c) { c->ResetExtraParticleList(); }},
  };
  for (const Case& e : cases) {
    SCOPED_TRACE(e.name);
    World w = Make(true, "Chars\\Drops.xml", true);
    // The host may have taken the component or the character away as they were made.
    const VTestHandle<HostParticleMover> m = w.m_Character.Get();
    const VTestHandle<Component> c = w.m_Component.Get();
    QV_SKIP_IF_GONE(!m.Get() || !c.Get() || Particles(m) != c.Get());
    UpdateAt(m, c, 0.15f);  // "a" and "b" shown
    QV_SKIP_IF_TAKEN(m, c);
    ShowAll(c);  // every object with its effect
    QV_SKIP_IF_TAKEN(m, c);
    if (e.extras) {
      for (int i = 0; i < 2; ++i) {
        auto* o = vdynamic_cast<GameParticle_cl>(Vision::Game.CreateEntity("GameParticleEffect_cl", hkvVec3()));
        ASSERT_NE(o, nullptr);
        o->SetParticleObjectFile("Particles\\Forever.xml", false);
        const VTestHandle<GameParticle_cl> extra = o;
        extra->Show();
        QV_SKIP_IF_TAKEN(m, c, extra);
        c->RegisterExtraParticle(extra, 0.0f, 0.0f);
      }
    }
    QV_SKIP_IF_GONE(c->GetShownTriggerCount() != 2 || c->GetAlwaysObjectCount() != 2 || c->GetObjectCount() != 4 ||
                    (int)c->GetExtraEntries().size() != (e.extras ? 2 : 0));
    const int alwaysRecords = c->GetData().GetLiveRecordCount() - c->GetPendingTriggerCount() - c->GetShownTriggerCount();
    ASSERT_EQ(alwaysRecords, 2);
    ASSERT_EQ(ParticleObjectsInGame(), ListedObjects(c));
    const VTestHandle<GameParticle_cl> first = e.first(c);
    ASSERT_TRUE(first);
    ASSERT_NE(first->GetParticleEffect(), nullptr);
    const VSmartPtr<GoneHook> hook = new GoneHook();  // held while it joins
    // Heard no more once the case ends, however it ends (the host's own exception may leave it).
    const struct Disarm {
      GoneHook* hook;
      ~Disarm() { hook->m_OnGone = nullptr; }
    } disarm{hook.GetPtr()};
    hook->m_OnGone = [] { throw std::runtime_error("the host's own"); };
    first->GetParticleEffect()->AddComponent(hook);
    EXPECT_THROW(e.run(m, c), std::runtime_error);
    const bool thrown = !hook->m_OnGone;
    hook->m_OnGone = nullptr;
    QV_SKIP_IF_TAKEN(m, c);
    ASSERT_TRUE(thrown);
    // The object whose hide threw is on its way out; every record still held is listed, and
    // every object in the game is listed.
    EXPECT_TRUE(!first.Get() || first->IsDisposing());
    EXPECT_EQ(c->GetData().GetLiveRecordCount(),
              c->GetPendingTriggerCount() + c->GetShownTriggerCount() + (e.releasesAlways ? 0 : alwaysRecords));
    EXPECT_EQ(ParticleObjectsInGame(), ListedObjects(c));
    EXPECT_GT(ListedObjects(c), 0);  // what the clean-up did not reach
    // The component's tear-down takes what is left: nothing stays in the game.
    m->RemoveComponent(c);
    Frames(1, 0.05f);
    QV_SKIP_IF_TAKEN(m);
    EXPECT_EQ(ParticleObjectsInGame(), 0);
    // What a failing case left goes, so that the next case starts clean.
    for (VisBaseEntity_cl* left : Vision::Game.GetEntities())
      if (left && !left->IsDisposing()) left->Remove();
    Frames(1, 0.05f);
  }
}

namespace {
// A host's own particle kind: its Hide and SetFinished (calls out of the component's clean-ups)
// run the host's action once, and count how often the component called them. It fades (its
// Hide answers false) when asked to.
class HostParticle : public GameParticle_cl {
 public:
  bool Hide() override {
    ++m_iCalls;
    HostParticleMover::Act(m_OnHide);
    return GameParticle_cl::Hide() && !m_bFades;
  }
  void SetFinished() override {
    ++m_iCalls;
    HostParticleMover::Act(m_OnFinished);
  }
  std::function<void()> m_OnHide;
  std::function<void()> m_OnFinished;
  bool m_bFades = false;
  int m_iCalls = 0;
  V_DECLARE_DYNCREATE(HostParticle)
};

VTestHandle<HostParticle> NewHostParticle(bool fades) {
  const VTestHandle<HostParticle> p = static_cast<HostParticle*>(Vision::Game.CreateEntity(V_RUNTIME_CLASS(HostParticle), hkvVec3()));
  if (HostParticle* made = p.Get()) {
    made->m_bFades = fades;
    made->SetParticleHandle(CharacterParticleDataManager::GetUniqueHandle());
  }
  return p;
}
}  // namespace

V_IMPLEMENT_DYNCREATE(HostParticle, GameParticle_cl, &Vision::GetEngineModule())

// A clean-up that walks one of the component's lists in place reaches only what was listed when
// it began and is still listed at its turn. At the call out of the first element it reaches, the
// host lets the second go and lists another: the one listed meanwhile stays listed and in the
// game, and the one let go of is not touched again (before, the clean-ups counted their list at
// the start and took that many from the front, the one listed meanwhile among them, and the
// hiding list was walked as a copy taken off the component, its elements called after the host
// had let them go).
TEST_F(CharacterParticleTakenAway, ACleanUpReachesOnlyWhatWasListedWhenItBegan) {
  // "AnimationOfAll": three objects, one of them made again by a change of the filter words.
  // "B_Run": two objects shown at 0.1, ending at 0.2 and 0.22. "A_Attack01": one endless object.
  const std::string bone = "attachbone=\"Bip01\"";
  Write("Chars/Listed.xml",
        ParticleFile(AnimationOf("AnimationOfAll", Timed("all1", 0.0f, -1.0f, bone) + Timed("all2", 0.0f, -1.0f, bone) +
                                                       Timed("allF", 0.0f, -1.0f, bone + " filterdata1=\"1\"")) +
                     AnimationOf("B_Run", Timed("a", 0.1f, 0.2f, bone) + Timed("b", 0.1f, 0.22f, bone)) +
                     AnimationOf("A_Attack01", Timed("x", 0.0f, -1.0f, bone))));
  using Component = VCharacterParticleComponent;
  // What one case's host lets go of and lists.
  struct Held {
    VTestHandle<GameParticle_cl> second;  // let go of by the host
    int secondCalls = -1;                 // the calls it had heard then (a host's kind)
    VTestHandle<GameParticle_cl> added;   // listed by the host
  };
  struct Case {
    const char* name;
    // Fills the list and has the first element reached run the host's action at its call out.
    std::function<void(World&, Held&, const std::function<void()>&)> prepare;
    std::function<void(World&, Held&)> host;  // lets the second go and lists another
    std::function<void(World&)> run;          // the clean-up
    std::function<bool(Component*, GameParticle_cl*)> listed;  // the added one is listed
  };
  // The component still on its character (the host may take it off at any call out).
  auto onOwner = [](const World& w) { return w.m_Component.Get() == w.c && Particles(w.m) == w.c; };
  // A GoneHook on the effect of each object: the first one let go of acts.
  auto armEffects = [](const std::vector<GameParticle_cl*>& objects, const std::function<void()>& action) {
    for (GameParticle_cl* o : objects) {
      ASSERT_TRUE(o && o->GetParticleEffect());
      const VSmartPtr<GoneHook> hook = new GoneHook();  // held while it joins
      hook->m_OnGone = action;
      o->GetParticleEffect()->AddComponent(hook);
    }
  };
  auto inObjects = [](Component* c, GameParticle_cl* o) { return c->FindParticleObject(o->GetParticleHandle()) == o; };
  const std::vector<Case> cases = {
      {"ResetExtraParticleList: the extra particles",
       [onOwner](World& w, Held& h, const std::function<void()>& action) {
         const VTestHandle<HostParticle> first = NewHostParticle(false);
         const VTestHandle<HostParticle> second = NewHostParticle(false);
         QV_SKIP_IF_TAKEN(first, second);
         QV_SKIP_IF_GONE(!onOwner(w));
         w.c->RegisterExtraParticle(first, 0.0f, 0.0f);
         w.c->RegisterExtraParticle(second, 0.0f, 0.0f);
         first->m_OnHide = action;
         h.second = second.Get();
       },
       [onOwner](World& w, Held& h) {
         w.c->UnRegisterExtraParticle(h.second->GetParticleHandle());
         const VTestHandle<HostParticle> third = NewHostParticle(false);
         if (!third || !onOwner(w)) return;
         w.c->RegisterExtraParticle(third, 0.0f, 0.0f);
         h.added = third.Get();
       },
       [](World& w) { w.c->ResetExtraParticleList(); }, inObjects},
      {"ClearAllParticles: the shown records",
       [onOwner, armEffects](World& w, Held& h, const std::function<void()>& action) {
         UpdateAt(w.m, w.c, 0.15f);  // "a" and "b" shown
         QV_SKIP_IF_GONE(!onOwner(w) || w.c->GetShownTriggerCount() != 2);
         h.second = EventObject(w.c, "b");
         armEffects({EventObject(w.c, "a"), EventObject(w.c, "b")}, action);
       },
       [onOwner](World& w, Held& h) {
         // Another animation's object, shown by a frame update that ends "b" and lets its record go.
         w.c->UpdateParticleEventList("A_Attack01", 0.0f, false);
         if (onOwner(w) && w.m->GetCurrentControl()) UpdateAt(w.m, w.c, 0.25f);
         if (onOwner(w)) h.added = EventObject(w.c, "x");
       },
       [](World& w) { w.c->ClearAllParticles(); },
       [inObjects](Component* c, GameParticle_cl* o) {
         bool shown = false;
         for (const VParticleTriggerInfo_t* t : c->GetShownTriggers()) shown = shown || (t && t->m_uiParticleHandle == o->GetParticleHandle());
         return shown && inObjects(c, o);
       }},
      {"ClearAllParticles: the animation's objects",
       [onOwner, armEffects](World& w, Held& h, const std::function<void()>& action) {
         ShowAll(w.m_Component);  // "a" and "b" still to come, with their effects
         QV_SKIP_IF_GONE(!onOwner(w) || w.c->GetObjectCount() != 2);
         h.second = w.c->GetObject(1);
         armEffects({w.c->GetObject(0), w.c->GetObject(1)}, action);
       },
       [onOwner](World& w, Held& h) {
         w.c->ClearParticleObject(h.second.Get());
         if (onOwner(w)) w.c->UpdateParticleEventList("A_Attack01", 0.0f, false);
         if (onOwner(w)) h.added = EventObject(w.c, "x");
       },
       [](World& w) { w.c->ClearAllParticles(); }, inObjects},
      {"ClearAlwaysContainerData: the \"AnimationOfAll\" objects",
       [armEffects](World& w, Held& h, const std::function<void()>& action) {
         QV_SKIP_IF_GONE(w.c->GetAlwaysObjectCount() != 3);  // no filter state yet: nothing filtered
         h.second = w.c->GetAlwaysObject(1);
         armEffects({w.c->GetAlwaysObject(0), w.c->GetAlwaysObject(1), w.c->GetAlwaysObject(2)}, action);
       },
       [onOwner](World& w, Held& h) {
         w.c->ClearAlwaysContainerData(true);  // lets the others go at once
         if (!onOwner(w)) return;
         w.c->UpdateAlwaysContainerData(2, 1);  // "allF" made again
         if (onOwner(w) && w.c->GetAlwaysObjectCount() > 0) h.added = w.c->GetAlwaysObject(w.c->GetAlwaysObjectCount() - 1);
       },
       [](World& w) { w.c->ClearAlwaysContainerData(false); },
       [](Component* c, GameParticle_cl* o) {
         for (int i = 0; i < c->GetAlwaysObjectCount(); ++i)
           if (c->GetAlwaysObject(i) == o) return true;
         return false;
       }},
      {"NotifyEntityDied: the hiding list",
       [onOwner](World& w, Held& h, const std::function<void()>& action) {
         const VTestHandle<HostParticle> first = NewHostParticle(true);
         const VTestHandle<HostParticle> second = NewHostParticle(true);
         QV_SKIP_IF_TAKEN(first, second);
         QV_SKIP_IF_GONE(!onOwner(w));
         w.c->ClearParticleObject(first);  // fading: on the hiding list
         QV_SKIP_IF_GONE(!onOwner(w));
         w.c->ClearParticleObject(second);
         QV_SKIP_IF_TAKEN(first, second);
         QV_SKIP_IF_GONE(!onOwner(w) || w.c->GetHidingObjectCount() != 2);
         first->m_OnFinished = action;
         h.second = second.Get();
       },
       [onOwner](World& w, Held& h) {
         // A frame update lets the second go (it has no effect that plays out); a third fades.
         w.c->Update();
         const VTestHandle<HostParticle> third = NewHostParticle(true);
         if (!third || !onOwner(w)) return;
         w.c->ClearParticleObject(third);
         h.added = third.Get();
       },
       [](World& w) { w.c->NotifyEntityDied(); },
       [](Component* c, GameParticle_cl*) { return c->GetHidingObjectCount() == 1; }},
  };
  for (const Case& e : cases) {
    SCOPED_TRACE(e.name);
    World w = Make(true, "Chars\\Listed.xml", true);
    // The host may have taken the component or the character away as they were made.
    const VTestHandle<HostParticleMover> m = w.m_Character.Get();
    const VTestHandle<Component> c = w.m_Component.Get();
    QV_SKIP_IF_GONE(!m.Get() || !c.Get() || Particles(m) != c.Get());
    Held held;
    bool acted = false;
    // The host's action, once, at the first element's call out; heard no more once the case
    // ends, however it ends (what it was armed on may go later).
    const auto armed = std::make_shared<std::function<void()>>([&w, &e, &held, &acted, onOwner] {
      acted = true;
      if (!onOwner(w) || !held.second) return;  // the host took them away meanwhile
      if (auto* kind = vdynamic_cast<HostParticle>(held.second.Get())) held.secondCalls = kind->m_iCalls;
      e.host(w, held);
    });
    const struct Disarm {
      std::shared_ptr<std::function<void()>> armed;
      ~Disarm() { *armed = nullptr; }
    } disarm{armed};
    e.prepare(w, held, [armed] { HostParticleMover::Act(*armed); });
    if (HasFatalFailure() || IsSkipped()) return;
    QV_SKIP_IF_TAKEN(m, c);
    e.run(w);
    QV_SKIP_IF_TAKEN(m, c);
    ASSERT_TRUE(acted);
    QV_SKIP_IF_GONE(!held.added);  // the host took the added one away
    EXPECT_TRUE(e.listed(c, held.added)) << "the one listed while the clean-up went on is listed";
    EXPECT_FALSE(held.added->IsDisposing()) << "the one listed while the clean-up went on stays in the game";
    if (auto* second = vdynamic_cast<HostParticle>(held.second.Get())) {
      EXPECT_EQ(second->m_iCalls, held.secondCalls) << "the one let go of is not touched again";
    }
    // The component's tear-down takes what is left: nothing stays in the game.
    m->Remove();
    Frames(2, 0.05f);
    EXPECT_EQ(ParticleObjectsInGame(), 0);
    for (VisBaseEntity_cl* left : Vision::Game.GetEntities())
      if (left && !left->IsDisposing()) left->Remove();
    Frames(1, 0.05f);
  }
}
