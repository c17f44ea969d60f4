/*
 * Keeps static shapes, rigid bodies and character controllers, and answers penetration, support,
 * ray and sweep queries over them. A step moves the controllers first, which call back into
 * GetPenetration and FindSupport, and then the bodies. Support comes from shapes and bodies alone;
 * the other queries cover controllers too. Controllers are also filed in a grid by position, which
 * ListController has to refresh when they move. Owner moves and ray handlers call out, so members
 * can leave midway: during a step they turn into null entries, and a counter tells running casts
 * about departures.
 */
#include "Physics/vHavokPhysicsModule.h"

#include <algorithm>
#include <cmath>

#include "Base/VDispatch.h"
#include "Base/VExitSafeStatic.h"
#include "Base/VOnExit.h"
#include "Physics/vHavokCharacterController.h"
#include "Physics/vHavokRigidBody.h"
#include "Physics/vHavokSweepResult.h"
#include "Vision/VisBaseEntity_cl.h"

using namespace vHavokGeometry;

namespace {
// The bodies and controllers of objects that static objects still hold at process exit
// leave the module as they go: it stays while the engine runs.
VExitSafeStatic<vHavokPhysicsModule> g_Module([](const vHavokPhysicsModule& m) { return !m.IsRunning(); });

// Side of a cell of the controllers' index, and the most cells a query walks
// before it asks every controller instead.
constexpr float CELL_SIZE = 256.0f;
constexpr int MAX_QUERY_CELLS = 64;

// The x index fills the high half and the y index the low half. Going through uint32_t keeps a
// negative iy from spreading sign bits over ix: (1, -1) gives 0x1FFFFFFFF.
int64_t CellKey(int ix, int iy) { return ((int64_t)ix << 32) ^ (int64_t)(uint32_t)iy; }

// Floor rather than truncation keeps cells equally wide across zero: -10 falls in cell -1 and 300
// in cell 1. The clamp keeps the cast, and the difference of two cells, within int.
int CellOf(float v) { return (int)hkvMath::clamp(std::floor(v / CELL_SIZE), -1.0e9f, 1.0e9f); }

bool IsFiniteBox(const hkvAlignedBBox& b) { return b.m_vMin.isValid() && b.m_vMax.isValid() && b.isValid(); }

// Sorts by a key, equal keys keeping their order, without the scratch memory of
// std::stable_sort (the lists are short: the hits of one ray or sweep).
template <class T, class Less>
void InsertionSort(std::vector<T>& v, Less less) {
  for (size_t i = 1; i < v.size(); ++i) {
    for (size_t j = i; j > 0 && less(v[j], v[j - 1]); --j) std::swap(v[j], v[j - 1]);
  }
}

// How deep a capsule sinks into something at squared axis distance d2.
float Depth(float d2, float reach) {
  // The negated test also turns NaN into no depth. With reach 30, a squared distance of 400 gives
  // 30 - 20 = 10, and 900 or more gives 0.
  if (!(d2 < reach * reach)) return 0.0f;
  return reach - std::sqrt(d2);
}
}  // namespace

// Null unless the engine is running, so the callers' null checks also cover the time before start
// and after shutdown.
vHavokPhysicsModule* vHavokPhysicsModule::GetInstance() {
  vHavokPhysicsModule* module = g_Module.Get();
  return module && module->m_bRunning ? module : nullptr;
}
vHavokPhysicsModule* vHavokPhysicsModule::GetInstanceForEngine() { return g_Module.Get(); }

// ---------------------------------------------------------------- filter

uint32_t vHavokPhysicsModule::CalcFilterInfo(int layer, int systemGroup, int subSystemId, int subSystemDontCollideWith) {
  // Layer in bits 0 to 4, subsystem in 5 to 9, the subsystem to avoid in 10 to 14, group from 16
  // up. Layer 1, group 2, subsystem 3, avoiding 4 gives 0x21061.
  return ((uint32_t)systemGroup << 16) | (((uint32_t)subSystemDontCollideWith & 31u) << 10) | (((uint32_t)subSystemId & 31u) << 5) |
         ((uint32_t)layer & 31u);
}

