// The per-entity effects drawn in real frames: the movement after-images, object
// motion blur and the boss-death direction (their pre-pass draws per entity with their
// constants, their composites with samplers and constants), records added, expired and
// restarted across frames, the post-processor's hold on its manager, a screen without
// size; the cache of skinned vertices, kept surfaces and the including-shader entity.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Base/VisVariableList_cl.h"
#include "Base/VisVariable_cl.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/EntityEffects/ObjectMotionBlur.h"
#include "Renderer/EntityEffects/VBossDeathDirectionManager.h"
#include "Renderer/EntityEffects/VBossDeathPostProcess.h"
#include "Renderer/EntityEffects/VFakeHDRManager.h"
#include "Renderer/EntityEffects/VIncludingShaderObject_cl.h"
#include "Renderer/Surfaces/VKeepSurfaces.h"
#include "Renderer/EntityEffects/VMotionBlurManager.h"
#include "Renderer/EntityEffects/VMotionBlurPostProcess.h"
#include "Renderer/EntityEffects/VMotionBlurRenderLoop.h"
#include "Renderer/EntityEffects/VMovementManager.h"
#include "Renderer/EntityEffects/VMovementPostProcess.h"
#include "Renderer/EntityEffects/VShaderMeshBufferManager_cl.h"
#include "Support/EffectTestSupport.h"
#include "Support/TestHandle.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Renderer/VisShaderSet_cl.h"
#include "Vision/Renderer/VisSurface_cl.h"
#include "Vision/VisCamera_cl.h"

namespace {
using Entities = std::vector<VisBaseEntity_cl*>;

struct DrawnEntityFixture : EffectFixture {
  void SetUp() override {
    EffectFixture::SetUp();
    VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("").c_str(), false);
    ObjectMotionBlur::ms_fSampleInterval = 0.1f;
  }
  void TearDown() override {
    ObjectMotionBlur::ms_fSampleInterval = 0.1f;
    VisParticleGroupManager_cl::GlobalManager().RemoveAll();
    VisParticleGroupManager_cl::GlobalManager().DeleteAllResources();
    EffectFixture::TearDown();
    EXPECT_EQ(VShaderMeshBufferManager_cl::GetInstance().GetCount(), 0);
  }
  // Renders one frame after the timer moved on by dt.
  static void Frame(float dt) {
    Vision::GetTimer()->Advance(dt);
    Vision::Renderer.RenderFrame();
  }
  static std::vector<const VisDrawRecord_t*> Draws(const char* pass) { return Vision::Renderer.GetLastFrameRecord().GetDraws(pass); }
  static std::vector<float> Reg(const VisDrawRecord_t* d, const char* name, int reg = 0) {
    const VisDrawConstant_t* c = d ? d->FindConstant(name) : nullptr;
    if (!c || (size_t)(reg * 4 + 4) > c->m_Values.size()) return {};
    return std::vector<float>(c->m_Values.begin() + reg * 4, c->m_Values.begin() + reg * 4 + 4);
  }
  static std::string FrozenName(VisBaseEntity_cl* e) { return std::string("meshbuffer_") + e->GetMesh()->GetFilename() + "_ObjectMotionBlur"; }
  // Turns the entity's top bone and moves it on a frame.
  static void Pose(VisBaseEntity_cl* e, float degrees) {
    hkvQuat q;
    q.setFromAxisAndAngle(hkvVec3(0, 0, 1), degrees);
    e->GetAnimConfig()->GetFinalResult()->SetCustomBoneRotation(0, q, 0);
    e->GetAnimConfig()->Update(0.0f);
  }
  // The composite's samplers: the scene, the pre-pass texture and (with depth) the node's texture 3.
  void ExpectCompositeSamplers(const VisDrawRecord_t* d, const char* prePassTexture, bool depth) {
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m_sKind, "quad");
    EXPECT_EQ(d->GetSampler(0).m_pTexture, frs->GetRendererNodeTexture(0));
    EXPECT_EQ(d->GetSampler(1).m_sName, prePassTexture);
    if (depth) { EXPECT_EQ(d->GetSampler(2).m_pTexture, frs->GetRendererNodeTexture(3)); }
  }
};
}  // namespace

// Movement

