/*
 * Plays cut scenes frame by frame against recording clips and checks what each clip is told, where
 * the play head stands and which state remains. Outside the editor a test sets the state with an
 * event, advances the engine with Frame and then calls OnUpdate; that order matters, because the
 * play head moves at most once per engine frame. Each update covers a window from the play head to
 * the play head plus the scaled step, and a clip starts when its start time lies in it. Clips
 * write to a shared log and host requests go to a hub recorder, so the tests compare call order as
 * well as counts.
 */
#include <gtest/gtest.h>

#include "CutScene/Camera/CutSceneCamera.h"
#include "CutScene/Clips/CutSceneClip_PlayPrefab.h"
#include "CutScene/Clips/CutSceneClip_Sound.h"
#include "CutScene/CutSceneTestSupport.h"
#include "Support/EngineScopes.h"

namespace {
class CutScenePlay : public CutSceneEngine {
 protected:
  // A cut scene of one layer holding recording clips at these start times.
  std::vector<RecordingClip*> Clips(CutScene& cs, std::initializer_list<float> starts) {
    // The result keeps the order of the arguments, whatever SortClip does to the group, so
    // clips[i] is the clip named "c" plus i. The pointers are borrowed: the tests never delete
    // them.
    CutSceneGroup* g = cs.CreateGroup();
    std::vector<RecordingClip*> clips;
    int i = 0;
    for (float s : starts) {
      auto* c = new RecordingClip(&cs, s, &m_Log);
      c->SetName(("c" + std::to_string(i++)).c_str());
      g->AddClip(c);
      clips.push_back(c);
    }
    g->SortClip();
    return clips;
  }
  // Shared by the clips of a test, so it shows their order relative to each other. As a fixture
  // member it outlives the CutScene local to the test body, whose clips write through its address.
  std::vector<std::string> m_Log;
};
}  // namespace

TEST(CutSceneDispatch, TheWindowIsHalfOpen) {
  struct Case {
    float t, step, start;
    bool starts;
  } cases[] = {
      {0.0f, 0.1f, 0.0f, true},    {0.0f, 0.1f, 0.1f, false},  // the end of the window belongs to the next frame
      {0.1f, 0.1f, 0.1f, true},    {0.5f, 0.25f, 0.74f, true}, {0.5f, 0.25f, 0.75f, false},
      {0.5f, 0.25f, 0.49f, false}, {0.0f, 0.0f, 0.0f, false},  // no step, no window
      {0.0f, 0.1f, -0.5f, false},  {1.0f, -0.5f, 0.75f, false},  // a backward step opens nothing
  };
  for (const Case& k : cases) {
    CutScene cs;
    std::vector<std::string> log;
    // Declared after cs and log, so it is destroyed before the objects its clip points to.
    CutSceneGroup g;
    g.AddClip(new RecordingClip(&cs, k.start, &log));
    g.Call(nullptr, k.t, k.step);
    // One entry is expected either way: "Call" when the clip starts, another line when it does
    // not. With t 0.5 and step 0.25 the window is [0.5, 0.75), so 0.74 starts and 0.75 does not.
    // The assertion also guards the log[0] below.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0] == "Call", k.starts) << k.t << " " << k.step << " " << k.start << ": " << log[0];
  }
}

