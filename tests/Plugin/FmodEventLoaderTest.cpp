// The sound-event tables: reading the sound-action files (attributes gated by
// version, the old filter attributes), keys, clearing with hub member 32, the
// timeline playback window, GUID texts and preloading.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Base/VNoThrow.h"
#include "Base/VOnExit.h"
#include "Characters/CMover.h"
#include "Plugin/FmodEventLoader.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Sound/VFmodManager.h"
#include "Support/TriggerTestSupport.h"

namespace {
// What hub member 32 named, in order.
struct LoaderDeletes : IVisCallbackHandler_cl {
  LoaderDeletes() { QuenvarelCallbacks::Callbacks.OnFmodEventLoaderDelete.RegisterCallback(this); }
  ~LoaderDeletes() override { QuenvarelCallbacks::Callbacks.OnFmodEventLoaderDelete.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    FmodEventInfo* info = static_cast<VFmodEventLoaderDelete_cl*>(d)->m_pEventInfo;
    m_Keys.push_back(info->m_sFileKey.str());
    // The entry is still whole, its triggers are gone.
    for (auto& a : info->m_Animations) m_TriggersLeft += (int)a.second->m_Events.size();
  }
  std::vector<std::string> m_Keys;
  int m_TriggersLeft = 0;
};

const char* kProject = R"(<soundproject>
  <group name="Player"><event name="Swing" guid="{0a1b2c3d-0001-0002-0304-05060708090a}" length="0.3"/><event name="Step" length="0.1"/></group>
</soundproject>)";

class SoundTables : public TriggerFixture {
 protected:
  void SetUp() override {
    TriggerFixture::SetUp();
    Loader().Clear();
  }
  void TearDown() override {
    Loader().Clear();
    Vision::Editor.SetInEditor(false);
    TriggerFixture::TearDown();
  }
  static FmodEventLoader& Loader() { return *GetFmodEventLoader(); }
  // A sound-action file of one animation "A_Attack01" with the given Fmod elements.
  void WriteSoundFile(const std::string& rel, const std::string& key, int version, const std::string& triggers) {
    Write(rel, "<SoundAction Name=\"" + key + "\" Version=\"" + std::to_string(version) +
                   "\" ProjectName=\"Sounds/DR_Project_Mob\"><Animation AnimationName=\"A_Attack01\">" + triggers + "</Animation></SoundAction>");
  }
  const FmodEventData* First(const char* key) const {
    const FmodEventInfo* info = Loader().Find(key, nullptr);
    const FmodEventAnimation* a = info ? info->FindAnimation("A_Attack01") : nullptr;
    return a && !a->m_Events.empty() ? a->m_Events[0].get() : nullptr;
  }
};

const char* kEveryAttribute =
    "<Fmod eventname=\"e\" soundeventname=\"Player/Swing\" attachbone=\"Bip01 R Hand\" soundtableid=\"12\" linktrigger=\"a;b;c;d\" "
    "linktriggertype=\"3\" onlyplayone=\"true\" fadeouttime=\"0.5\" starttime=\"0.25\" GUID=\"{0a1b2c3d-0001-0002-0304-05060708090a}\" "
    "filterdata1=\"7\" filterdata2=\"8\" filterdata3=\"9\" PromotionLevelLimit=\"2\" DontStopWhenHide=\"true\" "
    "skilllevel=\"3\" skillcondition=\"1\"/>";
}  // namespace