TEST_F(DrawnEntityFixture, MovementDrawsEveryCopyOfEveryEntityAndCompositesThem) {
  VMovementManager m;
  m.CreatePostProcess(frs);
  const VTestHandle<VisBaseEntity_cl> a = MakeSkinnedEntity(hkvVec3(0, 0, 0));
  const VTestHandle<VisBaseEntity_cl> b = MakeSkinnedEntity(hkvVec3(500, 0, 0));
  CharacterFlags::Declare(a);
  m.AddMover(a, Entities{a}, 1.0f, 0.1f, 0.25f, VColorRef(10, 20, 30, 255));
  EXPECT_TRUE(m.AddEntity(b, 1.0f, 0.1f, 0.25f, VColorRef(200, 100, 50, 255)));
  ASSERT_TRUE(m.GetPostProcess()->IsActive());
  Frame(0.05f);
  QV_SKIP_IF_TAKEN(a, b);
  auto draws = Draws("Movement");
  ASSERT_EQ(draws.size(), 2u);
  float nearClip = 0, farClip = 0;
  frs->GetReferenceContext()->GetClipPlanes(nearClip, farClip);
  const hkvVec3 dir = VisCamera_cl::GetMainCamera()->GetDirection();
  for (const VisDrawRecord_t* d : draws) {
    EXPECT_EQ(d->m_sKind, "mesh");
    EXPECT_EQ(d->m_sContext, "VPostProcessMovementRenderLoopContext");
    EXPECT_EQ(d->m_sObject, FrozenName(a));
    EXPECT_EQ(d->m_iVertexCount, a->GetMesh()->GetMeshBuffer()->GetVertexCount());
    EXPECT_EQ(d->m_iPrimitiveCount, a->GetMesh()->GetMeshBuffer()->GetPrimitiveCount());
    EXPECT_EQ(Reg(d, "RimColor"), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.0f}));
    EXPECT_EQ(Reg(d, "signal"), (std::vector<float>{2.0f, nearClip, farClip, 0.0f}));
  }
  // The two entities told apart by place and colour (its bytes reversed).
  EXPECT_EQ(draws[0]->m_fTranslation[0], 0.0f);
  EXPECT_EQ(draws[1]->m_fTranslation[0], 500.0f);
  EXPECT_EQ(Reg(draws[0], "DiffuseLight"), (std::vector<float>{30 / 255.0f, 20 / 255.0f, 10 / 255.0f, 0.0f}));
  EXPECT_EQ(Reg(draws[1], "DiffuseLight"), (std::vector<float>{50 / 255.0f, 100 / 255.0f, 200 / 255.0f, 0.0f}));
  EXPECT_EQ(Reg(draws[1], "fake_eyepos"), (std::vector<float>{500 - 1000 * dir.x, -1000 * dir.y, -1000 * dir.z, 0.0f}));
  EXPECT_EQ(Reg(draws[1], "fake_lightpos"), (std::vector<float>{500 + 1000 * dir.x, 1000 * dir.y, 1000 * dir.z, 0.0f}));
  auto composite = Draws("PostProcessMovement");
  ASSERT_EQ(composite.size(), 1u);
  EXPECT_EQ(composite[0]->m_sContext, "VPostProcessMovementContext");
  ExpectCompositeSamplers(composite[0], "MovementTexture", true);
  EXPECT_TRUE(composite[0]->m_Constants.empty());

  // A tick past the interval takes a second copy of each; the older one has aged.
  m.Tick(0.1f);
  Frame(0.1f);
  draws = Draws("Movement");
  ASSERT_EQ(draws.size(), 4u);
  EXPECT_NEAR(Reg(draws[0], "signal")[3], 0.1f / 0.25f, 1e-6f);
  EXPECT_EQ(Reg(draws[1], "signal")[3], 0.0f);
  // Copies whose lifetime has passed go; the record goes after its duration, its flag cleared.
  m.Tick(0.2f);
  Frame(0.2f);
  QV_SKIP_IF_TAKEN(a);
  // The first copy ran out; the second lives on beside the one this tick took.
  ASSERT_NE(m.Find(a), nullptr);
  ASSERT_EQ(m.Find(a)->GetCopies().size(), 2u);
  EXPECT_NEAR(m.Find(a)->GetCopies()[0]->m_fElapsed, 0.2f, 1e-6f);
  EXPECT_EQ(Draws("Movement").size(), 4u);
  for (int i = 0; i < 10 && m.GetRecordCount() > 0; ++i) m.Tick(0.2f);
  EXPECT_EQ(m.GetRecordCount(), 0);
  EXPECT_EQ(CharacterFlags::Get(a, POSTEFFECT_MOVEMENT), 0);
  EXPECT_FALSE(m.GetPostProcess()->IsActive());
  Frame(0.05f);
  EXPECT_TRUE(Draws("Movement").empty());
  EXPECT_TRUE(Draws("PostProcessMovement").empty());
}

