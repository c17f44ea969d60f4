/*
 * Exercises the editing commands of a cut scene in memory: making, retiming, copying, moving and
 * removing groups and clips, setting them from text records, and finding them by mouse position or
 * time. The tests start from one group at layer 0 whose two clips have the ids 0 and 1. Commands
 * take a text key, the layer and then the clip id, each followed by a comma, so "0,1," is the
 * second clip of the first group. Ids and layers follow list positions, so a removal or move
 * changes the keys of what comes after.
 */
#include <gtest/gtest.h>

#include "CutScene/CutSceneTestSupport.h"

namespace {
// A group named Intro with clips at [0, 2) and [2, 4), boxes side by side.
struct Editing : ::testing::Test {
  CutScene cs;
  void SetUp() override {
    cs.CreateGroup()->SetName("Intro");
    // The last two numbers of a box are its width and height, so the clips cover x from 0 to 10
    // and from 10 to 20.
    cs.CreateClip("Intro", CutSceneClip::FadeIn, 0.0f, 2.0f)->SetScreen(tagRECT{0, 0, 10, 10});
    cs.CreateClip("Intro", CutSceneClip::Sound, 2.0f, 4.0f)->SetScreen(tagRECT{10, 0, 10, 10});
  }
  CutSceneGroup* G(int i) { return cs.FindGroup(i); }
};
}  // namespace

TEST_F(Editing, CreatingNamesAndNumbers) {
  cs.CreateGroup();
  cs.CreateGroup();
  ASSERT_EQ(cs.GetGroupVec().size(), 3u);
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(G(i)->GetLayer(), i);
    EXPECT_STREQ(G(i)->GetName(), ("CutSceneGroup " + std::to_string(i)).c_str());
  }
  CutSceneClip* c = cs.CreateClip("Intro", CutSceneClip::Movie, 5.0f, 6.0f);
  ASSERT_TRUE(c);
  // The name is built from the group's name and the new id; the fixture's clips took 0 and 1.
  EXPECT_STREQ(c->GetName(), "Intro(Clip 2)");
  EXPECT_EQ(c->GetId(), 2);
  EXPECT_EQ(c->GetType(), CutSceneClip::Movie);
  EXPECT_EQ(cs.CreateClip("Intro", 21, 0, 1), nullptr);
  EXPECT_EQ(cs.CreateClip("Nobody", 1, 0, 1), nullptr);
  EXPECT_EQ(G(0)->GetClipVec().size(), 3u);
}

TEST_F(Editing, TimeEditsRespectTheOtherClipsOfTheLayer) {
  CutSceneClip* second = G(0)->FindClip(1);
  // A refused time still returns the clip, so the caller must read the time back to learn whether
  // the edit was made.
  EXPECT_EQ(cs.SetClipStartTime("0,1,", 1.5f), second);  // refused: 1.5 lies in [0, 2)
  EXPECT_EQ(second->GetStartTime(), 2.0f);
  cs.SetClipStartTime("0,1,", 2.0f);  // accepted: the end is outside
  EXPECT_EQ(second->GetStartTime(), 2.0f);
  cs.SetClipStartTime("0,1,", 5.0f);
  EXPECT_EQ(second->GetStartTime(), 5.0f);
  // Puts the second clip back at 2, which the refusal of the end time 3 below relies on.
  cs.SetClipStartTime("0,1,", 2.0f);
  CutSceneClip* first = G(0)->FindClip(0);
  cs.SetClipEndTime("0,0,", 3.0f);  // refused: 2 < 3 <= 4
  EXPECT_EQ(first->GetEndTime(), 2.0f);
  cs.SetClipEndTime("0,0,", 1.0f);
  EXPECT_EQ(first->GetEndTime(), 1.0f);
  // NaN compares false with every number, so a plain overlap test would not catch it; the old end
  // must stay.
  cs.SetClipEndTime("0,0,", NAN);
  EXPECT_EQ(first->GetEndTime(), 1.0f);
  EXPECT_EQ(cs.SetClipStartTime("0,9,", 1.0f), nullptr);
  EXPECT_EQ(cs.SetClipEndTime("3,0,", 1.0f), nullptr);
}

