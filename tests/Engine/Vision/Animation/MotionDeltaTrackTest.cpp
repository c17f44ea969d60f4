// The motion-delta track of sequences: keys in time order, sums over a window
// (and over the wrap), the file attribute and its refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisAnimSequence_cl.h"
#include "Vision/Vision.h"

namespace {
// Brings the engine up before each test and down after it, and checks through sequences the rule
// for summing motion offsets: a window takes in its end but not its start, and a start later than
// its end runs over the wrap. One test adds keys by hand; the other reads them from sequence set
// text, where a bad key fails the load.
struct MotionDelta : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(Vision::Init()); }
  void TearDown() override { Vision::DeInit(); }
};
}  // namespace

TEST_F(MotionDelta, KeysSumOverTheWindowAndTheWrap) {
  VisAnimSequence_cl seq(VIS_MODELANIM_SKELETAL);
  seq.SetLength(1.0f);
  // Added out of time order on purpose: the key at 0.1 comes second and must end up at index 0.
  EXPECT_TRUE(seq.AddMotionDeltaKey(0.9f, hkvVec3(100, 0, 0)));
  EXPECT_TRUE(seq.AddMotionDeltaKey(0.1f, hkvVec3(1, 0, 0)));
  EXPECT_TRUE(seq.AddMotionDeltaKey(0.5f, hkvVec3(10, 0, 0)));
  EXPECT_FALSE(seq.AddMotionDeltaKey(NAN, hkvVec3()));
  EXPECT_FALSE(seq.AddMotionDeltaKey(0.2f, hkvVec3(INFINITY, 0, 0)));
  ASSERT_EQ(seq.GetMotionDeltaKeyCount(), 3);
  EXPECT_FLOAT_EQ(seq.GetMotionDeltaKey(0).m_fTime, 0.1f);  // kept in time order
  // With keys 1 at 0.1, 10 at 0.5 and 100 at 0.9, the window 0.1 to 0.5 gives 10, since the key on
  // its start is left out. From 0.85 to 0.1 wraps and gives 100 + 1 = 101, while equal ends give
  // nothing.
  const struct {
    float from, to, x;
  } cases[] = {{0.0f, 0.1f, 1}, {0.1f, 0.5f, 10}, {0.0f, 1.0f, 111}, {0.85f, 0.1f, 101}, {0.5f, 0.5f, 0}, {0.95f, 0.05f, 0}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(seq.GetMotionDeltaSum(c.from, c.to).x, c.x) << c.from << ".." << c.to;
  VSmartPtr<VisAnimSequence_cl> copy = seq.Clone();
  EXPECT_EQ(copy->GetMotionDeltaKeyCount(), 3);
}

TEST_F(MotionDelta, FilesCarryTheTrackAndRefuseBadKeys) {
  VisAnimSequenceSet_cl set("path.anim");
  ASSERT_TRUE(set.LoadFromText(
      "<sequenceset><sequence name=\"Path\" length=\"1\">"
      "<motiondelta time=\"0.25\" offset=\"0 10 0\"/><motiondelta time=\"0.5\" offset=\"0 10 2\"/></sequence></sequenceset>"));
  const VisAnimSequence_cl* seq = set.GetSequence("Path");
  ASSERT_NE(seq, nullptr);
  ASSERT_TRUE(seq->HasMotionDelta());
  EXPECT_FLOAT_EQ(seq->GetMotionDeltaSum(0, 1).y, 20.0f);
  EXPECT_FLOAT_EQ(seq->GetMotionDeltaSum(0, 1).z, 2.0f);
  const char* bad[] = {
      "<motiondelta time=\"2\" offset=\"0 0 0\"/>",         // beyond the length
      "<motiondelta time=\"-1\" offset=\"0 0 0\"/>",
      "<motiondelta offset=\"0 0 0\"/>",                    // no time
      "<motiondelta time=\"0.5\"/>",                        // no offset
      "<motiondelta time=\"0.5\" offset=\"1 2\"/>",
      "<motiondelta time=\"0.5\" offset=\"nan 0 0\"/>",
  };
  // Each fragment goes into its own one-second sequence in a fresh set, so no row depends on an
  // earlier refusal.
  for (const char* b : bad) {
    VisAnimSequenceSet_cl s("bad.anim");
    EXPECT_FALSE(s.LoadFromText(std::string("<sequenceset><sequence name=\"P\" length=\"1\">") + b + "</sequence></sequenceset>")) << b;
  }
}
