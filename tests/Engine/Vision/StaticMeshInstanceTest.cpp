// Static mesh instances: listed by the game, found by key, disposed with weak
// handles cleared.
#include "VisionTestSupport.h"

#include "Vision/VisStaticMeshInstance_cl.h"

// The search takes the first listed instance whose key matches without case, and
// never a disposed one; a null or unknown key finds none.
TEST_F(EngineTest, StaticMeshInstancesAreFoundByKeyUntilDisposed) {
  VisStaticMeshInstance_cl* a = VisStaticMeshInstance_cl::Create("Models\\Wall.vmesh", hkvVec3(), "Wall");
  VisStaticMeshInstance_cl* b = VisStaticMeshInstance_cl::Create("Models\\Wall.vmesh", hkvVec3(10, 0, 0), "WALL");
  VisStaticMeshInstance_cl::Create("Models\\Door.vmesh", hkvVec3(), "Door");
  EXPECT_EQ(Vision::Game.SearchStaticMeshInstance("wall"), a);
  EXPECT_EQ(Vision::Game.SearchStaticMeshInstance("Nothing"), nullptr);
  EXPECT_EQ(Vision::Game.SearchStaticMeshInstance(nullptr), nullptr);
  VisStaticMeshInstanceWeakRef weak = a;
  a->DisposeObject();
  EXPECT_EQ(weak.Get(), nullptr);
  EXPECT_EQ(Vision::Game.SearchStaticMeshInstance("Wall"), b);
  Vision::Game.DisposeAllStaticMeshInstances();
  EXPECT_EQ(Vision::Game.SearchStaticMeshInstance("Wall"), nullptr);
  EXPECT_EQ(Vision::Game.SearchStaticMeshInstance("Door"), nullptr);
}
