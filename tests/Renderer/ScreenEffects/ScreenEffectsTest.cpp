// The screen post-processors the scene manager makes: critical-shot blur, screen
// texture animation, screen filter, debug view and fake glow; their contexts,
// show and hide, timing and their registration with the scene manager.
#include <gtest/gtest.h>

#include "Plugin/SystemOption.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/ScreenEffects/VCriticalShotedBlur.h"
#include "Renderer/EntityEffects/VFakeGlowPostProcess.h"
#include "Renderer/ScreenEffects/VPostProcessDebug.h"
#include "Renderer/ScreenEffects/VPostProcessScreenFilter.h"
#include "Renderer/ScreenEffects/VScreenTextureAnimation.h"
#include "Support/EffectTestSupport.h"

namespace {
VQuenvarelSceneManager* SM() { return VQuenvarelSceneManager::GetInstance(); }
}  // namespace

// AdvancePulse is called directly with chosen times, so no frame has to be rendered. Its answer
// tells whether the blur is drawn for that step. The test follows one whole cycle, from rising
// through falling and pausing back to rising, for both effect types with their own phase lengths.
TEST_F(EffectFixture, CriticalShotedBlurPulsesRiseFallPause) {
  const struct {
    int type;
    float rise, fall, pause;
  } cases[] = {{0, 0.15f, 0.3f, 0.5f}, {1, 0.05f, 0.1f, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    VSmartPtr<VCriticalShotedBlur> blur = new VCriticalShotedBlur(frs);
    ASSERT_TRUE(blur->IsInitialized());
    EXPECT_FALSE(blur->GetEffectVisible());
    EXPECT_STREQ(blur->GetTargetContext()->GetName(), "CriticalShotedBlurContext");
    EXPECT_EQ(blur->GetTargetContext()->GetPriority(), 10002050.0f);
    EXPECT_EQ(blur->m_sMaskTextureFile, "Textures/CriticalShoted.dds");
    EXPECT_NE(blur->GetMaskTexture(), nullptr);
    EXPECT_FALSE(LogHas("load mask texture fail"));
    blur->SetEffectType(c.type);
    blur->ShowEffect(true);
    EXPECT_TRUE(blur->IsActive());
    EXPECT_TRUE(blur->GetTargetContext()->GetRenderingEnabled());
    EXPECT_TRUE(blur->AdvancePulse(c.rise / 2));
    EXPECT_FLOAT_EQ(blur->GetIntensity(), 0.5f);
    // For type 0 the rise now stands at 0.075 + 0.15 = 0.225 s, past its 0.15 s. The strength
    // stops at 1 and the phase changes to falling within the same call, which still answers true.
    EXPECT_TRUE(blur->AdvancePulse(c.rise));  // the rise completes: drawn at full strength
    EXPECT_EQ(blur->GetIntensity(), 1.0f);
    EXPECT_EQ(blur->GetPhase(), VCriticalShotedBlur::PHASE_FALLING);
    EXPECT_FALSE(blur->AdvancePulse(c.fall * 1.01f));  // the fall completes: nothing drawn
    EXPECT_EQ(blur->GetPhase(), VCriticalShotedBlur::PHASE_PAUSING);
    EXPECT_FALSE(blur->AdvancePulse(c.pause * 0.9f));
    // 0.9 and 0.1 of the pause add up to its full length, and the extra 0.001 s takes it over the
    // end. The call that ends the pause answers true, since the next rise begins in it.
    EXPECT_TRUE(blur->AdvancePulse(c.pause * 0.1f + 0.001f));
    EXPECT_EQ(blur->GetPhase(), VCriticalShotedBlur::PHASE_RISING);
    blur->ShowEffect(false);
    EXPECT_FALSE(blur->IsActive());
    EXPECT_FALSE(blur->GetTargetContext()->GetRenderingEnabled());
    EXPECT_EQ(blur->GetPhase(), VCriticalShotedBlur::PHASE_OFF);
  }
}

TEST_F(EffectFixture, CriticalShotedBlurTypeAndEditorValues) {
  VSmartPtr<VCriticalShotedBlur> blur = new VCriticalShotedBlur(frs);
  blur->m_fIncreaseTime = 0.7f;  // set in the editor
  blur->SetEffectType(0);        // the same type: nothing changes
  EXPECT_EQ(blur->m_fIncreaseTime, 0.7f);
  // Changing to another type loads that type's times over the edited ones, and setting it twice
  // has no further effect. Going back to type 0 therefore gives its own 0.15, not the 0.7 set
  // above.
  blur->SetEffectType(1);
  blur->SetEffectType(1);
  EXPECT_EQ(blur->m_fWaitMaxTime, 1.0f);
  blur->SetEffectType(0);
  EXPECT_EQ(blur->m_fIncreaseTime, 0.15f);
  blur->OnVariableValueChanged("m_bShow", "Show");
  EXPECT_TRUE(blur->GetEffectVisible());
  // A value that is neither Show nor Hide is ignored. It is tried while the blur is visible, so
  // reading it as Hide by mistake would be noticed.
  blur->OnVariableValueChanged("m_bShow", "Maybe");
  EXPECT_TRUE(blur->GetEffectVisible());
  blur->OnVariableValueChanged("m_bShow", "Hide");
  EXPECT_FALSE(blur->GetEffectVisible());
  blur->OnVariableValueChanged("m_sMaskTextureFile", "plainwhite.dds");
  EXPECT_NE(blur->GetMaskTexture(), nullptr);
  blur->OnVariableValueChanged("m_sMaskTextureFile", "");
  EXPECT_NE(blur->GetMaskTexture(), nullptr);  // an empty name loads nothing
}

TEST_F(EffectFixture, ScreenTextureAnimationCyclesItsTextures) {
  VSmartPtr<VScreenTextureAnimation> anim = new VScreenTextureAnimation(frs);
  ASSERT_TRUE(anim->IsInitialized());
  EXPECT_EQ(anim->GetBlendTextureCount(), 3);  // no names: the fog textures the data has (1 to 3 of 4)
  EXPECT_STREQ(anim->GetBlendTexture(2)->GetFilename(), "Textures\\FogTexture3Red.dds");
  EXPECT_STREQ(anim->GetTargetContext()->GetName(), "FlickerContext");
  EXPECT_EQ(ContextsNamed("FlickerContext"), 1);  // the copy context is not in the container
  EXPECT_EQ(anim->GetCopyContext()->GetRenderTarget(0), frs->GetFinalColorTarget());
  for (int i = 0; i < 3; ++i) anim->OnVariableValueChanged(("m_strBlendTextureName[" + std::to_string(i) + "]").c_str(), "plainwhite.dds");
  // The marker text for an empty slot is stored as an empty string, and a slot without a name does
  // not add to the count of 3.
  anim->OnVariableValueChanged("m_strBlendTextureName[4]", "<<empty>>");
  EXPECT_EQ(anim->m_strBlendTextureName[4], "");
  EXPECT_EQ(anim->GetBlendTextureCount(), 3);
  anim->ShowEffect(true);
  EXPECT_TRUE(anim->IsActive());
  EXPECT_EQ(anim->GetDrawSwitch(), 1);
  // The speed is still 1, so 2.5 s adds 2.5. The next step reaches 3.25, past the end at 3.0, and
  // the time goes back to exactly 0 instead of keeping the 0.25 left over.
  anim->AdvanceBlendTime(2.5f);
  EXPECT_FLOAT_EQ(anim->GetBlendTime(), 2.5f);
  anim->AdvanceBlendTime(0.75f);  // past 3 x 1.0: starts again
  EXPECT_EQ(anim->GetBlendTime(), 0.0f);
  // At speed 2 one second adds 2.0, still below the end at 3.0. Hiding the effect afterwards sets
  // the time back to 0, so the next showing starts from the beginning.
  anim->OnVariableValueChanged("m_fBlendSpeed", "2");
  anim->AdvanceBlendTime(1.0f);
  EXPECT_FLOAT_EQ(anim->GetBlendTime(), 2.0f);
  anim->ShowEffect(false);
  EXPECT_EQ(anim->GetBlendTime(), 0.0f);
  EXPECT_FALSE(anim->IsActive());
}

TEST_F(EffectFixture, ScreenFilterAndDebugViewRegisterAndShow) {
  VSmartPtr<VPostProcessScreenFilter> filter = new VPostProcessScreenFilter(frs);
  ASSERT_TRUE(filter->IsInitialized());
  EXPECT_EQ(SM()->GetPostProcessScreenFilter(), filter.GetPtr());
  EXPECT_FALSE(filter->IsActive());  // hidden until shown
  filter->ShowEffect(true);
  EXPECT_TRUE(filter->GetTargetContext()->GetRenderingEnabled());
  filter->OnVariableValueChanged("m_eType", "ScanLines");
  EXPECT_EQ(filter->GetType(), SCREENFILTER_SCANLINES);
  // An unknown type name leaves the filter as it was. Scan lines were chosen just before, so the
  // value to keep is known.
  filter->OnVariableValueChanged("m_eType", "Blurry");
  EXPECT_EQ(filter->GetType(), SCREENFILTER_SCANLINES);
  filter->DeInitializePostProcessor();
  EXPECT_EQ(SM()->GetPostProcessScreenFilter(), nullptr);
  EXPECT_EQ(ContextsNamed("ScreenFilterContext"), 0);

  VSmartPtr<VPostProcessDebug> debug = new VPostProcessDebug(frs);
  ASSERT_TRUE(debug->IsInitialized());
  EXPECT_EQ(debug->GetTargetContext()->GetPriority(), 10002080.0f);
  debug->OnVariableValueChanged("m_eType", "DepthMap");
  EXPECT_EQ(debug->m_eType, VPostProcessDebug::DEBUG_DEPTHMAP);
  SM()->SetPostProcessDebug(debug);
  debug->DeInitializePostProcessor();
  EXPECT_EQ(SM()->GetPostProcessDebug(), nullptr);
  // Another debug view de-initialising leaves the one held alone.
  VSmartPtr<VPostProcessDebug> other = new VPostProcessDebug(frs);
  // The first debug view is put back by hand, though it has been de-initialised, and the other one
  // is never handed to the scene manager. De-initialising may clear the manager's pointer only
  // when it points to that same view.
  SM()->SetPostProcessDebug(debug);
  other->DeInitializePostProcessor();
  EXPECT_EQ(SM()->GetPostProcessDebug(), debug.GetPtr());
  SM()->SetPostProcessDebug(nullptr);
}

TEST_F(EffectFixture, FakeGlowRegistersItselfAndSwitchesItsBlurPasses) {
  VSmartPtr<VFakeGlowPostProcess> made = new VFakeGlowPostProcess();  // as a scene file makes it
  EXPECT_FALSE(made->IsInitialized());
  EXPECT_EQ(SM()->GetFakeGlowPostProcess(), nullptr);
  VSmartPtr<VFakeGlowPostProcess> glow = new VFakeGlowPostProcess(frs, DOWNSCALE_4X);
  frs->AddComponent(glow);
  ASSERT_TRUE(glow->IsInitialized());
  EXPECT_EQ(SM()->GetFakeGlowPostProcess(), glow.GetPtr());
  EXPECT_TRUE(LogHas("'CreateContext' function of class 'VFakeGlowPostProcess' has been called."));
  EXPECT_EQ(glow->GetBlurPasses(), 32);
  int w = 0, h = 0;
  glow->GetDownSize(w, h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 180);
  EXPECT_STREQ(glow->GetPingPongTexture(1)->GetFilename(), "VFakeHDR <<m_spPRT[1]>>");
  EXPECT_EQ(glow->GetPrePassContext()->GetPriority(), 9999990.0f);
  EXPECT_EQ(glow->GetTargetContext()->GetRenderFlags(), 8192);
  // Hiding the glow turns off the ping-pong context but leaves the pre-pass context rendering, so
  // a rendering pre-pass is no sign that the glow is shown.
  glow->ShowEffect(false);
  EXPECT_FALSE(glow->GetPingPongContext(0)->GetRenderingEnabled());
  EXPECT_TRUE(glow->GetPrePassContext()->GetRenderingEnabled());
  glow->ShowEffect(true);
  EXPECT_TRUE(glow->GetPingPongContext(1)->GetRenderingEnabled());
  const struct {
    int full;
    GlowDownscale_e mode;
    int down;
  } sizes[] = {{1280, DOWNSCALE_4X, 320}, {720, DOWNSCALE_4X, 180}, {1280, DOWNSCALE_2X, 640},
               {720, DOWNSCALE_2X, 360},  {1366, DOWNSCALE_4X, 340}, {768, DOWNSCALE_4X, 192}};
  // 1366 / 4 is 341.5, yet the expected size is 340, so DownScale does more than cut off the
  // fraction. The other rows divide evenly: 768 / 4 is 192 and 720 / 2 is 360.
  for (const auto& s : sizes) EXPECT_EQ(VFakeGlowPostProcess::DownScale(s.full, s.mode), s.down) << s.full << " " << s.mode;
  glow->SetDownScaleMode(DOWNSCALE_2X);
  glow->GetDownSize(w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(SM()->GetFakeGlowPostProcess(), glow.GetPtr());
  glow->DeInitializePostProcessor();
  EXPECT_EQ(SM()->GetFakeGlowPostProcess(), nullptr);
  EXPECT_EQ(ContextsNamed("FakeHDRRenderContext"), 0);
  EXPECT_EQ(ContextsNamed("FakeGlowPostProcess"), 0);
}