void vHavokPhysicsModule::EnableCollisionBetween(int layerA, int layerB, bool collide) {
  if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) return;
  // Both masks are changed together because IsCollisionEnabled reads only the first layer's mask
  // and must answer alike in either order.
  if (collide) {
    m_LayerMask[layerA] |= 1u << layerB;
    m_LayerMask[layerB] |= 1u << layerA;
  } else {
    m_LayerMask[layerA] &= ~(1u << layerB);
    m_LayerMask[layerB] &= ~(1u << layerA);
  }
}

bool vHavokPhysicsModule::IsCollisionEnabled(int layerA, int layerB) const {
  if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) return false;
  return (m_LayerMask[layerA] >> layerB) & 1u;
}

bool vHavokPhysicsModule::ShouldCollide(uint32_t a, uint32_t b) const {
  const uint32_t ga = a >> 16, gb = b >> 16;
  // Within one non-zero group, a pair is exempt as soon as either side names the other's
  // subsystem, whatever the layers say. Two members that leave both fields at 0 match this as
  // well. Group 0 means no group, so only the layers decide.
  if (ga != 0 && ga == gb) {
    const uint32_t sa = (a >> 5) & 31u, sb = (b >> 5) & 31u, da = (a >> 10) & 31u, db = (b >> 10) & 31u;
    if (da == sb || db == sa) return false;
  }
  return IsCollisionEnabled(GetLayer(a), GetLayer(b));
}

// ---------------------------------------------------------------- engine

void vHavokPhysicsModule::OnEngineInit() {
  for (uint32_t& m : m_LayerMask) m = 0xFFFFFFFFu;
  m_Shapes.clear();
  // Ids start at 1 because the Add functions return 0 for a refused shape.
  m_iNextShapeId = 1;
  m_bRunning = true;
}

void vHavokPhysicsModule::OnEngineDeInit() {
  // The entities are gone by now, and with them their controllers and bodies.
  m_Shapes.clear();
  m_Shapes.shrink_to_fit();
  for (uint32_t& m : m_LayerMask) m = 0xFFFFFFFFu;
  m_Cells.clear();
  // ListController only ever raises this margin, so it is brought back to zero here.
  m_fMaxListedRadius = 0.0f;
  m_bRunning = false;
}

// ---------------------------------------------------------------- static geometry

int vHavokPhysicsModule::AddStaticBox(const hkvAlignedBBox& box, uint32_t filterInfo, VisPhysicsHitType_e type, bool bScene) {
  // A non-finite or inverted box is refused with id 0, so the queries can use the stored bounds
  // without checking them again.
  if (!IsFiniteBox(box)) return 0;
  StaticShape s{m_iNextShapeId++, false, box, {}, 0.0f, filterInfo, type, bScene};
  m_Shapes.push_back(s);
  return s.iId;
}

int vHavokPhysicsModule::AddStaticTriangle(const hkvVec3& a, const hkvVec3& b, const hkvVec3& c, uint32_t filterInfo,
                                           VisPhysicsHitType_e type, bool bScene) {
  if (!a.isValid() || !b.isValid() || !c.isValid()) return 0;
  Triangle t{a, b, c};
  // The squared cross product is four times the squared area. A sliver close to zero has no usable
  // normal, so no slope could be given to it.
  if (!((b - a).cross(c - a).getLengthSquared() > 1e-10f)) return 0;
  // Bounds and slope are worked out once here, since the penetration and support queries read them
  // for every shape they consider.
  StaticShape s{m_iNextShapeId++, true, TriangleBounds(t), t, TriangleSlope(t), filterInfo, type, bScene};
  m_Shapes.push_back(s);
  return s.iId;
}

bool vHavokPhysicsModule::RemoveStaticShape(int id) {
  auto it = std::find_if(m_Shapes.begin(), m_Shapes.end(), [&](const StaticShape& s) { return s.iId == id; });
  if (it == m_Shapes.end()) return false;
  m_Shapes.erase(it);
  return true;
}

