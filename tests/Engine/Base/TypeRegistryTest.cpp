#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "Base/VTypedObject.h"

// The answers by name follow the registry as types come and go, in any letter case.
TEST(TypeRegistry, FindTypeFollowsRegistrationsInAnyLetterCase) {
  EXPECT_EQ(VType::FindType("VTypedObject"), &VTypedObject::classVTypedObject);
  EXPECT_EQ(VType::FindType("vtypedOBJECT"), &VTypedObject::classVTypedObject);
  EXPECT_EQ(VType::FindType(nullptr), nullptr);
  EXPECT_EQ(VType::FindType(""), nullptr);

  // Unknown until registered, even after it was asked for.
  EXPECT_EQ(VType::FindType("CRegistryProbe"), nullptr);
  auto first = std::make_unique<VType>("CRegistryProbe", &VTypedObject::classVTypedObject, nullptr, nullptr);
  EXPECT_EQ(VType::FindType("cregistryprobe"), first.get());
  EXPECT_EQ(VType::FindType("CRegistryProbe"), first.get());

  // A later record of the same name shadows the earlier one; when it goes the earlier one answers again.
  auto second = std::make_unique<VType>("CREGISTRYPROBE", &VTypedObject::classVTypedObject, nullptr, nullptr);
  EXPECT_EQ(VType::FindType("CRegistryProbe"), second.get());
  second.reset();
  EXPECT_EQ(VType::FindType("CRegistryProbe"), first.get());
  first.reset();
  EXPECT_EQ(VType::FindType("CRegistryProbe"), nullptr);

  // Names that differ in more than letter case stay apart.
  EXPECT_EQ(VType::FindType("VTypedObject "), nullptr);
  EXPECT_EQ(VType::FindType("VTypedObjec"), nullptr);
}

TEST(TypeRegistry, ManyUnknownNamesDoNotChangeTheAnswers) {
  char name[32];
  for (int i = 0; i < 10000; ++i) {
    snprintf(name, sizeof(name), "CNoSuchClass%d", i);
    ASSERT_EQ(VType::FindType(name), nullptr);
  }
  EXPECT_EQ(VType::FindType("VTYPEDOBJECT"), &VTypedObject::classVTypedObject);
}
