// The character particle component and its manager: attaching, the data cache, the
// animation change, show, end and fade timing, loops, pause, filters, the
// "AnimationOfAll" events and scene changes.
#include <functional>
#include <string>
#include <vector>

#include "CharacterParticleTestSupport.h"
#include "Support/EngineScopes.h"
#include "Effects/GameParticleEffect_cl.h"
#include "Effects/GameParticle_cl.h"
#include "Base/VArchive.h"
#include "Base/VisVariableList_cl.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Support/MoveHook.h"

namespace {
using CharacterParticles = CharacterParticleFixture;

bool Shown(const GameParticle_cl* o) { return o && o->GetParticleEffect() != nullptr; }

}  // namespace

TEST_F(CharacterParticles, AttachingAndDetaching) {
  VCharacterParticleComponentManager& manager = VCharacterParticleComponentManager::GlobalManager();
  VSmartPtr<VCharacterParticleComponent> unnamed = new VCharacterParticleComponent();
  EXPECT_STREQ(unnamed->m_strParticleEventFile, "trigger file is invalid filename");
  EXPECT_TRUE(unnamed->IsVisible());
  VString why;
  VSmartPtr<VisLightSource_cl> light = new VisLightSource_cl();
  EXPECT_FALSE(unnamed->CanAttachToObject(light, why));
  EXPECT_STREQ(why, "Component can only be added to instance of VisBaseEntity_cl or derived classes.");

  Write("Chars/Hero.xml", ParticleFile(AnimationOf("B_Run", Timed("a", 0.1f, 0.5f))));
  VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");
  VTestHandle<VCharacterParticleComponent> component = Particles(m);
  QV_SKIP_IF_GONE(!component);  // the host may take the component off as it joins
  EXPECT_TRUE(manager.Contains(component));
  EXPECT_TRUE(QuenvarelCallbacks::Callbacks.OnSequenceChanged.IsRegistered(component));
  EXPECT_TRUE(component->GetData().IsLoadedFile());
  Play(m, "B_Run", true);
  QV_SKIP_IF_TAKEN(m, component);
  EXPECT_EQ(component->GetObjectCount(), 1);
  VSmartPtr<VCharacterParticleComponent> held = component;  // the test's own, from here on
  VCharacterParticleComponent* const c = held;
  m->RemoveComponent(c);
  EXPECT_FALSE(manager.Contains(c));
  EXPECT_FALSE(QuenvarelCallbacks::Callbacks.OnSequenceChanged.IsRegistered(c));
  EXPECT_FALSE(c->GetData().IsLoadedFile());
  EXPECT_EQ(c->GetObjectCount(), 0);
  EXPECT_EQ(c->GetData().GetLiveRecordCount(), 0);
  held = nullptr;
  EXPECT_EQ(manager.GetCount(), 0);
}

TEST_F(CharacterParticles, DataIsReadOncePerKey) {
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("B_Run", Timed("a", 0.1f, 0.5f))));
  // Each character's component, by a handle; the host may take one off as it joins.
  const VTestHandle<VCharacterParticleComponent> first = Particles(ParticleCharacter("Chars\\Hero.xml"));
  QV_SKIP_IF_GONE(!first);
  EXPECT_EQ(VCharacterParticleComponentManager::GlobalManager().GetCachedCount(), 1);
  // The file changes on disk: the second component still gets the cached copy.
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("B_Run", Timed("a", 0.1f, 0.5f) + Timed("b", 0.2f, 0.5f))));
  const VTestHandle<VCharacterParticleComponent> second = Particles(ParticleCharacter("chars\\hero.xml"));
  QV_SKIP_IF_GONE(!second);
  QV_SKIP_IF_TAKEN(first);
  EXPECT_EQ(second->GetData().GetParticleEventListCount("B_Run"), 1);
  EXPECT_EQ(VCharacterParticleComponentManager::GlobalManager().GetCachedCount(), 1);
  EXPECT_EQ(first->GetData().GetParticleEventListCount("B_Run"), 1);
  // "vForge" loads nothing; a file that does not load caches nothing.
  const VTestHandle<VCharacterParticleComponent> editor = Particles(ParticleCharacter("vForge"));
  QV_SKIP_IF_GONE(!editor);
  EXPECT_FALSE(editor->GetData().IsLoadedFile());
  const VTestHandle<VCharacterParticleComponent> missing = Particles(ParticleCharacter("Chars\\Missing.xml"));
  QV_SKIP_IF_GONE(!missing);
  QV_SKIP_IF_TAKEN(first, second);
  EXPECT_FALSE(missing->GetData().IsLoadedFile());
  EXPECT_EQ(VCharacterParticleComponentManager::GlobalManager().GetCachedCount(), 1);
  // A change-info file is its own key.
  Write("Chars/Change.xml", ParticleFile(AnimationOf("B_Run", Timed("a", 0.3f, 0.5f))));
  const VSmartPtr<VCharacterParticleComponent> changed = new VCharacterParticleComponent("Chars\\Hero.xml");
  changed->SetChangeInfoFile("Chars\\Change.xml");
  VTestHandle<TriggerMover> m = Character(nullptr);
  QV_SKIP_IF_TAKEN(m);
  m->AddComponent(changed);
  QV_SKIP_IF_TAKEN(m, first, second);
  std::vector<VCharacterParticleDataInfo_t> list;
  ASSERT_TRUE(changed->GetParticleDataList("B_Run", list));
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].m_fStartTime, 0.3f);
  EXPECT_EQ(VCharacterParticleComponentManager::GlobalManager().GetCachedCount(), 2);
}

