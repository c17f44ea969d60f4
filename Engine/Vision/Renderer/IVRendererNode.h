// A renderer node: a rendering system that owns a reference context (the scene
// view), a container of further render contexts (its post-processors' passes),
// a final colour target, its textures by index and a full-screen quad.
//
// A node is an object of archives: its own data is a version byte (1), its field
// of view (horizontal, vertical) and clip planes (near, far), four floats; a node
// read from an archive sets its renderer up at once, with the video size, so that
// the post-processors read with it can make their contexts (docs/formats/archive.md).
#pragma once

#include <vector>

#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/VisTypedEngineObject_cl.h"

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

// A vertex of the full-screen quad: its position in pixels and its texture coordinates.
struct VisScreenQuadVertex_t {
  float x, y, u, v;
};

class VISION_APIFUNC IVRendererNode : public VisTypedEngineObject_cl {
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

  // The node's view: field of view in degrees (horizontal, vertical; a vertical 0
  // follows the aspect ratio) and clip planes. They are the reference context's
  // (kept by the node until it has one, and given to it when it is created).
  void SetFinalFOV(float fovX, float fovY);
  void GetFinalFOV(float& fovX, float& fovY) const;
  void SetClipPlanes(float nearClip, float farClip);
  void GetClipPlanes(float& nearClip, float& farClip) const;

  IVRenderContextContainer* GetContextContainer() { return &m_Contexts; }
  VTextureObject* GetFinalColorTarget() const { return m_spFinalColorTarget; }
  // Textures by index: 0 scene colour, 3 depth.
  VTextureObject* GetRendererNodeTexture(int index) const;
  // The full-screen quad: six vertices (two triangles) in pixels of the reference
  // context's size, (0,0) (0,H) (W,0) and (W,0) (0,H) (W,H); vertex 5 is the far
  // corner. Users may shrink it for a pass and must restore it.
  const VisScreenQuadVertex_t* GetScreenQuad() const { return m_ScreenQuad; }
  VisScreenQuadVertex_t* GetScreenQuad() { return m_ScreenQuad; }

  // Post-processors are components of the node (AddComponent, RemoveComponent).
  bool HasComponent(const IVObjectComponent* c) const;
  // Whether a node is alive: components that outlive their node must not touch it.
  static bool IsLiveNode(const IVRendererNode* node);
  // The nodes alive now (in no particular order).
  static void GetLiveNodes(std::vector<IVRendererNode*>& out);

  void Serialize(VArchive& ar) override;
  bool IsSerializable() const override { return true; }

  V_DECLARE_DYNAMIC(IVRendererNode)

 protected:
  // Sets the quad to a size in pixels.
  void SetScreenQuadSize(int width, int height);

  bool m_bInitialized = false;
  VisRenderContextPtr m_spReferenceContext;
  IVRenderContextContainer m_Contexts;
  VTextureObjectPtr m_spFinalColorTarget;
  VTextureObjectPtr m_spTextures[4];
  VisScreenQuadVertex_t m_ScreenQuad[6];
  int m_iReferenceUseCount = 0;
  float m_fFovX = 90.0f, m_fFovY = 0.0f;
  float m_fNearClip = 5.0f, m_fFarClip = 32000.0f;
};

typedef VSmartPtr<IVRendererNode> IVRendererNodePtr;

// Reads a renderer node written as an object (VArchive::WriteObject): a new node, one
// read before in the same archive, or null. Anything else gives null with a warning.
VISION_APIFUNC VArchive& operator>>(VArchive& ar, IVRendererNode*& pNode);
