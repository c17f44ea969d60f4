// Interaction boxes: what they render, showing and hiding, the "enabled" effect,
// timed actions and animations.
#include <gtest/gtest.h>

#include <cstring>

#include "Base/VFileAccessManager.h"
#include "EventObjects/EventSceneTest.h"
#include "Support/ActAtCallOut.h"
#include "Support/LeakCheck.h"
#include "Support/SweepHostException.h"
#include "Support/TestHandle.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponent.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "EventObjects/VInterActionBox.h"
#include "Physics/vHavokRigidBody.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Support/TestSupport.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimSequenceSetManager_cl.h"
#include "Vision/Vision.h"

namespace {
// Each box comes from the engine's own factory and is held by a plain pointer. Where a call out
// lets the host take an object away, the test reads it through a VTestHandle and leaves by
// QV_SKIP_IF_TAKEN before touching it.
class InterActionBoxTest : public EventSceneTest {
 protected:
  InterActionBoxTest() : EventSceneTest({"mover"}) {}
  static VInterActionBox* Box(const char* key = "Chest") {
    // The cast is unchecked, so the class name given to the factory must name the very type cast
    // to.
    auto* b = static_cast<VInterActionBox*>(Vision::Game.CreateEntity("VInterActionBox", hkvVec3()));
    b->SetObjectKey(key);
    // The place has to be set before InitRenderingObject or a state change, because effects and
    // prefabs take theirs from it: the tests expect them at 30, 40 and not at the origin where the
    // box was created.
    b->m_vPos.set(30, 40, 0);
    b->m_vRotate.set(90, 0, 0);
    return b;
  }
};

TEST_F(InterActionBoxTest, AParticleEffectTakesTheKeyAndTheTraceBox) {
  VInterActionBox* b = Box();
  EXPECT_TRUE(b->IsShow());
  EXPECT_EQ(b->GetEnableEffectValue(), 1.0f);
  // The third argument is the wanted show state, here hidden. 350, 3 and 2.5 come back below as
  // the active range, the run count and the action time.
  ASSERT_TRUE(b->InitRenderingObject(eInterActionBoxRenderingType_Particle, "Particles\\Emitters.xml", false, true, 7, 350.0f, 3, 2.5f));
  EXPECT_EQ(b->GetRenderingType(), eInterActionBoxRenderingType_Particle);
  EXPECT_EQ(b->GetTraceAccuracy(), 2);
  // The effect's making is heard: the host may dispose of every particle effect there.
  const VTestHandle<VisParticleEffect_cl> effect = b->GetRenderedEffect();
  // The skip must stand before the null check, or an effect disposed of by the host would count as
  // a failure of the box.
  QV_SKIP_IF_TAKEN(effect);
  ASSERT_NE(effect.Get(), nullptr);
  EXPECT_EQ(effect->GetPosition(), hkvVec3(30, 40, 0));
  // The key moves instead of being copied: the effect now answers "Chest" and the box is left with
  // an empty one.
  EXPECT_STREQ(effect->GetObjectKey(), "Chest");
  EXPECT_STREQ(b->GetObjectKey(), "");
  EXPECT_FALSE(b->IsShow());
  EXPECT_FALSE(effect->IsVisible());
  EXPECT_EQ(b->GetVisibleBitmask(), 0u);
  EXPECT_EQ(b->GetMaxActiveRange(), 350.0f);
  EXPECT_EQ(b->GetRunCount(), 3);
  // The current count starts full, equal to the run count.
  EXPECT_EQ(b->GetCurrentRunCount(), 3);
  EXPECT_EQ(b->GetActionTime(), 2.5f);
  const hkvAlignedBBox* trace = b->GetCustomTraceBBox();
  // A trace box is demanded only when the effect file has valid bounds.
  if (effect->GetSourceEffect()->GetBoundingBox().isValid()) {
    ASSERT_NE(trace, nullptr);
    const hkvAlignedBBox& file = effect->GetSourceEffect()->GetBoundingBox();
    // The trace box keeps the file's height but stands on 0: bounds from -20 to 80 in z would give
    // 0 to 100.
    EXPECT_EQ(trace->m_vMin.z, 0.0f);
    EXPECT_EQ(trace->m_vMax.z, file.m_vMax.z - file.m_vMin.z);
  }
  b->Show(true);
  // Showing is a call out as well, so the handle is tested again before the effect is read.
  QV_SKIP_IF_TAKEN(effect);
  EXPECT_TRUE(effect->IsVisible());
  EXPECT_EQ(b->GetVisibleBitmask(), 1u);
}

// Fixes the order of the set-up. Type and run count are stored before the file is loaded, show
// state and range after it, so a box whose set-up answered false is partly changed: it has run
// count 2, yet it is still shown and its range is 0, not 99.
TEST_F(InterActionBoxTest, AMissingFileFailsBeforeShowAndRange) {
  for (eInterActionBoxRenderingType type : {eInterActionBoxRenderingType_Particle, eInterActionBoxRenderingType_Prefab}) {
    VInterActionBox* b = Box();
    EXPECT_FALSE(b->InitRenderingObject(type, "Missing\\Nothing.xml", false, true, 1, 99.0f, 2, 1.0f));
    EXPECT_EQ(b->GetRenderingType(), type);
    EXPECT_TRUE(b->IsShow());
    EXPECT_EQ(b->GetMaxActiveRange(), 0.0f);
    EXPECT_EQ(b->GetRunCount(), 2);
  }
}

TEST_F(InterActionBoxTest, APrefabShowsAndHidesItsObjectsAndGoesWithTheBox) {
  VInterActionBox* b = Box();
  // Taken once the box exists, so the box is part of this number.
  const int before = Vision::Game.GetEntityCount();
  ASSERT_TRUE(b->InitRenderingObject(eInterActionBoxRenderingType_Prefab, "Particles\\Prefab\\Torch.prefab", true, true, 0, 10.0f, 1, 1.0f));
  const VPrefabInstanceInfo& info = b->GetPrefabInstanceInfo();
  // Three instances but only two more entities: the third is a particle effect, which the entity
  // count leaves out.
  ASSERT_EQ(info.m_Instances.size(), 3u);
  EXPECT_EQ(info.m_vInstancePos, hkvVec3(30, 40, 0));
  EXPECT_EQ(Vision::Game.GetEntityCount(), before + 2);
  b->Show(false);
  // The list mixes entities and effects, and each kind hides in its own way, the one by its
  // bitmask and the other by its visible flag. The cast sorts them.
  for (const auto& ref : info.m_Instances) {
    if (auto* e = vdynamic_cast<VisBaseEntity_cl>(ref.Get())) {
      EXPECT_EQ(e->GetVisibleBitmask(), 0u);
    }
    if (auto* fx = vdynamic_cast<VisParticleEffect_cl>(ref.Get())) {
      EXPECT_FALSE(fx->IsVisible());
    }
  }
  b->Show(true);
  for (const auto& ref : info.m_Instances) {
    if (auto* e = vdynamic_cast<VisBaseEntity_cl>(ref.Get())) {
      EXPECT_EQ(e->GetVisibleBitmask(), 1u);
    }
  }
  b->Remove();
  // Removed entities leave the count in this pass, so it has to run before counting.
  Vision::Game.DisposeRemovedEntities();
  EXPECT_EQ(Vision::Game.GetEntityCount(), before - 1);  // the box and the prefab's objects
}

// Live effects made from a file (by the end of its name).
int LiveEffectsOf(const char* file) {
  int n = 0;
  auto& manager = VisParticleGroupManager_cl::GlobalManager();
  for (int i = 0; i < manager.GetEffectCount(); ++i) {
    VisParticleEffect_cl* e = manager.GetEffect(i);
    // Disposed or dead effects may still be listed by the manager and are not counted. The text is
    // found anywhere in the file name, so "Finite.xml" matches whatever folder stands before it.
    if (e && !e->IsDisposed() && !e->IsDead() && e->GetSourceEffect() && strstr(e->GetSourceEffect()->GetFilename(), file)) ++n;
  }
  return n;
}

TEST_F(InterActionBoxTest, ASecondRenderingObjectReplacesTheFirst) {
  VTestHandle<VInterActionBox> b = Box();
  // The box is included, so a scene with one Torch prefab counts before + 2, and one where the
  // first prefab had stayed would count before + 4.
  const int before = Vision::Game.GetEntityCount();
  const char* torch = "Particles\\Prefab\\Torch.prefab";
  // A second prefab: the first one's objects leave the scene.
  ASSERT_TRUE(b->InitRenderingObject(eInterActionBoxRenderingType_Prefab, torch, true, true, 0, 10.0f, 1, 1.0f));
  ASSERT_TRUE(b->InitRenderingObject(eInterActionBoxRenderingType_Prefab, torch, true, true, 0, 10.0f, 1, 1.0f));
  Vision::Game.DisposeRemovedEntities();
  QV_SKIP_IF_TAKEN(b);
  EXPECT_EQ(Vision::Game.GetEntityCount(), before + 2);
  // Effects are no entities, so a leftover one would not show in the entity count and is looked
  // for separately.
  EXPECT_EQ(LiveEffectsOf("Finite.xml"), 1);
  EXPECT_EQ(b->GetPrefabInstanceInfo().m_Instances.size(), 3u);
  // A prefab that does not load keeps the one there is.
  EXPECT_FALSE(b->InitRenderingObject(eInterActionBoxRenderingType_Prefab, "Missing\\None.prefab", true, true, 0, 10.0f, 1, 1.0f));
  Vision::Game.DisposeRemovedEntities();
  QV_SKIP_IF_TAKEN(b);
  EXPECT_EQ(Vision::Game.GetEntityCount(), before + 2);
  // Over to a particle effect: the prefab's objects go.
  ASSERT_TRUE(b->InitRenderingObject(eInterActionBoxRenderingType_Particle, "Particles\\Forever.xml", true, true, 0, 10.0f, 1, 1.0f));
  Vision::Game.DisposeRemovedEntities();
  QV_SKIP_IF_TAKEN(b);
  EXPECT_EQ(Vision::Game.GetEntityCount(), before);
  EXPECT_EQ(LiveEffectsOf("Finite.xml"), 0);
  EXPECT_TRUE(b->GetPrefabInstanceInfo().m_Instances.empty());
  // This reference keeps the effect's memory valid after the box lets go of it, so its state can
  // still be read below.
  VisParticleEffectPtr first = b->GetRenderedEffect();
  ASSERT_NE(first, nullptr);
  // And back to a prefab: the effect goes.
  ASSERT_TRUE(b->InitRenderingObject(eInterActionBoxRenderingType_Prefab, torch, true, true, 0, 10.0f, 1, 1.0f));
  EXPECT_EQ(b->GetRenderedEffect(), nullptr);
  EXPECT_TRUE(first->IsDisposed() || first->IsDead());
  EXPECT_FALSE(first->IsVisible());
  EXPECT_EQ(LiveEffectsOf("Forever.xml"), 0);
  // Nothing to render: whatever there was goes.
  ASSERT_TRUE(b->InitRenderingObject(eInterActionBoxRenderingType_None, nullptr, true, true, 0, 10.0f, 1, 1.0f));
  Vision::Game.DisposeRemovedEntities();
  EXPECT_EQ(Vision::Game.GetEntityCount(), before);
  EXPECT_EQ(LiveEffectsOf("Finite.xml"), 0);
}

TEST_F(InterActionBoxTest, TheEnabledEffectFollowsStateAndShow) {
  VInterActionBox* b = Box();
  b->InitEnableEffect("Particles\\Forever.xml", 0.5f, hkvVec3(0, 0, 100), hkvVec3(45, 0, 0));
  EXPECT_EQ(b->GetEnableEffect(), nullptr);  // made at the next state change
  // Even with nothing to render, this set-up is the state change that makes the enabled effect.
  ASSERT_TRUE(b->InitRenderingObject(eInterActionBoxRenderingType_None, nullptr, true, true, 0, 0.0f, 1, 1.0f));
  // Read through a handle: the host may dispose of every particle effect at a call out of the
  // box's showing and hiding.
  const VTestHandle<VisParticleEffect_cl> enabled = b->GetEnableEffect();
  QV_SKIP_IF_TAKEN(enabled);
  ASSERT_NE(enabled.Get(), nullptr);
  // The offset is added to the box's position: (30, 40, 0) + (0, 0, 100). The rotation is taken as
  // given, without the box's yaw of 90.
  EXPECT_EQ(enabled->GetPosition(), hkvVec3(30, 40, 100));
  EXPECT_EQ(enabled->GetOrientation(), hkvVec3(45, 0, 0));
  EXPECT_NE(enabled->GetObjectFlags() & 32u, 0u);
  EXPECT_TRUE(enabled->IsVisible());
  EXPECT_EQ(b->GetEnableEffectValue(), 0.5f);
  // Hiding twice hides once; showing again shows it.
  b->Show(false);
  b->Show(false);
  QV_SKIP_IF_TAKEN(enabled);
  EXPECT_FALSE(enabled->IsVisible());
  b->Show(true);
  QV_SKIP_IF_TAKEN(enabled);
  EXPECT_TRUE(enabled->IsVisible());
  // Disabled while hidden: showing releases the effect.
  b->Show(false);
  // The flag is OR-ed into the present state so that the other bits stay as they were.
  b->SetState(b->GetState() | VInterActionBox::STATE_DISABLED);
  b->Show(true);
  EXPECT_EQ(b->GetEnableEffect(), nullptr);
  // Enabled again through the state: made anew and shown.
  b->VEventObject::DeleteState(VInterActionBox::STATE_DISABLED);
  ASSERT_NE(b->GetEnableEffect(), nullptr);
  EXPECT_TRUE(b->GetEnableEffect()->IsVisible());
  // The qualified call reaches the event-object state, not the box's own interaction state. Here
  // the effect goes at once, with no Show needed.
  b->VEventObject::AddState(VInterActionBox::STATE_DISABLED);
  EXPECT_EQ(b->GetEnableEffect(), nullptr);
  // A box of type 0 is never drawn itself.
  EXPECT_EQ(b->GetVisibleBitmask(), 0u);
}

TEST_F(InterActionBoxTest, ShowSwitchesTheBodyOfTheBox) {
  VInterActionBox* b = Box();
  const VSmartPtr<vHavokRigidBody> body = new vHavokRigidBody();  // held while the test uses it
  body->InitBoxRb(hkvVec3(10, 10, 10));
  ASSERT_TRUE(b->AddComponent(body));
  b->Show(false);
  EXPECT_FALSE(body->IsActive());
  // The mask keeps the low five bits, where Havok's group filter holds the collision layer. Hiding
  // must change the layer as well as deactivate the body.
  EXPECT_EQ(body->GetCollisionFilterInfo() & 31u, 24u);
  b->Show(true);
  EXPECT_TRUE(body->IsActive());
}

TEST_F(InterActionBoxTest, ATimedActionEndsOnTheTickThatReachesItsTime) {
  VInterActionBox* b = Box();
  ASSERT_TRUE(b->InitRenderingObject(eInterActionBoxRenderingType_None, nullptr, true, true, 0, 0.0f, 1, 1.0f));
  b->StartAction();
  EXPECT_NE(b->CheckState(VInterActionBox::INTERACTION_STATE_ACTION), 0);
  // The action time is 1.0: 0.25 + 0.5 = 0.75 leaves the action running, and the next 0.25 reaches
  // 1.0 exactly and ends it. These fractions are exact in binary, so the elapsed time can be
  // compared with EXPECT_EQ.
  b->Tick(0.25f);
  b->Tick(0.5f);
  EXPECT_NE(b->CheckState(VInterActionBox::INTERACTION_STATE_ACTION), 0);
  EXPECT_EQ(b->GetActionElapsed(), 0.75f);
  b->Tick(0.25f);
  EXPECT_EQ(b->CheckState(VInterActionBox::INTERACTION_STATE_ACTION), 0);
  // Started again, it runs from 0.
  b->StartAction();
  EXPECT_EQ(b->GetActionElapsed(), 0.0f);
  // Had the elapsed time been kept from the first run, this tick would already end the action.
  b->Tick(0.5f);
  EXPECT_NE(b->CheckState(VInterActionBox::INTERACTION_STATE_ACTION), 0);
  b->Tick(0.5f);
  EXPECT_EQ(b->CheckState(VInterActionBox::INTERACTION_STATE_ACTION), 0);
  EXPECT_EQ(b->VEventObject::CheckState(VInterActionBox::STATE_DISABLED), 0);  // the event-object state is apart
}

TEST_F(InterActionBoxTest, TicksKeepTheTraceBoxOnTheMesh) {
  auto* b = static_cast<VInterActionBox*>(Vision::Game.CreateEntity("VInterActionBox", hkvVec3(500, 0, 0), "Hero.model"));
  ASSERT_NE(b->GetMesh(), nullptr);
  b->Tick(0.1f);
  hkvAlignedBBox expected;
  // Without a collision box from the mesh there is nothing to compare, and the test asks no more
  // than that the tick runs.
  if (b->GetCollisionBoundingBox(expected)) {
    ASSERT_NE(b->GetCustomTraceBBox(), nullptr);
    EXPECT_EQ(b->GetCustomTraceBBox()->m_vMin, expected.m_vMin);
    EXPECT_EQ(b->GetCustomTraceBBox()->m_vMax, expected.m_vMax);
  }
}

TEST_F(InterActionBoxTest, AnimationsThroughADirectingComponent) {
  auto* b = static_cast<VInterActionBox*>(Vision::Game.CreateEntity("VInterActionBox", hkvVec3(), "Hero.model"));
  ASSERT_NE(b->GetMesh(), nullptr);
  // The set is added only if the model brought none, so that the names below can be found.
  if (b->GetMesh()->GetSequenceSetCount() == 0)
    b->GetMesh()->AddSequenceSet(VisAnimSequenceSetManager_cl::GlobalManager().LoadAnimSequenceSet("Hero.anim"));
  EXPECT_EQ(b->GetAnimControl(), nullptr);
  EXPECT_EQ(b->GetAnimationFlag(), 0);
  b->SetAnimationFlag(3);
  EXPECT_FALSE(b->IsPlayComplete());
  // The first animation makes the directing component, which is why it is fetched only afterwards.
  b->PlayAnimation("B_Stand", 1, true);
  // Held by a handle: the component hears the animations, and the host may take it off there.
  const VTestHandle<VDirectingOfEntityComponent> directing = b->GetComponentOfType<VDirectingOfEntityComponent>();
  ASSERT_NE(directing.Get(), nullptr);
  EXPECT_STREQ(directing->GetCurrentAnim(), "B_Stand");
  b->PlayAnimation("B_Run", 1, false);  // queued behind the one playing
  QV_SKIP_IF_TAKEN(directing);
  // The second animation reuses the component of the first instead of adding another.
  EXPECT_EQ(b->GetComponentCount(), 1);
  EXPECT_EQ(directing->GetQueueLength(), 1);
  b->PlayAnimation("B_Run", 1, true);  // at once
  QV_SKIP_IF_TAKEN(directing);
  EXPECT_STREQ(directing->GetCurrentAnim(), "B_Run");
}

// A host's exception at any call out of the directing component's joining (made by the box's
// first animation) goes on to the caller, and the component made for it goes with it.
TEST_F(InterActionBoxTest, AnExceptionAsItsDirectingComponentJoinsLeavesNoComponentBehind) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  VTestHandle<VInterActionBox> b = static_cast<VInterActionBox*>(Vision::Game.CreateEntity("VInterActionBox", hkvVec3(), "Hero.model"));
  QV_SKIP_IF_TAKEN(b);
  int thrown = 0;
  // Pass n lets the host act at the n-th call out of PlayAnimation, so the passes together visit
  // them one by one. The loop ends at the first pass with fewer than n call outs, or when the box
  // is gone.
  for (int n = 1; b; ++n) {
    // Without this, a component left from an earlier pass would be reused and its joining would
    // not happen again.
    b->RemoveAllComponents();
    bool acted = false;
    {
      // The host lives only within this block, so it does not hear RemoveAllComponents. It throws
      // for AddComponent alone; at other places it acts without doing anything, and the sweep goes
      // on.
      ActAtCallOut host(n, [](const VCallOutPlace& place) {
        if (std::strcmp(place.m_szFunction, "AddComponent") == 0) throw VSweepHostException();
      });
      try {
        b->PlayAnimation("B_Stand", 1, true);
      } catch (const VSweepHostException&) {
        ++thrown;
      }
      // Read while the host still exists, and kept outside the block for the test that ends the
      // loop.
      acted = host.Acted();
    }
    if (!acted) break;
  }
  // At least one exception must have come through, or the leak check below would say nothing about
  // a failed joining.
  EXPECT_GE(thrown, 1);
  EXPECT_FALSE(LeaksFound());
#endif
}
}  // namespace
