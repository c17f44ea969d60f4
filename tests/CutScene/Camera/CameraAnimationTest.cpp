#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

#include "Base/VChunkFile.h"
#include "CutScene/ByteWriter.h"
#include "CutScene/Camera/CutSceneCamera.h"
#include "CutScene/Camera/MaxCameraAnimation.h"
#include "CutScene/Camera/MaxCameraAnimationModifier.h"
#include "CutScene/CutSceneTestSupport.h"
#include "Support/EngineScopes.h"
#include "Support/MoveHook.h"
#include "Vision/VisCamera_cl.h"

namespace {
constexpr int V0507 = 0x20130507, V0604 = 0x20130604, V0423 = 0x20150423;

struct Key {
  float t;
  hkvVec3 pos, target, up;
  float fov = 1.0f;  // radians in the file
};
struct Cam {
  std::vector<Key> keys;
  uint32_t flags = 0;
  float start = 0, end = 0, near = 1.0f, far = 5000.0f;
  int kind = 1;
  float duration = 0;  // 0x20130507 only
  int keyCount = -999;  // a count to write instead of the real one
  int nameLength = -999;
};

// A camera animation file image in the given version.
std::vector<uint8_t> File(int version, const std::vector<Cam>& cams, float length, int cameraCount = -999) {
  ByteWriter w;
  w.i32(version);
  if (version >= V0604) w.i32(cameraCount != -999 ? cameraCount : (int)cams.size()).f32(length);
  for (const Cam& c : cams) {
    if (c.nameLength != -999)
      w.i32(c.nameLength).raw({'C', 'a', 'm'});
    else
      w.str("Camera01");
    if (version >= V0604) w.u32(c.flags).f32(c.start).f32(c.end);
    w.i32(c.kind).f32(1.0f).f32(c.near).f32(c.far);
    w.i32(c.keyCount != -999 ? c.keyCount : (int)c.keys.size());
    if (c.keys.empty()) continue;
    if (version == V0507) w.f32(c.duration);
    for (const Key& k : c.keys) {
      w.f32(k.t).f32(k.fov);
      if (version >= V0423) {
        const hkvVec3 dir = (k.pos - k.target) * (1.0f / 200.0f);
        w.vec(0, 0, 0).vec(k.up.x, k.up.y, k.up.z).vec(dir.x, dir.y, dir.z).vec(k.pos.x, k.pos.y, k.pos.z);
      } else {
        w.vec(k.pos.x, k.pos.y, k.pos.z).vec(k.target.x, k.target.y, k.target.z);
      }
    }
  }
  return w.Chunk(0x12345678u);  // readers take the first chunk whatever its identifier
}

Key K(float t, float x, float tx = 1000.0f) { return Key{t, hkvVec3(x, 0, 0), hkvVec3(tx, 0, 0), hkvVec3(0, 0, 1)}; }

class CameraAnimation : public CutSceneEngine {
 protected:
  void Write(const char* name, const std::vector<uint8_t>& bytes) { WriteBytes(File(name), bytes); }
  using CutSceneEngine::File;
  static hkvVec3 CameraPos() { return VisCamera_cl::GetMainCamera()->GetPosition(); }
  MaxCameraAnimationModifier mod;
  bool Start(const char* name, const hkvVec3& offset = hkvVec3(), int flags = 0, const char* next = nullptr) {
    const bool ok = mod.StartCameraAnimation(name, offset, 0.0f, 1.0f, next, flags);
    mod.SetEnabled(true);
    return ok;
  }
};
}  // namespace

TEST(CameraNameHash, SumsTheBytesFromTheSecondOn) {
  EXPECT_EQ(GetCameraNameHash("abc"), 3848);
  EXPECT_EQ(GetCameraNameHash("xbc"), GetCameraNameHash("abc"));
  EXPECT_EQ(GetCameraNameHash(""), 0);
  EXPECT_EQ(GetCameraNameHash("a\xff"), -13);  // bytes count as signed
}

