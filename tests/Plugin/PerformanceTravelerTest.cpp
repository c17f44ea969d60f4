#include <gtest/gtest.h>

#include <vector>
#include <stdexcept>

#include "Plugin/CDebugLog.h"
#include "Plugin/PerformanceTraveler.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Support/EngineOnTestData.h"
#include "Vision/VisCamera_cl.h"
#include "Vision/VisPath_cl.h"
#include "Support/CallbackRegistration.h"
#include "Support/DebugLogLevel.h"

namespace {
struct HubLog : IVisCallbackHandler_cl {
  HubLog() {
    QuenvarelCallbacks::Callbacks.OnPerformanceTraveler.RegisterCallback(this);
    QuenvarelCallbacks::Callbacks.OnCameraMessage.RegisterCallback(this);
  }
  ~HubLog() override {
    QuenvarelCallbacks::Callbacks.OnPerformanceTraveler.DeregisterCallback(this);
    QuenvarelCallbacks::Callbacks.OnCameraMessage.DeregisterCallback(this);
  }
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    if (auto* p = dynamic_cast<VPerformanceTravelerDataObject_cl*>(d)) m_States.push_back({p->m_iState, p->m_fPlayTime});
    if (auto* c = dynamic_cast<VCameraMsgDataObject_cl*>(d)) {
      ++m_iCameraMessages;
      m_vCamera = c->m_vCameraPos;
      m_vLook = c->m_vLookAt;
    }
  }
  std::vector<std::pair<int, float>> m_States;
  int m_iCameraMessages = 0;
  hkvVec3 m_vCamera, m_vLook;
};

struct PerformanceFixture : EngineOnTestData {
  DebugLogLevelScope m_LogLevel;
  float m_fPlayTime = 0.0f;
  void SetUp() override {
    EngineOnTestData::SetUp();
    m_LogLevel.Set(2);
    m_fPlayTime = PerformanceTraveler::GetInstance().GetPlayTime();
  }
  void TearDown() override {
    PerformanceTraveler& p = PerformanceTraveler::GetInstance();
    if (p.IsPlay()) p.Stop();
    p.DeInit();  // as the library's shut-down leaves it
    p.SetPlayTime(m_fPlayTime);  // the play length is the host's for the library's life
    Vision::Editor.SetInEditor(false);
    EngineOnTestData::TearDown();
  }
  static bool LogHas(const char* text) {
    for (const std::string& line : Vision::Error.GetSystemMessages())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};
}  // namespace

// With play length 60 and updates of 1 second, the 61st update stops the run and
// places the camera at the start of the path.
TEST_F(PerformanceFixture, RunAndStop) {
  ASSERT_TRUE(Vision::LoadScene("scenes\\performance.xml"));
  PerformanceTraveler& p = PerformanceTraveler::GetInstance();
  HubLog hub;
  p.CurrentSceneScan();
  ASSERT_TRUE(p.IsExist());
  p.Play();
  EXPECT_TRUE(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(&p));
  ASSERT_EQ(hub.m_States.size(), 1u);
  EXPECT_EQ(hub.m_States[0].first, 0);
  p.Update(30.0f);  // halfway: the middle node
  EXPECT_EQ(hub.m_vCamera, hkvVec3(100, 0, 100));
  EXPECT_EQ(VisCamera_cl::GetMainCamera()->GetPosition(), hkvVec3(100, 0, 100));
  // The look path's halfway point: a Bezier from (0,50) with the end's in control point (150,80), path placed 10 up.
  hkvVec3 look;
  Vision::Game.SearchPath("PerformanceLookPath")->EvalPointSmooth(0.5f, look);
  EXPECT_EQ(hub.m_vLook, look);
  EXPECT_FLOAT_EQ(look.z, 10.0f);
  p.Reset();
  for (int i = 0; i < 60; ++i) p.Update(1.0f);
  EXPECT_TRUE(p.IsPlay());
  p.Update(1.0f);
  EXPECT_FALSE(p.IsPlay());
  EXPECT_FALSE(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(&p));
  EXPECT_EQ(hub.m_vCamera, hkvVec3(0, 0, 100));
  EXPECT_EQ(hub.m_States.back(), std::make_pair(1, 0.0f));
  EXPECT_EQ(hub.m_iCameraMessages, 62);
}

