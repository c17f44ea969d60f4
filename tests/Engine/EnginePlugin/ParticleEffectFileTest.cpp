// The particle effect file stand-in: what it reads, what it refuses, and the
// group life values the game reads of an instance made from it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Vision/Vision.h"

namespace {
// Four groups share the work: the first sets attributes to values other than the defaults, the
// second has only a name and so shows the defaults, and the last two cover the sphere and box
// emitters.
const char* kFull = R"(<ParticleEffect boundingbox="-1,-2,-3,4,5,6">
  <Group name="fx_beam" effect="Particles" lifetime="2" fadestart="100" fardistance="900" visibilitydata="false"
         visible="false" loop="true" timing="0.5" timingvariation="0.4" size="30" layerscale="2,3" timescale="2"
         emitter="cone" emitterangle="30" emitterlength="120"/>
  <Group name="fx_plain"/>
  <Group name="fx_ball" emitter="sphere" emitterradius="25"/>
  <Group name="fx_block" emitter="box" emitterbox="40,20,10"/>
</ParticleEffect>)";

// The length goes along with the pointer, so the parser is told where the text ends. A literal
// passed in becomes a temporary string that lives until the call returns.
bool Parse(VisParticleEffectFile_cl& file, const std::string& text) { return file.ParseText(text.data(), text.size()); }

// Starts and stops the engine around each test. The records are cleared after the start, so that a
// warning found later comes from the test itself, and the particle groups are removed while the
// engine is still running.
struct EffectFileTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(Vision::Init());
    Vision::Error.ClearRecords();
  }
  void TearDown() override {
    VisParticleGroupManager_cl::GlobalManager().RemoveAll();
    Vision::DeInit();
  }
};
}  // namespace

TEST_F(EffectFileTest, ReadsEveryAttributeWithItsDefaults) {
  VisParticleEffectFilePtr file = new VisParticleEffectFile_cl();
  ASSERT_TRUE(Parse(*file, kFull));
  ASSERT_EQ(file->GetDescriptorCount(), 4);
  const VisParticleGroupDescriptor_cl* beam = file->GetDescriptor(0);
  EXPECT_STREQ(beam->GetName(), "fx_beam");
  EXPECT_EQ(beam->m_fLifeTime, 2.0f);
  EXPECT_FALSE(beam->m_bHasVisibilityData);
  // The file says visible="false", which arrives as an empty visibility mask and not as a flag of
  // its own.
  EXPECT_EQ(beam->m_iVisibleBitmask, 0u);
  EXPECT_TRUE(beam->m_bLoop);
  EXPECT_EQ(beam->m_fTiming, 0.5f);
  EXPECT_EQ(beam->m_fTimingVariation, 0.4f);
  EXPECT_EQ(beam->m_fSize, 30.0f);
  // The pair "2,3" is split in order, the first number to index 0 and the second to index 1.
  EXPECT_EQ(beam->m_fLayerScale[0], 2.0f);
  EXPECT_EQ(beam->m_fLayerScale[1], 3.0f);
  EXPECT_EQ(beam->m_fTimeScale, 2.0f);
  // A group with only a name gets neutral values: timing and size are 0, while the scales are 1 so
  // that multiplying by them changes nothing.
  const VisParticleGroupDescriptor_cl* plain = file->GetDescriptor(1);
  EXPECT_FALSE(plain->m_bLoop);
  EXPECT_EQ(plain->m_fTiming, 0.0f);
  EXPECT_EQ(plain->m_fSize, 0.0f);
  EXPECT_EQ(plain->m_fLayerScale[0], 1.0f);
  EXPECT_EQ(plain->m_fTimeScale, 1.0f);
  EXPECT_TRUE(plain->m_bHasVisibilityData);
  // The emitters: a group without one emits from a point.
  EXPECT_EQ(beam->m_eEmitterType, EMITTER_TYPE_CONE);
  EXPECT_EQ(beam->m_fEmitterConeAngle, 30.0f);
  EXPECT_EQ(beam->m_fEmitterConeLength, 120.0f);
  EXPECT_EQ(plain->m_eEmitterType, EMITTER_TYPE_POINT);
  // The shape values of a point emitter stay zero, so no size is left undefined for a group that
  // names none.
  EXPECT_EQ(plain->m_fEmitterRadius, 0.0f);
  EXPECT_TRUE(plain->m_vEmitterBoxSize.isZero());
  EXPECT_EQ(file->GetDescriptor(2)->m_eEmitterType, EMITTER_TYPE_SPHERE);
  EXPECT_EQ(file->GetDescriptor(2)->m_fEmitterRadius, 25.0f);
  EXPECT_EQ(file->GetDescriptor(3)->m_eEmitterType, EMITTER_TYPE_BOX);
  EXPECT_TRUE(file->GetDescriptor(3)->m_vEmitterBoxSize.isEqual(hkvVec3(40, 20, 10), 0.0f));
}

