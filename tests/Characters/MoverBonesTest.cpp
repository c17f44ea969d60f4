// The character's named bones over body and equipment parts, the entities it
// carries at bones, and the list of its entities.
#include <cstring>
#include <string>

#include "MoverTestSupport.h"
#include "Vision/VisEntityCollection_cl.h"

namespace {
using Bones = MoverFixture;

hkvVec3 BonePosition(VisBaseEntity_cl* e, int bone) {
  hkvVec3 p;
  hkvQuat q;
  EXPECT_TRUE(e->GetBoneCurrentWorldSpaceTransformation(bone, p, q));
  return p;
}
}  // namespace

TEST_F(Bones, TheBodyRegistersItsBonesAndTheyAreFoundInAnyLetterCase) {
  TestMover* m = Hero();
  EXPECT_EQ(m->GetBoneInfoKeyMap().size(), 5u);  // the skeleton of Hero.model
  EXPECT_EQ(m->GetBoneIndex("Bip01 Head"), 3);
  EXPECT_EQ(m->GetBoneIndex("BIP01 HEAD"), 3);
  EXPECT_EQ(m->GetBoneIndex("bip01 head"), 3);
  EXPECT_EQ(m->GetBoneIndex("Bip01 Tail"), -1);
  EXPECT_EQ(m->GetBoneIndex(""), -1);
  hkvVec3 p;
  hkvQuat q;
  ASSERT_TRUE(m->GetBoneWorldSpaceTransformation2("BIP01 head", p, q, false));
  EXPECT_TRUE(p.isEqual(BonePosition(m, 3), 1e-4f));
  EXPECT_FLOAT_EQ(m->GetBonePosX("Bip01 Head"), p.x);
  EXPECT_FLOAT_EQ(m->GetBonePosY("Bip01 Head"), p.y);
  EXPECT_FLOAT_EQ(m->GetBonePosZ("Bip01 Head"), p.z);
  EXPECT_FLOAT_EQ(m->GetBonePosZ("Bip01 Tail"), 0.0f);
  EXPECT_FALSE(m->GetBoneWorldSpaceTransformation2("", p, q, false));
  // A new set-up registers the body again (the old records of the body's slot cleared first).
  m->RegisterBoneInfo("Old Bone", 3, 9, m);
  m->SetupAnimInput();
  EXPECT_EQ(m->GetBoneIndex("Old Bone"), -1);
  EXPECT_EQ(m->GetBoneIndex("Bip01 Head"), 3);
}

TEST_F(Bones, ABoneResolvesThroughTheBodyFirstThenTheEquipmentParts) {
  VTestHandle<TestMover> m = Hero();
  TestMover* weapon = Hero();  // a part with a skeleton of its own
  weapon->SetPosition(hkvVec3(500, 0, 0));
  TestMover* shield = Hero();
  shield->SetPosition(hkvVec3(-500, 0, 0));
  m->RegisterBoneInfo("Bip01 Head", 1, 2, weapon);
  m->RegisterBoneInfo("BIP01 HEAD", 4, 3, shield);
  m->RegisterBoneInfo("Bip01 Head", 0, 1, shield);  // slot 0 is never asked
  m->RegisterBoneInfo("Bip01 Head", 10, 1, shield);  // no such slot
  m->RegisterBoneInfo("Only Zero", 0, 1, shield);
  EXPECT_EQ(m->GetBoneIndex("Bip01 Head"), 3);
  hkvVec3 p;
  hkvQuat q;
  ASSERT_TRUE(m->GetBoneWorldSpaceTransformation2("Bip01 Head", p, q, false));
  EXPECT_TRUE(p.isEqual(BonePosition(m, 3), 1e-4f));
  m->ClearBoneInfo(3);
  EXPECT_EQ(m->GetBoneIndex("Bip01 Head"), 2);  // slot 1: the weapon's index
  ASSERT_TRUE(m->GetBoneWorldSpaceTransformation2("Bip01 Head", p, q, false));
  EXPECT_TRUE(p.isEqual(BonePosition(weapon, 2), 1e-4f));
  EXPECT_EQ(m->GetBoneIndex("Only Zero"), -1);
  // A slot with an index but without entity is passed over.
  m->RegisterBoneInfo("Bip01 Head", 1, 2, nullptr);
  ASSERT_TRUE(m->GetBoneWorldSpaceTransformation2("Bip01 Head", p, q, false));
  EXPECT_TRUE(p.isEqual(BonePosition(shield, 3), 1e-4f));
  // The first slot with both decides, even when its entity cannot answer.
  m->RegisterBoneInfo("Bip01 Head", 2, 99, weapon);
  EXPECT_FALSE(m->GetBoneWorldSpaceTransformation2("Bip01 Head", p, q, false));
  // A part that has gone answers nothing.
  m->ClearBoneInfo(2);
  shield->Remove();
  Frames(1, 0.1f);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_FALSE(m->GetBoneWorldSpaceTransformation2("Bip01 Head", p, q, false));
  EXPECT_EQ(m->GetBoneIndex("Bip01 Head"), 2);  // the index is still registered
}