TEST_F(CameraAnimation, TheOldestVersionIsOneCameraWithItsDuration) {
  Cam c;
  c.keys = {K(0, 0), K(4, 40)};
  c.duration = 4.0f;
  c.near = 0.001f;  // below 0.01: raised
  Write("old.cam", ::File(V0507, {c}, 0));
  ASSERT_TRUE(Start("old.cam"));
  EXPECT_EQ(mod.GetAnimationLength(), 4.0f);
  mod.Update(1.0f);
  EXPECT_TRUE(CameraPos().isEqual(hkvVec3(10, 0, 0), 1e-4f));
  float n, f;
  m_spRenderer->GetClipPlanes(n, f);
  EXPECT_FLOAT_EQ(n, 0.01f);
  EXPECT_FLOAT_EQ(f, 5000.0f);
  float fovX, fovY;
  m_spRenderer->GetFinalFOV(fovX, fovY);
  EXPECT_FLOAT_EQ(fovX, 1.0f * 90.0f * 0.6369426f);
  EXPECT_EQ(fovY, 0.0f);
  // The main context's camera follows the main camera.
  EXPECT_TRUE(m_spRenderer->GetReferenceContext()->GetCamera()->GetPosition().isEqual(hkvVec3(10, 0, 0), 1e-4f));
  // Old files have no up vector: the modifier keeps (0,0,1).
  EXPECT_EQ(mod.GetUp(), hkvVec3(0, 0, 1));
}

TEST_F(CameraAnimation, WindowsChooseTheCameraAndTheFirstWins) {
  Cam a, b, c;
  a.flags = b.flags = 1;
  a.start = 0, a.end = 2, a.keys = {K(0, 0), K(4, 400)};
  b.start = 2, b.end = 4, b.keys = {K(0, 1000), K(4, 1400)};
  c.keys = {K(0, 5000), K(4, 5400)};  // no window: eligible at any time, after a and b
  Write("win.cam", ::File(V0604, {a, b, c}, 4.0f));
  ASSERT_TRUE(Start("win.cam"));
  struct Case {
    float t;
    float x;
  } cases[] = {{1.0f, 100}, {2.0f, 1200}, {3.0f, 1300}, {1.999f, 199.9f}};
  for (const Case& k : cases) {
    mod.SetAnimationTime(k.t - 0.0001f);
    EXPECT_NEAR(CameraPos().x, k.x, 0.05f) << k.t;
  }
}

TEST_F(CameraAnimation, BeforeEveryKeyTheFirstCameraIsExtrapolated) {
  Cam a;
  a.keys = {K(1, 10), K(2, 20), K(3, 30)};
  a.keys[0].up = hkvVec3(1, 0, 0);
  Write("early.cam", ::File(V0423, {a}, 3.0f));
  ASSERT_TRUE(Start("early.cam"));
  mod.Update(0.5f);  // before key 0: the first two keys, extended
  EXPECT_NEAR(CameraPos().x, 5.0f, 1e-4f);
  EXPECT_EQ(mod.GetUp(), hkvVec3(0, 0, 1));
  mod.Update(1.0f);  // t 1.5: between keys 0 and 1, up interpolated
  EXPECT_NEAR(CameraPos().x, 15.0f, 1e-4f);
  EXPECT_TRUE(mod.GetUp().isEqual(hkvVec3(0.5f, 0, 0.5f), 1e-5f));
  // The 56-byte key's target is 200 units back along its direction.
  EXPECT_TRUE(mod.GetTarget().isEqual(hkvVec3(1000, 0, 0), 1e-2f));
}

TEST_F(CameraAnimation, TheEndHoldsOrRestores) {
  Cam a, b;
  a.flags = b.flags = 1;
  a.end = 2, a.keys = {K(0, 0), K(2, 20)};
  b.end = 2, b.keys = {K(0, 100), K(2, 300)};  // the same window end: the first camera's last key
  Write("end.cam", ::File(V0604, {a, b}, 2.0f));
  VisCamera_cl::GetMainCamera()->SetPosition(hkvVec3(-7, -7, -7));
  m_spRenderer->SetFinalFOV(70.0f, 0.0f);
  ASSERT_TRUE(Start("end.cam", hkvVec3(), MaxCameraAnimationModifier::FLAG_HOLD_END_POSE));
  mod.Update(5.0f);
  EXPECT_TRUE(CameraPos().isEqual(hkvVec3(20, 0, 0), 1e-4f));
  ASSERT_TRUE(Start("end.cam"));  // again, restoring this time
  mod.Update(1.0f);
  EXPECT_TRUE(CameraPos().isEqual(hkvVec3(10, 0, 0), 1e-4f));
  mod.Update(5.0f);
  EXPECT_TRUE(CameraPos().isEqual(hkvVec3(20, 0, 0), 1e-4f));  // saved by the second start
  float fovX, fovY;
  m_spRenderer->GetFinalFOV(fovX, fovY);
  EXPECT_FLOAT_EQ(fovX, 1.0f * 90.0f * 0.6369426f);  // the pose of the first play, saved by the second start
}

