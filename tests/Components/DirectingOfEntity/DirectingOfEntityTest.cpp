#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/VArchive.h"
#include "Components/DirectingOfEntity/DirectingTestSupport.h"
#include "Physics/vHavokRigidBody.h"
#include "Sound/VFmodManager.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimManager_cl.h"
#include "Vision/Animation/VisVertexAnimDeformer_cl.h"

// Three queued requests play in order, each after the previous one's completion,
// and each callback runs before the next request starts.
TEST_F(DirectingFixture, QueuedRequestsPlayInOrderWithTheirCallbacks) {
  VTestHandle<VDirectingOfEntityComponent> c = Prop();
  QV_SKIP_IF_TAKEN(c);
  std::vector<std::string> order;
  auto done = [&](const char* name) {
    return [&order, c, name] {
      order.push_back(std::string(name) + (c->GetCurrentAnim().IsEmpty() ? "" : " while playing"));
    };
  };
  c->PlayEx("B_Run", 1, done("run"));
  c->PlayEx("B_Stand", 1, done("stand"));
  c->PlayEx("A_Attack01", 1, done("attack"));
  EXPECT_STREQ(c->GetCurrentAnim(), "B_Run");
  EXPECT_EQ(c->GetQueueLength(), 2);
  EXPECT_TRUE(c->IsPlaying());
  EXPECT_FALSE(c->IsPlayComplete());
  Frames(9);  // 0.9 s: past the run (0.8 s)
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(order, (std::vector<std::string>{"run"}));
  EXPECT_STREQ(c->GetCurrentAnim(), "B_Stand");
  Frames(30);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(order, (std::vector<std::string>{"run", "stand", "attack"}));
  EXPECT_FALSE(c->IsPlaying());
  EXPECT_TRUE(c->IsPlayComplete());
}

// Count -1 loops without completing; 3 completes at the third end; 0 plays once and never completes.
TEST_F(DirectingFixture, PlayCounts) {
  struct Case {
    int count;
    float seconds;
    bool completed;
    int flags;
  } cases[] = {{-1, 5.05f, false, VANIMCTRL_LOOP}, {3, 2.95f, false, VANIMCTRL_LOOP}, {3, 3.05f, true, VANIMCTRL_LOOP},
               {1, 1.05f, true, 0},                {0, 3.0f, false, 0}};
  for (const Case& k : cases) {
    VTestHandle<VDirectingOfEntityComponent> c = Prop();
    QV_SKIP_IF_TAKEN(c);
    int calls = 0;
    c->PlayDirectEx("B_Stand", k.count, true, [&calls] { ++calls; });
    EXPECT_EQ(c->GetAnimationFlag() & VANIMCTRL_LOOP, k.flags) << k.count;
    Frames((int)(k.seconds * 20.0f + 0.5f), 0.05f);
    QV_SKIP_IF_TAKEN(c, m_Prop);
    EXPECT_EQ(calls, k.completed ? 1 : 0) << "count " << k.count << " after " << k.seconds;
    EXPECT_EQ(c->GetCurrentAnim().IsEmpty(), k.completed) << k.count;
    m_Prop->Remove();
    Frames(1);
  }
}

// A completion callback that starts the next play with its own callback keeps that callback.
TEST_F(DirectingFixture, CallbackSetByTheCallbackSurvives) {
  VTestHandle<VDirectingOfEntityComponent> c = Prop();
  QV_SKIP_IF_TAKEN(c);
  int second = 0;
  c->PlayDirectEx("B_Run", 1, true, [c, &second] { c->PlayDirectEx("B_Stand", 1, true, [&second] { ++second; }); });
  Frames(9);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_STREQ(c->GetCurrentAnim(), "B_Stand");
  Frames(11);
  EXPECT_EQ(second, 1);
}

