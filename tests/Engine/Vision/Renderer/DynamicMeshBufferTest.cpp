// What weapon ribbons need of the renderer: dynamic mesh buffers of textured simple
// vertices drawn as triangle strips, the plain black texture, samplers found by
// name, and bind-pose bone positions in the model's space.
#include <gtest/gtest.h>

#include <cstring>

#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/Renderer/VisShaderProvider_cl.h"
#include "Vision/Renderer/VisTextureManager_cl.h"
#include "Vision/Vision.h"

namespace {
// The engine runs for the length of one test. A test body's local smart pointers are released
// before TearDown, so they let go while the engine is still up.
struct DynamicMeshBuffer : ::testing::Test {
  void SetUp() override { Vision::Init(); }
  void TearDown() override { Vision::DeInit(); }
};
}  // namespace

TEST_F(DynamicMeshBuffer, TexturedVerticesLockedAndRewritten) {
  VSmartPtr<VisMeshBuffer_cl> mesh = new VisMeshBuffer_cl();
  mesh->AllocateVertices(VisMeshBuffer_cl::SimpleUVVertexDescriptor(), 4, VisMeshBuffer_cl::VIS_MEMUSAGE_DYNAMIC);
  mesh->SetPrimitiveType(VisMeshBuffer_cl::MB_PRIMTYPE_TRISTRIP);
  EXPECT_TRUE(mesh->IsDynamic());
  EXPECT_EQ(mesh->GetVertexCount(), 4);
  // 24 bytes: position 12 (three floats), packed colour 4, texture coordinates 8 (two floats).
  EXPECT_EQ(mesh->GetVertexDescriptor().m_iStride, 24);
  // Two passes show that a dynamic buffer can be locked and refilled without allocating it again.
  // The y coordinate carries the pass number, so stale data from pass 1 would show in pass 2.
  for (int pass = 1; pass <= 2; ++pass) {
    auto* v = static_cast<VisMBSimpleUVVertex_t*>(mesh->LockVertices());
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(mesh->IsLocked());
    for (int i = 0; i < 4; ++i) {
      // In pass 2, vertex 3 becomes position (3, 2, 0), colour 0xFF102033 and texture coordinates
      // (0.75, 1). The checks below read these values back.
      v[i] = VisMBSimpleUVVertex_t{{(float)i, (float)pass, 0.0f}, 0xFF102030u + (uint32_t)i, {0.25f * (float)i, (float)(i & 1)}};
    }
    mesh->UnLockVertices();
    EXPECT_FALSE(mesh->IsLocked());
    // One lock and unlock pair counts as one update, however many vertices were written.
    EXPECT_EQ(mesh->GetVertexUpdateCount(), pass);
    EXPECT_EQ(mesh->GetVertexPosition(3), hkvVec3(3, (float)pass, 0));
  }
  EXPECT_EQ(mesh->GetVertexColor(2), 0xFF102032u);
  EXPECT_FLOAT_EQ(mesh->GetVertexTexCoord(3).x, 0.75f);
  EXPECT_FLOAT_EQ(mesh->GetVertexTexCoord(3).y, 1.0f);
  // Outside the buffer, or without texture coordinates: zero.
  EXPECT_FLOAT_EQ(mesh->GetVertexTexCoord(4).x, 0.0f);
  mesh->UnLockVertices();  // not locked: nothing counted
  EXPECT_EQ(mesh->GetVertexUpdateCount(), 2);
  VSmartPtr<VisMeshBuffer_cl> plain = new VisMeshBuffer_cl();
  // Stride 16 with position at 0 and colour at 12 leaves no room for texture coordinates, so
  // reading them must give zero and not bytes of a neighbouring vertex. With no usage argument the
  // buffer is not dynamic.
  plain->AllocateVertices(VisMBVertexDescriptor_t{16, 0, 12}, 2);  // position and colour only
  EXPECT_FALSE(plain->IsDynamic());
  EXPECT_FLOAT_EQ(plain->GetVertexTexCoord(0).x, 0.0f);
  // The object holds the technique its buffers are drawn with.
  VSmartPtr<VisMeshBufferObject_cl> object = new VisMeshBufferObject_cl(mesh);
  VSmartPtr<VCompiledTechnique> technique = new VCompiledTechnique("EntityHaze");
  object->SetTechnique(technique);
  EXPECT_EQ(object->GetTechnique(), technique.GetPtr());
  // Null is accepted and clears the technique.
  object->SetTechnique(nullptr);
  EXPECT_EQ(object->GetTechnique(), nullptr);
  object->DisposeObject();
}

