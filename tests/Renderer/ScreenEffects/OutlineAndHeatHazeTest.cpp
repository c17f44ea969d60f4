// The outline post-processor and its normal pre-pass, and the heat haze: nothing in
// the game sets them up, so the tests set them up themselves and check what their
// Execute, OnDoRenderLoop and SetDistortionPassParameters draw and write. Also the
// window effect's captured image on its model.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Base/VAssert.h"
#include "Base/VBaseLog.h"
#include "Base/VOnExit.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Renderer/ShaderPasses/DistortionRenderLoop_cl.h"
#include "Renderer/ShaderPasses/HeatHazeShader.h"
#include "Renderer/ShaderPasses/VDistortionShader.h"
#include "Renderer/ScreenEffects/VNormalRenderLoop_cl.h"
#include "Renderer/ScreenEffects/VNormalRenderer.h"
#include "Renderer/ScreenEffects/VPostProcessOutline.h"
#include "Renderer/ScreenEffects/VWindowEffectManager.h"
#include "Support/EffectTestSupport.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VisSurfaceTextureSet_cl.h"
#include "Vision/VisCamera_cl.h"
#include "Vision/VisRenderHooks.h"

namespace {
// The path serves as a key: SetUp registers the library's text under it and SetUpChain loads the
// library by the same string, so the two have to match.
const char* const kOutlineLibrary = "shaders\\OutlineTest.ShaderLib";

// Returns the four floats of one register, counted from the start of the named constant: reg 1 of
// g_vEdgeFilter is values 4 to 7. A null draw, a constant that was not written or one too short
// gives an empty vector, which the size check in ExpectFloats then reports instead of a crash.
std::vector<float> Reg(const VisDrawRecord_t* d, const char* name, int reg = 0) {
  const VisDrawConstant_t* c = d ? d->FindConstant(name) : nullptr;
  // Register 3 needs (3 * 4 + 4) = 16 values, so a constant that stops before the end of the
  // register is refused as a whole.
  if (!c || (size_t)(reg * 4 + 4) > c->m_Values.size()) return {};
  return std::vector<float>(c->m_Values.begin() + reg * 4, c->m_Values.begin() + reg * 4 + 4);
}

// The size assertion leaves only this helper, not the calling test. It has to come first because
// the loop indexes got by the length of want.
void ExpectFloats(const std::vector<float>& got, const std::vector<float>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << what << " [" << i << "]";
}

// The outline with a chain of the test's own: four techniques, a target context into an
// intermediate texture, a second context into the final target, and a normal pre-pass.
struct OutlineFixture : EffectFixture {
  // These members keep the test's parts of the chain alive, so that a test can compare textures by
  // pointer after SetUpChain has returned.
  VSmartPtr<VPostProcessOutline> outline;
  VTextureObjectPtr intermediate;
  VisRenderContextPtr second;
  // The base class goes first because the outline is built on its renderer node. The library text
  // is registered before a test can call SetUpChain, which loads it.
  void SetUp() override {
    EffectFixture::SetUp();
    Vision::Shaders.RegisterLibraryText(kOutlineLibrary,
                                        "<ShaderLib>"
                                        "<Technique name=\"Edge2\"><Pass name=\"Edge2\">"
                                        "<Constant name=\"g_vEdgeFilter\" register=\"0\" type=\"float4\" count=\"8\"/>"
                                        "<Constant name=\"g_vDepthData\" register=\"8\" type=\"float4\"/>"
                                        "<Constant name=\"g_vEdgeColor\" register=\"9\" type=\"float4\"/>"
                                        "<Sampler name=\"Info\"/><Sampler name=\"Normal\"/></Pass></Technique>"
                                        "<Technique name=\"Compose2\"><Pass name=\"Compose2\">"
                                        "<Constant name=\"g_vEdgeColor\" register=\"0\" type=\"float4\"/>"
                                        "<Sampler name=\"Scene\"/><Sampler name=\"Edges\"/><Sampler name=\"Info\"/></Pass></Technique>"
                                        "<Technique name=\"Edge3\"><Pass name=\"Edge3\">"
                                        "<Constant name=\"g_vEdgeFilter\" register=\"0\" type=\"float4\" count=\"8\"/>"
                                        "<Constant name=\"g_vDepthData\" register=\"8\" type=\"float4\"/>"
                                        "<Constant name=\"g_vEdgeColor\" register=\"9\" type=\"float4\"/>"
                                        "<Sampler name=\"Info\"/><Sampler name=\"Normal\"/><Sampler name=\"Scene\"/></Pass></Technique>"
                                        "<Technique name=\"Copy3\"><Pass name=\"Copy3\"><Sampler name=\"Base\"/></Pass></Technique>"
                                        "</ShaderLib>");
    outline = new VPostProcessOutline(frs);
    frs->AddComponent(outline);
  }
  // The outline may already be null, since one test drops it itself, so it is removed from the
  // node only when still held. The references go and the shaders are reset before the base class
  // takes down the rest.
  void TearDown() override {
    if (outline) frs->RemoveComponent(outline);
    outline = nullptr;
    second = nullptr;
    intermediate = nullptr;
    Vision::Shaders.Reset();
    EffectFixture::TearDown();
  }
  // The techniques, the target context and the normal pre-pass are held until the outline has them.
  void SetUpChain(bool constants, std::unique_ptr<VNormalRenderer> normal) {
    // Builds the whole chain by hand and passes it over in one call. Data then flows from the
    // node's first texture through the edge pass into the intermediate texture, and from there
    // through the second context into the final colour target.
    VShaderEffectLib* lib = Vision::Shaders.LoadShaderLibrary(kOutlineLibrary);
    VTechniqueConfig cfg;
    // The raw array is what SetUpChain takes; this one holds the references beside it. It ends
    // with the function, so from then on the outline has to keep the techniques itself.
    VCompiledTechniquePtr made[VPostProcessOutline::TECH_COUNT];
    VCompiledTechnique* techniques[VPostProcessOutline::TECH_COUNT];
    // The position in this list decides the part a technique plays: the first two are the edge and
    // compose passes of PIXELSHADER2, the last two the edge and copy passes of PIXELSHADER3.
    const char* names[] = {"Edge2", "Compose2", "Edge3", "Copy3"};
    for (int i = 0; i < 4; ++i) techniques[i] = made[i] = Vision::Shaders.CreateTechnique(names[i], nullptr, &cfg, 0, lib);
    VisRenderContext_cl* ref = frs->GetReferenceContext();
    intermediate = new VTextureObject("OutlineIntermediate", 1280, 720, 2);
    const VisRenderContextPtr target = new VisRenderContext_cl(false);
    target->SetName("OutlineContext");
    target->SetRenderTarget(0, intermediate);
    target->SetPriority(10002010.0f);
    // The far plane matters to the tests: the depth constant is the far plane over the outline's
    // depth range, so 8000 with a range of 1000 gives 8.
    target->SetClipPlanes(5.0f, 8000.0f);
    target->SetCamera(ref->GetCamera());
    second = new VisRenderContext_cl(false);
    second->SetName("OutlineSecondContext");
    second->SetRenderTarget(0, frs->GetFinalColorTarget());
    // Ownership of the normal renderer passes to the outline here. An empty pointer releases as
    // null, which gives a chain without a normal pre-pass.
    outline->SetUpChain(techniques, target, second, intermediate, 1280, 720, constants, normal.release());
  }
  // Finds the single draw of a pass in the last finished frame. With none or several it records a
  // failure and returns null, so a caller asserts on the result or hands it to Reg, which accepts
  // null. The tests ask again after each RenderFrame, as the record is then a new one.
  static const VisDrawRecord_t* Only(const char* pass) {
    const auto draws = Vision::Renderer.GetLastFrameRecord().GetDraws(pass);
    EXPECT_EQ(draws.size(), 1u) << pass;
    return draws.size() == 1 ? draws[0] : nullptr;
  }
};
}  // namespace