TEST_F(DirectingFixture, PauseResumeAndResumeFromTheQueue) {
  VTestHandle<VDirectingOfEntityComponent> c = Prop();
  QV_SKIP_IF_TAKEN(c);
  c->PlayDirect("B_Run", 1);
  Frames(2);
  QV_SKIP_IF_TAKEN(c);
  c->Pause();
  const float t = c->GetAnimControl()->GetCurrentSequenceTime();
  Frames(5);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_FLOAT_EQ(c->GetAnimControl()->GetCurrentSequenceTime(), t);
  c->SetAnimationFlag(VANIMCTRL_LOOP);  // a host's change is undone by Resume for a single play
  c->Resume();
  EXPECT_FALSE(c->GetAnimControl()->IsPaused());
  EXPECT_EQ(c->GetAnimationFlag() & VANIMCTRL_LOOP, 0);
  Frames(1);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_GT(c->GetAnimControl()->GetCurrentSequenceTime(), t);  // went on, not from the start
  Frames(10);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_TRUE(c->GetCurrentAnim().IsEmpty());
  // Nothing playing: Resume takes the queue's front (a request queued while playing).
  c->PlayDirect("B_Run", 1);
  c->PlayEx("B_Stand", 1, nullptr);
  c->Pause();
  c->MessageFunction(VDirectingOfEntityComponent::MSG_ANIM_EVENT, 4, (intptr_t)c->GetAnimControl());  // numbered end event
  EXPECT_STREQ(c->GetCurrentAnim(), "B_Stand");
  // Without a control nothing reports playing.
  VDirectingOfEntityComponent loose;
  EXPECT_EQ(loose.GetAnimationFlag(), 0);
  EXPECT_TRUE(loose.IsPlayComplete());
  loose.Resume();
  loose.PlayEvent(0);
}

TEST_F(DirectingFixture, PlayEventOutsideTheRangeDoesNothing) {
  VTestHandle<VDirectingOfEntityComponent> c = Prop();
  QV_SKIP_IF_TAKEN(c);
  HubRecorder sounds(QuenvarelCallbacks::Callbacks.OnFmodEventPlay);
  for (int i = 0; i < 5; ++i) c->GetDirectingInfo(i).strSoundEvent = "Props/Bell";
  c->PlayEvent(5);
  QV_SKIP_IF_TAKEN(c);
  c->PlayEvent(-1);
  EXPECT_EQ(sounds.m_iCount, 0);
  c->PlayEvent(4);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(sounds.m_iCount, 1);
}

// Outside the editor the host plays the sound (hub member 8) at the owner; hub member 28 tells rigid bodies and alpha checks.
TEST_F(DirectingFixture, PlayEventAsksTheHost) {
  VTestHandle<VDirectingOfEntityComponent> c = Prop(hkvVec3(10, 20, 30));
  QV_SKIP_IF_TAKEN(c);
  HubRecorder sounds(QuenvarelCallbacks::Callbacks.OnFmodEventPlay);
  HubRecorder directing(QuenvarelCallbacks::Callbacks.OnDirectingOfEntity);
  c->m_strSoundProject = "Sounds/Props";
  c->GetDirectingInfo(0).strAnimName = "B_Stand";
  c->GetDirectingInfo(0).strSoundEvent = "Props/Bell";
  c->PlayEvent(0);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_STREQ(c->GetCurrentAnim(), "B_Stand");
  ASSERT_EQ(sounds.m_Events, std::vector<std::string>{"Props/Bell"});
  EXPECT_EQ(sounds.m_Projects[0], "Sounds/Props");
  EXPECT_EQ(sounds.m_vLastPosition, hkvVec3(10, 20, 30));
  EXPECT_EQ(sounds.m_pLastComponent, c);
  EXPECT_EQ(directing.m_iCount, 0);  // no rigid body, no alpha check
  c->m_bCheckAlphaObject = TRUE;
  c->PlayEvent(0);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(directing.m_iCount, 1);
  EXPECT_EQ(directing.m_iCheckAlpha, 1);
  EXPECT_EQ(directing.m_iHasRigidBody, 0);
  c->m_bCheckAlphaObject = FALSE;
  m_Prop->AddComponent(VSmartPtr<vHavokRigidBody>(new vHavokRigidBody()));
  c->PlayEvent(0);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(directing.m_iCount, 2);
  EXPECT_EQ(directing.m_iCheckAlpha, 0);
  EXPECT_EQ(directing.m_iHasRigidBody, 1);
  EXPECT_EQ(directing.m_pLastObject, m_Prop);
}

