#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Base/VArchive.h"
#include "Base/VTypedObject.h"
#include "Base/VVarTableRegistrar.h"
#include "EventObjects/VEscortPoint.h"
#include "EventObjects/VEventBox.h"
#include "EventObjects/VMonsterSpawnBox.h"
#include "EventObjects/VOpenMazeBox.h"
#include "EventObjects/VStartEventBox.h"
#include "EventObjects/VWayPoint.h"
#include "Vision/VisBaseEntity_cl.h"

namespace {
// The event object classes in the order they register at library load.
const char* const kBoxFamily[] = {
    "VEventObject",          "VEventBox",         "VStartEventBox",     "VMonsterSpawnBox",      "VCheckMonsterSpawnBox",
    "VOpenMazeBox",          "VCheckSceneDirectingBox", "VPortalBox",   "VPortalExitBox",        "VCommonPositionBox",
    "VSectorBox",            "VCheckSectorBox",   "VServerGateBox",     "VMazeEscapeBox",        "VLuaFunctionBox",
    "VInterActionBox",       "VQuestMoveCheckBox", "VCutSceneEventBox", "VCheckEventSpawnBox",   "VPersonalShopAreaBox",
    "VSafeAreaBox",          "VSectorStartBox",   "VSocialItemExcludeBox"};
const char* const kPointFamily[] = {"VEventPoint", "VWayPoint", "VEscortPoint"};

bool IsEventClass(const VType* t) {
  for (const char* n : kBoxFamily)
    if (std::string(t->GetName()) == n) return true;
  for (const char* n : kPointFamily)
    if (std::string(t->GetName()) == n) return true;
  return false;
}

std::vector<std::string> EventClassesIn(const std::vector<VType*>& types) {
  std::vector<std::string> names;
  for (const VType* t : types)
    if (IsEventClass(t)) names.push_back(t->GetName());
  return names;
}
}  // namespace

// Type records and property lists come up at library load in one fixed order.
TEST(EventObjectClasses, RegisteredAtLoadInOrder) {
  std::vector<std::string> expected(std::begin(kBoxFamily), std::end(kBoxFamily));
  expected.insert(expected.end(), std::begin(kPointFamily), std::end(kPointFamily));
  EXPECT_EQ(EventClassesIn(VType::GetAllTypes()), expected);
  EXPECT_EQ(EventClassesIn(VVarTableRegistrar::GetRegisteredTypes()), expected);
  // The event object's engine base is the engine's entity, whose list starts every event list.
  EXPECT_EQ(V_RUNTIME_CLASS(VEventObject)->m_pBaseClass, V_RUNTIME_CLASS(VisBaseEntity_cl));
  const VisVariableList_cl* entity = V_RUNTIME_CLASS(VisBaseEntity_cl)->m_pVarList;
  ASSERT_TRUE(entity);
  for (const char* name : kBoxFamily) {
    const VisVariableList_cl* list = VType::FindType(name)->m_pVarList;
    ASSERT_TRUE(list) << name;
    ASSERT_GT(list->GetCount(), entity->GetCount()) << name;
    for (int i = 0; i < entity->GetCount(); ++i) EXPECT_STREQ(list->GetAt(i)->GetName(), entity->GetAt(i)->GetName()) << name;
  }
}

// Every event class reads an object reference of its class from an archive.
TEST(EventObjectClasses, ReadFromAnArchiveByClass) {
  VSmartPtr<VStartEventBox> start = new VStartEventBox();
  VSmartPtr<VEscortPoint> escort = new VEscortPoint();
  VArchive out;
  ASSERT_TRUE(out.OpenForWriting());
  out << start.GetPtr() << escort.GetPtr() << start.GetPtr() << static_cast<VTypedObject*>(nullptr) << start.GetPtr();
  ASSERT_TRUE(out.Close());

  VArchive in;
  ASSERT_TRUE(in.OpenForReading(out.GetBuffer().data(), out.GetBuffer().size()));
  VStartEventBox* a = nullptr;
  VEscortPoint* b = nullptr;
  VStartEventBox* again = nullptr;
  VEventBox* none = reinterpret_cast<VEventBox*>(1);
  VWayPoint* wrong = reinterpret_cast<VWayPoint*>(1);
  // New objects belong to the reader: each is held as soon as it is read (a host's exception
  // as a later one is read leaves nothing behind).
  in >> a;
  const VSmartPtr<VStartEventBox> keepA = a;
  in >> b;
  const VSmartPtr<VEscortPoint> keepB = b;
  in >> again >> none >> wrong;
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(a->GetTypeId(), V_RUNTIME_CLASS(VStartEventBox));
  EXPECT_EQ(b->GetTypeId(), V_RUNTIME_CLASS(VEscortPoint));
  EXPECT_EQ(b->GetType(), eEventPointType_Escort);
  EXPECT_EQ(again, a);           // a reference to an object read before
  EXPECT_EQ(none, nullptr);      // a null entry
  EXPECT_EQ(wrong, nullptr);     // a start box is no way point
  for (const char* name : kBoxFamily) {
    VSmartPtr<VEventObject> made = static_cast<VEventObject*>(VType::FindType(name)->CreateInstance());
    EXPECT_TRUE(made) << name;
  }
}
