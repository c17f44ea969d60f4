#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Base/VArchive.h"
#include "Base/VFileAccessManager.h"
#include "Characters/CMover.h"
#include "Components/TraceRender/VCharacterTraceRenderComponent.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Support/EngineOnTestData.h"
#include "Support/RendererTestSupport.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Renderer/VisMeshBuffer_cl.h"
#include "Vision/Renderer/VisShaderProvider_cl.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Support/TestHandle.h"
#include "Vision/Vision.h"
#include "Support/DebugLogLevel.h"

namespace {
struct TraceFixture : EngineOnTestData {
  DebugLogLevelScope m_LogLevel;
  void SetUp() override {
    EngineOnTestData::SetUp();
    VFileAccessManager::GetInstance().AddDataRoot(SampleDataPath("").c_str(), false);
    m_LogLevel.Set(2);
  }
  VisBaseEntity_cl* Gate() { return Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), "look\\Gate.model"); }
  static int Alive(const VCharacterTraceRenderComponent* c) {
    int n = 0;
    for (int i = 0; i < c->GetTraceCount(); ++i) n += c->GetTrace(i).m_fLife > 0.0f ? 1 : 0;
    return n;
  }
  static VCharacterTraceRenderComponent* Trace(float spawn, float speed, int mode) {
    return new VCharacterTraceRenderComponent(spawn, speed, VColorRef(255, 185, 104, 255), mode, 0);
  }
};
}  // namespace

// int(1 / (speed x spawn) + 1), kept within 1..64 whatever the times.
TEST(TraceRenderCount, SlotCount) {
  struct Case {
    float spawn, speed;
    int count;
  } cases[] = {{0.15f, 1.5f, 5},  {0.1f, 3.0f, 4},  {0.0f, 1.5f, 64},  {0.1f, 0.0f, 64},  {-1.0f, 1.0f, 1},   {0.1f, -3.0f, 1},
               {NAN, 1.0f, 1},     {1e-6f, 1e-6f, 64}, {10.0f, 10.0f, 1}, {INFINITY, 1.0f, 1}, {0.5f, 1.0f, 3}};
  for (const Case& k : cases)
    EXPECT_EQ(VCharacterTraceRenderComponent::TraceCountFor(k.spawn, k.speed), k.count) << k.spawn << " " << k.speed;
}

// A trace every spawn interval while the entity moves; a standing entity leaves none;
// with every slot alive no new trace comes until one has faded.
TEST_F(TraceFixture, SpawnIntervalAndMovement) {
  VTestHandle<VisBaseEntity_cl> e = Gate();
  VTestHandle<VCharacterTraceRenderComponent> c = Trace(0.1f, 3.0f, VCharacterTraceRenderComponent::MOVECHECK_POSITION);
  ASSERT_TRUE(e->AddComponent(c));
  ASSERT_EQ(c->GetTraceCount(), 4);
  ASSERT_NE(c->GetTechnique(), nullptr);
  // Not animated: every slot shows the mesh's own buffer.
  EXPECT_EQ(c->GetTrace(0).m_spMeshBuffer.GetPtr(), e->GetMesh()->GetMeshBuffer());
  const int expected[] = {0, 1, 1, 2, 2};  // moving every 0.06 s: a trace every second frame
  for (int f = 0; f < 5; ++f) {
    if (f > 0) e->IncPosition(hkvVec3(1, 0, 0));
    ASSERT_TRUE(Vision::RunFrame(0.06f));
    QV_SKIP_IF_TAKEN(e, c);
    EXPECT_EQ(Alive(c), expected[f]) << f;
  }
  EXPECT_EQ(c->GetTrace(0).m_Matrix.getTranslation(), hkvVec3(1, 0, 0));
  // Standing: no new traces, the others fade (3 per second: gone within 1/3 s).
  for (int f = 0; f < 6; ++f) ASSERT_TRUE(Vision::RunFrame(0.06f));
  QV_SKIP_IF_TAKEN(e, c);
  EXPECT_EQ(Alive(c), 0);
  // A slow fade fills every slot; then no new trace until one is free.
  c->m_fDeleteLifeSpeed = 0.1f;
  for (int f = 0; f < 12; ++f) {
    e->IncPosition(hkvVec3(1, 0, 0));
    ASSERT_TRUE(Vision::RunFrame(0.11f));
    QV_SKIP_IF_TAKEN(e, c);
  }
  EXPECT_EQ(Alive(c), 4);
  const hkvVec3 newest = c->GetTrace(3).m_Matrix.getTranslation();
  e->IncPosition(hkvVec3(1, 0, 0));
  ASSERT_TRUE(Vision::RunFrame(0.11f));
  QV_SKIP_IF_TAKEN(e, c);
  for (int i = 0; i < 4; ++i) EXPECT_NE(c->GetTrace(i).m_Matrix.getTranslation(), e->GetPosition());
  EXPECT_EQ(c->GetTrace(3).m_Matrix.getTranslation(), newest);
}

