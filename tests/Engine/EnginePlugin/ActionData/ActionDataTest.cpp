#include <gtest/gtest.h>

#include "Base/VResourceSystem.h"
#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"
#include "EnginePlugin/ActionData/RandomSummonTrigger.h"
#include "EnginePlugin/ActionData/SummonMonsterTrigger.h"
#include "EnginePlugin/ActionData/VActionData.h"
#include "EnginePlugin/ActionData/VActionResourceManager.h"
#include "Support/TestSupport.h"
#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Vision.h"

TEST(ActionData, ManagerIsFoundByNameOnlyWhileRegistered) {
  EXPECT_EQ(VActionResourceManager::GetResourceManagerByName("VActionResourceManager"), nullptr);
  VActionResourceManager::GlobalManager().Register();
  EXPECT_EQ(VActionResourceManager::GetResourceManagerByName("VActionResourceManager"), &VActionResourceManager::GlobalManager());
  EXPECT_EQ(VActionResourceManager::GetResourceManagerByName("Other"), nullptr);
  VActionResourceManager::GlobalManager().Unregister();
  EXPECT_EQ(VActionResourceManager::GetResourceManagerByName("VActionResourceManager"), nullptr);
}

TEST(ActionData, AnimationsAndTriggersInFileOrder) {
  VisAnimFileIO::AddDataRoot(TestDataPath("anim").c_str());
  VActionResourceManager& m = VActionResourceManager::GlobalManager();
  VActionData* d = m.LoadResource("PC_A.adf");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(m.LoadResource("pc_a.ADF"), d);
  ASSERT_EQ(d->GetAnimationCount(), 3);
  VAnimationInfo* a = d->FindAnimation("A_Attack01");
  ASSERT_EQ(a, d->GetAnimation(0));  // the first of that name
  EXPECT_EQ(a->m_iMode, 2);
  ASSERT_EQ(a->GetTriggerCount(), 3);
  auto* hit = dynamic_cast<AttackJudgmentTrigger*>(a->GetTrigger(0));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->m_byKind, ATTACK_JUDGMENT_TRIGGER);
  EXPECT_EQ(hit->m_sGroup, 2);
  EXPECT_FLOAT_EQ(hit->m_fStartTime, 0.3f);
  EXPECT_FLOAT_EQ(hit->m_fEndTime, 0.4f);
  EXPECT_EQ(hit->m_dwFilter1, 1u);
  EXPECT_FLOAT_EQ(hit->GetParamFloat("scope"), 1.5f);
  EXPECT_STREQ(hit->m_sName, "hit");
  EXPECT_EQ(a->GetTrigger(1)->m_byKind, SOUND_PLAY_TRIGGER);
  auto* summon = dynamic_cast<SummonMonsterTrigger*>(a->GetTrigger(2));
  ASSERT_NE(summon, nullptr);
  EXPECT_EQ(summon->m_dwMonsterID, 1201u);
  EXPECT_EQ(summon->m_iSummonMode, 1);
  auto* random = dynamic_cast<RandomSummonTrigger*>(d->GetAnimation(2)->GetTrigger(0));
  ASSERT_NE(random, nullptr);
  EXPECT_EQ(random->m_dwMonsterID[2], 3u);
  EXPECT_STREQ(ActionTrigger::GetKindName(39), "DelSummonMonsterTrigger");
  EXPECT_EQ(ActionTrigger::GetKindName(40), nullptr);
  EXPECT_TRUE(m.RemoveResource(d));
  EXPECT_EQ(m.GetResourceCount(), 0);
}

TEST(ActionData, MalformedFilesAreRefusedWhole) {
  const char* bad[] = {
      "<actiondata><animation/></actiondata>",
      "<actiondata><animation name=\"A\" mode=\"x\"/></actiondata>",
      "<actiondata><animation name=\"A\"><trigger/></animation></actiondata>",
      "<actiondata><animation name=\"A\"><trigger kind=\"40\"/></animation></actiondata>",
      "<actiondata><animation name=\"A\"><trigger kind=\"3\" start=\"-1\"/></animation></actiondata>",
      "<actiondata><animation name=\"A\"><trigger kind=\"3\" filter2=\"-4\"/></animation></actiondata>",
      "<actiondata><animation name=\"A\"><trigger kind=\"3\" group=\"70000\"/></animation></actiondata>",
      "<actiondata><animation name=\"A\"><trigger kind=\"3\"",
      "<other/>",
  };
  for (const char* text : bad) {
    VActionData d("x.adf");
    std::string error;
    EXPECT_FALSE(d.LoadFromText(text, &error)) << text;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(d.GetAnimationCount(), 0);
  }
  Vision::Error.ClearRecords();
  EXPECT_EQ(VActionResourceManager::GlobalManager().LoadResource("Missing.adf"), nullptr);
  EXPECT_EQ(Vision::Error.GetWarnings().size(), 1u);
}

TEST(ActionData, ManagerIsAResourceManagerOfTheResourceSystem) {
  VisAnimFileIO::AddDataRoot(TestDataPath("anim").c_str());
  VActionResourceManager& m = VActionResourceManager::GlobalManager();
  m.Register();
  VResourceManager* found = VResourceSystem::FindManager("VActionResourceManager");
  ASSERT_EQ(found, &m);
  // Loaded through the generic interface, the same resource comes back typed.
  VManagedResource* r = found->LoadResource("PC_A.adf");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(m.LoadResource("PC_A.adf"), r);
  EXPECT_EQ(r->GetRefCount(), 1);  // the manager's reference
  // Unloaded by the resource system, it is read again on the next request.
  r->DoUnload();
  VActionData* again = m.LoadResource("PC_A.adf");
  ASSERT_EQ(again, r);
  EXPECT_EQ(again->GetAnimationCount(), 3);
  EXPECT_EQ(m.PurgeUnusedResources(), 1);
  EXPECT_EQ(m.GetResourceCount(), 0);
  m.Unregister();
  EXPECT_EQ(VResourceSystem::FindManager("VActionResourceManager"), nullptr);
}
