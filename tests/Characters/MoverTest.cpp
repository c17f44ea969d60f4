// The character entity: its defaults, init and de-init with Destroy in their
// order, the per-frame services (shake, discard fade, outline by distance, mesh
// attachments at their bones), messages through the event strings and the
// scene change.
#include <cmath>

#include "Characters/CEquipItem.h"
#include "Characters/SDelayedProjectile.h"
#include "MoverTestSupport.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VTransitionManager.h"
#include "Vision/Animation/VTransitionStateMachine.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisAnimManager_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"

V_IMPLEMENT_DYNCREATE(TestMover, CMover, &Vision::GetEngineModule())

namespace {
// A character whose bones are wherever the test puts them.
class BoneMover : public TestMover {
 public:
  bool GetBoneWorldSpaceTransformation2(const VString& bone, hkvVec3& pos, hkvQuat& rot, bool) override {
    if (bone != "Hand" || !m_bBones) return false;
    pos = m_vBonePos;
    rot = m_qBoneRot;
    return true;
  }
  bool m_bBones = true;
  hkvVec3 m_vBonePos;
  hkvQuat m_qBoneRot;
  V_DECLARE_DYNCREATE(BoneMover)
};

// Records the order of its de-initialisation.
class OrderMover : public TestMover {
 public:
  void Destroy() override {
    m_Order.push_back("Destroy");
    CMover::Destroy();
    m_Order.push_back("Destroy done");
  }
  void RemoveAnimInfo(uint32_t index) override { m_Order.push_back("RemoveAnimInfo " + std::to_string(index)); }
  void RemoveLinkEffect(unsigned int id) override { m_Order.push_back("RemoveLinkEffect " + std::to_string(id)); }
  std::vector<std::string> m_Order;
  V_DECLARE_DYNCREATE(OrderMover)
};

hkvQuat YawQuat(float degrees) {
  hkvMat3 m;
  m.setFromEulerAngles(0.0f, 0.0f, degrees);
  hkvQuat q;
  q.setFromMat3(m);
  return q;
}

using Mover = MoverFixture;
}  // namespace

V_IMPLEMENT_DYNCREATE(BoneMover, TestMover, &Vision::GetEngineModule())
V_IMPLEMENT_DYNCREATE(OrderMover, TestMover, &Vision::GetEngineModule())

