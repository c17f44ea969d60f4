// Skinning on the processor (vertices moved rigidly with their bones, once per frame
// stamp), mesh drawing with draw records, the per-draw callback that leaves an object
// out, and shader sets by pass type with their assignment lists.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Base/VOnExit.h"
#include "Support/EngineScopes.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/Renderer/VisShaderSet_cl.h"
#include "Vision/Vision.h"

namespace {
const char* const kLibrary = "shaders\\Skinned.ShaderLib";

// Two bones: a root at (0, 0, 10) and a child 10 above it; three vertices of the
// geometry at (0, 0, 0), (1, 0, 0), (2, 0, 0) (the model's generated vertices).
VDynamicMesh* MakeMesh() {
  auto* mesh = new VDynamicMesh("Skinned.model");
  EXPECT_TRUE(mesh->LoadFromText("<model><skeleton><bone name='Root' pos='0 0 10'/><bone name='Top' parent='Root' pos='0 0 10'/>"
                                 "</skeleton><surface name='A'/><surface name='B'/><geometry vertices='3' triangles='1'/></model>"));
  return mesh;
}

hkvVec3 At(const float* p, int stride, int i) {
  const float* v = reinterpret_cast<const float*>(reinterpret_cast<const char*>(p) + (size_t)i * stride);
  return {v[0], v[1], v[2]};
}

int g_iCalls = 0;
int SkipTheSecond(int stage, VisRenderItem_t*, VCompiledShaderPass*) {
  ++g_iCalls;
  return stage == VSCS_PER_DRAW && g_iCalls == 2 ? VIS_CONSTANTSCALLBACK_SKIPOBJECT : 0;
}
}  // namespace

TEST(Skinning, VerticesMoveWithTheirBonesOncePerFrameStamp) {
  VSmartPtr<VDynamicMesh> mesh = MakeMesh();
  // Vertex 0 with no bone, vertex 1 with the root, vertex 2 with the top bone.
  mesh->SetVertexSkinning({hkvVec3(0, 0, 1), hkvVec3(1, 0, 0), hkvVec3(1, 0, 0)}, {-1, 0, 1});
  VisAnimFinalSkeletalResult_cl* final = nullptr;
  VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateSkeletalConfig(mesh, &final);
  ASSERT_NE(config, nullptr);
  ASSERT_NE(config->GetVertexAnimResult(), nullptr);  // a config of a mesh with geometry skins into its result
  EXPECT_EQ(config->GetFrameStamp(), 0);
  VisVertexAnimResult_cl* r = config->GetCurrentVertexResult();
  ASSERT_NE(r, nullptr);
  int stride = 0, nstride = 0;
  const float* p = r->GetDestVertexPosition(stride);
  const float* n = r->GetDestVertexNormal(nstride);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(stride, 24);
  EXPECT_EQ(nstride, 24);
  EXPECT_EQ(r->GetVertexCount(), 3);
  // The bind pose leaves every vertex where the model has it.
  EXPECT_EQ(At(p, stride, 2).x, 2.0f);
  EXPECT_EQ(At(n, nstride, 0).z, 1.0f);
  EXPECT_EQ(r->GetSkinCount(), 1);
  // The same stamp: no second skinning.
  config->GetCurrentVertexResult();
  EXPECT_EQ(r->GetSkinCount(), 1);
  // The top bone turned 90 degrees about z and the root moved up by 5: the root's vertex
  // moves with it, the top bone's vertex turns about the top bone (at z 20, then 25).
  hkvQuat turn;
  turn.setFromAxisAndAngle(hkvVec3(0, 0, 1), 90.0f);
  final->SetCustomBoneRotation(1, turn, 0);
  final->SetCustomBoneTranslation(0, hkvVec3(0, 0, 15), 0);
  config->Update(0.1f);
  EXPECT_EQ(config->GetFrameStamp(), 1);
  p = config->GetCurrentVertexResult()->GetDestVertexPosition(stride);
  n = r->GetDestVertexNormal(nstride);
  EXPECT_EQ(r->GetSkinCount(), 2);
  const hkvVec3 still = At(p, stride, 0), root = At(p, stride, 1), top = At(p, stride, 2);
  EXPECT_EQ(still.x, 0.0f);
  EXPECT_NEAR(root.x, 1.0f, 1e-4f);
  EXPECT_NEAR(root.z, 5.0f, 1e-4f);
  // The top bone's vertex was 20 below its bone at x 2: turned, it lies at y 2.
  EXPECT_NEAR(top.x, 0.0f, 1e-3f);
  EXPECT_NEAR(top.y, 2.0f, 1e-3f);
  EXPECT_NEAR(top.z, 5.0f, 1e-3f);
  EXPECT_NEAR(At(n, nstride, 2).y, 1.0f, 1e-4f);
  EXPECT_NEAR(At(n, nstride, 1).x, 1.0f, 1e-4f);
  // A cleared result is skinned again on its next use.
  r->ClearResult();
  config->GetCurrentVertexResult();
  EXPECT_EQ(r->GetSkinCount(), 3);
  // Without a result there is nothing to skin into.
  config->SetVertexAnimResult(nullptr);
  EXPECT_EQ(config->GetCurrentVertexResult(), nullptr);
}