// A particle with delay 0.5 s and life 2 s appears after 0.5 s with the info's rotation and is finished 2 s later.
TEST_F(DirectingFixture, DelayedParticleAndItsLife) {
  VTestHandle<VDirectingOfEntityComponent> c = Prop(hkvVec3(1, 2, 3));
  QV_SKIP_IF_TAKEN(c);
  VDirectingInfo_t& info = c->GetDirectingInfo(2);
  info.strParticleFile = "particles\\Forever.xml";
  info.fParticleDelayTime = 0.5f;
  info.fParticleLifeTime = 2.0f;
  info.fParticleRot = 45.0f;
  info.fParticleScale = 2.0f;
  info.vParticleOffset = hkvVec3(0, 0, 10);
  c->PlayEvent(2);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(c->GetPendingParticleIndex(), 2);
  Frames(4);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(c->GetParticleEffect(), nullptr);
  Frames(2);
  QV_SKIP_IF_TAKEN(c);
  VisParticleEffect_cl* effect = c->GetParticleEffect();
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->GetPosition(), hkvVec3(1, 2, 13));
  EXPECT_FLOAT_EQ(effect->GetOrientation().x, 45.0f);
  EXPECT_FLOAT_EQ(effect->GetScaling(), 2.0f);
  EXPECT_FALSE(effect->GetRemoveWhenFinished());
  VisParticleEffectPtr held = effect;
  Frames(18);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(c->GetParticleEffect(), effect);
  Frames(3);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(c->GetParticleEffect(), nullptr);
  EXPECT_TRUE(held->GetRemoveWhenFinished());
  // Life 0: plays once and removes itself.
  info.fParticleDelayTime = 0.0f;
  info.fParticleLifeTime = 0.0f;
  c->PlayEvent(2);
  QV_SKIP_IF_TAKEN(c);
  ASSERT_NE(c->GetParticleEffect(), nullptr);
  EXPECT_TRUE(c->GetParticleEffect()->GetRemoveWhenFinished());
  // A missing file shows nothing.
  info.strParticleFile = "particles\\Missing.xml";
  c->PlayEvent(2);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(c->GetParticleEffect(), nullptr);
}

// A looping sound of the previous directing is stopped by the next PlayEvent; a one-shot continues.
TEST_F(DirectingFixture, SoundStopRule) {
  Vision::Editor.SetInEditor(true);
  VTestHandle<VDirectingOfEntityComponent> c = Prop();
  QV_SKIP_IF_TAKEN(c);
  c->m_strSoundProject = "sounds/Directing";
  c->GetDirectingInfo(0).strSoundEvent = "Props/Machine";
  c->GetDirectingInfo(1).strSoundEvent = "Props/Bell";
  c->PlayEvent(0);  // in the editor the component plays the event itself
  VFmodEventPtr machine = c->GetSoundEvent();
  ASSERT_NE(machine, nullptr);
  EXPECT_TRUE(machine->IsPlaying());
  EXPECT_STREQ(machine->GetName(), "Props/Machine");
  // The editor plays it at full program volume and not muted.
  EXPECT_FLOAT_EQ(machine->GetProgramVolume(), 1.0f);
  EXPECT_FALSE(machine->IsMuted());
  Frames(3);
  QV_SKIP_IF_TAKEN(c);
  c->PlayEvent(1);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_FALSE(machine->IsPlaying());
  VFmodEventPtr bell = c->GetSoundEvent();
  ASSERT_NE(bell, nullptr);
  Frames(3);
  QV_SKIP_IF_TAKEN(c);
  c->PlayEvent(1);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_TRUE(bell->IsPlaying());
  // A host's event: recorded with its owner, forgotten by the stop.
  VFmodEventPtr given = VFmodManager::GlobalManager().CreateEvent("sounds/Directing", "Props/Machine");
  given->Start();
  c->SetSoundEvent(given);
  EXPECT_EQ(given->GetOwnerObject(), c);
  c->SetSoundStop();
  EXPECT_FALSE(given->IsPlaying());
  EXPECT_EQ(c->GetSoundEvent(), nullptr);
}

