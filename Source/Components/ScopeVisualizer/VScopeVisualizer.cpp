/*
 * Keeps a list of debug volumes and gets them on screen in two ways: cylinders and sectors become
 * line meshes when their record is appended, while boxes and spheres are drawn from their numbers
 * in the render hook. m_Live holds the records in registration order and m_LiveIndex maps a key's
 * hash to a position in it, so code that moves an entry must correct the index too. Removal only
 * marks an entry, and Compact closes the gaps later. The per-frame callback drops records whose
 * owner has died, then lingering ones whose time is over; the end of the world empties both lists.
 */
#include "Components/ScopeVisualizer/VScopeVisualizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/VHashString.h"
#include "Characters/CMover.h"
#include "Vision/Renderer/IVRenderInterface.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/Vision.h"

bool VScopeVisualizer::s_bEnabled = false;
eScopeVisualType VScopeVisualizer::s_eVisualType = SCOPE_VISUAL_NONE;

namespace {
// The vertex layout of every mesh here: position, then colour.
VisMBVertexDescriptor_t SimpleVertexDescriptor() {
  VisMBVertexDescriptor_t d;
  d.m_iStride = (int)sizeof(VisMBSimpleVertex_t);
  d.m_iPosOfs = 0;
  // The colour follows the three 4-byte floats of the position, hence 12.
  d.m_iColorOfs = 12;
  return d;
}

// A mesh of vertices (and indices when given) of one primitive type.
VisMeshBuffer_cl* BuildMesh(const std::vector<hkvVec3>& points, const std::vector<uint32_t>& colors, const std::vector<uint16_t>& indices,
                            VisMeshBuffer_cl::MB_PrimitiveType type, int primitives) {
  // The caller keeps three things in step: one colour per point, indices below the number of
  // points, and a primitive count that fits the type, such as half the number of indices for an
  // indexed line list.
  auto* mesh = new VisMeshBuffer_cl();
  mesh->AllocateVertices(SimpleVertexDescriptor(), (int)points.size());
  auto* v = static_cast<VisMBSimpleVertex_t*>(mesh->LockVertices());
  for (size_t i = 0; i < points.size(); ++i) v[i] = {{points[i].x, points[i].y, points[i].z}, colors[i]};
  mesh->UnLockVertices();
  if (!indices.empty()) {
    mesh->AllocateIndexList((int)indices.size());
    std::copy(indices.begin(), indices.end(), mesh->LockIndices());
    mesh->UnLockIndices();
  }
  mesh->SetPrimitiveType(type);
  mesh->SetPrimitiveCount(primitives);
  mesh->SetDefaultRenderState(VSimpleRenderState_t(VScopeVisualizer::MESH_RENDER_STATE));
  return mesh;
}

// Holds the count within 8 to 64 (4 becomes 8, 48 stays), so the divisions by it are never by zero
// and the vertex numbers fit 16-bit indices.
int ClampSegments(int n) { return std::clamp(n, (int)VScopeVisualizer::MIN_SEGMENTS, (int)VScopeVisualizer::MAX_SEGMENTS); }

// Turn about the vertical axis by degrees, the engine's yaw.
hkvMat3 Yaw(float degrees) {
  hkvMat3 m;
  m.setFromEulerAngles(0.0f, 0.0f, degrees);
  return m;
}

// The display object of a record's mesh: visible, keyed, flagged, at the owner.
VisMeshBufferObject_cl* CreateDisplayObject(VisMeshBuffer_cl* mesh, const char* key) {
  auto* object = new VisMeshBufferObject_cl(mesh);
  object->SetVisibleBitmask(0xFFFFFFFFu);
  object->SetObjectKey(key);
  object->SetObjectFlag(VScopeVisualizer::DISPLAY_OBJECT_FLAG);
  return object;
}

// One static record serves all failed lookups, so a pointer to it shows default values again after
// the next failed lookup.
VScopeInfo_t& EmptyRecord() {
  static VScopeInfo_t s_Empty;
  // Whatever a caller wrote into it last time goes.
  s_Empty = VScopeInfo_t();
  return s_Empty;
}
}  // namespace

VScopeVisualizer::~VScopeVisualizer() { RemoveAllScopeVisual(); }

void VScopeVisualizer::RegisterCallbacks() {
  Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.RegisterCallback(this);
  Vision::Callbacks.OnEngineInit.RegisterCallback(this);
  Vision::Callbacks.OnRenderPassHook.RegisterCallback(this);
}

