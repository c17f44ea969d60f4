// The camera path tester: the path test (forwards, backwards, with and without a
// look-at path), the animation test, its editor properties, lists and archive, and the
// start when a scene is read while the editor plays the game.
#include <gtest/gtest.h>

#include <cmath>

#include "Base/VArchive.h"
#include "Base/VisVariableList_cl.h"
#include "Base/VisVariable_cl.h"
#include "CutScene/Camera/VCinematicCameraTester_cl.h"
#include "CutScene/SceneClipSupport.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/VisApiEditor.h"

namespace {
// Checks the cinematic camera tester against straight paths and a two-bone rig whose positions can
// be worked out by hand. SetUp writes these assets, loads the scene and switches the editor to
// play mode; MakeTester creates an entity and attaches it to the reference context, whose camera
// some tests read back. A typical test sets the properties, enables the tester, calls Start and
// steps time with Frame, then compares parameter, position and think state with the expected
// values. Testers are held through VTestHandle, and QV_SKIP_IF_TAKEN must come after the frames
// and before the next use of the entity.
class CameraTester : public SceneClipEngine {
 protected:
  void SetUp() override {
    SceneClipEngine::SetUp();
    // Rail runs 100 units along x at height 100, so parameter p puts the camera at x = 100p. Focus
    // runs beside it at y 50 on the ground, and Shaft is vertical to reach the special case of a
    // direction parallel to z.
    Write("Paths.vscene",
          "<scene version=\"1\"><path key=\"Rail\"><node position=\"0 0 100\"/><node position=\"100 0 100\"/></path>"
          "<path key=\"Focus\"><node position=\"0 50 0\"/><node position=\"100 50 0\"/></path>"
          "<path key=\"Shaft\"><node position=\"0 0 0\"/><node position=\"0 0 100\"/></path></scene>");
    // A failed load is fatal here, and GoogleTest then skips the test body, which would have no
    // paths to follow.
    ASSERT_TRUE(Vision::LoadScene("Paths.vscene"));
    // A camera rig: bone 0 the camera, bone 1 what it looks at, moved by "Dolly".
    Write("Rig.model",
          "<model><skeleton><bone name=\"Cam\" pos=\"0 0 0\"/><bone name=\"Aim\" pos=\"0 0 0\"/></skeleton><surface name=\"S\"/>"
          "<sequenceset file=\"Rig.anim\"/></model>");
    // Both bones travel 400 units along x in 4 seconds and Aim stays 100 units away in y. The view
    // direction is therefore (0,1,0) throughout, and the position alone shows how far the sequence
    // has played.
    Write("Rig.anim",
          "<sequenceset><sequence name=\"Dolly\" length=\"4\">"
          "<track bone=\"Cam\"><key time=\"0\" pos=\"0 0 0\"/><key time=\"4\" pos=\"400 0 0\"/></track>"
          "<track bone=\"Aim\"><key time=\"0\" pos=\"0 100 0\"/><key time=\"4\" pos=\"400 100 0\"/></track></sequence></sequenceset>");
    Vision::Editor.SetInEditor(true);
    // In this mode a tester read from an archive stays idle in OnDeserializationCallback;
    // PLAYING_IN_GAME would start it, as the last test checks.
    Vision::Editor.SetMode(VisEditorManager_cl::EDITORMODE_PLAYING_IN_EDITOR);
  }
  VCinematicCameraTester_cl* MakeTester(const char* model = nullptr) {
    auto* t = static_cast<VCinematicCameraTester_cl*>(Vision::Game.CreateEntity("VCinematicCameraTester_cl", hkvVec3(), model));
    t->AttachToContext(m_spRenderer->GetReferenceContext());
    return t;
  }
  VisContextCamera_cl* Camera() { return m_spRenderer->GetReferenceContext()->GetCamera(); }
};
}  // namespace

