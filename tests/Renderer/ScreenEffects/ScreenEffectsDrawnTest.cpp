// The screen effects drawn: real frames rendered by the engine's renderer, and what
// each effect's passes recorded in them (contexts, samplers, constants, quads), the
// frame order of their contexts, show and hide, attaching, their editor property
// lists and type records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Base/VTrace.h"
#include "Base/VisVariableList_cl.h"
#include "Base/VisVariable_cl.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/EntityEffects/VBossDeathPostProcess.h"
#include "Renderer/Frame/VCopyPostProcess.h"
#include "Renderer/ScreenEffects/VCriticalShotedBlur.h"
#include "Renderer/EntityEffects/VMovementPostProcess.h"
#include "Renderer/ScreenEffects/VPostProcessDebug.h"
#include "Renderer/ScreenEffects/VPostProcessOutline.h"
#include "Renderer/ScreenEffects/VPostProcessScreenFilter.h"
#include "Renderer/EntityEffects/VPostProcessScreenFocusing.h"
#include "Renderer/ScreenEffects/VRadialBlur.h"
#include "Renderer/ScreenEffects/VScreenBlur.h"
#include "Renderer/ScreenEffects/VScreenTextureAnimation.h"
#include "Support/EffectTestSupport.h"
#include "Vision/Renderer/IVShadowMapComponent.h"
#include "Vision/Renderer/VisLightSource_cl.h"

namespace {
// Needed here just to see that the radial blur registers itself; otherwise these tests drive the
// effects directly.
VQuenvarelSceneManager* SM() { return VQuenvarelSceneManager::GetInstance(); }

// Adds ways to look into the record of the last frame. A test calls Frame with a time step,
// fetches the draw of a pass and compares its samplers and constants; it fetches the draw again
// after each further Frame, since Last then speaks of another frame.
struct DrawnFixture : ScreenEffectFixture {
  // The only draw of a pass in the last frame (null, with a failure, when there is not exactly one).
  static const VisDrawRecord_t* Draw(const char* pass) {
    const auto draws = Last().GetDraws(pass);
    EXPECT_EQ(draws.size(), 1u) << pass;
    return draws.size() == 1 ? draws[0] : nullptr;
  }
  // A register of a constant a draw wrote (4 floats); empty when not written.
  static std::vector<float> Reg(const VisDrawRecord_t* d, const char* name, int reg = 0) {
    // A null draw gives an empty result, so a pass that was not drawn ends as a size mismatch in
    // ExpectFloats and not as a crash.
    const VisDrawConstant_t* c = d ? d->FindConstant(name) : nullptr;
    // Register n needs 4n + 4 values: register 15 of a filter table is there only if at least 64
    // floats were written.
    if (!c || (size_t)(reg * 4 + 4) > c->m_Values.size()) return {};
    return std::vector<float>(c->m_Values.begin() + reg * 4, c->m_Values.begin() + reg * 4 + 4);
  }
  // The names in the order they were recorded. The lists compared with it are therefore sensitive
  // to order as well as content.
  static std::vector<std::string> ConstantNames(const VisDrawRecord_t* d) {
    std::vector<std::string> out;
    for (const auto& c : d->m_Constants) out.push_back(c.m_sName);
    return out;
  }
  // Two triangles, six vertices, reaching the far corner of the 1280 x 720 screen. The passes
  // drawn at quarter size fail this on purpose and are checked by hand.
  void ExpectFullQuad(const VisDrawRecord_t* d) const {
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m_iVertexCount, 6);
    EXPECT_EQ(d->m_fFarCornerX, 1280.0f);
    EXPECT_EQ(d->m_fFarCornerY, 720.0f);
  }
};

// The sizes are asserted first, which catches the empty result of Reg and keeps the loop inside
// both vectors. The small tolerance allows for values added up from frame times.
void ExpectFloats(const std::vector<float>& got, const std::vector<float>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << what << " [" << i << "]";
}
}  // namespace

// Texture copy

TEST_F(DrawnFixture, TextureCopyCopiesTheSceneColourIntoItsOwnTextureEveryFrame) {
  VSmartPtr<VCopyPostProcess> copy = static_cast<VCopyPostProcess*>(VCopyPostProcess::CreateObject());
  EXPECT_FALSE(copy->IsInitialized());  // made by the factory: inert until it has a node
  copy->InitializePostProcessor();
  EXPECT_FALSE(copy->IsInitialized());
  EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);  // no node: nothing touched
  copy->SetActive(true);
  ASSERT_TRUE(frs->AddComponent(copy));
  // The same call did nothing above, while there was no node. Owner first, then initialise, is the
  // order the copy needs.
  copy->InitializePostProcessor();
  ASSERT_TRUE(copy->IsInitialized());
  // The size is taken over from the renderer and replaces the 300 x 600 of the property list.
  EXPECT_EQ(copy->m_iWidth, 1280);
  EXPECT_EQ(copy->m_iHeight, 720);
  ASSERT_NE(copy->GetCopyTexture(), nullptr);
  EXPECT_EQ(copy->GetCopyTexture()->GetTextureWidth(), 1280);
  // Compared exactly, which works because a float holds whole numbers up to 16777216 without loss.
  EXPECT_EQ(copy->GetTargetContext()->GetPriority(), 10001010.0f);
  // The copy draws into its own texture and not into the final target, so it leaves the picture
  // alone.
  EXPECT_EQ(copy->GetTargetContext()->GetRenderTarget(0), copy->GetCopyTexture());
  EXPECT_TRUE(LogHas("'_CreateContext' function of class 'VCopyPostProcess' has been called."));
  // The second frame shows that the texture is bound again after having been released at the end
  // of the first draw.
  for (int frame = 0; frame < 2; ++frame) {
    Frame(0.02f);
    const VisDrawRecord_t* d = Draw("CopyScreen");
    ExpectFullQuad(d);
    EXPECT_EQ(d->m_sContext, "CopyPostProcessContext");
    EXPECT_EQ(d->GetSampler(0).m_pTexture, frs->GetRendererNodeTexture(0));
    EXPECT_EQ(d->m_Texture.m_pTexture, frs->GetRendererNodeTexture(0));
    EXPECT_TRUE(d->m_Constants.empty());
  }
  EXPECT_EQ(copy->GetTechnique()->GetShader(0)->GetSamplerTexture(0), nullptr);  // released after the draw
  // Inactive is not de-initialised: the copy keeps its context but draws nothing.
  copy->SetActive(false);
  Frame(0.02f);
  EXPECT_TRUE(Last().GetDraws("CopyScreen").empty());
  copy->DeInitializePostProcessor();
  copy->DeInitializePostProcessor();  // twice releases once
  EXPECT_EQ(ContextsNamed("CopyPostProcessContext"), 0);
  frs->RemoveComponent(copy);
}

