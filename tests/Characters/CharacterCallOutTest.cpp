// The character's calls out: its public operations that call the host's overrides run as
// calls out (a level change asked for there waits for the next safe point, and nothing
// freed is touched), and every walk of the characters and items whose calls out may
// change what is walked (mesh attachments, delayed projectiles, continuous melee hits,
// hit spheres, an attached item's effects, an item's sub items, the equipment's slots,
// the buff slots) goes on over what still stands. The sanitizer build checks that
// nothing freed is touched on the way.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Base/VOnExit.h"
#include "Characters/CAttachItem.h"
#include "Characters/CEquipItem.h"
#include "Characters/CItem.h"
#include "Characters/SContinuousMelee.h"
#include "Characters/SDelayedProjectile.h"
#include "Characters/VModelMerging_cl.h"
#include "Characters/tagATTACK_AREA.h"
#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Effects/GameParticleEffect_cl.h"
#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"
#include "MoverTestSupport.h"
#include "Support/MoveHook.h"
#include "Support/DelayedHitRecords.h"

namespace {
// A character whose overrides may act once, from inside, as a host's may.
class ActingMover : public TestMover {
 public:
  enum Hook { BONE, SETUP_ANIM_INFO, WIN_MOTION, CREATE_LINK, REMOVE_LINK, MY_PLAYER, MOVING_YAW, APPLY_BUFF, SKILL_LEVEL, HOOKS };
  // Called by each hook: the armed action runs once, after skip earlier calls of its hook.
  void Hear(Hook h) {
    ++m_iHeard[h];
    if (m_iSkip[h] > 0) {
      --m_iSkip[h];
      return;
    }
    if (!m_Act[h]) return;
    const std::function<void()> act = std::move(m_Act[h]);
    m_Act[h] = nullptr;
    act();
  }
  // The bone "Hand" stands where the test puts it; the others are the skeleton's.
  bool GetBoneWorldSpaceTransformation2(const VString& bone, hkvVec3& position, hkvQuat& rotation, bool b) override {
    Hear(BONE);
    // The name is read after the action: it lives for the whole call.
    if (bone == "Hand") {
      position = m_vHand;
      rotation = m_qHand;
      return true;
    }
    return CMover::GetBoneWorldSpaceTransformation2(bone, position, rotation, b);
  }
  void SetupAnimInfo() override {
    Hear(SETUP_ANIM_INFO);
    TestMover::SetupAnimInfo();
  }
  void SetupWinMotionClass(short key, const char* name) override {
    Hear(WIN_MOTION);
    TestMover::SetupWinMotionClass(key, name);
  }
  unsigned int CreateLinkEffect(char* a, char* b, int c, int d, float e, float f, hkvVec3 g) override {
    Hear(CREATE_LINK);
    return TestMover::CreateLinkEffect(a, b, c, d, e, f, g);
  }
  void RemoveLinkEffect(unsigned int id) override {
    Hear(REMOVE_LINK);
    TestMover::RemoveLinkEffect(id);
  }
  int IsMyPlayer() override {
    Hear(MY_PLAYER);
    return 0;
  }
  float GetMovingYaw() override {
    Hear(MOVING_YAW);
    return 12.0f;
  }
  void ApplyBuffStatus(short, float) override {
    ++s_iBuffTicks;
    Hear(APPLY_BUFF);
  }
  unsigned char GetSkillLevel() override {
    Hear(SKILL_LEVEL);
    return 0;
  }

  std::function<void()> m_Act[HOOKS];
  int m_iSkip[HOOKS] = {};
  int m_iHeard[HOOKS] = {};
  hkvVec3 m_vHand{10, 20, 30};
  hkvQuat m_qHand;
  static int s_iBuffTicks;
  V_DECLARE_DYNCREATE(ActingMover)
};
int ActingMover::s_iBuffTicks = 0;


hkvQuat Yaw(float degrees) {
  hkvMat3 m;
  m.setFromEulerAngles(0.0f, 0.0f, degrees);
  hkvQuat q;
  q.setFromMat3(m);
  return q;
}

bool Turned(VisBaseEntity_cl* e) { return !e->GetRotationMatrix().isEqual(hkvMat3(), 1e-4f); }

struct CharacterCallOuts : MoverFixture {
  ActingMover* Acting(const char* model = "Knight") {
    auto* m = static_cast<ActingMover*>(Vision::Game.CreateEntity("ActingMover", hkvVec3(), nullptr, "ObjectType=1"));
    if (m && model) m->SetMeshData(model, nullptr, 0);
    return m;
  }
  // The character's weapon (equipment slot 0), attached; a twin weapon has a sub item.
  // Null when the host let go of the equipment, and the weapon with it, at a call out of the
  // attachment (FreeEquipItem).
  static CItem* Weapon(ActingMover* m, bool twin) {
    CEquipItem* const equip = m->GetEquipPtr();
    if (!equip) return nullptr;
    CItem* w = equip->GetEquipItem(0);
    w->SetID(7);
    w->SetModelPath("Sword");
    const int attached = w->WeaponAttach(m, nullptr, "Sword", twin, true, nullptr);
    if (m->GetEquipPtr() != equip) return nullptr;
    EXPECT_EQ(attached, 1);
    return w;
  }
  static int AttachItems() {
    int n = 0;
    for (VisBaseEntity_cl* e : Vision::Game.GetEntities()) n += e && vdynamic_cast<CAttachItem>(e) ? 1 : 0;
    return n;
  }
};
}  // namespace

V_IMPLEMENT_DYNCREATE(ActingMover, TestMover, &Vision::GetEngineModule())

