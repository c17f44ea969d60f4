// The particle-event data: the readers of the particle-event, change-info and
// group files (kinds, defaults, version gates, the old filter form, texts longer
// than their fields, damaged files, deep nesting, huge counts), the unique
// handles under an injected clock, and the pool of trigger records.
#include <tinyxml.h>

#include <set>
#include <string>

#include "CharacterParticleTestSupport.h"
#include "Base/XMLHelper.h"
#include "Components/CharacterParticle/CharacterParticleDataManager.h"

namespace {
using CharacterParticleData = CharacterParticleFixture;

// The events of one animation of a file written with these effects.
std::vector<VCharacterParticleDataInfo_t> Read(const std::string& effects, int version = 104) {
  // The XML is parsed from memory, so a test can vary a version or an attribute without writing a
  // file. The checks are EXPECTs: a parse or load that fails is recorded against the calling test,
  // and the helper still runs on to return a list.
  TiXmlDocument doc;
  const std::string text = ParticleFile(AnimationOf("A", effects), version);
  EXPECT_TRUE(XMLHelper::ParseDocument(doc, text.c_str(), text.size(), "test.xml"));
  CharacterParticleDataManager data;
  EXPECT_TRUE(data.LoadFromElement(doc.RootElement()));
  std::vector<VCharacterParticleDataInfo_t> out;
  // The return value is dropped on purpose of the signature: out starts empty, and ReadOne copes
  // with a list that stays empty.
  data.GetParticleDataList("A", out);
  return out;
}

// An empty list yields a constructed record instead of an access past the end. Such a record has a
// guarantee time of 0 where a read one has -1, so the test of the defaults fails on it rather than
// passing by luck.
VCharacterParticleDataInfo_t ReadOne(const std::string& attributes, int version = 104) {
  auto list = Read(Effect(attributes), version);
  return list.empty() ? VCharacterParticleDataInfo_t() : list[0];
}

// Turns a filter word into the set of its bit positions, so that a failed comparison names bits
// instead of one large number: 0x10006 becomes {1, 2, 16}.
std::set<int> Bits(uint32_t w) {
  std::set<int> s;
  // The mask is built from 1u because shifting a signed 1 into bit 31 would touch the sign bit.
  for (int i = 0; i < 32; ++i)
    if (w & (1u << i)) s.insert(i);
  return s;
}

// Builds a clock reading on a fixed day. The braces zero the fields not set here, milliseconds
// among them, so equal arguments give equal readings.
SYSTEMTIME At(int h, int m, int s) {
  SYSTEMTIME t{};
  t.wYear = 2026;
  t.wMonth = 1;
  t.wDay = 1;
  t.wHour = (WORD)h;
  t.wMinute = (WORD)m;
  t.wSecond = (WORD)s;
  return t;
}
}  // namespace

// ---------------------------------------------------------------- the event reader

TEST_F(CharacterParticleData, KindsFollowTheTypeTextExactly) {
  // The match is case-sensitive: "particle" and "MESH" end up as 100, just like an empty text. The
  // nullptr row stands for an effect that has no type attribute at all.
  const struct {
    const char* type;
    int kind;
  } cases[] = {{"Particle", 1}, {"Mesh", 2}, {"Prefab", 3}, {"particle", 100}, {"MESH", 100}, {"", 100}, {nullptr, 100}};
  for (const auto& c : cases) {
    // Without a type, the effect still gets an unrelated attribute, so the row tests a missing
    // type and not an element with no attributes.
    const std::string attributes = c.type ? std::string("type=\"") + c.type + "\"" : "eventname=\"x\"";
    EXPECT_EQ(ReadOne(attributes).m_iKind, c.kind) << (c.type ? c.type : "(none)");
  }
}