// Critical-shot blur

TEST_F(DrawnFixture, CriticalShotBlurDrawsItsPulseWithTheMaskOrTheDamageTexture) {
  VSmartPtr<VCriticalShotedBlur> blur = new VCriticalShotedBlur(frs);
  ASSERT_TRUE(blur->IsInitialized());
  frs->AddComponent(blur);
  Frame(0.05f);
  EXPECT_TRUE(Last().GetDraws("CriticalShoted").empty());  // hidden
  blur->ShowEffect(true);
  // One pulse with rise 0.15, fall 0.3 and wait 0.5. 0.075 is half the rise; 0.1 more passes its
  // end and is held at 1; 0.15 is half the fall, the surplus of the rise not being carried over;
  // 0.2 more passes 0.3, so nothing is drawn. The wait stands at 0.4, then at 0.6, past 0.5, and a
  // new pulse begins at strength 0.
  const struct {
    float dt;
    bool drawn;
    float intensity;
  } steps[] = {{0.075f, true, 0.5f}, {0.1f, true, 1.0f}, {0.15f, true, 0.5f}, {0.2f, false, 0.0f}, {0.4f, false, 0.0f}, {0.2f, true, 0.0f}};
  for (const auto& s : steps) {
    Frame(s.dt);
    const auto draws = Last().GetDraws("CriticalShoted");
    ASSERT_EQ(draws.size(), s.drawn ? 1u : 0u) << s.dt;
    if (!s.drawn) continue;
    const VisDrawRecord_t* d = draws[0];
    ExpectFullQuad(d);
    EXPECT_EQ(d->m_sContext, "CriticalShotedBlurContext");
    EXPECT_EQ(d->GetSampler(0).m_pTexture, frs->GetRendererNodeTexture(0));
    EXPECT_EQ(d->GetSampler(1).m_sName, "Textures/CriticalShoted.dds");
    ExpectFloats(Reg(d, "fBlurIntensity"), {s.intensity, 0, 0, 0}, "fBlurIntensity");
  }
  // The type changes the mask and the rise time together. Showing again starts the pulse from 0,
  // so 0.025 of 0.05 gives 0.5.
  blur->SetEffectType(1);
  blur->ShowEffect(true);
  Frame(0.025f);
  const VisDrawRecord_t* d = Draw("CriticalShoted");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetSampler(1).m_sName, "Textures/DamageShoted.dds");
  ExpectFloats(Reg(d, "fBlurIntensity"), {0.5f, 0, 0, 0}, "type 1 rises in 0.05 s");
  blur->ShowEffect(false);
  Frame(0.025f);
  EXPECT_TRUE(Last().GetDraws("CriticalShoted").empty());
  // Hiding has to switch off the context as well, not just the drawing inside it.
  EXPECT_FALSE(blur->GetTargetContext()->GetRenderingEnabled());
}

// A mask that cannot be loaded is logged and does not stop the effect: it still initialises and
// draws with an empty second sampler.
TEST_F(DrawnFixture, CriticalShotBlurWithoutItsMaskDrawsWithSamplerOneEmpty) {
  VSmartPtr<VCriticalShotedBlur> blur = new VCriticalShotedBlur();
  // Set before the blur has a node, because the mask is loaded during initialising. The
  // constructor that takes a node would have loaded the default one already.
  blur->m_sMaskTextureFile = "Textures/NoSuchMask.dds";
  frs->AddComponent(blur);
  blur->InitializePostProcessor();
  ASSERT_TRUE(blur->IsInitialized());
  EXPECT_TRUE(LogHas("criticalshotedblur [Textures/NoSuchMask.dds] load mask texture fail"));
  blur->ShowEffect(true);
  Frame(0.075f);
  const VisDrawRecord_t* d = Draw("CriticalShoted");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetSampler(1).m_pTexture, nullptr);
}

// Radial blur

TEST_F(DrawnFixture, RadialBlurFadesItsStrengthWithSixteenStepsFromItsWidth) {
  VSmartPtr<VRadialBlur> radial = new VRadialBlur(frs);
  ASSERT_TRUE(radial->IsInitialized());
  // Being made on a node is enough to initialise the blur, and with that to register it.
  EXPECT_EQ(SM()->GetRadialBlur(), radial.GetPtr());
  radial->ShowEffect();
  Frame(0.1f);
  const VisDrawRecord_t* d = Draw("RadialBlur");
  ExpectFullQuad(d);
  EXPECT_EQ(d->m_sContext, "RadialBlurContext");
  EXPECT_EQ(d->GetSampler(0).m_pTexture, frs->GetRendererNodeTexture(0));
  ExpectFloats(Reg(d, "fSampleRange"), {3.2f, 0, 0, 0}, "(1 - 0.1 / 0.5) x 4");
  ExpectFloats(Reg(d, "fModulateStart"), {10.0f, 0, 0, 0}, "fModulateStart");
  // Eight steps to one side and eight to the other, with none at the centre: entry 0 is 1/300,
  // entry 7 is 8/300, entry 8 is -1/300 and entry 15 is -8/300.
  for (int i = 0; i < 16; ++i) {
    const float step = i < 8 ? (float)(i + 1) / 300.0f : -(float)(i - 7) / 300.0f;
    ExpectFloats(Reg(d, "g_vFilter", i), {step, 0, 0, 0}, "g_vFilter");
  }
  Frame(0.4f);  // the play time reaches 0.5: nothing drawn, switched off
  EXPECT_TRUE(Last().GetDraws("RadialBlur").empty());
  EXPECT_FALSE(radial->IsActive());
  // Loop: the strength jumps back each time the play time wraps.
  radial->SetActive(true);
  // The finished play switched the effect off. Since the loop is set through the members and not
  // through ShowEffect, the effect and its context are switched on by hand.
  radial->GetTargetContext()->SetRenderingEnabled(true);
  radial->m_ePlayType = VRadialBlur::PLAY_LOOP;
  radial->m_fPlayTime = 0.0f;
  // Half of the 0.5 s has passed: (1 - 0.25 / 0.5) x 4 = 2.
  Frame(0.25f);
  ExpectFloats(Reg(Draw("RadialBlur"), "fSampleRange"), {2.0f, 0, 0, 0}, "loop at 0.25");
  // The play time reaches 0.5 and wraps to 0, so the strength is back at its full 4.
  Frame(0.25f);
  ExpectFloats(Reg(Draw("RadialBlur"), "fSampleRange"), {4.0f, 0, 0, 0}, "loop wrapped");
  // A loop of no length keeps the strength, and a play time that is not a number is refused.
  radial->SetMaxTime(std::nanf(""));
  EXPECT_EQ(radial->GetMaxTime(), 0.5f);
  // Zero is accepted as a length, unlike a value that is not a number. The fade must then avoid
  // dividing by it, and the strength stays at the last 4.
  radial->SetMaxTime(0.0f);
  Frame(0.1f);
  const VisDrawRecord_t* still = Draw("RadialBlur");
  ExpectFloats(Reg(still, "fSampleRange"), {4.0f, 0, 0, 0}, "loop of no length");
  EXPECT_TRUE(std::isfinite(radial->GetCurrentSampleRange()));
  // Static with no strength draws nothing.
  radial->m_ePlayType = VRadialBlur::PLAY_STATIC;
  // In static play nothing fades: the range itself is the strength, and at 0 the pass is skipped.
  radial->m_fSampleRange = 0.0f;
  Frame(0.1f);
  EXPECT_TRUE(Last().GetDraws("RadialBlur").empty());
}

