// The game particle base: attachment to entities and bones, the rotation mask,
// ageing at the anchor's animation speed, the rubbish countdown, and the anchor
// that goes away mid-life.
#include "ParticleTestSupport.h"

#include <cmath>

#include "Effects/GameParticle_cl.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisSkeleton_cl.h"

// Drives game particles through their life on an anchor and compares position, rotation, clock and
// child count with values worked out by hand. Attaching places a particle at once, while a later
// move of the anchor reaches it only in a following frame, so the tests set the follow flag and
// rotation mask before they attach and run frames before they read again. Time moves only through
// those frames, which makes ages and countdowns plain sums of steps. Anchors are either plain
// entities or AnchorMover characters, whose bones, animation speed and bone query counter the
// tests can set or read. The tests share the engine's global entity list and message list.
V_IMPLEMENT_DYNCREATE(AnchorMover, CMover, &Vision::GetEngineModule())
V_IMPLEMENT_DYNCREATE(DisposalRecorder, VisBaseEntity_cl, &Vision::GetEngineModule())

namespace {
GameParticle_cl* Plain(const hkvVec3& pos = hkvVec3()) { return ParticleFixture::Make<GameParticle_cl>("GameParticle_cl", pos); }

// The arguments run roll, pitch, yaw, as in EulerMatrix, while SetOrientation on an entity takes
// yaw first. SetOrientation(60, 20, 30) therefore matches EulerMatrix(30, 20, 60); mixing the two
// orders would give wrong expected rotations.
hkvQuat Quat(float roll, float pitch, float yaw) {
  hkvQuat q;
  q.setFromEulerAngles(roll, pitch, yaw);
  return q;
}
}  // namespace

TEST_F(ParticleFixture, DefaultsOfAPlainParticle) {
  GameParticle_cl* p = Plain();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetType(), PARTICLEOBJECT_NONE);
  EXPECT_FALSE(p->IsAttached());
  EXPECT_TRUE(p->GetFollowEntityState());
  EXPECT_EQ(p->GetUpdateRot(), 7);
  EXPECT_TRUE(p->GetApplyAnimSpeed());
  EXPECT_TRUE(p->GetHideWhenEntityInvisible());
  EXPECT_EQ(p->GetBoneIndex(), -1);
  EXPECT_EQ(p->GetTrashCountdown(), 7.0f);
  EXPECT_STREQ(p->GetParticleObjectFile(), "");
  EXPECT_FALSE(p->IsDead());
  EXPECT_FALSE(p->IsLoopParticle());
  EXPECT_EQ(p->GetParticleEffect(), nullptr);
  EXPECT_EQ(p->GetParticleScale(), hkvVec3(1, 1, 1));
  EXPECT_FALSE(p->GetRemoveWhenFinished());
  p->SetParticleObjectFile("Particles\\Finite.xml", true);  // the plain kind only keeps the name
  EXPECT_STREQ(p->GetParticleObjectFileName(), "Particles\\Finite.xml");
  p->SetPostProcessEffect(1);
  p->SetPostProcessEffect(2);
  // Removing an effect that is not the current one changes nothing: 2 replaced 1, so taking away 1
  // leaves 2 in place.
  p->RemovePostProcessEffect(1);
  EXPECT_EQ(p->GetPostProcessEffect(), 2);
  // A fade-out time above zero matches even when t is already past it, as 0.5 does against 1.0.
  // With no fade-out time, 0 against 0 fails because the comparison with t is strict.
  struct { float fadeOut, t; bool match; } fades[] = {{0.0f, 0.0f, false}, {0.5f, 1.0f, true}, {0.0f, -1.0f, true}};  // no fade-out time, but it is greater than t
  for (const auto& f : fades) {
    p->SetFadeOutTime(f.fadeOut);
    EXPECT_EQ(p->MatchFadeOut(f.t), f.match) << f.fadeOut << " " << f.t;
  }
  // The engine's factory and the kept-classes closure make the plain kind.
  GameParticle_cl* made = static_cast<GameParticle_cl*>(GameParticle_cl::CreateObject());
  // This object comes straight from the factory and not through the fixture, so the test deletes
  // it itself.
  EXPECT_EQ(made->GetType(), PARTICLEOBJECT_NONE);
  delete made;
}

