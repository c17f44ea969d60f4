// A render context: camera, view frustum, clip planes, size, render target,
// priority and render loop. The renderer runs the loops of all contexts in
// priority order every frame (lower first).
#pragma once

#include "Base/VRefCounter.h"
#include "Base/VString.h"
#include "Base/VTypedObject.h"
#include "Vision/Renderer/IVisRenderLoop_cl.h"
#include "Vision/Renderer/IVisVisibilityCollector_cl.h"
#include "Vision/Renderer/VTextureObject.h"
#include "Vision/Renderer/VisContextCamera_cl.h"
#include "Vision/Renderer/VisFrustum_cl.h"

class IVRenderInterface;

class VISION_APIFUNC VisRenderContext_cl : public VRefCounter, public VTypedObject {
 public:
  explicit VisRenderContext_cl(bool bMainContext = false);
  ~VisRenderContext_cl() override;

  void SetName(const char* name) { m_sName = name; }
  const char* GetName() const { return m_sName.AsChar(); }
  void SetPriority(float p) { m_fPriority = p; }
  float GetPriority() const { return m_fPriority; }
  void SetRenderFlags(int flags) { m_iRenderFlags = flags; }
  int GetRenderFlags() const { return m_iRenderFlags; }
  void SetRenderingEnabled(bool on) { m_bRenderingEnabled = on; }
  bool GetRenderingEnabled() const { return m_bRenderingEnabled; }

  void SetCamera(VisContextCamera_cl* cam) { m_spCamera = cam; }
  VisContextCamera_cl* GetCamera() const { return m_spCamera; }
  void SetFOV(float fovX, float fovY) { m_fFovX = fovX; m_fFovY = fovY; }
  void GetFinalFOV(float& fovX, float& fovY) const { fovX = m_fFovX; fovY = m_fFovY; }
  void SetClipPlanes(float nearClip, float farClip) { m_fNear = nearClip; m_fFar = farClip; }
  void GetClipPlanes(float& nearClip, float& farClip) const { nearClip = m_fNear; farClip = m_fFar; }
  float GetNearClip() const { return m_fNear; }
  float GetFarClip() const { return m_fFar; }
  void SetSize(int w, int h) { m_iWidth = w; m_iHeight = h; }
  // The size of the context: the one set, else its render target 0's (0 x 0 without either).
  void GetSize(int& w, int& h) const {
    const bool own = m_iWidth > 0 && m_iHeight > 0;
    w = own ? m_iWidth : (m_spRenderTargets[0] ? m_spRenderTargets[0]->GetTextureWidth() : 0);
    h = own ? m_iHeight : (m_spRenderTargets[0] ? m_spRenderTargets[0]->GetTextureHeight() : 0);
  }
  // The rectangle of the targets drawn into, in pixels; until one is set, the whole size.
  void SetViewport(int x, int y, int w, int h) {
    m_iViewport[0] = x;
    m_iViewport[1] = y;
    m_iViewport[2] = w;
    m_iViewport[3] = h;
    m_bViewport = true;
  }
  void GetViewport(int& x, int& y, int& w, int& h) const {
    GetSize(w, h);
    x = m_bViewport ? m_iViewport[0] : 0;
    y = m_bViewport ? m_iViewport[1] : 0;
    if (m_bViewport) {
      w = m_iViewport[2];
      h = m_iViewport[3];
    }
  }

  // The view frustum from the camera, field of view and clip planes (no camera: no planes).
  const VisFrustum_cl* GetViewFrustum();
  // Screen position in pixels of a world point (origin top left, x right, y
  // down), through the camera, field of view and size (GetSize). False (x and y 0) when
  // there is no camera or size, or the point is not in front of the near plane.
  bool Project2D(const hkvVec3& point, float& x, float& y) const;
  // A fixed frustum that replaces the computed one from now on.
  void SetCustomViewFrustum(const VisFrustum_cl& f) { m_Frustum = f; m_bCustomFrustum = true; }

  // Render targets 0 and 1 (a context may draw into two textures at once).
  void SetRenderTarget(int index, VTextureObject* t) {
    if (index >= 0 && index < 2) m_spRenderTargets[index] = t;
  }
  VTextureObject* GetRenderTarget(int index = 0) const { return (index >= 0 && index < 2) ? m_spRenderTargets[index].GetPtr() : nullptr; }
  void SetDepthStencilTarget(VTextureObject* t) { m_spDepthStencil = t; }
  VTextureObject* GetDepthStencilTarget() const { return m_spDepthStencil; }

  void SetRenderLoop(IVisRenderLoop_cl* loop) { m_spRenderLoop = loop; }
  IVisRenderLoop_cl* GetRenderLoop() const { return m_spRenderLoop; }
  void SetVisibilityCollector(IVisVisibilityCollector_cl* c, bool bKeepOld = true) { m_spCollector = c; }
  IVisVisibilityCollector_cl* GetVisibilityCollector() const { return m_spCollector; }
  void SetUserData(void* p) { m_pUserData = p; }
  void* GetUserData() const { return m_pUserData; }

  // Immediate drawing of simple shapes in this context (recorded in the frame record).
  IVRenderInterface* GetRenderInterface();

  // The object's was-visible-last-frame test; true without a visibility collector.
  bool WasVisibleLastFrame(const void* object) const { return m_spCollector ? m_spCollector->WasVisibleLastFrame(object) : true; }

  // Makes this the current context; the switch takes effect with PerformPendingContextSwitch.
  void Activate();
  static void PerformPendingContextSwitch();
  static VisRenderContext_cl* GetCurrentContext();
  // The engine's main render context (null when none is set).
  static VisRenderContext_cl* GetMainRenderContext();
  static void SetMainRenderContext(VisRenderContext_cl* c);

  V_DECLARE_DYNAMIC(VisRenderContext_cl)

 private:
  VString m_sName;
  float m_fPriority = 0.0f;
  int m_iRenderFlags = 0;
  bool m_bRenderingEnabled = true;
  VSmartPtr<VisContextCamera_cl> m_spCamera;
  float m_fFovX = 90.0f, m_fFovY = 0.0f;
  float m_fNear = 5.0f, m_fFar = 32000.0f;
  int m_iWidth = 0, m_iHeight = 0;
  VisFrustum_cl m_Frustum;
  bool m_bCustomFrustum = false;
  VTextureObjectPtr m_spRenderTargets[2], m_spDepthStencil;
  int m_iViewport[4] = {0, 0, 0, 0};
  bool m_bViewport = false;
  IVisRenderLoopPtr m_spRenderLoop;
  IVisVisibilityCollectorPtr m_spCollector;
  void* m_pUserData = nullptr;
};

typedef VSmartPtr<VisRenderContext_cl> VisRenderContextPtr;