void vHavokPhysicsModule::RemoveSceneShapes() {
  m_Shapes.erase(std::remove_if(m_Shapes.begin(), m_Shapes.end(), [](const StaticShape& s) { return s.bScene; }), m_Shapes.end());
}

void vHavokPhysicsModule::RemoveAllStaticShapes() { m_Shapes.clear(); }

// ---------------------------------------------------------------- members

void vHavokPhysicsModule::AddController(vHavokCharacterController* c) {
  // Adding a controller twice keeps its single entry and serial and only refreshes its cell.
  if (std::find(m_Controllers.begin(), m_Controllers.end(), c) == m_Controllers.end()) {
    // Serials rise in joining order, and grid queries sort by them.
    c->m_iSerial = m_iNextSerial++;
    m_Controllers.push_back(c);
  }
  ListController(c);
}

void vHavokPhysicsModule::RemoveController(vHavokCharacterController* c) {
  auto it = std::find(m_Controllers.begin(), m_Controllers.end(), c);
  if (it == m_Controllers.end()) return;
  // Lets a cast that is handing out hits notice that one of them may have gone.
  ++m_iDepartures;
  UnlistController(c);
  // OnRunPhysics walks this list by index, and erasing here would shift a later controller into a
  // place already visited. The entry becomes null instead, and Compact closes the gap when the
  // outermost step ends.
  if (m_bStepping) {
    *it = nullptr;
    m_bHoles = true;
  } else {
    m_Controllers.erase(it);
  }
}

void vHavokPhysicsModule::ListController(vHavokCharacterController* c) {
  const VisObject3D_cl* o = c->GetOwnerObject();
  const hkvVec3 p = o ? o->GetPosition() : hkvVec3();
  if (!o || !std::isfinite(p.x) || !std::isfinite(p.y)) {
    // A character nowhere meets nothing.
    UnlistController(c);
    return;
  }
  const float r = c->GetRadius();
  // Done before the early return below, so a larger radius counts even when the character stays in
  // its cell.
  if (std::isfinite(r) && r > m_fMaxListedRadius) m_fMaxListedRadius = r;
  const int64_t key = CellKey(CellOf(p.x), CellOf(p.y));
  // Moves within one cell need no change to the grid, which keeps most small moves cheap.
  if (c->m_bListed && c->m_iCellKey == key) return;
  UnlistController(c);
  m_Cells[key].push_back(c);
  c->m_iCellKey = key;
  c->m_bListed = true;
}

void vHavokPhysicsModule::UnlistController(vHavokCharacterController* c) {
  if (!c->m_bListed) return;
  c->m_bListed = false;
  auto cell = m_Cells.find(c->m_iCellKey);
  if (cell == m_Cells.end()) return;
  std::vector<vHavokCharacterController*>& list = cell->second;
  list.erase(std::remove(list.begin(), list.end(), c), list.end());
}

void vHavokPhysicsModule::AddRigidBody(vHavokRigidBody* b) {
  if (std::find(m_RigidBodies.begin(), m_RigidBodies.end(), b) == m_RigidBodies.end()) m_RigidBodies.push_back(b);
}

void vHavokPhysicsModule::RemoveRigidBody(vHavokRigidBody* b) {
  auto it = std::find(m_RigidBodies.begin(), m_RigidBodies.end(), b);
  if (it == m_RigidBodies.end()) return;
  ++m_iDepartures;
  if (m_bStepping) {
    *it = nullptr;
    m_bHoles = true;
  } else {
    m_RigidBodies.erase(it);
  }
}

// Must not run while a step is walking the lists, because it shifts entries.
void vHavokPhysicsModule::Compact() {
  m_Controllers.erase(std::remove(m_Controllers.begin(), m_Controllers.end(), nullptr), m_Controllers.end());
  m_RigidBodies.erase(std::remove(m_RigidBodies.begin(), m_RigidBodies.end(), nullptr), m_RigidBodies.end());
  m_bHoles = false;
}