TEST_F(ParticleFixture, EntityAttachmentFollowsTurnsTheOffsetAndMasksTheRotation) {
  struct Case {
    const char* name;
    bool follow;
    // One bit for each angle the particle takes over: 1 is yaw, 2 is pitch, 4 is roll. So 3 keeps
    // yaw and pitch, 7 keeps the whole rotation and 0 leaves the identity.
    int mask;
    hkvMat3 expectedRotation;
  };
  // The anchor is turned by roll 30, pitch 20, yaw 60; the attachment adds nothing.
  const Case cases[] = {
      {"follow, all angles", true, 7, EulerMatrix(30, 20, 60)},
      {"follow, yaw only", true, 1, EulerMatrix(0, 0, 60)},
      {"follow, pitch only", true, 2, EulerMatrix(0, 20, 0)},
      {"follow, roll only", true, 4, EulerMatrix(30, 0, 0)},
      {"follow, yaw and pitch", true, 3, EulerMatrix(0, 20, 60)},
      {"follow, no rotation", true, 0, hkvMat3()},
      {"stays", false, 7, EulerMatrix(30, 20, 60)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VTestHandle<VisBaseEntity_cl> anchor = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(100, 0, 0));
    anchor->SetOrientation(60, 20, 30);
    VTestHandle<GameParticle_cl> p = Plain();
    // Both settings must come before the attach, because attaching already computes the position
    // and the masked rotation that are checked below without a frame in between.
    p->SetFollowEntityState(c.follow);
    p->SetUpdateRot(c.mask);
    ASSERT_TRUE(p->AttachToEntity(anchor, hkvVec3(10, 0, 0), hkvQuat()));
    EXPECT_EQ(p->GetAnchorKind(), GameParticle_cl::ANCHOR_ENTITY);
    EXPECT_EQ(p->GetParent(), anchor);
    // Placed at once: the offset turned by the anchor's rotation.
    const hkvVec3 placed = hkvVec3(100, 0, 0) + anchor->GetRotationMatrix() * hkvVec3(10, 0, 0);
    EXPECT_TRUE(p->GetPosition().isEqual(placed, 1e-3f));
    // The mask limits only the particle's own rotation. The offset above is turned by the anchor's
    // full rotation in every case, even with mask 0.
    EXPECT_TRUE(p->GetRotationMatrix().isEqual(c.expectedRotation, 1e-4f));
    anchor->SetPosition(hkvVec3(0, 200, 0));
    Frame();
    QV_SKIP_IF_TAKEN(anchor, p);
    // Only the anchor's position changed, so the turned offset is the same as before and the base
    // shifts from (100, 0, 0) to (0, 200, 0).
    const hkvVec3 moved = hkvVec3(0, 200, 0) + anchor->GetRotationMatrix() * hkvVec3(10, 0, 0);
    // The case that does not follow was placed by the attach like the others, but the frame leaves
    // it at its first position.
    EXPECT_TRUE(p->GetPosition().isEqual(c.follow ? moved : placed, 1e-3f));
    // A forced update moves an attachment that does not follow.
    p->UpdateAttachment(true);
    EXPECT_TRUE(p->GetPosition().isEqual(moved, 1e-3f));
  }
}

TEST_F(ParticleFixture, AttachmentRotationIsAppliedAfterTheAnchorsRotation) {
  VisBaseEntity_cl* anchor = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  anchor->SetOrientation(90, 0, 0);
  GameParticle_cl* p = Plain();
  ASSERT_TRUE(p->AttachToEntity(anchor, hkvVec3(), Quat(0, 0, 45)));
  // The anchor's yaw of 90 and the attachment's yaw of 45 add up to 135.
  EXPECT_TRUE(p->GetRotationMatrix().isEqual(EulerMatrix(0, 0, 135), 1e-4f));
  hkvVec3 offset;
  hkvQuat rotation;
  ASSERT_TRUE(p->GetCurrentAnchor(offset, rotation));
  // GetCurrentAnchor hands back the attachment's own offset and rotation relative to the anchor,
  // hence yaw 45 here and not the world yaw of 135.
  EXPECT_TRUE(rotation.isEqual(Quat(0, 0, 45), 1e-5f));
  // Replaces offset and rotation together and places the particle again without a frame. The
  // offset lies on the yaw axis, so the anchor's turn leaves it at (0, 0, 5), and with the extra
  // 45 gone the rotation falls back to the anchor's 90.
  ASSERT_TRUE(p->SetCurrentAnchor(hkvVec3(0, 0, 5), hkvQuat()));
  EXPECT_TRUE(p->GetPosition().isEqual(hkvVec3(0, 0, 5), 1e-4f));
  EXPECT_TRUE(p->GetRotationMatrix().isEqual(EulerMatrix(0, 0, 90), 1e-4f));
}