TEST_F(CameraAnimation, RestoringGivesBackTheCameraOfTheStart) {
  Cam a;
  a.keys = {K(0, 0), K(2, 20)};
  Write("r.cam", ::File(V0604, {a}, 2.0f));
  VisCamera_cl::GetMainCamera()->SetPosition(hkvVec3(-7, -7, -7));
  m_spRenderer->SetFinalFOV(70.0f, 50.0f);
  m_spRenderer->SetClipPlanes(3.0f, 300.0f);
  ASSERT_TRUE(Start("r.cam"));
  mod.Update(1.0f);
  EXPECT_NE(CameraPos(), hkvVec3(-7, -7, -7));
  mod.Update(1.5f);
  EXPECT_EQ(CameraPos(), hkvVec3(-7, -7, -7));
  float a1, a2;
  m_spRenderer->GetFinalFOV(a1, a2);
  EXPECT_EQ(a1, 70.0f);
  EXPECT_EQ(a2, 50.0f);
  m_spRenderer->GetClipPlanes(a1, a2);
  EXPECT_EQ(a1, 3.0f);
  EXPECT_EQ(a2, 300.0f);
}

TEST_F(CameraAnimation, SpeedAndTheNextAnimation) {
  Cam a, b;
  a.keys = {K(0, 0), K(2, 20)};
  b.keys = {K(0, 500), K(1, 600)};
  Write("first.cam", ::File(V0604, {a}, 2.0f));
  Write("second.cam", ::File(V0604, {b}, 1.0f));
  ASSERT_TRUE(mod.StartCameraAnimation("first.cam", hkvVec3(), 0.0f, 2.0f, "second.cam", 0));
  mod.SetEnabled(true);
  mod.Update(0.5f);  // speed 2: a second of the animation
  EXPECT_NEAR(CameraPos().x, 10.0f, 1e-4f);
  mod.Update(0.5f);  // the end in half the time: the next one becomes current, disabled
  EXPECT_STREQ(mod.GetCurrentAnimation()->GetRequestName(), "second.cam");
  EXPECT_FALSE(mod.IsEnabled());
  EXPECT_FALSE(mod.IsNextPending());
  mod.SetEnabled(true);
  mod.Update(0.25f);  // speed 2 still: half way
  EXPECT_NEAR(CameraPos().x, 550.0f, 1e-3f);
}

TEST_F(CameraAnimation, NamesAreLookedUpAloneThenUnderCamera) {
  Cam a;
  a.keys = {K(0, 0), K(1, 10)};
  std::filesystem::create_directories(File("Camera"));
  Write("Camera/intro.cam", ::File(V0604, {a}, 1.0f));
  Write("bare.cam", ::File(V0604, {a}, 1.0f));
  ASSERT_TRUE(Start("intro.cam"));
  EXPECT_STREQ(mod.GetCurrentAnimation()->GetFileName(), "Camera\\intro.cam");
  ASSERT_TRUE(Start("bare.cam"));
  EXPECT_STREQ(mod.GetCurrentAnimation()->GetFileName(), "bare.cam");
  ASSERT_TRUE(Start("intro.cam"));
  EXPECT_EQ(mod.GetCachedAnimationCount(), 2);  // found again in the cache
  EXPECT_FALSE(Start("missing.cam"));
  EXPECT_EQ(mod.GetCachedAnimationCount(), 2);
}