int vHavokPhysicsModule::GetCharacterControllerCount() const {
  return (int)std::count_if(m_Controllers.begin(), m_Controllers.end(), [](auto* c) { return c != nullptr; });
}

// The index counts only live entries: with a hole in the first slot, index 0 is the controller in
// the second. An index past the end gives null.
vHavokCharacterController* vHavokPhysicsModule::GetCharacterController(int i) const {
  for (vHavokCharacterController* c : m_Controllers)
    if (c && i-- == 0) return c;
  return nullptr;
}

int vHavokPhysicsModule::GetRigidBodyCount() const {
  return (int)std::count_if(m_RigidBodies.begin(), m_RigidBodies.end(), [](auto* b) { return b != nullptr; });
}

// ---------------------------------------------------------------- step

template <class F>
void vHavokPhysicsModule::ForControllersNear(float x0, float y0, float x1, float y1, F&& f) const {
  // Controllers are filed by their centre alone, so the area grows by the largest radius. A
  // character of radius 30 at x 250 is filed in cell 0 but reaches 280; a query at 270 looks from
  // 240 and finds it.
  const float reach = m_fMaxListedRadius;
  const bool finite = std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
  const int cx0 = finite ? CellOf(x0 - reach) : 0, cx1 = finite ? CellOf(x1 + reach) : 0;
  const int cy0 = finite ? CellOf(y0 - reach) : 0, cy1 = finite ? CellOf(y1 + reach) : 0;
  // The product is taken in 64 bits because two wide spans would overflow int. Non-finite corners
  // also take the full walk, as they have no cells.
  if (!finite || (int64_t)(cx1 - cx0 + 1) * (int64_t)(cy1 - cy0 + 1) > MAX_QUERY_CELLS) {
    for (vHavokCharacterController* c : m_Controllers)
      if (c) f(c);
    return;
  }
  // The candidates in the order the controllers joined, whatever cells they came from.
  std::vector<vHavokCharacterController*> local;
  // A query started from inside f gets its own list, since the outer one is still walking the
  // shared scratch list.
  std::vector<vHavokCharacterController*>& found = m_iCandidateDepth == 0 ? m_Candidates : local;
  ++m_iCandidateDepth;
  found.clear();
  for (int ix = cx0; ix <= cx1; ++ix)
    for (int iy = cy0; iy <= cy1; ++iy) {
      auto cell = m_Cells.find(CellKey(ix, iy));
      if (cell != m_Cells.end()) found.insert(found.end(), cell->second.begin(), cell->second.end());
    }
  // Matches the order of the full walk above, as controllers are appended with rising serials.
  std::sort(found.begin(), found.end(), [](const vHavokCharacterController* a, const vHavokCharacterController* b) { return a->m_iSerial < b->m_iSerial; });
  for (vHavokCharacterController* c : found) f(c);
  found.clear();
  --m_iCandidateDepth;
}

void vHavokPhysicsModule::OnRunPhysics(float dt) {
  // The negated test rejects NaN along with negative times. A dt of 0 still runs and applies
  // pending motion.
  if (!m_bRunning || !(dt >= 0.0f) || !std::isfinite(dt)) return;
  // Moving an owner calls out (its placement setters, its children, its components).
  VDispatchScope step(VDispatchScope::HeardLater{});
  // The step ends however it ends (an owner's move may throw): the holes close. A step run
  // inside a step (from an owner's move) leaves the outer one stepping, whose walk the holes
  // keep in place until it ends.
  const VPutBack stepping(m_bStepping, true);
  // Declared after stepping so that it is destroyed first and can still read it.
  const VOnExit endOfStep([this, &stepping] {
    if (!stepping.Found() && m_bHoles) Compact();
  });
  if (!m_Controllers.empty() || !m_RigidBodies.empty()) step.Hear();  // where the first owner's move would be heard
  // Indexed, with the size read again each round, because an owner's move may add a controller and
  // reallocate the list. One added that way is stepped in this same pass.
  for (size_t i = 0; i < m_Controllers.size(); ++i)
    if (vHavokCharacterController* c = m_Controllers[i]) c->Step(dt);
  // Keyframed bodies carry their owners along (a body removed meanwhile leaves a hole).
  for (size_t i = 0; i < m_RigidBodies.size(); ++i)
    if (vHavokRigidBody* b = m_RigidBodies[i]) b->Step(dt);
}

