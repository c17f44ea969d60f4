// Draw records of the headless renderer and the rendering pieces the screen effects
// use: per-draw samplers, constants and quad, technique parameter texts, the screen
// quad in pixels, render target 1 and the viewport, the frame copy, empty textures,
// the entity draw helpers, shadow maps and renderer nodes in archives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/VArchive.h"
#include "Base/VAssert.h"
#include "Base/VBaseLog.h"
#include "Base/VOnExit.h"
#include "Base/VisVariable_cl.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Support/EngineScopes.h"
#include "EnginePlugin/VisParticleGroupCollection_cl.h"
#include "EnginePlugin/ParticleGroupBase_cl.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/IVShadowMapComponent.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/Renderer/VisSurfaceTextureSet_cl.h"
#include "Vision/Vision.h"

namespace {
// The tests issue draws, copies, clears and context switches by hand and read what the frame
// record holds, without needing any picture. DrawFixture registers a small shader library,
// activates a named context and empties the record, so that a test sees just its own draws. A pass
// collects samplers and constants until a draw is issued, and the draw's record takes the samplers
// bound and the constants written since the previous draw. The RendererNode tests set up their own
// state, and several end by resetting the global renderer so that nothing carries over.
const char* const kLibrary = "shaders\\Draws.ShaderLib";

// A library of one technique "T": a float, a float4 array of three and a vertex-stage constant.
struct DrawFixture : ::testing::Test {
  VCompiledTechniquePtr tech;
  VisRenderContextPtr context;
  void SetUp() override {
    Vision::Shaders.RegisterLibraryText(kLibrary,
                                        "<ShaderLib><Technique name=\"T\"><Pass name=\"P\">"
                                        "<Constant name=\"Strength\" register=\"0\" type=\"float\"/>"
                                        "<Constant name=\"Steps\" register=\"1\" type=\"float4\" count=\"3\"/>"
                                        "<Constant name=\"Colour\" register=\"4\" type=\"float4\"/>"
                                        "<Constant name=\"Offset\" register=\"0\" type=\"float4\" stage=\"vertex\"/>"
                                        "<Sampler name=\"Base\"/><Sampler name=\"Mask\"/>"
                                        "</Pass></Technique></ShaderLib>");
    // The library text must be registered by now, since Create loads the library under the same
    // name.
    tech = Create("T", nullptr);
    context = new VisRenderContext_cl(false);
    context->SetName("DrawContext");
    context->Activate();
    // Activate only requests the switch. It takes effect here, and from then on draws are recorded
    // under "DrawContext".
    VisRenderContext_cl::PerformPendingContextSwitch();
    // Drops whatever the setup itself recorded, so that tests can count from zero.
    Vision::Renderer.GetFrameRecord().Clear();
  }
  void TearDown() override {
    // The technique and the context are released before the managers they came from are reset.
    tech = nullptr;
    context = nullptr;
    Vision::Renderer.Reset();
    Vision::Shaders.Reset();
  }
  // Returns a bare pointer that callers store in a VCompiledTechniquePtr. The params text may be
  // null, in which case no constants are preset.
  static VCompiledTechnique* Create(const char* name, const char* params) {
    VTechniqueConfig cfg;
    return Vision::Shaders.CreateTechnique(name, params, &cfg, 0, Vision::Shaders.LoadShaderLibrary(kLibrary));
  }
  // Writes the values from register reg onwards, over regs registers of four floats each. Stage 0
  // is the vertex stage and stage 1 the pixel stage. Fewer than four values per register are
  // allowed: a single 0.5 is later recorded as 0.5, 0, 0, 0.
  static void Write(VCompiledShaderPass* pass, int stage, int reg, std::vector<float> values, int regs = 1) {
    pass->GetConstantBuffer(stage)->SetRegisters(reg, values.data(), (int)values.size(), regs);
  }
  // Refers to the live record, not to a copy, so clearing the record or adding draws changes what
  // the caller sees.
  static const std::vector<VisDrawRecord_t>& Draws() { return Vision::Renderer.GetFrameRecord().GetDraws(); }
};
}  // namespace

