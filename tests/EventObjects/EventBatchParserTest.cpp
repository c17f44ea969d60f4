// The batch reader against the engine's XML layer: every text gives the records, the
// answer and the log lines that a TinyXML parse of the same bytes gives, and the
// ordinary forms of a batch file are read by the one-pass reader itself, in steps linear
// in the text whatever its tags, field names and identifiers.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Base/VBaseLog.h"
#include "Base/XMLHelper.h"
#include "EventLogCapture.h"
#include "EventObjects/IVEventInfoExchange.h"
#include "EventObjects/VEscortPointInfo.h"
#include "EventObjects/VEventBatchParser.h"
#include "EventObjects/VEventBatchReader.h"
#include "EventObjects/VEventBatchWriter.h"
#include "EventObjects/VEventInfoXMLReader.h"
#include "EventObjects/VMonsterSpawnInfo.h"
#include "EventObjects/VPortalBoxInfo.h"
#include "EventObjects/VSectorBoxInfo.h"
#include "EventObjects/VWayPointInfo.h"

namespace {

std::vector<std::string>& Warnings() {
  static std::vector<std::string> s_warnings;
  return s_warnings;
}

// What one road made of a text: its answer, its records and what it logged.
struct Outcome {
  bool m_bRead = false;
  VEventInfoTable m_Table;
  std::vector<std::string> m_Log;
};

// Reads a text through the batch reader, or through TinyXML alone.
Outcome ReadBy(const std::string& text, bool bTinyXmlOnly) {
  EventLogCapture log;
  Warnings().clear();
  const VBaseLog::WarningHandler previous = VBaseLog::SetHandler([](const char* line) { Warnings().push_back(line); });
  Outcome out;
  out.m_bRead = bTinyXmlOnly ? VEventBatchReader::ParseText(text.data(), text.size(), out.m_Table, "T", true)
                             : VEventBatchReader::ParseText(text.data(), text.size(), out.m_Table, "T");
  VBaseLog::SetHandler(previous);
  out.m_Log = Warnings();
  for (const std::string& line : log.Lines()) {
    const size_t at = line.find(" :: ");
    out.m_Log.push_back(at == std::string::npos ? line : line.substr(at + 4));
  }
  return out;
}

// Every record: key, class and stored image.
std::vector<std::pair<int32_t, std::vector<uint8_t>>> Images(const VEventInfoTable& table) {
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> images;
  for (const auto& entry : table) {
    std::vector<uint8_t> image(entry.second->GetInfoClassName(),
                               entry.second->GetInfoClassName() + strlen(entry.second->GetInfoClassName()));
    entry.second->WriteStored(image);
    images.emplace_back(entry.first, std::move(image));
  }
  return images;
}

// What the one-pass reader alone makes of a text.
struct Scanned {
  VEventBatchParser::eResult m_eResult;
  Outcome m_Outcome;
};
Scanned ScanAlone(const std::string& text) {
  EventLogCapture log;
  Scanned out;
  out.m_eResult = VEventBatchParser::Scan(text.data(), strnlen(text.data(), text.size()), out.m_Outcome.m_Table, "T");
  out.m_Outcome.m_bRead = out.m_eResult == VEventBatchParser::RESULT_READ;
  for (const std::string& line : log.Lines()) {
    const size_t at = line.find(" :: ");
    out.m_Outcome.m_Log.push_back(at == std::string::npos ? line : line.substr(at + 4));
  }
  return out;
}

// The batch reader and TinyXML agree on the text, and so does the one-pass reader when it
// reads it (when it does not, it has read and logged nothing); answers the reader's outcome.
Outcome ReadAlike(const std::string& text) {
  Outcome fast = ReadBy(text, false);
  const Outcome slow = ReadBy(text, true);
  EXPECT_EQ(fast.m_bRead, slow.m_bRead);
  EXPECT_EQ(Images(fast.m_Table), Images(slow.m_Table));
  EXPECT_EQ(fast.m_Log, slow.m_Log);
  const Scanned scanned = ScanAlone(text);
  if (scanned.m_Outcome.m_bRead) {
    EXPECT_TRUE(slow.m_bRead);
    EXPECT_EQ(Images(scanned.m_Outcome.m_Table), Images(slow.m_Table));
    EXPECT_EQ(scanned.m_Outcome.m_Log, slow.m_Log);
  } else {
    EXPECT_EQ(scanned.m_eResult, VEventBatchParser::RESULT_UNSURE);
    EXPECT_TRUE(scanned.m_Outcome.m_Table.empty());
    EXPECT_TRUE(scanned.m_Outcome.m_Log.empty());
  }
  return fast;
}

// Whether the one-pass reader reads the text itself.
bool ReadInOnePass(const std::string& text) { return ScanAlone(text).m_Outcome.m_bRead; }

// A batch of one monster-spawn box whose object key holds `value` as written.
std::string SpawnBatch(const std::string& value, const std::string& prolog = "") {
  return prolog + "<root>\n<Batchs eventtype=\"EventBox\">\n<VMonsterSpawnBox boxtype=\"eEventBoxType_MonsterSpawn\">\n"
                  "<m_iGenerateID value=\"5\"/>\n<m_szObjectKey type=\"12\" value=\"" +
         value + "\"/>\n</VMonsterSpawnBox>\n</Batchs>\n</root>\n";
}

std::string KeyOf(const Outcome& out) {
  const auto found = out.m_Table.find(5);
  if (found == out.m_Table.end()) return "<no record>";
  return static_cast<const VMonsterSpawnInfo&>(*found->second).m_szObjectKey;
}

const char* const kUtf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const char* const kLatin1Declaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
const char* const kPlainDeclaration = "<?xml version=\"1.0\"?>\n";
const char* const kByteOrderMark = "\xEF\xBB\xBF";

// Every cut of the file, and every stepth byte replaced by each of the bad bytes, read
// alike on every road; a cut that is not read leaves a line in the log.
void ExpectCutsAndCorruptionsReadAlike(const std::string& file, size_t step, std::initializer_list<char> bad) {
  int refused = 0;
  for (size_t cut = 0; cut < file.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const Outcome out = ReadAlike(file.substr(0, cut));
    if (!out.m_bRead) {
      ++refused;
      EXPECT_FALSE(out.m_Log.empty());
    }
  }
  EXPECT_GT(refused, 0);
  for (size_t at = 0; at < file.size(); at += step) {
    for (const char b : bad) {
      std::string corrupt = file;
      corrupt[at] = b;
      SCOPED_TRACE("byte " + std::to_string(at) + " set to " + std::to_string((unsigned char)b));
      ReadAlike(corrupt);
    }
  }
}

// A batch of huge counts in three parts: 50,000 objects, one object with 50,000 fields,
// then an object whose start tag takes `attributes` (20,000 of them by default).
struct HugeBatch {
  std::string m_sHead, m_sAttributes, m_sTail;
  HugeBatch() {
    m_sHead = "<root><Batchs eventtype=\"EventPoint\">";
    for (int i = 1; i <= 50000; ++i)
      m_sHead += "<P pointtype=\"eEventPointType_Way\"><m_iGenerateID value=\"" + std::to_string(i) + "\"/></P>";
    m_sHead += "<P pointtype=\"eEventPointType_Way\"><m_iGenerateID value=\"0\"/>";
    for (int i = 0; i < 50000; ++i) m_sHead += "<f" + std::to_string(i) + " value=\"1\"/>";
    m_sHead += "</P><Q pointtype=\"eEventPointType_Escort\"";
    for (int i = 0; i < 20000; ++i) m_sAttributes += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    m_sTail = "><m_iGenerateID value=\"-1\"/></Q></Batchs></root>";
  }
  std::string Text() const { return m_sHead + m_sAttributes + m_sTail; }
};

}  // namespace