TEST_F(CutScenePlay, ClipsStartOncePerPassAndEndWithTheScene) {
  CutScene cs;
  cs.SetTime(1.0f);
  // Steps of 1/8 s add up exactly.
  auto clips = Clips(cs, {0.0f, 0.375f, 0.875f, 1.0f, -0.125f});
  cs.OnEvent(CutScene::CUTSCENE_PLAYING);
  int frames = 0;
  bool playing = true;
  // The limit keeps a cut scene that never ends from hanging the test.
  while (playing && frames < 100) {
    Frame(0.125f);
    playing = cs.OnUpdate(0.125f);
    ++frames;
  }
  // 1.0 / 0.125 = 8. The eighth update still walks [0.875, 1.0), which starts clips[2], before it
  // reports the end.
  EXPECT_EQ(frames, 8);
  EXPECT_EQ(clips[0]->Count("Call"), 1);
  EXPECT_EQ(clips[1]->Count("Call"), 1);
  EXPECT_EQ(clips[2]->Count("Call"), 1);
  EXPECT_EQ(clips[3]->Count("Call"), 0);  // at the total length: never
  EXPECT_EQ(clips[4]->Count("Call"), 0);  // before 0: never
  // The end reaches the clips that never started too, here those at 1.0 and -0.125.
  for (RecordingClip* c : clips) EXPECT_EQ(c->Count("End 1"), 1);
  EXPECT_EQ(clips[0]->Count("Update 0.125"), 7);  // every frame but the one it started in
  EXPECT_EQ(cs.GetCurrentPlayEvent(), CutScene::CUTSCENE_STOPPED);
  EXPECT_EQ(cs.GetTickCount(), 0.0f);
}

TEST_F(CutScenePlay, SpeedScalesTheStep) {
  CutScene cs;
  auto clips = Clips(cs, {0.1f, 0.3f, 0.5f});
  cs.SetCutSceneSpeed(2.0f);
  // The speed is passed on to the clips when it is set, so they have to be in the group by then.
  EXPECT_EQ(clips[0]->Count("Speed 2"), 1);
  cs.OnEvent(CutScene::CUTSCENE_PLAYING);
  Frame();
  cs.OnUpdate(0.1f);  // [0, 0.2)
  EXPECT_FLOAT_EQ(cs.GetTickCount(), 0.2f);
  EXPECT_EQ(clips[0]->Count("Call"), 1);
  // A clip still waiting for its start is updated as well, with the scaled step: 0.1 * 2 = 0.2.
  EXPECT_EQ(clips[1]->Count("Update 0.2"), 1);
  Frame();
  cs.OnUpdate(0.1f);  // [0.2, 0.4)
  EXPECT_EQ(clips[1]->Count("Call"), 1);
  EXPECT_EQ(clips[2]->Count("Call"), 0);
  cs.SetCutSceneSpeed(NAN);  // refused
  EXPECT_EQ(cs.GetCutSceneSpeed(), 2.0f);
}

TEST_F(CutScenePlay, ASecondUpdateInOneFrameDoesNothing) {
  CutScene cs;
  auto clips = Clips(cs, {0.0f});
  cs.OnEvent(CutScene::CUTSCENE_PLAYING);
  EXPECT_TRUE(cs.OnUpdate(0.1f));  // frame 0: the counter has not moved since construction
  EXPECT_EQ(cs.GetTickCount(), 0.0f);
  Frame();
  EXPECT_TRUE(cs.OnUpdate(0.1f));
  EXPECT_TRUE(cs.OnUpdate(0.1f));
  EXPECT_FLOAT_EQ(cs.GetTickCount(), 0.1f);
  // Just the "Call": a second walk in the same frame would have added an "Update" line.
  EXPECT_EQ(m_Log.size(), 1u);
}

TEST_F(CutScenePlay, ZeroLengthEndsInTheFirstUpdate) {
  CutScene cs;
  cs.SetTime(0.0f);
  auto clips = Clips(cs, {0.0f});
  cs.OnEvent(CutScene::CUTSCENE_PLAYING);
  Frame();
  EXPECT_FALSE(cs.OnUpdate(0.1f));
  // The window [0, 0.1) is walked before the end test, so a clip at 0 starts even in a scene of no
  // length.
  EXPECT_EQ(m_Log, (std::vector<std::string>{"c0 Call", "c0 End 1"}));
}