TEST_F(DrawFixture, EachDrawRecordsItsSamplersTheConstantsWrittenForItAndItsQuad) {
  VCompiledShaderPass* pass = tech->GetShader(0);
  VTextureObjectPtr scene = new VTextureObject("Scene", 64, 32, 2);
  VTextureObjectPtr mask = new VTextureObject("Mask.dds", 4, 4, 2);
  // Two triangles with x, y, u and v per vertex, covering the 64 by 32 pixels of the scene
  // texture. The last vertex gives the far corner expected below.
  const VisScreenQuadVertex_t quad[6] = {{0, 0, 0, 0}, {0, 32, 0, 1}, {64, 0, 1, 0}, {64, 0, 1, 0}, {0, 32, 0, 1}, {64, 32, 1, 1}};
  pass->SetSamplerTexture(0, scene);
  pass->SetSamplerTexture(1, mask);
  Write(pass, 1, 0, {0.5f});
  // Twelve floats fill registers 1 to 3, the whole of "Steps", and stop just short of "Colour" at
  // register 4.
  Write(pass, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 3);
  Write(pass, 0, 0, {7, 7, 7, 7});
  Vision::RenderLoopHelper.BeginOverlayRendering()->Draw2DBufferWithShader(6, quad, scene, *pass);
  Vision::RenderLoopHelper.EndOverlayRendering();
  // The second draw of the pass: only the colour was written for it.
  pass->ReleaseSamplerTextures();
  Write(pass, 1, 4, {0.25f, 0.5f, 0.75f, 1.0f});
  Vision::RenderLoopHelper.BeginOverlayRendering()->Draw2DBufferWithShader(6, quad, nullptr, *pass);
  Vision::RenderLoopHelper.EndOverlayRendering();

  ASSERT_EQ(Draws().size(), 2u);
  const VisDrawRecord_t& first = Draws()[0];
  EXPECT_EQ(first.m_sKind, "quad");
  EXPECT_EQ(first.m_sContext, "DrawContext");
  EXPECT_EQ(first.m_sPass, "P");
  EXPECT_EQ(first.m_iVertexCount, 6);
  EXPECT_EQ(first.m_fFarCornerX, 64.0f);
  EXPECT_EQ(first.m_fFarCornerY, 32.0f);
  EXPECT_EQ(first.m_Texture.m_sName, "Scene");
  ASSERT_EQ(first.m_Samplers.size(), 2u);
  EXPECT_EQ(first.GetSampler(0).m_sName, "Scene");
  EXPECT_EQ(first.GetSampler(0).m_iWidth, 64);
  EXPECT_EQ(first.GetSampler(1).m_pTexture, mask.GetPtr());
  // Asking for a slot beyond the two samplers gives an empty entry instead of failing.
  EXPECT_EQ(first.GetSampler(5).m_pTexture, nullptr);
  ASSERT_EQ(first.m_Constants.size(), 3u);  // the vertex stage's first, then the pixel stage's in table order
  EXPECT_EQ(first.m_Constants[0].m_sName, "Offset");
  EXPECT_EQ(first.m_Constants[0].m_iStage, 0);
  // A float constant is recorded as its whole register, so the three unused components appear as
  // zeros.
  EXPECT_EQ(first.FindConstant("Strength")->m_Values, (std::vector<float>{0.5f, 0, 0, 0}));
  EXPECT_EQ(first.FindConstant("Steps")->m_Values.size(), 12u);
  EXPECT_EQ(first.FindConstant("Steps")->m_Values[11], 12.0f);
  // The constant exists in the pass but was not written before this draw, so it is not listed.
  EXPECT_EQ(first.FindConstant("Colour"), nullptr);

  const VisDrawRecord_t& second = Draws()[1];
  // Strength, Steps and Offset still hold their values, but the first draw used up their written
  // state. Only the write made after it counts here.
  ASSERT_EQ(second.m_Constants.size(), 1u);
  EXPECT_EQ(second.m_Constants[0].m_sName, "Colour");
  EXPECT_EQ(second.m_Constants[0].m_iRegister, 4);
  EXPECT_EQ(second.m_Constants[0].m_Values, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(second.GetSampler(0).m_pTexture, nullptr);
  EXPECT_EQ(second.m_Texture.m_pTexture, nullptr);
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().GetDraws("P").size(), 2u);
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().GetDrawsInContext("DrawContext").size(), 2u);
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().Count("quad", "P"), 2);
  // The modified range stays the pass's own business.
  EXPECT_EQ(pass->GetConstantBuffer(1)->m_iFirstModified, 0);
}

