// The effect and sound clips: starting, following, ending, speed and preload of a
// particle effect; a wave file, a dialogue sound event inside the editor and the
// host's sound requests (hub members 8 and 25) in the game.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "Base/VisVariableList_cl.h"
#include "Characters/CMover.h"
#include "CutScene/Clips/CutSceneClip_PlayEffect.h"
#include "CutScene/Clips/CutSceneEntityLookup.h"
#include "CutScene/Clips/CutSceneClip_Sound.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "CutScene/SceneClipSupport.h"
#include "Sound/VFmodManager.h"
#include "Support/ActOnLeaving.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/VWeakRef.h"
#include "Vision/VisCamera_cl.h"

namespace {
class MediaClips : public SceneClipEngine {
 protected:
  void SetUp() override {
    SceneClipEngine::SetUp();
    WriteEffect("Timed.xml", 2.0f);
    WriteEffect("Forever.xml", 0.0f);
    WriteModel("Rig.model", 3);
  }
  CutSceneClip_PlayEffect* MakeEffect(const char* record) {
    m_spEffectClip.reset(static_cast<CutSceneClip_PlayEffect*>(CutSceneClip::CreateClip(CutSceneClip::PlayEffect, &m_Scene)));
    m_spEffectClip->ImportString(record);
    return m_spEffectClip.get();
  }
  CutScene m_Scene;
  std::unique_ptr<CutSceneClip_PlayEffect> m_spEffectClip;
};

// Sound hub requests as "member: event at x,y,z" lines.
class SoundRequests : public IVisCallbackHandler_cl {
 public:
  SoundRequests() {
    Hub().OnFmodEventPlay.RegisterCallback(this);
    Hub().OnCutScenePreloadSound.RegisterCallback(this);
  }
  ~SoundRequests() override {
    Hub().OnFmodEventPlay.DeregisterCallback(this);
    Hub().OnCutScenePreloadSound.DeregisterCallback(this);
  }
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    char text[512];
    if (d->m_pSender == &Hub().OnFmodEventPlay) {
      auto* o = static_cast<VFmodEventPlayDataObject_cl*>(d);
      snprintf(text, sizeof(text), "8: [%s] %s at %g,%g,%g %d %p", o->m_sProjectName.AsChar(), o->m_sEventName.AsChar(), o->m_vPosition.x,
               o->m_vPosition.y, o->m_vPosition.z, o->m_bFlag, (void*)o->m_pComponent);
    } else {
      snprintf(text, sizeof(text), "25: %s", static_cast<VFmodEventRemoveDataObject_cl*>(d)->m_sSoundPath.AsChar());
    }
    m_Lines.push_back(text);
  }
  std::vector<std::string> m_Lines;
};
}  // namespace

// The running time: the largest life over time scale of the live groups; -1 when one never
// ends (no life, or a time scale of 0 that would never age it); finished groups do not count.
TEST_F(MediaClips, EffectRunningTimeFromTheGroupsLifeAndTimeScale) {
  struct Case {
    std::vector<std::pair<float, float>> groups;  // life, time scale
    int finished;                                 // index of a finished group, or -1
    float expected;
  } cases[] = {
      {{}, -1, 0.0f},
      {{{2.0f, 1.0f}}, -1, 2.0f},
      {{{2.0f, 0.5f}, {3.0f, 1.0f}}, -1, 4.0f},
      {{{2.0f, 1.0f}, {0.0f, 1.0f}}, -1, -1.0f},
      {{{2.0f, 0.0f}}, -1, -1.0f},
      {{{0.0f, 1.0f}, {5.0f, 1.0f}}, 0, 5.0f},
  };
  for (const Case& c : cases) {
    VisParticleEffectPtr effect = new VisParticleEffect_cl();
    for (size_t i = 0; i < c.groups.size(); ++i) {
      ParticleGroupBase_cl* g = effect->AddParticleGroup();
      g->SetLifeTime(c.groups[i].first);
      g->SetTimeScale(c.groups[i].second);
      if ((int)i == c.finished) g->SetFinished();
    }
    EXPECT_FLOAT_EQ(CutSceneClip_PlayEffect::GetEffectRunningTime(effect), c.expected) << c.groups.size();
  }
}