TEST_F(DrawnFixture, RadialBlurShowsNothingWithTheOptionOff) {
  VSmartPtr<VRadialBlur> radial = new VRadialBlur(frs);
  // Turned off after the blur has been made and initialised: the option is looked at when the
  // effect is shown.
  SystemOption::GetInstance()->SetRadialBlur(false);
  radial->ShowEffect();
  EXPECT_EQ(radial->GetPlayType(), VRadialBlur::PLAY_DISABLE);
  Frame(0.1f);
  EXPECT_TRUE(Last().GetDraws("RadialBlur").empty());
}

// Screen blur

TEST_F(DrawnFixture, ScreenBlurDrawsFourPassesAtQuarterSizeAndGivesTheQuadBack) {
  VSmartPtr<VScreenBlur> blur = new VScreenBlur(frs);
  ASSERT_TRUE(blur->IsInitialized());
  // The quad belongs to the node and is shared by the passes that draw with it. The blur shrinks
  // it for its small passes and must restore it, or later passes would cover just a corner of the
  // screen.
  const VisScreenQuadVertex_t before = frs->GetScreenQuad()[5];
  blur->ShowEffect(SCREENBLUR_ADDBLUR, 5.0f);
  Frame(0.1f);
  // A reference into the record of this frame, so everything read through it comes before the next
  // call of Frame.
  const auto& draws = Last().GetDraws();
  std::vector<std::string> passes;
  for (const auto& d : draws) passes.push_back(d.m_sPass);
  // The order matters, since each pass works on the result of the one before: shrink, blur twice,
  // blend.
  EXPECT_EQ(passes, (std::vector<std::string>{"DownScreen4x4", "GaussXFilter", "GaussYFilter", "ScreenBlurModulate"}));
  ASSERT_EQ(draws.size(), 4u);
  const VisDrawRecord_t& down = draws[0];
  EXPECT_EQ(down.m_sContext, "ScreenBlurContext");
  EXPECT_EQ(down.GetSampler(0).m_pTexture, frs->GetRendererNodeTexture(0));
  // A quarter of the screen in each direction: 1280 / 4 and 720 / 4.
  EXPECT_EQ(down.m_fFarCornerX, 320.0f);
  EXPECT_EQ(down.m_fFarCornerY, 180.0f);
  // A 4 x 4 grid centred on the pixel, in steps of one source texel and stored row by row. Row 1,
  // column 2 is register 6 and holds (0.5 / 1280, -0.5 / 720).
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      ExpectFloats(Reg(&down, "g_vDown4x4SampleFilter", r * 4 + c), {((float)c - 1.5f) / 1280.0f, ((float)r - 1.5f) / 720.0f, 0, 0},
                   "g_vDown4x4SampleFilter");
  // A bell curve around entry 6. The weights add up to about 0.999, so blurring hardly changes the
  // brightness.
  const float weights[13] = {0.002216f, 0.008764f, 0.026995f, 0.064759f, 0.120985f, 0.176033f, 0.199471f,
                             0.176033f, 0.120985f, 0.064759f, 0.026995f, 0.008764f, 0.002216f};
  // Pass 1 reads scratch texture 0, which the shrinking filled, and pass 2 reads texture 1. The
  // blend below reads texture 2, the end of the chain.
  for (int p = 1; p <= 2; ++p) {
    const VisDrawRecord_t& gauss = draws[(size_t)p];
    EXPECT_EQ(gauss.GetSampler(0).m_pTexture, blur->GetScratchTexture(p - 1));
    EXPECT_EQ(gauss.GetSampler(0).m_iWidth, 320);
    EXPECT_EQ(gauss.GetSampler(0).m_iHeight, 180);
    EXPECT_EQ(gauss.m_fFarCornerX, 320.0f);
    // Entry 6 is the centre with offset 0, entry 0 lies 6 texels of the small texture before it
    // and entry 12 as many after it. Both passes are given the same table, with the x and y
    // offsets side by side.
    for (int k = 0; k < 13; ++k)
      ExpectFloats(Reg(&gauss, "g_vGaussFilter", k), {(float)(k - 6) / 320.0f, (float)(k - 6) / 180.0f, weights[k], 1.0f}, "g_vGaussFilter");
  }
  const VisDrawRecord_t& blend = draws[3];
  EXPECT_EQ(blend.GetSampler(0).m_pTexture, frs->GetRendererNodeTexture(0));
  EXPECT_EQ(blend.GetSampler(1).m_pTexture, blur->GetScratchTexture(2));
  EXPECT_EQ(blend.m_fFarCornerX, 1280.0f);
  EXPECT_EQ(blend.m_fFarCornerY, 720.0f);
  ExpectFloats(Reg(&blend, "fBlurIntensity"), {0.5f, 0, 0, 0}, "5 x 0.1");
  ExpectFloats(Reg(&blend, "vBlurColor"), {1, 1, 1, 0}, "vBlurColor");
  ExpectFloats(Reg(&blend, "vCharacterPos"), {0.5f, 0.5f, 0.0f, 0.3f}, "vCharacterPos");
  EXPECT_EQ(frs->GetScreenQuad()[5].x, before.x);
  EXPECT_EQ(frs->GetScreenQuad()[5].y, before.y);
  EXPECT_EQ(frs->GetScreenQuad()[2].x, 1280.0f);
  EXPECT_EQ(frs->GetScreenQuad()[4].y, 720.0f);
  // Another 0.2 s at speed 5 would bring the strength to 1.5, so this shows the upper limit.
  Frame(0.2f);
  ExpectFloats(Reg(Draw("ScreenBlurModulate"), "fBlurIntensity"), {1.0f, 0, 0, 0}, "held at 1");
}