void VScopeVisualizer::DeregisterCallbacks() {
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
  Vision::Callbacks.OnEngineInit.DeregisterCallback(this);
  Vision::Callbacks.OnRenderPassHook.DeregisterCallback(this);
}

// ---------------------------------------------------------------- records

VScopeVisualizer::LiveRecord* VScopeVisualizer::FindLive(int id) {
  // A hit is never an entry marked gone: MarkGone erases the index entry, or ReplaceScopeInfo
  // keeps it and AppendLive at once points it to the new record. The returned pointer holds only
  // until m_Live grows or is compacted.
  auto it = m_LiveIndex.find(id);
  return it == m_LiveIndex.end() ? nullptr : &m_Live[it->second];
}

int VScopeVisualizer::AppendLive(const VScopeInfo_t& record, const char* key, int id, VisMeshBufferObject_cl* pReuse) {
  VisMeshBufferObjectPtr object = pReuse;
  if (!object) {
    VisMeshBuffer_cl* mesh = nullptr;
    // Boxes and spheres get no mesh here and so no display object; Draw handles them. A sector
    // without owner or opening also ends up without one, but its record is still appended.
    if (record.m_iShape == SCOPE_SHAPE_CYLINDER) mesh = CreateCylinderMesh(record.m_fRadius, record.m_fHeight, record.m_dwColor, SEGMENTS);
    else if (record.m_iShape == SCOPE_SHAPE_SECTOR) mesh = CreateSectorMesh(record, record.m_dwColor, SEGMENTS);
    if (mesh) object = CreateDisplayObject(mesh, key);
  }
  m_Live.emplace_back();
  LiveRecord& live = m_Live.back();
  live.m_Info = record;
  // The copy brought along the caller's own identifier and display object, so both are set after
  // it.
  live.m_Info.m_iID = id;
  live.m_Info.m_spDisplayObject = object;
  // The weak reference is what later tells that the owner died; the raw pointer in m_Info cannot.
  live.m_Owner = record.m_pOwner;
  if (object && record.m_pOwner) object->SetPosition(record.m_pOwner->GetPosition());
  else if (pReuse) object->SetPosition(hkvVec3());  // where a new object would stand
  // Another key of the same hash names the object it takes over.
  if (pReuse && strcmp(pReuse->GetObjectKey(), key ? key : "") != 0) pReuse->SetObjectKey(key);
  // A key already in the index keeps its entry (no allocation): only where it stands changes.
  m_LiveIndex[id] = m_Live.size() - 1;
  return id;
}

int VScopeVisualizer::RegisterScopeInfo(const VScopeInfo_t& record, const char* key) {
  const int h = VHashString::GetHash(key);
  // The hash alone is the identity, so two key texts with the same hash count as one record.
  if (FindLive(h)) return h;
  return AppendLive(record, key, h, nullptr);
}

bool VScopeVisualizer::SameMesh(const LiveRecord& live, const VScopeInfo_t& r) {
  const VScopeInfo_t& o = live.m_Info;
  // An object with extra meshes, or with a mesh count other than one, holds something a fresh
  // build would not produce and so cannot be reused.
  if (!o.m_spDisplayObject || live.m_bExtraMeshes || o.m_spDisplayObject->GetMeshBufferCount() != 1 || o.m_iShape != r.m_iShape ||
      o.m_dwColor != r.m_dwColor)
    return false;
  // Only the numbers that go into the mesh are compared, and exactly. The owner's position is left
  // out because the vertices are relative to the display object, which AppendLive moves.
  if (r.m_iShape == SCOPE_SHAPE_CYLINDER) return o.m_fRadius == r.m_fRadius && o.m_fHeight == r.m_fHeight;
  // The new record needs an owner because CreateSectorMesh builds nothing without one; reuse would
  // keep a sector that a new registration would not show.
  if (r.m_iShape == SCOPE_SHAPE_SECTOR)
    return r.m_pOwner && o.m_fHalfAngle == r.m_fHalfAngle && o.m_fSideDir[0] == r.m_fSideDir[0] && o.m_fSideDir[1] == r.m_fSideDir[1] &&
           o.m_vCenter == r.m_vCenter && o.m_fHeight == r.m_fHeight && o.m_fSecondHeight == r.m_fSecondHeight &&
           o.m_fInnerRadius == r.m_fInnerRadius && o.m_fRadius == r.m_fRadius;
  return false;
}