TEST_F(CameraAnimation, NamesWithTheSameHashKeepTheirOwnFiles) {
  Cam a, b;
  a.keys = {K(0, 0), K(1, 10)};
  b.keys = {K(0, 100), K(1, 110)};
  Write("abc.cam", ::File(V0604, {a}, 1.0f));
  Write("xbc.cam", ::File(V0604, {b}, 1.0f));
  ASSERT_EQ(GetCameraNameHash("abc.cam"), GetCameraNameHash("xbc.cam"));
  ASSERT_TRUE(Start("abc.cam"));
  ASSERT_TRUE(Start("xbc.cam"));
  EXPECT_EQ(mod.GetCachedAnimationCount(), 2);
  mod.Update(0.5f);
  EXPECT_NEAR(CameraPos().x, 105.0f, 1e-4f);
}

TEST_F(CameraAnimation, TheStartOffsetIsAppliedOncePerStartAndUndoneOnce) {
  Cam a;
  a.keys = {K(0, 0), K(1, 10)};
  Write("o.cam", ::File(V0604, {a}, 1.0f));
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(Start("o.cam", hkvVec3(100, 0, 0)));
    mod.Update(0.5f);
    EXPECT_NEAR(CameraPos().x, 105.0f, 1e-4f) << round;
    for (int i = 0; i < 4; ++i) mod.Update(1.0f);  // past the end: restored on every update
    const MaxCamera& cam = mod.GetCurrentAnimation()->GetCamera(0);
    EXPECT_EQ(cam.m_Keys[1].m_vPosition.x, 10.0f) << round;  // the keys are back where the file put them
  }
  ASSERT_TRUE(Start("o.cam", hkvVec3(0, 50, 0)));  // a new offset replaces the old one
  mod.Update(0.5f);
  EXPECT_TRUE(CameraPos().isEqual(hkvVec3(5, 50, 0), 1e-4f));
}

TEST_F(CameraAnimation, PosesThatTheFileCannotGiveAreNotMade) {
  // The camera chosen for the end pose has no keys.
  Cam keyless, keyed;
  keyless.flags = keyed.flags = 1;
  keyless.end = 9;
  keyed.end = 1, keyed.keys = {K(0, 0), K(1, 10)};
  Write("keyless.cam", ::File(V0604, {keyed, keyless}, 1.0f));
  VisCamera_cl::GetMainCamera()->SetPosition(hkvVec3(-1, -1, -1));
  ASSERT_TRUE(Start("keyless.cam", hkvVec3(), MaxCameraAnimationModifier::FLAG_HOLD_END_POSE));
  mod.Update(2.0f);
  EXPECT_FALSE(mod.GetCurrentAnimation()->HasPose());
  EXPECT_EQ(CameraPos(), hkvVec3(-1, -1, -1));
  // The first camera has one key and no camera covers the time.
  Cam one;
  one.keys = {K(5, 50)};
  Write("one.cam", ::File(V0604, {one}, 9.0f));
  ASSERT_TRUE(Start("one.cam"));
  mod.Update(1.0f);
  EXPECT_FALSE(mod.GetCurrentAnimation()->HasPose());
  EXPECT_EQ(CameraPos(), hkvVec3(-1, -1, -1));
  // Equal first key times: the extrapolation uses the first key.
  Cam same;
  same.keys = {K(5, 50), K(5, 60), K(6, 70)};
  Write("same.cam", ::File(V0604, {same}, 9.0f));
  ASSERT_TRUE(Start("same.cam"));
  mod.Update(1.0f);
  EXPECT_TRUE(mod.GetCurrentAnimation()->HasPose());
  EXPECT_EQ(CameraPos(), hkvVec3(50, 0, 0));
}

