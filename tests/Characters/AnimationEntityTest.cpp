#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <type_traits>

#include "Characters/VAnimationEntity_cl.h"
#include "Characters/VisXmlSequenceSetManager_cl.h"
#include "CharacterTestLog.h"
#include "Support/TempDir.h"
#include "Support/TestHandle.h"
#include "Support/TestSupport.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VTransitionManager.h"
#include "Vision/Animation/VTransitionTable.h"
#include "Vision/Animation/VisAnimEvent_cl.h"
#include "Vision/Animation/VisAnimManager_cl.h"
#include "Vision/Animation/VTransitionStateMachine.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisAnimLayerMixerNode_cl.h"
#include "Vision/Animation/VisAnimNormalizeMixerNode_cl.h"
#include "Vision/Animation/VisAnimSequenceSetManager_cl.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Animation/VisSkeleton_cl.h"

namespace {
const char* kPlayerModel = "Character\\Player\\PC_A\\PC_A.model";
const char* kPlayerSet = "Character\\Player\\PC_A\\PC_A.anim";  // no such file: the list PC_A.xml is used
const char* kPlayerTransitions = "Character\\Player\\PC_A\\PC_A.vTransition";

// A model text with n bones in a chain.
std::string ChainModel(int n) {
  std::string s = "<model><skeleton>";
  for (int i = 0; i < n; ++i)
    s += "<bone name=\"b" + std::to_string(i) + "\"" + (i ? " parent=\"b" + std::to_string(i - 1) + "\"" : std::string()) + "/>";
  return s + "</skeleton></model>";
}
}  // namespace

// An animated entity built the way a character is: an engine entity with the
// animation entity beside it. With the property "Animated=1" it sets itself up
// at init from the player's list and transition table (object type from
// "ObjectType", 1 by default). It looks at its target while m_bLookAt is set
// and turns back while m_bRestore is set, every think; it records the
// animation events it receives as messages.
class AnimTestEntity : public VisBaseEntity_cl, public VAnimationEntity_cl {
 public:
  struct Received {
    unsigned int frame;
    int id;
    std::string name;
    float time;
  };
  void InitFunction() override {
    const char* animated = GetEntityProperty("Animated");
    if (!animated || strcmp(animated, "1") != 0) return;
    const char* type = GetEntityProperty("ObjectType");
    m_iSetup = SetupAnim(kPlayerSet, kPlayerTransitions, this);
    SetupAnimInput(type ? (unsigned char)atoi(type) : 1, this, 255);
    ReadAnimationXMLDatas("Character\\Player\\PC_A\\PC_A.xml");
    RegisterAnimationListXML(0);
  }
  void ThinkFunction() override {
    float dt = Vision::GetTimer()->GetTimeDifference();
    if (m_bLookAt) m_iLookResult = UpdateLookatHeadRotation(this, dt);
    if (m_bLookArm) UpdateLookatArmRotation(this, dt);
    if (m_bRestore) RestoreLookatHeadRotation(this, dt);
  }
  void MessageFunction(int id, intptr_t a, intptr_t b) override {
    if (id != VIS_MSG_EVENT) return;
    // The text through the event-string table, the time from the sending control's events.
    const auto* control = reinterpret_cast<const VisSkeletalAnimControl_cl*>(b);
    const char* text = Vision::Animations.GetEventString((int)a);
    float time = -1.0f;
    for (int i = 0; i < control->GetEventList()->GetEventCount(); ++i)
      if (control->GetEventList()->GetEvent(i).iEventID == (int)a) time = control->GetEventList()->GetEvent(i).fTimeValue;
    m_Events.push_back({Vision::FrameDriver.GetFrameCount(), (int)a, VisAnimManager_cl::IsStringEvent((int)a) && text ? text : "", time});
  }
  int GetLookAtPosition(hkvVec3& t) override {
    t = m_vTarget;
    return m_bHasTarget ? 1 : 0;
  }
  int m_iSetup = -1;
  bool m_bLookAt = false, m_bLookArm = false, m_bRestore = false, m_bHasTarget = true;
  int m_iLookResult = -1;
  hkvVec3 m_vTarget;
  std::vector<Received> m_Events;
  V_DECLARE_DYNCREATE(AnimTestEntity)
};
V_IMPLEMENT_DYNCREATE(AnimTestEntity, VisBaseEntity_cl, &Vision::GetEngineModule())

namespace {
class AnimEntity : public ::testing::Test {
 protected:
  void SetUp() override {
    VisAnimFileIO::AddDataRoot(SampleDataPath("").c_str());
    VisAnimFileIO::AddDataRoot(TestDataPath("anim").c_str());
    ASSERT_TRUE(Vision::Init());
    ClearLog();
  }
  void TearDown() override {
    // However the test ended (early, once its entity went), the engine is left as found.
    VisAnimConfig_cl::SetThreadManagerProcessorCount(0);
    Vision::DeInit();
    // The animation lists the entities read go as the plug-in's shut-down lets them go.
    VisXmlSequenceSetManager_cl::GlobalManager().PurgeUnusedResources();
    VisAnimFileIO::ClearDataRoots();
  }
  // The player's model, held: what loads or makes entities calls out, and a purge there
  // frees a model that only its manager holds.
  VSmartPtr<VDynamicMesh> Player() { return VDynamicMesh::LoadDynamicMesh(kPlayerModel); }
  // A player entity set up at its init, the way a character does it.
  AnimTestEntity* Create(const hkvVec3& pos = hkvVec3(0, 0, 0), const char* props = "Animated=1") {
    auto* e = static_cast<AnimTestEntity*>(Vision::Game.CreateEntity("AnimTestEntity", pos, kPlayerModel, props));
    EXPECT_NE(e, nullptr);
    if (e && strstr(props, "Animated=1")) {
      EXPECT_EQ(e->m_iSetup, 1);
    }
    return e;
  }
  // An entity without a set-up, on a mesh object (held by the caller across the creation).
  AnimTestEntity* CreateOn(const VSmartPtr<VDynamicMesh>& mesh) {
    auto* e = static_cast<AnimTestEntity*>(Vision::Game.CreateEntity("AnimTestEntity", hkvVec3(0, 0, 0)));
    e->SetMesh(mesh);
    return e;
  }
  static void Frames(int n, float dt) {
    for (int i = 0; i < n; ++i) Vision::RunFrame(dt);
  }
};
}  // namespace

TEST_F(AnimEntity, FullSetUpFromThePlayerList) {
  AnimTestEntity* e = Create();
  VisAnimSequenceSet_cl* set = e->GetSequenceSet();
  ASSERT_NE(set, nullptr);
  EXPECT_STREQ(set->GetFilename(), "Character\\Player\\PC_A\\PC_A.xml");
  EXPECT_EQ(set->GetSequenceCount(), 8);
  EXPECT_STREQ(set->GetSequence(0)->GetName(), "B_Stand");
  // The entity has the mesh of its model file, the config and the skinning flag.
  ASSERT_EQ(e->GetMesh(), Player().GetPtr());
  EXPECT_TRUE(Player()->ContainsSequenceSet(set));
  ASSERT_NE(e->VisBaseEntity_cl::GetAnimConfig(), nullptr);
  EXPECT_EQ(e->VisBaseEntity_cl::GetAnimConfig(), e->GetSkeletalConfig());
  EXPECT_EQ(e->VisBaseEntity_cl::GetAnimConfig()->GetFinalResult(), e->GetFinalResult());
  EXPECT_TRUE(e->GetHardwareSkinning());
  EXPECT_TRUE(e->UsesHardwareSkinning());
  EXPECT_EQ(e->GetSkeletalConfig()->GetSkinningMode(), VIS_SKINNINGMODE_HARDWARE);
  EXPECT_EQ(e->GetSkeletalConfig()->GetFlags() & VIS_ANIMCONFIG_MULTITHREADED_UPDATE, 0u);
  // The state machine is a component of the entity; the entity listens to its controls.
  ASSERT_NE(e->GetStateMachine(), nullptr);
  EXPECT_EQ(e->GetComponentOfType<VTransitionStateMachine>(), e->GetStateMachine());
  EXPECT_EQ(e->GetStateMachine()->GetOwner(), e);
  EXPECT_TRUE(e->GetStateMachine()->GetActiveControl()->HasEventListener(e));
  EXPECT_TRUE(e->GetUpperControl(0)->HasEventListener(e));
  EXPECT_TRUE(e->GetPitchControl(1)->HasEventListener(e));
  EXPECT_EQ(e->GetTransitionTable(), e->GetStateMachine()->GetTransitionTable());
  EXPECT_EQ(e->GetEndOfAnimationType("A_Attack01"), 2);
  EXPECT_EQ(e->GetEndOfAnimationType("Nope"), 1);
  EXPECT_EQ(e->GetAnimBlendingType("A_Attack01"), 3);
  EXPECT_EQ(e->GetAnimBlendingType("B_Stand"), 0);
  EXPECT_FALSE(LogContains("Too many bones"));
  // A second entity finds the set already registered.
  AnimTestEntity* other = Create();
  EXPECT_EQ(other->GetSequenceSet(), set);
  EXPECT_NE(other->GetStateMachine(), e->GetStateMachine());
}