TEST_F(CharacterParticles, AnEventIsCreatedAtTheChangeShownAtItsStartAndRemovedAtItsEnd) {
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("A_Attack01", Timed("glow", 0.3f, 0.8f) + Timed("early", 0.0f, 0.2f))));
  VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");
  VTestHandle<VCharacterParticleComponent> c = Particles(m);
  QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
  const bool played = Play(m, "A_Attack01", false) != nullptr;
  QV_SKIP_IF_TAKEN(m, c);
  ASSERT_TRUE(played);
  EXPECT_STREQ(c->GetCurrentSequenceName(), "A_Attack01");
  EXPECT_EQ(c->GetObjectCount(), 2);
  ASSERT_EQ(c->GetPendingTriggerCount(), 2);  // read below (the host may clear the lists at a call out)
  EXPECT_TRUE(LogHas("'A_Attack01' Animation has 2 Triggers, 2 ParticleObjects"));
  GameParticle_cl* glow = c->FindParticleObject(c->GetPendingTriggers()[0]->m_uiParticleHandle);
  ASSERT_NE(glow, nullptr);
  // Neither on a bone nor turning with the character: placed once at the character.
  EXPECT_EQ(glow->GetAnchorKind(), GameParticle_cl::ANCHOR_NONE);
  EXPECT_EQ(glow->GetPosition(), m->GetPosition());
  EXPECT_FALSE(Shown(glow));
  VWeakRef<GameParticle_cl> glowRef = glow;
  while (c->GetLastAnimationTime() < 0.3f) {
    EXPECT_FALSE(Shown(glowRef.Get())) << c->GetLastAnimationTime();
    Frames(1, 0.05f);
    QV_SKIP_IF_TAKEN(m, c);
  }
  EXPECT_TRUE(Shown(glowRef.Get()));
  EXPECT_EQ(c->GetShownTriggerCount(), 1);  // "early" ended at 0.2 already
  FramesUntil(c, 0.74f);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_TRUE(Shown(glowRef.Get()));
  FramesUntil(c, 0.8f);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(c->GetShownTriggerCount(), 0);
  EXPECT_EQ(c->GetObjectCount(), 0);
  Frames(1);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(glowRef.Get(), nullptr);  // removed from the scene
  EXPECT_EQ(c->GetData().GetLiveRecordCount(), 0);
}

TEST_F(CharacterParticles, AnEventWithAFadeFadesOutAtItsEnd) {
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("A_Attack01", Effect("type=\"Mesh\" eventname=\"m\" filename=\"Particles\\Mesh\\Shard.model\" "
                                                                         "starttime=\"0.1\" endtime=\"0.4\" fadeout=\"0.5\" fadein=\"0.2\""))));
  VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");
  VTestHandle<VCharacterParticleComponent> c = Particles(m);
  QV_SKIP_IF_GONE(!c);  // the character's overrides may take the component off as it joins
  Play(m, "A_Attack01", false);
  QV_SKIP_IF_TAKEN(m, c);
  const VTestHandle<GameParticle_cl> mesh = c->GetObject(0);
  ASSERT_NE(mesh.Get(), nullptr);
  FramesUntil(c, 0.1f);
  QV_SKIP_IF_TAKEN(m, c, mesh);
  EXPECT_TRUE(mesh->NowFadeInMode());
  FramesUntil(c, 0.4f);
  QV_SKIP_IF_TAKEN(m, c, mesh);
  EXPECT_TRUE(mesh->NowFadeOutMode());
  EXPECT_EQ(c->GetObjectCount(), 1);  // fading, still listed
  EXPECT_EQ(c->GetShownTriggerCount(), 0);
}

TEST_F(CharacterParticles, AnEndlessEventStaysUntilTheNextChangeAndIsNotRecreatedOnLoops) {
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("B_Run", Timed("aura", 0.1f, -1.0f))));
  VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");
  VTestHandle<VCharacterParticleComponent> c = Particles(m);
  QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
  Play(m, "B_Run", true);
  Frames(10, 0.1f);  // past a wrap of the 0.8 s animation
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(c->GetObjectCount(), 1);
  ASSERT_TRUE(Shown(c->GetObject(0)));
  EXPECT_EQ(c->GetShownTriggerCount(), 1);
  VWeakRef<GameParticle_cl> aura = c->GetObject(0);
  Frames(20, 0.1f);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(c->GetObjectCount(), 1);
  EXPECT_EQ(c->GetObject(0), aura.Get());
  Play(m, "A_Attack01", false);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(c->GetObjectCount(), 0);
  EXPECT_EQ(c->GetShownTriggerCount(), 0);
  Frames(1);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(aura.Get(), nullptr);
}

