// The sound plug-in's manager: event projects from their stand-in files, events
// that play for their length in frame time, names by GUID, the record of starts.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "Base/VOnExit.h"
#include "Sound/VFmodManager.h"
#include "Vision/IVObjectComponent.h"
#include "Support/ActOnLeaving.h"
#include "Support/CallbackRegistration.h"
#include "Support/TempDir.h"
#include "Vision/Vision.h"

namespace {
const char* kProject = R"(<soundproject>
  <group name="Player">
    <event name="Swing" guid="{0a1b2c3d-0001-00ff-0304-05060708090a}" length="0.25"/>
    <event name="Step" length="0.1"/>
  </group>
  <group name="Monster">
    <event name="Roar" guid="{ffffffff-ffff-ffff-ffff-ffffffffffff}" length="1.0"/>
  </group>
</soundproject>)";

class SoundManager : public ::testing::Test {
 protected:
  void SetUp() override {
    VFileAccessManager::GetInstance().AddDataRoot(m_Dir.Path().c_str(), true);
    ASSERT_TRUE(Vision::Init());
    Put("Sounds/DR_Project.fev", kProject);
    Vision::Error.ClearRecords();
  }
  void TearDown() override {
    Vision::DeInit();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
  void Put(const std::string& rel, const std::string& text) {
    ASSERT_TRUE(VFileAccessManager::GetInstance().WriteAll(rel.c_str(), text.data(), text.size()));
  }
  static VFmodManager& Sound() { return VFmodManager::GlobalManager(); }
  int WarningsAbout(const std::string& text) const {
    int n = 0;
    for (const std::string& w : Vision::Error.GetWarnings()) n += w.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  TempDir m_Dir;
};
}  // namespace

TEST_F(SoundManager, ProjectsAreFoundByAnyFormOfTheirName) {
  VFmodEventProject* p = Sound().LoadEventProject("Sounds/DR_Project");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Sound().LoadEventProject("sounds\\dr_project.FEV"), p);
  EXPECT_EQ(Sound().GetProjectCount(), 1);
  ASSERT_EQ(p->GetEventCount(), 3);
  EXPECT_STREQ(p->GetEvent(0)->m_sFullName, "Player/Swing");
  EXPECT_FLOAT_EQ(p->GetEvent(0)->m_fLength, 0.25f);
  EXPECT_FALSE(p->GetEvent(1)->m_bHasGuid);
  EXPECT_EQ(p->FindEvent("monster/ROAR"), p->GetEvent(2));
  EXPECT_EQ(p->FindEvent("Player"), nullptr);
  EXPECT_EQ(p->FindEvent("Swing"), nullptr);
}

TEST_F(SoundManager, AnEventPlaysForItsLengthInFrameTime) {
  VFmodEventPtr e = Sound().CreateEvent("Sounds/DR_Project", "Player/Swing", 4);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetCreationFlags(), 4);
  EXPECT_FALSE(e->IsPlaying());
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  e->SetName("swing of the player");
  e->Start();
  EXPECT_TRUE(e->IsPlaying());
  EXPECT_FLOAT_EQ(e->GetStartTime(), 0.1f);
  ASSERT_TRUE(Vision::RunFrame(0.2f));
  EXPECT_TRUE(e->IsPlaying());  // 0.2 of 0.25 s
  ASSERT_TRUE(Vision::RunFrame(0.05f));
  EXPECT_FALSE(e->IsPlaying());  // its length is over
  // Started again, it plays from its start; stopped, it ends at once.
  e->Start();
  EXPECT_TRUE(e->IsPlaying());
  e->Stop();
  EXPECT_FALSE(e->IsPlaying());
  ASSERT_EQ(Sound().GetStartedEventCount(), 2);
  const VFmodStartedEvent_t& first = Sound().GetStartedEvent(0);
  EXPECT_FLOAT_EQ(first.m_fTime, 0.1f);
  EXPECT_STREQ(first.m_sProject, "Sounds/DR_Project");
  EXPECT_STREQ(first.m_sEvent, "Player/Swing");
  EXPECT_STREQ(first.m_sName, "swing of the player");
  EXPECT_FLOAT_EQ(first.m_fLength, 0.25f);
}