TEST_F(AnimEntity, SettingUpAgainReplacesTheStateMachineOnTheEntity) {
  AnimTestEntity* e = Create();
  VSmartPtr<VTransitionStateMachine> old = e->GetStateMachine();
  VisSkeletalAnimControl_cl* oldControl = old->GetActiveControl();
  ASSERT_EQ(e->SetupAnim(kPlayerSet, kPlayerTransitions, e), 1);
  EXPECT_NE(e->GetStateMachine(), old.GetPtr());
  EXPECT_EQ(e->GetComponentCount(), 1);
  EXPECT_EQ(old->GetOwner(), nullptr);
  EXPECT_FALSE(oldControl->HasEventListener(e));
  // Releasing the resources takes the state machine off the entity too.
  VSmartPtr<VTransitionStateMachine> now = e->GetStateMachine();
  e->ReleaseResource();
  EXPECT_EQ(e->GetComponentCount(), 0);
  EXPECT_EQ(e->GetStateMachine(), nullptr);
  EXPECT_EQ(now->GetOwner(), nullptr);
  EXPECT_FALSE(now->GetActiveControl()->HasEventListener(e));
  // Only entities take a state machine.
  VSmartPtr<VTransitionStateMachine> sm = new VTransitionStateMachine();
  VSmartPtr<VTransitionStateMachine> inner = new VTransitionStateMachine();
  EXPECT_FALSE(sm->AddComponent(inner));
  EXPECT_EQ(inner->GetOwner(), nullptr);
}

TEST_F(AnimEntity, AStateMachineCanGiveTheEntityItsConfig) {
  AnimTestEntity* e = Create(hkvVec3(0, 0, 0), "");
  ASSERT_EQ(e->VisBaseEntity_cl::GetAnimConfig(), nullptr);
  // Held: the frames below may purge what nobody holds.
  const VTestHandle<VTransitionTable> table = VTransitionManager::GlobalManager().LoadTransitionTable(Player(), kPlayerTransitions);
  ASSERT_NE(table.Get(), nullptr);
  VSmartPtr<VTransitionStateMachine> sm = new VTransitionStateMachine();
  ASSERT_TRUE(sm->Init(e, table, true));
  ASSERT_NE(e->VisBaseEntity_cl::GetAnimConfig(), nullptr);
  EXPECT_EQ(e->VisBaseEntity_cl::GetAnimConfig()->GetFinalResult()->GetSkeletalAnimInput(), sm->GetTransitionMixer());
  ASSERT_TRUE(e->AddComponent(sm));
  VisAnimSequenceSet_cl* stand = VisAnimSequenceSetManager_cl::GlobalManager().LoadAnimSequenceSet("Character\\Player\\Common\\Anim\\B_Stand.anim");
  ASSERT_NE(stand, nullptr);
  ASSERT_TRUE(sm->SetState(static_cast<VisSkeletalAnimSequence_cl*>(stand->GetSequence("B_Stand"))));
  Frames(2, 0.25f);
  ASSERT_NE(sm->GetActiveControl(), nullptr);
  EXPECT_FLOAT_EQ(sm->GetActiveControl()->GetCurrentSequenceTime(), 0.5f);
  // Without a mesh there is nothing to build on.
  auto* bare = static_cast<AnimTestEntity*>(Vision::Game.CreateEntity("AnimTestEntity", hkvVec3(0, 0, 0)));
  VSmartPtr<VTransitionStateMachine> none = new VTransitionStateMachine();
  EXPECT_FALSE(none->Init(bare, table, true));
}

TEST_F(AnimEntity, ProcessorsMarkTheConfigForMultithreadedUpdate) {
  VisAnimConfig_cl::SetThreadManagerProcessorCount(4);
  AnimTestEntity* e = CreateOn(Player());
  ASSERT_EQ(e->SetupAnim(e), 1);
  EXPECT_EQ(e->GetSkeletalConfig()->GetFlags() & VIS_ANIMCONFIG_MULTITHREADED_UPDATE, VIS_ANIMCONFIG_MULTITHREADED_UPDATE);
  e->GetSkeletalConfig()->SetMultithreadedUpdateState(3);
  e->RefreshAnimationMultiThread();
  EXPECT_EQ(e->GetSkeletalConfig()->GetMultithreadedUpdateState(), 0);
  VisAnimConfig_cl::SetThreadManagerProcessorCount(0);
}

TEST_F(AnimEntity, SkinningModeByBoneCount) {
  struct {
    int bones;
    VisSkinningMode_e mode;
    bool logged;
  } cases[] = {{1, VIS_SKINNINGMODE_HARDWARE, false}, {61, VIS_SKINNINGMODE_HARDWARE, false}, {62, VIS_SKINNINGMODE_SOFTWARE, true},
               {100, VIS_SKINNINGMODE_SOFTWARE, true}};
  for (auto& c : cases) {
    ClearLog();
    VSmartPtr<VDynamicMesh> mesh = new VDynamicMesh("\\Character\\Monster\\Big.model");
    ASSERT_TRUE(mesh->LoadFromText(ChainModel(c.bones)));
    AnimTestEntity* e = CreateOn(mesh);
    e->SetHardwareSkinning(c.mode != VIS_SKINNINGMODE_HARDWARE);  // the set-up decides
    ASSERT_EQ(e->SetupAnim(e), 1);
    EXPECT_EQ(e->GetSkeletalConfig()->GetSkinningMode(), c.mode) << c.bones;
    EXPECT_EQ(e->VisBaseEntity_cl::GetAnimConfig(), e->GetSkeletalConfig());
    EXPECT_EQ(e->GetHardwareSkinning() != FALSE, c.mode == VIS_SKINNINGMODE_HARDWARE) << c.bones;
    EXPECT_EQ(e->UsesHardwareSkinning(), c.mode == VIS_SKINNINGMODE_HARDWARE);
    EXPECT_EQ(LogContains("LOGLV 0 : ") && LogContains("Too many bones(Character\\Monster\\Big.model)"), c.logged) << c.bones;
    EXPECT_EQ(LogCount("Too many bones"), c.logged ? 1 : 0);
  }
  // No entity, no mesh, or a mesh without a skeleton: nothing.
  AnimTestEntity* e = CreateOn(nullptr);
  EXPECT_EQ(e->SetupAnim(e), 0);
  VSmartPtr<VDynamicMesh> noSkeleton = new VDynamicMesh("x");
  e->SetMesh(noSkeleton);
  EXPECT_EQ(e->SetupAnim(e), 0);
  EXPECT_EQ(e->SetupAnim(nullptr), 0);
  EXPECT_EQ(e->VisBaseEntity_cl::GetAnimConfig(), nullptr);
}

TEST_F(AnimEntity, SetUpFailsCleanlyWhenAListedSequenceIsMissing) {
  AnimTestEntity* e = Create(hkvVec3(0, 0, 0), "");
  EXPECT_EQ(e->SetupAnim("list_missing.anim", kPlayerTransitions, e), 0);
  // No empty set is left under that name, and the next try fails the same way.
  EXPECT_EQ(VisAnimSequenceSetManager_cl::GlobalManager().FindSequenceSet("list_missing.xml"), nullptr);
  EXPECT_EQ(e->SetupAnim("list_missing.anim", kPlayerTransitions, e), 0);
  EXPECT_EQ(e->SetupAnim("nolist.anim", kPlayerTransitions, e), 0);
  EXPECT_EQ(e->SetupAnim(kPlayerSet, "Missing.vTransition", e), 0);
  EXPECT_EQ(e->SetupAnim(nullptr, kPlayerTransitions, e), 0);
  EXPECT_EQ(e->SetupAnim(kPlayerSet, kPlayerTransitions, nullptr), 0);
  EXPECT_EQ(e->GetComponentCount(), 0);
}

TEST_F(AnimEntity, KeysAndFirstDynamicLoading) {
  VTestHandle<AnimTestEntity> e = Create();
  EXPECT_EQ(e->GetAnimIndex(3, 7, 1), 3107u);
  EXPECT_EQ(e->GetAnimIndex(3, 7, 0), 3007u);
  EXPECT_EQ(VAnimationEntity_cl::AnimKeyToMotion(3107), 3);
  e->SetFirstDynamicLoading(true);
  struct {
    short type;
    uint32_t key;
    short requested;
  } cases[] = {{3, 1000, 3}, {5, 5000, -1}, {1, 1000, -1}, {9, 9000, -1}, {10, 10000, -1}, {11, 11000, -1}, {2, 1000, 2}, {48, 1000, 48}};
  for (auto& c : cases) {
    EXPECT_EQ(e->GetAnimIndex(c.type, 7, 1), c.key) << c.type;
    EXPECT_EQ(e->GetRequestedType(), c.requested) << c.type;
  }
  // While first dynamic loading is on, every other type registers under 1000:
  // the last registration wins (with the reinsert line) and plays on the entity.
  ASSERT_EQ(e->RegisterAnimInfo(3, 1, "B_Run", 0), 1);
  ClearLog();
  ASSERT_EQ(e->RegisterAnimInfo(4, 2, "A_Attack01", 1), 1);
  EXPECT_TRUE(LogContains("VAnimationEntity_cl : RegisterAnimInfo (A_Attack01) - reinsert"));
  EXPECT_STREQ(e->GetAnimName(1000), "A_Attack01");
  ASSERT_EQ(e->RegisterAnimInfo(5, 9, "B_Stand", 0), 1);
  EXPECT_EQ(e->GetAnimIndex(VString("B_Stand")), 5000u);
  e->ChangeAnimation(e, e->GetAnimName(1000), 1);
  Vision::RunFrame(0.1f);
  QV_SKIP_IF_TAKEN(e);
  EXPECT_STREQ(e->GetStateMachine()->GetActiveControl()->GetAnimSequence()->GetName(), "A_Attack01");
  // Off again: keys are type x 1000 + number (+100 for the alternative form).
  e->SetFirstDynamicLoading(false);
  ASSERT_EQ(e->RegisterAnimInfo(3, 7, "B_Walk", 1), 0);  // not in the set and not allowed missing
  e->SetAllowMissingSequence(true);
  ASSERT_EQ(e->RegisterAnimInfo(3, 7, "B_Walk", 1), 1);
  EXPECT_EQ(e->GetAnimIndex(VString("B_Walk")), 3107u);
  EXPECT_EQ(e->GetAnimSeq(3, 7, 1), nullptr);
}

