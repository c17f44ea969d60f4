// Base of every post-processor: a component of a renderer node with a target
// render context, a priority, an initialised flag and an active switch.
#pragma once

#include "Vision/Renderer/IVRendererNode.h"

class VISION_APIFUNC VPostProcessingBaseComponent : public IVRendererNodeComponent {
 public:
  explicit VPostProcessingBaseComponent(IVRendererNode* node = nullptr) { m_pOwnerNode = node; }
  ~VPostProcessingBaseComponent() override = default;

  virtual void InitializePostProcessor() { m_bIsInitialized = true; }
  virtual void DeInitializePostProcessor() { m_bIsInitialized = false; }
  virtual void Execute() {}
  virtual void SetActive(bool bActive) { m_bActive = bActive; }
  bool IsActive() const { return m_bActive; }
  bool IsInitialized() const { return m_bIsInitialized; }

  IVRendererNode* GetOwner() const { return m_pOwnerNode; }
  virtual void SetOwner(IVRendererNode* node) { m_pOwnerNode = node; }
  VisRenderContext_cl* GetTargetContext() const { return m_spTargetContext; }
  void SetTargetContext(VisRenderContext_cl* c) { m_spTargetContext = c; }
  float GetPriority() const { return m_fPriority; }
  void SetPriority(float p) { m_fPriority = p; }

  V_DECLARE_DYNAMIC(VPostProcessingBaseComponent)

 protected:
  VisRenderContextPtr m_spTargetContext;
  float m_fPriority = 0.0f;
  bool m_bIsInitialized = false;
  bool m_bActive = true;
  VTextureObjectPtr m_spSourceTextures[1];
};

typedef VSmartPtr<VPostProcessingBaseComponent> VPostProcessingBaseComponentPtr;