TEST_F(MediaClips, StartPlacesTheEffectAtTheOffsetWithTheSceneSpeed) {
  m_Scene.SetCutSceneSpeed(2.0f);
  CutSceneClip_PlayEffect* clip = MakeEffect("0,0,PlayEffect,Fx,0,1,,,,,Timed.xml,,,,1,2,3,");
  clip->Call(nullptr);
  // The effect's start is heard: the host may dispose of every particle effect there.
  const VTestHandle<VisParticleEffect_cl> effect = clip->GetEffect();
  QV_SKIP_IF_GONE(!effect);
  EXPECT_EQ(effect->GetPosition(), hkvVec3(1, 2, 3));
  EXPECT_FLOAT_EQ(clip->GetDuration(), 2.0f);
  EXPECT_FLOAT_EQ(effect->GetSpeed(), 2.0f);
  clip->SetCutSceneSpeed(0.5f);
  QV_SKIP_IF_TAKEN(effect);
  EXPECT_FLOAT_EQ(effect->GetSpeed(), 2.0f);  // the clip reads the scene's speed
  m_Scene.SetCutSceneSpeed(0.5f);  // the clip is in no layer of the scene: it is told itself
  clip->SetCutSceneSpeed(0.5f);
  QV_SKIP_IF_TAKEN(effect);
  EXPECT_FLOAT_EQ(effect->GetSpeed(), 0.5f);
  // Without a name or with a file that does not load nothing starts.
  for (const char* record : {"0,0,PlayEffect,Fx,0,1,,,,,,,,,0,0,0,", "0,0,PlayEffect,Fx,0,1,,,,,Missing.xml,,,,0,0,0,"}) {
    CutSceneClip_PlayEffect* none = MakeEffect(record);
    none->Call(nullptr);
    EXPECT_EQ(none->GetEffect(), nullptr) << record;
  }
}

TEST_F(MediaClips, EffectOnATargetWithoutBoneIsItsChildAndFollowsIt) {
  const VTestHandle<VisBaseEntity_cl> target = MakeSkinnedEntity("Altar", "Rig.model", hkvVec3(100, 0, 0));
  CutSceneClip_PlayEffect* clip = MakeEffect("0,0,PlayEffect,Fx,0,1,,,,,Timed.xml,Altar,,,0,0,5,");
  clip->Call(nullptr);
  // The clip's effect (none once disposed of) is asked for again after each call out: its
  // placing and moves are heard, and the host may dispose of every particle effect there.
  QV_SKIP_IF_GONE(!clip->GetEffect());
  EXPECT_EQ(clip->GetEffect()->GetParent(), target.Get());
  target->SetPosition(hkvVec3(200, 0, 0));
  clip->Update(0.1f);
  QV_SKIP_IF_GONE(!clip->GetEffect());
  EXPECT_EQ(clip->GetEffect()->GetPosition(), hkvVec3(200, 0, 5));
}

TEST_F(MediaClips, EffectFollowsTheTargetsBoneWithItsRotation) {
  const VTestHandle<VisBaseEntity_cl> target = MakeSkinnedEntity("Altar", "Rig.model", hkvVec3(100, 0, 0));
  target->SetOrientation(90, 0, 0);
  CutSceneClip_PlayEffect* clip = MakeEffect("0,0,PlayEffect,Fx,0,1,,,,,Timed.xml,Altar,B2,,0,0,1,");
  clip->Call(nullptr);
  EXPECT_EQ(clip->GetBoneIndex(), 2);
  QV_SKIP_IF_GONE(!clip->GetEffect());  // the host may dispose of the effect as it starts
  EXPECT_EQ(clip->GetEffect()->GetParent(), nullptr);
  clip->Update(0.1f);
  QV_SKIP_IF_GONE(!clip->GetEffect());
  hkvVec3 bone;
  hkvQuat rotation;
  ASSERT_TRUE(target->GetBoneCurrentWorldSpaceTransformation(2, bone, rotation));
  EXPECT_TRUE(clip->GetEffect()->GetPosition().isEqual(bone + hkvVec3(0, 0, 1), 1e-3f));
  EXPECT_TRUE(clip->GetEffect()->GetRotationMatrix().isEqual(rotation.getAsMat3(), 1e-4f));
  // A bone the skeleton lacks leaves the index as it was.
  CutSceneClip_PlayEffect* other = MakeEffect("0,0,PlayEffect,Fx,0,1,,,,,Timed.xml,Altar,Tail,,0,0,1,");
  other->Call(nullptr);
  EXPECT_EQ(other->GetBoneIndex(), -1);
}

