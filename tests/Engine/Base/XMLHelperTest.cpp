/*
 * Checks the XML helper layer that sits on TinyXML: typed attribute exchange, loading and saving
 * documents, UTF-8 checks, nesting limits and text made fit for writing. The Exchange functions
 * end in a direction flag, true to write the variable into the attribute and false to read it
 * back, and a refused read must leave the variable as it was. Element pointers belong to the
 * TiXmlDocument they were parsed into or linked to, so the document has to outlive them. The
 * nesting tests hold the helper's own scan against the tree TinyXML builds, because that scan
 * decides what the recursive parser gets to see.
 */
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <clocale>
#include <cmath>

#include "Base/XMLHelper.h"
#include "BaseTestUtil.h"
#include "Support/XmlLint.h"
#include "Support/XmlTreeDepth.h"

namespace {
// Parses into the caller's document and hands back its root. The pointer is owned by doc and is
// null when the text gave no root element.
TiXmlElement* Elem(TiXmlDocument& doc, const char* text) {
  doc.Parse(text);
  return doc.RootElement();
}
}  // namespace

TEST(XMLHelper, ExchangesWriteThenReadBack) {
  TiXmlDocument doc;
  TiXmlElement* e = Elem(doc, "<Info/>");
  ASSERT_NE(e, nullptr);
  int i = -12;
  // Above 2147483647, so a path through a signed 32-bit integer would not bring this value back.
  unsigned int u = 4000000000u;
  // 0.1f has no exact binary form. The writer must produce the short text "0.1" and that text must
  // still read back to the identical float, which the exact comparison further down demands.
  float f = 0.1f;
  bool b = true;
  char buf[16] = "Camera\\A.cam";
  VString vs("한국어 text");
  std::string s = "plain";
  // Covers the three number shapes of a list: a whole number that is written as "1.0", a plain
  // fraction, and a value small enough for exponent form, "1e-07".
  float fl[3] = {1, -2.5f, 1e-7f};
  int il[4] = {10, 20, 300, -4};
  hkvVec3 v(1, 2, 3);
  VColorRef c(1, 2, 3, 4);
  EXPECT_TRUE(XMLHelper::Exchange_Int(e, "I", i, true));
  EXPECT_TRUE(XMLHelper::Exchange_UInt(e, "U", u, true));
  EXPECT_TRUE(XMLHelper::Exchange_Float(e, "F", f, true));
  EXPECT_TRUE(XMLHelper::Exchange_Bool(e, "B", b, true));
  EXPECT_TRUE(XMLHelper::Exchange_String(e, "S", buf, sizeof(buf), true));
  EXPECT_TRUE(XMLHelper::Exchange_VString(e, "VS", vs, true));
  EXPECT_TRUE(XMLHelper::Exchange_String(e, "SS", s, true));
  EXPECT_TRUE(XMLHelper::Exchange_Floats(e, "FL", fl, 3, true));
  EXPECT_TRUE(XMLHelper::Exchange_Ints(e, "Screen", il, 4, true));
  EXPECT_TRUE(XMLHelper::Exchange_Vec3(e, "V", v, true));
  EXPECT_TRUE(XMLHelper::Exchange_Color(e, "C", c, true));
  // The written text is pinned as well as the round trip, since a writer and reader that agreed on
  // a different format would pass the second half alone.
  EXPECT_STREQ(e->Attribute("I"), "-12");
  EXPECT_STREQ(e->Attribute("U"), "4000000000");
  EXPECT_STREQ(e->Attribute("F"), "0.1");
  EXPECT_STREQ(e->Attribute("B"), "true");
  EXPECT_STREQ(e->Attribute("FL"), "1.0,-2.5,1e-07");
  EXPECT_STREQ(e->Attribute("Screen"), "10,20,300,-4");
  EXPECT_STREQ(e->Attribute("V"), "1.0,2.0,3.0");
  EXPECT_STREQ(e->Attribute("C"), "1,2,3,4");

  // Through text and back.
  TiXmlPrinter printer;
  // Printing and parsing again puts the backslash and the Korean text through TinyXML's escaping
  // and encoding, which reading from the same element would skip.
  doc.Accept(&printer);
  TiXmlDocument doc2;
  ASSERT_TRUE(XMLHelper::ParseDocument(doc2, printer.CStr(), printer.Size(), "mem"));
  TiXmlElement* r = doc2.RootElement();
  // These numbers and the flag start out different from the values written, so a read that returns
  // true without storing anything is caught.
  int i2 = 0;
  unsigned int u2 = 0;
  float f2 = 0;
  bool b2 = false;
  char buf2[16] = {};
  VString vs2;
  std::string s2;
  float fl2[3] = {};
  int il2[4] = {};
  hkvVec3 v2;
  VColorRef c2;
  EXPECT_TRUE(XMLHelper::Exchange_Int(r, "I", i2, false));
  EXPECT_TRUE(XMLHelper::Exchange_UInt(r, "U", u2, false));
  EXPECT_TRUE(XMLHelper::Exchange_Float(r, "F", f2, false));
  EXPECT_TRUE(XMLHelper::Exchange_Bool(r, "B", b2, false));
  EXPECT_TRUE(XMLHelper::Exchange_String(r, "S", buf2, sizeof(buf2), false));
  EXPECT_TRUE(XMLHelper::Exchange_VString(r, "VS", vs2, false));
  EXPECT_TRUE(XMLHelper::Exchange_String(r, "SS", s2, false));
  EXPECT_TRUE(XMLHelper::Exchange_Floats(r, "FL", fl2, 3, false));
  EXPECT_TRUE(XMLHelper::Exchange_Ints(r, "Screen", il2, 4, false));
  EXPECT_TRUE(XMLHelper::Exchange_Vec3(r, "V", v2, false));
  EXPECT_TRUE(XMLHelper::Exchange_Color(r, "C", c2, false));
  EXPECT_EQ(i2, i);
  EXPECT_EQ(u2, u);
  // Compared exactly on purpose: a tolerance would hide a writer that emits too few digits.
  EXPECT_EQ(f2, f);
  EXPECT_EQ(b2, b);
  EXPECT_STREQ(buf2, buf);
  EXPECT_EQ(vs2, vs);
  EXPECT_EQ(s2, s);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(fl2[k], fl[k]);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(il2[k], il[k]);
  EXPECT_EQ(v2, v);
  EXPECT_EQ(c2, c);
}