TEST_F(ParticleFixture, BoneAttachmentTakesTheBonesPlaceAndTurnsTheOffsetBackwards) {
  // The flag and the mask change only the rotation the particle ends up with; all three cases
  // expect the same position. With onlyTranslate set, the result is the identity although mask 7
  // would let every angle through.
  struct { const char* name; bool onlyTranslate; int mask; hkvMat3 rotation; } cases[] = {
      {"bone rotation", false, 7, EulerMatrix(0, 0, 90)},
      {"only the bone's position", true, 7, hkvMat3()},
      {"bone rotation, no rotation kept", false, 0, hkvMat3()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VTestHandle<VisBaseEntity_cl> anchor = Posed(hkvVec3(50, 0, 0));
    anchor->SetOrientation(90, 0, 0);
    const int head = anchor->GetMesh()->GetSkeleton()->GetBoneIndexByName("Bip01 Head");
    hkvVec3 bonePos;
    hkvQuat boneRot;
    // Read before the attach and used again after the anchor has moved, so the later check has to
    // add the move to this position.
    ASSERT_TRUE(anchor->GetBoneCurrentWorldSpaceTransformation(head, bonePos, boneRot));
    VTestHandle<GameParticle_cl> p = Plain();
    p->SetEnableOnlyTranslateBonePos(c.onlyTranslate);
    p->SetUpdateRot(c.mask);
    ASSERT_TRUE(p->AttachToBone(anchor, "Bip01 Head", hkvVec3(10, 0, 0), hkvQuat()));
    EXPECT_EQ(p->GetAnchorKind(), GameParticle_cl::ANCHOR_BONE);
    EXPECT_EQ(p->GetBoneIndex(), head);
    // The offset is turned by the inverse of the bone's world rotation (yaw 90 here):
    // (10, 0, 0) becomes (0, -10, 0), whatever rotation the object itself keeps.
    EXPECT_TRUE(p->GetPosition().isEqual(bonePos + hkvVec3(0, -10, 0), 1e-3f));
    EXPECT_TRUE(p->GetRotationMatrix().isEqual(c.rotation, 1e-4f));
    // A bone attachment always follows.
    anchor->SetPosition(hkvVec3(50, 30, 0));
    Frame();
    QV_SKIP_IF_TAKEN(p);
    // The anchor went from y 0 to y 30 without turning, so the bone moves by (0, 30, 0) and the
    // turned offset stays (0, -10, 0), a net 20 along y from the first bone position.
    EXPECT_TRUE(p->GetPosition().isEqual(bonePos + hkvVec3(0, 30, 0) + hkvVec3(0, -10, 0), 1e-3f));
  }
}

TEST_F(ParticleFixture, BonesTheSkeletonLacksAreAskedOfACharacterEveryFrame) {
  VTestHandle<AnchorMover> mover = Character();
  ASSERT_NE(mover, nullptr);
  mover->PlaceBone("Weapon_Tip", hkvVec3(5, 6, 7));
  VTestHandle<GameParticle_cl> p = Plain();
  ASSERT_TRUE(p->AttachToBone(mover, "Weapon_Tip"));
  // The attach succeeds although the skeleton has no such bone. The index stays -1 and the
  // position comes from asking the character by name.
  EXPECT_EQ(p->GetBoneIndex(), -1);
  EXPECT_TRUE(p->GetPosition().isEqual(hkvVec3(5, 6, 7), 1e-4f));
  mover->PlaceBone("Weapon_Tip", hkvVec3(8, 8, 8));
  // Taken after the bone has been moved and before the frame, so a higher count can only come from
  // queries made during that frame. The exact number per frame is left open.
  const int asked = mover->m_iBoneQueries;
  Frame();
  QV_SKIP_IF_TAKEN(p, mover);
  EXPECT_GT(mover->m_iBoneQueries, asked);
  EXPECT_TRUE(p->GetPosition().isEqual(hkvVec3(8, 8, 8), 1e-4f));
  // Another entity without the bone: the origin.
  VTestHandle<VisBaseEntity_cl> posed = Posed(hkvVec3(40, 0, 0));
  // The entity stands at (40, 0, 0), yet the particle lands at (1, 0, 0): without a bone the
  // offset counts from the world origin, not from the entity.
  ASSERT_TRUE(p->AttachToBone(posed, "Weapon_Tip", hkvVec3(1, 0, 0), hkvQuat()));
  EXPECT_EQ(p->GetParent(), posed);
  EXPECT_EQ(mover->GetModSysChildCount(), 0);  // attaching again left the first anchor
  EXPECT_TRUE(p->GetPosition().isEqual(hkvVec3(1, 0, 0), 1e-4f));
  // The skeleton changed: the index is looked up again.
  EXPECT_TRUE(p->UpdateBoneIndex());
  // The lookup just above returned true although this skeleton lacks Weapon_Tip, so its result
  // does not say that the bone was found. It turns false below, once the entity has no mesh to
  // search.
  ASSERT_TRUE(p->AttachToBone(posed, "Bip01 Neck"));
  posed->SetMesh(static_cast<const char*>(nullptr));
  EXPECT_FALSE(p->UpdateBoneIndex());
}

TEST_F(ParticleFixture, AttachRefusalsAndDetach) {
  GameParticle_cl* p = Plain(hkvVec3(1, 2, 3));
  VisBaseEntity_cl* anchor = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(9, 9, 9));
  EXPECT_FALSE(p->AttachToEntity(nullptr));
  EXPECT_FALSE(p->AttachToBone(nullptr, "Bip01"));
  EXPECT_FALSE(p->AttachToBone(anchor, nullptr));
  // A particle cannot be its own anchor.
  EXPECT_FALSE(p->AttachToEntity(p));
  EXPECT_FALSE(p->IsAttached());
  // The refused calls must leave the particle where it was created, not move it to the anchor at
  // (9, 9, 9).
  EXPECT_EQ(p->GetPosition(), hkvVec3(1, 2, 3));
  EXPECT_FALSE(p->Detach());
  hkvVec3 offset;
  hkvQuat rotation;
  EXPECT_FALSE(p->GetCurrentAnchor(offset, rotation));
  EXPECT_FALSE(p->SetCurrentAnchor(offset, rotation));
  // Numbers that are not finite are refused and change nothing.
  EXPECT_FALSE(p->AttachToEntity(anchor, hkvVec3(NAN, 0, 0), hkvQuat()));
  EXPECT_FALSE(p->AttachToBone(anchor, "Bip01", hkvVec3(), hkvQuat(0, 0, 0, INFINITY)));
  EXPECT_FALSE(p->IsAttached());
  // This anchor was given no mesh, and attaching to a bone by name is still accepted. It sets up a
  // valid attachment for the refused change that follows.
  ASSERT_TRUE(p->AttachToBone(anchor, "Bip01", hkvVec3(1, 0, 0), Quat(0, 0, 10)));
  EXPECT_FALSE(p->SetCurrentAnchor(hkvVec3(0, NAN, 0), hkvQuat()));
  ASSERT_TRUE(p->GetCurrentAnchor(offset, rotation));
  // The refused offset with NAN has not overwritten the stored one, so a failed SetCurrentAnchor
  // keeps the earlier attachment whole.
  EXPECT_EQ(offset, hkvVec3(1, 0, 0));
  EXPECT_TRUE(p->Detach());
  EXPECT_FALSE(p->IsAttached());
  EXPECT_EQ(p->GetAnchorEntity(), nullptr);
  EXPECT_EQ(p->GetParent(), nullptr);
  // Detaching clears both ends of the link: the particle's parent and the anchor's list of
  // children.
  EXPECT_EQ(anchor->GetModSysChildCount(), 0);
  EXPECT_STREQ(p->GetBoneName().AsChar(), "Bip01");  // the bone name stays
  EXPECT_EQ(p->GetBoneIndex(), -1);
}

