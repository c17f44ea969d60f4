// The per-entity effects drawn in real frames: rim lighting (and the skill quarter),
// screen focusing, the fake glow with its fake-HDR pre-pass and the sway effect. For
// each: the pre-pass draws per entity with their constants, the composite passes with
// their samplers and constants, several entities in one frame told apart, records
// added, expired and overridden across frames, everything emptied at scene unload and
// world de-initialisation; screens without size; managers and post-processors that go
// in either order; nothing left on the node.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Base/VArchive.h"
#include "Base/VOnExit.h"
#include "Base/VisVariableList_cl.h"
#include "Base/VisVariable_cl.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/EntityEffects/VBossDeathDirectionManager.h"
#include "Renderer/EntityEffects/VCustomRimLightingManager.h"
#include "Renderer/EntityEffects/VFakeGlowPostProcess.h"
#include "Renderer/EntityEffects/VFakeHDRManager.h"
#include "Renderer/ShaderPasses/VFakeHDRShader.h"
#include "Renderer/EntityEffects/VPostProcessCustomRimLighting.h"
#include "Renderer/EntityEffects/VPostProcessCustomRimLightingRenderLoop.h"
#include "Renderer/EntityEffects/VPostProcessScreenFocusing.h"
#include "Renderer/EntityEffects/VPostProcessSway.h"
#include "Renderer/EntityEffects/VScreenFocusingManager.h"
#include "Renderer/EntityEffects/VSwayObjectManager.h"
#include "Renderer/EntityEffects/VSwayRenderLoop.h"
#include "Renderer/ScreenEffects/VNormalRenderer.h"
#include "Support/EffectTestSupport.h"
#include "Support/EngineScopes.h"
#include "Support/TestHandle.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VisShaderSet_cl.h"
#include "Vision/VisCamera_cl.h"

namespace {
using Entities = std::vector<VisBaseEntity_cl*>;

struct DrawnEffects : EffectFixture {
  void SetUp() override {
    EffectFixture::SetUp();
    VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("").c_str(), false);
    // The camera at the origin looking along +x.
    VisCamera_cl::GetMainCamera()->Set(hkvMat3(), hkvVec3(0, 0, 0));
    SystemOption::GetInstance()->SetFakeGlowEffect(true);
  }
  void TearDown() override {
    SystemOption::GetInstance()->SetFakeGlowEffect(false);
    VisParticleGroupManager_cl::GlobalManager().RemoveAll();
    VisParticleGroupManager_cl::GlobalManager().DeleteAllResources();
    EffectFixture::TearDown();
  }
  static void Frame(float dt = 0.02f) {
    Vision::GetTimer()->Advance(dt);
    Vision::Renderer.RenderFrame();
  }
  static const VisFrameRecord_cl& Last() { return Vision::Renderer.GetLastFrameRecord(); }
  static std::vector<const VisDrawRecord_t*> Draws(const char* pass) { return Last().GetDraws(pass); }
  static std::vector<float> Reg(const VisDrawRecord_t* d, const char* name, int reg = 0) {
    const VisDrawConstant_t* c = d ? d->FindConstant(name) : nullptr;
    if (!c || (size_t)(reg * 4 + 4) > c->m_Values.size()) return {};
    return std::vector<float>(c->m_Values.begin() + reg * 4, c->m_Values.begin() + reg * 4 + 4);
  }
  // An entity drawn with its own shader set: every surface with the technique.
  static void GiveShaderSet(VisBaseEntity_cl* e, const char* library, const char* technique) {
    VShaderEffectLib* lib = Vision::Shaders.LoadShaderLibrary(library, 1);
    VTechniqueConfig cfg;
    VCompiledTechnique* t = Vision::Shaders.CreateTechnique(technique, nullptr, &cfg, 0, lib);
    ASSERT_NE(t, nullptr);
    e->SetShaderSet(VisShaderSet_cl::BuildForDynamicMesh(e->GetMesh(), t));
  }
};

void ExpectFloats(const std::vector<float>& got, const std::vector<float>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << what << " [" << i << "]";
}
}  // namespace