// The record of starts keeps the latest ones, oldest first, overwriting the oldest in
// place once full.
TEST_F(SoundManager, TheRecordOfStartsIsARing) {
  VFmodEventPtr e = Sound().CreateEvent("Sounds/DR_Project", "Player/Step");
  ASSERT_NE(e, nullptr);
  const int over = 10;
  const int n = VFmodManager::MAX_STARTED_RECORDS + over;
  for (int i = 0; i < n; ++i) {
    e->SetName(("start " + std::to_string(i)).c_str());
    e->Start();
  }
  ASSERT_EQ(Sound().GetStartedEventCount(), (int)VFmodManager::MAX_STARTED_RECORDS);
  EXPECT_STREQ(Sound().GetStartedEvent(0).m_sName, ("start " + std::to_string(over)).c_str());
  EXPECT_STREQ(Sound().GetStartedEvent(VFmodManager::MAX_STARTED_RECORDS - 1).m_sName, ("start " + std::to_string(n - 1)).c_str());
  const std::vector<VFmodStartedEvent_t> all = Sound().GetStartedEvents();
  ASSERT_EQ(all.size(), (size_t)VFmodManager::MAX_STARTED_RECORDS);
  for (size_t i = 0; i < all.size(); ++i) ASSERT_STREQ(all[i].m_sName, ("start " + std::to_string(over + (int)i)).c_str());
  Sound().ClearStartedEvents();
  EXPECT_EQ(Sound().GetStartedEventCount(), 0);
  e->SetName("again");
  e->Start();
  ASSERT_EQ(Sound().GetStartedEventCount(), 1);
  EXPECT_STREQ(Sound().GetStartedEvent(0).m_sName, "again");
}

// The program volume and the mute state the game gives an event.
TEST_F(SoundManager, ProgramVolumeAndMute) {
  VFmodEventPtr e = Sound().CreateEvent("Sounds/DR_Project", "Player/Swing");
  ASSERT_NE(e, nullptr);
  EXPECT_FLOAT_EQ(e->GetProgramVolume(), 1.0f);
  EXPECT_FALSE(e->IsMuted());
  e->SetProgramVolume(0.3f);
  EXPECT_FLOAT_EQ(e->GetProgramVolume(), 0.3f);
  for (float bad : {NAN, INFINITY, -INFINITY}) {
    e->SetProgramVolume(bad);
    EXPECT_FLOAT_EQ(e->GetProgramVolume(), 0.3f);
  }
  e->SetMuted(true);
  EXPECT_TRUE(e->IsMuted());
  e->Start();
  EXPECT_TRUE(e->IsPlaying());  // a muted event plays on silently
  e->SetMuted(false);
  EXPECT_FALSE(e->IsMuted());
}

// Lengths and positions beyond an int of milliseconds report the largest int.
TEST_F(SoundManager, InformationBeyondAnIntOfMilliseconds) {
  Put("Sounds/Long.fev",
      "<soundproject><group name=\"G\"><event name=\"Long\" length=\"3000000\"/><event name=\"Short\" length=\"0.25\"/>"
      "<event name=\"Loop\" loop=\"true\"/></group></soundproject>");
  VFmodEventPtr longest = Sound().CreateEvent("Sounds/Long", "G/Long");
  VFmodEventPtr looping = Sound().CreateEvent("Sounds/Long", "G/Loop");
  ASSERT_NE(longest, nullptr);
  ASSERT_NE(looping, nullptr);
  longest->Start();
  looping->Start();
  int length = 0, position = -1;
  ASSERT_TRUE(longest->GetInfo(length, position));
  EXPECT_EQ(length, INT_MAX);
  EXPECT_EQ(position, 0);
  Vision::GetTimer()->SetTime(Vision::GetTimer()->GetTimeD() + 2500000.0);  // 2.5e9 ms played
  ASSERT_TRUE(looping->GetInfo(length, position));
  EXPECT_EQ(length, -1);
  EXPECT_EQ(position, INT_MAX);
  struct Case {
    float seconds;
    bool round;
    int ms;
  } cases[] = {{0.25f, true, 250}, {0.0004f, true, 0}, {0.0006f, true, 1}, {1.9999f, false, 1999}, {2147484.0f, false, INT_MAX},
               {1e30f, true, INT_MAX}, {INFINITY, false, INT_MAX}, {-1e30f, false, INT_MIN}, {NAN, true, 0}};
  for (const Case& k : cases) EXPECT_EQ(VFmodEvent::ToMilliseconds(k.seconds, k.round), k.ms) << k.seconds;
}

