// A renderer node: a rendering system that owns a reference context (the scene
// view), a container of further render contexts (its post-processors' passes),
// a final colour target, its textures by index and a full-screen quad.
#pragma once

#include <vector>

#include "Base/VRefCounter.h"
#include "Base/VTypedObject.h"
#include "Vision/Renderer/VisRenderContext_cl.h"

class IVRendererNode;

// A component that lives on a renderer node (the post-processors).
class VISION_APIFUNC IVRendererNodeComponent : public VRefCounter, public VTypedObject {
 public:
  ~IVRendererNodeComponent() override = default;
  IVRendererNode* GetOwnerNode() const { return m_pOwnerNode; }
  virtual void OnAttached(IVRendererNode* node) { m_pOwnerNode = node; }
  virtual void OnDetached(IVRendererNode* node) { if (m_pOwnerNode == node) m_pOwnerNode = nullptr; }
  V_DECLARE_DYNAMIC(IVRendererNodeComponent)

 protected:
  IVRendererNode* m_pOwnerNode = nullptr;
};

typedef VSmartPtr<IVRendererNodeComponent> IVRendererNodeComponentPtr;

class VISION_APIFUNC IVRenderContextContainer {
 public:
  void AddContext(VisRenderContext_cl* c);
  bool RemoveContext(VisRenderContext_cl* c);
  int GetLength() const { return (int)m_Contexts.size(); }
  VisRenderContext_cl* GetContext(int i) const { return m_Contexts[(size_t)i]; }
  void Clear() { m_Contexts.clear(); }

 private:
  std::vector<VisRenderContextPtr> m_Contexts;
};

struct VisScreenQuadVertex_t {
  float x, y, u, v;
};

class VISION_APIFUNC IVRendererNode : public VRefCounter, public VTypedObject {
 public:
  IVRendererNode();
  ~IVRendererNode() override;

  virtual void InitializeRenderer();
  virtual void DeInitializeRenderer();
  bool IsInitialized() const { return m_bInitialized; }

  VisRenderContext_cl* GetReferenceContext() const { return m_spReferenceContext; }
  void SetReferenceContext(VisRenderContext_cl* c) { m_spReferenceContext = c; }
  // Called by an effect before it creates its contexts from the reference context.
  virtual void OnReferenceContextUsed(VisRenderContext_cl* ref, int a, int b) { ++m_iReferenceUseCount; }
  int GetReferenceUseCount() const { return m_iReferenceUseCount; }

  IVRenderContextContainer* GetContextContainer() { return &m_Contexts; }
  VTextureObject* GetFinalColorTarget() const { return m_spFinalColorTarget; }
  // Textures by index: 0 scene colour, 3 depth.
  VTextureObject* GetRendererNodeTexture(int index) const;
  const VisScreenQuadVertex_t* GetScreenQuad() const { return m_ScreenQuad; }

  // Post-processors and other node components, in the order they were added.
  void AddComponent(IVRendererNodeComponent* c);
  bool RemoveComponent(IVRendererNodeComponent* c);
  int GetComponentCount() const { return (int)m_Components.size(); }
  IVRendererNodeComponent* GetComponent(int i) const { return m_Components[(size_t)i]; }
  bool HasComponent(const IVRendererNodeComponent* c) const;

  V_DECLARE_DYNAMIC(IVRendererNode)

 protected:
  bool m_bInitialized = false;
  VisRenderContextPtr m_spReferenceContext;
  IVRenderContextContainer m_Contexts;
  VTextureObjectPtr m_spFinalColorTarget;
  VTextureObjectPtr m_spTextures[4];
  VisScreenQuadVertex_t m_ScreenQuad[6];
  std::vector<IVRendererNodeComponentPtr> m_Components;
  int m_iReferenceUseCount = 0;
};

typedef VSmartPtr<IVRendererNode> IVRendererNodePtr;
