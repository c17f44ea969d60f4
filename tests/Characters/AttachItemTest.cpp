// The attached item: it follows a character's bone, fades and asks the host to
// show it again, changes its model as health falls, aims and folds its chain at a
// weapon target, and keeps the particle effects registered for it.
#include <cmath>

#include "Base/VModule.h"
#include "Base/VisVariableList_cl.h"
#include "Characters/CAttachItem.h"
#include "Characters/CItem.h"
#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "Effects/GameParticleEffect_cl.h"
#include "MoverTestSupport.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisSkeleton_cl.h"

namespace {
struct WeaponDisplayLog : IVisCallbackHandler_cl {
  std::vector<VisObject3D_cl*> m_Parents;
  WeaponDisplayLog() { QuenvarelCallbacks::Callbacks.OnWeaponDisplay.RegisterCallback(this); }
  ~WeaponDisplayLog() override { QuenvarelCallbacks::Callbacks.OnWeaponDisplay.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    m_Parents.push_back(static_cast<VWeaponDisplayDataObject_cl*>(d)->m_pParent);
  }
};

struct AttachedItem : MoverFixture {
  // A sword with its own skeletal config, as an item gives it one.
  CAttachItem* Sword(const char* model = "Sword.model") {
    auto* a = static_cast<CAttachItem*>(Vision::Game.CreateEntity("CAttachItem", hkvVec3(), model, nullptr));
    EXPECT_NE(a, nullptr);
    VisAnimFinalSkeletalResult_cl* result = nullptr;
    a->SetAnimConfig(VisAnimConfig_cl::CreateSkeletalConfig(a->GetMesh(), &result));
    return a;
  }
  static VisAnimFinalSkeletalResult_cl* Result(CAttachItem* a) { return a->GetAnimConfig()->GetFinalResult(); }
  // Which links of the chain (bones 2..16) carry a custom translation.
  static std::string Folded(CAttachItem* a) {
    std::string s;
    for (int b = 2; b <= 16; ++b) s += Result(a)->HasCustomBoneTranslation(b) ? '1' : '0';
    return s;
  }
};
}  // namespace

TEST_F(AttachedItem, FollowsTheBoneWithTheBoneRotationOnTheLeft) {
  VTestHandle<TestMover> m = Knight();
  ASSERT_TRUE(m);
  m->SetPosition(hkvVec3(200, -40, 0));
  m->SetOrientation(30, 0, 0);
  m->AnimPause();  // the bones hold still: the item is placed before the animations advance
  Frames(1, 0.05f);
  QV_SKIP_IF_TAKEN(m);
  VTestHandle<CAttachItem> a = Sword();
  ASSERT_TRUE(a);
  hkvQuat r;
  r.setFromAxisAndAngle(hkvVec3(1, 0, 0), 40.0f);
  const hkvVec3 t(0, 3, 12);
  ASSERT_EQ(a->Attach(m, "RightWeapon_Bone01", r, t, nullptr, -1), 1);
  EXPECT_EQ(a->GetParent(), m);
  EXPECT_EQ(a->GetAttachItemEffectCount(), 0u);  // no particles, no effect handle
  auto expectAtBone = [&]() {
    hkvVec3 p;
    hkvQuat q;
    ASSERT_TRUE(m->GetBoneWorldSpaceTransformation2("RightWeapon_Bone01", p, q, false));
    EXPECT_TRUE(a->GetPosition().isEqual(p + q.transform(t), 1e-3f));
    EXPECT_TRUE(a->GetRotationMatrix().isEqual((q * r).getAsMat3(), 1e-4f));
  };
  expectAtBone();
  m->SetPosition(hkvVec3(-90, 10, 5));
  Frames(1, 0.05f);
  QV_SKIP_IF_TAKEN(m, a);
  expectAtBone();
  // Hidden, it is not placed at the bone (a new offset is not applied).
  const hkvVec3 before = a->GetPosition();
  a->SetVisibleBitmask(0);
  a->AttachTrans(r, t + hkvVec3(0, 0, 50));
  a->Update();
  EXPECT_TRUE(a->GetPosition().isEqual(before, 1e-5f));
  // The carrying character's animation time.
  EXPECT_FLOAT_EQ(a->GetAnimSequenceTime(), m->GetCurrentAnimationTime());
  a->Detach();
  EXPECT_FLOAT_EQ(a->GetAnimSequenceTime(), 0.0f);
  EXPECT_EQ(a->GetParent(), m);  // the engine link stays
}