// The entities a character carries are placed key by key; one that hears its move may
// drop what the character carries (itself, another one, all) or give it more: a dropped
// entity is not placed again (not even turned after its move), the others are placed, and
// one added after the current key is placed in the same walk.
TEST_F(CharacterCallOuts, ACarriedEntityMayDropWhatTheCharacterCarries) {
  enum Act { DROP_ITSELF, DROP_ITSELF_AND_LET_GO, DROP_THE_NEXT, DROP_AN_EARLIER, DROP_ALL, ADD_ONE, BONE_DROPS_ALL };
  for (const Act act : {DROP_ITSELF, DROP_ITSELF_AND_LET_GO, DROP_THE_NEXT, DROP_AN_EARLIER, DROP_ALL, ADD_ONE, BONE_DROPS_ALL}) {
    const std::string name = "case " + std::to_string((int)act);
    ActingMover* m = Acting(nullptr);
    m->m_qHand = Yaw(90);
    hkvVec3 offset(1, 0, 0), turn(90, 0, 0);
    VSmartPtr<VisBaseEntity_cl> carried[4];
    for (int k = 1; k <= 4; ++k) {
      // The second is held by the test alone: it is in no game.
      carried[k - 1] = k == 2 ? new VisBaseEntity_cl() : Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(-5, -5, -5));
      if (k == 2) carried[1]->SetPosition(hkvVec3(-5, -5, -5));
      if (k < 4) {
        ASSERT_TRUE(m->AddMeshAttachment(k, offset, turn, "Hand", carried[k - 1])) << name;
      }
    }
    VisBaseEntityWeakRef second = carried[1].GetPtr();
    const VSmartPtr<MoveHook> hook = new MoveHook();  // held until its owner has it
    carried[1]->AddComponent(hook);
    std::function<void()> action;
    switch (act) {
      case DROP_ITSELF: action = [m] { m->RemoveMeshAttachment(2); }; break;
      case DROP_ITSELF_AND_LET_GO:
        action = [m, &carried] {
          m->RemoveMeshAttachment(2);
          carried[1] = nullptr;  // the last reference: the entity goes when its move is over
        };
        break;
      case DROP_THE_NEXT: action = [m] { m->RemoveMeshAttachment(3); }; break;
      case DROP_AN_EARLIER: action = [m] { m->RemoveMeshAttachment(1); }; break;
      case DROP_ALL: action = [m] { m->RemoveAllMeshAttachment(); }; break;
      case ADD_ONE: action = [m, &carried, offset, turn]() mutable { m->AddMeshAttachment(4, offset, turn, "Hand", carried[3]); }; break;
      case BONE_DROPS_ALL: break;
    }
    if (act == BONE_DROPS_ALL) m->m_Act[ActingMover::BONE] = [m] { m->RemoveAllMeshAttachment(); };
    else hook->m_OnMove = action;
    m->PreThinkFunction();
    const hkvVec3 placed(10, 21, 30), away(-5, -5, -5);
    auto at = [](VisBaseEntity_cl* e, const hkvVec3& p) { return e->GetPosition().isEqual(p, 1e-4f); };
    const bool firstPlaced = act != BONE_DROPS_ALL;
    EXPECT_EQ(at(carried[0], placed), firstPlaced) << name;
    EXPECT_EQ(Turned(carried[0]), firstPlaced) << name;
    if (act == DROP_ITSELF_AND_LET_GO) {
      EXPECT_EQ(second.Get(), nullptr) << name;  // gone once its move was over, and not turned
    } else if (act != BONE_DROPS_ALL) {
      EXPECT_TRUE(at(carried[1], placed)) << name;  // it heard its move
      // Dropped during its move: not turned after it.
      EXPECT_EQ(Turned(carried[1]), act != DROP_ITSELF && act != DROP_ALL) << name;
    } else {
      EXPECT_TRUE(at(carried[1], away)) << name;
    }
    const bool thirdPlaced = act != DROP_THE_NEXT && act != DROP_ALL && act != BONE_DROPS_ALL;
    EXPECT_EQ(at(carried[2], placed), thirdPlaced) << name;
    EXPECT_EQ(at(carried[3], placed), act == ADD_ONE) << name;
    EXPECT_EQ(Turned(carried[3]), act == ADD_ONE) << name;
    m->RemoveAllMeshAttachment();
    m->Remove();
    for (auto& c : carried) {
      if (c) c->Remove();  // the one never carried; one in no game is not touched
      c = nullptr;
    }
    Frames(1, 0.05f);
    EXPECT_EQ(Vision::Game.GetEntityCount(), 0) << name;
  }
}

