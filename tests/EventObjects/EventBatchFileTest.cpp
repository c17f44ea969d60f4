/*
 * Tests the path of event boxes and event points from editor objects to batch XML and back to info
 * records. The property lists of the classes drive it: VEventBatchWriter turns an object's
 * properties into elements, VEventBatchReader fills a table of records keyed by m_iGenerateID, and
 * ApplyInfo puts a record into an object again. An EventLogCapture is set up before the calls
 * whose log lines a test checks. The objects are held by smart pointers while the writer is given
 * plain pointers to them. The last test builds the same document with TinyXML and compares the
 * text byte by byte.
 */
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <clocale>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "EventLogCapture.h"
#include "Support/XmlLint.h"
#include "Base/XMLHelper.h"
#include "EventObjects/VStartEventBox.h"
#include "EventObjects/VCheckMonsterSpawnInfo.h"
#include "EventObjects/VEscortPointInfo.h"
#include "EventObjects/VEventBatchReader.h"
#include "EventObjects/VEventBatchWriter.h"
#include "Base/VisVariableList_cl.h"
#include "Base/VisVariable_cl.h"
#include "EventObjects/VCheckEventSpawnBox.h"
#include "EventObjects/VCutSceneEventBox.h"
#include "EventObjects/VEscortPoint.h"
#include "EventObjects/VInterActionBox.h"
#include "EventObjects/VMonsterSpawnBox.h"
#include "EventObjects/VOpenMazeBox.h"
#include "EventObjects/VPortalBox.h"
#include "EventObjects/VSafeAreaBox.h"
#include "EventObjects/VMonsterSpawnInfo.h"
#include "EventObjects/VOpenMazeBoxInfo.h"
#include "EventObjects/VPortalBoxInfo.h"
#include "EventObjects/VSectorBoxInfo.h"
#include "EventObjects/VStartEventBoxInfo.h"
#include "EventObjects/VWayPointInfo.h"

namespace {

// True means that the document could be read, not that every object in it was taken. Skipped
// objects show only in the table's contents and in the log, so callers check those as well.
bool Read(const std::string& text, VEventInfoTable& table) {
  return VEventBatchReader::ReadText(text.data(), text.size(), table);
}

// A batch file as the editor writes it: a start box, a monster spawn and a way point.
const char* const kEditorFile = R"(<root>
  <Batchs eventtype="EventBox" eventcount="2">
    <VStartEventBox boxtype="eEventBoxType_Start">
      <m_ID type="0" value="1"/>
      <m_iGenerateID type="0" value="1"/>
      <iLayerBitmask type="4" value="Common"/>
      <m_vPosTopLeft type="7" value="-50,-50,0"/>
      <m_vPosBottomRight type="7" value="50,50,100"/>
      <m_fRotation type="2" value="0.0"/>
      <m_vSize type="7" value="100.0,100.0,100.0"/>
      <m_bShowCustomEntity type="5" value="TRUE"/>
      <m_ColorLDR type="132" value="0,0,0,255"/>
      <m_eSpawnType type="4" value="Random"/>
    </VStartEventBox>
    <VMonsterSpawnBox boxtype="eEventBoxType_MonsterSpawn">
      <m_ID type="0" value="2"/>
      <m_iGenerateID type="0" value="500002"/>
      <iLayerBitmask type="4" value="Stage01"/>
      <m_eType1 type="4" value="NPC"/>
      <m_iMonsterID1 type="0" value="1001"/>
      <m_iChance1 type="0" value="10000"/>
      <m_fLookRatio type="2" value="1.5"/>
      <m_szObjectKey type="12" value="Spawn,A"/>
      <m_iStep type="0" value="3"/>
    </VMonsterSpawnBox>
  </Batchs>
  <Batchs eventtype="EventPoint" eventcount="1">
    <VWayPoint pointtype="eEventPointType_Way">
      <m_ID valuetype="0" value="3"/>
      <m_iGenerateID valuetype="0" value="3"/>
      <iLayerBitmask valuetype="4" value="Common"/>
      <m_eType valuetype="4" value="Wait"/>
      <m_uiDelayTime valuetype="0" value="4000000000"/>
      <m_szIdleAction valuetype="12" value="Idle/Look"/>
    </VWayPoint>
  </Batchs>
</root>)";

}  // namespace

