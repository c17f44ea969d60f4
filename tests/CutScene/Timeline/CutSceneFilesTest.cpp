/*
 * Checks how a cut scene is written to and read from its two formats, XML text and a binary chunk.
 * Most tests fill a CutScene through Fill, save it below the fixture's data root and load it into
 * another object. Whole scenes are compared through the XML text both sides write, so one string
 * comparison covers what that format carries. The refusal tests load damaged files over a scene
 * that already has content and check that the content stays. Several of them compute byte offsets
 * from the texts Fill sets, so a change to Fill moves those offsets.
 */
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <fstream>
#include <string>

#include "Base/VChunkFile.h"
#include "Base/VTrace.h"
#include "CutScene/ByteWriter.h"
#include "CutScene/Clips/CutSceneClip_FadeIn.h"
#include "CutScene/Clips/CutSceneClip_Movie.h"
#include "CutScene/Clips/CutSceneClip_MyPlayerAction.h"
#include "CutScene/Clips/CutSceneClip_PlayEffect.h"
#include "CutScene/Clips/CutSceneClip_ScreenMask.h"
#include "CutScene/Clips/CutSceneFadeClip.h"
#include "CutScene/CutSceneTestSupport.h"
#include "CutScene/KindRecords.h"

namespace {
// A cut scene with every setting: a layer of all 21 kinds and a second layer.
void Fill(CutScene& cs) {
  // These values differ from what the tests set elsewhere, such as the time 99 or group id 99, so
  // a value that was kept can be told from one that was loaded. The lengths of the camera path,
  // target key and flash path enter the offset sums of the refusal test.
  cs.SetTime(12.5f);
  cs.SetCameraPath("Cutscene01.cam");
  cs.SetCameraType(2);
  cs.SetCameraTargetObjectKey("Boss");
  cs.SetCameraOffset(1.0f, -2.0f, 3.5f);
  cs.SetFlashPath("UI\\Cutscene.swf");
  cs.SetGroupID(7);
  cs.SetSkip(true);
  CutSceneGroup* all = cs.CreateGroup();
  // CreateClip finds its layer by name, so the name has to be set before the clips are made. Its
  // three letters also count in the chunk offsets.
  all->SetName("All");
  all->SetScreen(tagRECT{0, 10, 800, 20});
  for (const KindRecord& k : kKindRecords) {
    CutSceneClip* c = cs.CreateClip("All", k.type, 0.0f, 1.0f);
    // A fatal assertion only leaves Fill, not the test that called it; the caller goes on with a
    // partly filled scene and fails on its later checks.
    ASSERT_TRUE(c);
    // The record replaces the 0 to 1 times given to CreateClip: the XML test finds kind 15
    // starting at 16.0.
    c->ImportString(k.record);
    // Gives each kind a screen of its own, by kind number: kind 15 gets the first value 450, kind
    // 0 gets 0. Clips whose screens were swapped would thus show in the comparison.
    c->SetScreen(tagRECT{k.type * 30, 10, 25, 20});
  }
  // The tests rely on the order after this sort: the clip at index i of the first layer has kind
  // i, so index 15 is the FadeIn clip.
  all->SortClip();
  CutSceneGroup* second = cs.CreateGroup();
  second->SetName("Second");
  cs.CreateClip("Second", CutSceneClip::FadeOut, 4.0f, 5.0f);
  // Must stay the last clip made: the refusal test finds this record by counting back from the end
  // of the chunk file, using its default name and its empty path.
  cs.CreateClip("Second", CutSceneClip::Sound, 6.0f, 7.0f);
}

std::string Text(const std::string& file) { return TempDir::Read(file); }

// The settings that only the XML document carries, back at their initial values.
void ClearXmlOnlyFields(CutScene& cs) {
  // Applied to the source scene after it was saved as a chunk, so that its XML text can equal that
  // of the scene loaded from the chunk. A setting that only the XML carries has to be reset here
  // too, or that comparison fails.
  for (CutSceneGroup* g : cs.GetGroupVec())
    for (CutSceneClip* c : g->GetClipVec()) {
      // The kind decides the static_cast, which checks nothing at run time, so a case label must
      // name a kind whose class is, or derives from, the cast's target. The three fades share one
      // base and one case.
      switch (c->GetKind()) {
        case CutSceneClip::PlayEffect: static_cast<CutSceneClip_PlayEffect*>(c)->SetOwnerAttachBoneName(""); break;
        case CutSceneClip::FadeInOut:
        case CutSceneClip::FadeIn:
        case CutSceneClip::FadeOut:
          static_cast<CutSceneFadeClip*>(c)->SetColor(VColorRef());
          static_cast<CutSceneFadeClip*>(c)->SetKeepState(false);
          break;
        case CutSceneClip::ScreenMask: static_cast<CutSceneClip_ScreenMask*>(c)->SetColor(VColorRef()); break;
        case CutSceneClip::MyPlayerAction: static_cast<CutSceneClip_MyPlayerAction*>(c)->SetNameTitleVisible(false); break;
        case CutSceneClip::Movie:
          static_cast<CutSceneClip_Movie*>(c)->SetLetterbox(false);
          static_cast<CutSceneClip_Movie*>(c)->SetFileName("");
          break;
        default: break;
      }
    }
}

class CutSceneFiles : public CutSceneEngine {
 protected:
  // The cut scene's XML text, written by its own writer.
  std::string Xml(CutScene& cs) {
    // Both sides of a comparison reuse the same file. That works because the text is returned as a
    // copy before the next call overwrites it. The check is a non-fatal EXPECT since ASSERT cannot
    // be used in a function that returns a value.
    EXPECT_TRUE(cs.XMLFileSave("probe.xml"));
    return Text(File("probe.xml"));
  }
};
}  // namespace