TEST_F(SoundTables, AttributesAreReadByVersion) {
  struct Case {
    int version;
    bool filterData, linkType, onlyOne, fadeOut, promotion, dontStop;
  } cases[] = {
      {100, false, false, false, false, false, false}, {101, true, false, false, false, false, false},
      {102, true, false, false, true, false, false},   {103, true, true, false, true, false, false},
      {104, true, true, true, true, false, false},     {105, true, true, true, true, true, false},
      {106, true, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    const std::string key = "V" + std::to_string(c.version);
    WriteSoundFile("Sounds/ActionData/" + key + ".xml", key, c.version, kEveryAttribute);
    ASSERT_TRUE(Loader().LoadFromXML(("Sounds\\ActionData\\" + key + ".xml").c_str(), nullptr));
    const FmodEventData* d = First(key.c_str());
    ASSERT_NE(d, nullptr);
    // Read in every version.
    EXPECT_STREQ(d->m_sEventName, "e");
    EXPECT_STREQ(d->m_sSoundEventName, "Player/Swing");
    EXPECT_STREQ(d->m_sAttachBone, "Bip01 R Hand");
    EXPECT_EQ(d->m_iSoundTableID, 12);
    EXPECT_STREQ(d->m_sLinkTrigger, "a;b;c;d");
    EXPECT_FLOAT_EQ(d->m_fStartTime, 0.25f);
    EXPECT_STREQ(d->m_sGUID, "{0a1b2c3d-0001-0002-0304-05060708090a}");
    // Read from their version on.
    EXPECT_EQ(d->m_dwFilterData[0], c.filterData ? 7u : 1u << 2);  // the old skill level 3 otherwise
    EXPECT_EQ(d->m_dwFilterData[2], c.filterData ? 9u : 0u);
    EXPECT_EQ(d->m_iLinkTriggerType, c.linkType ? 3 : 0);
    EXPECT_EQ(d->m_bOnlyPlayOne, c.onlyOne ? 1 : 0);
    EXPECT_FLOAT_EQ(d->m_fFadeOutTime, c.fadeOut ? 0.5f : 0.0f);
    EXPECT_EQ(d->m_iPromotionLevelLimit, c.promotion ? 2 : 0);
    EXPECT_EQ(d->m_bDontStopWhenHide, c.dontStop);
  }
}

TEST_F(SoundTables, DefaultsOfAnEmptyTrigger) {
  WriteSoundFile("Sounds/ActionData/E.xml", "E", 106, "<Fmod/>");
  ASSERT_TRUE(Loader().LoadFromXML("Sounds\\ActionData\\E.xml", nullptr));
  const FmodEventData* d = First("E");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->m_iSoundTableID, -1);
  EXPECT_STREQ(d->m_sLinkTrigger, ";;;");
  EXPECT_STREQ(d->m_sGUID, "0");
  EXPECT_STREQ(Loader().Find("E", nullptr)->m_sProjectName, "Sounds/DR_Project_Mob");
}

TEST_F(SoundTables, OldFilterAttributes) {
  auto bits = [](std::initializer_list<int> list) {
    uint32_t m = 0;
    for (int b : list) m |= 1u << b;
    return m;
  };
  struct Case {
    const char* attributes;
    uint32_t mask1, mask2;
  } cases[] = {
      {"skilllevel=\"3\" skillcondition=\"2\" combattype=\"1\"", bits({3, 4, 5, 6, 7, 8, 9, 17}), 0},
      {"skilllevel=\"3\" skillcondition=\"3\"", bits({3, 4, 5, 6, 7, 8, 9}), 0},
      {"skilllevel=\"3\" skillcondition=\"4\"", bits({0, 1}), 0},
      {"skilllevel=\"3\" skillcondition=\"1\" chargelevel=\"2\"", bits({2, 26}), 0},
      {"skilllevel=\"3\" skillcondition=\"9\"", 0, 0},
      {"skillcondition=\"1\"", 0, 0},
      {"divergencevalue=\"1:1;1:3;2:2\"", 0, bits({0, 1, 2, 17})},
      {"divergencevalue=\"1:2;xx;3:1;1\"", 0, bits({1})},
      {"divergencevalue=\"-1\"", 0, 0},
      {"divergencevalue=\"1:0;1:2\"", 0, bits({1})},  // a smallest value of 0 counts as none seen
      {"divergencevalue=\"2:-3;2:1\"", 0, bits({16})},
      // Shift counts modulo 32, and ranges of 32 or more values set every bit without walking them.
      {"skilllevel=\"40\" skillcondition=\"1\"", bits({7}), 0},
      {"combattype=\"20\" chargelevel=\"100\"", bits({4, 28}), 0},
      {"skilllevel=\"2000000000\" skillcondition=\"4\"", 0xFFFFFFFFu, 0},
      {"skilllevel=\"-2000000000\" skillcondition=\"2\"", 0xFFFFFFFFu, 0},
      {"divergencevalue=\"1:1;1:2000000000\"", 0, 0xFFFFFFFFu},
      {"divergencevalue=\"2:5;2:99999999999999\"", 0, 0xFFFFFFFFu},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string key = "Old" + std::to_string(n++);
    WriteSoundFile("Sounds/ActionData/" + key + ".xml", key, 100, std::string("<Fmod ") + c.attributes + "/>");
    ASSERT_TRUE(Loader().LoadFromXML(("Sounds\\ActionData\\" + key + ".xml").c_str(), nullptr)) << c.attributes;
    const FmodEventData* d = First(key.c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m_dwFilterData[0], c.mask1) << c.attributes;
    EXPECT_EQ(d->m_dwFilterData[1], c.mask2) << c.attributes;
  }
}