TEST_F(CharacterParticles, AnEventEndingAtItsStartStaysUntilTheWrap) {
  // Removed at the wrap unless it turns with its anchor (update-rotation-add) and
  // does not loop: an effect that never ends counts as looping.
  const struct {
    const char* file;
    const char* extra;
    bool removedAtWrap;
  } cases[] = {{"Forever", "", true}, {"Forever", "inheritrotationext=\"true\"", true}, {"Timed", "inheritrotationext=\"true\"", false}};
  for (const auto& k : cases) {
    const std::string more = std::string(k.extra) + " filename=\"Particles\\" + k.file + ".xml\"";
    Write("Chars/Hero.xml", ParticleFile(AnimationOf("B_Run", Effect("type=\"Particle\" eventname=\"same\" starttime=\"0.2\" endtime=\"0.2\" " + more) +
                                                                  Effect("type=\"Particle\" eventname=\"before\" starttime=\"0.3\" endtime=\"0.1\" " + more))));
    VCharacterParticleComponentManager::GlobalManager().ClearCache();
    VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");
    VTestHandle<VCharacterParticleComponent> c = Particles(m);
    QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
    Play(m, "B_Run", true);
    FramesUntil(c, 0.5f, 0.1f);
    QV_SKIP_IF_TAKEN(m, c);
    ASSERT_EQ(c->GetShownTriggerCount(), 2) << k.file << k.extra;
    VWeakRef<GameParticle_cl> same = c->GetObject(0);
    FramesUntil(c, 0.65f, 0.1f);
    QV_SKIP_IF_TAKEN(m, c);
    EXPECT_TRUE(Shown(same.Get())) << k.file << k.extra;
    FramesUntilWrap(c);
    QV_SKIP_IF_TAKEN(m, c);
    EXPECT_EQ(c->GetShownTriggerCount(), k.removedAtWrap ? 0 : 2) << k.file << k.extra;
    EXPECT_EQ(Shown(same.Get()), !k.removedAtWrap) << k.file << k.extra;
    EXPECT_EQ(c->GetData().GetLiveRecordCount(), c->GetPendingTriggerCount() + c->GetShownTriggerCount()) << k.file << k.extra;
    m->Remove();
    Frames(1);
  }
}

TEST_F(CharacterParticles, ThePoolStaysBoundedOverAHundredLoops) {
  // "late" starts after the last frame of every pass (frames at 0.15 s steps of
  // the 0.8 s loop land on 0.75 and then wrap): its record must come back each loop.
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("B_Run", Timed("glow", 0.3f, 0.6f) + Timed("late", 0.78f, 0.79f) +
                                                                Timed("wrapped", 0.5f, 0.5f))));
  VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");
  VTestHandle<VCharacterParticleComponent> c = Particles(m);
  QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
  // The control is held by a handle: the host may take the character's state machine, and the
  // control with it, at a call out.
  const VTestHandle<VisSkeletalAnimControl_cl> control = Play(m, "B_Run", true);
  QV_SKIP_IF_TAKEN(m, c);
  ASSERT_NE(control.Get(), nullptr);
  int loops = 0, shownGlows = 0;
  float last = control->GetCurrentSequenceTime();
  bool glowSeen = false;
  while (loops < 100) {
    Frames(1, 0.15f);
    QV_SKIP_IF_TAKEN(m, c, control);
    const float t = control->GetCurrentSequenceTime();
    if (t < last) {
      ++loops;
      shownGlows += glowSeen ? 1 : 0;
      glowSeen = false;
    }
    last = t;
    for (int i = 0; i < c->GetObjectCount(); ++i) glowSeen = glowSeen || Shown(c->GetObject(i));
    ASSERT_LE(c->GetData().GetPoolCount(), 6) << "loop " << loops;
    ASSERT_LE(c->GetData().GetLiveRecordCount(), 6) << "loop " << loops;
  }
  EXPECT_EQ(shownGlows, 100);  // every pass still shows its effects
  EXPECT_LE(c->GetObjectCount() + c->GetHidingObjectCount(), 6);
}

// An event whose end no frame of the pass reaches (the loop's length, or beyond it)
// ends at the wrap, and its record goes back: the records of a looping animation do
// not pile up and its effects keep showing.
TEST_F(CharacterParticles, ShownEventsThePassDidNotEndEndAtTheWrap) {
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("B_Run", Timed("tail", 0.3f, 0.8f) + Timed("beyond", 0.2f, 1.5f) +
                                                                Timed("aura", 0.1f, -1.0f))));
  VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");
  VTestHandle<VCharacterParticleComponent> c = Particles(m);
  QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
  Play(m, "B_Run", true);  // 0.8 s
  FramesUntil(c, 0.5f, 0.1f);
  QV_SKIP_IF_TAKEN(m, c);
  ASSERT_EQ(c->GetShownTriggerCount(), 3);
  std::vector<VWeakRef<GameParticle_cl>> firstPass;
  for (int i = 0; i < c->GetObjectCount(); ++i) firstPass.emplace_back(c->GetObject(i));
  FramesUntilWrap(c);
  QV_SKIP_IF_TAKEN(m, c);
  // The timed ones ended (no fade-out: removed) and gave their records back; the
  // endless one stays.
  EXPECT_EQ(c->GetShownTriggerCount(), 1);
  EXPECT_EQ(c->GetPendingTriggerCount(), 2);
  EXPECT_EQ(c->GetData().GetLiveRecordCount(), 3);
  Frames(1, 0.1f);
  QV_SKIP_IF_TAKEN(m, c);
  int alive = 0;
  for (const auto& ref : firstPass) alive += ref.Get() ? 1 : 0;
  EXPECT_EQ(alive, 1);
  for (int pass = 0; pass < 100; ++pass) {
    FramesUntil(c, 0.5f, 0.1f);
    QV_SKIP_IF_TAKEN(m, c);
    ASSERT_EQ(c->GetShownTriggerCount(), 3) << "pass " << pass;  // every pass shows its effects
    FramesUntilWrap(c);
    QV_SKIP_IF_TAKEN(m, c);
    ASSERT_LE(c->GetData().GetLiveRecordCount(), 3) << "pass " << pass;
    ASSERT_LE(c->GetObjectCount(), 5) << "pass " << pass;
  }
}