TEST_F(CutSceneFiles, XmlRoundTripKeepsEverySetting) {
  CutScene cs;
  Fill(cs);
  ASSERT_TRUE(cs.Save("scene.xml"));
  const std::string text = Text(File("scene.xml"));
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\" ?>", 0), 0u) << text.substr(0, 60);
  // Pins the attribute order and the number format as well as the values: whole floats keep one
  // decimal, as in -2.0, and the flag is written as a word.
  EXPECT_NE(text.find("<Info Time=\"12.5\" CameraPath=\"Cutscene01.cam\" CameraTargetType=\"2\" CameraTargetObjectKey=\"Boss\" "
                      "CameraOffset=\"1.0,-2.0,3.5\" FlashPath=\"UI\\Cutscene.swf\" GroupID=\"7\" Skip=\"true\">"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<Clip Type=\"15\" StartTime=\"16.0\""), std::string::npos);  // the type first
  EXPECT_TRUE(XmllintAccepts(File("scene.xml")));

  CutScene loaded;
  ASSERT_TRUE(loaded.Load("scene.xml"));
  EXPECT_STREQ(loaded.GetCutSceneFileName(), "scene.xml");
  ASSERT_EQ(loaded.GetGroupVec().size(), 2u);
  ASSERT_EQ(loaded.GetGroupVec()[0]->GetClipVec().size(), 21u);
  for (int i = 0; i < 21; ++i) {
    CutSceneClip* c = loaded.GetGroupVec()[0]->GetClipVec()[(size_t)i];
    EXPECT_EQ(c->GetKind(), i);
    EXPECT_EQ(c->GetId(), i);
    EXPECT_EQ(c->GetLayer(), 0);
    // The clips must point to the scene that loaded them, not to the one that was saved.
    EXPECT_EQ(c->GetCutScene(), &loaded);
  }
  EXPECT_EQ(loaded.GetGroupVec()[1]->GetClipVec()[1]->GetLayer(), 1);
  // Catches the settings not checked one by one above: any difference in what the writer puts out
  // makes the two texts unequal.
  EXPECT_EQ(Xml(loaded), Xml(cs));
}

