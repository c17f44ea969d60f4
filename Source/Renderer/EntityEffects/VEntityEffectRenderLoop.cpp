/*
 * Draws one pre-pass frame: OnDoRenderLoop checks the lock and the records, copies the reference
 * view onto the loop's own context, clears, and hands over to the derived class's _DrawRecords.
 * The manager and both contexts are read anew on every run, so SetManager and SetContexts take
 * effect from the next one.
 */
#include "Renderer/EntityEffects/VEntityEffectRenderLoop.h"

#include "Renderer/EntityEffects/VEntityEffectManagerBase.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

VEntityEffectRenderLoop::VEntityEffectRenderLoop(VEntityEffectManagerBase* pManager, VisRenderContext_cl* pReference, VisRenderContext_cl* pOwn,
                                                 const int* piLock, int iClearFlags)
    : m_pManager(pManager), m_spReferenceContext(pReference), m_pOwnContext(pOwn), m_piLock(piLock), m_iClearFlags(iClearFlags) {}

void VEntityEffectRenderLoop::SetContexts(VisRenderContext_cl* pReference, VisRenderContext_cl* pOwn) {
  m_spReferenceContext = pReference;
  m_pOwnContext = pOwn;
}

// Only a missing library raises the fatal error; a technique that could not be created just gives
// false, so callers must check the result.
bool VEntityEffectRenderLoop::LoadTechnique(const char* szLibrary, const char* szTechnique, const char* szMissingLibraryError) {
  VShaderEffectLib* lib = Vision::Shaders.LoadShaderLibrary(szLibrary, 1);
  if (!lib) {
    Vision::Error.FatalError("%s", szMissingLibraryError);
    return false;
  }
  VTechniqueConfig cfg;
  m_spTechnique = Vision::Shaders.CreateTechnique(szTechnique, nullptr, &cfg, 0, lib);
  return m_spTechnique != nullptr;
}

bool VEntityEffectRenderLoop::_HasRecords() const { return m_pManager && m_pManager->GetRecordCount() > 0; }

void VEntityEffectRenderLoop::OnDoRenderLoop(void*) {
  // Returning before the clear leaves the target's previous content in place.
  if (IsLocked() || !_HasRecords()) return;
  if (m_pOwnContext && m_spReferenceContext) {
    m_pOwnContext->SetDepthStencilTarget(m_spReferenceContext->GetDepthStencilTarget());
    float fx, fy, n, f;
    m_spReferenceContext->GetFinalFOV(fx, fy);
    m_spReferenceContext->GetClipPlanes(n, f);
    m_pOwnContext->SetFOV(fx, fy);
    m_pOwnContext->SetClipPlanes(n, f);
  }
  Vision::RenderLoopHelper.ClearScreen(m_iClearFlags, m_iClearColor, 1.0f, 0);
  _DrawRecords();
}

hkvMat4 VEntityEffectRenderLoop::EntityWorldMatrix(const VisBaseEntity_cl& entity) {
  hkvMat3 rotation = entity.GetRotationMatrix();
  const hkvVec3& scaling = entity.GetScaling();
  // Scales columns, so scaling acts along the entity's own axes before rotation: a column 0 of
  // (0,1,0) with scaling.x 2 becomes (0,2,0).
  for (int row = 0; row < 3; ++row) {
    rotation(row, 0) *= scaling.x;
    rotation(row, 1) *= scaling.y;
    rotation(row, 2) *= scaling.z;
  }
  return hkvMat4(rotation, entity.GetPosition());
}