TEST_F(CameraTester, AStartWhileDisabledDoesNothing) {
  VTestHandle<VCinematicCameraTester_cl> t = MakeTester();
  t->PositionPath = "Rail";
  t->LookatPath = "Focus";
  EXPECT_FALSE(t->Start());
  // The context may have no camera at all before a successful Start, so both that and a camera
  // with nothing attached are accepted.
  EXPECT_TRUE(!Camera() || Camera()->GetAttachedEntity() == nullptr);
  float x = 0, y = 0;
  t->GetFieldOfView(x, y);
  EXPECT_FLOAT_EQ(x, -1.0f);
}

// Forwards along both paths: after DurationTime seconds of editor time the test ends.
TEST_F(CameraTester, PathTestForwardsEndsAfterItsDuration) {
  VTestHandle<VCinematicCameraTester_cl> t = MakeTester();
  t->PositionPath = "Rail";
  t->LookatPath = "Focus";
  t->DurationTime = 2.0f;
  t->SetEnabled(true);
  ASSERT_TRUE(t->Start());
  EXPECT_EQ(Camera()->GetAttachedEntity(), t);
  EXPECT_EQ(t->GetPosition(), hkvVec3(0, 0, 100));
  // Focus begins at (0,50,0) and the camera stands at (0,0,100), which makes the difference
  // (0,50,-100).
  EXPECT_TRUE(t->GetDirection().isEqual(hkvVec3(0, 50, -100).getNormalized(), 1e-4f));
  // Ten frames of 0.1 s are 1 s of the 2 s duration, so the parameter is 0.5 and x is 50. Ten more
  // reach the end.
  for (int i = 0; i < 10; ++i) Frame(0.1f);
  QV_SKIP_IF_TAKEN(t);
  EXPECT_NEAR(t->GetPositionEvaluator().m_fCurrent, 0.5f, 1e-4f);
  EXPECT_TRUE(t->GetPosition().isEqual(hkvVec3(50, 0, 100), 1e-2f));
  EXPECT_TRUE(Camera()->GetPosition().isEqual(t->GetPosition(), 1e-4f));
  EXPECT_TRUE(t->GetThinkFunctionStatus());
  for (int i = 0; i < 10; ++i) Frame(0.1f);
  QV_SKIP_IF_TAKEN(t);
  EXPECT_TRUE(t->GetPositionEvaluator().m_bFinished);
  EXPECT_FLOAT_EQ(t->GetPositionEvaluator().m_fCurrent, 1.0f);
  EXPECT_FALSE(t->GetThinkFunctionStatus());
  EXPECT_EQ(Camera()->GetVisibilityRequestCount(), 1);
  EXPECT_EQ(Camera()->GetAttachedEntity(), t);  // the camera stays attached
}

TEST_F(CameraTester, PathTestBackwardsStopsAtItsEnd) {
  VTestHandle<VCinematicCameraTester_cl> t = MakeTester();
  t->PositionPath = "Rail";
  t->LookatPath = "Focus";
  // A start parameter above the end parameter is what makes the test run backwards; there is no
  // separate direction setting here.
  t->MinParam = 1.0f;
  t->MaxParam = 0.0f;
  t->DurationTime = 1.0f;
  t->SetEnabled(true);
  ASSERT_TRUE(t->Start());
  EXPECT_EQ(t->GetPosition(), hkvVec3(100, 0, 100));
  for (int i = 0; i < 5; ++i) Frame(0.1f);
  QV_SKIP_IF_TAKEN(t);
  EXPECT_TRUE(t->GetPosition().isEqual(hkvVec3(50, 0, 100), 1e-2f));
  // Together with the first five frames this is 1.3 s of a 1 s test. The parameter has to stop at
  // 0 instead of running on to -0.3.
  for (int i = 0; i < 8; ++i) Frame(0.1f);
  QV_SKIP_IF_TAKEN(t);
  EXPECT_FLOAT_EQ(t->GetPositionEvaluator().m_fCurrent, 0.0f);
  EXPECT_EQ(t->GetPosition(), hkvVec3(0, 0, 100));
  EXPECT_FALSE(t->GetThinkFunctionStatus());
}