TEST_F(Mover, ANewCharacterHasItsDefaults) {
  VSmartPtr<CMover> m = new CMover();
  EXPECT_EQ(m->GetLevel(), 1);
  EXPECT_EQ(m->GetCollisionLayer(), 20);
  EXPECT_EQ(m->GetCollisionGroup(), 0);
  EXPECT_FLOAT_EQ(m->GetHavokCapsuleRadius(), 10.0f);
  EXPECT_FLOAT_EQ(m->GetHavokCapsuleHeight(), 170.0f);
  EXPECT_FLOAT_EQ(m->GetMoveSpeed(), 300.0f);
  EXPECT_FLOAT_EQ(m->GetOutlineThickness(), 0.012f);
  EXPECT_EQ(m->GetRestoreDefenseType(), 4);
  EXPECT_EQ(m->GetTargetDestPos(), 255);
  EXPECT_EQ(m->GetAnimationIdx(), -1);
  EXPECT_FLOAT_EQ(m->GetDieDelayTime(), -1.0f);
  EXPECT_FLOAT_EQ(m->GetDieDelayMaxTime(), -1.0f);
  EXPECT_FLOAT_EQ(m->GetDieFadeTime(), -1.0f);
  EXPECT_EQ(m->GetHitID(), 0xFFFFFFFFu);
  EXPECT_EQ(m->GetTargetID(), 0xFFFFFFFFu);
  EXPECT_EQ(m->GetCellID(), 0xFFFFFFFFu);
  EXPECT_EQ(m->GetWeightRank(), 5);
  EXPECT_EQ(m->GetDownHitStatus(), 7);
  EXPECT_EQ(m->GetMotionClass(), 1);
  EXPECT_TRUE(m->IsOutlineRendering());
  EXPECT_EQ(m->GetLinkEffectID(), -1);
  EXPECT_EQ(m->GetSectorID(), -1);
  EXPECT_FLOAT_EQ(m->GetReactionRate(), 1.0f);
  EXPECT_FLOAT_EQ(m->GetGlobalAlpha(), 1.0f);
  EXPECT_FLOAT_EQ(m->GetSlowSpeed(), 1.0f);
  EXPECT_FLOAT_EQ(m->GetNormalAnimSpeed(), 1.0f);
  EXPECT_EQ(m->GetSlowMovementState(), -1);
  EXPECT_FLOAT_EQ(m->GetDiscardTime(), -1.0f);
  EXPECT_EQ(m->IsOnGround(), 1);
  EXPECT_EQ(m->GetLanded(), 1);
  EXPECT_FALSE(m->HasEquip());
  EXPECT_EQ(m->GetActionBuffer().GetCount(), 0);
  EXPECT_EQ(m->GetType(), 255);  // the identity is not set yet
  EXPECT_STREQ(m->GetModelPath(), "");
  EXPECT_EQ(m->GetPublicTransportPath().GetState(), VPublicTransport_cl::STATE_NONE);
  EXPECT_FLOAT_EQ(m->GetPublicTransportPath().GetPlayTime(), 60.0f);
  for (int e = 0; e < CMover::SCREEN_EFFECT_COUNT; ++e) EXPECT_FALSE(m->GetScreenEffectFlag((CMover::eScreenEffect)e));
  // The shader flag set starts with the pair (0, 0).
  int32_t v = -1;
  EXPECT_EQ(m->GetFlagCount(), 1);
  EXPECT_TRUE(m->GetFlag(0, v));
  EXPECT_EQ(v, 0);
  // Every buff slot is empty with its defaults.
  for (int s = 0; s < CMover::MAX_BUFF; ++s) {
    const tagBUFF_STATE* b = m->GetBuffStatus(s);
    EXPECT_EQ(b->m_wBuffID, 0);
    EXPECT_EQ(b->m_dwOwnerID, 0xFFFFFFFFu);
    EXPECT_EQ(b->m_byStackCount, 1);
    EXPECT_EQ(b->m_byHostValue4, 1);
    EXPECT_EQ(b->m_iHostValue5[2], -1);
    EXPECT_EQ(b->m_byEffectShow, 1);
  }
  // The class, its statics and its editor properties.
  EXPECT_EQ(m->GetTypeId(), V_RUNTIME_CLASS(CMover));
  EXPECT_EQ(V_RUNTIME_CLASS(CMover)->m_pBaseClass, V_RUNTIME_CLASS(VisBaseEntity_cl));
  ASSERT_NE(V_RUNTIME_CLASS(CMover)->m_pVarList, nullptr);
  EXPECT_STREQ(V_RUNTIME_CLASS(CMover)->m_pVarList->GetTitle(), "Base CMover Class");
  EXPECT_EQ(CMover::m_sCreateMonsterID, 100000u);
  EXPECT_EQ(CMover::m_sCreateChainID, 1000u);
  EXPECT_FALSE(CMover::m_bOutlineForcedRendering);
  EXPECT_FALSE(CMover::m_bLoadAllAnimXML);
  EXPECT_TRUE(CMover::m_vGateOrPortalPos.isZero());
  EXPECT_TRUE(CMover::m_matRotLeft.isEqual(hkvMat3(), 0.0f));
  EXPECT_STREQ(m->GetSoundProjectName(), "Sounds/DR_Project");
}

TEST_F(Mover, ShaderFlagsKeepTenPairsAndOverwriteByKey) {
  CShaderFlags f;
  for (int k = 0; k < 10; ++k) EXPECT_TRUE(f.SetFlag(k, k * 10));
  EXPECT_FALSE(f.SetFlag(99, 1));  // full: a new key is not stored
  EXPECT_TRUE(f.SetFlag(3, 333));  // an existing key is overwritten
  int32_t v = 0;
  EXPECT_TRUE(f.GetFlag(3, v));
  EXPECT_EQ(v, 333);
  EXPECT_FALSE(f.GetFlag(99, v));
  EXPECT_EQ(f.GetFlagCount(), 10);
}