// The loops that draw entities (the rim light's and the sway's pre-passes, the normal
// pre-pass) leave the helper's entity rendering as they found it: a host drawing entities in
// a loop of its own that renders a frame meanwhile is still drawing entities after the
// frame (each loop drew), and out of it once it ends its own drawing.
TEST_F(DrawnEffects, TheLoopsThatDrawEntitiesLeaveTheHelpersEntityRenderingAsFound) {
  const struct {
    const char* name;
    const char* pass;  // what the loop draws the entity with
    // Sets the loop up to draw the entity; what it answers keeps the loop until the check ends.
    std::function<std::shared_ptr<void>(VisBaseEntity_cl*)> setUp;
  } cases[] = {
      {"the rim light's pre-pass", "CustomRimLighting",
       [this](VisBaseEntity_cl* e) {
         auto m = std::make_shared<VCustomRimLightingManager>();
         m->CreatePostProcess(frs);
         EXPECT_TRUE(m->AddEntity(e, 10.0f, 0.75f, VColorRef(255, 128, 0, 255), 0.0f));
         return std::shared_ptr<void>(m);
       }},
      {"the sway's pre-pass", "Sway",
       [this](VisBaseEntity_cl* e) {
         auto m = std::make_shared<VSwayObjectManager>();
         m->CreatePostProcess(frs);
         m->AddEntity(e);
         return std::shared_ptr<void>(m);
       }},
      {"the normal pre-pass", "OutlineEntity",
       [this](VisBaseEntity_cl* e) {
         auto normal = std::make_shared<VNormalRenderer>(VNormalRenderer::SCALE_HALF, frs, frs->GetReferenceContext());
         normal->Initialize();
         // The entity is what the pre-pass's context sees.
         normal->GetContext()->SetVisibilityCollector(new IVisVisibilityCollector_cl());  // held by the context alone
         normal->GetContext()->GetVisibilityCollector()->AddVisibleSceneElement(VIS_SCENEELEMENTTYPE_ENTITY, e);
         return std::shared_ptr<void>(normal);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const VTestHandle<VisBaseEntity_cl> e = MakeSkinnedEntity(hkvVec3(100, 0, 0));
    const std::shared_ptr<void> loop = c.setUp(e);
    VisRenderLoopHelper_cl& helper = Vision::RenderLoopHelper;
    helper.BeginEntityRendering();
    {
      const VOnExit endOfDrawing([&helper] { helper.EndEntityRendering(); });  // however the host's drawing ends
      Frame();
      EXPECT_TRUE(helper.IsEntityRendering());
    }
    EXPECT_FALSE(helper.IsEntityRendering());
    EXPECT_FALSE(Draws(c.pass).empty());
    QV_SKIP_IF_TAKEN(e);
    e->Remove();
  }
}

// Rim lighting

TEST_F(DrawnEffects, RimLightDrawsEachEntityWithItsConstantsAndCompositesWithThreeTextures) {
  VCustomRimLightingManager m;
  m.CreatePostProcess(frs);
  const VTestHandle<VisBaseEntity_cl> near = MakeSkinnedEntity(hkvVec3(100, 20, 0));
  const VTestHandle<VisBaseEntity_cl> pulsing = MakeSkinnedEntity(hkvVec3(200, 0, 30));
  const VTestHandle<VisBaseEntity_cl> far = MakeSkinnedEntity(hkvVec3(5001, 0, 0));
  ASSERT_TRUE(near->GetMesh() && near->GetMesh()->GetMeshBuffer());
  EXPECT_TRUE(m.AddEntity(near, 10.0f, 0.75f, VColorRef(255, 128, 0, 255), 0.0f));
  EXPECT_TRUE(m.AddSkillQuarterEntity(pulsing, 10.0f, 1.0f, 2.0f, VColorRef(10, 20, 40, 255), 0));
  EXPECT_TRUE(m.AddEntity(far, 10.0f, 1.0f, VColorRef(255, 255, 255, 255), 0.0f));
  m.Tick(0.1f);  // the pulse rises to 0.2
  Frame();
  QV_SKIP_IF_TAKEN(near, pulsing, far);
  float nearClip = 0, farClip = 0;
  frs->GetReferenceContext()->GetClipPlanes(nearClip, farClip);
  const auto draws = Draws("CustomRimLighting");
  ASSERT_EQ(draws.size(), 2u);  // the far entity keeps its record but is not drawn
  EXPECT_EQ(m.GetRecordCount(), 3);
  for (const VisDrawRecord_t* d : draws) {
    EXPECT_EQ(d->m_sContext, "VPostProcessCustomRimLightingRenderLoopContext");
    EXPECT_EQ(d->m_sKind, "entity");
    EXPECT_EQ(d->m_sObject, near->GetMeshFileName());
  }
  // Told apart by their constants: positions 1000 units behind and ahead along the camera.
  ExpectFloats(Reg(draws[0], "fake_eyepos"), {100 - 1000, 20, 0, 0}, "eye 0");
  ExpectFloats(Reg(draws[0], "fake_lightpos"), {100 + 1000, 20, 0, 0}, "light 0");
  ExpectFloats(Reg(draws[0], "DiffuseLight"), {0.0f, 128 / 255.0f, 1.0f, 0.0f}, "reversed colour");
  ExpectFloats(Reg(draws[0], "RimColor"), {0.5f, 0.5f, 0.5f, 0.0f}, "grey rim");
  ExpectFloats(Reg(draws[0], "signal"), {0.75f, nearClip, farClip, 0.0f}, "signal 0");
  ExpectFloats(Reg(draws[1], "fake_eyepos"), {200 - 1000, 0, 30, 0}, "eye 1");
  ExpectFloats(Reg(draws[1], "DiffuseLight"), {40 / 255.0f, 20 / 255.0f, 10 / 255.0f, 0.0f}, "reversed colour 1");
  ExpectFloats(Reg(draws[1], "RimColor"), {40 / 255.0f, 20 / 255.0f, 10 / 255.0f, 0.0f}, "the quarter's rim");
  ExpectFloats(Reg(draws[1], "signal"), {0.2f, nearClip, farClip, 0.0f}, "the pulse");
  // The pre-pass cleared everything first (flags 7).
  bool cleared = false;
  for (const auto& e : Last().GetEntries("clear")) cleared |= e.m_sContext == "VPostProcessCustomRimLightingRenderLoopContext" && e.m_fValues[0] == 7.0f;
  EXPECT_TRUE(cleared);
  const auto composite = Draws("PostProcessCustomRimLighting");
  ASSERT_EQ(composite.size(), 1u);
  EXPECT_EQ(composite[0]->m_sContext, "VPostProcessCustomRimLightingContext");
  EXPECT_EQ(composite[0]->GetSampler(0).m_pTexture, frs->GetRendererNodeTexture(0));
  EXPECT_EQ(composite[0]->GetSampler(1).m_sName, "CustomRimLightingTexture");
  EXPECT_EQ(composite[0]->GetSampler(2).m_pTexture, frs->GetRendererNodeTexture(3));
  EXPECT_TRUE(composite[0]->m_Constants.empty());
  EXPECT_EQ(composite[0]->m_iVertexCount, 6);
  // A hidden entity is not drawn; the lock hides the pre-pass while the composite goes on.
  near->SetVisibleBitmask(0);
  Frame();
  EXPECT_EQ(Draws("CustomRimLighting").size(), 1u);
  VPostProcessCustomRimLightingRenderLoop::ms_iRenderLoopLock = 1;
  Frame();
  VPostProcessCustomRimLightingRenderLoop::ms_iRenderLoopLock = 0;
  EXPECT_TRUE(Draws("CustomRimLighting").empty());
  EXPECT_EQ(Draws("PostProcessCustomRimLighting").size(), 1u);
}

TEST_F(DrawnEffects, RimLightRecordsComeGoAndHandBackAcrossFrames) {
  VCustomRimLightingManager m;
  m.CreatePostProcess(frs);
  const VTestHandle<VisBaseEntity_cl> a = MakeSkinnedEntity(hkvVec3(100, 0, 0));
  const VTestHandle<VisBaseEntity_cl> b = MakeSkinnedEntity(hkvVec3(300, 0, 0));
  m.AddEntity(a, 10.0f, 0.5f, VColorRef(0, 0, 255, 255), 2.0f);
  m.AddEntity(b, 1.0f, 0.25f, VColorRef(0, 255, 0, 255), 0.0f);
  Frame();
  QV_SKIP_IF_TAKEN(a, b);
  EXPECT_EQ(Draws("CustomRimLighting").size(), 2u);
  // a overridden for 3 s by a red one; b expires after 1 s.
  m.AddEntity(a, 3.0f, 0.9f, VColorRef(255, 0, 0, 255), 0.0f);
  m.Tick(1.5f);
  Frame();
  auto draws = Draws("CustomRimLighting");
  ASSERT_EQ(draws.size(), 1u);
  ExpectFloats(Reg(draws[0], "DiffuseLight"), {0, 0, 1, 0}, "the override (red reversed)");
  EXPECT_NEAR(Reg(draws[0], "signal")[0], 0.9f, 1e-6f);
  // After the override the earlier blue light comes back with its time.
  m.Tick(2.0f);
  Frame();
  draws = Draws("CustomRimLighting");
  ASSERT_EQ(draws.size(), 1u);
  ExpectFloats(Reg(draws[0], "DiffuseLight"), {1, 0, 0, 0}, "the earlier light (blue reversed)");
  EXPECT_NEAR(Reg(draws[0], "signal")[0], 0.5f, 1e-6f);
  // Scene unload empties the manager: nothing is drawn, the composite neither.
  TriggerEngine(Vision::Callbacks.OnBeforeSceneLoaded);
  Frame();
  EXPECT_TRUE(Draws("CustomRimLighting").empty());
  EXPECT_TRUE(Draws("PostProcessCustomRimLighting").empty());
  // A new light after a world de-initialisation draws through a new post-processor.
  TriggerEngine(Vision::Callbacks.OnWorldDeInit);
  EXPECT_EQ(CountOnNode(V_RUNTIME_CLASS(VPostProcessCustomRimLighting)), 0);
  EXPECT_EQ(ContextsNamed("VPostProcessCustomRimLightingRenderLoopContext"), 0);
  QV_SKIP_IF_TAKEN(b);
  m.AddEntity(b, 1.0f, 1.0f, VColorRef(255, 255, 255, 255), 0.0f);
  Frame();
  EXPECT_EQ(Draws("CustomRimLighting").size(), 1u);
  EXPECT_EQ(Draws("PostProcessCustomRimLighting").size(), 1u);
  // The last record runs out: the effect switches off.
  m.Tick(2.0f);
  Frame();
  EXPECT_TRUE(Draws("CustomRimLighting").empty());
  EXPECT_FALSE(m.GetPostProcess()->IsActive());
}

// Screen focusing

TEST_F(DrawnEffects, ScreenFocusingDrawsEntitiesParticlesTheBlurredSceneAndItsStrength) {
  VScreenFocusingManager m;
  m.CreatePostProcess(frs);
  VPostProcessScreenFocusing* pp = m.GetPostProcess();
  ASSERT_TRUE(pp && pp->IsInitialized());
  const VTestHandle<VisBaseEntity_cl> monster = MakeSkinnedEntity(hkvVec3(50, 0, 0));
  const VTestHandle<VisBaseEntity_cl> other = MakeSkinnedEntity(hkvVec3(60, 0, 0));
  GiveShaderSet(monster, "shaders\\DRCellShading.ShaderLib", "HighLightEffect");
  GiveShaderSet(other, "shaders\\DRCellShading.ShaderLib", "GlowToonEffect");
  m.AddEntity(monster, 1.0f, VColorRef(255, 255, 255, 255));
  m.AddEntity(other, 1.0f, VColorRef(255, 255, 255, 255));
  // The effect's making is heard: the host may remove every particle effect there.
  const VTestHandle<VisParticleEffect_cl> effect = MakeRingEffect();
  ASSERT_NE(effect.Get(), nullptr);
  m.AddParticleEffect(effect);
  m.ShowEffect(SCREENFOCUSING_ANIPLUS, 0.5f);
  Frame(0.5f);
  QV_SKIP_IF_TAKEN(monster, other);
  const int surfaces = monster->GetActiveShaderSet()->GetSurfaceCount();
  auto focused = Draws("HighLight");
  ASSERT_EQ((int)focused.size(), surfaces);
  EXPECT_EQ(focused[0]->m_sContext, "VPostProcessCustomRimLightingRenderLoopContext");  // the focusing pre-pass's name
  EXPECT_EQ((int)Draws("GlowToon").size(), other->GetActiveShaderSet()->GetSurfaceCount());
  EXPECT_EQ(Last().Count("particlesystems"), 1);
  EXPECT_GE(Last().Count("particles"), 1);
  // The scene down-sampled with the 4x4 taps over the down-sample context's size.
  const auto down = Draws("DownScreen4x4");
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0]->GetSampler(0).m_pTexture, frs->GetRendererNodeTexture(0));
  ExpectFloats(Reg(down[0], "g_vDown4x4SampleFilter", 0), {-1.5f / 1280, -1.5f / 720, 0, 0}, "first tap");
  ExpectFloats(Reg(down[0], "g_vDown4x4SampleFilter", 15), {1.5f / 1280, 1.5f / 720, 0, 0}, "last tap");
  EXPECT_EQ(down[0]->m_fFarCornerX, 1280.0f);
  // The focusing pass: sharp pre-pass over the blurred scene at strength 0.25.
  const auto focus = Draws("ScreenFocusing");
  ASSERT_EQ(focus.size(), 1u);
  EXPECT_EQ(focus[0]->m_sContext, "VPostProcessScreenFocusingCopyContext");
  EXPECT_EQ(focus[0]->GetSampler(0).m_sName, "ScreenFocusingTexture");
  EXPECT_NE(focus[0]->GetSampler(1).m_pTexture, nullptr);
  EXPECT_NEAR(Reg(focus[0], "fBlurIntensity")[0], 0.25f, 1e-6f);
  ExpectFloats(Reg(focus[0], "vBlurColor"), {1, 1, 1, 0.25f}, "tint");
  ExpectFloats(Reg(focus[0], "vCharacterPos"), {0.5f, 0.5f, 0, 1}, "centre");
  // Fading out ends after 2 s at speed 0.5: every record goes, nothing is drawn, the next tick switches off.
  m.ShowEffect(SCREENFOCUSING_ANIMINUS, 0.5f);
  Frame(1.0f);
  ASSERT_FALSE(Draws("ScreenFocusing").empty());
  EXPECT_NEAR(Reg(Draws("ScreenFocusing")[0], "fBlurIntensity")[0], 0.5f, 1e-6f);
  Frame(1.5f);
  EXPECT_TRUE(Draws("ScreenFocusing").empty());
  EXPECT_EQ(m.GetRecordCount(), 0);
  m.Tick(0.02f);
  EXPECT_FALSE(pp->IsActive());
  Frame();
  EXPECT_TRUE(Draws("HighLight").empty());
}