TEST_F(AttachedItem, AttachRefusesMissingPartsAndForgetsThePreviousAttachment) {
  TestMover* m = Knight();
  CAttachItem* a = Sword();
  ASSERT_EQ(a->AttachParticle(nullptr, 7, "Bone01"), 1);
  ASSERT_EQ(a->Attach(m, "RightWeapon_Bone01", hkvQuat(), hkvVec3(), nullptr, 5), 1);
  EXPECT_EQ(a->GetAttachItemEffectCount(), 2u);  // not attached before: the earlier effect stays
  EXPECT_EQ(a->GetAttachItemEffctHandle(1), 5u);
  auto* flat = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), "Flat.model", nullptr);
  EXPECT_EQ(a->Attach(flat, "Bip01", hkvQuat(), hkvVec3(), nullptr, -1), 0);
  EXPECT_FALSE(a->IsAttached());
  EXPECT_EQ(a->GetAttachItemEffectCount(), 0u);  // attached before: everything forgotten
  EXPECT_EQ(a->Attach(nullptr, "Bip01", hkvQuat(), hkvVec3(), nullptr, -1), 0);
  EXPECT_EQ(a->Attach(m, nullptr, hkvQuat(), hkvVec3(), nullptr, -1), 0);
  // Effect handles: the count, -1 past it, and clearing.
  a->AttachParticle(nullptr, 3, "Bone01");
  a->AttachParticle(nullptr, 4, "0");
  EXPECT_EQ(a->GetAttachItemEffectCount(), 2u);
  EXPECT_EQ(a->GetAttachItemEffctHandle(1), 4u);
  EXPECT_EQ(a->GetAttachItemEffctHandle(2), 0xFFFFFFFFu);
  a->ClearAttachItemHandle();
  EXPECT_EQ(a->GetAttachItemEffectCount(), 0u);
}

TEST_F(AttachedItem, ADisposingCharacterIsNotFollowed) {
  VTestHandle<TestMover> m = Knight();
  VTestHandle<CAttachItem> a = Sword();
  ASSERT_EQ(a->Attach(m, "RightWeapon_Bone01", hkvQuat(), hkvVec3(), nullptr, -1), 1);
  const hkvVec3 before = a->GetPosition();
  m->Remove();
  a->AttachTrans(hkvQuat(), hkvVec3(0, 0, 50));
  a->Update();
  EXPECT_TRUE(a->GetPosition().isEqual(before, 1e-5f));
  Frames(2, 0.05f);
  // The character went; its attached item stays in the game, without a parent, where
  // it was, and its updates (its own think function's included) leave it there.
  EXPECT_TRUE(m.IsTaken());
  QV_SKIP_IF_TAKEN(a);
  EXPECT_EQ(a->GetParent(), nullptr);
  EXPECT_TRUE(a->GetPosition().isEqual(before, 1e-5f));
  EXPECT_EQ(a->GetAnimSequenceTime(), 0.0f);
  a->Update();
  Frames(2, 0.05f);
  QV_SKIP_IF_TAKEN(a);
  EXPECT_TRUE(a->GetPosition().isEqual(before, 1e-5f));
  a->Remove();
  Frames(1, 0.05f);
  EXPECT_TRUE(a.IsTaken());
}

TEST_F(AttachedItem, ModelsChangeOnceAsHealthFallsPastTheirThresholds) {
  TestMover* m = Knight();
  CAttachItem* a = Sword();
  ASSERT_EQ(a->Attach(m, "RightWeapon_Bone01", hkvQuat(), hkvVec3(), nullptr, -1), 1);
  a->SetHealth(1000);
  a->AddChangeMeshInfo(5000, "SwordBroken");
  EXPECT_EQ(a->GetChangeMeshThreshold(0), 500);
  a->SetHealth(1000);
  struct Step {
    int health;
    int index;
    const char* model;
  };
  CAttachItem* b = Sword();
  ASSERT_EQ(b->Attach(m, "LeftWeapon_Bone01", hkvQuat(), hkvVec3(), nullptr, -1), 1);
  b->SetHealth(1000);
  b->AddChangeMeshInfo(7000, "Sword_L");
  b->AddChangeMeshInfo(3000, "SwordBroken");
  const Step steps[] = {{650, 0, "Sword_L.model"}, {500, 0, "Sword_L.model"}, {250, 1, "SwordBroken.model"},
                        {900, 1, "SwordBroken.model"}};  // a rise brings nothing back
  for (const Step& s : steps) {
    b->UpdateHealth(s.health);
    EXPECT_EQ(b->GetChangeMeshIndex(), s.index) << s.health;
    EXPECT_STREQ(b->GetMeshFileName(), s.model) << s.health;
  }
  EXPECT_EQ(m->m_iWeaponMeshChanges, 2);
  // A first fall far below both applies the first model only; the next value brings the second.
  CAttachItem* c = Sword();
  c->SetHealth(1000);
  c->AddChangeMeshInfo(7000, "Sword_L");
  c->AddChangeMeshInfo(3000, "SwordBroken");
  c->UpdateHealth(100);
  EXPECT_STREQ(c->GetMeshFileName(), "Sword_L.model");
  c->UpdateHealth(100);
  EXPECT_STREQ(c->GetMeshFileName(), "Sword_L.model");
  c->UpdateHealth(90);
  EXPECT_STREQ(c->GetMeshFileName(), "SwordBroken.model");
  EXPECT_EQ(m->m_iWeaponMeshChanges, 2);  // c has no parent to tell
}