TEST_F(CharacterParticleData, AbsentAttributesTakeTheirDefaults) {
  // One component each of the offset and the scale is given. The others must fall back one by one,
  // to 0 for an offset and to 1 for a scale, instead of the whole vector being taken or dropped
  // together.
  const VCharacterParticleDataInfo_t d = ReadOne("type=\"Particle\" offsety=\"2\" scalez=\"3\"");
  EXPECT_EQ(d.m_fOffset[0], 0.0f);
  EXPECT_EQ(d.m_fOffset[1], 2.0f);
  EXPECT_EQ(d.m_fScale[0], 1.0f);
  EXPECT_EQ(d.m_fScale[2], 3.0f);
  EXPECT_EQ(d.m_fStartTime, 0.0f);
  EXPECT_EQ(d.m_fEndTime, 0.0f);
  EXPECT_EQ(d.m_fReleaseGuaranteeTime, -1.0f);  // read records say "no guarantee"
  EXPECT_TRUE(d.m_bApplyAnimSpeed);
  EXPECT_TRUE(d.m_bHideWhenEntityInvisible);
  EXPECT_FALSE(d.m_bShowAlways);
  EXPECT_FALSE(d.m_bInheritRotation);
  EXPECT_STREQ(d.m_szBoneName, "");
  EXPECT_EQ(d.m_iPromotionLevelLimit, 0);
  // A constructed record differs from a read one only in the guarantee time.
  EXPECT_EQ(VCharacterParticleDataInfo_t().m_fReleaseGuaranteeTime, 0.0f);
}

TEST_F(CharacterParticleData, EveryAttributeIsRead) {
  // The values differ from the defaults, so an attribute that is skipped shows up. That is why
  // applyanimspeed and hidewhenentityinvisible are "false" here while the other flags are "true".
  // The fractions are exact in binary, which lets the floats be compared with EXPECT_EQ.
  const VCharacterParticleDataInfo_t d = ReadOne(
      "type=\"Mesh\" eventname=\"glow\" filename=\"Particles\\Forever.xml\" starttime=\"0.25\" attachbone=\"R_Hand\" offsetx=\"1\" "
      "offsety=\"2\" offsetz=\"3\" scalex=\"4\" scaley=\"5\" scalez=\"6\" rotationx=\"7\" rotationy=\"8\" rotationz=\"9\" "
      "endtime=\"-1\" fadeout=\"0.5\" fadein=\"0.75\" inheritrotation=\"true\" inheritrotationext=\"true\" followentity=\"true\" "
      "applyanimspeed=\"false\" cameradirection=\"true\" releaseonsequencechanged=\"true\" onlytranslatebonepos=\"true\" "
      "filterdata1=\"1\" filterdata2=\"2\" filterdata3=\"3\" releaseguaranteetime=\"2.5\" hidewhenentityinvisible=\"false\" "
      "PromotionLevelLimit=\"2\" showalways=\"true\"");
  EXPECT_EQ(d.m_iKind, 2);
  EXPECT_STREQ(d.m_szEventName, "glow");
  EXPECT_STREQ(d.m_szFileName, "Particles\\Forever.xml");
  EXPECT_STREQ(d.m_szBoneName, "R_Hand");
  EXPECT_EQ(d.m_fStartTime, 0.25f);
  EXPECT_EQ(d.m_fEndTime, -1.0f);
  // Offset, scale and rotation hold the run 1 to 9, three numbers each, so a swapped axis or a
  // mixed-up vector gives a wrong number. For i = 1 the expected values are 2, 5 and 8.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(d.m_fOffset[i], 1.0f + (float)i);
    EXPECT_EQ(d.m_fScale[i], 4.0f + (float)i);
    EXPECT_EQ(d.m_fRotation[i], 7.0f + (float)i);
    EXPECT_EQ(d.m_dwFilterData[i], (uint32_t)i + 1);
  }
  EXPECT_EQ(d.m_fFadeOutTime, 0.5f);
  EXPECT_EQ(d.m_fFadeInTime, 0.75f);
  EXPECT_TRUE(d.m_bInheritRotation && d.m_bInheritRotationExt && d.m_bFollowEntity && d.m_bCameraDirection &&
              d.m_bReleaseOnSequenceChanged && d.m_bOnlyTranslateBonePos && d.m_bShowAlways);
  EXPECT_FALSE(d.m_bApplyAnimSpeed);
  EXPECT_FALSE(d.m_bHideWhenEntityInvisible);
  EXPECT_EQ(d.m_fReleaseGuaranteeTime, 2.5f);
  EXPECT_EQ(d.m_iPromotionLevelLimit, 2);
}