// Every public operation that calls one of the host's overrides between frames runs as a
// call out: a level change asked for from the override waits for the next safe point, and
// the operation finishes on the character it holds.
TEST_F(CharacterCallOuts, ALevelChangeAskedFromAnOverrideWaitsForTheSafePoint) {
  AttackJudgmentTrigger arrow = Trigger("arrow", 3);
  struct Road {
    const char* name;
    ActingMover::Hook hook;
    std::function<void(ActingMover*, CItem&)> prepare, run;
  };
  const auto nothing = [](ActingMover*, CItem&) {};
  const Road roads[] = {
      {"SetMeshData", ActingMover::SETUP_ANIM_INFO, nothing, [](ActingMover* m, CItem&) { m->SetMeshData("Hero", nullptr, 0); }},
      {"a merging object's body part", ActingMover::SETUP_ANIM_INFO, nothing,
       [](ActingMover* m, CItem&) {
         VModelMerging_cl merge(m, nullptr, nullptr);
         merge.QuickCharItemReplacement(1, CEquipItem::ITEM_TYPE_BODY, "Hero", nullptr);
       }},
      {"CItem::AttachItem", ActingMover::BONE, nothing,
       [](ActingMover* m, CItem& item) { item.AttachItem(m, "FaceUpperAcc_Bone01", nullptr, nullptr, -1); }},
      {"CItem::WeaponAttach", ActingMover::BONE, nothing,
       [](ActingMover* m, CItem& item) { item.WeaponAttach(m, nullptr, "Sword", true, false, nullptr); }},
      {"CItem::ShowUpgradeEffect", ActingMover::CREATE_LINK, nothing, [](ActingMover* m, CItem& item) { item.ShowUpgradeEffect(m, 2); }},
      {"CItem::HideUpgradeEffect", ActingMover::REMOVE_LINK, [](ActingMover* m, CItem& item) { item.ShowUpgradeEffect(m, 2); },
       [](ActingMover* m, CItem& item) { item.HideUpgradeEffect(m); }},
      {"SetCollisionEnable", ActingMover::MY_PLAYER, nothing, [](ActingMover* m, CItem&) { m->SetCollisionEnable(1); }},
      {"SetPickType", ActingMover::REMOVE_LINK, [](ActingMover* m, CItem&) { m->SetLinkEffectID(5); },
       [](ActingMover* m, CItem&) { m->SetPickType(2); }},
      {"CheckDelayedProjectile", ActingMover::MOVING_YAW,
       [&arrow](ActingMover* m, CItem&) {
         m->SetDelayedProjectile(Projectile(&arrow, 0.0f));
         m->SetDelayedProjectile(Projectile(&arrow, 0.0f));
       },
       [](ActingMover* m, CItem&) { m->CheckDelayedProjectile(0.1f); }},
      {"IsAttackDecision", ActingMover::BONE,
       [](ActingMover* m, CItem&) {
         m->RegisterHitCollision("Bip01 Head", 10, 1, hkvVec3());
         m->RegisterHitCollision("Bip01 Neck", 10, 2, hkvVec3());
       },
       [](ActingMover* m, CItem&) {
         tagATTACK_AREA area = CircleArea(500);
         m->IsAttackDecision(&area);
       }},
      {"ProcessBuffStatus", ActingMover::APPLY_BUFF, [](ActingMover* m, CItem&) { m->UpdateBuffCount(0, 1); },
       [](ActingMover* m, CItem&) { m->ProcessBuffStatus(0.1f); }},
      {"ChangeParticleTrigger", ActingMover::SKILL_LEVEL, nothing, [](ActingMover* m, CItem&) { m->ChangeParticleTrigger("A_Attack01", nullptr); }},
      {"GetBonePosX", ActingMover::BONE, nothing, [](ActingMover* m, CItem&) { m->GetBonePosX("Bip01"); }},
      {"CEquipItem::UpdateAttachItem", ActingMover::BONE, [](ActingMover* m, CItem&) { Weapon(m, true); },
       [](ActingMover* m, CItem&) {
         if (m->HasEquip()) m->GetEquip().UpdateAttachItem();  // the host may have let go of it (FreeEquipItem)
       }},
      {"CEquipItem::NotifyBoneChanged", ActingMover::BONE, [](ActingMover* m, CItem&) { Weapon(m, true); },
       [](ActingMover* m, CItem&) {
         if (m->HasEquip()) m->GetEquip().NotifyBoneChanged();  // the host may have let go of it (FreeEquipItem)
       }},
  };
  enum Change { DISPOSE_ALL, REMOVE_AND_DISPOSE };
  for (const Road& road : roads)
    for (const Change change : {DISPOSE_ALL, REMOVE_AND_DISPOSE}) {
      const std::string name = std::string(road.name) + (change == DISPOSE_ALL ? " / DisposeAllEntities" : " / DisposeRemovedEntities");
      ActingMover* m = Acting();
      ASSERT_NE(m, nullptr);
      const VisBaseEntityWeakRef alive = m;
      CItem item(0, 1);
      item.SetModelPath("Sword");
      item.SetUpgrade(6);
      road.prepare(m, item);
      int asked = 0, waitingInside = -1;
      m->m_Act[road.hook] = [&, m] {
        ++asked;
        if (change == DISPOSE_ALL) {
          Vision::Game.DisposeAllEntities();
        } else {
          m->Remove();
          Vision::Game.DisposeRemovedEntities();
        }
        waitingInside = Vision::FrameDriver.GetPendingLevelChangeCount();
      };
      road.run(m, item);
      EXPECT_EQ(asked, 1) << name;
      EXPECT_EQ(waitingInside, 1) << name;
      EXPECT_EQ(alive.Get(), m) << name;  // the change waited
      EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 1) << name;
      EXPECT_TRUE(Vision::FrameDriver.RunPendingLevelChanges()) << name;
      EXPECT_EQ(alive.Get(), nullptr) << name;
      EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 0) << name;
      item.ReleaseResource();
      Frames(1, 0.05f);
      EXPECT_EQ(Vision::Game.GetEntityCount(), 0) << name;
    }
}

// A link effect override that frees the equipment (or gives the character a new one) or
// clears the item it is asked about: the item writes nothing into freed memory, and an
// item let go of records no effect.
TEST_F(CharacterCallOuts, ALinkEffectOverrideMayFreeTheItemItIsAskedAbout) {
  enum Act { FREE_EQUIPMENT, NEW_EQUIPMENT, CLEAR_THE_SLOT };
  for (const bool show : {true, false})
    for (const Act act : {FREE_EQUIPMENT, NEW_EQUIPMENT, CLEAR_THE_SLOT}) {
      const std::string name = std::string(show ? "show" : "hide") + " / " + std::to_string((int)act);
      VTestHandle<ActingMover> m = Acting();
      QV_SKIP_IF_TAKEN(m);
      // The equipment the character should have: the host may let go of it at a call out
      // (FreeEquipItem), before the override or after it.
      auto expected = std::make_shared<CEquipItem*>(m->GetEquipPtr());
      const auto equipTaken = [&m, expected] { return m.IsTaken() || m->GetEquipPtr() != *expected; };
      CItem* weapon = Weapon(m, false);
      QV_SKIP_IF_GONE(!weapon || equipTaken());
      weapon->SetUpgrade(6);
      if (!show) weapon->ShowUpgradeEffect(m, 2);
      QV_SKIP_IF_GONE(equipTaken());
      const int heard = m->m_iHeard[show ? ActingMover::CREATE_LINK : ActingMover::REMOVE_LINK];
      ActingMover* const raw = m;
      m->m_Act[show ? ActingMover::CREATE_LINK : ActingMover::REMOVE_LINK] = [raw, act, expected] {
        if (raw->GetEquipPtr() != *expected) return;  // the host took it first
        if (act == FREE_EQUIPMENT) raw->FreeEquipItem();
        else if (act == NEW_EQUIPMENT) raw->InitFunction();
        else raw->GetEquip().ClearEquipItem(0);
        *expected = raw->GetEquipPtr();
      };
      if (show) weapon->ShowUpgradeEffect(m, 2);
      else weapon->HideUpgradeEffect(m);
      QV_SKIP_IF_GONE(equipTaken());
      // The item let go of stopped at the first effect.
      const int asked = m->m_iHeard[show ? ActingMover::CREATE_LINK : ActingMover::REMOVE_LINK] - heard;
      // A slot cleared goes on (showing, the second effect is asked for; hiding, the
      // clearing forgot the second one).
      EXPECT_EQ(asked, act == CLEAR_THE_SLOT && show ? 2 : 1) << name;
      EXPECT_EQ(m->HasEquip(), act != FREE_EQUIPMENT) << name;
      if (act == NEW_EQUIPMENT) {
        EXPECT_EQ(m->GetEquip().GetEquipItem(0)->GetUpgradeEffectHandle(0), CItem::INVALID_ID) << name;
        EXPECT_EQ(m->GetEquip().GetEquipItem(0)->GetUpgradeEffectHandle(1), CItem::INVALID_ID) << name;
      }
      m->Remove();
      Frames(1, 0.05f);
      EXPECT_EQ(Vision::Game.GetEntityCount(), 0) << name;
    }
}