TEST_F(SoundManager, EndedEventsGoWhenNobodyHoldsThem) {
  VFmodEvent* fire = Sound().CreateEvent("Sounds/DR_Project", "Player/Step");
  VFmodEventPtr held = Sound().CreateEvent("Sounds/DR_Project", "Player/Step");
  VFmodEvent* waiting = Sound().CreateEvent("Sounds/DR_Project", "Player/Step");
  fire->Start();
  held->Start();
  EXPECT_EQ(Sound().GetPlayingEventCount(), 2);
  ASSERT_TRUE(Vision::RunFrame(0.5f));
  EXPECT_EQ(Sound().GetPlayingEventCount(), 0);
  ASSERT_NE(Sound().CreateEvent("Sounds/DR_Project", "Player/Swing"), nullptr);
  // The ended one nobody holds went; the held one and the one never started stay.
  ASSERT_EQ(Sound().GetEventCount(), 3);
  EXPECT_EQ(Sound().GetEvent(0), held.GetPtr());
  EXPECT_EQ(Sound().GetEvent(1), waiting);
  waiting->Remove();
  EXPECT_EQ(Sound().GetEventCount(), 2);
}

TEST_F(SoundManager, MissingProjectsAndEventsMakeNoEvent) {
  EXPECT_EQ(Sound().CreateEvent("Sounds/DR_Project", "Player/Nothing"), nullptr);
  EXPECT_EQ(Sound().CreateEvent("Sounds/Missing", "Player/Swing"), nullptr);
  EXPECT_EQ(Sound().CreateEvent("Sounds/Missing.fev", "Player/Swing"), nullptr);
  EXPECT_EQ(Sound().CreateEvent(nullptr, "Player/Swing"), nullptr);
  EXPECT_EQ(Sound().CreateEvent("Sounds/DR_Project", nullptr), nullptr);
  EXPECT_EQ(WarningsAbout("Sounds/Missing.fev"), 1);  // once, not at every try
  EXPECT_EQ(Sound().GetEventCount(), 0);
}

TEST_F(SoundManager, EventNamesByGuid) {
  ASSERT_NE(Sound().LoadEventProject("Sounds/DR_Project"), nullptr);
  FMOD_GUID g;
  ASSERT_TRUE(VFmodManager::ParseGUIDText("{0A1B2C3D-0001-00FF-0304-05060708090A}", g));
  EXPECT_EQ(g.Data1, 0x0a1b2c3du);
  EXPECT_EQ(g.Data2, 0x0001u);
  EXPECT_EQ(g.Data3, 0x00ffu);
  EXPECT_EQ(g.Data4[0], 0x03u);
  EXPECT_EQ(g.Data4[7], 0x0au);
  VString group, event;
  ASSERT_TRUE(Sound().GetEventByGUID(g, group, event));
  EXPECT_STREQ(group, "Player");
  EXPECT_STREQ(event, "Swing");
  g.Data4[7] = 0x0b;
  EXPECT_FALSE(Sound().GetEventByGUID(g, group, event));
  for (const char* bad : {"", "0", "{0a1b2c3d-0001-00ff-0304-05060708090}", "{0a1b2c3d-0001-00ff-0304-05060708090g}",
                          "0a1b2c3d-0001-00ff-0304-05060708090a", "{0a1b2c3d00001-00ff-0304-05060708090a}",
                          "{0a1b2c3d-0001-00ff-0304-05060708090a}x"})
    EXPECT_FALSE(VFmodManager::ParseGUIDText(bad, g)) << bad;
}

