/*
 * Checks the event object records as they are read from XML elements and as they are stored in a
 * fixed binary image. A table of layouts drives the main test: it builds an XML object from the
 * table, reads it with ReadObject, writes the image and compares it byte by byte. Test values are
 * derived from each field's offset, so the same helpers supply both the XML text and the expected
 * bytes. The other tests cover the factory, type and layer names, level identifiers, defaults,
 * refused or unreadable input, text cutting, planes and cloning. Where log lines matter, the
 * capture is created before the reads.
 */
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "EventObjects/VEventObjectInfo.h"
#include "EventObjects/VMonsterSpawnInfo.h"
#include "EventObjects/VSectorBoxInfo.h"
#include "EventObjects/VStartEventBoxInfo.h"
#include "EventObjects/VWayPointInfo.h"
#include "EventObjects/VCutSceneEventBoxInfo.h"
#include "EventLogCapture.h"

namespace {

// One class field at its stored offset: kind i int, u uint, f float, b bool,
// e enum (the second item name, read as 1), t text.
struct FieldAt {
  // Byte position in the stored image. IntAt, UIntAt, FloatAt and TextAt also derive the test
  // value from it, so two such fields of one record never share a value.
  int offset;
  std::string element;
  char kind;
  // The item name put into the XML for kind e; left empty for the other kinds.
  std::string item;
};

// The first two members are the arguments for CreateEventObjectInfo. The size is that of the whole
// image, including the 160 bytes that come before the class fields.
struct RecordLayout {
  const char* eventType;
  int type;
  const char* className;
  int size;
  // If true, bytes 56 to 151 are compared with the planes the record holds in memory; if false,
  // they must be zero.
  bool computesPlanes;
  std::vector<FieldAt> fields;
};

// Builds numbered fields at equal distances. Series(464, 4, "m_iCheckScriptHP%d", 1, 5, 'i') gives
// m_iCheckScriptHP1 at 464 up to m_iCheckScriptHP5 at 480. The format must take exactly one int,
// and first is the number in the first name, which is 0 for some series.
std::vector<FieldAt> Series(int offset, int step, const char* format, int first, int count, char kind) {
  std::vector<FieldAt> out;
  for (int i = 0; i < count; ++i) {
    char name[64];
    snprintf(name, sizeof(name), format, first + i);
    out.push_back({offset + step * i, name, kind, ""});
  }
  return out;
}

// Appends the parts in order. Overlapping offsets are not detected here.
std::vector<FieldAt> Join(std::initializer_list<std::vector<FieldAt>> parts) {
  std::vector<FieldAt> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Ten slots of 12 bytes each: type, monster and chance. Slot 10 starts at 160 + 12 * 9 = 268 and
// ends at 280, where m_eCreationPositionType follows.
std::vector<FieldAt> MonsterSlots() {
  std::vector<FieldAt> out;
  for (int n = 1; n <= 10; ++n) {
    int o = 160 + 12 * (n - 1);
    out.push_back({o, "m_eType" + std::to_string(n), 'e', "NPC"});
    out.push_back({o + 4, "m_iMonsterID" + std::to_string(n), 'i', ""});
    out.push_back({o + 8, "m_iChance" + std::to_string(n), 'i', ""});
  }
  return out;
}

// Shared by the way point and the escort point, whose own fields begin at 456. No element fills
// bytes 184 to 311, so the layout test requires those 128 bytes to be zero.
std::vector<FieldAt> WayFields() {
  return {{160, "m_eType", 'e', "StartReturnWait"}, {164, "m_iBeforePoint", 'i', ""}, {168, "m_iNextPoint", 'i', ""},
          {172, "m_iNextPoint2", 'i', ""}, {176, "m_iNextPoint3", 'i', ""}, {180, "m_iNextPoint4", 'i', ""},
          {312, "m_szIdleAction", 't', ""}, {440, "m_uiIdleActionRatio", 'u', ""}, {444, "m_uiDelayTime", 'u', ""},
          {448, "m_RepeatCount", 'i', ""}, {452, "m_eBattleType", 'e', "Battle"}};
}

// Built once, on first use. Offsets must agree with the stored format: a text field takes 128
// bytes, so m_szEnterLua at 164 is followed by m_eClearType at 292. The exception is m_strPath
// with 129 bytes, which makes that image 160 + 129 = 289 bytes long, not a multiple of four.
const std::vector<RecordLayout>& Layouts() {
  static const std::vector<RecordLayout> layouts = {
      {"EventBox", 0, "VStartEventBoxInfo", 292, false, {{160, "m_eSpawnType", 'e', "Random"}, {164, "m_sParentZone", 't', ""}}},
      {"EventBox", 1, "VMonsterSpawnInfo", 768, false,
       Join({MonsterSlots(),
             {{280, "m_eCreationPositionType", 'e', "Random"}, {284, "m_eMoveType", 'e', "Free"},
              {288, "m_eCreationCondition", 'e', "Immediate"}, {292, "m_fWaitCreationDelayTime", 'f', ""},
              {296, "m_fWaitCreationSequenceTime", 'f', ""}, {300, "m_iWaitCreationMaxWave", 'i', ""},
              {304, "m_iMaxEntityCount", 'i', ""}, {308, "m_iWaypoint", 'i', ""}, {312, "m_iAggroGroupID", 'i', ""},
              {316, "m_iAggroDistance", 'i', ""}, {320, "m_iAggroMaxCount", 'i', ""}, {324, "m_szObjectKey", 't', ""},
              {452, "m_iSectorID", 'i', ""}, {456, "m_fLookRatio", 'f', ""}, {460, "m_eScriptType", 'e', "Spawn"}},
             Series(464, 4, "m_iCheckScriptHP%d", 1, 5, 'i'),
             {{484, "m_eWaitCreationSequenceType", 'e', "OnebyOne"}, {488, "m_ChangeSpawnAction", 't', ""},
              {616, "m_ProtectionTarget", 'i', ""}, {620, "m_RespawnTime", 'f', ""}, {624, "m_iStep", 'i', ""},
              {628, "m_eRespawnType", 'e', "Quest"}, {632, "m_iRespawnCondition", 'i', ""},
              {636, "m_CreationEffectFile", 't', ""}, {764, "m_iGroupID", 'i', ""}}})},
      {"EventBox", 2, "VCheckMonsterSpawnInfo", 212, false,
       Join({{{160, "m_eType", 'e', "NPC"}, {164, "m_iLoopCount", 'i', ""}, {168, "m_iEntityID", 'i', ""}},
             Series(172, 4, "m_iCheckBox_%d", 0, 10, 'i')})},
      {"EventBox", 3, "VOpenMazeBoxInfo", 172, false,
       {{160, "m_iGUI", 'i', ""}, {164, "m_fCloseWidth", 'f', ""}, {168, "m_fCloseLength", 'f', ""}}},
      {"EventBox", 4, "VCheckSceneDirectingInfo", 300, false,
       {{160, "m_eType", 'e', "NPC"}, {164, "m_iLoopCount", 'i', ""}, {168, "m_iCheckID", 'i', ""}, {172, "m_szLua", 't', ""}}},
      {"EventBox", 5, "VPortalBoxInfo", 520, false,
       Join({{{160, "m_bShowGUI", 'b', ""}, {164, "m_iGUI", 'i', ""}, {168, "m_eJumpType", 'e', "Maze"},
              {172, "m_iJumpMap", 'i', ""}, {176, "m_iJump", 'i', ""}, {180, "m_eEffectType", 'e', "Disable"},
              {184, "m_szDisableEffect", 't', ""}, {312, "m_szEnableEffect", 't', ""}, {440, "m_iUIString", 'i', ""},
              {444, "m_iNextSectorID", 'i', ""}, {448, "m_bCallScript", 'b', ""}, {452, "m_uiOpenEpisode", 'u', ""},
              {456, "m_uiCompleteEpisode", 'u', ""}, {460, "m_fStringOffsetX", 'f', ""},
              {464, "m_fStringOffsetY", 'f', ""}, {468, "m_fStringOffsetZ", 'f', ""}},
             Series(472, 4, "m_iClearSectorID%d", 1, 5, 'i'), Series(492, 4, "m_fClearSectorChance%d", 1, 5, 'f'),
             {{512, "m_iMaxUserCount", 'i', ""}, {516, "m_iMaxTimeCount", 'i', ""}}})},
      {"EventBox", 6, "VCommonPositionBoxInfo", 172, true,
       {{160, "m_eEntityType", 'e', "NPC"}, {164, "m_iEntityID", 'i', ""}, {168, "m_iGroup", 'i', ""}}},
      {"EventBox", 7, "VSectorBoxInfo", 464, true,
       Join({{{160, "m_eType", 'e', "Boss"}, {164, "m_szEnterLua", 't', ""}, {292, "m_eClearType", 'e', "Always"},
              {296, "m_iClearKillRatio", 'i', ""}, {300, "m_szClearLua", 't', ""}, {428, "m_iSectorTitle", 'i', ""},
              {432, "m_iSectorExitType", 'e', "Gate"}, {436, "m_iSectorExitID", 'i', ""},
              {440, "m_iRelativeSectorID", 'i', ""}},
             Series(444, 4, "m_iConditionKillRatio_%dStep", 1, 5, 'i')})},
      {"EventBox", 8, "VCheckSectorBoxInfo", 296, false,
       {{160, "m_iCheckSector", 'i', ""}, {164, "m_szLua", 't', ""}, {292, "m_iCheckGate", 'i', ""}}},
      {"EventBox", 9, "VServerGateBoxInfo", 172, false,
       {{160, "m_eType", 'e', "Close"}, {164, "m_iSectorID", 'i', ""}, {168, "m_iNextSectorID", 'i', ""}}},
      {"EventBox", 10, "VMazeEscapeBoxInfo", 168, false, {{160, "m_iField", 'i', ""}, {164, "m_iEventObject", 'i', ""}}},
      {"EventBox", 11, "VLuaFunctionBoxInfo", 296, false,
       {{160, "m_eType", 'e', "Party"}, {164, "m_szFunction", 't', ""}, {292, "m_iCheckID", 'i', ""}}},
      {"EventBox", 12, "VInterActionBoxInfo", 292, false, {{160, "m_iInteractionID", 'i', ""}, {164, "m_sObjectKey", 't', ""}}},
      {"EventBox", 13, "VQuestMoveCheckBoxInfo", 164, false, {{160, "m_uiEpisodeCondition", 'u', ""}}},
      {"EventBox", 14, "VCutSceneEventBoxInfo", 289, false, {{160, "m_strPath", 't', ""}}},
      {"EventBox", 15, "VCheckEventSpawnBoxInfo", 200, false,
       Join({{{160, "m_eEvent_Type", 'e', "Hidden"}, {164, "m_fEvent_Rate", 'f', ""}, {168, "m_fEvent_Delay_Time", 'f', ""},
              {172, "m_iEvent_Operation_ID", 'i', ""}, {176, "m_fEvent_Time", 'f', ""}},
             Series(180, 4, "m_iSpawn_Box_ID_%d", 0, 5, 'i')})},
      {"EventBox", 16, "VPortalExitBoxInfo", 164, false, {{160, "m_iParentPortalBoxID", 'i', ""}}},
      {"EventBox", 17, "VPersonalShopAreaBoxInfo", 160, false, {}},
      {"EventBox", 18, "VSafeAreaBoxInfo", 160, true, {}},
      {"EventBox", 19, "VSectorStartBoxInfo", 164, false, {{160, "m_nSectorID", 'i', ""}}},
      {"EventBox", 20, "VSocialItemExcludeBoxInfo", 160, false, {}},
      {"EventPoint", 0, "VWayPointInfo", 456, false, WayFields()},
      {"EventPoint", 1, "VEscortPointInfo", 840, false,
       Join({WayFields(),
             {{456, "m_szFunction", 't', ""}, {584, "m_sEnableEffectPath", 't', ""}, {712, "m_sDisableEffectPath", 't', ""}}})},
      {"EventPoint", 2, "VEventPointInfo", 160, false, {}},
  };
  return layouts;
}

// Offset 160 gives 1123.
int32_t IntAt(const FieldAt& f) { return f.offset * 7 + 3; }
// Above 2147483647 for every offset, so reading the text as a signed number would fail.
uint32_t UIntAt(const FieldAt& f) { return 3000000000u + (uint32_t)f.offset; }
// A quarter is exact in binary and prints exactly with two decimals, so the value survives the
// trip through text bit for bit.
float FloatAt(const FieldAt& f) { return (float)f.offset + 0.25f; }
// Holds both kinds of slash, which must arrive unchanged; offset 164 gives t/164\x.
std::string TextAt(const FieldAt& f) { return "t/" + std::to_string(f.offset) + "\\x"; }

// Gives the value as it stands in the XML. It must stay in step with the expectations in the
// layout test, where a bool and an enum item are both stored as 1.
std::string ValueText(const FieldAt& f) {
  switch (f.kind) {
    case 'i': return std::to_string(IntAt(f));
    case 'u': return std::to_string(UIntAt(f));
    case 'f': { char b[32]; snprintf(b, sizeof(b), "%.2f", FloatAt(f)); return b; }
    case 'b': return "TRUE";
    case 'e': return f.item;
    default: return TextAt(f);
  }
}

// Put together from single bytes, so the stored order is checked as little-endian whatever the
// host uses. The caller must make sure that offset + 3 is inside the image.
uint32_t Word(const std::vector<uint8_t>& bytes, int offset) {
  return (uint32_t)bytes[offset] | ((uint32_t)bytes[offset + 1] << 8) | ((uint32_t)bytes[offset + 2] << 16) |
         ((uint32_t)bytes[offset + 3] << 24);
}

// Floats are compared by their bits, so even a zero with the wrong sign would be noticed.
uint32_t FloatBits(float f) {
  uint32_t w;
  memcpy(&w, &f, 4);
  return w;
}

// Returns null if the kind does not exist, if there is no root element, or if ReadXML refuses the
// record. The tests for refused input rely on the last case. Malformed XML also fails the running
// test, since none of them means to pass any.
std::unique_ptr<VEventObjectInfo> ReadObject(const char* eventType, int type, const std::string& xml) {
  TiXmlDocument doc;
  doc.Parse(xml.c_str());
  EXPECT_FALSE(doc.Error()) << xml;
  std::unique_ptr<VEventObjectInfo> info(CreateEventObjectInfo(eventType, type));
  if (!info || !doc.RootElement()) return nullptr;
  if (!info->ReadXML(doc.RootElement())) return nullptr;
  return info;
}

// The value is inserted without escaping, so it must not contain quotes, ampersands or angle
// brackets.
std::string Field(const char* name, const std::string& value) {
  return std::string("<") + name + " type=\"0\" value=\"" + value + "\"/>";
}

}  // namespace

// Every record kind: each field read from its element lands at its stored
// offset, little-endian; everything else in the image is zero.
TEST(EventObjectInfo, StoredLayoutOfEveryRecordKindByteByByte) {
  for (const RecordLayout& layout : Layouts()) {
    SCOPED_TRACE(layout.className);
    std::string xml = "<Object>";
    xml += Field("m_ID", "16909060");  // 0x01020304
    xml += Field("m_iGenerateID", "-2");
    // The size agrees with the corners: 4 - (-1.5) = 5.5, 5 - 2.5 = 2.5 and 6 - 3 = 3.
    xml += Field("m_vPosTopLeft", "-1.5,2.5,3");
    xml += Field("m_vPosBottomRight", "4,5,6");
    xml += Field("m_vSize", "5.5,2.5,3");
    xml += Field("m_fRotation", "90");
    xml += Field("iLayerBitmask", "Stage02");
    for (const FieldAt& f : layout.fields) xml += Field(f.element.c_str(), ValueText(f));
    xml += "</Object>";
    auto info = ReadObject(layout.eventType, layout.type, xml);
    ASSERT_TRUE(info);
    EXPECT_STREQ(info->GetInfoClassName(), layout.className);
    ASSERT_EQ(info->GetStoredSize(), layout.size);

    std::vector<uint8_t> bytes;
    info->WriteStored(bytes);
    ASSERT_EQ((int)bytes.size(), layout.size);
    // Marks each byte that some expectation has accounted for. Whatever is unmarked at the end
    // must be zero, which catches stray values, uncleared text tails and fields written at a wrong
    // offset.
    std::vector<bool> covered(bytes.size(), false);
    auto expectWord = [&](int offset, uint32_t value, const char* what) {
      EXPECT_EQ(Word(bytes, offset), value) << what << " at " << offset;
      for (int i = 0; i < 4; ++i) covered[offset + i] = true;
    };
    expectWord(0, 0, "class word");
    EXPECT_EQ(bytes[4], 0x04);  // little-endian
    EXPECT_EQ(bytes[7], 0x01);
    expectWord(4, 16909060u, "m_ID");
    expectWord(8, (uint32_t)-2, "m_iGenerateID");
    // The object type word: 1 for a box, 2 for a point.
    expectWord(12, strcmp(layout.eventType, "EventBox") == 0 ? 1u : 2u, "m_eObjectType");
    const float base[10] = {-1.5f, 2.5f, 3, 4, 5, 6, 5.5f, 2.5f, 3, 90};
    for (int i = 0; i < 10; ++i) expectWord(16 + 4 * i, FloatBits(base[i]), "corner/size/rotation");
    // The expected values come from the record itself, so this only proves where the planes are
    // stored. Their geometry is checked in
    // PlanesAreComputedOnlyForSectorCommonPositionAndSafeArea. For other kinds the bytes stay
    // unmarked and so must be zero.
    if (layout.computesPlanes) {
      for (int i = 0; i < 24; ++i) {
        float plane;
        // Walks six planes of four floats as x, y, z, w. For i = 7 this is w of plane 1, expected
        // at 56 + 28 = 84.
        memcpy(&plane, &info->m_Planes[i / 4].x + (i % 4), 4);
        expectWord(56 + 4 * i, FloatBits(plane), "plane");
      }
    }
    // Stage02 has layer index 5, and 1 shifted left by 5 is 32.
    expectWord(152, 32u, "iLayerBitmask");
    expectWord(156, (uint32_t)layout.type, "type");
    for (const FieldAt& f : layout.fields) {
      SCOPED_TRACE(f.element);
      switch (f.kind) {
        case 'i': expectWord(f.offset, (uint32_t)IntAt(f), "int"); break;
        case 'u': expectWord(f.offset, UIntAt(f), "uint"); break;
        case 'f': expectWord(f.offset, FloatBits(FloatAt(f)), "float"); break;
        case 'b': expectWord(f.offset, 1u, "bool"); break;
        case 'e': expectWord(f.offset, 1u, "enum"); break;
        case 't': {
          std::string text = TextAt(f);
          EXPECT_EQ(std::string((const char*)&bytes[f.offset], text.size()), text);
          break;
        }
      }
    }
    // A text covers its own bytes; the rest of its field must be zero like every byte not checked above.
    for (const FieldAt& f : layout.fields) {
      if (f.kind != 't') continue;
      for (size_t i = 0; i < TextAt(f).size(); ++i) covered[f.offset + i] = true;
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (!covered[i]) {
        EXPECT_EQ(bytes[i], 0) << "byte " << i << " should be zero";
      }
    }

    // The image reads back into an equal record.
    std::unique_ptr<VEventObjectInfo> copy(CreateEventObjectInfo(layout.eventType, layout.type));
    ASSERT_TRUE(copy->ReadStored(bytes.data(), bytes.size()));
    std::vector<uint8_t> again;
    copy->WriteStored(again);
    EXPECT_EQ(again, bytes);
    // An image that is a single byte short is refused.
    EXPECT_FALSE(copy->ReadStored(bytes.data(), bytes.size() - 1));
  }
}

TEST(EventObjectInfo, CreateEventObjectInfoByNameAndType) {
  for (int t = 0; t < eEventBoxType_Max; ++t) {
    std::unique_ptr<VEventObjectInfo> info(CreateEventObjectInfo("EventBox", t));
    ASSERT_TRUE(info) << t;
    EXPECT_EQ(info->m_eObjectType, eEventObjectType_Box);
    EXPECT_EQ(info->GetTypeNumber(), t);
    EXPECT_EQ(info->iLayerBitmask, 0);
  }
  // The bound is inclusive: the number eEventPointType_Count itself still makes a record, while 3
  // below gives null.
  for (int t = 0; t <= eEventPointType_Count; ++t) {
    std::unique_ptr<VEventObjectInfo> info(CreateEventObjectInfo("EventPoint", t));
    ASSERT_TRUE(info) << t;
    EXPECT_EQ(info->m_eObjectType, eEventObjectType_Point);
    EXPECT_EQ(info->GetTypeNumber(), t);
  }
  EXPECT_EQ(CreateEventObjectInfo("EventBox", eEventBoxType_Max), nullptr);
  EXPECT_EQ(CreateEventObjectInfo("EventBox", -1), nullptr);
  EXPECT_EQ(CreateEventObjectInfo("EventPoint", 3), nullptr);
  EXPECT_EQ(CreateEventObjectInfo("EventDoor", 0), nullptr);
  EXPECT_EQ(CreateEventObjectInfo(nullptr, 0), nullptr);
}

TEST(EventObjectInfo, TypeNames) {
  EXPECT_STREQ(GetEventBoxTypeName(0), "StartBox");
  EXPECT_STREQ(GetEventBoxTypeName(1), "Monster/NPCSpawn");
  EXPECT_STREQ(GetEventBoxTypeName(12), "InteractionObject");
  EXPECT_STREQ(GetEventBoxTypeName(13), "CheckQuestMove");
  EXPECT_STREQ(GetEventBoxTypeName(16), "PortalExit");
  // Types 17 to 20 do have records but no display name, so a caller must expect null for valid
  // types as well as for numbers out of range.
  for (int t : {17, 18, 19, 20, 21, -1}) EXPECT_EQ(GetEventBoxTypeName(t), nullptr) << t;
  EXPECT_STREQ(GetEventPointTypeName(0), "WayPoint");
  EXPECT_EQ(GetEventPointTypeName(1), nullptr);
  EXPECT_EQ(GetEventPointTypeName(2), nullptr);
  EXPECT_STREQ(GetEventBoxTypeShortName(12), "InteractionObjectBox");
  // The short names have an entry for the end value 21 too; null starts at 22.
  EXPECT_STREQ(GetEventBoxTypeShortName(21), "Max");
  EXPECT_EQ(GetEventBoxTypeShortName(22), nullptr);
}

TEST(EventObjectInfo, LayerNamesAndBits) {
  // The bit is 1 shifted left by the index, so index 28 gives 268435456. Racon, Clash and Warfare
  // are second names for the indexes 1, 2 and 3. Letter case does not matter, but the whole name
  // must match: "Commons" is unknown. An unknown name gives index -1 and bit 0.
  struct { const char* name; int index; int32_t bit; } cases[] = {
      {"Common", 0, 1},        {"Normal", 1, 2},         {"VeryHard", 2, 4},  {"Expert", 3, 8},
      {"Stage01", 4, 16},      {"Stage02", 5, 32},       {"Stage03", 6, 64},  {"Stage25", 28, 268435456},
      {"Racon", 1, 2},         {"Clash", 2, 4},          {"Warfare", 3, 8},   {"stage25", 28, 268435456},
      {"Stage26", -1, 0},      {"", -1, 0},              {"Commons", -1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindEventLayerIndex(c.name), c.index) << c.name;
    EXPECT_EQ(GetEventLayerBit(c.name), c.bit) << c.name;
  }
  EXPECT_EQ(FindEventLayerIndex(nullptr), -1);
  ASSERT_EQ(EVENT_LAYER_COUNT, 29);
  // Each index must lead to a name that leads back to the same index.
  for (int i = 0; i < EVENT_LAYER_COUNT; ++i) {
    ASSERT_TRUE(GetEventLayerName(i));
    EXPECT_EQ(FindEventLayerIndex(GetEventLayerName(i)), i);
  }
  EXPECT_EQ(GetEventLayerName(29), nullptr);
  // The list holds one name per index, 29 in all, in index order and without the second names.
  EXPECT_STREQ(GetEventLayerItems(),
               "Common,Normal,VeryHard,Expert,Stage01,Stage02,Stage03,Stage04,Stage05,Stage06,Stage07,Stage08,Stage09,"
               "Stage10,Stage11,Stage12,Stage13,Stage14,Stage15,Stage16,Stage17,Stage18,Stage19,Stage20,Stage21,Stage22,"
               "Stage23,Stage24,Stage25");
}

// The result is (first + 1) * 100000 + second, so (2, 15) gives 300015. The first argument must
// lie in 0 to 27.
TEST(EventObjectInfo, LevelIdentifiersNeverOverflow) {
  int32_t id = 0;
  EXPECT_TRUE(ComputeEventLevelID(0, 7, id));
  EXPECT_EQ(id, 100007);
  EXPECT_TRUE(ComputeEventLevelID(2, 15, id));
  EXPECT_EQ(id, 300015);
  EXPECT_TRUE(ComputeEventLevelID(27, 0, id));
  EXPECT_EQ(id, 2800000);
  // With 2800000 from the first argument, 2144683647 is the largest second one that still fits an
  // int32. One more must be refused instead of wrapping around.
  EXPECT_FALSE(ComputeEventLevelID(27, 2147483647 - 2800000 + 1, id));
  EXPECT_TRUE(ComputeEventLevelID(27, 2147483647 - 2800000, id));
  EXPECT_EQ(id, 2147483647);
  // The lowest int32 is accepted, since adding 100000 moves it away from the limit. It is written
  // as a subtraction because 2147483648 does not fit an int.
  EXPECT_TRUE(ComputeEventLevelID(0, -2147483647 - 1, id));
  EXPECT_FALSE(ComputeEventLevelID(-1, 0, id));
  EXPECT_FALSE(ComputeEventLevelID(28, 0, id));
}

// Only a missing m_iStep element reads as 1. If the element is there, its value counts, so an
// explicit 0 stays 0, and so does an element with no value attribute. Other missing fields read as
// 0.
TEST(EventObjectInfo, MissingElementsReadZeroAndStepReadsOne) {
  auto noStep = ReadObject("EventBox", 1, "<O>" + Field("m_ID", "3") + "</O>");
  ASSERT_TRUE(noStep);
  auto* spawn = static_cast<VMonsterSpawnInfo*>(noStep.get());
  EXPECT_EQ(spawn->m_iStep, 1);
  EXPECT_EQ(spawn->m_ID, 3);
  EXPECT_EQ(spawn->iLayerBitmask, 0);
  EXPECT_EQ(spawn->m_iChance[0], 0);
  auto zeroStep = ReadObject("EventBox", 1, "<O>" + Field("m_iStep", "0") + "</O>");
  EXPECT_EQ(static_cast<VMonsterSpawnInfo*>(zeroStep.get())->m_iStep, 0);
  // An element without a value attribute also leaves zero.
  auto noValue = ReadObject("EventBox", 1, "<O><m_iStep type=\"0\"/><m_ID/></O>");
  EXPECT_EQ(static_cast<VMonsterSpawnInfo*>(noValue.get())->m_iStep, 0);
}

// An unknown item or layer name does not refuse the record; the field just becomes 0. The second
// names of layers also match in any letter case: warfare gives bit 8.
TEST(EventObjectInfo, UnknownNamesReadZeroAndLetterCaseIsIgnored) {
  auto info = ReadObject("EventBox", 0,
                         "<O>" + Field("m_eSpawnType", "Sideways") + Field("iLayerBitmask", "Stage99") + "</O>");
  ASSERT_TRUE(info);
  EXPECT_EQ(static_cast<VStartEventBoxInfo*>(info.get())->m_eSpawnType, 0);
  EXPECT_EQ(info->iLayerBitmask, 0);
  auto lower = ReadObject("EventBox", 0, "<O>" + Field("m_eSpawnType", "random") + Field("iLayerBitmask", "warfare") + "</O>");
  EXPECT_EQ(static_cast<VStartEventBoxInfo*>(lower.get())->m_eSpawnType, 1);
  EXPECT_EQ(lower->iLayerBitmask, 8);
}

TEST(EventObjectInfo, DuplicateFieldElementsTakeTheFirst) {
  auto info = ReadObject("EventBox", 0, "<O>" + Field("m_ID", "4") + Field("m_ID", "5") + "</O>");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->m_ID, 4);
}