// ---------------------------------------------------------------- queries of the controllers

float vHavokPhysicsModule::GetPenetration(const Capsule& lifted, const Capsule& full, uint32_t filterInfo, float maxSlope,
                                          const vHavokCharacterController* self) const {
  // The result is the deepest single overlap, not a sum.
  float depth = 0.0f;
  const float r = full.r;
  if (!(r > 0.0f)) return 0.0f;
  for (const StaticShape& s : m_Shapes) {
    // Cheap rejection in the ground plane: something at least a radius away sideways cannot touch
    // the capsule at any height.
    if (RectDistanceSq(full.x, full.y, s.bounds.m_vMin, s.bounds.m_vMax) >= r * r) continue;
    if (!ShouldCollide(filterInfo, s.iFilterInfo)) continue;
    if (!s.bTriangle) {
      // With feet at 0, radius 30 and step height 30, the lifted axis starts at 60. A box under
      // the character topped at 25 leaves a gap of 35 and does not block; one topped at 50 leaves
      // 10 and gives depth 20.
      depth = hkvMath::Max(depth, Depth(CapsuleBoxDistanceSq(lifted, s.bounds), r));
    } else {
      // Ground too steep to walk on meets the full capsule, so it blocks from the feet up and
      // cannot be stepped over. The slope tolerance equals the one in FindSupport, so a triangle
      // is either a wall or a support; change both together.
      const Capsule& c = s.fSlope > maxSlope + 1e-3f ? full : lifted;
      // Skips the costly search along the axis when the heights are already too far apart.
      if (IntervalGap(c.z0, c.z1, s.bounds.m_vMin.z, s.bounds.m_vMax.z) >= r) continue;
      depth = hkvMath::Max(depth, Depth(CapsuleTriangleDistanceSq(c, s.tri), r));
    }
  }
  for (vHavokRigidBody* b : m_RigidBodies) {
    if (!b || !b->IsActive() || !ShouldCollide(filterInfo, b->GetCollisionFilterInfo())) continue;
    const hkvAlignedBBox box = b->GetWorldBounds();
    if (!box.isValid()) continue;
    depth = hkvMath::Max(depth, Depth(CapsuleBoxDistanceSq(lifted, box), r));
  }
  ForControllersNear(full.x - r, full.y - r, full.x + r, full.y + r, [&](vHavokCharacterController* other) {
    if (other == self || !other->GetOwnerObject()) return;
    if (!ShouldCollide(filterInfo, other->GetCollisionFilterInfo())) return;
    const Capsule oc = other->GetCapsule(other->GetOwnerObject()->GetPosition());
    // Characters meet with both full capsules, so nobody steps up onto another, and contact begins
    // at the sum of the radii.
    depth = hkvMath::Max(depth, Depth(CapsuleCapsuleDistanceSq(full, oc), r + oc.r));
  });
  return depth;
}

bool vHavokPhysicsModule::FindSupport(float x, float y, float maxZ, uint32_t filterInfo, float maxSlope, float& z) const {
  bool found = false;
  float best = 0.0f;
  auto take = [&](float h) {
    // Surfaces above the limit are ignored, so a ceiling is never taken for ground. With maxZ 30
    // and heights 10, 25 and 200, the answer is 25.
    if (!(h <= maxZ)) return;
    if (!found || h > best) {
      best = h;
      found = true;
    }
  };
  for (const StaticShape& s : m_Shapes) {
    // Support is sought under the single point (x, y), not under the capsule's whole width.
    if (!(x >= s.bounds.m_vMin.x && x <= s.bounds.m_vMax.x && y >= s.bounds.m_vMin.y && y <= s.bounds.m_vMax.y)) continue;
    if (!ShouldCollide(filterInfo, s.iFilterInfo)) continue;
    if (!s.bTriangle) {
      take(s.bounds.m_vMax.z);
    } else if (s.fSlope <= maxSlope + 1e-3f) {
      float h;
      if (TriangleHeightAt(s.tri, x, y, h)) take(h);
    }
  }
  for (vHavokRigidBody* b : m_RigidBodies) {
    if (!b || !b->IsActive() || !ShouldCollide(filterInfo, b->GetCollisionFilterInfo())) continue;
    const hkvAlignedBBox box = b->GetWorldBounds();
    if (box.isValid() && x >= box.m_vMin.x && x <= box.m_vMax.x && y >= box.m_vMin.y && y <= box.m_vMax.y) take(box.m_vMax.z);
  }
  // z is left untouched when nothing is found, so callers must look at the return value first.
  if (found) z = best;
  return found;
}