// With no entity of the target's name the effect follows the player's bone from the second frame on.
TEST_F(MediaClips, EffectFollowsThePlayersBoneWhenTheTargetIsMissing) {
  VTestHandle<VisBaseEntity_cl> player = MakeSkinnedEntity("Player", "Rig.model", hkvVec3(0, 50, 0));
  CutSceneClip_PlayEffect* clip = MakeEffect("0,0,PlayEffect,Fx,0,1,,,,,Timed.xml,Nobody,,B1,0,0,2,");
  clip->Call(player);
  const VTestHandle<VisParticleEffect_cl> effect = clip->GetEffect();
  EXPECT_EQ(effect->GetPosition(), hkvVec3(0, 0, 2));
  clip->Update(0.1f);
  QV_SKIP_IF_TAKEN(player, effect);
  hkvVec3 bone;
  hkvQuat rotation;
  ASSERT_TRUE(player->GetBoneCurrentWorldSpaceTransformation(1, bone, rotation));
  EXPECT_EQ(clip->GetEffect(), effect);
  EXPECT_TRUE(effect->GetPosition().isEqual(bone + hkvVec3(0, 0, 2), 1e-3f));
  // Once the player has left the game the effect stays where it is.
  player->Remove();
  Frame();
  QV_SKIP_IF_TAKEN(effect);
  const hkvVec3 before = effect->GetPosition();
  clip->Update(0.1f);
  QV_SKIP_IF_TAKEN(effect);
  EXPECT_EQ(effect->GetPosition(), before);
}

TEST_F(MediaClips, EndFinishesARunningEffectAndLeavesOneThatEndedByItself) {
  CutSceneClip_PlayEffect* clip = MakeEffect("0,0,PlayEffect,Fx,0,1,,,,,Timed.xml,,,,0,0,0,");
  clip->Call(nullptr);
  // Held: the test reads the effect after the clip lets go of it. Its start is heard: the host
  // may dispose of every particle effect there.
  VisParticleEffectPtr effect = clip->GetEffect();
  QV_SKIP_IF_GONE(!effect);
  clip->Update(1.0f);
  clip->End(true);
  EXPECT_TRUE(effect->IsDisposed());
  EXPECT_TRUE(effect->GetFinishFlag());
  EXPECT_FALSE(effect->GetHandleWhenVisible());
  EXPECT_TRUE(effect->IsDead());
  EXPECT_EQ(clip->GetEffect(), nullptr);
  clip->End(true);  // twice: nothing more

  clip->Call(nullptr);
  VisParticleEffectPtr second = clip->GetEffect();
  QV_SKIP_IF_GONE(!second);
  clip->Update(2.5f);  // past its running time: ended by itself
  clip->End(true);
  EXPECT_FALSE(second->GetFinishFlag());  // End did not touch it
}

TEST_F(MediaClips, ANeverEndingEffectIsNeitherFollowedNorStopped) {
  MakeSkinnedEntity("Altar", "Rig.model", hkvVec3(100, 0, 0));
  CutSceneClip_PlayEffect* clip = MakeEffect("0,0,PlayEffect,Fx,0,1,,,,,Forever.xml,Altar,B1,,0,0,0,");
  clip->Call(nullptr);
  EXPECT_FLOAT_EQ(clip->GetDuration(), -1.0f);
  QV_SKIP_IF_GONE(!clip->GetEffect());  // the host may dispose of the effect as it starts
  const hkvVec3 start = clip->GetEffect()->GetPosition();
  clip->Update(0.1f);
  QV_SKIP_IF_GONE(!clip->GetEffect());
  EXPECT_EQ(clip->GetEffect()->GetPosition(), start);
  VisParticleEffectPtr effect = clip->GetEffect();
  clip->End(true);
  EXPECT_FALSE(effect->IsDisposed());
  effect->DisposeObject();
}

TEST_F(MediaClips, EffectPreloadLoadsTheFileAndLogs) {
  CutSceneClip_PlayEffect* clip = MakeEffect("0,0,PlayEffect,Fx,0,1,,,,,Timed.xml,,,,0,0,0,");
  clip->PreLoad();
  EXPECT_TRUE(LogContains("CutScene PreLoad Particle File : [Timed.xml]"));
  EXPECT_TRUE(VisParticleGroupManager_cl::GlobalManager().GetResourceByName("Timed.xml"));
}

