// Texture animations: the ".texanim" description, its frames loaded through the
// texture manager, and the frame shown at a time.
#include <gtest/gtest.h>

#include <string>

#include "Support/EngineOnTestData.h"
#include "Vision/Renderer/VTexAnimInfo.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

namespace {
struct TexAnimTest : EngineOnTestData {};
}  // namespace

TEST_F(TexAnimTest, LoadsEveryFrameKeepingTheOnesThatDoNotLoadAsEmpty) {
  TextureAnimInfo_t info;
  ASSERT_TRUE(VTexAnimInfo::LoadAllFrames(&info, "Particles\\Textures\\Footprint.texanim", Vision::TextureManager, 4));
  // A frame that fails to load still takes its place, so the count is 3 with only two textures
  // loaded.
  ASSERT_EQ(info.GetFrameCount(), 3);
  ASSERT_NE(info.GetFrame(0), nullptr);
  EXPECT_STREQ(info.GetFrame(0)->GetFilename(), "Particles\\Textures\\Foot01.dds");
  EXPECT_EQ(info.GetFrame(0)->GetResourceFlags() & 4, 4);
  EXPECT_NE(info.GetFrame(1), nullptr);
  EXPECT_EQ(info.GetFrame(2), nullptr);  // Foot03.dds does not exist: a warning names it
  EXPECT_FALSE(Vision::Error.GetWarnings().empty());
  EXPECT_EQ(info.m_fFrameTime, 0.25f);
  EXPECT_FALSE(info.m_bLoop);
  // The same file is one texture, whatever letter case and separator name it.
  EXPECT_EQ(Vision::TextureManager.Load2DTexture("particles/textures/FOOT01.dds"), info.GetFrame(0));
  // A description that does not read leaves the record empty.
  EXPECT_FALSE(VTexAnimInfo::LoadAllFrames(&info, "Particles\\Textures\\Missing.texanim", Vision::TextureManager, 4));
  // The record still held three frames from the first load, so the failed one must have cleared
  // them.
  EXPECT_EQ(info.GetFrameCount(), 0);
}

TEST_F(TexAnimTest, FrameShownAtATime) {
  TextureAnimInfo_t info;
  info.m_Frames.resize(3);
  info.m_fFrameTime = 0.25f;
  // Time divided by frame time gives the step: 0.8 / 0.25 is 3.2, so step 3 of a looping animation
  // of three frames wraps to 0. Without looping, 0.6 gives step 2 and 100.0 stays on the last
  // frame. A time of -1 gives frame 0 and does not wrap backwards.
  struct { bool loop; float t; int frame; } cases[] = {
      {true, 0.0f, 0}, {true, 0.24f, 0}, {true, 0.25f, 1}, {true, 0.8f, 0}, {true, -1.0f, 0}, {true, NAN, 0},
      {false, 0.6f, 2}, {false, 100.0f, 2}, {false, INFINITY, 2}, {true, 1e30f, 0},
  };
  for (const auto& c : cases) {
    info.m_bLoop = c.loop;
    const int frame = info.GetFrameIndexAt(c.t);
    EXPECT_GE(frame, 0) << c.t;
    EXPECT_LT(frame, 3) << c.t;
    // For NaN, infinite and huge times only the range is checked; their frame column is not
    // compared.
    if (std::isfinite(c.t) && c.t < 1e20f) {
      EXPECT_EQ(frame, c.frame) << c.loop << " " << c.t;
    }
  }
  info.m_Frames.clear();
  EXPECT_EQ(info.GetFrameIndexAt(1.0f), -1);
}

TEST_F(TexAnimTest, RefusesMalformedDescriptionsAndSurvivesHugeCounts) {
  const std::string cases[] = {
      "", "<TextureAnimation>", "<Other/>", "<TextureAnimation><Frame/></TextureAnimation>",
      "<TextureAnimation frametime='0'/>", "<TextureAnimation frametime='nan'/>", "<TextureAnimation frametime='-1'/>",
  };
  for (const std::string& text : cases) {
    // Earlier records are dropped so that a warning found below can only come from this text.
    Vision::Error.ClearRecords();
    VTexAnimInfo d;
    EXPECT_FALSE(d.ParseText(text.data(), text.size(), "bad.texanim")) << text;
    EXPECT_EQ(d.GetFrameCount(), 0);
    EXPECT_FALSE(Vision::Error.GetWarnings().empty()) << text;
  }
  // No frame time or loop setting is given, so the checks at the end also pin the defaults:
  // looping, 0.1 per frame. The 200 nested elements after the frames must neither fail the parse
  // nor change the count.
  std::string many = "<TextureAnimation>";
  for (int i = 0; i < 20000; ++i) many += "<Frame file='f.dds'/>";
  for (int i = 0; i < 200; ++i) many += "<a>";
  for (int i = 0; i < 200; ++i) many += "</a>";
  many += "</TextureAnimation>";
  VTexAnimInfo d;
  ASSERT_TRUE(d.ParseText(many.data(), many.size(), "many.texanim"));
  EXPECT_EQ(d.GetFrameCount(), 20000);
  EXPECT_TRUE(d.IsLooping());
  EXPECT_EQ(d.GetFrameTime(), 0.1f);
}