TEST_F(Mover, InitMakesTheEquipmentAndDeInitTearsDownInItsOrder) {
  auto* m = static_cast<OrderMover*>(Vision::Game.CreateEntity("OrderMover", hkvVec3(), nullptr, "ObjectType=2"));
  ASSERT_TRUE(m->HasEquip());
  EXPECT_EQ(m->GetEquip().GetOwnerType(), 2);
  m->SetObjectIndex(42);
  m->SetLinkEffectID(7);
  m->SetFilterData(1, 2, 3, 4);
  m->SetMeshData("Hero", nullptr, 0);
  ASSERT_NE(m->GetStateMachine(), nullptr);
  // What the character owns goes with it: an attached entity, a delayed projectile, its posted messages.
  // Watched by a handle: never taken for another entity made at its address.
  const VTestHandle<VisBaseEntity_cl> attached = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  m->m_MeshAttachments[5].m_Entity = attached.Get();
  m->m_DelayedProjectiles.Add(new SDelayedProjectile());
  Vision::Game.PostMsg(m, 1234);
  m->m_Order.clear();
  bool equipmentGoneAtTheReport = false;
  m_Hub.m_OnDeleted = [&](CMover* gone) { equipmentGoneAtTheReport = gone == m && !gone->HasEquip(); };

  VSmartPtr<OrderMover> keep = m;  // read after its disposal
  m->Remove();
  Frames(1, 0.1f);
  const std::vector<std::string> expect = {"RemoveAnimInfo 42", "Destroy", "RemoveLinkEffect 7", "RemoveAnimInfo 42", "Destroy done"};
  EXPECT_EQ(m->m_Order, expect);
  ASSERT_EQ(m_Hub.m_Deleted.size(), 1u);
  EXPECT_EQ(m_Hub.m_Deleted[0], m);
  EXPECT_TRUE(equipmentGoneAtTheReport);
  EXPECT_TRUE(attached.IsTaken());  // disposed of with the character: out of the game
  EXPECT_EQ(Vision::Game.GetPostedMessageCount(), 0);
}

TEST_F(Mover, DestroyLetsGoOfEverythingAndTheCharacterCanBeSetUpAgain) {
  VTestHandle<TestMover> m = Hero();
  m->SetLinkEffectID(3);
  m->SetFilterData(9, 1, 1, 1);
  m->GetPublicTransportPath().Resume();
  VSmartPtr<VTransitionStateMachine> sm = m->GetStateMachine();
  m->Destroy();
  EXPECT_EQ(m->m_RemovedLinks, (std::vector<unsigned int>{3}));
  EXPECT_EQ(m->GetLinkEffectID(), -1);
  int a = -1, b = -1, c = -1;
  m->GetFilterData(9, &a, &b, &c);
  EXPECT_EQ(a + b + c, 0);
  EXPECT_EQ(m->GetPublicTransportPath().GetState(), VPublicTransport_cl::STATE_STOP);
  EXPECT_EQ(m->GetStateMachine(), nullptr);
  EXPECT_EQ(sm->GetOwner(), nullptr);  // off the entity
  EXPECT_EQ(m->GetAnimConfig(), nullptr);
  EXPECT_EQ(m->GetSequenceSet(), nullptr);
  EXPECT_EQ(m->GetMesh()->GetSequenceSetCount(), 0);
  EXPECT_TRUE(m->GetAnimInfoMap().empty());
  Frames(2, 0.1f);  // nothing animates, nothing breaks
  QV_SKIP_IF_TAKEN(m);
  m->SetMeshData("Hero", nullptr, 0);
  EXPECT_NE(m->GetStateMachine(), nullptr);
  m->ChangeSequence("B_Run", 1);
  Frames(2, 0.1f);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_GT(m->GetCurrentSequenceTime(), 0.0f);
}

TEST_F(Mover, ACharacterDestroyedWithoutDeInitFreesWhatItOwns) {
  // Never in the game: its init made the equipment, the host handed it a delayed projectile.
  VSmartPtr<TestMover> m = new TestMover();
  m->InitFunction();
  m->InitFunction();  // twice: still one equipment
  ASSERT_TRUE(m->HasEquip());
  m->m_DelayedProjectiles.Add(new SDelayedProjectile());
  m = nullptr;  // the leak checker of the test run sees anything left
}