TEST_F(DynamicMeshBuffer, PlainBlackTexture) {
  VTextureObject* black = Vision::TextureManager.GetPlainBlackTexture();
  ASSERT_NE(black, nullptr);
  EXPECT_STREQ(black->GetFilename(), "plainblack.dds");
  EXPECT_EQ(black->GetTextureWidth(), 1);
  // Alpha is 255: the texture is opaque black, not transparent.
  EXPECT_EQ(black->GetPixel(0, 0), VColorRef(0, 0, 0, 255).GetRGBA());
  // Repeated calls return the same object, so callers may compare pointers.
  EXPECT_EQ(Vision::TextureManager.GetPlainBlackTexture(), black);
  EXPECT_NE(Vision::TextureManager.GetPlainWhiteTexture(), black);
}

TEST_F(DynamicMeshBuffer, SamplersByName) {
  // The third sampler has no name on purpose. It still takes a slot, so the count is 3, and the
  // index of a named sampler is its place in the pass.
  Vision::Shaders.RegisterLibraryText("shaders\\Haze.ShaderLib",
                                      "<ShaderLib><Technique name=\"Haze\"><Pass name=\"P\"><Sampler name=\"BaseTexture\"/>"
                                      "<Sampler name=\"Normalmap\"/><Sampler/></Pass></Technique></ShaderLib>");
  VShaderEffectLib* lib = Vision::Shaders.LoadShaderLibrary("shaders\\Haze.ShaderLib");
  ASSERT_NE(lib, nullptr);
  VTechniqueConfig config;
  VSmartPtr<VCompiledTechnique> t = Vision::Shaders.CreateTechnique("Haze", nullptr, &config, 0, lib);
  ASSERT_NE(t, nullptr);
  VCompiledShaderPass* pass = t->GetShader(0);
  EXPECT_EQ(pass->GetSamplerCount(), 3);
  EXPECT_EQ(pass->GetSamplerIndexByName("BaseTexture"), 0);
  EXPECT_EQ(pass->GetSamplerIndexByName("Normalmap"), 1);
  EXPECT_EQ(pass->GetSamplerIndexByName("normalmap"), -1);  // exact names
  EXPECT_EQ(pass->GetSamplerIndexByName("Missing"), -1);
  // A null name finds nothing, not even the sampler that was declared without a name.
  EXPECT_EQ(pass->GetSamplerIndexByName(nullptr), -1);
}

TEST(SkeletonBindPose, BonePositionsInTheModelsSpace) {
  VisSkeleton_cl skeleton;
  hkvQuat quarter;
  // A quarter turn about Z takes +X to +Y, which makes the chained positions below easy to work
  // out by hand.
  quarter.setFromAxisAndAngle(hkvVec3(0, 0, 1), 90.0f);
  ASSERT_EQ(skeleton.AddBone("Root", -1, hkvVec3(5, 0, 0), quarter), 0);
  // The second argument is the parent's index, -1 for a root. AddBone returns the new bone's
  // index, which the next bone uses as its parent.
  ASSERT_EQ(skeleton.AddBone("Arm", 0, hkvVec3(10, 0, 0), quarter), 1);
  ASSERT_EQ(skeleton.AddBone("Hand", 1, hkvVec3(10, 0, 0), hkvQuat()), 2);
  EXPECT_TRUE(skeleton.GetBoneObjectSpacePosition(0).isEqual(hkvVec3(5, 0, 0), 1e-4f));
  // The offset (10, 0, 0) is turned by the root's 90 degrees to (0, 10, 0), then added to (5, 0,
  // 0).
  EXPECT_TRUE(skeleton.GetBoneObjectSpacePosition(1).isEqual(hkvVec3(5, 10, 0), 1e-4f));
  // Rotations add up along the chain: root and arm together turn 180 degrees, so (10, 0, 0)
  // becomes (-10, 0, 0) and is added to (5, 10, 0). A bone's own rotation does not move the bone
  // itself.
  EXPECT_TRUE(skeleton.GetBoneObjectSpacePosition(2).isEqual(hkvVec3(-5, 10, 0), 1e-4f));
  // Indices outside the skeleton, above or below, give the zero vector.
  EXPECT_EQ(skeleton.GetBoneObjectSpacePosition(3), hkvVec3());
  EXPECT_EQ(skeleton.GetBoneObjectSpacePosition(-1), hkvVec3());
}