TEST_F(DrawnEffects, ScreenFocusingEmptiesAtSceneUnloadAndWorldDeInit) {
  VScreenFocusingManager m;
  m.CreatePostProcess(frs);
  const VTestHandle<VisBaseEntity_cl> monster = MakeSkinnedEntity(hkvVec3(50, 0, 0));
  GiveShaderSet(monster, "shaders\\DRCellShading.ShaderLib", "HighLightEffect");
  m.AddEntity(monster, 1.0f, VColorRef(255, 255, 255, 255));
  m.ShowEffect(SCREENFOCUSING_FULL, 1.0f);
  Frame();
  EXPECT_FALSE(Draws("HighLight").empty());
  TriggerEngine(Vision::Callbacks.OnBeforeSceneLoaded);
  Frame();
  EXPECT_TRUE(Draws("HighLight").empty());
  QV_SKIP_IF_TAKEN(monster);
  m.AddEntity(monster, 1.0f, VColorRef(255, 255, 255, 255));
  TriggerEngine(Vision::Callbacks.OnWorldDeInit);
  EXPECT_EQ(m.GetPostProcess(), nullptr);
  EXPECT_EQ(m.GetRecordCount(), 0);  // no record outlives the world
  EXPECT_EQ(CountOnNode(V_RUNTIME_CLASS(VPostProcessScreenFocusing)), 0);
  EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);
  Frame();
  EXPECT_TRUE(Last().GetDraws().empty());
}