TEST_F(DrawnFixture, ScreenBlurFallsThenStopsAndRefusesASpeedThatIsNotANumber) {
  VSmartPtr<VScreenBlur> blur = new VScreenBlur(frs);
  // Falling starts at 1: after 0.1 s it is 1 - 5 x 0.1 = 0.5, and 0.15 s later it would be -0.25,
  // which ends the animation.
  blur->ShowEffect(SCREENBLUR_MINUSBLUR, 5.0f);
  Frame(0.1f);
  ExpectFloats(Reg(Draw("ScreenBlurModulate"), "fBlurIntensity"), {0.5f, 0, 0, 0}, "falling");
  Frame(0.15f);  // below 0: nothing drawn, stopped
  EXPECT_TRUE(Last().GetDraws().empty());
  EXPECT_EQ(blur->GetAniType(), SCREENBLUR_STOP);
  Frame(0.1f);  // the next frame runs the stop rule: the contexts go off
  // Each of the four contexts is switched separately, so each is checked.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(blur->GetContext(i)->GetRenderingEnabled()) << i;
  blur->ShowEffect(SCREENBLUR_ADDBLUR, std::nanf(""));
  // Only the bad speed is refused; the request to rise is still obeyed. The blur therefore runs
  // with the old 5 and reaches 0.5 after 0.1 s.
  EXPECT_EQ(blur->m_fSpeed, 5.0f);
  blur->SetSpeed(INFINITY);
  EXPECT_EQ(blur->m_fSpeed, 5.0f);
  Frame(0.1f);
  ExpectFloats(Reg(Draw("ScreenBlurModulate"), "fBlurIntensity"), {0.5f, 0, 0, 0}, "a finite strength");
  // Loop on an inactive blur stores the type and speed but shows nothing.
  blur->ShowEffect(SCREENBLUR_STOP, 1.0f);
  // Unlike AddBlur and MinusBlur, Loop does not wake a blur that has been stopped.
  blur->ShowEffect(SCREENBLUR_LOOP, 2.0f);
  EXPECT_EQ(blur->m_fSpeed, 2.0f);
  EXPECT_FALSE(blur->IsActive());
  Frame(0.1f);
  EXPECT_TRUE(Last().GetDraws().empty());
  // The editor's type switch sets type and strength, nothing else.
  const struct {
    const char* text;
    eScreenBlurAnimationType type;
    float strength;
  } cases[] = {{"AddBlur", SCREENBLUR_ADDBLUR, 0.0f}, {"MinusBlur", SCREENBLUR_MINUSBLUR, 1.0f}, {"Loop", SCREENBLUR_LOOP, 0.0f},
               {"Stop", SCREENBLUR_STOP, 0.0f},     {"Sideways", SCREENBLUR_STOP, 0.0f}};
  for (const auto& c : cases) {
    // The strength is set to where the animation begins: 1 for the falling one, 0 for the others.
    // A text that is not known, such as "Sideways", counts as Stop.
    blur->OnVariableValueChanged("m_eAniType", c.text);
    EXPECT_EQ(blur->GetAniType(), c.type) << c.text;
    EXPECT_EQ(blur->GetBlurStrength(), c.strength) << c.text;
    EXPECT_FALSE(blur->IsActive()) << c.text;
  }
}

// Screen texture animation

TEST_F(DrawnFixture, ScreenTextureAnimationBlendsItsTexturesThenCopiesToTheFinalTarget) {
  VSmartPtr<VScreenTextureAnimation> anim = new VScreenTextureAnimation(frs);
  ASSERT_TRUE(anim->IsInitialized());
  EXPECT_EQ(anim->GetBlendTextureCount(), 3);  // the fog textures the data has (1 to 3 of 4)
  const char* names[] = {"Textures/Scorch.dds", "Textures/AlphaBlack.dds", "Textures/DamageShoted.dds"};
  // The index is part of the variable's name, so each slot is set by a text such as
  // "m_strBlendTextureName[2]". The three slots already in use are overwritten, and the count
  // stays 3.
  for (int i = 0; i < 3; ++i) anim->OnVariableValueChanged(("m_strBlendTextureName[" + std::to_string(i) + "]").c_str(), names[i]);
  ASSERT_EQ(anim->GetBlendTextureCount(), 3);
  Frame(0.1f);
  EXPECT_TRUE(Last().GetDraws().empty());  // hidden: the drawing switch is off
  anim->ShowEffect(true);
  // Leaves just the lines of the next frame in the trace, so the list below can be compared whole.
  VTrace::Clear();
  Frame(0.5f);
  const auto& draws = Last().GetDraws();
  ASSERT_EQ(draws.size(), 2u);
  const VisDrawRecord_t& blend = draws[0];
  EXPECT_EQ(blend.m_sPass, "ScreenTextureAnimation");
  EXPECT_EQ(blend.m_sContext, "FlickerContext");
  EXPECT_EQ(blend.GetSampler(0).m_pTexture, frs->GetRendererNodeTexture(0));
  // Sampler 0 is the scene, so texture i sits in sampler i + 1. With three textures, sampler 4
  // stays empty.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(blend.GetSampler(i + 1).m_sName, names[i]);
  EXPECT_EQ(blend.GetSampler(4).m_pTexture, nullptr);
  // The 0.1 s frame spent hidden does not count: 0.5 s at blend speed 1 gives 0.5.
  ExpectFloats(Reg(&blend, "fTextureBlendTime"), {0.5f, 0, 0, 0}, "blend time");
  ExpectFloats(Reg(&blend, "nBlendTextureCount"), {3.0f, 0, 0, 0}, "count");
  const VisDrawRecord_t& copy = draws[1];
  EXPECT_EQ(copy.m_sPass, "CopyScreen");
  // The blend samples the scene and goes to a scratch texture first; the second draw brings that
  // texture to the screen.
  EXPECT_EQ(copy.GetSampler(0).m_pTexture, anim->GetScratchTexture());
  EXPECT_EQ(copy.GetSampler(0).m_iWidth, 1280);
  EXPECT_EQ(VTrace::GetLines("debugger"), (std::vector<std::string>{"Screen Texture Animation Draw2DBuffer Render Begin \n",
                                                                    "Screen Texture Animation Draw2DBuffer Render End \n",
                                                                    "Screen Texture Animation Draw2DBuffer Render End To End\n"}));
  Frame(2.0f);
  ExpectFloats(Reg(Draw("ScreenTextureAnimation"), "fTextureBlendTime"), {2.5f, 0, 0, 0}, "2.5 of 3");
  // 2.5 + 0.75 = 3.25 is past the end, and the time starts again at 0 and not at the remaining
  // 0.25.
  Frame(0.75f);  // past 3 x 1.0: starts again
  ExpectFloats(Reg(Draw("ScreenTextureAnimation"), "fTextureBlendTime"), {0.0f, 0, 0, 0}, "wrapped");
  anim->ShowEffect(false);
  Frame(0.1f);
  EXPECT_TRUE(Last().GetDraws().empty());
}

