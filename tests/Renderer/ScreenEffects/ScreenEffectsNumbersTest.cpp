// The screen effects never hand a shader a value that is not a finite number: phases
// of no length from a scene archive, frame times that are not numbers, screens too
// small for the blur's quarter-size targets, values that outgrow the numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Base/VArchive.h"
#include "Plugin/SystemOption.h"
#include "Renderer/ScreenEffects/VCriticalShotedBlur.h"
#include "Renderer/ScreenEffects/VRadialBlur.h"
#include "Renderer/ScreenEffects/VScreenBlur.h"
#include "Renderer/ScreenEffects/VScreenTextureAnimation.h"
#include "Support/EffectTestSupport.h"

namespace {
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

struct NumbersFixture : ScreenEffectFixture {
  // The first value of a constant a pass's only draw of the last frame wrote (NaN when
  // it did not draw once or did not write it).
  static float Written(const char* pass, const char* constant) {
    const auto draws = Last().GetDraws(pass);
    const VisDrawConstant_t* c = draws.size() == 1 ? draws[0]->FindConstant(constant) : nullptr;
    return c && !c->m_Values.empty() ? c->m_Values[0] : kNaN;
  }
  // Every value every draw of the last frame wrote is a finite number.
  static void ExpectEveryConstantFinite() {
    for (const VisDrawRecord_t& d : Last().GetDraws())
      for (const VisDrawConstant_t& c : d.m_Constants)
        for (size_t i = 0; i < c.m_Values.size(); ++i) EXPECT_TRUE(std::isfinite(c.m_Values[i])) << d.m_sPass << " " << c.m_sName << " [" << i << "]";
  }
  // A screen of that size (the renderer set up again with it).
  void SetScreen(int width, int height) {
    Vision::Video.Initialize(width, height);
    frs->DeInitializeRenderer();
    frs->InitializeRenderer();
  }
};

// A critical-shot blur's three phase lengths and the rest of its fields, as a scene stores them.
std::vector<uint8_t> CriticalShotArchive(float rise, float fall, float wait) {
  VSmartPtr<VCriticalShotedBlur> stored = new VCriticalShotedBlur();
  stored->m_fIncreaseTime = rise;
  stored->m_fDecreaseTime = fall;
  stored->m_fWaitMaxTime = wait;
  VArchive out;
  out.OpenForWriting();
  stored->Serialize(out);
  std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  return bytes;
}
}  // namespace

TEST_F(NumbersFixture, ACriticalShotPhaseOfNoLengthEndsOnTheFrameItStarts) {
  const float none = -1.0f;  // the frame draws nothing
  const struct {
    float rise, fall, wait, dt;
    float intensity[4];  // drawn on four frames in a row
  } cases[] = {
      {0.0f, 0.3f, 0.5f, 0.0f, {1.0f, 1.0f, 1.0f, 1.0f}},      // the rise ends at once; the fall stands still
      {0.0f, 0.0f, 0.0f, 0.0f, {1.0f, none, 0.0f, 1.0f}},      // every phase ends at once
      {0.0f, 0.0f, 0.5f, 0.3f, {1.0f, none, none, 0.0f}},      // a pause of 0.5 s at 0.3 s a frame
      {0.15f, 0.3f, 0.5f, kNaN, {0.0f, 0.0f, 0.0f, 0.0f}},     // a frame time that is not a number counts as 0
      {0.15f, 0.3f, 0.5f, kInf, {0.0f, 0.0f, 0.0f, 0.0f}},
      {0.15f, 0.3f, 0.5f, -kInf, {0.0f, 0.0f, 0.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rise) + " " + std::to_string(c.fall) + " " + std::to_string(c.wait) + " dt " + std::to_string(c.dt));
    VSmartPtr<VCriticalShotedBlur> blur = new VCriticalShotedBlur(frs);
    ASSERT_TRUE(blur->IsInitialized());
    const std::vector<uint8_t> bytes = CriticalShotArchive(c.rise, c.fall, c.wait);
    VArchive in;
    in.OpenForReading(bytes.data(), bytes.size());
    blur->Serialize(in);
    ASSERT_FALSE(in.IsInErrorState());
    EXPECT_EQ(blur->m_fIncreaseTime, c.rise);
    blur->ShowEffect(true);
    for (int frame = 0; frame < 4; ++frame) {
      SCOPED_TRACE(frame);
      Frame(c.dt);
      const size_t drawn = Last().GetDraws("CriticalShoted").size();
      EXPECT_EQ(drawn, c.intensity[frame] == none ? 0u : 1u);
      if (drawn) { EXPECT_EQ(Written("CriticalShoted", "fBlurIntensity"), c.intensity[frame]); }
      EXPECT_TRUE(std::isfinite(blur->GetIntensity()));
      ExpectEveryConstantFinite();
    }
    blur->DeInitializePostProcessor();
  }
}

