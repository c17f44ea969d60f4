// Helpers of the game particle, particle row and decal tests: a character whose
// named bones the test places, an entity that records its disposal, and a fixture
// with the engine started on the sample data, tests/data and tests/data/mover.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "Characters/CMover.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Plugin/CDebugLog.h"
#include "Support/TestHandle.h"
#include "Support/TestSupport.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Vision.h"
#include "Support/DebugLogLevel.h"

// A character of the test model "Hero" whose bone lookup by name answers the
// places the test gives (and the character's own answer for other bones).
class AnchorMover : public CMover {
 public:
  bool GetBoneWorldSpaceTransformation2(const VString& bone, hkvVec3& position, hkvQuat& rotation, bool b) override {
    auto it = m_Bones.find(bone.AsChar());
    if (it == m_Bones.end()) return CMover::GetBoneWorldSpaceTransformation2(bone, position, rotation, b);
    position = it->second.first;
    rotation = it->second.second;
    ++m_iBoneQueries;
    return true;
  }
  void PlaceBone(const char* name, const hkvVec3& position, const hkvQuat& rotation = hkvQuat()) {
    m_Bones[name] = {position, rotation};
  }
  std::map<std::string, std::pair<hkvVec3, hkvQuat>> m_Bones;
  int m_iBoneQueries = 0;
  V_DECLARE_DYNCREATE(AnchorMover)
};

// An entity that writes its key into a shared list when it is disposed.
class DisposalRecorder : public VisBaseEntity_cl {
 public:
  void DeInitFunction() override { Order().push_back(GetEntityKey()); }
  static std::vector<std::string>& Order() {
    static std::vector<std::string> s;
    return s;
  }
  V_DECLARE_DYNCREATE(DisposalRecorder)
};

class ParticleFixture : public ::testing::Test {
 public:
  template <class T>
  static T* Make(const char* className, const hkvVec3& pos = hkvVec3()) {
    return static_cast<T*>(Vision::Game.CreateEntity(className, pos));
  }

 protected:
  DebugLogLevelScope m_LogLevel;
  void SetUp() override {
    VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("").c_str(), false);
    VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("mover").c_str(), false);
    VFileAccessManager::GetInstance().AddDataRoot(SampleDataPath("").c_str(), false);
    ASSERT_TRUE(Vision::Init());
    m_LogLevel.Set(2);
    Vision::Error.ClearRecords();
    DisposalRecorder::Order().clear();
    // The engine's clock is past 0: a particle shown now counts as shown.
    Frame(0.1f);
  }
  void TearDown() override {
    Vision::DeInit();
    VisParticleGroupManager_cl::GlobalManager().RemoveAll();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }

  static void Frame(float dt = 0.1f) { ASSERT_TRUE(Vision::RunFrame(dt)); }
  static void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }

  // An entity of the test model "Hero" in its bind pose (a skeletal config without input).
  static VisBaseEntity_cl* Posed(const hkvVec3& pos = hkvVec3()) {
    VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", pos, "Hero.model");
    if (e && e->GetMesh()) e->SetAnimConfig(VSmartPtr<VisAnimConfig_cl>(VisAnimConfig_cl::CreateSkeletalConfig(e->GetMesh())));
    return e;
  }
  // A character of the test model, set up with its animations.
  static AnchorMover* Character(const hkvVec3& pos = hkvVec3()) {
    auto* m = static_cast<AnchorMover*>(Vision::Game.CreateEntity("AnchorMover", pos));
    if (!m) return nullptr;
    m->SetType(1);
    m->SetMeshData("Hero", nullptr, 0);
    return m;
  }
  static bool LogHas(const std::string& text) {
    for (const std::string& line : Vision::Error.GetSystemMessages())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};

inline hkvMat3 EulerMatrix(float roll, float pitch, float yaw) {
  hkvMat3 m;
  m.setFromEulerAngles(roll, pitch, yaw);
  return m;
}
