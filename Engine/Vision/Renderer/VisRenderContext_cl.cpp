/*
 * Computes a context's view frustum and screen projections from its camera, angles, clip planes
 * and size, and keeps track of which context is current and which is the main one. Switching takes
 * two steps: Activate notes a pending context, and PerformPendingContextSwitch makes it current.
 */
#include "Vision/Renderer/VisRenderContext_cl.h"

#include "Vision/Renderer/IVRenderInterface.h"

#include "Vision/VisCamera_cl.h"

V_IMPLEMENT_DYNAMIC(VisRenderContext_cl, VTypedObject, nullptr)

namespace {
VisRenderContext_cl* g_pCurrent = nullptr;
VisRenderContext_cl* g_pPending = nullptr;
VisRenderContextPtr& MainContext() {
  static VisRenderContextPtr s;
  return s;
}
}  // namespace

VisRenderContext_cl::VisRenderContext_cl(bool) {}

// The current and pending pointers hold no reference, so they are cleared here to avoid dangling.
// The main context is held by a smart pointer instead.
VisRenderContext_cl::~VisRenderContext_cl() {
  if (g_pCurrent == this) g_pCurrent = nullptr;
  if (g_pPending == this) g_pPending = nullptr;
}

// Recomputed on each call unless a custom frustum is set; the result points to a member that the
// next call may overwrite.
const VisFrustum_cl* VisRenderContext_cl::GetViewFrustum() {
  if (!m_bCustomFrustum) {
    if (!m_spCamera) {
      m_Frustum.Clear();
    } else {
      float fovY = m_fFovY;
      if (fovY <= 0.0f) {
        // Derive the vertical angle from the aspect ratio (square without a size).
        const float aspect = (m_iWidth > 0 && m_iHeight > 0) ? (float)m_iHeight / (float)m_iWidth : 1.0f;
        // With 90 degrees across and 1280 x 720, the aspect is 0.5625 and the vertical angle 2 *
        // atan(0.5625), about 58.7 degrees.
        fovY = hkvMath::Rad2Deg(2.0f * std::atan(std::tan(hkvMath::Deg2Rad(m_fFovX * 0.5f)) * aspect));
      }
      m_Frustum.Set(m_spCamera->GetPosition(), m_spCamera->GetRotationMatrix(), m_fFovX, fovY, m_fNear, m_fFar);
    }
  }
  return &m_Frustum;
}

bool VisRenderContext_cl::Project2D(const hkvVec3& point, float& x, float& y) const {
  x = y = 0.0f;
  int width, height;
  GetSize(width, height);
  if (!m_spCamera || width <= 0 || height <= 0) return false;
  // Camera space: X forward, Y left, Z up.
  hkvVec3 d = m_spCamera->GetRotationMatrix().getTransposed().transform(point - m_spCamera->GetPosition());
  // Written as a negated comparison so that a NaN depth is rejected too.
  if (!(d.x >= m_fNear) || !d.isValid()) return false;
  const float tanX = std::tan(hkvMath::Deg2Rad(m_fFovX * 0.5f));
  float tanY = m_fFovY > 0.0f ? std::tan(hkvMath::Deg2Rad(m_fFovY * 0.5f)) : tanX * (float)height / (float)width;
  if (!(tanX > 0.0f) || !(tanY > 0.0f)) return false;
  // Y points left, hence the minus. At 90 degrees and width 800, a point 10 ahead and 5 left lands
  // at 0.25 * 800 = 200.
  x = (0.5f - 0.5f * d.y / (d.x * tanX)) * (float)width;
  y = (0.5f - 0.5f * d.z / (d.x * tanY)) * (float)height;
  return true;
}

void VisRenderContext_cl::Activate() { g_pPending = this; }

// The last Activate before this call wins; with none pending, the current context stays.
void VisRenderContext_cl::PerformPendingContextSwitch() {
  if (g_pPending) g_pCurrent = g_pPending;
  g_pPending = nullptr;
}

VisRenderContext_cl* VisRenderContext_cl::GetCurrentContext() { return g_pCurrent; }
IVRenderInterface* VisRenderContext_cl::GetRenderInterface() {
  // One recorder serves every context: the frame record names the current one.
  static IVRenderInterface s_Interface;
  return &s_Interface;
}

VisRenderContext_cl* VisRenderContext_cl::GetMainRenderContext() { return MainContext(); }
void VisRenderContext_cl::SetMainRenderContext(VisRenderContext_cl* c) {
  MainContext() = c;
  // The main camera drives the new main context once it has been placed.
  VisCamera_cl* camera = VisCamera_cl::GetMainCamera();
  if (c && camera->IsPlaced()) camera->UpdateMainRenderContext();
}