// Without a look-at path the camera looks along its path; straight up it takes x as the up reference.
TEST_F(CameraTester, WithoutALookAtPathTheCameraLooksAlongThePath) {
  VCinematicCameraTester_cl* rail = MakeTester();
  rail->PositionPath = "Rail";
  rail->SetEnabled(true);
  EXPECT_FALSE(rail->Start());  // no model and a path key empty: no path test
  // A model without sequence sets goes on to the path test whatever the keys hold.
  Write("Plain.model", "<model><surface name=\"S\"/></model>");
  VTestHandle<VCinematicCameraTester_cl> t = MakeTester("Plain.model");
  t->PositionPath = "Rail";
  t->SetEnabled(true);
  ASSERT_TRUE(t->Start());
  EXPECT_TRUE(t->GetDirection().isEqual(hkvVec3(1, 0, 0), 1e-4f));
  // Start is called again without Stop, so a second start has to take up the changed path key.
  t->PositionPath = "Shaft";
  ASSERT_TRUE(t->Start());
  // The direction (0,0,1) is parallel to a z up vector, and their cross product would be zero,
  // leaving no side axis. Column 0 holds the direction, column 1 the side axis s and column 2 the
  // up axis.
  const hkvMat3& r = t->GetRotationMatrix();
  EXPECT_TRUE(r.getColumn(0).isEqual(hkvVec3(0, 0, 1), 1e-4f));
  EXPECT_TRUE(r.getColumn(1).isEqual(hkvVec3(0, -1, 0), 1e-4f));  // s = (1,0,0) x (0,0,1)
  EXPECT_TRUE(r.getColumn(2).isEqual(hkvVec3(1, 0, 0), 1e-4f));   // d x s
}

// A duration of 0: the test stands at its end parameter and ends.
TEST_F(CameraTester, AZeroDurationJumpsToTheEnd) {
  VTestHandle<VCinematicCameraTester_cl> t = MakeTester();
  t->PositionPath = "Rail";
  t->LookatPath = "Focus";
  // An end parameter short of 1 tells a jump to MaxParam (x 50) from a jump to the end of the path
  // (x 100).
  t->MaxParam = 0.5f;
  t->DurationTime = 0.0f;
  t->SetEnabled(true);
  ASSERT_TRUE(t->Start());
  // No Frame has run yet: the jump and the end of the test both happen within Start.
  EXPECT_FLOAT_EQ(t->GetPositionEvaluator().m_fCurrent, 0.5f);
  EXPECT_TRUE(t->GetPosition().isEqual(hkvVec3(50, 0, 100), 1e-3f));
  EXPECT_FALSE(t->GetThinkFunctionStatus());
}

// The animation test: bones 0 and 1 of the first sequence give the camera and its target.
TEST_F(CameraTester, AnimationTestForwardsAndBackwards) {
  for (bool backwards : {false, true}) {
    VTestHandle<VCinematicCameraTester_cl> t = MakeTester("Rig.model");
    t->MinParam = backwards ? 1.0f : 0.0f;
    t->MaxParam = backwards ? 0.0f : 1.0f;
    t->OffsetPosition = hkvVec3(0, 0, 10);
    t->OffsetOrientation = hkvVec3(0, 0, 0);
    t->SetEnabled(true);
    // False does not mean failure here. Start returns true for the path test only, so
    // IsSequenceMode and the animation control show that the animation test has begun.
    EXPECT_FALSE(t->Start());  // the animation test runs
    EXPECT_TRUE(t->IsSequenceMode());
    // The test never sets DurationTime; the 4 is the length of the Dolly sequence, taken over by
    // Start.
    EXPECT_FLOAT_EQ(t->DurationTime, 4.0f);
    ASSERT_TRUE(t->GetAnimControl());
    for (int i = 0; i < 10; ++i) Frame(0.1f);
    QV_SKIP_IF_TAKEN(t);
    // One second of four is a quarter of the sequence: forwards 0 + 0.25 with x 100, backwards 1 -
    // 0.25 = 0.75 with x 300. The z of 10 comes from OffsetPosition.
    const float expected = backwards ? 0.75f : 0.25f;
    EXPECT_NEAR(t->GetSequencePosition(), expected, 1e-4f) << backwards;
    EXPECT_TRUE(t->GetPosition().isEqual(hkvVec3(400 * expected, 0, 10), 0.05f)) << backwards;
    EXPECT_TRUE(t->GetDirection().isEqual(hkvVec3(0, 1, 0), 1e-3f));
    // This brings the total to 4.1 s, one frame past the sequence's end, so the result does not
    // hang on how the 0.1 s steps round.
    for (int i = 0; i < 31; ++i) Frame(0.1f);
    QV_SKIP_IF_TAKEN(t);
    EXPECT_FALSE(t->GetThinkFunctionStatus()) << backwards;
    EXPECT_EQ(t->GetAnimControl(), nullptr);
    EXPECT_NEAR(t->GetSequencePosition(), backwards ? 0.0f : 1.0f, 1e-4f);
    // The first round's tester goes before the second round attaches its own to the same context.
    t->Remove();
    Frame(0.0f);
  }
}