TEST_F(DrawFixture, ARecordReusedFromFrameToFrameStartsEmpty) {
  VCompiledShaderPass* pass = tech->GetShader(0);
  VSmartPtr<VForwardRenderingSystem> node = new VForwardRenderingSystem();
  // Creates the screen quad and the reference context that the draws and the checks below use.
  node->InitializeRenderer();
  Vision::Renderer.SetRendererNode(0, node);
  Write(pass, 1, 0, {1.0f});
  Vision::RenderLoopHelper.BeginOverlayRendering()->Draw2DBufferWithShader(6, node->GetScreenQuad(), nullptr, *pass);
  Vision::RenderLoopHelper.EndOverlayRendering();
  // Ends the frame: its draws are now found in the last frame's record, and the current one starts
  // again empty.
  Vision::Renderer.RenderFrame();
  ASSERT_EQ(Vision::Renderer.GetLastFrameRecord().GetDraws().size(), 1u);
  // The next frame draws without writing: its record lists no constants.
  Vision::RenderLoopHelper.BeginOverlayRendering()->Draw2DBufferWithShader(6, node->GetScreenQuad(), nullptr, *pass);
  Vision::RenderLoopHelper.EndOverlayRendering();
  Vision::Renderer.RenderFrame();
  const auto& draws = Vision::Renderer.GetLastFrameRecord().GetDraws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_TRUE(draws[0].m_Constants.empty());
  // The node's quad spans its render target, so the far corner lies at the target's width.
  EXPECT_EQ(draws[0].m_fFarCornerX, (float)node->GetReferenceContext()->GetRenderTarget(0)->GetTextureWidth());
  EXPECT_TRUE(Vision::Renderer.GetFrameRecord().GetDraws().empty());
}

// The last frame's record takes each frame into the storage it kept. When the number of
// draws falls and rises again (after-images come and go), every entry, draw, sampler and
// constant seen before comes back with its own storage and holds the new frame's values.
TEST(FrameRecord, ACopyKeepsTheStorageOfEveryDrawWhenTheCountFallsAndRises) {
  // Texts longer than a string keeps inside itself, so each has storage of its own.
  auto text = [](const char* what, int i, char frame) { return std::string(what) + " of a frame record, number " + std::to_string(i) + frame; };
  // Fills a record with one entry, one draw, one sampler and one constant per index. The letter
  // marks the frame in each text and number: in frame 'c', draw 1 has 1 + 2 * 10 = 21 vertices and
  // constant values of 2. The texts keep the same length from frame to frame, so a kept string has
  // room for the new one.
  auto fill = [&](VisFrameRecord_cl& r, int draws, char frame) {
    r.Clear();
    for (int i = 0; i < draws; ++i) {
      r.Add("context", "ContextOfTheFrameRecordTest", text("entry", i, frame).c_str());
      VisDrawRecord_t& d = r.AddDraw();
      d.m_sKind = "mesh";
      d.m_sPass = text("pass", i, frame);
      d.m_iVertexCount = i + (frame - 'a') * 10;
      r.AddSampler(d).m_sName = text("texture", i, frame);
      VisDrawConstant_t& c = r.AddConstant(d);
      c.m_sName = text("constant", i, frame);
      c.m_iRegister = i;
      c.m_Values.assign(16, (float)(frame - 'a'));
    }
  };
  // Addresses of the buffers behind one draw and its entry. They are only compared, never read
  // through.
  struct Storage {
    const void *entry, *pass, *samplers, *texture, *constants, *name, *values;
  };
  // Relies on fill: entry i belongs to draw i, and each draw has a sampler and a constant at index
  // 0.
  auto storage = [](const VisFrameRecord_cl& r) {
    std::vector<Storage> out;
    for (size_t i = 0; i < r.GetDraws().size(); ++i) {
      const VisDrawRecord_t& d = r.GetDraws()[i];
      out.push_back({r.GetEntries()[i].m_sText.data(), d.m_sPass.data(), d.m_Samplers.data(), d.m_Samplers[0].m_sName.data(),
                     d.m_Constants.data(), d.m_Constants[0].m_sName.data(), d.m_Constants[0].m_Values.data()});
    }
    return out;
  };
  VisFrameRecord_cl current, last;
  fill(current, 3, 'a');
  last.CopyRecordFrom(current);
  // The addresses after the first copy are the reference for the comparison at the end.
  const std::vector<Storage> first = storage(last);
  // The count falls to one here. The storage of draws 1 and 2 must survive although they are no
  // longer part of the record.
  fill(current, 1, 'b');
  last.CopyRecordFrom(current);
  ASSERT_EQ(last.GetDraws().size(), 1u);
  EXPECT_EQ(last.GetDraws()[0].m_sPass, text("pass", 0, 'b'));
  fill(current, 3, 'c');
  last.CopyRecordFrom(current);
  ASSERT_EQ(last.GetDraws().size(), 3u);
  ASSERT_EQ(last.GetEntries().size(), 3u);
  const std::vector<Storage> again = storage(last);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("draw " + std::to_string(i));
    const VisDrawRecord_t& d = last.GetDraws()[(size_t)i];
    EXPECT_EQ(last.GetEntries()[(size_t)i].m_sText, text("entry", i, 'c'));
    EXPECT_EQ(last.GetEntries()[(size_t)i].m_sContext, "ContextOfTheFrameRecordTest");
    EXPECT_EQ(d.m_sKind, "mesh");
    EXPECT_EQ(d.m_sPass, text("pass", i, 'c'));
    EXPECT_EQ(d.m_iVertexCount, i + 20);
    ASSERT_EQ(d.m_Samplers.size(), 1u);
    EXPECT_EQ(d.m_Samplers[0].m_sName, text("texture", i, 'c'));
    ASSERT_EQ(d.m_Constants.size(), 1u);
    EXPECT_EQ(d.m_Constants[0].m_sName, text("constant", i, 'c'));
    EXPECT_EQ(d.m_Constants[0].m_iRegister, i);
    EXPECT_EQ(d.m_Constants[0].m_Values, std::vector<float>(16, 2.0f));
    const Storage& a = first[(size_t)i];
    const Storage& b = again[(size_t)i];
    // Equal addresses show that the copy wrote into the old buffers. The value checks above are
    // needed as well, since stale contents would have the same addresses.
    EXPECT_EQ(a.entry, b.entry);
    EXPECT_EQ(a.pass, b.pass);
    EXPECT_EQ(a.samplers, b.samplers);
    EXPECT_EQ(a.texture, b.texture);
    EXPECT_EQ(a.constants, b.constants);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.values, b.values);
  }
  // A record copied from itself stays as it is.
  last.CopyRecordFrom(last);
  EXPECT_EQ(last.GetDraws().size(), 3u);
}