// ---------------------------------------------------------------- rays

template <class Accept>
void vHavokPhysicsModule::CastRay(const hkvVec3& start, const hkvVec3& end, Accept&& accept, VisPhysicsRaycastBase_cl* pResult) const {
  // All hits are gathered and sorted before the handler hears of any, so it never runs while the
  // member lists are being walked.
  if (!pResult || !m_bRunning || !start.isValid() || !end.isValid()) return;
  std::vector<VisPhysicsHit_t> local;
  // A handler may cast again from onHit. That inner cast uses its own list, as the outer one is
  // still going through the scratch list.
  std::vector<VisPhysicsHit_t>& hits = m_iCastDepth == 0 ? m_HitScratch : local;
  ++m_iCastDepth;
  // The cast ends however it ends (a result's onHit may throw): the hits go and the next
  // cast uses the scratch list again.
  const VOnExit endOfCast([this, &hits] {
    hits.clear();
    --m_iCastDepth;
  });
  hits.clear();
  const hkvVec3 d = end - start;
  float t;
  hkvVec3 n;
  auto add = [&](float tt, const hkvVec3& normal, VisPhysicsHitType_e type, VisTypedEngineObject_cl* obj, IVObjectComponent* comp,
                 uint32_t filter) {
    VisPhysicsHit_t h;
    h.fHitFraction = tt;
    // The fraction runs from 0 at the start to 1 at the end: on a ray from x 0 to 200, a fraction
    // of 0.25 lands at 50.
    h.vImpactPoint = start + d * tt;
    h.vImpactNormal = normal;
    h.eHitType = type;
    h.pHitObject = obj;
    h.pHitComponent = comp;
    h.iHitFilterInfo = filter;
    hits.push_back(h);
  };
  for (const StaticShape& s : m_Shapes) {
    if (!accept(s.iFilterInfo, nullptr)) continue;
    if (s.bTriangle ? RayTriangle(start, d, s.tri, t, n) : RayBox(start, d, s.bounds, t, n)) add(t, n, s.eType, nullptr, nullptr, s.iFilterInfo);
  }
  for (vHavokRigidBody* b : m_RigidBodies) {
    if (!b || !b->IsActive() || !accept(b->GetCollisionFilterInfo(), b->GetOwnerObject())) continue;
    const hkvAlignedBBox box = b->GetWorldBounds();
    if (box.isValid() && RayBox(start, d, box, t, n))
      add(t, n, VIS_TRACETYPE_ENTITYPOLY, b->GetOwner(), b, b->GetCollisionFilterInfo());
  }
  // Sorted corners are needed because a ray may run towards smaller coordinates, which would leave
  // the range of cells empty.
  ForControllersNear(hkvMath::Min(start.x, end.x), hkvMath::Min(start.y, end.y), hkvMath::Max(start.x, end.x), hkvMath::Max(start.y, end.y),
                     [&](vHavokCharacterController* c) {
                       if (!c->GetOwnerObject() || !accept(c->GetCollisionFilterInfo(), c->GetOwnerObject())) return;
                       if (RayCapsule(start, d, c->GetCapsule(c->GetOwnerObject()->GetPosition()), t, n))
                         add(t, n, VIS_TRACETYPE_ENTITYBOX, c->GetOwner(), c, c->GetCollisionFilterInfo());
                     });
  // Hits at equal fractions keep the order they were gathered in: shapes, then bodies, then
  // controllers.
  InsertionSort(hits, [](const VisPhysicsHit_t& a, const VisPhysicsHit_t& b) { return a.fHitFraction < b.fHitFraction; });
  // The result's handler is a call out: it may take away the body or controller of a later
  // hit (and its owner with it), which is then passed over.
  VDispatchScope call(VDispatchScope::HeardLater{});
  const bool all = pResult->allHits();
  const uint64_t departures = m_iDepartures;
  if (!hits.empty()) call.Hear();  // the departures are counted from here
  for (VisPhysicsHit_t& h : hits) {
    // The lookup is made only when something has left since the walk began, so an undisturbed cast
    // pays for one comparison per hit.
    if (m_iDepartures != departures && !IsStillThere(h)) continue;
    // Ends after the first delivered hit unless the result wants all of them, and even then as
    // soon as onHit returns false.
    if (!pResult->onHit(h) || !all) break;
  }
}