TEST_F(CutSceneFiles, ChunkRoundTripKeepsWhatTheChunkCarries) {
  CutScene cs;
  Fill(cs);
  ASSERT_TRUE(cs.Save("scene.cut"));
  CutScene loaded;
  // Both values differ from the 7 and true that Fill saved, so a reader that touched them would be
  // noticed.
  loaded.SetGroupID(99);  // the chunk file carries neither: they keep their values
  loaded.SetSkip(false);
  ASSERT_TRUE(loaded.Load("scene.cut"));
  EXPECT_STREQ(loaded.GetCutSceneFileName(), "");  // only the XML reader names the file
  EXPECT_EQ(loaded.GetGroupID(), 99);
  EXPECT_FALSE(loaded.GetSkip());
  // Every clip setting the chunk lacks has its initial value: black opaque colours,
  // no keep state, no name title, no movie file and no letterbox, no owner bone.
  ClearXmlOnlyFields(cs);
  // The source takes the values the loaded scene kept, otherwise the two XML texts would differ in
  // these attributes.
  cs.SetGroupID(99);
  cs.SetSkip(false);
  EXPECT_EQ(Xml(loaded), Xml(cs));
  auto* in = static_cast<CutSceneClip_FadeIn*>(loaded.GetGroupVec()[0]->GetClipVec()[15]);
  EXPECT_EQ(in->GetColor(), VColorRef(0, 0, 0, 255));
  EXPECT_FALSE(in->GeKeepState());
  EXPECT_FLOAT_EQ(in->GetTime(), 1.5f);
}

TEST_F(CutSceneFiles, ChunkLayoutIsFieldByFieldLittleEndian) {
  CutScene cs;
  cs.SetTime(2.0f);
  cs.SetCameraType(1);
  cs.SetCameraOffset(1, 2, 3);
  cs.SetFlashPath("F");
  CutSceneGroup* g = cs.CreateGroup();
  g->SetName("G");
  g->SetScreen(tagRECT{1, 2, 3, 4});
  CutSceneClip* c = cs.CreateClip("G", CutSceneClip::FadeIn, 0.5f, 1.5f);
  c->SetName("N");
  c->SetScreen(tagRECT{5, 6, 7, 8});
  static_cast<CutSceneClip_FadeIn*>(c)->SetTime(1.0f);
  static_cast<CutSceneClip_FadeIn*>(c)->SetKeepState(true);  // not in the chunk file
  ASSERT_TRUE(cs.FileSave("layout.cut"));
  ByteWriter body;
  // Scene fields in file order: version, time, camera path, camera type, target key, camera
  // offset, flash path, then the number of layers. A text is a four-byte length and its characters
  // with no terminator, so an empty one still takes four bytes.
  body.i32(0x20140217).f32(2.0f).str("").i32(1).str("").vec(1, 2, 3).str("F").i32(1);
  // The layer: its name, the four screen numbers and its clip count.
  body.str("G").i32(1).i32(2).i32(3).i32(4).i32(1);
  // The clip: kind 15, start, end, name and screen, then the part of its own kind, which for
  // FadeIn is just the fade time. The keep state set above has no place here.
  body.i32(15).f32(0.5f).f32(1.5f).str("N").i32(5).i32(6).i32(7).i32(8).f32(1.0f);
  // Chunk puts the identifier and the length, eight bytes together, before the body. Stored low
  // byte first, 0x43464D43 gives 43 4D 46 43, which reads CMFC.
  const std::vector<uint8_t> expected = body.Chunk(0x43464D43u);
  EXPECT_EQ(ReadBytes(File("layout.cut")), expected);
  EXPECT_EQ(expected[0], 'C');
  EXPECT_EQ(expected[3], 'C');
}