// The table key is m_iGenerateID and not m_ID: the spawn box has m_ID 2 but is found under 500002.
// The text gives enumerations by name, and the records hold their numbers.
TEST(EventBatchReader, ReadsAnEditorFile) {
  VEventInfoTable table;
  ASSERT_TRUE(Read(kEditorFile, table));
  ASSERT_EQ(table.size(), 3u);
  auto* start = dynamic_cast<VStartEventBoxInfo*>(table.at(1).get());
  ASSERT_TRUE(start);
  EXPECT_EQ(start->m_eSpawnType, 1);
  EXPECT_EQ(start->iLayerBitmask, 1);
  EXPECT_EQ(start->m_vPosTopLeft, hkvVec3(-50, -50, 0));
  EXPECT_EQ(start->GetPosition(), hkvVec3(0, 0, 0));
  auto* spawn = dynamic_cast<VMonsterSpawnInfo*>(table.at(500002).get());
  ASSERT_TRUE(spawn);
  // Numbered element names count from 1 and the record's arrays from 0, so m_eType1 lands in
  // m_eType[0].
  EXPECT_EQ(spawn->m_eType[0], 1);
  EXPECT_EQ(spawn->m_iMonsterID[0], 1001);
  EXPECT_EQ(spawn->m_iChance[0], 10000);
  EXPECT_EQ(spawn->m_fLookRatio, 1.5f);
  // The comma in a text is kept as it is; only values such as vectors and colours are split at
  // commas.
  EXPECT_STREQ(spawn->m_szObjectKey, "Spawn,A");
  EXPECT_EQ(spawn->m_iStep, 3);
  // The layer is read from a name into a bit mask, not an index: "Common" is index 0 and gives 1
  // << 0 = 1, and "Stage01" is index 4 and gives 1 << 4 = 16.
  EXPECT_EQ(spawn->iLayerBitmask, 16);
  auto* way = dynamic_cast<VWayPointInfo*>(table.at(3).get());
  ASSERT_TRUE(way);
  EXPECT_EQ(way->m_eType, 3);
  // 4000000000 is above the largest signed 32-bit value, 2147483647, so this field has to be read
  // as unsigned.
  EXPECT_EQ(way->m_uiDelayTime, 4000000000u);
  EXPECT_STREQ(way->m_szIdleAction, "Idle/Look");
}