TEST_F(ParticleFixture, TheClockRunsAtTheAnchorCharactersAnimationSpeedEvenInSlowMotion) {
  VTestHandle<AnchorMover> mover = Character();
  ASSERT_NE(mover, nullptr);
  ASSERT_NE(mover->GetStateMachine(), nullptr);
  mover->SetAnimSpeed(2.0f);
  VTestHandle<VisBaseEntity_cl> plainAnchor = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  VTestHandle<GameParticle_cl> onCharacter = Plain();
  VTestHandle<GameParticle_cl> onEntity = Plain();
  VTestHandle<GameParticle_cl> free = Plain();
  onCharacter->AttachToEntity(mover);
  onEntity->AttachToEntity(plainAnchor);
  Frame(0.25f);
  QV_SKIP_IF_TAKEN(free, mover, onEntity, onCharacter);
  // The step is multiplied by the anchor's animation speed: 0.25 * 2 = 0.5. A plain entity has no
  // such speed, so its particle ages by the bare 0.25.
  EXPECT_FLOAT_EQ(onCharacter->GetCurTime(), 0.5f);
  EXPECT_FLOAT_EQ(onEntity->GetCurTime(), 0.25f);
  EXPECT_EQ(free->GetCurTime(), 0.0f);  // unattached: never ages
  mover->SetSlowTime(5.0f, 0.25f);
  Frame(0.25f);
  QV_SKIP_IF_TAKEN(onCharacter);
  // The second frame again adds 0.25 * 2, which takes the clock from 0.5 to 1.0.
  EXPECT_FLOAT_EQ(onCharacter->GetCurTime(), 1.0f);  // the slow motion does not slow it
}