TEST_F(DrawFixture, ATechniqueParameterTextIsWrittenIntoItsConstants) {
  // The text mixes good items with ones that must be passed over: "Missing" and "Colour2" name no
  // constant, "=3" has no name and "Bad" has no value. None of them may stop the items after them
  // or alter another constant.
  VCompiledTechniquePtr t = Create("T", "Colour=0.5,0.25, 1;Strength=2;Steps=1,2,3,4,5;Missing=1,2;Offset=9;=3;Bad;Colour2=1");
  VCompiledShaderPass* pass = t->GetShader(0);
  VShaderConstantBuffer* pixel = pass->GetConstantBuffer(1);
  // The space before the 1 is skipped, and the component that got no value is 0.
  EXPECT_EQ(pixel->GetRegister(4), hkvVec4(0.5f, 0.25f, 1.0f, 0.0f));
  EXPECT_EQ(pixel->GetRegister(0).x, 2.0f);
  // Steps starts at register 1, so its first four values fill that register and the fifth lands in
  // x of register 2.
  EXPECT_EQ(pixel->GetRegister(2), hkvVec4(5, 0, 0, 0));
  // The name is looked up in both stages: Offset belongs to the vertex stage and is written to
  // buffer 0.
  EXPECT_EQ(pass->GetConstantBuffer(0)->GetRegister(0).x, 9.0f);
  // A list that stops at a bad number keeps what came before.
  VCompiledTechniquePtr u = Create("T", "Colour=1,x,3;Strength=,");
  // Reading stops at the x, so the 3 behind it is not taken and y stays 0.
  EXPECT_EQ(u->GetShader(0)->GetConstantBuffer(1)->GetRegister(4), hkvVec4(1, 0, 0, 0));
  // A value text with no number in it must not count as a write, or the next draw would list
  // Strength.
  EXPECT_FALSE(u->GetShader(0)->GetConstantBuffer(1)->WasWrittenSinceDraw(0));
  // Without a library the technique comes from any library loaded.
  VTechniqueConfig cfg;
  VCompiledTechniquePtr any = Vision::Shaders.CreateTechnique("T", nullptr, &cfg, 0, nullptr);
  EXPECT_NE(any, nullptr);
  // With no library given, an unknown name yields null.
  EXPECT_EQ(Vision::Shaders.CreateTechnique("Absent", nullptr, &cfg, 0, nullptr), nullptr);
}

