// Helpers of the animation-trigger, sound-table and attack-scope tests: a
// character whose game rules the test sets (filter values, animation time,
// equaliser code, AI state, bones), and a fixture with the engine started, a
// writable data root in a temporary directory, the engine's action-data manager
// and the trigger manager and scope visualiser hooked on the engine.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "Characters/CMover.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerDetectorComponent.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerDetectorComponentManager.h"
#include "Components/ScopeVisualizer/VScopeVisualizer.h"
#include "EnginePlugin/ActionData/VActionResourceManager.h"
#include "Support/TempDir.h"
#include "Support/TestHandle.h"
#include "Support/TestHandle.h"
#include "Support/TestSupport.h"
#include "Vision/Vision.h"

class AnimationSamplingDataFile;

class TriggerMover : public CMover {
 public:
  // The seven values a sequence change carries.
  int m_iSkillLevel = 0, m_iChargeStep = 0, m_iCombatType = -1, m_iDivergence = 0, m_iPromotion = 0, m_iSubWeapon = 0, m_iCondition = 0;
  float m_fAnimationTime = -1.0f;  // answered when 0 or more
  std::string m_sEqualizerCode;
  std::vector<int> m_Freezes;
  std::vector<AnimationSamplingDataFile*> m_SamplingData;
  int m_iDeletedQueues = 0;
  // Bones the test places (name, position, rotation).
  struct Bone {
    std::string name;
    hkvVec3 position;
    hkvQuat rotation;
  };
  std::vector<Bone> m_Bones;
  hkvVec3 m_vServerDest, m_vSkillDest;

  unsigned char GetSkillLevel() override { return (unsigned char)m_iSkillLevel; }
  unsigned char GetSkillChargeStep() override { return (unsigned char)m_iChargeStep; }
  int GetCombatType() override { return m_iCombatType; }
  int GetDivergenceValue() override { return m_iDivergence; }
  int GetPromotionLevel() override { return m_iPromotion; }
  int GetPromotionSubWeaponIndex() override { return m_iSubWeapon; }
  int GetActionCondition() override { return m_iCondition; }
  float GetCurrentAnimationTime() override { return m_fAnimationTime >= 0.0f ? m_fAnimationTime : CMover::GetCurrentAnimationTime(); }
  bool IsHaveEqualizerInfo() override { return !m_sEqualizerCode.empty(); }
  void GetEqualizerSfxCodeName(char* name) override { snprintf(name, 128, "%s", m_sEqualizerCode.c_str()); }
  void SetFreeze(int freeze) override { m_Freezes.push_back(freeze); }
  void SetSamplingData(AnimationSamplingDataFile* file) override { m_SamplingData.push_back(file); }
  void DeleteActionBuffer() override {
    ++m_iDeletedQueues;
    CMover::DeleteActionBuffer();
  }
  char* GetAiStateString(unsigned char) override { return m_szAiState; }
  hkvVec3 GetServerDestPos() override { return m_vServerDest; }
  hkvVec3 GetSkillDestPos() override { return m_vSkillDest; }
  bool GetBoneWorldSpaceTransformation2(const VString& bone, hkvVec3& position, hkvQuat& rotation, bool) override {
    for (const Bone& b : m_Bones)
      if (bone == b.name.c_str()) {
        position = b.position;
        rotation = b.rotation;
        return true;
      }
    return false;
  }

  void SetupWinMotionClass(short key, const char* name) override { m_WinMotions.emplace_back(key, name); }
  std::vector<std::pair<short, std::string>> m_WinMotions;

  using CMover::m_sGizmoBoneName;
  using CMover::m_dCurSuperArmorGage;
  using CMover::m_dMaxSuperArmorGage;
  char m_szAiState[16] = "Chase";
  V_DECLARE_DYNCREATE(TriggerMover)
};

// A character's queued records, copied out in queue order.
inline std::vector<tagACTION_BUFFER> QueuedRecords(CMover* m) {
  std::vector<tagACTION_BUFFER> out;
  for (int i = 0; i < m->GetActionBuffer().GetCount(); ++i) out.push_back(*m->GetActionBuffer().GetAt(i));
  return out;
}

// Starts an animation on a character of Character() below and ends the test (QV_SKIP_IF_GONE)
// when the host took the character's trigger component off at a call out, as it joined or as
// the animation started: the records and the data the test reads next are that component's.
#define QV_START_ANIMATION(m, name)                                                      \
  do {                                                                                   \
    VTestHandle<AnimationTriggerDetectorComponent> joined_ = TriggerFixture::Triggers(m); \
    QV_SKIP_IF_GONE(!joined_);                                                           \
    (m)->ChangeActionTrigger(name, nullptr);                                             \
    QV_SKIP_IF_GONE(!joined_ || TriggerFixture::Triggers(m) != joined_.Get());           \
  } while (0)

class TriggerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    VFileAccessManager::GetInstance().AddDataRoot(m_Dir.Path().c_str(), true);
    VFileAccessManager::GetInstance().AddDataRoot(QV_SAMPLE_DATA_DIR, false);
    ASSERT_TRUE(Vision::Init());
    VActionResourceManager::GlobalManager().Register();
    AnimationTriggerDetectorComponentManager::GlobalManager().RegisterCallbacks();
    VScopeVisualizer::GlobalManager().RegisterCallbacks();
    Vision::Error.ClearRecords();
  }
  void TearDown() override {
    Vision::DeInit();
    VScopeVisualizer::GlobalManager().DeregisterCallbacks();
    VScopeVisualizer::GlobalManager().RemoveAllScopeVisual();
    VScopeVisualizer::ToggleScopeVisualizer(false);
    VScopeVisualizer::SetScopeVisualType(SCOPE_VISUAL_NONE);
    AnimationTriggerDetectorComponentManager::GlobalManager().DeregisterCallbacks();
    VActionResourceManager::GlobalManager().RemoveAll();
    VActionResourceManager::GlobalManager().Unregister();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }

  // Writes a text file under the test's data root.
  void Write(const std::string& rel, const std::string& text) {
    ASSERT_TRUE(VFileAccessManager::GetInstance().WriteAll(rel.c_str(), text.data(), text.size())) << rel;
  }
  // Action data "<base>.adf" with the given animations ("<animation ...>...</animation>" texts).
  void WriteActionData(const std::string& base, const std::string& animations) {
    Write(base + ".adf", "<actiondata>" + animations + "</actiondata>");
  }
  // A character at a position with an animation-trigger component of the file "<base>.adf".
  TriggerMover* Character(const char* base, const hkvVec3& pos = hkvVec3(), uint32_t id = 7, const char* name = "Hero") {
    auto* m = static_cast<TriggerMover*>(Vision::Game.CreateEntity(V_RUNTIME_CLASS(TriggerMover), pos));
    if (!m) return nullptr;
    char buffer[CGameObject::MAX_NAME_LEN + 1];
    snprintf(buffer, sizeof(buffer), "%s", name);
    m->InitialObjectInfo(id, 1001, buffer);
    if (base) {
      const VSmartPtr<AnimationTriggerDetectorComponent> c = new AnimationTriggerDetectorComponent(base);  // held while it joins
      m->AddComponent(c);
    }
    return m;
  }

 public:
  static AnimationTriggerDetectorComponent* Triggers(CMover* m) { return m->GetComponentOfType<AnimationTriggerDetectorComponent>(); }

 protected:
  static void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(Vision::RunFrame(dt));
  }

  TempDir m_Dir;
};