// A target removed mid-scene: the effect is searched by key every frame and stays put.
TEST_F(MediaClips, TargetRemovedMidSceneLeavesNothingDangling) {
  VTestHandle<VisBaseEntity_cl> target = MakeSkinnedEntity("Altar", "Rig.model", hkvVec3(100, 0, 0));
  m_Scene.SetTime(10.0f);
  m_Scene.CreateGroup();
  m_Scene.CreateClip("CutSceneGroup 0", CutSceneClip::PlayEffect, 0.0f, 5.0f)->ImportString("0,0,PlayEffect,Fx,0,5,,,,,Timed.xml,Altar,B1,,0,0,0,");
  m_Scene.OnEvent(CutScene::CUTSCENE_PLAYING);
  Frame();
  m_Scene.OnUpdate(0.1f);
  QV_SKIP_IF_TAKEN(target);  // a level change of the host's took it at the frame
  target->Remove();
  for (int i = 0; i < 5; ++i) {
    Frame();
    m_Scene.OnUpdate(0.1f);
  }
  m_Scene.OnEvent(CutScene::CUTSCENE_EVENT_STOP);
  EXPECT_EQ(VisParticleGroupManager_cl::GlobalManager().GetEffectCount(), 0);
}

TEST_F(MediaClips, GameSoundEventsAskTheHostWithTheirPosition) {
  SoundRequests hub;
  VisBaseEntity_cl* target = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(10, 20, 30));
  target->SetEntityKey("Bell");
  VisCamera_cl::GetMainCamera()->SetPosition(hkvVec3(-5, 0, 0));
  struct Case {
    const char* record;
    const char* expected;  // null: nothing asked
  } cases[] = {
      {"0,0,Sound,S,0,1,,,,,Door/Open,Bell,1,2,3,", "8: [] Door/Open at 11,22,33 0 (nil)"},
      {"0,0,Sound,S,0,1,,,,,Door/Open,,1,2,3,", "8: [] Door/Open at -4,2,3 0 (nil)"},
      {"0,0,Sound,S,0,1,,,,,Door/Open,Nobody,1,2,3,", "8: [] Door/Open at 1,2,3 0 (nil)"},
      {"0,0,Sound,S,0,1,,,,,Music/Theme,BGM,0,0,0,", nullptr},
      {"0,0,Sound,S,0,1,,,,,,Bell,0,0,0,", nullptr},
  };
  CutScene cs;
  for (const Case& c : cases) {
    hub.m_Lines.clear();
    std::unique_ptr<CutSceneClip> clip(CutSceneClip::CreateClip(CutSceneClip::Sound, &cs));
    clip->ImportString(c.record);
    clip->Call(nullptr);
    if (c.expected)
      EXPECT_EQ(hub.m_Lines, std::vector<std::string>{c.expected}) << c.record;
    else
      EXPECT_TRUE(hub.m_Lines.empty()) << c.record;
  }
}

TEST_F(MediaClips, WaveFilesPlayThroughTheSoundPluginWithoutPosition) {
  Write("Ding.wav", "RIFF");
  SoundRequests hub;
  Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(10, 20, 30))->SetEntityKey("Bell");
  CutScene cs;
  cs.SetCutSceneSpeed(1.5f);
  std::unique_ptr<CutSceneClip_Sound> clip(static_cast<CutSceneClip_Sound*>(CutSceneClip::CreateClip(CutSceneClip::Sound, &cs)));
  clip->ImportString("0,0,Sound,S,0,1,,,,,Ding.wav,Bell,1,2,3,");
  for (bool editor : {false, true}) {
    Vision::Editor.SetInEditor(editor);
    clip->Call(nullptr);
    VFmodSoundObjectPtr sound = clip->GetSoundObject();
    ASSERT_TRUE(sound);
    EXPECT_EQ(std::string(sound->GetFileName()), "Ding.wav");
    EXPECT_EQ(sound->GetResourceFlags(), 1024);
    EXPECT_EQ(sound->GetInstanceFlags(), 20);
    EXPECT_EQ(sound->GetPriority(), 128);
    EXPECT_EQ(sound->GetSetting(), 3);
    EXPECT_FLOAT_EQ(sound->GetFadeMin(), 50.0f);
    EXPECT_FLOAT_EQ(sound->GetFadeMax(), 1000.0f);
    EXPECT_FLOAT_EQ(sound->GetConeInside(), -1.0f);
    EXPECT_FLOAT_EQ(sound->GetConeOutside(), -1.0f);
    EXPECT_FLOAT_EQ(sound->GetVolume(), 1.0f);
    EXPECT_FALSE(sound->IsMuted());
    EXPECT_FLOAT_EQ(sound->GetPitch(), 1.5f);
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_EQ(sound->GetPosition(), hkvVec3());
    // A second pass lets the first sound go before it plays again.
    clip->Call(nullptr);
    EXPECT_TRUE(sound->IsDisposed());
    EXPECT_EQ(VFmodManager::GlobalManager().GetSoundObjectCount(), 1);
    VFmodSoundObjectPtr again = clip->GetSoundObject();
    clip->End(true);
    EXPECT_TRUE(again->IsDisposed());
    EXPECT_EQ(clip->GetSoundObject(), nullptr);
    EXPECT_EQ(VFmodManager::GlobalManager().GetSoundObjectCount(), 0);
  }
  EXPECT_TRUE(hub.m_Lines.empty());
  // A wave file that is not there plays nothing.
  clip->ImportString("0,0,Sound,S,0,1,,,,,Gone.wav,,0,0,0,");
  clip->Call(nullptr);
  EXPECT_EQ(clip->GetSoundObject(), nullptr);
}

