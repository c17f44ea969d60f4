// Test entities and helpers shared by the engine core tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Support/MakesMoreAsItComesOff.h"
#include "Support/TestHandle.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/Vision.h"

// One ordered list of what happened, shared by the test classes below.
std::vector<std::string>& Events();

// An entity that records its engine entry points and can run a hook in each.
class TestEntity : public VisBaseEntity_cl {
 public:
  TestEntity();
  ~TestEntity() override;
  void InitFunction() override;
  void DeInitFunction() override;
  void ThinkFunction() override;
  void MessageFunction(int iID, intptr_t a, intptr_t b) override;

  std::function<void(TestEntity*)> onThink;
  std::function<void(TestEntity*, int)> onMessage;
  std::function<void(TestEntity*)> onDeInit;
  hkvVec3 m_vPosAtInit;
  std::string m_sKeyAtInit;
  std::string m_sMeshAtInit;
  int m_iThinks = 0;
  std::vector<int> m_Messages;
  static int s_iAlive;

  V_DECLARE_DYNCREATE(TestEntity)
};

// An entity whose memory always comes from one slot, so that a new one is made exactly
// where a gone one lay (whatever the allocator in use does with freed memory).
class SlotEntity : public VisBaseEntity_cl {
 public:
  static void* operator new(size_t size) {
    EXPECT_LE(size, sizeof(s_Slot));
    EXPECT_FALSE(s_bTaken);
    s_bTaken = true;
    return s_Slot;
  }
  static void operator delete(void*) { s_bTaken = false; }
  V_DECLARE_DYNCREATE(SlotEntity)

 private:
  alignas(64) static unsigned char s_Slot[4096];
  static bool s_bTaken;
};

class TestComponent : public IVObjectComponent {
 public:
  TestComponent();
  ~TestComponent() override;
  void SetOwner(VisTypedEngineObject_cl* pOwner) override;
  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override;
  void MessageFunction(int iID, intptr_t a, intptr_t b) override { m_Messages.push_back(iID); }

  bool m_bRefuse = false;
  std::vector<VisTypedEngineObject_cl*> m_OwnerCalls;
  std::vector<int> m_Messages;
  static int s_iAlive;

  V_DECLARE_DYNCREATE(TestComponent)
};

class DerivedTestComponent : public TestComponent {
 public:
  V_DECLARE_DYNCREATE(DerivedTestComponent)
};

// Records every trigger of a callback by name.
struct NamedRecorder : IVisCallbackHandler_cl {
  std::function<void(IVisCallbackDataObject_cl*)> onCall;
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    Events().push_back(std::string("cb:") + (d && d->m_pSender ? d->m_pSender->GetName() : "?"));
    if (onCall) onCall(d);
  }
};

// A started engine for one test; stopped at the end.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Events().clear();
    ASSERT_TRUE(Vision::Init());
  }
  void TearDown() override { Vision::DeInit(); }
  TestEntity* Create(const char* key = nullptr) {
    auto* e = static_cast<TestEntity*>(Vision::Game.CreateEntity("TestEntity", hkvVec3(0, 0, 0)));
    if (e && key) e->SetEntityKey(key);
    return e;
  }
};

// How many warnings kept since the last ClearRecords hold the text.
inline int CountWarnings(const char* text) {
  int n = 0;
  for (const std::string& w : Vision::Error.GetWarnings()) n += w.find(text) != std::string::npos ? 1 : 0;
  return n;
}
