// What the engine gives the objects that act in a scene: lights by name and kept by
// the game, static mesh sub-mesh surfaces of their own, held configs and the motion
// delta, vertex controls that pause and seek, the rotation delta, the visibility of
// the last frames, the deserialization callback, a context camera that follows an
// object, and editor variables set from creation properties.
#include <fstream>
#include <string>

#include "Base/VArchive.h"
#include "Base/VFileAccessManager.h"
#include "Support/TempDir.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisAnimManager_cl.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Animation/VisVertexAnimControl_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisContextCamera_cl.h"
#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/Renderer/VisRenderLoopHelper_cl.h"
#include "Vision/VisStaticMeshInstance_cl.h"
#include "VisionTestSupport.h"

namespace {
class SceneSupport : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    VFileAccessManager::GetInstance().AddDataRoot(m_Dir.Path().c_str(), true);
  }
  void TearDown() override {
    EngineTest::TearDown();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream out(m_Dir.File(name), std::ios::binary);
    out << text;
  }
  // Two sign instances ("A" and "B") of two sub-meshes each, every sub-mesh drawn by a
  // pass with the callback, listed for drawing in that order.
  void ListTwoSigns(int (*callback)(int, VisRenderItem_t*, VCompiledShaderPass*), VisStaticGeometryInstanceCollection_cl& list,
                    VWeakRef<VisStaticMeshInstance_cl> (&weak)[2]) const {
    Write("Sign.model",
          "<model><surface name=\"A\"/><surface name=\"B\"/><submesh surface=\"A\"><tri pos=\"0 0 0 1 0 0 0 1 0\"/>"
          "</submesh><submesh surface=\"B\"><tri pos=\"0 0 0 1 0 0 0 1 0\"/></submesh></model>");
    VCompiledTechniquePtr tech = new VCompiledTechnique("T");
    tech->AddShader(new VCompiledShaderPass("P"));
    tech->GetShader(0)->SetConstantsCallback(callback);
    int i = 0;
    for (const char* key : {"A", "B"}) {
      VisStaticMeshInstance_cl* m = VisStaticMeshInstance_cl::Create("Sign.model", hkvVec3(), key);
      ASSERT_EQ(m->GetSubmeshInstanceCount(), 2);
      weak[i++] = m;
      for (int s = 0; s < 2; ++s) {
        m->GetSubmeshInstance(s)->GetSurface()->SetEffect(nullptr, tech);
        list.AppendEntry(m->GetSubmeshInstance(s));
      }
    }
  }
  TempDir m_Dir;
};

// An entity that asks for the deserialization callback and counts what it is told.
class CallbackEntity : public VisBaseEntity_cl {
 public:
  bool WantsDeserializationCallback(const VSerializationContext& c) override {
    ++m_iAsked;
    m_iType = c.m_eType;
    return m_bWants;
  }
  void OnDeserializationCallback(const VSerializationContext& c) override { ++m_iTold; }
  bool m_bWants = true;
  int m_iAsked = 0, m_iTold = 0, m_iType = 0;
  V_DECLARE_SERIAL(CallbackEntity, )
};
V_IMPLEMENT_SERIAL(CallbackEntity, VisBaseEntity_cl, 0, nullptr)
// The entity is made by class name only; its archive reader is not called here.
[[maybe_unused]] VArchive& (*const kReadCallbackEntity)(VArchive&, CallbackEntity*&) = &operator>>;
}  // namespace

TEST_F(SceneSupport, LightsAreFoundByNameAndTheGamesGoWithTheScene) {
  VisLightSourcePtr own = new VisLightSource_cl(VIS_LIGHT_POINT);
  own->SetObjectKey("Lamp");
  VisLightSource_cl* kept = new VisLightSource_cl(VIS_LIGHT_POINT);
  kept->SetObjectKey("Torch");
  Vision::Game.AddLightSource(kept);
  Vision::Game.AddLightSource(kept);
  EXPECT_EQ(Vision::Game.GetLightSourceCount(), 1);
  EXPECT_EQ(Vision::Game.SearchLightSource("lamp"), own.GetPtr());
  EXPECT_EQ(Vision::Game.SearchLightSource("TORCH"), kept);
  EXPECT_EQ(Vision::Game.SearchLightSource("Sun"), nullptr);
  EXPECT_EQ(Vision::Game.SearchLightSource(nullptr), nullptr);
  EXPECT_EQ(kept->GetStatus(), 1);
  EXPECT_EQ(kept->GetAttachedObjectFlag(), 1);
  VWeakRef<VisLightSource_cl> weak = kept;
  Vision::UnloadScene();  // the game's lights go; the host's stays
  EXPECT_EQ(weak.Get(), nullptr);
  EXPECT_EQ(Vision::Game.GetLightSourceCount(), 0);
  EXPECT_EQ(Vision::Game.SearchLightSource("Torch"), nullptr);
  EXPECT_EQ(Vision::Game.SearchLightSource("Lamp"), own.GetPtr());
  own->DisposeObject();
  EXPECT_EQ(Vision::Game.SearchLightSource("Lamp"), nullptr);
}

