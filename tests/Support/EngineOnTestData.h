// A fixture with the engine started on the files of tests/data, its records of
// warnings cleared; stopped and the data root taken away at the end.
#pragma once

#include <gtest/gtest.h>

#include "Base/VFileAccessManager.h"
#include "Support/TestSupport.h"
#include "Vision/Vision.h"

struct EngineOnTestData : ::testing::Test {
  void SetUp() override {
    VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("").c_str(), false);
    ASSERT_TRUE(Vision::Init());
    Vision::Error.ClearRecords();
  }
  void TearDown() override {
    Vision::DeInit();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
};
