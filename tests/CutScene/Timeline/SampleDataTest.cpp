#include <gtest/gtest.h>

#include <cstdlib>

#include "CutScene/ByteWriter.h"
#include "CutScene/Camera/MaxCameraAnimation.h"
#include "CutScene/Camera/MaxCameraAnimationModifier.h"
#include "CutScene/CutSceneTestSupport.h"
#include "Support/TestSupport.h"

namespace {
// The sample cut scene's camera: a slow arc behind the player, then a close
// view from the side; positions relative to the target the cut scene gives.
void BuildSampleCamera(MaxCameraAnimation& a) {
  a.Cameras().resize(2);
  MaxCamera& wide = a.Cameras()[0];
  wide.m_iFlags = MaxCamera::FLAG_WINDOW;
  wide.m_fStart = 0.0f;
  wide.m_fEnd = 3.0f;
  wide.m_fFov = 60.0f;
  wide.m_fNear = 5.0f;
  wide.m_fFar = 20000.0f;
  MaxCamera& close = a.Cameras()[1];
  close = wide;
  close.m_fStart = 3.0f;
  close.m_fEnd = 6.0f;
  close.m_fNear = 2.0f;
  auto key = [](float t, hkvVec3 pos, hkvVec3 target, float fov) {
    MaxCameraAnimationFrame f;
    f.m_fTime = t;
    f.m_fFov = fov;
    f.m_vPosition = pos;
    f.m_vTarget = target;
    f.m_vUp = hkvVec3(0, 0, 1);
    return f;
  };
  wide.m_Keys = {key(0.0f, {-600, -400, 300}, {-400, -400, 300}, 60), key(1.5f, {-400, -600, 200}, {-400, -400, 200}, 55),
                 key(3.0f, {0, -600, 150}, {0, -400, 150}, 50)};
  close.m_Keys = {key(3.0f, {200, -200, 60}, {0, -200, 60}, 40), key(6.0f, {200, 200, 60}, {0, 200, 60}, 30)};
  a.SetLength(6.0f);
}

class SampleData : public CutSceneEngine {};
}  // namespace

// The sample camera file is written by the project's own writer; set
// QV_WRITE_SAMPLE_DATA=1 to write it again after changing the sample above.
TEST_F(SampleData, TheSampleCameraIsWhatTheWriterWrites) {
  MaxCameraAnimationModifier owner;
  MaxCameraAnimation a(&owner, 0, "Sample.cam", "Sample.cam");
  BuildSampleCamera(a);
  const std::string sample = SampleDataPath("Camera/Sample.cam");
  if (getenv("QV_WRITE_SAMPLE_DATA")) {
    VFileAccessManager::GetInstance().AddDataRoot(SampleDataPath("").c_str(), true);
    VFileAccessManager::GetInstance().RemoveDataRoot(m_Dir.Path().c_str());
    ASSERT_TRUE(a.Save("Camera\\Sample.cam"));
    VFileAccessManager::GetInstance().RemoveDataRoot(SampleDataPath("").c_str());
    VFileAccessManager::GetInstance().AddDataRoot(m_Dir.Path().c_str(), true);
  }
  ASSERT_TRUE(a.Save("Sample.cam"));
  EXPECT_EQ(ReadBytes(File("Sample.cam")), ReadBytes(sample));
}

TEST_F(SampleData, TheSampleCutSceneReadsAndRoundTrips) {
  VFileAccessManager::GetInstance().AddDataRoot(SampleDataPath("").c_str(), false);
  EXPECT_TRUE(XmllintAccepts(SampleDataPath("CutScenes/Sample.xml")));
  CutScene cs;
  ASSERT_TRUE(cs.Load("CutScenes\\Sample.xml"));
  EXPECT_EQ(cs.GetGroupVec().size(), 4u);
  EXPECT_EQ(cs.GetTime(), 6.0f);
  ASSERT_TRUE(cs.Save("copy.xml"));
  CutScene again;
  ASSERT_TRUE(again.Load("copy.xml"));
  ASSERT_TRUE(again.Save("copy2.xml"));
  EXPECT_EQ(TempDir::Read(File("copy.xml")), TempDir::Read(File("copy2.xml")));
  // Its camera path finds the sample camera under "Camera\".
  MaxCameraAnimationModifier mod;
  EXPECT_TRUE(mod.StartCameraAnimation(cs.GetCameraPath(), hkvVec3(), 0.0f, 1.0f, nullptr, 0));
  EXPECT_EQ(mod.GetAnimationLength(), 6.0f);
}