// A prop without a skeletal sequence of the name plays its vertex animation: the
// same end event, the same completion, the same pause, resume and flags.
TEST_F(DirectingFixture, APropWithoutTheSkeletalSequencePlaysItsVertexAnimation) {
  VTestHandle<VisBaseEntity_cl> spark = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), "Particles\\Mesh\\Spark.model");
  ASSERT_NE(spark, nullptr);
  VTestHandle<VDirectingOfEntityComponent> c = new VDirectingOfEntityComponent();
  ASSERT_TRUE(spark->AddComponent(c));
  std::vector<std::string> done;
  c->PlayEx("Pulse", 1, [&done] { done.push_back("pulse"); });
  c->PlayEx("Spark", 1, [&done] { done.push_back("spark"); });
  EXPECT_EQ(c->GetAnimControl(), nullptr);
  // Held (a reference of the test's) across the frames: the host's code there may let go of it.
  const VTestHandle<VisVertexAnimControl_cl> pulse = c->GetVertexAnimControl();
  ASSERT_NE(pulse.Get(), nullptr);
  ASSERT_NE(pulse->GetAnimSequence(), nullptr);
  EXPECT_STREQ(pulse->GetAnimSequence()->GetName(), "Pulse");
  EXPECT_EQ(pulse->GetAnimSequence()->GetType(), VIS_MODELANIM_VERTEX);
  ASSERT_NE(spark->GetAnimConfig(), nullptr);
  ASSERT_NE(spark->GetAnimConfig()->GetVertexAnimDeformer(), nullptr);
  EXPECT_EQ(spark->GetAnimConfig()->GetVertexAnimDeformer()->GetVertexAnimControl(0), pulse.Get());
  const int endEvent = Vision::Animations.RegisterEvent("DE_EndEvent");
  EXPECT_TRUE(pulse->GetEventList()->HasEvent(endEvent));
  EXPECT_TRUE(pulse->HasEventListener(c));
  EXPECT_EQ(c->GetAnimationFlag() & VANIMCTRL_LOOP, 0);
  EXPECT_TRUE(c->IsPlaying());
  EXPECT_STREQ(c->GetCurrentAnim(), "Pulse");
  // Paused, the vertex animation stands; resumed, it goes on.
  Frames(3);
  QV_SKIP_IF_TAKEN(c, spark);
  c->Pause();
  const float t = pulse->GetCurrentSequenceTime();
  EXPECT_GT(t, 0.0f);
  Frames(5);
  QV_SKIP_IF_TAKEN(c, spark);
  EXPECT_FLOAT_EQ(pulse->GetCurrentSequenceTime(), t);
  c->Resume();
  EXPECT_FALSE(pulse->IsPaused());
  Frames(6);  // 0.9 s of the 1 s sequence
  QV_SKIP_IF_TAKEN(c, spark);
  EXPECT_TRUE(done.empty());
  Frames(2);
  QV_SKIP_IF_TAKEN(c, spark);
  ASSERT_EQ(done, std::vector<std::string>{"pulse"});
  // The queue went on to the skeletal sequence of the model.
  EXPECT_STREQ(c->GetCurrentAnim(), "Spark");
  EXPECT_EQ(c->GetVertexAnimControl(), nullptr);
  ASSERT_NE(c->GetAnimControl(), nullptr);
  Frames(6);
  QV_SKIP_IF_TAKEN(c, spark);
  EXPECT_EQ(done, (std::vector<std::string>{"pulse", "spark"}));
  // A count of 3 loops the vertex animation and completes at its third end.
  int calls = 0;
  c->PlayDirectEx("Pulse", 3, true, [&calls] { ++calls; });
  ASSERT_NE(c->GetVertexAnimControl(), nullptr);
  EXPECT_EQ(c->GetAnimationFlag() & VANIMCTRL_LOOP, VANIMCTRL_LOOP);
  Frames(29);
  QV_SKIP_IF_TAKEN(c, spark);
  EXPECT_EQ(calls, 0);
  Frames(2);
  QV_SKIP_IF_TAKEN(c, spark);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(c->GetCurrentAnim().IsEmpty());
  // A vertex sequence without length (a morph target) and an unknown name play nothing.
  for (const char* name : {"Bulge", "Nothing"}) {
    int dropped = 0;
    c->PlayDirectEx(name, 1, true, [&dropped] { ++dropped; });
    EXPECT_TRUE(c->GetCurrentAnim().IsEmpty()) << name;
    Frames(12);
    QV_SKIP_IF_TAKEN(spark);
    EXPECT_EQ(dropped, 0) << name;
  }
  // The owner goes: nothing of its controls is kept.
  spark->Remove();
  Frames(1);
}