TEST_F(CutSceneFiles, TheNameChoosesTheFormat) {
  struct Case {
    const char* name;
    bool xml;
  } cases[] = {{"one.xml", true}, {"two.xml.bak", true}, {"three.xmlfile", true}, {"four.XML", false}, {"five.cut", false}};
  // The rule these names show is a case-sensitive search for .xml anywhere in the name, not a test
  // of the extension. Load has to choose the same way as Save, or the names with a longer ending
  // would not load again.
  for (const Case& k : cases) {
    CutScene cs;
    Fill(cs);
    ASSERT_TRUE(cs.Save(k.name)) << k.name;
    const std::string text = Text(File(k.name));
    EXPECT_EQ(text.rfind(k.xml ? "<?xml" : "CMFC", 0), 0u) << k.name;
    CutScene loaded;
    EXPECT_TRUE(loaded.Load(k.name)) << k.name;
    EXPECT_EQ(loaded.GetGroupVec().size(), 2u);
  }
}

TEST_F(CutSceneFiles, ARefusedChunkFileLeavesTheTimeLineAsItWas) {
  CutScene original;
  Fill(original);
  ASSERT_TRUE(original.Save("good.cut"));
  const std::vector<uint8_t> good = ReadBytes(File("good.cut"));
  // Layout offsets: the version at 8; the first group's clip count right after
  // its name "All" (8 + 4 version + 4 time + strings ...), found by writing.
  struct Patch {
    const char* what;
    size_t offset;
    uint32_t value;
  };
  // The first clip's type follows the header, the group name and its screen and count.
  const size_t header = 8 + 4 + 4 + (4 + 14) + 4 + (4 + 4) + 12 + (4 + 15) + 4;
  // With Fill's texts the header is 81 bytes, so the layer count lies at 77, the clip count at 81
  // + 7 + 16 = 104 and the first clip's type at 108.
  const size_t firstClipCount = header + (4 + 3) + 16;
  const size_t firstClipType = firstClipCount + 4;
  // Guards the offset sum before any patch uses it: the low byte of the count must be 21. The
  // lambda that dumps the first bytes runs only if the check fails.
  ASSERT_EQ(good[firstClipCount], 21) << [&] {
    std::string hex;
    for (size_t i = 0; i < 120 && i < good.size(); ++i) hex += std::to_string(good[i]) + " ";
    return hex;
  }();
  Patch patches[] = {
      {"version + 1", 8, 0x20140218u},
      {"version - 1", 8, 0x20140216u},
      {"identifier", 0, 0x43464D44u},
      {"group count huge", header - 4, 0x7FFFFFFFu},
      {"group count negative", header - 4, 0xFFFFFFFFu},
      {"clip count huge", firstClipCount, 0x10000000u},
      {"clip count negative", firstClipCount, 0x80000000u},
      {"clip type 21", firstClipType, 21u},
      {"clip type -1", firstClipType, 0xFFFFFFFFu},
  };
  for (const Patch& p : patches) {
    std::vector<uint8_t> bytes = good;
    // Writes the value low byte first, as the file stores it: 0x20140218 becomes 18 02 14 20.
    // Starting from a new copy of the good bytes leaves one damaged field per round.
    for (int i = 0; i < 4; ++i) bytes[p.offset + (size_t)i] = (uint8_t)(p.value >> (8 * i));
    WriteBytes(File("bad.cut"), bytes);
    CutScene cs;
    ASSERT_TRUE(cs.Load("good.cut"));
    // The good file holds 12.5, so 99 shows whether the refused load had already stored the time
    // it read before it met the bad field.
    cs.SetTime(99.0f);
    Vision::Error.ClearRecords();
    EXPECT_FALSE(cs.Load("bad.cut")) << p.what;
    EXPECT_TRUE(LogContains("CutScene file load failed : [bad.cut]")) << p.what;
    EXPECT_EQ(cs.GetTime(), 99.0f) << p.what;
    ASSERT_EQ(cs.GetGroupVec().size(), 2u) << p.what;
    EXPECT_EQ(cs.GetGroupVec()[0]->GetClipVec().size(), 21u) << p.what;
  }
  // A bad clip type in the second layer: the first layer was read, yet nothing changes.
  std::vector<uint8_t> bytes = good;
  // The Sound clip "Second(Clip 1)" is the last record: type, times, name, screen, path, target, offset.
  const size_t secondType = bytes.size() - (4 + 4 + 4 + (4 + 14) + 16 + 4 + 4 + 12);
  ASSERT_EQ(bytes[secondType], CutSceneClip::Sound);
  bytes[secondType] = 40;
  WriteBytes(File("bad.cut"), bytes);
  CutScene cs;
  ASSERT_TRUE(cs.Load("good.cut"));
  // The file calls this layer All, so the changed name survives only if the layers read before the
  // error are dropped rather than put in place.
  cs.GetGroupVec()[0]->SetName("Mine");
  EXPECT_FALSE(cs.Load("bad.cut"));
  EXPECT_STREQ(cs.GetGroupVec()[0]->GetName(), "Mine");
  EXPECT_EQ(cs.GetGroupVec()[1]->GetClipVec().size(), 2u);
}