// The data is replaced (a scene loaded, another manager's copy, the editor's file)
// while the "AnimationOfAll" records are held: they stay theirs, and the pool never
// hands one of them out a second time.
TEST_F(CharacterParticles, ReplacingTheDataKeepsTheRecordsThatAreHeld) {
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("AnimationOfAll", Timed("aura", 0.0f, -1.0f, "filterdata1=\"131072\"")) +
                                       AnimationOf("B_Run", Timed("a", 0.1f, 0.5f))));
  VisVariableList_cl* vars = V_RUNTIME_CLASS(VCharacterParticleComponent)->m_pVarList;
  ASSERT_NE(vars, nullptr);
  CharacterParticleDataManager other;
  ASSERT_TRUE(other.LoadFromXML("Chars\\Hero.xml", true));
  enum Road { SCENE_LOADED, RESET_DATA, EDITOR_FILE };
  for (Road road : {SCENE_LOADED, RESET_DATA, EDITOR_FILE}) {
    SCOPED_TRACE(road);
    VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");
    VTestHandle<VCharacterParticleComponent> c = Particles(m);
    QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
    ASSERT_EQ(c->GetAlwaysObjectCount(), 1);
    ASSERT_EQ(c->GetData().GetLiveRecordCount(), 1);
    switch (road) {
      case SCENE_LOADED: {
        IVisCallbackDataObject_cl loaded(&Vision::Callbacks.OnSceneLoadFinished);
        Vision::Callbacks.OnSceneLoadFinished.TriggerCallbacks(&loaded);
        break;
      }
      case RESET_DATA: c->ResetParticleDataManager(&other); break;
      case EDITOR_FILE: c->OnVariableValueChanged(vars->Find("m_strParticleEventFile"), "Chars\\Hero.xml"); break;
    }
    QV_SKIP_IF_TAKEN(m, c);
    EXPECT_TRUE(c->GetData().IsLoadedFile());
    EXPECT_EQ(c->GetData().GetLiveRecordCount(), 1);  // the aura's record is still held
    Play(m, "B_Run", true);
    QV_SKIP_IF_TAKEN(m, c);
    ASSERT_EQ(c->GetPendingTriggerCount(), 1);
    EXPECT_EQ(c->GetData().GetLiveRecordCount(), 2);
    // The aura's record still names the aura: a change of the combat type hides it.
    c->UpdateAlwaysContainerData(1u << 17, 1u << 18);
    QV_SKIP_IF_TAKEN(m, c);
    EXPECT_EQ(c->GetAlwaysObjectCount(), 0);
    // The event's record is its own: it is shown at its time, and stays when the
    // aura's record goes back.
    FramesUntil(c, 0.15f);
    QV_SKIP_IF_TAKEN(m, c);
    ASSERT_EQ(c->GetShownTriggerCount(), 1);
    EXPECT_TRUE(Shown(c->FindParticleObject(c->GetShownTriggers()[0]->m_uiParticleHandle)));
    c->ClearAlwaysContainerData(true);
    QV_SKIP_IF_TAKEN(m, c);
    EXPECT_EQ(c->GetData().GetLiveRecordCount(), 1);
    EXPECT_EQ(c->GetShownTriggerCount(), 1);
    FramesUntil(c, 0.55f);
    QV_SKIP_IF_TAKEN(m, c);
    EXPECT_EQ(c->GetShownTriggerCount(), 0);
    EXPECT_EQ(c->GetData().GetLiveRecordCount(), 0);
    m->Remove();
    Frames(1);
  }
}

// The manager walks its list without copying it: a component removed during the walk
// is skipped, one added during it waits for the next walk.
TEST_F(CharacterParticles, TheManagersWalkSurvivesChangesOfItsList) {
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("B_Run", Timed("a", 0.1f, 0.5f))));
  VCharacterParticleComponentManager& manager = VCharacterParticleComponentManager::GlobalManager();
  VTestHandle<TriggerMover> first = ParticleCharacter("Chars\\Hero.xml");
  TriggerMover* second = ParticleCharacter("Chars\\Hero.xml");
  TriggerMover* third = ParticleCharacter("Chars\\Hero.xml");
  // The host may take a component off as it joins, or the first character away.
  QV_SKIP_IF_TAKEN(first);
  QV_SKIP_IF_GONE(!Particles(first) || !Particles(second) || !Particles(third));
  ASSERT_EQ(manager.GetCount(), 3);
  VCharacterParticleComponent* p1 = Particles(first);
  VCharacterParticleComponent* p2 = Particles(second);
  VCharacterParticleComponent* p3 = Particles(third);
  VSmartPtr<VCharacterParticleComponent> added = new VCharacterParticleComponent("Chars\\Hero.xml");
  std::vector<VCharacterParticleComponent*> visited;
  manager.ForEachComponent([&](VCharacterParticleComponent& c) {
    visited.push_back(&c);
    if (&c == p1) {
      second->RemoveComponent(p2);  // the last references go
      manager.Add(added);
    }
    if (&c == p3) third->RemoveComponent(&c);  // itself, while it works
  });
  EXPECT_EQ(visited, (std::vector<VCharacterParticleComponent*>{p1, p3}));
  EXPECT_EQ(manager.GetCount(), 2);
  EXPECT_EQ(manager.Get(0), p1);
  EXPECT_EQ(manager.Get(1), added.GetPtr());
  EXPECT_FALSE(manager.Contains(p3));
  // The next walk sees the list as it is now.
  visited.clear();
  manager.ForEachComponent([&](VCharacterParticleComponent& c) { visited.push_back(&c); });
  EXPECT_EQ(visited, (std::vector<VCharacterParticleComponent*>{p1, added.GetPtr()}));
  manager.Remove(added);
  // The frames go on with the list.
  const VTestHandle<VCharacterParticleComponent> firstParticles = p1;
  Play(first, "B_Run", false);
  QV_SKIP_IF_TAKEN(first, firstParticles);
  FramesUntil(firstParticles, 0.2f);
  QV_SKIP_IF_TAKEN(first, firstParticles);
  EXPECT_EQ(firstParticles->GetShownTriggerCount(), 1);
}