TEST_F(AnimEntity, FixedLoopKeys) {
  struct {
    uint32_t key;
    int expect;
  } cases[] = {{19002, 1}, {4055, 1}, {19003, 0}, {2000, 0}, {1000, 1}, {10999, 1}, {18106, 1}, {21002, 1}, {22002, 0}, {17002, 0}};
  for (auto& c : cases) EXPECT_EQ(VAnimationEntity_cl::IsFixedLoopAnim(c.key), c.expect) << c.key;
}

TEST_F(AnimEntity, ListEntriesWithoutKeysGetKeysFrom49000) {
  VAnimationEntity_cl e;
  e.SetSequenceSet(VisAnimSequenceSetManager_cl::GlobalManager().LoadAnimSequenceSet("Run.anim"));
  ASSERT_TRUE(e.ReadAnimationXMLDatas("list3.xml"));
  ASSERT_EQ(e.GetAnimationList().size(), 3u);
  ASSERT_EQ(e.RegisterAnimInfo(2, 1, "Run", 0), 1);  // the second entry already has a key
  EXPECT_EQ(e.RegisterAnimationListXML(0), 1);
  EXPECT_EQ(e.GetAnimIndex(VString("Stand")), 49000u);
  EXPECT_EQ(e.GetAnimIndex(VString("Run")), 2001u);
  EXPECT_EQ(e.GetAnimIndex(VString("Attack")), 50000u);
  EXPECT_STREQ(e.GetAnimName(50000), "Attack");
  EXPECT_EQ(e.GetAnimIndex(u"Attack"), 50000u);
  EXPECT_EQ(e.GetAnimIndex(VString("Nope")), VAnimationEntity_cl::INVALID_KEY);
  EXPECT_EQ(e.GetAnimName(1), nullptr);
  EXPECT_STREQ(e.GetAnimFileName("Run"), "Run.anim");
  EXPECT_EQ(e.GetAnimFileName("Nope"), nullptr);
  // Registering again changes nothing.
  e.RegisterAnimationListXML(0);
  EXPECT_EQ(e.GetAnimInfoMap().size(), 3u);
}

TEST_F(AnimEntity, TakenKeysDoNotStopTheLaterEntries) {
  VAnimationEntity_cl e;
  e.SetSequenceSet(VisAnimSequenceSetManager_cl::GlobalManager().LoadAnimSequenceSet("Run.anim"));
  e.ReadAnimationXMLDatas("list3.xml");
  ASSERT_EQ(e.RegisterAnimInfo(49, 0, "Run", 0), 1);  // takes 49000 under another name
  e.RegisterAnimationListXML(0);
  EXPECT_EQ(e.GetAnimIndex(VString("Stand")), 50000u);
  EXPECT_EQ(e.GetAnimIndex(VString("Attack")), 51000u);
}

TEST_F(AnimEntity, ReinsertKeepsBothNames) {
  VAnimationEntity_cl e;
  EXPECT_EQ(e.RegisterAnimInfo(2, 1, "Run", 0), 0);  // no sequence set
  VisAnimSequenceSet_cl* set = VisAnimSequenceSetManager_cl::GlobalManager().LoadAnimSequenceSet("Attack.anim");
  e.SetSequenceSet(set);
  EXPECT_EQ(e.RegisterAnimInfo(2, 1, "Nope", 0), 0);  // not in the set
  ASSERT_EQ(e.RegisterAnimInfo(2, 1, "Attack", 0), 1);
  ClearLog();
  ASSERT_EQ(e.RegisterAnimInfo(2, 1, "Attack_Extra", 0), 1);
  EXPECT_TRUE(LogContains("VAnimationEntity_cl : RegisterAnimInfo (Attack_Extra) - reinsert"));
  EXPECT_EQ(e.GetAnimIndex(VString("Attack")), 2001u);
  EXPECT_EQ(e.GetAnimIndex(VString("Attack_Extra")), 2001u);
  EXPECT_STREQ(e.GetAnimName(2001), "Attack_Extra");
  EXPECT_EQ(e.GetAnimSeq(2, 1, 0), set->GetSequence("Attack_Extra"));
}

TEST_F(AnimEntity, SequencesLoadOnDemandThroughTheList) {
  VAnimationEntity_cl e;
  VisAnimSequenceSet_cl* set = VisAnimSequenceSetManager_cl::GlobalManager().CreateSequenceSet("Demand.xml");
  e.SetSequenceSet(set);
  e.ReadAnimationXMLDatas("list3.xml");
  e.SetAllowMissingSequence(true);
  ASSERT_EQ(e.RegisterAnimInfo(2, 1, "Run", 0), 1);
  EXPECT_EQ(e.GetAnimSeq(VString("Run")), nullptr);  // not loaded by the name lookup
  VisAnimSequence_cl* run = e.GetAnimSeq(2001);
  ASSERT_NE(run, nullptr);
  EXPECT_STREQ(run->GetName(), "Run");
  EXPECT_EQ(run->GetOwnerSequenceSet(), set);
  EXPECT_EQ(set->GetSequenceCount(), 1);
  EXPECT_EQ(e.GetAnimSeq(2001), run);  // no second load
  EXPECT_EQ(set->GetSequenceCount(), 1);
  EXPECT_EQ(e.GetAnimSeq(9999), nullptr);
  EXPECT_FALSE(e.LoadSequence("NotListed"));
}

TEST_F(AnimEntity, CopiedMapsShareRecordsSafely) {
  auto a = std::make_unique<VAnimationEntity_cl>();
  a->SetSequenceSet(VisAnimSequenceSetManager_cl::GlobalManager().LoadAnimSequenceSet("Attack.anim"));
  a->RegisterAnimInfo(2, 1, "Attack", 0);
  a->GetBoneInfoKeyMap()[VString("Head")] = std::make_shared<tagBONE_INFO>();
  VAnimationEntity_cl b;
  b.SetAnimInfoMap(a->GetAnimInfoMap());
  b.SetAnimInfoKeyMap(a->GetAnimInfoKeyMap());
  b.SetAnimInfoStringMap(a->GetAnimInfoStringMap());
  b.SetBoneInfoKeyMap(a->GetBoneInfoKeyMap());
  a.reset();  // the first owner goes; the records stay for the second
  ASSERT_NE(b.GetAnimSeq(VString("Attack")), nullptr);
  EXPECT_STREQ(b.GetAnimSeq(VString("Attack"))->GetName(), "Attack");
  EXPECT_EQ(b.GetBoneInfoKeyMap().count(VString("Head")), 1u);
  b.SetAnimInfoMap(b.GetAnimInfoMap());  // the same map: nothing happens
  EXPECT_EQ(b.GetAnimInfoMap().size(), 1u);
}

TEST_F(AnimEntity, ChangeAnimationPlaysSwitchesOrPauses) {
  VTestHandle<AnimTestEntity> e = Create();
  ASSERT_TRUE(e);
  e->SetAnimSpeed(1.5f);
  e->ChangeAnimation(e, "B_Stand", 1);
  // Held by a handle across the frame: never taken for another control made at its address.
  const VTestHandle<VisSkeletalAnimControl_cl> c = e->GetStateMachine()->GetActiveControl();
  ASSERT_NE(c.Get(), nullptr);
  ASSERT_STREQ(c->GetAnimSequence()->GetName(), "B_Stand");
  EXPECT_FLOAT_EQ(c->GetSpeed(), 1.5f);
  Vision::RunFrame(0.5f);
  QV_SKIP_IF_TAKEN(e, c);
  EXPECT_NEAR(e->GetCurrentSequenceTime(), 0.75f, 1e-5f);
  e->ChangeAnimation(e, "b_stand", 0);  // the same sequence, any case: only play
  EXPECT_EQ(e->GetStateMachine()->GetActiveControl(), c.Get());
  EXPECT_NEAR(e->GetCurrentSequenceTime(), 0.75f, 1e-5f);
  e->ChangeAnimation(e, "B_Run", 1);  // blends over 0.25 s
  EXPECT_STREQ(e->GetStateMachine()->GetActiveControl()->GetAnimSequence()->GetName(), "B_Run");
  EXPECT_TRUE(e->GetStateMachine()->IsBlending());
  e->ChangeAnimation(e, "NoSuchAnimation", 1);
  VisSkeletalAnimControl_cl* now = e->GetStateMachine()->GetActiveControl();
  EXPECT_TRUE(now->IsPaused());
  EXPECT_FLOAT_EQ(now->GetCurrentSequenceTime(), 0.0f);
  e->AnimPlay(false);
  EXPECT_FALSE(now->IsPaused());
}

TEST_F(AnimEntity, PitchWeights) {
  AnimTestEntity& e = *Create();
  VisAnimNormalizeMixerNode_cl* p = e.GetPitchMixer();
  struct {
    float pitch, w0, w1, w2;
  } cases[] = {{-2, 0, 0, 1}, {0.25f, 0.75f, 0.25f, 0}, {0, 1, 0, 0}, {-0.5f, 0.5f, 0, 0.5f}, {3, 0, 1, 0}};
  for (auto& c : cases) {
    e.UpdatePitchBlendWeight(c.pitch);
    EXPECT_FLOAT_EQ(p->GetCurrentEaseValue(0), c.w0) << c.pitch;
    EXPECT_FLOAT_EQ(p->GetCurrentEaseValue(1), c.w1) << c.pitch;
    EXPECT_FLOAT_EQ(p->GetCurrentEaseValue(2), c.w2) << c.pitch;
  }
  // With an upper-body animation the pitch moves to the upper mixer.
  e.BlendInUpperBodyAnimation(1.0f, "U_Wave", 1, 1.0f, 0.0f);
  e.UpdatePitchBlendWeight(0.25f);
  VisAnimNormalizeMixerNode_cl* u = e.GetUpperMixer();
  EXPECT_FLOAT_EQ(u->GetCurrentEaseValue(e.GetActiveUpperInput()), 0.75f);
  EXPECT_FLOAT_EQ(u->GetCurrentEaseValue(e.GetPitchUpperInput(0)), 0.25f);
  EXPECT_FLOAT_EQ(u->GetCurrentEaseValue(e.GetPitchUpperInput(1)), 0.0f);
  EXPECT_FLOAT_EQ(p->GetCurrentEaseValue(0), 1.0f);
  EXPECT_FLOAT_EQ(p->GetCurrentEaseValue(1), 0.0f);
}

