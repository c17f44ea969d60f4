// The render loop of object captures: draws only the chosen object into the capture
// context (cleared to transparent black first): a character's visible entities
// sorted by model, one entity, or the objects of a placed prefab (entities, the
// reflections of waters and mirrors, particle effects, static meshes), each with its
// own surface shaders. At most one target is set at a time, and only for the duration
// of a capture. The loop draws nothing while its lock switch is 1
// (VQuenvarelSceneManager::SetRenderLoopLock).
#pragma once

#include "EnginePlugin/VisParticleGroupCollection_cl.h"
#include "Vision/Renderer/IVisRenderLoop_cl.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/VisEntityCollection_cl.h"
#include "Vision/VisStaticMeshInstance_cl.h"

class CMover;
class VisBaseEntity_cl;
struct VPrefabInstanceInfo;

class VRenderTargetObjectRenderLoop : public IVisRenderLoop_cl {
 public:
  // 1: the loop draws nothing.
  static int ms_iRenderLoopLock;

  VRenderTargetObjectRenderLoop(VisRenderContext_cl* pReference, VisRenderContext_cl* pOwn);
  ~VRenderTargetObjectRenderLoop() override = default;
  void OnDoRenderLoop(void* pUserData) override;

  void SetMover(CMover* p) { m_pMover = p; }
  void SetEntity(VisBaseEntity_cl* p) { m_pEntity = p; }
  void SetPrefab(VPrefabInstanceInfo* p) { m_pPrefab = p; }
  void ClearTargets() {
    m_pMover = nullptr;
    m_pEntity = nullptr;
    m_pPrefab = nullptr;
  }
  bool HasTarget() const { return m_pMover || m_pEntity || m_pPrefab; }
  VisRenderContext_cl* GetReferenceContext() const { return m_spReferenceContext; }
  // The own context holds the loop, so the loop does not hold it back.
  VisRenderContext_cl* GetOwnContext() const { return m_pOwnContext; }

  // Draws one entity with its active shader set's list (nothing for an empty list),
  // tracking its light-grid lighting first when its model and the set ask for it.
  static void DrawEntity(VisBaseEntity_cl* pEntity);

 private:
  void DrawPrefab();

  VisRenderContextPtr m_spReferenceContext;
  VisRenderContext_cl* m_pOwnContext;
  // Targets: set only while a capture runs (the capture's caller keeps them alive).
  CMover* m_pMover = nullptr;
  VisBaseEntity_cl* m_pEntity = nullptr;
  VPrefabInstanceInfo* m_pPrefab = nullptr;

  // Shared collections, filled and drawn only inside OnDoRenderLoop.
  static VisEntityCollection_cl s_Entities;
  static VisStaticGeometryInstanceCollection_cl s_StaticGeometry;
  static VisParticleGroupCollection_cl s_ParticleGroups;
};

typedef VSmartPtr<VRenderTargetObjectRenderLoop> VRenderTargetObjectRenderLoopPtr;