// Initialising without a chain has to leave the outline uninitialised and the node without
// contexts, and Execute has to accept that state. The last checks pin the default thickness,
// colour and type, which the PIXELSHADER3 test relies on for its black edges.
TEST_F(OutlineFixture, TheGameSetsNoOutlineUpSoAScenesOutlineDrawsNothing) {
  outline->InitializePostProcessor();
  EXPECT_FALSE(outline->IsInitialized());
  EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);
  outline->Execute();
  outline->DeInitializePostProcessor();  // nothing to take down
  Vision::Renderer.RenderFrame();
  EXPECT_TRUE(Vision::Renderer.GetLastFrameRecord().GetDraws().empty());
  EXPECT_EQ(outline->m_fOutLineThickness, 1.2f);
  EXPECT_EQ(outline->m_uiColor, VColorRef(0, 0, 0, 255));
  EXPECT_EQ(outline->m_eType, VPostProcessOutline::PIXELSHADER2);
  EXPECT_EQ(outline->GetTargetContext(), nullptr);
}

TEST_F(OutlineFixture, PixelShader2DrawsTheEdgesThenComposesThemInTheOutlineColour) {
  // The normal renderer is initialised before it is handed over, so that its textures exist when
  // the edge pass looks for its two samplers.
  auto normal = std::make_unique<VNormalRenderer>(VNormalRenderer::SCALE_NO, frs, frs->GetReferenceContext());
  normal->Initialize();
  SetUpChain(true, std::move(normal));
  outline->m_fOutLineThickness = 0.0f;  // taken as 1.0 and kept
  outline->m_fGapDepth = 0.05f;
  outline->m_fDepthRange = 1000.0f;
  // The odd values tell the channels apart after the conversion to floats: 51 / 255 is 0.2 and 200
  // / 255 is about 0.784.
  outline->m_uiColor = VColorRef(255, 0, 51, 200);
  Vision::Renderer.RenderFrame();
  EXPECT_EQ(outline->m_fOutLineThickness, 1.0f);
  const VisDrawRecord_t* edge = Only("Edge2");
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->m_sContext, "OutlineContext");
  EXPECT_EQ(edge->GetSampler(0).m_sName, "EdgeNormalInfoTexture");
  EXPECT_EQ(edge->GetSampler(1).m_sName, "EdgeNormalTexture");
  EXPECT_EQ(edge->m_Texture.m_pTexture, frs->GetRendererNodeTexture(0));  // the base's first source texture
  const float W = 1280.0f, H = 720.0f;
  // The four steps go to the diagonal neighbours, one texel each way at thickness 1: 1 / 1280 is
  // 0.00078125 across and 1 / 720 is about 0.00138889 down.
  ExpectFloats(Reg(edge, "g_vEdgeFilter", 0), {-1 / W, -1 / H, 0, 0}, "edge 0");
  ExpectFloats(Reg(edge, "g_vEdgeFilter", 1), {1 / W, -1 / H, 0, 0}, "edge 1");
  ExpectFloats(Reg(edge, "g_vEdgeFilter", 2), {-1 / W, 1 / H, 0, 0}, "edge 2");
  ExpectFloats(Reg(edge, "g_vEdgeFilter", 3), {1 / W, 1 / H, 0, 0}, "edge 3");
  // The constant is declared with eight registers but this type fills only four, so the fifth has
  // to read as zero.
  ExpectFloats(Reg(edge, "g_vEdgeFilter", 4), {0, 0, 0, 0}, "edge 4 unwritten");
  ExpectFloats(Reg(edge, "g_vDepthData"), {0.05f, 8.0f, 0, 0}, "depth data: the far plane 8000 over 1000");
  // The edge technique declares the colour too, but with this type the colour is written to the
  // compose pass alone.
  EXPECT_EQ(edge->FindConstant("g_vEdgeColor"), nullptr);
  const VisDrawRecord_t* compose = Only("Compose2");
  ASSERT_NE(compose, nullptr);
  EXPECT_EQ(compose->m_sContext, "OutlineSecondContext");
  EXPECT_EQ(compose->GetSampler(0).m_pTexture, frs->GetRendererNodeTexture(0));
  EXPECT_EQ(compose->GetSampler(1).m_pTexture, intermediate.GetPtr());  // the edge pass's output
  EXPECT_EQ(compose->GetSampler(2).m_sName, "EdgeNormalInfoTexture");
  ExpectFloats(Reg(compose, "g_vEdgeColor"), {1.0f, 0.0f, 0.2f, 200 * 0.003921569f}, "colour");
  // A thickness of 2 widens the steps; a depth range of 0 gives 0.
  outline->m_fOutLineThickness = 2.0f;
  // The range is the divisor of the far plane, so zero is a case of its own: the result is 0
  // rather than an infinite value.
  outline->m_fDepthRange = 0.0f;
  Vision::Renderer.RenderFrame();
  // Both parts of the step grow with the thickness: 2 / 1280 is 0.0015625 and 2 / 720 is about
  // 0.00277778.
  ExpectFloats(Reg(Only("Edge2"), "g_vEdgeFilter", 3), {2 / W, 2 / H, 0, 0}, "thickness 2");
  ExpectFloats(Reg(Only("Edge2"), "g_vDepthData"), {0.05f, 0.0f, 0, 0}, "no depth range");
  // Without the constants switch nothing is written.
  outline->m_bConstants = false;
  Vision::Renderer.RenderFrame();
  // The draws themselves still take place; only their constants are left out.
  EXPECT_TRUE(Only("Edge2")->m_Constants.empty());
  EXPECT_TRUE(Only("Compose2")->m_Constants.empty());
  // A type of neither kind draws nothing.
  outline->m_eType = 7;
  Vision::Renderer.RenderFrame();
  EXPECT_TRUE(Vision::Renderer.GetLastFrameRecord().GetDraws().empty());
}