// Inside the editor the dialogue projects are searched in order for the event.
TEST_F(MediaClips, InsideTheEditorDialogueEventsPlayWithTheCountryParameter) {
  Vision::Editor.SetInEditor(true);
  std::filesystem::create_directories(File("Sounds"));
  Write("Sounds/DR_Project_Dialog_10021.fev",
        "<soundproject><group name=\"Talk\"><event name=\"Hello\" length=\"2\"><parameter name=\"Country\" min=\"0\" max=\"10\"/></event>"
        "<event name=\"Bye\" length=\"2\"/></group></soundproject>");
  Write("Sounds/DR_Project_Dialog_10031.fev", "<soundproject><group name=\"Talk\"><event name=\"Hello\" length=\"9\"/></group></soundproject>");
  SoundRequests hub;
  VFmodManager& sound = VFmodManager::GlobalManager();
  sound.SetCountryParameterValue(3.0f);
  Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(10, 20, 30))->SetEntityKey("Npc");
  CutScene cs;
  std::unique_ptr<CutSceneClip> clip(CutSceneClip::CreateClip(CutSceneClip::Sound, &cs));
  clip->ImportString("0,0,Sound,S,0,1,,,,,Talk/Hello,Npc,0,0,5,");
  clip->Call(nullptr);
  ASSERT_EQ(sound.GetEventCount(), 1);
  const VFmodEventPtr e = sound.GetEvent(0);  // held: the host may let go of the events at a call out
  EXPECT_EQ(std::string(e->GetProjectName()), "Sounds/DR_Project_Dialog_10021");
  EXPECT_EQ(std::string(e->GetKey()), "Talk/Hello");
  EXPECT_EQ(e->GetPosition(), hkvVec3(10, 20, 35));
  EXPECT_FLOAT_EQ(e->GetParameter("Country")->GetValue(), 3.0f);
  EXPECT_FALSE(e->IsMuted());
  EXPECT_TRUE(e->IsPlaying());
  EXPECT_TRUE(hub.m_Lines.empty());
  // Pause and resume act on the events of the path; the end stops them.
  clip->Paused();
  EXPECT_TRUE(e->IsPaused());
  clip->Resume();
  EXPECT_FALSE(e->IsPaused());
  clip->End(true);
  EXPECT_FALSE(e->IsPlaying());
  // A value outside the parameter's range is reported as the engine's warning.
  sound.SetCountryParameterValue(20.0f);
  clip->Call(nullptr);
  EXPECT_TRUE(WarningContains("pEventObj->GetParameter(Arg1:20.000000) = 37"));
  // An event no project has stays silent.
  clip->ImportString("0,0,Sound,S,0,1,,,,,Talk/Nobody,Npc,0,0,5,");
  const int before = sound.GetEventCount();
  clip->Call(nullptr);
  EXPECT_EQ(sound.GetEventCount(), before);
}

