#include "Vision/VisPath_cl.h"

#include <cmath>

#include "Vision/VisGame_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(VisPath_cl, VisObject3D_cl, &Vision::GetEngineModule())

VisPath_cl::~VisPath_cl() = default;

void VisPath_cl::AddPathNode(VisPathNode_cl* pNode) {
  if (pNode) m_Nodes.emplace_back(pNode);
}

hkvVec3 VisPath_cl::ToWorld(const hkvVec3& local) const { return GetRotationMatrix() * local + GetPosition(); }

int VisPath_cl::GetSegmentCount() const {
  const int n = GetPathNodeCount();
  if (n < 2) return 0;
  return m_bClosed ? n : n - 1;
}

hkvVec3 VisPath_cl::EvalSegment(int i, float u) const {
  const int n = GetPathNodeCount();
  const VisPathNode_cl* a = GetPathNode(i);
  const VisPathNode_cl* b = GetPathNode(n > 0 ? (i + 1) % n : 0);
  if (!a) return GetPosition();
  if (!b || b == a) return ToWorld(a->GetPosition());
  const hkvVec3& pa = a->GetPosition();
  const hkvVec3& pb = b->GetPosition();
  hkvVec3 p;
  if (a->GetOutType() == VIS_PATHNODE_LINEAR && b->GetInType() == VIS_PATHNODE_LINEAR) {
    p = pa + (pb - pa) * u;
  } else {
    const hkvVec3 c1 = a->GetOutType() == VIS_PATHNODE_SMOOTH ? a->GetControlVertexOut() : pa;
    const hkvVec3 c2 = b->GetInType() == VIS_PATHNODE_SMOOTH ? b->GetControlVertexIn() : pb;
    const float v = 1.0f - u;
    p = pa * (v * v * v) + c1 * (3.0f * u * v * v) + c2 * (3.0f * u * u * v) + pb * (u * u * u);
  }
  return ToWorld(p);
}

bool VisPath_cl::EvalPointSmooth(float t, hkvVec3& out) const {
  const int n = GetPathNodeCount();
  if (n == 0 || std::isnan(t)) return false;
  if (n == 1) {
    out = ToWorld(m_Nodes[0]->GetPosition());
    return true;
  }
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  const int segments = GetSegmentCount();
  const float s = t * (float)segments;
  int i = (int)s;
  if (i >= segments) i = segments - 1;
  out = EvalSegment(i, s - (float)i);
  return true;
}

void VisPath_cl::DisposeObject() {
  if (m_bDisposed) return;
  m_bDisposed = true;
  VisPathPtr keep = this;
  Vision::Game.RemovePath(this);
  ClearWeakReferences();
}
