// The chunk records that every event object writes of itself: sizes, the common
// part, every class field, texts cut inside their fields, and the placement as
// it stands when the record is written.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Base/VChunkFile.h"
#include "Base/VisVariableList_cl.h"
#include "Base/VisVariable_cl.h"
#include "EventObjects/VEscortPoint.h"
#include "EventObjects/VEventBox.h"
#include "EventObjects/VEventInfoFromObject.h"
#include "EventObjects/VEventPoint.h"
#include "EventObjects/VInterActionBox.h"
#include "EventObjects/VInterActionBoxInfo.h"
#include "EventObjects/VSectorBox.h"
#include "EventObjects/VSectorBoxInfo.h"
#include "EventObjects/VWayPoint.h"
#include "Vision/Vision.h"

namespace {
// What Save wrote.
std::vector<uint8_t> Record(VEventObject* o) {
  // EXPECT rather than ASSERT, because a gtest ASSERT only compiles in a function returning void.
  // An object whose Save writes nothing gives an empty vector, which
  // ClassesWithoutARecordWriteNothing relies on.
  VChunkFile file;
  EXPECT_TRUE(file.CreateInMemory());
  o->Save(file);
  return file.GetBuffer();
}

// Copies four bytes in the host's byte order, so the offset needs no alignment. There is no bounds
// check: the caller must know that at + 4 lies within the record.
int32_t Int(const std::vector<uint8_t>& b, size_t at) {
  int32_t v = 0;
  memcpy(&v, b.data() + at, 4);
  return v;
}
float Float(const std::vector<uint8_t>& b, size_t at) {
  float v = 0;
  memcpy(&v, b.data() + at, 4);
  return v;
}
hkvVec3 Vec(const std::vector<uint8_t>& b, size_t at) { return hkvVec3(Float(b, at), Float(b, at + 4), Float(b, at + 8)); }

// The box flag picks both the factory name, "EventBox" or "EventPoint", and the object type word,
// 1 or 2. The size counts the whole record, whose class fields start at byte 160, so a kind of 160
// bytes has no fields of its own.
struct Kind {
  const char* cls;
  bool box;
  int type;
  int bytes;
};
const Kind kKinds[] = {
    {"VStartEventBox", true, 0, 292},          {"VMonsterSpawnBox", true, 1, 768},     {"VCheckMonsterSpawnBox", true, 2, 212},
    {"VOpenMazeBox", true, 3, 172},            {"VCheckSceneDirectingBox", true, 4, 300}, {"VPortalBox", true, 5, 520},
    {"VCommonPositionBox", true, 6, 172},      {"VSectorBox", true, 7, 464},           {"VCheckSectorBox", true, 8, 296},
    {"VServerGateBox", true, 9, 172},          {"VMazeEscapeBox", true, 10, 168},      {"VLuaFunctionBox", true, 11, 296},
    {"VInterActionBox", true, 12, 292},        {"VQuestMoveCheckBox", true, 13, 164},  {"VCutSceneEventBox", true, 14, 289},
    {"VCheckEventSpawnBox", true, 15, 200},    {"VPortalExitBox", true, 16, 164},      {"VPersonalShopAreaBox", true, 17, 160},
    {"VSafeAreaBox", true, 18, 160},           {"VSectorStartBox", true, 19, 164},     {"VSocialItemExcludeBox", true, 20, 160},
    {"VWayPoint", false, 0, 456},              {"VEscortPoint", false, 1, 840},
};

class ChunkRecordTest : public ::testing::Test {
 protected:
  // Tests keep raw pointers to what Make returns. The entities belong to the game and are disposed
  // of here, so none is left for the next test.
  void TearDown() override { Vision::Game.DisposeAllEntities(); }
  static VEventObject* Make(const char* cls, const hkvVec3& pos = hkvVec3(0, 0, 0)) {
    return static_cast<VEventObject*>(Vision::Game.CreateEntity(cls, pos));
  }
};

// Every class: its size, the common part, its type, and every field of its record.
TEST_F(ChunkRecordTest, EveryClassWritesItsRecord) {
  int id = 1;
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.cls);
    VEventObject* o = Make(k.cls, hkvVec3(100.0f * id, 5, 7));
    o->m_ID = id;
    o->m_iGenerateID = 900000 + id;
    o->SetLayerBitmask(8);
    o->SetSize(hkvVec3(20, 40, 60));
    o->SetOrientation(hkvVec3(30, 0, 0));
    const VisVariableList_cl* list = VisVariableList_cl::GetListOfType(o->GetTypeId());
    // A class's variable list starts with those of its bases, so the count for VEventObject is the
    // index of the first variable that later classes add. Both loops below start there.
    const int common = VisVariableList_cl::GetListOfType(V_RUNTIME_CLASS(VEventObject))->GetCount();
    for (int i = common; i < list->GetCount(); ++i) {
      VisVariable_cl* var = list->GetAt(i);
      std::string text;
      switch (var->GetType()) {
        // The unsigned value is above 2147483647, so a detour through a signed int would show.
        // Signed values differ per field, for example id 2 and index 30 give 2030, so two swapped
        // fields cannot pass unnoticed.
        case VULPTYPE_INT: text = var->GetStorage() == VVARSTORE_UINT ? "4000000001" : std::to_string(id * 1000 + i); break;
        case VULPTYPE_FLOAT: text = "0.25"; break;
        case VULPTYPE_BOOL: text = "TRUE"; break;
        case VULPTYPE_ENUM: text = var->GetEnumName(1); break;
        case VULPTYPE_VSTRING: text = "Effects\\Text" + std::to_string(i); break;
        case VULPTYPE_VECTOR_FLOAT: text = "-1.25/3.0/0.5"; break;
        case VULPTYPE_COLOR: text = "1/2/3/4"; break;
        default: continue;
      }
      ASSERT_TRUE(VisVariableList_cl::SetObjectVariable(o, var->GetName(), text.c_str())) << var->GetName();
    }
    if (k.box) {
      EXPECT_EQ(static_cast<VEventBox*>(o)->GetType(), k.type);
    }
    const std::vector<uint8_t> bytes = Record(o);
    ASSERT_EQ((int)bytes.size(), k.bytes);
    EXPECT_EQ(Int(bytes, 0), 0);  // the in-memory class word is not written
    EXPECT_EQ(Int(bytes, 4), id);
    EXPECT_EQ(Int(bytes, 8), 0);  // unique identifier, planes and layer stay 0
    EXPECT_EQ(Int(bytes, 12), k.box ? 1 : 2);
    // Covers 25 words: the 24 plane floats at 56 to 148 and the layer word at 152. The layer stays
    // 0 even though the object's bitmask was set to 8 above, just as word 8 ignores m_iGenerateID.
    for (size_t at = 56; at < 156; at += 4) EXPECT_EQ(Int(bytes, at), 0) << at;
    EXPECT_EQ(Vec(bytes, 40), hkvVec3(20, 40, 60));
    EXPECT_FLOAT_EQ(Float(bytes, 52), 30.0f);
    EXPECT_EQ(Int(bytes, 156), k.type);
    // The fields: a fresh object of the class that takes the record shows the same properties.
    std::unique_ptr<VEventObjectInfo> info(CreateEventObjectInfo(k.box ? "EventBox" : "EventPoint", k.type));
    ASSERT_TRUE(info->ReadStored(bytes.data(), bytes.size()));
    // Created through the type and held by a smart pointer, not placed in the game as Make does.
    // It starts with default values, so a property can only match if the record carried it or it
    // was left at its default.
    VSmartPtr<VEventObject> copy = static_cast<VEventObject*>(o->GetTypeId()->CreateInstance());
    ASSERT_TRUE(copy->ApplyInfo(*info));
    for (int i = common; i < list->GetCount(); ++i) {
      const char* name = list->GetAt(i)->GetName();
      if (strcmp(name, "m_bShowSight") == 0) continue;  // not part of the record
      VString expected, actual;
      list->GetAt(i)->GetValue(o, expected);
      list->GetAt(i)->GetValue(copy, actual);
      EXPECT_STREQ(actual, expected) << name;
    }
    // Saving again without changes writes the same bytes.
    EXPECT_EQ(Record(o), bytes);
    ++id;
  }
}