TEST(Skinning, MeshesWithoutGeometryOrSkeletonAndGeneratedBones) {
  VSmartPtr<VDynamicMesh> bare = new VDynamicMesh("Bare.model");
  ASSERT_TRUE(bare->LoadFromText("<model><skeleton><bone name='R'/></skeleton><surface name='S'/></model>"));
  VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateSkeletalConfig(bare);
  EXPECT_EQ(config->GetVertexAnimResult(), nullptr);
  EXPECT_EQ(config->GetCurrentVertexResult(), nullptr);
  VSmartPtr<VDynamicMesh> mesh = MakeMesh();
  // Generated vertices go round the bones; a bone outside the skeleton is none.
  EXPECT_EQ(mesh->GetVertexBone(0), 0);
  EXPECT_EQ(mesh->GetVertexBone(1), 1);
  EXPECT_EQ(mesh->GetVertexBone(2), 0);
  mesh->SetVertexSkinning({}, {7});
  EXPECT_EQ(mesh->GetVertexBone(0), -1);
  EXPECT_EQ(mesh->GetVertexNormal(5).z, 1.0f);
}

TEST(SkinnedDraws, MeshDrawsAreRecordedWithTheirBufferCountsAndPlace) {
  // However the test ends, the renderer forgets what was drawn and the library goes.
  const VOnExit reset([] { Vision::Renderer.Reset(); });
  const ShaderProviderScope shaders;
  Vision::Shaders.RegisterLibraryText(kLibrary, "<ShaderLib><Technique name='T'><Pass name='P'><Constant name='C' register='0' type='float4'/>"
                                                "</Pass></Technique></ShaderLib>");
  VTechniqueConfig cfg;
  VCompiledTechniquePtr tech = Vision::Shaders.CreateTechnique("T", nullptr, &cfg, 0, Vision::Shaders.LoadShaderLibrary(kLibrary));
  ASSERT_NE(tech, nullptr);
  VCompiledShaderPass* pass = tech->GetShader(0);
  VisMeshBufferPtr buffer = new VisMeshBuffer_cl();
  buffer->SetFilename("meshbuffer_A_ObjectMotionBlur");
  VisMBVertexDescriptor_t d = {40, 0, -1, 12, 24};
  buffer->AllocateVertices(d, 2);
  auto* v = static_cast<float*>(buffer->LockVertices());
  v[3] = 0.5f;                                   // normal x of vertex 0
  v[10 + 6] = 7.0f, v[10 + 9] = 1.0f;            // texture coordinate x and w of vertex 1
  buffer->UnLockVertices();
  EXPECT_EQ(buffer->GetVertexNormal(0).x, 0.5f);
  EXPECT_EQ(buffer->GetVertexTexCoord4(1).x, 7.0f);
  EXPECT_EQ(buffer->GetVertexTexCoord4(1).w, 1.0f);
  Vision::Renderer.GetFrameRecord().Clear();
  VisRenderLoopHelper_cl& h = Vision::RenderLoopHelper;
  h.BeginMeshRendering();
  const float c[4] = {1, 2, 3, 4};
  pass->GetConstantBuffer(1)->SetRegisters(0, c, 4, 1);
  h.SetMeshTransformationMatrix(hkvMat4(hkvMat3(), hkvVec3(10, 20, 30)));
  h.AddMeshStreams(buffer, pass->GetStreamMask() | 0x10000000);
  h.RenderMeshes(pass, VisMeshBuffer_cl::MB_PRIMTYPE_INDEXED_TRILIST, 0, 5, 2);
  h.EndMeshRendering();
  const auto& draws = Vision::Renderer.GetFrameRecord().GetDraws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].m_sKind, "mesh");
  EXPECT_EQ(draws[0].m_sObject, "meshbuffer_A_ObjectMotionBlur");
  EXPECT_EQ(draws[0].m_iVertexCount, 2);
  EXPECT_EQ(draws[0].m_iPrimitiveCount, 5);
  EXPECT_EQ(draws[0].m_fTranslation[2], 30.0f);
  ASSERT_NE(draws[0].FindConstant("C"), nullptr);
  // Outside Begin and End nothing is drawn.
  h.RenderMeshes(pass, 0, 0, 5, 2);
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().GetDraws().size(), 1u);
  // The matrix of the current draw: a camera at the origin looking along x sees a point
  // 100 ahead in the middle of the screen.
  VisRenderContextPtr context = new VisRenderContext_cl(false);
  VSmartPtr<VisContextCamera_cl> camera = new VisContextCamera_cl();
  context->SetCamera(camera);
  context->SetFOV(90.0f, 90.0f);
  context->SetClipPlanes(10.0f, 1000.0f);
  context->Activate();
  VisRenderContext_cl::PerformPendingContextSwitch();
  h.SetMeshTransformationMatrix(hkvMat4(hkvMat3(), hkvVec3(100, 0, 0)));
  const hkvVec4 clip = h.GetCurrentModelViewProjectionMatrix().transform(hkvVec4(0, 0, 0, 1));
  EXPECT_NEAR(clip.x / clip.w, 0.0f, 1e-5f);
  EXPECT_NEAR(clip.y / clip.w, 0.0f, 1e-5f);
  EXPECT_GT(clip.z / clip.w, 0.0f);
  EXPECT_LT(clip.z / clip.w, 1.0f);
  const hkvVec4 left = h.GetCurrentModelViewProjectionMatrix().transform(hkvVec4(0, 100, 100, 1));
  EXPECT_NEAR(left.x / left.w, -1.0f, 1e-4f);
  EXPECT_NEAR(left.y / left.w, 1.0f, 1e-4f);
  context = nullptr;
}

