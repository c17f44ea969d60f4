/*
 * Turns a list of nodes into a curve in the world and moves it to and from an archive.
 * EvalPointSmooth maps a parameter over the whole path to a segment and a local u, which
 * EvalSegment and EvalSegmentDerivative evaluate in the path's own space before applying its
 * placement. Both take their end nodes and control points by the same rules, so point and tangent
 * belong to the same curve.
 */
#include "Vision/VisPath_cl.h"

#include <cmath>

#include "Base/VArchive.h"
#include "Vision/VisGame_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_SERIAL(VisPath_cl, VisObject3D_cl, 0, &Vision::GetEngineModule())

VisPathNode_cl::~VisPathNode_cl() = default;

VisPath_cl::~VisPath_cl() = default;

// Null is ignored, so the code that walks the nodes need not test for it. The list holds a counted
// reference to the node.
void VisPath_cl::AddPathNode(VisPathNode_cl* pNode) {
  if (pNode) m_Nodes.emplace_back(pNode);
}

hkvVec3 VisPath_cl::ToWorld(const hkvVec3& local) const { return GetRotationMatrix() * local + GetPosition(); }

// Four nodes give 3 segments when open and 4 when closed, the last leading back to node 0.
int VisPath_cl::GetSegmentCount() const {
  const int n = GetPathNodeCount();
  if (n < 2) return 0;
  return m_bClosed ? n : n - 1;
}

hkvVec3 VisPath_cl::EvalSegment(int i, float u) const {
  const int n = GetPathNodeCount();
  const VisPathNode_cl* a = GetPathNode(i);
  // The successor wraps: with 4 nodes, segment 3 ends at node 0. The test of n keeps the modulo
  // from dividing by zero.
  const VisPathNode_cl* b = GetPathNode(n > 0 ? (i + 1) % n : 0);
  if (!a) return GetPosition();
  if (!b || b == a) return ToWorld(a->GetPosition());
  const hkvVec3& pa = a->GetPosition();
  const hkvVec3& pb = b->GetPosition();
  hkvVec3 p;
  if (a->GetOutType() == VIS_PATHNODE_LINEAR && b->GetInType() == VIS_PATHNODE_LINEAR) {
    p = pa + (pb - pa) * u;
  } else {
    // An end that is not smooth uses its own node as control point, so a segment with one smooth
    // end is still a cubic.
    const hkvVec3 c1 = a->GetOutType() == VIS_PATHNODE_SMOOTH ? a->GetControlVertexOut() : pa;
    const hkvVec3 c2 = b->GetInType() == VIS_PATHNODE_SMOOTH ? b->GetControlVertexIn() : pb;
    const float v = 1.0f - u;
    p = pa * (v * v * v) + c1 * (3.0f * u * v * v) + c2 * (3.0f * u * u * v) + pb * (u * u * u);
  }
  return ToWorld(p);
}

hkvVec3 VisPath_cl::EvalSegmentDerivative(int i, float u) const {
  const int n = GetPathNodeCount();
  const VisPathNode_cl* a = GetPathNode(i);
  const VisPathNode_cl* b = GetPathNode(n > 0 ? (i + 1) % n : 0);
  if (!a || !b || b == a) return hkvVec3();
  const hkvVec3& pa = a->GetPosition();
  const hkvVec3& pb = b->GetPosition();
  hkvVec3 d = pb - pa;
  if (a->GetOutType() != VIS_PATHNODE_LINEAR || b->GetInType() != VIS_PATHNODE_LINEAR) {
    const hkvVec3 c1 = a->GetOutType() == VIS_PATHNODE_SMOOTH ? a->GetControlVertexOut() : pa;
    const hkvVec3 c2 = b->GetInType() == VIS_PATHNODE_SMOOTH ? b->GetControlVertexIn() : pb;
    const float v = 1.0f - u;
    d = (c1 - pa) * (3.0f * v * v) + (c2 - c1) * (6.0f * u * v) + (pb - c2) * (3.0f * u * u);
  }
  // A tangent is only rotated; adding the position would falsify it.
  return GetRotationMatrix() * d;
}