TEST_F(CutScenePlay, StatesThatDoNotPlay) {
  CutScene cs;
  auto clips = Clips(cs, {0.0f});
  for (int state : {0, 4, 2}) {
    cs.SetCurrentPlayEvent(state);
    Frame();
    // True means that the scene has not ended, not that it is playing.
    EXPECT_TRUE(cs.OnUpdate(0.1f));
    EXPECT_TRUE(m_Log.empty()) << state;
    EXPECT_EQ(cs.GetCurrentPlayEvent(), state);
  }
  // Preloading without prefab clips is ready at once.
  cs.SetCurrentPlayEvent(CutScene::CUTSCENE_PRELOADING);
  Frame();
  cs.OnUpdate(0.1f);
  EXPECT_EQ(cs.GetCurrentPlayEvent(), CutScene::CUTSCENE_READY);
  // Another value only runs the end test.
  cs.SetCurrentPlayEvent(5);
  // With the play head at 0, a length of 0 meets the end test at once. The clip is ended without
  // having been called, since this state walks no window.
  cs.SetTime(0.0f);
  Frame();
  EXPECT_FALSE(cs.OnUpdate(0.1f));
  EXPECT_EQ(m_Log, (std::vector<std::string>{"c0 End 1"}));
}

TEST_F(CutScenePlay, PreloadWaitsForThePrefabsOfTheFirstLayerThatHasThem) {
  CutScene cs;
  cs.CreateGroup();
  cs.CreateGroup();
  cs.CreateGroup();
  // Layer 0 stays empty and is passed over, which makes this clip's layer the first with prefabs.
  // Group names count from 0 in order of creation.
  auto* a = static_cast<CutSceneClip_PlayPrefab*>(cs.CreateClip("CutSceneGroup 1", CutSceneClip::PlayPrefab, 0, 1));
  auto* b = static_cast<CutSceneClip_PlayPrefab*>(cs.CreateClip("CutSceneGroup 2", CutSceneClip::PlayPrefab, 0, 1));
  EXPECT_FALSE(cs.IsPreLoadFinished());
  cs.SetCurrentPlayEvent(CutScene::CUTSCENE_PRELOADING);
  Frame();
  cs.OnUpdate(0.1f);
  EXPECT_EQ(cs.GetCurrentPlayEvent(), CutScene::CUTSCENE_PRELOADING);
  a->SetLoadState(CutSceneClip_PlayPrefab::LOAD_DONE);
  EXPECT_TRUE(cs.IsPreLoadFinished());  // the later layer is not waited for
  EXPECT_EQ(b->GetLoadState(), 0);
  // The finished load is visible at once through IsPreLoadFinished, but the state changes in an
  // update, and that needs a new frame.
  Frame();
  cs.OnUpdate(0.1f);
  EXPECT_EQ(cs.GetCurrentPlayEvent(), CutScene::CUTSCENE_READY);
  EXPECT_TRUE(cs.IsExistenceClipType(CutSceneClip::PlayPrefab));
  EXPECT_FALSE(cs.IsExistenceClipType(CutSceneClip::Movie));
}

TEST_F(CutScenePlay, EventsStopShowAndSilence) {
  HubRecorder hub;
  CutScene cs;
  auto clips = Clips(cs, {0.0f});
  cs.CreateClip("CutSceneGroup 0", CutSceneClip::Sound, 0, 1);
  static_cast<CutSceneClip_Sound*>(cs.GetGroupVec()[0]->GetClipVec()[1])->SetPath("Voice01");
  cs.CreateClip("CutSceneGroup 0", CutSceneClip::Sound, 2, 3);
  cs.OnEvent(CutScene::CUTSCENE_PLAYING);
  EXPECT_EQ(cs.GetCurrentPlayEvent(), 3);
  cs.OnEvent(CutScene::CUTSCENE_EVENT_STOP);
  // No update has run since the play event, so these requests come from the stop itself and not
  // from clips that started.
  EXPECT_EQ(hub.Lines(), (std::vector<std::string>{"10: 1", "11: 1"}));
  // A stop ends the clip with 0, while reaching the end of the scene gives 1.
  EXPECT_EQ(m_Log, (std::vector<std::string>{"c0 End 0"}));
  EXPECT_EQ(cs.GetCurrentPlayEvent(), 0);
  hub.Clear();
  cs.OnEvent(CutScene::CUTSCENE_PLAYING);
  cs.OnEvent(CutScene::CUTSCENE_EVENT_STOP_SOUND);
  // Both Sound clips raise their pair of requests, although neither has started.
  EXPECT_EQ(hub.Lines(), (std::vector<std::string>{"9: Voice01", "12: 0", "9: ", "12: 0"}));
  EXPECT_EQ(cs.GetCurrentPlayEvent(), 0);
  cs.OnEvent(6);
  EXPECT_EQ(cs.GetCurrentPlayEvent(), 6);
  EXPECT_EQ(cs.GetClipStartTime("c0"), -1.0f);
  EXPECT_EQ(cs.GetClipEndTime("c0"), -1.0f);
}

