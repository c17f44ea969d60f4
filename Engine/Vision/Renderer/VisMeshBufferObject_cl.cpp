/*
 * Keeps live mesh-buffer objects in a doubly linked list threaded through the objects themselves,
 * and walks it to count them and to record the drawable ones. The constructor appends and the
 * destructor unlinks, so both ends change only there. Disposal does not unlink: a disposed object
 * stays listed and counted until its last reference goes.
 */
#include "Vision/Renderer/VisMeshBufferObject_cl.h"

#include <algorithm>

#include "Base/VOnExit.h"
#include "Vision/Renderer/VisRenderer_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNAMIC(VisMeshBufferObject_cl, VisObject3D_cl, &Vision::GetEngineModule())

VisMeshBufferObject_cl* VisMeshBufferObject_cl::s_pFirst = nullptr;
VisMeshBufferObject_cl* VisMeshBufferObject_cl::s_pLast = nullptr;

VisMeshBufferObject_cl::VisMeshBufferObject_cl(VisMeshBuffer_cl* pMesh) {
  m_pPrev = s_pLast;
  if (s_pLast) s_pLast->m_pNext = this;
  else s_pFirst = this;
  s_pLast = this;
  AddMeshBuffer(pMesh);
}

VisMeshBufferObject_cl::~VisMeshBufferObject_cl() {
  if (m_pPrev) m_pPrev->m_pNext = m_pNext;
  else s_pFirst = m_pNext;
  if (m_pNext) m_pNext->m_pPrev = m_pPrev;
  else s_pLast = m_pPrev;
}

void VisMeshBufferObject_cl::AddMeshBuffer(VisMeshBuffer_cl* pMesh) {
  if (pMesh) m_Meshes.emplace_back(pMesh);
}

void VisMeshBufferObject_cl::RemoveMeshBuffer(VisMeshBuffer_cl* pMesh) {
  // Takes out every occurrence, since adding the same buffer twice lists it twice.
  std::erase_if(m_Meshes, [pMesh](const VisMeshBufferPtr& m) { return m.GetPtr() == pMesh; });
}

int VisMeshBufferObject_cl::GetObjectCount() {
  int n = 0;
  for (const VisMeshBufferObject_cl* o = s_pFirst; o; o = o->m_pNext) ++n;
  return n;
}

void VisMeshBufferObject_cl::DisposeObject() {
  if (IsDisposed()) return;
  // Holds the object while its components go, as they may drop other references to it. Declared
  // before the guard below, it is released after the guard has cleared the weak references.
  VisMeshBufferObjectPtr keep = this;
  SetObjectFlag(VIS_OBJECTFLAG_DISPOSED);
  // However its components' leaving ends (a component that throws passes its exception on),
  // the object leaves the world: its weak references cleared.
  const VOnExit leave([this] { ClearWeakReferences(); });
  RemoveAllComponents();
}

void VisMeshBufferObject_cl::RecordVisibleObjects() {
  for (const VisMeshBufferObject_cl* o = s_pFirst; o; o = o->m_pNext) {
    if (o->GetVisibleBitmask() == 0 || o->m_Meshes.empty() || o->IsDisposed()) continue;
    int vertices = 0, primitives = 0;
    for (const VisMeshBufferPtr& m : o->m_Meshes) {
      vertices += m->GetVertexCount();
      primitives += m->GetPrimitiveCount();
    }
    const hkvVec3& p = o->GetPosition();
    // Two buffers of 4 and 6 vertices give a buffer count of 2 and a vertex count of 10.
    const float v[6] = {p.x, p.y, p.z, (float)o->m_Meshes.size(), (float)vertices, (float)primitives};
    VisRenderer_cl::GetInstance().Record("meshbuffer", o->GetObjectKey(), v, 6);
  }
}
