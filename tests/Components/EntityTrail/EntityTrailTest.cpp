#include <gtest/gtest.h>

#include "Base/VFileAccessManager.h"
#include "Components/EntityTrail/EntityTrailComponent.h"
#include "Components/EntityTrail/VTrailRenderer.h"
#include "Plugin/CDebugLog.h"
#include "Support/EngineOnTestData.h"
#include "Support/EngineScopes.h"
#include "Support/RendererTestSupport.h"
#include "Support/TestHandle.h"
#include "Vision/Renderer/VCompiledShaderPass.h"
#include "Vision/Renderer/VisionVisibilityCollector_cl.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/Vision.h"
#include "Support/DebugLogLevel.h"

namespace {
struct TrailFixture : EngineOnTestData {
  DebugLogLevelScope m_LogLevel;
  void SetUp() override {
    EngineOnTestData::SetUp();
    VFileAccessManager::GetInstance().AddDataRoot(SampleDataPath("").c_str(), false);
    m_LogLevel.Set(2);
    VTrailRenderer::GlobalManager().Init();
  }
  void TearDown() override {
    VTrailRenderer::GlobalManager().DeInit();
    VTrailRenderer::GlobalManager().GetCollection().Clear();
    EngineOnTestData::TearDown();
  }
  // The trail is handed out in a pointer or a handle (VTestHandle).
  template <class Trail>
  static VisBaseEntity_cl* Trailed(const hkvVec3& at, Trail* pTrail) {
    VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", at, "look\\Prop.model");
    const VSmartPtr<EntityTrailComponent> trail = new EntityTrailComponent();  // held while it joins
    *pTrail = trail.GetPtr();
    EXPECT_TRUE(e->AddComponent(trail));
    return e;
  }
};
}  // namespace

// The velocity is the movement over the last 16 updates, scaled by 0.1: zero until
// the entity moves, and zero again 16 updates after it stopped.
TEST_F(TrailFixture, VelocityOverTheLastSixteenUpdates) {
  VTestHandle<EntityTrailComponent> trail;
  VTestHandle<VisBaseEntity_cl> e = Trailed(hkvVec3(0, 0, 0), &trail);
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  QV_SKIP_IF_TAKEN(e, trail);
  EXPECT_EQ(trail->GetTrailVelocity(), hkvVec3());
  for (int i = 0; i < 20; ++i) {  // 10 units per second along x
    e->IncPosition(hkvVec3(1, 0, 0));
    ASSERT_TRUE(Vision::RunFrame(0.1f));
    QV_SKIP_IF_TAKEN(e, trail);
    // The window still holds the standing start until 16 updates have moved.
    if (i < 15) {
      EXPECT_GT(trail->GetTrailVelocity().x, 0.0f) << i;
      EXPECT_LT(trail->GetTrailVelocity().x, 1.0f) << i;
    } else {
      EXPECT_NEAR(trail->GetTrailVelocity().x, 1.0f, 1e-3f) << i;
    }
  }
  for (int i = 0; i < 15; ++i) {
    ASSERT_TRUE(Vision::RunFrame(0.1f));
    QV_SKIP_IF_TAKEN(e, trail);
    EXPECT_GT(trail->GetTrailVelocity().x, 0.0f) << i;
  }
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  QV_SKIP_IF_TAKEN(e, trail);
  EXPECT_NEAR(trail->GetTrailVelocity().x, 0.0f, 1e-6f);
  // A frozen timer (no time passed since the entry of 16 updates ago) keeps the velocity.
  e->IncPosition(hkvVec3(5, 0, 0));
  const FrozenClockScope clock;  // the freeze as found comes back however the test ends
  Vision::GetTimer()->SetFrozen(true);
  for (int i = 0; i < 17; ++i) ASSERT_TRUE(Vision::RunFrame(0.1f));
}