TEST_F(DrawnEntityFixture, AMovementCopyKeepsThePoseAndPlaceItWasTakenIn) {
  VMovementManager m;
  m.CreatePostProcess(frs);
  VisBaseEntity_cl* a = MakeSkinnedEntity(hkvVec3(0, 0, 0));
  ASSERT_TRUE(m.AddEntity(a, 10.0f, 1.0f, 5.0f, VColorRef(255, 255, 255, 255)));
  VMovementObject* o = m.Find(a);
  ASSERT_EQ(o->GetCopies().size(), 1u);
  VisMeshBuffer_cl* first = o->GetCopies()[0]->m_spMeshBuffer;
  ASSERT_EQ(first->GetVertexCount(), a->GetMesh()->GetMeshBuffer()->GetVertexCount());
  EXPECT_EQ(first->GetIndexSource(), a->GetMesh()->GetMeshBuffer());
  const hkvVec3 before = first->GetVertexPosition(40);
  Pose(a, 90.0f);
  a->SetPosition(hkvVec3(300, 0, 0));
  // Restarting takes a copy at once and keeps the older one.
  EXPECT_FALSE(m.AddEntity(a, 10.0f, 1.0f, 5.0f, VColorRef(255, 255, 255, 255)));
  ASSERT_EQ(o->GetCopies().size(), 2u);
  VisMeshBuffer_cl* second = o->GetCopies()[1]->m_spMeshBuffer;
  EXPECT_EQ(first->GetVertexPosition(40).x, before.x);
  EXPECT_EQ(first->GetVertexPosition(40).y, before.y);
  EXPECT_NE(second->GetVertexPosition(40).y, before.y);
  EXPECT_EQ(o->GetCopies()[0]->m_mWorld.getTranslation().x, 0.0f);
  EXPECT_EQ(o->GetCopies()[1]->m_mWorld.getTranslation().x, 300.0f);
  // The copied normals are the skinned ones.
  int stride = 0;
  const float* n = VShaderMeshBufferManager_cl::GetInstance().GetDestVertexNormal(a->GetAnimConfig(), stride);
  ASSERT_NE(n, nullptr);
  const float* n40 = reinterpret_cast<const float*>(reinterpret_cast<const char*>(n) + 40 * stride);
  EXPECT_EQ(second->GetVertexNormal(40).x, n40[0]);
  EXPECT_EQ(second->GetVertexNormal(40).y, n40[1]);
  // An entity without skinning result gives no record.
  VisBaseEntity_cl* bare = MakeSkinnedEntity();
  bare->GetAnimConfig()->SetVertexAnimResult(nullptr);
  EXPECT_FALSE(m.AddEntity(bare, 1.0f, 0.1f, 0.2f, VColorRef(1, 2, 3, 4)));
  EXPECT_EQ(m.Find(bare), nullptr);
  m.RemoveAll();
}

// Motion blur