// Screen filter

TEST_F(DrawnFixture, ScreenFilterPresetsOnlyTheRegistersItsModeOwns) {
  VSmartPtr<VPostProcessScreenFilter> filter = new VPostProcessScreenFilter(frs);
  ASSERT_TRUE(filter->IsInitialized());
  // The handles sit one register further on in the buffer than their own index. The checks below
  // rely on that layout: source colour in register 1, its level in 2, the two blend levels in 4
  // and 6.
  for (int i = 0; i < VPostProcessScreenFilter::REG_COUNT; ++i) EXPECT_EQ(filter->GetRegister(i).GetRegisterIndex(), i + 1) << i;
  filter->ShowEffect(true);
  filter->SetType(SCREENFILTER_VINTAGE);
  Frame(0.02f);
  const VisDrawRecord_t* vintage = Draw("ScreenFilter");
  ExpectFullQuad(vintage);
  EXPECT_EQ(vintage->m_sContext, "ScreenFilterContext");
  // The record lists the constants written for this draw. Vintage sets a value for all of them, so
  // the whole set appears.
  EXPECT_EQ(ConstantNames(vintage), (std::vector<std::string>{"eType", "sourceColor", "sourceLevel", "BlendColor1st", "BlendLevel1st",
                                                               "BlendColor2nd", "BlendLevel2nd"}));
  ExpectFloats(Reg(vintage, "eType"), {1, 0, 0, 0}, "eType");
  ExpectFloats(Reg(vintage, "sourceColor"), {1, 1, 0, 1}, "sourceColor");
  ExpectFloats(Reg(vintage, "sourceLevel"), {0.2f, 0, 0, 0}, "sourceLevel");
  ExpectFloats(Reg(vintage, "BlendColor1st"), {1, 0, 1, 1}, "BlendColor1st");
  ExpectFloats(Reg(vintage, "BlendLevel1st"), {0.1f, 0, 0, 0}, "BlendLevel1st");
  ExpectFloats(Reg(vintage, "BlendColor2nd"), {0, 1, 1, 1}, "BlendColor2nd");
  ExpectFloats(Reg(vintage, "BlendLevel2nd"), {0.15f, 0, 0, 0}, "BlendLevel2nd");
  // Sepia presets nothing: only the mode changes; the Vintage values stay in the pass.
  filter->SetType(SCREENFILTER_SEPIA);
  Frame(0.02f);
  const VisDrawRecord_t* sepia = Draw("ScreenFilter");
  // What did not change is not written again, so the mode is the only entry.
  EXPECT_EQ(ConstantNames(sepia), (std::vector<std::string>{"eType"}));
  ExpectFloats(Reg(sepia, "eType"), {3, 0, 0, 0}, "eType");
  // As the draw no longer lists the other values, they are looked up in the buffer itself.
  VShaderConstantBuffer* buffer = filter->GetTechnique()->GetShader(0)->GetConstantBuffer(1);
  EXPECT_EQ(buffer->GetRegister(1), hkvVec4(1, 1, 0, 1));
  // Limiter changes the two blend colours; the levels stay 0.2, 0.1 and 0.15.
  filter->SetType(SCREENFILTER_LIMITER);
  Frame(0.02f);
  const VisDrawRecord_t* limiter = Draw("ScreenFilter");
  // The source colour and the levels are missing because Limiter leaves them alone; they still
  // hold what Vintage put there.
  EXPECT_EQ(ConstantNames(limiter), (std::vector<std::string>{"eType", "BlendColor1st", "BlendColor2nd"}));
  ExpectFloats(Reg(limiter, "BlendColor1st"), {0, 0, 0, 1}, "BlendColor1st");
  ExpectFloats(Reg(limiter, "BlendColor2nd"), {1, 1, 1, 1}, "BlendColor2nd");
  EXPECT_EQ(buffer->GetRegister(2).x, 0.2f);
  EXPECT_EQ(buffer->GetRegister(4).x, 0.1f);
  EXPECT_EQ(buffer->GetRegister(6).x, 0.15f);
  filter->SetType((ePostProcessScreenFilterType)7);
  Frame(0.02f);
  ExpectFloats(Reg(Draw("ScreenFilter"), "eType"), {7, 0, 0, 0}, "ScanLines");
  // None is the one mode here that clears: all six values go to zero, so the colours of Limiter do
  // not linger.
  filter->SetType(SCREENFILTER_NONE);
  Frame(0.02f);
  for (const char* name : {"sourceColor", "sourceLevel", "BlendColor1st", "BlendLevel1st", "BlendColor2nd", "BlendLevel2nd"})
    ExpectFloats(Reg(Draw("ScreenFilter"), name), {0, 0, 0, 0}, name);
  filter->ShowEffect(false);
  Frame(0.02f);
  EXPECT_TRUE(Last().GetDraws("ScreenFilter").empty());
}

// The library is replaced by one whose pass has no pixel constants. The register handles are then
// invalid, and setting a type must pass over them while the quad is still drawn.
TEST_F(DrawnFixture, ScreenFilterDrawsAlsoWithoutAPixelStageBuffer) {
  Vision::Shaders.Reset();
  Vision::Shaders.RegisterLibraryText("shaders\\GameSystem.ShaderLib",
                                      "<ShaderLib><Technique name=\"ScreenFilterEffect\"><Pass name=\"ScreenFilter\" pixelConstants=\"false\">"
                                      "<Sampler name=\"BaseTexture\"/></Pass></Technique></ShaderLib>");
  VSmartPtr<VPostProcessScreenFilter> filter = new VPostProcessScreenFilter(frs);
  ASSERT_TRUE(filter->IsInitialized());
  EXPECT_FALSE(filter->GetRegister(0).IsValid());
  filter->ShowEffect(true);
  filter->SetType(SCREENFILTER_VINTAGE);
  Frame(0.02f);
  const VisDrawRecord_t* d = Draw("ScreenFilter");
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->m_Constants.empty());
  // Released before the shaders are reset, since its technique comes from the library that the
  // reset drops.
  filter = nullptr;
  Vision::Shaders.Reset();
}

