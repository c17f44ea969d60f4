#include "Vision/Renderer/VisRenderer_cl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/Renderer/VisScreenMask_cl.h"
#include "Vision/VisRenderHooks.h"
#include "Vision/Vision.h"

VisRenderer_cl& VisRenderer_cl::GetInstance() {
  static VisRenderer_cl s;
  return s;
}

namespace {
void RenderThroughRenderer(float, void*) { VisRenderer_cl::GetInstance().RenderFrame(); }
const unsigned int kHookEntries[] = {VRH_PRE_RENDERING, VRH_POST_OPAQUE_GEOMETRY, VRH_PRE_TRANSPARENT_PASS_GEOMETRY, VRH_PRE_SCREENMASKS,
                                     VRH_AFTER_RENDERING};
}  // namespace

void VisRenderer_cl::InstallInFrameDriver() {
  if (!Vision::FrameDriver.GetRenderFrameFunction()) Vision::FrameDriver.SetRenderFrameFunction(&RenderThroughRenderer);
}

void VisRenderer_cl::TriggerRenderHooks() {
  m_bSceneLoopRan = true;
  for (unsigned int entry : kHookEntries) {
    if (entry == VRH_PRE_TRANSPARENT_PASS_GEOMETRY) VisMeshBufferObject_cl::RecordVisibleObjects();
    TriggerRenderHook(entry);
    // The screen masks lie over the finished scene.
    if (entry == VRH_PRE_SCREENMASKS) VisScreenMask_cl::RecordVisibleMasks();
  }
}

void VisRenderer_cl::DrawLine(const hkvVec3& from, const hkvVec3& to, VColorRef color, float width) {
  const float v[8] = {from.x, from.y, from.z, to.x, to.y, to.z, (float)color.GetRGBA(), width};
  char text[32];
  snprintf(text, sizeof(text), "%08X", color.GetRGBA());
  Record("line", text, v, 8);
}

void VisRenderer_cl::SetRendererNode(int i, IVRendererNode* node) {
  if (i < 0 || i >= V_MAX_RENDERER_NODES) return;
  if (node) InstallInFrameDriver();
  IVRendererNodePtr old = m_Nodes[i];
  if (old == node) return;
  m_Nodes[i] = node;
  if (old) {
    VisRendererNodeDataObject_cl data(&Vision::Callbacks.OnRendererNodeRemoved, old.GetPtr());
    Vision::Callbacks.OnRendererNodeRemoved.TriggerCallbacks(&data);
  }
}

void VisRenderer_cl::AddContext(VisRenderContext_cl* c) {
  if (!c) return;
  InstallInFrameDriver();
  for (auto& e : m_Contexts)
    if (e == c) return;
  m_Contexts.push_back(c);
}

void VisRenderer_cl::RemoveContext(VisRenderContext_cl* c) {
  std::erase_if(m_Contexts, [c](const VisRenderContextPtr& e) { return e.GetPtr() == c; });
}

void VisRenderer_cl::RenderFrame() {
  m_bSceneLoopRan = false;
  // Gather the contexts of this frame, keeping each alive while it renders.
  std::vector<VisRenderContextPtr> contexts(m_Contexts.begin(), m_Contexts.end());
  for (const auto& node : m_Nodes) {
    if (!node || !node->IsInitialized()) continue;
    if (node->GetReferenceContext()) contexts.push_back(node->GetReferenceContext());
    IVRenderContextContainer* cont = node->GetContextContainer();
    for (int i = 0; i < cont->GetLength(); ++i) contexts.push_back(cont->GetContext(i));
  }
  std::stable_sort(contexts.begin(), contexts.end(),
                   [](const VisRenderContextPtr& a, const VisRenderContextPtr& b) { return a->GetPriority() < b->GetPriority(); });
  for (auto& c : contexts) {
    if (!c->GetRenderingEnabled() || !c->GetRenderLoop()) continue;
    c->Activate();
    VisRenderContext_cl::PerformPendingContextSwitch();
    const float prio = c->GetPriority();
    m_Current.Add("context", c->GetName(), c->GetName(), &prio, 1);
    if (IVisVisibilityCollector_cl* col = c->GetVisibilityCollector()) col->PerformVisibilityDetermination(c);
    c->GetRenderLoop()->OnDoRenderLoop(nullptr);
  }
  // Without a scene view the hooks are still raised once per frame.
  if (!m_bSceneLoopRan) TriggerRenderHooks();
  // A collector shared by several contexts ends its frame once.
  std::vector<IVisVisibilityCollector_cl*> ended;
  for (auto& c : contexts) {
    IVisVisibilityCollector_cl* col = c->GetVisibilityCollector();
    if (!col || std::find(ended.begin(), ended.end(), col) != ended.end()) continue;
    ended.push_back(col);
    col->EndFrame();
  }
  ++m_iFrameCount;
  m_Last = std::move(m_Current);
  m_Current = VisFrameRecord_cl();
}

void VisRenderer_cl::TriggerRenderHook(unsigned int entry) {
  char text[32];
  snprintf(text, sizeof(text), "0x%X", entry);
  Record("hook", text);
  VisRenderHookDataObject_cl data(&Vision::Callbacks.OnRenderPassHook, entry, VisRenderContext_cl::GetCurrentContext());
  Vision::Callbacks.OnRenderPassHook.TriggerCallbacks(&data);
}

bool VisRenderer_cl::GetViewCornerVectors(hkvVec3& upperLeft, hkvVec3& upperRight, hkvVec3& lowerLeft, hkvVec3& lowerRight) const {
  upperLeft = upperRight = lowerLeft = lowerRight = hkvVec3();
  VisRenderContext_cl* c = VisRenderContext_cl::GetCurrentContext();
  if (!c) return false;
  float fovX, fovY, nearClip, farClip;
  c->GetFinalFOV(fovX, fovY);
  c->GetClipPlanes(nearClip, farClip);
  int w, h;
  c->GetSize(w, h);
  const float tanX = std::tan(hkvMath::Deg2Rad(fovX * 0.5f));
  float tanY = tanX;
  if (fovY > 0.0f)
    tanY = std::tan(hkvMath::Deg2Rad(fovY * 0.5f));
  else if (w > 0 && h > 0)
    tanY = tanX * (float)h / (float)w;
  if (!std::isfinite(tanX) || !std::isfinite(tanY) || !std::isfinite(farClip)) return false;
  // Camera space: X forward, Y left, Z up.
  upperLeft = hkvVec3(farClip, farClip * tanX, farClip * tanY);
  upperRight = hkvVec3(farClip, -farClip * tanX, farClip * tanY);
  lowerLeft = hkvVec3(farClip, farClip * tanX, -farClip * tanY);
  lowerRight = hkvVec3(farClip, -farClip * tanX, -farClip * tanY);
  return true;
}

void VisRenderer_cl::Record(const char* kind, const char* text, const float* values, int count) {
  VisRenderContext_cl* c = VisRenderContext_cl::GetCurrentContext();
  m_Current.Add(kind, c ? c->GetName() : "", text, values, count);
}

void VisRenderer_cl::Reset() {
  for (auto& n : m_Nodes) n = nullptr;
  m_iCurrentNode = 0;
  m_Contexts.clear();
  m_Current.Clear();
  m_Last.Clear();
}