TEST_F(Bones, BoneNamesByIndexAreCutToTheBuffer) {
  TestMover* m = Create();
  const std::string longName(100, 'x');
  m->RegisterBoneInfo("Alpha", 1, 7, nullptr);
  m->RegisterBoneInfo("Beta", 5, 7, nullptr);
  m->RegisterBoneInfo("Gamma", 0, 7, nullptr);  // slot 0 does not count
  char out[CMover::MAX_BONE_NAME + 8];
  memset(out, '#', sizeof(out));
  m->GetBoneName(7, out);
  EXPECT_STREQ(out, "beta");  // the last in key order
  char small[3];
  m->GetBoneName(7, small, sizeof(small));
  EXPECT_STREQ(small, "be");
  m->RegisterBoneInfo(longName.c_str(), 2, 8, nullptr);
  memset(out, '#', sizeof(out));
  m->GetBoneName(8, out);
  EXPECT_EQ(strlen(out), (size_t)CMover::MAX_BONE_NAME - 1);
  EXPECT_EQ(out[CMover::MAX_BONE_NAME], '#');  // nothing written beyond the limit
  strcpy(out, "kept");
  m->GetBoneName(42, out);
  EXPECT_STREQ(out, "kept");
  m->GetBoneName(7, nullptr, 10);
  m->GetBoneName(7, out, 0);
  EXPECT_STREQ(out, "kept");
}

TEST_F(Bones, TheNearestBoneAndTheGizmo) {
  TestMover* m = Hero();
  hkvVec3 nearHead = BonePosition(m, 3) + hkvVec3(0, 0, 5);
  EXPECT_EQ(m->FindNearBone(nearHead), VString("bip01 head"));
  hkvVec3 low(0, 0, -100);
  EXPECT_EQ(m->FindNearBone(low), VString("bip01"));
  // A record that does not resolve is left out.
  m->RegisterBoneInfo("Floating", 2, 0, nullptr);
  hkvVec3 anywhere(0, 0, 1000);
  EXPECT_NE(m->FindNearBone(anywhere), VString("floating"));
  TestMover* bare = Create();
  EXPECT_TRUE(bare->FindNearBone(anywhere).IsEmpty());

  m->SetGizmo("BIP01 NECK");
  EXPECT_EQ(m->GetGizmoBoneName(), VString("BIP01 NECK"));
  EXPECT_EQ(m->GetHeadBone(), 2);
  m->SetGizmo("No Bone");
  EXPECT_TRUE(m->GetGizmoBoneName().IsEmpty());
  EXPECT_EQ(m->GetHeadBone(), 2);
  m->SetGizmo(nullptr);
  EXPECT_TRUE(m->GetGizmoBoneName().IsEmpty());
}