TEST_F(AttachedItem, ThresholdsOfLargeHealthDoNotOverflow) {
  CAttachItem* a = Sword();
  a->SetHealth(1000000);
  a->AddChangeMeshInfo(10000, "SwordBroken");
  a->AddChangeMeshInfo(2500, "SwordBroken");
  EXPECT_EQ(a->GetChangeMeshThreshold(0), 1000000);
  EXPECT_EQ(a->GetChangeMeshThreshold(1), 250000);
}

TEST_F(AttachedItem, WeaponLengthFoldsTheChainLinks) {
  CAttachItem* a = Sword();
  struct Step {
    float length;
    const char* folded;
    int count;
  };
  const Step steps[] = {
      {400, "111111111100000", 10}, {600, "111110000000000", 5}, {0, "000000000000000", 0},
      {200, "111111111111111", 15}, {900, "000000000000000", 0},
      // At or below the folding step the whole chain folds, never more.
      {100, "111111111111111", 15}, {-5000, "111111111111111", 15}, {0, "000000000000000", 0},
  };
  for (const Step& s : steps) {
    a->SetWeaponLength(s.length);
    EXPECT_EQ(Folded(a), s.folded) << s.length;
    EXPECT_EQ(a->GetFoldedBoneCount(), s.count) << s.length;
  }
  a->SetWeaponLength(400);
  a->SetWeaponLength(NAN);  // refused: nothing changes
  EXPECT_EQ(a->GetFoldedBoneCount(), 10);
  hkvVec3 t;
  unsigned int mode = 0;
  ASSERT_TRUE(Result(a)->GetCustomBoneTranslation(2, t, mode));
  EXPECT_EQ(mode, CAttachItem::CUSTOM_BONE_MODE);
  EXPECT_TRUE(t.isZero());
}

TEST_F(AttachedItem, WeaponTargetTurnsTheRootBoneAndFoldsByDistance) {
  CAttachItem* a = Sword();  // at the origin, unturned; bone 0 stands at (0, 0, 5) without a parent
  a->SetWeaponTarget(hkvVec3(100, 100, 5));
  EXPECT_TRUE(a->IsWeaponTargetActive());
  hkvQuat q;
  unsigned int mode = 0;
  ASSERT_TRUE(Result(a)->GetCustomBoneRotation(0, q, mode));
  EXPECT_EQ(mode, CAttachItem::CUSTOM_BONE_MODE);
  hkvQuat expected;
  expected.setFromAxisAndAngle(hkvVec3(0, 0, 1), 45.0f);
  EXPECT_TRUE(q.isEqual(expected, 1e-4f));
  EXPECT_EQ(a->GetFoldedBoneCount(), 15);  // 141 units away
  // Straight along the y axis: no turn.
  a->SetWeaponTarget(hkvVec3(0, 700, 5));
  ASSERT_TRUE(Result(a)->GetCustomBoneRotation(0, q, mode));
  EXPECT_TRUE(q.isIdentity());
  EXPECT_EQ(a->GetFoldedBoneCount(), 2);  // int((800 - 700) * 0.025)
  a->SetWeaponTarget(hkvVec3(NAN, 0, 0));  // refused
  EXPECT_EQ(a->GetFoldedBoneCount(), 2);
  a->ResetWeaponTarget();
  EXPECT_FALSE(a->IsWeaponTargetActive());
  EXPECT_FALSE(Result(a)->HasCustomBoneRotation(0));
  EXPECT_EQ(Folded(a), "000000000000000");
}

