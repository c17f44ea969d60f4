#include <gtest/gtest.h>

#include "CutScene/Camera/CutSceneCamera.h"
#include "CutScene/Camera/ScreenFadeInOut.h"
#include "CutScene/CutSceneTestSupport.h"
#include "Vision/Renderer/VisScreenMask_cl.h"

namespace {
class ScreenFades : public CutSceneEngine {
 protected:
  // The mask's alpha after each step, -1 while the mask is hidden.
  std::vector<int> Run(ScreenFadeInOut& fade, int steps, float dt) {
    std::vector<int> alphas;
    for (int i = 0; i < steps; ++i) {
      if (fade.IsActive()) fade.Update(dt);
      alphas.push_back(fade.GetMask()->IsVisible() ? fade.GetMask()->GetColor().a : -1);
    }
    return alphas;
  }
  static int Alpha(float transparency) { return (uint8_t)(255 - (int)(transparency * 255.99f)); }
};
}  // namespace

TEST_F(ScreenFades, InitPreparesAHiddenFullScreenMask) {
  ScreenFadeInOut fade;
  fade.Init();
  VisScreenMask_cl* m = fade.GetMask();
  ASSERT_TRUE(m);
  float w, h;
  m->GetTargetSize(w, h);
  EXPECT_EQ(w, 640.0f);
  EXPECT_EQ(h, 480.0f);
  EXPECT_EQ(m->GetTransparency(), VIS_TRANSP_ALPHA);
  EXPECT_STREQ(m->GetTextureObject()->GetFilename(), "plainwhite.dds");
  EXPECT_EQ(m->GetTextureObject()->GetPixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(m->GetRenderState() & 0x18u, 0u);  // drawn over the scene
  EXPECT_FALSE(m->IsVisible());
  EXPECT_FALSE(fade.IsActive());
  EXPECT_EQ(fade.GetKindTag(), 9);
  fade.DeInit();
  EXPECT_EQ(VisScreenMask_cl::GetMaskCount(), 0);
}

// The timelines by the mask's alpha, started the way the camera object starts them.
TEST_F(ScreenFades, TimelinesByTheMasksAlpha) {
  const VColorRef red(255, 0, 0, 255);
  {
    CutSceneCamera cam;
    // Towards the colour until the first step past a quarter of the time, then back from
    // the full colour to clear over half the time; the fade stays active, hidden.
    cam.FadeInOut(2.0f, red);
    std::vector<int> a = Run(*cam.GetFade(), 8, 0.25f);
    EXPECT_EQ(a, (std::vector<int>{Alpha(0.75f), Alpha(0.5f), Alpha(0.25f), Alpha(0.25f), Alpha(0.5f), Alpha(0.75f), -1, -1}));
    EXPECT_TRUE(cam.GetFade()->IsActive());
    EXPECT_EQ(cam.GetFade()->GetMask()->GetColor().r, 255);
  }
  {
    CutSceneCamera cam;
    // Kept: fully covered on the frame the fade ends (1.0 s) and covered after it.
    cam.FadeOut(1.0f, red, true);
    std::vector<int> a = Run(*cam.GetFade(), 12, 0.25f);
    EXPECT_EQ(a, (std::vector<int>{Alpha(0.75f), Alpha(0.5f), Alpha(0.25f), 255, 255, 255, 255, 255, 255, 255, 255, 255}));
    EXPECT_TRUE(cam.GetFade()->IsActive());
  }
  {
    CutSceneCamera cam;
    // Kept the other way: clear from the frame the fade-in ends, and clear after it.
    cam.FadeIn(1.0f, red, true);
    std::vector<int> a = Run(*cam.GetFade(), 8, 0.25f);
    EXPECT_EQ(a, (std::vector<int>{Alpha(0.25f), Alpha(0.5f), Alpha(0.75f), -1, -1, -1, -1, -1}));
    EXPECT_TRUE(cam.GetFade()->IsActive());
  }
  {
    CutSceneCamera cam;
    cam.FadeOut(1.0f, red, false);  // without keeping, the mask vanishes at the end
    std::vector<int> a = Run(*cam.GetFade(), 5, 0.25f);
    EXPECT_EQ(a, (std::vector<int>{Alpha(0.75f), Alpha(0.5f), Alpha(0.25f), -1, -1}));
    EXPECT_FALSE(cam.GetFade()->IsActive());
    EXPECT_EQ(cam.GetFade()->GetPhase(), 0);
  }
  {
    CutSceneCamera cam;
    cam.FadeIn(1.0f, red, false);  // full colour to clear in 1 s, then inactive
    std::vector<int> a = Run(*cam.GetFade(), 5, 0.25f);
    EXPECT_EQ(a, (std::vector<int>{Alpha(0.25f), Alpha(0.5f), Alpha(0.75f), -1, -1}));
    EXPECT_FALSE(cam.GetFade()->IsActive());
  }
  {
    CutSceneCamera cam;
    cam.FadeOut(0.0f, red, false);  // a total of 0 ends on the first update
    Run(*cam.GetFade(), 1, 0.1f);
    EXPECT_FALSE(cam.GetFade()->IsActive());
  }
  {
    CutSceneCamera cam;
    cam.ScreenMask(VColorRef(1, 2, 3, 77));  // at once, with its own alpha, without starting the fade
    EXPECT_TRUE(cam.GetFade()->GetMask()->IsVisible());
    EXPECT_EQ(cam.GetFade()->GetMask()->GetColor(), VColorRef(1, 2, 3, 77));
    EXPECT_FALSE(cam.GetFade()->IsActive());
  }
}

TEST_F(ScreenFades, SeekingShowsTheTransparencyAtThatTime) {
  CutSceneCamera cam;
  cam.FadeIn(2.0f, VColorRef(0, 0, 255, 255), false);
  cam.SeekFade(0.5f);
  EXPECT_EQ(cam.GetFade()->GetMask()->GetColor().a, Alpha(0.25f));
  cam.FadeOut(2.0f, VColorRef(0, 0, 255, 255), false);
  cam.SeekFade(0.5f);
  EXPECT_EQ(cam.GetFade()->GetMask()->GetColor().a, Alpha(0.75f));
  cam.SeekFade(2.0f);  // at or past the total time: hidden
  EXPECT_FALSE(cam.GetFade()->GetMask()->IsVisible());
  cam.FadeInOut(2.0f, VColorRef(0, 0, 255, 255));
  cam.SeekFade(1.5f);
  EXPECT_EQ(cam.GetFade()->GetPhase(), ScreenFadeInOut::PHASE_AWAY);
  cam.SeekFade(NAN);  // refused
  EXPECT_EQ(cam.GetFade()->GetPhase(), ScreenFadeInOut::PHASE_AWAY);
}

TEST_F(ScreenFades, TheVisibleMaskIsDrawnOverTheScene) {
  CutSceneCamera cam;
  cam.ScreenMask(VColorRef(10, 20, 30, 128));
  Frame();
  const auto masks = Vision::Renderer.GetLastFrameRecord().GetEntries("screenmask");
  ASSERT_EQ(masks.size(), 1u);
  EXPECT_EQ(masks[0].m_sText, "plainwhite.dds");
  EXPECT_EQ(masks[0].m_fValues[2], 640.0f);
  EXPECT_EQ(masks[0].m_fValues[7], 128.0f);
  cam.StopFade();
  Frame();
  EXPECT_EQ(Vision::Renderer.GetLastFrameRecord().Count("screenmask"), 0);
}