TEST_F(OutlineFixture, PixelShader3SamplesTheEightNeighboursThenCopies) {
  // Without a normal renderer the chain still has to draw, with nothing bound to the samplers that
  // would take its textures.
  SetUpChain(true, nullptr);
  outline->m_eType = VPostProcessOutline::PIXELSHADER3;
  outline->m_fOutLineThickness = 3.0f;  // not applied to the eight steps
  Vision::Renderer.RenderFrame();
  const VisDrawRecord_t* edge = Only("Edge3");
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->GetSampler(0).m_pTexture, nullptr);  // no normal pre-pass given
  EXPECT_EQ(edge->GetSampler(2).m_pTexture, frs->GetRendererNodeTexture(0));
  const float W = 1280.0f, H = 720.0f;
  // The order is row by row from the top left with the centre left out, so register 3 is the left
  // neighbour and register 4 the right one. A swapped pair would fail here even though the set of
  // steps were the same.
  const float steps[8][2] = {{-1 / W, -1 / H}, {0, -1 / H}, {1 / W, -1 / H}, {-1 / W, 0}, {1 / W, 0}, {-1 / W, 1 / H}, {0, 1 / H}, {1 / W, 1 / H}};
  for (int i = 0; i < 8; ++i) ExpectFloats(Reg(edge, "g_vEdgeFilter", i), {steps[i][0], steps[i][1], 0, 0}, "neighbour " + std::to_string(i));
  // The default colour (0, 0, 0, 255) becomes 0, 0, 0, 1. It goes to the edge pass with this type,
  // since the copy technique declares no constant to receive it.
  ExpectFloats(Reg(edge, "g_vEdgeColor"), {0, 0, 0, 1}, "black");
  ASSERT_NE(edge->FindConstant("g_vDepthData"), nullptr);
  const VisDrawRecord_t* copy = Only("Copy3");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->m_sContext, "OutlineSecondContext");
  EXPECT_EQ(copy->GetSampler(0).m_pTexture, intermediate.GetPtr());
  // De-initialising takes the chain down: its context leaves the node.
  EXPECT_EQ(ContextsNamed("OutlineContext"), 1);
  outline->DeInitializePostProcessor();
  EXPECT_EQ(ContextsNamed("OutlineContext"), 0);
  EXPECT_FALSE(outline->IsInitialized());
  Vision::Renderer.RenderFrame();
  EXPECT_TRUE(Vision::Renderer.GetLastFrameRecord().GetDraws().empty());
}

