// An object in the world that renders mesh buffers: the buffers' positions are
// relative to the object. Every live object is known to the renderer, which
// records each visible one with at least one buffer in the frame record
// ("meshbuffer": its key; position, buffer count, vertex count, primitive count).
#pragma once

#include <vector>

#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VisMeshBuffer_cl.h"
#include "Vision/VisObject3D_cl.h"

class VISION_APIFUNC VisMeshBufferObject_cl : public VisObject3D_cl {
 public:
  explicit VisMeshBufferObject_cl(VisMeshBuffer_cl* pMesh = nullptr);
  ~VisMeshBufferObject_cl() override;
  VisMeshBufferObject_cl(const VisMeshBufferObject_cl&) = delete;
  VisMeshBufferObject_cl& operator=(const VisMeshBufferObject_cl&) = delete;

  void AddMeshBuffer(VisMeshBuffer_cl* pMesh);
  void RemoveMeshBuffer(VisMeshBuffer_cl* pMesh);
  void RemoveAllMeshBuffers() { m_Meshes.clear(); }
  // The technique the object's buffers are drawn with (held; null: the buffers' own).
  void SetTechnique(VCompiledTechnique* pTechnique) { m_spTechnique = pTechnique; }
  VCompiledTechnique* GetTechnique() const { return m_spTechnique.GetPtr(); }
  int GetMeshBufferCount() const { return (int)m_Meshes.size(); }
  VisMeshBuffer_cl* GetMeshBuffer(int i) const { return i >= 0 && i < GetMeshBufferCount() ? m_Meshes[(size_t)i].GetPtr() : nullptr; }

  // Render order among the mesh-buffer objects (recorded).
  void SetOrder(unsigned int order) { m_iOrder = order; }
  unsigned int GetOrder() const { return m_iOrder; }

  // Takes the object out of the game: its components go, its weak references are
  // cleared and it is no longer drawn; it is destroyed with its last reference.
  void DisposeObject();
  bool IsDisposed() const { return IsObjectFlagSet(VIS_OBJECTFLAG_DISPOSED); }

  // Live objects, in creation order.
  static int GetObjectCount();
  static VisMeshBufferObject_cl* GetFirstObject() { return s_pFirst; }
  VisMeshBufferObject_cl* GetNextObject() const { return m_pNext; }
  // Adds a "meshbuffer" entry for every visible object with buffers (the scene pass calls it).
  static void RecordVisibleObjects();

  V_DECLARE_DYNAMIC(VisMeshBufferObject_cl)

 private:
  std::vector<VisMeshBufferPtr> m_Meshes;
  VCompiledTechniquePtr m_spTechnique;
  unsigned int m_iOrder = 0;
  // The live objects: a list without a destructor of its own, so objects that go at
  // program exit never meet a list that went before them.
  static VisMeshBufferObject_cl* s_pFirst;
  static VisMeshBufferObject_cl* s_pLast;
  VisMeshBufferObject_cl* m_pPrev = nullptr;
  VisMeshBufferObject_cl* m_pNext = nullptr;
};

typedef VSmartPtr<VisMeshBufferObject_cl> VisMeshBufferObjectPtr;

// A list of mesh-buffer objects that holds a reference to each.
class VISION_APIFUNC VisMeshBufferObjectCollection_cl {
 public:
  VisMeshBufferObjectCollection_cl(int initialCapacity = 0, int growBy = 0) { m_Objects.reserve((size_t)(initialCapacity > 0 ? initialCapacity : 0)); }
  void AppendEntry(VisMeshBufferObject_cl* pObject) {
    if (pObject) m_Objects.emplace_back(pObject);
  }
  int GetNumEntries() const { return (int)m_Objects.size(); }
  VisMeshBufferObject_cl* GetEntry(int i) const { return i >= 0 && i < GetNumEntries() ? m_Objects[(size_t)i].GetPtr() : nullptr; }
  void Clear() {
    std::vector<VisMeshBufferObjectPtr> gone;
    gone.swap(m_Objects);
  }

 private:
  std::vector<VisMeshBufferObjectPtr> m_Objects;
};