TEST(RendererNode, ScreenQuadInPixelsRenderTargetsAndViewport) {
  // The size must be set before the node is initialised, because the quad, the targets and the
  // viewport are made from it.
  Vision::Video.Initialize(1280, 720);
  VSmartPtr<VForwardRenderingSystem> node = new VForwardRenderingSystem();
  node->InitializeRenderer();
  const VisScreenQuadVertex_t* q = node->GetScreenQuad();
  // Two triangles that share the diagonal from (0, 720) to (1280, 0). The origin is the top left
  // corner, and u and v run from 0 to 1.
  const float expected[6][4] = {{0, 0, 0, 0}, {0, 720, 0, 1}, {1280, 0, 1, 0}, {1280, 0, 1, 0}, {0, 720, 0, 1}, {1280, 720, 1, 1}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(q[i].x, expected[i][0]) << i;
    EXPECT_EQ(q[i].y, expected[i][1]) << i;
    EXPECT_EQ(q[i].u, expected[i][2]) << i;
    EXPECT_EQ(q[i].v, expected[i][3]) << i;
  }
  VisRenderContext_cl* ref = node->GetReferenceContext();
  // The depth target is the node's own texture 3, the same object and not a copy.
  EXPECT_EQ(ref->GetDepthStencilTarget(), node->GetRendererNodeTexture(3));
  int x, y, w, h;
  ref->GetViewport(x, y, w, h);
  EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{0, 0, 1280, 720}));
  VisRenderContextPtr c = new VisRenderContext_cl();
  VTextureObjectPtr a = new VTextureObject("A", 320, 180, 2), b = new VTextureObject("B", 8, 8, 2);
  c->SetRenderTarget(0, a);
  c->SetRenderTarget(1, b);
  // The call with slot 2 must be ignored and leave slots 0 and 1 as they were.
  c->SetRenderTarget(2, b);  // only two slots
  EXPECT_EQ(c->GetRenderTarget(1), b.GetPtr());
  EXPECT_EQ(c->GetRenderTarget(2), nullptr);
  c->GetSize(w, h);  // without a size of its own: its first target's
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 180);
  // A viewport that was set is returned as given, independent of the 320 by 180 target.
  c->SetViewport(10, 20, 30, 40);
  c->GetViewport(x, y, w, h);
  EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{10, 20, 30, 40}));
  // Clearing with the target mask 3 clears both targets.
  a->Fill(0x11111111u);
  b->Fill(0x11111111u);
  // ClearScreen works on the active context, so the switch has to be complete before the call.
  c->Activate();
  VisRenderContext_cl::PerformPendingContextSwitch();
  // The mask has one bit per target: 3 = 1 + 2 selects targets 0 and 1. The old fill of 0x11111111
  // makes a target that was left out show up.
  Vision::RenderLoopHelper.ClearScreen(VisRenderLoopHelper_cl::VIS_COLORBUFFER, 0x00FFFFFFu, 1.0f, 0, 3);
  EXPECT_EQ(a->GetPixel(3, 3), 0x00FFFFFFu);
  EXPECT_EQ(b->GetPixel(3, 3), 0x00FFFFFFu);
  // The newest clear entry keeps the target mask at index 4.
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().GetEntries("clear").back().m_fValues[4], 3.0f);
  Vision::Renderer.Reset();
}

TEST(RendererNode, FrameCopiesEmptyTexturesAndInstancing) {
  VTextureObjectPtr frame = new VTextureObject("Frame", 4, 4, 2);
  // One marked pixel is enough to tell a real copy from a texture that is still blank.
  frame->SetPixel(1, 1, 0xAABBCCDDu);
  VisRenderContextPtr c = new VisRenderContext_cl();
  c->SetName("Copier");
  c->SetRenderTarget(0, frame);
  // The copy reads from target 0 of the active context, so this context has to be switched in
  // first.
  c->Activate();
  VisRenderContext_cl::PerformPendingContextSwitch();
  VTextureObject* copy = Vision::TextureManager.CreateEmpty2DTextureObject("SceneTexture", 4, 4);
  ASSERT_NE(copy, nullptr);
  // A new empty texture starts with zeros, so the value found after the copy must come from the
  // frame.
  EXPECT_EQ(copy->GetPixel(1, 1), 0u);
  Vision::Renderer.CopyToTexture(copy, 0, 0, 4, 4);
  EXPECT_EQ(copy->GetPixel(1, 1), 0xAABBCCDDu);
  const auto copies = Vision::Renderer.GetFrameRecord().GetEntries("copy");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].m_sText, "SceneTexture");
  EXPECT_EQ(copies[0].m_sContext, "Copier");
  // A width of 0 gives null instead of a texture.
  EXPECT_EQ(Vision::TextureManager.CreateEmpty2DTextureObject("None", 0, 4), nullptr);
  EXPECT_FALSE(Vision::Renderer.SupportsInstancing());
  Vision::Renderer.Reset();
}