// The yaw override asked while the delayed projectiles are checked may hand the character
// more records (they wait for the next check) or delete records (the used one, the
// others, all of them through Destroy): the check goes on over the records still listed.
TEST_F(CharacterCallOuts, DelayedProjectilesAddedOrDeletedWhileTheyAreChecked) {
  enum Act { ADD_MANY, DELETE_THE_USED_ONE, DELETE_THE_NEXT, FORGET_ALL, DESTROY };
  for (const Act act : {ADD_MANY, DELETE_THE_USED_ONE, DELETE_THE_NEXT, FORGET_ALL, DESTROY}) {
    const std::string name = "case " + std::to_string((int)act);
    ActingMover* m = Acting(nullptr);
    AttackJudgmentTrigger first = Trigger("first", 1), second = Trigger("second", 2), added = Trigger("added", 3);
    m->SetDelayedProjectile(Projectile(&first, 0.0f));
    SDelayedProjectile* next = Projectile(&second, 0.0f);
    m->SetDelayedProjectile(next);
    m->m_Act[ActingMover::MOVING_YAW] = [&, m] {
      switch (act) {
        case ADD_MANY:
          for (int i = 0; i < 40; ++i) m->SetDelayedProjectile(Projectile(&added, 0.0f));
          break;
        case DELETE_THE_USED_ONE: {
          SDelayedProjectile* used = m->GetUsedDelayedProjectile(&first);
          EXPECT_NE(used, nullptr) << name;  // marked before it is queued
          m->DeleteDelayedProjectile(used);
          break;
        }
        case DELETE_THE_NEXT: m->DeleteDelayedProjectile(next); break;
        case FORGET_ALL: m->ForgetDelayedHitsIf([](const AttackJudgmentTrigger*) { return true; }); break;
        case DESTROY: m->Destroy(); break;
      }
    };
    m->CheckDelayedProjectile(0.1f);
    const bool secondQueued = act == ADD_MANY || act == DELETE_THE_USED_ONE;
    EXPECT_EQ(m->GetActionBuffer().GetCount(), secondQueued ? 2 : 1) << name;
    const size_t listed = act == ADD_MANY ? 42u : act == FORGET_ALL || act == DESTROY ? 0u : 1u;
    EXPECT_EQ(m->GetDelayedProjectiles().size(), listed) << name;
    if (act == ADD_MANY) {
      EXPECT_EQ(m->GetUsedDelayedProjectile(&added), nullptr) << name;  // the added ones wait
      m->ClearActionBuffer();
      m->CheckDelayedProjectile(0.1f);
      EXPECT_EQ(m->GetActionBuffer().GetCount(), 40) << name;
    }
    m->Remove();
    Frames(1, 0.05f);
  }
}

// The same for the continuous melee hits, whose expired records the check deletes itself.
TEST_F(CharacterCallOuts, ContinuousMeleeHitsAddedOrDeletedWhileTheyAreChecked) {
  enum Act { ADD_MANY, FORGET_ALL, FORGET_THE_NEXT };
  for (const Act act : {ADD_MANY, FORGET_ALL, FORGET_THE_NEXT}) {
    const std::string name = "case " + std::to_string((int)act);
    ActingMover* m = Acting(nullptr);
    // The first expires at this check, the second goes on.
    AttackJudgmentTrigger first = Trigger("first", 1, 0.05f, 0.05f), second = Trigger("second", 2, 1.0f, 0.05f);
    std::vector<AttackJudgmentTrigger> more;
    for (int i = 0; i < 40; ++i) more.push_back(Trigger(("more" + std::to_string(i)).c_str(), 3, 1.0f, 0.05f));
    m->AddContinuousMelee(&first, 0);
    m->AddContinuousMelee(&second, 0);
    m->m_Act[ActingMover::MOVING_YAW] = [&, m] {
      if (act == ADD_MANY)
        for (AttackJudgmentTrigger& t : more) m->AddContinuousMelee(&t, 0);
      else if (act == FORGET_ALL) m->ForgetDelayedHitsIf([](const AttackJudgmentTrigger*) { return true; });
      else m->ForgetDelayedHitsIf([&](const AttackJudgmentTrigger* t) { return t == &second; });
    };
    m->CheckContinuousMelee(0.1f);
    EXPECT_EQ(m->GetActionBuffer().GetCount(), act == ADD_MANY ? 2 : 1) << name;
    EXPECT_EQ(m->GetContinuousMeleeList().size(), act == ADD_MANY ? 41u : 0u) << name;
    if (act == ADD_MANY) {
      // The added ones were not counted down: their first interval is still whole.
      EXPECT_FLOAT_EQ(m->GetContinuousMelee(&more[0])->m_fTimer, 0.05f) << name;
      EXPECT_FLOAT_EQ(m->GetContinuousMelee(&second)->m_fTimer, 0.05f) << name;  // fired and wound up again
    }
    m->Remove();
    Frames(1, 0.05f);
  }
}

