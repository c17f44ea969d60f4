// The records an animation start writes: one table over the forty trigger kinds,
// the group draw among attack judgements, summons and trajectories, and the
// records of the animation's sound events.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "Base/VChunkFile.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerController.h"
#include "EnginePlugin/ActionData/SoundPlayTrigger.h"
#include "EnginePlugin/ActionData/VActionData.h"
#include "Plugin/FmodEventLoader.h"
#include "Plugin/SystemOption.h"
#include "Support/TriggerTestSupport.h"

namespace {
// The parameters of a record, read back in order.
struct Params {
  const tagACTION_BUFFER& r;
  int at = 0;
  template <class T>
  T Value() {
    T v{};
    EXPECT_TRUE(r.GetValue(at, v)) << "at " << at;
    return v;
  }
  std::string Text() {
    VString t;
    EXPECT_TRUE(r.GetString(at, t)) << "at " << at;
    return t.str();
  }
  bool AtEnd() const { return at == r.GetWrittenSize(); }
};

class TriggerRecords : public TriggerFixture {
 protected:
  void TearDown() override {
    GetFmodEventLoader()->Clear();
    AnimationTriggerController::GlobalManager().ClearSamplingFiles();
    TriggerFixture::TearDown();
  }
};

// Packed fields, read by value.
const ActionTrigger* TriggerOf(const tagACTION_BUFFER& r) { return r.m_pTrigger; }
float TimeOf(const tagACTION_BUFFER& r) { return r.m_fTime; }
}  // namespace

TEST_F(TriggerRecords, EveryTriggerKindWritesItsRecord) {
  // One trigger of each kind, kind k at k/100 + 0.01 s, in reverse order in the file.
  std::string triggers;
  for (int k = 39; k >= 0; --k)
    triggers += "<trigger kind=\"" + std::to_string(k) + "\" name=\"t" + std::to_string(k) + "\" start=\"" + std::to_string(0.01 * k + 0.01) +
                "\" end=\"" + std::to_string(0.01 * k + 0.5) + "\"/>";
  WriteActionData("Chars/Hero", "<animation name=\"A\">" + triggers + "</animation>");
  TriggerMover* m = Character("Chars\\Hero");
  QV_START_ANIMATION(m, "A");
  const VAnimationInfo* a = Triggers(m)->GetSequenceOnActiveAnimationTriggerFile("A");
  ASSERT_NE(a, nullptr);
  const int expectedKind[40] = {2,  7,  -1, 1,  35, 18, 12, 15, 16, 17, 19, 20, 22, 23, 24, 25, 26, 27, 28, 29,
                                30, 31, 32, 33, 34, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50};
  std::map<int, const tagACTION_BUFFER*> byTrigger;
  const std::vector<tagACTION_BUFFER> records = QueuedRecords(m);
  ASSERT_EQ(records.size(), 40u);  // 39 kinds write one, the trajectory two, the extra input none
  for (const tagACTION_BUFFER& r : records) {
    if (r.m_byKind == 13) continue;
    byTrigger[TriggerOf(r)->m_byKind] = &r;
  }
  for (int k = 0; k < 40; ++k) {
    SCOPED_TRACE(k);
    const ActionTrigger* t = a->GetTrigger(39 - k);
    ASSERT_EQ(t->m_byKind, k);
    if (expectedKind[k] < 0) {
      EXPECT_EQ(byTrigger.count(k), 0u);
      continue;
    }
    ASSERT_EQ(byTrigger.count(k), 1u);
    const tagACTION_BUFFER& r = *byTrigger[k];
    EXPECT_EQ(r.m_byKind, expectedKind[k]);
    EXPECT_FLOAT_EQ(TimeOf(r), t->m_fStartTime);
    EXPECT_EQ(TriggerOf(r), t);
    Params p{r};
    switch (k) {
      case 1: EXPECT_EQ(p.Value<int32_t>(), 0); break;
      case 3:
        EXPECT_EQ(p.Value<int16_t>(), 1);  // the judgement's number
        EXPECT_EQ(p.Value<int32_t>(), 0);
        EXPECT_EQ(p.Value<uint8_t>(), 1);
        EXPECT_EQ(p.Value<uint8_t>(), 1);
        EXPECT_FLOAT_EQ(p.Value<float>(), -1000.0f);
        break;
      case 11:
        EXPECT_EQ(p.Value<int32_t>(), 0);
        EXPECT_FLOAT_EQ(p.Value<float>(), -1000.0f);
        break;
      default: break;
    }
    EXPECT_TRUE(p.AtEnd());
  }
  // The trajectory's end record, at its end time.
  const ActionTrigger* trajectory = a->GetTrigger(39 - 6);
  int ends = 0;
  for (const tagACTION_BUFFER& r : records)
    if (r.m_byKind == 13) {
      ++ends;
      EXPECT_FLOAT_EQ(TimeOf(r), trajectory->m_fEndTime);
      EXPECT_EQ(TriggerOf(r), trajectory);
      EXPECT_EQ(r.GetWrittenSize(), 0);
    }
  EXPECT_EQ(ends, 1);
  // In time order.
  for (size_t i = 1; i < records.size(); ++i) EXPECT_LE(TimeOf(records[i - 1]), TimeOf(records[i]));
}

