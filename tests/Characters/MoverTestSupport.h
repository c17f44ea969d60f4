// Characters for the tests: a CMover subclass that the engine's factory builds,
// with its object type from the property "ObjectType" and the keys the host would
// register at set-up; a recorder of hub members 0 and 2; and a fixture with the
// engine started on the sample data and tests/data/mover.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CharacterTestLog.h"
#include "Characters/CMover.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Support/TestHandle.h"
#include "Support/TestSupport.h"
#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Vision.h"
#include "Support/SystemOptionScope.h"

class TestMover : public CMover {
 public:
  struct Key {
    short type, number;
    const char* name;
    int alternative;
  };
  void InitFunction() override {
    if (const char* t = GetEntityProperty("ObjectType")) SetType((unsigned char)atoi(t));
    CMover::InitFunction();
  }
  // The host's own keys, registered when the set-up asks for them.
  void SetupAnimInfo() override {
    for (const Key& k : m_HostKeys) RegisterAnimInfo(k.type, k.number, k.name, k.alternative);
  }
  void SetupWinMotionClass(short key, const char* name) override { m_WinMotions.emplace_back(key, name); }
  void ClearMotion() override { ++m_iEndHooks; }
  void NotifyWeaponAttachChanged(unsigned char kind) override { m_AttachChanges.push_back(kind); }
  void RemoveLinkEffect(unsigned int id) override { m_RemovedLinks.push_back(id); }
  unsigned int CreateLinkEffect(char* path, char* bone, int a, int b, float c, float d, hkvVec3) override {
    m_CreatedLinks.push_back(std::string(path) + "@" + bone + ":" + std::to_string(a) + "," + std::to_string(b) + "," +
                             std::to_string(c) + "," + std::to_string(d));
    return 100 + (unsigned int)m_CreatedLinks.size();
  }
  void NotifyWeaponMeshChanged() override { ++m_iWeaponMeshChanges; }

  // Members a host or test reaches directly.
  using CMover::m_MeshAttachments;
  using CMover::m_DelayedProjectiles;
  using CMover::m_MovePos;
  using CMover::m_BuffStatus;

  std::vector<Key> m_HostKeys;
  std::vector<std::pair<short, std::string>> m_WinMotions;
  int m_iEndHooks = 0;
  std::vector<int> m_AttachChanges;
  std::vector<unsigned int> m_RemovedLinks;
  std::vector<std::string> m_CreatedLinks;
  int m_iWeaponMeshChanges = 0;
  V_DECLARE_DYNCREATE(TestMover)
};

// What hub members 0 and 2 carried.
struct HubLog : IVisCallbackHandler_cl {
  struct Change {
    CMover* mover;
    std::string name;
    VisSkeletalAnimControl_cl* control;
    int32_t filter[7];
  };
  std::vector<Change> m_Changes;
  std::vector<VisBaseEntity_cl*> m_Deleted;
  // Called during member 2, with the character.
  std::function<void(CMover*)> m_OnDeleted;

  HubLog() {
    QuenvarelCallbacks::Callbacks.OnSequenceChanged.RegisterCallback(this);
    QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.RegisterCallback(this);
  }
  ~HubLog() override {
    QuenvarelCallbacks::Callbacks.OnSequenceChanged.DeregisterCallback(this);
    QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.DeregisterCallback(this);
  }
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    if (d->m_pSender == &QuenvarelCallbacks::Callbacks.OnSequenceChanged) {
      auto* c = static_cast<VSequenceChangeDataObject_cl*>(d);
      Change rec{c->m_pMover, c->m_szAnimationName ? c->m_szAnimationName : "", c->m_pAnimControl, {}};
      for (int i = 0; i < 7; ++i) rec.filter[i] = c->m_iFilter[i];
      m_Changes.push_back(rec);
    } else if (d->m_pSender == &QuenvarelCallbacks::Callbacks.OnGameObjectDeleted) {
      auto* g = static_cast<VGameObjectDeletedDataObject_cl*>(d);
      m_Deleted.push_back(g->m_pObject);
      if (m_OnDeleted) m_OnDeleted(static_cast<CMover*>(g->m_pObject));
    }
  }
};

class MoverFixture : public ::testing::Test {
 protected:
  SystemOptionScope m_Options;
  void SetUp() override {
    VisAnimFileIO::AddDataRoot(SampleDataPath("").c_str());
    VisAnimFileIO::AddDataRoot(TestDataPath("mover").c_str());
    ASSERT_TRUE(Vision::Init());
    ClearLog();
  }
  void TearDown() override {
    m_Hub.m_OnDeleted = nullptr;  // it names a test's locals: the disposals below run without it
    Vision::DeInit();
    VisAnimFileIO::ClearDataRoots();
  }

  // A character in the game; object type 1 unless props say otherwise.
  TestMover* Create(const char* props = "ObjectType=1", const hkvVec3& pos = hkvVec3()) {
    auto* m = static_cast<TestMover*>(Vision::Game.CreateEntity("TestMover", pos, nullptr, props));
    EXPECT_NE(m, nullptr);
    return m;
  }
  // A character of the test model "Knight" standing, with the stand animation also under
  // the host's key 5100.
  TestMover* Knight() {
    TestMover* m = Create();
    m->m_HostKeys.push_back({5, 0, "B_Stand", 1});
    m->SetMeshData("Knight", nullptr, 0);
    m->ChangeSequence("B_Stand", 1);
    return m;
  }
  // A character of the test model "Hero" (an engine sequence-set file), with the
  // stand animation also under the host's key 5100.
  TestMover* Hero(const char* props = "ObjectType=1") {
    TestMover* m = Create(props);
    m->m_HostKeys.push_back({5, 0, "B_Stand", 1});
    m->SetMeshData("Hero", nullptr, 0);
    EXPECT_NE(m->GetStateMachine(), nullptr);
    return m;
  }
  static void Frames(int n, float dt) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(Vision::RunFrame(dt));
  }

  HubLog m_Hub;
};