TEST_F(Mover, TheCharacterGoesByEveryRoad) {
  // Remove, scene unload and shut-down: each time hub member 2 reports it once.
  for (int road = 0; road < 3; ++road) {
    SCOPED_TRACE(road);
    m_Hub.m_Deleted.clear();
    if (road == 1) {
      ASSERT_TRUE(Vision::LoadScene("Scenes\\Sample.vscene"));
    }
    VTestHandle<TestMover> m = Hero();
    m->ChangeSequence("B_Run", 1);
    Frames(2, 0.1f);
    QV_SKIP_IF_TAKEN(m);
    if (road == 0) {
      m->Remove();
      Frames(1, 0.1f);
    } else if (road == 1) {
      Vision::UnloadScene();
    } else {
      Vision::DeInit();
    }
    EXPECT_TRUE(m.IsTaken());
    EXPECT_EQ(m_Hub.m_Deleted.size(), 1u);
    if (road == 2) {
      ASSERT_TRUE(Vision::Init());
    }
  }
}

TEST_F(Mover, BaseBoneShakes) {
  struct Step {
    float dt;
    float length;
    hkvVec3 dir;  // unit direction of the offset (ignored for length 0)
  };
  struct Case {
    const char* name;
    float duration, distance, limit, yaw;
    unsigned char twoWay;
    std::vector<Step> steps;
  } cases[] = {
      // Two-way, a quarter turn: +x of the shake is +y of the world.
      {"two-way", 4, 10, 100, 90, 1, {{0.5f, 5, {0, 1, 0}}, {1.0f, 25, {0, -1, 0}}, {1.0f, 15, {0, -1, 0}}, {1.0f, 5, {0, 1, 0}}, {1.0f, 0, {}}}},
      {"two-way capped", 4, 10, 20, 0, 1, {{1.5f, 20, {-1, 0, 0}}}},
      {"one-way", 2, 10, 100, 0, 0, {{0.5f, 5, {0, -1, 0}}, {1.0f, 5, {0, -1, 0}}, {1.0f, 0, {}}}},
      {"one-way capped", 2, 10, 3, 0, 0, {{1.0f, 3, {0, -1, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VTestHandle<TestMover> m = Hero();
    const int bone = m->GetBaseBone();
    ASSERT_GE(bone, 0);
    m->SetBaseBoneMove(c.duration, c.distance, c.limit, c.yaw, c.twoWay);
    for (const Step& s : c.steps) {
      Frames(1, s.dt);
      QV_SKIP_IF_TAKEN(m);
      const hkvVec3 off = m->GetBaseBoneMoveOffset();
      EXPECT_NEAR(off.getLength(), s.length, 1e-3f);
      if (s.length > 0) {
        EXPECT_TRUE((off * (1.0f / s.length)).isEqual(s.dir, 1e-4f)) << off.x << " " << off.y << " " << off.z;
        EXPECT_TRUE(m->GetFinalResult()->HasCustomBoneTranslation(bone));
      } else {
        EXPECT_FALSE(m->GetFinalResult()->HasCustomBoneTranslation(bone));
      }
    }
    m->Remove();
  }
  // The yaw is kept relative to the character: a character turned like the shake shakes along its own axes.
  VTestHandle<TestMover> m = Hero();
  m->SetOrientation(30, 0, 0);
  m->SetBaseBoneMove(4, 10, 100, 30, 1);
  Frames(1, 0.5f);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_TRUE(m->GetBaseBoneMoveOffset().isEqual(hkvVec3(5, 0, 0), 1e-3f));
  // Without a base bone nothing happens.
  VTestHandle<TestMover> bare = Create();
  bare->SetBaseBoneMove(4, 10, 100, 0, 1);
  Frames(1, 0.5f);
  QV_SKIP_IF_TAKEN(m, bare);
  EXPECT_TRUE(bare->GetBaseBoneMoveOffset().isZero());
}

TEST_F(Mover, DiscardFadesAtTheAnimationSpeed) {
  VTestHandle<TestMover> m = Hero();
  m->SetDiscardTime(2.0f);
  const float expect[] = {0.5f, 1.0f, 1.0f};
  for (float e : expect) {
    Frames(1, 1.0f);
    QV_SKIP_IF_TAKEN(m);
    EXPECT_FLOAT_EQ(m->GetDiscard(), e);
  }
  VTestHandle<TestMover> slow = Hero();
  slow->VAnimationEntity_cl::SetAnimSpeed(0.5f);
  slow->SetDiscardTime(2.0f);
  Frames(1, 1.0f);
  QV_SKIP_IF_TAKEN(m, slow);
  EXPECT_FLOAT_EQ(slow->GetDiscard(), 0.25f);
  slow->SetDiscardTime(0.0f);
  Frames(1, 1.0f);
  QV_SKIP_IF_TAKEN(m, slow);
  EXPECT_FLOAT_EQ(slow->GetDiscard(), 0.0f);
}

TEST_F(Mover, OutlineSwitchesByDistanceToTheOwnPlayer) {
  // The own player's place and the forced outline are left as found however the test ends.
  struct OwnPlayerLeftAsFound {
    ~OwnPlayerLeftAsFound() {
      CMover::m_bOutlineForcedRendering = false;
      CMover::m_vMyPlayerPos.setZero();
    }
  } ownPlayer;
  VTestHandle<TestMover> m = Create();
  CMover::m_vMyPlayerPos.setZero();
  m->SetPosition(5000, 0, 0);
  Frames(1, 0.1f);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_TRUE(m->IsOutlineRendering());  // the own player's position is not known
  // The own player at a distance from the character; exactly 1500 keeps the state.
  struct {
    float distance;
    bool on;
  } steps[] = {{3000, false}, {1500, false}, {1499, true}, {1500, true}, {1501, false}, {0, true}};
  m->SetPosition(100, 0, 0);
  for (auto& s : steps) {
    CMover::m_vMyPlayerPos.set(100 + s.distance, 0, 0);
    Frames(1, 0.1f);
    QV_SKIP_IF_TAKEN(m);
    EXPECT_EQ(m->IsOutlineRendering(), s.on) << s.distance;
  }
  CMover::m_bOutlineForcedRendering = true;
  CMover::m_vMyPlayerPos.set(9000, 0, 0);
  Frames(1, 0.1f);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_TRUE(m->IsOutlineRendering());
  CMover::m_bOutlineForcedRendering = false;
  EXPECT_FALSE(m->IsOutlineRendering());
}

TEST_F(Mover, AnimationEventsArriveThroughTheEventStrings) {
  VTestHandle<TestMover> m = Hero();
  m->ChangeSequence("E_Events", 1);
  const VTestHandle<VisSkeletalAnimControl_cl> c = m->GetCurrentControl();
  ASSERT_NE(c.Get(), nullptr);
  Frames(1, 0.15f);  // "World_Attach": the world flag only
  QV_SKIP_IF_TAKEN(m, c);
  EXPECT_TRUE(m->IsWorldSpaceSequence());
  EXPECT_TRUE(c->GetFlags() & CMover::SEQUENCE_FLAG_WORLD);
  EXPECT_TRUE(m->m_AttachChanges.empty());
  Frames(3, 0.1f);  // "Attach_Left", "Attach_Right", "Detach_Left"
  QV_SKIP_IF_TAKEN(m);
  EXPECT_EQ(m->m_AttachChanges, (std::vector<int>{1, 0, 2}));
  Frames(2, 0.1f);  // "Local", then the numbered event 8, which has no text
  QV_SKIP_IF_TAKEN(m);
  EXPECT_FALSE(m->IsWorldSpaceSequence());
  EXPECT_FALSE(c->GetFlags() & CMover::SEQUENCE_FLAG_WORLD);
  EXPECT_EQ(m->m_AttachChanges.size(), 3u);
  // The sequence does not loop: at its end the character holds its last pose.
  EXPECT_EQ(m->m_iEndHooks, 0);
  Frames(1, 0.5f);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_EQ(m->m_iEndHooks, 1);
  EXPECT_TRUE(c->IsPaused());
  EXPECT_FLOAT_EQ(c->GetCurrentSequencePosition(), 1.0f);

  // A string event without a current control, or a numbered id, changes nothing.
  VTestHandle<TestMover> bare = Create();
  Vision::Game.SendMsg(bare, CMover::MSG_ANIMATION_EVENT, Vision::Animations.RegisterEvent("Attach"), 0);
  EXPECT_TRUE(bare->m_AttachChanges.empty());
  Vision::Game.SendMsg(m, CMover::MSG_ANIMATION_EVENT, 3, 0);  // a numbered event (index 3 of the table is some text)
  EXPECT_EQ(m->m_AttachChanges.size(), 3u);
  // A looping sequence ends nowhere: the end event of its control does not stop it.
  m->ChangeSequence("B_Run", 1);
  Frames(3, 0.5f);
  QV_SKIP_IF_TAKEN(m, bare);
  EXPECT_EQ(m->m_iEndHooks, 1);
  EXPECT_FALSE(m->GetCurrentControl()->IsPaused());
}

TEST_F(Mover, SceneChangedHandsTheStateMachineToTheEngineAndResetsTheOwnPlayerPlane) {
  TestMover* m = Hero();
  CMover::m_vMyPlayerPos.set(10, 20, 30);
  m->SceneChanged();
  EXPECT_TRUE(VTransitionManager::GlobalManager().ContainsStateMachine(m->GetStateMachine()));
  EXPECT_TRUE(CMover::m_vMyPlayerPos.isEqual(hkvVec3(0, 20, 0), 0.0f));
  EXPECT_TRUE(m->IsOutlineRendering());
  Vision::UnloadScene();
  EXPECT_EQ(VTransitionManager::GlobalManager().GetStateMachineCount(), 0);
  CMover::m_vMyPlayerPos.setZero();
}

TEST_F(Mover, MeshAttachmentsFollowTheirBonesBeforeTheAnimation) {
  VTestHandle<BoneMover> m = static_cast<BoneMover*>(Vision::Game.CreateEntity("BoneMover", hkvVec3()));
  m->m_vBonePos.set(10, 20, 30);
  m->m_qBoneRot = YawQuat(90);
  VTestHandle<VisBaseEntity_cl> sword = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  VTestHandle<VisBaseEntity_cl> loose = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(7, 7, 7));
  VisBaseEntity_cl* gone = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  m->m_MeshAttachments[1] = {hkvVec3(1, 0, 0), hkvVec3(90, 0, 0), "Hand", sword.Get()};
  m->m_MeshAttachments[2] = {hkvVec3(1, 0, 0), hkvVec3(), "", loose.Get()};  // no bone: stays
  m->m_MeshAttachments[3] = {hkvVec3(1, 0, 0), hkvVec3(), "Hand", gone};
  gone->Remove();
  Frames(1, 0.1f);
  QV_SKIP_IF_TAKEN(m, sword, loose);
  EXPECT_TRUE(sword->GetPosition().isEqual(hkvVec3(10, 21, 30), 1e-4f));
  EXPECT_TRUE(sword->GetRotationMatrix().transform(hkvVec3(1, 0, 0)).isEqual(hkvVec3(-1, 0, 0), 1e-4f));  // the bone's and its own quarter turn
  EXPECT_TRUE(loose->GetPosition().isEqual(hkvVec3(7, 7, 7), 0.0f));
  // A bone that cannot be found leaves the entity where it is.
  m->m_bBones = false;
  m->m_vBonePos.set(0, 0, 0);
  Frames(1, 0.1f);
  QV_SKIP_IF_TAKEN(m, sword);
  EXPECT_TRUE(sword->GetPosition().isEqual(hkvVec3(10, 21, 30), 1e-4f));
  // The character's end takes its attached entities along.
  m->Remove();
  Frames(1, 0.1f);
  EXPECT_FALSE(Vision::Game.IsEntityInGame(sword.Get()));
  EXPECT_FALSE(Vision::Game.IsEntityInGame(loose.Get()));
}

TEST_F(Mover, MembersWithBehaviour) {
  VTestHandle<TestMover> m = Create();
  // The pick type: a change removes the link effect.
  m->SetLinkEffectID(11);
  m->SetPickType(0);  // no change
  EXPECT_TRUE(m->m_RemovedLinks.empty());
  m->SetPickType(2);
  EXPECT_EQ(m->m_RemovedLinks, (std::vector<unsigned int>{11}));
  EXPECT_EQ(m->GetLinkEffectID(), -1);
  m->SetPickType(3);
  EXPECT_EQ(m->m_RemovedLinks.size(), 1u);
  // The table id text is made on first use.
  m->SetObjectIndex(321);
  EXPECT_STREQ(m->GetTableIDString(), "321");
  m->SetObjectIndex(5);
  EXPECT_STREQ(m->GetTableIDString(), "321");
  // Filter data, hit-effect words, immunity bits.
  m->SetFilterData(4, 1, 2, 3);
  m->SetFilterData(4, 4, 5, 6);
  int a, b, c;
  m->GetFilterData(4, &a, &b, &c);
  EXPECT_EQ(a * 100 + b * 10 + c, 456);
  m->GetFilterData(8, &a, &b, &c);
  EXPECT_EQ(a | b | c, 0);
  EXPECT_EQ(m->IsHitEffectStatus(0x4), 0);
  m->SetHitEffectStatus(1, 0x4);
  EXPECT_EQ(m->IsHitEffectStatus(0x4), 1);
  m->SetHitEffectStatus(0, 0x1);  // the first word, when set, is the one tested
  EXPECT_EQ(m->IsHitEffectStatus(0x4), 0);
  m->SetHitEffectStatus(7, 0xFF);  // no such word
  m->SetImmunityStatus(0x3);
  m->ClearImmunityStatus(0x1);
  EXPECT_EQ(m->GetImmunityStatus(), 0x2u);
  EXPECT_EQ(m->IsImmunityStatus(), 1);
  m->SetCurRandomShootProjectileDirX(-3);
  EXPECT_FLOAT_EQ(m->GetCurRandomShootProjectileDirX(), -3.0f);
  // The trace lasts one second after the last call.
  m->SetTraceInfo(hkvVec3(), 1, 2, 5000, 1);
  EXPECT_EQ(m->IsTraceUser(), 1);
  Frames(1, 1.0f);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_EQ(m->IsTraceUser(), 0);
  // The character's entities: itself, once.
  std::vector<VisBaseEntity_cl*> list{m};
  m->GetEntityVec(list, true);
  EXPECT_EQ(list.size(), 1u);
  CMover::AddEntityVec(nullptr, list);
  EXPECT_EQ(list.size(), 1u);
  std::vector<VisBaseEntity_cl*> fresh;
  m->GetEntityVec(fresh, false);
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(fresh[0], m);
  // The identity in one call.
  m->SetPosition(1, 2, 3);
  char name[] = "Hero";
  m->InitialObjectInfo(77, 12, name);
  EXPECT_EQ(m->GetID(), 77u);
  EXPECT_EQ(m->GetObjectIndex(), 12u);
  EXPECT_STREQ(m->GetName(), "Hero");
  EXPECT_TRUE(m->GetCreatePos().isEqual(hkvVec3(1, 2, 3), 0.0f));
}

namespace {
class FadeMover : public TestMover {
 public:
  void MessageFunction(int id, intptr_t a, intptr_t b) override {
    if (id == 3) {
      m_fTime = *reinterpret_cast<const float*>(a);
      m_fOne = *reinterpret_cast<const float*>(b);
    }
    CMover::MessageFunction(id, a, b);
  }
  float m_fTime = 0, m_fOne = 0;
};
}  // namespace

TEST_F(Mover, TheDieFadeTimeIsToldToTheCharacter) {
  VSmartPtr<FadeMover> m = new FadeMover();
  m->SetDieFadeTime(2.5f);
  EXPECT_FLOAT_EQ(m->GetDieFadeTime(), 2.5f);
  EXPECT_FLOAT_EQ(m->m_fTime, 2.5f);
  EXPECT_FLOAT_EQ(m->m_fOne, 1.0f);
}
