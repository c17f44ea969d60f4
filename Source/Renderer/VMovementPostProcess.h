// Post-processor of movement after-images: a pre-pass context that draws the
// listed entities into "MovementTexture" and a composite context that blends it over the scene.
#pragma once

#include "EnginePlugin/VPostProcessingBaseComponent.h"
#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VisRenderableTexture_cl.h"

class VMovementManager;

class VMovementPostProcess : public VPostProcessingBaseComponent {
 public:
  VMovementPostProcess(IVRendererNode* node = nullptr) : VMovementPostProcess(nullptr, node) {}
  VMovementPostProcess(VMovementManager* manager, IVRendererNode* node);
  ~VMovementPostProcess() override;

  void InitializePostProcessor() override;
  void DeInitializePostProcessor() override;
  void Execute() override;
  // Switch the rendering of the pre-pass and composite contexts on or off.
  void Enable();
  void Disable();

  VisRenderContext_cl* GetPrePassContext() const { return m_spPrePassContext; }
  VisRenderableTexture_cl* GetPrePassTexture() const { return m_spPrePassTexture; }
  VMovementManager* GetManager() const { return m_pManager; }

  V_DECLARE_DYNCREATE(VMovementPostProcess)

 protected:
  virtual bool _CreateContext();

 private:
  VMovementManager* m_pManager;
  VCompiledTechniquePtr m_spTechnique;
  VisRenderContextPtr m_spPrePassContext;
  VisRenderableTexturePtr m_spPrePassTexture;
  int m_iRefWidth = 0, m_iRefHeight = 0;
};