// Without a "PerformanceLookPath" the camera looks 0.1 of the path ahead.
TEST_F(PerformanceFixture, LooksAheadWithoutALookPath) {
  ASSERT_TRUE(Vision::LoadScene("scenes\\performance_nolook.xml"));
  PerformanceTraveler& p = PerformanceTraveler::GetInstance();
  HubLog hub;
  p.CurrentSceneScan();
  p.SetPlayTime(10.0f);
  p.Play();
  p.Update(2.0f);
  EXPECT_EQ(hub.m_vCamera, hkvVec3(20, 0, 0));
  EXPECT_NEAR(hub.m_vLook.x, 30.0f, 1e-4f);
  EXPECT_EQ(hub.m_vLook.y, 0.0f);
  // Play after Pause reports the elapsed time; a paused run keeps its place.
  p.Pause();
  p.Update(5.0f);
  EXPECT_EQ(hub.m_vCamera, hkvVec3(20, 0, 0));
  p.Play();
  EXPECT_FLOAT_EQ(hub.m_States.back().second, 2.0f);
}

// A play time of 0 or less (or not a number) is refused with a log line.
TEST_F(PerformanceFixture, PlayTimeRefused) {
  PerformanceTraveler& p = PerformanceTraveler::GetInstance();
  p.SetPlayTime(20.0f);
  for (float bad : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    Vision::Error.ClearRecords();
    p.SetPlayTime(bad);
    EXPECT_FLOAT_EQ(p.GetPlayTime(), 20.0f);
    EXPECT_TRUE(LogHas("the play time")) << bad;
  }
}

// The scene's unload takes the paths: the camera is no longer moved.
TEST_F(PerformanceFixture, PathsGoWithTheScene) {
  ASSERT_TRUE(Vision::LoadScene("scenes\\performance.xml"));
  PerformanceTraveler& p = PerformanceTraveler::GetInstance();
  HubLog hub;
  p.CurrentSceneScan();
  p.Play();
  Vision::UnloadScene();
  EXPECT_FALSE(p.IsExist());
  p.Update(1.0f);
  EXPECT_EQ(hub.m_iCameraMessages, 0);
  p.Stop();
}

// The frame rate: counted with the frames, shown at the look-at point.
TEST_F(PerformanceFixture, FrameRateThroughTheFrames) {
  ASSERT_TRUE(Vision::LoadScene("scenes\\performance.xml"));
  PerformanceTraveler& p = PerformanceTraveler::GetInstance();
  p.CurrentSceneScan();
  p.Play();
  for (int i = 0; i < 25; ++i) ASSERT_TRUE(Vision::RunFrame(0.05f));
  EXPECT_NEAR(PerformanceTraveler::GetLastFrameRate(), 20.0f, 0.01f);
  EXPECT_GT(p.GetElapsedTime(), 1.2f);
  p.Stop();
}

// The library's shut-down ends the count: the next run's rate is its own.
TEST_F(PerformanceFixture, TheShutDownStartsTheFrameRateCountAgain) {
  ASSERT_TRUE(Vision::LoadScene("scenes\\performance.xml"));
  PerformanceTraveler& p = PerformanceTraveler::GetInstance();
  p.CurrentSceneScan();
  p.Play();
  for (int i = 0; i < 25; ++i) ASSERT_TRUE(Vision::RunFrame(0.01f));  // 25 frames in 0.25 s: no rate yet
  p.DeInit();
  EXPECT_EQ(PerformanceTraveler::GetLastFrameRate(), 0.0f);
  p.CurrentSceneScan();
  p.Play();
  for (int i = 0; i < 25; ++i) ASSERT_TRUE(Vision::RunFrame(0.05f));
  EXPECT_NEAR(PerformanceTraveler::GetLastFrameRate(), 20.0f, 0.01f);  // not (25 + 15) frames in a second
  p.Stop();
}