// The plug-in's shut-down of the manager (its one-time de-init) reached from inside
// its own walk: the walk ends with the component at hand, the others are not called,
// and the components live on with their owners.
TEST_F(CharacterParticles, TheManagerEndedDuringItsOwnWalk) {
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("B_Run", Timed("a", 0.1f, 0.5f))));
  VCharacterParticleComponentManager& manager = VCharacterParticleComponentManager::GlobalManager();
  std::vector<TriggerMover*> movers;
  for (int i = 0; i < 3; ++i) movers.push_back(ParticleCharacter("Chars\\Hero.xml"));
  ASSERT_EQ(manager.GetCount(), 3);
  std::vector<VCharacterParticleComponent*> visited;
  manager.ForEachComponent([&](VCharacterParticleComponent& c) {
    visited.push_back(&c);
    manager.OneTimeDeInit();
  });
  EXPECT_EQ(visited, (std::vector<VCharacterParticleComponent*>{Particles(movers[0])}));
  EXPECT_EQ(manager.GetCount(), 0);
  EXPECT_EQ(manager.GetCachedCount(), 0);
  for (TriggerMover* m : movers) EXPECT_NE(Particles(m), nullptr);
  Frames(2);  // the engine no longer calls the manager
  manager.OneTimeInit();
}

TEST_F(CharacterParticles, APausedAnimationShowsNothingNew) {
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("A_Attack01", Timed("glow", 0.3f, 0.8f))));
  VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");
  VTestHandle<VCharacterParticleComponent> c = Particles(m);
  QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
  // Held by a handle: the host may take the state machine, and the control with it, at a call out.
  const VTestHandle<VisSkeletalAnimControl_cl> control = Play(m, "A_Attack01", false);
  QV_SKIP_IF_TAKEN(m, c);
  ASSERT_NE(control.Get(), nullptr);
  FramesUntil(c, 0.2f);
  QV_SKIP_IF_TAKEN(m, c, control);
  control->SetPause(true);
  control->SetCurrentSequenceTime(0.35f);  // a jump while paused: the time does not advance any more
  Frames(1);
  QV_SKIP_IF_TAKEN(m, c);
  Frames(5);
  QV_SKIP_IF_TAKEN(m, c);
  GameParticle_cl* glow = c->GetObject(0);
  ASSERT_NE(glow, nullptr);
  // Shown once at the jump (the time passed 0.3), nothing more while paused.
  const int shown = c->GetShownTriggerCount();
  Frames(5);
  QV_SKIP_IF_TAKEN(m, c, control);
  EXPECT_EQ(c->GetShownTriggerCount(), shown);
  control->SetPause(false);
}

TEST_F(CharacterParticles, TheWrapRestartsTimedEventsAtTheirStart) {
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("B_Run", Timed("glow", 0.3f, 0.6f))));
  VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");
  VTestHandle<VCharacterParticleComponent> c = Particles(m);
  QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
  Play(m, "B_Run", true);
  FramesUntil(c, 0.65f, 0.1f);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(c->GetObjectCount(), 0);  // ended at 0.6
  FramesUntilWrap(c);
  QV_SKIP_IF_TAKEN(m, c);
  ASSERT_LT(c->GetLastAnimationTime(), 0.3f);
  EXPECT_EQ(c->GetObjectCount(), 1);
  EXPECT_EQ(c->GetPendingTriggerCount(), 1);
  EXPECT_FALSE(Shown(c->GetObject(0)));
  FramesUntil(c, 0.3f, 0.1f);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_TRUE(Shown(c->GetObject(0)));
}

TEST_F(CharacterParticles, FiltersAndPromotionLevelChooseTheEvents) {
  // Skill level 3 sets bit 2 of the first mask; the promotion level comes with the change.
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("B_Run", Timed("any", 0.1f, 0.5f) + Timed("skill3", 0.1f, 0.5f, "filterdata1=\"4\"") +
                                                                Timed("skill1", 0.1f, 0.5f, "filterdata1=\"1\"") +
                                                                Timed("promo2", 0.1f, 0.5f, "PromotionLevelLimit=\"2\"") +
                                                                Timed("late", 0.0f, 0.5f))));
  VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");
  m->m_iSkillLevel = 3;
  m->m_iPromotion = 1;
  VTestHandle<VCharacterParticleComponent> c = Particles(m);
  QV_SKIP_IF_GONE(!c);  // the character's overrides may take the component off as it joins
  Play(m, "B_Run", true);
  QV_SKIP_IF_TAKEN(c);
  std::vector<std::string> names;
  for (VParticleTriggerInfo_t* t : c->GetPendingTriggers())
    if (t) names.push_back(t->m_szEventName);
  EXPECT_EQ(names, (std::vector<std::string>{"any", "skill3", "late"}));
  m->m_iPromotion = 2;
  Play(m, "A_Attack01", false);
  Play(m, "B_Run", true);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(c->GetPendingTriggerCount(), 4);
  // In the editor the promotion level does not count.
  m->m_iPromotion = 0;
  const EditorScope editor(true);
  Play(m, "A_Attack01", false);
  Play(m, "B_Run", true);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(c->GetPendingTriggerCount(), 4);
}