TEST_F(EffectFileTest, RefusesMalformedTruncatedAndCorruptedFilesWithAWarning) {
  const std::string full = kFull;
  // Nearly every case breaks one rule: structure, number format, finiteness, sign, number of
  // components or range. 'Sphere' shows that emitter names are matched with their case, and 181
  // lies just past the accepted cone angles. The last case overwrites characters 40 to 42, the
  // "5,6" at the end of the bounding box, with two control or non-ASCII bytes and a bare "<".
  const std::string cases[] = {
      "",
      "<ParticleEffect>",                                               // not closed
      "<Effect><Group name='a'/></Effect>",                             // wrong root
      "<ParticleEffect><Group lifetime='abc'/></ParticleEffect>",
      "<ParticleEffect><Group lifetime='nan'/></ParticleEffect>",
      "<ParticleEffect><Group size='inf'/></ParticleEffect>",
      "<ParticleEffect><Group timescale='-1'/></ParticleEffect>",
      "<ParticleEffect><Group layerscale='1'/></ParticleEffect>",
      "<ParticleEffect><Group layerscale='1,nan'/></ParticleEffect>",
      "<ParticleEffect boundingbox='1,2'/>",
      "<ParticleEffect><Group emitter='ring'/></ParticleEffect>",
      "<ParticleEffect><Group emitter='Sphere'/></ParticleEffect>",
      "<ParticleEffect><Group emitter='sphere' emitterradius='-1'/></ParticleEffect>",
      "<ParticleEffect><Group emitterradius='nan'/></ParticleEffect>",
      "<ParticleEffect><Group emitter='box' emitterbox='1,2'/></ParticleEffect>",
      "<ParticleEffect><Group emitter='box' emitterbox='1,inf,2'/></ParticleEffect>",
      "<ParticleEffect><Group emitter='box' emitterbox='1,-2,2'/></ParticleEffect>",
      "<ParticleEffect><Group emitter='cone' emitterangle='181'/></ParticleEffect>",
      "<ParticleEffect><Group emitter='cone' emitterlength='-5'/></ParticleEffect>",
      full.substr(0, full.size() / 2),
      std::string(full).replace(40, 3, "\x01\xff<"),
  };
  for (const std::string& text : cases) {
    Vision::Error.ClearRecords();
    // A new file for each text, so the count of zero below belongs to this parse and not to an
    // earlier one.
    VisParticleEffectFilePtr file = new VisParticleEffectFile_cl();
    file->SetFilename("broken.xml");
    EXPECT_FALSE(Parse(*file, text)) << text;
    // Refusal is all or nothing: a text cut off halfway, after a complete group, must not leave
    // that group behind.
    EXPECT_EQ(file->GetDescriptorCount(), 0) << text;
    EXPECT_FALSE(Vision::Error.GetWarnings().empty()) << text;
  }
}

