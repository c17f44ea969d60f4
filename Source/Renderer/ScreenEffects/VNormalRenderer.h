// The normal pre-pass of the screen-space outline: every visible entity is drawn
// once more, before the post-processors (priority 9999999), into two textures of
// normals and edge information ("EdgeNormalTexture" on render target 0,
// "EdgeNormalInfoTexture" on render target 1), at the reference context's size kept,
// halved or quartered. It takes over the scene's depth buffer in the render hook
// 0x20000000. Nothing in the game creates one; the outline post-processor owns one
// once its chain is set up (VPostProcessOutline::SetUpChain).
#pragma once

#include "Base/VCallback.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/Renderer/VisRenderableTexture_cl.h"

class IVRendererNode;
class VNormalRenderLoop_cl;

class VNormalRenderer : public IVisCallbackHandler_cl {
 public:
  // Scale modes of the pre-pass (as the outline's "m_eViewportSize").
  enum eScaleMode { SCALE_NO = 0, SCALE_HALF = 1, SCALE_QUARTER = 2 };

  VNormalRenderer(int iScaleMode, IVRendererNode* pNode, VisRenderContext_cl* pReferenceContext);
  ~VNormalRenderer() override;

  // Makes the context (with a VNormalRenderLoop_cl), its viewport and the two textures,
  // puts the context into the node's container and hooks on the render hook. Nothing
  // without a node or reference context, or when already initialised.
  void Initialize();
  // Unhooks, takes the context out of the node's container and lets go of the reference
  // context and the depth buffer taken over. Nothing when not initialised.
  void DeInitialize();
  // The render hook 0x20000000: the reference context's depth-stencil target, when it
  // changed, becomes the own context's.
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

  bool IsInitialized() const { return m_bInitialized; }
  int GetScaleMode() const { return m_iScaleMode; }
  IVRendererNode* GetRendererNode() const { return m_pNode; }
  VisRenderContext_cl* GetReferenceContext() const { return m_spReferenceContext; }
  VisRenderContext_cl* GetContext() const { return m_spContext; }
  VisRenderableTexture_cl* GetNormalTexture() const { return m_spNormalTexture; }
  VisRenderableTexture_cl* GetNormalInfoTexture() const { return m_spNormalInfoTexture; }
  VTextureObject* GetDepthStencilTarget() const { return m_spDepthStencil; }
  VNormalRenderLoop_cl* GetRenderLoop() const;

  // A size of the reference context kept (mode 0), halved (1) or quartered (2) by whole
  // numbers; any other mode keeps the full size.
  static int ScaledSize(int iSize, int iScaleMode);

 private:
  int m_iScaleMode;
  IVRendererNode* m_pNode;  // not held: the node owns the outline that owns this
  VisRenderContextPtr m_spReferenceContext;
  VisRenderContextPtr m_spContext;
  VisRenderableTexturePtr m_spNormalTexture, m_spNormalInfoTexture;
  VTextureObjectPtr m_spDepthStencil;
  bool m_bInitialized = false;
};