TEST_F(CutScenePlay, SeekingPausesAndTellsEveryClip) {
  CutScene cs;
  auto clips = Clips(cs, {1.0f, 5.0f});
  cs.SetCurrentTime(3.5f);
  EXPECT_EQ(cs.GetCurrentPlayEvent(), CutScene::CUTSCENE_PAUSED);
  EXPECT_EQ(cs.GetTickCount(), 3.5f);
  // Each clip receives the play head minus its own start: 3.5 - 1.0 = 2.5 and 3.5 - 5.0 = -1.5. A
  // negative value means its start is still ahead.
  EXPECT_EQ(m_Log, (std::vector<std::string>{"c0 Seek 2.5", "c1 Seek -1.5"}));
  // Seeking to 0 counts as a stop, unlike a seek to a later time, which pauses.
  cs.SetCurrentTime(0.0f);
  EXPECT_EQ(cs.GetCurrentPlayEvent(), CutScene::CUTSCENE_STOPPED);
  cs.SetCurrentTime(NAN);
  EXPECT_EQ(cs.GetTickCount(), 0.0f);
  EXPECT_FALSE(Vision::GetTimer()->IsFrozen());  // only the editor freezes the clock
}

TEST_F(CutScenePlay, ThePlayerIsHandedOnWhileItIsInTheGame) {
  CutScene cs;
  // One start per update of 0.1: 0 lies in [0, 0.1), 0.15 in [0.1, 0.2) and 0.25 in [0.2, 0.3).
  // Each clip thus samples the player at a different stage.
  auto clips = Clips(cs, {0.0f, 0.15f, 0.25f});
  VTestHandle<VisBaseEntity_cl> player = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  cs.SetPlayer(player);
  EXPECT_EQ(cs.GetPlayer(), player);
  cs.OnEvent(CutScene::CUTSCENE_PLAYING);
  Frame();
  QV_SKIP_IF_TAKEN(player);
  cs.OnUpdate(0.1f);
  EXPECT_EQ(clips[0]->m_pPlayerAtCall, player);
  player->Remove();  // disposing: no longer handed on
  EXPECT_EQ(cs.GetPlayer(), nullptr);
  Frame();
  cs.OnUpdate(0.1f);
  EXPECT_EQ(clips[1]->m_pPlayerAtCall, nullptr);
  // Another road: the scene unloads with the player in it.
  VisBaseEntity_cl* second = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  cs.SetPlayer(second);
  Vision::UnloadScene();
  EXPECT_EQ(cs.GetPlayer(), nullptr);
  // The unload does not stop the play, so the third clip still starts, without a player.
  Frame();
  cs.OnUpdate(0.1f);
  EXPECT_EQ(clips[2]->m_pPlayerAtCall, nullptr);
}

TEST_F(CutScenePlay, StopRestoresTheLoadedClips) {
  CutScene cs;
  cs.CreateGroup();
  cs.CreateClip("CutSceneGroup 0", CutSceneClip::MuteBGM, 1, 2);
  ASSERT_TRUE(cs.XMLFileSave("stop.xml"));
  // Loading gives the cut scene the file name that Stop reads again.
  ASSERT_TRUE(cs.XMLFileLoad("stop.xml"));
  cs.GetGroupVec()[0]->GetClipVec()[0]->SetStartTime(9.0f);
  cs.OnEvent(CutScene::CUTSCENE_PLAYING);
  cs.Stop();
  EXPECT_EQ(cs.GetCurrentPlayEvent(), 0);
  // Stop replaced the edited 9.0 with the saved 1.0. The clip is fetched anew because reading the
  // file again replaces the groups, so pointers taken before the stop must not be used.
  EXPECT_EQ(cs.GetGroupVec()[0]->GetClipVec()[0]->GetStartTime(), 1.0f);
  // After a chunk-file load there is no name to read again: the clips stay.
  ASSERT_TRUE(cs.FileSave("stop.cut"));
  CutScene chunk;
  ASSERT_TRUE(chunk.FileLoad("stop.cut"));
  chunk.Stop();
  EXPECT_EQ(chunk.GetGroupVec().size(), 1u);
}