namespace {
int g_iStaticDraws = 0;

// Draws the list: the callback runs at the first sub-mesh, and the rest of the list is
// passed over (each draw is of one pass of one instance).
void DrawTheSigns(VisStaticGeometryInstanceCollection_cl& list) {
  g_iStaticDraws = 0;
  Vision::Renderer.GetFrameRecord().Clear();
  Vision::RenderLoopHelper.RenderStaticGeometrySurfaceShaders(list, 1);
  EXPECT_EQ(g_iStaticDraws, 1);
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().Count("staticgeometry"), 1);
}

// Disposes of both sign instances while the first sub-mesh is drawn.
int DisposeTheSigns(int, VisRenderItem_t*, VCompiledShaderPass*) {
  ++g_iStaticDraws;
  for (const char* key : {"A", "B"})
    if (VisStaticMeshInstance_cl* m = Vision::Game.SearchStaticMeshInstance(key)) m->DisposeObject();
  return 0;
}
}  // namespace

// A pass's callback that disposes of the mesh instances being drawn (its own and one
// further down the list) ends their draws: nothing of them is read once freed.
TEST_F(SceneSupport, StaticSubmeshDrawsSurviveACallbackThatDisposesTheirInstances) {
  VisStaticGeometryInstanceCollection_cl list(0, 4);
  VWeakRef<VisStaticMeshInstance_cl> weak[2];
  ListTwoSigns(&DisposeTheSigns, list, weak);
  ASSERT_FALSE(HasFatalFailure());
  DrawTheSigns(list);
  EXPECT_EQ(weak[0].Get(), nullptr);  // freed once the list was drawn
  EXPECT_EQ(weak[1].Get(), nullptr);
}

namespace {
// Counts the sub-meshes of both sign instances anew while the first sub-mesh is drawn:
// the sub-mesh instances listed for drawing are replaced.
int RecountTheSigns(int, VisRenderItem_t*, VCompiledShaderPass*) {
  ++g_iStaticDraws;
  for (const char* key : {"A", "B"})
    if (VisStaticMeshInstance_cl* m = Vision::Game.SearchStaticMeshInstance(key)) m->SetSubmeshCount(2);
  return 0;
}
}  // namespace

// A pass's callback that counts the sub-meshes of the instances being drawn anew (their
// own and one further down the list) replaces the sub-mesh instances listed: those are
// passed over, and nothing of them is read once freed.
TEST_F(SceneSupport, StaticSubmeshDrawsSurviveACallbackThatReplacesTheSubmeshes) {
  VisStaticGeometryInstanceCollection_cl list(0, 4);
  VWeakRef<VisStaticMeshInstance_cl> weak[2];
  ListTwoSigns(&RecountTheSigns, list, weak);
  ASSERT_FALSE(HasFatalFailure());
  DrawTheSigns(list);
}

TEST_F(SceneSupport, StaticMeshInstancesHaveSurfacesOfTheirOwn) {
  Write("Old.dds", "x");
  Write("New.dds", "x");
  Write("Sign.model",
        "<model><surface name=\"A\" texture=\"Old.dds\"/><surface name=\"B\"/><submesh surface=\"A\"><tri pos=\"0 0 0 1 0 0 0 1 0\"/>"
        "</submesh><submesh surface=\"B\"><tri pos=\"0 0 0 1 0 0 0 1 0\"/></submesh></model>");
  VisStaticMeshInstance_cl* a = VisStaticMeshInstance_cl::Create("Sign.model", hkvVec3(), "A");
  VisStaticMeshInstance_cl* b = VisStaticMeshInstance_cl::Create("Sign.model", hkvVec3(), "B");
  ASSERT_EQ(a->GetSubmeshInstanceCount(), 2);
  EXPECT_EQ(a->GetSubmeshInstance(2), nullptr);
  EXPECT_STREQ(a->GetSubmeshInstance(0)->GetSurface()->GetName(), "A");
  EXPECT_STREQ(a->GetSubmeshInstance(0)->GetSurface()->GetBaseTexture()->GetFilename(), "Old.dds");
  EXPECT_EQ(a->GetSubmeshInstance(1)->GetSurface()->GetBaseTexture(), nullptr);
  a->GetSubmeshInstance(0)->GetSurface()->SetBaseTexture(Vision::TextureManager.Load2DTexture("New.dds"));
  EXPECT_STREQ(b->GetSubmeshInstance(0)->GetSurface()->GetBaseTexture()->GetFilename(), "Old.dds");
  // Other files (and missing ones) give no sub-meshes.
  EXPECT_EQ(VisStaticMeshInstance_cl::Create("Models\\Wall.vmesh", hkvVec3())->GetSubmeshInstanceCount(), 0);
  EXPECT_EQ(VisStaticMeshInstance_cl::Create("Gone.model", hkvVec3())->GetSubmeshInstanceCount(), 0);
  EXPECT_TRUE(Vision::Error.GetWarnings().empty());
}

