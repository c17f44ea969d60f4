// Scene documents from arbitrary bytes: the reader must refuse or read, never crash.
// The collision shapes it reads are put into the physics world and met by rays.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Physics/VisPhysicsRaycastAllResults_cl.h"
#include "Physics/vHavokPhysicsModule.h"
#include "Vision/Renderer/VisSceneVisibility_cl.h"
#include "Vision/VisSceneFile_cl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VisSceneDesc_t scene;
  VString error;
  if (!VisSceneFile_cl::Parse(reinterpret_cast<const char*>(data), size, scene, error)) return 0;
  vHavokPhysicsModule& physics = *vHavokPhysicsModule::GetInstanceForEngine();
  physics.OnEngineInit();
  for (const VisSceneShapeDesc_t& s : scene.shapes) {
    if (s.bTriangle) physics.AddStaticTriangle(s.vCorner[0], s.vCorner[1], s.vCorner[2], s.iFilterInfo, (VisPhysicsHitType_e)s.iHitType, true);
    else physics.AddStaticBox(hkvAlignedBBox(s.vCorner[0], s.vCorner[1]), s.iFilterInfo, (VisPhysicsHitType_e)s.iHitType, true);
  }
  // A ray down through a corner of each of the first shapes.
  for (size_t i = 0; i < scene.shapes.size() && i < 32; ++i) {
    VisPhysicsRaycastAllResults_cl ray(10);
    const hkvVec3& c = scene.shapes[i].vCorner[0];
    ray.vRayStart.set(c.x, c.y, c.z + 1000.0f);
    ray.vRayEnd.set(c.x, c.y, c.z - 1000.0f);
    ray.iCollisionFilterInfo = (uint32_t)-159;
    physics.PerformRaycast(&ray);
    float z;
    physics.FindSupport(c.x, c.y, c.z + 40.0f, 1, 50.0f, z);
  }
  physics.OnEngineDeInit();
  // The zones with their portals, as the scene loader makes them; each finds its own box.
  VisSceneVisibility_cl& visibility = VisSceneVisibility_cl::GetInstance();
  const std::vector<VisVisibilityZone_cl*> zones = visibility.AddSceneZones(scene.zones);
  for (size_t i = 0; i < zones.size(); ++i)
    if ((int)scene.zones[i].portals.size() != zones[i]->GetPortalCount()) __builtin_trap();
  for (size_t i = 0; i < scene.zones.size() && i < 32; ++i)
    if (!visibility.FindVisibilityZone(scene.zones[i].vMin)) __builtin_trap();
  visibility.RemoveSceneZones();
  return 0;
}
