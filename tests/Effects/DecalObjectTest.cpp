// Projected decals: the values drawn from the platform's rand sequence, the
// animated textures, and the decal removed after its life and fade.
#include "ParticleTestSupport.h"

#include "Effects/VDecalObject.h"
#include "EnginePlugin/VWallmarkManager.h"
#include "Vision/Renderer/VTexAnimInfo.h"
#include "Windows/VWindows.h"

namespace {
// The original platform's generator, worked out here on its own.
struct PlatformRand {
  // Matches the seed of WinCRT::srand(1); a test that compares the two must seed with 1 first, or
  // they run apart.
  uint32_t state = 1;
  int Next() {
    // Unsigned arithmetic wraps at 32 bits, which the sequence relies on; a signed state would
    // overflow.
    state = state * 214013u + 2531011u;
    // Bits 16 to 30 give 0 to 32767. From state 1 the first step makes 2745024, so the first
    // number is 41 and the second 18467.
    return (int)((state >> 16) & 0x7FFF);
  }
};
}  // namespace

TEST_F(ParticleFixture, DecalValuesComeFromTheRandSequence) {
  WinCRT::srand(1);
  PlatformRand expected;
  // The last column is the expected fade: 0.5 when the decal has a life, 0 when its life is 0.
  struct { float range, size, life, fade; } cases[] = {{360, 20, 3, 0.5f}, {90, 5, 0, 0}, {0, 40, 10, 0.5f}};
  for (const auto& c : cases) {
    // The rotation takes the first number and the radius the second, so these two lines must keep
    // their order. In the first case 41 gives about 0.45 of 360, and 18467 gives a radius of about
    // 28.45. A range of 0 still uses up a number.
    const float rotation = (float)expected.Next() * (1.0f / 32767.0f) * c.range;
    const float radius = c.size + (float)expected.Next() * (1.0f / 32767.0f) * 15.0f;
    VProjectedWallmark* mark = VDecalObject::PrintDecal("Particles\\Textures\\Scorch.dds", hkvVec3(1, 2, 3), c.range, c.size, c.life);
    ASSERT_NE(mark, nullptr);
    EXPECT_FLOAT_EQ(mark->GetRotation(), rotation);
    EXPECT_FLOAT_EQ(mark->GetRadius(), radius);
    EXPECT_FLOAT_EQ(mark->GetDepth(), radius * 3.0f);
    EXPECT_EQ(mark->GetPosition(), hkvVec3(1, 2, 3));
    // The origin lies 5 above the position along z: 3 becomes 8.
    EXPECT_EQ(mark->GetOrigin(), hkvVec3(1, 2, 8));
    EXPECT_EQ(mark->GetTransparency(), 2);
    EXPECT_EQ(mark->GetColor(), VColorRef(255, 255, 255, 255));
    EXPECT_EQ(mark->GetLifeTime(), c.life);
    EXPECT_EQ(mark->GetFadeOutTime(), c.fade);
    ASSERT_NE(mark->GetTexture(), nullptr);
    EXPECT_EQ(mark->GetTexture()->GetResourceFlags() & 4, 4);
    EXPECT_EQ(mark->GetTexture()->GetAnimationInfo(), nullptr);
    if (c.range == 0) {
      EXPECT_EQ(mark->GetRotation(), 0.0f);
    }
  }
  // A missing file makes nothing and draws no number.
  EXPECT_EQ(VDecalObject::PrintDecal("Particles\\Textures\\Missing.dds", hkvVec3(), 360, 20, 3), nullptr);
  EXPECT_EQ(VDecalObject::PrintDecal(nullptr, hkvVec3(), 360, 20, 3), nullptr);
  // The three decals drew six numbers, so both sides must now give the seventh; a draw by either
  // failed call would shift the sequence.
  EXPECT_EQ(WinCRT::rand(), expected.Next());
}

TEST_F(ParticleFixture, DecalRadiusStaysWithinItsJitter) {
  for (int i = 0; i < 200; ++i) {
    VProjectedWallmark* mark = VDecalObject::PrintDecal("Particles\\Textures\\Scorch.dds", hkvVec3(), 0, 10, 0);
    ASSERT_NE(mark, nullptr);
    // The jitter is 0 to 15 on top of the size 10, and both ends can be reached because the
    // largest number scales to about 1. No seed is set here, as the bounds hold for any sequence.
    EXPECT_GE(mark->GetRadius(), 10.0f);
    EXPECT_LE(mark->GetRadius(), 25.0f);
    EXPECT_EQ(mark->GetRotation(), 0.0f);
  }
}