TEST_F(CutSceneFiles, EveryTruncationAndEveryCorruptedByteIsSafe) {
  CutScene original;
  Fill(original);
  ASSERT_TRUE(original.Save("good.cut"));
  const std::vector<uint8_t> good = ReadBytes(File("good.cut"));
  CutScene cs;
  cs.CreateGroup();
  // Covers each proper prefix, from no bytes up to one short of the whole. The single empty layer
  // made above must outlast all of them.
  for (size_t n = 0; n < good.size(); ++n) {
    VChunkFile f;
    f.OpenFromMemory(good.data(), n);
    EXPECT_FALSE(cs.ChunkFileLoad(f)) << n;
    ASSERT_EQ(cs.GetGroupVec().size(), 1u) << n;
  }
  for (size_t i = 0; i < good.size(); ++i) {
    std::vector<uint8_t> bytes = good;
    bytes[i] ^= (uint8_t)(0x5A + i);
    VChunkFile f;
    f.OpenFromMemory(bytes.data(), bytes.size());
    CutScene c;
    // A changed byte may still give a valid file, for instance inside a name or a number, so
    // either answer is accepted. Only the number of layers is bounded then.
    if (c.ChunkFileLoad(f)) {
      EXPECT_LE(c.GetGroupVec().size(), 2u);
    }
  }
  VChunkFile f;
  f.OpenFromMemory(good.data(), good.size());
  EXPECT_TRUE(cs.ChunkFileLoad(f));
  EXPECT_EQ(cs.GetGroupVec().size(), 2u);
  // A time that is not a number is refused with the file.
  std::vector<uint8_t> bytes = good;
  const float nan = NAN;
  // The time lies at byte 12, after the eight header bytes and the four of the version.
  memcpy(&bytes[12], &nan, 4);
  f.OpenFromMemory(bytes.data(), bytes.size());
  EXPECT_FALSE(cs.ChunkFileLoad(f));
}