TEST_F(ParticleFixture, RubbishSevenSecondsAfterDeathAndNeverWhileAlive) {
  VTestHandle<VisBaseEntity_cl> anchor = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  VTestHandle<GameParticle_cl> p = Plain();
  p->AttachToEntity(anchor);
  p->Show();
  EXPECT_GT(p->GetShowStartTime(), 0.0f);
  // Fifty seconds alive, far more than the seven of the countdown, which must still be full
  // afterwards.
  Frames(100, 0.5f);
  QV_SKIP_IF_TAKEN(p);
  EXPECT_EQ(p->GetTrashCountdown(), 7.0f);
  EXPECT_FALSE(p->IsTrashParticle());
  EXPECT_TRUE(p->Hide());
  EXPECT_TRUE(p->IsDead());
  // 13 * 0.5 = 6.5 seconds dead, which leaves 0.5 of the 7 and stops one step short of rubbish.
  Frames(13, 0.5f);
  QV_SKIP_IF_TAKEN(p);
  EXPECT_FLOAT_EQ(p->GetTrashCountdown(), 0.5f);
  // Shown again before the end: the countdown starts over on the next think.
  p->Show();
  Frame(0.5f);
  QV_SKIP_IF_TAKEN(p);
  EXPECT_EQ(p->GetTrashCountdown(), 7.0f);
  p->Hide();
  // The countdown is full again, so it takes 14 * 0.5 = 7 seconds to run out; the 6.5 seconds from
  // the first death do not count.
  Frames(14, 0.5f);
  QV_SKIP_IF_TAKEN(p);
  EXPECT_TRUE(p->IsTrashParticle());
  // Rubbish stays rubbish: the countdown no longer runs, even when shown.
  p->Show();
  Frame(0.5f);
  QV_SKIP_IF_TAKEN(p);
  EXPECT_TRUE(p->IsTrashParticle());
}

TEST_F(ParticleFixture, ANeverShownParticleIsRubbishFiveSecondsAfterItsShowTime) {
  VTestHandle<VisBaseEntity_cl> anchor = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  VTestHandle<GameParticle_cl> p = Plain();
  p->AttachToEntity(anchor);
  p->SetParticleShowTime(2.0f);
  Frames(13, 0.5f);  // 6.5 seconds
  QV_SKIP_IF_TAKEN(p);
  EXPECT_FALSE(p->IsTrashParticle());
  // Reaching the limit exactly is enough. Steps of 0.5 add up without rounding error, so the
  // boundary falls on this frame and not on the next.
  Frame(0.5f);  // 7 = show time + 5
  QV_SKIP_IF_TAKEN(p);
  EXPECT_TRUE(p->IsTrashParticle());
  // A free particle never ages, so never becomes rubbish this way.
  VTestHandle<GameParticle_cl> free = Plain();
  // Ten seconds would be well past the limit for an attached particle that was not shown.
  Frames(20, 0.5f);
  QV_SKIP_IF_TAKEN(free);
  EXPECT_FALSE(free->IsTrashParticle());
}