int VScopeVisualizer::ReplaceScopeInfo(const VScopeInfo_t& record, const char* key) {
  const int h = VHashString::GetHash(key);
  VisMeshBufferObjectPtr reuse;
  auto it = m_LiveIndex.find(h);
  if (it != m_LiveIndex.end()) {
    LiveRecord& old = m_Live[it->second];
    if (SameMesh(old, record)) {
      reuse = old.m_Info.m_spDisplayObject;
      // Taken out before MarkGone, which would otherwise strip the meshes from the object that is
      // to be reused.
      old.m_Info.m_spDisplayObject = nullptr;  // its meshes stay for the new record
    }
    // The index entry stays and for a moment points at a gone record; AppendLive below overwrites
    // it, so the two calls belong together.
    MarkGone(it->second, true);
  }
  AppendLive(record, key, h, reuse);
  // Removed entries never outnumber the live ones for long.
  if (m_iGone > m_Live.size() / 2 + 16) Compact();
  return h;
}

// Positions of other entries do not change here, so callers may mark while they loop over m_Live
// and compact afterwards. The entry must not be gone already, or m_iGone would count it twice and
// GetScopeCount would be too low.
void VScopeVisualizer::MarkGone(size_t i, bool bKeepIndex) {
  LiveRecord& r = m_Live[i];
  ClearMeshes(r.m_Info);
  if (!bKeepIndex) m_LiveIndex.erase(r.m_Info.m_iID);
  r.m_Info.m_spDisplayObject = nullptr;
  r.m_Owner = nullptr;
  r.m_bGone = true;
  ++m_iGone;
}

void VScopeVisualizer::Compact() const {
  if (m_iGone == 0) return;
  size_t w = 0;
  for (size_t i = 0; i < m_Live.size(); ++i) {
    // The index is left alone for a gone entry, since its identifier may by now belong to a newer
    // record further back.
    if (m_Live[i].m_bGone) continue;
    if (w != i) {
      // With the entries live, gone, live, the third moves to position 1 and its index entry
      // changes from 2 to 1. Moving forward in one pass keeps the registration order.
      m_Live[w] = std::move(m_Live[i]);
      m_LiveIndex[m_Live[w].m_Info.m_iID] = w;
    }
    ++w;
  }
  m_Live.resize(w);
  m_iGone = 0;
}

const VScopeInfo_t& VScopeVisualizer::GetScope(int i) const {
  // Compacting first makes i a plain position among the live records. It must lie between 0 and
  // GetScopeCount() - 1, as it is not checked.
  Compact();
  return m_Live[(size_t)i].m_Info;
}

bool VScopeVisualizer::DeRegisterScopeInfo(int id) {
  auto it = m_LiveIndex.find(id);
  if (it == m_LiveIndex.end()) return false;
  MarkGone(it->second, false);
  return true;
}

VScopeInfo_t* VScopeVisualizer::GetScopeInfo(int id) {
  // The pointer leads into m_Live, so it must not be kept across a call that registers, replaces
  // or removes records.
  if (LiveRecord* r = FindLive(id)) return &r->m_Info;
  return &EmptyRecord();
}

void VScopeVisualizer::AddExtraScopeInfo(const VScopeInfo_t& extra, int id) {
  LiveRecord* live = FindLive(id);
  // The extra mesh needs an object to hang on, so a live box or sphere, which has none from
  // AppendLive, takes no extras.
  if (!live || !live->m_Info.m_spDisplayObject) return;
  VisMeshBuffer_cl* mesh = nullptr;
  switch (extra.m_iShape) {
    case SCOPE_SHAPE_BOX: mesh = CreateSolidBoxMesh(extra.m_vBoxMin, extra.m_vBoxMax, extra.m_dwColor); break;
    case SCOPE_SHAPE_CYLINDER: mesh = CreateCylinderMesh(extra.m_fRadius, extra.m_fHeight, extra.m_dwColor, SEGMENTS); break;
    // The extra sector needs an owner of its own in the record, or no mesh comes back and nothing
    // is added.
    case SCOPE_SHAPE_SECTOR: mesh = CreateSectorMesh(extra, extra.m_dwColor, SEGMENTS); break;
    case SCOPE_SHAPE_SPHERE: mesh = CreateSpindleMesh(extra.m_vCenter, extra.m_fRadius, extra.m_dwColor, SPINDLE_SEGMENTS); break;
    default: break;
  }
  if (!mesh) return;
  live->m_Info.m_spDisplayObject->AddMeshBuffer(mesh);
  // Makes SameMesh refuse this object, so the next ReplaceScopeInfo of the key starts from a new
  // one without the extras.
  live->m_bExtraMeshes = true;
}