TEST_F(AnimEntity, PitchAnimationsByKeyAndName) {
  AnimTestEntity& e = *Create();
  EXPECT_EQ(e.IsPitchActive(), 0);
  EXPECT_EQ(e.SetupPitchAnimation("B_Stand", 0.5f, 1.0f), 1);  // B_Stand_H and B_Stand_L are listed
  EXPECT_EQ(e.IsPitchActive(), 1);
  EXPECT_STREQ(e.GetPitchControl(0)->GetAnimSequence()->GetName(), "B_Stand_H");
  EXPECT_STREQ(e.GetPitchControl(1)->GetAnimSequence()->GetName(), "B_Stand_L");
  EXPECT_FLOAT_EQ(e.GetPitchControl(0)->GetCurrentSequencePosition(), 0.5f);
  EXPECT_TRUE(e.GetPitchControl(0)->GetFlags() & VANIMCTRL_LOOP);
  EXPECT_EQ(e.SetupLookHeadAnimation("B_Run", 0, 1), 0);
  ClearLog();
  e.SetPitchBlendAnimation(0, 123456u, 1, 1.0f, 0.0f);
  EXPECT_TRUE(LogContains("SetPitchBlendAnimation>> Not exist animation sequence.(123456)"));
  e.SetPitchBlendAnimation(0, "Nope", 1, 1.0f, 0.0f);
  EXPECT_TRUE(LogContains("SetPitchBlendAnimation>> Not exist animation sequence.(Nope)"));
  e.ClearPitchBlendAnimation();
  EXPECT_EQ(e.IsPitchActive(), 0);
  EXPECT_STREQ(VAnimationEntity_cl::GetPitchMotionName("A", 0), "A_L");
}

TEST_F(AnimEntity, UpperBodyBlendsAlternateAndCountTime) {
  VTestHandle<AnimTestEntity> e = Create();
  VisAnimNormalizeMixerNode_cl* u = e->GetUpperMixer();
  VisAnimLayerMixerNode_cl* l = e->GetLayerMixer();
  EXPECT_EQ(e->GetActiveUpperInput(), -1);
  e->BlendInUpperBodyAnimation(1.0f, "U_Wave", 0, 2.0f, 0.0f);
  EXPECT_EQ(e->GetActiveUpperInput(), 0);
  EXPECT_NEAR(e->GetUpperRemainTime(), 0.8f, 1e-6f);
  EXPECT_TRUE(l->IsEasing(1));
  EXPECT_TRUE(u->IsEasing(0));
  EXPECT_FALSE(e->GetUpperControl(0)->GetFlags() & VANIMCTRL_LOOP);
  EXPECT_FLOAT_EQ(e->GetUpperControl(0)->GetSpeed(), 2.0f);
  Vision::RunFrame(0.1f);
  QV_SKIP_IF_TAKEN(e);
  EXPECT_FLOAT_EQ(l->GetCurrentEaseValue(1), 1.0f);
  EXPECT_FLOAT_EQ(u->GetCurrentEaseValue(0), 1.0f);

  e->BlendInUpperBodyAnimation(0.5f, "B_RuU_F", 1, 1.0f, 0.25f);
  EXPECT_EQ(e->GetActiveUpperInput(), 1);
  EXPECT_NEAR(e->GetUpperRemainTime(), 0.3f, 1e-6f);
  EXPECT_TRUE(u->IsEasing(0));  // the first control eases out
  Vision::RunFrame(0.1f);
  QV_SKIP_IF_TAKEN(e);
  EXPECT_FLOAT_EQ(u->GetCurrentEaseValue(0), 0.0f);
  EXPECT_FLOAT_EQ(u->GetCurrentEaseValue(1), 1.0f);
  EXPECT_FLOAT_EQ(e->GetUpperControl(1)->GetCurrentSequencePosition(), 0.25f + 0.1f / 0.8f);
  e->BlendInUpperBodyAnimation(0.5f, "U_Wave", 1, 1.0f, 0.0f);
  EXPECT_EQ(e->GetActiveUpperInput(), 0);  // and back

  e->BlendOutUpperBodyAnimation();
  EXPECT_EQ(e->GetActiveUpperInput(), -1);
  Vision::RunFrame(0.1f);
  QV_SKIP_IF_TAKEN(e);
  EXPECT_FLOAT_EQ(l->GetCurrentEaseValue(1), 0.0f);
  ClearLog();
  e->BlendInUpperBodyAnimation(1.0f, "NoSuch", 0, 1.0f, 0.0f);
  EXPECT_TRUE(LogContains("BlendInUpperBodyAnimation>> Not exist animation sequence.(NoSuch)"));
  EXPECT_EQ(e->GetActiveUpperInput(), -1);
}

TEST_F(AnimEntity, UpperMotionNames) {
  AnimTestEntity& e = *Create();
  unsigned char result = 0;
  EXPECT_STREQ(e.GetUpperMotionName("B_Run", 0, result), "B_RuU_F");
  EXPECT_EQ(result, 4);
  EXPECT_STREQ(e.GetUpperMotionName("B_Run", 3, result), "B_Run");  // B_RuU_B is not listed
  EXPECT_EQ(result, 1);
  EXPECT_STREQ(e.GetUpperMotionName("", 0, result), "");
  EXPECT_EQ(result, 1);
}

TEST_F(AnimEntity, DamageBlending) {
  VTestHandle<AnimTestEntity> e = Create();
  VisAnimLayerMixerNode_cl* l = e->GetLayerMixer();
  VisAnimNormalizeMixerNode_cl* u = e->GetUpperMixer();
  ASSERT_NE(e->GetDamageUpperInput(), -1);
  e->UpperDamageAnimation(0.5f, "D_Hit");
  EXPECT_FLOAT_EQ(e->GetDamageTime(), 0.5f);
  EXPECT_STREQ(e->GetDamageControl()->GetAnimSequence()->GetName(), "D_Hit");
  EXPECT_FALSE(e->GetDamageControl()->GetFlags() & VANIMCTRL_LOOP);
  Vision::RunFrame(0.01f);
  QV_SKIP_IF_TAKEN(e);
  EXPECT_FLOAT_EQ(l->GetCurrentEaseValue(2), 1.0f);
  EXPECT_FLOAT_EQ(u->GetCurrentEaseValue(e->GetDamageUpperInput()), 1.0f);
  // The neck bends with the damage animation, masked at half weight on the neck.
  Vision::RunFrame(0.19f);
  QV_SKIP_IF_TAKEN(e);
  int neck = Player()->GetSkeleton()->GetBoneIndexByName("Bip01 Neck");
  EXPECT_FALSE(e->GetFinalResult()->GetCurrentLocalSpaceResult()->GetBoneRotation(neck).isIdentity(1e-3f));
  e->UpperDamageAnimationClear();
  EXPECT_FLOAT_EQ(e->GetDamageTime(), 0.0f);
  Vision::RunFrame(0.1f);
  QV_SKIP_IF_TAKEN(e);
  EXPECT_FLOAT_EQ(u->GetCurrentEaseValue(e->GetDamageUpperInput()), 0.0f);
  EXPECT_FLOAT_EQ(l->GetCurrentEaseValue(2), 0.0f);
  e->UpperDamageAnimation(0.5f, "NoSuch");  // nothing
  EXPECT_FLOAT_EQ(e->GetDamageTime(), 0.0f);
}