TEST_F(SoundTables, KeysAndLoadingTwice) {
  WriteSoundFile("Sounds/ActionData/PC_A.xml", "PC_A", 106, "<Fmod starttime=\"0.1\"/>");
  ASSERT_TRUE(Loader().LoadFromXML("Sounds\\ActionData\\PC_A.xml", nullptr));
  ASSERT_TRUE(Loader().LoadFromXML("Sounds\\ActionData\\PC_A.xml", nullptr));  // nothing added in the game
  EXPECT_EQ(Loader().GetEntryCount(), 1);
  EXPECT_EQ(Loader().Find("PC_A", nullptr)->FindAnimation("A_Attack01")->m_Events.size(), 1u);
  // Under another key: found by that key, not by the file key.
  WriteSoundFile("Sounds/ActionData/EQ01.xml", "EQ01", 106, "<Fmod/><Fmod/>");
  ASSERT_TRUE(Loader().LoadFromXML("Sounds\\ActionData\\EQ01.xml", "equalizer"));
  EXPECT_TRUE(Loader().IsLoad("whatever", "equalizer"));
  EXPECT_FALSE(Loader().IsLoad("EQ01", nullptr));
  EXPECT_FALSE(Loader().IsLoad("EQ01", ""));
  EXPECT_EQ(Loader().Find("PC_A", "equalizer")->m_sFileKey, VString("EQ01"));
  EXPECT_EQ(Loader().GetEntryCount(), 2);
  // In the editor the table holds one file at a time.
  Vision::Editor.SetInEditor(true);
  ASSERT_TRUE(Loader().LoadFromXML("Sounds\\ActionData\\PC_A.xml", nullptr));
  EXPECT_EQ(Loader().GetEntryCount(), 1);
  ASSERT_TRUE(Loader().LoadFromXML("Sounds\\ActionData\\PC_A.xml", nullptr));
  EXPECT_EQ(Loader().Find("PC_A", nullptr)->FindAnimation("A_Attack01")->m_Events.size(), 1u);
}

TEST_F(SoundTables, FilesThatDoNotLoadAddNothing) {
  Write("Sounds/ActionData/NoAttribute.xml", "<SoundAction><Animation AnimationName=\"A\"><Fmod/></Animation></SoundAction>");
  Write("Sounds/ActionData/Broken.xml", "<SoundAction Name=\"Broken\"><Animation");
  Write("Sounds/ActionData/Empty.xml", "");
  for (const char* path : {"Sounds\\ActionData\\Missing.xml", "Sounds\\ActionData\\NoAttribute.xml", "Sounds\\ActionData\\Broken.xml",
                           "Sounds\\ActionData\\Empty.xml"})
    EXPECT_FALSE(Loader().LoadFromXML(path, nullptr)) << path;
  EXPECT_EQ(Loader().GetEntryCount(), 0);
  EXPECT_FALSE(Vision::Error.GetWarnings().empty());
}

