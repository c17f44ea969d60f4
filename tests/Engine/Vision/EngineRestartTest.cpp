// A host may stop the engine and start it again in one process. What the engine's own
// managers took on during the first run goes with its stop: the next run meets none of it.
#include <gtest/gtest.h>

#include "Base/VFileAccessManager.h"
#include "EnginePlugin/VPrefab.h"
#include "EnginePlugin/VWallmarkManager.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Support/EngineScopes.h"
#include "Support/TestSupport.h"
#include "Vision/Animation/VisAnimSequenceSetManager_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisRenderer_cl.h"
#include "Vision/Renderer/VisionVisibilityCollector_cl.h"
#include "Vision/Vision.h"

namespace {
// On how many of the callbacks the particle and wall-mark managers use the handler is.
int Hooks(const IVisCallbackHandler_cl* handler) {
  int n = 0;
  for (VisCallback_cl* cb : {&Vision::Callbacks.OnPerFrameSceneUpdateLate, &Vision::Callbacks.OnWorldDeInit,
                             &Vision::Callbacks.OnVisibilityPerformed})
    for (int i = 0; i < cb->GetCallbackCount(); ++i) n += cb->GetCallback(i) == handler;
  return n;
}

int ListedGroups(VisRenderContext_cl* ctx) {
  VSmartPtr<VisionVisibilityCollector_cl> col = new VisionVisibilityCollector_cl();
  col->PerformVisibilityDetermination(ctx);
  return col->GetNumVisibleSceneElements(VIS_SCENEELEMENTTYPE_PARTICLEGROUP);
}
}  // namespace

TEST(EngineRestart, TheEnginesManagersLeaveNothingForTheNextRun) {
  // The roots, the shader library text and the engine go however the test ends.
  const ShaderProviderScope shaders;
  const DataRootScope root(TestDataPath(""), false), moverRoot(TestDataPath("mover"), false);
  Vision::Shaders.RegisterLibraryText("Lib.ShaderLib", "<ShaderLib><Technique name=\"T\"><Pass name=\"P\"/></Technique></ShaderLib>");
  VisParticleGroupManager_cl& particles = VisParticleGroupManager_cl::GlobalManager();
  VWallmarkManager& wallmarks = VWallmarkManager::GlobalManager();
  VisRenderContextPtr ctx = new VisRenderContext_cl();
  ctx->SetCamera(new VisContextCamera_cl());

  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const EngineRunScope engine;
    ASSERT_TRUE(Vision::Init());
    // While the engine runs the managers are on its callbacks: effects age with the
    // frames and their groups are listed for the renderer; marks age too.
    EXPECT_EQ(Hooks(&particles), 3);
    EXPECT_EQ(Hooks(&wallmarks), 2);
    EXPECT_EQ(particles.GetEffectCount(), 0);
    EXPECT_EQ(particles.GetResourceCount(), 0);
    EXPECT_EQ(wallmarks.GetProjectedWallmarkCount(), 0);
    EXPECT_EQ(VPrefabManager::GlobalManager().GetResourceCount(), 0);
    EXPECT_EQ(VisAnimSequenceSetManager_cl::GlobalManager().GetResourceCount(), 0);

    VisParticleEffectFile_cl* file = particles.LoadFromFile("particles/Timed.xml");
    ASSERT_NE(file, nullptr);
    VisParticleEffectPtr effect = file->CreateParticleEffectInstance(hkvVec3(200, 0, 0), hkvVec3(), 0);
    ASSERT_NE(effect, nullptr);
    EXPECT_GT(ListedGroups(ctx), 0);
    VProjectedWallmarkPtr mark = wallmarks.CreateProjectedWallmark(hkvVec3(), hkvVec3(0, 0, 1), 10, 10, nullptr, 0, VColorRef(), 0, 0.5f, 0);
    ASSERT_NE(mark, nullptr);
    ASSERT_TRUE(Vision::RunFrame(1.0f));
    EXPECT_EQ(wallmarks.GetProjectedWallmarkCount(), 0);  // aged past its life by the frame
    EXPECT_TRUE(mark->IsRemoved());
    ASSERT_NE(VPrefabManager::GlobalManager().LoadPrefab("prefab/Track.vprefab"), nullptr);
    ASSERT_NE(VisAnimSequenceSetManager_cl::GlobalManager().LoadAnimSequenceSet("Hero.anim"), nullptr);
    VShaderEffectLibPtr lib = Vision::Shaders.LoadShaderLibrary("Lib.ShaderLib");
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(Vision::Shaders.LoadShaderLibrary("lib.shaderlib"), lib.GetPtr());  // kept while the engine runs
    wallmarks.CreateProjectedWallmark();  // one that would live for ever

    ASSERT_TRUE(Vision::DeInit());
    // Stopped: no handler of theirs is left, no instance, mark or file is kept.
    EXPECT_EQ(Hooks(&particles), 0);
    EXPECT_EQ(Hooks(&wallmarks), 0);
    EXPECT_EQ(particles.GetEffectCount(), 0);
    EXPECT_TRUE(effect->IsDisposed());
    EXPECT_EQ(particles.GetResourceCount(), 0);
    EXPECT_EQ(wallmarks.GetProjectedWallmarkCount(), 0);
    EXPECT_EQ(VPrefabManager::GlobalManager().GetResourceCount(), 0);
    EXPECT_EQ(VisAnimSequenceSetManager_cl::GlobalManager().GetResourceCount(), 0);
    // The library is read again by the next run; the one held lives on.
    EXPECT_EQ(Vision::Shaders.GetLibraryCount(), 0);
    EXPECT_EQ(lib->GetTechniqueCount(), 1);
  }
}

// What is drawn after the last frame of a run does not show in the next run's first frame.
TEST(EngineRestart, LinesDrawnAfterTheLastFrameGoWithTheRun) {
  const EngineRunScope engine;
  ASSERT_TRUE(Vision::Init());
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  Vision::Renderer.DrawLine(hkvVec3(5, 5, 5), hkvVec3(6, 6, 6), VColorRef(0, 255, 0, 255));
  ASSERT_TRUE(Vision::DeInit());
  EXPECT_TRUE(Vision::Renderer.GetFrameRecord().GetEntries().empty());
  ASSERT_TRUE(Vision::Init());
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  EXPECT_EQ(Vision::Renderer.GetLastFrameRecord().Count("line"), 0);
  ASSERT_TRUE(Vision::DeInit());
  Vision::Renderer.Reset();
}

// The renderer's reset (the engine's shut-down) starts its counts again.
TEST(EngineRestart, TheRenderersResetStartsItsFrameCountAgain) {
  Vision::Renderer.RenderFrame();
  Vision::Renderer.RenderFrame();
  Vision::Renderer.ResetGlobalRenderCollectionTable();
  EXPECT_GE(Vision::Renderer.GetFrameCount(), 2);
  Vision::Renderer.Reset();
  EXPECT_EQ(Vision::Renderer.GetFrameCount(), 0);
  EXPECT_EQ(Vision::Renderer.GetRenderCollectionResetCount(), 0);
  Vision::Renderer.RenderFrame();
  EXPECT_EQ(Vision::Renderer.GetFrameCount(), 1);
  Vision::Renderer.Reset();
}