// The numbers 5 and 0 belong to kinds that do have a record, the portal box and the way point. The
// plain base classes still write nothing, so the class decides and not the type number.
TEST_F(ChunkRecordTest, ClassesWithoutARecordWriteNothing) {
  VSmartPtr<VEventObject> object = new VEventObject();
  VSmartPtr<VEventBox> box = new VEventBox(5);
  VSmartPtr<VEventPoint> point = new VEventPoint(0);
  for (VEventObject* o : {object.GetPtr(), (VEventObject*)box.GetPtr(), (VEventObject*)point.GetPtr()})
    EXPECT_TRUE(Record(o).empty()) << o->GetTypeId()->GetName();
}

// Corners are centred on the position in x and y, while z is the bottom. The escort point at (10,
// 20, 30) with size 100 spans 10 - 50 = -40 to 60 in x and 30 to 130 in z. The way point keeps its
// size, so both corners equal its position.
TEST_F(ChunkRecordTest, CornersOfPointsAndMovedBoxes) {
  VEventObject* way = Make("VWayPoint", hkvVec3(10, 20, 30));
  VEventObject* escort = Make("VEscortPoint", hkvVec3(10, 20, 30));
  escort->SetSize(hkvVec3(100, 100, 100));
  std::vector<uint8_t> w = Record(way), e = Record(escort);
  EXPECT_EQ(Vec(w, 16), hkvVec3(10, 20, 30));
  EXPECT_EQ(Vec(w, 28), hkvVec3(10, 20, 30));
  EXPECT_EQ(Vec(e, 16), hkvVec3(-40, -30, 30));
  EXPECT_EQ(Vec(e, 28), hkvVec3(60, 70, 130));
  // A box moved after it was placed writes where it stands.
  VEventObject* box = Make("VStartEventBox", hkvVec3(0, 0, 0));
  box->SetSize(hkvVec3(10, 10, 10));
  box->SetPosition(hkvVec3(500, 0, 1));
  const std::vector<uint8_t> b = Record(box);
  EXPECT_EQ(Vec(b, 16), hkvVec3(495, -5, 1));
  EXPECT_EQ(Vec(b, 28), hkvVec3(505, 5, 11));
  // Writing the record must not shift the object itself.
  EXPECT_EQ(box->GetPos(), hkvVec3(500, 0, 1));
}