// The twin weapon's left item and the promotion weapon are held during their own
// attachment: a bone override that clears or releases the weapon from there leaves the
// attachment stopping, with nothing freed touched and nothing left in the scene.
TEST_F(CharacterCallOuts, TheSubWeaponIsHeldWhileItIsAttached) {
  enum Act { CLEAR_THE_SLOT, RELEASE_THE_WEAPON, FREE_EQUIPMENT };
  for (const bool promotion : {false, true})
    for (const Act act : {CLEAR_THE_SLOT, RELEASE_THE_WEAPON, FREE_EQUIPMENT}) {
      const std::string name = std::string(promotion ? "promotion" : "twin") + " / " + std::to_string((int)act);
      VTestHandle<ActingMover> m = Acting();
      QV_SKIP_IF_TAKEN(m);
      // The equipment the character should have: the host may let go of it at a call out
      // (FreeEquipItem), before the override or after it.
      QV_SKIP_IF_GONE(!m->HasEquip());
      auto expected = std::make_shared<CEquipItem*>(m->GetEquipPtr());
      const auto equipTaken = [&m, expected] { return m.IsTaken() || m->GetEquipPtr() != *expected; };
      CItem* weapon = m->GetEquip().GetEquipItem(0);
      weapon->SetID(7);
      weapon->SetModelPath("Sword");
      if (promotion) {
        const int attached = weapon->WeaponAttach(m, nullptr, "Sword", false, false, nullptr);
        QV_SKIP_IF_GONE(equipTaken());
        ASSERT_EQ(attached, 1) << name;
      }
      // The first bone asked for from now on is the weapon's own (twin) or the promotion weapon's.
      m->m_iSkip[ActingMover::BONE] = promotion ? 0 : 1;
      ActingMover* const raw = m;
      m->m_Act[ActingMover::BONE] = [raw, weapon, act, expected] {
        if (raw->GetEquipPtr() != *expected) return;  // the host took it first
        if (act == CLEAR_THE_SLOT) raw->GetEquip().ClearEquipItem(0);
        else if (act == RELEASE_THE_WEAPON) weapon->ReleaseResource();
        else raw->FreeEquipItem();
        *expected = raw->GetEquipPtr();
      };
      tagPromotionSubWeapon promo{"Sword_L", "Sword_L", "LeftWeapon_Bone01"};
      const int result = promotion ? weapon->SubWeaponAttach(m, &promo) : weapon->WeaponAttach(m, nullptr, "Sword", true, false, nullptr);
      QV_SKIP_IF_GONE(equipTaken());
      EXPECT_EQ(result, 0) << name;
      EXPECT_FALSE(m->m_Act[ActingMover::BONE]) << name;  // the override acted
      if (act != FREE_EQUIPMENT) {
        EXPECT_EQ(weapon->GetSubItem(), nullptr) << name;
        EXPECT_EQ(weapon->GetPromoSubItem(), nullptr) << name;
        weapon->ReleaseResource();
      }
      Frames(1, 0.05f);
      QV_SKIP_IF_TAKEN(m);
      EXPECT_EQ(AttachItems(), 0) << name;
      m->Remove();
      Frames(1, 0.05f);
      EXPECT_EQ(Vision::Game.GetEntityCount(), 0) << name;
    }
}

// A character the host removes while a twin or promotion weapon is attached to it (at the sub
// weapon's bone) is on its way out: the attachment keeps nothing of what it made for it (the
// weapon and its sub weapon, or the promotion weapon) and answers 0.
TEST_F(CharacterCallOuts, ACharacterRemovedAsItsSubWeaponIsAttachedKeepsNoneOfIt) {
  const auto liveAttachItems = [] {
    int n = 0;
    for (VisBaseEntity_cl* e : Vision::Game.GetEntities()) n += e && !e->IsDisposing() && vdynamic_cast<CAttachItem>(e) ? 1 : 0;
    return n;
  };
  for (const bool promotion : {false, true}) {
    SCOPED_TRACE(promotion ? "promotion" : "twin");
    VTestHandle<ActingMover> m = Acting();
    QV_SKIP_IF_TAKEN(m);
    QV_SKIP_IF_GONE(!m->HasEquip() || m->IsOnItsWayOut());
    CEquipItem* const equip = m->GetEquipPtr();
    CItem* weapon = equip->GetEquipItem(0);
    weapon->SetID(7);
    weapon->SetModelPath("Sword");
    if (promotion) {
      const int attached = weapon->WeaponAttach(m, nullptr, "Sword", false, false, nullptr);
      QV_SKIP_IF_GONE(m->GetEquipPtr() != equip || m->IsOnItsWayOut());
      ASSERT_EQ(attached, 1);
    }
    const int before = liveAttachItems();
    // The first bone asked for from now on is the weapon's own (twin) or the promotion weapon's.
    m->m_iSkip[ActingMover::BONE] = promotion ? 0 : 1;
    ActingMover* const raw = m;
    m->m_Act[ActingMover::BONE] = [raw] { raw->Remove(); };
    tagPromotionSubWeapon promo{"Sword_L", "Sword_L", "LeftWeapon_Bone01"};
    const int result = promotion ? weapon->SubWeaponAttach(m, &promo) : weapon->WeaponAttach(m, nullptr, "Sword", true, false, nullptr);
    QV_SKIP_IF_GONE(m->GetEquipPtr() != equip);
    EXPECT_FALSE(m->m_Act[ActingMover::BONE]);  // the override acted
    EXPECT_EQ(result, 0);
    EXPECT_EQ(weapon->GetPromoSubItem(), nullptr);
    EXPECT_EQ(weapon->GetSecondEntity(), nullptr);
    if (!promotion) {
      EXPECT_EQ(weapon->GetEntity(), nullptr);
    }
    EXPECT_EQ(liveAttachItems(), promotion ? before : 0);
    Frames(1, 0.05f);
    EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
  }
}

// A host's exception at the bone override while an item attaches its new entity (before the
// item took it) goes on to the caller, and the entity goes: none is left in the game by an
// item that never had it.
TEST_F(CharacterCallOuts, AnExceptionAtTheBoneWhileAnItemAttachesLeavesNoEntityBehind) {
  enum Road { WEAPON, TWIN_WEAPON_SUB, ITEM };
  for (const Road road : {WEAPON, TWIN_WEAPON_SUB, ITEM}) {
    const std::string name = "road " + std::to_string((int)road);
    VTestHandle<ActingMover> m = Acting();
    QV_SKIP_IF_TAKEN(m);
    QV_SKIP_IF_GONE(!m->HasEquip());  // the host may let go of the equipment at a call out (FreeEquipItem)
    const CEquipItem* const equip = m->GetEquipPtr();
    CItem* weapon = m->GetEquip().GetEquipItem(0);
    weapon->SetID(7);
    weapon->SetModelPath("Sword");
    // The twin weapon's sub item asks its bone after the weapon's.
    m->m_iSkip[ActingMover::BONE] = road == TWIN_WEAPON_SUB ? 1 : 0;
    m->m_Act[ActingMover::BONE] = [] { throw std::runtime_error("the host's bone override"); };
    if (road == ITEM)
      EXPECT_THROW(weapon->AttachItem(m, "RightWeapon_Bone01", nullptr, nullptr, -1), std::runtime_error) << name;
    else
      EXPECT_THROW(weapon->WeaponAttach(m, nullptr, "Sword", road == TWIN_WEAPON_SUB, true, nullptr), std::runtime_error) << name;
    EXPECT_FALSE(m->m_Act[ActingMover::BONE]) << name;  // the override acted
    QV_SKIP_IF_GONE(m->GetEquipPtr() != equip);  // the weapon went with the equipment the host let go of
    // The weapon itself took its entity before its sub item attached.
    EXPECT_EQ(weapon->GetEntity() != nullptr, road == TWIN_WEAPON_SUB) << name;
    weapon->ReleaseResource();
    Frames(1, 0.05f);
    QV_SKIP_IF_TAKEN(m);
    EXPECT_EQ(AttachItems(), 0) << name;
    m->Remove();
    Frames(1, 0.05f);
    EXPECT_EQ(Vision::Game.GetEntityCount(), 0) << name;
  }
}