TEST_F(SoundTables, ClearNamesEveryEntryOnTheHubInKeyOrder) {
  for (const char* key : {"B", "A", "C"})
    WriteSoundFile(std::string("Sounds/ActionData/") + key + ".xml", key, 106, "<Fmod/><Fmod/>");
  for (const char* path : {"Sounds\\ActionData\\B.xml", "Sounds\\ActionData\\A.xml", "Sounds\\ActionData\\C.xml"})
    ASSERT_TRUE(Loader().LoadFromXML(path, nullptr));
  LoaderDeletes deletes;
  Loader().Clear();
  EXPECT_EQ(deletes.m_Keys, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(deletes.m_TriggersLeft, 0);
  EXPECT_EQ(Loader().GetEntryCount(), 0);
  Loader().Clear();
  EXPECT_EQ(deletes.m_Keys.size(), 3u);
}

TEST_F(SoundTables, ReadersSurviveDeepNestingAndHugeCounts) {
  std::string deep = "<SoundAction Name=\"Deep\" Version=\"106\"><Animation AnimationName=\"A_Attack01\"><Fmod starttime=\"0.1\"/>";
  for (int i = 0; i < 2000; ++i) deep += "<x>";
  for (int i = 0; i < 2000; ++i) deep += "</x>";
  deep += "</Animation></SoundAction>";
  Write("Sounds/ActionData/Deep.xml", deep);
  // Nesting beyond the XML readers' limit refuses the file and nothing else.
  EXPECT_FALSE(Loader().LoadFromXML("Sounds\\ActionData\\Deep.xml", nullptr));
  EXPECT_EQ(Loader().Find("Deep", nullptr), nullptr);
  std::string many;
  for (int i = 0; i < 20000; ++i) many += "<Fmod starttime=\"0.5\"/>";
  WriteSoundFile("Sounds/ActionData/Many.xml", "Many", 106, many);
  ASSERT_TRUE(Loader().LoadFromXML("Sounds\\ActionData\\Many.xml", nullptr));
  EXPECT_EQ(Loader().Find("Many", nullptr)->FindAnimation("A_Attack01")->m_Events.size(), 20000u);
}

TEST_F(SoundTables, TheTimelinePlaysEachEventOnceInItsWindow) {
  Write("Sounds/DR_Project.fev", kProject);
  WriteSoundFile("Sounds/ActionData/PC_A.xml", "PC_A", 106,
                 "<Fmod soundeventname=\"Player/Swing\" starttime=\"0\"/>"
                 "<Fmod soundeventname=\"Player/Step\" starttime=\"0.2\"/>"
                 "<Fmod soundeventname=\"\" starttime=\"0.2\"/>"
                 "<Fmod soundeventname=\"Player/Step\" starttime=\"0.3\" filterdata1=\"8\"/>"
                 "<Fmod soundeventname=\"Player/Missing\" starttime=\"0.3\"/>"
                 "<Fmod soundeventname=\"Player/Swing\" starttime=\"0.5\"/>");
  ASSERT_TRUE(Loader().LoadFromXML("Sounds\\ActionData\\PC_A.xml", nullptr));
  Loader().SetCurrentClass("PC_A");
  // The animation change: the timeline takes the current class, the animation and the masks.
  TriggerMover* m = Character(nullptr);
  m->m_iSkillLevel = 1;
  m->m_iChargeStep = 0;
  m->m_iCombatType = 2;
  m->m_iDivergence = 102;
  m->m_iPromotion = 9;  // not a filter value
  m->m_iSubWeapon = 5;
  m->m_iCondition = 2;
  QuenvarelCallbacks::Callbacks.OnSequenceChanged.RegisterCallback(&Loader());
  {
    // Registered for this one change, however it ends.
    const VOnExit registered([] { QuenvarelCallbacks::Callbacks.OnSequenceChanged.DeregisterCallback(&Loader()); });
    m->ChangeActionTrigger("A_Attack01", nullptr);
  }
  EXPECT_STREQ(Loader().GetTimelineClass(), "PC_A");
  EXPECT_STREQ(Loader().GetTimelineAnimation(), "A_Attack01");
  EXPECT_FLOAT_EQ(Loader().GetLastTimelineTime(), -1.0f);
  EXPECT_EQ(Loader().GetFilterData(0), (1u << 0) | (1u << 24) | (1u << 18));
  EXPECT_EQ(Loader().GetFilterData(1), 1u << 1);
  EXPECT_EQ(Loader().GetFilterData(2), 5u | (1u << 9));
  VFmodManager::GlobalManager().ClearStartedEvents();
  auto started = [] {
    std::vector<std::string> s;
    for (const VFmodStartedEvent_t& e : VFmodManager::GlobalManager().GetStartedEvents()) s.push_back(e.m_sName.str());
    return s;
  };
  Loader().Update(0.0f);
  EXPECT_EQ(started(), (std::vector<std::string>{"Player/Swing"}));
  Loader().Update(0.0f);  // the same time plays nothing again
  EXPECT_EQ(started().size(), 1u);
  Loader().Update(0.3f);  // 0.2 (one with a name), 0.3 filtered out and one missing from the project
  EXPECT_EQ(started(), (std::vector<std::string>{"Player/Swing", "Player/Step"}));
  Loader().Update(std::nanf(""));  // no time at all keeps the window
  EXPECT_FLOAT_EQ(Loader().GetLastTimelineTime(), 0.3f);
  Loader().Update(1.0f);
  EXPECT_EQ(started().size(), 3u);
  // An animation without an entry plays nothing and keeps the time.
  Loader().SetCurrentClass("Other");
  VSequenceChangeDataObject_cl other(&QuenvarelCallbacks::Callbacks.OnSequenceChanged);
  other.m_pMover = m;
  other.m_szAnimationName = "A_Attack01";
  Loader().OnHandleCallback(&other);
  Loader().Update(2.0f);
  EXPECT_FLOAT_EQ(Loader().GetLastTimelineTime(), -1.0f);
}

namespace {
// The host's handler of the sound manager's event callback: acts at the first start it hears.
struct StartHandler : IVisCallbackHandler_cl {
  StartHandler() { VFmodManager::GlobalManager().OnEventCallback.RegisterCallback(this); }
  ~StartHandler() override { VFmodManager::GlobalManager().OnEventCallback.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    if (static_cast<VFmodEventCallbackDataObject_cl*>(d)->m_iCallbackType != VFmodManager::EVENT_CALLBACK_SOUNDDEF_START) return;
    if (auto once = std::move(m_OnStart)) once();
  }
  std::function<void()> m_OnStart;
};
}  // namespace

// An event the timeline starts is heard by the host, which may empty the tables, load more
// triggers for the animation or move the timeline on: the timeline plays what still stands.
TEST_F(SoundTables, TheTimelineSurvivesWhatTheHostDoesWhenAnEventStarts) {
  Write("Sounds/DR_Project.fev", kProject);
  std::string triggers;
  for (int i = 0; i < 3; ++i) triggers += "<Fmod soundeventname=\"Player/Step\" starttime=\"0." + std::to_string(i + 1) + "\"/>";
  WriteSoundFile("Sounds/ActionData/PC_A.xml", "PC_A", 106, triggers);
  enum class Act { NOTHING, TABLES_EMPTIED, TRIGGERS_ADDED, TIMELINE_MOVED };
  struct Case {
    const char* name;
    Act act;
    std::vector<std::string> started;
    float lastTime;
  } cases[] = {
      {"nothing", Act::NOTHING, {"Player/Step", "Player/Step", "Player/Step"}, 0.5f},
      {"the tables emptied", Act::TABLES_EMPTIED, {"Player/Step"}, -1.0f},
      // The added triggers start after the window: the three of the file play.
      {"triggers added", Act::TRIGGERS_ADDED, std::vector<std::string>(3, "Player/Step"), 0.5f},
      {"the timeline moved on", Act::TIMELINE_MOVED, {"Player/Step"}, -1.0f},
  };
  TriggerMover* m = Character(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loader().Clear();
    ASSERT_TRUE(Loader().LoadFromXML("Sounds\\ActionData\\PC_A.xml", nullptr));
    Loader().SetCurrentClass("PC_A");
    VSequenceChangeDataObject_cl change(&QuenvarelCallbacks::Callbacks.OnSequenceChanged);
    change.m_pMover = m;
    change.m_szAnimationName = "A_Attack01";
    Loader().OnHandleCallback(&change);
    StartHandler handler;
    handler.m_OnStart = [&] {
      switch (c.act) {
        case Act::NOTHING: break;
        case Act::TABLES_EMPTIED: Loader().Clear(); break;
        case Act::TRIGGERS_ADDED: {
          // Appended to the animation's triggers of the entry the timeline plays.
          FmodEventInfo* info = Loader().Find("PC_A", nullptr);
          for (int i = 0; i < 40; ++i) {
            auto* d = new FmodEventData();
            d->m_sSoundEventName = "Player/Swing";
            d->m_fStartTime = 0.9f;
            Loader().Add("PC_A", info->m_sProjectName, "A_Attack01", d, nullptr);
          }
          break;
        }
        case Act::TIMELINE_MOVED: {
          VSequenceChangeDataObject_cl next(&QuenvarelCallbacks::Callbacks.OnSequenceChanged);
          next.m_pMover = m;
          next.m_szAnimationName = "A_Attack02";
          Loader().OnHandleCallback(&next);
          break;
        }
      }
    };
    VFmodManager::GlobalManager().ClearStartedEvents();
    Loader().Update(0.5f);
    std::vector<std::string> started;
    for (const VFmodStartedEvent_t& e : VFmodManager::GlobalManager().GetStartedEvents()) started.push_back(e.m_sName.str());
    EXPECT_EQ(started, c.started);
    EXPECT_FLOAT_EQ(Loader().GetLastTimelineTime(), c.lastTime);
  }
}

TEST_F(SoundTables, TheSecondProjectStandsInForMissingEvents) {
  Write("Sounds/DR_Project.fev", kProject);
  Write("Sounds/Mob.fev", R"(<soundproject><group name="Mob"><event name="Roar" length="1"/></group></soundproject>)");
  WriteSoundFile("Sounds/ActionData/M.xml", "M", 106, "<Fmod soundeventname=\"Mob/Roar\" starttime=\"0.1\"/>");
  ASSERT_TRUE(Loader().LoadFromXML("Sounds\\ActionData\\M.xml", nullptr));
  Loader().SetProjectName("Sounds/Mob");
  EXPECT_STREQ(Loader().GetProjectName(), "Sounds/Mob");
  EXPECT_STREQ(CMover::m_sSoundProjectName, "Sounds/Mob");
  Loader().SetCurrentClass("M");
  VSequenceChangeDataObject_cl change(&QuenvarelCallbacks::Callbacks.OnSequenceChanged);
  TriggerMover* m = Character(nullptr);
  change.m_pMover = m;
  change.m_szAnimationName = "A_Attack01";
  Loader().OnHandleCallback(&change);
  VFmodManager::GlobalManager().ClearStartedEvents();
  Loader().Update(0.5f);
  ASSERT_EQ(VFmodManager::GlobalManager().GetStartedEvents().size(), 1u);
  EXPECT_STREQ(VFmodManager::GlobalManager().GetStartedEvents()[0].m_sProject, "Sounds/Mob");
  Loader().SetProjectName("");
}

TEST_F(SoundTables, GuidTexts) {
  FMOD_GUID zero = {};
  EXPECT_STREQ(FmodEventLoader::GetGUIDString(zero), "{00000000-0000-0000-0000-000000000000}");
  const char* text = "{12345678-9abc-def0-f1e2-d3c4b5a69788}";
  FMOD_GUID g;
  FmodEventLoader::GetGUID(text, g);
  EXPECT_EQ(g.Data1, 0x12345678u);
  EXPECT_EQ(g.Data2, 0x9abcu);  // the 16-bit fields are 16-bit values
  EXPECT_EQ(g.Data3, 0xdef0u);
  EXPECT_EQ(g.Data4[0], 0xf1u);
  EXPECT_EQ(g.Data4[7], 0x88u);
  EXPECT_STREQ(FmodEventLoader::GetGUIDString(g), text);
  FMOD_GUID untouched = g;
  try {
    FmodEventLoader::GetGUID("{1234}", untouched);
    ADD_FAILURE() << "a malformed GUID must throw";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Unvalid GUID, format should be {00000000-0000-0000-0000-000000000000}");
  }
  EXPECT_FALSE(FmodEventLoader::TryGetGUID("0", untouched));
  EXPECT_FALSE(FmodEventLoader::TryGetGUID(nullptr, untouched));
  EXPECT_TRUE(untouched == g);
}

TEST_F(SoundTables, TheEditorFollowsTheProjectNamesOfTheGuids) {
  Write("Sounds/DR_Project.fev", kProject);
  ASSERT_NE(VFmodManager::GlobalManager().LoadEventProject("Sounds/DR_Project"), nullptr);
  WriteSoundFile("Sounds/ActionData/G.xml", "G", 106,
                 "<Fmod eventname=\"old\" GUID=\"{0a1b2c3d-0001-0002-0304-05060708090a}\"/>"
                 "<Fmod eventname=\"unknown\" GUID=\"{ffffffff-0001-0002-0304-05060708090a}\"/>"
                 "<Fmod eventname=\"malformed\" GUID=\"{not a guid}\"/>"
                 "<Fmod eventname=\"none\"/>");
  // In the game the names stay as they are.
  ASSERT_TRUE(Loader().LoadFromXML("Sounds\\ActionData\\G.xml", nullptr));
  EXPECT_STREQ(First("G")->m_sEventName, "old");
  Vision::Editor.SetInEditor(true);
  Vision::Error.ClearRecords();
  // A malformed GUID does not stop the load: it stays unknown, with a log line.
  ASSERT_TRUE(Loader().LoadFromXML("Sounds\\ActionData\\G.xml", nullptr));
  const auto& events = Loader().Find("G", nullptr)->FindAnimation("A_Attack01")->m_Events;
  ASSERT_EQ(events.size(), 4u);
  EXPECT_STREQ(events[0]->m_sEventName, "Player/Swing");
  EXPECT_STREQ(events[1]->m_sEventName, "unknown");
  EXPECT_STREQ(events[2]->m_sEventName, "malformed");
  EXPECT_STREQ(events[3]->m_sEventName, "none");
  int lines = 0;
  for (const std::string& l : Vision::Error.GetSystemMessages()) lines += l.find("{not a guid}") != std::string::npos ? 1 : 0;
  EXPECT_EQ(lines, 1);
}

TEST_F(SoundTables, PreloadingCreatesEachEventOnce) {
  Write("Sounds/DR_Project_Mob.fev", kProject);
  WriteSoundFile("Sounds/ActionData/P.xml", "P", 106,
                 "<Fmod soundeventname=\"Player/Swing\"/><Fmod soundeventname=\"Player/Swing\"/>"
                 "<Fmod soundeventname=\"\"/><Fmod soundeventname=\"Player/Missing\"/><Fmod soundeventname=\"Player/Step\"/>");
  ASSERT_TRUE(Loader().LoadFromXML("Sounds\\ActionData\\P.xml", nullptr));
  std::vector<std::string> loaded = {"Player/Step"};
  Loader().PreLoadSound("P", loaded);
  EXPECT_EQ(loaded, (std::vector<std::string>{"Player/Step", "Player/Swing"}));
  EXPECT_EQ(VFmodManager::GlobalManager().GetEventCount(), 0);  // each was released again
  Loader().PreLoadSound("Nothing", loaded);
  EXPECT_EQ(loaded.size(), 2u);
}

// A sound project that does not load warns (a call out), and the host may clear the tables
// there: the timeline and the preload read what they need of an entry before the project
// is asked for, and touch no entry after the tables went.
namespace {
struct ClearAtWarning {
  ClearAtWarning() { Vision::Error.AddReportCallback(&Heard, this); }
  ~ClearAtWarning() { Vision::Error.RemoveReportCallback(&Heard, this); }
  static BOOL Heard(const char*, VisApiMessageType_e type, void* self) {
    if (type != VIS_MESSAGETYPE_SYSTEM) {
      ++static_cast<ClearAtWarning*>(self)->m_iHeard;
      GetFmodEventLoader()->Clear();
    }
    return TRUE;
  }
  int m_iHeard = 0;
};
// A project that has none of the tables' events.
const char* kOtherProject = R"(<soundproject><group name="Other"><event name="Hum" length="1"/></group></soundproject>)";
}  // namespace

TEST_F(SoundTables, TheTimelineEndsWhenAProjectsWarningTookTheTablesAway) {
  // The timeline project lacks the event, and the second project is missing: it warns.
  Write("Sounds/DR_Project.fev", kOtherProject);
  WriteSoundFile("Sounds/ActionData/PC_A.xml", "PC_A", 106,
                 "<Fmod soundeventname=\"Player/Step\" starttime=\"0.1\"/><Fmod soundeventname=\"Player/Swing\" starttime=\"0.2\"/>");
  ASSERT_TRUE(Loader().LoadFromXML("Sounds\\ActionData\\PC_A.xml", nullptr));
  Loader().SetProjectName("Sounds/Gone");
  Loader().SetCurrentClass("PC_A");
  TriggerMover* m = Character(nullptr);
  VSequenceChangeDataObject_cl change(&QuenvarelCallbacks::Callbacks.OnSequenceChanged);
  change.m_pMover = m;
  change.m_szAnimationName = "A_Attack01";
  Loader().OnHandleCallback(&change);
  VFmodManager::GlobalManager().ClearStartedEvents();
  {
    ClearAtWarning host;
    Loader().Update(0.5f);
    EXPECT_EQ(host.m_iHeard, 1);
  }
  EXPECT_TRUE(VFmodManager::GlobalManager().GetStartedEvents().empty());
  EXPECT_FLOAT_EQ(Loader().GetLastTimelineTime(), -1.0f);
  EXPECT_EQ(Loader().Find("PC_A", nullptr), nullptr);
  Loader().SetProjectName("");
}

TEST_F(SoundTables, ThePreloadReadsItsEventsBeforeAProjectWarns) {
  // The first project lacks the events, the second is missing (it warns), the third has them.
  Write("Sounds/DR_Project.fev", kOtherProject);
  Write("Sounds/DR_Project_Dialog.fev", kProject);
  WriteSoundFile("Sounds/ActionData/P.xml", "P", 106, "<Fmod soundeventname=\"Player/Swing\"/><Fmod soundeventname=\"Player/Step\"/>");
  ASSERT_TRUE(Loader().LoadFromXML("Sounds\\ActionData\\P.xml", nullptr));
  std::vector<std::string> loaded;
  {
    ClearAtWarning host;
    Loader().PreLoadSound("P", loaded);
    EXPECT_EQ(host.m_iHeard, 1);
  }
  // Every event the entry named when the preload began is preloaded.
  EXPECT_EQ(loaded, (std::vector<std::string>{"Player/Swing", "Player/Step"}));
  EXPECT_EQ(VFmodManager::GlobalManager().GetEventCount(), 0);
  EXPECT_EQ(Loader().Find("P", nullptr), nullptr);
}

// Hub member 32 is a call out: a listener may clear the table again, add to it or throw.
// Every listener is handed the entry whole, whatever the listeners before it did; every
// entry that goes is named once, also one a listener added meanwhile; an exception ends
// the clear with the named entry gone and the others still there.
TEST_F(SoundTables, ListenersOfTheDeleteNoticeClearAddOrThrow) {
  enum class Act { CLEAR_AGAIN, ADD_UNDER_THE_SAME_KEY, THROW };
  struct Case {
    const char* name;
    Act act;
    std::vector<std::string> heard;  // the keys the second listener read, in order
    int entriesLeft;
  } cases[] = {
      {"a nested clear", Act::CLEAR_AGAIN, {"B", "C", "A"}, 0},
      {"an entry added under the key being cleared", Act::ADD_UNDER_THE_SAME_KEY, {"A", "A", "B", "C"}, 0},
      {"an exception", Act::THROW, {}, 2},
  };
  // Acts at the first notice only, before the reader hears it.
  struct Actor : IVisCallbackHandler_cl {
    Act m_Act = Act::CLEAR_AGAIN;
    bool m_bDone = false;
    void OnHandleCallback(IVisCallbackDataObject_cl*) override {
      if (m_bDone) return;
      m_bDone = true;
      switch (m_Act) {
        case Act::CLEAR_AGAIN: GetFmodEventLoader()->Clear(); break;
        case Act::ADD_UNDER_THE_SAME_KEY: GetFmodEventLoader()->Add("A", "Sounds/DR_Project_Mob", "A_Attack01", new FmodEventData(), nullptr); break;
        case Act::THROW: throw std::runtime_error("the host's listener");
      }
    }
  };
  for (const char* key : {"B", "A", "C"})
    WriteSoundFile(std::string("Sounds/ActionData/") + key + ".xml", key, 106, "<Fmod/><Fmod/>");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* path : {"Sounds\\ActionData\\B.xml", "Sounds\\ActionData\\A.xml", "Sounds\\ActionData\\C.xml"})
      ASSERT_TRUE(Loader().LoadFromXML(path, nullptr));
    Actor actor;
    actor.m_Act = c.act;
    QuenvarelCallbacks::Callbacks.OnFmodEventLoaderDelete.RegisterCallback(&actor);
    LoaderDeletes reader;  // after the actor
    bool thrown = false;
    try {
      Loader().Clear();
    } catch (const std::runtime_error&) {
      thrown = true;
    }
    QuenvarelCallbacks::Callbacks.OnFmodEventLoaderDelete.DeregisterCallback(&actor);
    EXPECT_EQ(thrown, c.act == Act::THROW);
    EXPECT_EQ(reader.m_Keys, c.heard);
    EXPECT_EQ(reader.m_TriggersLeft, 0);
    EXPECT_EQ(Loader().GetEntryCount(), c.entriesLeft);
    if (c.act == Act::THROW) {
      EXPECT_FALSE(Loader().IsLoad("A", nullptr));  // the entry being named went
      EXPECT_TRUE(Loader().IsLoad("B", nullptr));
    }
    Loader().Clear();
  }
}