// Debug view

TEST_F(DrawnFixture, DebugViewShowsTheDepthTextureOrTheLastLightsShadowMap) {
  VSmartPtr<VPostProcessDebug> debug = new VPostProcessDebug(frs);
  ASSERT_TRUE(debug->IsInitialized());
  debug->ShowEffect(true);
  Frame(0.02f);
  EXPECT_TRUE(Last().GetDraws("Debug").empty());  // shadow map, and no light casts one
  // The light without a shadow map is made between the two that have one: the search has to pass
  // over it and go on, as the last map found is the one shown.
  VSmartPtr<VisLightSource_cl> first = new VisLightSource_cl(), plain = new VisLightSource_cl(), second = new VisLightSource_cl();
  VSmartPtr<IVShadowMapComponent> a = new IVShadowMapComponent(), b = new IVShadowMapComponent();
  a->SetShadowMapSize(256);
  b->SetShadowMapSize(512);
  first->AddComponent(a);
  second->AddComponent(b);
  Frame(0.02f);
  const VisDrawRecord_t* shadow = Draw("Debug");
  ExpectFullQuad(shadow);
  EXPECT_EQ(shadow->m_sContext, "FlickerContext");
  EXPECT_EQ(shadow->GetSampler(0).m_pTexture, b->GetShadowTexture());  // the later light's
  ExpectFloats(Reg(shadow, "eType"), {0, 0, 0, 0}, "ShadowMap");
  debug->OnVariableValueChanged("m_eType", "DepthMap");
  Frame(0.02f);
  const VisDrawRecord_t* depth = Draw("Debug");
  EXPECT_EQ(depth->GetSampler(0).m_pTexture, frs->GetRendererNodeTexture(3));
  ExpectFloats(Reg(depth, "eType"), {1, 0, 0, 0}, "DepthMap");
  // Neither of the two known types: the view has nothing to show and skips its draw.
  debug->m_eType = 2;
  Frame(0.02f);
  EXPECT_TRUE(Last().GetDraws("Debug").empty());
  first->RemoveAllComponents();
  second->RemoveAllComponents();
}

// The frame as a whole

TEST_F(DrawnFixture, TheContextsOfEveryScreenEffectRenderInPriorityOrder) {
  VSmartPtr<VCopyPostProcess> copy = static_cast<VCopyPostProcess*>(VCopyPostProcess::CreateObject());
  frs->AddComponent(copy);
  copy->InitializePostProcessor();
  // Made in an order far from the one expected in the frame: the animation comes before the other
  // five here but draws last, and the radial blur is made last but draws ahead of them. Creation
  // order alone could not give the result.
  VSmartPtr<VScreenTextureAnimation> anim = new VScreenTextureAnimation(frs);
  VSmartPtr<VPostProcessDebug> debug = new VPostProcessDebug(frs);
  VSmartPtr<VPostProcessScreenFilter> filter = new VPostProcessScreenFilter(frs);
  VSmartPtr<VCriticalShotedBlur> critical = new VCriticalShotedBlur(frs);
  VSmartPtr<VScreenBlur> blur = new VScreenBlur(frs);
  VSmartPtr<VRadialBlur> radial = new VRadialBlur(frs);
  anim->ShowEffect(true);
  // No light casts a shadow in this test, so the default shadow map view would draw nothing and be
  // missing from the list.
  debug->m_eType = VPostProcessDebug::DEBUG_DEPTHMAP;
  debug->ShowEffect(true);
  filter->ShowEffect(true);
  critical->ShowEffect(true);
  blur->ShowEffect(SCREENBLUR_ADDBLUR, 5.0f);
  radial->ShowEffect();
  Frame(0.05f);
  std::vector<std::string> contexts;
  std::vector<float> priorities;
  // An entry holds the name of the context as its text and the priority as its first value.
  for (const auto& e : Last().GetEntries("context")) {
    contexts.push_back(e.m_sText);
    priorities.push_back(e.m_fValues[0]);
  }
  EXPECT_TRUE(std::is_sorted(priorities.begin(), priorities.end()));
  // Two contexts go by the name FlickerContext. The list of passes tells them apart: the first is
  // the debug view, the last the texture animation.
  const std::vector<std::string> expected = {"ForwardRenderingSystem", "CopyPostProcessContext", "RadialBlurContext", "ScreenBlurContext",
                                             "CriticalShotedBlurContext", "FlickerContext", "ScreenFilterContext", "FlickerContext"};
  EXPECT_EQ(contexts, expected);  // equal priorities in the order the effects were made
  std::vector<std::string> passes;
  for (const auto& d : Last().GetDraws()) passes.push_back(d.m_sPass);
  // Eleven passes for seven effects, because the screen blur draws four and the texture animation
  // two. CopyScreen appears twice, once for the copy and once as the animation's last step.
  EXPECT_EQ(passes, (std::vector<std::string>{"CopyScreen", "RadialBlur", "DownScreen4x4", "GaussXFilter", "GaussYFilter",
                                               "ScreenBlurModulate", "CriticalShoted", "Debug", "ScreenFilter", "ScreenTextureAnimation",
                                               "CopyScreen"}));
  // Every pass holds no texture between frames.
  for (VPostProcessingBaseComponent* pp : std::initializer_list<VPostProcessingBaseComponent*>{critical, debug, filter, radial})
    EXPECT_EQ(pp->GetTargetContext()->GetRenderTarget(0), frs->GetFinalColorTarget());
  // The copy is the only effect here that was added as a component, so it is the only one to take
  // off.
  frs->RemoveComponent(copy);
}