TEST_F(CharacterParticleData, VersionsGateTheirAttributes) {
  // One text carries both the new filter word and the old skill attributes, and the version alone
  // decides which of them counts.
  const std::string a =
      "inheritrotationext=\"true\" filterdata1=\"7\" PromotionLevelLimit=\"3\" showalways=\"true\" skilllevel=\"1\" skillcondition=\"1\"";
  // Each step opens one gate: 101 takes filterdata1 (7) in place of the old skill form (1), 102
  // adds the extended rotation flag, 103 the promotion limit and 104 the always-shown flag. Below
  // its version an attribute is ignored and the default stays.
  const struct {
    int version;
    bool ext;
    uint32_t w1;  // the new word, or the old form's skill level 1 (bit 0)
    int promotion;
    bool always;
  } cases[] = {{0, false, 1, 0, false},   {100, false, 1, 0, false}, {101, false, 7, 0, false},
               {102, true, 7, 0, false},  {103, true, 7, 3, false},  {104, true, 7, 3, true}};
  for (const auto& c : cases) {
    const VCharacterParticleDataInfo_t d = ReadOne(a, c.version);
    EXPECT_EQ(d.m_bInheritRotationExt, c.ext) << c.version;
    EXPECT_EQ(d.m_dwFilterData[0], c.w1) << c.version;
    EXPECT_EQ(d.m_iPromotionLevelLimit, c.promotion) << c.version;
    EXPECT_EQ(d.m_bShowAlways, c.always) << c.version;
  }
}

TEST_F(CharacterParticleData, OldFiltersBecomeFilterWords) {
  // In the first word, skill level n is bit n-1. With level 3, condition 1 gives bit 2 alone, 4
  // gives the levels below (bits 0 and 1), and 2 and 3 both give the levels above (bits 3 to 9).
  // An unknown condition sets nothing. The second word takes group:value pairs: group 1 starts at
  // bit 0, group 2 at bit 16. Group 1 is filled from its smallest to its largest value, so
  // "1:3;1:1" also sets bit 1 for the unlisted 2. Malformed pairs and group 3 are dropped.
  const struct {
    const char* attributes;
    std::set<int> w1, w2;
  } cases[] = {
      {"skilllevel=\"3\" skillcondition=\"2\"", {3, 4, 5, 6, 7, 8, 9}, {}},
      {"skilllevel=\"3\" skillcondition=\"3\"", {3, 4, 5, 6, 7, 8, 9}, {}},
      {"skilllevel=\"3\" skillcondition=\"4\"", {0, 1}, {}},
      {"skilllevel=\"3\" skillcondition=\"1\"", {2}, {}},
      {"skilllevel=\"3\" skillcondition=\"9\"", {}, {}},
      {"skilllevel=\"3\" skillcondition=\"1\" combattype=\"1\" chargelevel=\"0\"", {2, 17, 24}, {}},
      {"divergencevalue=\"1:2;1:3;2:1\"", {}, {1, 2, 16}},
      {"divergencevalue=\"1:3;1:1\"", {}, {0, 1, 2}},
      {"divergencevalue=\"-1\"", {}, {}},
      {"divergencevalue=\"3:1;1;x\"", {}, {}},
      {"divergencevalue=\"1:0;1:2\"", {}, {1}},  // a smallest 0 counts as none seen
  };
  for (const auto& c : cases) {
    // Version 100 is needed here: from 101 on the reader takes the filterdata words and these
    // attributes would have no effect.
    const VCharacterParticleDataInfo_t d = ReadOne(c.attributes, 100);
    EXPECT_EQ(Bits(d.m_dwFilterData[0]), c.w1) << c.attributes;
    EXPECT_EQ(Bits(d.m_dwFilterData[1]), c.w2) << c.attributes;
    // The old form has nothing to put in the third word, so it must stay 0 in each case.
    EXPECT_EQ(d.m_dwFilterData[2], 0u) << c.attributes;
  }
}

