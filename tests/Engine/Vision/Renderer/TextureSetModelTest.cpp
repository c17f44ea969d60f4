// An entity's custom texture set is made for one model and tells it by its address: the set
// holds that model, so that its address never stands for a model read anew after a purge.
#include <gtest/gtest.h>

#include "Base/VFileAccessManager.h"
#include "Support/EngineScopes.h"
#include "Support/TestSupport.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VisSurfaceTextureSet_cl.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/Vision.h"

TEST(TextureSetModel, ASetHoldsTheModelItWasMadeForAcrossAPurge) {
  const DataRootScope root(TestDataPath("mover"), false);
  const EngineRunScope engine;
  ASSERT_TRUE(Vision::Init());
  VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), "Boxy.model");
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->GetMesh(), nullptr);
  VisSurfaceTextureSetPtr set = e->CreateCustomTextureSet(true);
  ASSERT_NE(set, nullptr);
  ASSERT_TRUE(e->SetCustomTextureSet(set));
  // The entity lets go of its model (and of the set with it), and the host purges.
  e->SetMesh((VDynamicMesh*)nullptr);
  EXPECT_EQ(e->GetCustomTextureSet(), nullptr);
  PurgeAllResources();
  ASSERT_NE(set->GetMesh(), nullptr);
  EXPECT_STREQ(set->GetMesh()->GetFilename(), "Boxy.model");
  EXPECT_EQ(set->GetSurfaceCount(), set->GetMesh()->GetSurfaceCount());
  // The set kept the model in its manager: the entity given that model again gets the
  // very model, and the set fits it.
  e->SetMesh("Boxy.model");
  EXPECT_EQ(e->GetMesh(), set->GetMesh());
  EXPECT_TRUE(e->SetCustomTextureSet(set));
  set = nullptr;
  Vision::DeInit();
}
