// Vertex sequences, their controls, morph targets and the config kinds; a model
// that names its own sequence sets.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Support/EngineOnTestData.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisMorphingDeformer_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/IVisAnimEventListener_cl.h"
#include "Vision/Animation/VisVertexAnimDeformer_cl.h"
#include "Vision/Vision.h"

namespace {
// Runs vertex animation from sequence text up to whole configs, on an engine started over the test
// data. Sequences hold length and events, controls play them and tell their listeners, a deformer
// holds weighted controls, and updating the config advances the deformer's controls. The tests
// step by hand with small time steps, so the expected times and events follow from plain sums. The
// last test loads models from the test data and builds the config kinds from them.
struct VertexAnimationTest : EngineOnTestData {};
}  // namespace

TEST_F(VertexAnimationTest, SequenceSetsReadVertexSequences) {
  VSmartPtr<VisAnimSequenceSet_cl> set = new VisAnimSequenceSet_cl("t.anim");
  // Both sequences are called A and differ only in type; the one without a type attribute is found
  // as skeletal. A lookup by name and type must therefore give two different objects.
  ASSERT_TRUE(set->LoadFromText("<sequenceset><sequence name='A' type='vertex' length='2'><event time='1' id='3'/></sequence>"
                                "<sequence name='A' length='1'/></sequenceset>"));
  VisAnimSequence_cl* vertex = set->GetSequence("A", VIS_MODELANIM_VERTEX);
  VisAnimSequence_cl* skeletal = set->GetSequence("A", VIS_MODELANIM_SKELETAL);
  ASSERT_NE(vertex, nullptr);
  ASSERT_NE(skeletal, nullptr);
  EXPECT_NE(vertex, skeletal);
  EXPECT_EQ(vertex->GetLength(), 2.0f);
  EXPECT_EQ(vertex->GetEventCount(), 1);
  // Refused here are an unknown type and a bone track inside a vertex sequence. Each refusal must
  // also fill in the error text.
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
  // The two controls differ only in the loop flag and get the same steps, so any difference at the
  // end comes from that flag. The test keeps plain pointers and deletes neither after handing them
  // to the deformer.
  VisVertexAnimControl_cl* once = new VisVertexAnimControl_cl(0);
  VisVertexAnimControl_cl* looped = new VisVertexAnimControl_cl(VANIMCTRL_LOOP);
  for (VisVertexAnimControl_cl* c : {once, looped}) {
    c->SetAnimSequence(seq);
    c->Play();
    deformer->AddVertexAnimControl(c, 0.5f);
  }
  // A null control is refused and takes no slot, so index 1 is still the looped control with
  // weight 0.5.
  EXPECT_FALSE(deformer->AddVertexAnimControl(nullptr, 1.0f));
  EXPECT_EQ(deformer->GetVertexAnimControlWeight(1), 0.5f);
  // The steps add up to 1.25 on a one-second sequence: the first control stops at exactly 1.0 and
  // is finished, the looped one wraps to 0.25.
  config->Update(0.75f);
  config->Update(0.5f);
  EXPECT_TRUE(once->IsFinished());
  EXPECT_EQ(once->GetCurrentSequenceTime(), 1.0f);
  EXPECT_FALSE(looped->IsFinished());
  EXPECT_NEAR(looped->GetCurrentSequenceTime(), 0.25f, 1e-5f);
  // A step that is not a number must leave the time as it was; added in, it would spoil every
  // later time of the control.
  config->Update(NAN);
  EXPECT_NEAR(looped->GetCurrentSequenceTime(), 0.25f, 1e-5f);
}

// A vertex control sends the events it crosses and its sequence end to its listeners,
// pauses and changes its flags like a skeletal one.
TEST_F(VertexAnimationTest, VertexControlsSendTheirEvents) {
  struct Listener : IVisAnimEventListener_cl {
    std::vector<std::pair<int, float>> heard;
    VisVertexAnimControl_cl* from = nullptr;
    // The skeletal callback records -100, an id no expected list contains, so an event of a vertex
    // control sent down the wrong path would fail the comparisons.
    void OnAnimationEvent(VisSkeletalAnimControl_cl*, const VisAnimEvent_cl&) override { heard.emplace_back(-100, 0.0f); }
    void OnVertexAnimationEvent(VisVertexAnimControl_cl* c, const VisAnimEvent_cl& e) override {
      from = c;
      heard.emplace_back(e.iEventID, e.fTimeValue);
    }
  };
  VSmartPtr<VisAnimSequence_cl> seq = new VisAnimSequence_cl(VIS_MODELANIM_VERTEX);
  seq->SetLength(1.0f);
  seq->AddEvent(0.5f, 7);
  VisVertexAnimControlPtr control = new VisVertexAnimControl_cl(0);
  control->SetAnimSequence(seq);
  // Placed exactly on the end of the sequence, to check that an event there is still sent, and
  // before the sequence end notice. The sequence's own count stays 1 because the control's list is
  // separate from it.
  control->GetEventList()->AddEvent(1.0f, 9);  // the control's own, beside the sequence's
  EXPECT_EQ(seq->GetEventCount(), 1);
  control->Play();
  Listener listener;
  control->AddEventListener(&listener);
  EXPECT_EQ(listener.GetListenedControlCount(), 1);
  control->Update(0.4f);
  EXPECT_TRUE(listener.heard.empty());
  // While paused, a step of 0.4 changes nothing, so the time stays at 0.4. After the pause the
  // next step goes from 0.4 to 0.8 and crosses only the event at 0.5.
  control->SetPause(true);
  control->Update(0.4f);
  EXPECT_FLOAT_EQ(control->GetCurrentSequenceTime(), 0.4f);
  control->SetPause(false);
  control->Update(0.4f);
  ASSERT_EQ(listener.heard.size(), 1u);
  EXPECT_EQ(listener.heard[0], std::make_pair(7, 0.5f));
  EXPECT_EQ(listener.from, control.GetPtr());
  // From 0.8 this step would reach 1.2; the control stops at 1.0, sends event 9 there and then the
  // sequence end, in that order.
  control->Update(0.4f);
  EXPECT_EQ(listener.heard, (std::vector<std::pair<int, float>>{{7, 0.5f}, {9, 1.0f}, {VIS_ANIM_EVENT_SEQUENCE_END, 1.0f}}));
  EXPECT_TRUE(control->IsFinished());
  // Looping: the events of every pass, no sequence end.
  listener.heard.clear();
  control->SetFlags(VANIMCTRL_LOOP);
  // Starts again from 0 after the finished run. A step of 1.2 covers one full pass, which sends 7
  // and 9, and then 0.2 of the next, which is short of the event at 0.5.
  control->Play(true);
  control->Update(1.2f);
  EXPECT_EQ(listener.heard, (std::vector<std::pair<int, float>>{{7, 0.5f}, {9, 1.0f}}));
  EXPECT_NEAR(control->GetCurrentSequenceTime(), 0.2f, 1e-5f);
  // The listener that goes leaves the control; the control that goes leaves its listeners.
  {
    Listener brief;
    control->AddEventListener(&brief);
    EXPECT_EQ(control->GetEventListenerCount(), 2);
  }
  EXPECT_EQ(control->GetEventListenerCount(), 1);
  control = nullptr;
  EXPECT_EQ(listener.GetListenedControlCount(), 0);
}

