#include <gtest/gtest.h>

#include "Components/DecalParticle/DecalParticleComponent.h"
#include "Components/DecalParticle/DecalParticleManager.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Vision/VisBaseEntity_cl.h"

TEST(DecalParticle, OnlyDecalGroupsOfParticleEffectsMove) {
  // The effects made here leave the engine's list however the test ends (with the file they hold).
  struct EffectsGo {
    ~EffectsGo() { VisParticleGroupManager_cl::GlobalManager().RemoveAll(); }
  } const effectsGo;
  VisParticleEffectFilePtr file = new VisParticleEffectFile_cl();
  file->AddDescriptor("ring", "DecalParticle");
  file->AddDescriptor("sparks", "Particles");
  file->AddDescriptor("ring2", "decalparticle");  // the name must match exactly
  VisParticleEffectPtr effect = file->CreateParticleEffectInstance(hkvVec3(), hkvVec3(), 0, 0);
  DecalParticleManager& manager = DecalParticleManager::GlobalManager();
  // Held until the effect has it: a host's exception as it joins leaves nothing behind.
  const VSmartPtr<DecalParticleComponent> component = new DecalParticleComponent();
  ASSERT_TRUE(effect->AddComponent(component));
  EXPECT_EQ(manager.GetCount(), 1);
  EXPECT_TRUE(manager.Contains(effect->GetParticleGroup(0)));
  EXPECT_EQ(effect->GetParticleGroup(0)->GetVisibleBitmask(), 0u);
  EXPECT_EQ(effect->GetParticleGroup(2)->GetVisibleBitmask(), 0xFFFFFFFFu);
  // Disposing the effect takes its groups out of the manager.
  effect->DisposeObject();
  EXPECT_EQ(manager.GetCount(), 0);

  VString error;
  VisBaseEntityPtr entity = new VisBaseEntity_cl();
  VSmartPtr<DecalParticleComponent> refused = new DecalParticleComponent();
  EXPECT_FALSE(refused->CanAttachToObject(entity, error));
  EXPECT_STREQ(error, "Component can only be added to instances of VisParticleGroup_cl or derived classes.");
  manager.Add(effect->GetParticleGroup(1));
  manager.Clear();
  EXPECT_EQ(manager.GetCount(), 0);
}

// The membership test answers from an index: it must agree with the list whatever was written.
TEST(DecalParticle, MembershipFollowsEveryChangeOfTheCollection) {
  DecalParticleManager& manager = DecalParticleManager::GlobalManager();
  ParticleGroupBase_cl a, b, c;
  auto check = [&](const char* step) {
    for (ParticleGroupBase_cl* g : {&a, &b, &c}) {
      bool listed = false;
      for (int i = 0; i < manager.GetCount(); ++i) listed |= manager.Get(i) == g;
      EXPECT_EQ(manager.Contains(g), listed) << step;
    }
  };
  manager.Add(&a);
  manager.Add(&b);
  manager.Add(&a);  // twice
  manager.Add(nullptr);
  check("added");
  EXPECT_EQ(manager.GetCount(), 3);
  manager.Remove(&a);
  check("one entry of a removed");
  EXPECT_TRUE(manager.Contains(&a));
  EXPECT_EQ(manager.Get(0), &b);  // the first entry went, the order stays
  manager.Remove(&a);
  manager.Remove(&c);  // never added
  check("a removed");
  EXPECT_FALSE(manager.Contains(&a));
  EXPECT_EQ(manager.GetCount(), 1);
  manager.Clear();
  check("cleared");
  EXPECT_FALSE(manager.Contains(&b));
  manager.Add(&c);
  check("added after clearing");
  manager.Clear();  // the groups live on this test's stack
}