TEST_F(AttachedItem, TypeRecordAndPropertyList) {
  EXPECT_EQ(CAttachItem::classCAttachItem.m_pModule, &Vision::GetEngineModule());
  EXPECT_EQ(CAttachItem::classCAttachItem.m_pBaseClass, V_RUNTIME_CLASS(VisBaseEntity_cl));
  VisVariableList_cl* vars = CAttachItem::classCAttachItem.m_pVarList;
  ASSERT_NE(vars, nullptr);
  EXPECT_STREQ(vars->GetTitle(), "CAttachItem Class");
  EXPECT_EQ(vars->GetCount(), V_RUNTIME_CLASS(VisBaseEntity_cl)->m_pVarList->GetCount());
}

TEST_F(AttachedItem, FadingHidesTheItemAndAFadeInAsksTheHostToShowTheWeapon) {
  TestMover* m = Knight();
  WeaponDisplayLog log;
  CItem weapon(0, 10);
  weapon.SetModelPath("Sword");
  ASSERT_EQ(weapon.WeaponAttach(m, nullptr, nullptr, true, false, nullptr), 1);
  auto* a = vdynamic_cast<CAttachItem>(weapon.GetEntity());
  ASSERT_NE(a, nullptr);
  // Visible: a fade in between changes only the value.
  a->SetAlphaValue(&weapon, 0.5f, true);
  EXPECT_EQ(a->GetAlphaValue(), 0.5f);
  EXPECT_TRUE(log.m_Parents.empty());
  EXPECT_EQ(weapon.GetVisible(), 1);
  // Faded out: the item and its left weapon hide.
  a->SetAlphaValue(&weapon, 0.0f, true);
  EXPECT_EQ(weapon.GetVisible(), 0);
  EXPECT_EQ(a->GetVisibleBitmask(), 0u);
  EXPECT_EQ(weapon.GetSecondEntity()->GetVisibleBitmask(), 0u);
  // Not a number: refused, nothing changes.
  a->SetAlphaValue(&weapon, std::nanf(""), true);
  EXPECT_EQ(a->GetAlphaValue(), 0.0f);
  EXPECT_TRUE(log.m_Parents.empty());
  // Fading in while hidden: the host decides, the item stays hidden.
  a->SetAlphaValue(&weapon, 0.7f, true);
  ASSERT_EQ(log.m_Parents.size(), 1u);
  EXPECT_EQ(log.m_Parents[0], m);
  EXPECT_EQ(weapon.GetVisible(), 0);
  // Without a parent the item shows itself.
  CAttachItem* loose = Sword();
  loose->SetVisibleBitmask(0);
  loose->SetAlphaValue(&weapon, 1.0f, true);
  EXPECT_EQ(log.m_Parents.size(), 1u);
  EXPECT_EQ(weapon.GetVisible(), 1);
  EXPECT_EQ(weapon.GetSecondEntity()->GetVisibleBitmask(), 0xFFFFFFFFu);
  loose->SetAlphaValue(nullptr, -1.0f, false);  // no item: only the value
  EXPECT_EQ(loose->GetAlphaValue(), -1.0f);
}

namespace {
GameParticle_cl* Glow() {
  return static_cast<GameParticle_cl*>(Vision::Game.CreateEntity("GameParticleEffect_cl", hkvVec3(1000, 0, 0)));
}
hkvVec3 BoneOf(CAttachItem* a, const char* bone) {
  hkvVec3 p;
  hkvQuat q;
  EXPECT_TRUE(a->GetBoneCurrentWorldSpaceTransformation(a->GetMesh()->GetSkeleton()->GetBoneIndexByName(bone), p, q));
  return p;
}
}  // namespace