TEST_F(OutlineFixture, TheNormalPrePassDrawsEveryVisibleEntityOnceMore) {
  VisRenderContext_cl* ref = frs->GetReferenceContext();
  // Mode 1 halves each side and mode 2 quarters it: 1280 / 4 is 320 and 720 / 4 is 180. Mode 7
  // stands for a value outside the known ones, which falls back to full size.
  const struct {
    int mode, width, height;
  } modes[] = {{0, 1280, 720}, {1, 640, 360}, {2, 320, 180}, {7, 1280, 720}};
  for (const auto& m : modes) {
    // The renderer lives for one round of the loop and is destroyed without DeInitialize, so its
    // destructor has to take the context off the node.
    VNormalRenderer normal(m.mode, frs, ref);
    normal.Initialize();
    ASSERT_TRUE(normal.IsInitialized());
    int x, y, w, h;
    normal.GetContext()->GetViewport(x, y, w, h);
    EXPECT_EQ(w, m.width) << m.mode;
    EXPECT_EQ(h, m.height) << m.mode;
    EXPECT_EQ(normal.GetNormalTexture()->GetTextureWidth(), m.width) << m.mode;
    EXPECT_EQ(normal.GetNormalInfoTexture()->GetTextureHeight(), m.height) << m.mode;
  }
  EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);  // each went with its renderer

  VNormalRenderer normal(VNormalRenderer::SCALE_HALF, frs, ref);
  normal.Initialize();
  // A second Initialize must not add a second context or hook; the count of contexts by name below
  // shows that it stays at one.
  normal.Initialize();
  VisRenderContext_cl* own = normal.GetContext();
  EXPECT_EQ(own->GetPriority(), 9999999.0f);
  EXPECT_EQ(own->GetRenderFlags(), 0x180606);
  EXPECT_EQ(own->GetRenderTarget(0), normal.GetNormalTexture());
  EXPECT_EQ(own->GetRenderTarget(1), normal.GetNormalInfoTexture());
  EXPECT_EQ(normal.GetNormalTexture()->GetResourceFlags() & 0x200, 0x200);
  EXPECT_STREQ(normal.GetNormalTexture()->GetFilename(), "EdgeNormalTexture");
  EXPECT_EQ(ContextsNamed("NormalRenderContext"), 1);
  EXPECT_TRUE(Vision::Callbacks.OnRenderPassHook.IsRegistered(&normal));
  ASSERT_NE(normal.GetRenderLoop(), nullptr);
  for (int t = 0; t < VNormalRenderLoop_cl::TECH_COUNT; ++t) EXPECT_NE(normal.GetRenderLoop()->GetTechnique(t), nullptr) << t;
  // The scene's depth buffer is taken over in the hook before the post-processors.
  EXPECT_EQ(own->GetDepthStencilTarget(), nullptr);
  // The frame is what runs the render hook. Until then the depth target is null, and afterwards
  // the context and the renderer both name the node's own depth texture.
  Vision::Renderer.RenderFrame();
  EXPECT_EQ(own->GetDepthStencilTarget(), frs->GetRendererNodeTexture(3));
  EXPECT_EQ(normal.GetDepthStencilTarget(), frs->GetRendererNodeTexture(3));

  // Entities: one with submeshes whose surfaces are opaque, alpha (2) and of another kind
  // (3); one without submeshes; one foreground object.
  VSmartPtr<VDynamicMesh> layered = new VDynamicMesh("Layered.model");
  for (const char* s : {"Opaque", "Alpha", "Other"}) layered->AddSurface(s);
  layered->GetSurface(1)->SetTransparency(2);
  layered->GetSurface(2)->SetTransparency(3);
  // One default triangle is enough to give each submesh something to draw.
  const std::vector<VisMeshTriangle_t> tri(1);
  for (int s = 0; s < 3; ++s) ASSERT_TRUE(layered->AddSubmesh(s, tri));
  VisBaseEntity_cl* a = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  a->SetMesh(layered);
  VisBaseEntity_cl* b = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), "Character\\Player\\PC_A\\PC_A.model");
  VisBaseEntity_cl* c = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), "Character\\Player\\PC_A\\PC_A.model");
  // The custom projection is what marks the third entity as a foreground object. The pre-pass has
  // to draw it with that matrix and then return to the context's own.
  hkvMat4 weaponProjection;
  c->SetCustomProjectionMatrixForForegroundObject(&weaponProjection);
  IVisVisibilityCollector_cl* collector = own->GetVisibilityCollector();
  ASSERT_NE(collector, nullptr);
  // The frame rendered above may have filled the collector. Emptying it leaves exactly these three
  // entities, in the order in which the draws are then expected.
  collector->ClearVisibleSceneElements();
  for (VisBaseEntity_cl* e : {a, b, c}) collector->AddVisibleSceneElement(VIS_SCENEELEMENTTYPE_ENTITY, e);
  // The loop is called directly rather than through RenderFrame, so the test makes the context
  // current itself. Activate is followed by the pending switch, as the clear and the draws go to
  // whichever context is current.
  own->Activate();
  VisRenderContext_cl::PerformPendingContextSwitch();
  // The running record is emptied so that it holds only what the loop call adds. This is the frame
  // being recorded, not the finished one that GetLastFrameRecord returns.
  Vision::Renderer.GetFrameRecord().Clear();
  normal.GetRenderLoop()->OnDoRenderLoop(nullptr);
  const VisFrameRecord_cl& rec = Vision::Renderer.GetFrameRecord();
  const auto clears = rec.GetEntries("clear");
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0].m_fValues[0], 1.0f);
  // The colour comes back from a float without loss: 0x00FFFFFF is 16777215, just below 2 to the
  // power 24, up to which a float holds whole numbers exactly.
  EXPECT_EQ((uint32_t)clears[0].m_fValues[1], 0x00FFFFFFu);  // white, alpha 0
  EXPECT_EQ(clears[0].m_fValues[4], 3.0f);                   // both targets
  std::vector<std::string> drawn;
  for (const auto& d : rec.GetDraws()) drawn.push_back(d.m_sObject + " " + d.m_sPass + " " + std::to_string(d.m_iSurface));
  // Four draws come from three entities. The layered mesh gives one for its opaque surface and one
  // for its alpha surface, and the surface with transparency 3 gives none. A mesh without
  // submeshes is drawn whole, with surface -1.
  EXPECT_EQ(drawn, (std::vector<std::string>{"Layered.model OutlineEntity 0", "Layered.model OutlineEntityAlpha 1",
                                              "Character\\Player\\PC_A\\PC_A.model OutlineEntity -1",
                                              "Character\\Player\\PC_A\\PC_A.model OutlineEntity -1"}));
  const auto projections = rec.GetEntries("projection");
  ASSERT_EQ(projections.size(), 2u);  // the foreground one, then the context's again
  EXPECT_EQ(projections[0].m_sText, "custom");
  EXPECT_EQ(projections[1].m_sText, "context");
  // One entry is for entering entity rendering and one for leaving it, so the switch is made once
  // around the whole list and not for each entity.
  EXPECT_EQ(rec.Count("entityrendering"), 2);
  EXPECT_FALSE(Vision::RenderLoopHelper.IsEntityRendering());

  normal.DeInitialize();
  // A repeated DeInitialize has to be harmless, because the destructor still runs at the end of
  // the test on a renderer already taken down.
  normal.DeInitialize();
  EXPECT_FALSE(Vision::Callbacks.OnRenderPassHook.IsRegistered(&normal));
  EXPECT_EQ(ContextsNamed("NormalRenderContext"), 0);
}