// An item's and the equipment's updates of their attached entities ask the bone override,
// which may release the item (its sub items go) or free the equipment: the walks stop
// there.
TEST_F(CharacterCallOuts, UpdatesOfAttachedItemsSurviveTheirItemsGoing) {
  enum Act { RELEASE_THE_WEAPON, FREE_EQUIPMENT, CLEAR_THE_SLOT };
  enum Walk { ITEM_UPDATE, ITEM_REATTACH, EQUIPMENT_UPDATE, EQUIPMENT_BONES };
  for (const Walk walk : {ITEM_UPDATE, ITEM_REATTACH, EQUIPMENT_UPDATE, EQUIPMENT_BONES})
    for (const Act act : {RELEASE_THE_WEAPON, FREE_EQUIPMENT, CLEAR_THE_SLOT}) {
      const std::string name = std::to_string((int)walk) + " / " + std::to_string((int)act);
      VTestHandle<ActingMover> m = Acting();
      CItem* weapon = Weapon(m, true);
      QV_SKIP_IF_TAKEN(m);
      QV_SKIP_IF_GONE(!weapon);  // the host let go of the equipment as the weapon attached (FreeEquipItem)
      ASSERT_NE(weapon->GetSubItem(), nullptr) << name;
      const int before = m->m_iHeard[ActingMover::BONE];
      const CEquipItem* const equip = m->GetEquipPtr();
      m->m_Act[ActingMover::BONE] = [m, weapon, act, equip] {
        if (m->GetEquipPtr() != equip) return;  // the host let go of the equipment first (FreeEquipItem)
        if (act == RELEASE_THE_WEAPON) weapon->ReleaseResource();
        else if (act == FREE_EQUIPMENT) m->FreeEquipItem();
        else m->GetEquip().ClearEquipItem(0);
      };
      QV_SKIP_IF_GONE(m->GetEquipPtr() != equip || !equip);
      switch (walk) {
        case ITEM_UPDATE: weapon->UpdateAttachItem(); break;
        case ITEM_REATTACH: weapon->Reattach(); break;
        case EQUIPMENT_UPDATE: m->GetEquip().UpdateAttachItem(); break;
        case EQUIPMENT_BONES: m->GetEquip().NotifyBoneChanged(); break;
      }
      // The sub weapon went with the weapon: asked about once, the weapon's bone.
      EXPECT_EQ(m->m_iHeard[ActingMover::BONE] - before, 1) << name;
      Frames(1, 0.05f);
      QV_SKIP_IF_TAKEN(m);
      EXPECT_EQ(AttachItems(), 0) << name;
      m->Remove();
      Frames(1, 0.05f);
    }
}

// An attached item places its effects' particles at its bones; what hears a particle's
// move may take effects off, give the item many more, detach it or take the particle
// component away: the placement goes on over the effects still listed, with the component
// the item has at each turn.
TEST_F(CharacterCallOuts, AnAttachedItemsEffectsMayChangeWhileTheirParticlesMove) {
  enum Act { CLEAR_EFFECTS, ADD_MANY, DETACH, COMPONENT_TAKEN_AWAY };
  for (const Act act : {CLEAR_EFFECTS, ADD_MANY, DETACH, COMPONENT_TAKEN_AWAY}) {
    const std::string name = "case " + std::to_string((int)act);
    ActingMover* m = Acting();
    // Held while it joins (a host's exception there leaves nothing behind), then weakly: the
    // override may take it away.
    VTestHandle<VCharacterParticleComponent> c;
    {
      const VSmartPtr<VCharacterParticleComponent> joining = new VCharacterParticleComponent();
      m->AddComponent(joining);
      c = joining.GetPtr();
    }
    QV_SKIP_IF_TAKEN(c);  // the host may take it off as it joins
    auto* sword = static_cast<CAttachItem*>(Vision::Game.CreateEntity("CAttachItem", hkvVec3(), "Sword.model", nullptr));
    ASSERT_NE(sword, nullptr) << name;
    VisAnimFinalSkeletalResult_cl* result = nullptr;
    sword->SetAnimConfig(VisAnimConfig_cl::CreateSkeletalConfig(sword->GetMesh(), &result));
    ASSERT_EQ(sword->Attach(m, "RightWeapon_Bone01", hkvQuat(), hkvVec3(), nullptr, -1), 1) << name;
    GameParticle_cl* glows[3];
    const hkvVec3 away(1000, 0, 0);
    for (GameParticle_cl*& g : glows) {
      g = static_cast<GameParticle_cl*>(Vision::Game.CreateEntity("GameParticleEffect_cl", away));
      QV_SKIP_IF_TAKEN(c);
      c->RegisterExtraParticle(g, 0.0f, 0.0f);
      QV_SKIP_IF_TAKEN(c);
      sword->AttachParticle(c, (int)g->GetParticleHandle(), "Bone02");
    }
    QV_SKIP_IF_TAKEN(c);
    const VSmartPtr<MoveHook> hook = new MoveHook();  // held until its owner has it
    glows[0]->AddComponent(hook);
    // The component is reached through its handle: the host may have taken it off at an
    // earlier call out (then the hook does nothing and the test ends its checks).
    bool hostTookIt = false;
    hook->m_OnMove = [&, m, sword, c] {
      switch (act) {
        case CLEAR_EFFECTS: sword->ClearAttachItemHandle(); break;
        case ADD_MANY:
          for (int i = 0; i < 40; ++i) {
            if (!c) {
              hostTookIt = true;
              break;
            }
            sword->AttachParticle(c.Get(), (int)glows[2]->GetParticleHandle(), "Bone01");
          }
          break;
        case DETACH: sword->Detach(); break;
        case COMPONENT_TAKEN_AWAY:
          if (c) m->RemoveComponent(c.Get());
          else hostTookIt = true;
          break;
      }
    };
    // The hook names this case's locals: it acts no more once the case is over, however it ends.
    const VOnExit quiet([&hook] { hook->m_OnMove = nullptr; });
    sword->Update();
    QV_SKIP_IF_GONE(hostTookIt);
    // The first particle was placed; its effect taken off meanwhile, it was not turned
    // after its move (a turn is a second move).
    EXPECT_FALSE(glows[0]->GetPosition().isEqual(away, 0)) << name;
    const bool effectStays = act == ADD_MANY || act == COMPONENT_TAKEN_AWAY;
    EXPECT_EQ(hook->m_iMoves, effectStays ? 2 : 1) << name;
    const bool othersPlaced = act == ADD_MANY;
    EXPECT_EQ(!glows[1]->GetPosition().isEqual(away, 0), othersPlaced) << name;
    EXPECT_EQ(!glows[2]->GetPosition().isEqual(away, 0), othersPlaced) << name;
    EXPECT_EQ(sword->GetAttachItemEffectCount(), act == ADD_MANY ? 43u : act == COMPONENT_TAKEN_AWAY ? 3u : 0u) << name;
    m->Remove();
    Frames(1, 0.05f);
  }
}