// Values of a camera record up to 1e15 in size are read, larger ones refused (so that
// everything computed from a file, and the file written back, stays a number); an
// extension far beyond two close keys gives no pose rather than one that is not a number.
TEST_F(CameraAnimation, ValuesStayNumbers) {
  constexpr float kBound = MaxCamera::MAX_FILE_VALUE;
  const Key far1{0.0f, hkvVec3(kBound, kBound, -kBound), hkvVec3(0, 0, 0), hkvVec3(0, 0, 1), kBound / 60.0f};
  const Key far2{2.0f, hkvVec3(-kBound, -kBound, kBound), hkvVec3(0, 0, 0), hkvVec3(0, 0, 1)};
  Cam bounded;
  bounded.keys = {far1, far2};
  Write("bounded.cam", ::File(V0604, {bounded}, 4.0f));
  ASSERT_TRUE(Start("bounded.cam"));
  mod.Update(1.0f);
  EXPECT_TRUE(mod.GetCurrentAnimation()->HasPose());
  EXPECT_TRUE(mod.GetPosition().isValid() && mod.GetTarget().isValid() && std::isfinite(mod.GetFov()));
  // Written and read back, it is the same animation.
  ASSERT_TRUE(mod.GetCurrentAnimation()->Save("bounded_again.cam"));
  MaxCameraAnimation again(&mod, 0, "bounded_again.cam", "bounded_again.cam");
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.GetCamera(0).m_Keys[1].m_vPosition, hkvVec3(-kBound, -kBound, kBound));
  for (const char* what : {"position", "target", "time", "field of view"}) {
    Cam past = bounded;
    Key& k = past.keys[1];
    if (std::string(what) == "position") k.pos.x = 2e15f;
    if (std::string(what) == "target") k.target.y = -2e15f;
    if (std::string(what) == "time") k.t = 2e15f;
    if (std::string(what) == "field of view") k.fov = 2e15f;
    Write("past.cam", ::File(V0604, {past}, 4.0f));
    Vision::Error.ClearRecords();
    EXPECT_FALSE(Start("past.cam")) << what;
    EXPECT_TRUE(LogContains("bad camera key")) << what;
  }
  // Two keys 1e-30 s apart, extended to a time 5 s away: no pose, the camera stays.
  Cam close;
  close.keys = {K(0.0f, 0.0f), Key{1e-30f, hkvVec3(kBound, 0, 0), hkvVec3(0, 0, 0), hkvVec3(0, 0, 1)}};
  close.flags = 1;
  close.start = 8.0f;
  close.end = 9.0f;
  Write("close.cam", ::File(V0604, {close}, 10.0f));
  VisCamera_cl::GetMainCamera()->SetPosition(hkvVec3(-1, -1, -1));
  ASSERT_TRUE(Start("close.cam"));
  mod.Update(5.0f);
  EXPECT_FALSE(mod.GetCurrentAnimation()->HasPose());
  EXPECT_EQ(CameraPos(), hkvVec3(-1, -1, -1));
}

TEST_F(CameraAnimation, DamagedFilesAreRefusedWithAReason) {
  Cam good;
  good.keys = {K(0, 0), K(1, 10)};
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  Cam negKeys = good, hugeKeys = good, negName = good, longName = good, kind2 = good;
  negKeys.keyCount = -1;
  hugeKeys.keyCount = 0x10000000;
  negName.nameLength = -5;
  longName.nameLength = 0x7FFFFFFF;
  kind2.kind = 2;
  std::vector<Case> cases = {
      {"negative key count", ::File(V0604, {negKeys}, 1), "negative key count"},
      {"huge key count", ::File(V0604, {hugeKeys}, 1), "keys do not fit"},
      {"negative name", ::File(V0604, {negName}, 1), "name length"},
      {"long name", ::File(V0604, {longName}, 1), "name length"},
      {"huge camera count", ::File(V0604, {good}, 1, 0x7FFFFFFF), "camera count"},
      {"no camera", ::File(V0604, {}, 1, 0), "camera count"},
      {"negative camera count", ::File(V0604, {good}, 1, -3), "camera count"},
      {"kind 2 in an old file", ::File(V0604, {kind2}, 1), "kind 2"},
      {"unknown version", ::File(0x20130600, {good}, 1), "unknown version"},
      {"no chunk", {}, "no chunk"},
  };
  for (const Case& k : cases) {
    Write("bad.cam", k.bytes);
    Vision::Error.ClearRecords();
    EXPECT_FALSE(Start("bad.cam")) << k.what;
    EXPECT_TRUE(LogContains(k.reason)) << k.what;
    EXPECT_TRUE(LogContains("Camera animation 'bad.cam' not loaded")) << k.what;
  }
  EXPECT_EQ(mod.GetCachedAnimationCount(), 0);
  // A kind other than 1 is fine from 0x20150423 on.
  Write("new.cam", ::File(V0423, {kind2}, 1));
  EXPECT_TRUE(Start("new.cam"));
  // Every truncation of a good file fails without reading past it.
  const std::vector<uint8_t> bytes = ::File(V0423, {good, good}, 1);
  for (size_t n = 0; n < bytes.size(); ++n) {
    VChunkFile f;
    f.OpenFromMemory(bytes.data(), n);
    MaxCameraAnimation a(&mod, 0, "t", "t");
    EXPECT_FALSE(a.Read(f)) << n;
  }
}