TEST_F(CutSceneFiles, XmlAttributesThatAreMissing) {
  // The temporary stream closes at the end of the statement, so the file is complete before Load
  // opens it.
  std::ofstream(File("a.xml")) << R"(<?xml version="1.0" encoding="utf-8" ?>
<root><Info CameraPath="cam" GroupID="3">
  <Group Name="One"><Clip Type="4" Visible="true"/><Clip Type="99"/><Clip/><Clip Type="6"/></Group>
  <Group Name="Two" Screen="1,2,3"/>
</Info></root>)";
  CutScene cs;
  // Set beforehand to values other than the defaults, so that a kept value and a default can be
  // told apart below.
  cs.SetTime(42.0f);
  cs.SetSkip(true);
  cs.SetCameraType(2);
  ASSERT_TRUE(cs.Load("a.xml"));
  EXPECT_EQ(cs.GetTime(), 42.0f);      // a missing time keeps the value
  EXPECT_FALSE(cs.GetSkip());          // a missing skip flag reads as false
  EXPECT_EQ(cs.GetCameraType(), -1);   // a missing target type reads as -1
  EXPECT_STREQ(cs.GetCameraPath(), "cam");
  EXPECT_EQ(cs.GetGroupID(), 3);
  ASSERT_EQ(cs.GetGroupVec().size(), 2u);
  const auto& clips = cs.GetGroupVec()[0]->GetClipVec();
  ASSERT_EQ(clips.size(), 2u);  // the clips of no kind are skipped
  EXPECT_EQ(clips[0]->GetKind(), CutSceneClip::VisiblePlayers);
  EXPECT_EQ(clips[1]->GetKind(), CutSceneClip::MuteBGM);
  EXPECT_EQ(clips[1]->GetId(), 1);  // ids stay consecutive
  EXPECT_EQ(cs.GetGroupVec()[1]->GetLayer(), 1);
  EXPECT_EQ(cs.GetGroupVec()[1]->GetScreen().left, 0);  // three numbers are no screen

  // An Info without layers is a valid, empty scene: the two layers from the file before are
  // removed, unlike after a refused file.
  std::ofstream(File("empty.xml")) << "<root><Info Time=\"3\"/></root>";
  ASSERT_TRUE(cs.Load("empty.xml"));
  EXPECT_TRUE(cs.GetGroupVec().empty());
  EXPECT_EQ(cs.GetTime(), 3.0f);
}

TEST_F(CutSceneFiles, BadXmlLeavesTheTimeLineAsItWas) {
  CutScene cs;
  Fill(cs);
  // In turn: a root without Info, Info as the root itself, elements left open, an empty file and
  // plain text.
  const char* bad[] = {"<root><Group/></root>", "<Info Time=\"1\"/>", "<root><Info>", "", "not xml at all"};
  for (const char* text : bad) {
    std::ofstream(File("bad.xml")) << text;
    Vision::Error.ClearRecords();
    EXPECT_FALSE(cs.Load("bad.xml")) << text;
    EXPECT_TRUE(LogContains("CutScene XML load failed : [bad.xml]")) << text;
    EXPECT_EQ(cs.GetGroupVec().size(), 2u);
    EXPECT_EQ(cs.GetTime(), 12.5f);
  }
  EXPECT_FALSE(cs.Load("missing.xml"));
  EXPECT_FALSE(cs.Load("missing.cut"));
  EXPECT_EQ(cs.GetGroupVec().size(), 2u);
}

TEST_F(CutSceneFiles, XmlSurvivesDeepNestingAndHugeCounts) {
  std::string deep = "<root><Info><Group><Clip Type=\"4\">";
  for (int i = 0; i < 2000; ++i) deep += "<a>";
  for (int i = 0; i < 2000; ++i) deep += "</a>";
  deep += "</Clip></Group></Info></root>";
  std::ofstream(File("deep.xml")) << deep;
  CutScene cs;
  cs.SetTime(7.0f);
  // Read, or refused by the XML layer's depth limit: either way nothing breaks.
  if (cs.Load("deep.xml")) {
    EXPECT_EQ(cs.GetGroupVec()[0]->GetClipVec().size(), 1u);
  } else {
    // The scene was new, so a refusal leaves it without layers. The time is 7 in both outcomes, as
    // the document gives none.
    EXPECT_TRUE(cs.GetGroupVec().empty());
    EXPECT_EQ(cs.GetTime(), 7.0f);
  }

  std::string many = "<root><Info><Group>";
  for (int i = 0; i < 20000; ++i) many += "<Clip Type=\"6\"/>";
  many += "</Group></Info></root>";
  std::ofstream(File("many.xml")) << many;
  ASSERT_TRUE(cs.Load("many.xml"));
  ASSERT_EQ(cs.GetGroupVec()[0]->GetClipVec().size(), 20000u);
  EXPECT_EQ(cs.GetGroupVec()[0]->GetClipVec().back()->GetId(), 19999);
}