TEST(EventObjectInfo, NonFiniteNumbersRefuseTheRecord) {
  EventLogCapture log;
  for (const char* field : {"m_vPosTopLeft", "m_vPosBottomRight", "m_vSize"}) {
    // Besides the spelled-out forms, 1e39 is a finite number but above the float maximum of about
    // 3.4e38, so it must be refused as well. 1.#INF is how older Microsoft runtimes print
    // infinity. The bad component moves between x, y and z so that each is checked.
    for (const char* value : {"nan,0,0", "0,inf,0", "0,0,-INF", "1e39,0,0", "0,0,1.#INF"}) {
      SCOPED_TRACE(std::string(field) + "=" + value);
      // Type 18 is the safe area, one of the kinds that compute planes.
      auto info = ReadObject("EventBox", 18, "<O>" + Field(field, value) + "</O>");
      EXPECT_FALSE(info);
    }
  }
  EXPECT_FALSE(ReadObject("EventBox", 0, "<O>" + Field("m_fRotation", "NaN") + "</O>"));
  EXPECT_FALSE(ReadObject("EventBox", 3, "<O>" + Field("m_fCloseWidth", "-inf") + "</O>"));
  EXPECT_FALSE(log.Lines().empty());
  EXPECT_NE(log.Lines().back().find("not a finite number"), std::string::npos);
  // Tiny numbers are just small, not refused.
  auto tiny = ReadObject("EventBox", 0, "<O>" + Field("m_fRotation", "1e-50") + "</O>");
  ASSERT_TRUE(tiny);
  EXPECT_EQ(tiny->m_fRotation, 0.0f);
}

