/*
 * Exercises the single options object: its table of pseudo-random numbers, the visibility levels,
 * and the picture, shadow, terrain and resolution settings it passes on to the engine. Each test
 * changes state that outlives it, so each fixture derives from KeptOptions, whose scope member
 * undoes the option changes. Tests that need a renderer use RenderFixture, which joins a forward
 * renderer, a tone mapper and the main context before the body runs. A typical test calls a
 * setter, reads the engine object it should have reached, then compares the whole list of log
 * lines through OptionLog, so the number and order of calls matter.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "EnginePlugin/VForwardRenderingSystem.h"
#include "EnginePlugin/VPostProcessToneMapping.h"
#include "EnginePlugin/VWallmarkManager.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/SystemOption.h"
#include "Renderer/Fog/VFogHelper.h"
#include "Vision/Renderer/IVShadowMapComponent.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/Renderer/VisSceneVisibility_cl.h"
#include "Vision/Vision.h"
#include "Support/DebugLogLevel.h"
#include "Support/ReferenceRandom.h"
#include "Support/SystemOptionScope.h"
#include "Support/TestHandle.h"

namespace {
SystemOption* Opt() { return SystemOption::GetInstance(); }

// Keeps the system messages that contain ":: " and returns what follows its first occurrence, in
// the order logged: "x:: [SystemOption] VSync(True)" gives "[SystemOption] VSync(True)". Messages
// without the mark are dropped. Nothing is cleared here, so a test that counts lines has to start
// from empty records.
std::vector<std::string> OptionLog() {
  std::vector<std::string> out;
  for (const std::string& s : Vision::Error.GetSystemMessages()) {
    size_t p = s.find(":: ");
    if (p != std::string::npos) out.push_back(s.substr(p + 3));
  }
  return out;
}

// The options are the game's for the library's life: a test puts back what it changed,
// the video settings the options write included; the random tests leave the table as made.
struct KeptOptions : ::testing::Test {
  // Built with the fixture, before SetUp, and destroyed after TearDown. A derived TearDown
  // therefore still sees the test's own option values, and anything it changes comes before the
  // restore.
  SystemOptionScope m_Options;
};
// TearDown remakes the table even after a test that only read it, because GetSeed moves a position
// that the next test expects at the first number.
struct SystemOptionRandom : KeptOptions {
  // The table the options make at their start, read from its first number.
  void TearDown() override { Opt()->InitRandom(false); }
};
struct SystemOptionEngineObject : KeptOptions {
  // An entity a test made and a host's exception left in the game (its making or disposal
  // interrupted) goes at the test's end.
  void TearDown() override { Vision::Game.DisposeAllEntities(); }
};
// This fixture and the four after it add nothing to KeptOptions; they only give the tests their
// suite names.
struct SystemOptionLevels : KeptOptions {};
struct SystemOptionSwitches : KeptOptions {};
struct SystemOptionShadows : KeptOptions {};
struct SystemOptionTerrain : KeptOptions {};
struct SystemOptionResolution : KeptOptions {};

// A forward rendering system in slot 0 with a tone mapper; its context is the main context.
struct RenderFixture : KeptOptions {
  VSmartPtr<VForwardRenderingSystem> frs;
  VSmartPtr<VPostProcessToneMapping> tone;  // held from its making (a host's exception as it joins)
  // Declared after the two smart pointers, so the log level goes back before they let go of the
  // renderer and the tone mapper.
  DebugLogLevelScope m_LogLevel;
  void SetUp() override {
    // The tests that compare setter log lines expect them at level 2, so the level is set before
    // any setter can run.
    m_LogLevel.Set(2);
    frs = new VForwardRenderingSystem();
    // The renderer is initialized before the tone mapper is made on it and added to it.
    frs->InitializeRenderer();
    tone = new VPostProcessToneMapping(frs);
    frs->AddComponent(tone);
    Vision::Renderer.SetRendererNode(0, frs);
    // Brightness and contrast take effect only while a main context is set, so without this line
    // those setters would change nothing.
    VisRenderContext_cl::SetMainRenderContext(frs->GetReferenceContext());
    // Drops whatever the setup itself logged, so that the exact log comparisons start from an
    // empty list.
    Vision::Error.ClearRecords();
  }
  void TearDown() override {
    // The main context belongs to frs, so it is unset before the renderer slots are reset. The
    // fixture's own frs pointer lasts until the fixture is destroyed.
    VisRenderContext_cl::SetMainRenderContext(nullptr);
    tone = nullptr;
    Vision::Renderer.Reset();
  }
};
}  // namespace

// The first 5000 entries are compared one by one. After that only multiples of 99991 (ten of them,
// 99991 to 999910) and the last entry, 999999, are checked, which keeps the test quick while still
// reaching the far end.
TEST_F(SystemOptionRandom, TableIsTheCombinedGeneratorSeededFromTheRunTimeGenerator) {
  ReferenceRandom ref;
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(Opt()->GetSeedByIndex(i), ref.Next()) << i;
  for (int i = 5000; i < 1000000; ++i) {
    // Next is called for every index, compared or not: the reference generator runs in sequence,
    // and one missed call would shift all later values.
    const double v = ref.Next();
    if (i % 99991 == 0 || i == 999999) {
      ASSERT_EQ(Opt()->GetSeedByIndex(i), v) << i;
    }
  }
  EXPECT_EQ(Opt()->GetSeedTableSize(), 1000000);
  EXPECT_EQ(Opt()->GetSeedTableLength(), 1000000);
  EXPECT_TRUE(Opt()->IsSeedTableReady());
}

TEST_F(SystemOptionRandom, ReadsInAnyOrderAnswerTheTableMadeWhole) {
  std::vector<double> ref(1000000);
  ReferenceRandom gen;
  for (double& v : ref) v = gen.Next();
  // Read from the end, the middle and the start, by index and in turn; then made again
  // (from the time and back) and reset with a refused size in between.
  struct Read {
    const char* how;
    std::vector<int> order;
  };
  const Read reads[] = {{"last first", {999999, 0, 1, 500000, 499999, 2}},
                        {"middle first", {123457, 123456, 999998, 3, 0}},
                        {"start first", {0, 1, 2, 3, 999999}}};
  for (const Read& r : reads) {
    // Making the table twice discards whatever the previous row had read, so each row starts on a
    // fresh table with the sequential position at 0.
    Opt()->InitRandom(true);
    Opt()->InitRandom(false);
    for (int i : r.order) ASSERT_EQ(Opt()->GetSeedByIndex(i), ref[(size_t)i]) << r.how << " " << i;
    Opt()->SetSeed(SystemOption::MAX_SEED_TABLE_SIZE + 1, false);  // refused: the table stays
    // Reads by index and the refused SetSeed leave the sequential position alone, so GetSeed still
    // starts at entry 0. These five calls take entries 0 to 4, and the read of 777777 does not
    // disturb the next call, which answers entry 5.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Opt()->GetSeed(), ref[(size_t)i]) << r.how << " " << i;
    ASSERT_EQ(Opt()->GetSeedByIndex(777777), ref[777777]) << r.how;
    ASSERT_EQ(Opt()->GetSeed(), ref[5]) << r.how;
  }
  // A table only seeded stays zeroed however it is read; made again, it is the generator's.
  Opt()->SetSeed(8, false);
  EXPECT_EQ(Opt()->GetSeedByIndex(7), 0.0);
  Opt()->InitRandom(false);
  EXPECT_EQ(Opt()->GetSeedByIndex(7), ref[7]);
}

TEST_F(SystemOptionRandom, FirstValuesAreFixed) {
  // The same numbers on every machine and every run.
  const double first[4] = {Opt()->GetSeedByIndex(0), Opt()->GetSeedByIndex(1), Opt()->GetSeedByIndex(2), Opt()->GetSeedByIndex(3)};
  EXPECT_DOUBLE_EQ(first[0], 0.98006418221884195);
  EXPECT_DOUBLE_EQ(first[1], 0.63018898133470835);
  EXPECT_DOUBLE_EQ(first[2], 0.29099812253138069);
  EXPECT_DOUBLE_EQ(first[3], 0.80134501732621644);
  // nTrapRand scales an entry by 10000 and cuts off the fraction: 0.98006... becomes 9800.64...,
  // so entry 0 answers 9800.
  EXPECT_EQ(Opt()->nTrapRand(0), (int)(first[0] * 10000.0));
}

TEST_F(SystemOptionRandom, RegeneratingGivesTheSameTable) {
  std::vector<double> before;
  // Steps of 997 take 1004 samples, from index 0 to 999991. The second loop must use the same
  // step, because k pairs the samples by position only.
  for (int i = 0; i < 1000000; i += 997) before.push_back(Opt()->GetSeedByIndex(i));
  Opt()->InitRandom(false);
  size_t k = 0;
  for (int i = 0; i < 1000000; i += 997) ASSERT_EQ(Opt()->GetSeedByIndex(i), before[k++]) << i;
}

// The upper bound matters to nTrapRand: 0.99999988 * 10000 is 9999.9988, which is cut to 9999, so
// no entry can yield 10000.
TEST_F(SystemOptionRandom, ValuesStayInTheUnitInterval) {
  for (int i = 0; i < 1000000; i += 13) {
    const double v = Opt()->GetSeedByIndex(i);
    ASSERT_GT(v, 0.0);
    ASSERT_LE(v, 0.99999988);
  }
}

TEST_F(SystemOptionRandom, SequentialReadsWrapAfterTheLastEntry) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Opt()->GetSeed(), Opt()->GetSeedByIndex(i));
  // Three numbers are already taken, so 999997 more use up the table and the next GetSeed is back
  // at entry 0.
  for (int i = 3; i < 1000000; ++i) Opt()->GetSeed();
  EXPECT_EQ(Opt()->GetSeed(), Opt()->GetSeedByIndex(0));
  EXPECT_EQ(Opt()->GetSeed(), Opt()->GetSeedByIndex(1));
}

// Negative indices and the first index past the end (1000000) both fall back to entry 0 instead of
// wrapping, unlike the sequential reads. The last two checks hold nTrapRand to its range, 0 to
// 9999.
TEST_F(SystemOptionRandom, IndexLookupsOutsideTheTableAnswerEntryZero) {
  EXPECT_EQ(Opt()->nTrapRand(-5), Opt()->nTrapRand(0));
  EXPECT_EQ(Opt()->nTrapRand(1000000), Opt()->nTrapRand(0));
  EXPECT_EQ(Opt()->GetSeedByIndex(INT32_MIN), Opt()->GetSeedByIndex(0));
  EXPECT_GE(Opt()->nTrapRand(12345), 0);
  EXPECT_LE(Opt()->nTrapRand(12345), 9999);
}

TEST_F(SystemOptionRandom, SeedAloneLeavesAZeroTableAndEmptySizesReadZero) {
  Opt()->SetSeed(10, false);
  // Twelve reads of a ten-entry table cover the wrap as well. A table that was only seeded holds
  // zeros and does not count as ready.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Opt()->GetSeed(), 0.0);
  EXPECT_EQ(Opt()->GetSeedByIndex(3), 0.0);
  EXPECT_FALSE(Opt()->IsSeedTableReady());
  // Zero and negative sizes give an empty table, where even the fallback to entry 0 has nothing to
  // read, so the three read methods must answer 0 themselves.
  for (int size : {0, -1, -1000}) {
    Opt()->SetSeed(size, false);
    EXPECT_EQ(Opt()->GetSeed(), 0.0) << size;
    EXPECT_EQ(Opt()->GetSeedByIndex(0), 0.0) << size;
    EXPECT_EQ(Opt()->nTrapRand(5), 0) << size;
  }
}

TEST_F(SystemOptionRandom, AbsurdTableSizesAreRefusedWithALogLine) {
  const double first = Opt()->GetSeedByIndex(0);
  // Exactly two refusals are counted below, so earlier messages have to go first.
  Vision::Error.ClearRecords();
  for (int size : {SystemOption::MAX_SEED_TABLE_SIZE + 1, 0x7FFFFFFF}) {
    Opt()->SetSeed(size, false);
    EXPECT_EQ(Opt()->GetSeedTableSize(), 1000000) << size;  // the table stays as it was
    EXPECT_TRUE(Opt()->IsSeedTableReady()) << size;
    EXPECT_EQ(Opt()->GetSeedByIndex(0), first) << size;
  }
  const std::vector<std::string> log = OptionLog();
  ASSERT_EQ(log.size(), 2u);
  // The second refusal is for 0x7FFFFFFF, which is 2147483647 in the message. This line ends in
  // "\r\n", which the setters' log lines do not, and the comparison is exact.
  EXPECT_EQ(log[1], "[SystemOption] SetSeed(2147483647) : the table may hold at most 16777216 numbers\r\n");
}

TEST_F(SystemOptionEngineObject, AnswersAsTheEngineObjectClass) {
  SystemOption* opt = Opt();
  VisTypedEngineObject_cl* asEngineObject = opt;
  // The casts to void* compare raw addresses. They are equal only while the engine object class
  // sits at offset zero, so reordering the base classes of SystemOption would break this check.
  EXPECT_EQ(static_cast<void*>(asEngineObject), static_cast<void*>(opt));  // the first base
  EXPECT_EQ(opt->GetTypeId(), V_RUNTIME_CLASS(VisTypedEngineObject_cl));
  EXPECT_TRUE(opt->IsOfType(V_RUNTIME_CLASS(VisTypedEngineObject_cl)));
  IVisCallbackHandler_cl* handler = opt;
  handler->OnHandleCallback(nullptr);  // does nothing
  // The options are a callback handler by type, yet none of the engine's callbacks may have them
  // registered.
  for (const auto& [name, cb] : Vision::Callbacks.GetAll()) EXPECT_FALSE(cb->IsRegistered(handler)) << name;
}

TEST_F(SystemOptionEngineObject, OwnerReadsNullOnceItIsDisposed) {
  VisBaseEntity_cl* owner = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  Opt()->SetOwner(owner);
  EXPECT_EQ(Opt()->GetOwner(), owner);
  // The options do not keep their owner alive. Once the entity is removed and disposed, the local
  // pointer is dead too, and only GetOwner may be asked.
  owner->Remove();
  Vision::Game.DisposeRemovedEntities();
  EXPECT_EQ(Opt()->GetOwner(), nullptr);
}

// A force of 0, 1 or 2 replaces all three levels; any other number forces nothing. With {1, 0, 0,
// 2} every getter answers 1, while with {3, 1, 0, 2} the stored 1, 0 and 2 come back.
TEST_F(SystemOptionLevels, ForcedLevelOverridesThePerOptionLevels) {
  struct Case {
    int force, object, particle, terrain;
    int expObject, expParticle, expTerrain;
  } cases[] = {
      {-1, 0, 1, 2, 0, 1, 2}, {0, 2, 2, 2, 0, 0, 0}, {1, 0, 0, 2, 1, 1, 1},
      {2, 0, 1, 0, 2, 2, 0},  {3, 1, 0, 2, 1, 0, 2}, {-7, 2, 2, 1, 2, 2, 1},
  };
  for (const Case& c : cases) {
    Opt()->SetForceOption(c.force);
    Opt()->SetObjectVisibility(c.object);
    Opt()->SetParticleVisibility(c.particle);
    Opt()->InitTerrainVisibility(c.terrain);
    EXPECT_EQ(Opt()->GetObjectVisibility(), c.expObject) << c.force;
    EXPECT_EQ(Opt()->GetParticleVisibility(), c.expParticle) << c.force;
    EXPECT_EQ(Opt()->GetTerrainVisibility(), c.expTerrain) << c.force;
    EXPECT_EQ(Opt()->IsForceOption(), c.force >= 0 && c.force <= 2) << c.force;
    // The distance follows the level in effect, not the stored one: under force 2 a stored object
    // level of 0 gives the value of level 2, which is 100000.
    EXPECT_EQ(Opt()->GetObjectVisibilityValue(), SystemOption::GetVisibilityValue(c.expObject));
    EXPECT_EQ(Opt()->GetParticleVisibilityValue(), SystemOption::GetVisibilityValue(c.expParticle));
  }
}

// Holds in any test order only because the other tests put their changes back. A force of -1 means
// that no level is forced, so the object visibility read here is the stored one.
TEST_F(SystemOptionLevels, Defaults) {
  EXPECT_EQ(Opt()->GetForceOption(), -1);
  EXPECT_EQ(Opt()->GetSelectLevel(), 1);
  EXPECT_EQ(Opt()->GetShadowExpression(), SHADOWEXPRESSION_NONE);
  EXPECT_EQ(Opt()->GetShadowQuality(), SHADOWQUALITY_LOW);
  EXPECT_EQ(Opt()->GetObjectVisibility(), 1);
  EXPECT_EQ(Opt()->GetBrightness(), 50);
  EXPECT_EQ(Opt()->GetContrast(), 14);
  EXPECT_EQ(Opt()->GetGamma(), 100);
  EXPECT_TRUE(Opt()->GetRadialBlur());
  EXPECT_TRUE(Opt()->GetScreenBlur());
  EXPECT_EQ(Opt()->GetMotionBlur(), 1);
  EXPECT_TRUE(Opt()->IsFakeGlowEffect());
  EXPECT_FALSE(Opt()->GetVSync());
}

TEST_F(SystemOptionLevels, VisibilityTables) {
  // Rows are levels and columns are far clip classes. The last column is the same at each level,
  // so class 3 does not depend on the setting.
  const float expected[3][4] = {{1, 5000, 10000, 9999999}, {5000, 10000, 20000, 9999999}, {10000, 20000, 100000, 9999999}};
  for (int l = 0; l < 3; ++l)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(SystemOption::GetVisibilityDistance(l, c), expected[l][c]);
  // These values are not one column of the table above: levels 0 and 1 match class 1 (5000 and
  // 10000), but level 2 matches class 2 (100000).
  EXPECT_EQ(SystemOption::GetVisibilityValue(0), 5000.0f);
  EXPECT_EQ(SystemOption::GetVisibilityValue(1), 10000.0f);
  EXPECT_EQ(SystemOption::GetVisibilityValue(2), 100000.0f);
  // Levels and classes outside the table take the nearest row or column.
  EXPECT_EQ(SystemOption::GetVisibilityDistance(3, 1), 20000.0f);
  EXPECT_EQ(SystemOption::GetVisibilityDistance(-1, 2), 10000.0f);
  EXPECT_EQ(SystemOption::GetVisibilityDistance(1, 7), 9999999.0f);
  EXPECT_EQ(SystemOption::GetVisibilityDistance(1, -2), 5000.0f);
  EXPECT_EQ(SystemOption::GetVisibilityValue(3), 100000.0f);
  // Stored levels are kept inside the table.
  Opt()->SetObjectVisibility(3);
  // Out-of-range levels are clamped when stored, so 3 reads back as 2. The read shows the stored
  // level because no level is forced here.
  EXPECT_EQ(Opt()->GetObjectVisibility(), 2);
  Opt()->SetParticleVisibility(-4);
  EXPECT_EQ(Opt()->GetParticleVisibility(), 0);
  Opt()->SetObjectVisibility(99);
  EXPECT_EQ(Opt()->GetObjectVisibilityValue(), 100000.0f);
}

TEST_F(RenderFixture, BrightnessAndContrastFormulas) {
  tone->m_fReferenceBrightness = 0.1f;
  tone->m_fReferenceContrast = 0.4f;
  // Gives every tone mapping value a distinct number, so the checks below can tell which ones a
  // brightness change keeps. Contrast, saturation and tint survive it, the brightness 0.3 is
  // replaced by the reference 0.1, and the motion blur feedback reads 0.
  tone->SetToneMapping(TONEMAP_SCALE, 0.7f, 1.2f, 0.3f, hkvVec4(1, 0.5f, 0.25f, 1), 0.5f);
  Opt()->SetBrightness(50);  // leaves the reference brightness
  EXPECT_FLOAT_EQ(tone->GetBrightness(), 0.1f);
  EXPECT_FLOAT_EQ(tone->GetContrast(), 1.2f);
  EXPECT_FLOAT_EQ(tone->GetSaturation(), 0.7f);
  EXPECT_EQ(tone->GetTintColor(), hkvVec4(1, 0.5f, 0.25f, 1));
  EXPECT_EQ(tone->GetMotionBlurFeedback(), 0.0f);
  Opt()->SetBrightness(80);
  // The setting counts from its middle, doubled: (80 - 50) * 2 = 60, and 60 * 0.0015 + 0.1 = 0.19.
  EXPECT_FLOAT_EQ(tone->GetBrightness(), (float)(60 * 0.0015 + 0.1f));
  // The result would be -0.08, and contrast is held at 0 from below. The brightness set before
  // stays in place.
  Opt()->SetContrast(0);  // 0.52 - 0.6 < 0
  EXPECT_EQ(tone->GetContrast(), 0.0f);
  EXPECT_FLOAT_EQ(tone->GetBrightness(), (float)(60 * 0.0015 + 0.1f));
  tone->m_fReferenceContrast = 1.0f;
  Opt()->SetContrast(14);
  // With a reference of 1.0 the contrast is 0.52 + 14 * 0.0096 = 0.6544.
  EXPECT_FLOAT_EQ(tone->GetContrast(), 0.6544f);
  EXPECT_EQ(tone->GetToneMappingType(), TONEMAP_SCALE);
  EXPECT_EQ(Opt()->GetBrightness(), 80);
  EXPECT_EQ(Opt()->GetContrast(), 14);
  const std::vector<std::string> expected = {"[SystemOption] Brightness(50) : 0.100000", "[SystemOption] Brightness(80) : 0.190000",
                                             "[SystemOption] Contrast(0): 0.000000", "[SystemOption] Contrast(14): 0.654400"};
  // The numbers in the log are the applied ones: Contrast(0) shows 0.000000, after the hold at
  // zero. The spacing before the colon differs between the two messages and is part of the
  // comparison.
  EXPECT_EQ(OptionLog(), expected);
}

TEST_F(RenderFixture, BrightnessWithoutToneMapperOrContextDoesNothing) {
  frs->RemoveComponent(tone);
  Opt()->SetBrightness(70);
  Opt()->SetContrast(3);
  // With no tone mapper to write to, the setters do not even store the number, so the defaults 50
  // and 14 remain.
  EXPECT_EQ(Opt()->GetBrightness(), 50);
  EXPECT_EQ(Opt()->GetContrast(), 14);
  const VSmartPtr<VPostProcessToneMapping> another = new VPostProcessToneMapping(frs);
  frs->AddComponent(another);
  // A tone mapper is present again here, so the missing main context alone stops the second
  // SetBrightness.
  VisRenderContext_cl::SetMainRenderContext(nullptr);
  Opt()->SetBrightness(70);
  EXPECT_EQ(Opt()->GetBrightness(), 50);
  EXPECT_TRUE(OptionLog().empty());
}

TEST_F(RenderFixture, GammaVSyncAndSwitchLogs) {
  Opt()->SetGamma(75);
  float r, g, b;
  Vision::Video.GetGamma(0, r, g, b);
  // Gamma is the setting divided by 50: 75 gives 1.5, and the full 100 gives 2.
  EXPECT_FLOAT_EQ(r, 1.5f);
  EXPECT_FLOAT_EQ(b, 1.5f);
  Opt()->SetVSync(true);
  EXPECT_TRUE(Vision::Video.GetCurrentConfig()->m_bWaitVRetrace);
  EXPECT_TRUE(Opt()->GetVSync());
  Opt()->SetDestructionPhysics(false);
  Opt()->SetDepthOfField(true);
  Opt()->SetAntiAliasing(VVIDEO_MULTISAMPLE_4TIMES);
  EXPECT_EQ(frs->GetMultisampling(), VVIDEO_MULTISAMPLE_4TIMES);
  EXPECT_EQ(Opt()->GetAntiAliasing(), VVIDEO_MULTISAMPLE_4TIMES);
  // The eight-sample mode is logged under the name VVIDEO_MULTISAMPLE_OFF, as the last expected
  // line shows.
  Opt()->SetAntiAliasing(VVIDEO_MULTISAMPLE_8TIMES);
  const std::vector<std::string> expected = {"[SystemOption] Gamma(75) : 1.500000", "[SystemOption] VSync(True)",
                                             "[SystemOption] DestructionPhysics(False)", "[SystemOption] DepthOfField(True)",
                                             "[SystemOption] MultisampleMode(VVIDEO_MULTISAMPLE_4TIMES)",
                                             "[SystemOption] MultisampleMode(VVIDEO_MULTISAMPLE_OFF)"};
  EXPECT_EQ(OptionLog(), expected);
  EXPECT_EQ(Opt()->GetGamma(), 75);
}

// Brightness, contrast and gamma run from 0 to 100: any other number, whoever passes it,
// is taken as the nearest end before anything is computed with it.
TEST_F(RenderFixture, PictureSettingsOutsideTheirRangeAreTakenAsTheNearestEnd) {
  tone->m_fReferenceBrightness = 0.1f;
  tone->m_fReferenceContrast = 1.0f;
  const int brightness = Opt()->GetBrightness(), contrast = Opt()->GetContrast(), gamma = Opt()->GetGamma();
  float videoGamma[3];
  Vision::Video.GetGamma(0, videoGamma[0], videoGamma[1], videoGamma[2]);
  // The applied numbers follow from the clamped setting. Brightness 100 gives 100 * 0.0015 + 0.1 =
  // 0.25 and brightness 0 gives -0.15 + 0.1 = -0.05, so brightness may go below zero. Contrast 100
  // gives 0.52 + 0.96 = 1.48, and gamma 100 gives 2.
  struct Case {
    void (SystemOption::*set)(int);
    int value;
    int (SystemOption::*get)() const;
    int stored;
    float applied;  // the tone mapper's brightness or contrast, or the video gamma
  } cases[] = {
      {&SystemOption::SetBrightness, INT_MAX, &SystemOption::GetBrightness, 100, 0.25f},
      {&SystemOption::SetBrightness, INT_MIN, &SystemOption::GetBrightness, 0, -0.05f},
      {&SystemOption::SetBrightness, 101, &SystemOption::GetBrightness, 100, 0.25f},
      {&SystemOption::SetContrast, INT_MAX, &SystemOption::GetContrast, 100, 1.48f},
      {&SystemOption::SetContrast, INT_MIN, &SystemOption::GetContrast, 0, 0.52f},
      {&SystemOption::SetContrast, -1, &SystemOption::GetContrast, 0, 0.52f},
      {&SystemOption::SetGamma, INT_MAX, &SystemOption::GetGamma, 100, 2.0f},
      {&SystemOption::SetGamma, INT_MIN, &SystemOption::GetGamma, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    (Opt()->*c.set)(c.value);
    EXPECT_EQ((Opt()->*c.get)(), c.stored);
    float applied = 0, g = 0, b = 0;
    // The setter's own pointer decides where the applied value is read: the tone mapper for
    // brightness and contrast, the red channel of the video gamma otherwise.
    if (c.set == &SystemOption::SetBrightness) applied = tone->GetBrightness();
    else if (c.set == &SystemOption::SetContrast) applied = tone->GetContrast();
    else Vision::Video.GetGamma(0, applied, g, b);
    EXPECT_FLOAT_EQ(applied, c.applied);
  }
  Opt()->InitBrightness(brightness);
  Opt()->InitContrast(contrast);
  Opt()->InitGamma(gamma);
  // The three channels go back as they were read before the cases, since the video gamma need not
  // be what the option's number would produce.
  Vision::Video.SetGamma(0, videoGamma[0], videoGamma[1], videoGamma[2]);
}

TEST_F(SystemOptionSwitches, AntiAliasingWithoutForwardRendererOnlyWritesTheConfig) {
  // RenderFixture is not used here, so the test sets the level itself. At this same level the call
  // does log when a forward renderer is present, which gives the empty log its meaning.
  DebugLogLevelScope logLevel(2);
  Opt()->SetAntiAliasing(VVIDEO_MULTISAMPLE_4TIMES);
  EXPECT_EQ(Vision::Video.GetCurrentConfig()->m_eMultiSample, VVIDEO_MULTISAMPLE_4TIMES);
  EXPECT_TRUE(OptionLog().empty());
}

TEST_F(SystemOptionShadows, QualityGoesToTheFirstLightWithAShadowMap) {
  DebugLogLevelScope logLevel(2);
  // The light without a shadow map comes first, so the search has to pass over it and then stop at
  // the next light.
  VisLightSource_cl plain, first, second;
  // Held from their making on (a host's exception as they join takes them along).
  const VSmartPtr<IVShadowMapComponent> sm1 = new IVShadowMapComponent();
  const VSmartPtr<IVShadowMapComponent> sm2 = new IVShadowMapComponent();
  first.AddComponent(sm1);
  second.AddComponent(sm2);
  struct Case {
    int q, mode, size;
  } cases[] = {{2, 5, 2048}, {1, 1, 1024}, {0, 0, 512}};
  for (const Case& c : cases) {
    Opt()->SetShadowQuality(c.q);
    EXPECT_EQ(sm1->GetShadowMappingMode(), c.mode);
    EXPECT_EQ(sm1->GetShadowMapSize(), c.size);
    EXPECT_EQ(Opt()->GetShadowQuality(), c.q);
  }
  // The last quality applied was 0, so a second light reached by mistake would read 512 here.
  EXPECT_EQ(sm2->GetShadowMapSize(), 1024);  // untouched
  Opt()->SetShadowQuality(7);                 // stored and logged, nothing applied
  // Unlike the visibility levels, the shadow quality is not clamped: 7 is kept as given, and the
  // shadow map stays at the 512 of quality 0.
  EXPECT_EQ(Opt()->GetShadowQuality(), 7);
  EXPECT_EQ(sm1->GetShadowMapSize(), 512);
  const std::vector<std::string> expected = {"[SystemOption] ShadowQuality(2)", "[SystemOption] ShadowQuality(1)",
                                             "[SystemOption] ShadowQuality(0)", "[SystemOption] ShadowQuality(7)"};
  EXPECT_EQ(OptionLog(), expected);
}

TEST_F(RenderFixture, VisibilitySetsTheFarClipOfTheMainContext) {
  VisRenderContext_cl* ctx = frs->GetReferenceContext();
  ctx->SetClipPlanes(7.0f, 1234.0f);
  // Despite its name, _getVisibility is a setter: it stores the level, logs it and moves the far
  // clip while keeping the near clip. Level 5 is stored and logged too, but the far clip stays at
  // 10000.
  Opt()->_getVisibility(1);
  EXPECT_EQ(ctx->GetNearClip(), 7.0f);
  EXPECT_EQ(ctx->GetFarClip(), 10000.0f);
  Opt()->_getVisibility(5);
  EXPECT_EQ(ctx->GetFarClip(), 10000.0f);
  EXPECT_EQ(Opt()->GetVisibility(), 5);
  const std::vector<std::string> expected = {"[SystemOption] Visibility(1)", "[SystemOption] Visibility(5)"};
  EXPECT_EQ(OptionLog(), expected);
}

TEST_F(SystemOptionTerrain, WalkAppliesTheDistanceTableToTheWholeScene) {
  DebugLogLevelScope logLevel(2);
  VisVisibilityZone_cl* zone = VisSceneVisibility_cl::GetInstance().AddVisibilityZone();
  // Each object covers one rule of the walk: a static mesh goes by its mesh's class, other static
  // geometry by class 1 whatever class it was made with, a preset distance wins over the table,
  // and an entity without a mesh is left alone.
  VisObject3DVisData_cl staticMesh(nullptr, VisObject3DVisData_cl::OBJECT_STATIC_MESH, 3);
  staticMesh.m_iMeshFarClipClass = 2;
  VisObject3DVisData_cl staticOther(nullptr, VisObject3DVisData_cl::OBJECT_STATIC_OTHER, 3);
  VisObject3DVisData_cl staticPreset(nullptr, VisObject3DVisData_cl::OBJECT_STATIC_MESH, 0);
  staticPreset.m_fPresetFarClipDistance = 777.0f;
  VisObject3DVisData_cl entity(nullptr, VisObject3DVisData_cl::OBJECT_ENTITY, 0);
  VisObject3DVisData_cl entityNoMesh(nullptr, VisObject3DVisData_cl::OBJECT_ENTITY, 2);
  entityNoMesh.m_bHasMesh = false;
  entityNoMesh.m_fFarClipDistance = 3.0f;
  VisObject3DVisData_cl object(nullptr, VisObject3DVisData_cl::OBJECT_OTHER, 9);  // class outside the table
  zone->AddStaticGeometryInstance(&staticMesh);
  zone->AddStaticGeometryInstance(&staticOther);
  zone->AddStaticGeometryInstance(&staticPreset);
  zone->AddEntity(&entity);
  zone->AddEntity(&entityNoMesh);
  zone->AddObject(&object);
  // The objects live on this stack: the scene forgets them when the test ends, however it ends.
  struct Forget {
    // forget is declared below the six objects, so its destructor runs before theirs, also when
    // the test leaves early. Moving it above them would have it remove objects that are already
    // gone.
    std::vector<VisObject3DVisData_cl*> objects;
    ~Forget() {
      for (VisObject3DVisData_cl* o : objects) VisSceneVisibility_cl::GetInstance().RemoveObject(o);
    }
  } forget{{&staticMesh, &staticOther, &staticPreset, &entity, &entityNoMesh, &object}};
  VTestHandle<VisParticleEffect_cl> effect = VisParticleGroupManager_cl::GlobalManager().AddEffect(new VisParticleEffect_cl());
  effect->m_iFarClipClass = 1;
  // The group pointers are plain and the effect owns the groups, so they may be read only while
  // the effect exists. That is why the effect is checked after each walk, before the expectations.
  ParticleGroupBase_cl* group = effect->AddParticleGroup();
  group->m_fNearClipDistance = 50.0f;
  ParticleGroupBase_cl* presetGroup = effect->AddParticleGroup();
  presetGroup->m_fPresetFarClipDistance = 333.0f;
  ParticleGroupBase_cl* noVis = effect->AddParticleGroup();
  noVis->SetHasVisibilityData(false);
  VProjectedWallmark* wallmark = VWallmarkManager::GlobalManager().CreateProjectedWallmark();
  wallmark->m_iFarClipClass = 2;
  VisLightSource_cl light;
  light.SetFarClipClass(1);

  Opt()->SetTerrainVisibility(0);
  QV_SKIP_IF_TAKEN(effect);  // its groups go with it
  EXPECT_EQ(staticMesh.GetFarClipDistance(), 10000.0f);   // the mesh's class
  EXPECT_EQ(staticOther.GetFarClipDistance(), 5000.0f);   // class 1
  EXPECT_EQ(staticPreset.GetFarClipDistance(), 777.0f);
  EXPECT_TRUE(staticMesh.m_bClipFlag && staticOther.m_bClipFlag && staticPreset.m_bClipFlag);
  // Level 0 with class 0 is the smallest entry of the table, 1.
  EXPECT_EQ(entity.GetFarClipDistance(), 1.0f);
  EXPECT_TRUE(entity.m_bClipFlag);
  EXPECT_EQ(entityNoMesh.GetFarClipDistance(), 3.0f);  // skipped
  EXPECT_FALSE(entityNoMesh.m_bClipFlag);
  // Class 9 is taken as the last column, 3, which gives 9999999.
  EXPECT_EQ(object.GetFarClipDistance(), 9999999.0f);
  EXPECT_EQ(group->GetFadeMode(), FADEMODE_CUSTOM);
  // The fade runs from the group's near clip distance to its far clip distance, here 50 to 5000
  // for class 1 at level 0.
  EXPECT_EQ(group->GetFadeStart(), 50.0f);
  EXPECT_EQ(group->GetFadeEnd(), 5000.0f);
  EXPECT_EQ(group->m_fFarClipDistance, 5000.0f);
  EXPECT_EQ(presetGroup->m_fFarClipDistance, 333.0f);
  EXPECT_EQ(noVis->GetFadeMode(), FADEMODE_CUSTOM);
  // A group without visibility data gets the custom fade mode but no distance, so its fade end
  // stays 0.
  EXPECT_EQ(noVis->GetFadeEnd(), 0.0f);
  EXPECT_EQ(wallmark->GetFarClipDistance(), 10000.0f);
  EXPECT_EQ(light.GetFarClipDistance(), 5000.0f);
  EXPECT_EQ(Opt()->GetTerrainVisibility(), 0);

  Opt()->SetTerrainVisibility(2);
  QV_SKIP_IF_TAKEN(effect);
  // A second walk starts again from the classes and not from the distances of the first: class 2
  // at level 2 is 100000, class 1 is 20000.
  EXPECT_EQ(staticMesh.GetFarClipDistance(), 100000.0f);
  EXPECT_EQ(group->GetFadeEnd(), 20000.0f);
  EXPECT_EQ(light.GetFarClipDistance(), 20000.0f);

  Opt()->SetTerrainVisibility(3);  // ignored, not logged
  Opt()->SetTerrainVisibility(-1);
  // Out-of-range terrain levels are refused outright, where the object and particle setters would
  // clamp them: 3 and -1 both leave level 2 in force.
  EXPECT_EQ(Opt()->GetTerrainVisibility(), 2);
  EXPECT_EQ(staticMesh.GetFarClipDistance(), 100000.0f);
  const std::vector<std::string> expected = {"[SystemOption] TerrainVisibility(0)", "[SystemOption] TerrainVisibility(2)"};
  EXPECT_EQ(OptionLog(), expected);
}

TEST_F(SystemOptionTerrain, FogOfTheLevelComesFromTheFogHelper) {
  VFogHelper::SetInstance(new VFogHelper());
  VFogParameters fog;
  fog.fDepthEnd = 4321.0f;
  fog.depthMode = 1;
  VFogHelper::GetInstance()->SetFogParameters(fog, 1);
  VFogHelper::GetInstance()->OnSceneLoaded("none");  // no fog file: every level copies the world fog
  // The scene load has just overwritten level 1 with the world fog, so the level's own fog is set
  // again. Only then can the walk at level 1 carry the depth end of 4321 into the world.
  VFogHelper::GetInstance()->SetFogParameters(fog, 1);
  Opt()->SetTerrainVisibility(1);
  EXPECT_EQ(Vision::World.GetFogParameters(), fog);
  // The helper is global, so it is removed here lest later terrain walks take their fog from it.
  VFogHelper::RemoveInstance();
}

// The list is enumerated once in the options' life, by the first SetSelectResolution,
// so its cases run in one test, in the order one life goes through them.
TEST_F(SystemOptionResolution, TheListIsMadeOnceFromThe32Bit60HzModes) {
  // Without modes the first call lists nothing and the list counts as made: modes that
  // come later are not listed.
  Vision::Video.SetAdapterModes(0, {});
  // This has to be the first SetSelectResolution of the whole program run, because it uses up the
  // single enumeration. Another test calling it earlier would change the outcome here.
  Opt()->SetSelectResolution(0);
  EXPECT_TRUE(Opt()->GetResolutionList().empty());
  Vision::Video.SetAdapterModes(0, {{800, 600, 32, 60}});
  Opt()->SetSelectResolution(0);
  EXPECT_TRUE(Opt()->GetResolutionList().empty());
  // The enumeration keeps the 32-bit 60 Hz modes in their order.
  Vision::Video.SetAdapterModes(0, {{800, 600, 32, 60}, {1024, 768, 16, 60}, {1280, 720, 32, 75}, {1920, 1080, 32, 60}});
  // Calling the enumeration directly fills the list even though it already counts as made. Of the
  // four modes, 1024x768 drops out for its 16 bits and 1280x720 for its 75 Hz.
  Opt()->_getResolution();
  // Stops the test on a wrong size, since front and back must not be called on an empty list.
  ASSERT_EQ(Opt()->GetResolutionList().size(), 2u);
  EXPECT_EQ(*Opt()->GetResolutionList().front(), std::make_pair(800, 600));
  EXPECT_EQ(*Opt()->GetResolutionList().back(), std::make_pair(1920, 1080));
  Opt()->SetSelectResolution(2);
  EXPECT_EQ(Opt()->GetSelectResolution(), 2);
  Opt()->SetSelectResolution(3);
  EXPECT_EQ(Opt()->GetSelectResolution(), 2);
  // Clean empties the list but does not clear the mark that it was made, so the next selection
  // finds nothing to list.
  Opt()->Clean();
  EXPECT_TRUE(Opt()->GetResolutionList().empty());
  Opt()->SetSelectResolution(0);  // the list is not enumerated again
  EXPECT_TRUE(Opt()->GetResolutionList().empty());
  EXPECT_EQ(Opt()->GetSelectResolution(), 0);
  // The modes were given to the video adapter, not to the options, so the test takes them away
  // itself.
  Vision::Video.SetAdapterModes(0, {});
}