TEST_F(CharacterParticleData, LongTextsAreCutAtACharacterWithALogLine) {
  // 126 ASCII bytes, then a three-byte character that does not fit in 127.
  const std::string name = std::string(126, 'a') + "\xEA\xB0\x80" + "b";
  // The "b" above is a literal of its own because a hex escape takes in all hex digits that follow
  // it, and b is one.
  const VCharacterParticleDataInfo_t d = ReadOne("eventname=\"" + name + "\" attachbone=\"" + std::string(127, 'c') + "\"");
  // A plain cut at 127 bytes would keep the first byte of the three-byte character and leave
  // broken UTF-8, so the text ends one byte earlier.
  EXPECT_EQ(std::string(d.m_szEventName), std::string(126, 'a'));
  EXPECT_EQ(std::string(d.m_szBoneName), std::string(127, 'c'));  // exactly fits
  EXPECT_TRUE(LogHas("'eventname' longer than 127 bytes was cut"));
  // A text of exactly 127 bytes loses nothing, so it must not be reported either.
  EXPECT_FALSE(LogHas("'attachbone' longer"));
  // The file name has a larger limit than the other two texts: 259 of the 300 bytes remain.
  const VCharacterParticleDataInfo_t f = ReadOne("filename=\"" + std::string(300, 'f') + "\"");
  EXPECT_EQ(std::string(f.m_szFileName), std::string(259, 'f'));
}

TEST_F(CharacterParticleData, FilesLoadWithLabelAndAnimationsInOrder) {
  Write("Chars/Hero.xml", ParticleFile(AnimationOf("B_Run", Timed("a", 0.1f, 0.2f) + Timed("b", 0.3f, 0.4f)) + "<Other/>" +
                                       AnimationOf("A_Attack01", Timed("c", 0.1f, 0.2f)) + AnimationOf("b_run", Timed("d", 0.5f, 0.6f))));
  CharacterParticleDataManager data;
  // With false as the second argument the call succeeds without reading anything, so a true result
  // alone does not mean that data is present.
  EXPECT_TRUE(data.LoadFromXML("Chars\\Hero.xml", false));  // nothing asked
  EXPECT_FALSE(data.IsLoadedFile());
  ASSERT_TRUE(data.LoadFromXML("Chars\\Hero.xml", true));
  EXPECT_STREQ(data.GetLabel(), "Hero");
  // The later "b_run" replaced the list of "B_Run", which kept its place.
  std::vector<VString> names;
  // Three animations were written, but names differing only in case share one entry, and the
  // unknown element between them is passed over.
  EXPECT_EQ(data.GetSequenceListOnLoaded(names), 2);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_STREQ(names[0], "B_Run");
  EXPECT_STREQ(names[1], "A_Attack01");
  // The count is 1 and not 3: the later list replaces the earlier one as a whole, and events are
  // not merged.
  EXPECT_EQ(data.GetParticleEventListCount("B_RUN"), 1);
  EXPECT_EQ(data.GetParticleEventListCount("Missing"), 0);
  std::vector<VCharacterParticleDataInfo_t> list;
  ASSERT_TRUE(data.GetParticleDataList("b_run", list));
  EXPECT_STREQ(list[0].m_szEventName, "d");
  EXPECT_FALSE(data.GetParticleDataList("Missing", list));

  // Copies: the copy constructor and Clone take the events; assignment takes everything.
  data.SetFiltering(3, 0, 1, 0, 2, 0, 0);
  CharacterParticleDataManager copy(data);
  EXPECT_EQ(copy.GetParticleEventListCount("B_Run"), 1);
  EXPECT_STREQ(copy.GetLabel(), "Hero");
  EXPECT_EQ(copy.GetPromotionLevel(), 0);
  CharacterParticleDataManager assigned;
  assigned = data;
  EXPECT_EQ(assigned.GetPromotionLevel(), 2);
  EXPECT_EQ(assigned.GetFilterMask(0), data.GetFilterMask(0));
  CharacterParticleDataManager cloned;
  EXPECT_FALSE(cloned.Clone(nullptr));
  EXPECT_TRUE(cloned.Clone(&data));
  EXPECT_EQ(cloned.GetParticleEventListCount("A_Attack01"), 1);
  data.Clear();
  EXPECT_FALSE(data.IsLoadedFile());
  EXPECT_STREQ(data.GetLabel(), "");
  EXPECT_FALSE(data.SaveToXML("out.xml", true));
  EXPECT_TRUE(LogHas("The method or operation is not implemented."));
}