// Each entity's draw runs the pass's callback (a call out), which may take the collector
// off the context: the pre-pass draws every entity the collector listed all the same.
TEST_F(OutlineFixture, TheNormalPrePassSurvivesItsCollectorTakenOffByADrawsCallback) {
  VisRenderContext_cl* ref = frs->GetReferenceContext();
  VNormalRenderer normal(VNormalRenderer::SCALE_HALF, frs, ref);
  normal.Initialize();
  VisRenderContext_cl* own = normal.GetContext();
  std::vector<VisBaseEntity_cl*> entities;
  for (int i = 0; i < 3; ++i)
    entities.push_back(Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), "Character\\Player\\PC_A\\PC_A.model"));
  own->SetVisibilityCollector(new IVisVisibilityCollector_cl());  // held by the context alone
  for (VisBaseEntity_cl* e : entities) own->GetVisibilityCollector()->AddVisibleSceneElement(VIS_SCENEELEMENTTYPE_ENTITY, e);
  // The callback is a lambda without captures, so it can reach the context only through a static.
  // The value is assigned on its own line because a static's initialiser runs only once in a
  // process.
  static VisRenderContext_cl* s_pOwn;
  s_pOwn = own;
  VCompiledShaderPass* pass = normal.GetRenderLoop()->GetTechnique(VNormalRenderLoop_cl::TECH_ENTITY)->GetShader(0);
  pass->SetConstantsCallback([](int iStage, VisRenderItem_t*, VCompiledShaderPass*) {
    // The first draw already drops the context's only reference to the collector. The loop must
    // therefore keep the collector or its entities itself, or the second and third draws would
    // read a destroyed list.
    if (iStage == VSCS_PER_DRAW) s_pOwn->SetVisibilityCollector(nullptr);
    return 0;
  });
  own->Activate();
  VisRenderContext_cl::PerformPendingContextSwitch();
  Vision::Renderer.GetFrameRecord().Clear();
  normal.GetRenderLoop()->OnDoRenderLoop(nullptr);
  // The callback is taken off the pass before the checks, so that later draws with this pass do
  // not call it again.
  pass->SetConstantsCallback(nullptr);
  EXPECT_EQ(own->GetVisibilityCollector(), nullptr);
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().GetDraws("OutlineEntity").size(), 3u);
  EXPECT_FALSE(Vision::RenderLoopHelper.IsEntityRendering());
  Vision::Renderer.GetFrameRecord().Clear();
}

TEST_F(OutlineFixture, TheOutlineTakesItsNormalPrePassDownWithIt) {
  auto made = std::make_unique<VNormalRenderer>(VNormalRenderer::SCALE_NO, frs, frs->GetReferenceContext());
  made->Initialize();
  // The plain pointer is kept because made is empty after the move. It is only compared, and only
  // while the outline still owns the renderer.
  VNormalRenderer* const normal = made.get();
  SetUpChain(true, std::move(made));
  EXPECT_EQ(outline->GetNormalRenderer(), normal);
  Vision::Renderer.RenderFrame();
  EXPECT_EQ(Vision::Renderer.GetLastFrameRecord().GetDrawsInContext("NormalRenderContext").size(), 0u);  // nothing visible
  outline = nullptr;  // removed from the node by TearDown's absence: destroyed here with everything
  // The fixture's reference is already gone, so removing the components drops the node's as well
  // and the outline is destroyed. Its contexts and the normal renderer's have to leave the node
  // with it, and no render hook may stay registered.
  frs->RemoveAllComponents();
  EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);
  EXPECT_EQ(Vision::Callbacks.OnRenderPassHook.GetCallbackCount(), 0);
}

// Heat haze