TEST_F(CutSceneFiles, WritersAnswerWhetherTheFileWasWritten) {
  CutScene cs;
  Fill(cs);
  // Comes after Fill and replaces the fixture's writable root, so from here on both writers must
  // fail.
  VFileAccessManager::GetInstance().ClearDataRoots();
  VFileAccessManager::GetInstance().AddDataRoot(m_Dir.Path().c_str(), false);  // nothing can be written
  std::vector<std::string> boxes;
  VTrace::Clear();
  EXPECT_FALSE(cs.XMLFileSave("scene.xml"));
  EXPECT_TRUE(LogContains("CutScene XML save failed : [scene.xml]"));
  EXPECT_FALSE(cs.FileSave("scene.cut"));
  boxes = VTrace::GetLines("messagebox");
  // Read after both saves, so the single box also shows that the XML writer reports its failure in
  // the log only.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("파일을 저장 할 수 없습니다."), std::string::npos);
  // A chunk file left with an open chunk does not close cleanly: the save says so.
  VChunkFile f;
  f.CreateInMemory();
  f.StartChunk(1);
  // Writing the scene inside the open chunk succeeds; the chunk that was never ended shows only
  // when the file is closed. A caller must therefore check Close as well.
  EXPECT_TRUE(cs.ChunkFileSave(f));
  EXPECT_FALSE(f.Close());
}

TEST_F(CutSceneFiles, XmlTextsAreAlwaysWellFormed) {
  CutScene cs;
  CutSceneGroup* g = cs.CreateGroup();
  g->SetName("a<b>&\"c\"'d");
  CutSceneClip* c = cs.CreateClip(g->GetName(), CutSceneClip::FlashController, 0, 1);
  ASSERT_TRUE(c);
  // Holds control bytes, bytes that are not UTF-8, an encoded surrogate and U+FFFF, none of which
  // XML allows. The checks below expect one question mark per refused byte, so the three-byte
  // surrogate becomes three, while the Korean text stays. The spaces after \x02 and \xfe end the
  // escapes, as the letters b and e would be read as further hex digits.
  c->ImportString("0,0,FlashController,\x01\x02 bell\x07,0,1,,,,,\xff\xfe bad,\xed\xa0\x80 surrogate,\xef\xbf\xbf,컷신 한글,\t tab \r,");
  cs.SetFlashPath("ok\x1b");
  ASSERT_TRUE(cs.Save("nasty.xml"));
  EXPECT_TRUE(XmllintAccepts(File("nasty.xml")));
  CutScene loaded;
  ASSERT_TRUE(loaded.Load("nasty.xml"));
  const CutSceneClip* l = loaded.GetGroupVec()[0]->GetClipVec()[0];
  EXPECT_STREQ(l->GetName(), "?? bell?");
  EXPECT_STREQ(loaded.GetGroupVec()[0]->GetName(), "a<b>&\"c\"'d");
  EXPECT_STREQ(loaded.GetFlashPath(), "ok?");
  TiXmlElement e("Clip");
  // Writes the loaded clip into a loose element, so its texts can be read back as attributes
  // without another file.
  const_cast<CutSceneClip*>(l)->XMLFileSave(&e);
  EXPECT_STREQ(e.Attribute("FlashFuncName"), "?? bad");
  EXPECT_STREQ(e.Attribute("Param1"), "??? surrogate");
  EXPECT_STREQ(e.Attribute("Param2"), "???");
  EXPECT_STREQ(e.Attribute("Param3"), "컷신 한글");
}