// What counts as movement: mode 0 none (traces while standing), mode 1 any change of
// the matrix (a turn too), mode 2 the position only.
TEST_F(TraceFixture, MovementModes) {
  struct Case {
    int mode;
    bool standing, turning;
  } cases[] = {{0, true, true}, {1, false, true}, {2, false, false}};
  for (const Case& k : cases) {
    VTestHandle<VisBaseEntity_cl> e = Gate();
    VTestHandle<VCharacterTraceRenderComponent> c = Trace(0.1f, 3.0f, k.mode);
    ASSERT_TRUE(e->AddComponent(c));
    ASSERT_TRUE(Vision::RunFrame(0.11f));
    QV_SKIP_IF_TAKEN(e, c);
    ASSERT_TRUE(Vision::RunFrame(0.11f));
    QV_SKIP_IF_TAKEN(e, c);
    EXPECT_EQ(Alive(c) > 0, k.standing) << k.mode;
    for (int f = 0; f < 5; ++f) ASSERT_TRUE(Vision::RunFrame(0.11f));  // let them fade
    QV_SKIP_IF_TAKEN(e, c);
    hkvMat3 turn;
    turn.setRotationMatrixZ(30.0f);
    e->SetRotationMatrix(turn);
    ASSERT_TRUE(Vision::RunFrame(0.11f));
    QV_SKIP_IF_TAKEN(e, c);
    EXPECT_EQ(Alive(c) > 0, k.turning) << k.mode;
    e->Remove();
    ASSERT_TRUE(Vision::RunFrame(0.0f));
  }
}

// Drawing: one recorded mesh per living trace with the trace colour (blue, green and
// red as the shader takes them) and a strength of at most 0.15.
TEST_F(TraceFixture, DrawingColourAndStrength) {
  MainRenderer renderer;
  VTestHandle<VisBaseEntity_cl> e = Gate();
  VTestHandle<VCharacterTraceRenderComponent> c = Trace(0.1f, 3.0f, VCharacterTraceRenderComponent::MOVECHECK_NONE);
  ASSERT_TRUE(e->AddComponent(c));
  for (int f = 0; f < 3; ++f) ASSERT_TRUE(Vision::RunFrame(0.11f));
  QV_SKIP_IF_TAKEN(c);
  ASSERT_EQ(Alive(c), 3);
  Vision::Renderer.RenderFrame();
  const std::vector<VisFrameRecordEntry_t> meshes = Vision::Renderer.GetLastFrameRecord().GetEntries("mesh");
  ASSERT_EQ(meshes.size(), 3u);
  for (const VisFrameRecordEntry_t& m : meshes) {
    EXPECT_EQ(m.m_sText, "EntityHighlight");
    EXPECT_FLOAT_EQ(m.m_fValues[0], 20.0f);  // the mesh's primitives
    EXPECT_FLOAT_EQ(m.m_fValues[1], 40.0f);  // and vertices
    EXPECT_FLOAT_EQ(m.m_fValues[2], 104.0f / 255.0f);
    EXPECT_FLOAT_EQ(m.m_fValues[3], 185.0f / 255.0f);
    EXPECT_FLOAT_EQ(m.m_fValues[4], 1.0f);
    EXPECT_LE(m.m_fValues[5], 0.15f);
    EXPECT_GT(m.m_fValues[5], 0.0f);
  }
}