TEST_F(CameraTester, OutsideTheEditorTheTesterNeverMoves) {
  // Undoes the flag set by SetUp. Start still succeeds and places the tester, but the frames that
  // follow must not advance it.
  Vision::Editor.SetInEditor(false);
  VTestHandle<VCinematicCameraTester_cl> t = MakeTester();
  t->PositionPath = "Rail";
  t->LookatPath = "Focus";
  t->SetEnabled(true);
  ASSERT_TRUE(t->Start());
  const hkvVec3 start = t->GetPosition();
  for (int i = 0; i < 5; ++i) Frame(0.1f);
  QV_SKIP_IF_TAKEN(t);
  EXPECT_EQ(t->GetPosition(), start);
}

TEST_F(CameraTester, PauseStopAndSpeed) {
  VTestHandle<VCinematicCameraTester_cl> t = MakeTester();
  t->PositionPath = "Rail";
  t->LookatPath = "Focus";
  t->DurationTime = 1.0f;
  t->SetEnabled(true);
  ASSERT_TRUE(t->Start());
  // Set after Start, so it has to act on a running test: 0.1 s at speed 2 over a 1 s duration
  // moves the parameter by 0.2.
  t->SetSpeedFactor(2.0f);
  Frame(0.1f);
  QV_SKIP_IF_TAKEN(t);
  EXPECT_NEAR(t->GetPositionEvaluator().m_fCurrent, 0.2f, 1e-4f);
  t->SetPause(true);
  Frame(0.1f);
  QV_SKIP_IF_TAKEN(t);
  EXPECT_NEAR(t->GetPositionEvaluator().m_fCurrent, 0.2f, 1e-4f);
  t->SetPause(false);
  // The paused frame added nothing and the speed factor outlives the pause, so this frame goes
  // from 0.2 to 0.4.
  Frame(0.1f);
  QV_SKIP_IF_TAKEN(t);
  EXPECT_NEAR(t->GetPositionEvaluator().m_fCurrent, 0.4f, 1e-4f);
  t->Stop();
  EXPECT_FALSE(t->GetThinkFunctionStatus());
}

