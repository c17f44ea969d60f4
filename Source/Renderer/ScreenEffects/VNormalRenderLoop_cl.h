// The render loop of the normal pre-pass: each frame it clears both targets to white
// with alpha 0 and draws every entity the current context sees, surface by surface
// where the mesh has submeshes ("OutlineEntityEffect" for opaque surfaces,
// "OutlineEntityAlphaEffect" for surfaces of transparency 2 and 4, others skipped)
// and whole otherwise; a foreground entity is drawn with its own projection matrix.
#pragma once

#include <vector>

#include "Vision/Renderer/IVisRenderLoop_cl.h"
#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VisRenderLoopHelper_cl.h"

class VNormalRenderer;

class VNormalRenderLoop_cl : public IVisRenderLoop_cl {
 public:
  // Loads "shaders\GameSystem.ShaderLib" and the four techniques; a missing library or
  // technique is an engine fatal error.
  explicit VNormalRenderLoop_cl(VNormalRenderer* pRenderer);
  ~VNormalRenderLoop_cl() override;

  void OnDoRenderLoop(void* pUserData) override;
  // The renderer lets go of the loop (a context still held elsewhere then draws nothing).
  void Detach() { m_pRenderer = nullptr; }

  enum eTechnique { TECH_STATIC_MESH = 0, TECH_STATIC_MESH_ALPHA, TECH_ENTITY, TECH_ENTITY_ALPHA, TECH_COUNT };
  VCompiledTechnique* GetTechnique(int i) const { return i >= 0 && i < TECH_COUNT ? m_spTechniques[i].GetPtr() : nullptr; }

  V_DECLARE_DYNAMIC(VNormalRenderLoop_cl)

 private:
  VNormalRenderer* m_pRenderer;  // the renderer owns the context that holds this loop
  VCompiledTechniquePtr m_spTechniques[TECH_COUNT];
  std::vector<VisDrawCallInfo_t> m_DrawCalls;  // one entity's list, kept for its storage
};
