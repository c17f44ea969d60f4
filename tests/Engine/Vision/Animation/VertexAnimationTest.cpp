// Vertex sequences, their controls, morph targets and the config kinds; a model
// that names its own sequence sets.
#include <gtest/gtest.h>

#include <string>

#include "Support/EngineOnTestData.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisMorphingDeformer_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisVertexAnimDeformer_cl.h"
#include "Vision/Vision.h"

namespace {
struct VertexAnimationTest : EngineOnTestData {};
}  // namespace

TEST_F(VertexAnimationTest, SequenceSetsReadVertexSequences) {
  VSmartPtr<VisAnimSequenceSet_cl> set = new VisAnimSequenceSet_cl("t.anim");
  ASSERT_TRUE(set->LoadFromText("<sequenceset><sequence name='A' type='vertex' length='2'><event time='1' id='3'/></sequence>"
                                "<sequence name='A' length='1'/></sequenceset>"));
  VisAnimSequence_cl* vertex = set->GetSequence("A", VIS_MODELANIM_VERTEX);
  VisAnimSequence_cl* skeletal = set->GetSequence("A", VIS_MODELANIM_SKELETAL);
  ASSERT_NE(vertex, nullptr);
  ASSERT_NE(skeletal, nullptr);
  EXPECT_NE(vertex, skeletal);
  EXPECT_EQ(vertex->GetLength(), 2.0f);
  EXPECT_EQ(vertex->GetEventCount(), 1);
  for (const char* bad : {"<sequenceset><sequence name='A' type='morph'/></sequenceset>",
                          "<sequenceset><sequence name='A' type='vertex'><track bone='B'/></sequence></sequenceset>"}) {
    std::string error;
    EXPECT_FALSE(set->LoadFromText(bad, &error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(VertexAnimationTest, VertexControlsRunInTheConfigAndStopOrLoopAtTheEnd) {
  VSmartPtr<VDynamicMesh> mesh = new VDynamicMesh("m.model");
  ASSERT_TRUE(mesh->LoadFromText("<model><surface name='S'/></model>"));
  VSmartPtr<VisAnimSequence_cl> seq = new VisAnimSequence_cl(VIS_MODELANIM_VERTEX);
  seq->SetLength(1.0f);
  VisVertexAnimDeformer_cl* deformer = nullptr;
  VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateVertexConfig(mesh, &deformer);
  ASSERT_NE(deformer, nullptr);
  EXPECT_EQ(config->GetFinalResult(), nullptr);
  VisVertexAnimControl_cl* once = new VisVertexAnimControl_cl(0);
  VisVertexAnimControl_cl* looped = new VisVertexAnimControl_cl(VANIMCTRL_LOOP);
  for (VisVertexAnimControl_cl* c : {once, looped}) {
    c->SetAnimSequence(seq);
    c->Play();
    deformer->AddVertexAnimControl(c, 0.5f);
  }
  EXPECT_FALSE(deformer->AddVertexAnimControl(nullptr, 1.0f));
  EXPECT_EQ(deformer->GetVertexAnimControlWeight(1), 0.5f);
  config->Update(0.75f);
  config->Update(0.5f);
  EXPECT_TRUE(once->IsFinished());
  EXPECT_EQ(once->GetCurrentSequenceTime(), 1.0f);
  EXPECT_FALSE(looped->IsFinished());
  EXPECT_NEAR(looped->GetCurrentSequenceTime(), 0.25f, 1e-5f);
  config->Update(NAN);
  EXPECT_NEAR(looped->GetCurrentSequenceTime(), 0.25f, 1e-5f);
}

TEST_F(VertexAnimationTest, ConfigKindsAndMorphTargets) {
  VDynamicMesh* spark = VDynamicMesh::LoadDynamicMesh("Particles\\Mesh\\Spark.model");
  ASSERT_NE(spark, nullptr);
  // The model's own sequence set came with it.
  ASSERT_EQ(spark->GetSequenceSetCount(), 1);
  EXPECT_NE(spark->GetSequenceSet(0)->GetSequence("Pulse", VIS_MODELANIM_VERTEX), nullptr);
  VisAnimFinalSkeletalResult_cl* result = nullptr;
  VisVertexAnimDeformer_cl* deformer = nullptr;
  VSmartPtr<VisAnimConfig_cl> both = VisAnimConfig_cl::CreateSkeletalVertexConfig(spark, &result, &deformer);
  ASSERT_NE(both, nullptr);
  EXPECT_NE(result, nullptr);
  EXPECT_EQ(both->GetVertexAnimDeformer(), deformer);
  EXPECT_EQ(both->GetMorphingDeformer(), nullptr);
  VisMorphingDeformer_cl* morph = both->GetOrCreateMorphingDeformer();
  EXPECT_EQ(both->GetOrCreateMorphingDeformer(), morph);
  EXPECT_EQ(morph->AddMorphTarget(spark->GetSequenceSet(0)->GetSequence("Bulge"), 1.0f), 0);
  EXPECT_EQ(morph->GetMorphTargetCount(), 1);
  VDynamicMesh* plain = VDynamicMesh::LoadDynamicMesh("Particles\\Mesh\\Plain.model");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(VisAnimConfig_cl::CreateSkeletalVertexConfig(plain, &result, &deformer), nullptr);  // no skeleton
  EXPECT_EQ(deformer, nullptr);
  VisMorphingDeformer_cl* only = nullptr;
  VSmartPtr<VisAnimConfig_cl> morphing = VisAnimConfig_cl::CreateMorphingConfig(plain, &only);
  ASSERT_NE(morphing, nullptr);
  EXPECT_EQ(morphing->GetMorphingDeformer(), only);
  EXPECT_EQ(VisAnimConfig_cl::CreateVertexConfig(nullptr), nullptr);
  // A model whose sequence set is missing still loads, with a warning and without the set.
  VSmartPtr<VDynamicMesh> lost = new VDynamicMesh("lost.model");
  ASSERT_TRUE(lost->LoadFromText("<model><sequenceset file='Particles\\Mesh\\Nothing.anim'/></model>"));
  EXPECT_EQ(lost->GetSequenceSetCount(), 0);
  EXPECT_FALSE(Vision::Error.GetWarnings().empty());
  EXPECT_FALSE(lost->LoadFromText("<model><sequenceset/></model>"));
}