TEST_F(TriggerRecords, OneJudgementOfEachGroupIsDrawn) {
  // Each group draws from the random table at the character's running index, in
  // ascending group order, one index per group.
  WriteActionData("Chars/Hero", "<animation name=\"A\">"
                                "<trigger kind=\"3\" name=\"G\" start=\"0.05\" group=\"9\"/>"
                                "<trigger kind=\"3\" name=\"A\" start=\"0.1\" group=\"5\"/>"
                                "<trigger kind=\"3\" name=\"B\" start=\"0.2\" group=\"5\"/>"
                                "<trigger kind=\"0\" name=\"shake\" start=\"0.25\"/>"
                                "<trigger kind=\"3\" name=\"C\" start=\"0.3\" group=\"5\"/>"
                                "<trigger kind=\"3\" name=\"D\" start=\"0.4\"/>"
                                "<trigger kind=\"3\" name=\"E\" start=\"0.5\" group=\"-2\"/>"
                                "<trigger kind=\"3\" name=\"F\" start=\"0.6\" group=\"9\"/>"
                                "</animation>");
  SystemOption* option = SystemOption::GetInstance();
  if (!option->IsSeedTableReady()) option->GenTableForNumbers(false);
  auto draw = [option](int index) { return option->nTrapRand(index); };
  // An index whose draw picks the second of three (B), and whose draws differ from
  // those of entry 0, so that a draw stuck at one entry shows.
  int k = 1;
  while (draw(k) % 3 != 1 || draw(0) % 3 == 1 || draw(k + 2) % 3 == draw(0) % 3) ++k;
  TriggerMover* m = Character("Chars\\Hero");
  VTestHandle<AnimationTriggerDetectorComponent> c = Triggers(m);
  QV_SKIP_IF_GONE(!c);  // the character's overrides may take the component off as it joins
  m->SetRandomTrapIndex(k);
  std::map<int, SGroupID> groups;
  c->MakeGroupFilteringData(m, c->GetSequenceOnActiveAnimationTriggerFile("A"), groups);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[5].m_iGroup, 5);
  EXPECT_EQ(groups[5].m_iCount, 3);
  EXPECT_EQ(groups[5].m_iChosen, 1);  // group 5 comes first: index k
  EXPECT_EQ(groups[5].m_iSeen, -1);
  EXPECT_EQ(groups[9].m_iCount, 2);
  EXPECT_EQ(groups[9].m_iChosen, draw(k + 1) % 2);
  EXPECT_EQ(m->GetRandomTrapIndex(), k + 2);  // two draws advanced the index (and this read a third)
  // Without a character nothing is filled.
  std::map<int, SGroupID> none;
  c->MakeGroupFilteringData(nullptr, c->GetSequenceOnActiveAnimationTriggerFile("A"), none);
  EXPECT_TRUE(none.empty());

  // The animation start draws again, from where the index stands.
  m->SetRandomTrapIndex(k + 2);
  QV_START_ANIMATION(m, "A");
  std::set<std::string> written;
  for (const tagACTION_BUFFER& rec : QueuedRecords(m)) written.insert(TriggerOf(rec)->m_sName.str());
  const std::string chosen5(1, "ABC"[draw(k + 2) % 3]), chosen9(1, "GF"[draw(k + 3) % 2]);
  EXPECT_EQ(written, (std::set<std::string>{chosen5, "shake", "D", "E", chosen9}));
  EXPECT_EQ(m->GetActionBuffer().GetCount(), 5);
  EXPECT_EQ(m->GetRandomTrapIndex(), k + 4);
  // With the draw of B the group writes B, beside the ungrouped D.
  TriggerMover* other = Character("Chars\\Hero");
  other->SetRandomTrapIndex(k);
  QV_START_ANIMATION(other, "A");
  written.clear();
  for (const tagACTION_BUFFER& rec : QueuedRecords(other)) written.insert(TriggerOf(rec)->m_sName.str());
  EXPECT_EQ(written.count("B"), 1u);
  EXPECT_EQ(written.count("A") + written.count("C"), 0u);
  EXPECT_EQ(written.count("D"), 1u);
}