TEST_F(AttachedItem, ParticlesArePlacedAtTheBonesOfTheItemsOwnModel) {
  VTestHandle<TestMover> m = Knight();
  const VSmartPtr<VCharacterParticleComponent> joining = new VCharacterParticleComponent();  // held while it joins
  VTestHandle<VCharacterParticleComponent> c = joining.GetPtr();
  m->AddComponent(joining);
  VTestHandle<CAttachItem> sword = Sword();
  VTestHandle<GameParticle_cl> tip = Glow(), grip = Glow(), unnamed = Glow(), foreign = Glow();
  for (GameParticle_cl* p : {tip.Get(), grip.Get(), unnamed.Get(), foreign.Get()}) c->RegisterExtraParticle(p, 0.4f, 0.0f);
  ASSERT_NE(tip->GetParticleHandle(), 0u);
  // The effect given to Attach names the character's bone, which the sword's model lacks.
  ASSERT_EQ(sword->Attach(m, "RightWeapon_Bone01", hkvQuat(), hkvVec3(0, 0, 5), c, (int)foreign->GetParticleHandle()), 1);
  sword->AttachParticle(c, (int)tip->GetParticleHandle(), "Bone02");
  sword->AttachParticle(c, (int)grip->GetParticleHandle(), "Bone01");
  sword->AttachParticle(c, (int)unnamed->GetParticleHandle(), "0");
  sword->AttachParticle(c, 424242, "Bone02");  // no such particle
  EXPECT_EQ(sword->GetAttachItemEffectCount(), 5u);
  sword->Update();
  const hkvVec3 away(1000, 0, 0);
  EXPECT_TRUE(tip->GetPosition().isEqual(BoneOf(sword, "Bone02"), 1e-4f));
  EXPECT_TRUE(grip->GetPosition().isEqual(BoneOf(sword, "Bone01"), 1e-4f));
  EXPECT_FALSE(tip->GetPosition().isEqual(grip->GetPosition(), 1e-3f));
  EXPECT_TRUE(unnamed->GetPosition().isEqual(away, 0));
  EXPECT_TRUE(foreign->GetPosition().isEqual(away, 0));
  // A bone the character lacks leaves the sword where it is; its particles still follow it.
  CAttachItem* lost = Sword();
  lost->SetPosition(hkvVec3(50, 60, 70));
  ASSERT_EQ(lost->Attach(m, "NoSuchBone", hkvQuat(), hkvVec3(), c, -1), 1);
  lost->AttachParticle(c, (int)unnamed->GetParticleHandle(), "Bone02");
  lost->Update();
  EXPECT_TRUE(lost->GetPosition().isEqual(hkvVec3(50, 60, 70), 0));
  EXPECT_TRUE(unnamed->GetPosition().isEqual(BoneOf(lost, "Bone02"), 1e-4f));
  lost->Detach();

  // They follow the character through the frames.
  m->SetPosition(hkvVec3(300, 0, 0));
  Frames(2, 0.05f);
  QV_SKIP_IF_TAKEN(m, c, sword, tip);
  EXPECT_GT(tip->GetPosition().x, 250.0f);
  EXPECT_TRUE(tip->GetPosition().isEqual(BoneOf(sword, "Bone02"), 1e-4f));

  // Hidden, the sword moves nothing; detached, it forgets its effects.
  sword->SetVisibleBitmask(0);
  const hkvVec3 kept = tip->GetPosition();
  m->SetPosition(hkvVec3(-300, 0, 0));
  Frames(2, 0.05f);
  QV_SKIP_IF_TAKEN(m, c, sword, tip);
  EXPECT_TRUE(tip->GetPosition().isEqual(kept, 0));
  sword->Detach();
  EXPECT_EQ(sword->GetAttachItemEffectCount(), 0u);
  EXPECT_EQ(sword->GetParticleComponent(), nullptr);
}

TEST_F(AttachedItem, ReattachTakesTheCharactersComponentAndLetsGoOfARemovedOne) {
  VTestHandle<TestMover> m = Knight();
  TestMover* other = Knight();
  // Each held while it joins (a host's exception there leaves nothing behind), then weakly:
  // the test lets them go with their owners.
  VTestHandle<VCharacterParticleComponent> own, foreign;
  {
    const VSmartPtr<VCharacterParticleComponent> joining = new VCharacterParticleComponent();
    m->AddComponent(joining);
    own = joining.GetPtr();
  }
  {
    const VSmartPtr<VCharacterParticleComponent> joining = new VCharacterParticleComponent();
    other->AddComponent(joining);
    foreign = joining.GetPtr();
  }
  QV_SKIP_IF_TAKEN(m, own, foreign);  // the host may take them off as they join
  VTestHandle<CAttachItem> sword = Sword();
  QV_SKIP_IF_TAKEN(m, own, foreign, sword);
  ASSERT_EQ(sword->Attach(m, "RightWeapon_Bone01", hkvQuat(), hkvVec3(), foreign, -1), 1);
  QV_SKIP_IF_TAKEN(m, own, foreign, sword);
  EXPECT_EQ(sword->GetParticleComponent(), foreign.Get());
  sword->Reattach();
  QV_SKIP_IF_TAKEN(m, own, foreign, sword);
  EXPECT_EQ(sword->GetParticleComponent(), own.Get());
  // The component goes with its owner: the item holds it weakly.
  other->Remove();
  m->RemoveComponent(own);
  Frames(1, 0.05f);
  QV_SKIP_IF_TAKEN(m, sword);
  EXPECT_EQ(sword->GetParticleComponent(), nullptr);
  sword->AttachParticle(nullptr, 1, "Bone02");
  sword->Update();
}