TEST_F(Bones, AttachmentsAreAddedReplacedRemovedAndDisposed) {
  TestMover* m = Hero();
  // Held by handles: after the frame they answer none, never another entity made at their address.
  const VTestHandle<VisBaseEntity_cl> sword = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  const VTestHandle<VisBaseEntity_cl> axe = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  const VTestHandle<VisBaseEntity_cl> bow = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  hkvVec3 offset(0, 0, 10), rotation(90, 0, 0);
  EXPECT_TRUE(m->AddMeshAttachment(1, offset, rotation, "Bip01 Head", sword));
  EXPECT_EQ(m->FindMeshAttachment(1), sword.Get());
  // The same key and entity: kept alive, false.
  EXPECT_FALSE(m->AddMeshAttachment(1, offset, rotation, "Bip01 Neck", sword));
  EXPECT_FALSE(sword->IsDisposing());
  EXPECT_EQ(m->m_MeshAttachments[1].m_sBoneName, VString("Bip01 Neck"));
  // Another entity under the key: the old one goes.
  EXPECT_FALSE(m->AddMeshAttachment(1, offset, rotation, "Bip01 Head", axe));
  EXPECT_TRUE(sword->IsDisposing());
  EXPECT_EQ(m->FindMeshAttachment(1), axe.Get());
  EXPECT_TRUE(m->AddMeshAttachment(2, offset, rotation, "Bip01", bow));
  EXPECT_EQ(m->GetMeshAttachmentCount(), 2);
  EXPECT_TRUE(m->RemoveMeshAttachment(1));
  EXPECT_TRUE(axe->IsDisposing());
  EXPECT_FALSE(m->RemoveMeshAttachment(1));
  EXPECT_EQ(m->FindMeshAttachment(1), nullptr);
  // Offsets or rotations that are not numbers are refused.
  hkvVec3 nan(std::nanf(""), 0, 0);
  EXPECT_FALSE(m->AddMeshAttachment(3, nan, rotation, "Bip01", bow));
  EXPECT_EQ(m->GetMeshAttachmentCount(), 1);
  m->RemoveAllMeshAttachment();
  EXPECT_TRUE(bow->IsDisposing());
  EXPECT_EQ(m->GetMeshAttachmentCount(), 0);
  Frames(1, 0.1f);
  EXPECT_TRUE(sword.IsTaken());  // disposed of: out of the game
  EXPECT_TRUE(bow.IsTaken());
}

TEST_F(Bones, AnAttachedEntityThatGoesFirstLeavesTheMap) {
  VTestHandle<TestMover> m = Hero();
  VTestHandle<VisBaseEntity_cl> sword = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  VisBaseEntity_cl* lamp = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  hkvVec3 offset(0, 0, 10), rotation;
  m->AddMeshAttachment(1, offset, rotation, "Bip01 Head", sword);
  m->AddMeshAttachment(2, offset, rotation, "Bip01 Head", lamp);
  Frames(1, 0.1f);
  QV_SKIP_IF_TAKEN(m, sword);
  EXPECT_TRUE(sword->GetPosition().isEqual(BonePosition(m, 3) + hkvVec3(0, 0, 10), 1e-3f));
  // The host removes the sword: it leaves the map by itself.
  sword->Remove();
  EXPECT_EQ(m->FindMeshAttachment(1), sword);  // until it is disposed
  Frames(1, 0.1f);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_EQ(m->FindMeshAttachment(1), nullptr);
  EXPECT_EQ(m->GetMeshAttachmentCount(), 1);
  EXPECT_EQ(m->m_MeshAttachments.count(1), 0u);
  // A new attachment under the key is a new one.
  VisBaseEntity_cl* axe = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  EXPECT_TRUE(m->AddMeshAttachment(1, offset, rotation, "Bip01 Head", axe));
  // The scene goes with the character and its attachments, in whatever order.
  Vision::UnloadScene();
  EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
}

TEST_F(Bones, TheCharacterListsItsEntitiesOnce) {
  TestMover* m = Create();
  std::vector<VisBaseEntity_cl*> list;
  m->GetEntityVec(list, false);
  m->GetEntityVec(list, true);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], m);
  VisEntityCollection_cl collection(2, 3);
  m->GetEntityVec(collection, true);
  m->GetEntityVec(collection, false);
  ASSERT_EQ(collection.GetNumEntries(), 1);
  EXPECT_EQ(collection.GetEntry(0), m);
  // Appending grows the collection by the larger of a quarter of its count and its step.
  std::vector<VisBaseEntity_cl*> others;
  for (int i = 0; i < 20; ++i) others.push_back(Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3()));
  for (VisBaseEntity_cl* e : others) CMover::AddEntityVec(e, collection);
  for (VisBaseEntity_cl* e : others) CMover::AddEntityVec(e, collection);
  CMover::AddEntityVec(nullptr, collection);
  EXPECT_EQ(collection.GetNumEntries(), 21);
  EXPECT_GE(collection.GetSize(), 21);
  const std::vector<int> sizes = {2, 5, 8, 11, 14, 17, 21};  // +3 while a quarter is smaller, then +4
  EXPECT_EQ(collection.GetSize(), sizes.back());
}