TEST_F(SoundManager, MalformedProjectsAreRefusedWhole) {
  const char* bad[] = {
      "<other/>",
      "<soundproject><group><event name=\"A\"/></group></soundproject>",
      "<soundproject><group name=\"G\"><event/></group></soundproject>",
      "<soundproject><group name=\"G/H\"><event name=\"A\"/></group></soundproject>",
      "<soundproject><group name=\"G\"><event name=\"A\" length=\"-1\"/></group></soundproject>",
      "<soundproject><group name=\"G\"><event name=\"A\" length=\"nan\"/></group></soundproject>",
      "<soundproject><group name=\"G\"><event name=\"A\" length=\"2 s\"/></group></soundproject>",
      "<soundproject><group name=\"G\"><event name=\"A\" guid=\"{1}\"/></group></soundproject>",
      "<soundproject><group name=\"G\"><event name=\"A\"",
      "",
  };
  int n = 0;
  for (const char* text : bad) {
    const std::string name = "Sounds/Bad" + std::to_string(n++);
    Put(name + ".fev", text);
    EXPECT_EQ(Sound().LoadEventProject(name.c_str()), nullptr) << text;
    EXPECT_EQ(WarningsAbout(name + ".fev"), 1) << text;
  }
}

TEST_F(SoundManager, DeepNestingIsRefusedAndHugeCountsAreRead) {
  std::string deep = "<soundproject><group name=\"G\"><event name=\"A\" length=\"1\"/>";
  for (int i = 0; i < 2000; ++i) deep += "<x>";
  for (int i = 0; i < 2000; ++i) deep += "</x>";
  deep += "</group></soundproject>";
  Put("Sounds/Deep.fev", deep);
  // Nesting beyond the XML readers' limit refuses the project and nothing else.
  EXPECT_EQ(Sound().LoadEventProject("Sounds/Deep"), nullptr);
  EXPECT_NE(Sound().LoadEventProject("Sounds/DR_Project"), nullptr);
  std::string many = "<soundproject><group name=\"G\">";
  for (int i = 0; i < 20000; ++i) many += "<event name=\"E" + std::to_string(i) + "\" length=\"0.5\"/>";
  many += "</group></soundproject>";
  Put("Sounds/Many.fev", many);
  VFmodEventProject* q = Sound().LoadEventProject("Sounds/Many");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->GetEventCount(), 20000);
  EXPECT_NE(q->FindEvent("G/E19999"), nullptr);
}

TEST_F(SoundManager, TheEngineShutDownLetsGoOfEverything) {
  VFmodEventPtr e = Sound().CreateEvent("Sounds/DR_Project", "Player/Swing");
  e->Start();
  Vision::DeInit();
  EXPECT_EQ(Sound().GetEventCount(), 0);
  EXPECT_EQ(Sound().GetProjectCount(), 0);
  EXPECT_TRUE(Sound().GetStartedEvents().empty());
  EXPECT_STREQ(e->GetEventName(), "Player/Swing");  // a holder keeps its event and project
  ASSERT_TRUE(Vision::Init());
}

// Wave-file sound instances: made for files the file layer has, keeping their settings,
// playing until they are stopped or disposed, let go at the engine's stop.
TEST_F(SoundManager, WaveFileSoundInstances) {
  Put("Sounds/Ding.wav", "RIFF");
  EXPECT_EQ(Sound().CreateSoundInstance("Sounds/Gone.wav", 1024, 20, 128), nullptr);
  EXPECT_EQ(Sound().CreateSoundInstance("", 1024, 20, 128), nullptr);
  VFmodSoundObjectPtr s = Sound().CreateSoundInstance("sounds\\DING.wav", 1024, 20, 128);
  ASSERT_TRUE(s);
  EXPECT_EQ(Sound().GetSoundObjectCount(), 1);
  EXPECT_EQ(s->GetResourceFlags(), 1024);
  EXPECT_EQ(s->GetInstanceFlags(), 20);
  EXPECT_EQ(s->GetPriority(), 128);
  EXPECT_FALSE(s->IsPlaying());
  s->SetSetting(3);
  s->Set3DFadeDistance(50.0f, 1000.0f);
  s->SetConeAngles(-1.0f, -1.0f);
  s->SetVolume(0.5f);
  s->SetMuted(true);
  s->SetPitch(2.0f);
  s->Play(0.25f, false);
  EXPECT_TRUE(s->IsPlaying());
  EXPECT_EQ(s->GetPlayCount(), 1);
  EXPECT_FLOAT_EQ(s->GetStartTime(), 0.25f);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(Vision::RunFrame(0.1f));
  EXPECT_TRUE(s->IsPlaying());  // no length is read: it plays until stopped
  s->Stop();
  EXPECT_FALSE(s->IsPlaying());
  s->DisposeObject();
  EXPECT_TRUE(s->IsDisposed());
  EXPECT_EQ(Sound().GetSoundObjectCount(), 0);
  s->Play();
  EXPECT_FALSE(s->IsPlaying());
  VFmodSoundObjectPtr left = Sound().CreateSoundInstance("Sounds/Ding.wav", 0, 0, 0);
  left->Play();
  Vision::DeInit();
  EXPECT_TRUE(left->IsDisposed());
  ASSERT_TRUE(Vision::Init());
}

