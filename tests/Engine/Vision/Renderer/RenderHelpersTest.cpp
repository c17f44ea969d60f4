/*
 * Checks the renderer's helpers on small hand-made scenes: view corner vectors, screen clears,
 * overlay nesting, visibility collection and the split of shader constants by stage. There is no
 * fixture, so the tests work directly on the global renderer, callback lists and visibility
 * singleton. What a test leaves there can reach the next one, which is why contexts, zones and
 * callbacks are taken out again at the end of the tests that add them. Drawing and clearing
 * helpers act on the current context, so a context is set up first and then made current.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Base/VOnExit.h"
#include "Support/EngineScopes.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisSceneVisibility_cl.h"
#include "Vision/Renderer/VisionVisibilityCollector_cl.h"
#include "Vision/Vision.h"

namespace {
// Lets a context take part in RenderFrame without drawing anything, for tests that only care about
// visibility.
struct EmptyLoop : IVisRenderLoop_cl {
  void OnDoRenderLoop(void*) override {}
};

// Makes the context current the way the renderer does.
void MakeCurrent(VisRenderContext_cl* c) {
  // Activate alone leaves the switch pending. Carrying it out here means the context is current on
  // return, with no frame rendered.
  c->Activate();
  VisRenderContext_cl::PerformPendingContextSwitch();
}

// Stands in for a system that adds its own elements once visibility is determined. It notes which
// collector and context it was called for, then adds itself as a particle group, so a test can
// find its address in the collector's list.
struct VisibilityRecorder : IVisCallbackHandler_cl {
  std::vector<std::pair<IVisVisibilityCollector_cl*, VisRenderContext_cl*>> calls;
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    // The cast is unchecked: register this handler only with callbacks that pass visibility data,
    // such as OnVisibilityPerformed.
    auto* v = static_cast<VisVisibilityDataObject_cl*>(d);
    calls.emplace_back(v->m_pCollector, v->m_pContext);
    v->m_pCollector->AddVisibleSceneElement(VIS_SCENEELEMENTTYPE_PARTICLEGROUP, this);
  }
};
}  // namespace

TEST(RenderHelpers, ViewCornerVectorsOfTheCurrentContext) {
  // Starts non-zero to prove that the failing call resets the vector instead of leaving it as it
  // was.
  hkvVec3 ul(1, 1, 1), ur, ll, lr;
  EXPECT_FALSE(Vision::Renderer.GetViewCornerVectors(ul, ur, ll, lr));  // no current context
  EXPECT_EQ(ul, hkvVec3());
  VisRenderContextPtr c = new VisRenderContext_cl();
  c->SetCamera(new VisContextCamera_cl());
  c->SetSize(1280, 720);
  c->SetClipPlanes(5.0f, 1000.0f);
  MakeCurrent(c);
  // At the far plane, across is 1000 * tan(fovX / 2) and up is 1000 * tan(fovY / 2): 1000 for 90
  // degrees, 577.35 for 60. A vertical angle of 0 means it is derived, giving 1000 * 720 / 1280 =
  // 562.5.
  const struct {
    float fovX, fovY, across, up;
  } cases[] = {
      {90.0f, 0.0f, 1000.0f, 562.5f},      // vertical angle from the aspect ratio
      {90.0f, 90.0f, 1000.0f, 1000.0f},
      {60.0f, 60.0f, 577.35f, 577.35f},
  };
  for (const auto& k : cases) {
    c->SetFOV(k.fovX, k.fovY);
    ASSERT_TRUE(Vision::Renderer.GetViewCornerVectors(ul, ur, ll, lr));
    // In view space x points forward, y to the left and z up, so the left corners have positive y
    // and the upper ones positive z.
    EXPECT_TRUE(ul.isEqual(hkvVec3(1000, k.across, k.up), 0.05f)) << k.fovX << " " << k.fovY;
    EXPECT_TRUE(ur.isEqual(hkvVec3(1000, -k.across, k.up), 0.05f));
    EXPECT_TRUE(ll.isEqual(hkvVec3(1000, k.across, -k.up), 0.05f));
    EXPECT_TRUE(lr.isEqual(hkvVec3(1000, -k.across, -k.up), 0.05f));
  }
  // Into world space with the camera's world matrix (turned 90 degrees about Z, moved).
  hkvMat3 rot;
  rot.setRotationMatrix(hkvVec3(0, 0, 1), 90.0f);
  c->GetCamera()->SetRotationMatrix(rot);
  c->GetCamera()->SetPosition(hkvVec3(10, 20, 30));
  // The turn takes (1000, 0, 0) to (0, 1000, 0), and the camera's position is then added.
  EXPECT_TRUE(c->GetCamera()->TransformToWorldSpace(hkvVec3(1000, 0, 0)).isEqual(hkvVec3(10, 1020, 30), 0.01f));
}

TEST(RenderHelpers, ClearScreenFillsTheTargetAndIsRecorded) {
  VisRenderContextPtr c = new VisRenderContext_cl();
  c->SetName("Offscreen");
  VTextureObjectPtr target = new VTextureObject("T", 4, 2, 2);
  // White differs from the clear colour, so a clear that wrongly touched the colour would show.
  target->Fill(0xFFFFFFFFu);
  c->SetRenderTarget(0, target);
  MakeCurrent(c);
  Vision::RenderLoopHelper.ClearScreen(VisRenderLoopHelper_cl::VIS_DEPTHBUFFER | VisRenderLoopHelper_cl::VIS_STENCILBUFFER, 0x11223344u);
  EXPECT_EQ(target->GetPixel(3, 1), 0xFFFFFFFFu);  // colour untouched
  Vision::RenderLoopHelper.ClearScreen(VisRenderLoopHelper_cl::VIS_ALLBUFFERS, 0x11223344u, 0.5f, 3);
  for (uint32_t p : target->GetPixels()) EXPECT_EQ(p, 0x11223344u);
  const auto clears = Vision::Renderer.GetFrameRecord().GetEntries("clear");
  // The clear that left the colour alone is recorded too, so the full clear is entry 1.
  ASSERT_EQ(clears.size(), 2u);
  EXPECT_EQ(clears[1].m_sContext, "Offscreen");
  EXPECT_EQ(clears[1].m_fValues[0], 7.0f);
  // The last two arguments of the second call, 0.5 and 3, come back at indices 2 and 3.
  EXPECT_EQ(clears[1].m_fValues[2], 0.5f);
  EXPECT_EQ(clears[1].m_fValues[3], 3.0f);
  // Overlay rendering nests.
  Vision::RenderLoopHelper.BeginOverlayRendering();
  Vision::RenderLoopHelper.BeginOverlayRendering();
  Vision::RenderLoopHelper.EndOverlayRendering();
  EXPECT_TRUE(Vision::RenderLoopHelper.IsOverlayRendering());
  Vision::RenderLoopHelper.EndOverlayRendering();
  // One End more than there were Begins: overlay rendering simply stays off.
  Vision::RenderLoopHelper.EndOverlayRendering();
  EXPECT_FALSE(Vision::RenderLoopHelper.IsOverlayRendering());
  Vision::Renderer.Reset();
}

TEST(RenderHelpers, ACollectorSharedByTwoContextsKeepsItsVisibility) {
  // However the test ends, the renderer lets go of its contexts and no zone lists the data
  // (it lives on this stack).
  const VOnExit reset([] {
    Vision::Renderer.Reset();
    VisSceneVisibility_cl::GetInstance().RemoveAllZones();
  });
  VisVisibilityZone_cl* zone = VisSceneVisibility_cl::GetInstance().AddVisibilityZone();
  // Only the address matters: it identifies the owner when the collector is asked about it below.
  int owner = 0;
  VisObject3DVisData_cl data(&owner, VisObject3DVisData_cl::OBJECT_ENTITY);
  // On the +X axis, straight ahead of a camera that has not been turned.
  data.m_vPosition = hkvVec3(50, 0, 0);
  zone->AddEntity(&data);
  VisionVisibilityCollector_cl* col = new VisionVisibilityCollector_cl();
  VSmartPtr<VisContextCamera_cl> cam = new VisContextCamera_cl();
  // Both contexts share the camera and the collector, so one frame determines visibility twice
  // with the same collector. The second run must not lose what the first one found.
  for (const char* name : {"A", "B"}) {
    VisRenderContext_cl* c = new VisRenderContext_cl();
    c->SetName(name);
    c->SetCamera(cam);
    c->SetRenderLoop(new EmptyLoop());
    c->SetVisibilityCollector(col);
    Vision::Renderer.AddContext(c);
  }
  Vision::Renderer.RenderFrame();
  EXPECT_TRUE(col->WasVisibleLastFrame(&owner));
}

TEST(RenderHelpers, VisibleSceneElementsByKind) {
  VisibilityRecorder rec;
  Vision::Callbacks.OnVisibilityPerformed.RegisterCallback(&rec);
  VSmartPtr<VisionVisibilityCollector_cl> col = new VisionVisibilityCollector_cl();
  int a = 0, b = 0;
  col->AddVisibleSceneElement(VIS_SCENEELEMENTTYPE_PARTICLEGROUP, &a);
  col->AddVisibleSceneElement(VIS_SCENEELEMENTTYPE_PARTICLEGROUP, nullptr);  // ignored
  col->AddVisibleSceneElement(-1, &b);                                       // unknown kinds list nothing
  col->AddVisibleSceneElement(VIS_SCENEELEMENTTYPE_COUNT, &b);
  // Kinds run from 0 to VIS_SCENEELEMENTTYPE_COUNT - 1, so 0 is the lowest valid one and is
  // listed, unlike the two before it.
  col->AddVisibleSceneElement(0, &b);
  EXPECT_EQ(col->GetNumVisibleSceneElements(VIS_SCENEELEMENTTYPE_PARTICLEGROUP), 1);
  EXPECT_EQ(col->GetVisibleSceneElement(VIS_SCENEELEMENTTYPE_PARTICLEGROUP, 0), &a);
  // Reading past the end of a list, or with an unknown kind, gives null or a count of 0.
  EXPECT_EQ(col->GetVisibleSceneElement(VIS_SCENEELEMENTTYPE_PARTICLEGROUP, 1), nullptr);
  EXPECT_EQ(col->GetNumVisibleSceneElements(-1), 0);
  EXPECT_EQ(col->GetVisibleSceneElement(99, 0), nullptr);
  EXPECT_EQ(col->GetNumVisibleSceneElements(0), 1);

  // A determination starts the lists afresh and lets other systems add theirs.
  VisRenderContextPtr c = new VisRenderContext_cl();
  c->SetCamera(new VisContextCamera_cl());
  col->PerformVisibilityDetermination(c);
  // Exactly one call: the elements added by hand above did not trigger the callback.
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].first, col.GetPtr());
  EXPECT_EQ(rec.calls[0].second, c.GetPtr());
  EXPECT_EQ(col->GetNumVisibleSceneElements(0), 0);
  // The lists are emptied before the callback runs. The earlier entry for a is gone, while the one
  // the recorder added during the callback remains.
  ASSERT_EQ(col->GetNumVisibleSceneElements(VIS_SCENEELEMENTTYPE_PARTICLEGROUP), 1);
  EXPECT_EQ(col->GetVisibleSceneElement(VIS_SCENEELEMENTTYPE_PARTICLEGROUP, 0), &rec);
  col->ClearVisibilityData();
  EXPECT_EQ(col->GetNumVisibleSceneElements(VIS_SCENEELEMENTTYPE_PARTICLEGROUP), 0);
  // The recorder lives on this stack, so it must leave the global callback list before the test
  // returns.
  Vision::Callbacks.OnVisibilityPerformed.DeregisterCallback(&rec);
}

TEST(RenderHelpers, VertexStageConstantsOfAShaderLibrary) {
  const ShaderProviderScope shaders;
  // One constant for the vertex stage, one for the pixel stage and one with no stage. The
  // differing case of "Vertex" and "pixel" is deliberate: both spellings must be understood.
  Vision::Shaders.RegisterLibraryText("shaders\\Stages.ShaderLib",
                                      "<ShaderLib><Technique name=\"T\"><Pass name=\"P\">"
                                      "<Constant name=\"InvAreaSize\" register=\"0\" type=\"float4\" stage=\"Vertex\"/>"
                                      "<Constant name=\"Tint\" register=\"1\" type=\"float4\" stage=\"pixel\"/>"
                                      "<Constant name=\"Glow\" register=\"2\" type=\"float4\"/>"
                                      "</Pass></Technique></ShaderLib>");
  VTechniqueConfig cfg;
  VCompiledTechniquePtr tech = Vision::Shaders.CreateTechnique("T", nullptr, &cfg, 0, Vision::Shaders.LoadShaderLibrary("shaders\\Stages.ShaderLib"));
  ASSERT_NE(tech, nullptr);
  VCompiledShaderPass* pass = tech->GetShader(0);
  ASSERT_NE(pass->GetConstantBuffer(0), nullptr);
  EXPECT_NE(pass->GetConstantBuffer(0)->m_Table.FindByName("InvAreaSize"), nullptr);
  // Buffer 0 holds the vertex stage's constants and buffer 1 the pixel stage's. A count of 1 shows
  // that Tint and Glow did not end up in buffer 0.
  EXPECT_EQ(pass->GetConstantBuffer(0)->m_Table.GetCount(), 1);
  EXPECT_EQ(pass->GetConstantBuffer(1)->m_Table.FindByName("InvAreaSize"), nullptr);
  EXPECT_NE(pass->GetConstantBuffer(1)->m_Table.FindByName("Tint"), nullptr);
  // A constant that names no stage goes to the pixel stage's buffer.
  EXPECT_NE(pass->GetConstantBuffer(1)->m_Table.FindByName("Glow"), nullptr);
}
