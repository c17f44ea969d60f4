// The physics module: a small collision world of static boxes and triangles
// (the scene's geometry), the rigid bodies and character controllers of the
// entities, a collision filter on layer pairs, ray casts, sweeps and one
// simulation step per frame in which every character controller moves its owner.
//
// Collision filter words follow the usual layout: layer in bits 0-4, sub-system
// id in bits 5-9, the sub-system it does not collide with in bits 10-14 and the
// system group in bits 16-31. Two words collide when their layers may collide
// (every pair may, until EnableCollisionBetween says otherwise); two words of the
// same non-zero system group collide only when neither names the other's
// sub-system as the one it does not collide with.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Base/hkvMath.h"
#include "Physics/VisPhysicsRaycastBase_cl.h"
#include "Physics/vHavokGeometry.h"

class vHavokCharacterController;
class vHavokRigidBody;
class VisBaseEntity_cl;
struct vHavokSweepResult;

class VISION_APIFUNC vHavokPhysicsModule {
 public:
  // The engine's module: there while the engine runs, null before and after.
  static vHavokPhysicsModule* GetInstance();
  // The module whether the engine runs or not (the frame driver starts and stops it);
  // null only once it has gone at process exit.
  static vHavokPhysicsModule* GetInstanceForEngine();
  bool IsRunning() const { return m_bRunning; }

  // ------------------------------------------------------------ collision filter
  static uint32_t CalcFilterInfo(int layer, int systemGroup, int subSystemId, int subSystemDontCollideWith);
  static int GetLayer(uint32_t filterInfo) { return (int)(filterInfo & 31u); }
  // Whether objects of two layers collide (symmetric; layers 0..31).
  void EnableCollisionBetween(int layerA, int layerB, bool collide);
  bool IsCollisionEnabled(int layerA, int layerB) const;
  bool ShouldCollide(uint32_t filterA, uint32_t filterB) const;

  // ------------------------------------------------------------ static geometry
  // Adds an axis-aligned box or a triangle; returns its id (0 and nothing added
  // for an invalid box, a non-finite corner or a degenerate triangle). Shapes of
  // the scene (bScene) go when the scene unloads; the others when the engine stops.
  int AddStaticBox(const hkvAlignedBBox& box, uint32_t filterInfo, VisPhysicsHitType_e type = VIS_TRACETYPE_STATICGEOMETRY,
                   bool bScene = false);
  int AddStaticTriangle(const hkvVec3& a, const hkvVec3& b, const hkvVec3& c, uint32_t filterInfo,
                        VisPhysicsHitType_e type = VIS_TRACETYPE_STATICGEOMETRY, bool bScene = false);
  bool RemoveStaticShape(int id);
  void RemoveSceneShapes();
  void RemoveAllStaticShapes();
  int GetStaticShapeCount() const { return (int)m_Shapes.size(); }

  // ------------------------------------------------------------ queries
  // Casts the ray against the static geometry, the active rigid bodies and the
  // character controllers whose filter words collide with the ray's, and hands
  // the hits to the ray nearest first (only the nearest when it does not want
  // all hits) until its onHit answers false. Equal distances keep the order
  // static geometry, rigid bodies, controllers, each in the order it was added.
  void PerformRaycast(VisPhysicsRaycastBase_cl* pRaycast) const;
  // The same for every object whatever its filter word, leaving out the objects
  // of up to two entities: the engine's trace lines (VisCollisionToolkit_cl).
  void TraceAll(const hkvVec3& start, const hkvVec3& end, const VisBaseEntity_cl* ignore1, const VisBaseEntity_cl* ignore2,
                VisPhysicsRaycastBase_cl* pResult) const;
  // Sweeps a controller's capsule from its place along dir (normalised here) up to
  // distance: the objects it would touch, nearest first, at most maxResults
  // (objects it touches already are reported at distance 0). Returns how many.
  int PerformSweep(vHavokSweepResult* pResults, int maxResults, const vHavokCharacterController* pController,
                   const hkvVec3& dir, float distance) const;