// Managers and post-processors in either order

TEST_F(DrawnEffects, APostProcessorThatOutlivesItsManagerNoLongerReachesIt) {
  VSmartPtr<VPostProcessScreenFocusing> loaded = new VPostProcessScreenFocusing(frs);  // as a scene makes it
  frs->AddComponent(loaded);
  loaded->InitializePostProcessor();
  VSmartPtr<VPostProcessCustomRimLighting> kept;
  {
    VScreenFocusingManager focusing;
    loaded->AddManager(&focusing);
    EXPECT_EQ(loaded->GetManager(), &focusing);
    VCustomRimLightingManager rim;
    rim.AddEntity(MakeSkinnedEntity(hkvVec3(10, 0, 0)), 5.0f, 1.0f, VColorRef(255, 255, 255, 255), 0.0f);
    kept = rim.GetPostProcess();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetManager(), &rim);
  }
  // The managers went first: their post-processors point nowhere and draw nothing.
  EXPECT_EQ(loaded->GetManager(), nullptr);
  EXPECT_EQ(kept->GetManager(), nullptr);
  loaded->ShowEffect(SCREENFOCUSING_ANIMINUS, 10.0f);
  loaded->SetActive(true);
  Frame(1.0f);  // a fade-out ends without a manager to empty
  EXPECT_EQ(loaded->GetState(), SCREENFOCUSING_STOP);
  kept->Execute();
  EXPECT_TRUE(Draws("PostProcessCustomRimLighting").empty());
  // A post-processor that goes first leaves its manager's list.
  {
    VScreenFocusingManager focusing;
    {
      VSmartPtr<VPostProcessScreenFocusing> brief = new VPostProcessScreenFocusing();
      brief->AddManager(&focusing);
    }
    focusing.RemoveAll();  // and the manager's end touches nothing gone
  }
  loaded->DeInitializePostProcessor();
  frs->RemoveComponent(loaded);
  EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);
}

// Fake glow

TEST_F(DrawnEffects, FakeGlowDrawsItsGlowEntitiesParticlesAndTheChain) {
  VFakeHDRManager hdr;
  VQuenvarelSceneManager::GetInstance();  // the pre-pass reads the scene manager's list
  const VTestHandle<VisBaseEntity_cl> crystal = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(10, 0, 0));
  VSmartPtr<VDynamicMesh> mesh = new VDynamicMesh("Glow.model");
  mesh->AddSurface("Body");
  mesh->AddSurface("Crystal", "GlowToonEffect");
  crystal->SetMesh(mesh);
  GiveShaderSet(crystal, "shaders\\DRCellShading.ShaderLib", "GlowToonEffect");
  VSmartPtr<VFakeGlowPostProcess> glow = new VFakeGlowPostProcess(frs, DOWNSCALE_4X);
  frs->AddComponent(glow);
  glow->SetActive(true);
  ASSERT_TRUE(glow->IsInitialized());
  VQuenvarelSceneManager::GetInstance()->AddFakeHDREntity(crystal);
  ASSERT_NE(VQuenvarelSceneManager::GetInstance()->GetFakeHDRManager(), nullptr);
  ASSERT_EQ(VQuenvarelSceneManager::GetInstance()->GetFakeHDRManager()->GetRecordCount(), 1);
  VisParticleEffect_cl* effect = MakeRingEffect();
  ASSERT_NE(effect, nullptr);
  glow->SetBlurPasses(2);
  Frame();
  // The glow entity through its glow pass, which tells the shader it is the fake-HDR pass.
  const auto toon = Draws("GlowToon");
  ASSERT_EQ(toon.size(), 2u);  // both surfaces carry the technique in this set
  EXPECT_EQ(toon[0]->m_sContext, "FakeHDRRenderContext");
  ExpectFloats(Reg(toon[0], "g_IsFakeHDRLoop"), {1, 1, 1, 1}, "fake-HDR switch");
  EXPECT_EQ(Last().Count("glowentity"), 1);
  EXPECT_EQ(Last().Count("particlesystems"), 1);
  // The chain: bright-pass into ping-pong 0 with its parameter text, two blur pairs, the composite.
  const auto downs = Draws("GlowDownsample4x4");
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0]->m_sKind, "screenmask");
  EXPECT_EQ(downs[0]->m_sContext, "PostProcessGlow:PingPong");
  EXPECT_EQ(downs[0]->m_Texture.m_sName, "FakeHDRRenderTargetTexture");
  EXPECT_EQ(downs[0]->m_fFarCornerX, 320.0f);
  EXPECT_EQ(downs[0]->m_fFarCornerY, 180.0f);
  const auto blurs = Draws("Blur");
  ASSERT_EQ(blurs.size(), 4u);
  ExpectFloats(Reg(blurs[0], "StepSize"), {1.0f / 320, 0, 0, 0}, "horizontal");
  ExpectFloats(Reg(blurs[1], "StepSize"), {0, 1.0f / 180, 0, 0}, "vertical");
  EXPECT_EQ(blurs[0]->m_Texture.m_sName, "VFakeHDR <<m_spPRT[0]>>");
  EXPECT_EQ(blurs[1]->m_Texture.m_sName, "VFakeHDR <<m_spPRT[1]>>");
  const auto composite = Draws("PositionTextureEmulateBilinear");
  ASSERT_EQ(composite.size(), 1u);
  EXPECT_EQ(composite[0]->m_sContext, "FakeGlowPostProcess");
  EXPECT_EQ(composite[0]->m_fFarCornerX, 1280.0f);
  EXPECT_EQ(Last().Count("shaderpreference"), 1);
  // The parameter texts went into the techniques' constants.
  const VisScreenMask_cl* downMask = glow->GetChain().GetMask(VGlowBlurChain::MASK_DOWNSAMPLE);
  VShaderConstantBuffer* params = downMask->GetTechnique()->GetShader(0)->GetConstantBuffer(1);
  const hkvVec4 g = params->GetRegister(0), step = params->GetRegister(1);
  EXPECT_NEAR(g.y, 1.5f, 1e-5f);
  EXPECT_NEAR(g.z, 2.0f, 1e-5f);
  EXPECT_NEAR(step.x, 1.0f / 1280, 1e-6f);
  const hkvVec4 inv = glow->GetChain().GetMask(VGlowBlurChain::MASK_COMPOSITE)->GetTechnique()->GetShader(0)->GetConstantBuffer(1)->GetRegister(0);
  EXPECT_NEAR(inv.x, 1.0f / 320, 1e-6f);
  EXPECT_NEAR(inv.y, 1.0f / 180, 1e-6f);
  EXPECT_EQ(glow->GetChain().GetMask(VGlowBlurChain::MASK_COMPOSITE)->GetTransparency(), VIS_TRANSP_ADDITIVE);
  EXPECT_EQ(glow->GetChain().GetMask(VGlowBlurChain::MASK_COMPOSITE)->GetRenderState(), 0x70003u);
  EXPECT_EQ(Last().Count("screenmask", "VFakeHDR <<m_spPRT[0]>>"), 3);  // the effect's masks are drawn only by it
  // The option off stops both.
  SystemOption::GetInstance()->SetFakeGlowEffect(false);
  Frame();
  EXPECT_TRUE(Draws("GlowToon").empty());
  EXPECT_TRUE(Draws("Blur").empty());
  SystemOption::GetInstance()->SetFakeGlowEffect(true);
  // Blur passes 0 composites the bright-pass alone; scene unload empties the list.
  glow->SetBlurPasses(0);
  TriggerEngine(Vision::Callbacks.OnBeforeSceneLoaded);
  Frame();
  EXPECT_TRUE(Draws("GlowToon").empty());
  EXPECT_TRUE(Draws("Blur").empty());
  EXPECT_EQ(Draws("PositionTextureEmulateBilinear").size(), 1u);
  const int masks = VisScreenMask_cl::GetMaskCount();
  glow->DeInitializePostProcessor();
  frs->RemoveComponent(glow);
  EXPECT_EQ(VisScreenMask_cl::GetMaskCount(), masks - 4);
  EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);
  VQuenvarelSceneManager::GetInstance()->Destroy();
}