TEST(SkinnedDraws, ThePerDrawCallbackLeavesOutTheObjectsItAnswersFourFor) {
  // However the test ends, the renderer forgets what was drawn, the library goes and the
  // engine stops.
  const VOnExit reset([] { Vision::Renderer.Reset(); });
  const ShaderProviderScope shaders;
  const EngineRunScope engine;
  ASSERT_TRUE(Vision::Init());
  Vision::Shaders.RegisterLibraryText(kLibrary, "<ShaderLib><Technique name='T'><Pass name='P'/></Technique></ShaderLib>");
  VTechniqueConfig cfg;
  VCompiledTechniquePtr tech = Vision::Shaders.CreateTechnique("T", nullptr, &cfg, 0, Vision::Shaders.LoadShaderLibrary(kLibrary));
  VCompiledShaderPass* pass = tech->GetShader(0);
  pass->SetConstantsCallback(&SkipTheSecond);
  VSmartPtr<VDynamicMesh> mesh = MakeMesh();
  std::vector<VisBaseEntity_cl*> entities;
  for (int i = 0; i < 3; ++i) {
    entities.push_back(Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3()));
    entities.back()->SetMesh(mesh);
  }
  g_iCalls = 0;
  Vision::Renderer.GetFrameRecord().Clear();
  for (VisBaseEntity_cl* e : entities) Vision::RenderLoopHelper.RenderEntityWithShaders(e, 1, &pass);
  EXPECT_EQ(g_iCalls, 3);
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().GetDraws().size(), 2u);
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().Count("skip"), 1);
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().Count("skip", "Skinned.model / P"), 1);
  // Mesh-buffer objects take the same answer.
  VisMeshBufferObjectPtr a = new VisMeshBufferObject_cl(), b = new VisMeshBufferObject_cl();
  a->SetObjectKey("A");
  b->SetObjectKey("B");
  VisMeshBufferObjectCollection_cl objects;
  objects.AppendEntry(a);
  objects.AppendEntry(b);
  g_iCalls = 0;
  Vision::Renderer.GetFrameRecord().Clear();
  Vision::RenderLoopHelper.RenderMeshBufferObjectsWithShader(objects, *pass, 0xFFFFFFFFu);
  ASSERT_EQ(Vision::Renderer.GetFrameRecord().GetDraws().size(), 1u);
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().GetDraws()[0].m_sObject, "A");
  a->DisposeObject();
  b->DisposeObject();
  Vision::DeInit();
}