TEST(XMLHelper, MissingOrInvalidAttributesLeaveTheValue) {
  TiXmlDocument doc;
  // The attributes fail for different reasons: trailing characters, an empty value, a number
  // beyond 32 bits, a minus sign on an unsigned value, a decimal comma, non-finite or overflowing
  // floats, an unknown boolean word, lists of the wrong length, and a colour channel of 256 where
  // 255 is the most.
  TiXmlElement* e = Elem(doc,
                         "<E I='12x' I2='' Big='99999999999' U='-1' F='1,5' NaN='nan' Inf='inf' Huge='1e999' B='maybe' "
                         "FL='1,2' FL4='1,2,3,4' C='256,0,0' C2='1,2' S='0123456789abcdefXYZ'/>");
  ASSERT_NE(e, nullptr);
  int i = 7;
  unsigned int u = 7;
  float f = 7;
  bool b = true;
  float fl[3] = {7, 7, 7};
  VColorRef c(7, 7, 7, 7);
  char buf[8] = "keep";
  VString vs("keep");
  // All four names read into the same i, so the single check for 7 at the end covers each of the
  // failures.
  const char* intNames[] = {"I", "I2", "Big", "Missing"};
  for (const char* n : intNames) EXPECT_FALSE(XMLHelper::Exchange_Int(e, n, i, false)) << n;
  EXPECT_FALSE(XMLHelper::Exchange_UInt(e, "U", u, false));
  const char* floatNames[] = {"F", "NaN", "Inf", "Huge", "Missing"};
  for (const char* n : floatNames) EXPECT_FALSE(XMLHelper::Exchange_Float(e, n, f, false)) << n;
  EXPECT_FALSE(XMLHelper::Exchange_Bool(e, "B", b, false));
  EXPECT_FALSE(XMLHelper::Exchange_Floats(e, "FL", fl, 3, false));
  // Four numbers for three slots are refused rather than cut to the first three.
  EXPECT_FALSE(XMLHelper::Exchange_Floats(e, "FL4", fl, 3, false));
  EXPECT_FALSE(XMLHelper::Exchange_Color(e, "C", c, false));
  EXPECT_FALSE(XMLHelper::Exchange_Color(e, "C2", c, false));
  // 19 characters plus the terminator against 8 bytes. The string is not truncated, so buf still
  // holds "keep" below.
  EXPECT_FALSE(XMLHelper::Exchange_String(e, "S", buf, sizeof(buf), false));  // does not fit
  EXPECT_FALSE(XMLHelper::Exchange_VString(e, "Missing", vs, false));
  EXPECT_FALSE(XMLHelper::Exchange_Int(nullptr, "I", i, false));
  // A null element is refused in both directions, which lets callers pass a SubNode result
  // straight on without testing it first.
  EXPECT_FALSE(XMLHelper::Exchange_Int(nullptr, "I", i, true));
  EXPECT_EQ(i, 7);
  EXPECT_EQ(u, 7u);
  EXPECT_EQ(f, 7.0f);
  EXPECT_TRUE(b);
  // "1,2" holds two good numbers before the list turns out too short. Both slots must still be 7,
  // so values may be stored only once the whole list has been accepted.
  EXPECT_EQ(fl[0], 7.0f);
  EXPECT_EQ(fl[1], 7.0f);
  EXPECT_EQ(c, VColorRef(7, 7, 7, 7));
  EXPECT_STREQ(buf, "keep");
  EXPECT_EQ(vs, "keep");
}