TEST(RendererNode, EntitiesDrawnSurfaceBySurfaceAndWithTheirProjection) {
  // Declared first and therefore destroyed last, so the reset runs after the scopes below have
  // ended, and also when an ASSERT leaves the test early.
  const VOnExit reset([] { Vision::Renderer.Reset(); });
  const ShaderProviderScope shaders;
  const EngineRunScope engine;
  ASSERT_TRUE(Vision::Init());
  // Pass P gets index 0 and pass Q index 1, which the draw calls below rely on.
  Vision::Shaders.RegisterLibraryText(kLibrary, "<ShaderLib><Technique name=\"T\"><Pass name=\"P\"/><Pass name=\"Q\"/></Technique></ShaderLib>");
  VTechniqueConfig cfg;
  VCompiledTechniquePtr tech = Vision::Shaders.CreateTechnique("T", nullptr, &cfg, 0, Vision::Shaders.LoadShaderLibrary(kLibrary));
  VSmartPtr<VDynamicMesh> mesh = new VDynamicMesh("Two.model");
  mesh->AddSurface("A");
  mesh->AddSurface("B");
  VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  e->SetMesh(mesh);
  ASSERT_EQ(e->GetSurfaceArray()->size(), 2u);
  VisSurfaceTextureSetPtr set = e->CreateCustomTextureSet(true);
  ASSERT_TRUE(e->SetCustomTextureSet(set));
  // Once the custom set is accepted, the entity's surface array hands out the surfaces of that
  // set.
  EXPECT_EQ((*e->GetSurfaceArray())[1].GetPtr(), set->GetSurface(1));
  VisDrawCallInfo_t calls[2];
  // Surfaces and passes are deliberately crossed: surface 1 with Q comes first, then surface 0
  // with P. The records must follow the order of the list and not the surface index.
  calls[0].Set(0, set->GetSurface(1), tech->GetShader(1));
  calls[1].Set(1, set->GetSurface(0), tech->GetShader(0));
  Vision::Renderer.GetFrameRecord().Clear();
  Vision::RenderLoopHelper.BeginEntityRendering();
  EXPECT_TRUE(Vision::RenderLoopHelper.IsEntityRendering());
  Vision::RenderLoopHelper.RenderEntityWithSurfaceShaderList(e, 2, calls);
  VCompiledShaderPass* whole = tech->GetShader(0);
  // Draws the entity as a whole, which the record marks with surface -1.
  Vision::RenderLoopHelper.RenderEntityWithShaders(e, 1, &whole);
  Vision::RenderLoopHelper.EndEntityRendering();
  const auto& draws = Vision::Renderer.GetFrameRecord().GetDraws();
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].m_sPass, "Q");
  EXPECT_EQ(draws[0].m_iSurface, 1);
  EXPECT_EQ(draws[0].m_sObject, "Two.model");
  EXPECT_EQ(draws[1].m_iSurface, 0);
  EXPECT_EQ(draws[2].m_iSurface, -1);
  // One entry for the begin and one for the end of entity rendering.
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().Count("entityrendering"), 2);
  // A foreground object's own projection.
  EXPECT_EQ(e->GetCustomProjectionMatrixForForegroundObject(), nullptr);
  hkvMat4 projection;
  // Having a projection of its own is what makes the entity a foreground object.
  e->SetCustomProjectionMatrixForForegroundObject(&projection);
  EXPECT_TRUE(e->IsForegroundObject());
  VisRenderStates_cl::SetCurrentProjectionMatrix(e->GetCustomProjectionMatrixForForegroundObject());
  EXPECT_EQ(VisRenderStates_cl::GetCurrentProjectionMatrix(), e->GetCustomProjectionMatrixForForegroundObject());
  // The current projection is static state and would otherwise outlast this test. Setting it back
  // to null is recorded too, which gives the count of 2.
  VisRenderStates_cl::SetCurrentProjectionMatrix(nullptr);
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().Count("projection"), 2);
  // Particle groups and mesh-buffer objects with a pass: one draw each that is shown.
  VSmartPtr<ParticleGroupBase_cl> group = new ParticleGroupBase_cl();
  VisParticleGroupCollection_cl groups(0, 16);
  groups.AppendEntry(group);
  VisMeshBufferObjectPtr shown = new VisMeshBufferObject_cl(), hidden = new VisMeshBufferObject_cl();
  hidden->SetVisibleBitmask(0);
  VisMeshBufferObjectCollection_cl objects;
  objects.AppendEntry(shown);
  objects.AppendEntry(hidden);
  // The draws of the entity part are dropped, so the indices below start at 0 again.
  Vision::Renderer.GetFrameRecord().Clear();
  Vision::RenderLoopHelper.RenderParticleSystemsWithShader(groups, *whole);
  Vision::RenderLoopHelper.RenderMeshBufferObjectsWithShader(objects, *whole, 0xFFFFFFFFu);
  // One draw for the particle group and one for the shown object. The hidden object has mask 0,
  // which matches no bit even of the full filter mask. The shown one counts although it holds no
  // mesh buffers.
  ASSERT_EQ(Vision::Renderer.GetFrameRecord().GetDraws().size(), 2u);
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().GetDraws()[0].m_sKind, "particles");
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().GetDraws()[1].m_sKind, "meshbuffer");
  // Both objects are disposed of while the engine is still running, before DeInit.
  shown->DisposeObject();
  hidden->DisposeObject();
  Vision::DeInit();
}