TEST(SkinnedDraws, ShaderSetsListTheirDrawCallsByPassType) {
  const ShaderProviderScope shaders;  // however the test ends, the library goes
  Vision::Shaders.RegisterLibraryText(kLibrary, "<ShaderLib><Technique name='T'><Pass name='P'/></Technique>"
                                                "<Technique name='U'><Pass name='Q'/></Technique></ShaderLib>");
  VTechniqueConfig cfg;
  VShaderEffectLib* lib = Vision::Shaders.LoadShaderLibrary(kLibrary);
  VCompiledTechniquePtr t = Vision::Shaders.CreateTechnique("T", nullptr, &cfg, 0, lib);
  VCompiledTechniquePtr u = Vision::Shaders.CreateTechnique("U", nullptr, &cfg, 0, lib);
  VSmartPtr<VDynamicMesh> mesh = MakeMesh();
  VisShaderSetPtr set = VisShaderSet_cl::BuildForDynamicMesh(mesh, t);
  const VisDrawCallInfo_t* calls = nullptr;
  ASSERT_EQ(set->GetShaderAssignmentList(&calls), 2);
  EXPECT_EQ(calls[1].m_iSubmesh, 1);
  EXPECT_EQ(calls[1].m_pSurface, mesh->GetSurface(1));
  EXPECT_EQ(calls[1].m_pPass, t->GetShader(0));
  // No technique for the transparent pass yet; one surface gets one.
  EXPECT_EQ(set->GetShaderAssignmentList(&calls, VPT_TransparentPass), 0);
  EXPECT_EQ(calls, nullptr);
  set->SetTechnique(1, u, VPT_TransparentPass);
  ASSERT_EQ(set->GetShaderAssignmentList(&calls, VPT_TransparentPass), 1);
  EXPECT_EQ(calls[0].m_pPass, u->GetShader(0));
  // The primary list follows a change of a surface's technique.
  set->SetTechnique(0, nullptr);
  ASSERT_EQ(set->GetShaderAssignmentList(&calls), 1);
  EXPECT_EQ(calls[0].m_iSubmesh, 1);
  set->SetLightingMask(0xFF);
  EXPECT_EQ(set->GetLightingMask(), 7u);
  VisShaderSetPtr copy = set->Clone();
  EXPECT_EQ(copy->GetTechnique(1, VPT_TransparentPass), u);
  EXPECT_EQ(copy->GetLightingMask(), 7u);
  EXPECT_FALSE(mesh->HasLightGridInfo());
}