TEST_F(DrawnFixture, ShowAndHideSwitchTheEffectAndItsContextTogether) {
  VSmartPtr<VPostProcessScreenFilter> filter = new VPostProcessScreenFilter(frs);
  VSmartPtr<VPostProcessDebug> debug = new VPostProcessDebug(frs);
  VSmartPtr<VCriticalShotedBlur> critical = new VCriticalShotedBlur(frs);
  for (VPostProcessFrameBase* pp : std::initializer_list<VPostProcessFrameBase*>{filter, debug, critical}) {
    SCOPED_TRACE(pp->GetTypeId()->GetName());
    // Picks the effect's own class by comparing pointers, so that each ShowEffect is called on its
    // real type.
    auto show = [&](bool b) {
      if (pp == filter.GetPtr()) filter->ShowEffect(b);
      else if (pp == debug.GetPtr()) debug->ShowEffect(b);
      else critical->ShowEffect(b);
    };
    show(true);
    // Showing twice must be the same as showing once, so that a single hide is enough afterwards.
    show(true);
    EXPECT_TRUE(pp->IsActive());
    EXPECT_TRUE(pp->GetTargetContext()->GetRenderingEnabled());
    show(false);
    EXPECT_FALSE(pp->IsActive());
    EXPECT_FALSE(pp->GetTargetContext()->GetRenderingEnabled());
  }
  // The editor's "m_bShow": "Show" and "Hide", any other text changes nothing.
  VisVariable_cl* show = VPostProcessScreenFilter::GetClassTypeId()->m_pVarList->Find("m_bShow");
  // The property is looked up in the class's list and handed over itself; the other tests pass its
  // name as a text.
  ASSERT_NE(show, nullptr);
  filter->OnVariableValueChanged(show, "Show");
  EXPECT_TRUE(filter->GetEffectVisible());
  filter->OnVariableValueChanged(show, "Maybe");
  EXPECT_TRUE(filter->GetEffectVisible());
  EXPECT_TRUE(filter->GetTargetContext()->GetRenderingEnabled());
  // Hiding an effect whose context was never made only clears the flag and deactivates.
  VSmartPtr<VPostProcessDebug> bare = new VPostProcessDebug();
  // There is no context to switch off, so the effect has to check for one before touching it.
  bare->ShowEffect(false);
  EXPECT_FALSE(bare->GetEffectVisible());
  EXPECT_FALSE(bare->IsActive());
  EXPECT_EQ(bare->GetTargetContext(), nullptr);
}

TEST_F(DrawnFixture, ScreenEffectsJoinOnlyForwardRenderers) {
  // A plain renderer node, which separates the rule "forward renderers only" from the base's "any
  // renderer node".
  struct OtherNode : IVRendererNode {};
  VSmartPtr<OtherNode> other = new OtherNode();
  // Not a renderer node at all, so the base refuses it before the effect's own test can give its
  // message.
  VisBaseEntity_cl* entity = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  const VType* types[] = {V_RUNTIME_CLASS(VCriticalShotedBlur),      V_RUNTIME_CLASS(VRadialBlur),   V_RUNTIME_CLASS(VScreenBlur),
                          V_RUNTIME_CLASS(VScreenTextureAnimation),  V_RUNTIME_CLASS(VPostProcessScreenFilter),
                          V_RUNTIME_CLASS(VPostProcessDebug),        V_RUNTIME_CLASS(VPostProcessOutline),
                          V_RUNTIME_CLASS(VPostProcessScreenFocusing)};
  for (const VType* type : types) {
    SCOPED_TRACE(type->GetName());
    // Made through the type record, so one loop serves all the classes without naming their
    // constructors.
    VSmartPtr<IVObjectComponent> c = static_cast<IVObjectComponent*>(type->CreateInstance());
    VString error;
    EXPECT_TRUE(c->CanAttachToObject(frs, error));
    EXPECT_FALSE(c->CanAttachToObject(other, error));
    EXPECT_EQ(error, "Component can only be added to forward renderers.");
    // Emptied, because the message of the previous refusal would otherwise still be there and fail
    // the check below.
    error = "";
    EXPECT_FALSE(c->CanAttachToObject(entity, error));
    EXPECT_NE(error, "Component can only be added to forward renderers.");  // the base refused it
    // AddComponent has to apply the same test by itself; asking first is not required of the
    // caller.
    EXPECT_FALSE(other->AddComponent(c));
    EXPECT_EQ(other->GetComponentCount(), 0);
  }
  // The copy keeps the base's test: any renderer node.
  VSmartPtr<VCopyPostProcess> copy = static_cast<VCopyPostProcess*>(VCopyPostProcess::CreateObject());
  VString error;
  EXPECT_TRUE(copy->CanAttachToObject(other, error));
}

// Type records and editor property lists

TEST(ScreenEffectClasses, TypeRecordsBelongToTheLibrarysModule) {
  const VType* types[] = {V_RUNTIME_CLASS(VPostProcessScreenFilter), V_RUNTIME_CLASS(VCopyPostProcess),   V_RUNTIME_CLASS(VCriticalShotedBlur),
                          V_RUNTIME_CLASS(VPostProcessDebug),        V_RUNTIME_CLASS(VPostProcessOutline), V_RUNTIME_CLASS(VPostProcessScreenFocusing),
                          V_RUNTIME_CLASS(VRadialBlur),              V_RUNTIME_CLASS(VScreenBlur),         V_RUNTIME_CLASS(VScreenTextureAnimation),
                          V_RUNTIME_CLASS(VMovementPostProcess),     V_RUNTIME_CLASS(VBossDeathPostProcess)};
  for (const VType* t : types) {
    SCOPED_TRACE(t->GetName());
    EXPECT_EQ(t->m_pModule, &g_DawnReaverGameModule);
    // The record names VPostProcessingBaseComponent as the direct base, not VPostProcessFrameBase,
    // the type through which the other tests hold these effects.
    EXPECT_EQ(t->m_pBaseClass, V_RUNTIME_CLASS(VPostProcessingBaseComponent));
    // Looking up the name must lead back to this very record, which also means that no other class
    // may use the same name.
    EXPECT_EQ(VType::FindType(t->GetName()), t);
    VSmartPtr<IVObjectComponent> made = static_cast<IVObjectComponent*>(t->CreateInstance());
    ASSERT_NE(made, nullptr);
    // Closes the circle: the record makes an object, and the object names that record as its type.
    EXPECT_EQ(made->GetTypeId(), t);
  }
  // These two offer nothing to edit and have no list, so code that walks a list has to allow for
  // null.
  EXPECT_EQ(V_RUNTIME_CLASS(VMovementPostProcess)->m_pVarList, nullptr);
  EXPECT_EQ(V_RUNTIME_CLASS(VBossDeathPostProcess)->m_pVarList, nullptr);
}