TEST_F(DrawnEntityFixture, MotionBlurDrawsEachVelocityMeshWithItsSampleAndBlursTheScene) {
  VMotionBlurManager m;
  m.CreatePostProcess(frs);
  const VTestHandle<VisBaseEntity_cl> a = MakeSkinnedEntity(hkvVec3(0, 0, 0));
  const VTestHandle<VisBaseEntity_cl> b = MakeSkinnedEntity(hkvVec3(200, 0, 0));
  CharacterFlags::Declare(a);
  m.AddMover(a, "Blurred", Entities{a, b}, 1.0f, 2.0f);
  ASSERT_NE(m.Find(b), nullptr);
  m.Find(b)->m_bStill = true;
  Frame(0.05f);
  QV_SKIP_IF_TAKEN(a, b);
  auto draws = Draws("MotionBlurVelocity");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0]->m_sContext, "VMotionBlurRenderLoopContext");
  EXPECT_EQ(draws[0]->m_sObject, FrozenName(a));
  EXPECT_EQ(draws[0]->m_fTranslation[0], 0.0f);
  EXPECT_EQ(draws[1]->m_fTranslation[0], 200.0f);
  EXPECT_EQ(Reg(draws[0], "fBaseDot"), (std::vector<float>{0.6f, 0.6f, 0.6f, 0.6f}));
  EXPECT_EQ(Reg(draws[1], "fBaseDot"), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(Reg(draws[0], "fVelocity"), (std::vector<float>{2.0f, 0, 0, 0}));
  // The first draw compares with the identity (nothing sampled yet), four rows.
  EXPECT_EQ(Reg(draws[0], "matBeforeModelViewProj", 0), (std::vector<float>{1, 0, 0, 0}));
  EXPECT_EQ(Reg(draws[0], "matBeforeModelViewProj", 3), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(Reg(draws[0], "matBeforeModelView", 1), (std::vector<float>{0, 1, 0, 0}));
  // The first frame draws no smear: the sampled position is the current one (the mesh held:
  // the host's code in the frames below may let go of the record).
  ASSERT_NE(m.Find(a), nullptr);
  const VSmartPtr<VisMeshBuffer_cl> mesh = m.Find(a)->GetVelocityMesh();
  ASSERT_NE(mesh, nullptr);
  for (int i : {0, 7, 120}) {
    const hkvVec4 prev = mesh->GetVertexTexCoord4(i);
    EXPECT_EQ(prev.x, mesh->GetVertexPosition(i).x) << i;
    EXPECT_EQ(prev.y, mesh->GetVertexPosition(i).y) << i;
    EXPECT_EQ(prev.w, 1.0f);
  }
  auto composite = Draws("MotionBlurModulate");
  ASSERT_EQ(composite.size(), 1u);
  EXPECT_EQ(composite[0]->m_sContext, "VMotionBlurVelocityPostProcessContext");
  ExpectCompositeSamplers(composite[0], "MotionBlurRenderTexture", true);
  EXPECT_FLOAT_EQ(Reg(composite[0], "fBlurConst")[0], 0.1f / 0.05f * 0.75f);

  // The pose moves; within the interval the sample stays: the mesh smears from it.
  Pose(a, 45.0f);
  Frame(0.05f);
  QV_SKIP_IF_TAKEN(a);
  draws = Draws("MotionBlurVelocity");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_NE(Reg(draws[0], "matBeforeModelViewProj", 0), (std::vector<float>{1, 0, 0, 0}));
  bool smeared = false;
  for (int i = 0; i < mesh->GetVertexCount(); ++i) smeared |= mesh->GetVertexTexCoord4(i).y != mesh->GetVertexPosition(i).y;
  EXPECT_TRUE(smeared);
  // Past the interval a new sample catches up with the pose.
  Frame(0.1f);
  Frame(0.01f);
  for (int i = 0; i < mesh->GetVertexCount(); ++i) ASSERT_EQ(mesh->GetVertexTexCoord4(i).y, mesh->GetVertexPosition(i).y) << i;

  // A stopped timer blurs nothing; a sample interval of 0.05 halves the constant.
  Frame(0.0f);
  ASSERT_FALSE(Draws("MotionBlurModulate").empty());
  EXPECT_EQ(Reg(Draws("MotionBlurModulate")[0], "fBlurConst"), (std::vector<float>{0, 0, 0, 0}));
  bool ok = false;
  VExecuteScriptAction("MotionBlurTime", VArgList({"0.05"}), &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(ObjectMotionBlur::ms_fSampleInterval, 0.05f);
  Frame(0.05f);
  ASSERT_FALSE(Draws("MotionBlurModulate").empty());
  EXPECT_FLOAT_EQ(Reg(Draws("MotionBlurModulate")[0], "fBlurConst")[0], 0.75f);
  EXPECT_EQ(VMotionBlurPostProcess::BlurConstant(0.0f, 0.75f), 0.0f);
  EXPECT_EQ(VMotionBlurPostProcess::BlurConstant(-1.0f, 0.75f), 0.0f);
  QV_SKIP_IF_TAKEN(a);
  m.RemoveMover(a, Entities{});
  EXPECT_EQ(CharacterFlags::Get(a, POSTEFFECT_MOTIONBLUR), 0);
}

TEST_F(DrawnEntityFixture, MotionBlurSamplesFollowAVertexCountThatGrows) {
  VMotionBlurManager m;
  m.CreatePostProcess(frs);
  const VTestHandle<VisBaseEntity_cl> a = MakeSkinnedEntity();
  m.AddMover(a, "Growing", Entities{a}, 0.0f, 1.0f);
  Frame(0.2f);
  QV_SKIP_IF_TAKEN(a);
  // Found again after each frame: the host's code in a frame may let go of the record.
  const auto record = [&m, &a] { return m.Find(a); };
  ASSERT_NE(record(), nullptr);
  ASSERT_EQ(record()->GetPreviousPositions().size(), 300u);
  // The model's geometry grows (a new buffer of 900 vertices): samples and mesh follow.
  VSmartPtr<VisMeshBuffer_cl> old = a->GetMesh()->GetMeshBuffer();
  VSmartPtr<VDynamicMesh> bigger = new VDynamicMesh("Bigger.model");
  ASSERT_TRUE(bigger->LoadFromText("<model><surface name='S'/><geometry vertices='900' triangles='10'/></model>"));
  a->GetMesh()->SetMeshBuffer(bigger->GetMeshBuffer());
  for (int i = 0; i < 3; ++i) Frame(0.2f);
  QV_SKIP_IF_TAKEN(a);
  ASSERT_NE(record(), nullptr);
  EXPECT_EQ(record()->GetPreviousPositions().size(), 900u);
  EXPECT_EQ(record()->GetVelocityMesh()->GetVertexCount(), 900);
  ASSERT_FALSE(Draws("MotionBlurVelocity").empty());
  EXPECT_EQ(Draws("MotionBlurVelocity")[0]->m_iVertexCount, 900);
  a->GetMesh()->SetMeshBuffer(old);
  Frame(0.2f);
  QV_SKIP_IF_TAKEN(a);
  ASSERT_NE(record(), nullptr);
  EXPECT_EQ(record()->GetPreviousPositions().size(), 300u);
}

TEST_F(DrawnEntityFixture, MotionBlurRecordsExpireAreRestartedAndEmptyAtUnloadAndDeInit) {
  VMotionBlurManager m;
  m.CreatePostProcess(frs);
  const VTestHandle<VisBaseEntity_cl> a = MakeSkinnedEntity();
  const VTestHandle<VisBaseEntity_cl> b = MakeSkinnedEntity(hkvVec3(100, 0, 0));
  CharacterFlags::Declare(a);
  m.AddMover(a, "A", Entities{a}, 0.3f, 1.0f);
  EXPECT_TRUE(m.AddEntity(b, 0.5f, 1.0f));
  m.Tick(0.2f);
  EXPECT_FALSE(m.AddEntity(a, 0.5f, 3.0f));  // restarted with the new duration and velocity
  m.Tick(0.2f);
  Frame(0.05f);
  ASSERT_EQ(Draws("MotionBlurVelocity").size(), 2u);
  EXPECT_EQ(Reg(Draws("MotionBlurVelocity")[0], "fVelocity")[0], 3.0f);
  m.Tick(0.2f);  // b has run its 0.5 s
  Frame(0.05f);
  ASSERT_EQ(Draws("MotionBlurVelocity").size(), 1u);
  m.Tick(0.2f);
  EXPECT_EQ(m.GetRecordCount(), 0);
  EXPECT_EQ(CharacterFlags::Get(a, POSTEFFECT_MOTIONBLUR), 0);
  Frame(0.05f);
  EXPECT_TRUE(Draws("MotionBlurModulate").empty());
  QV_SKIP_IF_TAKEN(a, b);
  // Scene unload empties the records; world de-initialisation also takes the post-processor away.
  m.AddMover(a, "A", Entities{a, b}, 0.0f, 1.0f);
  TriggerEngine(Vision::Callbacks.OnBeforeSceneLoaded);
  EXPECT_EQ(m.GetRecordCount(), 0);
  m.AddMover(a, "A", Entities{a}, 0.0f, 1.0f);
  Frame(0.05f);
  EXPECT_EQ(Draws("MotionBlurVelocity").size(), 1u);
  TriggerEngine(Vision::Callbacks.OnWorldDeInit);
  EXPECT_EQ(m.GetRecordCount(), 0);
  EXPECT_EQ(m.GetPostProcess(), nullptr);
  EXPECT_EQ(CountOnNode(V_RUNTIME_CLASS(VMotionBlurPostProcess)), 0);
  EXPECT_EQ(ContextsNamed("VMotionBlurRenderLoopContext"), 0);
  Frame(0.05f);
  EXPECT_TRUE(Draws("MotionBlurVelocity").empty());
}

// Boss death

TEST_F(DrawnEntityFixture, BossDeathDrawsItsEntitiesWithTheirOwnShadersAndItsParticles) {
  VBossDeathDirectionManager m;
  ASSERT_TRUE(m.Show(frs));
  VTestHandle<VisBaseEntity_cl> boss = MakeSkinnedEntity();
  const VTestHandle<VisBaseEntity_cl> plain = MakeSkinnedEntity();  // no shader set of its own: nothing drawn
  CharacterFlags::Declare(boss);
  VTechniqueConfig cfg;
  VCompiledTechniquePtr cel =
      Vision::Shaders.CreateTechnique("MovementEffect", nullptr, &cfg, 0, Vision::Shaders.LoadShaderLibrary("shaders\\GameSystem.ShaderLib", 1));
  ASSERT_NE(cel, nullptr);
  VisShaderSetPtr set = VisShaderSet_cl::BuildForDynamicMesh(boss->GetMesh(), cel);
  set->SetLightingMask(1);
  boss->SetShaderSet(set);
  boss->GetMesh()->SetLightGridInfo(true);
  m.AddMover(boss, Entities{boss, plain});
  VTestHandle<VisParticleEffect_cl> effect = MakeRingEffect();
  ASSERT_NE(effect, nullptr);
  m.AddObject(effect);
  Frame(0.05f);
  QV_SKIP_IF_TAKEN(boss, effect);
  const VisFrameRecord_cl& last = Vision::Renderer.GetLastFrameRecord();
  auto entityDraws = last.GetDrawsInContext("BossDeathDirectionContext");
  ASSERT_EQ(entityDraws.size(), (size_t)boss->GetMesh()->GetSurfaceCount());
  for (size_t i = 0; i < entityDraws.size(); ++i) {
    EXPECT_EQ(entityDraws[i]->m_sKind, "entity");
    EXPECT_EQ(entityDraws[i]->m_iSurface, (int)i);
  }
  EXPECT_EQ(last.Count("lightgrid"), 1);
  // The particle groups drawn with their own techniques, in one call with the usual filter.
  EXPECT_EQ(last.Count("particlesystems"), 1);
  EXPECT_EQ(last.Count("particles"), effect->GetParticleGroupCount());
  auto composite = Draws("BossDeathScreen");
  ASSERT_EQ(composite.size(), 1u);
  EXPECT_EQ(composite[0]->m_sContext, "VBossDeathPostProcessContext");
  ExpectCompositeSamplers(composite[0], "BossDeathRenderTexture", false);
  // Hidden: neither the pre-pass nor the composite draws, and the lists are empty.
  m.Hide();
  Frame(0.05f);
  QV_SKIP_IF_TAKEN(boss, effect);
  EXPECT_TRUE(Vision::Renderer.GetLastFrameRecord().GetDrawsInContext("BossDeathDirectionContext").empty());
  EXPECT_TRUE(Draws("BossDeathScreen").empty());
  // Shown again: the composite runs with an empty pre-pass.
  ASSERT_TRUE(m.Show(frs));
  Frame(0.05f);
  QV_SKIP_IF_TAKEN(boss, effect);
  EXPECT_EQ(Draws("BossDeathScreen").size(), 1u);
  EXPECT_TRUE(Vision::Renderer.GetLastFrameRecord().GetDrawsInContext("BossDeathDirectionContext").empty());
  effect->DisposeObject();
  boss->GetMesh()->SetLightGridInfo(false);
}

// The post-processor and its manager

TEST_F(DrawnEntityFixture, APostProcessorHeldPastItsManagerReachesItNoMore) {
  VSmartPtr<VMotionBlurPostProcess> held;
  VisRenderContextPtr prePass;
  {
    VMotionBlurManager m;
    m.CreatePostProcess(frs);
    held = m.GetPostProcess();
    prePass = held->GetPrePassContext();
    m.AddMover(MakeSkinnedEntity(), "Held", Entities{}, 0.0f, 1.0f);
    EXPECT_EQ(held->GetManagerBase(), &m);
  }
  // The manager went first: the post-processor and the loop it had know no manager.
  EXPECT_EQ(held->GetManagerBase(), nullptr);
  EXPECT_EQ(CountOnNode(V_RUNTIME_CLASS(VMotionBlurPostProcess)), 0);
  EXPECT_EQ(prePass->GetRenderLoop(), nullptr);
  Vision::Renderer.GetFrameRecord().Clear();
  held->Execute();
  EXPECT_TRUE(Vision::Renderer.GetFrameRecord().GetDraws().empty());
  // A world de-initialisation detaches the same way while someone holds the post-processor.
  VMovementManager movement;
  movement.CreatePostProcess(frs);
  VSmartPtr<VMovementPostProcess> kept = movement.GetPostProcess();
  TriggerEngine(Vision::Callbacks.OnWorldDeInit);
  EXPECT_EQ(kept->GetManagerBase(), nullptr);
  kept->Execute();
}

TEST_F(DrawnEntityFixture, CreatePostProcessAnswersWhetherItMadeOne) {
  VMotionBlurManager blur;
  EXPECT_TRUE(blur.CreatePostProcess(frs));
  EXPECT_FALSE(blur.CreatePostProcess(frs));
  VMovementManager movement;
  EXPECT_FALSE(movement.CreatePostProcess(frs));
  EXPECT_NE(movement.GetPostProcess(), nullptr);
  EXPECT_FALSE(movement.CreatePostProcess(frs));
  // Enable and Disable switch both contexts; motion blur's also the active switch.
  blur.GetPostProcess()->Enable();
  EXPECT_TRUE(blur.GetPostProcess()->IsActive());
  EXPECT_TRUE(blur.GetPostProcess()->GetPrePassContext()->GetRenderingEnabled());
  blur.GetPostProcess()->Disable();
  EXPECT_FALSE(blur.GetPostProcess()->IsActive());
  EXPECT_FALSE(blur.GetPostProcess()->GetPrePassContext()->GetRenderingEnabled());
  EXPECT_FALSE(blur.GetPostProcess()->GetTargetContext()->GetRenderingEnabled());
}

TEST_F(DrawnEntityFixture, AScreenWithoutSizeLeavesTheEffectsUninitialised) {
  // A renderer started on a screen of no size.
  Vision::Renderer.SetRendererNode(0, nullptr);
  Vision::Video.Initialize(0, 0);
  frs = new VForwardRenderingSystem();
  frs->InitializeRenderer();
  Vision::Renderer.SetRendererNode(0, frs);
  int w = -1, h = -1;
  frs->GetReferenceContext()->GetSize(w, h);
  ASSERT_EQ(w * h, 0);
  VMotionBlurManager blur;
  blur.CreatePostProcess(frs);
  VBossDeathDirectionManager boss;
  boss.Show(frs);
  for (VEntityEffectPostProcessBase* pp : {static_cast<VEntityEffectPostProcessBase*>(blur.GetPostProcess()),
                                           static_cast<VEntityEffectPostProcessBase*>(boss.GetPostProcess())}) {
    ASSERT_NE(pp, nullptr);
    EXPECT_FALSE(pp->IsInitialized());
    EXPECT_EQ(pp->GetPrePassContext(), nullptr);
  }
  blur.AddMover(MakeSkinnedEntity(), "None", Entities{}, 0.0f, 1.0f);
  Frame(0.05f);
  EXPECT_TRUE(Draws("MotionBlurModulate").empty());
}

// Cached skinned vertices

TEST_F(DrawnEntityFixture, TheSkinnedVertexCacheRefreshesOncePerFrameStamp) {
  VShaderMeshBufferManager_cl& cache = VShaderMeshBufferManager_cl::GetInstance();
  VisBaseEntity_cl* a = MakeSkinnedEntity();
  VisAnimConfig_cl* config = a->GetAnimConfig();
  ASSERT_EQ(config->GetFrameStamp(), 0);
  EXPECT_EQ(cache.Find(config), nullptr);
  // A new buffer whose config's stamp is 0 still answers the arrays on its first use.
  int stride = 0;
  const float* p = cache.GetDestVertexPosition(config, stride);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(stride, 24);
  VShaderMeshBuffer_cl* buffer = cache.Find(config);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(cache.GetCount(), 1);
  EXPECT_EQ(buffer->GetRefreshCount(), 1);
  const int skins = config->GetVertexAnimResult()->GetSkinCount();
  // The same stamp: the cached result, no skinning.
  EXPECT_EQ(cache.GetDestVertexNormal(config, stride), p + 3);
  EXPECT_EQ(cache.GetBuffer(config), config->GetVertexAnimResult());
  EXPECT_EQ(buffer->GetRefreshCount(), 1);
  EXPECT_EQ(config->GetVertexAnimResult()->GetSkinCount(), skins);
  // A new frame: refreshed once however often it is asked.
  config->Update(0.1f);
  cache.GetDestVertexPosition(config, stride);
  cache.GetDestVertexNormal(config, stride);
  EXPECT_EQ(buffer->GetRefreshCount(), 2);
  EXPECT_EQ(buffer->GetFrameStamp(), 1);
  EXPECT_EQ(config->GetVertexAnimResult()->GetSkinCount(), skins + 1);
  cache.Remove(config);
  EXPECT_EQ(cache.Find(config), nullptr);
  EXPECT_EQ(cache.GetCount(), 0);
  // Without a result there is nothing to read.
  config->SetVertexAnimResult(nullptr);
  EXPECT_EQ(cache.GetDestVertexPosition(config, stride), nullptr);
  EXPECT_EQ(cache.GetDestVertexPosition(nullptr, stride), nullptr);
  cache.RemoveAll();
}

// Kept surfaces

TEST_F(DrawnEntityFixture, KeptSurfacesSaveOnceAndShareTheFirstParameterTextOfAnEffect) {
  VKeepSurfaces& keep = *VKeepSurfaces::GetInstance();
  VisSurfacePtr a = new VisSurface_cl("A"), b = new VisSurface_cl("B"), none = new VisSurface_cl("None");
  a->SetEffect(new VCompiledEffect("Cel", "Rim=1", 4), nullptr);
  a->SetDepthWrite(0);
  a->SetTransparency(2);
  b->SetEffectName("Cel");
  b->SetParamText("Rim=2");
  keep.Set(a);
  keep.Set(a);
  keep.Set(b);
  keep.Set(none);
  EXPECT_EQ(keep.GetCount(), 2);
  EXPECT_EQ(LogCount("Function Call(VKeepSurfaces::Set) : Alloc VSurfaceInfo("), 2);
  EXPECT_EQ(keep.Get(none), nullptr);
  ASSERT_NE(keep.Get(b), nullptr);
  EXPECT_STREQ(keep.Get(b)->m_sEffectParams.AsChar(), "Rim=1");
  EXPECT_EQ(keep.Get(a)->m_iEffectFlags, 4);
  EXPECT_EQ(keep.Get(a)->m_iDepthWrite, 0);
  EXPECT_EQ(keep.Get(a)->m_iTransparency, 2);
  EXPECT_EQ(keep.IsEffect("Cel"), keep.Get(a));
  EXPECT_EQ(keep.IsEffect("cel"), nullptr);
  keep.Remove(a);
  EXPECT_EQ(keep.Get(a), nullptr);
  EXPECT_TRUE(LogHas("Function Call(VKeepSurfaces::Remove) : De-Alloc VSurfaceInfo("));
  keep.Cleanup();
  EXPECT_EQ(keep.GetCount(), 0);
}

// The including-shader entity

TEST_F(DrawnEntityFixture, TheIncludingShaderEntityJoinsTheListItsShaderTypeNames) {
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  sm->Init();
  SystemOption::GetInstance()->SetMotionBlur(true);
  // A model with a glowing surface, which the fake HDR takes.
  VSmartPtr<VDynamicMesh> glow = new VDynamicMesh("Glow.model");
  ASSERT_TRUE(glow->LoadFromText("<model><surface name='S' effect='GlowToonEffect'/><geometry vertices='3' triangles='1'/></model>"));
  auto* e = static_cast<VIncludingShaderObject_cl*>(Vision::Game.CreateEntity("VIncludingShaderObject_cl", hkvVec3(), nullptr));
  ASSERT_NE(e, nullptr);
  e->SetMesh(glow);
  e->InitFunction();
  EXPECT_EQ(e->GetMesh()->GetRenderingFlag(), 1);
  VisVariable_cl* var = VIncludingShaderObject_cl::GetClassTypeId()->m_pVarList->Find("m_shaderType");
  ASSERT_NE(var, nullptr);
  EXPECT_STREQ(var->GetDisplayName(), "ShaderType");
  e->OnVariableValueChanged(var, "motionblur");
  EXPECT_EQ(e->GetShaderType(), VIncludingShaderObject_cl::SHADERTYPE_MOTIONBLUR);
  ASSERT_NE(sm->GetMotionBlurManager(), nullptr);
  ASSERT_NE(sm->GetMotionBlurManager()->Find(e), nullptr);
  EXPECT_EQ(sm->GetMotionBlurManager()->Find(e)->m_fVelocity, 0.5f);
  e->OnVariableValueChanged(var, "fakehdr");
  EXPECT_EQ(sm->GetMotionBlurManager()->Find(e), nullptr);
  ASSERT_NE(sm->GetFakeHDRManager(), nullptr);
  EXPECT_TRUE(sm->GetFakeHDRManager()->Contains(e));
  e->OnVariableValueChanged(var, "bossdepthdirection");
  EXPECT_FALSE(sm->GetFakeHDRManager()->Contains(e));
  // Another letter case: off every list, the type kept.
  e->OnVariableValueChanged(var, "FakeHDR");
  EXPECT_FALSE(sm->GetFakeHDRManager()->Contains(e));
  EXPECT_EQ(e->GetShaderType(), VIncludingShaderObject_cl::SHADERTYPE_BOSSDEPTHDIRECTION);
  e->OnVariableValueChanged(var, "fakehdr");
  VisVariable_cl* other = VisBaseEntity_cl::GetClassTypeId()->m_pVarList ? VisBaseEntity_cl::GetClassTypeId()->m_pVarList->Find("ObjectKey") : nullptr;
  if (other) e->OnVariableValueChanged(other, "none");
  EXPECT_TRUE(sm->GetFakeHDRManager()->Contains(e));
  sm->Destroy();
}