// With the host reporting layer 5 and filter 0x1F the entity is hidden, its rigid body
// deactivated and PlayEvent does nothing; -1 and other negative layers change nothing.
TEST_F(DirectingFixture, BatchLayerFilter) {
  VTestHandle<VDirectingOfEntityComponent> c = Prop();
  QV_SKIP_IF_TAKEN(c);
  const VSmartPtr<vHavokRigidBody> body = new vHavokRigidBody();  // held while the test uses it
  m_Prop->AddComponent(body);
  c->m_iBatchLayerFilter = 0x1F;
  c->GetDirectingInfo(0).strSoundEvent = "Props/Bell";
  HubRecorder sounds(QuenvarelCallbacks::Callbacks.OnFmodEventPlay);
  auto report = [](int layer) {
    VBatchLayerDataObject_cl data(&QuenvarelCallbacks::Callbacks.OnBatchLayer, layer);
    QuenvarelCallbacks::Callbacks.OnBatchLayer.TriggerCallbacks(&data);
  };
  for (int layer : {-1, -3, -32}) {
    report(layer);
    QV_SKIP_IF_TAKEN(c);
    EXPECT_TRUE(c->IsEnabled()) << layer;
  }
  report(5);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(VDirectingOfEntityComponentManager::GlobalManager().GetCurrentBatchLayer(), 5);
  EXPECT_FALSE(c->IsEnabled());
  EXPECT_EQ(m_Prop->GetVisibleBitmask(), 0u);
  EXPECT_FALSE(body->IsActive());
  c->PlayEvent(0);
  QV_SKIP_IF_TAKEN(c);
  c->PlayDirect("B_Stand", 1);
  EXPECT_EQ(sounds.m_iCount, 0);
  EXPECT_TRUE(c->GetCurrentAnim().IsEmpty());
  report(-1);
  EXPECT_FALSE(c->IsEnabled());
  report(36);  // bit 4
  EXPECT_TRUE(c->IsEnabled());
  EXPECT_EQ(m_Prop->GetVisibleBitmask(), 0u);  // not shown again
  // In the editor the filter never applies.
  Vision::Editor.SetInEditor(true);
  report(5);
  EXPECT_TRUE(c->IsEnabled());
}