TEST(XMLHelper, LenientReadForms) {
  TiXmlDocument doc;
  // Boolean words are matched without regard to case, and numbers may have blanks around them and
  // a leading plus, also next to the commas of a list.
  TiXmlElement* e = Elem(doc, "<E B1='TRUE' B2='0' B3='Yes' F=' +2.5 ' C='1, 2, 3' V='1, 2 ,3'/>");
  bool b = false;
  EXPECT_TRUE(XMLHelper::Exchange_Bool(e, "B1", b, false));
  EXPECT_TRUE(b);
  EXPECT_TRUE(XMLHelper::Exchange_Bool(e, "B2", b, false));
  EXPECT_FALSE(b);
  EXPECT_TRUE(XMLHelper::Exchange_Bool(e, "B3", b, false));
  EXPECT_TRUE(b);
  float f = 0;
  EXPECT_TRUE(XMLHelper::Exchange_Float(e, "F", f, false));
  EXPECT_EQ(f, 2.5f);
  VColorRef c;
  EXPECT_TRUE(XMLHelper::Exchange_Color(e, "C", c, false));
  // Three channels are enough for a colour; the missing alpha becomes 255. Two channels, as in the
  // test above, are refused.
  EXPECT_EQ(c, VColorRef(1, 2, 3, 255));
  hkvVec3 v;
  EXPECT_TRUE(XMLHelper::Exchange_Vec3(e, "V", v, false));
  EXPECT_EQ(v, hkvVec3(1, 2, 3));
}

TEST(XMLHelper, NonFiniteFloatsAreNotWritten) {
  TiXmlDocument doc;
  TiXmlElement* e = Elem(doc, "<E/>");
  float nan = std::nanf("");
  float inf = INFINITY;
  EXPECT_FALSE(XMLHelper::Exchange_Float(e, "F", nan, true));
  EXPECT_FALSE(XMLHelper::Exchange_Float(e, "F", inf, true));
  // One infinite component refuses the whole vector. No partial attribute may appear, since the
  // reader would reject it later.
  hkvVec3 v(1, inf, 2);
  EXPECT_FALSE(XMLHelper::Exchange_Vec3(e, "V", v, true));
  EXPECT_EQ(e->Attribute("F"), nullptr);
  EXPECT_EQ(e->Attribute("V"), nullptr);
}

