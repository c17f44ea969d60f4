/*
 * Exercises three engine plug-in pieces: the reuse of scratch textures, a post-processor's life on
 * a forward rendering node, and the storing of tone mapping values. The texture pool and the
 * renderer are global objects, so whatever a test leaves in them outlives it. The middle test
 * therefore resets the renderer on scope exit as well as at chosen steps. Its order matters: the
 * node is set in the renderer, frames are rendered, the renderer is reset, and only then is the
 * last reference to the node dropped.
 */
#include <gtest/gtest.h>

#include "Base/VOnExit.h"
#include "EnginePlugin/PostProcessRenderLoop_cl.h"
#include "EnginePlugin/ScratchTexturePool_cl.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "EnginePlugin/VPostProcessToneMapping.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisLightSource_cl.h"

namespace {
// Counts its own runs, so a frame that skipped the post-processor can be told from one that ran
// it.
struct CountingPostProcess : VPostProcessingBaseComponent {
  int executed = 0;
  void Execute() override { ++executed; }
};
}  // namespace

TEST(ScratchTexturePool, ReleasedTexturesAreHandedOutAgain) {
  ScratchTexturePool_cl& pool = ScratchTexturePool_cl::GlobalManager();
  EXPECT_EQ(pool.GetScratchTexture(0, 10, 2), nullptr);
  VisRenderableTexturePtr a = pool.GetScratchTexture(320, 180, 2);
  VisRenderableTexturePtr b = pool.GetScratchTexture(320, 180, 2);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);  // both in use
  EXPECT_EQ(a->GetTextureWidth(), 320);
  EXPECT_EQ(a->GetPixels().size(), 320u * 180u);
  // A plain pointer remembers which texture it was without counting as a use. With b cleared the
  // texture is idle, so the next request of the same size and format must return this very one.
  VisRenderableTexture_cl* raw = b;
  b = nullptr;
  EXPECT_EQ(pool.GetScratchTexture(320, 180, 2), raw);
  EXPECT_NE(pool.GetScratchTexture(320, 180, 17), raw);  // another format
  // Only the texture held by a still counts as used; the other two are idle, so the purge leaves a
  // pool of one.
  EXPECT_EQ(pool.GetUsedCount(), 1);
  pool.PurgeUnusedTextures();
  EXPECT_EQ(pool.GetPoolSize(), 1);
}

TEST(ForwardRenderingSystem, PostProcessorsRunWhileActive) {
  VSmartPtr<VForwardRenderingSystem> frs = new VForwardRenderingSystem();
  // The renderer lets go of the node however the test ends (a host's exception as it renders).
  const VOnExit resetRenderer([] { Vision::Renderer.Reset(); });
  frs->InitializeRenderer();
  EXPECT_TRUE(frs->IsInitialized());
  EXPECT_STREQ(frs->GetReferenceContext()->GetName(), "ForwardRenderingSystem");
  EXPECT_NE(frs->GetRendererNodeTexture(0), nullptr);
  EXPECT_NE(frs->GetRendererNodeTexture(3), nullptr);
  EXPECT_EQ(frs->GetRendererNodeTexture(4), nullptr);
  VSmartPtr<CountingPostProcess> pp = new CountingPostProcess();
  EXPECT_TRUE(frs->AddComponent(pp));
  // A second add of the same component is refused, so the count stays at one.
  EXPECT_FALSE(frs->AddComponent(pp));
  EXPECT_EQ(frs->GetComponentCount(), 1);
  EXPECT_EQ(pp->GetOwner(), frs.GetPtr());
  VSmartPtr<VisRenderContext_cl> ctx = new VisRenderContext_cl();
  VString why;
  VSmartPtr<VisLightSource_cl> notANode = new VisLightSource_cl();
  EXPECT_FALSE(pp->CanAttachToObject(notANode, why));
  ctx->SetRenderLoop(new PostProcessRenderLoop_cl(pp));
  frs->GetContextContainer()->AddContext(ctx);
  Vision::Renderer.SetRendererNode(0, frs);
  Vision::Renderer.RenderFrame();
  // The first frame ran the post-processor through the context's render loop; the second finds it
  // inactive, so the count stays at 1.
  pp->SetActive(false);
  Vision::Renderer.RenderFrame();
  EXPECT_EQ(pp->executed, 1);
  frs->SetMultisampling(VVIDEO_MULTISAMPLE_8TIMES);
  EXPECT_EQ(frs->GetMultisampling(), VVIDEO_MULTISAMPLE_8TIMES);
  Vision::Renderer.Reset();
  EXPECT_TRUE(frs->RemoveComponent(pp));
  EXPECT_EQ(pp->GetOwner(), frs.GetPtr());  // taken off, it still knows its node
  EXPECT_FALSE(frs->RemoveComponent(pp));
  // Attached again, so that the node ends with the component still on it and the owner pointer has
  // to be cleared.
  frs->AddComponent(pp);
  frs = nullptr;                            // the node goes while the post-processor stays
  EXPECT_EQ(pp->GetOwner(), nullptr);
  Vision::Renderer.Reset();
}

TEST(ToneMapping, SetUpKeepsEveryValue) {
  VPostProcessToneMapping t;
  // Each argument has a different value, so a mix-up between two of them would show in the
  // getters.
  t.SetToneMapping(TONEMAP_SCALE, 0.5f, 1.5f, 0.2f, hkvVec4(1, 2, 3, 4), 0.3f);
  EXPECT_EQ(t.GetToneMappingType(), TONEMAP_SCALE);
  EXPECT_EQ(t.GetSaturation(), 0.5f);
  EXPECT_EQ(t.GetContrast(), 1.5f);
  EXPECT_EQ(t.GetBrightness(), 0.2f);
  EXPECT_EQ(t.GetTintColor(), hkvVec4(1, 2, 3, 4));
  EXPECT_EQ(t.GetMotionBlurFeedback(), 0.3f);
  EXPECT_EQ(t.GetSetupCount(), 1);
}