TEST_F(CutScenePlay, PreLoadReadsAndPreloadsEveryClip) {
  CutScene cs;
  auto clips = Clips(cs, {0.0f, 1.0f});
  EXPECT_TRUE(cs.PreLoad(nullptr));
  EXPECT_EQ(m_Log, (std::vector<std::string>{"c0 PreLoad", "c1 PreLoad"}));
  // A failed read leaves the present clips in place: c0 and c1 still answer the calls below.
  EXPECT_FALSE(cs.PreLoad("missing.xml"));
  m_Log.clear();
  cs.Paused();
  cs.Resume();
  // Calls the clips whatever their start time: c1 starts at 1.0 while the play head is at 0.
  cs.CallOnly();
  EXPECT_EQ(m_Log, (std::vector<std::string>{"c0 Paused", "c1 Paused", "c0 Resume", "c1 Resume", "c0 Call", "c1 Call"}));
}

// Inside the editor the cut scene drives itself from the engine's frame and pauses the clock.
TEST_F(CutScenePlay, InsideTheEditorItFollowsTheEngineFrame) {
  const FrozenClockScope clock;  // a pause and a seek freeze the engine clock
  // Set before the cut scene is constructed, because the callback is expected to be registered
  // right after construction.
  const EditorScope editor(true);
  {
    CutScene cs;
    EXPECT_TRUE(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(&cs));
    cs.SetTime(1.0f);
    auto clips = Clips(cs, {0.0f, 0.25f});
    cs.OnEvent(CutScene::CUTSCENE_PLAYING);
    Frame(0.2f);  // the per-frame callback updates with the timer's step
    EXPECT_FLOAT_EQ(cs.GetTickCount(), 0.2f);
    EXPECT_EQ(clips[0]->Count("Call"), 1);
    cs.OnEvent(CutScene::CUTSCENE_PAUSED);
    EXPECT_TRUE(Vision::GetTimer()->IsFrozen());
    EXPECT_EQ(clips[0]->Count("Paused"), 1);
    // Paused, so the engine's frame leaves the play head at 0.2, and the next playing frame covers
    // [0.2, 0.4) with the clip at 0.25.
    Frame(0.2f);
    EXPECT_FLOAT_EQ(cs.GetTickCount(), 0.2f);
    cs.OnEvent(CutScene::CUTSCENE_PLAYING);
    EXPECT_FALSE(Vision::GetTimer()->IsFrozen());
    EXPECT_EQ(clips[0]->Count("Resume"), 1);
    Frame(0.2f);
    EXPECT_EQ(clips[1]->Count("Call"), 1);
    cs.SetCurrentTime(0.5f);  // a seek pauses the clock too
    EXPECT_TRUE(Vision::GetTimer()->IsFrozen());
    // The scene reloads three times and the engine stops with the cut scene alive.
    for (int i = 0; i < 3; ++i) {
      Vision::UnloadScene();
      Frame();
    }
    Vision::DeInit();
    EXPECT_TRUE(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(&cs));
    // The engine runs again before the cut scene goes out of scope, so its destructor does not
    // meet a stopped engine.
    Vision::Init();
  }
  // Zero shows that the destructor took the registration back and that the reloads left no second
  // one behind.
  EXPECT_EQ(Vision::Callbacks.OnPerFrameSceneUpdate.GetCallbackCount(), 0);
}