TEST_F(DrawnEffects, FakeGlowFromAnArchiveRunsWithItsForcedValuesAndWritesThemBack) {
  // The node the archive holds is nobody's until the test takes it from the post-processor
  // (below): however the reading ends, the test holds the nodes it read, to the end.
  std::vector<IVRendererNode*> found;
  IVRendererNode::GetLiveNodes(found);
  std::vector<IVRendererNodePtr> read;
  const VOnExit takeRead([&found, &read] {
    std::vector<IVRendererNode*> live;
    IVRendererNode::GetLiveNodes(live);
    for (IVRendererNode* n : live)
      if (std::find(found.begin(), found.end(), n) == found.end()) read.emplace_back(n);
  });
  VSmartPtr<VFakeGlowPostProcess> source = new VFakeGlowPostProcess();
  source->SetOwner(frs);
  source->Bias = 2.0f;
  source->BlurPasses = 7;
  VArchive out;
  out.OpenForWriting();
  source->Serialize(out);
  const std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  source->SetOwner(nullptr);
  VSmartPtr<VFakeGlowPostProcess> loaded = static_cast<VFakeGlowPostProcess*>(VFakeGlowPostProcess::CreateObject());
  VArchive in;
  in.OpenForReading(bytes.data(), bytes.size());
  loaded->Serialize(in);
  EXPECT_FALSE(in.IsInErrorState());
  in.Close();
  ASSERT_TRUE(loaded->IsInitialized());
  // The node the archive held, with the post-processor on it.
  IVRendererNodePtr node = loaded->GetRendererNode();
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->HasComponent(loaded));
  float b, e, s;
  loaded->GetGlowParameters(b, e, s);
  EXPECT_EQ(b, 0.0f);
  EXPECT_EQ(e, 0.01f);
  EXPECT_EQ(s, 0.1f);
  EXPECT_EQ(loaded->GetDownScaleMode(), DOWNSCALE_4X);
  EXPECT_EQ(loaded->GetBlurOffset(), 1.0f);
  EXPECT_EQ(loaded->GetBlurPasses(), 10);
  // The property list: display name and the six properties with their defaults.
  const VisVariableList_cl* list = V_RUNTIME_CLASS(VFakeGlowPostProcess)->m_pVarList;
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->GetShortName(), "FakeGlow");
  EXPECT_STREQ(list->GetAt(3)->GetDescription(), "Glow Scale (higher scale makes bright areas brighter)");
  const char* names[] = {"DownscaleMode", "Bias", "Exponent", "Scale", "BlurPasses", "BlurValue"};
  const char* defaults[] = {"DOWNSCALE_2X", "3.0", "1.5", "0.3333", "3", "1"};
  ASSERT_EQ(list->GetCount(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_STREQ(list->GetAt(i)->GetName(), names[i]);
    EXPECT_STREQ(list->GetAt(i)->GetDefaultValue(), defaults[i]);
  }
  // A change of a property sets the effect up again with the new value.
  EXPECT_TRUE(loaded->SetVariable("BlurValue", "2"));
  EXPECT_TRUE(loaded->IsInitialized());
  int w = 0, h = 0;
  loaded->GetDownSize(w, h);
  EXPECT_NEAR(loaded->GetChain().GetStepX(), 2.0f / (float)w, 1e-6f);
  loaded->DeInitializePostProcessor();
  node->RemoveComponent(loaded);
  EXPECT_EQ(node->GetContextContainer()->GetLength(), 0);
}

// Sway