TEST_F(TriggerRecords, FilteredTriggersWriteNothing) {
  WriteActionData("Chars/Hero", "<animation name=\"A\">"
                                "<trigger kind=\"0\" name=\"any\" start=\"0.1\"/>"
                                "<trigger kind=\"0\" name=\"level2\" start=\"0.2\" filter1=\"2\"/>"
                                "<trigger kind=\"0\" name=\"level1\" start=\"0.3\" filter1=\"1\"/>"
                                "<trigger kind=\"3\" name=\"divergence\" start=\"0.4\" filter2=\"1073741824\"/>"
                                "</animation>");
  TriggerMover* m = Character("Chars\\Hero");
  m->m_iSkillLevel = 1;
  m->m_iDivergence = 101;
  QV_START_ANIMATION(m, "A");
  std::string written;
  for (const tagACTION_BUFFER& rec : QueuedRecords(m)) written += TriggerOf(rec)->m_sName.AsChar() + std::string(" ");
  EXPECT_EQ(written, "any level1 ");
}

TEST_F(TriggerRecords, SummonsOfModeOneComeEarly) {
  WriteActionData("Chars/Hero", "<animation name=\"A\">"
                                "<trigger kind=\"16\" start=\"0.02\" monster=\"1\" mode=\"1\"/>"
                                "<trigger kind=\"16\" start=\"0.5\" monster=\"1\" mode=\"1\"/>"
                                "<trigger kind=\"16\" start=\"0.5\" monster=\"1\" mode=\"2\"/>"
                                "</animation>");
  TriggerMover* m = Character("Chars\\Hero");
  QV_START_ANIMATION(m, "A");
  const auto records = QueuedRecords(m);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_FLOAT_EQ(TimeOf(records[0]), 0.0f);
  EXPECT_FLOAT_EQ(TimeOf(records[1]), 0.47f);
  EXPECT_FLOAT_EQ(TimeOf(records[2]), 0.5f);
}

TEST_F(TriggerRecords, TrajectoriesHandTheirSamplesToTheCharacter) {
  WriteActionData("Chars/Hero", "<animation name=\"A\">"
                                "<trigger kind=\"6\" name=\"Swing\" start=\"0.2\" end=\"0.9\"/>"
                                "<trigger kind=\"6\" name=\"NoFile\" start=\"0.3\" end=\"0.4\"/>"
                                "</animation>");
  VChunkFile f;
  f.CreateInMemory();
  f.StartChunk(1);
  f.WriteShort(1);
  f.EndChunk();
  const std::vector<uint8_t> bytes = f.GetBuffer();
  f.Close();
  ASSERT_TRUE(VFileAccessManager::GetInstance().WriteAll("Chars/Swing.sdf", bytes.data(), bytes.size()));
  TriggerMover* m = Character("Chars\\Hero");
  QV_START_ANIMATION(m, "A");
  const auto records = QueuedRecords(m);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].m_byKind, 12);
  EXPECT_FLOAT_EQ(TimeOf(records[0]), 0.2f);
  EXPECT_EQ(records[3].m_byKind, 13);
  EXPECT_FLOAT_EQ(TimeOf(records[3]), 0.9f);
  // Only the trajectory whose file is there gives the character samples: the file next to the action data.
  ASSERT_EQ(m->m_SamplingData.size(), 1u);
  ASSERT_NE(m->m_SamplingData[0], nullptr);
  EXPECT_STREQ(m->m_SamplingData[0]->m_sName, "Chars/Swing.sdf");
  EXPECT_EQ(m->m_SamplingData[0]->m_sVersion, 1);
}