// Four values but three log lines. Trailing letters, a number beyond int32 and a vector with two
// of its three components each read as zero with a line. Spaces around a number are accepted, so
// the rotation reads 45 without one. Unlike a number that is not finite, none of these refuses the
// record.
TEST(EventObjectInfo, UnreadableNumbersReadZeroWithALogLine) {
  EventLogCapture log;
  auto info = ReadObject("EventBox", 0,
                         "<O>" + Field("m_ID", "12abc") + Field("m_iGenerateID", "99999999999") +
                             Field("m_vSize", "1,2") + Field("m_fRotation", " 45 ") + "</O>");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->m_ID, 0);
  EXPECT_EQ(info->m_iGenerateID, 0);
  EXPECT_EQ(info->m_vSize, hkvVec3(0, 0, 0));
  EXPECT_EQ(info->m_fRotation, 45.0f);
  EXPECT_EQ(log.Lines().size(), 3u);
}

// Reading from XML keeps up to 127 bytes and one zero in a 128-byte field. This differs from
// VEventInfoFromObject::CopyText, which cuts a long text to 126 bytes in a field of that size.
TEST(EventObjectInfo, LongTextsAreCutTo127BytesWithAWarning) {
  EventLogCapture log;
  std::string longText(300, 'a');
  auto info = ReadObject("EventBox", 0, "<O>" + Field("m_sParentZone", longText) + "</O>");
  ASSERT_TRUE(info);
  const char* zone = static_cast<VStartEventBoxInfo*>(info.get())->m_sParentZone;
  EXPECT_EQ(strlen(zone), 127u);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("m_sParentZone"), std::string::npos);
  // A cut never splits a UTF-8 character: 126 ASCII bytes then a 3-byte character.
  std::string utf8 = std::string(126, 'b') + "\xEA\xB2\xBD" + "tail";
  auto korean = ReadObject("EventBox", 14, "<O>" + Field("m_strPath", utf8) + "</O>");
  const char* path = static_cast<VCutSceneEventBoxInfo*>(korean.get())->m_strPath;
  EXPECT_EQ(strlen(path), 126u);
  // The cut-scene path field is 129 bytes but still holds at most 127 bytes of text.
  auto cut = ReadObject("EventBox", 14, "<O>" + Field("m_strPath", std::string(200, 'c')) + "</O>");
  const auto* cutInfo = static_cast<VCutSceneEventBoxInfo*>(cut.get());
  EXPECT_EQ(strlen(cutInfo->m_strPath), 127u);
  EXPECT_EQ(cutInfo->m_strPath[127], 0);
  EXPECT_EQ(cutInfo->m_strPath[128], 0);
}

