// Post-processor of custom rim lighting and its pulsing skill-quarter variant: a pre-pass context that draws the
// listed entities into "CustomRimLightingTexture" and a composite context that blends it over the scene.
#pragma once

#include "EnginePlugin/VPostProcessingBaseComponent.h"
#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VisRenderableTexture_cl.h"

class VCustomRimLightingManager;

class VPostProcessCustomRimLighting : public VPostProcessingBaseComponent {
 public:
  VPostProcessCustomRimLighting(IVRendererNode* node = nullptr) : VPostProcessCustomRimLighting(nullptr, node) {}
  VPostProcessCustomRimLighting(VCustomRimLightingManager* manager, IVRendererNode* node);
  ~VPostProcessCustomRimLighting() override;

  void InitializePostProcessor() override;
  void DeInitializePostProcessor() override;
  void Execute() override;
  // Switch the rendering of the pre-pass and composite contexts on or off.
  void Enable();
  void Disable();

  VisRenderContext_cl* GetPrePassContext() const { return m_spPrePassContext; }
  VisRenderableTexture_cl* GetPrePassTexture() const { return m_spPrePassTexture; }
  VCustomRimLightingManager* GetManager() const { return m_pManager; }

  V_DECLARE_DYNCREATE(VPostProcessCustomRimLighting)

 protected:
  virtual bool _CreateContext();

 private:
  VCustomRimLightingManager* m_pManager;
  VCompiledTechniquePtr m_spTechnique;
  VisRenderContextPtr m_spPrePassContext;
  VisRenderableTexturePtr m_spPrePassTexture;
  int m_iRefWidth = 0, m_iRefHeight = 0;
};