TEST_F(CharacterParticleData, FilesThatDoNotLoadLeaveTheDataAsItWas) {
  const std::string good = ParticleFile(AnimationOf("A", Timed("a", 0.1f, 0.2f)));
  Write("good.xml", good);
  // This file is well-formed XML, so it is kept out of the list of damaged files and tested
  // separately at the end.
  Write("noattr.xml", "<ParticleEvents><Animation AnimationName=\"B\"/></ParticleEvents>");
  Write("truncated.xml", good.substr(0, good.size() / 2));
  // The length is passed because the text contains a zero byte; without it the string would stop
  // there and lose the last byte.
  Write("garbage.xml", std::string("\x01\xFF<<>>\0\x02", 8));
  Write("empty.xml", "");
  // The root has an attribute, so the rule against roots without attributes cannot be what rejects
  // this file. It opens 5000 nested elements and closes none, and the load has to come back with
  // false instead of running out of stack.
  std::string deep = "<r a=\"1\">";
  for (int i = 0; i < 5000; ++i) deep += "<Animation AnimationName=\"x\">";
  Write("deep.xml", deep);
  const char* bad[] = {"truncated.xml", "garbage.xml", "empty.xml", "deep.xml", "missing.xml"};
  for (const char* file : bad) {
    CharacterParticleDataManager data;
    // Each round starts from a fresh manager with good data, so what one bad file does cannot hide
    // the effect of the next.
    ASSERT_TRUE(data.LoadFromXML("good.xml", true));
    // Dropping the earlier records makes sure that a warning found below comes from the second
    // load.
    Vision::Error.ClearRecords();
    EXPECT_FALSE(data.LoadFromXML(file, true)) << file;
    EXPECT_EQ(data.GetParticleEventListCount("A"), 1) << file;  // nothing lost
    // A damaged file is reported; a missing one is not.
    EXPECT_EQ(Vision::Error.GetWarnings().empty(), strcmp(file, "missing.xml") == 0) << file;
  }
  CharacterParticleDataManager data;
  EXPECT_FALSE(data.LoadFromXML("noattr.xml", true));  // a root without attributes loads nothing
  EXPECT_FALSE(data.IsLoadedFile());
  EXPECT_FALSE(data.LoadFromXML(nullptr, true));
}

TEST_F(CharacterParticleData, HugeCountsLoad) {
  std::string animations;
  // The 2000 animations use 1000 names, each twice, and the second round replaces the first. That
  // leaves two events per name, not four, and 1001 names once "Big" is added.
  for (int a = 0; a < 2000; ++a) animations += AnimationOf("A" + std::to_string(a % 1000), Timed("e", 0.1f, 0.2f) + Timed("f", 0.3f, 0.4f));
  std::string effects;
  for (int e = 0; e < 20000; ++e) effects += Effect("type=\"Particle\"");
  Write("huge.xml", ParticleFile(animations + AnimationOf("Big", effects)));
  CharacterParticleDataManager data;
  ASSERT_TRUE(data.LoadFromXML("huge.xml", true));
  std::vector<VString> names;
  EXPECT_EQ(data.GetSequenceListOnLoaded(names), 1001);
  // The file spells the name "A999"; the lookup ignores case at this size too.
  EXPECT_EQ(data.GetParticleEventListCount("a999"), 2);
  // The effects are identical and have no event name, yet each stays a separate event: nothing is
  // merged or capped.
  EXPECT_EQ(data.GetParticleEventListCount("Big"), 20000);
}

TEST_F(CharacterParticleData, PreloadingLoadsTheFilesAndLeavesNoInstance) {
  Write("main.xml", ParticleFile(AnimationOf("A", Timed("a", 0.1f, 0.2f)) +
                                 AnimationOf("B", Effect("type=\"Particle\" filename=\"Particles\\Timed.xml\""))));
  CharacterParticleDataManager data;
  ASSERT_TRUE(data.LoadFromXML("main.xml", true));
  VisParticleGroupManager_cl& particles = VisParticleGroupManager_cl::GlobalManager();
  // The particle manager is global and may already hold resources, so the checks below measure
  // growth from this count.
  const int before = particles.GetResourceCount();
  // An unknown animation name is reported as false, unlike nullptr, which stands for all
  // animations.
  EXPECT_FALSE(data.PreloadParticles("Missing"));
  EXPECT_TRUE(data.PreloadParticles("A"));
  EXPECT_EQ(particles.GetResourceCount(), before + 1);
  EXPECT_TRUE(data.PreloadParticles(nullptr));
  // Preloading everything adds one resource and not two, since the file used by "A" is already
  // loaded.
  EXPECT_EQ(particles.GetResourceCount(), before + 2);
  // Preloading must leave resources behind but no running effect.
  EXPECT_EQ(particles.GetEffectCount(), 0);
}

