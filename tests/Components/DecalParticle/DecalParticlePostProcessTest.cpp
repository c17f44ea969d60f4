#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Base/VArchive.h"
#include "Base/VFileAccessManager.h"
#include "Components/DecalParticle/DecalParticleComponent.h"
#include "Components/DecalParticle/DecalParticleManager.h"
#include "Components/DecalParticle/DecalParticlePostProcess.h"
#include "Components/DecalParticle/DecalParticleRenderLoop.h"
#include "EnginePlugin/ScratchTexturePool_cl.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Support/TestSupport.h"
#include "Support/WarningAction.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisionVisibilityCollector_cl.h"
#include "Vision/Vision.h"

namespace {
const char* const kLibrary = "Shaders\\DecalParticle.ShaderLib";

// An initialised forward renderer in slot 0 (1280 x 720, camera at the origin looking
// along +X, a visibility collector) and the sample data.
struct DecalFixture : ::testing::Test {
  VSmartPtr<VForwardRenderingSystem> frs;
  void SetUp() override {
    Vision::Shaders.Reset();  // no library cached by an earlier test of the same process
    VFileAccessManager::GetInstance().AddDataRoot(SampleDataPath("").c_str(), false);
    // The particle manager lists its groups for the renderer while the engine runs.
    ASSERT_TRUE(Vision::Init());
    Vision::Video.Initialize(1280, 720);
    frs = new VForwardRenderingSystem();
    frs->InitializeRenderer();
    frs->GetReferenceContext()->SetVisibilityCollector(new VisionVisibilityCollector_cl());
    Vision::Renderer.SetRendererNode(0, frs);
  }
  void TearDown() override {
    VisParticleGroupManager_cl::GlobalManager().RemoveAll();
    DecalParticleManager::GlobalManager().Clear();
    Vision::DeInit();
    Vision::Renderer.Reset();
    Vision::Shaders.Reset();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
  VisRenderContext_cl* Ref() const { return frs->GetReferenceContext(); }
  int ContextsOnNode() const { return frs->GetContextContainer()->GetLength(); }
  static const VisFrameRecord_cl& LastFrame() { return Vision::Renderer.GetLastFrameRecord(); }
  // Entries of a kind drawn in the named context, in order.
  static std::vector<VisFrameRecordEntry_t> Drawn(const char* kind, const char* context) {
    std::vector<VisFrameRecordEntry_t> out;
    for (const auto& e : LastFrame().GetEntries(kind))
      if (e.m_sContext == context) out.push_back(e);
    return out;
  }
  static hkvVec4 PixelRegister(DecalParticlePostProcess* pp, int reg) { return pp->GetTechnique()->GetShader(0)->GetConstantBuffer(1)->GetRegister(reg); }
};

void ExpectVec4(const hkvVec4& got, const hkvVec4& want, float eps, const char* what) {
  EXPECT_NEAR(got.x, want.x, eps) << what;
  EXPECT_NEAR(got.y, want.y, eps) << what;
  EXPECT_NEAR(got.z, want.z, eps) << what;
  EXPECT_NEAR(got.w, want.w, eps) << what;
}
}  // namespace

TEST(DecalParticlePostProcess, DefaultsAndPropertyList) {
  VSmartPtr<DecalParticlePostProcess> pp = new DecalParticlePostProcess();
  EXPECT_EQ(pp->TextureSize, hkvVec3(1024, 1024, 0));
  EXPECT_EQ(pp->DecalParticleArea, hkvVec3(10000, 10000, 0));
  EXPECT_EQ(pp->GetPriority(), 9999999.0f);
  EXPECT_TRUE(pp->IsFinalStagePostprocessor());
  EXPECT_FALSE(pp->IsInitialized());  // no node yet
  EXPECT_EQ(pp->GetTypeId(), V_RUNTIME_CLASS(DecalParticlePostProcess));
  EXPECT_TRUE(pp->IsOfType(V_RUNTIME_CLASS(VPostProcessingBaseComponent)));
  for (int r = 0; r < DecalParticlePostProcess::REG_COUNT; ++r) EXPECT_EQ(pp->GetRegister((DecalParticlePostProcess::Register_e)r), -1);

  VisVariableList_cl* list = DecalParticlePostProcess::classDecalParticlePostProcess.m_pVarList;
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->GetTitle(), "DecalParticle");
  EXPECT_STREQ(list->GetShortName(), "DecalParticle postprocessing");
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_STREQ(list->GetAt(0)->GetName(), "TextureSize");
  EXPECT_STREQ(list->GetAt(0)->GetDefaultValue(), "1024,1024,0");
  EXPECT_STREQ(list->GetAt(1)->GetName(), "DecalParticleArea");
  EXPECT_STREQ(list->GetAt(1)->GetDefaultValue(), "10000,10000,0");
}