TEST_F(CameraTester, EditorPropertiesAttributesAndLists) {
  VTestHandle<VCinematicCameraTester_cl> t = MakeTester();
  t->MinParam = 0.25f;
  t->MaxParam = 0.75f;
  t->DurationTime = 4.0f;
  VisVariableList_cl* list = VCinematicCameraTester_cl::GetClassTypeId()->m_pVarList;
  ASSERT_TRUE(list);
  VisVariable_cl* position = list->Find("PositionPath");
  ASSERT_TRUE(position);
  // Changing the path key fills the evaluator without a Start, from the parameters and duration
  // already set above, so those assignments must come first.
  t->OnVariableValueChanged(position, "Rail");
  EXPECT_FLOAT_EQ(t->GetPositionEvaluator().m_fCurrent, 0.25f);
  EXPECT_FLOAT_EQ(t->GetPositionEvaluator().m_fEnd, 0.75f);
  // The expected rate is 1 / 4 s = 0.25. Dividing the parameter range of 0.5 by 4 s would give
  // 0.125 instead.
  EXPECT_FLOAT_EQ(t->GetPositionEvaluator().m_fRate, 0.25f);
  EXPECT_EQ(t->GetPositionEvaluator().m_spPath.GetPtr(), Vision::Game.SearchPath("Rail"));
  t->OnVariableValueChanged(list->Find("CinematicEnable"), "True");
  EXPECT_TRUE(t->IsEnabled());
  t->OnVariableValueChanged(list->Find("CinematicEnable"), "yes");  // neither text: unchanged
  EXPECT_TRUE(t->IsEnabled());
  VVariableAttributeInfo a;
  t->GetVariableAttributes(position, a);
  EXPECT_FALSE(a.m_bReadOnly);
  t->GetVariableAttributes(list->Find("OffsetPosition"), a);
  EXPECT_TRUE(a.m_bReadOnly);
  t->OnVariableValueChanged(list->Find("SequenceEnable"), "True");
  // A fresh record, because a already holds true from the last call and would pass the next check
  // even if nothing were written. Reusing b afterwards shows that the flag is also cleared.
  VVariableAttributeInfo b;
  t->GetVariableAttributes(position, b);
  EXPECT_TRUE(b.m_bReadOnly);
  t->GetVariableAttributes(list->Find("OffsetOrientation"), b);
  EXPECT_FALSE(b.m_bReadOnly);
  // The editor's lists: the scene's paths, and the test's settings.
  VStrList paths, properties;
  // The first argument names the wanted list and the second carries the address of the list to
  // fill. The paths are expected in scene order.
  Vision::Game.SendMsg(t, VIS_MSG_EDITOR_GETSTANDARDVALUES, (intptr_t) "Pathlist", (intptr_t)&paths);
  EXPECT_EQ(paths, (VStrList{"Rail", "Focus", "Shaft"}));
  t->PositionPath = "Rail";
  t->LookatPath = "Focus";
  Vision::Game.SendMsg(t, VIS_MSG_EDITOR_GETSTANDARDVALUES, (intptr_t) "Properties", (intptr_t)&properties);
  // The order is position path, look-at path, duration, start and end parameter, with numbers in
  // their shortest text.
  EXPECT_EQ(properties, (VStrList{"Rail", "Focus", "4", "0.25", "0.75"}));
  // Outside the editor a change is not taken.
  Vision::Editor.SetInEditor(false);
  t->OnVariableValueChanged(list->Find("CinematicEnable"), "False");
  EXPECT_TRUE(t->IsEnabled());
}