// A component detached with its alpha check tells the host; a character owner gets the directed flag.
TEST_F(DirectingFixture, OwnerChanges) {
  VTestHandle<VDirectingOfEntityComponent> c = Prop();
  QV_SKIP_IF_TAKEN(c);
  VSmartPtr<VDirectingOfEntityComponent> keep = c;
  EXPECT_EQ(VDirectingOfEntityComponentManager::GlobalManager().GetCount(), 1);
  HubRecorder changed(QuenvarelCallbacks::Callbacks.OnDirectingOwnerChanged);
  c->m_bCheckAlphaObject = TRUE;
  m_Prop->RemoveComponent(c);
  EXPECT_EQ(changed.m_iCount, 1);
  EXPECT_EQ(changed.m_pLastObject, m_Prop);
  EXPECT_EQ(VDirectingOfEntityComponentManager::GlobalManager().GetCount(), 0);
  VString error;
  VisObject3D_cl notAnEntity;
  EXPECT_FALSE(c->CanAttachToObject(&notAnEntity, error));
  EXPECT_STREQ(error, "Component can only be added to instances of VisBaseEntity_cl or derived classes.");
}

namespace {
std::vector<uint8_t> Save(VDirectingOfEntityComponent& c) {
  VArchive ar;
  ar.OpenForWriting();
  c.Serialize(ar);
  std::vector<uint8_t> bytes = ar.GetBuffer();
  ar.Close();
  return bytes;
}
bool Load(VDirectingOfEntityComponent& c, const std::vector<uint8_t>& bytes) {
  VArchive ar;
  ar.OpenForReading(bytes.data(), bytes.size());
  c.Serialize(ar);
  return !ar.IsInErrorState();
}
// An archive of an older version: info fields as that version stores them.
std::vector<uint8_t> OldArchive(char version) {
  VArchive ar;
  ar.OpenForWriting();
  ar << version;
  for (int i = 0; i < 5; ++i) {
    ar << VString("Anim") << VString("") << VString("fx.xml") << 1.0f << 2.0f << 3.0f << 4.0f << 5.0f;
    if (version > 2) ar << 6.0f;
    if (version > 1) ar << 7.0f;
  }
  ar << VString("Proj") << (uint32_t)0x3u;
  if (version > 3) ar << (int32_t)1;
  std::vector<uint8_t> bytes = ar.GetBuffer();
  ar.Close();
  return bytes;
}
}  // namespace

TEST_F(DirectingFixture, ArchiveRoundTripAndVersions) {
  VDirectingOfEntityComponent a;
  a.m_strSoundProject = "Sounds/DR_Project";
  a.m_iBatchLayerFilter = 0x12345678u;
  a.m_bCheckAlphaObject = TRUE;
  a.GetDirectingInfo(3).strAnimName = "Open";
  a.GetDirectingInfo(3).vParticleOffset = hkvVec3(1, -2, 3);
  a.GetDirectingInfo(3).fParticleRot = 90.0f;
  a.GetDirectingInfo(3).fParticleDelayTime = 0.25f;
  const std::vector<uint8_t> bytes = Save(a);
  EXPECT_EQ(bytes[0], 4);
  VDirectingOfEntityComponent b;
  ASSERT_TRUE(Load(b, bytes));
  EXPECT_STREQ(b.m_strSoundProject, "Sounds/DR_Project");
  EXPECT_EQ(b.m_iBatchLayerFilter, 0x12345678u);
  EXPECT_EQ(b.m_bCheckAlphaObject, TRUE);
  EXPECT_STREQ(b.GetDirectingInfo(3).strAnimName, "Open");
  EXPECT_EQ(b.GetDirectingInfo(3).vParticleOffset, hkvVec3(1, -2, 3));
  EXPECT_FLOAT_EQ(b.GetDirectingInfo(3).fParticleRot, 90.0f);
  EXPECT_FLOAT_EQ(b.GetDirectingInfo(3).fParticleDelayTime, 0.25f);

  // Older versions: fields they lack keep their defaults.
  struct Case {
    char version;
    float rot, delay;
    BOOL alpha;
  } cases[] = {{1, 0.0f, 0.0f, FALSE}, {2, 0.0f, 7.0f, FALSE}, {3, 6.0f, 7.0f, FALSE}, {4, 6.0f, 7.0f, TRUE}};
  for (const Case& k : cases) {
    VDirectingOfEntityComponent c;
    ASSERT_TRUE(Load(c, OldArchive(k.version))) << (int)k.version;
    EXPECT_STREQ(c.GetDirectingInfo(4).strAnimName, "Anim");
    EXPECT_EQ(c.GetDirectingInfo(4).vParticleOffset, hkvVec3(1, 2, 3));
    EXPECT_FLOAT_EQ(c.GetDirectingInfo(4).fParticleLifeTime, 4.0f);
    EXPECT_FLOAT_EQ(c.GetDirectingInfo(4).fParticleScale, 5.0f);
    EXPECT_FLOAT_EQ(c.GetDirectingInfo(4).fParticleRot, k.rot) << (int)k.version;
    EXPECT_FLOAT_EQ(c.GetDirectingInfo(4).fParticleDelayTime, k.delay) << (int)k.version;
    EXPECT_EQ(c.m_iBatchLayerFilter, 3u);
    EXPECT_EQ(c.m_bCheckAlphaObject, k.alpha);
  }
}