// The hit spheres are tested in the order they were registered; the bone override asked
// for a sphere's bone may register more spheres (tested from the next test on) or clear
// them (the test goes on with what it read).
TEST_F(CharacterCallOuts, HitSpheresMayChangeWhileTheirBonesAreAskedFor) {
  enum Act { REGISTER_MANY, CLEAR };
  for (const bool draw : {false, true})
    for (const Act act : {REGISTER_MANY, CLEAR}) {
      const std::string name = std::string(draw ? "drawn" : "tested") + " / " + std::to_string((int)act);
      ActingMover* m = Acting();
      m->SetHitCylinder(0, 170);
      m->RegisterHitCollision("Bip01 Head", 10, 1, hkvVec3());
      m->RegisterHitCollision("Bip01 Neck", 10, 2, hkvVec3());
      const int before = m->m_iHeard[ActingMover::BONE];
      m->m_Act[ActingMover::BONE] = [m, act] {
        if (act == REGISTER_MANY)
          for (int i = 0; i < 40; ++i) m->RegisterHitCollision("Bip01 Head", 1, 3, hkvVec3());
        else m->ClearHitCollision();
      };
      if (draw) {
        m->RenderHitCollision();
      } else {
        tagATTACK_AREA area = CircleArea(5000);
        EXPECT_EQ(m->IsAttackDecision(&area), 0) << name;  // the first sphere hits
        if (act == CLEAR) {
          EXPECT_EQ(area.byHitPart, 1) << name;  // the only one tested
        }
      }
      EXPECT_EQ(m->m_iHeard[ActingMover::BONE] - before, act == REGISTER_MANY ? 2 : 1) << name;
      EXPECT_EQ(m->GetHitCollisions().size(), act == REGISTER_MANY ? 42u : 0u) << name;
      m->ClearHitCollision();
      m->Remove();
      Frames(1, 0.05f);
    }
}

// The buff tick walks the character's slots and asks the host's override for each: a
// character the host lets go of meanwhile lives until the tick is over.
TEST_F(CharacterCallOuts, TheBuffTickHoldsTheCharacter) {
  VSmartPtr<ActingMover> m = new ActingMover();
  m->InitFunction();
  m->UpdateBuffCount(0, 1);
  ActingMover::s_iBuffTicks = 0;
  m->m_Act[ActingMover::APPLY_BUFF] = [&m] { m = nullptr; };
  m->ProcessBuffStatus(0.1f);
  EXPECT_EQ(ActingMover::s_iBuffTicks, CMover::MAX_BUFF);  // every slot without a time limit
}

// The win-motion override asked while the sequence set is walked may set the character
// up anew: the walk over the old set stops there, and the new set-up's count of keys
// stands as it made it.
TEST_F(CharacterCallOuts, TheKeyWalkStopsOnceTheSetItWalksIsReplaced) {
  ActingMover* plain = Acting("Knight");
  ActingMover* m = Acting(nullptr);
  m->m_Act[ActingMover::WIN_MOTION] = [m] { m->SetMeshData("Knight", nullptr, 0); };
  m->SetMeshData("Hero", nullptr, 0);
  EXPECT_EQ(m->m_iHeard[ActingMover::WIN_MOTION], 2);  // the old walk's and the new one's
  EXPECT_EQ(m->GetRegistrationCounter(), plain->GetRegistrationCounter());
  EXPECT_EQ(m->GetAnimIndex(VString("Jump")), plain->GetAnimIndex(VString("Jump")));
  m->Remove();
  plain->Remove();
  Frames(1, 0.05f);
}

// A merging object deleted from inside one of its own operations (by a table callback or a
// handler of hub member 27 that the operation raised): the operation stops there.
TEST_F(CharacterCallOuts, TheMergingObjectDeletedByItsOwnOperationsCallOut) {
  struct OnItemDestroyed : IVisCallbackHandler_cl {
    std::function<void()> m_Act;
    OnItemDestroyed() { QuenvarelCallbacks::Callbacks.OnItemEntityDestroyed.RegisterCallback(this); }
    ~OnItemDestroyed() override { QuenvarelCallbacks::Callbacks.OnItemEntityDestroyed.DeregisterCallback(this); }
    void OnHandleCallback(IVisCallbackDataObject_cl*) override {
      if (!m_Act) return;
      const std::function<void()> act = std::move(m_Act);
      m_Act = nullptr;
      act();
    }
  };
  static VModelMerging_cl* s_pMerge = nullptr;
  static bool s_bDeleteAtText = false;
  struct Table {
    static const char* Text(int row, int column) {
      if (s_bDeleteAtText && row == 30 && column == 14) {
        s_bDeleteAtText = false;
        delete s_pMerge;
        s_pMerge = nullptr;
      }
      if (row == 30 && column == 14) return "Sword";
      if (row == 30 && column == 17) return "FalseFalse";
      if (row == 30 && column == 18) return "Sword";
      return nullptr;
    }
  };
  // The merging object and the table's switch go with the case however it ends (the host
  // may keep the operation from reaching the deletion, or throw past it).
  struct MergeGuard {
    ~MergeGuard() {
      s_bDeleteAtText = false;
      delete std::exchange(s_pMerge, nullptr);
    }
  };
  for (const bool atNotice : {true, false}) {
    const MergeGuard guard{};
    VTestHandle<ActingMover> m = Acting();
    QV_SKIP_IF_TAKEN(m);
    QV_SKIP_IF_GONE(!m->HasEquip());  // the host may let go of the equipment at a call out (FreeEquipItem)
    CEquipItem* const equip = m->GetEquipPtr();
    s_pMerge = new VModelMerging_cl(m, &Table::Text, nullptr);
    CItem sword(0, 30);
    ASSERT_TRUE(s_pMerge->EquipChange(&sword, 255));
    QV_SKIP_IF_TAKEN(m);
    QV_SKIP_IF_GONE(m->GetEquipPtr() != equip);  // the host may let go of the equipment at a call out (FreeEquipItem)
    m->GetEquip().GetEquipItem(0)->SetAssignToInterActionMng(1);
    OnItemDestroyed notice;
    if (atNotice) {
      notice.m_Act = [] {
        delete s_pMerge;
        s_pMerge = nullptr;
      };
    } else {
      s_bDeleteAtText = true;
    }
    CItem other(0, 30);
    // The replacement announces the sword's entity (or reads the table), and stops there.
    VModelMerging_cl* merge = s_pMerge;
    if (atNotice) {
      EXPECT_FALSE(merge->EquipChange(&other, 255));
    } else {
      QV_SKIP_IF_GONE(m->GetEquipPtr() != equip);
      merge->LoadItem(m->GetEquip().GetEquipItem(0), nullptr);
    }
    QV_SKIP_IF_TAKEN(m);
    EXPECT_EQ(s_pMerge, nullptr);
    m->Remove();
    Frames(1, 0.05f);
    EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
  }
}