TEST_F(EffectFixture, DistortionPassesFindTheirScaleAndFrameCopy) {
  VShaderEffectLib* lib = Vision::Shaders.LoadShaderLibrary("Shaders\\HeatHaze.ShaderLib", 0);
  ASSERT_NE(lib, nullptr);
  VTechniqueConfig cfg;
  VCompiledTechniquePtr tech = Vision::Shaders.CreateTechnique("HeatHaze", nullptr, &cfg, 0, lib);
  auto* haze = vdynamic_cast<HeatHazeShader>(tech->GetShader(0));
  ASSERT_NE(haze, nullptr);
  EXPECT_EQ(haze->GetScaleRegister(), 0);
  EXPECT_EQ(haze->GetFrameBufferSampler(), 1);
  VTextureObjectPtr copy = new VTextureObject("SceneTexture", 8, 8, 2), other = new VTextureObject("Other", 8, 8, 2);
  // Another texture is bound first, so the check below shows that the call replaces it and does
  // not merely fill an empty sampler.
  haze->SetSamplerTexture(1, other);
  SetDistortionPassParameters(haze, copy, 100.0f);
  EXPECT_EQ(haze->GetSamplerTexture(1), copy.GetPtr());
  const hkvVec4 scale = haze->GetConstantBuffer(1)->GetRegister(0);
  // The strength is given on a scale of 255: 100 / 255 is about 0.392157. It goes into x and y,
  // and z and w stay zero.
  EXPECT_NEAR(scale.x, 0.392157f, 1e-6f);
  EXPECT_NEAR(scale.y, 0.392157f, 1e-6f);
  EXPECT_EQ(scale.z, 0.0f);
  EXPECT_EQ(scale.w, 0.0f);
  EXPECT_EQ(haze->GetConstantBuffer(1)->m_iLastModified, 0);  // one register
  // A pass with the sampler and no scale gets only its texture; a plain pass nothing.
  Vision::Shaders.RegisterLibraryText("shaders\\HazeParts.ShaderLib",
                                      "<ShaderLib><Technique name=\"H\"><Pass name=\"H\" class=\"HeatHazeShader\">"
                                      "<Sampler name=\"FrameBufferTex\"/></Pass><Pass name=\"Plain\"><Sampler name=\"FrameBufferTex\"/></Pass>"
                                      "</Technique></ShaderLib>");
  VCompiledTechniquePtr parts = Vision::Shaders.CreateTechnique("H", nullptr, &cfg, 0, Vision::Shaders.LoadShaderLibrary("shaders\\HazeParts.ShaderLib"));
  auto* textureOnly = vdynamic_cast<HeatHazeShader>(parts->GetShader(0));
  ASSERT_NE(textureOnly, nullptr);
  // A constant that the pass does not declare is marked by register -1, and
  // SetDistortionPassParameters must then leave the constant buffer untouched.
  EXPECT_EQ(textureOnly->GetScaleRegister(), -1);
  SetDistortionPassParameters(textureOnly, copy, 100.0f);
  EXPECT_EQ(textureOnly->GetSamplerTexture(0), copy.GetPtr());
  EXPECT_FALSE(textureOnly->GetConstantBuffer(1)->HasWritesSinceDraw());
  // The second pass has a sampler of the right name but not the heat-haze class. The class
  // decides, so its sampler stays empty.
  SetDistortionPassParameters(parts->GetShader(1), copy, 100.0f);
  EXPECT_EQ(parts->GetShader(1)->GetSamplerTexture(0), nullptr);
}

TEST_F(EffectFixture, TheHeatHazeLoopCopiesTheFrameOnlyWhenItHasSomethingToDistort) {
  VSmartPtr<DistortionRenderLoop_cl> loop = new DistortionRenderLoop_cl();
  // It has no type record of its own: its engine base's stands for it (as the library keeps it).
  EXPECT_EQ(loop->GetTypeId(), V_RUNTIME_CLASS(VisionRenderLoop_cl));
  ASSERT_NE(loop->GetTechnique(0), nullptr);
  ASSERT_NE(loop->GetTechnique(1), nullptr);
  EXPECT_EQ(loop->GetTechnique(2), nullptr);
  ASSERT_NE(loop->GetSceneTexture(), nullptr);
  EXPECT_EQ(loop->GetSceneTexture()->GetTextureWidth(), 1280);
  EXPECT_EQ(loop->GetStrength(), 100.0f);
  EXPECT_TRUE(Vision::Callbacks.OnRenderPassHook.IsRegistered(loop));
  // The loop is hooked up but has no objects yet, so this frame shows that an empty loop does not
  // pay for the frame copy.
  Vision::Renderer.RenderFrame();
  EXPECT_EQ(Vision::Renderer.GetLastFrameRecord().Count("copy", "SceneTexture"), 0);
  VisParticleEffectFile_cl* file = VisParticleGroupManager_cl::GlobalManager().LoadFromFile("Particles\\Spark.xml");
  ASSERT_NE(file, nullptr);
  VSmartPtr<VisParticleEffect_cl> effect = file->CreateParticleEffectInstance(hkvVec3(), hkvVec3(), 0);
  ASSERT_NE(effect, nullptr);
  ASSERT_GT(effect->GetParticleGroupCount(), 0);
  VisMeshBufferObjectPtr object = new VisMeshBufferObject_cl();
  object->SetObjectKey("Haze");
  loop->AddParticleEffect(effect);
  loop->AddMeshBufferObject(object);
  Vision::Renderer.RenderFrame();
  const VisFrameRecord_cl& rec = Vision::Renderer.GetLastFrameRecord();
  EXPECT_EQ(rec.Count("copy", "SceneTexture"), 1);
  const auto draws = rec.GetDraws("HeatHaze");
  // One draw is expected for each particle group and one for the mesh buffer. The particles come
  // first and the mesh buffer last, which the checks on draws[0] and draws.back() rely on.
  ASSERT_EQ(draws.size(), (size_t)effect->GetParticleGroupCount() + 1);
  EXPECT_EQ(draws[0]->m_sKind, "particles");
  EXPECT_EQ(draws[0]->GetSampler(1).m_pTexture, loop->GetSceneTexture());
  ASSERT_NE(draws[0]->FindConstant("distortionScale"), nullptr);
  EXPECT_NEAR(draws[0]->FindConstant("distortionScale")->m_Values[0], 0.392157f, 1e-6f);
  EXPECT_EQ(draws.back()->m_sKind, "meshbuffer");
  EXPECT_EQ(draws.back()->m_sObject, "Haze");
  // Hidden, they are not gathered: no copy.
  effect->SetVisible(false);
  object->SetVisibleBitmask(0);
  Vision::Renderer.RenderFrame();
  EXPECT_EQ(Vision::Renderer.GetLastFrameRecord().Count("copy", "SceneTexture"), 0);
  // This was the only reference to the loop, so its destructor runs here and has to remove the
  // render hook.
  loop = nullptr;
  EXPECT_EQ(Vision::Callbacks.OnRenderPassHook.GetCallbackCount(), 0);
  object->DisposeObject();
  effect->DisposeObject();
}