TEST_F(TriggerRecords, SoundPlaysCarryTheProjectOfTheSoundTable) {
  WriteActionData("Chars/Hero", "<animation name=\"A\"><trigger kind=\"1\" name=\"swing\" project=\"From the file\"/></animation>");
  Write("Sounds/ActionData/Hero.xml", "<S Name=\"Hero\" Version=\"106\" ProjectName=\"Sounds/DR_Project_Mob\">"
                                      "<Animation AnimationName=\"A\"><Fmod/></Animation></S>");
  TriggerMover* m = Character("Chars\\Hero");
  VTestHandle<AnimationTriggerDetectorComponent> c = Triggers(m);
  QV_SKIP_IF_GONE(!c);  // the character's overrides may take the component off as it joins
  // The trigger is the action data's: held, as the component that holds it may go.
  const VTestHandle<VActionData> data = c->GetActionDataResource();
  auto* sound = dynamic_cast<SoundPlayTrigger*>(c->GetActionData(SOUND_PLAY_TRIGGER, 0, "A"));
  ASSERT_NE(sound, nullptr);
  // The first change: the table is not yet found when the triggers are written.
  m->ChangeActionTrigger("A", nullptr);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_STREQ(sound->m_sProjectName, "");
  EXPECT_STREQ(c->GetSoundProjectName(), "Sounds/DR_Project_Mob");
  m->ChangeActionTrigger("A", nullptr);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_STREQ(sound->m_sProjectName, "Sounds/DR_Project_Mob");
}

TEST_F(TriggerRecords, SoundEventsOfTheAnimation) {
  WriteActionData("Chars/Hero", "<animation name=\"A\"/><animation name=\"B\"/>");
  Write("Sounds/ActionData/Hero.xml",
        "<S Name=\"Hero\" Version=\"106\" ProjectName=\"Sounds/DR_Project_Mob\"><Animation AnimationName=\"A\">"
        "<Fmod soundeventname=\"Player/Swing\" attachbone=\"Bip01\" linktrigger=\"1;2;3;4\" linktriggertype=\"2\" onlyplayone=\"true\" "
        "fadeouttime=\"0.75\" PromotionLevelLimit=\"3\" DontStopWhenHide=\"true\" starttime=\"0.4\"/>"
        "<Fmod soundeventname=\"Player/Step\" starttime=\"0.1\"/>"
        "<Fmod soundeventname=\"Player/Filtered\" starttime=\"0.2\" filterdata1=\"2\"/>"
        "<Fmod soundeventname=\"Player/Promoted\" starttime=\"0.2\" PromotionLevelLimit=\"4\"/>"
        "</Animation></S>");
  TriggerMover* m = Character("Chars\\Hero");
  m->m_iSkillLevel = 1;
  m->m_iPromotion = 3;
  QV_START_ANIMATION(m, "A");
  const auto records = QueuedRecords(m);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_FLOAT_EQ(TimeOf(records[0]), 0.1f);
  const tagACTION_BUFFER& swing = records[1];
  EXPECT_EQ(swing.m_byKind, 7);
  EXPECT_FLOAT_EQ(TimeOf(swing), 0.4f);
  EXPECT_EQ(TriggerOf(swing), nullptr);
  Params p{swing};
  EXPECT_EQ(p.Value<int32_t>(), 0);
  EXPECT_EQ(p.Text(), "Sounds/DR_Project_Mob");
  EXPECT_EQ(p.Text(), "Player/Swing");
  EXPECT_EQ(p.Text(), "Bip01");
  EXPECT_EQ(p.Text(), "1;2;3;4");
  EXPECT_EQ(p.Value<int32_t>(), 2);
  EXPECT_EQ(p.Value<uint8_t>(), 1);
  EXPECT_FLOAT_EQ(p.Value<float>(), 0.75f);
  EXPECT_EQ(p.Value<int32_t>(), 3);
  EXPECT_EQ(p.Value<uint8_t>(), 1);
  EXPECT_TRUE(p.AtEnd());
  // Absent texts are empty texts.
  Params step{records[0]};
  EXPECT_EQ(step.Value<int32_t>(), 0);
  step.Text();
  step.Text();
  EXPECT_EQ(step.Text(), "");
  EXPECT_EQ(step.Text(), ";;;");
  // An animation without sound events writes none; a hidden character only those that do not stop when hidden.
  m->ClearActionBuffer();
  QV_START_ANIMATION(m, "B");
  EXPECT_EQ(m->GetActionBuffer().GetCount(), 0);
  m->SetVisibleBitmask(0);
  QV_START_ANIMATION(m, "A");
  ASSERT_EQ(m->GetActionBuffer().GetCount(), 1);
  EXPECT_FLOAT_EQ(TimeOf(*m->GetActionBuffer().GetAt(0)), 0.4f);
  // The status bit keeps all sound events out.
  m->ClearActionBuffer();
  m->SetVisibleBitmask(0xFFFFFFFFu);
  m->SetStatus(AnimationTriggerDetectorComponent::STATUS_NO_SOUND_RECORDS);
  QV_START_ANIMATION(m, "A");
  EXPECT_EQ(m->GetActionBuffer().GetCount(), 0);
}