TEST_F(AnimEntity, ReducedAndWeaponSetUps) {
  // Without "Bip01 Spine_Lock01": type 1 takes Spine1, other types the reduced set-up.
  const char* model =
      "<model><skeleton><bone name=\"Bip01\"/><bone name=\"Bip01 Spine1\" parent=\"Bip01\"/>"
      "<bone name=\"Bip01 Neck\" parent=\"Bip01 Spine1\"/><bone name=\"Bip01 Head\" parent=\"Bip01 Neck\"/></skeleton></model>";
  for (unsigned char type : {1, 2}) {
    VSmartPtr<VDynamicMesh> mesh = new VDynamicMesh("m.model");
    ASSERT_TRUE(mesh->LoadFromText(model));
    AnimTestEntity& e = *CreateOn(mesh);
    ASSERT_EQ(e.SetupAnim(kPlayerSet, kPlayerTransitions, &e), 1);
    e.SetupAnimInput(type, &e, 255);
    EXPECT_EQ(e.GetUpperControl(0) != nullptr, type == 1);
    EXPECT_NE(e.GetDamageControl(), nullptr);
    EXPECT_NE(e.GetPitchUpperInput(1), -1);
    EXPECT_FLOAT_EQ(e.GetLayerMixer()->GetPerBoneWeight(1, 1), type == 1 ? 0.5f : 0.5f);
    EXPECT_FLOAT_EQ(e.GetLayerMixer()->GetPerBoneWeight(1, 3), type == 1 ? 1.0f : 0.5f);
    EXPECT_FLOAT_EQ(e.GetLayerMixer()->GetPerBoneWeight(1, 0), 0.0f);
    e.BlendInUpperBodyAnimation(1.0f, "U_Wave", 0, 1, 0);
    EXPECT_EQ(e.GetActiveUpperInput(), type == 1 ? 0 : -1);
  }
  VSmartPtr<VDynamicMesh> weapon = new VDynamicMesh("w.model");
  ASSERT_TRUE(weapon->LoadFromText("<model><skeleton><bone name=\"Root\"/><bone name=\"RightWeapon_Bone06_Spin\" parent=\"Root\"/></skeleton></model>"));
  AnimTestEntity& w = *CreateOn(weapon);
  ASSERT_EQ(w.SetupAnim(kPlayerSet, kPlayerTransitions, &w), 1);
  w.SetupAnimInput(1, &w, 0);
  EXPECT_NE(w.GetUpperControl(1), nullptr);
  EXPECT_EQ(w.GetDamageControl(), nullptr);
  EXPECT_FLOAT_EQ(w.GetLayerMixer()->GetPerBoneWeight(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(w.GetLayerMixer()->GetPerBoneWeight(1, 0), 0.0f);
  EXPECT_EQ(w.GetHeadBone(), -1);
}

TEST_F(AnimEntity, HeadLookAtConvergesAtNinetyDegreesPerSecond) {
  AnimTestEntity& e = *Create();
  // The entity stands unrotated at the origin.
  hkvMat3 headRot;
  hkvVec3 headPos;
  e.GetFinalResult()->GetBoneObjectSpaceTransform(e.GetHeadBone(), headRot, headPos);
  e.m_vTarget = headPos + hkvVec3(100, -100, 0);  // ahead (-Y) and to the side
  hkvQuat goal;
  ASSERT_EQ(e.GetHeadRotation(&e, e.m_vTarget, goal, 90.0f), 1);
  EXPECT_TRUE(e.IsHeadFresh());
  auto angleTo = [&](const hkvQuat& q) {
    float c = hkvMath::clamp(q.transform(hkvVec3(0, -1, 0)).dot(goal.transform(hkvVec3(0, -1, 0))), -1.0f, 1.0f);
    return hkvMath::Rad2Deg(std::acos(c));
  };
  ASSERT_EQ(e.UpdateLookatHeadRotation(&e, 0.1f), 1);
  EXPECT_FALSE(e.IsHeadFresh());
  // One step covers 9 degrees of the way at 90 degrees per second: the slerp
  // fraction is 9 over the angle between the look directions.
  float start = angleTo(hkvQuat());
  hkvQuat expect;
  expect.setSlerp(hkvQuat(), goal, 9.0f / start);
  EXPECT_TRUE(e.GetHeadRotationState().isEqual(expect, 1e-4f));
  EXPECT_LT(angleTo(e.GetHeadRotationState()), start);
  for (int i = 0; i < 100; ++i) e.UpdateLookatHeadRotation(&e, 0.1f);
  EXPECT_LT(angleTo(e.GetHeadRotationState()), 0.1f);
  hkvQuat custom;
  unsigned int flags = 0;
  ASSERT_TRUE(e.GetFinalResult()->GetCustomBoneRotation(e.GetHeadBone(), custom, flags));
  EXPECT_EQ(flags, 5u);

  // Restoring turns back toward the animation and then lets go.
  int steps = 0;
  while (!e.IsHeadFresh() && steps < 100) {
    e.RestoreLookatHeadRotation(&e, 0.1f);
    ++steps;
  }
  EXPECT_TRUE(e.IsHeadFresh());
  EXPECT_GE(steps, 4);
  EXPECT_FALSE(e.GetFinalResult()->HasCustomBoneRotation(e.GetHeadBone()));
}

TEST_F(AnimEntity, ArmLookAtTurnsAtThreeHundredSixtyDegreesPerSecond) {
  AnimTestEntity& e = *Create();
  hkvMat3 armRot;
  hkvVec3 armPos;
  e.GetFinalResult()->GetBoneObjectSpaceTransform(e.GetArmBone(), armRot, armPos);
  e.m_vTarget = armPos + hkvVec3(0, -10, 10);
  ASSERT_EQ(e.UpdateLookatArmRotation(&e, 0.05f), 1);
  hkvQuat goal;
  e.GetArmRotation(&e, e.m_vTarget, goal, 180.0f);
  float c = hkvMath::clamp(goal.transform(hkvVec3(0, -1, 0)).dot(hkvVec3(0, -1, 0)), -1.f, 1.f);
  hkvQuat expect;
  expect.setSlerp(hkvQuat(), goal, 18.0f / hkvMath::Rad2Deg(std::acos(c)));  // 360 degrees per second for 0.05 s
  EXPECT_TRUE(e.GetArmRotationState().isEqual(expect, 1e-4f));
  float f = e.RestoreLookatArmRotation(&e, 0.01f);
  EXPECT_GT(f, 0.0f);
  EXPECT_LT(f, 1.0f);
  while (!e.IsArmFresh()) f = e.RestoreLookatArmRotation(&e, 0.1f);
  EXPECT_FLOAT_EQ(f, 1.0f);
  EXPECT_FLOAT_EQ(e.RestoreLookatArmRotation(&e, 0.1f), 1.0f);  // nothing held
}

TEST_F(AnimEntity, LookAtEdgeCases) {
  AnimTestEntity& e = *Create();
  hkvMat3 headRot;
  hkvVec3 headPos;
  e.GetFinalResult()->GetBoneObjectSpaceTransform(e.GetHeadBone(), headRot, headPos);
  hkvQuat q(1, 0, 0, 0);
  // Straight behind (+Y) is outside the cone.
  EXPECT_EQ(e.GetHeadRotation(&e, headPos + hkvVec3(0, 50, 0), q, 90.0f), 0);
  EXPECT_TRUE(q.isIdentity());
  EXPECT_EQ(e.GetArmRotation(&e, headPos + hkvVec3(0, 50, 0), q, 180.0f), 1);  // only exact +Y from the arm is refused
  // A target at the bone itself: no direction, no rotation, never NaN.
  q = hkvQuat(1, 0, 0, 0);
  EXPECT_EQ(e.GetHeadRotation(&e, headPos, q, 90.0f), 0);
  EXPECT_TRUE(q.isIdentity());
  e.m_vTarget = headPos;
  EXPECT_EQ(e.UpdateLookatHeadRotation(&e, 0.1f), 0);
  EXPECT_TRUE(e.IsHeadFresh());
  e.m_bHasTarget = false;
  e.m_vTarget = headPos + hkvVec3(0, -50, 0);
  EXPECT_EQ(e.UpdateLookatHeadRotation(&e, 0.1f), 0);
  // The base class has no target.
  VAnimationEntity_cl plain;
  hkvVec3 t;
  EXPECT_EQ(plain.GetLookAtPosition(t), 0);
}

TEST_F(AnimEntity, DirectBoneOverrides) {
  AnimTestEntity& e = *Create();
  VisAnimFinalSkeletalResult_cl* fr = e.GetFinalResult();
  hkvQuat turn;
  turn.setFromAxisAndAngle(hkvVec3(0, 0, 1), 30);
  e.TurnHead(turn, 5);
  EXPECT_TRUE(fr->HasCustomBoneRotation(e.GetHeadBone()));
  e.TurnHead(hkvQuat(0, 0, 0, -1), 5);
  EXPECT_FALSE(fr->HasCustomBoneRotation(e.GetHeadBone()));
  // The flags are a 32-bit value, passed as they stand.
  static_assert(std::is_same_v<decltype(&VAnimationEntity_cl::TurnHead), void (VAnimationEntity_cl::*)(const hkvQuat&, uint32_t)>);
  e.TurnHead(turn, 0xFFFFFFF9u);
  hkvQuat got;
  unsigned int headFlags = 0;
  ASSERT_TRUE(fr->GetCustomBoneRotation(e.GetHeadBone(), got, headFlags));
  EXPECT_EQ(headFlags, 0xFFFFFFF9u);
  e.TurnHead(hkvQuat(), 5);
  e.LookatArm(turn);
  EXPECT_TRUE(fr->HasCustomBoneRotation(e.GetArmBone()));
  e.ResetLookatArm();
  EXPECT_FALSE(fr->HasCustomBoneRotation(e.GetArmBone()));
  e.SetBaseBoneMove(hkvVec3(0, 0, 5));
  hkvVec3 v;
  unsigned int flags;
  ASSERT_TRUE(fr->GetCustomBoneTranslation(e.GetBaseBone(), v, flags));
  EXPECT_EQ(flags, 6u);
  EXPECT_TRUE(fr->GetCurrentLocalSpaceResult()->GetBoneTranslation(e.GetBaseBone()).isEqual(hkvVec3(0, 0, 100), 1e-4f));
  e.SetBaseBoneMove(hkvVec3(0.000001f, 0, 0));
  EXPECT_FALSE(fr->HasCustomBoneTranslation(e.GetBaseBone()));
}

TEST_F(AnimEntity, SequenceControlsReachTheRightControls) {
  AnimTestEntity& bare = *Create(hkvVec3(0, 0, 0), "");
  bare.SetCurrentSequenceTime(1.0f, 0);  // nothing without a state machine
  EXPECT_EQ(bare.GetCurrentSequenceTime(), 0.0f);
  AnimTestEntity& e = *Create();
  e.ChangeAnimation(&e, "B_Stand", 1);
  e.SetupPitchAnimation("B_Stand", 0, 1);
  e.SetCurrentSequenceTime(0.5f, 0);
  EXPECT_FLOAT_EQ(e.GetCurrentSequenceTime(), 0.5f);
  EXPECT_FLOAT_EQ(e.GetPitchControl(0)->GetCurrentSequenceTime(), 0.5f);
  e.BlendInUpperBodyAnimation(1.0f, "U_Wave", 1, 1, 0);
  e.SetCurrentSequencePosition(0.5f, 1);
  EXPECT_FLOAT_EQ(e.GetUpperControl(0)->GetCurrentSequenceTime(), 0.75f);
  e.SetCurrentSequenceFlags(0, 1);
  EXPECT_EQ(e.GetUpperControl(0)->GetFlags(), 0);
  e.AddSequenceFlags(0x10);
  EXPECT_TRUE(e.GetDamageControl()->GetFlags() & 0x10);
  EXPECT_TRUE(e.GetStateMachine()->GetInactiveControl()->GetFlags() & 0x10);
  e.RemoveSequenceFlags(0x10);
  EXPECT_FALSE(e.GetUpperControl(1)->GetFlags() & 0x10);
  e.SetAnimSpeed(0.5f);
  EXPECT_FLOAT_EQ(e.GetUpperControl(1)->GetSpeed(), 0.5f);
  EXPECT_FLOAT_EQ(e.GetPitchControl(0)->GetSpeed(), 1.0f);  // pitch controls keep theirs
  e.AnimPause();
  EXPECT_TRUE(e.GetStateMachine()->GetActiveControl()->IsPaused());
  e.ReleaseResource();
  EXPECT_EQ(e.GetStateMachine(), nullptr);
  EXPECT_TRUE(e.GetAnimationList().empty());
  EXPECT_FALSE(e.GetAnimInfoMap().empty());  // the key maps stay
}

// ---------------------------------------------------------------- through frames

TEST_F(AnimEntity, AnimationsAdvanceInEngineTimeAndSendTheirEventsToTheEntity) {
  VTestHandle<AnimTestEntity> e = Create();
  e->SetThinkFunctionStatus(FALSE);  // animating does not depend on thinking
  e->ChangeAnimation(e, "B_Run", 1);  // steps at 0.2 ("step_l") and 0.6 ("step_r") of 0.8, looping
  Frames(3, 0.35f);
  QV_SKIP_IF_TAKEN(e);
  ASSERT_EQ(e->m_Events.size(), 3u);
  const int stepL = Vision::Animations.RegisterEvent("step_l"), stepR = Vision::Animations.RegisterEvent("step_r");
  const int hit = Vision::Animations.RegisterEvent("hit");
  struct {
    unsigned int frame;
    int id;
    const char* name;
  } expect[] = {{1, stepL, "step_l"}, {2, stepR, "step_r"}, {3, stepL, "step_l"}};  // the third frame wraps to 0.25
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(e->m_Events[i].frame, expect[i].frame) << i;
    EXPECT_EQ(e->m_Events[i].id, expect[i].id) << i;
    EXPECT_EQ(e->m_Events[i].name, expect[i].name) << i;
  }
  EXPECT_NEAR(e->GetCurrentSequenceTime(), 0.25f, 1e-5f);

  // The full-body control loops; the run blended out stands still and sends nothing more.
  e->m_Events.clear();
  e->ChangeAnimation(e, "A_Attack01", 1);  // blends over 0.2 s
  Frames(6, 0.25f);
  QV_SKIP_IF_TAKEN(e);
  ASSERT_EQ(e->m_Events.size(), 2u);
  EXPECT_EQ(e->m_Events[0].frame, 5u);  // the attack, 0.25 .. 0.5: its hit at 0.3
  EXPECT_EQ(e->m_Events[0].id, hit);
  EXPECT_EQ(e->m_Events[0].name, "hit");
  EXPECT_FLOAT_EQ(e->m_Events[0].time, 0.3f);
  EXPECT_EQ(e->m_Events[1].frame, 9u);  // and again on its second pass
  EXPECT_EQ(e->m_Events[1].id, hit);
  // The run moved on through the frame its blend ended in (to 0.5), then stood:
  // its step at 0.6 never came.
  EXPECT_FLOAT_EQ(e->GetStateMachine()->GetInactiveControl()->GetCurrentSequenceTime(), 0.5f);

  // A damage animation does not loop: its hit, then its end, once.
  e->m_Events.clear();
  e->UpperDamageAnimation(1.0f, "A_Attack01");
  Frames(6, 0.25f);
  QV_SKIP_IF_TAKEN(e);
  ASSERT_GE(e->m_Events.size(), 2u);
  std::vector<int> damage;
  for (auto& r : e->m_Events)
    if (r.frame != 13u || r.id != hit) damage.push_back(r.id);  // the full-body attack's third pass is in frame 13
  EXPECT_EQ(damage, (std::vector<int>{hit, VIS_ANIM_EVENT_SEQUENCE_END}));
  EXPECT_TRUE(e->GetDamageControl()->IsFinished());
}

TEST_F(AnimEntity, OnlyLivingEntitiesAnimateAndTheEditorAnimatesOnlyWhileItRuns) {
  // b is held by the test too once removed, to be read after its disposal. The editor is
  // left as found however the test ends.
  struct EditorLeftAsFound {
    ~EditorLeftAsFound() {
      Vision::Editor.SetMode(0);
      Vision::Editor.SetInEditor(false);
    }
  } editor;
  VTestHandle<AnimTestEntity> a = Create(), b = Create();
  ASSERT_TRUE(a && b);
  a->ChangeAnimation(a, "B_Stand", 1);
  b->ChangeAnimation(b, "B_Stand", 1);
  Vision::RunFrame(0.5f);
  QV_SKIP_IF_TAKEN(a, b);
  EXPECT_FLOAT_EQ(a->GetCurrentSequenceTime(), 0.5f);
  const VSmartPtr<AnimTestEntity> keep = b.Get();
  keep->Remove();  // disposing: no longer advanced
  Vision::RunFrame(0.5f);
  QV_SKIP_IF_TAKEN(a);
  EXPECT_FLOAT_EQ(a->GetCurrentSequenceTime(), 1.0f);
  EXPECT_FLOAT_EQ(keep->GetCurrentSequenceTime(), 0.5f);
  Vision::Editor.SetInEditor(true);
  Vision::Editor.SetMode(0);
  Vision::RunFrame(0.5f);
  QV_SKIP_IF_TAKEN(a);
  EXPECT_FLOAT_EQ(a->GetCurrentSequenceTime(), 1.0f);
  Vision::Editor.SetMode(2);
  Vision::RunFrame(0.5f);
  QV_SKIP_IF_TAKEN(a);
  EXPECT_FLOAT_EQ(a->GetCurrentSequenceTime(), 1.5f);
}

TEST_F(AnimEntity, ChangingAnimationResetsTheEntitysMotionDelta) {
  AnimTestEntity& e = *Create();
  e.ChangeAnimation(&e, "B_Stand", 1);
  e.SetMotionDeltaUser(hkvVec3(1, 2, 3));
  e.SetMotionDeltaAnim(hkvVec3(0, 0, 1));
  e.ChangeAnimation(&e, "B_Stand", 1);  // the same sequence only plays on
  EXPECT_TRUE(e.HasMotionDelta());
  e.ChangeAnimation(&e, "B_Run", 1);
  EXPECT_FALSE(e.HasMotionDelta());
  e.SetMotionDeltaUser(hkvVec3(1, 0, 0));
  e.ChangeAnimation(nullptr, "B_Stand", 1);  // no entity: nothing
  EXPECT_TRUE(e.HasMotionDelta());
  EXPECT_STREQ(e.GetStateMachine()->GetActiveControl()->GetAnimSequence()->GetName(), "B_Run");
}

TEST_F(AnimEntity, UpperBodyTimeAndDamageRunOutInFrames) {
  VTestHandle<AnimTestEntity> e = Create();
  e->ChangeAnimation(e, "B_Stand", 1);
  e->BlendInUpperBodyAnimation(0.6f, "U_Wave", 0, 1.0f, 0.0f);
  EXPECT_NEAR(e->GetUpperRemainTime(), 0.4f, 1e-6f);  // the blend-in and blend-out take 0.1 s each
  VisAnimLayerMixerNode_cl* l = e->GetLayerMixer();
  Vision::RunFrame(0.05f);
  QV_SKIP_IF_TAKEN(e);
  EXPECT_NEAR(l->GetCurrentEaseValue(1), 0.5f, 1e-5f);  // half way in
  Vision::RunFrame(0.05f);
  QV_SKIP_IF_TAKEN(e);
  EXPECT_FLOAT_EQ(l->GetCurrentEaseValue(1), 1.0f);
  EXPECT_NEAR(e->GetUpperControl(0)->GetCurrentSequenceTime(), 0.1f, 1e-5f);
  e->BlendOutUpperBodyAnimation();
  Vision::RunFrame(0.1f);
  QV_SKIP_IF_TAKEN(e);
  EXPECT_FLOAT_EQ(l->GetCurrentEaseValue(1), 0.0f);
  // Damage eases in over 0.01 s and out over 0.1 s.
  e->UpperDamageAnimation(0.3f, "D_Hit");
  Vision::RunFrame(0.01f);
  QV_SKIP_IF_TAKEN(e);
  EXPECT_FLOAT_EQ(l->GetCurrentEaseValue(2), 1.0f);
  e->UpperDamageAnimationClear();
  Vision::RunFrame(0.05f);
  QV_SKIP_IF_TAKEN(e);
  EXPECT_NEAR(l->GetCurrentEaseValue(2), 0.5f, 1e-5f);
  Vision::RunFrame(0.05f);
  QV_SKIP_IF_TAKEN(e);
  EXPECT_FLOAT_EQ(l->GetCurrentEaseValue(2), 0.0f);
}

namespace {
// Angle in degrees between the look directions (-Y) of two rotations.
float LookAngle(const hkvQuat& a, const hkvQuat& b) {
  float c = hkvMath::clamp(a.transform(hkvVec3(0, -1, 0)).dot(b.transform(hkvVec3(0, -1, 0))), -1.0f, 1.0f);
  return hkvMath::Rad2Deg(std::acos(c));
}
}  // namespace

TEST_F(AnimEntity, HeadTurnsTowardItsTargetEveryThinkFromWhereTheEntityStands) {
  // The same target relative to two entities, one at the origin and one moved and turned.
  AnimTestEntity& home = *Create();
  VTestHandle<AnimTestEntity> e = Create(hkvVec3(500, 200, 30));
  ASSERT_TRUE(e);
  e->SetOrientation(90, 0, 0);
  hkvMat3 headRot;
  hkvVec3 headPos;
  e->GetFinalResult()->GetBoneObjectSpaceTransform(e->GetHeadBone(), headRot, headPos);
  hkvVec3 local = headPos + hkvVec3(100, -100, 20);
  home.m_vTarget = local;
  e->m_vTarget = e->GetPosition() + e->GetRotationMatrix().transform(local);
  hkvQuat goal, homeGoal;
  ASSERT_EQ(e->GetHeadRotation(e, e->m_vTarget, goal, 90.0f), 1);
  ASSERT_EQ(home.GetHeadRotation(&home, home.m_vTarget, homeGoal, 90.0f), 1);
  EXPECT_TRUE(goal.isEqual(homeGoal, 1e-4f));
  // Seen from the origin entity, the moved one's target is somewhere else.
  hkvQuat elsewhere;
  home.GetHeadRotation(&home, e->m_vTarget, elsewhere, 180.0f);
  EXPECT_FALSE(elsewhere.isEqual(goal, 1e-2f));

  e->m_bLookAt = true;
  const float start = LookAngle(hkvQuat(), goal);
  ASSERT_GT(start, 20.0f);
  Vision::RunFrame(0.1f);  // 90 degrees per second: 9 degrees of the way
  QV_SKIP_IF_TAKEN(e);
  EXPECT_EQ(e->m_iLookResult, 1);
  hkvQuat expect;
  expect.setSlerp(hkvQuat(), goal, 9.0f / start);
  EXPECT_TRUE(e->GetHeadRotationState().isEqual(expect, 1e-4f));
  // The frame's pose carries the turned head (flags 5: local space, replacing the animation).
  EXPECT_TRUE(e->GetFinalResult()->GetCurrentLocalSpaceResult()->GetBoneRotation(e->GetHeadBone()).isEqual(expect, 1e-4f));
  int frames = 1;
  while (LookAngle(e->GetHeadRotationState(), goal) > 0.01f && frames < 100) {
    Vision::RunFrame(0.1f);
    ++frames;
    QV_SKIP_IF_TAKEN(e);
  }
  // About start / 9 frames, never faster than the rate allows.
  EXPECT_GE(frames, (int)std::ceil(start / 9.0f) - 1);
  EXPECT_LE(frames, (int)std::ceil(start / 9.0f) + 1);

  // Turning back at the same rate once the target is gone.
  e->m_bLookAt = false;
  e->m_bRestore = true;
  int back = 0;
  while (!e->IsHeadFresh() && back < 100) {
    Vision::RunFrame(0.1f);
    ++back;
    QV_SKIP_IF_TAKEN(e);
  }
  EXPECT_TRUE(e->IsHeadFresh());
  EXPECT_NEAR(back, frames, 1);
  EXPECT_FALSE(e->GetFinalResult()->HasCustomBoneRotation(e->GetHeadBone()));
}

TEST_F(AnimEntity, ArmTurnsFourTimesAsFastAsTheHead) {
  VTestHandle<AnimTestEntity> e = Create(hkvVec3(-40, 10, 0));
  e->SetOrientation(-45, 0, 0);
  hkvMat3 armRot;
  hkvVec3 armPos;
  e->GetFinalResult()->GetBoneObjectSpaceTransform(e->GetArmBone(), armRot, armPos);
  e->m_vTarget = e->GetPosition() + e->GetRotationMatrix().transform(armPos + hkvVec3(0, -10, 10));
  hkvQuat goal;
  ASSERT_EQ(e->GetArmRotation(e, e->m_vTarget, goal, 180.0f), 1);
  e->m_bLookArm = true;
  Vision::RunFrame(0.05f);  // 360 degrees per second: 18 degrees of the way
  QV_SKIP_IF_TAKEN(e);
  hkvQuat expect;
  expect.setSlerp(hkvQuat(), goal, 18.0f / LookAngle(hkvQuat(), goal));
  EXPECT_TRUE(e->GetArmRotationState().isEqual(expect, 1e-4f));
  hkvQuat custom;
  unsigned int flags = 0;
  ASSERT_TRUE(e->GetFinalResult()->GetCustomBoneRotation(e->GetArmBone(), custom, flags));
  EXPECT_EQ(flags, 5u);
}

TEST_F(AnimEntity, DisposingTheEntityLetsGoOfTheAnimation) {
  AnimTestEntity* e = Create();
  VSmartPtr<VTransitionStateMachine> sm = e->GetStateMachine();
  VSmartPtr<VisSkeletalAnimControl_cl> upper = e->GetUpperControl(0);
  e->ChangeAnimation(e, "B_Run", 1);
  e->Remove();
  Vision::RunFrame(0.1f);  // disposed at the end of the frame
  EXPECT_EQ(sm->GetOwner(), nullptr);
  EXPECT_FALSE(sm->GetActiveControl()->HasEventListener(e));  // no event can reach the gone entity
  upper = nullptr;
  sm = nullptr;
  Vision::RunFrame(0.1f);
}

TEST_F(AnimEntity, AnEmptyAnimationListStillSetsTheModelUp) {
  VTestHandle<AnimTestEntity> e = Create(hkvVec3(0, 0, 0), "");
  ASSERT_TRUE(e);
  ASSERT_EQ(e->SetupAnim("list_empty.anim", kPlayerTransitions, e), 1);
  ASSERT_NE(e->GetSequenceSet(), nullptr);
  EXPECT_EQ(e->GetSequenceSet()->GetSequenceCount(), 0);
  EXPECT_EQ(VisAnimSequenceSetManager_cl::GlobalManager().FindSequenceSet("list_empty.xml"), e->GetSequenceSet());
  ASSERT_NE(e->GetStateMachine(), nullptr);
  EXPECT_EQ(e->GetComponentOfType<VTransitionStateMachine>(), e->GetStateMachine());
  e->SetupAnimInput(1, e, 255);
  EXPECT_NE(e->GetLayerMixer(), nullptr);
  EXPECT_TRUE(e->ReadAnimationXMLDatas("list_empty.xml"));
  EXPECT_TRUE(e->GetAnimationList().empty());
  EXPECT_EQ(e->RegisterAnimationListXML(0), 1);
  e->ChangeAnimation(e, "B_Stand", 1);  // nothing to play
  Frames(2, 0.1f);
  QV_SKIP_IF_TAKEN(e);
  // Set up again, the registered empty set is taken.
  EXPECT_EQ(e->SetupAnim("list_empty.anim", kPlayerTransitions, e), 1);
}

// ---------------------------------------------------------------- bones answer for the state now

TEST_F(AnimEntity, BonesAnswerForTheStateSetSinceTheLastFrame) {
  // Bip01 rises from 95 to 98 over the first 0.4 s of B_Run; B_Stand leaves it at its
  // bind height 95 and turns Bip01 Spine1 about Z; B_Stand_H tips Spine1 about X.
  VTestHandle<AnimTestEntity> e = Create();
  VisAnimFinalSkeletalResult_cl* fr = e->GetFinalResult();
  const int root = e->GetBaseBone();
  const int spine = e->GetMesh()->GetSkeleton()->GetBoneIndexByName("Bip01 Spine1");
  auto height = [&] { return fr->GetCurrentLocalSpaceResult()->GetBoneTranslation(root).z; };
  auto spineRotation = [&] { return fr->GetCurrentLocalSpaceResult()->GetBoneRotation(spine); };
  e->ChangeAnimation(e, "B_Run", 1);
  Vision::RunFrame(0.1f);
  QV_SKIP_IF_TAKEN(e);
  EXPECT_NEAR(height(), 95.75f, 1e-3f);

  e->SetCurrentSequenceTime(0.4f, 0);
  EXPECT_NEAR(height(), 98.0f, 1e-3f);
  e->SetCurrentSequencePosition(0.25f, 0);  // 0.2 s
  EXPECT_NEAR(height(), 96.5f, 1e-3f);
  e->SetSequenceTime(0.0f);
  EXPECT_NEAR(height(), 95.0f, 1e-3f);

  // A sequence change the table makes at once (B_Run to B_Stand).
  e->SetCurrentSequenceTime(0.4f, 0);
  EXPECT_NEAR(height(), 98.0f, 1e-3f);
  e->ChangeAnimation(e, "B_Stand", 1);
  EXPECT_NEAR(height(), 95.0f, 1e-3f);
  e->SetCurrentSequenceTime(1.0f, 0);
  EXPECT_NEAR(std::fabs(spineRotation().z), 0.034899f, 1e-4f);

  // A state set on the state machine itself.
  auto* run = static_cast<VisSkeletalAnimSequence_cl*>(e->GetSequenceSet()->GetSequence("B_Run", VIS_MODELANIM_SKELETAL));
  ASSERT_TRUE(e->GetStateMachine()->SetState(run));  // B_Stand to B_Run cross-fades from the old pose
  e->GetStateMachine()->ResetTransitionBlending();  // the blend ends: B_Run alone
  EXPECT_NEAR(height(), 95.0f, 1e-3f);
  EXPECT_NEAR(std::fabs(spineRotation().z), 0.0f, 1e-4f);

  // A mixer weight: the pitch animation tips the spine as its weight says.
  e->ChangeAnimation(e, "B_Stand", 1);
  e->SetCurrentSequenceTime(0.0f, 0);
  e->SetupPitchAnimation("B_Stand", 0.0f, 1.0f);
  e->UpdatePitchBlendWeight(0.0f);
  EXPECT_NEAR(spineRotation().x, 0.0f, 1e-4f);
  e->UpdatePitchBlendWeight(1.0f);
  EXPECT_NEAR(std::fabs(spineRotation().x), 0.173648f, 1e-4f);
  e->UpdatePitchBlendWeight(0.0f);
  EXPECT_NEAR(spineRotation().x, 0.0f, 1e-4f);
}

// ---------------------------------------------------------------- look-at goes through the virtual operations

namespace {
// A host character that answers the head and arm rotations itself.
class OwnLookEntity : public AnimTestEntity {
 public:
  int GetHeadRotation(VisBaseEntity_cl*, const hkvVec3&, hkvQuat& rotation, float limit) override {
    m_fHeadLimit = limit;
    rotation.setFromAxisAndAngle(hkvVec3(0, 0, 1), 30.0f);
    return m_iAnswer;
  }
  int GetArmRotation(VisBaseEntity_cl*, const hkvVec3&, hkvQuat& rotation, float limit) override {
    m_fArmLimit = limit;
    rotation.setFromAxisAndAngle(hkvVec3(1, 0, 0), 20.0f);
    return m_iAnswer;
  }
  int m_iAnswer = 1;
  float m_fHeadLimit = 0.0f, m_fArmLimit = 0.0f;
  V_DECLARE_DYNCREATE(OwnLookEntity)
};
V_IMPLEMENT_DYNCREATE(OwnLookEntity, AnimTestEntity, &Vision::GetEngineModule())
}  // namespace

TEST_F(AnimEntity, LookAtUsesTheRotationsTheHostAnswers) {
  auto* e = static_cast<OwnLookEntity*>(Vision::Game.CreateEntity("OwnLookEntity", hkvVec3(0, 0, 0), kPlayerModel, "Animated=1"));
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->m_iSetup, 1);
  e->m_vTarget = hkvVec3(0, -100, 150);
  hkvQuat head, arm;
  head.setFromAxisAndAngle(hkvVec3(0, 0, 1), 30.0f);
  arm.setFromAxisAndAngle(hkvVec3(1, 0, 0), 20.0f);
  // A second of turning reaches the answered rotations (30 and 20 degrees away).
  ASSERT_EQ(e->UpdateLookatHeadRotation(e, 1.0f), 1);
  ASSERT_EQ(e->UpdateLookatArmRotation(e, 1.0f), 1);
  EXPECT_FLOAT_EQ(e->m_fHeadLimit, 90.0f);
  EXPECT_FLOAT_EQ(e->m_fArmLimit, 180.0f);
  EXPECT_TRUE(e->GetHeadRotationState().isEqual(head, 1e-5f));
  EXPECT_TRUE(e->GetArmRotationState().isEqual(arm, 1e-5f));
  // Refused by the host: nothing turns.
  e->m_iAnswer = 0;
  EXPECT_EQ(e->UpdateLookatHeadRotation(e, 1.0f), 0);
  EXPECT_EQ(e->UpdateLookatArmRotation(e, 1.0f), 0);
}