// The lists are compared entry by entry and in order. A property added, moved, renamed or given
// another default has to be changed in this table too.
TEST(ScreenEffectClasses, PropertyListsWithTheirDisplayNames) {
  struct Var {
    const char* name;
    // Compared letter by letter, so the texts below keep the spelling the classes use.
    const char* description;
    int type;
    // Compared as text and not as a number: "0.15f" and "0.15" would not match.
    const char* def;
  };
  const struct {
    const VType* type;
    // The short name of the list. It can differ from the class name, which is checked as the
    // title: VCopyPostProcess shows as "TextureCopy".
    const char* display;
    std::vector<Var> vars;
  } lists[] = {
      {V_RUNTIME_CLASS(VPostProcessScreenFilter), "VPostProcessScreenFilter",
       {{"m_bShow", "Show", 4, "Hide"}, {"m_eType", "ScreenFilter Rendering PostProcess Type", 4, "None"}}},
      {V_RUNTIME_CLASS(VCopyPostProcess), "TextureCopy", {{"m_iWidth", "TextureWidth", 0, "300"}, {"m_iHeight", "TextureHeight", 0, "600"}}},
      {V_RUNTIME_CLASS(VCriticalShotedBlur), "CriticalShotedBlur",
       {{"m_bShow", "Show", 4, "Hide"},
        {"m_BlurColor", "Color", 132, "128/0/0/255"},
        {"m_fIncreaseTime", "IncreaseTime", 2, "0.15f"},
        {"m_fDecreaseTime", "DecreaseTime", 2, "0.3f"},
        {"m_fWaitMaxTime", "WaitTime", 2, "0.5f"},
        {"m_fNear", "Near", 2, "0.3f"},
        {"m_fFar", "Far", 2, "0.45f"},
        {"m_sMaskTextureFile", "Mask Texture File(.dds)", 9, ""}}},
      {V_RUNTIME_CLASS(VPostProcessDebug), "PostProcessDebug",
       {{"m_bShow", "Show", 4, "Hide"}, {"m_eType", "Debug Rendering PostProcess Type", 4, "ShadowMap"}}},
      {V_RUNTIME_CLASS(VPostProcessOutline), "OutlinePostProcessing",
       {{"m_eType", "Type", 4, "PixelShader2"},
        {"m_fDepthRange", "Max Depth for OutLine Rendering", 2, "1000.0"},
        {"m_uiColor", "Outline Color RGBA", 132, "0/0/0/200"},
        {"m_fGapDepth", "Standrad for Depth Outline", 2, "0.05"},
        {"m_fOutLineThickness", "thickness for Outline", 2, "1.2"},
        {"m_eViewportSize", "DownScale", 4, "No"}}},
      {V_RUNTIME_CLASS(VPostProcessScreenFocusing), "PostProcessScreenFocusing",
       {{"m_fSpeed", "Speed", 2, "0.5"}, {"m_eState", "State", 4, "Stop"}}},
      {V_RUNTIME_CLASS(VRadialBlur), "RadialBlur",
       {{"m_fSampleRange", "SampleRange", 2, "4.0"},
        {"m_fModulateStart", "ModulateStart", 2, "10.0"},
        {"m_ePlayType", "PlayType", 4, "Static"},
        {"m_fPlayMaxTime", "PlayTime", 2, "0.5"}}},
      {V_RUNTIME_CLASS(VScreenBlur), "ScreenBlur",
       {{"m_fStartBlur", "StartBlur", 2, "0.0"}, {"m_fSpeed", "Speed", 2, "5.0"}, {"m_eAniType", "AniType", 4, "Stop"}}},
      {V_RUNTIME_CLASS(VScreenTextureAnimation), "ScreenTextureAnimation",
       {{"m_bShow", "Show", 4, "Hide"},
        {"m_fBlendSpeed", "BlendSpeed", 2, "1.0f"},
        {"m_strBlendTextureName[0]", "Filename of the ScreenBlend Texture 1", 9, "<<empty>>"},
        {"m_strBlendTextureName[1]", "Filename of the ScreenBlend Texture 2", 9, "<<empty>>"},
        {"m_strBlendTextureName[2]", "Filename of the ScreenBlend Texture 3", 9, "<<empty>>"},
        {"m_strBlendTextureName[3]", "Filename of the ScreenBlend Texture 4", 9, "<<empty>>"},
        {"m_strBlendTextureName[4]", "Filename of the ScreenBlend Texture 5", 9, "<<empty>>"}}},
  };
  for (const auto& l : lists) {
    SCOPED_TRACE(l.type->GetName());
    const VisVariableList_cl* list = l.type->m_pVarList;
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->GetTitle(), l.type->GetName());
    EXPECT_STREQ(list->GetShortName(), l.display);
    EXPECT_EQ(list->GetFlags(), 0);
    // Asserted before the loop, because the index then runs over both lists at once.
    ASSERT_EQ(list->GetCount(), (int)l.vars.size());
    for (int i = 0; i < list->GetCount(); ++i) {
      const VisVariable_cl* v = list->GetAt(i);
      EXPECT_STREQ(v->GetName(), l.vars[(size_t)i].name);
      EXPECT_STREQ(v->GetDescription(), l.vars[(size_t)i].description);
      EXPECT_EQ(v->GetType(), l.vars[(size_t)i].type);
      EXPECT_STREQ(v->GetDefaultValue(), l.vars[(size_t)i].def);
      // In the tables above this type goes with the texture file names. They are not bound to a
      // member; the animation test sets its names through OnVariableValueChanged.
      if (v->GetType() == 9) {
        EXPECT_FALSE(v->IsBound());
        EXPECT_EQ(v->GetDisplayHint(), 2);
      }
    }
  }
  // The enumerations edit the members they name.
  VSmartPtr<VRadialBlur> radial = new VRadialBlur();
  // SetValue turns the text into the enumeration's value and stores it in the object, which needs
  // no node for that.
  ASSERT_TRUE(V_RUNTIME_CLASS(VRadialBlur)->m_pVarList->Find("m_ePlayType")->SetValue(radial, "Loop"));
  EXPECT_EQ(radial->GetPlayType(), VRadialBlur::PLAY_LOOP);
  VSmartPtr<VCriticalShotedBlur> critical = new VCriticalShotedBlur();
  ASSERT_TRUE(V_RUNTIME_CLASS(VCriticalShotedBlur)->m_pVarList->Find("m_bShow")->SetValue(critical, "Show"));
  // The flag is set although this blur has no context to switch on.
  EXPECT_TRUE(critical->GetEffectVisible());
}