TEST(XMLHelper, NumbersUseTheCLocaleWhateverTheProcessLocale) {
  // The same locale goes by different names on different systems, so the first one that setlocale
  // accepts is used. A failed setlocale returns null and changes nothing.
  const char* locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"};
  const char* chosen = nullptr;
  for (const char* l : locales)
    if (setlocale(LC_ALL, l)) {
      chosen = l;
      break;
    }
  if (!chosen) GTEST_SKIP() << "no comma-decimal locale installed";
  TiXmlDocument doc;
  TiXmlElement* e = Elem(doc, "<E R='0.75'/>");
  float f = 1.5f;
  hkvVec3 v(0.5f, 1.25f, -2.75f);
  // With a decimal comma 1.5 would come out as "1,5", and in a vector that comma could not be told
  // from the separator: "0,5,1,25,-2,75" reads as six numbers.
  XMLHelper::Exchange_Float(e, "F", f, true);
  XMLHelper::Exchange_Vec3(e, "V", v, true);
  float r = 0;
  bool ok = XMLHelper::Exchange_Float(e, "R", r, false);
  // The locale belongs to the whole process. It is put back before the first expectation, so no
  // failure can leave later tests running with a decimal comma.
  setlocale(LC_ALL, "C");
  EXPECT_STREQ(e->Attribute("F"), "1.5");
  EXPECT_STREQ(e->Attribute("V"), "0.5,1.25,-2.75");
  EXPECT_TRUE(ok);
  EXPECT_EQ(r, 0.75f);
}

TEST(XMLHelper, SubNodeFindsOrCreates) {
  TiXmlDocument doc;
  TiXmlElement* root = Elem(doc, "<root><Info a='1'/><Info a='2'/></root>");
  TiXmlElement* info = XMLHelper::SubNode(root, "Info", false);
  ASSERT_NE(info, nullptr);
  // With several children of the same name the first one in document order is answered.
  EXPECT_STREQ(info->Attribute("a"), "1");
  EXPECT_EQ(XMLHelper::SubNode(root, "Group", false), nullptr);
  TiXmlElement* g = XMLHelper::SubNode(root, "Group", true);
  ASSERT_NE(g, nullptr);
  // Asking to create a node that exists returns the existing one, so repeated writes do not pile
  // up duplicates.
  EXPECT_EQ(XMLHelper::SubNode(root, "Group", true), g);
  EXPECT_EQ(XMLHelper::SubNode(nullptr, "Group", true), nullptr);
}

// A name of its own is needed because googletest does not let TEST and TEST_F share one suite
// name.
class XMLHelperFileTest : public ScratchRootTest {};

TEST_F(XMLHelperFileTest, SavesAndLoadsThroughTheFileLayer) {
  TiXmlDocument doc;
  // LinkEndChild takes ownership, so the document frees both the declaration and the root.
  doc.LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", ""));
  TiXmlElement* root = new TiXmlElement("root");
  doc.LinkEndChild(root);
  float t = 12.5f;
  XMLHelper::Exchange_Float(XMLHelper::SubNode(root, "Info", true), "Time", t, true);
  ASSERT_TRUE(XMLHelper::SaveDocument(doc, "Scripts\\SceneFog.xml"));
  EXPECT_NE(GetFile("Scripts/SceneFog.xml").find("<Info Time=\"12.5\" />"), std::string::npos) << GetFile("Scripts/SceneFog.xml");

  TiXmlDocument in;
  // Saved as "Scripts\SceneFog.xml" and asked for in lower case: the lookup has to ignore case and
  // accept backslashes on every platform.
  ASSERT_TRUE(XMLHelper::LoadDocument(in, "scripts\\scenefog.xml"));
  float t2 = 0;
  EXPECT_TRUE(XMLHelper::Exchange_Float(XMLHelper::SubNode(in.RootElement(), "Info", false), "Time", t2, false));
  EXPECT_EQ(t2, 12.5f);
}