// Searches the live lists by address, so a component that may be gone is not dereferenced through
// the hit. The owner is compared too, because a component could have moved to another object since
// the hit was recorded.
bool vHavokPhysicsModule::IsStillThere(const VisPhysicsHit_t& hit) const {
  if (!hit.pHitComponent) return true;  // the scene's shapes
  for (const vHavokRigidBody* b : m_RigidBodies)
    if (b && b == hit.pHitComponent) return b->GetOwner() == hit.pHitObject;
  for (const vHavokCharacterController* c : m_Controllers)
    if (c && c == hit.pHitComponent) return c->GetOwner() == hit.pHitObject;
  return false;
}

void vHavokPhysicsModule::PerformRaycast(VisPhysicsRaycastBase_cl* pRaycast) const {
  if (!pRaycast) return;
  const uint32_t filter = pRaycast->iCollisionFilterInfo;
  CastRay(pRaycast->vRayStart, pRaycast->vRayEnd, [&](uint32_t f, const VisObject3D_cl*) { return ShouldCollide(filter, f); }, pRaycast);
}

void vHavokPhysicsModule::TraceAll(const hkvVec3& start, const hkvVec3& end, const VisBaseEntity_cl* ignore1,
                                   const VisBaseEntity_cl* ignore2, VisPhysicsRaycastBase_cl* pResult) const {
  CastRay(start, end,
          [&](uint32_t, const VisObject3D_cl* owner) {
            // Layers play no part here. Static shapes have no owner and always pass, and a null
            // ignore pointer excludes nothing because it cannot equal a real owner.
            return !owner || (owner != static_cast<const VisObject3D_cl*>(ignore1) && owner != static_cast<const VisObject3D_cl*>(ignore2));
          },
          pResult);
}

// ---------------------------------------------------------------- sweeps