// An animated entity: skinned on the processor while traced, each trace a copy of the
// skinned vertices at its time, the copy made again when the mesh changes its count;
// the skinning restored when the component goes.
TEST_F(TraceFixture, SkinnedCopiesAndTheSkinningRestore) {
  VTestHandle<VisBaseEntity_cl> e = Gate();
  VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateSkeletalConfig(e->GetMesh());
  ASSERT_TRUE(e->SetAnimConfig(config));
  config->SetFlags(0x8u);
  config->SetSkinningMode(VIS_SKINNINGMODE_HARDWARE);
  VTestHandle<VCharacterTraceRenderComponent> c = Trace(0.1f, 3.0f, VCharacterTraceRenderComponent::MOVECHECK_NONE);
  ASSERT_TRUE(e->AddComponent(c));
  EXPECT_EQ(config->GetSkinningMode(), VIS_SKINNINGMODE_SOFTWARE);
  EXPECT_EQ(config->GetFlags(), 0x2u);
  EXPECT_EQ(c->GetTrace(0).m_spMeshBuffer.GetPtr(), nullptr);

  ASSERT_TRUE(Vision::RunFrame(0.11f));
  QV_SKIP_IF_TAKEN(e, c);
  VisMeshBuffer_cl* skinned = config->GetSkinningMeshBuffer();
  ASSERT_NE(skinned, nullptr);
  VisMeshBuffer_cl* first = c->GetTrace(0).m_spMeshBuffer;
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->SameVertices(*skinned));
  EXPECT_EQ(first->GetIndexSource(), e->GetMesh()->GetMeshBuffer());
  EXPECT_EQ(first->GetPrimitiveCount(), 20);
  // The skinned vertices change: the next trace copies the new ones, the first keeps its own.
  static_cast<VisMBSimpleVertex_t*>(skinned->LockVertices())[0].pos[1] = 7.0f;
  ASSERT_TRUE(Vision::RunFrame(0.11f));
  QV_SKIP_IF_TAKEN(e, c);
  EXPECT_TRUE(c->GetTrace(1).m_spMeshBuffer->SameVertices(*skinned));
  EXPECT_FALSE(first->SameVertices(*skinned));

  // The mesh gets more vertices: a slot reused afterwards gets a buffer of the new size.
  for (int f = 0; f < 6; ++f) ASSERT_TRUE(Vision::RunFrame(0.11f));
  QV_SKIP_IF_TAKEN(e, c);
  VSmartPtr<VisMeshBuffer_cl> bigger = new VisMeshBuffer_cl();
  VisMBVertexDescriptor_t desc;
  desc.m_iStride = 16;
  desc.m_iPosOfs = 0;
  desc.m_iColorOfs = 12;
  bigger->AllocateVertices(desc, 64);
  bigger->SetPrimitiveType(VisMeshBuffer_cl::MB_PRIMTYPE_TRILIST);
  bigger->SetPrimitiveCount(21);
  e->GetMesh()->SetMeshBuffer(bigger);
  for (int f = 0; f < 4; ++f) ASSERT_TRUE(Vision::RunFrame(0.11f));
  QV_SKIP_IF_TAKEN(e, c);
  for (int i = 0; i < c->GetTraceCount(); ++i) {
    const VCharacterTraceRenderComponent::Trace_t& t = c->GetTrace(i);
    if (t.m_fLife > 0.0f && t.m_spMeshBuffer) {
      EXPECT_EQ(t.m_spMeshBuffer->GetVertexCount(), 64) << i;
    }
  }

  VisAnimConfig_cl::SetThreadManagerProcessorCount(4);
  const VCharacterTraceRenderComponent* const removed = c;  // compared only once it is gone
  e->RemoveComponent(c);
  VisAnimConfig_cl::SetThreadManagerProcessorCount(0);
  EXPECT_EQ(config->GetSkinningMode(), VIS_SKINNINGMODE_HARDWARE);
  EXPECT_EQ(config->GetFlags(), 0x8u);
  EXPECT_FALSE(Vision::Callbacks.OnRenderPassHook.IsRegistered(removed));
}

TEST_F(TraceFixture, OwnersArchivesAndTheFacade) {
  VString error;
  VisObject3D_cl object;
  VSmartPtr<VCharacterTraceRenderComponent> c = new VCharacterTraceRenderComponent();
  EXPECT_FALSE(c->CanAttachToObject(&object, error));
  EXPECT_STREQ(error, "Component can only be added to instances of VisBaseEntity_cl or derived classes.");
  EXPECT_FLOAT_EQ(c->m_fSpawnTime, 0.15f);
  EXPECT_FLOAT_EQ(c->m_fDeleteLifeSpeed, 1.5f);
  EXPECT_EQ(c->GetMoveCheckMode(), 2);
  c->m_fSpawnTime = 0.2f;
  VArchive out;
  out.OpenForWriting();
  c->Serialize(out);
  std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  ASSERT_EQ(bytes.size(), 13u);
  auto load = [](const std::vector<uint8_t>& b, VCharacterTraceRenderComponent& into) {
    VArchive in;
    in.OpenForReading(b.data(), b.size());
    into.Serialize(in);
  };
  VCharacterTraceRenderComponent d(1.0f, 1.0f, VColorRef(0, 0, 0, 0), 0, 0);
  load(bytes, d);
  EXPECT_FLOAT_EQ(d.m_fSpawnTime, 0.2f);
  EXPECT_EQ(d.m_color.r, 255);
  for (size_t n = 0; n < bytes.size(); ++n) {
    VCharacterTraceRenderComponent e(1.0f, 1.0f, VColorRef(0, 0, 0, 0), 0, 0);
    load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + (long)n), e);
    EXPECT_FLOAT_EQ(e.m_fSpawnTime, 1.0f) << n;
  }
  const float nan = NAN;
  std::memcpy(bytes.data() + 1, &nan, 4);  // a time that is not a number is refused
  VCharacterTraceRenderComponent f(1.0f, 1.0f, VColorRef(0, 0, 0, 0), 0, 0);
  load(bytes, f);
  EXPECT_FLOAT_EQ(f.m_fSpawnTime, 1.0f);

  // The scene manager gives a character its after-images.
  CMover* m = static_cast<CMover*>(Vision::Game.CreateEntity("CMover", hkvVec3(), "look\\Gate.model"));
  VCharacterTraceRenderComponent* t = VQuenvarelSceneManager::GetInstance()->AddCharacterTraceRender(*m);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetOwner(), m);
  EXPECT_EQ(t->GetTraceCount(), 4);
  EXPECT_EQ(t->m_color.g, 185);
  m->Remove();
  ASSERT_TRUE(Vision::RunFrame(0.0f));
  EXPECT_FALSE(Vision::Callbacks.OnPerFrameSceneUpdateLate.IsRegistered(t));
}