// The host sets a sway record's fields as it likes; a value that is not a number never
// reaches the shader, which keeps what the entity's last draw gave it.
TEST_F(DrawnEffects, SwayValuesTheHostSetsToNoNumberNeverReachTheShader) {
  VSwayObjectManager m;
  m.CreatePostProcess(frs);
  ASSERT_TRUE(m.GetPostProcess() && m.GetPostProcess()->IsInitialized());
  const VTestHandle<VisBaseEntity_cl> a = MakeSkinnedEntity(hkvVec3(10, 0, 0));
  m.AddEntity(a);
  m.Tick(0.25f);
  Frame();
  QV_SKIP_IF_TAKEN(a);
  ASSERT_EQ(Draws("Sway").size(), 1u);
  ExpectFloats(Reg(Draws("Sway")[0], "swayInfo"), {1.0f, 0.25f, 2.0f, 1.0f}, "finite");
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    float value1, value4;
  } cases[] = {{nan, 1.0f}, {1.0f, inf}, {-inf, nan}};
  for (const auto& c : cases) {
    ASSERT_NE(m.Find(a), nullptr);
    m.Find(a)->m_fSwayValue1 = c.value1;
    m.Find(a)->m_fSwayValue4 = c.value4;
    Frame();
    QV_SKIP_IF_TAKEN(a);
    const auto sway = Draws("Sway");
    ASSERT_EQ(sway.size(), 1u);
    EXPECT_TRUE(Reg(sway[0], "swayInfo").empty()) << c.value1 << ", " << c.value4;  // not written
    for (const VisDrawConstant_t& k : sway[0]->m_Constants)
      for (float v : k.m_Values) EXPECT_TRUE(std::isfinite(v)) << k.m_sName;
  }
  ASSERT_NE(m.Find(a), nullptr);
  m.Find(a)->m_fSwayValue1 = 0.5f;
  m.Find(a)->m_fSwayValue4 = 1.0f;
  Frame();
  ASSERT_FALSE(Draws("Sway").empty());
  ExpectFloats(Reg(Draws("Sway")[0], "swayInfo"), {0.5f, 0.25f, 2.0f, 1.0f}, "finite again");
}

TEST_F(DrawnEffects, SwayDrawsEachEntityWithItsPhaseAndTheGlowChainAtQuarterSize) {
  VSwayObjectManager m;
  m.CreatePostProcess(frs);
  VPostProcessSway* pp = m.GetPostProcess();
  ASSERT_TRUE(pp && pp->IsInitialized());
  const VTestHandle<VisBaseEntity_cl> a = MakeSkinnedEntity(hkvVec3(10, 0, 0));
  const VTestHandle<VisBaseEntity_cl> b = MakeSkinnedEntity(hkvVec3(20, 0, 0));
  m.AddEntity(a);
  m.AddEntity(b);
  ASSERT_NE(m.Find(b), nullptr);
  m.Find(b)->m_GlowColor = VColorRef(255, 51, 0, 255);
  m.Find(b)->m_fSpeed = 2.0f;
  m.Tick(0.25f);
  Frame();
  const auto sway = Draws("Sway");
  ASSERT_EQ(sway.size(), 2u);
  EXPECT_EQ(sway[0]->m_sContext, "SwayContext");
  ExpectFloats(Reg(sway[0], "swayInfo"), {1.0f, 0.25f, 2.0f, 1.0f}, "a");
  ExpectFloats(Reg(sway[1], "swayInfo"), {1.0f, 0.5f, 2.0f, 1.0f}, "b");
  ExpectFloats(Reg(sway[1], "glowColor"), {1.0f, 0.2f, 0.0f, 0.0f}, "b's colour");
  bool cleared = false;
  for (const auto& e : Last().GetEntries("clear")) cleared |= e.m_sContext == "SwayContext" && e.m_fValues[0] == 7.0f && e.m_fValues[1] == (float)0x01010101u;
  EXPECT_TRUE(cleared);
  const auto downs = Draws("GlowDownsample4x4");
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0]->m_sContext, "PostProcessSway:PingPong");
  EXPECT_EQ(downs[0]->m_fFarCornerX, 320.0f);
  EXPECT_EQ(downs[0]->m_fFarCornerY, 180.0f);
  EXPECT_EQ(Draws("Blur").size(), 20u);  // ten pairs
  const auto composite = Draws("PositionTextureEmulateBilinear");
  ASSERT_EQ(composite.size(), 1u);
  EXPECT_EQ(composite[0]->m_sContext, "PostProcessSway");
  EXPECT_EQ(composite[0]->m_Texture.m_sName, "Sway <<m_spPRT[0]>>");
  EXPECT_EQ(pp->GetChain().GetMask(VGlowBlurChain::MASK_COMPOSITE)->GetRenderState(), 7u);
  // The mask builder: no wrapping, depth write cleared, depth test and filtering set.
  VisScreenMaskPtr mask = VPostProcessSway::CreateScreenMask(64, 32, pp->GetSwayTexture());
  float w, h;
  mask->GetTargetSize(w, h);
  EXPECT_EQ(w, 64.0f);
  EXPECT_FALSE(mask->GetWrapping());
  EXPECT_EQ(mask->GetTransparency(), VIS_TRANSP_NONE);
  EXPECT_EQ(mask->GetRenderState(), 0x408u);
  // The sway texture is held by the post-processor itself.
  VisRenderableTextureConfig_t cfg;
  cfg.m_iWidth = 16;
  cfg.m_iHeight = 16;
  VisRenderableTexture_cl* own = Vision::TextureManager.CreateRenderableTexture("OwnSway", cfg);
  const int refs = own->GetRefCount();
  pp->SetSwayTexture(own);
  EXPECT_GT(own->GetRefCount(), refs);
  EXPECT_EQ(pp->GetSwayTexture(), own);
  // Records removed: the sway pass goes off while the composite stays.
  QV_SKIP_IF_TAKEN(a, b);
  m.RemoveEntity(a);
  m.RemoveEntity(b);
  m.Tick(0.02f);
  Frame();
  EXPECT_TRUE(Draws("Sway").empty());
  EXPECT_EQ(Draws("PositionTextureEmulateBilinear").size(), 1u);
}

// Screens without size

TEST_F(DrawnEffects, AScreenWithoutSizeLeavesTheGlowEffectsUninitialised) {
  Vision::Video.Initialize(0, 0);
  VSmartPtr<VForwardRenderingSystem> empty = new VForwardRenderingSystem();
  empty->InitializeRenderer();
  VSmartPtr<VFakeGlowPostProcess> glow = new VFakeGlowPostProcess(empty, DOWNSCALE_4X);
  EXPECT_FALSE(glow->IsInitialized());
  VSwayObjectManager sway;
  sway.CreatePostProcess(empty);
  EXPECT_FALSE(sway.GetPostProcess()->IsInitialized());
  sway.GetPostProcess()->Execute();
  glow->Execute();
  glow->DeInitializePostProcessor();
  Vision::Video.Initialize(1280, 720);
}

// Every effect with entities alive at shut-down

