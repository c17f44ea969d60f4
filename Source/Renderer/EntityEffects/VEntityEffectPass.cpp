/*
 * Holds the drawing steps shared by the per-entity effects. A composite runs in two halves:
 * BeginComposite activates the context and binds the textures, the caller sets its own constants
 * on the returned pass, and DrawScreenQuad draws and releases the samplers. The other helpers draw
 * an entity with its active shader set and gather particle groups.
 */
#include "Renderer/EntityEffects/VEntityEffectPass.h"

#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VisParticleGroupCollection_cl.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/IVRendererNode.h"
#include "Vision/Renderer/VCompiledShaderPass.h"
#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/Renderer/VisShaderSet_cl.h"
#include "Vision/VisBaseEntity_cl.h"

namespace VEntityEffectPass {

void Activate(VisRenderContext_cl* pContext) {
  // Without a context, a switch that is already pending is still carried out.
  if (pContext) pContext->Activate();
  VisRenderContext_cl::PerformPendingContextSwitch();
}

VCompiledShaderPass* BeginComposite(VisRenderContext_cl* pComposite, VCompiledTechnique* pTechnique, IVRendererNode* pNode,
                                    VTextureObject* pPrePass, bool bDepth) {
  VCompiledShaderPass* pass = pTechnique ? pTechnique->GetShader(0) : nullptr;
  // Tested before anything is activated or bound, so a null answer leaves the caller nothing to
  // release. A returned pass must end in DrawScreenQuad or have its samplers released by the
  // caller.
  if (!pass || !pNode) return nullptr;
  Activate(pComposite);
  pass->SetSamplerTexture(0, pNode->GetRendererNodeTexture(0));
  pass->SetSamplerTexture(1, pPrePass);
  if (bDepth) pass->SetSamplerTexture(2, pNode->GetRendererNodeTexture(3));
  return pass;
}

void DrawScreenQuad(IVRendererNode* pNode, VCompiledShaderPass& pass, VTextureObject* pDrawTexture) {
  if (pNode) {
    IVRender2DInterface* r2d = Vision::RenderLoopHelper.BeginOverlayRendering();
    r2d->Draw2DBufferWithShader(6, pNode->GetScreenQuad(), pDrawTexture, pass);
    Vision::RenderLoopHelper.EndOverlayRendering();
  }
  pass.ReleaseSamplerTextures();
}

// Sampler 0 is read before the draw releases it; after BeginComposite it holds the node's scene
// colour.
void DrawScreenQuad(IVRendererNode* pNode, VCompiledShaderPass& pass) { DrawScreenQuad(pNode, pass, pass.GetSamplerTexture(0)); }

void DrawEntityWithOwnShaders(VisBaseEntity_cl* pEntity) {
  VisShaderSet_cl* set = pEntity ? pEntity->GetActiveShaderSet() : nullptr;
  if (!set || !pEntity->GetMesh()) return;
  const VisDrawCallInfo_t* calls = nullptr;
  const int count = set->GetShaderAssignmentList(&calls);
  if (count <= 0) return;
  if (pEntity->GetMesh()->HasLightGridInfo() && (set->GetLightingMask() & 7u) != 0) Vision::RenderLoopHelper.TrackLightGridInfo(pEntity);
  Vision::RenderLoopHelper.RenderEntityWithSurfaceShaderList(pEntity, count, calls);
}

// Appends without clearing, so the groups of several effects can be gathered in one collection.
void CollectParticleGroups(VisParticleEffect_cl* pEffect, VisParticleGroupCollection_cl& groups) {
  if (!pEffect) return;
  for (int i = 0; i < pEffect->GetParticleGroupCount(); ++i)
    if (ParticleGroupBase_cl* g = pEffect->GetParticleGroup(i)) groups.AppendEntry(g);
}

}  // namespace VEntityEffectPass