TEST(DecalParticlePostProcess, AreaFactors) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    hkvVec3 area;
    hkvVec4 factors;
  } cases[] = {
      {{10000, 10000, 0}, {0.0002f, 0.0002f, 0, 0}},
      {{2000, 500, 7}, {0.001f, 0.004f, 0, 0}},
      {{0, -5, 0}, {0, 0, 0, 0}},  // no area: nothing to project instead of infinities
      {{nan, inf, 0}, {0, 0, 0, 0}},
  };
  DecalParticlePostProcess pp;
  pp.AddRef();
  for (const auto& c : cases) {
    pp.DecalParticleArea = c.area;
    ExpectVec4(pp.GetAreaFactors(), c.factors, 1e-9f, "area factors");
  }
}

TEST_F(DecalFixture, OffScreenAndScreenContexts) {
  const struct {
    hkvVec3 size;
    int w, h;
  } cases[] = {{{1024, 1024, 0}, 1024, 1024}, {{512, 256, 0}, 512, 256}};
  for (const auto& c : cases) {
    VSmartPtr<DecalParticlePostProcess> pp = new DecalParticlePostProcess();
    pp->TextureSize = c.size;
    ASSERT_TRUE(frs->AddComponent(pp));
    ASSERT_TRUE(pp->IsInitialized());

    VisRenderContext_cl* decal = pp->GetDecalContext();
    ASSERT_NE(decal, nullptr);
    EXPECT_STREQ(decal->GetName(), "m_spParticleTexture:Aux");
    float fx, fy, n, f;
    decal->GetFinalFOV(fx, fy);
    decal->GetClipPlanes(n, f);
    EXPECT_EQ(fx, 60.0f);
    EXPECT_EQ(fy, 60.0f);
    EXPECT_EQ(n, 0.1f);
    EXPECT_EQ(f, 2000.0f);
    int w, h;
    decal->GetSize(w, h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(decal->GetCamera(), Ref()->GetCamera());
    EXPECT_EQ(decal->GetVisibilityCollector(), Ref()->GetVisibilityCollector());
    ASSERT_NE(pp->GetParticleTexture(), nullptr);
    EXPECT_EQ(decal->GetRenderTarget(0), pp->GetParticleTexture());
    EXPECT_STREQ(pp->GetParticleTexture()->GetFilename(), "m_spParticleTexture");
    EXPECT_EQ(pp->GetParticleTexture()->GetTextureWidth(), c.w);
    EXPECT_EQ(pp->GetParticleTexture()->GetTextureHeight(), c.h);
    EXPECT_EQ(pp->GetParticleTexture()->GetTextureFormat(), 2);
    ASSERT_NE(pp->GetDecalRenderLoop(), nullptr);
    EXPECT_EQ(decal->GetRenderLoop(), static_cast<IVisRenderLoop_cl*>(pp->GetDecalRenderLoop()));
    EXPECT_EQ(pp->GetDecalRenderLoop()->GetAreaFactors(), hkvVec4(0, 0, 0, 0));  // until the first frame

    // The post-process runs the decal context itself; only the screen pass is on the node.
    ASSERT_EQ(ContextsOnNode(), 1);
    VisRenderContext_cl* screen = pp->GetTargetContext();
    EXPECT_EQ(frs->GetContextContainer()->GetContext(0), screen);
    EXPECT_EQ(screen->GetPriority(), 9999999.0f);
    EXPECT_EQ(screen->GetRenderTarget(0), frs->GetFinalColorTarget());
    EXPECT_EQ(screen->GetVisibilityCollector(), nullptr);
    EXPECT_EQ(screen->GetCamera(), Ref()->GetCamera());
    EXPECT_EQ(pp->GetScreenWidth(), 1280);
    EXPECT_EQ(pp->GetScreenHeight(), 720);
    EXPECT_STREQ(pp->GetTechnique()->GetName(), "DecalParticleToScene");
    // Registers as the sample library has them.
    EXPECT_EQ(pp->GetRegister(DecalParticlePostProcess::REG_UPPER_LEFT_CORNER), 0);
    EXPECT_EQ(pp->GetRegister(DecalParticlePostProcess::REG_RIGHT_DIR), 1);
    EXPECT_EQ(pp->GetRegister(DecalParticlePostProcess::REG_DOWN_DIR), 2);
    EXPECT_EQ(pp->GetRegister(DecalParticlePostProcess::REG_INV_SCREEN_SIZE), 3);
    EXPECT_EQ(pp->GetRegister(DecalParticlePostProcess::REG_TEXTURE_AND_WORLD_SIZE), 4);
    frs->RemoveComponent(pp);
    EXPECT_EQ(ContextsOnNode(), 0);
  }
}

TEST_F(DecalFixture, ScreenPassConstantsAndDrawing) {
  // Camera at (100, 200, 300) looking straight down: forward -Z, left +Y, up +X.
  VisContextCamera_cl* cam = Ref()->GetCamera();
  cam->SetPosition(hkvVec3(100, 200, 300));
  hkvMat3 rot;
  rot.setColumn(0, hkvVec3(0, 0, -1));
  rot.setColumn(1, hkvVec3(0, 1, 0));
  rot.setColumn(2, hkvVec3(1, 0, 0));
  cam->SetRotationMatrix(rot);
  Ref()->SetFOV(90.0f, 0.0f);  // vertical angle from the 16:9 view
  Ref()->SetClipPlanes(5.0f, 1000.0f);
  VSmartPtr<DecalParticlePostProcess> pp = new DecalParticlePostProcess(frs);
  pp->DecalParticleArea = hkvVec3(4000, 2000, 0);
  ASSERT_TRUE(pp->IsInitialized());
  Vision::Renderer.RenderFrame();

  // Far plane 1000: tan(45) = 1 across, 0.5625 up.
  const hkvVec3 fwd(0, 0, -1), left(0, 1, 0), up(1, 0, 0), pos(100, 200, 300);
  const hkvVec3 ul = pos + fwd * 1000.0f + left * 1000.0f + up * 562.5f;
  ExpectVec4(PixelRegister(pp, 0), hkvVec4(ul.x, ul.y, ul.z, 1.0f), 0.05f, "UpperLeftCorner");
  ExpectVec4(PixelRegister(pp, 1), hkvVec4(0, -2000, 0, 0), 0.05f, "RightDir");
  ExpectVec4(PixelRegister(pp, 2), hkvVec4(-1125, 0, 0, 0), 0.05f, "DownDir");
  ExpectVec4(PixelRegister(pp, 3), hkvVec4(1.0f / 1280, 1.0f / 720, 0, 0), 1e-9f, "InvScreenSize");
  ExpectVec4(PixelRegister(pp, 4), hkvVec4(1024, 1024, 4000, 2000), 0, "TextureAndWorldSize");
  VCompiledShaderPass* pass = pp->GetTechnique()->GetShader(0);
  EXPECT_GT(pass->GetModifiedCount(), 0);
  EXPECT_EQ(pass->GetSamplerTexture(0), nullptr);  // unbound after the draw
  EXPECT_EQ(pass->GetSamplerTexture(1), nullptr);
  EXPECT_EQ(pp->GetDecalRenderLoop()->GetAreaFactors(), hkvVec4(0.0005f, 0.001f, 0, 0));

  // The decal texture is cleared, then the quad is drawn over the scene.
  const auto clears = Drawn("clear", "m_spParticleTexture:Aux");
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0].m_fValues[0], 7.0f);  // colour, depth and stencil
  EXPECT_EQ(clears[0].m_fValues[1], 0.0f);
  EXPECT_EQ(clears[0].m_fValues[2], 1.0f);
  EXPECT_EQ(clears[0].m_fValues[3], 0.0f);
  const auto quads = Drawn("quad", "DecalParticlePostProcess");
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].m_sText, "DecalParticleToScene");
  EXPECT_EQ(quads[0].m_fValues[0], 6.0f);
  int clearAt = -1, quadAt = -1;
  const auto& all = LastFrame().GetEntries();
  for (int i = 0; i < (int)all.size(); ++i) {
    if (all[i].m_sKind == "clear") clearAt = i;
    if (all[i].m_sKind == "quad") quadAt = i;
  }
  EXPECT_LT(clearAt, quadAt);
  EXPECT_FALSE(Vision::RenderLoopHelper.IsOverlayRendering());

  // An inactive post-process draws nothing.
  pp->SetActive(false);
  Vision::Renderer.RenderFrame();
  EXPECT_EQ(LastFrame().Count("quad"), 0);
  EXPECT_EQ(LastFrame().Count("clear"), 0);
}