TEST_F(TriggerRecords, AnEqualizerCodeHasItsOwnSoundTable) {
  WriteActionData("Chars/Hero", "<animation name=\"A\"/>");
  Write("Sounds/ActionData/Hero.xml", "<S Name=\"Hero\" Version=\"106\"><Animation AnimationName=\"A\"><Fmod starttime=\"0.1\"/></Animation></S>");
  Write("Sounds/ActionData/EQ7.xml", "<S Name=\"EQ7\" Version=\"106\" ProjectName=\"Eq\"><Animation AnimationName=\"A\">"
                                     "<Fmod starttime=\"0.2\"/><Fmod starttime=\"0.3\"/></Animation></S>");
  auto* m = static_cast<TriggerMover*>(Vision::Game.CreateEntity(V_RUNTIME_CLASS(TriggerMover), hkvVec3()));
  m->m_sEqualizerCode = "EQ7";
  VTestHandle<AnimationTriggerDetectorComponent> c = new AnimationTriggerDetectorComponent("Chars\\Hero");
  const VSmartPtr<AnimationTriggerDetectorComponent> joining = c.Get();  // held while it joins
  m->AddComponent(joining);
  QV_SKIP_IF_GONE(Triggers(m) != c.Get());  // the character's overrides may take the component off as it joins
  EXPECT_TRUE(GetFmodEventLoader()->IsLoad("Hero", nullptr));
  EXPECT_TRUE(GetFmodEventLoader()->IsLoad("", "EQ7"));
  m->ChangeActionTrigger("A", nullptr);
  QV_SKIP_IF_GONE(Triggers(m) != c.Get());
  EXPECT_EQ(m->GetActionBuffer().GetCount(), 2);
  EXPECT_STREQ(c->GetSoundProjectName(), "Eq");
}

TEST_F(TriggerRecords, ASoundTableThatGoesIsForgotten) {
  WriteActionData("Chars/Hero", "<animation name=\"A\"/>");
  Write("Sounds/ActionData/Hero.xml", "<S Name=\"Hero\" Version=\"106\"><Animation AnimationName=\"A\"><Fmod starttime=\"0.1\"/></Animation></S>");
  TriggerMover* m = Character("Chars\\Hero");
  VTestHandle<AnimationTriggerDetectorComponent> c = Triggers(m);
  QV_SKIP_IF_GONE(!c);  // the character's overrides may take the component off as it joins
  m->ChangeActionTrigger("A", nullptr);
  QV_SKIP_IF_TAKEN(c);
  ASSERT_NE(c->GetSoundTable(), nullptr);
  GetFmodEventLoader()->Clear();
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(c->GetSoundTable(), nullptr);
  m->ClearActionBuffer();
  QV_START_ANIMATION(m, "A");
  EXPECT_EQ(m->GetActionBuffer().GetCount(), 0);  // no table any more: no sound records
}

TEST_F(TriggerRecords, AFullQueueDropsRecordsQuietly) {
  std::string triggers;
  for (int i = 0; i < 120; ++i) triggers += "<trigger kind=\"0\" start=\"0.5\"/>";
  WriteActionData("Chars/Hero", "<animation name=\"A\">" + triggers + "</animation>");
  TriggerMover* m = Character("Chars\\Hero");
  QV_START_ANIMATION(m, "A");
  EXPECT_EQ(m->GetActionBuffer().GetCount(), CActionBuffer::MAX_ACTION_BUFFER);
}