bool VisPath_cl::EvalPointSmooth(float t, hkvVec3& out) const { return EvalPointSmooth(t, out, nullptr); }

bool VisPath_cl::EvalPointSmooth(float t, hkvVec3& out, hkvVec3* pDirection) const {
  const int n = GetPathNodeCount();
  // NaN must go here: it would pass the clamp below unchanged, and its conversion to int is
  // undefined.
  if (n == 0 || std::isnan(t)) return false;
  if (n == 1) {
    out = ToWorld(m_Nodes[0]->GetPosition());
    if (pDirection) pDirection->setZero();
    return true;
  }
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  const int segments = GetSegmentCount();
  const float s = t * (float)segments;
  int i = (int)s;
  // With 3 segments, t = 0.5 gives s = 1.5, so segment 1 at u = 0.5; t = 1 gives s = 3, which
  // becomes segment 2 at u = 1.
  if (i >= segments) i = segments - 1;
  out = EvalSegment(i, s - (float)i);
  if (pDirection) {
    hkvVec3 d = EvalSegmentDerivative(i, s - (float)i);
    // The tangent vanishes, for example, at u = 0 of a curve whose first control point is its
    // node.
    if (d.getLengthSquared() < 1e-12f) d = EvalSegment(i, 1.0f) - EvalSegment(i, 0.0f);
    *pDirection = d.getLengthSquared() < 1e-12f ? hkvVec3() : d.getNormalized();
  }
  return true;
}

void VisPath_cl::Serialize(VArchive& ar) {
  // Everything is read into locals first, so a rejected archive leaves the path as it was.
  if (ar.IsLoading()) {
    uint8_t version = 0;
    ar >> version;
    if (version != 1) {
      ar.SetErrorState("path: unknown version");
      return;
    }
    VString key;
    hkvVec3 position, orientation;
    bool closed = false;
    int32_t count = 0;
    ar >> key >> position >> orientation >> closed >> count;
    // A node is 9 floats and two ints: 44 bytes.
    if (ar.IsInErrorState() || count < 0 || count > MAX_ARCHIVE_NODES || (size_t)count * 44u > ar.GetBytesLeft() ||
        !position.isValid() || !orientation.isValid()) {
      ar.SetErrorState("path: bad placement or node count");
      return;
    }
    std::vector<VSmartPtr<VisPathNode_cl>> nodes;
    for (int32_t i = 0; i < count; ++i) {
      hkvVec3 p, in, out;
      int32_t inType = 0, outType = 0;
      ar >> p >> in >> out >> inType >> outType;
      if (ar.IsInErrorState() || !p.isValid() || !in.isValid() || !out.isValid() || inType < 0 || inType > 1 || outType < 0 || outType > 1) {
        ar.SetErrorState("path: bad node");
        return;
      }
      VisPathNode_cl* node = new VisPathNode_cl(p, in, out);
      node->SetInType(inType);
      node->SetOutType(outType);
      nodes.emplace_back(node);
    }
    SetObjectKey(key);
    SetPosition(position);
    SetOrientation(orientation);
    m_bClosed = closed;
    m_Nodes.swap(nodes);
  } else {
    // The casts fix the widths that loading reads back.
    ar << (uint8_t)1 << VString(GetObjectKey()) << GetPosition() << GetOrientation() << m_bClosed << (int32_t)m_Nodes.size();
    for (const auto& n : m_Nodes)
      ar << n->GetPosition() << n->GetControlVertexIn() << n->GetControlVertexOut() << (int32_t)n->GetInType() << (int32_t)n->GetOutType();
  }
}

void VisPath_cl::DisposeObject() {
  if (m_bDisposed) return;
  m_bDisposed = true;
  // Keeps the path alive until the weak references are cleared, even if the game's list held the
  // last reference.
  VisPathPtr keep = this;
  Vision::Game.RemovePath(this);
  ClearWeakReferences();
}