TEST_F(ParticleFixture, AnAnchorThatGoesByAnyRoadLeavesItsParticlesDetachedAndRubbish) {
  enum class Road { Removed, Disposed, Destroyed, BoneOfARemovedCharacter };
  for (Road road : {Road::Removed, Road::Disposed, Road::Destroyed, Road::BoneOfARemovedCharacter}) {
    SCOPED_TRACE((int)road);
    // Holds the reference that keeps the entity alive on the Destroyed road; clearing it further
    // down is what destroys the anchor.
    VisBaseEntityPtr loose;
    VTestHandle<VisBaseEntity_cl> anchor = nullptr;
    if (road == Road::Destroyed) {
      loose = new VisBaseEntity_cl();  // not in the game: it goes with its last reference
      anchor = loose;
    } else if (road == Road::BoneOfARemovedCharacter) {
      anchor = Character();
    } else {
      anchor = Posed();
    }
    VTestHandle<GameParticle_cl> p = Plain();
    // Shown and alive, so neither the countdown after death nor the limit for unshown particles
    // can apply. If it turns into rubbish, the loss of the anchor is the cause.
    p->Show();
    // The loose entity is used through an entity attachment and the others through a bone, so both
    // kinds of anchor are covered.
    ASSERT_TRUE(road == Road::Destroyed ? p->AttachToEntity(anchor) : p->AttachToBone(anchor, "Bip01 Head"));
    Frame();
    QV_SKIP_IF_TAKEN(anchor, p);
    EXPECT_FALSE(p->IsTrashParticle());
    switch (road) {
      case Road::Removed:
      case Road::BoneOfARemovedCharacter:
        anchor->Remove();
        Frame();
        break;
      case Road::Disposed: Vision::Game.DisposeAllEntities(); break;
      // No frame runs on this road before the checks, so the particle must be detached and marked
      // as rubbish while the entity is being destroyed.
      case Road::Destroyed: loose = nullptr; break;
    }
    if (road == Road::Disposed) continue;  // the particle went with everything else
    QV_SKIP_IF_TAKEN(p);
    EXPECT_FALSE(p->IsAttached());
    EXPECT_EQ(p->GetAnchorEntity(), nullptr);
    EXPECT_EQ(p->GetParent(), nullptr);
    EXPECT_TRUE(p->IsTrashParticle());
    Frame();  // the think after it asks nothing of the gone anchor
    QV_SKIP_IF_TAKEN(p);
    EXPECT_TRUE(p->IsTrashParticle());
  }
}

TEST_F(ParticleFixture, ParticlesGoneBeforeTheirAnchorLeaveItAndTheSceneUnloads) {
  VTestHandle<AnchorMover> mover = Character();
  std::vector<GameParticle_cl*> particles;
  for (int i = 0; i < 4; ++i) {
    particles.push_back(Plain());
    particles.back()->AttachToBone(mover, "Bip01 Head");
  }
  EXPECT_EQ(mover->GetModSysChildCount(), 4);
  // Takes two from the middle of the four, so the anchor has to drop the right children and keep
  // the first and last. The vector still holds the removed pointers and must not be read through
  // after this.
  particles[1]->Remove();
  particles[2]->Remove();
  Frame();
  QV_SKIP_IF_TAKEN(mover);
  EXPECT_EQ(mover->GetModSysChildCount(), 2);
  // Two particles are still attached here, so the unload has to take down an anchor together with
  // its children.
  Vision::UnloadScene();
  EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
}

TEST_F(ParticleFixture, DebugOutPrintsForACharacterAnchorBelowLine1000) {
  AnchorMover* mover = Character();
  mover->SetObjectIndex(42);
  GameParticle_cl* p = Plain();
  p->SetParticleObjectFile("Effects\\Sword\\Slash.xml", false);
  p->SetParticleHandle(7);
  // DebugOut takes the line by reference and moves it on when it prints. 1000 is the first value
  // at which it prints nothing and leaves the line alone.
  int line = 1000;
  p->DebugOut(line);
  EXPECT_EQ(line, 1000);  // nothing for an unattached particle either way
  p->AttachToEntity(mover);
  // Emptied first so that the message found later can only come from DebugOut.
  Vision::Message.Clear();
  p->DebugOut(line);
  EXPECT_EQ(line, 1000);
  EXPECT_TRUE(Vision::Message.GetMessages().empty());
  line = 40;
  p->DebugOut(line);
  // One printed entry moves the line on by 12, from 40 to 52, while the message itself sits at the
  // line passed in, y 40.
  EXPECT_EQ(line, 52);
  ASSERT_EQ(Vision::Message.GetMessages().size(), 1u);
  const VisScreenMessage_t& m = Vision::Message.GetMessages()[0];
  EXPECT_EQ(m.iLayer, 1);
  EXPECT_EQ(m.iX, 20);
  EXPECT_EQ(m.iY, 40);
  // Only the last part of the path is printed. The timer reads zero because no frame has run since
  // the attach.
  EXPECT_EQ(m.sText, "ObjectIndex(42) -> Slash.xml(Handle:7) : (Timer(0.000), ShowTime(0.000) IsTrash(False) IsLoop(False))");
  // Another anchor: nothing.
  p->AttachToEntity(Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3()));
  p->DebugOut(line);
  EXPECT_EQ(line, 52);
}