TEST_F(DrawnEffects, ManagersGoingWithEntitiesAliveLeaveNothingOnTheNode) {
  const int masks = VisScreenMask_cl::GetMaskCount();
  {
    VCustomRimLightingManager rim;
    VScreenFocusingManager focusing;
    VSwayObjectManager sway;
    rim.CreatePostProcess(frs);
    focusing.CreatePostProcess(frs);
    sway.CreatePostProcess(frs);
    VSmartPtr<VFakeGlowPostProcess> glow = new VFakeGlowPostProcess(frs, DOWNSCALE_2X);
    frs->AddComponent(glow);
    VisBaseEntity_cl* e = MakeSkinnedEntity(hkvVec3(10, 0, 0));
    rim.AddEntity(e, 10.0f, 1.0f, VColorRef(255, 255, 255, 255), 0.0f);
    focusing.AddEntity(e, 1.0f, VColorRef(255, 255, 255, 255));
    focusing.ShowEffect(SCREENFOCUSING_FULL, 1.0f);
    sway.AddEntity(e);
    Frame();
    EXPECT_FALSE(Draws("CustomRimLighting").empty());
    EXPECT_FALSE(Draws("Sway").empty());
    glow->DeInitializePostProcessor();
    frs->RemoveComponent(glow);
  }
  EXPECT_EQ(frs->GetComponentCount(), 0);
  EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);
  EXPECT_EQ(VisScreenMask_cl::GetMaskCount(), masks);
  Frame();
  EXPECT_TRUE(Last().GetDraws().empty());
}

// ---------------------------------------------------------------- the pre-pass walks

namespace {
// A pass callback of the host's: it acts at the first draw it is asked about.
std::function<void(VisBaseEntity_cl*)>& OnDraw() {
  static std::function<void(VisBaseEntity_cl*)> s;
  return s;
}
int HostDrawCallback(int iStage, VisRenderItem_t* pItem, VCompiledShaderPass*) {
  if (iStage == VSCS_PER_DRAW)
    if (auto once = std::move(OnDraw())) once(vdynamic_cast<VisBaseEntity_cl>(pItem->m_pObject));
  return 0;
}
// The host asks for the scene's effects to go.
void ReleaseRequest() {
  IVisCallbackDataObject_cl data(&Vision::Callbacks.OnEffectsReleaseRequest);
  Vision::Callbacks.OnEffectsReleaseRequest.TriggerCallbacks(&data);
}
}  // namespace

// A pre-pass draws its manager's entities one by one, and each draw runs the pass's
// callback (a call out): the callback may take the entity being drawn off the list, take a
// later one off or let go of the manager. The pre-pass draws the entities still listed at
// their turn and stops once the manager went.
TEST_F(DrawnEffects, APrePassDrawsTheEntitiesStillListedWhateverADrawsCallbackDoes) {
  enum class Effect { RIM_LIGHT, BOSS_DEATH, SWAY, SCREEN_FOCUSING, FAKE_HDR };
  enum class Act { DRAWN_ONE_TAKEN_OFF, LATER_ONE_TAKEN_OFF, MANAGER_GONE };
  const char* effectNames[] = {"rim light", "boss death", "sway", "screen focusing", "fake HDR"};
  const char* actNames[] = {"the drawn entity taken off", "a later one taken off", "the manager gone"};
  const VOnExit quiet([] { OnDraw() = nullptr; });
  VCompiledTechniquePtr own = new VCompiledTechnique("HostOwn");
  VCompiledShaderPass* ownPass = new VCompiledShaderPass("HostOwnPass");
  ownPass->SetConstantsCallback(&HostDrawCallback);
  own->AddShader(ownPass);
  VSmartPtr<VFakeGlowPostProcess> glow;
  for (Effect effect : {Effect::RIM_LIGHT, Effect::BOSS_DEATH, Effect::SWAY, Effect::SCREEN_FOCUSING, Effect::FAKE_HDR})
    for (Act act : {Act::DRAWN_ONE_TAKEN_OFF, Act::LATER_ONE_TAKEN_OFF, Act::MANAGER_GONE}) {
      SCOPED_TRACE(std::string(effectNames[(int)effect]) + ", " + actNames[(int)act]);
      std::vector<VTestHandle<VisBaseEntity_cl>> listed;
      for (int i = 0; i < 3; ++i) {
        if (effect != Effect::FAKE_HDR) {
          listed.push_back(MakeSkinnedEntity(hkvVec3(100.0f + 10.0f * (float)i, 0, 0)));
          continue;
        }
        // A glow entity: both surfaces drawn with the host's technique.
        VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(100.0f + 10.0f * (float)i, 0, 0));
        VSmartPtr<VDynamicMesh> mesh = new VDynamicMesh("Glow.model");
        mesh->AddSurface("Body");
        mesh->AddSurface("Crystal", "GlowToonEffect");
        e->SetMesh(mesh);
        listed.push_back(e);
      }
      // The entities the manager draws with their own shader sets get the host's technique.
      if (effect == Effect::BOSS_DEATH || effect == Effect::SCREEN_FOCUSING || effect == Effect::FAKE_HDR)
        for (VisBaseEntity_cl* e : listed) e->SetShaderSet(VisShaderSet_cl::BuildForDynamicMesh(e->GetMesh(), own));
      VCustomRimLightingManager* rim = nullptr;
      VBossDeathDirectionManager* boss = nullptr;
      VSwayObjectManager* sway = nullptr;
      VScreenFocusingManager* focusing = nullptr;
      VEntityEffectManagerBase* manager = nullptr;
      std::unique_ptr<VEntityEffectManagerBase> owned;  // the manager, however the row ends
      VCompiledShaderPassPtr drawnWith;
      const char* context = nullptr;
      switch (effect) {
        case Effect::RIM_LIGHT: {
          owned.reset(manager = rim = new VCustomRimLightingManager());
          rim->CreatePostProcess(frs);
          for (VisBaseEntity_cl* e : listed) rim->AddEntity(e, 10.0f, 1.0f, VColorRef(255, 255, 255, 255), 0.0f);
          rim->Tick(0.1f);
          auto* loop = static_cast<VEntityEffectRenderLoop*>(rim->GetPostProcess()->GetPrePassContext()->GetRenderLoop());
          drawnWith = loop->GetTechnique()->GetShader(0);
          context = "VPostProcessCustomRimLightingRenderLoopContext";
          break;
        }
        case Effect::BOSS_DEATH:
          owned.reset(manager = boss = new VBossDeathDirectionManager());
          ASSERT_TRUE(boss->Show(frs));
          for (VisBaseEntity_cl* e : listed) boss->AddEntity(e);
          context = "BossDeathDirectionContext";
          break;
        case Effect::SWAY: {
          owned.reset(manager = sway = new VSwayObjectManager());
          sway->CreatePostProcess(frs);
          for (VisBaseEntity_cl* e : listed) sway->AddEntity(e);
          sway->Tick(0.1f);
          auto* loop = static_cast<VEntityEffectRenderLoop*>(sway->GetPostProcess()->GetSwayContext()->GetRenderLoop());
          drawnWith = loop->GetTechnique()->GetShader(0);
          context = "SwayContext";
          break;
        }
        case Effect::SCREEN_FOCUSING:
          owned.reset(manager = focusing = new VScreenFocusingManager());
          focusing->CreatePostProcess(frs);
          for (VisBaseEntity_cl* e : listed) focusing->AddEntity(e, 1.0f, VColorRef(255, 255, 255, 255));
          focusing->ShowEffect(SCREENFOCUSING_ANIPLUS, 0.5f);
          context = "VPostProcessCustomRimLightingRenderLoopContext";  // the focusing pre-pass's name
          break;
        case Effect::FAKE_HDR:
          // The scene manager's list; the manager goes with the scene's effects.
          if (!glow) {
            VQuenvarelSceneManager::GetInstance()->Init();  // hears the host's release request
            glow = new VFakeGlowPostProcess(frs, DOWNSCALE_4X);
            frs->AddComponent(glow);
            glow->SetActive(true);
            ASSERT_TRUE(glow->IsInitialized());
          }
          for (VisBaseEntity_cl* e : listed) VQuenvarelSceneManager::GetInstance()->AddFakeHDREntity(e);
          ASSERT_NE(VQuenvarelSceneManager::GetInstance()->GetFakeHDRManager(), nullptr);
          ASSERT_EQ(VQuenvarelSceneManager::GetInstance()->GetFakeHDRManager()->GetRecordCount(), 3);
          context = "FakeHDRRenderContext";
          break;
      }
      if (drawnWith) drawnWith->SetConstantsCallback(&HostDrawCallback);
      OnDraw() = [&](VisBaseEntity_cl* drawn) {
        auto takeOff = [&](VisBaseEntity_cl* e) {
          if (rim) rim->RemoveEntity(e);
          else if (boss) boss->RemoveEntity(e);
          else if (sway) sway->RemoveEntity(e);
          else if (focusing) focusing->RemoveEntity(e);
          else VQuenvarelSceneManager::GetInstance()->DeleteFakeHDREntity(e);
        };
        switch (act) {
          case Act::DRAWN_ONE_TAKEN_OFF: takeOff(drawn); break;
          case Act::LATER_ONE_TAKEN_OFF: takeOff(listed[2]); break;
          case Act::MANAGER_GONE:
            if (effect == Effect::FAKE_HDR) {
              ReleaseRequest();
            } else {
              owned.reset();
              manager = nullptr;
            }
            break;
        }
      };
      Frame(effect == Effect::SCREEN_FOCUSING ? 0.5f : 0.02f);
      OnDraw() = nullptr;
      for (const VTestHandle<VisBaseEntity_cl>& e : listed) QV_SKIP_IF_TAKEN(e);
      // Each entity's draws: one per surface of its shader set, one of the pass of the loop's own.
      const size_t perEntity = drawnWith ? 1u : (size_t)listed[0]->GetMesh()->GetSurfaceCount();
      const size_t entitiesDrawn = act == Act::DRAWN_ONE_TAKEN_OFF ? 3u : act == Act::LATER_ONE_TAKEN_OFF ? 2u : 1u;
      EXPECT_EQ(Last().GetDrawsInContext(context).size(), entitiesDrawn * perEntity);
      if (drawnWith) drawnWith->SetConstantsCallback(nullptr);
      drawnWith = nullptr;
      owned.reset();
      if (effect == Effect::FAKE_HDR) ReleaseRequest();
      for (VisBaseEntity_cl* e : listed) e->Remove();
      Vision::Game.DisposeRemovedEntities();
    }
  if (glow) {
    frs->RemoveComponent(glow);
    glow = nullptr;
  }
}