TEST_F(Editing, RemovingRenumbers) {
  cs.CreateGroup();
  cs.CreateGroup();
  cs.CreateClip("CutSceneGroup 2", CutSceneClip::MuteBGM, 0, 1);
  EXPECT_TRUE(cs.RemoveGroup("1,"));
  ASSERT_EQ(cs.GetGroupVec().size(), 2u);
  EXPECT_EQ(G(1)->GetLayer(), 1);
  EXPECT_EQ(G(1)->GetClipVec()[0]->GetLayer(), 1);  // the former layer 2's clips follow
  EXPECT_FALSE(cs.RemoveGroup("7,"));
  cs.CreateClip("Intro", CutSceneClip::MuteBGM, 5, 6);
  cs.CreateClip("Intro", CutSceneClip::MuteBGM, 7, 8);
  // The starts 0, 2, 5, 7 have ids 0 to 3; taking out id 1 leaves 0, 5, 7 as ids 0 to 2.
  EXPECT_TRUE(cs.RemoveClip("0,1,"));
  const auto& clips = G(0)->GetClipVec();
  ASSERT_EQ(clips.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(clips[(size_t)i]->GetId(), i);
  EXPECT_EQ(clips[1]->GetStartTime(), 5.0f);
  EXPECT_TRUE(cs.RemoveClip("0,99,"));  // no such id: only renumbering
  EXPECT_EQ(clips.size(), 3u);
  EXPECT_FALSE(cs.RemoveClip("5,0,"));
}

TEST_F(Editing, CopyingAndMoving) {
  CutSceneGroup* copy = cs.CopyGroup("0,");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetLayer(), 1);
  EXPECT_STREQ(copy->GetName(), "Intro");
  ASSERT_EQ(copy->GetClipVec().size(), 2u);
  EXPECT_EQ(copy->GetClipVec()[1]->GetLayer(), 1);
  EXPECT_EQ(copy->GetClipVec()[1]->GetKind(), CutSceneClip::Sound);
  CutSceneClip* c = cs.CopyClip("0,0,", 1, 10.0f, 11.0f);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetId(), 2);
  EXPECT_EQ(c->GetLayer(), 1);
  EXPECT_EQ(c->GetStartTime(), 10.0f);
  EXPECT_EQ(cs.CopyClip("0,0,", 9, 0, 1), nullptr);  // no such layer: the copy is dropped
  EXPECT_EQ(cs.CopyClip("0,5,", 1, 0, 1), nullptr);
  // A move into a layer whose clips it touches is refused; into its own layer always.
  cs.CreateGroup()->SetName("Empty");
  cs.CreateClip("Empty", CutSceneClip::MuteBGM, 2.0f, 3.0f);
  G(0)->FindClip(0)->SetStartTime(1.0f);  // [1, 2]
  // Unlike a start time edit, which accepts 2.0 at the end of [0, 2), a move counts a shared end
  // point as touching.
  EXPECT_EQ(cs.MoveClip(2, 0, 0), nullptr);  // touches [2, 3] at 2
  EXPECT_EQ(cs.MoveClip(0, 0, 0), nullptr);
  G(0)->FindClip(0)->SetEndTime(1.5f);
  CutSceneClip* moved = cs.MoveClip(2, 0, 0);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->GetId(), 1);
  EXPECT_EQ(moved->GetLayer(), 2);
  ASSERT_EQ(G(0)->GetClipVec().size(), 1u);
  EXPECT_EQ(G(0)->GetClipVec()[0]->GetId(), 0);
  EXPECT_EQ(cs.MoveClip(9, 0, 0), nullptr);
  EXPECT_EQ(cs.MoveClip(2, 0, 9), nullptr);
}