// A character's de-initialisation runs every step whatever a callee throws: the host's
// override that removes the character's link effect throws as the character goes, and the
// character goes whole all the same: the entities it carries go with it, and the hub tells
// that the character is gone; then the host's exception goes on to the frame's caller.
TEST_F(CharacterCallOuts, ACharacterWhoseDeInitialisationACalleeInterruptsGoesWhole) {
  VTestHandle<ActingMover> m = Acting(nullptr);
  QV_SKIP_IF_TAKEN(m);
  std::vector<VisBaseEntityWeakRef> carried;
  hkvVec3 offset, turn;
  for (int k = 1; k <= 2; ++k) {
    VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
    QV_SKIP_IF_GONE(!e);
    carried.emplace_back(e);
    ASSERT_TRUE(m->AddMeshAttachment(k, offset, turn, "Hand", e));
    QV_SKIP_IF_TAKEN(m);
  }
  m->SetLinkEffectID(3);
  // Shared with the override, which may run after the test (a host's action keeping it).
  const auto thrown = std::make_shared<int>(0);
  m->m_Act[ActingMover::REMOVE_LINK] = [thrown] {
    if ((*thrown)++ == 0) throw std::runtime_error("host failure");
  };
  VisBaseEntity_cl* const character = m.Get();
  const VisBaseEntityWeakRef alive = character;
  m->Remove();
  EXPECT_THROW(Vision::RunFrame(0.05f), std::runtime_error);
  EXPECT_EQ(*thrown, 1);
  EXPECT_EQ(alive.Get(), nullptr);
  EXPECT_EQ(std::count(m_Hub.m_Deleted.begin(), m_Hub.m_Deleted.end(), character), 1);
  // What it carried is on its way out, and goes at the next disposal.
  for (const VisBaseEntityWeakRef& e : carried) EXPECT_TRUE(!e.Get() || e->IsDisposing());
  Frames(1, 0.05f);
  for (const VisBaseEntityWeakRef& e : carried) EXPECT_EQ(e.Get(), nullptr);
}

namespace {
// How many host components came off, and whether the first one throws: shared with the
// components (the host may keep one past the case), armed while the case runs.
struct ComingOff {
  int count = 0;
  bool armed = true;
};
// A host's component that throws as it comes off its owner when it is the first to, while
// the case runs.
class ThrowAsItComesOff : public IVObjectComponent {
 public:
  explicit ThrowAsItComesOff(std::shared_ptr<ComingOff> state) : m_spState(std::move(state)) {}
  void SetOwner(VisTypedEngineObject_cl* pOwner) override {
    IVObjectComponent::SetOwner(pOwner);
    if (!pOwner && m_spState->count++ == 0 && m_spState->armed) throw std::runtime_error("host failure");
  }
  std::shared_ptr<ComingOff> m_spState;
};
}  // namespace

// The entities a character carries all go when it lets go of them (RemoveAllMeshAttachment,
// or its own clean-up as it goes), whatever the first one's component throws as it comes
// off: the character only marks each for removal (nothing of the host's is called while it
// lets go of its list), the disposal that throws passes the exception on to the frame's
// caller and leaves the others queued, and the next frame takes them: none is forgotten.
TEST_F(CharacterCallOuts, TheEntitiesACharacterCarriesAllGoWhateverTheFirstThrowsAsItComesOff) {
  for (const bool characterGoes : {false, true}) {
    SCOPED_TRACE(characterGoes ? "the character's clean-up" : "RemoveAllMeshAttachment");
    VTestHandle<ActingMover> m = Acting(nullptr);
    QV_SKIP_IF_TAKEN(m);
    const auto state = std::make_shared<ComingOff>();
    // However the case ends (the host's own exception may leave it), no component throws after it.
    const struct Disarm {
      std::shared_ptr<ComingOff> state;
      ~Disarm() { state->armed = false; }
    } disarm{state};
    std::vector<VTestHandle<VisBaseEntity_cl>> carried;
    hkvVec3 offset, turn;
    for (int k = 1; k <= 3; ++k) {
      const VTestHandle<VisBaseEntity_cl> e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
      QV_SKIP_IF_GONE(!e);
      const VSmartPtr<ThrowAsItComesOff> host = new ThrowAsItComesOff(state);  // held while it joins
      e->AddComponent(host);
      QV_SKIP_IF_TAKEN(m, e);
      carried.push_back(e);
      ASSERT_TRUE(m->AddMeshAttachment(k, offset, turn, "Hand", e));
      QV_SKIP_IF_TAKEN(m);
    }
    if (characterGoes) {
      m->Remove();
    } else {
      m->RemoveAllMeshAttachment();
      EXPECT_EQ(m->GetMeshAttachmentCount(), 0);
      for (const VTestHandle<VisBaseEntity_cl>& e : carried) {
        QV_SKIP_IF_TAKEN(e);
        EXPECT_TRUE(e->IsDisposing());
      }
    }
    EXPECT_THROW(Vision::RunFrame(0.05f), std::runtime_error);
    EXPECT_EQ(state->count, 1);
    Frames(1, 0.05f);
    for (const VTestHandle<VisBaseEntity_cl>& e : carried) EXPECT_EQ(e.Get(), nullptr);
    EXPECT_EQ(state->count, 3);  // every component came off
    if (VisBaseEntity_cl* left = m.Get()) left->Remove();
    Frames(1, 0.05f);
    EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
  }
}