TEST(EventObjectInfo, PlanesAreComputedOnlyForSectorCommonPositionAndSafeArea) {
  const std::string xml = "<O>" + Field("m_vPosTopLeft", "-100,-50,0") + Field("m_vPosBottomRight", "100,50,50") +
                          Field("m_vSize", "200,100,50") + Field("m_fRotation", "90") + "</O>";
  for (int type = 0; type < eEventBoxType_Max; ++type) {
    auto info = ReadObject("EventBox", type, xml);
    ASSERT_TRUE(info);
    bool computed = type == eEventBoxType_Sector || type == eEventBoxType_CommonPosition || type == eEventBoxType_SafeArea;
    // The z of plane 4 serves as the sign: it is 1 for the top face once planes are computed and
    // stays 0 otherwise.
    EXPECT_EQ(info->m_Planes[4].z != 0.0f, computed) << type;
  }
  // The box is 200 by 100 by 50, centred on the origin in x and y and standing on z = 0.
  auto sector = ReadObject("EventBox", eEventBoxType_Sector, xml);
  const hkvVec4* p = sector->m_Planes;
  // Top faces up at height 50, bottom faces down through z = 0.
  EXPECT_TRUE(p[4] == hkvVec4(0, 0, 1, -50));
  EXPECT_TRUE(p[5] == hkvVec4(0, 0, -1, 0));
  // The normals point outwards, so a point is inside when all six plane values are negative; a
  // point exactly on a face counts as outside. For z = 25 the top gives 25 - 50 = -25 and the
  // bottom gives -25.
  auto inside = [&](const hkvVec3& q) {
    for (int i = 0; i < 6; ++i)
      if (p[i].x * q.x + p[i].y * q.y + p[i].z * q.z + p[i].w >= 0) return false;
    return true;
  };
  // Turned by 90 degrees: 100 units along x, 200 along y.
  EXPECT_TRUE(inside({0, 99, 25}));
  // After the turn the half extents are 50 along x and 100 along y, so 49 and 99 are inside while
  // 51 and 101 are outside.
  EXPECT_TRUE(inside({49, 0, 25}));
  EXPECT_FALSE(inside({51, 0, 25}));
  EXPECT_FALSE(inside({0, 101, 25}));
  EXPECT_FALSE(inside({0, 0, 51}));
  EXPECT_FALSE(inside({0, 0, -1}));
}