// A listener that adds controls to the deformer whose control tells it of an event:
// the update goes on over the controls it started with.
TEST_F(VertexAnimationTest, AListenerMayAddControlsDuringTheUpdate) {
  VSmartPtr<VDynamicMesh> mesh = new VDynamicMesh("m.model");
  ASSERT_TRUE(mesh->LoadFromText("<model><surface name='S'/></model>"));
  VSmartPtr<VisAnimSequence_cl> seq = new VisAnimSequence_cl(VIS_MODELANIM_VERTEX);
  seq->SetLength(1.0f);
  seq->AddEvent(0.5f, 7);
  VisVertexAnimDeformer_cl* deformer = nullptr;
  VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateVertexConfig(mesh, &deformer);
  ASSERT_NE(deformer, nullptr);
  // The adder is declared after the config, so it is destroyed first and leaves the control it
  // listens to while that control still exists. Its two pointers are plain ones and must be set
  // before the first update.
  struct Adder : IVisAnimEventListener_cl {
    VisVertexAnimDeformer_cl* deformer = nullptr;
    VisAnimSequence_cl* seq = nullptr;
    int heard = 0;
    void OnAnimationEvent(VisSkeletalAnimControl_cl*, const VisAnimEvent_cl&) override {}
    void OnVertexAnimationEvent(VisVertexAnimControl_cl*, const VisAnimEvent_cl&) override {
      ++heard;
      for (int i = 0; i < 64; ++i) {  // enough to move the deformer's list
        auto* c = new VisVertexAnimControl_cl(0);
        c->SetAnimSequence(seq);
        c->Play();
        deformer->AddVertexAnimControl(c, 1.0f);
      }
    }
  } adder;
  adder.deformer = deformer;
  adder.seq = seq;
  auto* first = new VisVertexAnimControl_cl(0);
  first->SetAnimSequence(seq);
  first->Play();
  // Only this control has the listener; the 64 added ones have none, so their own events cannot
  // add still more controls.
  first->AddEventListener(&adder);
  deformer->AddVertexAnimControl(first, 1.0f);
  // One step to 0.6 crosses the event at 0.5 once, which gives 1 + 64 = 65 controls. The added
  // ones start at 0 and move only with the next update, to 0.1.
  config->Update(0.6f);
  EXPECT_EQ(adder.heard, 1);
  EXPECT_EQ(deformer->GetVertexAnimControlCount(), 65);
  EXPECT_FLOAT_EQ(deformer->GetVertexAnimControl(1)->GetCurrentSequenceTime(), 0.0f);  // not advanced in that update
  config->Update(0.1f);
  EXPECT_FLOAT_EQ(deformer->GetVertexAnimControl(1)->GetCurrentSequenceTime(), 0.1f);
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
  // The config has no morphing deformer until this first call makes one; the second call must
  // return the same object, not another.
  VisMorphingDeformer_cl* morph = both->GetOrCreateMorphingDeformer();
  EXPECT_EQ(both->GetOrCreateMorphingDeformer(), morph);
  // The return value is the index of the new target, 0 for the first.
  EXPECT_EQ(morph->AddMorphTarget(spark->GetSequenceSet(0)->GetSequence("Bulge"), 1.0f), 0);
  EXPECT_EQ(morph->GetMorphTargetCount(), 1);
  VDynamicMesh* plain = VDynamicMesh::LoadDynamicMesh("Particles\\Mesh\\Plain.model");
  ASSERT_NE(plain, nullptr);
  // The deformer pointer still holds the one from the earlier config, so finding it null
  // afterwards shows that a failed creation clears it.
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
  // An entry without a file name makes the model text itself invalid, so the load fails, unlike a
  // named set that cannot be found.
  EXPECT_FALSE(lost->LoadFromText("<model><sequenceset/></model>"));
}