TEST(RendererNode, ShadowMapsOfLightsAndEmptyTextureSets) {
  VSmartPtr<IVShadowMapComponent> shadow = new IVShadowMapComponent();
  shadow->SetShadowMapSize(512);
  VTextureObject* map = shadow->GetShadowTexture();
  ASSERT_NE(map, nullptr);
  EXPECT_STREQ(map->GetFilename(), "ShadowMap");
  EXPECT_EQ(map->GetTextureWidth(), 512);
  EXPECT_EQ(shadow->GetShadowTexture(), map);  // made once for a size
  // A size of 0 means no shadow map, and the texture made for 512 is no longer handed out.
  shadow->SetShadowMapSize(0);
  EXPECT_EQ(shadow->GetShadowTexture(), nullptr);
  VSmartPtr<VDynamicMesh> bare = new VDynamicMesh("Bare.model");
  // A mesh without surfaces gives a set of count 0 that still offers default textures.
  VisSurfaceTextureSetPtr set = new VisSurfaceTextureSet_cl(bare, true);
  EXPECT_EQ(set->GetSurfaceCount(), 0);
  EXPECT_STREQ(set->GetDefaultTextures()->GetName(), "Default");
}

TEST(RendererNode, ANodeIsAnObjectOfArchives) {
  Vision::Video.Initialize(640, 360);
  VSmartPtr<VForwardRenderingSystem> node = new VForwardRenderingSystem();
  node->SetFinalFOV(70.0f, 40.0f);
  node->SetClipPlanes(2.0f, 5000.0f);
  VArchive out;
  out.OpenForWriting();
  // The same node is written twice and then a null pointer, so that reading covers a new object, a
  // reference to an earlier one and nothing at all.
  out << static_cast<const VTypedObject*>(node.GetPtr());
  out << static_cast<const VTypedObject*>(node.GetPtr());  // the second time by reference
  out << static_cast<const VTypedObject*>(nullptr);
  // The bytes are copied out before Close, since they are read back twice more further down.
  const std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  VArchive in;
  in.OpenForReading(bytes.data(), bytes.size());
  // The third pointer starts out non-null, so the test notices if reading a null leaves it
  // untouched.
  IVRendererNode *first = nullptr, *second = nullptr, *none = node;
  in >> first >> second >> none;
  ASSERT_NE(first, nullptr);
  // Reading yields a bare pointer. The smart pointer takes the object over and releases it at the
  // end of the test.
  IVRendererNodePtr keep = first;
  EXPECT_EQ(second, first);
  EXPECT_EQ(none, nullptr);
  EXPECT_TRUE(first->IsOfType(V_RUNTIME_CLASS(VForwardRenderingSystem)));
  EXPECT_TRUE(first->IsInitialized());  // set up at once, with the video size
  float fx, fy, n, f;
  first->GetFinalFOV(fx, fy);
  first->GetClipPlanes(n, f);
  EXPECT_EQ((std::vector<float>{fx, fy, n, f}), (std::vector<float>{70, 40, 2, 5000}));
  int w, h;
  first->GetReferenceContext()->GetSize(w, h);
  EXPECT_EQ(w, 640);
  // A node of an unknown version puts the archive in its error state; a truncated one too.
  std::vector<uint8_t> bad = bytes;
  // Offset of the version within the bytes: the class name has 23 letters, so it is 4 + 4 + 23 + 4
  // = 35. It moves if the class is renamed or the archive layout changes.
  const size_t version = 4 + 4 + strlen("VForwardRenderingSystem") + 4;
  bad[version] = 9;
  std::vector<std::string> warnings;
  // The handler is a plain function pointer, so its lambda cannot capture the list. It reaches the
  // list through this static pointer.
  static std::vector<std::string>* s_warnings;
  s_warnings = &warnings;
  const VBaseLog::WarningHandler old = VBaseLog::SetHandler([](const char* t) { s_warnings->push_back(t); });
  // Declared after the list and so destroyed before it: the old handler is back before the
  // warnings go away, whichever way the test ends.
  const VOnExit putBack([old] { VBaseLog::SetHandler(old); });
  // The first round reads the full length with the bad version. The second reads the good bytes,
  // cut off three bytes after the version begins, at 38.
  for (size_t cut : {bytes.size(), version + 3}) {
    VArchive damaged;
    const std::vector<uint8_t>& data = cut == bytes.size() ? bad : bytes;
    damaged.OpenForReading(data.data(), cut);
    IVRendererNode* read = nullptr;
    damaged >> read;
    // Takes over an object that may have been created before the failure, so that it is released.
    // A null is fine here.
    IVRendererNodePtr release = read;
    EXPECT_TRUE(damaged.IsInErrorState()) << cut;
    if (read) {
      // An object may exist after a failed read, but it must not have been initialised from
      // incomplete data.
      EXPECT_FALSE(read->IsInitialized()) << cut;
    }
  }
  EXPECT_FALSE(warnings.empty());
}