// Inside the editor Play triggers no hub member and registers no callback.
TEST_F(PerformanceFixture, EditorPlaysQuietly) {
  Vision::Editor.SetInEditor(true);
  ASSERT_TRUE(Vision::LoadScene("scenes\\performance.xml"));
  PerformanceTraveler& p = PerformanceTraveler::GetInstance();
  HubLog hub;
  p.Play();
  EXPECT_FALSE(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(&p));
  p.Update(1.0f);  // the editor scans the scene itself
  EXPECT_TRUE(p.IsExist());
  EXPECT_TRUE(hub.m_States.empty());
  EXPECT_EQ(hub.m_iCameraMessages, 0);
  p.Stop();
  EXPECT_TRUE(hub.m_States.empty());
}

// The host hears of the stop that ends a run (hub member 15, state 1) inside Update, and
// may take away what the run flies along or start the run again. Whatever it does there,
// the rest of the update touches only what still lives: without its position path the
// camera is not moved and no camera message goes; a run played again stays hooked on the
// frames; an exception leaves the traveler stopped and unhooked.
TEST_F(PerformanceFixture, WhatTheStopNoticeTakesAway) {
  enum class Takeaway { NOTHING, DISPOSE_ALL_PATHS, REMOVE_POSITION_PATH, REMOVE_LOOK_PATH, PLAY_AGAIN, UNLOAD_SCENE, THROW };
  struct Case {
    const char* name;
    Takeaway takeaway;
    bool cameraMessageAfterStop;  // the update goes on to place the camera
    bool playingAfter;
  } cases[] = {
      {"nothing", Takeaway::NOTHING, true, false},
      {"every path disposed", Takeaway::DISPOSE_ALL_PATHS, false, false},
      {"the position path removed", Takeaway::REMOVE_POSITION_PATH, false, false},
      {"the look path removed", Takeaway::REMOVE_LOOK_PATH, true, false},
      {"played again", Takeaway::PLAY_AGAIN, true, true},
      // A level change waits for the next safe point: the paths live through the update.
      {"the scene unloaded", Takeaway::UNLOAD_SCENE, true, false},
      {"an exception", Takeaway::THROW, false, false},
  };
  struct StopHandler : IVisCallbackHandler_cl {
    Takeaway m_Takeaway = Takeaway::NOTHING;
    int m_iCameraMessagesAfterStop = -1;
    int m_iCameraMessages = 0;
    void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
      if (d->m_pSender == &QuenvarelCallbacks::Callbacks.OnCameraMessage) {
        ++m_iCameraMessages;
        return;
      }
      if (static_cast<VPerformanceTravelerDataObject_cl*>(d)->m_iState != 1 || m_iCameraMessagesAfterStop >= 0) return;
      m_iCameraMessagesAfterStop = m_iCameraMessages;
      switch (m_Takeaway) {
        case Takeaway::NOTHING: break;
        case Takeaway::DISPOSE_ALL_PATHS: Vision::Game.DisposeAllPaths(); break;
        case Takeaway::REMOVE_POSITION_PATH: Vision::Game.RemovePath(Vision::Game.SearchPath("PerformancePath")); break;
        case Takeaway::REMOVE_LOOK_PATH: Vision::Game.RemovePath(Vision::Game.SearchPath("PerformanceLookPath")); break;
        case Takeaway::PLAY_AGAIN: PerformanceTraveler::GetInstance().Play(); break;
        case Takeaway::UNLOAD_SCENE: Vision::UnloadScene(); break;
        case Takeaway::THROW: throw std::runtime_error("the host's stop handler");
      }
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Vision::LoadScene("scenes\\performance.xml"));
    PerformanceTraveler& p = PerformanceTraveler::GetInstance();
    StopHandler handler;
    handler.m_Takeaway = c.takeaway;
    bool thrown = false;
    {
      const CallbackRegistration stopNotice(QuenvarelCallbacks::Callbacks.OnPerformanceTraveler, &handler);
      const CallbackRegistration cameraMessage(QuenvarelCallbacks::Callbacks.OnCameraMessage, &handler);
      p.SetPlayTime(2.0f);
      p.CurrentSceneScan();
      p.Play();
      p.Update(1.0f);
      try {
        p.Update(2.0f);  // past the play time: the run stops inside
      } catch (const std::runtime_error&) {
        thrown = true;
      }
    }
    EXPECT_EQ(thrown, c.takeaway == Takeaway::THROW);
    ASSERT_EQ(handler.m_iCameraMessagesAfterStop, 1);
    EXPECT_EQ(handler.m_iCameraMessages, c.cameraMessageAfterStop ? 2 : 1);
    EXPECT_EQ(p.IsPlay(), c.playingAfter);
    EXPECT_EQ(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(&p), c.playingAfter);
    if (p.IsPlay()) p.Stop();
    Vision::FrameDriver.RunPendingLevelChanges();
    Vision::UnloadScene();
  }
}