// Stopping an event tells the sound manager's listeners at once, and they may remove,
// stop or start events meanwhile: the end of a sound clip in the editor still stops
// every event of its path (named "Group/Event" or "/Group/Event"), and only those.
TEST_F(MediaClips, InsideTheEditorTheEndStopsEveryEventOfThePathWhateverListenersDo) {
  Vision::Editor.SetInEditor(true);
  std::filesystem::create_directories(File("Sounds"));
  Write("Sounds/DR_Project_Dialog_District.fev",
        "<soundproject><group name=\"Talk\"><event name=\"Hello\" length=\"10\"/><event name=\"Other\" length=\"10\"/></group>"
        "</soundproject>");
  VFmodManager& sound = VFmodManager::GlobalManager();
  enum Act { NOTHING, REMOVE, STOP_ANOTHER, START_NEW, START_OTHER_PATH, START_AGAIN, START_AGAIN_ALWAYS };
  struct Listener : IVisCallbackHandler_cl {
    Act act = NOTHING;
    int count = 0;
    void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
      auto* data = static_cast<VFmodEventCallbackDataObject_cl*>(d);
      VFmodEvent* e = data->m_pEvent;
      if (data->m_iCallbackType != VFmodManager::EVENT_CALLBACK_FINISHED || strcmp(e->GetEventName(), "Talk/Hello") != 0) return;
      VFmodManager& m = VFmodManager::GlobalManager();
      const bool first = count++ == 0;
      switch (act) {
        case NOTHING: break;
        case REMOVE: e->Remove(); break;  // the events after it move up in the list
        case STOP_ANOTHER:
          for (int i = 0; i < m.GetEventCount(); ++i)
            if (m.GetEvent(i) != e && m.GetEvent(i)->IsPlaying() && strcmp(m.GetEvent(i)->GetEventName(), "Talk/Hello") == 0) {
              m.GetEvent(i)->Stop(true);
              break;
            }
          break;
        case START_NEW:
          if (first) m.CreateEvent("Sounds/DR_Project_Dialog_District", "Talk/Hello")->Start();
          break;
        case START_OTHER_PATH:
          if (first) m.CreateEvent("Sounds/DR_Project_Dialog_District", "Talk/Other")->Start();
          break;
        case START_AGAIN:
          if (first) e->Start();
          break;
        case START_AGAIN_ALWAYS: e->Start(); break;
      }
    }
  };
  auto PlayingOf = [&](const char* name) {
    int n = 0;
    for (int i = 0; i < sound.GetEventCount(); ++i) n += sound.GetEvent(i)->IsPlaying() && strcmp(sound.GetEvent(i)->GetEventName(), name) == 0;
    return n;
  };
  for (const char* path : {"Talk/Hello", "/Talk/Hello"}) {
    for (Act act : {NOTHING, REMOVE, STOP_ANOTHER, START_NEW, START_OTHER_PATH, START_AGAIN, START_AGAIN_ALWAYS}) {
      Listener listener;
      listener.act = act;
      for (int i = 0; i < 3; ++i) sound.CreateEvent("Sounds/DR_Project_Dialog_District", "Talk/Hello")->Start();
      sound.CreateEvent("Sounds/DR_Project_Dialog_District", "Talk/Other")->Start();
      sound.OnEventCallback.RegisterCallback(&listener);
      CutScene cs;
      std::unique_ptr<CutSceneClip_Sound> clip(static_cast<CutSceneClip_Sound*>(CutSceneClip::CreateClip(CutSceneClip::Sound, &cs)));
      clip->SetPath(path);
      Vision::Error.ClearRecords();
      clip->End(true);
      sound.OnEventCallback.DeregisterCallback(&listener);
      if (act == START_AGAIN_ALWAYS) {
        // A listener that starts each event again as it stops: the end gives up after a
        // few rounds and says so.
        EXPECT_TRUE(LogContains("CutScene Sound End : events of [")) << path;
      } else {
        EXPECT_EQ(PlayingOf("Talk/Hello"), 0) << path << " " << act;
        EXPECT_FALSE(LogContains("CutScene Sound End : events of [")) << path << " " << act;
      }
      EXPECT_EQ(PlayingOf("Talk/Other"), act == START_OTHER_PATH ? 2 : 1) << path << " " << act;
      for (int i = 0; i < sound.GetEventCount(); ++i) sound.GetEvent(i)->Stop(true);
      while (sound.GetEventCount()) sound.GetEvent(0)->Remove();
    }
  }
}

TEST_F(MediaClips, InTheGamePauseAndResumeLeaveSoundEventsAlone) {
  std::filesystem::create_directories(File("Sounds"));
  Write("Sounds/Talk.fev", "<soundproject><group name=\"Talk\"><event name=\"Hello\" length=\"2\"/></group></soundproject>");
  const VFmodEventPtr e = VFmodManager::GlobalManager().CreateEvent("Sounds/Talk", "Talk/Hello");  // held across the calls out
  ASSERT_NE(e, nullptr);
  e->Start();
  CutScene cs;
  std::unique_ptr<CutSceneClip> clip(CutSceneClip::CreateClip(CutSceneClip::Sound, &cs));
  clip->ImportString("0,0,Sound,S,0,1,,,,,Talk/Hello,,0,0,0,");
  clip->Paused();
  EXPECT_FALSE(e->IsPaused());
  clip->End(false);
  EXPECT_TRUE(e->IsPlaying());
}

