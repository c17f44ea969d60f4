// Base of every post-processor: a component of a renderer node with a target
// render context, a priority, an initialised flag and an active switch. The
// post-processor keeps its renderer node after it is taken off the node (so that
// it can still remove its contexts), but never touches a node that is gone.
#pragma once

#include "Vision/IVObjectComponent.h"
#include "Vision/Renderer/IVRendererNode.h"

class VISION_APIFUNC VPostProcessingBaseComponent : public IVObjectComponent {
 public:
  explicit VPostProcessingBaseComponent(IVRendererNode* node = nullptr) : m_pRendererNode(node) {}
  ~VPostProcessingBaseComponent() override = default;

  virtual void InitializePostProcessor() { m_bIsInitialized = true; }
  virtual void DeInitializePostProcessor() { m_bIsInitialized = false; }
  virtual void Execute() {}
  virtual void SetActive(bool bActive) { m_bActive = bActive; }
  bool IsActive() const { return m_bActive; }
  bool IsInitialized() const { return m_bIsInitialized; }

  // The renderer node (null once it is gone).
  IVRendererNode* GetOwner() const { return IVRendererNode::IsLiveNode(m_pRendererNode) ? m_pRendererNode : nullptr; }
  void SetOwner(VisTypedEngineObject_cl* pOwner) override;
  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override;
  VisRenderContext_cl* GetTargetContext() const { return m_spTargetContext; }
  void SetTargetContext(VisRenderContext_cl* c) { m_spTargetContext = c; }
  float GetPriority() const { return m_fPriority; }
  void SetPriority(float p) { m_fPriority = p; }

  // The editor properties every post-processor's list starts with: the engine's own
  // post-processors show none, so the builder adds nothing.
  static void VPostProcessingBaseComponent_BuildVarList(VisVariableList_cl* pList) {}

  V_DECLARE_DYNAMIC(VPostProcessingBaseComponent)

 protected:
  VisRenderContextPtr m_spTargetContext;
  float m_fPriority = 0.0f;
  bool m_bIsInitialized = false;
  bool m_bActive = true;
  VTextureObjectPtr m_spSourceTextures[1];
  IVRendererNode* m_pRendererNode = nullptr;
};

typedef VSmartPtr<VPostProcessingBaseComponent> VPostProcessingBaseComponentPtr;