// A traveler its host holds alone (one reference of the host's), let go of by a handler of
// the stop notice or of the camera message inside an update: the traveler is held until
// the update is over and goes then; the update goes on as it would have (the camera is
// placed at the path's end and its message sent), nothing of the traveler touched after.
TEST_F(PerformanceFixture, ATravelerLetGoOfByAHandlerGoesWhenTheUpdateIsOver) {
  struct Releaser : IVisCallbackHandler_cl {
    VSmartPtr<PerformanceTraveler> m_spHeld;
    VisCallback_cl* m_pAt = nullptr;  // the notice whose handler lets go
    int m_iCameraMessages = 0;
    void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
      if (d->m_pSender == &QuenvarelCallbacks::Callbacks.OnCameraMessage) ++m_iCameraMessages;
      if (d->m_pSender == m_pAt && m_spHeld) m_spHeld = nullptr;
    }
  };
  struct Case {
    const char* name;
    VisCallback_cl* at;
  } cases[] = {
      {"the stop notice", &QuenvarelCallbacks::Callbacks.OnPerformanceTraveler},
      {"the camera message", &QuenvarelCallbacks::Callbacks.OnCameraMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Vision::LoadScene("scenes\\performance.xml"));
    Releaser handler;
    auto* p = new PerformanceTraveler();
    handler.m_spHeld = p;
    const VWeakRef<PerformanceTraveler> traveler(p);
    p->SetPlayTime(2.0f);
    p->CurrentSceneScan();
    p->Play();
    p->Update(1.0f);
    QuenvarelCallbacks::Callbacks.OnPerformanceTraveler.RegisterCallback(&handler);
    QuenvarelCallbacks::Callbacks.OnCameraMessage.RegisterCallback(&handler);
    handler.m_pAt = c.at;
    p->Update(2.0f);  // past the play time: the run stops inside
    QuenvarelCallbacks::Callbacks.OnPerformanceTraveler.DeregisterCallback(&handler);
    QuenvarelCallbacks::Callbacks.OnCameraMessage.DeregisterCallback(&handler);
    EXPECT_EQ(handler.m_spHeld, nullptr);
    EXPECT_EQ(traveler.Get(), nullptr);  // gone once the update was over
    EXPECT_EQ(handler.m_iCameraMessages, 1);
    EXPECT_EQ(VisCamera_cl::GetMainCamera()->GetPosition(), hkvVec3(0, 0, 100));  // the path's start: the stop reset the time
    Vision::UnloadScene();
  }
}