TEST(RendererNode, AnEnumerationOfTwoItemsOnABoolMember) {
  struct Shown : VTypedObject {
    bool m_bShow = false;
  } object;
  // The position in "Hide,Show" is the value stored: Hide is 0 and false, Show is 1 and true. The
  // lambda supplies the address of the member, and the storage type makes the variable write it as
  // a bool.
  VisVariable_cl* v = VisVariable_cl::NewVariable(
      "m_bShow", "Show", VULPTYPE_ENUM, [](VTypedObject* o) -> void* { return &static_cast<Shown*>(o)->m_bShow; }, VVARSTORE_BOOL, 1,
      "Hide", DISPLAY_HINT_NONE, nullptr, "Hide,Show");
  EXPECT_TRUE(v->SetValue(&object, "Show"));
  EXPECT_TRUE(object.m_bShow);
  VString text;
  ASSERT_TRUE(v->GetValue(&object, text));
  EXPECT_EQ(text, "Show");
  // The index is accepted as text as well as the name. The member is true at this point, so the
  // change to false can be seen.
  EXPECT_TRUE(v->SetValue(&object, "0"));
  EXPECT_FALSE(object.m_bShow);
  // Text that is neither an item nor an index is refused.
  EXPECT_FALSE(v->SetValue(&object, "Maybe"));
  // The variable came from NewVariable and is given back through its counterpart.
  VisVariable_cl::DeleteVariable(v);
}

TEST(RendererNode, AFailedAssertionIsReportedAndTheProgramGoesOn) {
  // The reports are a global list, so it is emptied before counting and again at the end.
  VAssertHandler::ClearReports();
  const bool bResult = false;
  // The macro returns the value of its condition, which lets calling code carry on and branch on a
  // failure.
  EXPECT_FALSE(VASSERT_AT(bResult, "Source\\Renderer\\VPostProcessDistortion", 72, "Failed to load shader library"));
  EXPECT_TRUE(VASSERT_AT(!bResult, "file", 1, "fine"));
  // The passing assertion above must not have added a report.
  ASSERT_EQ(VAssertHandler::GetReports().size(), 1u);
  // The report gives file, line in brackets, the condition as written and the message. The
  // variable's name is part of that text, so renaming bResult changes the expected string.
  EXPECT_EQ(VAssertHandler::GetReports()[0],
            "Assertion failed in Source\\Renderer\\VPostProcessDistortion(72): bResult: Failed to load shader library");
  VAssertHandler::ClearReports();
}
