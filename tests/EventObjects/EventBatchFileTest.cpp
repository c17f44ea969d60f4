#include <gtest/gtest.h>

#include <tinyxml.h>

#include <clocale>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "EventLogCapture.h"
#include "EventObjects/VCheckMonsterSpawnInfo.h"
#include "EventObjects/VEscortPointInfo.h"
#include "EventObjects/VEventBatchReader.h"
#include "EventObjects/VEventBatchWriter.h"
#include "EventObjects/VEventObjectProperty.h"
#include "EventObjects/VEventObjectPropertyList.h"
#include "EventObjects/VMonsterSpawnInfo.h"
#include "EventObjects/VOpenMazeBoxInfo.h"
#include "EventObjects/VPortalBoxInfo.h"
#include "EventObjects/VSectorBoxInfo.h"
#include "EventObjects/VStartEventBoxInfo.h"
#include "EventObjects/VWayPointInfo.h"

namespace {

bool Read(const std::string& text, VEventInfoTable& table) {
  return VEventBatchReader::ReadText(text.data(), text.size(), table);
}

std::vector<uint8_t> Image(const VEventObjectInfo& info) {
  std::vector<uint8_t> bytes;
  info.WriteStored(bytes);
  return bytes;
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
  EXPECT_EQ(spawn->m_eType[0], 1);
  EXPECT_EQ(spawn->m_iMonsterID[0], 1001);
  EXPECT_EQ(spawn->m_iChance[0], 10000);
  EXPECT_EQ(spawn->m_fLookRatio, 1.5f);
  EXPECT_STREQ(spawn->m_szObjectKey, "Spawn,A");
  EXPECT_EQ(spawn->m_iStep, 3);
  EXPECT_EQ(spawn->iLayerBitmask, 16);
  auto* way = dynamic_cast<VWayPointInfo*>(table.at(3).get());
  ASSERT_TRUE(way);
  EXPECT_EQ(way->m_eType, 3);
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
  std::vector<std::pair<int, std::string>> want = {{4, "VSafeAreaBoxInfo"},  {5, "VPortalBoxInfo"},
                                                   {8, "VEventPointInfo"},   {10, "VEscortPointInfo"},
                                                   {11, "VEventPointInfo"}};
  EXPECT_EQ(got, want);
  // Each skipped object is named in the log.
  EXPECT_EQ(log.Lines().size(), 5u);
}

TEST(EventBatchReader, BoxTypeNames) {
  TiXmlElement e("Box");
  EXPECT_EQ(VEventBatchReader::ReadEventBoxType(&e), eEventBoxType_Max);
  for (int t = 0; t <= eEventBoxType_Max; ++t) {
    EXPECT_EQ(VEventBatchReader::ExchangeEventBoxType(&e, true, t), t);
    EXPECT_EQ(std::string(e.Attribute("boxtype")), std::string("eEventBoxType_") + GetEventBoxTypeShortName(t));
    EXPECT_EQ(VEventBatchReader::ExchangeEventBoxType(&e, false, 0), t);
  }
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
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.at(7)->m_ID, 2);
  EXPECT_STREQ(table.at(7)->GetInfoClassName(), "VOpenMazeBoxInfo");
  EXPECT_TRUE(log.Contains("appears again"));
}