// A version above the known one is refused; a truncated or corrupted archive changes nothing; both are logged.
TEST_F(DirectingFixture, DamagedArchivesAreRefused) {
  std::vector<uint8_t> bytes = OldArchive(4);
  bytes[0] = 5;
  VDirectingOfEntityComponent c;
  Load(c, bytes);
  EXPECT_TRUE(LogHas("archive version 5 is not known"));
  EXPECT_TRUE(c.GetDirectingInfo(0).strAnimName.IsEmpty());
  EXPECT_EQ(c.m_iBatchLayerFilter, 0xFFFFFFFFu);
  const std::vector<uint8_t> good = OldArchive(4);
  for (size_t cut : {(size_t)1, (size_t)9, good.size() / 2, good.size() - 1}) {
    Vision::Error.ClearRecords();
    VDirectingOfEntityComponent d;
    EXPECT_FALSE(Load(d, std::vector<uint8_t>(good.begin(), good.begin() + (long)cut))) << cut;
    EXPECT_TRUE(LogHas("the archive ends inside the component")) << cut;
    EXPECT_TRUE(d.GetDirectingInfo(0).strAnimName.IsEmpty());
  }
  // A string length far beyond the data.
  std::vector<uint8_t> huge = good;
  huge[1] = huge[2] = huge[3] = huge[4] = 0xFF;
  VDirectingOfEntityComponent e;
  EXPECT_FALSE(Load(e, huge));
  EXPECT_TRUE(e.GetDirectingInfo(0).strAnimName.IsEmpty());
}

// In the editor "TestStart" plays the test info once per engine time while the scene runs.
TEST_F(DirectingFixture, EditorTestStart) {
  Vision::Editor.SetInEditor(true);
  VTestHandle<VDirectingOfEntityComponent> c = Prop();
  QV_SKIP_IF_TAKEN(c);
  c->GetDirectingInfo(1).strAnimName = "B_Run";
  c->TestIndex = 1;
  VisVariable_cl* var = VDirectingOfEntityComponent::classVDirectingOfEntityComponent.m_pVarList->Find("TestStart");
  ASSERT_NE(var, nullptr);
  c->OnVariableValueChanged(var, "True");
  EXPECT_TRUE(c->GetCurrentAnim().IsEmpty());  // the scene does not run
  Vision::Editor.SetMode(2);
  c->OnVariableValueChanged(var, "True");
  EXPECT_STREQ(c->GetCurrentAnim(), "B_Run");
  VisVariable_cl* info = VDirectingOfEntityComponent::classVDirectingOfEntityComponent.m_pVarList->Find(
      "m_arDirectingInfos[4].fParticleRot");
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->GetDisplayName(), "Particle Rot_4");
  EXPECT_STREQ(info->GetCategory(), "Directing Info 04.");
}
