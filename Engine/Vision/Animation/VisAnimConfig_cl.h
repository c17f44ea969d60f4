// The animation set-up of an entity: the mesh's skeleton and final result
// (skeletal animation), a vertex deformer (vertex animation) and a morphing
// deformer (morph targets), with the update and skinning settings. A config has
// any of the three parts: skeletal, vertex, skeletal and vertex combined, and a
// morphing part beside either.
#pragma once

#include "Base/VRefCounter.h"
#include "Vision/Animation/VisVertexAnimResult_cl.h"
#include "Vision/VWeakRef.h"

class VDynamicMesh;
class VisBaseEntity_cl;
class VisSkeleton_cl;
class VisAnimFinalSkeletalResult_cl;
class VisVertexAnimDeformer_cl;
class VisMorphingDeformer_cl;
class VisMeshBuffer_cl;

#define VIS_ANIMCONFIG_MULTITHREADED_UPDATE 0x8u
// The motion delta of the config's skeletal control (its sequence's motion-delta track
// over each update) is added to the entity's animation motion delta.
#define VIS_ANIMCONFIG_MOTIONDELTA 0x1u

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
  // A config of the mesh with a new vertex deformer (also returned); null without a mesh.
  static VisAnimConfig_cl* CreateVertexConfig(VDynamicMesh* mesh, VisVertexAnimDeformer_cl** ppDeformer = nullptr);
  // Skeletal and vertex animation combined; null when the mesh has no skeleton.
  static VisAnimConfig_cl* CreateSkeletalVertexConfig(VDynamicMesh* mesh, VisAnimFinalSkeletalResult_cl** ppFinalResult,
                                                      VisVertexAnimDeformer_cl** ppDeformer);
  // A config of the mesh with a new morphing deformer (also returned); null without a mesh.
  static VisAnimConfig_cl* CreateMorphingConfig(VDynamicMesh* mesh, VisMorphingDeformer_cl** ppDeformer = nullptr);

  // Skeletal animation with a morphing deformer beside it; null when the mesh has no skeleton.
  static VisAnimConfig_cl* CreateSkeletalMorphingConfig(VDynamicMesh* mesh, VisAnimFinalSkeletalResult_cl** ppFinalResult,
                                                        VisMorphingDeformer_cl** ppDeformer);

  VDynamicMesh* GetMesh() const { return m_pMesh; }
  VisSkeleton_cl* GetSkeleton() const;
  VisAnimFinalSkeletalResult_cl* GetFinalResult() const { return m_pFinalResult; }
  VisVertexAnimDeformer_cl* GetVertexAnimDeformer() const;
  VisMorphingDeformer_cl* GetMorphingDeformer() const;
  // The config's morphing deformer, made when it has none.
  VisMorphingDeformer_cl* GetOrCreateMorphingDeformer();
  // A new morphing deformer in place of the one the config had (if any).
  VisMorphingDeformer_cl* CreateMorphingDeformer();

  unsigned int GetFlags() const { return m_iFlags; }
  void SetFlags(unsigned int f) { m_iFlags = f; }
  int GetMultithreadedUpdateState() const { return m_iMultithreadedState; }
  void SetMultithreadedUpdateState(int s) { m_iMultithreadedState = s; }
  VisSkinningMode_e GetSkinningMode() const { return m_eSkinningMode; }
  void SetSkinningMode(VisSkinningMode_e m) { m_eSkinningMode = m; }
  // The mode and the number of the bone set it applies to (-1: all); the set is recorded.
  void SetSkinningMode(VisSkinningMode_e m, int iBoneSet) {
    m_eSkinningMode = m;
    m_iSkinningBoneSet = iBoneSet;
  }
  int GetSkinningBoneSet() const { return m_iSkinningBoneSet; }

  // The vertex-animation result (null: none); the config holds a reference. A config
  // of a mesh with geometry is made with one; code may take it away or set another.
  VisVertexAnimResult_cl* GetVertexAnimResult() const { return m_spVertexAnimResult; }
  void SetVertexAnimResult(VisVertexAnimResult_cl* pResult);
  // The entity whose animation drives this config instead (null: none; held weakly).
  VisBaseEntity_cl* GetOverrideOwner() const { return m_OverrideOwner.Get(); }
  void SetOverrideOwner(VisBaseEntity_cl* pOwner);

  // The skinned vertices of the current frame, in a mesh buffer with the mesh's
  // vertex count and layout (made on first use; null when the mesh has no geometry).
  // The headless engine deforms nothing: the result holds the mesh's vertices,
  // which code may overwrite.
  VisMeshBuffer_cl* GetSkinningMeshBuffer();

  // The config's frame stamp: it changes with every animation frame (each Update)
  // and starts at 0.
  int GetFrameStamp() const { return m_iFrameStamp; }
  // The vertex result skinned for the current pose (real, on the processor): each
  // vertex of the mesh's geometry moved rigidly with the bone it is bound to
  // (VDynamicMesh::GetVertexBone), from the bind pose to the current pose of the
  // final result; vertices without a bone stay where the mesh has them. The pose is
  // skinned again only when the frame stamp changed since, the result was cleared or
  // the vertex count changed. Null when the config has no vertex result.
  VisVertexAnimResult_cl* GetCurrentVertexResult(int iFlags = 1, bool bForce = true);

  // Advances the animation tree by dt; a held config stands still.
  void Update(float dt);
  // Hold: the config keeps its pose until the hold is cleared (objects made ahead of
  // their show).
  void SetHold(bool bHold) { m_bHold = bHold; }
  bool IsHeld() const { return m_bHold; }

  // How many processors the engine's thread manager reports (0 in the headless engine).
  // Whether a sequence set of the entity's mesh holds a skeletal sequence of that name.
  static bool IsExistSkeletalAnimation(const VisBaseEntity_cl* entity, const char* name);
  static int GetThreadManagerProcessorCount();
  static void SetThreadManagerProcessorCount(int n);

 private:
  VDynamicMesh* m_pMesh;
  VisAnimFinalSkeletalResult_cl* m_pFinalResult;
  VSmartPtr<VisVertexAnimDeformer_cl> m_spVertexDeformer;
  VSmartPtr<VisMorphingDeformer_cl> m_spMorphingDeformer;
  unsigned int m_iFlags = 0;
  int m_iMultithreadedState = 0;
  VisSkinningMode_e m_eSkinningMode = VIS_SKINNINGMODE_SOFTWARE;
  int m_iSkinningBoneSet = -1;
  bool m_bHold = false;
  VSmartPtr<VisVertexAnimResult_cl> m_spVertexAnimResult;
  VWeakRef<VisBaseEntity_cl> m_OverrideOwner;
  VSmartPtr<VisMeshBuffer_cl> m_spSkinningResult;
  int m_iFrameStamp = 0;
};