// ---------------------------------------------------------------- change info and groups

TEST_F(CharacterParticleData, ChangeInfoReplacesEventsByName) {
  Write("main.xml", ParticleFile(AnimationOf("A", Timed("glow", 0.1f, 0.2f) + Timed("dust", 0.3f, 0.4f) + Timed("glow", 0.5f, 0.6f)) +
                                 AnimationOf("B", Timed("glow", 0.1f, 0.2f))));
  Write("change.xml", ParticleFile(AnimationOf("a", Timed("glow", 0.7f, 0.9f) + Timed("none", 0.1f, 0.2f) + Timed("Dust", 0.8f, 0.9f)) +
                                   AnimationOf("Unloaded", Timed("glow", 0.1f, 0.2f))));
  CharacterParticleDataManager data;
  ASSERT_TRUE(data.LoadFromXML("main.xml", true));
  EXPECT_FALSE(data.LoadFromXMLChangeInfo(nullptr, true));
  EXPECT_FALSE(data.LoadFromXMLChangeInfo("", true));
  // As with the main file, false as the second argument reports success and changes nothing; the
  // start time of 0.1 read below confirms it.
  EXPECT_TRUE(data.LoadFromXMLChangeInfo("change.xml", false));
  EXPECT_FALSE(data.LoadFromXMLChangeInfo("missing.xml", true));
  std::vector<VCharacterParticleDataInfo_t> a;
  ASSERT_TRUE(data.GetParticleDataList("A", a));
  EXPECT_EQ(a[0].m_fStartTime, 0.1f);
  // The animation is written "a" in the change file and "A" in the main one. Animation names match
  // without regard to case, whereas event names do not.
  ASSERT_TRUE(data.LoadFromXMLChangeInfo("change.xml", true));
  ASSERT_TRUE(data.GetParticleDataList("A", a));
  ASSERT_EQ(a.size(), 3u);  // nothing added: "none" matched no event
  EXPECT_EQ(a[0].m_fStartTime, 0.7f);  // both events named "glow"
  EXPECT_EQ(a[2].m_fStartTime, 0.7f);
  EXPECT_EQ(a[1].m_fStartTime, 0.3f);  // names compare exactly: "Dust" is not "dust"
  std::vector<VCharacterParticleDataInfo_t> b;
  ASSERT_TRUE(data.GetParticleDataList("B", b));
  // "B" has an event called "glow" as well, but the change file does not name that animation, so
  // its event keeps the old time.
  EXPECT_EQ(b[0].m_fStartTime, 0.1f);
  // A change file can only alter animations that are loaded; it does not add new ones.
  EXPECT_EQ(data.GetParticleEventListCount("Unloaded"), 0);
}