TEST_F(XMLHelperFileTest, MissingAndBrokenFilesFailWithAClearLine) {
  {
    // The catcher lives in its own block, so each of the three cases sees just its own messages.
    // The message repeats the path as the caller spelled it.
    WarningCatcher log;
    TiXmlDocument doc;
    EXPECT_FALSE(XMLHelper::LoadDocument(doc, "Scripts\\none.xml"));
    EXPECT_TRUE(log.Contains("XML file 'Scripts\\none.xml' not found")) << log.All();
  }
  PutFile("bad.xml", "<root>\n  <a>\n</root>\n");
  {
    WarningCatcher log;
    TiXmlDocument doc;
    EXPECT_FALSE(XMLHelper::LoadDocument(doc, "BAD.xml"));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("XML file 'BAD.xml' could not be parsed: ")) << log.All();
    EXPECT_TRUE(log.Contains("(line 3, column 1)")) << log.All();
  }
  // An existing file without content counts as a parse failure, not as a missing file.
  PutFile("empty.xml", "");
  {
    WarningCatcher log;
    TiXmlDocument doc;
    EXPECT_FALSE(XMLHelper::LoadDocument(doc, "empty.xml"));
    EXPECT_TRUE(log.Contains("could not be parsed")) << log.All();
  }
}

TEST(XMLHelperUtf8, WellFormedSequencesOnly) {
  struct Case {
    const char* text;
    // The verdict follows the strict definition of UTF-8: C0 AF would spell '/' in two bytes where
    // one is enough, and F5 80 80 80 would give 0x140000, above the last code point 0x10FFFF.
    bool ok;
  } cases[] = {
      {"plain ascii", true},
      {"\xEA\xB2\xBD\xEA\xB3\xA0", true},  // 경고
      {"\xC3\xA9", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xEA\xB2", false},        // cut inside a character
      {"abc\xC3", false},         // lead byte at the very end
      {"\x80", false},            // lone continuation byte
      {"\xC0\xAF", false},        // overlong
      {"\xED\xA0\x80", false},    // surrogate half
      {"\xF5\x80\x80\x80", false},
  };
  for (const Case& c : cases) EXPECT_EQ(XMLHelper::IsWellFormedUtf8(c.text, strlen(c.text)), c.ok) << c.text;
}

TEST(XMLHelperUtf8, TextCutInsideACharacterIsParsedWithoutReadingPastItsEnd) {
  // A UTF-8 document whose last bytes start a multi-byte character: the parser
  // must not step over the terminator (AddressSanitizer watches the heap copy).
  const char* cases[] = {
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a b=\"\xEA",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a\xF0",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xE0",
  };
  for (const char* text : cases) {
    std::string heap(text);  // exact size on the heap
    TiXmlDocument doc;
    XMLHelper::ParseText(doc, heap.c_str());
    EXPECT_TRUE(doc.Error()) << text;  // cut documents are errors, reported, not read past
  }
}

namespace {
// Expects n to be zero or more; a negative count would turn into an enormous reserve size through
// the cast.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * (size_t)n);
  for (int i = 0; i < n; ++i) out += s;
  return out;
}
}  // namespace

// TinyXML reads nested elements by recursion: a deeply nested text is refused before it
// gets there, with a warning naming the line, and every reader goes through this door.
TEST_F(XMLHelperFileTest, DeeplyNestedDocumentsAreRefusedWithALine) {
  // The expected messages below spell out 256, so a change of this constant has to be carried into
  // those strings too.
  const int limit = XMLHelper::MAX_NESTING_DEPTH;
  struct Case {
    std::string text;
    // The pair at limit and limit + 1 fixes the edge: 256 nested elements pass and 257 are
    // refused, the outermost one counting as level 1.
    bool accepted;
  } cases[] = {
      {Repeat("<a>", 200000) + Repeat("</a>", 200000), false},
      {"<root>\n" + Repeat("<a x='1'>", 300000), false},  // never closed
      {Repeat("<a>", limit) + Repeat("</a>", limit), true},
      {Repeat("<a>", limit + 1) + Repeat("</a>", limit + 1), false},
      {"<r>" + Repeat("<a/>", 100000) + "</r>", true},  // a huge count is no depth
      {"<r>" + Repeat("<a><!-- <b><b><b> --><![CDATA[<c><c>]]></a>", 1000) + "</r>", true},
  };
  for (const Case& c : cases) {
    // The texts run to millions of characters, so the trace shows just the beginning.
    SCOPED_TRACE(c.text.substr(0, 40));
    WarningCatcher log;
    TiXmlDocument doc;
    EXPECT_EQ(XMLHelper::ParseDocument(doc, c.text.data(), c.text.size(), "deep.xml"), c.accepted);
    // The warning must appear exactly when the text is refused, so accepted documents are also
    // checked for silence.
    EXPECT_EQ(log.Contains("nested deeper than 256 elements"), !c.accepted) << log.All();
  }
  // The same through the file layer; the line of the refusal is given.
  PutFile("deep.xml", "<root>\n\n" + Repeat("<a>", 100000));
  WarningCatcher log;
  TiXmlDocument doc;
  EXPECT_FALSE(XMLHelper::LoadDocument(doc, "deep.xml"));
  EXPECT_TRUE(log.Contains("nested deeper than 256 elements (line 3) is refused")) << log.All();
  EXPECT_TRUE(log.Contains("XML file 'deep.xml' could not be parsed")) << log.All();
}

