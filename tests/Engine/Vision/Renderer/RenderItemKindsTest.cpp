// The render items a pass's per-object callback receives from each of the render-loop
// helper's draws: the kind, the object and, for sub-mesh draws, the sub-mesh, its surface
// and the static sub-mesh instance.
#include <gtest/gtest.h>

#include <vector>

#include "Vision/Renderer/VCompiledShaderPass.h"
#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/Renderer/VisRenderLoopHelper_cl.h"
#include "Vision/Renderer/VisShaderProvider_cl.h"
#include "Vision/VisStaticMeshInstance_cl.h"
#include "Vision/Vision.h"

namespace {
std::vector<VisRenderItem_t> g_Items;
int g_iAnswer = 0;
int RecordItem(int iStage, VisRenderItem_t* pItem, VCompiledShaderPass*) {
  EXPECT_EQ(iStage, VSCS_PER_DRAW);
  if (pItem) g_Items.push_back(*pItem);
  return g_iAnswer;
}

struct RenderItemKinds : ::testing::Test {
  VCompiledTechniquePtr tech;
  VCompiledShaderPass* pass = nullptr;
  void SetUp() override {
    ASSERT_TRUE(Vision::Init());
    g_Items.clear();
    g_iAnswer = 0;
    tech = new VCompiledTechnique("T");
    tech->AddShader(new VCompiledShaderPass("P"));
    pass = tech->GetShader(0);
    pass->SetConstantsCallback(&RecordItem);
    Vision::Renderer.GetFrameRecord().Clear();
  }
  void TearDown() override {
    tech = nullptr;
    g_Items.clear();
    Vision::DeInit();
  }
};
}  // namespace

TEST_F(RenderItemKinds, EachDrawTellsItsKindObjectSubmeshAndSurface) {
  VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  ASSERT_NE(e, nullptr);
  // Kind 1: a whole entity, and geometry of none.
  Vision::RenderLoopHelper.RenderEntityWithShader("Whole", *pass, e);
  Vision::RenderLoopHelper.RenderEntityWithShader("Nothing", *pass, nullptr);
  // Kind 4: mesh-buffer objects (one filtered out by its visibility mask).
  VSmartPtr<VisMeshBufferObject_cl> piece = new VisMeshBufferObject_cl();
  VSmartPtr<VisMeshBufferObject_cl> hidden = new VisMeshBufferObject_cl();
  hidden->SetVisibleBitmask(0);
  VisMeshBufferObjectCollection_cl objects;
  objects.AppendEntry(piece);
  objects.AppendEntry(hidden);
  Vision::RenderLoopHelper.RenderMeshBufferObjectsWithShader(objects, *pass, 0xFFFFFFFFu);
  // Kind 6: a static sub-mesh whose surface has the technique.
  VisStaticMeshInstance_cl* rock = VisStaticMeshInstance_cl::Create("Rock.vmesh", hkvVec3(), "Rock");
  VisSurfacePtr stone = new VisSurface_cl("Stone");
  stone->SetEffect(nullptr, tech);
  VisStaticSubmeshInstance_cl sub(rock, 3, stone);
  VisStaticGeometryInstanceCollection_cl list(0, 4);
  list.AppendEntry(&sub);
  Vision::RenderLoopHelper.RenderStaticGeometrySurfaceShaders(list, 0);
  // Kind 7: an entity's sub-mesh with its surface, and the whole entity through a pass list.
  VisSurfacePtr skin = new VisSurface_cl("Skin");
  VisDrawCallInfo_t call;
  call.Set(2, skin, pass);
  Vision::RenderLoopHelper.RenderEntityWithSurfaceShaderList(e, 1, &call);
  VCompiledShaderPass* passes[1] = {pass};
  Vision::RenderLoopHelper.RenderEntityWithShaders(e, 1, passes);

  ASSERT_EQ(g_Items.size(), 6u);
  struct Want {
    int kind;
    VisTypedEngineObject_cl* object;
    int submesh;
    VisSurface_cl* surface;
    VisStaticSubmeshInstance_cl* sub;
  };
  const Want want[] = {
      {VIS_RENDERITEM_ENTITY, e, -1, nullptr, nullptr},
      {VIS_RENDERITEM_ENTITY, nullptr, -1, nullptr, nullptr},
      {VIS_RENDERITEM_MESHBUFFEROBJECT, piece.GetPtr(), -1, nullptr, nullptr},
      {VIS_RENDERITEM_STATICSUBMESH, rock, 3, stone.GetPtr(), &sub},
      {VIS_RENDERITEM_ENTITYSUBMESH, e, 2, skin.GetPtr(), nullptr},
      {VIS_RENDERITEM_ENTITYSUBMESH, e, -1, nullptr, nullptr},
  };
  for (size_t i = 0; i < g_Items.size(); ++i) {
    EXPECT_EQ(g_Items[i].m_iKind, want[i].kind) << i;
    EXPECT_EQ(g_Items[i].m_pObject, want[i].object) << i;
    EXPECT_EQ(g_Items[i].m_iSubmesh, want[i].submesh) << i;
    EXPECT_EQ(g_Items[i].m_pSurface, want[i].surface) << i;
    EXPECT_EQ(g_Items[i].m_pStaticSubmesh, want[i].sub) << i;
  }
  EXPECT_EQ(g_Items[3].m_pStaticSubmesh->GetMeshInstance(), rock);
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().Count("skip"), 0);

  // The answer 4 leaves each of them out, with a "skip" entry.
  g_Items.clear();
  g_iAnswer = VIS_CONSTANTSCALLBACK_SKIPOBJECT;
  const size_t drawsBefore = Vision::Renderer.GetFrameRecord().GetDraws().size();
  Vision::RenderLoopHelper.RenderEntityWithShader("Whole", *pass, e);
  Vision::RenderLoopHelper.RenderMeshBufferObjectsWithShader(objects, *pass, 0xFFFFFFFFu);
  Vision::RenderLoopHelper.RenderStaticGeometrySurfaceShaders(list, 0);
  Vision::RenderLoopHelper.RenderEntityWithSurfaceShaderList(e, 1, &call);
  EXPECT_EQ(g_Items.size(), 4u);
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().Count("skip"), 4);
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().GetDraws().size(), drawsBefore);
}