TEST_F(DecalFixture, MissingRegistersAreSkipped) {
  const struct {
    const char* text;
    int expectedRegs[DecalParticlePostProcess::REG_COUNT];
  } cases[] = {
      // RightDir and DownDir missing, InvScreenSize not exported.
      {"<ShaderLib><Technique name=\"DecalParticleToScene\"><Pass name=\"P\">"
       "<Constant name=\"UpperLeftCorner\" register=\"2\" type=\"float4\"/>"
       "<Constant name=\"InvScreenSize\" register=\"-1\" type=\"float2\"/>"
       "<Constant name=\"TextureAndWorldSize\" register=\"5\" type=\"float4\"/>"
       "<Sampler name=\"a\"/></Pass></Technique></ShaderLib>",
       {2, -1, -1, -1, 5}},
      // No pixel-stage buffer at all.
      {"<ShaderLib><Technique name=\"DecalParticleToScene\"><Pass name=\"P\" pixelConstants=\"false\"/></Technique></ShaderLib>",
       {-1, -1, -1, -1, -1}},
  };
  for (const auto& c : cases) {
    Vision::Shaders.Reset();
    Vision::Shaders.RegisterLibraryText(kLibrary, c.text);
    VSmartPtr<DecalParticlePostProcess> pp = new DecalParticlePostProcess(frs);
    ASSERT_TRUE(pp->IsInitialized());
    for (int r = 0; r < DecalParticlePostProcess::REG_COUNT; ++r)
      EXPECT_EQ(pp->GetRegister((DecalParticlePostProcess::Register_e)r), c.expectedRegs[r]) << r;
    Vision::Renderer.RenderFrame();
    EXPECT_EQ(Drawn("quad", "DecalParticlePostProcess").size(), 1u);  // drawn all the same
    VShaderConstantBuffer* buf = pp->GetTechnique()->GetShader(0)->GetConstantBuffer(1);
    if (buf) {
      EXPECT_EQ(buf->m_iFirstModified, 2);
      EXPECT_EQ(buf->m_iLastModified, 5);
      EXPECT_EQ(buf->GetRegister(3), hkvVec4());  // nothing written between the two
      EXPECT_EQ(buf->GetRegister(5), hkvVec4(1024, 1024, 10000, 10000));
      EXPECT_EQ(buf->GetRegister(2).w, 1.0f);
    }
    frs->RemoveComponent(pp);
  }
}