TEST_F(CameraTester, ArchiveRoundTripAndOlderVersions) {
  VTestHandle<VCinematicCameraTester_cl> t = MakeTester();
  t->DurationTime = 3.0f;
  t->MinParam = 0.1f;
  t->MaxParam = 0.9f;
  t->PositionPath = "Rail";
  t->LookatPath = "Focus";
  t->OffsetPosition = hkvVec3(1, 2, 3);
  t->OffsetOrientation = hkvVec3(10, 20, 30);
  // Goes through the change handler instead of assigning the member, since the mode and the
  // property are both expected to be set in the copy.
  t->OnVariableValueChanged(VCinematicCameraTester_cl::GetClassTypeId()->m_pVarList->Find("SequenceEnable"), "True");
  VArchive out;
  out.OpenForWriting();
  out.WriteObject(t);
  // Copied before Close, as the read below and the damage loop at the end both use these bytes.
  const std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  VArchive in;
  in.OpenForReading(bytes.data(), bytes.size());
  auto* copy = static_cast<VCinematicCameraTester_cl*>(Vision::Game.LoadEntity(in));
  ASSERT_TRUE(copy);
  EXPECT_FLOAT_EQ(copy->DurationTime, 3.0f);
  EXPECT_FLOAT_EQ(copy->MinParam, 0.1f);
  EXPECT_FLOAT_EQ(copy->MaxParam, 0.9f);
  EXPECT_STREQ(copy->PositionPath, "Rail");
  EXPECT_STREQ(copy->LookatPath, "Focus");
  EXPECT_TRUE(copy->IsSequenceMode());
  EXPECT_TRUE(copy->SequenceEnable);
  EXPECT_EQ(copy->OffsetPosition, hkvVec3(1, 2, 3));
  EXPECT_EQ(copy->OffsetOrientation, hkvVec3(10, 20, 30));
  EXPECT_FALSE(copy->GetUseEulerAngles());
  EXPECT_FALSE(copy->HasSerializationContext());  // asked and told
  // Version 2 ends after the path keys.
  VArchive old;
  old.OpenForWriting();
  old << (uint32_t)1 << VString("VCinematicCameraTester_cl");
  // The body gets an archive of its own because its size has to be written in front of it.
  VArchive body;
  body.OpenForWriting();
  // The integer 2 is the version, followed by the duration 2.0, the two parameters and the path
  // keys. No sequence flag is stored, so the reader has to fall back to the path test.
  body << (uint8_t)1 << VString("") << hkvVec3() << hkvVec3() << hkvVec3(1, 1, 1) << VString("") << (int32_t)2 << 2.0f << 0.0f << 1.0f
       << VString("Rail") << VString("Focus");
  old << (uint32_t)body.GetBuffer().size();
  old.Write(body.GetBuffer().data(), body.GetBuffer().size());
  VArchive oldIn;
  oldIn.OpenForReading(old.GetBuffer().data(), old.GetBuffer().size());
  auto* older = static_cast<VCinematicCameraTester_cl*>(Vision::Game.LoadEntity(oldIn));
  ASSERT_TRUE(older);
  EXPECT_FLOAT_EQ(older->DurationTime, 2.0f);
  EXPECT_FALSE(older->IsSequenceMode());
  // Truncated and damaged archives: refused or read, never a crash, nothing left half.
  const int before = Vision::Game.GetEntityCount();
  // Every proper prefix of the archive must give no entity, down to the empty one at n = 0.
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + (long)n);
    VArchive p;
    p.OpenForReading(part.data(), part.size());
    EXPECT_EQ(Vision::Game.LoadEntity(p), nullptr) << n;
    std::vector<uint8_t> flipped = bytes;
    // Flips the top bit of one byte; in the highest byte of a 32-bit length that changes it by
    // 2147483648. The load may still succeed, for instance when the bit lies in a float, so either
    // outcome is accepted and an entity that results is removed.
    flipped[n] ^= 0x80;
    VArchive f;
    f.OpenForReading(flipped.data(), flipped.size());
    if (VisBaseEntity_cl* e = Vision::Game.LoadEntity(f)) e->Remove();
  }
  Frame(0.0f);
  // Compared after one frame has followed the removals; a higher count means that a refused load
  // left an entity behind.
  EXPECT_EQ(Vision::Game.GetEntityCount(), before);
}

// Read while the editor plays the game, the tester starts by itself.
TEST_F(CameraTester, ReadWhileTheEditorPlaysTheGameItStarts) {
  VTestHandle<VCinematicCameraTester_cl> t = MakeTester();
  t->PositionPath = "Rail";
  t->LookatPath = "Focus";
  t->CinematicEnable = TRUE;
  VArchive out;
  out.OpenForWriting();
  out.WriteObject(t);
  const std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  // The same bytes are read in both modes, so the editor mode alone decides whether the copy
  // starts.
  for (int mode : {VisEditorManager_cl::EDITORMODE_PLAYING_IN_EDITOR, VisEditorManager_cl::EDITORMODE_PLAYING_IN_GAME}) {
    Vision::Editor.SetMode(mode);
    VArchive in;
    in.OpenForReading(bytes.data(), bytes.size());
    auto* copy = static_cast<VCinematicCameraTester_cl*>(Vision::Game.LoadEntity(in));
    ASSERT_TRUE(copy);
    copy->SetEnabled(true);  // the enable mirror follows the property in the editor
    // Called by hand after SetEnabled, since a disabled tester refuses to start. The think
    // function's status then shows whether it did.
    copy->OnDeserializationCallback(VSerializationContext());
    EXPECT_EQ(copy->GetThinkFunctionStatus() != FALSE, mode == VisEditorManager_cl::EDITORMODE_PLAYING_IN_GAME) << mode;
  }
}