void VScopeVisualizer::ClearMeshes(VScopeInfo_t& record) {
  // Taking the meshes out, rather than just letting the pointer go, leaves the object empty even
  // if something else still refers to it.
  if (record.m_spDisplayObject) record.m_spDisplayObject->RemoveAllMeshBuffers();
}

void VScopeVisualizer::RemoveAllScopeVisual() {
  for (LiveRecord& r : m_Live) ClearMeshes(r.m_Info);
  for (VScopeInfo_t& r : m_Lingering) ClearMeshes(r);
  m_Live.clear();
  m_LiveIndex.clear();
  m_iGone = 0;
  m_Lingering.clear();
}

void VScopeVisualizer::RemoveAllScopeVisualByEntity(CMover* pCharacter, float linger) {
  const float now = Vision::GetTimer()->GetTime();
  for (size_t i = 0; i < m_Live.size(); ++i) {
    LiveRecord& r = m_Live[i];
    // Only the pointer values are compared and the character is not touched. A null character
    // matches the live records registered without an owner.
    if (r.m_bGone || r.m_Info.m_pOwner != pCharacter) continue;
    if (linger > 0.0f && !r.m_Info.m_bNoLinger) {
      // The lingering copy keeps the meshes.
      r.m_Info.m_pOwner = nullptr;
      // From here m_fTime means the end of lingering: at timer time 10 with a linger of 2 it
      // becomes 12.
      r.m_Info.m_fTime = now + linger;
      m_Lingering.push_back(r.m_Info);
      // The copy in m_Lingering now holds the display object; without this, MarkGone would empty
      // it and nothing would linger.
      r.m_Info.m_spDisplayObject = nullptr;
    }
    MarkGone(i, false);
  }
  Compact();
}

void VScopeVisualizer::ExpireLingering() {
  const float now = Vision::GetTimer()->GetTime();
  std::erase_if(m_Lingering, [now](VScopeInfo_t& r) {
    // A record goes only once the timer has passed its end, so one that ends at 12 is still kept
    // at exactly 12.
    if (!(r.m_fTime < now)) return false;
    ClearMeshes(r);
    return true;
  });
}

// Such records leave at once and do not linger, whatever their m_bNoLinger says.
void VScopeVisualizer::DropRecordsOfGoneOwners() {
  for (size_t i = 0; i < m_Live.size(); ++i)
    if (!m_Live[i].m_bGone && m_Live[i].m_Owner.IsExpired()) MarkGone(i, false);
  Compact();
}

// ---------------------------------------------------------------- engine callbacks

void VScopeVisualizer::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  // One handler serves several callbacks, so the sender decides. The cast to the render hook's
  // data is made only after that check, and only the hook of DRAW_HOOK draws, though others arrive
  // here too.
  if (pData->m_pSender == &Vision::Callbacks.OnWorldDeInit) {
    RemoveAllScopeVisual();
  } else if (pData->m_pSender == &Vision::Callbacks.OnPerFrameSceneUpdate) {
    DropRecordsOfGoneOwners();
    ExpireLingering();
  } else if (pData->m_pSender == &Vision::Callbacks.OnRenderPassHook) {
    if (static_cast<VisRenderHookDataObject_cl*>(pData)->m_iEntryConst == DRAW_HOOK) Draw();
  }
}

void VScopeVisualizer::Draw() {
  VisRenderContext_cl* context = VisRenderContext_cl::GetMainRenderContext();
  IVRenderInterface* ri = context ? context->GetRenderInterface() : nullptr;
  if (!ri) return;
  const VSimpleRenderState_t state(VIS_TRANSP_ALPHA, 1u);
  for (const LiveRecord& live : m_Live) {
    if (live.m_bGone) continue;
    const VScopeInfo_t& r = live.m_Info;
    const VColorRef color = VColorRef::FromARGB(r.m_dwColor);
    if (r.m_iShape == SCOPE_SHAPE_SPHERE) {
      ri->RenderSphere(r.m_vCenter, r.m_fRadius, color, state, 1u, 14, 14);
    } else if (r.m_iShape == SCOPE_SHAPE_BOX) {
      const hkvMat3 turn = Yaw(r.m_fYaw);
      // AppendLive makes no display object for a box, so its world centre m_vCenter is used unless
      // an object was put into the record.
      const hkvVec3 at = r.m_spDisplayObject ? r.m_spDisplayObject->GetPosition() : r.m_vCenter;
      hkvVec3 corners[8];
      int i = 0;
      // z changes fastest and x slowest, so corner 5 is max x, min y, max z. The corners are
      // turned while still relative to the centre and moved afterwards, which makes the box spin
      // about its own centre.
      for (float x : {r.m_vBoxMin.x, r.m_vBoxMax.x})
        for (float y : {r.m_vBoxMin.y, r.m_vBoxMax.y})
          for (float z : {r.m_vBoxMin.z, r.m_vBoxMax.z}) corners[i++] = at + turn * hkvVec3(x, y, z);
      ri->RenderBox(corners, color, state, 1u);
    }
  }
}

