/*
 * Runs the skeletal animation code from data loading up to the final pose, in GoogleTest cases.
 * Models, sequence sets and transition tables come from files or inline XML and live in global
 * managers. Controls move a sequence's time and send events, mixers blend controls, and a final
 * result turns the blend into bone transforms. Most cases share a fixture that adds the data root
 * and afterwards empties the managers; the entity cases start the engine through scope objects
 * instead. Expected numbers come from small poses worked out by hand or from the files in the test
 * data folder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/VResourceSystem.h"
#include "Support/EngineScopes.h"
#include "Support/TestHandle.h"
#include "Support/TestSupport.h"
#include "Vision/Animation/IVisAnimEventListener_cl.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VMeshManager.h"
#include "Vision/Animation/VTransitionManager.h"
#include "Vision/Animation/VTransitionStateMachine.h"
#include "Vision/Animation/VTransitionTable.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimEvent_cl.h"
#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisAnimLayerMixerNode_cl.h"
#include "Vision/Animation/VisAnimNormalizeMixerNode_cl.h"
#include "Vision/Animation/VisAnimSequenceSetManager_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Vision.h"

namespace {
// Keeps only the event numbers, in order of arrival, so one comparison of the vector checks which
// events came, how often and in what order.
struct EventLog : IVisAnimEventListener_cl {
  std::vector<int> ids;
  void OnAnimationEvent(VisSkeletalAnimControl_cl*, const VisAnimEvent_cl& e) override { ids.push_back(e.iEventID); }
};

// The managers are global, so anything loaded in one test would still be there in the next without
// the clean-up here. Tests derive their counts and pointer comparisons from managers that start
// out empty.
class AnimLayer : public ::testing::Test {
 protected:
  void SetUp() override { VisAnimFileIO::AddDataRoot(TestDataPath("anim").c_str()); }
  // The models, tables and sequence sets a test loaded without the engine go with it.
  void TearDown() override {
    // Tables go first because a table holds on to its mesh and to the sequences it was given; the
    // meshes and sequence sets can then really be freed by the calls that follow.
    VTransitionManager::GlobalManager().DeleteAllResources();
    VMeshManager::GlobalManager().DeleteAllResources();
    VisAnimSequenceSetManager_cl::GlobalManager().DeleteAllResources();
    VisAnimFileIO::ClearDataRoots();
  }
  // The pointer is borrowed: the mesh manager holds the mesh. Tests that load more afterwards keep
  // it in a smart pointer.
  VDynamicMesh* Mesh() { return VDynamicMesh::LoadDynamicMesh("Small.model"); }
  // Gives null when the set cannot be loaded. The sequence belongs to its set, which only the
  // manager holds here, so the pointer is good only as long as the set stays loaded.
  VisSkeletalAnimSequence_cl* Seq(const char* file, const char* name) {
    VisAnimSequenceSet_cl* set = VisAnimSequenceSetManager_cl::GlobalManager().LoadAnimSequenceSet(file);
    return set ? static_cast<VisSkeletalAnimSequence_cl*>(set->GetSequence(name, VIS_MODELANIM_SKELETAL)) : nullptr;
  }
};

// Three bones in a row, each named by index as parent of the next, so the order of the AddBone
// calls matters. B and C sit one unit along x from their parents, which puts C at x = 2 in object
// space. Tests address the bones as 0, 1 and 2.
VSmartPtr<VisSkeleton_cl> Chain() {
  VSmartPtr<VisSkeleton_cl> s = new VisSkeleton_cl();
  s->AddBone("A", -1, {0, 0, 0}, {});
  s->AddBone("B", 0, {1, 0, 0}, {});
  s->AddBone("C", 1, {1, 0, 0}, {});
  return s;
}

// Bone B slides along z from 0 to `to` over one second.
VSmartPtr<VisSkeletalAnimSequence_cl> Slide(float to) {
  // The track's x is 0 while B's bind offset is x = 1, because a key's translation replaces the
  // bind offset and is not added to it.
  VSmartPtr<VisSkeletalAnimSequence_cl> q = new VisSkeletalAnimSequence_cl();
  VisSkeletalAnimSequence_cl::Key k;
  k.m_bHasTranslation = true;
  k.m_Translation = {0, 0, 0};
  q->AddKey("B", k);
  k.m_fTime = 1.0f;
  // Between the two keys the value is linear: with `to` = 10, z is 2.5 at 0.25 s and 5 at 0.5 s.
  // Later tests count on these numbers.
  k.m_Translation = {0, 0, to};
  q->AddKey("B", k);
  q->SetLength(1.0f);
  return q;
}

// A chain skeleton with two controls on it: one sliding bone B up to 10, one down to -10.
struct UpAndDown {
  // Members are initialised in the order they are declared, and the controls are built from the
  // skeleton, so it must stay above them.
  VSmartPtr<VisSkeleton_cl> s = Chain();
  VSmartPtr<VisSkeletalAnimSequence_cl> up = Slide(10.0f), down = Slide(-10.0f);
  // With no flags the controls do not loop, and they stand still at time 0 until a test plays them
  // or sets their time.
  VSmartPtr<VisSkeletalAnimControl_cl> upControl = new VisSkeletalAnimControl_cl(s, 0), downControl = new VisSkeletalAnimControl_cl(s, 0);
  UpAndDown() {
    upControl->SetAnimSequence(up);
    downControl->SetAnimSequence(down);
  }
};
}  // namespace

TEST_F(AnimLayer, ModelLoadsSkeletonAndSurfaces) {
  VDynamicMesh* mesh = Mesh();
  ASSERT_NE(mesh, nullptr);
  VisSkeleton_cl* s = mesh->GetSkeleton();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetBoneCount(), 4);
  // Bones are numbered in a fixed order, and the checks below use these numbers: Head is 2, its
  // parent is 1, and bone 3 is also below 1.
  EXPECT_EQ(s->GetBoneIndexByName("Head"), 2);
  EXPECT_EQ(s->GetParentIndex(2), 1);
  EXPECT_EQ(s->GetBoneIndexByName("head"), -1);  // exact names
  // The first argument is the bone, the second the root of the subtree; swapping them must turn
  // the answer round.
  EXPECT_TRUE(s->IsBoneInSubtree(3, 1));
  EXPECT_FALSE(s->IsBoneInSubtree(1, 3));
  EXPECT_EQ(mesh->GetSurfaceCount(), 1);
  // File names are compared without regard to case, unlike the bone names above, and the second
  // load returns the very same object.
  EXPECT_EQ(VDynamicMesh::LoadDynamicMesh("small.MODEL"), mesh);  // one mesh per file
}

TEST_F(AnimLayer, MalformedModelsAreRefusedWithAWarning) {
  // One fault for each text: unknown parent, a position of two numbers, a rotation of length zero,
  // a repeated name, a number that is not finite, an overlong name, a box with only one corner, a
  // box whose minimum exceeds its maximum, an infinite corner, XML cut short, a wrong root
  // element, and no text at all.
  const char* bad[] = {
      "<model><skeleton><bone name=\"A\" parent=\"Nope\"/></skeleton></model>",
      "<model><skeleton><bone name=\"A\" pos=\"1 2\"/></skeleton></model>",
      "<model><skeleton><bone name=\"A\" rot=\"0 0 0 0\"/></skeleton></model>",
      "<model><skeleton><bone name=\"A\"/><bone name=\"A\"/></skeleton></model>",
      "<model><skeleton><bone name=\"A\" pos=\"nan 0 0\"/></skeleton></model>",
      "<model><skeleton><bone name=\"0123456789012345678901234567890123456789012345678901234567890123\"/></skeleton></model>",
      "<model><bounds min=\"0 0 0\"/></model>",
      "<model><bounds min=\"1 0 0\" max=\"0 1 1\"/></model>",
      "<model><bounds min=\"0 0 0\" max=\"1 inf 1\"/></model>",
      "<model><skeleton><bone",
      "<mesh/>",
      "",
  };
  for (const char* text : bad) {
    // Mesh and error string are new for each text, so a message or skeleton found afterwards can
    // only come from this load.
    VDynamicMesh m("x.model");
    std::string error;
    EXPECT_FALSE(m.LoadFromText(text, &error)) << text;
    EXPECT_FALSE(error.empty());
    // Some texts hold a good bone before the faulty one, so this also shows that a failed load
    // does not leave half a skeleton behind.
    EXPECT_EQ(m.GetSkeleton(), nullptr);
  }
  // The longest bone name a model may give, and a bounding box.
  VDynamicMesh fits("y.model");
  // Tests the limit from the allowed side: a name of exactly MAX_BONE_NAME_LEN characters still
  // loads.
  ASSERT_TRUE(fits.LoadFromText("<model><skeleton><bone name=\"" + std::string(VisSkeleton_cl::MAX_BONE_NAME_LEN, 'b') +
                                "\"/></skeleton><bounds min=\"-1 -2 0\" max=\"1 2 3\"/></model>"));
  EXPECT_EQ(fits.GetSkeleton()->GetBoneCount(), 1);
  EXPECT_TRUE(fits.GetBoundingBox().m_vMax.isEqual(hkvVec3(1, 2, 3), 0.0f));
  EXPECT_FALSE(Mesh()->GetBoundingBox().isValid());  // none given
  // The refused loads above may have left records, so they are cleared to let the count below
  // stand for the missing file alone.
  Vision::Error.ClearRecords();
  EXPECT_EQ(VDynamicMesh::LoadDynamicMesh("Missing.model"), nullptr);
  EXPECT_EQ(Vision::Error.GetWarnings().size(), 1u);
}

TEST_F(AnimLayer, SequenceSetManagerLoadsOncePurgesAndLocks) {
  VisAnimSequenceSetManager_cl& m = VisAnimSequenceSetManager_cl::GlobalManager();
  // The sets are held while the test reads them: the loads call out, and a purge there frees
  // a set only its manager holds.
  VSmartPtr<VisAnimSequenceSet_cl> set = m.LoadAnimSequenceSet("Attack.anim");
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetSequenceCount(), 2);
  EXPECT_GT(set->GetMemoryFootprint(), 0);
  // A different case, or a leading backslash as in the next check, still leads to the same entry,
  // so a file is not loaded twice under two spellings.
  EXPECT_EQ(m.LoadAnimSequenceSet("attack.anim"), set);
  EXPECT_EQ(m.FindSequenceSet("\\Attack.anim"), set);
  EXPECT_EQ(set->GetSequence("Attack")->GetOwnerSequenceSet(), set);
  VSmartPtr<VisAnimSequenceSet_cl> held = m.CreateSequenceSet("Made.xml");
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(held->IsLoaded());
  // Creating a set under a name already in use hands back the existing one and does not replace
  // it.
  EXPECT_EQ(m.CreateSequenceSet("Made.xml"), held);
  VSmartPtr<VisAnimSequenceSet_cl> run = m.LoadAnimSequenceSet("Run.anim");
  ASSERT_NE(run, nullptr);
  // The lock makes the set outlive a purge even when nobody but the manager refers to it.
  run->AddResourceFlag(VANIMSET_RESOURCEFLAG_LOCKED);
  set = run = nullptr;  // only the manager holds them now
  EXPECT_EQ(m.PurgeUnusedResources(), 1);  // Attack.anim; Run is locked, Made is held
  EXPECT_EQ(m.FindSequenceSet("Attack.anim"), nullptr);
  EXPECT_NE(m.FindSequenceSet("Run.anim"), nullptr);
  EXPECT_NE(m.FindSequenceSet("Made.xml"), nullptr);
  EXPECT_EQ(m.LoadAnimSequenceSet("Missing.anim"), nullptr);
  // A failed load must not leave an empty entry behind, or a later lookup would find a set without
  // data.
  EXPECT_EQ(m.FindSequenceSet("Missing.anim"), nullptr);
}

TEST_F(AnimLayer, MalformedSequenceSetsKeepNothing) {
  // Besides the event rules noted below, the faults are: no sequence name, no length, a negative
  // length, an event after the end (2 in a sequence of length 1), a track without a bone, a key
  // time that is no number, a length of 1e40, which is beyond the range of float, and XML cut
  // short.
  const char* bad[] = {
      "<sequenceset><sequence length=\"1\"/></sequenceset>",
      "<sequenceset><sequence name=\"A\"/></sequenceset>",
      "<sequenceset><sequence name=\"A\" length=\"-1\"/></sequenceset>",
      "<sequenceset><sequence name=\"A\" length=\"1\"><event time=\"2\" id=\"1\"/></sequence></sequenceset>",
      // An event is numbered or named, never both or neither; a name is not empty.
      "<sequenceset><sequence name=\"A\" length=\"1\"><event time=\"0.5\"/></sequence></sequenceset>",
      "<sequenceset><sequence name=\"A\" length=\"1\"><event time=\"0.5\" id=\"1\" name=\"x\"/></sequence></sequenceset>",
      "<sequenceset><sequence name=\"A\" length=\"1\"><event time=\"0.5\" name=\"\"/></sequence></sequenceset>",
      "<sequenceset><sequence name=\"A\" length=\"1\"><event time=\"0.5\" id=\"one\"/></sequence></sequenceset>",
      "<sequenceset><sequence name=\"A\" length=\"1\"><track><key time=\"0\"/></track></sequence></sequenceset>",
      "<sequenceset><sequence name=\"A\" length=\"1\"><track bone=\"B\"><key time=\"x\"/></track></sequence></sequenceset>",
      "<sequenceset><sequence name=\"A\" length=\"1e40\"/></sequenceset>",
      "<sequenceset><sequence name=\"A\" length=\"1\"",
  };
  for (const char* text : bad) {
    VisAnimSequenceSet_cl set("x.anim");
    EXPECT_FALSE(set.LoadFromText(text)) << text;
    // Nothing may remain of a refused text, not even a sequence that was read before the fault,
    // and the set must not count as loaded.
    EXPECT_EQ(set.GetSequenceCount(), 0);
    EXPECT_FALSE(set.IsLoaded());
  }
}

TEST_F(AnimLayer, OnlySequenceDataIsACopyOfTheFirstSequence) {
  VisAnimSequenceSet_cl target("t");
  VSmartPtr<VisAnimSequence_cl> seq = target.GetOnlySequenceData("Attack.anim");
  ASSERT_TRUE(seq);
  EXPECT_STREQ(seq->GetName(), "Attack");
  // The copy stands alone: it has no owning set, and the next check shows that reading it left no
  // set in the manager. The smart pointer is therefore what keeps it alive.
  EXPECT_EQ(seq->GetOwnerSequenceSet(), nullptr);
  EXPECT_EQ(VisAnimSequenceSetManager_cl::GlobalManager().FindSequenceSet("Attack.anim"), nullptr);
  EXPECT_EQ(target.GetOnlySequenceData("Empty.anim"), nullptr);
  EXPECT_EQ(target.GetOnlySequenceData("Missing.anim"), nullptr);
}

TEST_F(AnimLayer, ControlSendsCrossedEventsAndLoops) {
  const VTestHandle<VisSkeletalAnimSequence_cl> run = Seq("Run.anim", "Run");  // the mesh's loading calls out
  ASSERT_NE(run.Get(), nullptr);
  VSmartPtr<VisSkeletalAnimControl_cl> c = new VisSkeletalAnimControl_cl(Mesh()->GetSkeleton(), VANIMCTRL_LOOP);
  // The log is declared after the control and so is destroyed first. That is allowed because a
  // listener takes itself off its controls when it goes.
  EventLog log;
  c->AddEventListener(&log);
  c->SetAnimSequence(run);
  c->UpdateAnimState(0.5f, 0);  // not playing yet
  EXPECT_TRUE(log.ids.empty());
  c->Play();
  // Event 1 lies at 0.25, so the way from 0 to 0.3 crosses it.
  c->UpdateAnimState(0.3f, 0);
  EXPECT_EQ(log.ids, (std::vector<int>{1}));
  c->UpdateAnimState(0.5f, 0);  // 0.8
  EXPECT_EQ(log.ids, (std::vector<int>{1, 2}));
  // 0.8 + 0.5 = 1.3, which wraps to 0.3 in a sequence one second long. Event 1 is crossed again on
  // the new pass, and the wrap itself sends no sequence-end event.
  c->UpdateAnimState(0.5f, 0);  // wraps to 0.3
  EXPECT_EQ(log.ids, (std::vector<int>{1, 2, 1}));
  EXPECT_NEAR(c->GetCurrentSequenceTime(), 0.3f, 1e-5f);
  c->SetPause(true);
  // While paused, neither the time nor the log moves, so the next step starts from 0.3 again.
  c->UpdateAnimState(1.0f, 0);
  EXPECT_EQ(log.ids.size(), 3u);
  c->SetPause(false);
  c->SetSpeed(2.0f);
  // The speed multiplies the step: 0.25 * 2 = 0.5.
  c->UpdateAnimState(0.25f, 0);  // 0.3 -> 0.8
  EXPECT_EQ(log.ids.back(), 2);
  c->UpdateAnimState(100.0f, 0);  // a huge step: bounded, no hang
  // 100 s at double speed would be 200 passes with two events each. The limit of 10 is the 3
  // events so far, 1 from the step before, and at most 6 for the huge step.
  EXPECT_LE(log.ids.size(), 3u + 1 + 6);
}

TEST_F(AnimLayer, ControlWithoutLoopStopsAtTheEndOnce) {
  VSmartPtr<VisSkeletalAnimControl_cl> c = new VisSkeletalAnimControl_cl(Mesh()->GetSkeleton(), 0);
  EventLog log;
  c->AddEventListener(&log);
  c->SetAnimSequence(Seq("Run.anim", "Run"));
  c->Play();
  // The step is longer than the sequence: both events are sent in order, then the end event, and
  // the time stops at 1.0 instead of reaching 2.0.
  c->UpdateAnimState(2.0f, 0);
  EXPECT_EQ(log.ids, (std::vector<int>{1, 2, VIS_ANIM_EVENT_SEQUENCE_END}));
  EXPECT_TRUE(c->IsFinished());
  EXPECT_FLOAT_EQ(c->GetCurrentSequenceTime(), 1.0f);
  // A finished control stays quiet: updating it again must not repeat the end event.
  c->UpdateAnimState(1.0f, 0);
  EXPECT_EQ(log.ids.size(), 3u);
  c->SetCurrentSequencePosition(0.5f);
  EXPECT_FLOAT_EQ(c->GetCurrentSequenceTime(), 0.5f);
  // A time before the start is raised to 0.
  c->SetCurrentSequenceTime(-3.0f);
  EXPECT_FLOAT_EQ(c->GetCurrentSequenceTime(), 0.0f);
}

TEST_F(AnimLayer, NormalizeMixerAveragesAndEases) {
  VSmartPtr<VisSkeleton_cl> s = Chain();
  VSmartPtr<VisSkeletalAnimSequence_cl> a = new VisSkeletalAnimSequence_cl(), b = new VisSkeletalAnimSequence_cl();
  VisSkeletalAnimSequence_cl::Key k;
  k.m_bHasTranslation = true;
  k.m_Translation = {0, 0, 0};
  // Each sequence has one key and neither control is played, so input a gives z = 0 and input b
  // gives z = 4.
  a->AddKey("B", k);
  k.m_Translation = {0, 0, 4};
  b->AddKey("B", k);
  a->SetLength(1);
  b->SetLength(1);
  VSmartPtr<VisSkeletalAnimControl_cl> ca = new VisSkeletalAnimControl_cl(s, 0), cb = new VisSkeletalAnimControl_cl(s, 0);
  ca->SetAnimSequence(a);
  cb->SetAnimSequence(b);
  VSmartPtr<VisAnimNormalizeMixerNode_cl> mix = new VisAnimNormalizeMixerNode_cl(s);
  EXPECT_EQ(mix->AddMixerInput(ca, 1.0f), 0);
  EXPECT_EQ(mix->AddMixerInput(cb, 3.0f), 1);
  VisSkeletalAnimResult_cl r(s);
  mix->GetCurrentLocalSpaceResult(r);
  // The sum is divided by the total weight: (1 * 0 + 3 * 4) / (1 + 3) = 3. Weights need not add up
  // to 1.
  EXPECT_NEAR(r.GetBoneTranslation(1).z, 3.0f, 1e-5f);
  EXPECT_NEAR(r.GetBoneTranslation(0).x, 0.0f, 1e-6f);  // untouched bone: bind pose

  // The ease value is the same number that AddMixerInput was given as weight, so this takes input
  // 1 out of the blend before it is eased back in.
  mix->SetCurrentEaseValue(1, 0.0f);
  mix->EaseIn(1, 0.5f, true);
  // Half of the 0.5 s ease has passed, so the value is 0.5. The second argument identifies the
  // update pass, and a node advances only once for each pass.
  mix->UpdateAnimState(0.25f, 1);
  EXPECT_NEAR(mix->GetCurrentEaseValue(1), 0.5f, 1e-6f);
  mix->UpdateAnimState(0.25f, 1);  // same pass: no second step
  EXPECT_NEAR(mix->GetCurrentEaseValue(1), 0.5f, 1e-6f);
  // The step is longer than what is left of the ease: the value stops at 1 and the ease ends.
  mix->UpdateAnimState(1.0f, 2);
  EXPECT_FLOAT_EQ(mix->GetCurrentEaseValue(1), 1.0f);
  EXPECT_FALSE(mix->IsEasing(1));
  mix->EaseOut(0, 0.0f, true);  // zero duration: at once
  EXPECT_FLOAT_EQ(mix->GetCurrentEaseValue(0), 0.0f);
  // A null input is refused with -1, where an accepted one gets its index.
  EXPECT_EQ(mix->AddMixerInput(nullptr, 1.0f), -1);
}

TEST_F(AnimLayer, LayerMixerMasksBones) {
  VSmartPtr<VisSkeleton_cl> s = Chain();
  VSmartPtr<VisSkeletalAnimSequence_cl> up = new VisSkeletalAnimSequence_cl();
  VisSkeletalAnimSequence_cl::Key k;
  k.m_bHasTranslation = true;
  k.m_Translation = {0, 2, 0};
  up->AddKey("B", k);
  up->AddKey("C", k);
  up->SetLength(1);
  VSmartPtr<VisSkeletalAnimControl_cl> c = new VisSkeletalAnimControl_cl(s, 0);
  c->SetAnimSequence(up);
  VSmartPtr<VisAnimLayerMixerNode_cl> layer = new VisAnimLayerMixerNode_cl(s);
  int i = layer->AddMixerInput(c, 1.0f);
  // One weight for each bone by index: A keeps its bind pose, B is taken halfway and C fully.
  float mask[3] = {0, 0.5f, 1};
  layer->ApplyPerBoneWeightingMask(i, 3, mask);
  VisSkeletalAnimResult_cl r(s);
  layer->GetCurrentLocalSpaceResult(r);
  // Halfway from bind y = 0 to the key's y = 2.
  EXPECT_NEAR(r.GetBoneTranslation(1).y, 1.0f, 1e-6f);
  EXPECT_NEAR(r.GetBoneTranslation(1).x, 0.5f, 1e-6f);  // half way from the bind pose (1,0,0)
  EXPECT_NEAR(r.GetBoneTranslation(2).y, 2.0f, 1e-6f);
  // Asking for a bone beyond the three of the mask gives 0 and is not an error.
  EXPECT_FLOAT_EQ(layer->GetPerBoneWeight(i, 7), 0.0f);
}

TEST_F(AnimLayer, FinalResultCustomBonesAndObjectSpace) {
  // Filled by CreateSkeletalConfig with the config's own final result. It is a borrowed pointer,
  // so `cfg` has to stay alive while it is used.
  VisAnimFinalSkeletalResult_cl* fr = nullptr;
  VSmartPtr<VisAnimConfig_cl> cfg = VisAnimConfig_cl::CreateSkeletalConfig(Mesh(), &fr);
  ASSERT_TRUE(cfg);
  ASSERT_EQ(fr, cfg->GetFinalResult());
  hkvMat3 rot;
  hkvVec3 pos;
  ASSERT_TRUE(fr->GetBoneObjectSpaceTransform(2, rot, pos));  // Head: 100 + 10 + 20 up
  EXPECT_TRUE(pos.isEqual(hkvVec3(0, 0, 130), 1e-4f));
  ASSERT_TRUE(fr->GetBoneObjectSpaceTransform(3, rot, pos));  // Arm turned 90 about Z
  EXPECT_TRUE(rot.transform(hkvVec3(1, 0, 0)).isEqual(hkvVec3(0, 1, 0), 1e-5f));

  hkvQuat turn;
  turn.setFromAxisAndAngle(hkvVec3(0, 0, 1), 90);
  // Replaces only the local rotation of bone 1; everything below it is then placed through the
  // turned bone.
  fr->SetCustomBoneRotation(1, turn, VIS_REPLACE_BONE | VIS_LOCAL_SPACE);
  ASSERT_TRUE(fr->GetBoneObjectSpaceTransform(2, rot, pos));
  // Head lies straight above bone 1, on the axis of the turn, so its position stays and only its
  // orientation changes.
  EXPECT_TRUE(pos.isEqual(hkvVec3(0, 0, 130), 1e-4f));
  EXPECT_TRUE(rot.transform(hkvVec3(1, 0, 0)).isEqual(hkvVec3(0, 1, 0), 1e-5f));  // child follows
  ASSERT_TRUE(fr->GetBoneObjectSpaceTransform(3, rot, pos));
  // Bone 1 is at height 110. A quarter turn about z takes the arm's offset (0, 10, 15) to (-10, 0,
  // 15), which gives (-10, 0, 125).
  EXPECT_TRUE(pos.isEqual(hkvVec3(-10, 0, 125), 1e-4f));
  // Custom values are laid over the animated pose and do not write into it. This is why the reset
  // below can bring the original rotation back.
  EXPECT_TRUE(fr->GetAnimatedLocalSpaceResult()->GetBoneRotation(1).isIdentity());
  fr->ResetCustomBoneRotation(1);
  EXPECT_TRUE(fr->GetCurrentLocalSpaceResult()->GetBoneRotation(1).isIdentity());

  // Modify adds to the animated value, (0, 0, 100) + (1, 0, 0), whereas replace further down
  // discards the 100.
  fr->SetCustomBoneTranslation(0, hkvVec3(1, 0, 0), VIS_MODIFY_BONE | VIS_LOCAL_SPACE);
  EXPECT_TRUE(fr->GetCurrentLocalSpaceResult()->GetBoneTranslation(0).isEqual(hkvVec3(1, 0, 100), 1e-5f));
  fr->SetCustomBoneTranslation(0, hkvVec3(1, 0, 0), VIS_REPLACE_BONE | VIS_LOCAL_SPACE);
  EXPECT_TRUE(fr->GetCurrentLocalSpaceResult()->GetBoneTranslation(0).isEqual(hkvVec3(1, 0, 0), 1e-5f));
  fr->SetCustomBoneRotation(99, turn, 5);  // ignored
  // A bone index out of range is reported by the return value, so callers have to check it before
  // using `rot` and `pos`.
  EXPECT_FALSE(fr->GetBoneObjectSpaceTransform(99, rot, pos));
}

TEST_F(AnimLayer, TransitionTableAndStateMachineBlend) {
  // What the test loads it holds: the loads call out, and a purge or a deletion of every
  // resource there frees what only its manager holds.
  const VSmartPtr<VDynamicMesh> mesh = Mesh();
  ASSERT_NE(mesh, nullptr);
  const VSmartPtr<VTransitionTable> table = VTransitionManager::GlobalManager().LoadTransitionTable(mesh, "Small.vTransition");
  ASSERT_NE(table, nullptr);
  // Asking again for the same mesh and file gives the table already loaded.
  EXPECT_EQ(VTransitionManager::GlobalManager().LoadTransitionTable(mesh, "Small.vTransition"), table);
  EXPECT_EQ(table->GetSequenceDef("Attack")->m_iEndOfAnimationType, 2);
  EXPECT_EQ(table->GetTransitionSet("Attack")->GetTransitionDef("Stand")->m_iBlendingType, 2);
  EXPECT_FLOAT_EQ(table->GetTransition("Run", "Attack").m_fBlendDuration, 0.5f);  // the default

  VSmartPtr<VTransitionStateMachine> sm = new VTransitionStateMachine();
  EventLog log;
  ASSERT_TRUE(sm->Init(mesh->GetSkeleton(), table, &log));
  const VSmartPtr<VisAnimSequenceSet_cl> standSet = VisAnimSequenceSetManager_cl::GlobalManager().LoadAnimSequenceSet("Stand.anim");
  const VSmartPtr<VisAnimSequenceSet_cl> runSet = VisAnimSequenceSetManager_cl::GlobalManager().LoadAnimSequenceSet("Run.anim");
  ASSERT_NE(standSet, nullptr);
  ASSERT_NE(runSet, nullptr);
  // The raw sequence pointers stay good because the two sets are held above.
  auto* stand = static_cast<VisSkeletalAnimSequence_cl*>(standSet->GetSequence("Stand", VIS_MODELANIM_SKELETAL));
  auto* run = static_cast<VisSkeletalAnimSequence_cl*>(runSet->GetSequence("Run", VIS_MODELANIM_SKELETAL));
  // With no earlier state there is nothing to fade from, so the sequence is active at once.
  ASSERT_TRUE(sm->SetState(stand));
  VisSkeletalAnimControl_cl* first = sm->GetActiveControl();
  EXPECT_EQ(first->GetAnimSequence(), stand);
  EXPECT_FALSE(sm->IsBlending());
  // A cross-fade needs both sequences at the same time, so the new one gets its own control while
  // the first goes on fading out.
  ASSERT_TRUE(sm->SetState(run));  // cross-fade over 0.4 s
  EXPECT_NE(sm->GetActiveControl(), first);
  EXPECT_TRUE(sm->IsBlending());
  // 0.2 of 0.4 s is half the fade. The pass numbers 1 and 2 must differ, or the mixer would ignore
  // the second update.
  sm->GetTransitionMixer()->UpdateAnimState(0.2f, 1);
  EXPECT_NEAR(sm->GetTransitionMixer()->GetCurrentEaseValue(0), 0.5f, 1e-5f);
  // In total 0.5 s have passed, more than the 0.4 s of the fade. Run itself moves from 0.2 to 0.5
  // in this step, which takes it over its first event.
  sm->GetTransitionMixer()->UpdateAnimState(0.3f, 2);
  EXPECT_FALSE(sm->IsBlending());
  EXPECT_EQ(log.ids, (std::vector<int>{1}));  // Run crossed 0.25
  VisSkeletalAnimControl_cl* running = sm->GetActiveControl();
  ASSERT_TRUE(sm->SetState(stand));  // immediate by the table
  // An immediate change puts the new sequence into the control already active instead of starting
  // a second one.
  EXPECT_EQ(sm->GetActiveControl(), running);
  EXPECT_EQ(running->GetAnimSequence(), stand);
  // A null sequence is refused, so the state machine cannot be emptied this way.
  EXPECT_FALSE(sm->SetState(nullptr));
  EXPECT_EQ(VTransitionManager::GlobalManager().LoadTransitionTable(mesh, "Missing.vTransition"), nullptr);
}

TEST_F(AnimLayer, ConfigUpdateDrivesThePose) {
  VisAnimFinalSkeletalResult_cl* fr = nullptr;
  VSmartPtr<VisAnimConfig_cl> cfg = VisAnimConfig_cl::CreateSkeletalConfig(Mesh(), &fr);
  VSmartPtr<VisSkeletalAnimControl_cl> c = new VisSkeletalAnimControl_cl(Mesh()->GetSkeleton(), 0);
  c->SetAnimSequence(Seq("Run.anim", "Run"));
  c->Play();
  fr->SetSkeletalAnimInput(c);
  cfg->Update(0.5f);
  // The value comes from the track of Run alone: at 0.5 s it gives height 15, and the bind height
  // of 100 no longer counts.
  EXPECT_NEAR(fr->GetCurrentLocalSpaceResult()->GetBoneTranslation(0).z, 15.0f, 1e-4f);
  // Without a mesh there is no config; the result is null. The second argument may be left out.
  EXPECT_EQ(VisAnimConfig_cl::CreateSkeletalConfig(nullptr), nullptr);
}

namespace {
// Notes the message number and its first parameter for each message, so a test can see what the
// entity was told.
struct MessageEntity : VisBaseEntity_cl {
  std::vector<std::pair<int, intptr_t>> messages;
  void MessageFunction(int id, intptr_t a, intptr_t) override { messages.emplace_back(id, a); }
};
}  // namespace

TEST(EntityAnimation, AModelFileGivesTheEntityItsMeshAndTheConfigMustFitIt) {
  // The root and the engine go however the test ends.
  const DataRootScope root(TestDataPath("anim"));
  // Declared after the root, so it is destroyed before it: the engine stops while its data root is
  // still there.
  const EngineRunScope engine;
  ASSERT_TRUE(Vision::Init());
  VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(0, 0, 0), "small.MODEL");
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->GetMesh(), nullptr);
  // The entity shares the managers' mesh even though it was created with another spelling, while
  // its file name below stays as it was written.
  EXPECT_EQ(e->GetMesh(), VDynamicMesh::LoadDynamicMesh("Small.model"));
  EXPECT_STREQ(e->GetMeshFileName(), "small.MODEL");
  // A missing model keeps the name only, without a warning.
  Vision::Error.ClearRecords();
  VisBaseEntity_cl* named = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(0, 0, 0), "Models\\Gate.model");
  // HasMesh answers for the name as well, so it can be true while GetMesh is null. Code that needs
  // the mesh object must test the pointer.
  EXPECT_TRUE(named->HasMesh());
  EXPECT_EQ(named->GetMesh(), nullptr);
  EXPECT_TRUE(Vision::Error.GetWarnings().empty());

  VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateSkeletalConfig(e->GetMesh());
  VSmartPtr<VDynamicMesh> other = new VDynamicMesh("other.model");
  ASSERT_TRUE(other->LoadFromText("<model><skeleton><bone name=\"a\"/></skeleton></model>"));
  VSmartPtr<VisAnimConfig_cl> foreign = VisAnimConfig_cl::CreateSkeletalConfig(other);
  // This config was made for the one-bone mesh, and its bones do not fit the entity's skeleton.
  EXPECT_FALSE(e->SetAnimConfig(foreign));
  EXPECT_FALSE(named->SetAnimConfig(config));  // no mesh object
  EXPECT_TRUE(e->SetAnimConfig(config));
  EXPECT_EQ(e->GetAnimConfig(), config.GetPtr());
  // Another mesh drops the config made for the old one.
  e->SetMesh(other);
  EXPECT_EQ(e->GetAnimConfig(), nullptr);
  // When a mesh object is set, the entity takes its file name from that mesh.
  EXPECT_STREQ(e->GetMeshFileName(), "other.model");
  // The cast picks the overload that takes a file name, since a bare nullptr would fit the mesh
  // pointer as well. A null name removes the mesh.
  e->SetMesh((const char*)nullptr);
  EXPECT_FALSE(e->HasMesh());
}

TEST(EntityAnimation, EventsReachTheEntityAsMessagesDuringTheFrame) {
  // The root and the engine go however the test ends.
  const DataRootScope root(TestDataPath("anim"));
  const EngineRunScope engine;
  ASSERT_TRUE(Vision::Init());
  // Made with new and not through Vision::Game, so the game does not know this entity. The smart
  // pointer keeps it alive, and `m` is just a typed view of it.
  VisBaseEntityPtr e = new MessageEntity();
  auto* m = static_cast<MessageEntity*>(e.GetPtr());
  VSmartPtr<VDynamicMesh> mesh = VDynamicMesh::LoadDynamicMesh("Small.model");
  e->SetMesh(mesh);
  VisAnimSequenceSet_cl* set = VisAnimSequenceSetManager_cl::GlobalManager().LoadAnimSequenceSet("Run.anim");
  ASSERT_NE(set, nullptr);
  VisAnimFinalSkeletalResult_cl* result = nullptr;
  VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateSkeletalConfig(mesh, &result);
  VSmartPtr<VisSkeletalAnimControl_cl> control = new VisSkeletalAnimControl_cl(mesh->GetSkeleton(), VANIMCTRL_LOOP);
  control->SetAnimSequence(static_cast<VisSkeletalAnimSequence_cl*>(set->GetSequence(0)));
  // The entity is a listener itself and passes the events on to its own MessageFunction.
  control->AddEventListener(e);
  control->Play(true);
  result->SetSkeletalAnimInput(control);
  ASSERT_TRUE(e->SetAnimConfig(config));
  // Not in the game: the frame driver does not animate it.
  Vision::RunFrame(1.0f);
  EXPECT_FLOAT_EQ(control->GetCurrentSequenceTime(), 0.0f);
  e->UpdateAnimation(10.0f);  // a whole pass and more, by hand
  // Without this check the loop below would pass on an empty list and prove nothing.
  EXPECT_FALSE(m->messages.empty());
  for (auto& msg : m->messages) EXPECT_EQ(msg.first, VIS_MSG_EVENT);
}

// ---------------------------------------------------------------- lifetimes and fresh answers

TEST_F(AnimLayer, ALoopThatEndsExactlyOnItsEndSendsItsStartEventOncePerPass) {
  // The times used here, 0, 0.25, 0.5 and 1, are exact in binary, so the steps land precisely on
  // the events without rounding.
  VSmartPtr<VisSkeletalAnimSequence_cl> seq = new VisSkeletalAnimSequence_cl();
  seq->SetLength(1.0f);
  seq->AddEvent(0.0f, 7, "start");
  seq->AddEvent(0.5f, 8, "middle");
  VSmartPtr<VisSkeletalAnimControl_cl> c = new VisSkeletalAnimControl_cl(Chain(), VANIMCTRL_LOOP);
  EventLog log;
  c->AddEventListener(&log);
  c->SetAnimSequence(seq);
  c->Play();
  // Steps of 0.5 land on 0.5, exactly on the end (1.0 wraps to 0), 0.5, the end again.
  std::vector<std::vector<int>> perStep = {{7, 8}, {7}, {8}, {7}, {8}};
  // The first step starts on event 7 and lands on 8, so it sends both. The second lands on the
  // end, wraps to 0 and sends 7 there; the third starts at that same 0 and must not send it again,
  // which leaves 8.
  for (size_t i = 0; i < perStep.size(); ++i) {
    log.ids.clear();
    c->UpdateAnimState(0.5f, 0);
    EXPECT_EQ(log.ids, perStep[i]) << "step " << i;
  }
  // A jump back to the start sends the start event again with the next step.
  c->SetCurrentSequenceTime(0.0f);
  log.ids.clear();
  // Only the start event is due: 0.25 does not reach the one at 0.5.
  c->UpdateAnimState(0.25f, 0);
  EXPECT_EQ(log.ids, (std::vector<int>{7}));
}

TEST_F(AnimLayer, ControlsAndListenersLeaveEachOther) {
  VSmartPtr<VisSkeleton_cl> s = Chain();
  VSmartPtr<VisSkeletalAnimSequence_cl> seq = new VisSkeletalAnimSequence_cl();
  seq->SetLength(1.0f);
  seq->AddEvent(0.5f, 3);
  VSmartPtr<VisSkeletalAnimControl_cl> a = new VisSkeletalAnimControl_cl(s, VANIMCTRL_LOOP);
  VSmartPtr<VisSkeletalAnimControl_cl> b = new VisSkeletalAnimControl_cl(s, VANIMCTRL_LOOP);
  for (auto* c : {a.GetPtr(), b.GetPtr()}) {
    c->SetAnimSequence(seq);
    c->Play();
  }
  {
    // A listener that is destroyed leaves every control: nothing calls it afterwards.
    auto* gone = new EventLog();
    a->AddEventListener(gone);
    b->AddEventListener(gone);
    // The links go both ways: the listener knows its controls, and its destructor uses that to
    // leave each of them.
    EXPECT_EQ(gone->GetListenedControlCount(), 2);
    delete gone;
  }
  EXPECT_EQ(a->GetEventListenerCount(), 0);
  EXPECT_EQ(b->GetEventListenerCount(), 0);
  a->UpdateAnimState(0.75f, 0);  // crosses the event with no one to tell

  // A control that is destroyed leaves its listeners' lists.
  EventLog log;
  a->AddEventListener(&log);
  b->AddEventListener(&log);
  // This is the last reference to the second control, so it is destroyed here while the log still
  // exists.
  b = nullptr;
  EXPECT_EQ(log.GetListenedControlCount(), 1);
  // Told to stop, a listener leaves what it listens to.
  log.StopListeningToAnimations();
  EXPECT_EQ(log.GetListenedControlCount(), 0);
  EXPECT_FALSE(a->HasEventListener(&log));
  a->RemoveEventListener(&log);  // not listening: nothing happens
}

TEST_F(AnimLayer, AMixerRefusesAnInputThatWouldCloseALoop) {
  VSmartPtr<VisSkeleton_cl> s = Chain();
  VSmartPtr<VisAnimNormalizeMixerNode_cl> top = new VisAnimNormalizeMixerNode_cl(s);
  VSmartPtr<VisAnimLayerMixerNode_cl> middle = new VisAnimLayerMixerNode_cl(s);
  VSmartPtr<VisAnimNormalizeMixerNode_cl> bottom = new VisAnimNormalizeMixerNode_cl(s);
  // Builds top over middle over bottom. Each refused call below would close a ring through these
  // links: three nodes long, two, or the node on itself.
  ASSERT_EQ(top->AddMixerInput(middle, 1.0f), 0);
  ASSERT_EQ(middle->AddMixerInput(bottom, 1.0f), 0);
  ASSERT_EQ(middle->AddMixerInput(bottom, 1.0f), 1);  // the same node twice is no loop
  // A ring would send updates and pose reads round without end, and smart pointers that hold each
  // other would never be freed. So it is refused when the input is added.
  EXPECT_EQ(bottom->AddMixerInput(top, 1.0f), -1);
  EXPECT_EQ(bottom->AddMixerInput(middle, 1.0f), -1);
  EXPECT_EQ(middle->AddMixerInput(middle, 1.0f), -1);
  // A refused input leaves no trace, not even an empty slot.
  EXPECT_EQ(bottom->GetMixerInputCount(), 0);
  // The tree still updates and mixes (and ends).
  top->UpdateAnimState(0.1f, 1);
  VisSkeletalAnimResult_cl r(s);
  top->GetCurrentLocalSpaceResult(r);
  EXPECT_EQ(r.GetBoneCount(), 3);
}

TEST_F(AnimLayer, CustomBonesWorkAfterTheSkeletonGrew) {
  VSmartPtr<VisSkeleton_cl> s = Chain();
  VSmartPtr<VisAnimFinalSkeletalResult_cl> fr = new VisAnimFinalSkeletalResult_cl(s);
  // Reading the pose here matters: it is built for three bones before the skeleton grows, so the
  // checks below show that it is resized.
  ASSERT_EQ(fr->GetCurrentLocalSpaceResult()->GetBoneCount(), 3);
  ASSERT_EQ(s->AddBone("D", 2, {1, 0, 0}, {}), 3);
  ASSERT_EQ(s->AddBone("E", 3, {1, 0, 0}, {}), 4);
  // The pose follows the grown skeleton, and the new bones take custom values.
  EXPECT_EQ(fr->GetCurrentLocalSpaceResult()->GetBoneCount(), 5);
  fr->SetCustomBoneTranslation(4, hkvVec3(0, 2, 0), VIS_REPLACE_BONE | VIS_LOCAL_SPACE);
  EXPECT_TRUE(fr->HasCustomBoneTranslation(4));
  EXPECT_TRUE(fr->GetCurrentLocalSpaceResult()->GetBoneTranslation(4).isEqual(hkvVec3(0, 2, 0), 1e-6f));
  hkvMat3 rot;
  hkvVec3 pos;
  ASSERT_TRUE(fr->GetBoneObjectSpaceTransform(4, rot, pos));
  // D is at x = 3. The custom offset (0, 2, 0) replaces E's own (1, 0, 0), so E ends at (3, 2, 0)
  // and not at (4, 0, 0).
  EXPECT_TRUE(pos.isEqual(hkvVec3(3, 2, 0), 1e-5f));
  // With five bones the highest index is 4, so 5 is the first one outside.
  fr->SetCustomBoneTranslation(5, hkvVec3(1, 1, 1), VIS_REPLACE_BONE);  // no such bone: ignored
  EXPECT_FALSE(fr->HasCustomBoneTranslation(5));
}

TEST_F(AnimLayer, ThePoseAnswersForEveryChangeSinceItWasLastRead) {
  UpAndDown t;
  VSmartPtr<VisSkeleton_cl> s = t.s;
  VSmartPtr<VisSkeletalAnimSequence_cl> up = t.up, down = t.down;
  VSmartPtr<VisSkeletalAnimControl_cl> c = t.upControl, other = t.downControl;
  // Put at its end, where it gives z = -10. It is added with weight 0 below and cannot be seen in
  // the pose until that is raised.
  other->SetCurrentSequenceTime(1.0f);
  VSmartPtr<VisAnimNormalizeMixerNode_cl> mix = new VisAnimNormalizeMixerNode_cl(s);
  mix->AddMixerInput(c, 1.0f);
  int second = mix->AddMixerInput(other, 0.0f);
  VSmartPtr<VisAnimFinalSkeletalResult_cl> fr = new VisAnimFinalSkeletalResult_cl(s);
  fr->SetSkeletalAnimInput(mix);
  // Each call asks the final result afresh. After every change below the answer has to be
  // recomputed, and a pose kept from the last read would show the old number.
  auto z = [&fr] { return fr->GetCurrentLocalSpaceResult()->GetBoneTranslation(1).z; };
  EXPECT_NEAR(z(), 0.0f, 1e-5f);
  c->SetCurrentSequenceTime(0.5f);
  EXPECT_NEAR(z(), 5.0f, 1e-5f);
  c->SetCurrentSequencePosition(1.0f);
  EXPECT_NEAR(z(), 10.0f, 1e-5f);
  c->SetAnimSequence(down);  // starts at its time 0
  EXPECT_NEAR(z(), 0.0f, 1e-5f);
  c->SetCurrentSequenceTime(1.0f);
  EXPECT_NEAR(z(), -10.0f, 1e-5f);
  c->SetAnimSequence(up);
  c->SetCurrentSequenceTime(1.0f);
  // Both inputs now count in full: (10 - 10) / 2 = 0.
  mix->SetCurrentEaseValue(second, 1.0f);  // half up, half down
  EXPECT_NEAR(z(), 0.0f, 1e-4f);
  mix->SetCurrentEaseValue(0, 0.0f);
  EXPECT_NEAR(z(), -10.0f, 1e-5f);
  // An ease of zero duration jumps straight to 1, and this change too has to reach the pose above.
  mix->EaseIn(0, 0.0f, true);
  EXPECT_NEAR(z(), 0.0f, 1e-4f);
  float mask[3] = {0, 0, 0};
  mix->ApplyPerBoneWeightingMask(second, 3, mask);
  // The mask takes the second input off every bone, and the rest is divided by the remaining
  // weight only: 10 / 1, not 10 / 2.
  EXPECT_NEAR(z(), 10.0f, 1e-5f);
  // An update moves the time: the next read has the new pose.
  c->SetCurrentSequenceTime(0.0f);
  c->Play(false);
  fr->Update(0.25f);
  // After 0.25 s the upward slide stands at 2.5; the masked input still adds nothing.
  EXPECT_NEAR(z(), 2.5f, 1e-5f);
}

// One control under two trees, nested mixers, a result given another input, and
// parts of a tree going while others stay: every read follows every change, and
// nothing asks a node that went.
TEST_F(AnimLayer, EveryTreeAboveAChangedNodeAnswersForIt) {
  UpAndDown t;
  VSmartPtr<VisSkeleton_cl> s = t.s;
  VSmartPtr<VisSkeletalAnimControl_cl> shared = t.upControl, lone = t.downControl;
  // Tree one: shared under a normalize mixer under a layer mixer. Tree two: shared
  // twice under one mixer (a diamond).
  VSmartPtr<VisAnimNormalizeMixerNode_cl> inner = new VisAnimNormalizeMixerNode_cl(s);
  inner->AddMixerInput(shared, 1.0f);
  VSmartPtr<VisAnimLayerMixerNode_cl> outer = new VisAnimLayerMixerNode_cl(s);
  outer->AddMixerInput(inner, 1.0f);
  VSmartPtr<VisAnimNormalizeMixerNode_cl> twice = new VisAnimNormalizeMixerNode_cl(s);
  twice->AddMixerInput(shared, 1.0f);
  twice->AddMixerInput(shared, 1.0f);
  VSmartPtr<VisAnimFinalSkeletalResult_cl> one = new VisAnimFinalSkeletalResult_cl(s), two = new VisAnimFinalSkeletalResult_cl(s);
  one->SetSkeletalAnimInput(outer);
  two->SetSkeletalAnimInput(twice);
  auto z = [](VisAnimFinalSkeletalResult_cl* fr) { return fr->GetCurrentLocalSpaceResult()->GetBoneTranslation(1).z; };
  // Both results are read once first, so each has a pose that the next change must make out of
  // date.
  EXPECT_NEAR(z(one), 0.0f, 1e-5f);
  EXPECT_NEAR(z(two), 0.0f, 1e-5f);
  shared->SetCurrentSequenceTime(0.5f);
  EXPECT_NEAR(z(one), 5.0f, 1e-5f);
  EXPECT_NEAR(z(two), 5.0f, 1e-5f);
  shared->SetCurrentSequenceTime(0.25f);
  // The order of the reads is turned round here: whichever tree is read first, the other must
  // still notice the change.
  EXPECT_NEAR(z(two), 2.5f, 1e-5f);
  EXPECT_NEAR(z(one), 2.5f, 1e-5f);

  // Result one takes the lone control: it follows that one, no longer the shared one.
  one->SetSkeletalAnimInput(lone);
  lone->SetCurrentSequenceTime(0.5f);
  EXPECT_NEAR(z(one), -5.0f, 1e-5f);
  shared->SetCurrentSequenceTime(1.0f);
  EXPECT_NEAR(z(one), -5.0f, 1e-5f);
  // Both inputs of the diamond are the same control, so their average is simply its value: (10 +
  // 10) / 2.
  EXPECT_NEAR(z(two), 10.0f, 1e-5f);
  // Given the same input again, it answers as before.
  one->SetSkeletalAnimInput(lone);
  EXPECT_NEAR(z(one), -5.0f, 1e-5f);

  // The first tree's mixers and the second result go while the shared control stays.
  outer = nullptr;
  // Result one has already let go of this tree, so with the two variables cleared both mixers are
  // destroyed, while the control under them lives on.
  inner = nullptr;
  twice = nullptr;  // still held by result two
  // Releases the second result and with it the mixer only it still held.
  two = nullptr;
  shared->SetCurrentSequenceTime(0.5f);  // reaches nothing that went
  VSmartPtr<VisAnimFinalSkeletalResult_cl> three = new VisAnimFinalSkeletalResult_cl(s);
  three->SetSkeletalAnimInput(shared);
  EXPECT_NEAR(z(three), 5.0f, 1e-5f);
  // The last change below goes to a control whose result has just been destroyed. Nothing is
  // compared: the point is that the call does not reach for that result.
  one = nullptr;
  lone->SetCurrentSequenceTime(0.0f);
}

// A mixer with more inputs than it keeps at hand advances every one of them, in order.
TEST_F(AnimLayer, AMixerWithManyInputsAdvancesEveryInputThatWeighs) {
  VSmartPtr<VisSkeleton_cl> s = Chain();
  VSmartPtr<VisSkeletalAnimSequence_cl> up = Slide(10.0f);
  VSmartPtr<VisAnimNormalizeMixerNode_cl> mix = new VisAnimNormalizeMixerNode_cl(s);
  std::vector<VSmartPtr<VisSkeletalAnimControl_cl>> controls;
  for (int i = 0; i < 20; ++i) {
    VSmartPtr<VisSkeletalAnimControl_cl> c = new VisSkeletalAnimControl_cl(s, 0);
    c->SetAnimSequence(up);
    c->Play(true);
    // Inputs 2, 5, 8, 11, 14 and 17 get weight 0 and the other fourteen weight 1, so both kinds
    // are mixed throughout the list.
    mix->AddMixerInput(c, i % 3 == 2 ? 0.0f : 1.0f);  // every third input weighs nothing
    controls.push_back(c);
  }
  VSmartPtr<VisAnimFinalSkeletalResult_cl> fr = new VisAnimFinalSkeletalResult_cl(s);
  fr->SetSkeletalAnimInput(mix);
  // One update goes through the result and the mixer to the controls. Those of weight 0 are not
  // advanced although they are playing, so their time stays at 0.
  fr->Update(0.25f);
  for (int i = 0; i < 20; ++i)
    EXPECT_NEAR(controls[(size_t)i]->GetCurrentSequenceTime(), i % 3 == 2 ? 0.0f : 0.25f, 1e-6f) << "input " << i;
  // All fourteen weighted inputs stand at 2.5, so their average is 2.5 too; counting the idle ones
  // at z = 0 would pull it down.
  EXPECT_NEAR(fr->GetCurrentLocalSpaceResult()->GetBoneTranslation(1).z, 2.5f, 1e-5f);
}

TEST_F(AnimLayer, TheTransitionTableKeepsTheSequencesItWasGiven) {
  VTransitionTable* table = VTransitionManager::GlobalManager().LoadTransitionTable(Mesh(), "Small.vTransition");
  ASSERT_NE(table, nullptr);
  VSmartPtr<VisAnimSequenceSet_cl> set = new VisAnimSequenceSet_cl("own.anim");
  VisSkeletalAnimSequence_cl* seq = new VisSkeletalAnimSequence_cl();
  seq->SetName("Jump");
  // The set takes the sequence over, so the raw pointer from new needs no delete.
  set->AddSequence(seq);
  VSequenceDef* def = table->AddSequenceDef(seq);
  ASSERT_NE(def, nullptr);
  // The definition holds its own reference to the sequence. This is what lets it outlast the set
  // that is released below.
  EXPECT_EQ(def->m_spOwnerSequence.GetPtr(), seq);
  set = nullptr;  // the set and its sequences go
  ASSERT_NE(table->GetSequenceDef("Jump"), nullptr);
  EXPECT_STREQ(table->GetSequenceDef("Jump")->m_spOwnerSequence->GetName(), "Jump");
}

TEST_F(AnimLayer, MeshesAndTransitionTablesLiveOnResourceManagersUntilTheEngineStops) {
  const EngineRunScope engine;
  ASSERT_TRUE(Vision::Init());
  // Starting the engine makes both managers known to the resource system by name. The casts give
  // null for a wrong type, and the comparisons then show that these are the global objects and not
  // second ones.
  VMeshManager* meshes = dynamic_cast<VMeshManager*>(VResourceSystem::FindManager("VMeshManager"));
  VTransitionManager* tables = dynamic_cast<VTransitionManager*>(VResourceSystem::FindManager("VTransitionManager"));
  ASSERT_EQ(meshes, &VMeshManager::GlobalManager());
  ASSERT_EQ(tables, &VTransitionManager::GlobalManager());
  // What the test loads it holds: the loads call out, and a purge or a deletion of every
  // resource there frees what only its manager holds.
  VSmartPtr<VDynamicMesh> mesh = Mesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(meshes->GetResourceCount(), 1);
  EXPECT_EQ(meshes->LoadDynamicMesh("\\SMALL.model"), mesh);
  // Loading the file again under another spelling must not add a reference, or the mesh would
  // never be freed.
  EXPECT_EQ(mesh->GetRefCount(), 2);  // the manager's and the test's
  // One table per mesh and file: the same file for another mesh is another table.
  VSmartPtr<VDynamicMesh> other = new VDynamicMesh("Other.model");
  VSmartPtr<VTransitionTable> mine = tables->LoadTransitionTable(mesh, "Small.vTransition");
  VSmartPtr<VTransitionTable> theirs = tables->LoadTransitionTable(other, "small.vtransition");
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);
  EXPECT_NE(mine, theirs);
  EXPECT_EQ(tables->GetResourceCount(), 2);
  // The file name is compared without regard to case here as well, but only together with the
  // mesh.
  EXPECT_EQ(tables->LoadTransitionTable(mesh, "SMALL.vTransition"), mine);
  // Keeps one table beyond the reset below and beyond the engine's stop. Through it the mesh stays
  // alive too.
  VSmartPtr<VTransitionTable> held = mine;
  mine = theirs = nullptr;
  mesh = nullptr;  // the table holds it
  // A table a resource viewer reloads reads its file again.
  held->DoReload();
  EXPECT_EQ(held->GetSequenceDef("Attack")->m_iEndOfAnimationType, 2);

  // Stopped by hand and not left to the scope, because the checks below look at the state after
  // the stop.
  ASSERT_TRUE(Vision::DeInit());
  EXPECT_EQ(tables->GetResourceCount(), 0);
  EXPECT_EQ(meshes->GetResourceCount(), 0);
  // What a holder keeps lives on, without a manager.
  EXPECT_EQ(held->GetParentManager(), nullptr);
  // The mesh is reached through the table alone by now and still has all its data.
  EXPECT_EQ(held->GetMesh()->GetSkeleton()->GetBoneCount(), 4);
  // Drops the last reference to the table, and with it the last one to its mesh.
  held = nullptr;
  EXPECT_EQ(VDynamicMesh::FindDynamicMesh("Small.model"), nullptr);
}