TEST_F(NumbersFixture, AFrameTimeThatIsNotANumberOrRunsBackCountsAsNoTimeInEveryEffect) {
  VSmartPtr<VRadialBlur> radial = new VRadialBlur(frs);
  VSmartPtr<VScreenBlur> blur = new VScreenBlur(frs);
  VSmartPtr<VScreenTextureAnimation> animation = new VScreenTextureAnimation(frs);
  VSmartPtr<VCriticalShotedBlur> critical = new VCriticalShotedBlur(frs);
  for (float dt : {kNaN, kInf, -kInf, -0.05f}) {
    SCOPED_TRACE(dt);
    radial->ShowEffect();
    blur->ShowEffect(SCREENBLUR_ADDBLUR, 5.0f);
    animation->ShowEffect(true);
    critical->ShowEffect(true);
    Frame(dt);
    // Every effect drew its first frame as if no time had passed.
    EXPECT_EQ(Written("RadialBlur", "fSampleRange"), 4.0f);
    EXPECT_EQ(Written("ScreenBlurModulate", "fBlurIntensity"), 0.0f);
    EXPECT_EQ(Written("ScreenTextureAnimation", "fTextureBlendTime"), 0.0f);
    EXPECT_EQ(Written("CriticalShoted", "fBlurIntensity"), 0.0f);
    ExpectEveryConstantFinite();
    EXPECT_EQ(radial->GetCurrentSampleRange(), 4.0f);
    EXPECT_EQ(blur->GetBlurStrength(), 0.0f);
    EXPECT_EQ(animation->GetBlendTime(), 0.0f);
    EXPECT_EQ(critical->GetIntensity(), 0.0f);
  }
  // And the next ordinary frame goes on from there.
  Frame(0.05f);
  EXPECT_FLOAT_EQ(Written("RadialBlur", "fSampleRange"), 3.6f);
  EXPECT_FLOAT_EQ(Written("ScreenBlurModulate", "fBlurIntensity"), 0.25f);
  EXPECT_FLOAT_EQ(Written("ScreenTextureAnimation", "fTextureBlendTime"), 0.05f);
  for (VPostProcessFrameBase* pp : std::initializer_list<VPostProcessFrameBase*>{radial, blur, animation, critical}) pp->DeInitializePostProcessor();
}

TEST_F(NumbersFixture, AScreenBlurNeedsAScreenOfFourPixelsEachWay) {
  const struct {
    int width, height;
    bool initialised;
  } screens[] = {{3, 720, false}, {1280, 3, false}, {0, 0, false}, {4, 4, true}, {7, 11, true}, {1280, 720, true}};
  for (const auto& s : screens) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    SetScreen(s.width, s.height);
    VSmartPtr<VScreenBlur> blur = new VScreenBlur(frs);
    EXPECT_EQ(blur->IsInitialized(), s.initialised);
    EXPECT_EQ(frs->GetContextContainer()->GetLength(), s.initialised ? 1 : 0);
    for (int i = 0; i < 3; ++i) {
      VisRenderableTexture_cl* t = blur->GetScratchTexture(i);
      ASSERT_EQ(t != nullptr, s.initialised);
      if (!t) continue;
      EXPECT_EQ(t->GetTextureWidth(), s.width / 4);
      EXPECT_EQ(t->GetTextureHeight(), s.height / 4);
    }
    blur->ShowEffect(SCREENBLUR_ADDBLUR, 5.0f);
    Frame(0.1f);
    EXPECT_EQ(Last().GetDraws().size(), s.initialised ? 4u : 0u);
    ExpectEveryConstantFinite();
    if (s.initialised) {
      // The Gaussian steps are one texel of the quarter-size texture.
      const VisDrawConstant_t* gauss = Last().GetDraws("GaussXFilter")[0]->FindConstant("g_vGaussFilter");
      ASSERT_NE(gauss, nullptr);
      EXPECT_FLOAT_EQ(gauss->m_Values[7 * 4 + 0], 1.0f / (float)(s.width / 4));
      EXPECT_FLOAT_EQ(gauss->m_Values[7 * 4 + 1], 1.0f / (float)(s.height / 4));
    }
    blur->DeInitializePostProcessor();
  }
}

TEST_F(NumbersFixture, AValueThatOutgrowsTheNumbersIsNeverWritten) {
  // A radial blur whose width gives no step: its steps are not written, the rest is.
  VSmartPtr<VRadialBlur> radial = new VRadialBlur(frs);
  radial->ShowEffect();
  radial->m_ePlayType = VRadialBlur::PLAY_STATIC;
  radial->m_iWidth = 0;
  Frame(0.02f);
  ASSERT_EQ(Last().GetDraws("RadialBlur").size(), 1u);
  EXPECT_EQ(Last().GetDraws("RadialBlur")[0]->FindConstant("g_vFilter"), nullptr);
  EXPECT_EQ(Written("RadialBlur", "fSampleRange"), 4.0f);
  ExpectEveryConstantFinite();
  radial->DeInitializePostProcessor();

  // A texture animation whose blend time outgrows the numbers starts again at 0.
  VSmartPtr<VScreenTextureAnimation> animation = new VScreenTextureAnimation(frs);
  animation->m_fTimePerTexture = 3.0e38f;
  animation->m_fBlendSpeed = 3.0e38f;
  animation->ShowEffect(true);
  const float expected[] = {3.0e38f, 0.0f, 3.0e38f};
  for (float e : expected) {
    Frame(1.0f);
    EXPECT_EQ(Written("ScreenTextureAnimation", "fTextureBlendTime"), e);
    ExpectEveryConstantFinite();
  }
  animation->DeInitializePostProcessor();
}