// A listener of hub member 32 that adds an entry at every notice does not keep the clear
// going for ever: it goes in rounds of the entries there as each begins, and after
// VNoThrow::MAX_RUNS rounds it ends with a warning, the entry added last still in the table
// (the next clear takes it).
TEST_F(SoundTables, AListenerAddingAnEntryAtEveryNoticeDoesNotKeepTheClearGoingForEver) {
  struct Adder : IVisCallbackHandler_cl {
    int m_iLeft = 4 * VNoThrow::MAX_RUNS;
    int m_iHeard = 0;
    void OnHandleCallback(IVisCallbackDataObject_cl*) override {
      ++m_iHeard;
      if (m_iLeft-- > 0) GetFmodEventLoader()->Add("A", "Sounds/DR_Project_Mob", "A_Attack01", new FmodEventData(), nullptr);
    }
  } adder;
  QuenvarelCallbacks::Callbacks.OnFmodEventLoaderDelete.RegisterCallback(&adder);
  const VOnExit deregister([&adder] { QuenvarelCallbacks::Callbacks.OnFmodEventLoaderDelete.DeregisterCallback(&adder); });
  WriteSoundFile("Sounds/ActionData/A.xml", "A", 106, "<Fmod/>");
  ASSERT_TRUE(Loader().LoadFromXML("Sounds\\ActionData\\A.xml", nullptr));
  Vision::Error.ClearRecords();
  Loader().Clear();
  EXPECT_EQ(adder.m_iHeard, VNoThrow::MAX_RUNS);
  EXPECT_EQ(Loader().GetEntryCount(), 1);
  int warned = 0;
  for (const std::string& w : Vision::Error.GetWarnings()) warned += w.find("some are still left after") != std::string::npos ? 1 : 0;
  EXPECT_EQ(warned, 1);
  adder.m_iLeft = 0;
  Loader().Clear();
  EXPECT_EQ(Loader().GetEntryCount(), 0);
}