TEST(EventBatchReader, EmptyAndBrokenDocuments) {
  EventLogCapture log;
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

TEST(EventObjectPropertyList, ListsTitlesAndOrder) {
  const VEventObjectPropertyList* spawn = VEventObjectPropertyList::FindList("VMonsterSpawnBox");
  ASSERT_TRUE(spawn);
  EXPECT_STREQ(spawn->GetTitle(), "MonsterSpawnBox Property");
  EXPECT_EQ(spawn->GetFlag(), 4);
  EXPECT_STREQ(spawn->GetShortName(), "MonsterSpawnBox");
  auto props = spawn->GetProperties();
  ASSERT_GE(props.size(), 9u);
  const char* base[] = {"m_ID", "m_iGenerateID", "iLayerBitmask", "m_vPosTopLeft", "m_vPosBottomRight",
                        "m_fRotation", "m_vSize", "m_bShowCustomEntity", "m_ColorLDR"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(props[i]->m_sName, base[i]);
  EXPECT_EQ(props[9]->m_sName, "m_eType1");
  EXPECT_EQ(props.back()->m_sName, "m_iGroupID");
  // A new monster-spawn box has the chances of slots 1, 4, 7 and 10 at 10000.
  for (int n = 1; n <= 10; ++n) {
    const VEventObjectProperty* chance = spawn->FindProperty(("m_iChance" + std::to_string(n)).c_str());
    ASSERT_TRUE(chance);
    EXPECT_EQ(chance->m_sDefault, (n == 1 || n == 4 || n == 7 || n == 10) ? "10000" : "0") << n;
  }
  EXPECT_EQ(spawn->FindProperty("m_CreationEffectFile")->m_iHint, VEventObjectProperty::HINT_FILEPATH);
  EXPECT_EQ(spawn->FindProperty("m_CreationEffectFile")->m_iMaxLength, 512);

  // A safe-area box lists exactly the base properties.
  EXPECT_EQ(VEventObjectPropertyList::GetBoxList(eEventBoxType_SafeArea)->GetProperties().size(), 9u);
  // An escort point lists the eleven waypoint properties before its three own ones.
  auto escort = VEventObjectPropertyList::GetPointList(eEventPointType_Escort)->GetProperties();
  ASSERT_EQ(escort.size(), 9u + 11u + 3u);
  EXPECT_EQ(escort[9]->m_sName, "m_eType");
  EXPECT_EQ(escort[10]->m_sName, "m_eBattleType");
  EXPECT_EQ(escort[20]->m_sName, "m_szFunction");
  EXPECT_EQ(VEventObjectPropertyList::GetPointList(eEventPointType_Count), nullptr);
  EXPECT_EQ(VEventObjectPropertyList::GetBoxList(eEventBoxType_Max), nullptr);
  EXPECT_EQ(VEventObjectPropertyList::FindList("VCutSceneEventBox")->GetShortName(), nullptr);
  EXPECT_EQ(VEventObjectPropertyList::FindList("VCutSceneEventBox")->FindProperty("m_strPath")->m_iMaxLength, 128);
  EXPECT_EQ(VEventObjectPropertyList::FindList("VInterActionBox")->FindProperty("m_sObjectKey")->m_sDisplayName,
            "Interaction Key");
  for (int t = 0; t < eEventBoxType_Max; ++t)
    EXPECT_STREQ(VEventObjectPropertyList::GetBoxList(t)->GetClassName(), VEventObjectPropertyList::GetBoxClassName(t));
}

TEST(EventObjectPropertyList, ElementNamesOfIndexedProperties) {
  EXPECT_EQ(VEventBatchWriter::GetElementName("m_iCheckBox[3]"), "m_iCheckBox_3");
  EXPECT_EQ(VEventBatchWriter::GetElementName("m_iSpawn_Box_ID[0]"), "m_iSpawn_Box_ID_0");
  EXPECT_EQ(VEventBatchWriter::GetElementName("m_ID"), "m_ID");
  EXPECT_EQ(VEventBatchWriter::GetElementName("a[1][2]"), "a_1[2]");
}

TEST(EventObjectPropertyList, LongTextsAreCutToTheFieldWithAWarning) {
  EventLogCapture log;
  VMonsterSpawnInfo spawn;
  const VEventObjectProperty* key = VEventObjectPropertyList::GetBoxList(1)->FindProperty("m_szObjectKey");
  ASSERT_TRUE(key);
  // The editor allows 512 bytes; the field holds 127 and its neighbour must stay untouched.
  spawn.m_iSectorID = 0x5A5A5A5A;
  EXPECT_TRUE(key->SetValue(spawn, std::string(511, 'k').c_str()));
  EXPECT_EQ(strlen(spawn.m_szObjectKey), 127u);
  EXPECT_EQ(spawn.m_iSectorID, 0x5A5A5A5A);
  EXPECT_TRUE(log.Contains("m_szObjectKey is longer than 127 bytes"));
  log.Clear();
  EXPECT_TRUE(key->SetValue(spawn, "short"));
  EXPECT_STREQ(spawn.m_szObjectKey, "short");
  EXPECT_TRUE(log.Lines().empty());
}

TEST(EventObjectPropertyList, ValuesAsThePropertySystemWritesThem) {
  VPortalBoxInfo portal;
  portal.m_vPosTopLeft.set(1.5f, -2, 0.1f);
  portal.m_uiOpenEpisode = 4000000000u;
  portal.m_bShowGUI = 1;
  portal.m_eJumpType = 6;
  portal.iLayerBitmask = 1 << 28;
  const VEventObjectPropertyList* list = VEventObjectPropertyList::GetBoxList(eEventBoxType_Portal);
  struct { const char* name; const char* text; } cases[] = {
      {"m_vPosTopLeft", "1.5/-2.0/0.1"}, {"m_uiOpenEpisode", "4000000000"}, {"m_bShowGUI", "TRUE"},
      {"m_bCallScript", "FALSE"},        {"m_eJumpType", "InfiniteTower"},  {"iLayerBitmask", "Stage25"},
      {"m_ColorLDR", "0/0/0/255"},       {"m_bShowCustomEntity", "TRUE"},   {"m_fStringOffsetX", "0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(list->FindProperty(c.name)->GetValue(portal), c.text) << c.name;
  VPortalBoxInfo back;
  for (const auto& c : cases) {
    const VEventObjectProperty* p = list->FindProperty(c.name);
    if (p->m_eField != VEventObjectProperty::FIELD_NONE) {
      EXPECT_TRUE(p->SetValue(back, c.text)) << c.name;
    }
  }
  EXPECT_EQ(Image(back), Image(portal));
  EXPECT_FALSE(list->FindProperty("m_eJumpType")->SetValue(back, "Teleport"));
  EXPECT_EQ(back.m_eJumpType, 6);
}

// Writer then reader: every record kind with every field set comes back equal.
TEST(EventBatchWriter, RoundTripOfEveryKindIsEqual) {
  std::vector<std::unique_ptr<VEventObjectInfo>> records;
  int id = 1;
  auto fill = [&](VEventObjectInfo& info) {
    const VEventObjectPropertyList* list = VEventObjectPropertyList::GetListForRecord(info);
    for (const VEventObjectProperty* p : list->GetProperties()) {
      std::string text;
      switch (p->m_eField) {
        case VEventObjectProperty::FIELD_INT: text = std::to_string(id * 1000 + (int)p->m_sName.size()); break;
        case VEventObjectProperty::FIELD_UINT: text = "4000000001"; break;
        case VEventObjectProperty::FIELD_FLOAT: text = "0.1"; break;
        case VEventObjectProperty::FIELD_BOOL: text = "TRUE"; break;
        case VEventObjectProperty::FIELD_ENUM: { char item[64]; GetEventEnumItem(p->m_szItems, 1, item, 64); text = item; break; }
        case VEventObjectProperty::FIELD_TEXT: text = "Effects\\A/B,C \"q\" <&> 한글"; break;
        case VEventObjectProperty::FIELD_VEC3: text = "-1.25/3.0e5/0.3"; break;
        case VEventObjectProperty::FIELD_LAYER: text = GetEventLayerName(id % EVENT_LAYER_COUNT); break;
        default: continue;
      }
      ASSERT_TRUE(p->SetValue(info, text.c_str())) << p->m_sName << " " << text;
    }
    info.m_iGenerateID = id;
    info.m_ID = id;
    ++id;
  };
  for (int t = 0; t < eEventBoxType_Max; ++t) records.emplace_back(CreateEventObjectInfo("EventBox", t));
  for (int t = 0; t < 2; ++t) records.emplace_back(CreateEventObjectInfo("EventPoint", t));
  std::vector<const VEventObjectInfo*> list;
  for (auto& r : records) {
    fill(*r);
    list.push_back(r.get());
  }
  VEventBatchWriter writer;
  writer.AddRecords(list);
  const std::string text = writer.GetText();
  // Texts keep their "/"; vectors and colours use ",".
  EXPECT_NE(text.find("Effects\\A/B,C"), std::string::npos);
  EXPECT_NE(text.find("value=\"-1.25,300000.0,0.3\""), std::string::npos);
  EXPECT_NE(text.find("value=\"0,0,0,255\""), std::string::npos);
  EXPECT_NE(text.find("<m_iCheckBox_3 type=\"0\""), std::string::npos);
  EXPECT_NE(text.find("<m_eType valuetype=\"4\""), std::string::npos);
  EXPECT_NE(text.find("<Batchs eventtype=\"EventBox\" eventcount=\"21\">"), std::string::npos);
  EXPECT_NE(text.find("<Batchs eventtype=\"EventPoint\" eventcount=\"2\">"), std::string::npos);
  EXPECT_NE(text.find("<VMonsterSpawnBox boxtype=\"eEventBoxType_MonsterSpawn\">"), std::string::npos);
  EXPECT_NE(text.find("<VEscortPoint pointtype=\"eEventPointType_Escort\">"), std::string::npos);

  VEventInfoTable table;
  ASSERT_TRUE(Read(text, table));
  ASSERT_EQ(table.size(), records.size());
  for (const auto& r : records) {
    SCOPED_TRACE(r->GetInfoClassName());
    ASSERT_TRUE(table.count(r->m_iGenerateID));
    const VEventObjectInfo& back = *table.at(r->m_iGenerateID);
    EXPECT_STREQ(back.GetInfoClassName(), r->GetInfoClassName());
    // Planes are computed on reading for some kinds; compare them as the reader makes them.
    std::unique_ptr<VEventObjectInfo> expected(r->Clone());
    memcpy(expected->m_Planes, back.m_Planes, sizeof(back.m_Planes));
    EXPECT_EQ(Image(back), Image(*expected));
  }
}

TEST(EventBatchWriter, NumbersAreWrittenInTheCLocaleWhateverTheProcessLocale) {
  const char* old = setlocale(LC_ALL, nullptr);
  std::string saved = old ? old : "C";
  const char* german = setlocale(LC_ALL, "de_DE.UTF-8");
  if (!german) german = setlocale(LC_ALL, "fr_FR.UTF-8");
  VOpenMazeBoxInfo maze;
  maze.m_iGenerateID = 1;
  maze.m_fCloseWidth = 12.5f;
  maze.m_vSize.set(0.5f, 1.25f, 2);
  VEventBatchWriter writer;
  writer.AddRecords(std::vector<const VEventObjectInfo*>{&maze});
  const std::string text = writer.GetText();
  VEventInfoTable table;
  const bool ok = Read(text, table);
  setlocale(LC_ALL, saved.c_str());
  EXPECT_NE(text.find("value=\"12.5\""), std::string::npos);
  EXPECT_NE(text.find("value=\"0.5,1.25,2.0\""), std::string::npos);
  ASSERT_TRUE(ok);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(Image(*table.at(1)), Image(maze));
  if (!german) GTEST_SKIP() << "no comma-decimal locale installed; checked in the C locale only";
}
