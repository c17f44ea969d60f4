// The skeletal animation set-up of an entity: the mesh's skeleton, the final
// result and the update and skinning settings.
#pragma once

#include "Base/VRefCounter.h"
#include "Vision/Animation/VisVertexAnimResult_cl.h"
#include "Vision/VWeakRef.h"

class VDynamicMesh;
class VisBaseEntity_cl;
class VisSkeleton_cl;
class VisAnimFinalSkeletalResult_cl;

#define VIS_ANIMCONFIG_MULTITHREADED_UPDATE 0x8u

enum VisSkinningMode_e {
  VIS_SKINNINGMODE_SOFTWARE = 0,  // on the processor
  VIS_SKINNINGMODE_HARDWARE = 1,  // on the graphics hardware
};

class VISION_APIFUNC VisAnimConfig_cl : public VRefCounter {
 public:
  VisAnimConfig_cl(VDynamicMesh* mesh, VisAnimFinalSkeletalResult_cl* finalResult);
  ~VisAnimConfig_cl() override;

  // A config on the mesh's skeleton with a new final result (also returned in
  // *ppFinalResult); null when the mesh has no skeleton.
  static VisAnimConfig_cl* CreateSkeletalConfig(VDynamicMesh* mesh, VisAnimFinalSkeletalResult_cl** ppFinalResult = nullptr);

  VDynamicMesh* GetMesh() const { return m_pMesh; }
  VisSkeleton_cl* GetSkeleton() const;
  VisAnimFinalSkeletalResult_cl* GetFinalResult() const { return m_pFinalResult; }

  unsigned int GetFlags() const { return m_iFlags; }
  void SetFlags(unsigned int f) { m_iFlags = f; }
  int GetMultithreadedUpdateState() const { return m_iMultithreadedState; }
  void SetMultithreadedUpdateState(int s) { m_iMultithreadedState = s; }
  VisSkinningMode_e GetSkinningMode() const { return m_eSkinningMode; }
  void SetSkinningMode(VisSkinningMode_e m) { m_eSkinningMode = m; }

  // The vertex-animation result (null: none); the config holds a reference.
  VisVertexAnimResult_cl* GetVertexAnimResult() const { return m_spVertexAnimResult; }
  void SetVertexAnimResult(VisVertexAnimResult_cl* pResult);
  // The entity whose animation drives this config instead (null: none; held weakly).
  VisBaseEntity_cl* GetOverrideOwner() const { return m_OverrideOwner.Get(); }
  void SetOverrideOwner(VisBaseEntity_cl* pOwner);

  // Advances the animation tree by dt.
  void Update(float dt);

  // How many processors the engine's thread manager reports (0 in the headless engine).
  static int GetThreadManagerProcessorCount();
  static void SetThreadManagerProcessorCount(int n);

 private:
  VDynamicMesh* m_pMesh;
  VisAnimFinalSkeletalResult_cl* m_pFinalResult;
  unsigned int m_iFlags = 0;
  int m_iMultithreadedState = 0;
  VisSkinningMode_e m_eSkinningMode = VIS_SKINNINGMODE_SOFTWARE;
  VSmartPtr<VisVertexAnimResult_cl> m_spVertexAnimResult;
  VWeakRef<VisBaseEntity_cl> m_OverrideOwner;
};