namespace {
// The host's report callback: runs its action at the first report it sees.
BOOL ActOnReport(const char*, VisApiMessageType_e, void* userData) {
  auto* action = static_cast<std::function<void()>*>(userData);
  if (auto once = std::move(*action)) once();
  return TRUE;
}
}  // namespace

// Making the highlight technique warns of a pass class it does not know (a call out: the
// host's report callbacks hear it) and the host takes the component away there (the test
// keeps the component to look at it). Taken off, the component hooks nothing and leaves its
// former owner's skinning as it found it; an owner only removed keeps its component until
// its disposal, and the set-up is done.
TEST_F(TraceFixture, MakingTheTechniqueMayTakeTheComponentAway) {
  Vision::Shaders.RegisterLibraryText("Shaders\\EntityHighlight.ShaderLib",
                                      "<ShaderLib><Technique name=\"EntityHighlight\"><Pass name=\"EntityHighlight\" class=\"NoSuchPassClass\">"
                                      "<Constant name=\"HighlightColor\" register=\"0\" type=\"float4\"/></Pass></Technique></ShaderLib>");
  enum class Road { REMOVE_COMPONENT, REMOVE_ALL_COMPONENTS, REMOVE_OWNER };
  const char* roads[] = {"RemoveComponent", "RemoveAllComponents", "the owner's Remove"};
  for (Road road : {Road::REMOVE_COMPONENT, Road::REMOVE_ALL_COMPONENTS, Road::REMOVE_OWNER}) {
    SCOPED_TRACE(roads[(int)road]);
    VisBaseEntity_cl* e = Gate();
    VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateSkeletalConfig(e->GetMesh());
    ASSERT_TRUE(e->SetAnimConfig(config));
    config->SetFlags(0x8u);
    config->SetSkinningMode(VIS_SKINNINGMODE_HARDWARE);
    const VSmartPtr<VCharacterTraceRenderComponent> c = Trace(0.1f, 3.0f, VCharacterTraceRenderComponent::MOVECHECK_NONE);
    std::function<void()> action = [e, c, road] {
      if (road == Road::REMOVE_COMPONENT) e->RemoveComponent(c);
      else if (road == Road::REMOVE_ALL_COMPONENTS) e->RemoveAllComponents();
      else e->Remove();
    };
    Vision::Error.AddReportCallback(&ActOnReport, &action);
    EXPECT_TRUE(e->AddComponent(c));
    Vision::Error.RemoveReportCallback(&ActOnReport, &action);
    const bool takenOff = road != Road::REMOVE_OWNER;
    EXPECT_EQ(c->GetOwner() == nullptr, takenOff);
    EXPECT_EQ(Vision::Callbacks.OnPerFrameSceneUpdateLate.IsRegistered(c), !takenOff);
    EXPECT_EQ(Vision::Callbacks.OnRenderPassHook.IsRegistered(c), !takenOff);
    EXPECT_EQ(config->GetSkinningMode(), takenOff ? VIS_SKINNINGMODE_HARDWARE : VIS_SKINNINGMODE_SOFTWARE);
    EXPECT_EQ(config->GetFlags(), takenOff ? 0x8u : 0x2u);
    if (!e->IsDisposing()) e->Remove();
    ASSERT_TRUE(Vision::RunFrame(0.1f));
  }
  Vision::Shaders.Reset();
}