namespace {
// A host's entity whose answer to the look-at target tears its animation set-up down.
class LookTearingEntity : public OwnLookEntity {
 public:
  int GetLookAtPosition(hkvVec3& t) override {
    if (m_bTearDown) {
      m_bTearDown = false;
      SetAnimConfig(nullptr);
      ReleaseResource();
    }
    return AnimTestEntity::GetLookAtPosition(t);
  }
  bool m_bTearDown = false;
  V_DECLARE_DYNCREATE(LookTearingEntity)
};
V_IMPLEMENT_DYNCREATE(LookTearingEntity, OwnLookEntity, &Vision::GetEngineModule())
}  // namespace

// The look-at asks the virtual operations (calls out) before it turns anything: an
// answer that took the set-up away leaves nothing to turn.
TEST_F(AnimEntity, ALookAtAnswerMayTakeTheAnimationSetUpAway) {
  for (const bool head : {true, false}) {
    auto* e = static_cast<LookTearingEntity*>(Vision::Game.CreateEntity("LookTearingEntity", hkvVec3(), kPlayerModel, "Animated=1"));
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->m_iSetup, 1);
    e->m_vTarget = hkvVec3(0, -100, 150);
    e->m_bTearDown = true;
    EXPECT_EQ(head ? e->UpdateLookatHeadRotation(e, 1.0f) : e->UpdateLookatArmRotation(e, 1.0f), 0) << head;
    EXPECT_FALSE(e->m_bTearDown);
    e->Remove();
    ASSERT_TRUE(Vision::RunFrame(0.05f));
  }
}