TEST_F(CharacterParticles, EventsStartingBeforeTheChangeTimeAreSkipped) {
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("B_Run", Timed("a", 0.2f, 0.7f) + Timed("b", 0.5f, 0.7f) + Timed("c", 0.6f, 0.7f))));
  VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");
  VTestHandle<VCharacterParticleComponent> c = Particles(m);
  QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
  Play(m, "B_Run", true);
  QV_SKIP_IF_TAKEN(m, c);
  m->GetCurrentControl()->SetCurrentSequenceTime(0.5f);
  c->ClearAllParticles();
  QV_SKIP_IF_TAKEN(m, c);
  c->UpdateParticleEventList("B_Run", 0.5f, false);
  QV_SKIP_IF_TAKEN(m, c);
  std::vector<std::string> names;
  for (VParticleTriggerInfo_t* t : c->GetPendingTriggers())
    if (t) names.push_back(t->m_szEventName);
  EXPECT_EQ(names, (std::vector<std::string>{"b", "c"}));
}

TEST_F(CharacterParticles, AnimationOfAllLastsForTheComponentsLife) {
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("AnimationOfAll", Timed("aura", 0.0f, -1.0f) + Timed("combat1", 0.0f, -1.0f, "filterdata1=\"131072\"")) +
                                       AnimationOf("B_Run", Timed("a", 0.1f, 0.3f))));
  VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml", false);
  VTestHandle<VCharacterParticleComponent> c = Particles(m);
  QV_SKIP_IF_GONE(!c);  // the character's overrides may take the component off as it joins
  EXPECT_EQ(c->GetAlwaysObjectCount(), 0);
  Play(m, "B_Run", true);
  Frames(3);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(c->GetObjectCount(), 1);  // created at the change, but not advanced before post-init
  EXPECT_EQ(c->GetShownTriggerCount(), 0);
  c->PostInit();
  QV_SKIP_IF_TAKEN(m, c);
  c->PostInit();  // once
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(c->GetAlwaysObjectCount(), 2);  // no filter state yet: nothing filtered
  EXPECT_TRUE(Shown(c->GetAlwaysObject(0)));
  Play(m, "A_Attack01", false);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(c->GetAlwaysObjectCount(), 2);
  // A change of the first mask: combat type 1 (bit 17) against 2 (bit 18).
  c->UpdateAlwaysContainerData(1u << 17, 1u << 18);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(c->GetAlwaysObjectCount(), 1);
  c->UpdateAlwaysContainerData(1u << 18, 1u << 17);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(c->GetAlwaysObjectCount(), 2);
  c->ClearAlwaysContainerData(true);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(c->GetAlwaysObjectCount(), 0);
}

TEST_F(CharacterParticles, ReleasedOnSequenceChangeAndTheEditorProperties) {
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("B_Run", Timed("a", 0.1f, -1.0f, "releaseonsequencechanged=\"true\"")) +
                                       AnimationOf("A_Attack01", Timed("b", 0.1f, 0.3f))));
  VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");
  VTestHandle<VCharacterParticleComponent> c = Particles(m);
  QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
  Play(m, "B_Run", true);
  Frames(3);
  QV_SKIP_IF_TAKEN(m, c);
  VWeakRef<GameParticle_cl> a = c->GetObject(0);
  ASSERT_TRUE(Shown(a.Get()));
  Play(m, "A_Attack01", false);
  Frames(1);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(a.Get(), nullptr);
  // The animation property recreates that animation's events from time 0.
  c->m_strCurrentSequenceName = "B_Run";
  VisVariableList_cl* vars = V_RUNTIME_CLASS(VCharacterParticleComponent)->m_pVarList;
  ASSERT_NE(vars, nullptr);
  c->OnVariableValueChanged(vars->Find("m_strCurrentSequenceName"), "B_Run");
  QV_SKIP_IF_TAKEN(m, c);
  ASSERT_EQ(c->GetPendingTriggerCount(), 1);  // read below (the host may clear the lists at a call out)
  EXPECT_STREQ(c->GetPendingTriggers()[0]->m_szEventName, "a");
  // Serialisation writes the file and the animation name.
  EXPECT_STREQ(c->GetParticleEventFileName(), "Chars\\Hero.xml");
}

TEST_F(CharacterParticles, ACharacterThatSilencesTheChangeOrIsNotSetUpGetsNothing) {
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("B_Run", Timed("a", 0.1f, 0.3f))));
  VTestHandle<TriggerMover> plain = Character(nullptr);  // no model: no animation configuration
  {
    const VSmartPtr<VCharacterParticleComponent> c = new VCharacterParticleComponent("Chars\\Hero.xml");
    plain->AddComponent(c);  // held while it joins
  }
  QV_SKIP_IF_TAKEN(plain);
  VTestHandle<VCharacterParticleComponent> plainParticles = Particles(plain);
  QV_SKIP_IF_GONE(!plainParticles);  // the host may take the component off as it joins
  VSequenceChangeDataObject_cl data(&QuenvarelCallbacks::Callbacks.OnSequenceChanged);
  data.m_pMover = plain;
  data.m_szAnimationName = "B_Run";
  QuenvarelCallbacks::Callbacks.OnSequenceChanged.TriggerCallbacks(&data);
  QV_SKIP_IF_TAKEN(plain, plainParticles);
  EXPECT_EQ(plainParticles->GetObjectCount(), 0);
  // The particle road without the hub: ChangeParticleTrigger hands the change to the component.
  VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");
  VTestHandle<VCharacterParticleComponent> c = Particles(m);
  QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
  Play(m, "A_Attack01", false);
  QV_SKIP_IF_TAKEN(m, c);
  m->ChangeParticleTrigger("B_Run", m->GetCurrentControl());
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(c->GetObjectCount(), 1);
  EXPECT_STREQ(c->GetCurrentSequenceName(), "B_Run");
}