int vHavokPhysicsModule::PerformSweep(vHavokSweepResult* pResults, int maxResults, const vHavokCharacterController* pController,
                                      const hkvVec3& dir, float distance) const {
  if (!pResults || maxResults <= 0 || !pController || !pController->GetOwnerObject() || !m_bRunning) return 0;
  hkvVec3 n = dir;
  // Rejects a direction without length, and leaves n at unit length so that distances along it are
  // in world units.
  if (!n.isValid() || !(distance >= 0.0f) || !std::isfinite(distance) || n.normalizeIfNotZero() <= 0.0f) return 0;
  const hkvVec3 origin = pController->GetOwnerObject()->GetPosition();
  if (!origin.isValid()) return 0;
  const uint32_t filter = pController->GetCollisionFilterInfo();
  const float r = pController->GetRadius();
  // A quarter of the radius between samples, and at least 0.5 so that a tiny or zero radius does
  // not bring the stride down to nothing.
  const float stride = hkvMath::Max(r * 0.25f, 0.5f);
  const int steps = (int)hkvMath::Min(std::ceil(distance / stride), 4096.0f);

  // The first distance at which the capsule touches one object (by its squared axis distance).
  auto firstTouch = [&](auto&& dist2, float reach, float& at) {
    // Uses the full capsule, so the step height does not help a sweep over low obstacles.
    auto touches = [&](float s) { return dist2(pController->GetCapsule(origin + n * s)) < reach * reach; };
    if (touches(0.0f)) {
      at = 0.0f;
      return true;
    }
    float prev = 0.0f;
    for (int i = 1; i <= steps; ++i) {
      // The last sample sits at the distance itself. At radius 30 a sweep of 100 has 14 steps, and
      // the last tests 100 rather than 105.
      const float s = i == steps ? distance : stride * (float)i;
      if (touches(s)) {
        float lo = prev, hi = s;
        // lo stays clear and hi stays touching, so twenty halvings of a 7.5 stride pin the contact
        // down to under 0.00001. hi is returned, so the reported place really touches.
        for (int k = 0; k < 20; ++k) {
          const float mid = (lo + hi) * 0.5f;
          (touches(mid) ? hi : lo) = mid;
        }
        at = hi;
        return true;
      }
      prev = s;
    }
    return false;
  };

  struct Found {
    float fDistance;
    vHavokSweepResult result;
  };
  std::vector<Found> found;
  auto add = [&](float at, VisPhysicsHitType_e type, VisTypedEngineObject_cl* obj, IVObjectComponent* comp, uint32_t f) {
    vHavokSweepResult res;
    res.m_fDistance = at;
    // This is where the character's feet are at first contact, not the point on the surface that
    // was touched.
    res.m_vContactPoint = origin + n * at;
    res.m_eHitType = type;
    res.m_pHitObject = obj;
    res.m_pHitComponent = comp;
    res.m_iHitFilterInfo = f;
    found.push_back({at, res});
  };
  float at;
  for (const StaticShape& s : m_Shapes) {
    if (!ShouldCollide(filter, s.iFilterInfo)) continue;
    const bool hit = s.bTriangle ? firstTouch([&](const Capsule& c) { return CapsuleTriangleDistanceSq(c, s.tri); }, r, at)
                                 : firstTouch([&](const Capsule& c) { return CapsuleBoxDistanceSq(c, s.bounds); }, r, at);
    if (hit) add(at, s.eType, nullptr, nullptr, s.iFilterInfo);
  }
  for (vHavokRigidBody* b : m_RigidBodies) {
    if (!b || !b->IsActive() || !ShouldCollide(filter, b->GetCollisionFilterInfo())) continue;
    const hkvAlignedBBox box = b->GetWorldBounds();
    if (box.isValid() && firstTouch([&](const Capsule& c) { return CapsuleBoxDistanceSq(c, box); }, r, at))
      add(at, VIS_TRACETYPE_ENTITYPOLY, b->GetOwner(), b, b->GetCollisionFilterInfo());
  }
  // Walks every controller instead of the grid, skipping holes and the swept character itself.
  for (vHavokCharacterController* c : m_Controllers) {
    if (!c || c == pController || !c->GetOwnerObject() || !ShouldCollide(filter, c->GetCollisionFilterInfo())) continue;
    const Capsule oc = c->GetCapsule(c->GetOwnerObject()->GetPosition());
    if (firstTouch([&](const Capsule& cap) { return CapsuleCapsuleDistanceSq(cap, oc); }, r + oc.r, at))
      add(at, VIS_TRACETYPE_ENTITYBOX, c->GetOwner(), c, c->GetCollisionFilterInfo());
  }
  InsertionSort(found, [](const Found& a, const Found& b) { return a.fDistance < b.fDistance; });
  // Cut only after sorting, so the nearest ones are kept: with five found and room for three, the
  // closest three are written and 3 is returned. Entries beyond the count are left as they were.
  const int count = (int)hkvMath::Min((size_t)maxResults, found.size());
  for (int i = 0; i < count; ++i) pResults[i] = found[(size_t)i].result;
  return count;
}

VisPhysicsRaycastBase_cl::~VisPhysicsRaycastBase_cl() = default;