TEST_F(DecalFixture, OnlyVisibleGroupsHeldByTheManagerAreDrawn) {
  VisParticleEffectFilePtr decalFile = new VisParticleEffectFile_cl();
  decalFile->AddDescriptor("ring", "DecalParticle");
  decalFile->AddDescriptor("sparks", "Particles");
  VisParticleGroupDescriptor_cl* clipped = decalFile->AddDescriptor("clipped", "DecalParticle");
  clipped->m_fFarDistance = 700.0f;
  VisParticleEffectFilePtr farFile = new VisParticleEffectFile_cl();
  farFile->AddDescriptor("farRing", "DecalParticle");
  // The effect is held from its making and the component until the effect has it: a host
  // that disposes of the effect or throws as the component joins leaves nothing behind.
  auto place = [](VisParticleEffectFile_cl* file, const hkvVec3& pos, bool component) {
    VisParticleEffectPtr e = file->CreateParticleEffectInstance(pos, hkvVec3(), 0, 0);
    if (component) e->AddComponent(VSmartPtr<DecalParticleComponent>(new DecalParticleComponent()));
    return e;
  };
  VisParticleEffectPtr near = place(decalFile, hkvVec3(500, 0, 0), true);   // in view; "clipped" within 700
  VisParticleEffectPtr far = place(farFile, hkvVec3(900, 10, 0), true);     // in view, farther
  VisParticleEffectPtr behind = place(decalFile, hkvVec3(-500, 0, 0), true);  // behind the camera
  VisParticleEffectPtr plain = place(decalFile, hkvVec3(600, 0, 0), false);   // no component: not a decal here
  VisParticleEffectPtr finished = place(farFile, hkvVec3(800, 0, 0), true);
  finished->Finish();
  VisParticleEffectPtr clippedAway = place(decalFile, hkvVec3(1500, 0, 0), true);  // "clipped" beyond 700
  clippedAway->GetParticleGroup(0)->SetFinished();

  // The near ring is drawn with the decal technique, which receives the area factors.
  VTechniqueConfig cfg;
  VCompiledTechniquePtr tech = Vision::Shaders.CreateTechnique("DecalParticle", nullptr, &cfg, 0, Vision::Shaders.LoadShaderLibrary(kLibrary));
  ASSERT_NE(tech, nullptr);
  near->GetParticleGroup(0)->SetTechnique(tech);

  VSmartPtr<DecalParticlePostProcess> pp = new DecalParticlePostProcess(frs);
  ASSERT_TRUE(pp->IsInitialized());
  Vision::Renderer.RenderFrame();

  std::vector<std::string> drawn;
  for (const auto& e : Drawn("particles", "m_spParticleTexture:Aux")) drawn.push_back(e.m_sText);
  // Back to front.
  const std::vector<std::string> expected = {"farRing / ", "ring / DecalParticle", "clipped / "};
  EXPECT_EQ(drawn, expected);
  EXPECT_EQ(LastFrame().Count("particles"), 3);  // nothing elsewhere
  EXPECT_EQ(pp->GetDecalRenderLoop()->GetParticleGroups().GetNumEntries(), 3);
  EXPECT_EQ(tech->GetShader(0)->GetConstantBuffer(0)->GetRegister(0), hkvVec4(0.0002f, 0.0002f, 0, 0));
  EXPECT_GT(tech->GetShader(0)->GetModifiedCount(), 0);

  // A detached component takes its groups out of the decal drawing.
  near->RemoveAllComponents();
  Vision::Renderer.RenderFrame();
  EXPECT_EQ(Drawn("particles", "m_spParticleTexture:Aux").size(), 1u);
  // Without a visibility collector only the clear happens.
  Ref()->SetVisibilityCollector(nullptr);
  frs->RemoveComponent(pp);
  pp = new DecalParticlePostProcess(frs);
  Vision::Renderer.RenderFrame();
  EXPECT_EQ(LastFrame().Count("particles"), 0);
  EXPECT_EQ(Drawn("clear", "m_spParticleTexture:Aux").size(), 1u);
}