TEST_F(CharacterParticles, SceneChangesAndWorldDeInit) {
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("B_Run", Timed("a", 0.1f, -1.0f))));
  VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");
  VTestHandle<VCharacterParticleComponent> c = Particles(m);
  QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
  Play(m, "B_Run", true);
  Frames(3);
  QV_SKIP_IF_TAKEN(m, c);
  ASSERT_EQ(c->GetObjectCount(), 1);
  // Scene loaded: the component starts again from the cache, its objects and records gone.
  IVisCallbackDataObject_cl loaded(&Vision::Callbacks.OnSceneLoadFinished);
  Vision::Callbacks.OnSceneLoadFinished.TriggerCallbacks(&loaded);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(c->GetObjectCount(), 0);
  EXPECT_EQ(c->GetData().GetLiveRecordCount(), 0);
  EXPECT_TRUE(c->GetData().IsLoadedFile());
  EXPECT_STREQ(c->GetCurrentSequenceName(), "");
  // World de-init: every component reset, the list and the cache emptied.
  IVisCallbackDataObject_cl deinit(&Vision::Callbacks.OnWorldDeInit);
  Vision::Callbacks.OnWorldDeInit.TriggerCallbacks(&deinit);
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_EQ(VCharacterParticleComponentManager::GlobalManager().GetCount(), 0);
  EXPECT_EQ(VCharacterParticleComponentManager::GlobalManager().GetCachedCount(), 0);
  EXPECT_FALSE(c->GetData().IsLoadedFile());
  // The character's scene change lists it again.
  m->SceneChanged();
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_TRUE(VCharacterParticleComponentManager::GlobalManager().Contains(c));
  EXPECT_TRUE(c->GetData().IsLoadedFile());
}

TEST_F(CharacterParticles, SerialisationRoundTrip) {
  VSmartPtr<VCharacterParticleComponent> saved = new VCharacterParticleComponent("Chars\\Hero.xml");
  saved->m_strCurrentSequenceName = "B_Run";
  VArchive out;
  ASSERT_TRUE(out.OpenForWriting());
  saved->Serialize(out);
  const std::vector<uint8_t> bytes = out.GetBuffer();
  ASSERT_TRUE(out.Close());
  VSmartPtr<VCharacterParticleComponent> loaded = new VCharacterParticleComponent();
  VArchive in;
  ASSERT_TRUE(in.OpenForReading(bytes.data(), bytes.size()));
  loaded->Serialize(in);
  EXPECT_FALSE(in.IsInErrorState());
  EXPECT_STREQ(loaded->m_strParticleEventFile, "Chars\\Hero.xml");
  EXPECT_STREQ(loaded->m_strCurrentSequenceName, "B_Run");
  // Cut inside the animation name: the archive reports it, nothing breaks.
  VSmartPtr<VCharacterParticleComponent> cut = new VCharacterParticleComponent();
  VArchive shortIn;
  ASSERT_TRUE(shortIn.OpenForReading(bytes.data(), bytes.size() - 2));
  cut->Serialize(shortIn);
  EXPECT_TRUE(shortIn.IsInErrorState());
  EXPECT_STREQ(cut->m_strParticleEventFile, "Chars\\Hero.xml");
}


// Every walk of the component over its objects shows, hides or places them, and each of
// those moves an object, which the host may hear: it may take the lists down (every
// particle cleared) or fill them anew (another animation with more events). The walk ends
// there; the lists and the records stay consistent (no record is lost or given back twice).
TEST_F(CharacterParticles, TheWalksOverTheObjectsSurviveWhatTheHostDoesWhenOneMoves) {
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += Timed(("n" + std::to_string(i)).c_str(), 0.5f, -1.0f, "attachbone=\"Bip01\"");
  Write("Chars/Hero.xml",
        ParticleFile(AnimationOf("B_Run", Timed("a", 0.1f, -1.0f, "attachbone=\"Bip01\"") + Timed("b", 0.1f, -1.0f, "attachbone=\"Bip01\"")) +
                     AnimationOf("A_Attack01", ten)));
  enum class Walk { SHOW_AT_START, PLACE_ON_TURN, HIDE_WITH_THE_CHARACTER };
  enum class Act { LISTS_TAKEN_DOWN, ANOTHER_ANIMATION };
  const char* walkNames[] = {"the show at the start", "the placing on a turn", "the hide with the character"};
  const char* actNames[] = {"the lists taken down", "another animation"};
  for (Walk w : {Walk::SHOW_AT_START, Walk::PLACE_ON_TURN, Walk::HIDE_WITH_THE_CHARACTER})
    for (Act a : {Act::LISTS_TAKEN_DOWN, Act::ANOTHER_ANIMATION}) {
      SCOPED_TRACE(std::string(walkNames[(int)w]) + ", " + actNames[(int)a]);
      VTestHandle<TriggerMover> m = ParticleCharacter("Chars\\Hero.xml");
      VTestHandle<VCharacterParticleComponent> c = Particles(m);
      QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
      Play(m, "B_Run", true);
      QV_SKIP_IF_TAKEN(m, c);
      ASSERT_EQ(c->GetObjectCount(), 2);
      if (w != Walk::SHOW_AT_START) FramesUntil(c, 0.2f);
      QV_SKIP_IF_TAKEN(m, c);
      // The object is read once the host left it: it may take the lists down at a call out.
      const VTestHandle<GameParticle_cl> first = c->GetObject(0);
      QV_SKIP_IF_GONE(!first);
      bool acted = false;
      const VSmartPtr<MoveHook> hook = new MoveHook();  // held while it joins
      hook->m_OnMove = [&] {
        acted = true;
        if (!c || !m) return;  // the host took the component or the character away meanwhile
        if (a == Act::LISTS_TAKEN_DOWN) c->ClearAllParticles();
        else Play(m, "A_Attack01", false);
      };
      // The object's own think places it every frame: it is left to the walks here.
      first->SetThinkFunctionStatus(FALSE);
      first->AddComponent(hook);
      QV_SKIP_IF_TAKEN(m, c);
      switch (w) {
        case Walk::SHOW_AT_START: FramesUntil(c, 0.2f); break;
        case Walk::PLACE_ON_TURN: c->NotifyRotationChanged(); break;
        case Walk::HIDE_WITH_THE_CHARACTER:
          // Hiding lets the effects go; the placing at the next show is what moves them.
          c->SetParticleVisible(false, true, false, 0);
          if (c) c->SetParticleVisible(true, true, false, 0);
          break;
      }
      QV_SKIP_IF_TAKEN(m, c);
      EXPECT_TRUE(acted);
      EXPECT_EQ(c->GetData().GetLiveRecordCount(), c->GetPendingTriggerCount() + c->GetShownTriggerCount());
      EXPECT_EQ(c->GetObjectCount(), a == Act::LISTS_TAKEN_DOWN ? 0 : 10);
      Frames(5);
      QV_SKIP_IF_TAKEN(m, c);
      EXPECT_EQ(c->GetData().GetLiveRecordCount(), c->GetPendingTriggerCount() + c->GetShownTriggerCount());
      m->Remove();
      Frames(1);
    }
}