// A named parameter given to a pass: the floats go into the constant of that name; a
// sampler's texture source is kept per sampler.
TEST_F(RenderItemKinds, UpdateShaderParamWritesTheNamedConstantAndSamplersKeepTheirSource) {
  pass->CreateConstantBuffer(1);
  pass->GetConstantBuffer(1)->m_Table.Add({"Tint", 2, VALUETYPE_FLOAT4, 1});
  pass->GetConstantBuffer(1)->m_Table.Add({"Tex", 0, VALUETYPE_TEXTURE, 1});
  EXPECT_TRUE(pass->UpdateShaderParam("Tint", "0.5,0.25,1,0.75"));
  const hkvVec4 v = pass->GetConstantBuffer(1)->GetRegister(2);
  EXPECT_EQ(v.x, 0.5f);
  EXPECT_EQ(v.y, 0.25f);
  EXPECT_EQ(v.z, 1.0f);
  EXPECT_EQ(v.w, 0.75f);
  EXPECT_FALSE(pass->UpdateShaderParam("Tex", "1"));
  EXPECT_FALSE(pass->UpdateShaderParam("Tint", "abc"));
  EXPECT_FALSE(pass->UpdateShaderParam("Missing", "1"));
  EXPECT_FALSE(pass->UpdateShaderParam(nullptr, "1"));
  EXPECT_FALSE(pass->UpdateShaderParam("Tint", nullptr));
  pass->SetSamplerCount(2);
  EXPECT_EQ(pass->GetSamplerTextureType(1), 0);
  pass->SetSamplerTextureType(1, 4);
  pass->SetSamplerTextureType(5, 4);  // beyond the samplers: nothing
  pass->SetSamplerTextureType(-1, 4);
  EXPECT_EQ(pass->GetSamplerTextureType(1), 4);
  EXPECT_EQ(pass->GetSamplerTextureType(0), 0);
  EXPECT_EQ(pass->GetSamplerTextureType(5), 0);
}

// Registers a library names beyond what a buffer holds are none, and a write beyond
// them changes nothing (no buffer grows to a size a file asked for).
TEST_F(RenderItemKinds, RegistersBeyondTheBuffersAreNone) {
  const char* kLibrary = "Shaders\\Far.ShaderLib";
  Vision::Shaders.RegisterLibraryText(kLibrary,
                                      "<ShaderLib><Technique name='T'><Pass name='P'>"
                                      "<Constant name='Huge' register='2000000000' type='float4'/>"
                                      "<Constant name='Edge' register='4093' type='float4x4'/>"
                                      "<Constant name='Last' register='4092' type='float4x4'/>"
                                      "<Constant name='Below' register='-7' type='float4'/>"
                                      "</Pass></Technique></ShaderLib>");
  VTechniqueConfig cfg;
  VCompiledTechniquePtr far = Vision::Shaders.CreateTechnique("T", nullptr, &cfg, 0, Vision::Shaders.LoadShaderLibrary(kLibrary));
  ASSERT_NE(far, nullptr);
  VShaderConstantBuffer* buffer = far->GetShader(0)->GetConstantBuffer(1);
  ASSERT_NE(buffer, nullptr);
  const struct {
    const char* name;
    int reg;
  } cases[] = {{"Huge", -1}, {"Edge", -1}, {"Last", 4092}, {"Below", -1}};
  for (const auto& c : cases) {
    const VShaderConstantTableEntry_t* e = buffer->m_Table.FindByName(c.name);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->m_iRegisterIndex, c.reg) << c.name;
  }
  buffer->ResetModifiedRange();
  const float v[4] = {1, 2, 3, 4};
  buffer->SetRegisters(VSHADER_MAX_REGISTERS, v, 4, 1);
  buffer->SetRegisters(2000000000, v, 4, 1);
  buffer->SetRegisters(VSHADER_MAX_REGISTERS - 1, v, 4, 2);
  EXPECT_EQ(buffer->m_iFirstModified, -1);
  buffer->SetRegisters(VSHADER_MAX_REGISTERS - 1, v, 4, 1);
  EXPECT_EQ(buffer->GetRegister(VSHADER_MAX_REGISTERS - 1).w, 4.0f);
}