// Event parameters by name, with their range; the pause holds the played time.
TEST_F(SoundManager, EventParametersPauseKeyAndStop) {
  Put("Sounds/Talk.fev",
      "<soundproject><group name=\"Talk\"><event name=\"Hello\" length=\"1\"><parameter name=\"Country\" min=\"0\" max=\"10\"/>"
      "<parameter name=\"Mood\"/></event></group></soundproject>");
  VFmodEventPtr e = Sound().CreateEvent("Sounds/Talk", "Talk/Hello");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->GetParameterCount(), 2);
  VFmodEventParameter* country = e->GetParameter("Country");
  ASSERT_TRUE(country);
  EXPECT_EQ(e->GetParameter("country"), nullptr);  // names are exact
  EXPECT_EQ(country->SetValue(4.0f), 0);
  EXPECT_FLOAT_EQ(country->GetValue(), 4.0f);
  EXPECT_EQ(country->SetValue(11.0f), 37);
  EXPECT_EQ(country->SetValue(NAN), 37);
  EXPECT_FLOAT_EQ(country->GetValue(), 4.0f);
  EXPECT_EQ(e->GetParameter("Mood")->SetValue(2.0f), 37);  // default range 0 to 1
  e->SetKey("Talk/Hello");
  EXPECT_STREQ(e->GetKey(), "Talk/Hello");
  e->Start(false);
  ASSERT_TRUE(Vision::RunFrame(0.5f));
  e->SetPaused(true);
  ASSERT_TRUE(Vision::RunFrame(2.0f));
  EXPECT_TRUE(e->IsPlaying());  // paused: still 0.5 of 1 s played
  EXPECT_FLOAT_EQ(e->GetPlayedTime(), 0.5f);
  e->SetPaused(false);
  ASSERT_TRUE(Vision::RunFrame(0.4f));
  EXPECT_TRUE(e->IsPlaying());
  ASSERT_TRUE(Vision::RunFrame(0.2f));
  EXPECT_FALSE(e->IsPlaying());
  e->Start(true);
  e->Stop(false);
  EXPECT_FALSE(e->IsPlaying());
  Sound().SetCountryParameterValue(3.0f);
  EXPECT_FLOAT_EQ(Sound().GetCountryParameterValue(), 3.0f);
}

TEST_F(SoundManager, BadParametersRefuseTheProject) {
  std::string many = "<soundproject><group name=\"G\"><event name=\"E\">";
  for (int i = 0; i < 33; ++i) many += "<parameter name=\"P" + std::to_string(i) + "\"/>";
  many += "</event></group></soundproject>";
  const std::string bad[] = {
      "<soundproject><group name=\"G\"><event name=\"E\"><parameter/></event></group></soundproject>",
      "<soundproject><group name=\"G\"><event name=\"E\"><parameter name=\"P\" min=\"2\" max=\"1\"/></event></group></soundproject>",
      "<soundproject><group name=\"G\"><event name=\"E\"><parameter name=\"P\" max=\"nan\"/></event></group></soundproject>",
      many};
  int i = 0;
  for (const std::string& text : bad) {
    const std::string name = "Sounds/Bad" + std::to_string(i++);
    Put(name + ".fev", text);
    EXPECT_EQ(Sound().LoadEventProject(name.c_str()), nullptr) << text.substr(0, 120);
  }
}