TEST(XMLHelperNesting, DepthFollowsTinyXmlsMarkup) {
  struct Case {
    const char* text;
    // The deepest level reached, not the level at the end. Stray end tags must not push the count
    // below zero, or "</x></x><a><b/></a>" would come out as 0 instead of 2.
    int depth;
  } cases[] = {
      {"", 0},
      {"<a/>", 1},
      {"<a><b/><b></b></a>", 2},
      {"<a x=\"/>\"><b y='</a>'/></a>", 2},         // quotes hide markup inside a tag
      {"<a><!-- </a><b><b> --><b/></a>", 2},        // comments
      {"<a><![CDATA[</a>]]><b/></a>", 2},           // CDATA sections
      {"<?xml version='1.0'?><a><b/></a>", 2},
      {"<a>x/>y<b/></a>", 2},                       // "/>" in text closes nothing
      {"<a><!DOCTYPE x><b/></a>", 2},
      {"</x></x><a><b/></a>", 2},                   // end tags outside every element
      {"<a><b><c>", 3},                             // never closed
      {"<a b=c/><d/>", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(XMLHelper::GetNestingDepth(c.text, 100), c.depth) << c.text;
  // Past the limit the scan stops: limit + 1 and the line.
  int line = 0;
  EXPECT_EQ(XMLHelper::GetNestingDepth("<a>\n<a>\n<a>\n<a>", 2, &line), 3);
  EXPECT_EQ(line, 3);
  // A declaration TinyXML could end at two places is not guessed at.
  EXPECT_EQ(XMLHelper::GetNestingDepth("<?xml \xEF\xBB\xBFversion=\"><a><a>\"?>", 100), 101);
}

// The scan never answers less than the depth TinyXML reaches, on any text: random texts
// of XML pieces, parsed in each of TinyXML's encodings, against the tree it built.
TEST(XMLHelperNesting, NeverLessThanTinyXmlReaches) {
  const char* pieces[] = {"<", ">", "/", "a", "b", " ", "\"", "'", "=", "!", "-", "--", "[", "]", "]]>", "?", "<?xml",
                          "<?XML ", "version", "encoding", "<![CDATA[", "<!--", "-->", "\xEF\xBB\xBF", "\n", "<a>", "</a>",
                          "<a/>", "<b x='>'>", "</b>", "&#x41;", "&", "_", "\x80", "<!DOCTYPE", "x", "<a ", "/>",
                          "standalone", "<?xml version=\"", " a=", "=\"", "\t", "<a b=c/>", "<_", "<\x7f"};
  const int count = (int)(sizeof(pieces) / sizeof(pieces[0]));
  // A fixed seed gives the same texts on each run, so a failing text can be reproduced.
  uint32_t seed = 12345;
  // A linear congruential generator that relies on unsigned wrap-around. Its low bits repeat
  // quickly, which is why the uses below shift them away first.
  auto next = [&seed]() { return seed = seed * 1664525u + 1013904223u; };
  int checked = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    // After the shift the value is below 2^24, so it fits an int without turning negative and n
    // lies between 1 and 40.
    const int n = 1 + (int)(next() >> 8) % 40;
    for (int k = 0; k < n; ++k) text += pieces[(next() >> 8) % count];
    const int bound = XMLHelper::GetNestingDepth(text.c_str(), 1000);
    // No piece opens more than one tag, so 40 pieces cannot nest 1000 deep. A larger answer means
    // the scan declined to judge the text, and there is no depth to compare.
    if (bound > 1000) continue;
    for (TiXmlEncoding encoding : {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_UTF8, TIXML_ENCODING_LEGACY}) {
      TiXmlDocument doc;
      doc.Parse(text.c_str(), nullptr, encoding);
      // Too high an answer merely refuses a harmless text, while too low a one would let the
      // recursion run deeper than allowed. That is why this is "at least" and not "equal".
      ASSERT_GE(bound, XmlTreeDepth(&doc)) << "[" << text << "] encoding " << encoding;
      ++checked;
    }
  }
  // 20000 texts in three encodings give at most 60000 comparisons. The floor makes sure that
  // skipped texts do not hollow out the test.
  EXPECT_GT(checked, 50000);
}

// What TinyXML's printer must be given so that its document is well-formed XML.
TEST(XMLHelperWriting, WritableTextLeavesOutWhatXmlCannotHold) {
  struct Case {
    std::string in, out;
    // Counted in bytes, not characters: the "bad" case loses 1 + 1 + 3 = 5, and the two
    // non-characters lose 3 each. The literals are split after an escape such as \x01 because a
    // following 'b' would be read as another hex digit.
    size_t dropped;
  } cases[] = {
      {"plain text", "plain text", 0},
      {"tab\tline\nreturn\r", "tab\tline\nreturn\r", 0},
      {std::string("a\x01" "b\x1F" "c\x7F", 7), "abc\x7F", 2},
      {"\xEA\xB2\xBD\xEA\xB3\xA0 \xF0\x9F\x98\x80", "\xEA\xB2\xBD\xEA\xB3\xA0 \xF0\x9F\x98\x80", 0},
      {"bad \xC3 lead, \x80 lone, \xED\xA0\x80 half", "bad  lead,  lone,  half", 5},
      {"non\xEF\xBF\xBE-char\xEF\xBF\xBF", "non-char", 6},
      {"&#x41; & &amp; &#65; &#x1;", "&#x41; & &amp; &#65; &#x1;", 0},  // references are text here
      {"<\"'>", "<\"'>", 0},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(XMLHelper::MakeWritableText(c.in.c_str(), out), c.dropped) << c.in;
    EXPECT_EQ(out, c.out) << c.in;
    // Written by TinyXML and read again: well-formed, and the kept text comes back as it was.
    TiXmlDocument doc;
    TiXmlElement* e = new TiXmlElement("e");
    doc.LinkEndChild(e);
    // The same text goes in as an attribute and as element content, since quotes matter in the one
    // and angle brackets in both.
    e->SetAttribute("v", out.c_str());
    e->LinkEndChild(new TiXmlText(out.c_str()));
    TiXmlPrinter printer;
    doc.Accept(&printer);
    std::string message;
    // A separate checker is asked because TinyXML is lenient and reading its own output back
    // proves little about well-formedness.
    EXPECT_TRUE(XmllintAccepts(printer.CStr(), &message)) << printer.CStr() << "\n" << message;
    TiXmlDocument back;
    XMLHelper::ParseText(back, printer.CStr());
    ASSERT_FALSE(back.Error()) << printer.CStr();
    // In the reference case the characters "&#x41;" must return as they are and not as "A", so the
    // ampersand has to be escaped on writing.
    EXPECT_EQ(std::string(back.RootElement()->Attribute("v")), c.out) << printer.CStr();
  }
  EXPECT_TRUE(XMLHelper::IsXmlName("m_iCheckBox_3"));
  EXPECT_TRUE(XMLHelper::IsXmlName("_a.b-c:d"));
  // The accepted names are narrower than XML's own rule: the last one is a Korean syllable, which
  // XML permits in names but this check refuses.
  for (const char* bad : {"", "3a", "a b", "a[1]", "-a", "a>", "\xEA\xB2\xBD"}) EXPECT_FALSE(XMLHelper::IsXmlName(bad)) << bad;
}
