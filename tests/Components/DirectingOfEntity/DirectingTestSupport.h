// The fixture of the directing component tests: the engine started on tests/data
// and the test model's folder, the directing manager on its callbacks, and
// recorders of the hub members the components raise.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponent.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponentManager.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Support/TestHandle.h"
#include "Support/TestSupport.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimSequenceSetManager_cl.h"
#include "Vision/Vision.h"
#include "Support/DebugLogLevel.h"

// Records what arrives on one hub member.
struct HubRecorder : IVisCallbackHandler_cl {
  explicit HubRecorder(VCallback& cb) : m_Callback(cb) { cb.RegisterCallback(this); }
  ~HubRecorder() override { m_Callback.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override {
    ++m_iCount;
    if (auto* sound = dynamic_cast<VFmodEventPlayDataObject_cl*>(pData)) {
      m_Events.push_back(sound->m_sEventName.AsChar());
      m_Projects.push_back(sound->m_sProjectName.AsChar());
      m_vLastPosition = sound->m_vPosition;
      m_pLastComponent = sound->m_pComponent;
    } else if (auto* dir = dynamic_cast<VDirectingOfEntityDataObject_cl*>(pData)) {
      m_iCheckAlpha = dir->m_iCheckAlpha;
      m_iHasRigidBody = dir->m_iHasRigidBody;
      m_pLastObject = dir->m_pOwner;
    } else if (auto* typed = dynamic_cast<VTypedObjectCallbackData*>(pData)) {
      m_pLastObject = static_cast<VisTypedEngineObject_cl*>(typed->m_pObject);
    }
  }
  VCallback& m_Callback;
  int m_iCount = 0;
  std::vector<std::string> m_Events, m_Projects;
  hkvVec3 m_vLastPosition;
  IVObjectComponent* m_pLastComponent = nullptr;
  int m_iCheckAlpha = -1, m_iHasRigidBody = -1;
  VisTypedEngineObject_cl* m_pLastObject = nullptr;
};

class DirectingFixture : public ::testing::Test {
 protected:
  DebugLogLevelScope m_LogLevel;
  void SetUp() override {
    VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("").c_str(), false);
    VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("mover").c_str(), false);
    ASSERT_TRUE(Vision::Init());
    m_LogLevel.Set(2);
    Vision::Error.ClearRecords();
    VDirectingOfEntityComponentManager::GlobalManager().RegisterCallbacks();
  }
  void TearDown() override {
    VDirectingOfEntityComponentManager::GlobalManager().DeregisterCallbacks();
    Vision::Editor.SetMode(0);
    Vision::Editor.SetInEditor(false);
    Vision::DeInit();
    VisParticleGroupManager_cl::GlobalManager().RemoveAll();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
  static void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(Vision::RunFrame(dt));
  }
  static bool LogHas(const std::string& text) {
    for (const std::string& line : Vision::Error.GetSystemMessages())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  // A prop of the test model with a directing component. The component is held while it
  // joins (a host's exception there lets it go); the prop's components may take it off as it
  // joins: the test then ends its checks (QV_SKIP_IF_TAKEN).
  VTestHandle<VDirectingOfEntityComponent> Prop(const hkvVec3& pos = hkvVec3()) {
    m_Prop = Vision::Game.CreateEntity("VisBaseEntity_cl", pos, "Hero.model");
    if (m_Prop->GetMesh() && m_Prop->GetMesh()->GetSequenceSetCount() == 0)
      m_Prop->GetMesh()->AddSequenceSet(VisAnimSequenceSetManager_cl::GlobalManager().LoadAnimSequenceSet("Hero.anim"));
    const VSmartPtr<VDirectingOfEntityComponent> c = new VDirectingOfEntityComponent();
    EXPECT_TRUE(m_Prop->AddComponent(c));
    return c.GetPtr();
  }
  VTestHandle<VisBaseEntity_cl> m_Prop;
};