// ---------------------------------------------------------------- meshes

VisMeshBuffer_cl* VScopeVisualizer::CreateCylinderMesh(float radius, float height, uint32_t color, int segments) {
  const int n = ClampSegments(segments);
  std::vector<hkvVec3> points((size_t)(2 * n));
  for (int i = 0; i < n; ++i) {
    // Angle 0 lies on the y axis, as the sine goes to x. Vertices 0 to n - 1 form the ring at z 0
    // and n to 2n - 1 the ring at the given height.
    const float t = (float)i * 2.0f * hkvMath::pi() / (float)n;
    points[(size_t)i] = hkvVec3(radius * std::sin(t), radius * std::cos(t), 0.0f);
    points[(size_t)(n + i)] = hkvVec3(radius * std::sin(t), radius * std::cos(t), height);
  }
  std::vector<uint16_t> indices;
  indices.reserve((size_t)(6 * n));
  for (int ring = 0; ring < 2; ++ring)
    for (int i = 0; i < n; ++i) {
      indices.push_back((uint16_t)(ring * n + i));
      // The remainder closes the ring: with 48 segments, vertex 47 connects back to 0.
      indices.push_back((uint16_t)(ring * n + (i + 1) % n));
    }
  for (int i = 0; i < n; ++i) {
    indices.push_back((uint16_t)i);
    indices.push_back((uint16_t)(n + i));
  }
  // Two rings of n lines and n uprights make 3n lines: 48 segments give 96 vertices, 144 lines and
  // 288 indices.
  return BuildMesh(points, std::vector<uint32_t>(points.size(), color), indices, VisMeshBuffer_cl::MB_PRIMTYPE_INDEXED_LINELIST, 3 * n);
}

VisMeshBuffer_cl* VScopeVisualizer::CreateSpindleMesh(const hkvVec3& c, float radius, uint32_t color, int segments) {
  const int n = ClampSegments(segments);
  std::vector<hkvVec3> points;
  points.reserve((size_t)(n + 2));
  for (int i = 0; i < n; ++i) {
    const float t = (float)i * 2.0f * hkvMath::pi() / (float)n;
    points.emplace_back(c.x + radius * std::sin(t), c.y + radius * std::cos(t), c.z);
  }
  // The poles come after the ring, the lower one as vertex n and the upper one as n + 1; the index
  // list below relies on that.
  points.emplace_back(c.x, c.y, c.z - radius);
  points.emplace_back(c.x, c.y, c.z + radius);
  std::vector<uint16_t> indices;
  indices.reserve((size_t)(6 * n));
  for (int i = 0; i < n; ++i) {
    // Three lines per ring vertex: lower pole to it, it to the upper pole, and it to its
    // neighbour. 32 segments give 34 vertices and 96 lines.
    for (int k : {n, i, i, n + 1, i, (i + 1) % n}) indices.push_back((uint16_t)k);
  }
  return BuildMesh(points, std::vector<uint32_t>(points.size(), color), indices, VisMeshBuffer_cl::MB_PRIMTYPE_INDEXED_LINELIST, 3 * n);
}