  // ------------------------------------------------------------ the simulation
  // One step: each character controller, in the order they joined, moves its
  // owner by the owner's motion delta (the frame driver calls it after the think pass).
  void OnRunPhysics(float dt);

  int GetCharacterControllerCount() const;
  vHavokCharacterController* GetCharacterController(int i) const;
  int GetRigidBodyCount() const;

  // ------------------------------------------------------------ for the controllers
  // How deep a capsule placed at a character's feet sinks into what it collides
  // with: the deepest overlap (0 when it touches nothing). The boxes, the active
  // rigid bodies and the triangles not steeper than maxSlope meet the lifted
  // capsule (which starts at the step height, so that low obstacles are climbed);
  // steeper triangles and other controllers meet the full one.
  float GetPenetration(const vHavokGeometry::Capsule& lifted, const vHavokGeometry::Capsule& full, uint32_t filterInfo,
                       float maxSlope, const vHavokCharacterController* self) const;
  // The highest ground under (x, y) at or below maxZ: box tops, tops of active
  // rigid bodies and triangles not steeper than maxSlope. False when there is none.
  bool FindSupport(float x, float y, float maxZ, uint32_t filterInfo, float maxSlope, float& z) const;

  // Engine start and stop (the frame driver): the world empties and the filter
  // returns to "every layer collides with every layer".
  void OnEngineInit();
  void OnEngineDeInit();

 private:
  friend class vHavokCharacterController;
  friend class vHavokRigidBody;

  struct StaticShape {
    int iId;
    bool bTriangle;
    hkvAlignedBBox bounds;
    vHavokGeometry::Triangle tri;
    float fSlope;
    uint32_t iFilterInfo;
    VisPhysicsHitType_e eType;
    bool bScene;
  };

  void AddController(vHavokCharacterController* c);
  void RemoveController(vHavokCharacterController* c);
  // Lists a controller in the cell of its owner's place (again after a move or a change of its capsule).
  void ListController(vHavokCharacterController* c);
  void UnlistController(vHavokCharacterController* c);
  void AddRigidBody(vHavokRigidBody* b);
  void RemoveRigidBody(vHavokRigidBody* b);
  void Compact();
  // The controllers whose capsules may reach into the rectangle (x0, y0)..(x1, y1), in
  // the order they joined: from the cells of the index, or all of them when the
  // rectangle covers too many cells.
  template <class F>
  void ForControllersNear(float x0, float y0, float x1, float y1, F&& f) const;
  template <class Accept>
  void CastRay(const hkvVec3& start, const hkvVec3& end, Accept&& accept, VisPhysicsRaycastBase_cl* pResult) const;

  bool m_bRunning = false;
  uint32_t m_LayerMask[32];
  std::vector<StaticShape> m_Shapes;
  int m_iNextShapeId = 1;
  std::vector<vHavokCharacterController*> m_Controllers;
  std::vector<vHavokRigidBody*> m_RigidBodies;
  bool m_bStepping = false;
  bool m_bHoles = false;  // a controller or body left during a step: its slot is null until the step ends
  // The index of the controllers: each listed in the cell of its owner's place.
  // The cells are queried around a place widened by the largest radius any listed
  // capsule ever had, so a controller is found from every cell its capsule reaches.
  std::unordered_map<int64_t, std::vector<vHavokCharacterController*>> m_Cells;
  float m_fMaxListedRadius = 0.0f;
  uint32_t m_iNextSerial = 1;
  mutable std::vector<vHavokCharacterController*> m_Candidates;
  mutable int m_iCandidateDepth = 0;
  // Hits of the ray being cast (a cast made from inside onHit uses its own list).
  mutable std::vector<VisPhysicsHit_t> m_HitScratch;
  mutable int m_iCastDepth = 0;
  // Counts the controllers and bodies that left the world: a cast whose handler took one
  // away hands over only the hits of those still there.
  uint64_t m_iDepartures = 0;
  bool IsStillThere(const VisPhysicsHit_t& hit) const;
};