TEST_F(EffectFixture, AMissingHeatHazeLibraryIsReportedAndNothingIsDrawn) {
  // With no data roots the library file cannot be found, which brings about the failed load that
  // the constructor has to survive.
  VFileAccessManager::GetInstance().ClearDataRoots();
  Vision::Shaders.Reset();  // no library cached by an earlier test of the same process
  VAssertHandler::ClearReports();
  // The failed load may also log a warning, so a handler that does nothing stands in while the
  // loop is constructed.
  const VBaseLog::WarningHandler old = VBaseLog::SetHandler([](const char*) {});
  // Puts the handler back even if the constructor throws. The plain call after the constructor
  // does so earlier on the normal path, and setting the same handler twice changes nothing.
  const VOnExit putBack([old] { VBaseLog::SetHandler(old); });
  VSmartPtr<DistortionRenderLoop_cl> loop = new DistortionRenderLoop_cl();
  VBaseLog::SetHandler(old);
  ASSERT_EQ(VAssertHandler::GetReports().size(), 1u);
  EXPECT_EQ(VAssertHandler::GetReports()[0],
            "Assertion failed in Source\\Renderer\\VPostProcessDistortion(72): bResult: Failed to load shader library");
  EXPECT_EQ(loop->GetTechnique(0), nullptr);
  VisMeshBufferObjectPtr object = new VisMeshBufferObject_cl();
  loop->AddMeshBufferObject(object);
  // The copy depends on what was gathered and the draws depend on the technique, so a loop without
  // its library still copies once but draws nothing.
  Vision::Renderer.RenderFrame();
  EXPECT_EQ(Vision::Renderer.GetLastFrameRecord().Count("copy", "SceneTexture"), 1);  // gathered, copied
  EXPECT_TRUE(Vision::Renderer.GetLastFrameRecord().GetDraws().empty());              // but no pass to draw with
  object->DisposeObject();
  VAssertHandler::ClearReports();
}

// Window effect

TEST_F(EffectFixture, TheWindowEffectShowsTheCapturedSceneOnItsModelAndFollowsTheCamera) {
  // Multisampling is set before Activate because the captured texture takes its sample count from
  // the renderer at that moment.
  frs->SetMultisampling(VVIDEO_MULTISAMPLE_4TIMES);
  // A flat colour that is easy to recognise makes one pixel enough to show what was captured.
  frs->GetRendererNodeTexture(0)->Fill(0xFF336699u);
  VisCamera_cl* camera = VisCamera_cl::GetMainCamera();
  camera->Set(hkvMat3(), hkvVec3(100, 0, 0));
  VWindowEffectManager m(frs);
  ASSERT_TRUE(m.Activate());
  VisBaseEntity_cl* shards = m.GetObject().GetEntity();
  ASSERT_NE(shards, nullptr);
  ASSERT_NE(m.GetObject().GetAnimControl(), nullptr);  // the model's vertex animation
  EXPECT_EQ(m.GetObject().GetAnimControl()->GetAnimSequence()->GetLength(), 1.5f);
  VisRenderableTexture_cl* captured = m.GetObject().GetEffectTexture();
  ASSERT_NE(captured, nullptr);
  EXPECT_EQ(captured->GetConfig().m_iMultiSampling, 4);  // multisampled like the forward renderer (mode 2: 4 samples)
  EXPECT_EQ(captured->GetPixel(10, 10), 0xFF336699u);
  ASSERT_NE(shards->GetCustomTextureSet(), nullptr);
  EXPECT_EQ(shards->GetCustomTextureSet()->GetSurface(0)->GetBaseTexture(), captured);
  // Later frames do not update the captured image.
  frs->GetRendererNodeTexture(0)->Fill(0xFF000000u);
  Vision::Renderer.RenderFrame();
  EXPECT_EQ(captured->GetPixel(10, 10), 0xFF336699u);
  // The model moves with the camera.
  const hkvVec3 before = shards->GetPosition();
  camera->SetPosition(hkvVec3(300, 0, 0));
  // The camera goes from x = 100 to x = 300, so the model has to shift by 200. No frame or Tick
  // lies between, which means that moving the camera is enough to move the model.
  EXPECT_TRUE(shards->GetPosition().isEqual(before + hkvVec3(200, 0, 0), 1e-3f));
  // Two seconds go past the end of the 1.5 second animation, so a single Tick has to end the
  // effect.
  m.Tick(2.0f);
  EXPECT_FALSE(m.IsRunning());
}