TEST_F(DecalFixture, MissingLibraryLeavesTheEffectInactiveAndTheNodeEmpty) {
  VFileAccessManager::GetInstance().ClearDataRoots();
  VSmartPtr<DecalParticlePostProcess> pp = new DecalParticlePostProcess(frs);
  EXPECT_FALSE(pp->IsInitialized());
  EXPECT_FALSE(pp->IsActive());
  EXPECT_EQ(ContextsOnNode(), 0);
  EXPECT_EQ(pp->GetTargetContext(), nullptr);
  EXPECT_EQ(pp->GetDecalContext(), nullptr);
  EXPECT_TRUE(Vision::Error.GetFatalErrors().empty());
  // Inactive: no new attempt until it is activated again.
  VFileAccessManager::GetInstance().AddDataRoot(SampleDataPath("").c_str(), false);
  pp->InitializePostProcessor();
  EXPECT_FALSE(pp->IsInitialized());
  pp->SetActive(true);
  EXPECT_TRUE(pp->IsInitialized());
  EXPECT_EQ(ContextsOnNode(), 1);
}

TEST_F(DecalFixture, UnusableTextureSizeIsRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const hkvVec3 sizes[] = {{0, 256, 0}, {256, -1, 0}, {nan, 256, 0}, {100000, 256, 0}, {256.5f, 256, 0}};
  for (const hkvVec3& size : sizes) {
    const size_t warnings = Vision::Error.GetWarningCount();
    VSmartPtr<DecalParticlePostProcess> pp = new DecalParticlePostProcess();
    pp->TextureSize = size;
    frs->AddComponent(pp);
    EXPECT_FALSE(pp->IsInitialized()) << size.x << " " << size.y;
    EXPECT_FALSE(pp->IsActive());
    EXPECT_EQ(ContextsOnNode(), 0);
    EXPECT_EQ(Vision::Error.GetWarningCount(), warnings + 1);
    frs->RemoveComponent(pp);
  }
  EXPECT_EQ(ScratchTexturePool_cl::GlobalManager().GetUsedCount(), 0);
}

