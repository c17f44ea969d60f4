// Helpers of the projectile and trap tests: a character whose game rules the test
// sets and which records the engine messages it receives (with copies of the
// records they carry), the host's object manager, and a fixture with the engine on
// tests/data and a ground box.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "Characters/CMover.h"
#include "Effects/DRCollideInfo_t.h"
#include "Effects/DRExplodeInfo_t.h"
#include "Effects/VTrapBase_cl.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Physics/vHavokPhysicsModule.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/VObjectManagerBase_cl.h"
#include "Support/EngineScopes.h"
#include "Support/TestHandle.h"
#include "Support/TestSupport.h"
#include "Vision/Vision.h"
#include "Support/DebugLogLevel.h"

// One message a character received.
struct ReceivedMsg {
  int id = 0;
  intptr_t a = 0;
  DRExplodeInfo_t explode;  // messages 11 and 20
  uint8_t hit = 0;          // messages 13 and 14: the hit byte
};

class RuleMover : public CMover {
 public:
  int64_t GetHP() override { return m_iHP; }
  int64_t GetMaxHP() override { return m_iMaxHP; }
  bool IsCanDamagedMonster() override { return m_bDamageable; }
  int CheckReactionTarget(int, CMover* other, bool) override { return other != this && m_bReacts ? 1 : 0; }
  int IsCanHit(int, int) override { return m_iCanHit; }
  bool GetNaviHeight(hkvVec3&, float) override { return m_bNavigation; }
  int IsFriend(CMover* other) override { return other && other != this && other->GetType() == GetType() ? 1 : 0; }
  int IsEnemy(CMover* other) override { return other && other->GetType() != GetType() ? 1 : 0; }
  void SetAttachedTargetID(uint32_t id) override { m_AttachedIds.push_back(id); }
  void MessageFunction(int id, intptr_t a, intptr_t b) override {
    if (id >= 10 && id <= 21) {
      ReceivedMsg m;
      m.id = id;
      m.a = a;
      if ((id == 11 || id == 20) && a) m.explode = *reinterpret_cast<const DRExplodeInfo_t*>(a);
      if ((id == 13 || id == 14) && b) m.hit = reinterpret_cast<const VTrapMessageData_t*>(b)->byHit;
      m_Msgs.push_back(m);
    }
    CMover::MessageFunction(id, a, b);
    // The host's handler: it may change what the sender is walking.
    if (id >= 10 && id <= 21 && m_OnMessage) m_OnMessage(id);
  }
  int Count(int id) const {
    int n = 0;
    for (const ReceivedMsg& m : m_Msgs) n += m.id == id ? 1 : 0;
    return n;
  }

  int64_t m_iHP = 100, m_iMaxHP = 100;
  bool m_bDamageable = true;
  bool m_bReacts = true;
  int m_iCanHit = 1;
  bool m_bNavigation = true;
  std::vector<uint32_t> m_AttachedIds;
  std::vector<ReceivedMsg> m_Msgs;
  std::function<void(int)> m_OnMessage;
  V_DECLARE_DYNCREATE(RuleMover)
};

// The host's manager of characters, published for the library's effects.
class RuleManager : public VObjectManagerBase_cl {
 public:
  RuleManager() { SetInstance(this); }
  ~RuleManager() override { SetInstance(nullptr); }
};

class ProjectileFixture : public ::testing::Test {
 protected:
  DebugLogLevelScope m_LogLevel;
  void SetUp() override {
    VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("").c_str(), false);
    ASSERT_TRUE(Vision::Init());
    m_LogLevel.Set(2);
    Vision::Error.ClearRecords();
    m_pManager = new RuleManager();
    physics = vHavokPhysicsModule::GetInstance();
    ASSERT_NE(physics, nullptr);
    // The ground: its top at z 0.
    physics->AddStaticBox(hkvAlignedBBox(hkvVec3(-5000, -5000, -50), hkvVec3(5000, 5000, 0)), 1);
  }
  void TearDown() override {
    delete m_pManager;
    Vision::DeInit();
    VisParticleGroupManager_cl::GlobalManager().RemoveAll();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }

  // A character of the manager, with a hit cylinder.
  RuleMover* Mover(const hkvVec3& pos, uint32_t id, unsigned char type = 2) {
    auto* m = static_cast<RuleMover*>(Vision::Game.CreateEntity("RuleMover", pos));
    m->SetID(id);
    m->SetType(type);
    m->SetHitCylinder(20.0f, 180.0f);
    m_pManager->AppendEntity(id, m);
    return m;
  }
  template <class T>
  static T* Make(const char* className, const hkvVec3& pos = hkvVec3()) {
    return static_cast<T*>(Vision::Game.CreateEntity(className, pos));
  }
  static void Frame(float dt = 0.1f) { ASSERT_TRUE(Vision::RunFrame(dt)); }
  static void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }

  RuleManager* m_pManager = nullptr;
  vHavokPhysicsModule* physics = nullptr;
};