TEST_F(EffectFileTest, SurvivesDeepNestingAndHugeCounts) {
  std::string deep = "<ParticleEffect>";
  // The 5000 levels are opened and closed correctly, so the depth alone is the reason for the
  // refusal.
  for (int i = 0; i < 5000; ++i) deep += "<a>";
  for (int i = 0; i < 5000; ++i) deep += "</a>";
  deep += "<Group name='last'/></ParticleEffect>";
  VisParticleEffectFilePtr file = new VisParticleEffectFile_cl();
  // Nesting beyond the XML readers' limit is refused with a warning.
  Vision::Error.ClearRecords();
  EXPECT_FALSE(Parse(*file, deep));
  EXPECT_FALSE(Vision::Error.GetWarnings().empty());
  std::string many = "<ParticleEffect>";
  // The same number of elements is no problem when they are siblings: 20000 groups lie at one
  // level and all are kept. The file object is the one that has just refused a text, so a failed
  // parse must not block the next.
  for (int i = 0; i < 20000; ++i) many += "<Group lifetime='1'/>";
  many += "</ParticleEffect>";
  ASSERT_TRUE(Parse(*file, many));
  EXPECT_EQ(file->GetDescriptorCount(), 20000);
}

TEST_F(EffectFileTest, GroupsAgeByTheirTimeScaleAndReportTheirRemainingLife) {
  VisParticleEffectFilePtr file = new VisParticleEffectFile_cl();
  ASSERT_TRUE(Parse(*file, "<ParticleEffect><Group lifetime='2' timescale='2' loop='true'/><Group lifetime='2'/>"
                           "<Group/></ParticleEffect>"));
  // The text was parsed directly and not through a resource load, so the loaded state is set by
  // hand.
  file->SetLoaded(true);
  VisParticleEffect_cl* e = file->CreateParticleEffectInstance(hkvVec3(), hkvVec3(), 0);
  ASSERT_NE(e, nullptr);
  ParticleGroupBase_cl* fast = e->GetParticleGroup(0);
  ParticleGroupBase_cl* slow = e->GetParticleGroup(1);
  ParticleGroupBase_cl* forever = e->GetParticleGroup(2);
  EXPECT_TRUE(fast->IsLooping());
  EXPECT_FALSE(slow->IsLooping());
  // A group without a lifetime never expires, yet its remaining ratio is 0. A ratio of 0 therefore
  // does not mean that a group is finished.
  EXPECT_TRUE(forever->GetNeverExpires());
  EXPECT_EQ(forever->GetRemainingLifeRatio(), 0.0f);
  EXPECT_EQ(slow->GetRemainingLifeRatio(), 1.0f);
  // Age grows by the tick times the time scale. The fast group ages 0.5 * 2 = 1 of its 2 seconds
  // and has 0.5 left; the slow one ages 0.5 of 2 and has 0.75 left.
  VisParticleGroupManager_cl::GlobalManager().Tick(0.5f);
  EXPECT_FLOAT_EQ(fast->GetRemainingLifeRatio(), 0.5f);
  EXPECT_FLOAT_EQ(slow->GetRemainingLifeRatio(), 0.75f);
  // The fast group reaches 2 * 2 * 0.5 = 2 seconds and is finished although it is marked as
  // looping; the slow one is at 1 of 2.
  VisParticleGroupManager_cl::GlobalManager().Tick(0.5f);
  EXPECT_TRUE(fast->IsFinished());
  EXPECT_FALSE(slow->IsFinished());
  // A huge step ends the slow group but still not the one without a lifetime.
  VisParticleGroupManager_cl::GlobalManager().Tick(1e9f);
  EXPECT_TRUE(slow->IsFinished());
  EXPECT_FALSE(forever->IsFinished());
}