// Inside the editor the glow pre-pass draws what the reference context's collector saw; a
// draw's callback (a call out) may take the collector off the context: the entities it saw
// are drawn all the same.
TEST_F(DrawnEffects, TheEditorsGlowPrePassSurvivesItsCollectorTakenOffByADrawsCallback) {
  const EditorScope editor(true);
  const VOnExit quiet([] { OnDraw() = nullptr; });
  VCompiledTechniquePtr own = new VCompiledTechnique("HostOwn");
  VCompiledShaderPass* ownPass = new VCompiledShaderPass("HostOwnPass");
  ownPass->SetConstantsCallback(&HostDrawCallback);
  own->AddShader(ownPass);
  VSmartPtr<VFakeGlowPostProcess> glow = new VFakeGlowPostProcess(frs, DOWNSCALE_4X);
  frs->AddComponent(glow);
  glow->SetActive(true);
  ASSERT_TRUE(glow->IsInitialized());
  Entities seen;
  for (int i = 0; i < 3; ++i) {
    VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(100.0f + 10.0f * (float)i, 0, 0));
    VSmartPtr<VDynamicMesh> mesh = new VDynamicMesh("Glow.model");
    mesh->AddSurface("Body");
    mesh->AddSurface("Crystal", "GlowToonEffect");
    e->SetMesh(mesh);
    e->SetShaderSet(VisShaderSet_cl::BuildForDynamicMesh(e->GetMesh(), own));
    seen.push_back(e);
  }
  // A collector of the host's that lists what it is told, held by the context alone.
  VisRenderContext_cl* reference = frs->GetReferenceContext();
  reference->SetVisibilityCollector(new IVisVisibilityCollector_cl());
  for (VisBaseEntity_cl* e : seen) reference->GetVisibilityCollector()->AddVisibleSceneElement(VIS_SCENEELEMENTTYPE_ENTITY, e);
  // The callback acts at the glow pre-pass's first draw (the scene's own draws come first).
  std::function<void(VisBaseEntity_cl*)> act = [&](VisBaseEntity_cl*) {
    VisRenderContext_cl* current = VisRenderContext_cl::GetCurrentContext();
    if (current && strcmp(current->GetName(), "FakeHDRRenderContext") == 0) reference->SetVisibilityCollector(nullptr);
    else OnDraw() = act;
  };
  OnDraw() = act;
  Frame();
  OnDraw() = nullptr;
  EXPECT_EQ(reference->GetVisibilityCollector(), nullptr);
  EXPECT_EQ(Last().GetDrawsInContext("FakeHDRRenderContext").size(), 3u * 2u);  // both surfaces of each
  frs->RemoveComponent(glow);
}