TEST_F(MediaClips, SoundPreloadAsksTheHostAndCloneLeavesThePathEmpty) {
  SoundRequests hub;
  CutScene cs;
  std::unique_ptr<CutSceneClip> clip(CutSceneClip::CreateClip(CutSceneClip::Sound, &cs));
  clip->ImportString("0,0,Sound,S,0,1,,,,,Voice/Intro,Npc,1,2,3,");
  clip->PreLoad();
  EXPECT_EQ(hub.m_Lines, std::vector<std::string>{"25: Voice/Intro"});
  EXPECT_TRUE(LogContains("CutScene PreLoad FmodEvent File : [Voice/Intro]"));
  clip->SetLayer(2);
  clip->SetId(5);
  std::unique_ptr<CutSceneClip_Sound> clone(static_cast<CutSceneClip_Sound*>(clip->Clone()));
  EXPECT_STREQ(clone->GetPath(), "");  // the copy is given its own sound
  EXPECT_STREQ(static_cast<CutSceneClip_Sound*>(clip.get())->GetPath(), "Voice/Intro");
  EXPECT_STREQ(clone->GetTargetName(), "Npc");
  EXPECT_EQ(clone->GetOffset(), hkvVec3(1, 2, 3));
  EXPECT_EQ(clone->GetLayer(), 2);
  EXPECT_EQ(clone->GetId(), 5);
  EXPECT_EQ(clone->GetStartTime(), clip->GetStartTime());
  EXPECT_EQ(clone->GetEndTime(), clip->GetEndTime());
  // It plays nothing until it is given one.
  clone->Call(nullptr);
  EXPECT_EQ(hub.m_Lines.size(), 1u);
}

// The scene raises member 8 when the play head reaches the clip, member 25 at the preload.
TEST_F(MediaClips, ACutSceneRaisesTheSoundMembersOnItsTimeline) {
  SoundRequests hub;
  CutScene cs;
  cs.SetTime(1.0f);
  cs.CreateGroup();
  cs.CreateClip("CutSceneGroup 0", CutSceneClip::Sound, 0.35f, 0.5f)->ImportString("0,0,Sound,S,0.35,0.5,,,,,Door/Open,,0,0,0,");
  cs.PreLoad(nullptr);
  EXPECT_EQ(hub.m_Lines, std::vector<std::string>{"25: Door/Open"});
  hub.m_Lines.clear();
  cs.OnEvent(CutScene::CUTSCENE_PLAYING);
  for (int i = 0; i < 3; ++i) {
    Frame();
    cs.OnUpdate(0.1f);
    EXPECT_TRUE(hub.m_Lines.empty()) << i;
  }
  Frame();
  cs.OnUpdate(0.1f);
  EXPECT_EQ(hub.m_Lines.size(), 1u);
}

// The lookup a clip makes every frame answers what the game's search answers, through
// keys set, changed and removed, without walking the entities while nothing changed.
TEST_F(MediaClips, EntityLookupAnswersAsTheGamesSearch) {
  CutSceneEntityLookup lookup;
  auto same = [&](const char* key) { return lookup.Find(key) == Vision::Game.SearchEntity(key); };
  EXPECT_EQ(lookup.Find("Bell"), nullptr);
  VisBaseEntity_cl* a = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  EXPECT_TRUE(same("Bell"));
  a->SetEntityKey("bell");  // a key set after the creation
  EXPECT_EQ(lookup.Find("Bell"), a);
  VisBaseEntity_cl* b = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), nullptr, nullptr);
  b->SetEntityKey("Bell");
  EXPECT_EQ(lookup.Find("Bell"), a);  // the first in the game's order
  a->SetEntityKey("Gong");
  EXPECT_EQ(lookup.Find("Bell"), b);
  EXPECT_EQ(lookup.Find("Gong"), a);
  VisVariableList_cl::SetObjectVariable(b, "ObjectKey", "Chime");  // the editor's way
  EXPECT_TRUE(same("Bell"));
  EXPECT_EQ(lookup.Find("Chime"), b);
  b->Remove();
  EXPECT_EQ(lookup.Find("Chime"), nullptr);
  Frame();
  EXPECT_TRUE(same("Chime"));
  EXPECT_EQ(lookup.Find(""), nullptr);
  EXPECT_EQ(lookup.Find(nullptr), nullptr);
}