TEST(EventBatchReader, SkipsUnknownKindsAndTypesAndReadsTheSiblings) {
  EventLogCapture log;
  VEventInfoTable table;
  ASSERT_TRUE(Read(R"(<anything>
    <Other><VStartEventBox boxtype="eEventBoxType_Start"><m_iGenerateID value="9"/></VStartEventBox></Other>
    <Batchs eventtype="EventBox">
      <A boxtype="eEventBoxType_Max"><m_iGenerateID value="1"/></A>
      <B><m_iGenerateID value="2"/></B>
      <C boxtype="eEventBoxType_Bogus"><m_iGenerateID value="3"/></C>
      <D boxtype="eEventBoxType_SafeArea"><m_iGenerateID value="4"/></D>
      <E boxtype="eEventBoxType_Portal"><m_iGenerateID value="5"/></E>
    </Batchs>
    <Batchs eventtype="EventDoor"><F boxtype="eEventBoxType_Start"><m_iGenerateID value="6"/></F></Batchs>
    <Batchs><G boxtype="eEventBoxType_Start"><m_iGenerateID value="7"/></G></Batchs>
    <Batchs eventtype="EventPoint">
      <H><m_iGenerateID value="8"/></H>
      <I pointtype="eEventPointType_Escort"><m_iGenerateID value="10"/></I>
      <J pointtype="eEventPointType_Nonsense"><m_iGenerateID value="11"/></J>
    </Batchs>
  </anything>)", table));
  std::vector<std::pair<int, std::string>> got;
  for (const auto& e : table) got.emplace_back(e.first, e.second->GetInfoClassName());
  // Boxes and points treat a bad type differently. A box whose type is missing, unknown or Max is
  // skipped, while a point with a missing or unknown type (8 and 11) is kept as a plain
  // VEventPointInfo. Objects outside a Batchs element of a known event type are not read at all,
  // so 6, 7 and 9 are absent.
  std::vector<std::pair<int, std::string>> want = {{4, "VSafeAreaBoxInfo"},  {5, "VPortalBoxInfo"},
                                                   {8, "VEventPointInfo"},   {10, "VEscortPointInfo"},
                                                   {11, "VEventPointInfo"}};
  EXPECT_EQ(got, want);
  // Each skipped object is named in the log.
  EXPECT_EQ(log.Lines().size(), 5u);
}

// eEventBoxType_Max doubles as the answer for "no valid type". With true, ExchangeEventBoxType
// writes the number as a name; with false it reads the name back, and the 0 passed then has no
// effect on the result. The loop includes Max itself, which has a name too.
TEST(EventBatchReader, BoxTypeNames) {
  TiXmlElement e("Box");
  EXPECT_EQ(VEventBatchReader::ReadEventBoxType(&e), eEventBoxType_Max);
  for (int t = 0; t <= eEventBoxType_Max; ++t) {
    EXPECT_EQ(VEventBatchReader::ExchangeEventBoxType(&e, true, t), t);
    EXPECT_EQ(std::string(e.Attribute("boxtype")), std::string("eEventBoxType_") + GetEventBoxTypeShortName(t));
    EXPECT_EQ(VEventBatchReader::ExchangeEventBoxType(&e, false, 0), t);
  }
  // This differs from the valid name only in the case of one letter, so names are matched
  // case-sensitively.
  e.SetAttribute("boxtype", "eEventBoxType_Monsterspawn");
  EXPECT_EQ(VEventBatchReader::ReadEventBoxType(&e), eEventBoxType_Max);
}

TEST(EventBatchReader, LaterObjectWithTheSameIdentifierWins) {
  EventLogCapture log;
  VEventInfoTable table;
  ASSERT_TRUE(Read(R"(<root><Batchs eventtype="EventBox">
      <X boxtype="eEventBoxType_Start"><m_ID value="1"/><m_iGenerateID value="7"/></X>
      <Y boxtype="eEventBoxType_OpenMaze"><m_ID value="2"/><m_iGenerateID value="7"/></Y>
    </Batchs></root>)", table));
  // Both boxes use identifier 7. The second replaces the whole record, class included, instead of
  // being merged into the first: m_ID is 2 and the class is that of the maze box.
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.at(7)->m_ID, 2);
  EXPECT_STREQ(table.at(7)->GetInfoClassName(), "VOpenMazeBoxInfo");
  EXPECT_TRUE(log.Contains("appears again"));
}

TEST(EventBatchReader, EmptyAndBrokenDocuments) {
  EventLogCapture log;
  // An empty root is a valid document with no records, but an empty text is a failure. In the last
  // case a complete box comes before the stray tag, and the table still stays empty: nothing from
  // a broken document reaches the caller.
  struct { const char* text; bool ok; size_t records; } cases[] = {
      {"<root/>", true, 0},
      {"<root><Batchs eventtype=\"EventBox\" eventcount=\"0\"/></root>", true, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"<root>", false, 0},
      {"<root><Batchs eventtype=\"EventBox\"><A boxtype=\"eEventBoxType_Start\"><m_iGenerateID value=\"1\"/>", false, 0},
      {"<root></wrong>", false, 0},
      {"not xml at all", false, 0},
      {"<root><Batchs eventtype=\"EventBox\"><A boxtype=\"eEventBoxType_Start\"><m_ID value=\"1\"/></A></Batchs></root><extra>",
       false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    VEventInfoTable table;
    EXPECT_EQ(Read(c.text, table), c.ok);
    EXPECT_EQ(table.size(), c.records);
  }
  EXPECT_TRUE(log.Contains("not well-formed"));
}

// One bad component is enough to drop the whole record, since a box with a partly read size would
// be wrong without notice. The reading as a whole still succeeds.
TEST(EventBatchReader, ObjectWithANonFiniteNumberIsSkippedAndTheOthersStay) {
  EventLogCapture log;
  VEventInfoTable table;
  ASSERT_TRUE(Read(R"(<root><Batchs eventtype="EventBox">
      <A boxtype="eEventBoxType_Sector"><m_iGenerateID value="1"/><m_vSize value="nan,1,1"/></A>
      <B boxtype="eEventBoxType_Sector"><m_iGenerateID value="2"/><m_vSize value="1,1,1"/></B>
    </Batchs></root>)", table));
  ASSERT_EQ(table.size(), 1u);
  EXPECT_TRUE(table.count(2));
  EXPECT_TRUE(log.Contains("not a finite number"));
}

namespace {
VisVariableList_cl* ListOf(VType* type) { return type->m_pVarList; }

std::vector<std::string> Names(const VisVariableList_cl* list) {
  std::vector<std::string> names;
  for (int i = 0; i < list->GetCount(); ++i) names.push_back(list->GetAt(i)->GetName());
  return names;
}

// One object of every box class and both point classes.
std::vector<VEventObject*> MakeEveryKind() {
  // Box objects are made by class name for each type number below Max, so a new box type is picked
  // up by itself, whereas the point classes are listed by hand. The caller gets plain pointers and
  // has to put them into smart pointers.
  std::vector<VEventObject*> all;
  for (int t = 0; t < eEventBoxType_Max; ++t) all.push_back(static_cast<VEventObject*>(VType::CreateObjectByName(GetEventBoxClassName(t))));
  all.push_back(new VWayPoint());
  all.push_back(new VEscortPoint());
  return all;
}
}  // namespace

TEST(EventObjectPropertyList, ListsTitlesAndOrder) {
  const VisVariableList_cl* spawn = ListOf(V_RUNTIME_CLASS(VMonsterSpawnBox));
  ASSERT_TRUE(spawn);
  EXPECT_STREQ(spawn->GetTitle(), "MonsterSpawnBox Property");
  EXPECT_EQ(spawn->GetFlags(), 4);
  EXPECT_STREQ(spawn->GetShortName(), "MonsterSpawnBox");
  auto props = Names(spawn);
  // The engine base entity's own properties first, then the event object's, then the class's own.
  const auto engine = Names(ListOf(V_RUNTIME_CLASS(VisBaseEntity_cl)));
  ASSERT_FALSE(engine.empty());
  // The number of engine properties is taken from the engine's own list, and the positions below
  // are counted from it. The test therefore holds when the engine class gains or loses a property.
  const size_t e = engine.size();
  ASSERT_GE(props.size(), e + 9u);
  for (size_t i = 0; i < e; ++i) EXPECT_EQ(props[i], engine[i]);
  const char* base[] = {"m_ID", "m_iGenerateID", "iLayerBitmask", "m_vPosTopLeft", "m_vPosBottomRight",
                        "m_fRotation", "m_vSize", "m_bShowCustomEntity", "m_ColorLDR"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(props[e + i], base[i]);
  EXPECT_EQ(props[e + 9], "m_eType1");
  EXPECT_EQ(props.back(), "m_iGroupID");
  // A new monster-spawn box shows the chances of slots 1, 4, 7 and 10 at 10000.
  for (int n = 1; n <= 10; ++n) {
    const VisVariable_cl* chance = spawn->Find(("m_iChance" + std::to_string(n)).c_str());
    ASSERT_TRUE(chance);
    EXPECT_STREQ(chance->GetDefaultValue(), (n == 1 || n == 4 || n == 7 || n == 10) ? "10000" : "0") << n;
  }
  EXPECT_EQ(spawn->Find("m_CreationEffectFile")->GetDisplayHint(), DISPLAY_HINT_FILEPATH);
  EXPECT_EQ(spawn->Find("m_CreationEffectFile")->GetMaxLength(), 512);
  // Name index 28 is also the bit number of that layer in a record's mask; the names before
  // "Stage01" take up the indices 0 to 3.
  EXPECT_STREQ(spawn->Find("iLayerBitmask")->GetEnumName(28), "Stage25");

  // A safe-area box lists exactly the base properties.
  EXPECT_EQ(ListOf(V_RUNTIME_CLASS(VSafeAreaBox))->GetCount(), (int)e + 9);
  // An escort point lists the eleven waypoint properties before its three own ones.
  auto escort = Names(ListOf(V_RUNTIME_CLASS(VEscortPoint)));
  // After the engine's e properties come 9 common ones, 11 of the way point and 3 of the escort
  // point. The way point's therefore run from e + 9 to e + 19, and e + 20 is the first of the
  // escort point's own.
  ASSERT_EQ(escort.size(), e + 9u + 11u + 3u);
  EXPECT_EQ(escort[e + 9], "m_eType");
  EXPECT_EQ(escort[e + 10], "m_eBattleType");
  EXPECT_EQ(escort[e + 20], "m_szFunction");
  EXPECT_STREQ(ListOf(V_RUNTIME_CLASS(VEventObject))->GetTitle(), "CommonProperty");
  EXPECT_EQ(ListOf(V_RUNTIME_CLASS(VEventBox))->GetFlags(), 1);
  EXPECT_STREQ(ListOf(V_RUNTIME_CLASS(VCutSceneEventBox))->GetShortName(), "");
  EXPECT_EQ(ListOf(V_RUNTIME_CLASS(VCutSceneEventBox))->Find("m_strPath")->GetMaxLength(), 128);
  EXPECT_STREQ(ListOf(V_RUNTIME_CLASS(VInterActionBox))->Find("m_sObjectKey")->GetDisplayName(), "Interaction Key");
  // The index in the property name counts from 0 and the label shown in the editor from 1, so [4]
  // is shown as 05.
  EXPECT_STREQ(ListOf(V_RUNTIME_CLASS(VCheckEventSpawnBox))->Find("m_iSpawn_Box_ID[4]")->GetDisplayName(), "Spawn_Box_ID_05");
  for (int t = 0; t < eEventBoxType_Max; ++t) {
    VType* type = VType::FindType(GetEventBoxClassName(t));
    ASSERT_TRUE(type) << t;
    EXPECT_TRUE(type->m_pVarList) << t;
  }
}

// Brackets are not allowed in an XML name, so the first index is written with an underscore
// instead. Only the first pair is converted, as "a[1][2]" shows.
TEST(EventObjectPropertyList, ElementNamesOfIndexedProperties) {
  EXPECT_EQ(VEventBatchWriter::GetElementName("m_iCheckBox[3]"), "m_iCheckBox_3");
  EXPECT_EQ(VEventBatchWriter::GetElementName("m_iSpawn_Box_ID[0]"), "m_iSpawn_Box_ID_0");
  EXPECT_EQ(VEventBatchWriter::GetElementName("m_ID"), "m_ID");
  EXPECT_EQ(VEventBatchWriter::GetElementName("a[1][2]"), "a_1[2]");
}

TEST(EventObjectPropertyList, LongTextsAreCutToTheFieldWithAWarning) {
  EventLogCapture log;
  // The editor allows 512 bytes; the record field holds 127 and its neighbour must stay untouched.
  VSmartPtr<VMonsterSpawnBox> box = new VMonsterSpawnBox();
  // 511 characters and the terminator fill the 512 bytes exactly, so the property accepts the text
  // and the cut happens on the way into the record.
  ASSERT_TRUE(VisVariableList_cl::SetObjectVariable(box, "m_szObjectKey", std::string(511, 'k').c_str()));
  // A recognisable bit pattern in the neighbouring field: a text copied past the end of its own
  // field could overwrite it.
  box->m_iSectorID = 0x5A5A5A5A;
  box->m_iGenerateID = 7;
  VEventBatchWriter writer;
  writer.AddObjects({box.GetPtr()}, {});
  VEventInfoTable table;
  ASSERT_TRUE(Read(writer.GetText(), table));
  const VMonsterSpawnInfo& back = static_cast<const VMonsterSpawnInfo&>(*table.at(7));
  // The field has room for 127 characters and the terminator, 128 bytes in all.
  EXPECT_EQ(strlen(back.m_szObjectKey), 127u);
  EXPECT_EQ(back.m_iSectorID, 0x5A5A5A5A);
  EXPECT_TRUE(log.Contains("m_szObjectKey is longer than"));
}

// The property system separates vector and colour components with "/", while the batch file uses
// ",". Floats keep at least one decimal, so -2 reads "-2.0", and 0.1f is given as "0.1" rather
// than with all its stored digits. Flags read TRUE or FALSE, and enumerations read as their names.
TEST(EventObjectPropertyList, ValuesAsThePropertySystemWritesThem) {
  VSmartPtr<VPortalBox> portal = new VPortalBox();
  portal->m_vPosTopLeft.set(1.5f, -2, 0.1f);
  portal->m_uiOpenEpisode = 4000000000u;
  portal->m_bShowGUI = 1;
  portal->m_eJumpType = 6;
  portal->iLayerBitmask = 28;
  portal->m_ColorLDR = VColorRef(0, 0, 0, 255);
  portal->m_bShowCustomEntity = TRUE;
  struct { const char* name; const char* text; } cases[] = {
      {"m_vPosTopLeft", "1.5/-2.0/0.1"}, {"m_uiOpenEpisode", "4000000000"}, {"m_bShowGUI", "TRUE"},
      {"m_bCallScript", "FALSE"},        {"m_eJumpType", "InfiniteTower"},  {"iLayerBitmask", "Stage25"},
      {"m_ColorLDR", "0/0/0/255"},       {"m_bShowCustomEntity", "TRUE"},   {"m_fStringOffsetX", "0.0"},
  };
  for (const auto& c : cases) {
    VString value;
    ASSERT_TRUE(VisVariableList_cl::GetObjectVariable(portal, c.name, value)) << c.name;
    EXPECT_STREQ(value, c.text) << c.name;
  }
  // A name that the enumeration does not have is refused, and the old value 6, "InfiniteTower",
  // stays.
  EXPECT_FALSE(VisVariableList_cl::SetObjectVariable(portal, "m_eJumpType", "Teleport"));
  EXPECT_EQ(portal->m_eJumpType, 6);
}

// Writer then reader: every kind with every property set comes back equal.
TEST(EventBatchWriter, RoundTripOfEveryKindIsEqual) {
  std::vector<VEventObject*> objects = MakeEveryKind();
  // These smart pointers own the new objects for the whole test; the plain pointers in the other
  // vectors stay valid only as long as this one lives.
  std::vector<VSmartPtr<VEventObject>> keep(objects.begin(), objects.end());
  std::vector<VEventObject*> boxes, points;
  int id = 1;
  for (VEventObject* o : objects) {
    const VisVariableList_cl* list = VisVariableList_cl::GetListOfType(o->GetTypeId());
    for (int i = 0; i < list->GetCount(); ++i) {
      VisVariable_cl* var = list->GetAt(i);
      std::string text;
      switch (var->GetType()) {
        // Unsigned fields get a value above the signed range to catch a signed conversion. The
        // others get id * 1000 + i, which differs from property to property, so two swapped fields
        // would show: property 12 of object 2 holds 2012.
        case VULPTYPE_INT: text = var->GetStorage() == VVARSTORE_UINT ? "4000000001" : std::to_string(id * 1000 + i); break;
        case VULPTYPE_FLOAT: text = "0.1"; break;
        case VULPTYPE_BOOL: text = "TRUE"; break;
        case VULPTYPE_ENUM: text = var->GetEnumName(1); break;
        // The text mixes a backslash, both separators, quotes, markup characters and Korean
        // letters, so wrong escaping or a replaced separator changes it.
        case VULPTYPE_VSTRING: text = "Effects\\A/B,C \"q\" <&> 한글"; break;
        case VULPTYPE_VECTOR_FLOAT: text = "-1.25/3.0e5/0.3"; break;
        case VULPTYPE_COLOR: text = "1/2/3/4"; break;
        default: continue;
      }
      ASSERT_TRUE(VisVariableList_cl::SetObjectVariable(o, var->GetName(), text.c_str())) << var->GetName() << " " << text;
    }
    // The loop above has also put generated numbers into these two properties, so they are set
    // afterwards. The identifiers have to be unique, because the table keeps one record for each
    // m_iGenerateID.
    o->m_ID = id;
    o->m_iGenerateID = id;
    ++id;
    (o->GetObjectType() == eEventObjectType_Box ? boxes : points).push_back(o);
  }
  VEventBatchWriter writer;
  writer.AddObjects(boxes, points);
  const std::string text = writer.GetText();
  // Texts keep their "/"; vectors and colours use ",".
  EXPECT_NE(text.find("Effects\\A/B,C"), std::string::npos);
  EXPECT_NE(text.find("value=\"-1.25,"), std::string::npos);
  EXPECT_EQ(text.find("-1.25/"), std::string::npos);
  EXPECT_NE(text.find("value=\"1,2,3,4\""), std::string::npos);
  EXPECT_NE(text.find("<m_iCheckBox_3 type=\"0\""), std::string::npos);
  // The attribute that holds the value type is called valuetype in a point and type in a box.
  EXPECT_NE(text.find("<m_eType valuetype=\"4\""), std::string::npos);
  // The 21 is written out here although the objects come from a loop over the box types, so adding
  // a box type means changing this number.
  EXPECT_NE(text.find("<Batchs eventtype=\"EventBox\" eventcount=\"21\">"), std::string::npos);
  EXPECT_NE(text.find("<Batchs eventtype=\"EventPoint\" eventcount=\"2\">"), std::string::npos);
  EXPECT_NE(text.find("<VMonsterSpawnBox boxtype=\"eEventBoxType_MonsterSpawn\">"), std::string::npos);
  EXPECT_NE(text.find("<VEscortPoint pointtype=\"eEventPointType_Escort\">"), std::string::npos);

  VEventInfoTable table;
  ASSERT_TRUE(Read(text, table));
  ASSERT_EQ(table.size(), objects.size());
  for (VEventObject* o : objects) {
    SCOPED_TRACE(o->GetTypeId()->GetName());
    ASSERT_TRUE(table.count(o->m_iGenerateID));
    const VEventObjectInfo& back = *table.at(o->m_iGenerateID);
    EXPECT_EQ(back.m_ID, o->m_ID);
    // The object stores the layer's index and the record its bit. The loop above chose index 1, so
    // the record holds 1 << 1 = 2.
    EXPECT_EQ(back.iLayerBitmask, 1 << o->iLayerBitmask);
    EXPECT_EQ(back.m_vPosTopLeft, o->m_vPosTopLeft);
    EXPECT_EQ(back.m_vPosBottomRight, o->m_vPosBottomRight);
    EXPECT_EQ(back.m_vSize, o->m_vSize);
    EXPECT_EQ(back.m_fRotation, o->m_fRotation);
    // Every class field: a fresh object of the class takes the record and shows the same property texts.
    VSmartPtr<VEventObject> copy = static_cast<VEventObject*>(o->GetTypeId()->CreateInstance());
    ASSERT_TRUE(copy->ApplyInfo(back));
    const VisVariableList_cl* list = VisVariableList_cl::GetListOfType(o->GetTypeId());
    const VisVariableList_cl* common = ListOf(V_RUNTIME_CLASS(VEventObject));
    // The common properties come first in every list, so starting at their count compares just
    // what the derived classes add.
    for (int i = common->GetCount(); i < list->GetCount(); ++i) {
      const char* name = list->GetAt(i)->GetName();
      if (strcmp(name, "m_bShowSight") == 0) continue;  // written for the editor, not read
      VString expected, actual;
      list->GetAt(i)->GetValue(o, expected);
      list->GetAt(i)->GetValue(copy, actual);
      EXPECT_STREQ(actual, expected) << name;
    }
  }
}

TEST(EventBatchWriter, NumbersAreWrittenInTheCLocaleWhateverTheProcessLocale) {
  const char* old = setlocale(LC_ALL, nullptr);
  // The text returned by setlocale may be overwritten by the next call, so it is copied before the
  // locale is changed.
  std::string saved = old ? old : "C";
  // Both locales use a decimal comma. A number formatted with it would read "12,5", and in a
  // vector the comma could not be told from the separator between components.
  const char* german = setlocale(LC_ALL, "de_DE.UTF-8");
  if (!german) german = setlocale(LC_ALL, "fr_FR.UTF-8");
  VSmartPtr<VOpenMazeBox> maze = new VOpenMazeBox();
  maze->m_iGenerateID = 1;
  maze->m_fCloseWidth = 12.5f;
  maze->m_vSize.set(0.5f, 1.25f, 2);
  VEventBatchWriter writer;
  writer.AddObjects({maze.GetPtr()}, {});
  const std::string text = writer.GetText();
  VEventInfoTable table;
  const bool ok = Read(text, table);
  // The process locale is restored before the first assertion: a failing ASSERT leaves the test at
  // once, and the tests after it would then run with the foreign locale.
  setlocale(LC_ALL, saved.c_str());
  EXPECT_NE(text.find("value=\"12.5\""), std::string::npos);
  EXPECT_NE(text.find("value=\"0.5,1.25,2.0\""), std::string::npos);
  ASSERT_TRUE(ok);
  ASSERT_EQ(table.size(), 1u);
  const VOpenMazeBoxInfo& back = static_cast<const VOpenMazeBoxInfo&>(*table.at(1));
  EXPECT_EQ(back.m_fCloseWidth, 12.5f);
  EXPECT_EQ(back.m_vSize, maze->m_vSize);
  // The skip comes last, so the checks have already run in whatever locale was available.
  if (!german) GTEST_SKIP() << "no comma-decimal locale installed; checked in the C locale only";
}

// Whatever the texts hold, the written document is well-formed XML: what XML cannot hold
// is left out with a log line, the rest comes back as it was.
TEST(EventBatchWriter, OutputIsWellFormedWhateverTheTextsHold) {
  EventLogCapture log;
  VSmartPtr<VPortalBox> portal = new VPortalBox();
  portal->m_iGenerateID = 5;
  // The two control bytes \x01 and \x02 have no place in XML and are dropped. The quotes, the
  // markup characters, the tab and the Korean letter are kept and need correct escaping.
  portal->m_szEnableEffect = "fx\x01\x02/<\"&'>\t\xEA\xB2\xBD.vfx";
  // Five bytes go: \xC3, a lead byte with no continuation after it, the lone \x80, and the three
  // bytes of U+FFFF, a character that XML excludes. The "&#x1;" at the end is ordinary text;
  // without an escaped ampersand it would become a reference to a forbidden character.
  portal->m_szDisableEffect = "bad \xC3 lead \x80 lone \xEF\xBF\xBF end &#x1;";
  VSmartPtr<VWayPoint> way = new VWayPoint();
  way->m_iGenerateID = 6;
  // Only the escape byte is dropped, and the printable rest "[0m" stays.
  way->m_szIdleAction = "\x1B[0m";
  VEventBatchWriter writer;
  writer.AddObjects({portal.GetPtr()}, {way.GetPtr()});
  const std::string text = writer.GetText();
  std::string message;
  EXPECT_TRUE(XmllintAccepts(text, &message)) << message << text;
  EXPECT_TRUE(log.Contains("<VPortalBox> m_szEnableEffect: 2 bytes that XML cannot hold are left out"));
  EXPECT_TRUE(log.Contains("<VPortalBox> m_szDisableEffect: 5 bytes that XML cannot hold are left out"));
  EXPECT_TRUE(log.Contains("<VWayPoint> m_szIdleAction: 1 bytes that XML cannot hold are left out"));
  VEventInfoTable table;
  ASSERT_TRUE(Read(text, table));
  const VPortalBoxInfo& back = static_cast<const VPortalBoxInfo&>(*table.at(5));
  EXPECT_STREQ(back.m_szEnableEffect, "fx/<\"&'>\t\xEA\xB2\xBD.vfx");
  EXPECT_STREQ(back.m_szDisableEffect, "bad  lead  lone  end &#x1;");
  EXPECT_STREQ(static_cast<const VWayPointInfo&>(*table.at(6)).m_szIdleAction, "[0m");
}

// The writer takes boxes among the boxes and points among the points; anything else,
// a plain event object included, is left out with a log line.
TEST(EventBatchWriter, ObjectsOfAnotherKindAreLeftOut) {
  EventLogCapture log;
  VSmartPtr<VEventObject> plain = new VEventObject(eEventObjectType_Box);
  plain->m_iGenerateID = 1;
  VSmartPtr<VWayPoint> way = new VWayPoint();
  way->m_iGenerateID = 2;
  VSmartPtr<VStartEventBox> start = new VStartEventBox();
  start->m_iGenerateID = 3;
  VEventBatchWriter writer;
  // The start box is passed in both lists and is accepted just among the boxes. The plain object
  // claims the box kind when it is made, but it is refused in both lists.
  writer.AddObjects({plain.GetPtr(), way.GetPtr(), start.GetPtr()}, {start.GetPtr(), plain.GetPtr()});
  const std::string text = writer.GetText();
  EXPECT_TRUE(XmllintAccepts(text));
  // eventcount is the number of objects passed in, 3, and not the number written, which is 1.
  EXPECT_NE(text.find("<Batchs eventtype=\"EventBox\" eventcount=\"3\">"), std::string::npos);
  EXPECT_EQ(text.find("<VEventObject"), std::string::npos);
  // The number in parentheses is not m_iGenerateID, which is 1 for this object.
  EXPECT_TRUE(log.Contains("VEventObject(0) is no event box and is left out"));
  EXPECT_TRUE(log.Contains("VWayPoint(0) is no event box and is left out"));
  EXPECT_TRUE(log.Contains("VStartEventBox(0) is no event point and is left out"));
  VEventInfoTable table;
  ASSERT_TRUE(Read(text, table));
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.begin()->first, 3);
  // Names that XML cannot take are not written as names.
  VEventBatchWriter odd;
  odd.BeginBatch("Event\x01\"Box", 1);
  // A class name that is no XML name is replaced by "Object", so the element and its type
  // attribute are still written. A property with such a name is left out instead.
  odd.BeginObject("V Box<1>", 0);
  odd.AddProperty("a b", VULPTYPE_INT, "1");
  odd.AddProperty("m_ID", VULPTYPE_INT, "1");
  EXPECT_TRUE(XmllintAccepts(odd.GetText())) << odd.GetText();
  EXPECT_NE(odd.GetText().find("<Object boxtype=\"eEventBoxType_Start\">"), std::string::npos) << odd.GetText();
  EXPECT_TRUE(log.Contains("the property \"a b\" has no XML name"));
}

// The writer writes the text as it goes; it must give, byte for byte, what the XML
// library's printer gives for the same document built as nodes (the layout every saved
// batch has had), whatever the values hold.
TEST(EventBatchWriterText, SameBytesAsTheXmlLibraryPrinter) {
  // The values mix both kinds of quotes, markup characters, line breaks, and complete and
  // unfinished character references, the places where two ways of escaping are most likely to
  // differ.
  const char* values[] = {"",        "plain",         "a\"b",        "it's",          "both \" and '", "<&>",
                          "&#x41;",  "&#x",           "x&#x4",       "&#x41",         "&amp;",         "tab\there",
                          "line\nfeed\r", "\xC3\xA9t\xC3\xA9", "1/2/3",  "&#x;&#xZZ;",    "''\"\"",        ">"};
  // The meaning of the other fields depends on the kind. For a batch or an object, a is the name;
  // for a property it is the value. type holds the event count of a batch, the box or point type
  // of an object, and the value type of a property.
  struct Step {
    int kind;  // 0 batch, 1 object, 2 property
    const char* a;
    int type;
  };
  // Each layout adds to the one before: 0 is the bare root, 1 adds a batch without objects, 2 adds
  // boxes with properties, and 3 adds a batch with a quote in its name and then a batch of points.
  for (int layout = 0; layout < 4; ++layout) {
    std::vector<Step> steps;
    if (layout >= 1) steps.push_back({0, "EventBox", 3});
    if (layout >= 2) {
      steps.push_back({1, "VStartEventBox", eEventBoxType_Start});
      for (const char* v : values) steps.push_back({2, v, VULPTYPE_VSTRING});
      steps.push_back({2, "1/2/3", VULPTYPE_VECTOR_FLOAT});
      steps.push_back({1, "VSafeAreaBox", 999});  // no properties, type out of range
    }
    if (layout >= 3) {
      steps.push_back({0, "Event\"Point", 0});
      steps.push_back({0, "EventPoint", 2});
      steps.push_back({1, "VEscortPoint", 0});
      steps.push_back({2, "it's <x>", VULPTYPE_VSTRING});
    }
    VEventBatchWriter writer;
    TiXmlDocument doc;
    TiXmlElement* root = static_cast<TiXmlElement*>(doc.LinkEndChild(new TiXmlElement("root")));
    TiXmlElement* batch = nullptr;
    TiXmlElement* object = nullptr;
    bool points = false;
    std::string text;
    for (const Step& s : steps) {
      if (s.kind == 0) {
        writer.BeginBatch(s.a, s.type);
        batch = static_cast<TiXmlElement*>(root->LinkEndChild(new TiXmlElement("Batchs")));
        XMLHelper::MakeWritableText(s.a, text);
        batch->SetAttribute("eventtype", text.c_str());
        batch->SetAttribute("eventcount", s.type);
        // The choice between type and valuetype depends on the batch that is open, so the node
        // side has to remember it, as the writer does from BeginBatch.
        points = strcmp(s.a, "EventPoint") == 0;
        object = nullptr;
      } else if (s.kind == 1) {
        writer.BeginObject(s.a, s.type);
        object = static_cast<TiXmlElement*>(batch->LinkEndChild(new TiXmlElement(s.a)));
        if (points)
          object->SetAttribute("pointtype", (std::string("eEventPointType_") + GetEventPointTypeShortName(s.type)).c_str());
        else
          VEventBatchReader::ExchangeEventBoxType(object, true, s.type);
      } else {
        // s refers to an element inside the vector, so the pointer difference is the step's index,
        // which gives every property a name of its own.
        const std::string name = "m_sValue" + std::to_string(&s - steps.data());
        writer.AddProperty(name.c_str(), s.type, s.a);
        TiXmlElement* e = static_cast<TiXmlElement*>(object->LinkEndChild(new TiXmlElement(name.c_str())));
        e->SetAttribute(points ? "valuetype" : "type", s.type);
        // The node gets the same conversion as the writer's value: "1/2/3" becomes "1,2,3" for a
        // vector but stays as it is for a string. Both cases are among the steps.
        XMLHelper::MakeWritableText(VEventBatchWriter::GetValueText(s.type, s.a).c_str(), text);
        e->SetAttribute("value", text.c_str());
      }
      TiXmlPrinter printer;
      doc.Accept(&printer);
      // Comparing after every step requires GetText to give a complete document with all elements
      // closed at any moment, and the writer to go on correctly afterwards.
      ASSERT_EQ(writer.GetText(), std::string(printer.CStr())) << "layout " << layout << " after step " << (&s - steps.data());
    }
    // Layout 0 has no steps, so the loop never compares anything for it; this is the check of the
    // bare root.
    TiXmlPrinter printer;
    doc.Accept(&printer);
    EXPECT_EQ(writer.GetText(), std::string(printer.CStr())) << "layout " << layout;
  }
}