TEST(EventBatchParser, ValuesAreDecodedAsTheXmlLayerDecodesThem) {
  struct {
    const char* name;
    std::string prolog, value, expected;
    bool fast;  // the one-pass reader reads it itself
  } cases[] = {
      {"plain", "", "Spawn,A", "Spawn,A", true},
      {"the five escapes", "", "a&amp;b&lt;c&gt;d&quot;e&apos;f", "a&b<c>d\"e'f", true},
      {"an & that starts no reference is dropped", "", "a&b &foo; c", "ab foo; c", true},
      {"white space is kept as written", "", " a\tb\r\nc  d ", " a\tb\r\nc  d ", true},
      {"references without a declaration are one byte", "", "&#65;&#x42;&#233;&#x263A;", "AB\xE9:", true},
      {"references with a UTF-8 declaration", kUtf8Declaration, "&#65;&#233;&#x263A;", "A\xC3\xA9\xE2\x98\xBA", true},
      {"references with a declaration without encoding", kPlainDeclaration, "&#233;", "\xC3\xA9", true},
      {"references with a Latin-1 declaration", kLatin1Declaration, "&#233;", "\xE9", true},
      {"references after a byte-order mark", kByteOrderMark, "&#233;", "\xC3\xA9", true},
      {"UTF-8 text", kUtf8Declaration, "Sp\xC3\xA4wn", "Sp\xC3\xA4wn", true},
      {"Latin-1 text", kLatin1Declaration, "Sp\xE4wn&#233;", "Sp\xE4wn\xE9", true},
      {"text that is not UTF-8 under a UTF-8 declaration", kUtf8Declaration, "Sp\xE4wn&#233;", "Sp\xE4wn\xE9", true},
      {"a reference to character 0 ends the text", "", "ab&#0;cd", "ab", true},
      {"a comment before the root", "<!-- saved by the editor -->\n", "x", "x", true},
      {"an unquoted value", "", "\"/><m_szObjectKey value=late/><x a=\"", "", false},
      {"a processing instruction", "<?editor version=\"2\"?>\n", "x", "x", false},
      {"a document type", "<!DOCTYPE root>\n", "x", "x", false},
      {"a character reference that ends past its value", "", "&#65\" other=\"1;", "<no record>", false},
      {"an upper-case hexadecimal mark", "", "&#X41;", "<no record>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = SpawnBatch(c.value, c.prolog);
    const Outcome out = ReadAlike(text);
    EXPECT_EQ(KeyOf(out), c.expected);
    EXPECT_EQ(ReadInOnePass(text), c.fast);
  }
}

TEST(EventBatchParser, CommentsAndCDataHoldNoFields) {
  const std::string text = std::string(kUtf8Declaration) +
                           "<!-- <root><Batchs eventtype=\"EventBox\"/></root> -->\n"
                           "<root><!-- a comment --><Batchs eventtype=\"EventBox\">\n"
                           "<A boxtype=\"eEventBoxType_MonsterSpawn\"><!-- <m_iGenerateID value=\"9\"/> -->\n"
                           "<![CDATA[<m_iGenerateID value=\"8\"/> & < ]]>\n"
                           "<m_iGenerateID value=\"5\"/>text &amp; more<m_iStep value=\"4\"/></A>\n"
                           "</Batchs></root>";
  const Outcome out = ReadAlike(text);
  ASSERT_TRUE(out.m_bRead);
  ASSERT_EQ(out.m_Table.size(), 1u);
  EXPECT_EQ(static_cast<const VMonsterSpawnInfo&>(*out.m_Table.at(5)).m_iStep, 4);
  EXPECT_FALSE(ReadInOnePass(text));  // a CDATA section and a reference in text: TinyXML reads them
}

TEST(EventBatchParser, LogLinesNameTheLinesTheXmlLayerCounts) {
  // Every kind of line end before an object with an unknown layer and one of an unknown type.
  const std::string text = "<root>\r\n<Batchs eventtype=\"EventBox\">\n\r<A boxtype=\"eEventBoxType_Start\">\r"
                           "<iLayerBitmask value=\"Stage99\"/><m_iGenerateID value=\"1\"/></A>\n\n<B boxtype=\"eEventBoxType_Bogus\"/>\r\n"
                           "\r\n<C boxtype=\"eEventBoxType_Start\">\n<m_ID value=\"zz\"/></C></Batchs></root>";
  const Outcome out = ReadAlike(text);
  ASSERT_TRUE(out.m_bRead);
  ASSERT_EQ(out.m_Log.size(), 3u);
  EXPECT_NE(out.m_Log[0].find("line 3: unknown layer"), std::string::npos) << out.m_Log[0];
  EXPECT_NE(out.m_Log[1].find("line 6: object <B>"), std::string::npos) << out.m_Log[1];
  EXPECT_NE(out.m_Log[2].find("line 8: m_ID \"zz\""), std::string::npos) << out.m_Log[2];
  EXPECT_TRUE(ReadInOnePass(text));
}

TEST(EventBatchParser, OddMarkupIsReadAlike) {
  const char* const texts[] = {
      "",
      "\n\t ",
      "<root>",
      "<root></Root>",
      "<root><Batchs eventtype=\"EventBox\" eventtype=\"EventPoint\"/></root>",
      "<root a=\"1\"b=\"2\"/>",
      "<root/><extra>",
      "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><root/>",
      "\xEF\xBB\xBF\xE9<root/>",
      "<root><A boxtype=\"eEventBoxType_Start\" x=\"&#12\"/></root>",
      "<r\xC3\xA4t/>",
      "<:root/>",
      "<root>\x7F</root>",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const Outcome out = ReadAlike(text);
    if (!out.m_bRead) {
      EXPECT_FALSE(out.m_Log.empty());
    }
  }
}

TEST(EventBatchParser, TruncatedAndCorruptedFilesAreReadAlike) {
  const std::string file =
      std::string(kUtf8Declaration) + "<root>\n<Batchs eventtype=\"EventBox\" eventcount=\"2\">\n"
      "<VStartEventBox boxtype=\"eEventBoxType_Start\"><m_ID type=\"0\" value=\"1\"/>"
      "<m_iGenerateID type=\"0\" value=\"1\"/><iLayerBitmask type=\"4\" value=\"Common\"/>"
      "<m_vSize type=\"7\" value=\"1.5,2,3\"/></VStartEventBox>\n"
      "<VMonsterSpawnBox boxtype=\"eEventBoxType_MonsterSpawn\"><m_iGenerateID value=\"2\"/>"
      "<m_szObjectKey value=\"K&amp;&#233;\"/><!-- c --></VMonsterSpawnBox>\n</Batchs>\n"
      "<Batchs eventtype=\"EventPoint\"><VWayPoint pointtype=\"eEventPointType_Way\">"
      "<m_iGenerateID value=\"3\"/><m_szIdleAction value=\"Idle\"/></VWayPoint></Batchs>\n</root>\n";
  ASSERT_EQ(ReadAlike(file).m_Table.size(), 3u);
  // Every byte in turn replaced by a byte that changes the markup.
  ExpectCutsAndCorruptionsReadAlike(file, 3, {'<', '>', '&', '"', '/', '\0', '\xFF', '\xC3'});
}

TEST(EventBatchParser, DeepNestingIsRefusedWithALogLine) {
  auto nested = [](int depth) {
    std::string text = "<root><Batchs eventtype=\"EventBox\"><A boxtype=\"eEventBoxType_Start\">"
                       "<m_iGenerateID value=\"1\"/>";
    for (int i = 0; i < depth; ++i) text += "<n>";
    for (int i = 0; i < depth; ++i) text += "</n>";
    return text + "</A></Batchs></root>";
  };
  const Outcome shallow = ReadAlike(nested(200));
  EXPECT_TRUE(shallow.m_bRead);
  EXPECT_EQ(shallow.m_Table.size(), 1u);
  EXPECT_TRUE(ReadInOnePass(nested(200)));
  for (int depth : {300, 100000}) {
    SCOPED_TRACE(depth);
    const Outcome deep = ReadAlike(nested(depth));
    EXPECT_FALSE(deep.m_bRead);
    EXPECT_TRUE(deep.m_Table.empty());
    ASSERT_FALSE(deep.m_Log.empty());
    EXPECT_NE(deep.m_Log[0].find("nested deeper"), std::string::npos) << deep.m_Log[0];
  }
}

TEST(EventBatchParser, HugeCountsAreRead) {
  // Many objects, one object with many fields, one element with many attributes.
  const std::string text = HugeBatch().Text();
  EventLogCapture log;
  VEventInfoTable table;
  ASSERT_TRUE(VEventBatchReader::ReadText(text.data(), text.size(), table));
  EXPECT_EQ(table.size(), 50002u);
  EXPECT_TRUE(ReadInOnePass(text));
}

TEST(EventBatchParser, FieldsInAnyOrderRepeatedOrUnknownAreReadAlike) {
  // Fields in another order than the record's, a repeated field (the first counts), fields
  // no record knows, one without a value, one with children, and records whose reading
  // logs (read quietly first, then again with their lines) among records that do not,
  // with an identifier that appears again after them.
  const std::string text =
      "<root>\n<Batchs eventtype=\"EventBox\">\n"
      "<A boxtype=\"eEventBoxType_MonsterSpawn\"><m_iGroupID value=\"9\"/><m_ColorLDR value=\"1/2/3/4\"/>"
      "<m_iGenerateID value=\"5\"/><m_iGroupID value=\"10\"/><m_iStep/><m_ID value=\"3\"><x value=\"1\"/></m_ID>"
      "<m_vSize value=\"1,2,3\"/></A>\n"
      "<B boxtype=\"eEventBoxType_MonsterSpawn\"><m_iGenerateID value=\"6\"/><m_iChance2 value=\"many\"/>"
      "<m_iGroupID value=\"7\"/></B>\n"
      "<C boxtype=\"eEventBoxType_Start\"><m_iGenerateID value=\"7\"/><m_fRotation value=\"inf\"/></C>\n"
      "<D boxtype=\"eEventBoxType_MonsterSpawn\"><m_iGenerateID value=\"5\"/></D>\n"
      "</Batchs>\n<Batchs eventtype=\"EventPoint\">\n<E pointtype=\"eEventPointType_Way\"><m_iNextPoint value=\"4\"/>"
      "<m_iGenerateID value=\"8\"/><iLayerBitmask value=\"Nowhere\"/></E>\n</Batchs>\n</root>\n";
  const Outcome out = ReadAlike(text);
  ASSERT_TRUE(out.m_bRead);
  EXPECT_TRUE(ReadInOnePass(text));
  ASSERT_EQ(out.m_Table.size(), 3u);  // 5 (D replaces A), 6, 8; 7 is refused
  const VMonsterSpawnInfo& d = static_cast<const VMonsterSpawnInfo&>(*out.m_Table.at(5));
  EXPECT_EQ(d.m_iGroupID, 0);
  EXPECT_EQ(d.m_iStep, 1);  // no m_iStep element: the default
  const VMonsterSpawnInfo& b = static_cast<const VMonsterSpawnInfo&>(*out.m_Table.at(6));
  EXPECT_EQ(b.m_iGroupID, 7);
  EXPECT_EQ(b.m_iChance[1], 0);
  ASSERT_EQ(out.m_Log.size(), 4u);
  EXPECT_NE(out.m_Log[0].find("line 4: m_iChance2 \"many\""), std::string::npos) << out.m_Log[0];
  EXPECT_NE(out.m_Log[1].find("line 5: m_fRotation \"inf\""), std::string::npos) << out.m_Log[1];
  EXPECT_NE(out.m_Log[2].find("line 6: identifier 5 appears again"), std::string::npos) << out.m_Log[2];
  EXPECT_NE(out.m_Log[3].find("line 9: unknown layer"), std::string::npos) << out.m_Log[3];

  // The replaced record read its fields as written: the first m_iGroupID, an m_iStep without a value.
  const std::string first = text.substr(0, text.find("<D ")) + "</Batchs></root>";
  const Outcome alone = ReadAlike(first);
  const VMonsterSpawnInfo& a = static_cast<const VMonsterSpawnInfo&>(*alone.m_Table.at(5));
  EXPECT_EQ(a.m_iGroupID, 9);
  EXPECT_EQ(a.m_iStep, 0);
  EXPECT_EQ(a.m_ID, 3);
  EXPECT_EQ(a.m_vSize.z, 3.0f);
}

TEST(EventBatchParser, ReadingIntoATableThatHoldsRecordsReplacesAndKeeps) {
  const std::string first = "<root><Batchs eventtype=\"EventBox\">"
                            "<A boxtype=\"eEventBoxType_Start\"><m_iGenerateID value=\"30\"/><m_ID value=\"1\"/></A>"
                            "<A boxtype=\"eEventBoxType_Start\"><m_iGenerateID value=\"10\"/><m_ID value=\"2\"/></A>"
                            "</Batchs></root>";
  const std::string second = "<root><Batchs eventtype=\"EventBox\">"
                             "<A boxtype=\"eEventBoxType_Start\"><m_iGenerateID value=\"20\"/><m_ID value=\"3\"/></A>"
                             "<A boxtype=\"eEventBoxType_Start\"><m_iGenerateID value=\"30\"/><m_ID value=\"4\"/></A>"
                             "</Batchs></root>";
  std::vector<std::vector<std::pair<int32_t, int32_t>>> results;
  for (bool tinyXmlOnly : {false, true}) {
    VEventInfoTable table;
    EventLogCapture log;
    ASSERT_TRUE(VEventBatchReader::ParseText(first.data(), first.size(), table, "T", tinyXmlOnly));
    ASSERT_TRUE(VEventBatchReader::ParseText(second.data(), second.size(), table, "T", tinyXmlOnly));
    EXPECT_TRUE(log.Contains("identifier 30 appears again")) << tinyXmlOnly;
    std::vector<std::pair<int32_t, int32_t>> keys;
    for (const auto& entry : table) keys.emplace_back(entry.first, entry.second->m_ID);
    results.push_back(keys);
  }
  EXPECT_EQ(results[0], (std::vector<std::pair<int32_t, int32_t>>{{10, 2}, {20, 3}, {30, 4}}));
  EXPECT_EQ(results[0], results[1]);
}

namespace {
// A batch as the editor writes it: boxes and points with properties whose texts need
// escapes, control characters and UTF-8, with an object whose layer is unknown.
std::string EditorBatch() {
  VEventBatchWriter writer;
  writer.BeginBatch("EventBox", 2);
  writer.BeginObject("VMonsterSpawnBox", eEventBoxType_MonsterSpawn);
  writer.AddProperty("m_ID", 0, "7");
  writer.AddProperty("m_iGenerateID", 0, "5");
  writer.AddProperty("iLayerBitmask", 4, "Stage02");
  writer.AddProperty("m_vSize", 7, "1.5/2/3");
  writer.AddProperty("m_ColorLDR", 132, "0/255/128/255");
  writer.AddProperty("m_szObjectKey", 12, "a&b<c>\"d'e\tf\ng Sp\xC3\xA4wn");
  writer.BeginObject("VStartEventBox", eEventBoxType_Start);
  writer.AddProperty("m_iGenerateID", 0, "6");
  writer.AddProperty("iLayerBitmask", 4, "Stage99");
  writer.AddProperty("m_fRotation", 2, "90.5");
  writer.BeginBatch("EventPoint", 1);
  writer.BeginObject("VWayPoint", eEventPointType_Way);
  writer.AddProperty("m_iGenerateID", 0, "8");
  writer.AddProperty("m_szIdleAction", 12, "Idle'1'");
  return writer.GetText();
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

TEST(EventBatchScan, EditorWrittenBatchesAreReadInOnePass) {
  const std::string sampleDir = std::string(QV_SAMPLE_DATA_DIR) + "/Maps/Sample/";
  const struct {
    const char* name;
    std::string text;
    size_t records;
  } cases[] = {
      {"written by the batch writer", EditorBatch(), 3},
      {"the sample level", ReadFileText(sampleDir + "Sample.vbatch"), 0},
      {"the sample lever", ReadFileText(sampleDir + "Lever.vbatch"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.text.empty());
    EXPECT_TRUE(ReadInOnePass(c.text));
    const Outcome out = ReadAlike(c.text);
    EXPECT_TRUE(out.m_bRead);
    if (c.records) {
      EXPECT_EQ(out.m_Table.size(), c.records);
    } else {
      EXPECT_FALSE(out.m_Table.empty());
    }
  }
  // The escaped text comes back as written; the unknown layer is logged with its line.
  const Outcome out = ReadAlike(EditorBatch());
  ASSERT_EQ(out.m_Table.count(5), 1u);
  EXPECT_STREQ(static_cast<const VMonsterSpawnInfo&>(*out.m_Table.at(5)).m_szObjectKey, "a&b<c>\"d'e\tf\ng Sp\xC3\xA4wn");
  ASSERT_EQ(out.m_Log.size(), 1u);
  EXPECT_NE(out.m_Log[0].find("unknown layer \"Stage99\""), std::string::npos) << out.m_Log[0];
}

TEST(EventBatchScan, TextsJustOutsideItsFormsAreLeftToTheNextRoad) {
  const std::string batch = SpawnBatch("Key");
  auto replace = [&batch](const std::string& what, const std::string& with) {
    std::string text = batch;
    const size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    return at == std::string::npos ? text : text.replace(at, what.size(), with);
  };
  const struct {
    const char* name;
    std::string text;
    bool read;  // by TinyXML
  } cases[] = {
      {"a CDATA section", replace("</VMonsterSpawnBox>", "<![CDATA[<m_iStep value=\"3\"/>]]></VMonsterSpawnBox>"), true},
      {"text with a reference", replace("</VMonsterSpawnBox>", "a &amp; b</VMonsterSpawnBox>"), true},
      {"a processing instruction", replace("</VMonsterSpawnBox>", "<?editor x?></VMonsterSpawnBox>"), true},
      {"a document type", "<!DOCTYPE root>\n" + batch, true},
      {"a declaration after a comment", "<!-- c --><?xml version=\"1.0\"?>" + batch, true},
      {"attributes without white space between them", replace("boxtype=", "x=\"1\"boxtype="), true},
      {"an unquoted value", replace("value=\"5\"", "value=5"), true},
      {"a vertical tab for white space in a tag", replace("<Batchs eventtype", "<Batchs\veventtype"), true},
      {"a \"<\" in a value", replace("Key", "a<b"), false},
      {"a name of non-ASCII letters", "<r\xC3\xA4t>" + batch.substr(6, batch.rfind("</root>") - 6) + "</r\xC3\xA4t>", true},
      {"a name that runs into a byte above 127", replace("<m_iGenerateID value", "<m_iGenerateID\xC3\xA4 value"), true},
      {"text after the root", batch + "x", true},
      {"a second root", batch + "<root/>", true},
      {"an upper-case hexadecimal mark", replace("Key", "&#X41;"), false},
      {"a reference whose \";\" is past the value", replace("Key", "&#65\" x=\"1;"), false},
      {"a byte-order mark before text that is not UTF-8", "\xEF\xBB\xBF" + replace("Key", "\xE9"), false},
      {"a repeated attribute", replace("boxtype=", "boxtype=\"x\" boxtype="), false},
      {"an end tag of another name", replace("</VMonsterSpawnBox>", "</VMonsterSpawnBoxes>"), false},
      {"an end tag with white space before its name", replace("</Batchs>", "</ Batchs>"), false},
      {"a \"<\" before white space", replace("<Batchs", "< Batchs"), false},
      {"a comment that does not end", batch + "<!-- c", true},
      {"a tag that does not end", batch.substr(0, batch.find("value=\"5\"") + 3), false},
      {"a value that does not end", batch.substr(0, batch.find("value=\"5\"") + 8), false},
      {"nothing", "", false},
      {"white space only", " \n\t", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ReadInOnePass(c.text));
    const Outcome out = ReadAlike(c.text);
    EXPECT_EQ(out.m_bRead, c.read);
    if (!out.m_bRead) {
      EXPECT_FALSE(out.m_Log.empty());
    }
  }
}

TEST(EventBatchScan, TruncatedAndCorruptedEditorFilesLeaveNothingBehind) {
  const std::string file = EditorBatch();
  ASSERT_TRUE(ReadInOnePass(file));
  // ReadAlike holds every road to TinyXML's records and log lines, and the one-pass
  // reader to nothing read and nothing logged when it is unsure.
  ExpectCutsAndCorruptionsReadAlike(file, 2, {'<', '>', '&', '"', '\'', '/', '=', ' ', '\0', '\xFF'});
}

TEST(EventBatchScan, LogLinesNameTheLinesOfTheirObjects) {
  // The editor's layout with every kind of line end: the unknown layer is on the
  // second object's line, the third line of the second "Batchs"... as TinyXML counts.
  const std::string text = EditorBatch();
  const size_t object = text.find("<VStartEventBox");
  ASSERT_NE(object, std::string::npos);
  const int line = 1 + (int)std::count(text.begin(), text.begin() + (ptrdiff_t)object, '\n');
  for (const char* lineEnd : {"\n", "\r\n", "\r", "\n\r", "\n\n"}) {
    SCOPED_TRACE(testing::PrintToString(lineEnd));
    std::string changed;
    for (char c : text) {
      if (c == '\n') changed += lineEnd;
      else changed += c;
    }
    EXPECT_TRUE(ReadInOnePass(changed));
    const Outcome out = ReadAlike(changed);
    ASSERT_EQ(out.m_Log.size(), 1u);
    const int expected = strcmp(lineEnd, "\n\n") == 0 ? 2 * line - 1 : line;
    EXPECT_NE(out.m_Log[0].find("line " + std::to_string(expected) + ": unknown layer"), std::string::npos) << out.m_Log[0];
  }
}

TEST(EventBatchScan, NestingUpToTheLimitAndHugeCounts) {
  // The root, "Batchs" and the object, then `depth` more levels.
  auto nested = [](int depth) {
    std::string text = "<root><Batchs eventtype=\"EventBox\"><A boxtype=\"eEventBoxType_Start\"><m_iGenerateID value=\"1\"/>";
    for (int i = 0; i < depth; ++i) text += "<n>";
    for (int i = 0; i < depth; ++i) text += "</n>";
    return text + "</A></Batchs></root>";
  };
  const int limit = XMLHelper::MAX_NESTING_DEPTH - 3;
  EXPECT_TRUE(ReadInOnePass(nested(limit)));
  EXPECT_EQ(ReadAlike(nested(limit)).m_Table.size(), 1u);
  for (int depth : {limit + 1, 100000}) {
    SCOPED_TRACE(depth);
    EXPECT_FALSE(ReadInOnePass(nested(depth)));
    EXPECT_FALSE(ReadAlike(nested(depth)).m_bRead);
  }
  // Many objects, one object with many fields, elements with many attributes (a repeated
  // one among many is found).
  const HugeBatch huge;
  const Scanned many = ScanAlone(huge.Text());
  EXPECT_TRUE(many.m_Outcome.m_bRead);
  EXPECT_EQ(many.m_Outcome.m_Table.size(), 50002u);
  EXPECT_FALSE(ReadInOnePass(huge.m_sHead + huge.m_sAttributes + " a12345=\"x\"" + huge.m_sTail));
  EXPECT_FALSE(ReadInOnePass(huge.m_sHead + " a12345=\"x\"" + huge.m_sAttributes + huge.m_sTail));
}

namespace {
// Three objects of one start tag, their field elements as the editor writes them; the
// second object's "Second" field as `second` gives it.
std::string RepeatedBatch(const std::string& second = "<m_szObjectKey type=\"12\" value=\"Second\" />") {
  std::string text = "<root>\n<Batchs eventtype=\"EventBox\">\n";
  const char* const keys[] = {"<m_szObjectKey type=\"12\" value=\"First\" />", nullptr,
                              "<m_szObjectKey type=\"12\" value=\"Third\" />"};
  for (int i = 0; i < 3; ++i) {
    text += "<VMonsterSpawnBox boxtype=\"eEventBoxType_MonsterSpawn\">\n    <m_iGenerateID type=\"0\" value=\"" +
            std::to_string(5 + i) + "\" />\n    " + (keys[i] ? keys[i] : second) + "\n    <m_vSize type=\"7\" value=\"" +
            std::to_string(i) + ".5,2.0,3.0\" />\n</VMonsterSpawnBox>\n";
  }
  return text + "</Batchs>\n</root>\n";
}

std::string ObjectKey(const Outcome& out, int32_t id) {
  const auto found = out.m_Table.find(id);
  return found == out.m_Table.end() ? "<no record>" : static_cast<const VMonsterSpawnInfo&>(*found->second).m_szObjectKey;
}
}  // namespace

TEST(EventBatchScan, RepeatedFieldElementsReadAsTheFirstOfTheirKind) {
  // Objects after the first of their start tag read their field elements by the starts
  // learnt from it: every way a later element can leave those bytes reads as TinyXML reads it.
  const struct {
    const char* name;
    std::string second;
    bool onePass;
    const char* key;  // of the second object; null: only as TinyXML reads it
  } cases[] = {
      {"as the first", "<m_szObjectKey type=\"12\" value=\"Second\" />", true, "Second"},
      {"an empty value", "<m_szObjectKey type=\"12\" value=\"\" />", true, ""},
      {"a tab before it", "\t<m_szObjectKey type=\"12\" value=\"S\" />", true, "S"},
      {"a comment before it", "<!-- c --><m_szObjectKey type=\"12\" value=\"S\" />", true, "S"},
      {"text before it", "x <m_szObjectKey type=\"12\" value=\"S\" />", true, "S"},
      {"a reference in the text before it", "&amp;<m_szObjectKey type=\"12\" value=\"S\" />", false, "S"},
      {"without the blank before \"/>\"", "<m_szObjectKey type=\"12\" value=\"S\"/>", true, "S"},
      {"a tab before \"/>\"", "<m_szObjectKey type=\"12\" value=\"S\"\t/>", true, "S"},
      {"a reference in the value", "<m_szObjectKey type=\"12\" value=\"a&amp;b&#65;\" />", true, "a&bA"},
      {"an element with text", "<m_szObjectKey type=\"12\" value=\"S\" >x</m_szObjectKey>", true, "S"},
      {"an element with a child", "<m_szObjectKey type=\"12\" value=\"S\"><c value=\"1\"/></m_szObjectKey>", true, "S"},
      {"an attribute after the value", "<m_szObjectKey type=\"12\" value=\"S\" x=\"1\" />", true, "S"},
      {"another type", "<m_szObjectKey type=\"13\" value=\"S\" />", true, "S"},
      {"single quotes", "<m_szObjectKey type=\"12\" value='S' />", true, "S"},
      {"a longer name", "<m_szObjectKeys type=\"12\" value=\"S\" />", true, ""},
      {"a shorter name", "<m_szObjectKe type=\"12\" value=\"S\" />", true, ""},
      {"the field left out", "", true, ""},
      {"the field twice", "<m_szObjectKey type=\"12\" value=\"S\" /><m_szObjectKey type=\"12\" value=\"T\" />", true, "S"},
      {"a \"<\" in the value", "<m_szObjectKey type=\"12\" value=\"a<b\" />", false, nullptr},
      {"the value repeated", "<m_szObjectKey type=\"12\" value=\"S\" value=\"T\" />", false, nullptr},
      {"\"/\" without \">\"", "<m_szObjectKey type=\"12\" value=\"S\" / >", false, nullptr},
      {"a reference without its \";\"", "<m_szObjectKey type=\"12\" value=\"a&amp\" />", true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = RepeatedBatch(c.second);
    EXPECT_EQ(ReadInOnePass(text), c.onePass);
    const Outcome out = ReadAlike(text);
    if (!c.key) continue;
    EXPECT_TRUE(out.m_bRead);
    EXPECT_EQ(ObjectKey(out, 5), "First");
    EXPECT_EQ(ObjectKey(out, 6), c.key);
    EXPECT_EQ(ObjectKey(out, 7), "Third");
  }
  // Fields in another order in a later object, and one object of another start tag between.
  std::string swapped = RepeatedBatch();
  const size_t second = swapped.find("value=\"6\"");
  swapped.replace(swapped.rfind("<m_iGenerateID", second), 0, "<m_vSize type=\"7\" value=\"9,9,9\" />\n    ");
  swapped.replace(swapped.find("<VMonsterSpawnBox", second), 0,
                  "<VMonsterSpawnBox boxtype=\"eEventBoxType_Start\">\n    <m_iGenerateID type=\"0\" value=\"9\" />\n"
                  "</VMonsterSpawnBox>\n");
  EXPECT_TRUE(ReadInOnePass(swapped));
  EXPECT_EQ(ReadAlike(swapped).m_Table.size(), 4u);
}

TEST(EventBatchScan, TruncatedAndCorruptedRepeatedObjectsLeaveNothingBehind) {
  const std::string file = RepeatedBatch();
  ASSERT_TRUE(ReadInOnePass(file));
  ExpectCutsAndCorruptionsReadAlike(file, 3, {'<', '>', '&', '"', '\'', '/', ' ', '\0'});
}

TEST(EventBatchScan, ANulAnywhereLeavesTheWholeTextToTheCut) {
  // The text ends at its first NUL; the one-pass reader, given every byte, is unsure of a
  // text with one wherever it stands (in a value, a comment, the declaration, the white
  // space), and the reader then reads the text cut there.
  const std::string file = std::string(kUtf8Declaration) + "<!-- saved -->\n" + RepeatedBatch() + "<!-- end -->\n";
  for (size_t at = 0; at < file.size(); ++at) {
    SCOPED_TRACE("NUL at " + std::to_string(at));
    std::string text = file;
    text[at] = '\0';
    VEventInfoTable table;
    EventLogCapture log;
    EXPECT_EQ(VEventBatchParser::Scan(text.data(), text.size(), table, "T"), VEventBatchParser::RESULT_UNSURE);
    EXPECT_TRUE(table.empty());
    EXPECT_TRUE(log.Lines().empty());
  }
  // Cut right after the root: the rest is never read.
  std::string cut = file;
  cut.insert(cut.find("<!-- end"), std::string("\0<broken", 9));
  const Outcome out = ReadAlike(cut);
  EXPECT_TRUE(out.m_bRead);
  EXPECT_EQ(out.m_Table.size(), 3u);
}

namespace {
// Valid batches of n way points made to defeat what the one-pass reader learns from a
// text's first objects: object start tags (kind 0), field element starts (kind 1) or both
// (kind 2) that differ only in their middle bytes (the same length, the same first and
// last bytes). Each object has three field elements.
std::string CollisionBatch(int kind, int n) {
  std::string text = "<root>\n<Batchs eventtype=\"EventPoint\">\n";
  char middle[16];
  for (int k = 0; k < n; ++k) {
    snprintf(middle, sizeof(middle), "%08d", k);
    const std::string tag = kind != 1 ? middle : "00000000";
    const std::string field = kind != 0 ? middle : "00000000";
    text += "<VWayPoint pointtype=\"eEventPointType_Way\" note=\"" + tag + "\" mark=\"x\">\n" +
            "    <m_iGenerateID type=\"0\" note=\"" + field + "\" value=\"" + std::to_string(k + 1) + "\" />\n" +
            "    <m_szIdleAction type=\"12\" note=\"" + field + "\" value=\"Idle" + std::to_string(k) + "\" />\n" +
            "    <m_iNextPoint type=\"0\" note=\"" + field + "\" value=\"" + std::to_string(k + 2) + "\" />\n" +
            "</VWayPoint>\n";
  }
  return text + "</Batchs>\n</root>\n";
}

VEventBatchParser::ScanCounts CountsOf(const std::string& text, VEventInfoTable& table) {
  VEventBatchParser::ScanCounts counts;
  EventLogCapture log;
  EXPECT_EQ(VEventBatchParser::Scan(text.data(), text.size(), table, "T", &counts), VEventBatchParser::RESULT_READ);
  EXPECT_TRUE(log.Lines().empty());
  return counts;
}
}  // namespace

TEST(EventBatchScan, CollisionBatchesAreReadInStepsLinearInTheirElements) {
  // Every start tag and every field start new: the learnt starts stay within their
  // bounds, and each element costs at most one look-up of a few slots and compares.
  constexpr int kObjects = 25000;
  for (int kind : {0, 1, 2}) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    VEventInfoTable table;
    const VEventBatchParser::ScanCounts counts = CountsOf(CollisionBatch(kind, kObjects), table);
    EXPECT_LE(counts.m_iLearntTags, VEventBatchParser::kMaxLearntTags);
    EXPECT_LE(counts.m_iLearntHeads, VEventBatchParser::kMaxLearntHeads);
    EXPECT_LE(counts.m_iLookups, 4u * kObjects);  // an object element and its three fields
    EXPECT_LE(counts.m_iSlotVisits, VEventBatchParser::kStartWindow * counts.m_iLookups);
    EXPECT_LE(counts.m_iByteCompares, VEventBatchParser::kStartWindow * counts.m_iLookups);
    // Hashed by all their bytes, starts that differ in the middle are told apart by their
    // hashes: a start is compared byte by byte only where it is found.
    EXPECT_LE(counts.m_iByteCompares, counts.m_iLookups);
    ASSERT_EQ(table.size(), (size_t)kObjects);
    for (int k : {0, 300, 4096 * 2, kObjects - 1}) {
      const VEventObjectInfo& info = *table.at(k + 1);
      ASSERT_STREQ(info.GetInfoClassName(), "VWayPointInfo");
      EXPECT_STREQ(static_cast<const VWayPointInfo&>(info).m_szIdleAction, ("Idle" + std::to_string(k)).c_str());
      EXPECT_EQ(static_cast<const VWayPointInfo&>(info).m_iNextPoint, k + 2);
    }
  }
  // Past the bounds (more start tags than are learnt, more field starts than are
  // learnt) every record and log line is still TinyXML's.
  for (int kind : {0, 1, 2}) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    const std::string text = CollisionBatch(kind, 1500);
    EXPECT_TRUE(ReadInOnePass(text));
    EXPECT_EQ(ReadAlike(text).m_Table.size(), 1500u);
  }
}

TEST(EventBatchScan, ObjectsAfterTheFirstOfTheirTagAreReadByTheLearntStarts) {
  // One start tag and the same field starts in every object: the look-ups are those of
  // the first two objects, however many follow.
  std::vector<size_t> lookups;
  for (int n : {10, 1000}) {
    VEventInfoTable table;
    std::string text = CollisionBatch(0, 1);
    const std::string object = text.substr(text.find("<VWayPoint"), text.find("</Batchs>") - text.find("<VWayPoint"));
    for (int k = 1; k < n; ++k) {
      std::string next = object;
      next.replace(next.find("value=\"1\""), 9, "value=\"" + std::to_string(k + 1) + "\"");
      text.insert(text.find("</Batchs>"), next);
    }
    const VEventBatchParser::ScanCounts counts = CountsOf(text, table);
    EXPECT_EQ(table.size(), (size_t)n);
    EXPECT_EQ(counts.m_iLearntTags, 1u);
    EXPECT_EQ(counts.m_iLearntHeads, 3u);
    lookups.push_back(counts.m_iLookups);
  }
  EXPECT_EQ(lookups[0], lookups[1]);
  EXPECT_LE(lookups[1], 5u);  // the first object's tag and fields, the second object's tag
}

namespace {
// Objects of one start tag, which names a box type and a point type, in a box batch and
// then in a point batch; in each, a field of a sector box and one of an escort point in
// the orders given (true: the sector's first). The identifiers are `first`, `first` + 1, ...
// The sector's field has the place in its record class that a text field has in the
// escort's, so a field found for the wrong class would be read without a log line.
std::string OneTagInBothKinds(const std::vector<bool>& orders, int first) {
  std::string text = "<root>\n";
  int id = first;
  for (const char* kind : {"EventBox", "EventPoint"}) {
    text += std::string("<Batchs eventtype=\"") + kind + "\">\n";
    for (const bool sectorFirst : orders) {
      const std::string n = std::to_string(id++);
      const std::string sector = "    <m_iSectorExitType type=\"4\" value=\"Gate\" />\n";
      const std::string escort = "    <m_szFunction type=\"12\" value=\"Function" + n + "\" />\n";
      text += "<Obj boxtype=\"eEventBoxType_Sector\" pointtype=\"eEventPointType_Escort\">\n"
              "    <m_iGenerateID type=\"0\" value=\"" + n + "\" />\n" + (sectorFirst ? sector + escort : escort + sector) +
              "</Obj>\n";
    }
    text += "</Batchs>\n";
  }
  return text + "</root>\n";
}
}  // namespace

TEST(EventBatchScan, WhatAStartTagsFieldsAreIsKeptPerKindAndPerFieldStart) {
  // The same start tag makes a sector box in a box batch and an escort point in a point
  // batch, and the same field element is a field of one record class and none of the
  // other; the fields change places from object to object (each change read the long way,
  // the next objects by the starts learnt there). Every record reads as TinyXML reads it.
  const std::vector<bool> orders = {true, true, false, false, true, true, false, true};
  const std::string text = OneTagInBothKinds(orders, 1);
  ASSERT_TRUE(ReadInOnePass(text));
  const Outcome out = ReadAlike(text);
  ASSERT_EQ(out.m_Table.size(), 2 * orders.size());
  for (int id = 1; id <= (int)orders.size(); ++id) {
    SCOPED_TRACE("box " + std::to_string(id));
    const VEventObjectInfo& box = *out.m_Table.at(id);
    ASSERT_STREQ(box.GetInfoClassName(), "VSectorBoxInfo");
    EXPECT_EQ(static_cast<const VSectorBoxInfo&>(box).m_iSectorExitType, 1);  // "Gate"
  }
  for (int id = (int)orders.size() + 1; id <= 2 * (int)orders.size(); ++id) {
    SCOPED_TRACE("point " + std::to_string(id));
    const VEventObjectInfo& point = *out.m_Table.at(id);
    ASSERT_STREQ(point.GetInfoClassName(), "VEscortPointInfo");
    EXPECT_STREQ(static_cast<const VEscortPointInfo&>(point).m_szFunction, ("Function" + std::to_string(id)).c_str());
    EXPECT_STREQ(static_cast<const VEscortPointInfo&>(point).m_szIdleAction, "");
  }
}

TEST(EventBatchReader, FieldsEnteredByTheirLayoutFieldReadAsByTheirNames) {
  // A record's fields entered by the layout field their names have (found once) read as
  // the same fields entered by name: the first of a name is the field, a name the record
  // does not read is kept aside, and a field number outside the layout goes by its name.
  const struct {
    const char* name;
    const char* value;
  } fields[] = {{"ObjectKey", "Key"},         {"m_iGenerateID", "12"},     {"m_szIdleAction", "Idle"},
                {"m_iNextPoint", "4"},        {"m_szIdleAction", "Later"}, {"m_iGenerateID", "13"},
                {"Unknown", "x"},             {"m_fRotation", "90.5"}};
  std::unique_ptr<VEventObjectInfo> byName(CreateEventObjectInfo("EventPoint", eEventPointType_Way));
  std::unique_ptr<VEventObjectInfo> byField(CreateEventObjectInfo("EventPoint", eEventPointType_Way));
  {
    VEventInfoXMLReader reader;
    reader.UseLayoutOf(*byName);
    for (const auto& f : fields) reader.AddField(f.name, f.value);
    ASSERT_TRUE(byName->ReadFields(reader));
  }
  {
    VEventInfoXMLReader reader;
    reader.UseLayoutOf(*byField);
    ASSERT_NE(reader.GetLayoutKey(), nullptr);
    EXPECT_EQ(reader.FindLayoutField("Unknown", 7), -1);
    for (size_t i = 0; i + 1 < std::size(fields); ++i) {
      const int field = reader.FindLayoutField(fields[i].name, strlen(fields[i].name));
      reader.AddLayoutField(field, field < 0 ? fields[i].name : nullptr, fields[i].value);  // a field's name is not read
    }
    // The last one with a number past every field.
    reader.AddLayoutField(1000, fields[std::size(fields) - 1].name, fields[std::size(fields) - 1].value);
    EXPECT_TRUE(reader.HasField("Unknown"));
    EXPECT_TRUE(reader.HasField("ObjectKey"));
    ASSERT_TRUE(byField->ReadFields(reader));
  }
  const auto& way = static_cast<const VWayPointInfo&>(*byField);
  EXPECT_EQ(way.m_iGenerateID, 12);
  EXPECT_STREQ(way.m_szIdleAction, "Idle");
  EXPECT_EQ(way.m_iNextPoint, 4);
  EXPECT_EQ(way.m_fRotation, 90.5f);
  std::vector<uint8_t> a, b;
  byName->WriteStored(a);
  byField->WriteStored(b);
  EXPECT_EQ(a, b);
}

TEST(EventBatchReader, IdentifiersThatShareAnIndexSlotAreEnteredInFewSteps) {
  // 3,000 identifiers whose index hash has the same low thirteen bits: one window at every
  // index size the reader takes for them (up to 8,192 slots).
  std::vector<int32_t> keys;
  for (int32_t k = 1; keys.size() < 3000; ++k)
    if ((VEventBatchReader::KeyHash(k) & 0x1FFF) == 0) keys.push_back(k);
  VEventInfoTable table;
  EventLogCapture log;
  size_t visits = 0;
  {
    VEventBatchReader reader(table, "T");
    reader.BeginBatch("EventPoint");
    VEventInfoXMLReader fields;
    fields.SetLine(7);
    auto enter = [&](int32_t key, int32_t id) {
      int type = -1;
      std::unique_ptr<VEventObjectInfo> record = reader.CreateRecord("eEventPointType_Way", type);
      ASSERT_TRUE(record);
      record->m_iGenerateID = key;
      record->m_ID = id;
      reader.Enter(std::move(record), fields);
    };
    for (int32_t key : keys) enter(key, 1);
    // One held past its window, entered again: the later one is kept.
    enter(keys[2500], 2);
    visits = reader.GetIndexVisits();
    reader.Finish();
  }
  // A look-up per identifier entered, and one per entry moved as the index grew (fewer
  // than twice the entries).
  EXPECT_LE(visits, VEventBatchReader::kIndexWindow * 3 * (keys.size() + 1));
  ASSERT_EQ(table.size(), keys.size());
  EXPECT_EQ(table.at(keys[2500])->m_ID, 2);
  EXPECT_EQ(table.at(keys[2499])->m_ID, 1);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Contains(("line 7: identifier " + std::to_string(keys[2500]) + " appears again").c_str())) << log.Lines()[0];

  // The same identifiers in a text: both roads keep the later object, with the line of the
  // repeated identifier.
  std::string text = "<root>\n<Batchs eventtype=\"EventPoint\">\n";
  for (size_t i = 0; i <= keys.size(); ++i) {
    const int32_t key = i < keys.size() ? keys[i] : keys[2500];
    text += "<P pointtype=\"eEventPointType_Way\"><m_iGenerateID value=\"" + std::to_string(key) + "\"/><m_ID value=\"" +
            std::to_string(i < keys.size() ? 1 : 2) + "\"/></P>\n";
  }
  text += "</Batchs>\n</root>\n";
  EXPECT_TRUE(ReadInOnePass(text));
  const Outcome out = ReadAlike(text);
  ASSERT_EQ(out.m_Table.size(), keys.size());
  EXPECT_EQ(out.m_Table.at(keys[2500])->m_ID, 2);
  ASSERT_EQ(out.m_Log.size(), 1u);
  EXPECT_NE(out.m_Log[0].find("line " + std::to_string(keys.size() + 3) + ": identifier"), std::string::npos) << out.m_Log[0];
}

TEST(EventBatchReader, FieldNamesThatDifferInTheirMiddleOrShareASlotAreFoundInFewSteps) {
  // An object read through the XML layer with 20,000 field elements whose names differ
  // only in their middle bytes, each twice (the first counts).
  std::string text = "<P><m_iGenerateID value=\"1\"/>";
  char name[32];
  for (int i = 0; i < 20000; ++i) {
    snprintf(name, sizeof(name), "m_szNote%08dText", i);
    text += std::string("<") + name + " value=\"a" + std::to_string(i) + "\"/>";
  }
  for (int i = 0; i < 20000; i += 1000) {
    snprintf(name, sizeof(name), "m_szNote%08dText", i);
    text += std::string("<") + name + " value=\"b\"/>";
  }
  text += "</P>";
  TiXmlDocument doc;
  XMLHelper::ParseText(doc, text.c_str());
  ASSERT_TRUE(doc.RootElement());
  {
    VEventInfoXMLReader fields(doc.RootElement());
    size_t lookups = 0;
    for (int i = 0; i < 20000; i += 7, ++lookups) {
      snprintf(name, sizeof(name), "m_szNote%08dText", i);
      ASSERT_TRUE(fields.HasField(name)) << name;
    }
    snprintf(name, sizeof(name), "m_szNote%08dText", 20000);
    EXPECT_FALSE(fields.HasField(name));
    ++lookups;
    // Each name entered (20,021 elements), moved as the table grew (fewer than twice the
    // names), looked for.
    EXPECT_LE(fields.GetSlotVisits(), VEventInfoXMLReader::kWindow * (3 * 20021 + lookups));
  }

  // Names whose hashes share their low ten bits, in a reader of its own table (one read
  // inside another starts with 256 slots and grows to 1,024 for them): the window
  // holds a few, the rest are held beside it, and each is found with its first value.
  std::vector<std::string> names;
  for (int i = 0; names.size() < 300; ++i) {
    const std::string candidate = "f" + std::to_string(i);
    if ((VEventInfoXMLReader::Hash(candidate.c_str()) & 0x3FF) == 0) names.push_back(candidate);
  }
  std::vector<std::string> firsts, seconds;
  for (const std::string& n : names) {
    firsts.push_back("first " + n);
    seconds.push_back("second " + n);
  }
  VEventInfoXMLReader outer;
  VEventInfoXMLReader fields;
  for (size_t i = 0; i < names.size(); ++i) fields.AddField(names[i].c_str(), firsts[i].c_str());
  for (size_t i = 0; i < names.size(); i += 3) fields.AddField(names[i].c_str(), seconds[i].c_str());
  for (size_t i = 0; i < names.size(); ++i) {
    char text[64] = {};
    fields.Text(names[i].c_str(), text, sizeof(text));
    EXPECT_EQ(std::string(text), firsts[i]);
  }
  EXPECT_FALSE(fields.HasField("f-1"));
  EXPECT_LE(fields.GetSlotVisits(), VEventInfoXMLReader::kWindow * (3 * 400 + 301));
}

namespace {
// A batch of one portal box (identifier 7) whose field `name` holds `value` as written.
std::string PortalBatch(const std::string& name, const std::string& value) {
  return "<root>\n<Batchs eventtype=\"EventBox\">\n<VPortalBox boxtype=\"eEventBoxType_Portal\">\n"
         "<m_iGenerateID type=\"0\" value=\"7\" />\n<" +
         name + " type=\"0\" value=\"" + value + "\" />\n</VPortalBox>\n</Batchs>\n</root>\n";
}

// The stored image of the portal record a road made (empty without one).
std::vector<uint8_t> PortalImage(const Outcome& out) {
  std::vector<uint8_t> image;
  const auto found = out.m_Table.find(7);
  if (found != out.m_Table.end()) found->second->WriteStored(image);
  return image;
}

// A portal record that reads one field more than its class, through its own Exchange.
class VExtendedPortalInfo : public VPortalBoxInfo {
 public:
  VEventObjectInfo* Clone() const override { return new VExtendedPortalInfo(*this); }
  void Exchange(IVEventInfoExchange& ex) override {
    VPortalBoxInfo::Exchange(ex);
    ex.Int("m_iExtra", m_iExtra);
  }
  int32_t m_iExtra = 0;
};
}  // namespace

TEST(EventBatchReader, ValuesOfEveryKindReadByTheRecordLayoutAsByExchange) {
  // The one-pass reader reads a record by its class's layout, the plain forms of its
  // numbers at once; TinyXML's road reads it through Exchange. Every kind of value, in its
  // plain forms and the others, gives both roads the same record and log lines.
  struct Case {
    const char* field;
    const char* value;
    bool kept;         // the record is read (a number that is not finite refuses it)
    bool logged;       // a log line says the value is not read
  };
  const Case cases[] = {
      {"m_iGUI", "12", true, false},          {"m_iGUI", "-7", true, false},
      {"m_iGUI", "000000042", true, false},   {"m_iGUI", " 8 ", true, false},
      {"m_iGUI", "+9", true, false},          {"m_iGUI", "2147483647", true, false},
      {"m_iGUI", "-2147483648", true, false}, {"m_iGUI", "2147483648", true, true},
      {"m_iGUI", "12a", true, true},          {"m_iGUI", "-", true, true},
      {"m_iGUI", "", true, true},             {"m_iGUI", "1.5", true, true},
      {"m_uiOpenEpisode", "7", true, false},  {"m_uiOpenEpisode", "4294967295", true, false},
      {"m_uiOpenEpisode", "-1", true, false}, {"m_uiOpenEpisode", "4294967296", true, true},
      {"m_uiOpenEpisode", "x", true, true},   {"m_fStringOffsetX", "0.1", true, false},
      {"m_fStringOffsetX", "-0.0", true, false},      {"m_fStringOffsetX", "-12.75", true, false},
      {"m_fStringOffsetX", "16777216", true, false},  {"m_fStringOffsetX", "16777217", true, false},
      {"m_fStringOffsetX", "1.6777217", true, false}, {"m_fStringOffsetX", "0.0000000001", true, false},
      {"m_fStringOffsetX", "123456.789", true, false}, {"m_fStringOffsetX", "1e3", true, false},
      {"m_fStringOffsetX", ".5", true, false},        {"m_fStringOffsetX", "5.", true, false},
      {"m_fStringOffsetX", " 2.5", true, false},      {"m_fStringOffsetX", "1e-50", true, false},
      {"m_fStringOffsetX", "1e50", false, true},      {"m_fStringOffsetX", "inf", false, true},
      {"m_fStringOffsetX", "1.5x", true, true},       {"m_fStringOffsetX", "", true, true},
      {"m_vSize", "200.0,200.0,100.0", true, false},  {"m_vSize", "1.5/-2/3.25", true, false},
      {"m_vSize", "1,2/3", true, false},              {"m_vSize", "1, 2, 3", true, false},
      {"m_vSize", "16777217,0.1,-0.0", true, false},  {"m_vSize", "1e3,2,3", true, false},
      {"m_vSize", "1,2", true, true},                 {"m_vSize", "1,2,3,4", true, true},
      {"m_vSize", "1,,3", true, true},                {"m_vSize", "1;2;3", true, true},
      {"m_vSize", "1,2,3,", true, true},              {"m_vSize", "1,2,1e50", false, true},
      {"m_bShowGUI", "TRUE", true, false},            {"m_bShowGUI", "FALSE", true, false},
      {"m_bShowGUI", "true", true, false},            {"m_bShowGUI", "0", true, false},
      {"m_bShowGUI", "TRUEx", true, true},            {"m_eJumpType", "Maze", true, false},
      {"m_eJumpType", "InfiniteTower", true, false},  {"m_eJumpType", "maze", true, false},
      {"m_eJumpType", "", true, false},               {"m_eJumpType", "Maz", true, true},
      {"m_eJumpType", "Maze,Field", true, true},      {"iLayerBitmask", "Stage07", true, false},
      {"iLayerBitmask", "Clash", true, false},        {"iLayerBitmask", "Nowhere", true, true},
      {"m_szEnableEffect", "Particles\\Beam.xml", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + "=\"" + c.value + "\"");
    const std::string text = PortalBatch(c.field, c.value);
    ASSERT_TRUE(ReadInOnePass(text));
    const Outcome out = ReadAlike(text);
    EXPECT_EQ(out.m_Table.count(7), c.kept ? 1u : 0u);
    EXPECT_EQ(!out.m_Log.empty(), c.logged);
    // Objects 8 and 9 after it with the same value: the second is read by the learnt
    // start tag and field starts, and an object that held back a log line is read again.
    std::string thrice = text;
    for (const char* id : {"8", "9"})
      thrice.insert(thrice.find("</Batchs>"), std::string("<VPortalBox boxtype=\"eEventBoxType_Portal\">\n<m_iGenerateID type=\"0\" value=\"") +
                                                  id + "\" />\n<" + c.field + " type=\"0\" value=\"" + c.value + "\" />\n</VPortalBox>\n");
    ASSERT_TRUE(ReadInOnePass(thrice));
    const Outcome all = ReadAlike(thrice);
    EXPECT_EQ(all.m_Table.size(), c.kept ? 3u : 0u);
    EXPECT_EQ(PortalImage(all), PortalImage(out));
  }

  // The values themselves, where the plain forms are read at once.
  const Outcome out = ReadAlike(
      "<root><Batchs eventtype=\"EventBox\"><VPortalBox boxtype=\"eEventBoxType_Portal\">"
      "<m_iGenerateID value=\"7\"/><m_iGUI value=\"-42\"/><m_uiOpenEpisode value=\"-1\"/>"
      "<m_fStringOffsetX value=\"-0.0\"/><m_fStringOffsetY value=\"0.1\"/><m_fStringOffsetZ value=\"16777217\"/>"
      "<m_vSize value=\"1.5/-2,3.25\"/><m_bShowGUI value=\"TRUE\"/><m_eJumpType value=\"District6\"/>"
      "<m_eEffectType value=\"disable\"/><iLayerBitmask value=\"Stage02\"/></VPortalBox></Batchs></root>");
  ASSERT_EQ(out.m_Table.count(7), 1u);
  const auto& portal = static_cast<const VPortalBoxInfo&>(*out.m_Table.at(7));
  EXPECT_EQ(portal.m_iGUI, -42);
  EXPECT_EQ(portal.m_uiOpenEpisode, 0xFFFFFFFFu);
  EXPECT_EQ(portal.m_fStringOffsetX, 0.0f);
  EXPECT_TRUE(std::signbit(portal.m_fStringOffsetX));
  EXPECT_EQ(portal.m_fStringOffsetY, 0.1f);
  EXPECT_EQ(portal.m_fStringOffsetZ, 16777216.0f);
  EXPECT_EQ(portal.m_vSize.x, 1.5f);
  EXPECT_EQ(portal.m_vSize.y, -2.0f);
  EXPECT_EQ(portal.m_vSize.z, 3.25f);
  EXPECT_EQ(portal.m_bShowGUI, 1);
  EXPECT_EQ(portal.m_eJumpType, 5);
  EXPECT_EQ(portal.m_eEffectType, 1);
  EXPECT_EQ(portal.iLayerBitmask, 1 << 5);
}

TEST(EventBatchReader, ARecordOfAnotherClassThanItsLayoutsIsReadThroughItsExchange) {
  // A reader given the layout of a record's type number reads a record of a class derived
  // from the layout's through the record's own Exchange: its own fields are read too.
  VExtendedPortalInfo record;
  VEventInfoXMLReader fields;
  fields.UseLayoutOf(record);
  ASSERT_NE(fields.GetLayoutKey(), nullptr);
  fields.AddField("m_iGUI", "3");
  fields.AddField("m_iExtra", "11");
  EXPECT_FALSE(fields.ReadByLayout(record));
  ASSERT_TRUE(record.ReadFields(fields));
  EXPECT_EQ(record.m_iGUI, 3);
  EXPECT_EQ(record.m_iExtra, 11);
}

TEST(EventBatchReader, ARestartedReaderIsAsNew) {
  // A reader restarted after a record reads the next one as a new reader would: no field,
  // layout, quiet reading or held-back line of the one before stays.
  VPortalBoxInfo first, second, fresh;
  VEventInfoXMLReader fields;
  fields.SetQuiet(true);
  fields.UseLayoutOf(first);
  fields.AddField("m_iGUI", "x");  // not an integer: a held-back line
  fields.AddField("Unknown", "1");
  ASSERT_TRUE(first.ReadFields(fields));
  EXPECT_TRUE(fields.HasHeldBackLog());
  fields.Restart();
  EXPECT_FALSE(fields.HasHeldBackLog());
  EXPECT_EQ(fields.GetLayoutKey(), nullptr);
  EXPECT_FALSE(fields.HasField("m_iGUI"));
  EXPECT_FALSE(fields.HasField("Unknown"));
  fields.AddField("m_iJump", "4");
  ASSERT_TRUE(second.ReadFields(fields));
  VEventInfoXMLReader another;
  another.AddField("m_iJump", "4");
  ASSERT_TRUE(fresh.ReadFields(another));
  std::vector<uint8_t> a, b;
  second.WriteStored(a);
  fresh.WriteStored(b);
  EXPECT_EQ(a, b);
  EXPECT_EQ(second.m_iJump, 4);
  EXPECT_EQ(second.m_iGUI, 0);
}

TEST(EventBatchReader, TextFieldsAreFilledWholeWhateverTheyHeld) {
  // A text field read into memory that held other bytes: the text (at most 127 bytes, cut
  // before a UTF-8 character that would not fit) and zeros to the field's end.
  for (const int size : {16, 128, 129, 200}) {
    for (const std::string& value : {std::string("Lever"), std::string(300, 'a'), std::string(126, 'b') + "\xC3\xA9"}) {
      SCOPED_TRACE(std::to_string(size) + " bytes, a text of " + std::to_string(value.size()));
      std::vector<char> field((size_t)size, '\x7F');
      VEventInfoXMLReader fields;
      fields.AddField("m_szText", value.c_str());
      fields.Text("m_szText", field.data(), size);
      const size_t kept = std::min<size_t>({value.size(), (size_t)size - 1, 127});
      const size_t expected = value.size() > kept && (unsigned char)value[kept] >= 0x80 && (value[kept] & 0xC0) == 0x80
                                  ? kept - 1  // the cut falls inside the two-byte character
                                  : kept;
      EXPECT_EQ(std::string(field.data()), value.substr(0, expected));
      EXPECT_EQ(std::count(field.begin() + (ptrdiff_t)expected, field.end(), '\0'), size - (ptrdiff_t)expected);
    }
  }
}

// Readers on several threads at once read alike: the tables the readers leave for the next ones
// are shared under a lock, and none is a thread's own (nothing waits for a thread's end).
TEST(EventBatchScan, ReadersOnSeveralThreadsAtOnceReadAlike) {
  const std::string text = ReadFileText(std::string(QV_SAMPLE_DATA_DIR) + "/Maps/Sample/Sample.vbatch");
  ASSERT_FALSE(text.empty());
  VEventInfoTable alone;
  ASSERT_EQ(VEventBatchParser::Scan(text.data(), text.size(), alone, "T"), VEventBatchParser::RESULT_READ);
  const auto expected = Images(alone);
  constexpr int kThreads = 6;
  constexpr int kRounds = 10;
  std::vector<std::vector<std::pair<int32_t, std::vector<uint8_t>>>> read(kThreads * kRounds);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        VEventInfoTable table;
        if (VEventBatchParser::Scan(text.data(), text.size(), table, "T") == VEventBatchParser::RESULT_READ)
          read[(size_t)(t * kRounds + round)] = Images(table);
      }
    });
  for (std::thread& t : threads) t.join();
  for (const auto& images : read) EXPECT_EQ(images, expected);
}
