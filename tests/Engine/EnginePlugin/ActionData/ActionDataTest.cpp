/*
 * Tests how action data files are read, kept and released. A manager finds a file under the
 * current data roots, the text is parsed into animations with their triggers in file order, and a
 * trigger's kind number selects the class that holds its values. A file with one bad value is
 * refused as a whole, with a message naming the attribute and the trigger. Most tests share one
 * process-wide manager, so the fixture empties it and takes it out of the resource system after
 * each of them. The last test has a resource leave its manager in the middle of its own reload.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Base/VOnExit.h"
#include "Base/VResourceSystem.h"
#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"
#include "EnginePlugin/ActionData/RandomSummonTrigger.h"
#include "EnginePlugin/ActionData/SoundPlayTrigger.h"
#include "EnginePlugin/ActionData/SummonMonsterTrigger.h"
#include "EnginePlugin/ActionData/VActionData.h"
#include "EnginePlugin/ActionData/VActionResourceManager.h"
#include "Support/EngineScopes.h"
#include "Support/TempDir.h"
#include "Support/TestSupport.h"
#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Vision.h"

namespace {
// The tests take their data roots and the action data they load away again.
struct ActionData : ::testing::Test {
  void TearDown() override {
    // However a test ends (an assertion returns early), the manager leaves the resource
    // system it joined (no test finds it there).
    VActionResourceManager::GlobalManager().Unregister();
    // The global manager outlives the test. A resource left in it would be answered from memory to
    // the next test that asks for the same name, whatever data root that test has set.
    VActionResourceManager::GlobalManager().RemoveAll();
    VisAnimFileIO::ClearDataRoots();
  }
};
}  // namespace

TEST_F(ActionData, ManagerIsFoundByNameOnlyWhileRegistered) {
  // Holds because nothing registers the manager on its own and every earlier test of this fixture
  // has unregistered it.
  EXPECT_EQ(VActionResourceManager::GetResourceManagerByName("VActionResourceManager"), nullptr);
  VActionResourceManager::GlobalManager().Register();
  EXPECT_EQ(VActionResourceManager::GetResourceManagerByName("VActionResourceManager"), &VActionResourceManager::GlobalManager());
  EXPECT_EQ(VActionResourceManager::GetResourceManagerByName("Other"), nullptr);
  VActionResourceManager::GlobalManager().Unregister();
  EXPECT_EQ(VActionResourceManager::GetResourceManagerByName("VActionResourceManager"), nullptr);
}

TEST_F(ActionData, AnimationsAndTriggersInFileOrder) {
  const DataRootScope root(TestDataPath("anim"));
  VActionResourceManager& m = VActionResourceManager::GlobalManager();
  VActionData* d = m.LoadResource("PC_A.adf");
  ASSERT_NE(d, nullptr);
  // File names are matched without regard to case, and the second request returns the same object
  // instead of loading a copy.
  EXPECT_EQ(m.LoadResource("pc_a.ADF"), d);
  ASSERT_EQ(d->GetAnimationCount(), 3);
  VAnimationInfo* a = d->FindAnimation("A_Attack01");
  ASSERT_EQ(a, d->GetAnimation(0));  // the first of that name
  EXPECT_EQ(a->m_iMode, 2);
  ASSERT_EQ(a->GetTriggerCount(), 3);
  // The dynamic_cast checks that the kind created the right class, which comparing m_byKind alone
  // would not show.
  auto* hit = dynamic_cast<AttackJudgmentTrigger*>(a->GetTrigger(0));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->m_byKind, ATTACK_JUDGMENT_TRIGGER);
  EXPECT_EQ(hit->m_sGroup, 2);
  EXPECT_FLOAT_EQ(hit->m_fStartTime, 0.3f);
  EXPECT_FLOAT_EQ(hit->m_fEndTime, 0.4f);
  EXPECT_EQ(hit->m_dwFilter1, 1u);
  EXPECT_EQ(hit->m_sShape, 1);
  // A tolerance of zero makes this an exact comparison.
  EXPECT_TRUE(hit->m_vOffset.isEqual(hkvVec3(0, 100, 0), 0.0f));
  EXPECT_FLOAT_EQ(hit->m_fWidth, 50.0f);
  EXPECT_FLOAT_EQ(hit->m_fDepth, 200.0f);
  EXPECT_FLOAT_EQ(hit->m_fHeight, 80.0f);
  EXPECT_FLOAT_EQ(hit->m_fRadius, 0.0f);  // not given: the default
  EXPECT_STREQ(hit->m_sName, "hit");
  auto* sound = dynamic_cast<SoundPlayTrigger*>(a->GetTrigger(1));
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->m_byKind, SOUND_PLAY_TRIGGER);
  EXPECT_STREQ(sound->m_sProjectName, "Sounds/DR_Project_Mob");
  auto* summon = dynamic_cast<SummonMonsterTrigger*>(a->GetTrigger(2));
  ASSERT_NE(summon, nullptr);
  EXPECT_EQ(summon->m_dwMonsterID, 1201u);
  EXPECT_EQ(summon->m_iSummonMode, 1);
  auto* random = dynamic_cast<RandomSummonTrigger*>(d->GetAnimation(2)->GetTrigger(0));
  ASSERT_NE(random, nullptr);
  EXPECT_EQ(random->m_dwMonsterID[2], 4294967295u);  // the whole unsigned 32-bit range
  EXPECT_STREQ(ActionTrigger::GetKindName(39), "DelSummonMonsterTrigger");
  // Kind 39 is the last one with a name. The loader draws the same line: kind="40" is refused in
  // the tests below.
  EXPECT_EQ(ActionTrigger::GetKindName(40), nullptr);
  // The manager held the reference that kept d alive, so neither d nor the animation and trigger
  // pointers taken from it are used after this.
  EXPECT_TRUE(m.RemoveResource(d));
  EXPECT_EQ(m.GetResourceCount(), 0);
}

TEST_F(ActionData, MalformedFilesAreRefusedWhole) {
  // One fault per text: a missing name or kind, a number that is not one, an unknown kind, a
  // negative time, a negative filter, a group outside 16 bits, a tag cut off, and a wrong root
  // element. 32768 and -32769 lie one step outside the signed 16-bit range.
  const char* bad[] = {
      "<actiondata><animation/></actiondata>",
      "<actiondata><animation name=\"A\" mode=\"x\"/></actiondata>",
      "<actiondata><animation name=\"A\"><trigger/></animation></actiondata>",
      "<actiondata><animation name=\"A\"><trigger kind=\"40\"/></animation></actiondata>",
      "<actiondata><animation name=\"A\"><trigger kind=\"3\" start=\"-1\"/></animation></actiondata>",
      "<actiondata><animation name=\"A\"><trigger kind=\"3\" filter2=\"-4\"/></animation></actiondata>",
      "<actiondata><animation name=\"A\"><trigger kind=\"3\" group=\"70000\"/></animation></actiondata>",
      "<actiondata><animation name=\"A\"><trigger kind=\"3\" group=\"32768\"/></animation></actiondata>",
      "<actiondata><animation name=\"A\"><trigger kind=\"3\" group=\"-32769\"/></animation></actiondata>",
      "<actiondata><animation name=\"A\"><trigger kind=\"3\"",
      "<other/>",
  };
  for (const char* text : bad) {
    VActionData d("x.adf");
    std::string error;
    EXPECT_FALSE(d.LoadFromText(text, &error)) << text;
    EXPECT_FALSE(error.empty());
    // In most of these texts the animation itself is fine and the fault comes later, in its
    // trigger. The count must still be 0, so what was read before the fault is not kept.
    EXPECT_EQ(d.GetAnimationCount(), 0);
  }
  // Cleared first so that the single warning counted below can come from this load alone.
  Vision::Error.ClearRecords();
  EXPECT_EQ(VActionResourceManager::GlobalManager().LoadResource("Missing.adf"), nullptr);
  EXPECT_EQ(Vision::Error.GetWarnings().size(), 1u);
}

TEST_F(ActionData, ManagerIsAResourceManagerOfTheResourceSystem) {
  const DataRootScope root(TestDataPath("anim"));
  VActionResourceManager& m = VActionResourceManager::GlobalManager();
  // FindManager answers only managers that have joined, so this has to come before the lookup.
  m.Register();
  VResourceManager* found = VResourceSystem::FindManager("VActionResourceManager");
  ASSERT_EQ(found, &m);
  // Loaded through the generic interface, the same resource comes back typed.
  VManagedResource* r = found->LoadResource("PC_A.adf");
  ASSERT_NE(r, nullptr);
  // The resource is already there, so this request returns the same object, and the count checked
  // next shows that asking again adds no reference.
  EXPECT_EQ(m.LoadResource("PC_A.adf"), r);
  EXPECT_EQ(r->GetRefCount(), 1);  // the manager's reference
  // Unloaded by the resource system, it is read again on the next request.
  r->DoUnload();
  VActionData* again = m.LoadResource("PC_A.adf");
  ASSERT_EQ(again, r);
  EXPECT_EQ(again->GetAnimationCount(), 3);
  // Purging releases resources that nobody but the manager refers to, and returns how many went.
  // Here that is the one resource, so r and again must not be used any more.
  EXPECT_EQ(m.PurgeUnusedResources(), 1);
  EXPECT_EQ(m.GetResourceCount(), 0);
  m.Unregister();
  EXPECT_EQ(VResourceSystem::FindManager("VActionResourceManager"), nullptr);
}

namespace {
// An action data of one animation with one trigger of the given attributes;
// null (error text set) when it is refused.
std::unique_ptr<VActionData> ReadTrigger(const std::string& attributes, std::string* error = nullptr) {
  // The name is a label; the content comes from the text below and no file is opened.
  auto d = std::make_unique<VActionData>("t.adf");
  std::string e;
  // The attributes are pasted into the tag as they are, so the caller has to supply them complete
  // with quotes.
  if (!d->LoadFromText("<actiondata><animation name=\"A\"><trigger " + attributes + "/></animation></actiondata>", &e)) {
    if (error) *error = e;
    return nullptr;
  }
  return d;
}
// Relies on the shape ReadTrigger builds, one animation with one trigger. The pointer is good only
// while the caller keeps the unique_ptr, and a refused trigger gives null.
ActionTrigger* Only(const std::unique_ptr<VActionData>& d) { return d ? d->GetAnimation(0)->GetTrigger(0) : nullptr; }
}  // namespace

TEST_F(ActionData, NumbersAreBaseTenWithinTheirDeclaredRanges) {
  struct {
    const char* attributes;
    // Values come in pairs around the edge of their range: monster is unsigned 32-bit, so
    // 4294967295 passes and 4294967296 fails; group is signed 16-bit with 32767 against 32768;
    // turnmesh stops at 255 and explosionside at 65535, neither of them taking a negative value.
    bool ok;
  } cases[] = {
      {"kind=\"16\" monster=\"4294967295\"", true},   // the largest identifier
      {"kind=\"16\" monster=\"4294967296\"", false},  // one past it
      {"kind=\"16\" monster=\"-1\"", false},
      {"kind=\"16\" monster=\"0x10\"", false},        // no other base
      {"kind=\"16\" monster=\"010\"", true},          // a leading zero is still decimal
      {"kind=\"16\" monster=\"12abc\"", false},       // trailing garbage
      {"kind=\"16\" monster=\" 12 \"", true},         // blanks around are fine
      {"kind=\"16\" mode=\"2147483648\"", false},
      {"kind=\"36\" monster3=\"4294967295\"", true},
      {"kind=\"36\" monster2=\"1.5\"", false},
      {"kind=\"3\" filter1=\"4294967295\" filter3=\"0\"", true},
      {"kind=\"3\" filter2=\"1e3\"", false},
      {"kind=\"3\" group=\"32767\"", true},
      {"kind=\"3\" group=\"32768\"", false},
      {"kind=\"3\" turnmesh=\"255\"", true},
      {"kind=\"3\" turnmesh=\"256\"", false},
      {"kind=\"3\" explosionside=\"65535\"", true},
      {"kind=\"3\" explosionside=\"-1\"", false},
      {"kind=\"3\" rotationkind=\"-32768\"", true},
      {"kind=\"3\" hitcheck=\"-2147483648\"", true},
      {"kind=\"3\" chainmode=\"1 2\"", false},
      {"kind=\"39\"", true},
      {"kind=\"40\"", false},
      {"kind=\"3x\"", false},
      {"kind=\"0x3\"", false},
      {"kind=\" 7\"", true},
  };
  for (auto& c : cases) {
    std::string error;
    // The attributes are streamed into the failure message together with the error text, so a
    // wrong verdict shows which case it was and what the reader said.
    auto d = ReadTrigger(c.attributes, &error);
    EXPECT_EQ(d != nullptr, c.ok) << c.attributes << " " << error;
    if (!c.ok) {
      // The message must point at the trigger, since a file can hold many of them with the same
      // attributes.
      EXPECT_NE(error.find("in trigger"), std::string::npos) << error;
    }
  }
  auto d = ReadTrigger("kind=\"16\" monster=\"010\"");
  ASSERT_TRUE(d);
  // Ten, not eight: a parser that guesses the base from the prefix would take "010" as octal. The
  // static_cast is valid because kind 16 was requested above.
  EXPECT_EQ(static_cast<SummonMonsterTrigger*>(Only(d))->m_dwMonsterID, 10u);
  EXPECT_FALSE(ReadTrigger("kind=\"1\" name=\"x\" start=\"0.5 \" end=\"0.5s\""));
  // The animation's mode too.
  VActionData m("m.adf");
  EXPECT_FALSE(m.LoadFromText("<actiondata><animation name=\"A\" mode=\"2x\"/></actiondata>"));
  // Unlike the identifiers, the mode is signed, so a negative number is accepted.
  EXPECT_TRUE(m.LoadFromText("<actiondata><animation name=\"A\" mode=\"-2\"/></actiondata>"));
}

TEST_F(ActionData, TriggerValuesAreTypedMembersReadOnce) {
  const DataRootScope root(TestDataPath("anim"));
  VActionData* d = VActionResourceManager::GlobalManager().LoadResource("Chain.adf");
  ASSERT_NE(d, nullptr);
  auto* t = dynamic_cast<AttackJudgmentTrigger*>(d->GetAnimation(0)->GetTrigger(0));
  ASSERT_NE(t, nullptr);
  // 65537 is 65536 + 1, so a member or a parse step of 16 bits would leave just 1.
  EXPECT_EQ(t->m_dwFilter1, 65537u);
  EXPECT_EQ(t->m_dwFilter3, 4294967295u);
  EXPECT_EQ(t->m_sGroup, -3);
  EXPECT_EQ(t->m_sShape, 0);
  EXPECT_TRUE(t->m_vOffset.isEqual(hkvVec3(0, -50, 10), 0.0f));
  // The floats in this file, such as 40, 0.5 and 0.25, have exact binary forms, so they can be
  // compared with EXPECT_EQ instead of a tolerance.
  EXPECT_EQ(t->m_fWidth, 40.0f);
  EXPECT_EQ(t->m_fDepth, 60.0f);
  EXPECT_EQ(t->m_fRadius, 300.0f);
  EXPECT_EQ(t->m_fAngle, 90.0f);
  EXPECT_EQ(t->m_fHeight, 120.0f);
  EXPECT_EQ(t->m_fInnerRadius, 20.0f);
  EXPECT_TRUE(t->m_vLinkStartOffset.isEqual(hkvVec3(1, 2, 3), 0.0f));
  EXPECT_EQ(t->m_fLinkSpeed, 900.0f);
  EXPECT_EQ(t->m_fStraightTimeFactor, 0.5f);
  EXPECT_EQ(t->m_fHeadHitHalfHeight, 45.0f);
  EXPECT_EQ(t->m_sRotationKind, 3);
  EXPECT_EQ(t->m_fRotationSpeed, 90.0f);
  EXPECT_EQ(t->m_byTurnMesh, 1);
  EXPECT_EQ(t->m_byTurnParticle, 0);
  EXPECT_TRUE(t->m_vExplosionOffset.isEqual(hkvVec3(0, -20, 0), 0.0f));
  EXPECT_EQ(t->m_fExplosionRadius, 150.0f);
  EXPECT_EQ(t->m_fExplosionAngle, 360.0f);
  EXPECT_EQ(t->m_fExplosionHeight, 100.0f);
  EXPECT_EQ(t->m_fExplosionInnerRadius, 0.0f);
  EXPECT_EQ(t->m_wExplosionSideRule, 2);
  EXPECT_EQ(t->m_iReactionTargetType, 7);
  // Negative, so this member has to stay signed, unlike the filters above.
  EXPECT_EQ(t->m_iHitCheck, -1);
  EXPECT_EQ(t->m_iChainMode, 1);
  EXPECT_EQ(t->m_fRowPlay, 1.5f);
  EXPECT_EQ(t->m_fLinkCount, 2.5f);
  EXPECT_TRUE(t->m_vFollowOffset.isEqual(hkvVec3(0, 0, 10), 0.0f));
  EXPECT_EQ(t->m_fFollowRadius, 400.0f);
  EXPECT_EQ(t->m_fFollowAngle, 60.0f);
  EXPECT_EQ(t->m_fFollowInnerRadius, 5.0f);
  EXPECT_EQ(t->m_fContinuousDuration, 1.0f);
  EXPECT_EQ(t->m_fContinuousInterval, 0.25f);
  // The library writes the sound table's project name into a sound trigger.
  auto* sound = dynamic_cast<SoundPlayTrigger*>(d->GetAnimation(0)->GetTrigger(1));
  ASSERT_NE(sound, nullptr);
  // The file gives no project name here. The member starts empty and must accept a later
  // assignment, because it is filled after loading.
  EXPECT_TRUE(sound->m_sProjectName.IsEmpty());
  sound->m_sProjectName = "Sounds/DR_Project";
  EXPECT_STREQ(sound->m_sProjectName, "Sounds/DR_Project");
}

TEST_F(ActionData, NonFiniteValuesAreRefusedWithALogLine) {
  const DataRootScope root(TestDataPath("anim"));
  const char* floats[] = {"start", "end", "width", "depth", "radius", "angle", "height", "innerradius", "linkspeed", "straighttime",
                          "headhit", "rotationspeed", "explosionradius", "explosionangle", "explosionheight", "explosioninnerradius",
                          "rowplay", "linkcount", "followradius", "followangle", "followinnerradius", "duration", "interval"};
  const char* vectors[] = {"offset", "linkstart", "explosionoffset", "followoffset"};
  // 1e39 is above the largest float, about 3.4e38, and would become infinity. 0x1p3 is a
  // hexadecimal float that strtof would read as 8, so the reader has to reject it itself.
  const char* bad[] = {"nan", "inf", "-inf", "1e39", "0x1p3"};
  for (const char* name : floats)
    for (const char* value : bad) {
      std::string error;
      EXPECT_FALSE(ReadTrigger(std::string("kind=\"3\" name=\"j\" ") + name + "=\"" + value + "\"", &error)) << name << "=" << value;
      // The message has to carry both the attribute and the trigger's name, so that the faulty
      // spot in the file can be found.
      EXPECT_NE(error.find(std::string("'") + name + "' in trigger 'j'"), std::string::npos) << error;
    }
  // A vector is exactly three finite numbers separated by blanks. Two, four, or a list with commas
  // is refused.
  for (const char* name : vectors)
    for (const char* value : {"1 nan 2", "inf 0 0", "1 2", "1 2 3 4", "1,2,3"})
      EXPECT_FALSE(ReadTrigger(std::string("kind=\"3\" ") + name + "=\"" + value + "\"")) << name << "=" << value;
  // Several blanks or a tab between the numbers count as one separator, and blanks at either end
  // are ignored.
  EXPECT_TRUE(ReadTrigger("kind=\"3\" offset=\" 1  2\t3 \" start=\"0\" end=\"1e-3\""));
  // The link count is bounded: a chain never appends more links than that.
  const std::string most = std::to_string(AttackJudgmentTrigger::MAX_LINK_COUNT);
  // The bound itself is still allowed; the values below lie above it. 3e38 is a finite float, so
  // the finiteness check would let it through and the bound is what refuses it.
  EXPECT_TRUE(ReadTrigger("kind=\"3\" linkcount=\"" + most + "\""));
  for (const char* value : {"4096.5", "1e30", "3e38"}) {
    std::string error;
    EXPECT_FALSE(ReadTrigger(std::string("kind=\"3\" name=\"j\" linkcount=\"") + value + "\"", &error)) << value;
    EXPECT_NE(error.find("bad value '" + std::string(value) + "' of 'linkcount' in trigger 'j'"), std::string::npos) << error;
  }
  // Loaded as a file, the refusal is a warning in the engine's log and nothing is kept.
  {
    // Declared before the inner root, so on leaving the block the root scope ends first and the
    // data roots never name a directory that is gone.
    TempDir dir;
    // The stream is a temporary, destroyed at the end of the statement. The file is therefore
    // written out and closed before LoadResource opens it.
    std::ofstream(dir.File("Bad.adf")) << "<actiondata><animation name=\"A\"><trigger kind=\"3\" name=\"j\" radius=\"12 m\"/></animation></actiondata>";
    const DataRootScope root(dir.Path());
    Vision::Error.ClearRecords();
    EXPECT_EQ(VActionResourceManager::GlobalManager().LoadResource("Bad.adf"), nullptr);
    ASSERT_EQ(Vision::Error.GetWarnings().size(), 1u);
    EXPECT_NE(Vision::Error.GetWarnings()[0].find("Action data 'Bad.adf' is malformed: bad value '12 m' of 'radius' in trigger 'j'"),
              std::string::npos)
        << Vision::Error.GetWarnings()[0];
    // A refused file must not leave an empty entry behind, or a later request would be answered
    // with a resource that has no content.
    EXPECT_EQ(VActionResourceManager::GlobalManager().GetResourceCount(), 0);
  }
}

namespace {
// A host's manager whose action data run the host's action once they have read their file
// (a resource's load is the resource class's code: a call out).
class HostActionData : public VActionData {
 public:
  using VActionData::VActionData;
  // Runs the normal load first and the host's action after it, while the manager's request is
  // still in progress further up the call stack.
  bool Reload() override {
    // Kept in a local because the action may let go of this very object; nothing after the call
    // reads a member.
    const bool read = VActionData::Reload();
    // The action is moved out of its slot before it runs. It therefore runs once, a load started
    // from inside it finds no action, and clearing the slot meanwhile does not destroy the
    // function being executed.
    if (auto once = std::exchange(OnRead(), nullptr)) once();
    return read;
  }
  // One slot shared by all objects of the class, since the manager creates them and the test has
  // no other way to hand in a callable. It is returned by reference so that it can be both
  // assigned and exchanged.
  static std::function<void()>& OnRead() {
    static std::function<void()> s;
    return s;
  }
};

class HostActionManager : public VActionResourceManager {
 public:
  // The manager calls this hook when it needs a new resource, which makes LoadResource produce
  // objects that run the host's action.
  VManagedResource* CreateResource(const char* fileName) override { return CreateLoaded<HostActionData>(fileName); }
};

// What the host does while an unloaded resource is read again.
struct ReloadHostCase {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing; the
  // manager and the resource are passed in.
  void (*act)(HostActionManager& m, VActionData* d);
  bool answered;  // the manager answers the resource only while it still keeps it
};

// Purging must leave the resource in place although only the manager keeps it, as the load in
// progress still uses it. The other two take it out explicitly, so the request has nothing left to
// answer.
const ReloadHostCase kReloadHostCases[] = {
    {"purges", [](HostActionManager& m, VActionData*) { m.PurgeUnusedResources(); }, true},
    {"takes it out of the manager", [](HostActionManager& m, VActionData* d) { m.RemoveResource(d); }, false},
    {"lets go of every resource", [](HostActionManager& m, VActionData*) { m.DeleteAllResources(); }, false},
};
}  // namespace

// A resource unloaded meanwhile is read again when it is asked for; its load may take it
// out of the manager (its last reference): it lives until the load is done, and then the
// manager answers none.
TEST_F(ActionData, AResourceTakenOutOfItsManagerWhileItIsReadAgainIsNotAnswered) {
  const DataRootScope root(TestDataPath("anim"));
  for (const ReloadHostCase& k : kReloadHostCases) {
    SCOPED_TRACE(k.name);
    // A manager of its own for each case, so what one action removes cannot affect the next case
    // or the global manager.
    HostActionManager m;
    VActionData* d = m.LoadResource("PC_A.adf");
    ASSERT_NE(d, nullptr);
    // Makes the next request read the file again while the object, and so the pointer d, stays
    // with the manager.
    d->DoUnload();
    int heard = 0;
    // Set after the first load, since that load would have used the action up while d had no value
    // yet.
    HostActionData::OnRead() = [&] {
      ++heard;
      k.act(m, d);
    };
    // The action reads this iteration's locals: it goes with them, however the test ends.
    const VOnExit noAction([] { HostActionData::OnRead() = nullptr; });
    // This request finds the resource unloaded and calls Reload, which runs the action on the same
    // manager before LoadResource has returned.
    VActionData* again = m.LoadResource("PC_A.adf");
    // Exactly once: zero would mean the file was not read again, and the checks below would then
    // prove nothing.
    EXPECT_EQ(heard, 1);
    if (k.answered) {
      ASSERT_EQ(again, d);
      EXPECT_TRUE(again->IsLoaded());
      EXPECT_EQ(again->GetAnimationCount(), 3);
      EXPECT_EQ(m.GetResourceCount(), 1);
    } else {
      // d may be destroyed by now, so this branch looks at the answer and the count and does not
      // touch d.
      EXPECT_EQ(again, nullptr);
      EXPECT_EQ(m.GetResourceCount(), 0);
    }
  }
}