TEST_F(EffectFileTest, TheParameterCheckRepairsWhatIsNotANumber) {
  VisParticleEffect_cl e;
  // The result is true when nothing had to be repaired and false when something was, even though
  // the values are valid afterwards.
  EXPECT_TRUE(e.CheckInvalidParameter());
  e.SetScaling(NAN);
  e.SetParticleLen(-3.0f);
  // One call repairs both values: the scaling falls back to 1 and the negative length to 0.
  EXPECT_FALSE(e.CheckInvalidParameter());
  EXPECT_EQ(e.GetScaling(), 1.0f);
  EXPECT_EQ(e.GetParticleLen(), 0.0f);
  // Infinity is not below zero, so it needs a check of its own beside the one for negative
  // lengths.
  e.SetParticleLen(INFINITY);
  EXPECT_FALSE(e.CheckInvalidParameter());
  EXPECT_EQ(e.GetParticleLen(), 0.0f);
  // Rotations add up instead of replacing each other: 10 + 5 = 15.
  e.IncRotation(10.0f, 0.0f, 0.0f);
  e.IncRotation(5.0f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(e.GetOrientation().x, 15.0f);
}

TEST_F(EffectFileTest, TheCurrentBoxSpansTheEmittersOfTheLiveGroups) {
  VisParticleEffectFilePtr file = new VisParticleEffectFile_cl();
  // The file's own box is not the instance's: the emitters are.
  ASSERT_TRUE(Parse(*file, "<ParticleEffect boundingbox='-1,-1,-1,1,1,1'>"
                           "<Group emitter='sphere' emitterradius='25' size='10'/>"
                           "<Group emitter='box' emitterbox='40,20,10'/></ParticleEffect>"));
  file->SetLoaded(true);
  // Turned a quarter about the vertical: the box's 40 lies along y.
  VisParticleEffect_cl* e = file->CreateParticleEffectInstance(hkvVec3(100, 0, 0), hkvVec3(90, 0, 0), 0);
  ASSERT_NE(e, nullptr);
  hkvAlignedBBox box;
  ASSERT_TRUE(e->GetCurrentBoundingBox(box));
  // The radius 25 plus half of the size 10 gives 30 around x = 100, so x runs from 70 to 130. The
  // turned box lies within that and adds nothing.
  EXPECT_TRUE(box.m_vMin.isEqual(hkvVec3(70, -30, -30), 1e-3f));  // the sphere, grown by half a particle
  EXPECT_TRUE(box.m_vMax.isEqual(hkvVec3(130, 30, 30), 1e-3f));
  // A finished group no longer counts, which leaves the box emitter. Its half sizes 20, 10, 5
  // become 10, 20, 5 after the turn, so x runs from 90 to 110.
  e->GetParticleGroup(0)->SetFinished();
  ASSERT_TRUE(e->GetCurrentBoundingBox(box));
  EXPECT_TRUE(box.m_vMin.isEqual(hkvVec3(90, -20, -5), 1e-3f));
  EXPECT_TRUE(box.m_vMax.isEqual(hkvVec3(110, 20, 5), 1e-3f));
  // Scaling doubles the half sizes to 20, 40, 10 about the unchanged position, so the upper corner
  // moves to 100 + 20 = 120 in x.
  e->SetScaling(2.0f);
  ASSERT_TRUE(e->GetCurrentBoundingBox(box));
  EXPECT_TRUE(box.m_vMax.isEqual(hkvVec3(120, 40, 10), 1e-3f));
  // No live group: no box, and the one passed in stays as it was.
  e->Finish();
  // A box with recognisable numbers shows that a failed call writes nothing to its output, so
  // callers must check the result before using the box.
  const hkvAlignedBBox before(hkvVec3(1, 2, 3), hkvVec3(4, 5, 6));
  box = before;
  EXPECT_FALSE(e->GetCurrentBoundingBox(box));
  EXPECT_TRUE(box.m_vMin.isEqual(before.m_vMin, 0.0f) && box.m_vMax.isEqual(before.m_vMax, 0.0f));
}
