/*
 * Checks screen masks as a rendered frame records them, the built-in plain textures, and the view
 * settings a rendering node hands to its reference context. The fixture starts the engine and puts
 * one initialized node in slot 0. The mask test runs a frame and reads the renderer's record of
 * it, so draw order and values are compared as data, not as pixels.
 */
#include <gtest/gtest.h>

#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisScreenMask_cl.h"
#include "Vision/Vision.h"

namespace {
struct ScreenMasks : ::testing::Test {
  VSmartPtr<VForwardRenderingSystem> node;
  void SetUp() override {
    Vision::Init();
    node = new VForwardRenderingSystem();
    node->InitializeRenderer();
    Vision::Renderer.SetRendererNode(0, node);
  }
  // The fixture's own reference goes before DeInit, so it cannot keep the node alive past the
  // engine's shutdown.
  void TearDown() override {
    Vision::Renderer.Reset();
    node = nullptr;
    Vision::DeInit();
  }
};
}  // namespace

TEST_F(ScreenMasks, ThePlainWhiteTextureIsBuiltIn) {
  VTextureObject* t = Vision::TextureManager.Load2DTexture("plainwhite.dds");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetTextureWidth(), 1);
  EXPECT_EQ(t->GetPixel(0, 0), 0xFFFFFFFFu);
  // Folder and letter case make no difference to the built-in name: this returns the same object,
  // not a second texture.
  EXPECT_EQ(Vision::TextureManager.Load2DTexture("Textures\\PlainWhite.DDS"), t);
  EXPECT_EQ(Vision::TextureManager.Load2DTexture("other.dds"), nullptr);
  EXPECT_EQ(Vision::TextureManager.Load2DTexture(nullptr), nullptr);
  EXPECT_EQ(Vision::TextureManager.Load2DTexture(""), nullptr);
  // The plain black one beside it: opaque, one object.
  VTextureObject* black = Vision::TextureManager.GetPlainBlackTexture();
  ASSERT_TRUE(black);
  EXPECT_EQ(black->GetTextureWidth(), 1);
  EXPECT_EQ(black->GetPixel(0, 0), VColorRef(0, 0, 0, 255).GetRGBA());
  EXPECT_EQ(Vision::TextureManager.GetPlainBlackTexture(), black);
  EXPECT_NE(black, t);
}

TEST_F(ScreenMasks, VisibleMasksAreDrawnAfterTheScene) {
  {
    VisScreenMaskPtr hidden = new VisScreenMask_cl("plainwhite.dds");
    VisScreenMaskPtr shown = new VisScreenMask_cl("plainwhite.dds");
    EXPECT_EQ(VisScreenMask_cl::GetMaskCount(), 2);
    // A zero bitmask keeps this mask out of the frame, so one entry is counted below although two
    // masks exist.
    hidden->SetVisibleBitmask(0);
    shown->SetTargetSize(320, 240);
    shown->SetPos(5, 6);
    shown->SetColor(VColorRef(1, 2, 3, 4));
    Vision::RunFrame(0.1f);
    const auto& entries = Vision::Renderer.GetLastFrameRecord().GetEntries();
    int hook = -1, mask = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].m_sKind == "hook" && entries[i].m_sText == "0x40000000") hook = (int)i;
      if (entries[i].m_sKind == "screenmask") mask = (int)i;
    }
    ASSERT_GE(mask, 0);
    EXPECT_GT(mask, hook);
    EXPECT_EQ(Vision::Renderer.GetLastFrameRecord().Count("screenmask"), 1);
    // Value 0 is the x position, 3 the target height and 7 the colour's alpha, recorded as 4 and
    // not scaled to 0..1.
    const float* v = entries[(size_t)mask].m_fValues;
    EXPECT_EQ(v[0], 5.0f);
    EXPECT_EQ(v[3], 240.0f);
    EXPECT_EQ(v[7], 4.0f);
  }
  EXPECT_EQ(VisScreenMask_cl::GetMaskCount(), 0);
}

TEST_F(ScreenMasks, TheNodeKeepsItsViewAndGivesItToItsContext) {
  VSmartPtr<VForwardRenderingSystem> fresh = new VForwardRenderingSystem();
  fresh->SetFinalFOV(60.0f, 40.0f);
  fresh->SetClipPlanes(1.0f, 900.0f);
  fresh->InitializeRenderer();  // the context it creates takes the view
  float a, b;
  fresh->GetReferenceContext()->GetFinalFOV(a, b);
  EXPECT_EQ(a, 60.0f);
  EXPECT_EQ(b, 40.0f);
  // With the context in place, a change on the node reaches it without a second initialization.
  fresh->SetClipPlanes(2.0f, 800.0f);
  EXPECT_EQ(fresh->GetReferenceContext()->GetNearClip(), 2.0f);
  fresh->GetClipPlanes(a, b);
  EXPECT_EQ(b, 800.0f);
  // Initializing a node does not make it current: the fixture's node stays so until slot 3 is
  // filled and selected.
  EXPECT_EQ(Vision::Renderer.GetCurrentRendererNode(), node.GetPtr());
  Vision::Renderer.SetRendererNode(3, fresh);
  Vision::Renderer.SetCurrentRendererNode(3);
  EXPECT_EQ(Vision::Renderer.GetCurrentRendererNode(), fresh.GetPtr());
  Vision::Renderer.SetCurrentRendererNode(99);  // refused
  EXPECT_EQ(Vision::Renderer.GetCurrentRendererNode(), fresh.GetPtr());
}