namespace {
// A host's character whose bone answers ask for every entity to be disposed of once known.
class AskingPlayer : public CMover {
 public:
  bool GetBoneWorldSpaceTransformation2(const VString& bone, hkvVec3& position, hkvQuat& rotation, bool b) override {
    const bool found = CMover::GetBoneWorldSpaceTransformation2(bone, position, rotation, b);
    if (m_bAsk) {
      m_bAsk = false;
      Vision::Game.DisposeAllEntities();
    }
    return found;
  }
  bool m_bAsk = false;
  V_DECLARE_DYNCREATE(AskingPlayer)
};
}  // namespace

V_IMPLEMENT_DYNCREATE(AskingPlayer, CMover, &Vision::GetEngineModule())

// The cut scene's frame, run by the host between frames, reaches the clips, and a clip that
// follows the player's bone asks the player's override: a call out. A level change asked for
// there waits until the cut scene's frame is over.
TEST_F(MediaClips, TheCutScenesFrameIsACallOut) {
  VTestHandle<AskingPlayer> player = static_cast<AskingPlayer*>(Vision::Game.CreateEntity("AskingPlayer", hkvVec3(0, 50, 0)));
  m_Scene.SetTime(10.0f);
  m_Scene.CreateGroup();
  CutSceneClip* clip = m_Scene.CreateClip("CutSceneGroup 0", CutSceneClip::PlayEffect, 0.0f, 5.0f);
  ASSERT_NE(clip, nullptr);
  clip->ImportString("0,0,PlayEffect,Fx,0,5,,,,,Timed.xml,Nobody,,B1,0,0,2,");
  m_Scene.SetPlayer(player);
  m_Scene.SetCurrentPlayEvent(CutScene::CUTSCENE_PLAYING);
  Frame();
  m_Scene.OnUpdate(0.1f);  // the clip starts
  Frame();
  QV_SKIP_IF_TAKEN(player);
  player->m_bAsk = true;
  m_Scene.OnUpdate(0.1f);  // the clip follows the player's bone
  EXPECT_FALSE(player->m_bAsk);
  EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 1);
  EXPECT_TRUE(Vision::Game.IsEntityInGame(player.Get()));
  Vision::FrameDriver.RunPendingLevelChanges();
  EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
  m_Scene.Release();
}

// A playing wave clip's sound object carries a host's component that throws as it is taken
// off; the clip is deleted (as its group deletes its clips). The exception cannot go on
// from the clip's destructor: it is reported as a warning, and the sound object leaves the
// sound manager and the world all the same.
TEST_F(MediaClips, ADeletedWaveClipWhoseSoundsComponentThrowsLeavesNothingBehind) {
  Write("Ding.wav", "RIFF");
  CutScene cs;
  // The clip and the component are held until their owners have them (the host's exception
  // may end the test at any call out).
  std::unique_ptr<CutSceneClip_Sound> clip(static_cast<CutSceneClip_Sound*>(CutSceneClip::CreateClip(CutSceneClip::Sound, &cs)));
  clip->ImportString("0,0,Sound,S,0,1,,,,,Ding.wav,,0,0,0,");
  clip->Call(nullptr);
  const VFmodSoundObjectPtr sound = clip->GetSoundObject();
  ASSERT_TRUE(sound);
  {
    const VSmartPtr<ActOnLeaving> leaving = new ActOnLeaving([] { throw std::runtime_error("component failed"); });
    ASSERT_TRUE(sound->AddComponent(leaving));
  }
  const VWeakRef<VFmodSoundObject> watch = sound.GetPtr();
  Vision::Error.ClearRecords();
  EXPECT_NO_THROW(clip.reset());
  ASSERT_EQ(Vision::Error.GetWarnings().size(), 1u);
  EXPECT_NE(Vision::Error.GetWarnings()[0].find("component failed"), std::string::npos);
  EXPECT_TRUE(sound->IsDisposed());
  EXPECT_EQ(sound->GetComponentCount(), 0);
  EXPECT_EQ(watch.Get(), nullptr);
  EXPECT_EQ(VFmodManager::GlobalManager().GetSoundObjectCount(), 0);
  EXPECT_EQ(sound->GetRefCount(), 1);  // the test's alone
}