TEST_F(CharacterParticleData, GroupFilesFillTheCallersDictionary) {
  Write("groups.xml", "<Akashic Label=\"x\" Version=\"104\"><GroupName GroupName=\"Fire\">" + Timed("f1", 0, 1) + Timed("f2", 0, 1) +
                          "</GroupName><GroupName GroupName=\"Ice\">" + Timed("i1", 0, 1) + "</GroupName><Animation AnimationName=\"A\"/></Akashic>");
  Write("more.xml", "<Akashic Label=\"y\"><GroupName GroupName=\"FIRE\">" + Timed("f3", 0, 1) + "</GroupName></Akashic>");
  VParticleEventDictionary groups;
  // An entry made by the caller beforehand shows that loading adds to the dictionary instead of
  // clearing it first.
  groups.Set("Kept", {VCharacterParticleDataInfo_t()});
  ASSERT_TRUE(CharacterParticleDataManager::LoadAkashicParticleFromXML("groups.xml", groups));
  ASSERT_TRUE(CharacterParticleDataManager::LoadAkashicParticleFromXML("more.xml", groups));
  // The three entries are "Kept", "Fire" and "Ice". "FIRE" from the second file falls on the
  // existing key, and the Animation element does not become a group.
  EXPECT_EQ(groups.GetCount(), 3);
  ASSERT_NE(groups.Find("fire"), nullptr);
  // The group's list is replaced, not extended: f1 and f2 are gone and f3 is left.
  ASSERT_EQ(groups.Find("fire")->size(), 1u);
  EXPECT_STREQ((*groups.Find("Fire"))[0].m_szEventName, "f3");
  EXPECT_EQ(groups.Find("Ice")->size(), 1u);
  EXPECT_NE(groups.Find("Kept"), nullptr);
  EXPECT_FALSE(CharacterParticleDataManager::LoadAkashicParticleFromXML("missing.xml", groups));
  EXPECT_EQ(groups.GetCount(), 3);
}

// ---------------------------------------------------------------- handles

TEST_F(CharacterParticleData, HandlesFollowTheClockAndCountWithinAMinute) {
  SYSTEMTIME now = At(13, 45, 30);
  // The lambda captures now by reference, so each later assignment to now moves the clock that the
  // handles see.
  VSetLocalTimeProvider([&now] { return now; });
  // The time sits above 15 low bits that are left for the count. Here 13 * 64 + 45 = 877, then 877
  // * 64 + 30 = 56158, times 32768. Hour, minute and second need 5, 6 and 6 bits, which with the
  // 15 fills the 32-bit handle exactly.
  const uint32_t base = ((13u * 64u + 45u) * 64u + 30u) * 32768u;
  now = At(13, 44, 0);
  // The count is static state that outlives a test. A call in a different minute makes the next
  // one start a new minute, whatever ran before.
  CharacterParticleDataManager::GetUniqueHandle();  // another minute before
  now = At(13, 45, 30);
  const uint32_t first = CharacterParticleDataManager::GetUniqueHandle();
  EXPECT_EQ(first, base);  // the first call of a new minute counts 0
  // The free function draws from the same count as the static method, so handles from the two do
  // not collide here.
  EXPECT_EQ(GetUniqueParticleHandle(), base + 1);
  // Two handles are out already, and these 126 calls bring the total to 128, using up the counts 0
  // to 127.
  for (int i = 2; i < 128; ++i) CharacterParticleDataManager::GetUniqueHandle();
  // The 129th handle of the minute repeats the low bits of the first.
  EXPECT_EQ(CharacterParticleDataManager::GetUniqueHandle(), first);
  now = At(13, 45, 31);  // the same minute: the count goes on
  // This is the 130th handle of the minute, so its count has wrapped to 1. The new second adds
  // 32768 to the base but does not reset the count.
  EXPECT_EQ(CharacterParticleDataManager::GetUniqueHandle(), base + 32768u + 1u);
  now = At(13, 46, 0);
  EXPECT_EQ(CharacterParticleDataManager::GetUniqueHandle(), ((13u * 64u + 46u) * 64u) * 32768u);
}

TEST_F(CharacterParticleData, NoHandleIsZeroAtMidnight) {
  SYSTEMTIME now = At(23, 59, 59);
  VSetLocalTimeProvider([&now] { return now; });
  // This call just before midnight makes the next one the first of a new minute, the case in which
  // the count would be 0.
  CharacterParticleDataManager::GetUniqueHandle();
  now = At(0, 0, 0);
  const uint32_t first = CharacterParticleDataManager::GetUniqueHandle();
  EXPECT_NE(first, 0u);
  // At 00:00:00 the time part is 0, so a count of 0 would give the handle 0. That value is skipped
  // and the sequence starts at 1.
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(CharacterParticleDataManager::GetUniqueHandle(), 2u);
  // 300 calls take the 128-step count around more than twice, so the skip is also tested where the
  // count wraps, not just at the first call.
  for (int i = 0; i < 300; ++i) EXPECT_NE(CharacterParticleDataManager::GetUniqueHandle(), 0u);
}

// ---------------------------------------------------------------- the pool