TEST_F(DecalFixture, InitialiseAndDeInitialiseLeaveNothingBehind) {
  ScratchTexturePool_cl::GlobalManager().PurgeUnusedTextures();
  VSmartPtr<DecalParticlePostProcess> pp = new DecalParticlePostProcess(frs);
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(pp->IsInitialized());
    EXPECT_EQ(ContextsOnNode(), 1);
    EXPECT_EQ(ScratchTexturePool_cl::GlobalManager().GetUsedCount(), 1);
    pp->InitializePostProcessor();  // a second call changes nothing
    EXPECT_EQ(ContextsOnNode(), 1);
    pp->DeInitializePostProcessor();
    EXPECT_FALSE(pp->IsInitialized());
    EXPECT_EQ(ContextsOnNode(), 0);
    EXPECT_EQ(pp->GetTechnique(), nullptr);
    EXPECT_EQ(pp->GetDecalContext(), nullptr);
    EXPECT_EQ(pp->GetParticleTexture(), nullptr);
    EXPECT_EQ(ScratchTexturePool_cl::GlobalManager().GetUsedCount(), 0);
    pp->DeInitializePostProcessor();  // nothing to undo
    pp->InitializePostProcessor();
  }
  EXPECT_EQ(ScratchTexturePool_cl::GlobalManager().GetPoolSize(), 1);  // the texture is handed out again

  // Deactivating and reactivating, taking it off the node and putting it back.
  pp->SetActive(false);
  EXPECT_EQ(ContextsOnNode(), 0);
  pp->SetActive(true);
  EXPECT_EQ(ContextsOnNode(), 1);
  ASSERT_TRUE(frs->AddComponent(pp));
  EXPECT_EQ(ContextsOnNode(), 1);
  frs->RemoveComponent(pp);
  EXPECT_FALSE(pp->IsInitialized());
  EXPECT_EQ(ContextsOnNode(), 0);
  ASSERT_TRUE(frs->AddComponent(pp));
  EXPECT_TRUE(pp->IsInitialized());
  Vision::Renderer.RenderFrame();
  EXPECT_EQ(LastFrame().Count("quad"), 1);

  // Destroying it while on the node.
  frs->RemoveComponent(pp);
  pp = nullptr;
  Vision::Renderer.RenderFrame();
  EXPECT_EQ(ContextsOnNode(), 0);
  EXPECT_EQ(LastFrame().Count("quad"), 0);
  EXPECT_EQ(ScratchTexturePool_cl::GlobalManager().GetUsedCount(), 0);

  // A node that goes away with the post-process on it.
  VSmartPtr<VForwardRenderingSystem> other = new VForwardRenderingSystem();
  other->InitializeRenderer();
  VSmartPtr<DecalParticlePostProcess> survivor = new DecalParticlePostProcess(other);
  other->AddComponent(survivor);
  other = nullptr;
  EXPECT_FALSE(survivor->IsInitialized());
  EXPECT_EQ(survivor->GetOwner(), nullptr);
}

TEST(DecalParticlePostProcess, SerialisationRoundTrip) {
  DecalParticlePostProcess saved;
  saved.AddRef();
  saved.TextureSize = hkvVec3(512, 256, 0);
  saved.DecalParticleArea = hkvVec3(3000, 1500.5f, -2);
  VArchive out;
  ASSERT_TRUE(out.OpenForWriting());
  saved.Serialize(out);
  const std::vector<uint8_t> bytes = out.GetBuffer();
  ASSERT_TRUE(out.Close());
  EXPECT_EQ(bytes.size(), 24u);  // two vectors of three floats

  DecalParticlePostProcess loaded;
  loaded.AddRef();
  VArchive in;
  ASSERT_TRUE(in.OpenForReading(bytes.data(), bytes.size()));
  loaded.Serialize(in);
  EXPECT_FALSE(in.IsInErrorState());
  EXPECT_EQ(loaded.TextureSize, saved.TextureSize);
  EXPECT_EQ(loaded.DecalParticleArea, saved.DecalParticleArea);

  // Cut short: the archive reports it and what is missing reads as zero.
  DecalParticlePostProcess cut;
  cut.AddRef();
  VArchive shortIn;
  ASSERT_TRUE(shortIn.OpenForReading(bytes.data(), 16));
  cut.Serialize(shortIn);
  EXPECT_TRUE(shortIn.IsInErrorState());
  EXPECT_EQ(cut.TextureSize, saved.TextureSize);
  EXPECT_EQ(cut.DecalParticleArea.x, 3000.0f);
  EXPECT_EQ(cut.DecalParticleArea.y, 0.0f);
}