VisMeshBuffer_cl* VScopeVisualizer::CreateSolidBoxMesh(const hkvVec3& p, const hkvVec3& q, uint32_t color) {
  // Vertices 0 to 3 lie at p.z and 4 to 7 at q.z. With p as the minimum corner, the index order
  // gives each of the 12 triangles an edge cross product that points out of the box; a new order
  // must keep that.
  const std::vector<hkvVec3> points = {{p.x, q.y, p.z}, {q.x, q.y, p.z}, {q.x, p.y, p.z}, {p.x, p.y, p.z},
                                       {q.x, q.y, q.z}, {p.x, q.y, q.z}, {p.x, p.y, q.z}, {q.x, p.y, q.z}};
  const std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3, 1, 4, 7, 1, 7, 2, 4, 5, 6, 4, 6, 7,
                                         5, 0, 3, 5, 3, 6, 5, 4, 1, 5, 1, 0, 3, 2, 7, 3, 7, 6};
  return BuildMesh(points, std::vector<uint32_t>(points.size(), color), indices, VisMeshBuffer_cl::MB_PRIMTYPE_INDEXED_TRILIST, 12);
}

VisMeshBuffer_cl* VScopeVisualizer::CreateSectorMesh(const VScopeInfo_t& r, uint32_t color, int segments) {
  if (!r.m_pOwner || r.m_fHalfAngle == 0.0f) return nullptr;
  const hkvVec3 side(r.m_fSideDir[0], r.m_fSideDir[1], 0.0f);
  auto pointAt = [&](float degrees, float level, float radius) {
    // The side direction is not normalised, so the radii are true distances only if its length is
    // 1.
    hkvVec3 p = r.m_vCenter + Yaw(degrees) * side * radius;
    // Levels count from the sector's centre: a centre at z 10 and a level of 20 put the point at
    // 30.
    p.z = level + r.m_vCenter.z;
    return p;
  };
  std::vector<hkvVec3> points;
  std::vector<uint32_t> colors;
  auto line = [&](const hkvVec3& a, const hkvVec3& b, uint32_t c) {
    points.push_back(a);
    points.push_back(b);
    colors.push_back(c);
    colors.push_back(c);
  };
  const float half = r.m_fHalfAngle;
  // A half angle of 30 with 48 segments gives 60 / 24 = 2.5 degrees per step and 24 lines per arc.
  // The halving is a whole-number division, so segments must be at least 2.
  const float step = 2.0f * half / (float)(segments / 2);
  // First and last vertex of each arc: inner and outer at the first level, then at the second.
  hkvVec3 first[4], last[4];
  const float levels[4] = {r.m_fHeight, r.m_fHeight, r.m_fSecondHeight, r.m_fSecondHeight};
  const float radii[4] = {r.m_fInnerRadius, r.m_fRadius, r.m_fInnerRadius, r.m_fRadius};
  for (int arc = 0; arc < 4; ++arc) {
    float a = -half;
    bool begun = false;
    // The arc takes as many steps as the angle needs (a bound keeps odd values from looping long).
    for (int guard = 0; guard <= segments + 2; ++guard) {
      a = std::clamp(a, -half, half);
      const hkvVec3 from = pointAt(a, levels[arc], radii[arc]), to = pointAt(a + step, levels[arc], radii[arc]);
      line(from, to, color);
      if (!begun) first[arc] = from;
      begun = true;
      last[arc] = to;
      a += step;
      // Written as a negated comparison so that an angle that is not a number ends the loop too.
      if (!(a < half)) break;
    }
  }
  const int A = 0, B = 1, C = 2, D = 3;
  // Eight edges join the arcs: four run from the inner to the outer radius at the two ends of each
  // level, four run upright between the levels.
  line(first[A], first[B], color);
  line(last[A], last[B], color);
  line(first[C], first[D], color);
  line(last[C], last[D], color);
  line(first[A], first[C], color);
  line(first[B], first[D], color);
  line(last[A], last[C], color);
  line(last[B], last[D], color);
  // The side direction itself, in red.
  const uint32_t red = 0xFFFF0000u;
  const hkvVec3 in1 = pointAt(0.0f, r.m_fHeight, r.m_fInnerRadius), out1 = pointAt(0.0f, r.m_fHeight, r.m_fRadius);
  const hkvVec3 in2 = pointAt(0.0f, r.m_fSecondHeight, r.m_fInnerRadius), out2 = pointAt(0.0f, r.m_fSecondHeight, r.m_fRadius);
  line(in1, out1, red);
  line(out1, out2, red);
  line(out2, in2, red);
  line(in2, in1, red);
  const int lines = (int)points.size() / 2;
  // Without indices the vertices are read in pairs. The sector of the example above has 96 arc
  // lines, 8 edges and 4 red lines, so 108 lines from 216 vertices.
  return BuildMesh(points, colors, {}, VisMeshBuffer_cl::MB_PRIMTYPE_LINELIST, lines);
}