TEST_F(SoundManager, SoundSettingsThatAreNotNumbersAreRefused) {
  Put("Sounds/Ding.wav", "RIFF");
  VFmodSoundObjectPtr s = Sound().CreateSoundInstance("Sounds/Ding.wav", 0, 0, 0);
  s->SetVolume(0.5f);
  s->SetVolume(NAN);
  s->SetPitch(INFINITY);
  s->Set3DFadeDistance(NAN, 10.0f);
  s->SetConeAngles(1.0f, -INFINITY);
  EXPECT_FLOAT_EQ(s->GetVolume(), 0.5f);
  EXPECT_FLOAT_EQ(s->GetPitch(), 1.0f);
  EXPECT_FLOAT_EQ(s->GetFadeMin(), 1.0f);
  EXPECT_FLOAT_EQ(s->GetConeOutside(), -1.0f);
}

// The start of an event tells its handlers in turn (the end of the play it cuts short,
// then the start and the sound's length); a handler may stop the event or start it anew
// meanwhile. The notices of a start that no longer stands are not given: a stopped event
// is not announced as starting, and a start made anew is announced once, by itself.
TEST_F(SoundManager, AStartStopsTellingOnceAHandlerStoppedOrRestartedTheEvent) {
  enum { START = VFmodManager::EVENT_CALLBACK_SOUNDDEF_START, INFO = VFmodManager::EVENT_CALLBACK_SOUNDDEF_INFO,
         FINISHED = VFmodManager::EVENT_CALLBACK_FINISHED };
  struct Handler : IVisCallbackHandler_cl {
    int actOn = 0;
    std::function<void(VFmodEvent*)> action;
    std::vector<int> heard;
    void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
      auto* e = static_cast<VFmodEventCallbackDataObject_cl*>(d);
      heard.push_back(e->m_iCallbackType);
      if (e->m_iCallbackType != actOn) return;
      if (auto once = std::move(action)) once(e->m_pEvent);
    }
  };
  struct Case {
    const char* name;
    bool playing;  // started while it plays: the end of that play is told first
    int actOn;
    bool stop;  // else: started anew
    std::vector<int> heard;
  } cases[] = {
      {"the restart's end stops it", true, FINISHED, true, {FINISHED, FINISHED}},
      {"the restart's end starts it anew", true, FINISHED, false, {FINISHED, FINISHED, START, INFO}},
      {"the start stops it", false, START, true, {START, FINISHED}},
      {"the start starts it anew", false, START, false, {START, FINISHED, START, INFO}},
  };
  for (const Case& c : cases) {
    VFmodEventPtr e = Sound().CreateEvent("Sounds/DR_Project", "Player/Swing");
    ASSERT_NE(e, nullptr) << c.name;
    if (c.playing) e->Start();
    Handler h;
    h.actOn = c.actOn;
    const bool stop = c.stop;
    h.action = [stop](VFmodEvent* ev) { stop ? ev->Stop() : ev->Start(); };
    {
      const CallbackRegistration heard(Sound().OnEventCallback, &h);
      e->Start();
    }
    EXPECT_EQ(h.heard, c.heard) << c.name;
    EXPECT_EQ(e->IsPlaying(), !c.stop) << c.name;
    e->Stop();
  }
}

// Events A, B, C end in one frame, and each tells so in the frame's update, in the order
// they were made. A handler of one's end removes an event from the manager (its own, an
// earlier or a later one): the update goes on after the event it stood at, so every event
// still kept at its turn tells its end in that frame, and one removed before its turn
// tells nothing.
TEST_F(SoundManager, AnUpdateWhoseHandlerRemovesEventsTellsEveryEndThatIsDue) {
  enum { FINISHED = VFmodManager::EVENT_CALLBACK_FINISHED };
  struct Handler : IVisCallbackHandler_cl {
    std::string actAt;
    std::function<void()> action;
    std::vector<std::string> heard;
    void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
      auto* e = static_cast<VFmodEventCallbackDataObject_cl*>(d);
      if (e->m_iCallbackType != FINISHED) return;
      heard.push_back(e->m_pEvent->GetName());
      if (actAt == e->m_pEvent->GetName())
        if (auto once = std::move(action)) once();
    }
  };
  struct Case {
    const char* name;
    const char* actAt;
    int removed;  // index of the event removed there
    std::vector<std::string> heard;
  } cases[] = {
      {"A's end removes A", "A", 0, {"A", "B", "C"}},
      {"B's end removes A", "B", 0, {"A", "B", "C"}},
      {"A's end removes B", "A", 1, {"A", "C"}},
  };
  for (const Case& c : cases) {
    VFmodEvent* events[3];
    for (int i = 0; i < 3; ++i) {
      events[i] = Sound().CreateEvent("Sounds/DR_Project", "Player/Step");
      ASSERT_NE(events[i], nullptr) << c.name;
      events[i]->SetName(std::string(1, (char)('A' + i)).c_str());
      events[i]->Start();
    }
    Handler h;
    h.actAt = c.actAt;
    VFmodEvent* removed = events[c.removed];
    h.action = [removed] { removed->Remove(); };
    {
      const CallbackRegistration heard(Sound().OnEventCallback, &h);
      ASSERT_TRUE(Vision::RunFrame(0.5f)) << c.name;  // longer than each event
    }
    EXPECT_EQ(h.heard, c.heard) << c.name;
    EXPECT_EQ(Sound().GetEventCount(), 2) << c.name;
    for (int i = 0; i < 3; ++i)
      if (i != c.removed) Sound().RemoveEvent(events[i]);
    EXPECT_EQ(Sound().GetEventCount(), 0) << c.name;
  }
}