TEST_F(EffectFixture, TheTrailsDistortionPassFindsItsScaleFrameCopyAndNormalMap) {
  Vision::Shaders.RegisterLibraryText("shaders\\TrailDistortion.ShaderLib",
                                      "<ShaderLib><Technique name=\"Trail\"><Pass name=\"Trail\" class=\"VDistortionShader\">"
                                      "<Constant name=\"other\" register=\"0\" type=\"float4\"/>"
                                      "<Constant name=\"distortionScale\" register=\"2\" type=\"float4\"/>"
                                      "<Sampler name=\"Normalmap\"/><Sampler name=\"FrameBufferTex\"/></Pass>"
                                      "<Pass name=\"Bare\" class=\"VDistortionShader\"/></Technique></ShaderLib>");
  VTechniqueConfig cfg;
  VCompiledTechniquePtr tech =
      Vision::Shaders.CreateTechnique("Trail", nullptr, &cfg, 0, Vision::Shaders.LoadShaderLibrary("shaders\\TrailDistortion.ShaderLib"));
  ASSERT_NE(tech, nullptr);
  auto* trail = vdynamic_cast<VDistortionShader>(tech->GetShader(0));
  ASSERT_NE(trail, nullptr);
  EXPECT_EQ(trail->GetScaleRegister(), 2);
  EXPECT_EQ(trail->GetFrameBufferSampler(), 1);
  EXPECT_EQ(trail->GetNormalmapSampler(), 0);
  VTextureObjectPtr normal = new VTextureObject("Normal", 4, 4, 2), copy = new VTextureObject("Copy", 4, 4, 2);
  // The count is taken while the local pointer already holds the texture, so the later differences
  // come from the pass alone.
  const int refs = normal->GetRefCount();
  trail->SetNormalTexture(normal);
  EXPECT_EQ(trail->GetSamplerTexture(0), normal.GetPtr());
  EXPECT_EQ(normal->GetRefCount(), refs + 1);
  // Setting the same texture twice must not add a second reference, or the null below would leave
  // one behind and the texture would never be freed.
  trail->SetNormalTexture(normal);  // the same texture: nothing changes
  EXPECT_EQ(normal->GetRefCount(), refs + 1);
  trail->SetNormalTexture(nullptr);
  EXPECT_EQ(normal->GetRefCount(), refs);
  // The frame copy and the scale go to it as to a heat-haze pass.
  SetDistortionPassParameters(trail, copy, 200.0f);
  EXPECT_EQ(trail->GetSamplerTexture(1), copy.GetPtr());
  // The same scale of 255 applies: 200 / 255 is about 0.784314. It lands in register 2, and
  // register 0, which belongs to the other constant, stays zero.
  EXPECT_NEAR(trail->GetConstantBuffer(1)->GetRegister(2).x, 0.784314f, 1e-6f);
  EXPECT_EQ(trail->GetConstantBuffer(1)->GetRegister(0).x, 0.0f);
  // A pass without them keeps -1 and takes nothing.
  auto* bare = vdynamic_cast<VDistortionShader>(tech->GetShader(1));
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->GetScaleRegister(), -1);
  EXPECT_EQ(bare->GetNormalmapSampler(), -1);
  // With no normal map sampler the call has nowhere to bind the texture, and the unchanged count
  // shows that it keeps no reference to it either.
  bare->SetNormalTexture(normal);
  EXPECT_EQ(normal->GetRefCount(), refs);
}

// A draw's callback throws during the normal pre-pass (a host's pass callback), at a
// foreground object drawn with its own projection: the exception goes on to the caller, and
// what the pre-pass set for its drawing is back: the context's own projection, the helper out
// of entity rendering. The next pre-pass draws as before.
TEST_F(OutlineFixture, TheNormalPrePassLeftByADrawThatThrowsPutsTheRenderStatesBack) {
  VisRenderContext_cl* ref = frs->GetReferenceContext();
  VNormalRenderer normal(VNormalRenderer::SCALE_HALF, frs, ref);
  normal.Initialize();
  VisRenderContext_cl* own = normal.GetContext();
  VisBaseEntity_cl* front = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), "Character\\Player\\PC_A\\PC_A.model");
  hkvMat4 weaponProjection;
  front->SetCustomProjectionMatrixForForegroundObject(&weaponProjection);
  own->GetVisibilityCollector()->ClearVisibleSceneElements();
  own->GetVisibilityCollector()->AddVisibleSceneElement(VIS_SCENEELEMENTTYPE_ENTITY, front);
  // The flag is static so that the lambda can read it without a capture, and it is set on its own
  // line so that a repeated run of the test in one process throws again.
  static bool s_bThrow;
  s_bThrow = true;
  VCompiledShaderPass* pass = normal.GetRenderLoop()->GetTechnique(VNormalRenderLoop_cl::TECH_ENTITY)->GetShader(0);
  pass->SetConstantsCallback([](int iStage, VisRenderItem_t*, VCompiledShaderPass*) {
    if (iStage == VSCS_PER_DRAW && s_bThrow) throw std::runtime_error("the host's draw");
    return 0;
  });
  own->Activate();
  VisRenderContext_cl::PerformPendingContextSwitch();
  EXPECT_THROW(normal.GetRenderLoop()->OnDoRenderLoop(nullptr), std::runtime_error);
  EXPECT_FALSE(Vision::RenderLoopHelper.IsEntityRendering());
  // A null current matrix means that no custom projection is in force. If the foreground matrix
  // stayed set after the exception, later draws would use the wrong projection.
  EXPECT_EQ(VisRenderStates_cl::GetCurrentProjectionMatrix(), nullptr);
  // With the flag off the same callback lets the draw through, so the second pass runs on the same
  // loop, entity and context as the one that threw.
  s_bThrow = false;
  Vision::Renderer.GetFrameRecord().Clear();
  normal.GetRenderLoop()->OnDoRenderLoop(nullptr);
  pass->SetConstantsCallback(nullptr);
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().GetDraws("OutlineEntity").size(), 1u);
  // Again one entry for entering and one for leaving. An extra or absent entry would show that the
  // interrupted pass had left the helper in the wrong state.
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().Count("entityrendering"), 2);
  EXPECT_FALSE(Vision::RenderLoopHelper.IsEntityRendering());
  EXPECT_EQ(VisRenderStates_cl::GetCurrentProjectionMatrix(), nullptr);
  Vision::Renderer.GetFrameRecord().Clear();
}