// The technique's making calls out (a pass class's set-up, the warning of an unknown pass
// class): the host may take the post-process off its node there, or the node's components
// all, holding it or not. The making ends then: the post-process is not initialised and
// leaves nothing on the node, and frames go on.
TEST_F(DecalFixture, TakenOffItsNodeWhileItsTechniqueIsMadeItEnds) {
  // The screen pass names a pass class nobody knows: its making warns.
  Vision::Shaders.RegisterLibraryText(kLibrary,
                                      "<ShaderLib><Technique name=\"DecalParticleToScene\"><Pass name=\"DecalParticleToScene\" class=\"NoSuchPass\">"
                                      "<Constant name=\"UpperLeftCorner\" register=\"0\" type=\"float4\"/><Sampler name=\"SceneColor\"/>"
                                      "<Sampler name=\"SceneDepth\"/></Pass></Technique></ShaderLib>");
  struct Case {
    const char* name;
    bool held;
    // What the host does at the warning, to the node (the test's own node when it lets go
    // of it) and the post-process.
    void (*takeAway)(VSmartPtr<VForwardRenderingSystem>& node, DecalParticlePostProcess* pp);
  } cases[] = {
      {"taken off, held", true, [](VSmartPtr<VForwardRenderingSystem>& node, DecalParticlePostProcess* pp) { node->RemoveComponent(pp); }},
      {"taken off, not held", false, [](VSmartPtr<VForwardRenderingSystem>& node, DecalParticlePostProcess* pp) { node->RemoveComponent(pp); }},
      {"the node's components off, held", true,
       [](VSmartPtr<VForwardRenderingSystem>& node, DecalParticlePostProcess*) { node->RemoveAllComponents(); }},
      {"the node's components off, not held", false,
       [](VSmartPtr<VForwardRenderingSystem>& node, DecalParticlePostProcess*) { node->RemoveAllComponents(); }},
      {"the node let go of, held", true, [](VSmartPtr<VForwardRenderingSystem>& node, DecalParticlePostProcess*) { node = nullptr; }},
  };
  for (const Case& c : cases) {
    const size_t warnings = Vision::Error.GetWarningCount();
    // A node of the case's own, on which nothing else is: the test's fixture node stays.
    VSmartPtr<VForwardRenderingSystem> node = new VForwardRenderingSystem();
    node->InitializeRenderer();
    node->GetReferenceContext()->SetVisibilityCollector(new VisionVisibilityCollector_cl());
    VForwardRenderingSystem* rawNode = node;
    VSmartPtr<DecalParticlePostProcess> pp = new DecalParticlePostProcess();
    DecalParticlePostProcess* raw = pp;
    WarningAction host([&c, &node, raw] { c.takeAway(node, raw); });
    // Not held: the node's reference is the only one once the test lets go, which it does
    // however the joining ends (a host's exception there leaves nothing behind).
    VSmartPtr<DecalParticlePostProcess> joining = c.held ? nullptr : raw;
    if (!c.held) pp = nullptr;
    rawNode->AddComponent(raw);
    joining = nullptr;
    EXPECT_EQ(Vision::Error.GetWarningCount(), warnings + 1) << c.name;
    if (c.held) {
      EXPECT_FALSE(pp->IsInitialized()) << c.name;
      EXPECT_EQ(pp->GetDecalContext(), nullptr) << c.name;
    }
    if (node) {
      EXPECT_EQ(node->GetComponentCount(), 0) << c.name;
      EXPECT_EQ(node->GetContextContainer()->GetLength(), 0) << c.name;
    }
    Vision::Renderer.RenderFrame();
    EXPECT_EQ(LastFrame().Count("quad"), 0) << c.name;
    pp = nullptr;
    node = nullptr;
    EXPECT_EQ(ScratchTexturePool_cl::GlobalManager().GetUsedCount(), 0) << c.name;
  }
}