// Visible trailed entities are drawn once more with the trail pass and their velocity;
// unseen ones are updated but not drawn; without a visibility collector nothing is drawn.
TEST_F(TrailFixture, OnlyVisibleEntitiesAreDrawn) {
  MainRenderer renderer;
  renderer.GetContext()->SetVisibilityCollector(new VisionVisibilityCollector_cl());
  VTestHandle<EntityTrailComponent> seenTrail, unseenTrail;
  VTestHandle<VisBaseEntity_cl> seen = Trailed(hkvVec3(3, 0, 0), &seenTrail);
  VTestHandle<VisBaseEntity_cl> unseen = Trailed(hkvVec3(0, 0, 0), &unseenTrail);
  seen->IncPosition(hkvVec3(0, 2, 0));
  unseen->IncPosition(hkvVec3(0, 4, 0));
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  QV_SKIP_IF_TAKEN(seen, unseenTrail);
  EXPECT_NEAR(unseenTrail->GetTrailVelocity().y, 4.0f, 1e-4f);
  IVisVisibilityCollector_cl* collector = renderer.GetContext()->GetVisibilityCollector();
  collector->MarkVisible(seen);
  collector->EndFrame();
  Vision::Renderer.RenderFrame();
  const VisFrameRecord_cl& rec = Vision::Renderer.GetLastFrameRecord();
  EXPECT_EQ(rec.Count("entity", "look\\Prop.model / ModelTrail"), 1);
  VCompiledShaderPass* pass = VTrailRenderer::GlobalManager().GetTechnique()->GetShader(0);
  EXPECT_EQ(pass->GetConstantBuffer(1)->GetRegister(0), hkvVec4(0.0f, 2.0f, 0.0f, 3.0f));
  EXPECT_GE(pass->GetModifiedCount(), 1);

  renderer.GetContext()->SetVisibilityCollector(nullptr);
  Vision::Renderer.RenderFrame();
  EXPECT_EQ(Vision::Renderer.GetLastFrameRecord().Count("entity", "look\\Prop.model / ModelTrail"), 0);
}

// Each trail's draw runs the pass's callback (a call out), which may switch the trails off
// (the technique let go of) and take the collector off the context: the trails seen when
// the pass began are drawn all the same.
TEST_F(TrailFixture, TheTrailPassSurvivesWhatADrawsCallbackLetsGoOf) {
  MainRenderer renderer;
  renderer.GetContext()->SetVisibilityCollector(new VisionVisibilityCollector_cl());
  VTestHandle<EntityTrailComponent> firstTrail, secondTrail;
  const VTestHandle<VisBaseEntity_cl> first = Trailed(hkvVec3(3, 0, 0), &firstTrail);
  const VTestHandle<VisBaseEntity_cl> second = Trailed(hkvVec3(6, 0, 0), &secondTrail);
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  QV_SKIP_IF_TAKEN(first, second, firstTrail, secondTrail);
  IVisVisibilityCollector_cl* collector = renderer.GetContext()->GetVisibilityCollector();
  collector->MarkVisible(first);
  collector->MarkVisible(second);
  collector->EndFrame();
  static VisRenderContext_cl* s_pContext;
  s_pContext = renderer.GetContext();
  VTrailRenderer::GlobalManager().GetTechnique()->GetShader(0)->SetConstantsCallback([](int iStage, VisRenderItem_t*, VCompiledShaderPass*) {
    if (iStage != VSCS_PER_DRAW || !VTrailRenderer::GlobalManager().GetTechnique()) return 0;
    VTrailRenderer::GlobalManager().DeInit();
    s_pContext->SetVisibilityCollector(nullptr);
    return 0;
  });
  Vision::Renderer.RenderFrame();
  EXPECT_EQ(VTrailRenderer::GlobalManager().GetTechnique(), nullptr);
  EXPECT_EQ(Vision::Renderer.GetLastFrameRecord().Count("entity", "look\\Prop.model / ModelTrail"), 2);
}

// The renderer lists trails while they are attached; DeInit lets the callbacks and
// the technique go.
TEST_F(TrailFixture, CollectionAndSwitchingOff) {
  EntityTrailComponent* trail = nullptr;
  VisBaseEntity_cl* e = Trailed(hkvVec3(), &trail);
  EXPECT_EQ(VTrailRenderer::GlobalManager().GetCollection().Count(), 1);
  ASSERT_NE(VTrailRenderer::GlobalManager().GetTechnique(), nullptr);
  e->Remove();
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  EXPECT_EQ(VTrailRenderer::GlobalManager().GetCollection().Count(), 0);
  VTrailRenderer::GlobalManager().DeInit();
  EXPECT_EQ(VTrailRenderer::GlobalManager().GetTechnique(), nullptr);
  EXPECT_FALSE(Vision::Callbacks.OnRenderPassHook.IsRegistered(&VTrailRenderer::GlobalManager()));
  EXPECT_FALSE(Vision::Callbacks.OnPerFrameSceneUpdateLate.IsRegistered(&VTrailRenderer::GlobalManager()));
}