TEST_F(CameraAnimation, TheWriterWritesWhatTheReaderReads) {
  MaxCameraAnimation a(&mod, 0, "w", "w");
  a.Cameras().resize(2);
  for (int c = 0; c < 2; ++c) {
    MaxCamera& cam = a.Cameras()[(size_t)c];
    cam.m_iFlags = (uint32_t)c;
    cam.m_fStart = 0.5f * c;
    cam.m_fEnd = 4.0f;
    cam.m_fNear = 2.0f;
    cam.m_fFar = 9000.0f;
    for (int k = 0; k < 3; ++k) {
      MaxCameraAnimationFrame f;
      f.m_fTime = (float)k;
      f.m_vPosition = hkvVec3(100.0f * k, 0, 50);
      f.m_vTarget = hkvVec3(100.0f * k + 200.0f, 0, 50);
      f.m_vUp = hkvVec3(0, 0, 1);
      cam.m_Keys.push_back(f);
    }
  }
  a.SetLength(2.0f);
  ASSERT_TRUE(a.Save("written.cam"));
  MaxCameraAnimation b(&mod, 0, "written.cam", "written.cam");
  ASSERT_TRUE(b.Load());
  ASSERT_EQ(b.GetCameraCount(), 2);
  EXPECT_EQ(b.GetLength(), 2.0f);
  const MaxCamera& cam = b.GetCamera(1);
  EXPECT_EQ(cam.m_iFlags, 1u);
  EXPECT_EQ(cam.m_fStart, 0.5f);
  EXPECT_EQ(cam.m_fFar, 9000.0f);
  EXPECT_EQ(cam.m_fDuration, 2.0f);
  ASSERT_EQ(cam.GetKeyCount(), 3);
  EXPECT_TRUE(cam.m_Keys[2].m_vTarget.isEqual(hkvVec3(400, 0, 50), 1e-3f));
  EXPECT_EQ(cam.m_Keys[2].m_vUp, hkvVec3(0, 0, 1));
}

// The editor's preview: the cut scene plays its camera on the main camera.
TEST_F(CameraAnimation, TheCutScenePreviewsItsCameraInsideTheEditor) {
  Cam a;
  a.keys = {K(0, 0), K(8, 80)};
  Write("scene.cam", ::File(V0604, {a}, 8.0f));
  const FrozenClockScope clock;  // a seek pauses the editor's clock
  Vision::Editor.SetInEditor(true);
  VisBaseEntity_cl* target = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(0, 100, 0));
  target->SetEntityKey("Target");
  {
    CutScene cs;
    cs.SetTime(2.0f);
    cs.SetCameraType(2);
    cs.SetCameraTargetObjectKey("Target");
    cs.SetCameraOffset(0, 0, 10);
    cs.SetCameraPath("scene.cam");
    EXPECT_EQ(cs.GetTime(), 8.0f);  // lengthened to the camera
    cs.OnEvent(CutScene::CUTSCENE_PLAYING);
    Frame(1.0f);
    EXPECT_TRUE(CameraPos().isEqual(hkvVec3(10, 100, 10), 1e-3f));
    cs.SetCurrentTime(4.0f);
    EXPECT_TRUE(CameraPos().isEqual(hkvVec3(40, 100, 10), 1e-2f));
  }
  // The seek paused the editor's clock; the editor goes, and its pause with it.
  EXPECT_TRUE(Vision::GetTimer()->IsFrozen());
  Vision::GetTimer()->SetFrozen(false);
  Vision::Editor.SetInEditor(false);
  // In the game a camera that does not load leaves the length as it was.
  CutScene game;
  game.SetTime(2.0f);
  game.SetCameraPath("missing.cam");
  EXPECT_EQ(game.GetTime(), 2.0f);
  EXPECT_EQ(game.GetCamera()->GetModifier(), nullptr);
}