TEST_F(AnimEntity, DefaultHeadRotationTowardATargetStraightAhead) {
  // The player's head stands at (0, 0, 153) in its bind pose, every bone unturned.
  // Looking along -Y, the look matrix with the head's bone basis (270, 270, 0 degrees)
  // swaps X and Z and turns Y around: half a turn about (1, 0, 1).
  AnimTestEntity& e = *Create(hkvVec3(0, 0, 0), "Animated=1");
  hkvQuat q;
  ASSERT_EQ(e.GetHeadRotation(&e, hkvVec3(0, -50, 153), q, 90.0f), 1);
  const hkvQuat expected(0.70710678f, 0.0f, 0.70710678f, 0.0f);
  EXPECT_NEAR(std::fabs(q.dot(expected)), 1.0f, 1e-5f) << q.x << " " << q.y << " " << q.z << " " << q.w;
  EXPECT_TRUE(q.transform(hkvVec3(1, 0, 0)).isEqual(hkvVec3(0, 0, 1), 1e-5f));
  EXPECT_TRUE(q.transform(hkvVec3(0, 1, 0)).isEqual(hkvVec3(0, -1, 0), 1e-5f));
  // The same target seen by an entity moved and turned by a quarter turn.
  AnimTestEntity& moved = *Create(hkvVec3(100, 200, 10), "Animated=1");
  moved.SetOrientation(90, 0, 0);
  hkvQuat q2;
  ASSERT_EQ(moved.GetHeadRotation(&moved, hkvVec3(100, 200, 10) + moved.GetRotationMatrix().transform(hkvVec3(0, -50, 153)), q2, 90.0f), 1);
  EXPECT_NEAR(std::fabs(q2.dot(expected)), 1.0f, 1e-5f);
}