TEST_F(ChunkRecordTest, TextsAreCutInsideTheirFields) {
  VSectorBox* sector = static_cast<VSectorBox*>(Make("VSectorBox"));
  // A text of 200 bytes in a 128-byte field keeps 126, so the last two bytes are both zero.
  sector->m_szEnterLua = std::string(200, 'x').c_str();
  std::unique_ptr<VEventObjectInfo> info(CreateEventObjectInfo("EventBox", 7));
  std::vector<uint8_t> bytes = Record(sector);
  ASSERT_TRUE(info->ReadStored(bytes.data(), bytes.size()));
  const VSectorBoxInfo& r = static_cast<const VSectorBoxInfo&>(*info);
  EXPECT_EQ(std::string(r.m_szEnterLua), std::string(126, 'x'));
  EXPECT_EQ(r.m_szEnterLua[126], 0);
  EXPECT_EQ(r.m_szEnterLua[127], 0);

  // Never inside a UTF-8 character: a text of 125 ASCII bytes and a Korean
  // letter (3 bytes) keeps the 125 bytes only.
  struct Case {
    // For a 128-byte field, up to 127 bytes are kept whole. Anything longer is cut to 126 at most
    // and then back to the start of a character. 125 letters plus two Korean ones are 131 bytes,
    // and byte 126 falls inside the first Korean letter, so 125 remain. With 123 letters the first
    // Korean one ends exactly at 126 and stays.
    std::string text;
    std::string kept;
  } cases[] = {
      {std::string(127, 'a'), std::string(127, 'a')},                // fits with its zero
      {std::string(128, 'a'), std::string(126, 'a')},
      {std::string(125, 'a') + "한글", std::string(125, 'a')},
      {std::string(123, 'a') + "한글", std::string(123, 'a') + "한"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char field[128];
    // A nonzero fill proves that CopyText clears the whole rest of the field and does not just add
    // one terminator.
    memset(field, 0x55, sizeof(field));
    VEventInfoFromObject::CopyText(c.text.c_str(), field, (int)sizeof(field));
    EXPECT_EQ(std::string(field), c.kept) << c.text.size();
    for (size_t i = c.kept.size(); i < sizeof(field); ++i) EXPECT_EQ(field[i], 0) << i;
  }
  // The cut-scene path field of 129 bytes keeps 127 bytes of a longer text.
  char path[129];
  // The same rule of field size minus two: 129 - 2 = 127.
  VEventInfoFromObject::CopyText(std::string(300, 'p').c_str(), path, (int)sizeof(path));
  EXPECT_EQ(strlen(path), 127u);
}

// The key is set through its setter and the number directly in the member; both must reach the
// record, which is read back as box type 12.
TEST_F(ChunkRecordTest, InteractionBoxWritesItsObjectKey) {
  VInterActionBox* box = static_cast<VInterActionBox*>(Make("VInterActionBox"));
  box->SetObjectKey("Lever_01");
  box->m_iInteractionID = 42;
  std::unique_ptr<VEventObjectInfo> info(CreateEventObjectInfo("EventBox", 12));
  const std::vector<uint8_t> bytes = Record(box);
  ASSERT_TRUE(info->ReadStored(bytes.data(), bytes.size()));
  const VInterActionBoxInfo& r = static_cast<const VInterActionBoxInfo&>(*info);
  EXPECT_STREQ(r.m_sObjectKey, "Lever_01");
  EXPECT_EQ(r.m_iInteractionID, 42);
}
}  // namespace