// A held config stands still; the motion-delta flag passes the skeletal track on.
TEST_F(SceneSupport, HeldConfigsAndTheMotionDelta) {
  Write("Walker.model", "<model><skeleton><bone name=\"Root\"/></skeleton><surface name=\"S\"/><sequenceset file=\"Walker.anim\"/></model>");
  Write("Walker.anim",
        "<sequenceset><sequence name=\"Walk\" length=\"1\"><motiondelta time=\"0.5\" offset=\"4 0 0\"/>"
        "<motiondelta time=\"1\" offset=\"6 0 0\"/></sequence></sequenceset>");
  VTestHandle<VisBaseEntity_cl> e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), "Walker.model");
  ASSERT_TRUE(e->GetMesh());
  VisAnimFinalSkeletalResult_cl* result = nullptr;
  VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateSkeletalConfig(e->GetMesh(), &result);
  VSmartPtr<VisSkeletalAnimControl_cl> control = new VisSkeletalAnimControl_cl(e->GetMesh()->GetSkeleton(), VANIMCTRL_LOOP);
  control->SetAnimSequence(static_cast<VisSkeletalAnimSequence_cl*>(e->GetMesh()->GetSequenceSet(0)->GetSequence("Walk")));
  control->Play(true);
  result->SetSkeletalAnimInput(control);
  e->SetAnimConfig(config);
  config->SetHold(true);
  Vision::RunFrame(0.5f);
  QV_SKIP_IF_TAKEN(e);
  EXPECT_FLOAT_EQ(control->GetCurrentSequenceTime(), 0.0f);
  config->SetHold(false);
  Vision::RunFrame(0.5f);
  QV_SKIP_IF_TAKEN(e);
  EXPECT_TRUE(e->GetMotionDeltaAnim().isZero());  // without the flag nothing is passed on
  config->SetFlags(VIS_ANIMCONFIG_MOTIONDELTA);
  Vision::RunFrame(0.5f);  // 0.5 to 1.0
  QV_SKIP_IF_TAKEN(e);
  EXPECT_TRUE(e->GetMotionDeltaAnim().isEqual(hkvVec3(6, 0, 0), 1e-5f));
  Vision::RunFrame(0.75f);  // the wrap: 1.0 to 0.75 passes the key at 0.5
  QV_SKIP_IF_TAKEN(e);
  EXPECT_TRUE(e->GetMotionDeltaAnim().isEqual(hkvVec3(10, 0, 0), 1e-5f));
  e->ResetMotionDelta();
  control->SetPause(true);
  Vision::RunFrame(0.5f);
  QV_SKIP_IF_TAKEN(e);
  EXPECT_TRUE(e->GetMotionDeltaAnim().isZero());
  config->SetSkinningMode(VIS_SKINNINGMODE_HARDWARE, -1);
  EXPECT_EQ(config->GetSkinningBoneSet(), -1);
  Vision::Animations.SetInstantiating(true);
  EXPECT_TRUE(Vision::Animations.IsInstantiating());
  Vision::Animations.SetInstantiating(false);
}