TEST_F(ParticleFixture, AnimatedDecalsTakeEveryFrameOfTheirDescription) {
  // The texture is named after the description without its extension.
  VProjectedWallmark* mark = VDecalObject::PrintDecal("Particles\\Textures\\Footprint.texanim", hkvVec3(), 0, 10, 1);
  ASSERT_NE(mark, nullptr);
  VTextureObject* texture = mark->GetTexture();
  ASSERT_NE(texture, nullptr);
  EXPECT_STREQ(texture->GetFilename(), "Particles\\Textures\\Footprint");
  TextureAnimInfo_t* info = texture->GetAnimationInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetFrameCount(), 3);
  EXPECT_NE(info->GetFrame(0), nullptr);
  // The last frame has no texture yet still counts among the three, so a caller must check each
  // frame for null.
  EXPECT_EQ(info->GetFrame(2), nullptr);
  // The extension counts only in lower case: this one is a plain texture.
  VProjectedWallmark* upper = VDecalObject::PrintDecal("Particles\\Textures\\Upper.TEXANIM", hkvVec3(), 0, 10, 1);
  ASSERT_NE(upper, nullptr);
  ASSERT_NE(upper->GetTexture(), nullptr);
  EXPECT_EQ(upper->GetTexture()->GetAnimationInfo(), nullptr);
  EXPECT_STREQ(upper->GetTexture()->GetFilename(), "Particles\\Textures\\Upper.TEXANIM");
}

TEST_F(ParticleFixture, ADecalIsRemovedAfterItsLifeAndFade) {
  // Held by smart pointers so that IsRemoved can still be asked once the manager has dropped the
  // decals.
  VProjectedWallmarkPtr mark = VDecalObject::PrintDecal("Particles\\Textures\\Scorch.dds", hkvVec3(), 360, 20, 1.0f);
  VProjectedWallmarkPtr lasting = VDecalObject::PrintDecal("Particles\\Textures\\Scorch.dds", hkvVec3(), 360, 20, 0.0f);
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(VWallmarkManager::GlobalManager().GetProjectedWallmarkCount(), 2);
  Frames(10);  // 1 second: the life is over, the fade starts
  EXPECT_FALSE(mark->IsRemoved());
  // 1.3 seconds in, 0.3 into the 0.5 second fade, so the alpha lies strictly between its ends.
  Frames(3);
  EXPECT_LT(mark->GetFadeAlpha(), 1.0f);
  EXPECT_GT(mark->GetFadeAlpha(), 0.0f);
  // 1.6 seconds in, one frame past the 1.5 of life and fade together.
  Frames(3);
  EXPECT_TRUE(mark->IsRemoved());
  EXPECT_FALSE(lasting->IsRemoved());
  EXPECT_EQ(VWallmarkManager::GlobalManager().GetProjectedWallmarkCount(), 1);
  // A life of 0 never runs out, so this decal goes only with its scene.
  Vision::UnloadScene();
  EXPECT_TRUE(lasting->IsRemoved());
}

TEST_F(ParticleFixture, DecalValuesThatAreNotNumbersDrawNothing) {
  const float nan = NAN;
  struct { hkvVec3 position; float range, size, life; } cases[] = {
      {hkvVec3(nan, 0, 0), 360, 20, 3}, {hkvVec3(), nan, 20, 3}, {hkvVec3(), 360, INFINITY, 3}, {hkvVec3(), 360, 20, nan}};
  for (const auto& c : cases) {
    // Seeded anew for each case, so that the next number must be 41; a call that had drawn one
    // would leave 18467.
    WinCRT::srand(1);
    EXPECT_EQ(VDecalObject::PrintDecal("Particles\\Textures\\Scorch.dds", c.position, c.range, c.size, c.life), nullptr);
    PlatformRand expected;
    EXPECT_EQ(WinCRT::rand(), expected.Next());  // the sequence was not drawn from
  }
}