TEST_F(CharacterParticleData, ThePoolHandsOutAndTakesBackRecords) {
  CharacterParticleDataManager data;
  VCharacterParticleDataInfo_t info;
  info.m_fStartTime = 0.5f;
  info.m_fEndTime = 0.75f;
  strcpy(info.m_szEventName, "glow");
  std::vector<VParticleTriggerInfo_t*> taken;
  for (int i = 0; i < CharacterParticleDataManager::POOL_SIZE; ++i) {
    // The event index and the handle both depend on i, so a record filled from the wrong call is
    // noticed: taken[3] must hold 4 and 103.
    VParticleTriggerInfo_t* r = data.AllocTrigger(i + 1, info, 100u + (uint32_t)i);
    ASSERT_NE(r, nullptr) << i;
    // A fresh pool hands out its records in index order, which the releases of taken[10] and
    // taken[5] below rely on.
    EXPECT_EQ(r->m_iPoolIndex, i);
    taken.push_back(r);
  }
  EXPECT_EQ(taken[3]->m_iEventIndex, 4);
  EXPECT_EQ(taken[3]->m_fStartTime, 0.5f);
  EXPECT_EQ(taken[3]->m_fEndTime, 0.75f);
  EXPECT_STREQ(taken[3]->m_szEventName, "glow");
  EXPECT_EQ(taken[3]->m_uiParticleHandle, 103u);
  EXPECT_EQ(data.GetPoolCount(), 64);
  // Exhausted: no record.
  EXPECT_EQ(data.AllocTrigger(), nullptr);
  // Released records are cleared and handed out again first, in the order they were freed.
  data.ReleaseTrigger(taken[10]);
  // Record 10 is freed before record 5, so the order in which they come back tells a first-in,
  // first-out list from one sorted by index or one that returns the latest first.
  data.ReleaseTrigger(taken[5]);
  EXPECT_TRUE(data.GetPoolRecord(10).IsFree());
  EXPECT_EQ(data.GetPoolRecord(10).m_iPoolIndex, -1);
  EXPECT_EQ(data.GetPoolCount(), 62);
  EXPECT_EQ(data.GetFreeListCount(), 2);
  // If a second release were queued again, the free list would hold record 5 twice and could give
  // it to two users at once.
  data.ReleaseTrigger(taken[5]);  // twice: nothing more
  data.ReleaseTrigger(nullptr);
  EXPECT_EQ(data.GetPoolCount(), 62);
  VParticleTriggerInfo_t* again = data.AllocTrigger(1, info, 7);
  EXPECT_EQ(again, taken[10]);
  EXPECT_EQ(data.AllocTrigger(2, info, 8), taken[5]);
  // The two reused records fill the pool again, which also shows that the double release left no
  // extra entry behind.
  EXPECT_EQ(data.AllocTrigger(), nullptr);
  // Clear frees every record.
  data.Clear();
  EXPECT_EQ(data.GetLiveRecordCount(), 0);
  EXPECT_EQ(data.GetPoolCount(), 0);
  // The pool was full before Clear, so getting a record here proves that it can be used again
  // afterwards.
  EXPECT_NE(data.AllocTrigger(), nullptr);
}

TEST_F(CharacterParticleData, AFreeRecordIsFoundWhenTheNextOneIsTaken) {
  CharacterParticleDataManager data;
  VCharacterParticleDataInfo_t info;
  VParticleTriggerInfo_t* a = data.AllocTrigger(1, info, 1);
  VParticleTriggerInfo_t* b = data.AllocTrigger(2, info, 2);
  data.ReleaseTrigger(a);
  EXPECT_EQ(data.AllocTrigger(3, info, 3), a);  // from the free list
  // The next index (1) is taken by b: the scan from the count finds record 2.
  VParticleTriggerInfo_t* c = data.AllocTrigger(4, info, 4);
  ASSERT_NE(c, nullptr);
  // Getting b here would overwrite a trigger that is still live and leave two holders of one
  // record.
  EXPECT_NE(c, b);
  EXPECT_EQ(c->m_iPoolIndex, 2);
  // The live records are a at index 0, b at 1 and c at 2; the release and reuse of a must not be
  // counted twice.
  EXPECT_EQ(data.GetLiveRecordCount(), 3);
}