namespace {
// A character whose bone answers run the host's action once known (the character is not
// touched after the action).
class AskedParticleMover : public TriggerMover {
 public:
  bool GetBoneWorldSpaceTransformation2(const VString& bone, hkvVec3& position, hkvQuat& rotation, bool b) override {
    const bool found = TriggerMover::GetBoneWorldSpaceTransformation2(bone, position, rotation, b);
    if (auto once = std::move(m_OnAsked)) once();
    return found;
  }
  std::function<void()> m_OnAsked;
  V_DECLARE_DYNCREATE(AskedParticleMover)
};

AskedParticleMover* AskedCharacter(const char* file) {
  auto* m = static_cast<AskedParticleMover*>(Vision::Game.CreateEntity(V_RUNTIME_CLASS(AskedParticleMover), hkvVec3()));
  char name[] = "Hero";
  m->InitialObjectInfo(7, 1001, name);
  m->SetMeshData("Hero", nullptr, 0);
  {
    const VSmartPtr<VCharacterParticleComponent> c = new VCharacterParticleComponent(file);
    m->AddComponent(c);  // held while it joins
  }
  // The host may take the component off as it joins.
  if (VCharacterParticleComponent* c = m->GetComponentOfType<VCharacterParticleComponent>()) c->PostInit();
  return m;
}
}  // namespace

V_IMPLEMENT_DYNCREATE(AskedParticleMover, TriggerMover, &Vision::GetEngineModule())

// Making an animation's objects asks the character for a bone it may not have (its override,
// a call out): the override may replace the events being made, take the lists down, or ask
// for every entity to be disposed of. The making ends where its events or lists went, and a
// level change waits until it is over.
TEST_F(CharacterParticles, MakingTheObjectsSurvivesWhatTheCharactersBoneAnswerDoes) {
  std::string three;
  for (int i = 0; i < 3; ++i) three += Timed(("n" + std::to_string(i)).c_str(), 0.5f, -1.0f, "attachbone=\"NoSuchBone\"");
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("B_Run", three)));
  enum class Act { EVENTS_REPLACED, LISTS_TAKEN_DOWN, EVERY_ENTITY_DISPOSED };
  const char* names[] = {"the events replaced", "the lists taken down", "every entity disposed of"};
  for (Act act : {Act::EVENTS_REPLACED, Act::LISTS_TAKEN_DOWN, Act::EVERY_ENTITY_DISPOSED}) {
    SCOPED_TRACE(names[(int)act]);
    // Held weakly: the host may take the character's components off at a call out.
    const VTestHandle<AskedParticleMover> m = AskedCharacter("Chars\\Hero.xml");
    const VTestHandle<VCharacterParticleComponent> c = Particles(m);
    QV_SKIP_IF_GONE(!c);  // the host may take the component off as it joins
    Play(m, "B_Run", true);
    QV_SKIP_IF_TAKEN(m, c);
    ASSERT_EQ(c->GetObjectCount(), 3);
    m->m_OnAsked = [&] {
      if (!c) return;  // the host took the component away meanwhile
      switch (act) {
        case Act::EVENTS_REPLACED: {
          // The events as they are now: the host may have taken them down with the lists.
          std::vector<VCharacterParticleDataInfo_t> other;
          if (!c->GetParticleDataList("B_Run", other) || other.empty()) return;
          other.resize(10, other[0]);
          c->SetParticleDataList("B_Run", other);
          break;
        }
        case Act::LISTS_TAKEN_DOWN: c->ClearAllParticles(); break;
        case Act::EVERY_ENTITY_DISPOSED: Vision::Game.DisposeAllEntities(); break;
      }
    };
    c->UpdateParticleEventList("B_Run", 0.0f, false);
    QV_SKIP_IF_TAKEN(m);
    m->m_OnAsked = nullptr;
    if (act == Act::EVERY_ENTITY_DISPOSED) {
      EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 1);
      EXPECT_TRUE(Vision::Game.IsEntityInGame(m));
      Vision::FrameDriver.RunPendingLevelChanges();
      continue;
    }
    QV_SKIP_IF_TAKEN(m, c);
    // The first object was made before its answer; the making stopped there.
    EXPECT_EQ(c->GetData().GetLiveRecordCount(), c->GetPendingTriggerCount() + c->GetShownTriggerCount());
    EXPECT_LE(c->GetPendingTriggerCount(), 1);
    m->Remove();
    Frames(1);
  }
}
