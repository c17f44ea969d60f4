// Base of the pre-pass render loops of the per-entity effects. Such a loop runs on
// the effect's own render context and draws only its manager's entities into the
// effect's off-screen texture, before the composite lays that texture over the
// scene. It draws nothing while its class's lock switch is 1 (the scene manager's
// SetRenderLoopLock sets the switches of every pre-pass loop class at once) or
// while its manager has no record. The frame it shares with every effect: take the
// reference context's depth-stencil target, field of view and clip planes, clear its
// target; the effect then draws its records.
#pragma once

#include "Vision/Renderer/IVisRenderLoop_cl.h"
#include "Vision/Renderer/VCompiledTechnique.h"
#include "Base/hkvMat4.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/VisBaseEntity_cl.h"

class VEntityEffectManagerBase;
class VShaderEffectLib;

class VEntityEffectRenderLoop : public IVisRenderLoop_cl {
 public:
  ~VEntityEffectRenderLoop() override = default;
  void OnDoRenderLoop(void* pUserData) override;

  VEntityEffectManagerBase* GetManager() const { return m_pManager; }
  void SetManager(VEntityEffectManagerBase* pManager) { m_pManager = pManager; }
  VisRenderContext_cl* GetReferenceContext() const { return m_spReferenceContext; }
  VisRenderContext_cl* GetOwnContext() const { return m_pOwnContext; }
  // The loop's contexts (its own context holds the loop, so it is not held back).
  void SetContexts(VisRenderContext_cl* pReference, VisRenderContext_cl* pOwn);
  VCompiledTechnique* GetTechnique() const { return m_spTechnique; }
  // Whether this loop's class is locked (its switch is 1).
  bool IsLocked() const { return m_piLock && *m_piLock == 1; }

 protected:
  // lock: the lock switch of the derived class; clearFlags: the buffers its pre-pass clears.
  VEntityEffectRenderLoop(VEntityEffectManagerBase* pManager, VisRenderContext_cl* pReference, VisRenderContext_cl* pOwn, const int* piLock,
                          int iClearFlags);

  // Loads the shader library and creates the loop's technique; a missing library is the
  // engine's fatal error with the given text. False when either is missing.
  bool LoadTechnique(const char* szLibrary, const char* szTechnique, const char* szMissingLibraryError);
  // The entity's world matrix: its rotation scaled by its scaling, then its position.
  static hkvMat4 EntityWorldMatrix(const VisBaseEntity_cl& entity);
  // Whether there is anything to draw (by default: the manager has records).
  virtual bool _HasRecords() const;
  // Draws the records into the cleared target.
  virtual void _DrawRecords() {}

  VEntityEffectManagerBase* m_pManager;
  VisRenderContextPtr m_spReferenceContext;
  VisRenderContext_cl* m_pOwnContext;
  VCompiledTechniquePtr m_spTechnique;
  uint32_t m_iClearColor = 0;  // the colour the pre-pass clears to (RGBA)

 private:
  const int* m_piLock;
  int m_iClearFlags;
};
