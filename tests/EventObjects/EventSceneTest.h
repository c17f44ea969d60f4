// A fixture for event objects in a running scene: the engine and the scene manager up,
// the test data (and any other data folders the test names) as read-only roots; the
// scene manager, the engine and the particle effects go at the end.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Support/TestSupport.h"
#include "Vision/Vision.h"
#include "Support/SceneManagerStateScope.h"

class EventSceneTest : public ::testing::Test {
 protected:
  SceneManagerStateScope m_SceneState;
  explicit EventSceneTest(std::vector<const char*> extraRoots = {}) : m_ExtraRoots(std::move(extraRoots)) {}
  void SetUp() override {
    VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("").c_str(), false);
    for (const char* root : m_ExtraRoots) VFileAccessManager::GetInstance().AddDataRoot(TestDataPath(root).c_str(), false);
    ASSERT_TRUE(Vision::Init());
    VQuenvarelSceneManager::GetInstance()->Init();
  }
  void TearDown() override {
    VQuenvarelSceneManager::GetInstance()->Destroy();
    Vision::DeInit();
    VisParticleGroupManager_cl::GlobalManager().RemoveAll();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }

 private:
  std::vector<const char*> m_ExtraRoots;
};