// The engine's stop disposes of every sound object; the component of one of them, coming
// off, makes a new one (and holds it). That one is disposed as well.
TEST_F(SoundManager, TheShutDownDisposesTheSoundObjectsMadeMeanwhile) {
  Put("Sounds/Hit.wav", "RIFF");
  struct MakingComponent : IVObjectComponent {
    VFmodSoundObjectPtr made;
    void SetOwner(VisTypedEngineObject_cl* pOwner) override {
      IVObjectComponent::SetOwner(pOwner);
      if (pOwner || made) return;
      made = VFmodManager::GlobalManager().CreateSoundInstance("Sounds/Hit.wav", 0, 0, 0);
    }
  };
  VFmodSoundObjectPtr first = Sound().CreateSoundInstance("Sounds/Hit.wav", 0, 0, 0);
  ASSERT_NE(first, nullptr);
  VSmartPtr<MakingComponent> component = new MakingComponent();
  ASSERT_TRUE(first->AddComponent(component));
  Vision::DeInit();
  ASSERT_NE(component->made, nullptr);
  EXPECT_TRUE(first->IsDisposed());
  EXPECT_TRUE(component->made->IsDisposed());
  EXPECT_EQ(Sound().GetSoundObjectCount(), 0);
  component->made = nullptr;
  ASSERT_TRUE(Vision::Init());  // the fixture stops the engine itself
}

// The engine's stop disposes of the sound objects; the component of the first, coming off,
// takes the second out of the manager (its own now), and throws or not. The second is
// neither listed again nor disposed of: the stop disposes of what the manager still lists at
// its turn, the third too (the stop is carried out whole; the exception goes on after it).
TEST_F(SoundManager, TheShutDownLeavesTheSoundObjectsTakenOutMeanwhile) {
  Put("Sounds/Hit.wav", "RIFF");
  for (bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "the component throws" : "the component returns");
    std::vector<VFmodSoundObjectPtr> made;
    for (int i = 0; i < 3; ++i) made.push_back(Sound().CreateSoundInstance("Sounds/Hit.wav", 0, 0, 0));
    for (const VFmodSoundObjectPtr& o : made) ASSERT_NE(o, nullptr);
    // The component acts only while the case runs (the host may leave it on an object that
    // goes with the test's list).
    const auto armed = std::make_shared<bool>(true);
    const VOnExit disarm([armed] { *armed = false; });
    ASSERT_TRUE(made[0]->AddComponent(VSmartPtr<IVObjectComponent>(new ActOnLeaving([second = made[1], throws, armed] {
      if (!*armed) return;
      VFmodManager::GlobalManager().RemoveSoundObject(second);
      if (throws) throw std::runtime_error("component failed");
    }))));
    if (throws) EXPECT_THROW(Vision::DeInit(), std::runtime_error);
    else Vision::DeInit();
    EXPECT_TRUE(made[0]->IsDisposed());
    EXPECT_FALSE(made[1]->IsDisposed());
    EXPECT_TRUE(made[2]->IsDisposed());
    EXPECT_EQ(Sound().GetSoundObjectCount(), 0);
    EXPECT_EQ(made[1]->GetRefCount(), 1);  // the test's alone
    ASSERT_TRUE(Vision::Init());  // the fixture stops the engine itself
  }
}