// ---------------------------------------------------------------- the blending controls and their entity

namespace {
// An equipment part: the animation belongs to it, the entity only renders it.
class PartAnimation : public VAnimationEntity_cl {};

enum class Road { Remove, SceneUnload, ShutDown };

class AnimEntityRoad : public AnimEntity, public ::testing::WithParamInterface<Road> {};
}  // namespace

TEST_P(AnimEntityRoad, BlendingControlsNeverCallAnEntityThatIsGone) {
  TempDir dir;
  const std::string scene = dir.File("part.xml");
  {
    std::ofstream f(scene);
    f << "<scene version=\"1\"><entity class=\"VisBaseEntity_cl\" key=\"Part\" model=\"" << kPlayerModel << "\"/></scene>";
  }
  ASSERT_TRUE(Vision::LoadScene(scene.c_str()));
  VTestHandle<VisBaseEntity_cl> shown = Vision::Game.SearchEntity("Part");
  ASSERT_TRUE(shown);
  PartAnimation part;
  ASSERT_EQ(part.SetupAnim(kPlayerSet, kPlayerTransitions, shown), 1);
  part.SetupAnimInput(1, shown, 255);
  part.ChangeAnimation(shown, "B_Run", 1);
  part.BlendInUpperBodyAnimation(5.0f, "B_Run", 1, 1.0f, 0.0f);  // B_Run has events
  part.SetPitchBlendAnimation(0, "B_Run", 1, 1.0f, 0.0f);
  part.SetPitchBlendAnimation(1, "B_Run", 1, 1.0f, 0.5f);
  part.UpdatePitchBlendWeight(0.5f);
  part.UpperDamageAnimation(5.0f, "A_Attack01");
  std::vector<VSmartPtr<VisSkeletalAnimControl_cl>> controls = {part.GetUpperControl(0), part.GetUpperControl(1), part.GetDamageControl(),
                                                                part.GetPitchControl(0), part.GetPitchControl(1)};
  for (auto& c : controls) {
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->HasEventListener(shown));
  }
  Vision::RunFrame(0.25f);
  QV_SKIP_IF_TAKEN(shown);

  switch (GetParam()) {
    case Road::Remove:
      shown->Remove();
      Vision::RunFrame(0.1f);
      break;
    case Road::SceneUnload:
      Vision::UnloadScene();
      break;
    case Road::ShutDown:
      ASSERT_TRUE(Vision::DeInit());
      break;
  }
  // The entity is gone; none of the controls made for it calls it any more.
  for (auto& c : controls) EXPECT_EQ(c->GetEventListenerCount(), 0);
  // The animation goes on (say, on the entity the part renders next): its events reach no one.
  part.GetFinalResult()->Update(0.5f);
  part.GetFinalResult()->Update(0.5f);
  for (auto& c : controls)
    if (c->GetAnimSequence()) {
      EXPECT_GT(c->GetCurrentSequenceTime(), 0.0f) << c->GetAnimSequence()->GetName();
    }
  part.ReleaseResource();
}

INSTANTIATE_TEST_SUITE_P(Roads, AnimEntityRoad, ::testing::Values(Road::Remove, Road::SceneUnload, Road::ShutDown),
                         [](const ::testing::TestParamInfo<Road>& info) {
                           switch (info.param) {
                             case Road::Remove: return std::string("Remove");
                             case Road::SceneUnload: return std::string("SceneUnload");
                             default: return std::string("ShutDown");
                           }
                         });