TEST_F(Editing, RecordsSetGroupsAndClips) {
  EXPECT_TRUE(cs.SetGroup("0,Opening,ignored,"));
  EXPECT_STREQ(G(0)->GetName(), "Opening");
  EXPECT_TRUE(cs.SetClip("0,1,Sound,Door,2.5,3.5,,,,,Sounds\\door.wav,Gate,1,2,3,"));
  CutSceneClip* c = G(0)->FindClip(1);
  EXPECT_STREQ(c->GetName(), "Door");
  EXPECT_EQ(c->GetStartTime(), 2.5f);
  EXPECT_FALSE(cs.SetClip("0,7,Sound,,0,0,"));
  EXPECT_FALSE(cs.SetGroup("4,x,"));
  // A clip whose record gave an unknown kind name is still written as its kind.
  cs.SetClip("0,1,Noise,Door,2.5,3.5,");
  EXPECT_EQ(c->GetType(), -1);
  TempDir dir;
  VFileAccessManager::GetInstance().AddDataRoot(dir.Path().c_str(), true);
  ASSERT_TRUE(cs.Save("kind.cut"));
  CutScene loaded;
  ASSERT_TRUE(loaded.Load("kind.cut"));
  EXPECT_EQ(loaded.FindGroup(0)->FindClip(1)->GetType(), CutSceneClip::Sound);
  VFileAccessManager::GetInstance().ClearDataRoots();
}

TEST_F(Editing, FindingUnderTheMouseAndInTime) {
  CutSceneGroup* g = G(0);
  // The first box now covers x from 1 to 11 and overlaps the second from 10 on. At 10.99 both
  // match and the first in the list wins; at 11 the second is left.
  g->FindClip(0)->SetScreen(tagRECT{1, 1, 10, 10});
  // NaN, infinity and 3e9 do not fit a 32-bit integer, so they must miss instead of being
  // converted to some pixel.
  struct Case {
    float x, y;
    int clip;  // -1: none
  } cases[] = {{0.9f, 0.9f, -1}, {10.99f, 5, 0}, {11, 5, 1}, {1, 1, 0}, {NAN, 5, -1}, {5, INFINITY, -1}, {3e9f, 5, -1}, {-0.5f, 0, -1}};
  for (const Case& k : cases) {
    CutSceneClip* hit = g->FindClip(k.x, k.y);
    EXPECT_EQ(hit, k.clip < 0 ? nullptr : g->FindClip(k.clip)) << k.x << "," << k.y;
    EXPECT_EQ(cs.FindClip(k.x, k.y), hit);
  }
  g->SetScreen(tagRECT{0, 0, 100, 20});
  EXPECT_EQ(cs.FindGroup(50.0f, 19.5f), g);
  EXPECT_EQ(cs.FindGroup(50.0f, 20.0f), nullptr);
  EXPECT_EQ(cs.FindGroup("Intro"), g);
  EXPECT_EQ(cs.FindGroup(-1), nullptr);
  cs.CreateClip("Intro", CutSceneClip::Sound, 1.0f, 1.5f);
  EXPECT_EQ(cs.FindBeforeClip(CutSceneClip::Sound, 5.0f), g->FindClip(1));  // the first in list order
  EXPECT_EQ(cs.FindAfterClip(CutSceneClip::Sound, 1.0f), g->FindClip(1));
  EXPECT_TRUE(cs.IsBeforeClip(CutSceneClip::FadeIn, 0.5f));
  // Before and after go by the clip's start, strictly: this one starts at 0 and ends at 2, yet is
  // not after 0.
  EXPECT_FALSE(cs.IsAfterClip(CutSceneClip::FadeIn, 0.0f));
  // Boxes that only touch along an edge do not collide.
  EXPECT_FALSE(cs.IsCollisionClip("0,1,", tagRECT{11, 0, 10, 10}));
  // The first clip's box ends at x = 11, so a box from 10 overlaps it by one. The named clip's own
  // box, 10 to 20, does not count, or the box from 11 above would have collided.
  EXPECT_TRUE(cs.IsCollisionClip("0,1,", tagRECT{10, 0, 10, 10}));
  EXPECT_FALSE(cs.IsCollisionClip("0,9,", tagRECT{0, 0, 100, 100}));
}