TEST(EventObjectInfo, CloneCopiesEveryByteIncludingTheReservedBlock) {
  VWayPointInfo way;
  way.m_ID = 9;
  way.iLayerBitmask = 4;
  // A pattern instead of one repeated value, so shifted or partly copied bytes show up. The cast
  // wraps it past 255: i = 85 gives 256, stored as 0.
  for (int i = 0; i < 128; ++i) way.m_Reserved[i] = (uint8_t)(i * 3 + 1);
  strcpy(way.m_szIdleAction, "idle");
  // Reading a way point computes no planes, but a clone must carry over whatever the record holds.
  way.m_Planes[2].set(1, 2, 3, 4);
  std::unique_ptr<VEventObjectInfo> clone(way.Clone());
  std::vector<uint8_t> a, b;
  way.WriteStored(a);
  clone->WriteStored(b);
  EXPECT_EQ(a, b);
  EXPECT_STREQ(clone->GetInfoClassName(), "VWayPointInfo");
  // The block is also compared in memory, so the check does not depend on the stored image
  // containing it.
  EXPECT_EQ(std::memcmp(static_cast<VWayPointInfo*>(clone.get())->m_Reserved, way.m_Reserved, 128), 0);
}

// A refused read must leave the record as it was, so m_ID stays 5 for each short length. 159 is
// one byte less than the part before the class fields, and the last length lacks only the final
// byte.
TEST(EventObjectInfo, StoredImageOfATruncatedBufferIsRefused) {
  VSectorBoxInfo sector;
  sector.m_ID = 77;
  std::vector<uint8_t> bytes;
  sector.WriteStored(bytes);
  VSectorBoxInfo other;
  other.m_ID = 5;
  for (size_t n : {size_t(0), size_t(4), size_t(159), bytes.size() - 1}) {
    EXPECT_FALSE(other.ReadStored(bytes.data(), n)) << n;
    EXPECT_EQ(other.m_ID, 5);
  }
  // An image that claims another type keeps the reading record's own type.
  bytes[156] = 3;
  ASSERT_TRUE(other.ReadStored(bytes.data(), bytes.size()));
  EXPECT_EQ(other.m_eBoxType, eEventBoxType_Sector);
  EXPECT_EQ(other.m_ID, 77);
}