// Inside the editor the cut scene's camera player moves the main camera at each frame and at
// each seek. What hears that move (a component of the main camera) may destroy the cut scene
// (its camera and player with it) or load the camera path anew (a new player): the step
// ends without touching what went, and a new player plays from then on.
TEST_F(CameraAnimation, WhatHearsThePreviewsMoveMayTakeTheCutSceneOrItsPlayerAway) {
  enum class Road { DESTROYED, PATH_LOADED_ANEW };
  enum class Step { FRAME, SEEK };
  struct Case {
    const char* name;
    Road road;
    Step step;
  } cases[] = {
      {"the cut scene destroyed at a frame", Road::DESTROYED, Step::FRAME},
      {"the cut scene destroyed at a seek", Road::DESTROYED, Step::SEEK},
      {"the path loaded anew at a frame", Road::PATH_LOADED_ANEW, Step::FRAME},
      {"the path loaded anew at a seek", Road::PATH_LOADED_ANEW, Step::SEEK},
  };
  Cam a;
  a.keys = {K(0, 0), K(8, 80)};
  Write("scene.cam", ::File(V0604, {a}, 8.0f));
  const FrozenClockScope clock;  // a seek pauses the editor's clock
  const EditorScope editor(true);
  VisCamera_cl* main = VisCamera_cl::GetMainCamera();
  const hkvVec3 mainWas = main->GetPosition();
  const hkvMat3 mainTurnWas = main->GetRotationMatrix();
  // The engine keeps its main camera from test to test: it stands where it stood and carries
  // none of the test's hooks however the test ends.
  const struct MainCameraBack {
    VisCamera_cl* main;
    const hkvMat3& turn;
    const hkvVec3& position;
    ~MainCameraBack() { main->Set(turn, position); }
  } mainBack{main, mainTurnWas, mainWas};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CutScene* cs = new CutScene();
    // The cut scene is the test's until the host deletes it: the host's exception going on
    // to the test leaves it to this.
    const struct CutSceneKeeper {
      CutScene*& cs;
      ~CutSceneKeeper() { delete cs; }
    } keeper{cs};
    cs->SetTime(2.0f);
    cs->SetCameraPath("scene.cam");
    cs->OnEvent(CutScene::CUTSCENE_PLAYING);
    Frame(1.0f);
    const MaxCameraAnimationModifier* first = cs->GetCamera()->GetModifier();
    ASSERT_NE(first, nullptr);
    const VTestHandle<MoveHook> hook = new MoveHook();
    const struct HookOff {
      VisCamera_cl* main;
      const VTestHandle<MoveHook>& hook;
      ~HookOff() {
        if (MoveHook* h = hook.Get()) main->RemoveComponent(h);
      }
    } hookOff{main, hook};
    ASSERT_TRUE(main->AddComponent(hook));
    if (c.road == Road::DESTROYED) hook->m_OnMove = [&cs] { delete std::exchange(cs, nullptr); };
    else hook->m_OnMove = [&cs] { cs->SetCameraPath("scene.cam"); };
    if (c.step == Step::FRAME) Frame(1.0f);
    else cs->SetCurrentTime(4.0f);
    QV_SKIP_IF_TAKEN(hook);  // the host took the main camera's components away at a call out
    EXPECT_FALSE(hook->m_OnMove);  // the move was heard
    main->RemoveComponent(hook);
    if (c.road == Road::DESTROYED) {
      EXPECT_EQ(cs, nullptr);
      Frame(1.0f);  // nothing of the cut scene is called
    } else {
      ASSERT_NE(cs, nullptr);
      const MaxCameraAnimationModifier* now = cs->GetCamera()->GetModifier();
      ASSERT_NE(now, nullptr);
      EXPECT_NE(now, first);  // the new player, started at the path's beginning
      EXPECT_NE(now->GetCurrentAnimation(), nullptr);
    }
    Vision::GetTimer()->SetFrozen(false);  // a seek pauses the editor's clock
  }
}