TEST_F(SceneSupport, VertexControlsPauseSeekAndKeepTheirListenersWeakly) {
  VSmartPtr<VisAnimSequence_cl> seq = new VisAnimSequence_cl(VIS_MODELANIM_VERTEX);
  seq->SetLength(2.0f);
  VisVertexAnimControlPtr c = new VisVertexAnimControl_cl(0);
  c->SetAnimSequence(seq);
  c->Play();
  c->Update(0.5f);
  c->SetPause(true);
  c->Update(0.5f);
  EXPECT_FLOAT_EQ(c->GetCurrentSequenceTime(), 0.5f);
  c->Play(false);
  EXPECT_FALSE(c->IsPaused());
  c->Update(0.5f);
  EXPECT_FLOAT_EQ(c->GetCurrentSequenceTime(), 1.0f);
  c->SetCurrentSequenceTime(5.0f);
  EXPECT_FLOAT_EQ(c->GetCurrentSequenceTime(), 2.0f);
  c->SetCurrentSequenceTime(-1.0f);
  EXPECT_FLOAT_EQ(c->GetCurrentSequenceTime(), 0.0f);
  c->Play(true);
  EXPECT_FLOAT_EQ(c->GetCurrentSequenceTime(), 0.0f);
  TestEntity* listener = Create();
  c->AddEventListener(listener);
  c->AddEventListener(listener);
  EXPECT_EQ(c->GetEventListenerCount(), 1);
  listener->Remove();
  Vision::RunFrame(0.0f);
  EXPECT_EQ(c->GetEventListenerCount(), 0);
}

TEST_F(SceneSupport, VisibilityOfTheLastFramesAndTheRotationDelta) {
  VTestHandle<TestEntity> e = Create();
  EXPECT_FALSE(e->WasVisibleInAnyLastFrame());  // no frame yet since it came
  Vision::RunFrame(0.1f);
  QV_SKIP_IF_TAKEN(e);
  EXPECT_TRUE(e->WasVisibleInAnyLastFrame());
  e->SetVisibleBitmask(0);
  EXPECT_FALSE(e->WasVisibleInAnyLastFrame());
  e->SetAlwaysInForeGround(true);
  EXPECT_TRUE(e->IsAlwaysInForeGround());
  e->IncRotationDelta(hkvVec3(10, 0, 0));
  e->IncRotationDelta(hkvVec3(5, 1, 0));
  EXPECT_EQ(e->GetRotationDelta(), hkvVec3(15, 1, 0));
  e->ResetRotationDelta();
  EXPECT_TRUE(e->GetRotationDelta().isZero());
}

TEST_F(SceneSupport, TheDeserializationCallbackAfterTheEntityEnteredTheGame) {
  CallbackEntity e;
  VArchive out;
  out.OpenForWriting();
  out.WriteObject(&e);
  VArchive in;
  in.OpenForReading(out.GetBuffer().data(), out.GetBuffer().size());
  CallbackEntity* read = vdynamic_cast<CallbackEntity>(Vision::Game.LoadEntity(in));
  ASSERT_TRUE(read);
  EXPECT_TRUE(Vision::Game.IsEntityInGame(read));
  EXPECT_EQ(read->m_iAsked, 1);
  EXPECT_EQ(read->m_iType, (int)VSerializationContext::VSERIALIZATION_ARCHIVE);
  EXPECT_EQ(read->m_iTold, 1);
  auto* made = static_cast<CallbackEntity*>(Vision::Game.CreateEntity("CallbackEntity", hkvVec3()));
  EXPECT_EQ(made->m_iAsked, 0);  // only what is read from an archive is asked
}

TEST_F(SceneSupport, AContextCameraFollowsTheObjectItIsAttachedTo) {
  VSmartPtr<VisContextCamera_cl> camera = new VisContextCamera_cl();
  camera->SetPosition(hkvVec3(1, 1, 1));
  TestEntity* e = Create();
  e->SetPosition(hkvVec3(100, 0, 0));
  e->SetOrientation(90, 0, 0);
  camera->AttachToEntity(e, hkvVec3(10, 0, 0));
  EXPECT_EQ(camera->GetAttachedEntity(), e);
  EXPECT_TRUE(camera->GetPosition().isEqual(hkvVec3(100, 10, 0), 1e-4f));
  EXPECT_TRUE(camera->GetDirection().isEqual(hkvVec3(0, 1, 0), 1e-4f));
  e->SetPosition(hkvVec3(200, 0, 0));
  EXPECT_TRUE(camera->GetPosition().isEqual(hkvVec3(200, 10, 0), 1e-4f));
  e->Remove();
  Vision::RunFrame(0.0f);
  EXPECT_EQ(camera->GetAttachedEntity(), nullptr);
  EXPECT_TRUE(camera->GetPosition().isEqual(hkvVec3(200, 10, 0), 1e-4f));  // the last placement stays
  camera->ReComputeVisibility();
  EXPECT_EQ(camera->GetVisibilityRequestCount(), 1);
}
