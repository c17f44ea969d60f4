#include "Vision/Renderer/VisRenderer_cl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Base/VDispatch.h"
#include "Base/VOnExit.h"
#include "Vision/Renderer/VCompiledShaderPass.h"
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
}  // namespace

void VisRenderer_cl::InstallInFrameDriver() {
  if (!Vision::FrameDriver.GetRenderFrameFunction()) Vision::FrameDriver.SetRenderFrameFunction(&RenderThroughRenderer);
}

void VisRenderer_cl::TriggerRenderHooks() {
  m_bSceneLoopRan = true;
  for (unsigned int entry : kVisFrameHookEntries) {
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
  // A frame is rendered as a whole: a loop or handler that asks for another frame while
  // one renders would take the frame's lists from under it.
  if (m_bInRendering) {
    Vision::Error.Warning("RenderFrame: called from inside a frame's rendering (a render loop, a hook or a collector); not rendered");
    return;
  }
  // The loops, collectors and hooks are calls out: a level change asked for meanwhile waits.
  // The sweeps hear them once the frame holds its contexts, where the first loop would run.
  VDispatchScope rendering(VDispatchScope::HeardLater{});
  m_bSceneLoopRan = false;
  // The frame ends however it ends: when a render loop or a hook throws, the renderer is
  // out of rendering (as the frame found it: a frame asked for in rendering is refused
  // above), lets go of the frame's contexts and drops the unfinished frame's record, so the
  // next frame records only itself.
  const VPutBack inRendering(m_bInRendering, true);
  bool finished = false;
  const VOnExit endOfFrame([this, &finished] {
    m_FrameOrder.clear();
    m_FrameContexts.clear();
    if (!finished) m_Current.Clear();
  });
  // Gather the contexts of this frame, keeping each alive while it renders. The lists keep
  // their storage from frame to frame.
  m_FrameContexts.assign(m_Contexts.begin(), m_Contexts.end());
  for (const auto& node : m_Nodes) {
    if (!node || !node->IsInitialized()) continue;
    if (node->GetReferenceContext()) m_FrameContexts.push_back(node->GetReferenceContext());
    IVRenderContextContainer* cont = node->GetContextContainer();
    for (int i = 0; i < cont->GetLength(); ++i) m_FrameContexts.push_back(cont->GetContext(i));
  }
  // Lower priority first; equal priorities in the order gathered.
  m_FrameOrder.clear();
  for (size_t i = 0; i < m_FrameContexts.size(); ++i) m_FrameOrder.push_back({m_FrameContexts[i].GetPtr(), (int)i});
  std::sort(m_FrameOrder.begin(), m_FrameOrder.end(), [](const FrameContext_t& a, const FrameContext_t& b) {
    const float pa = a.m_pContext->GetPriority(), pb = b.m_pContext->GetPriority();
    return pa < pb || (!(pb < pa) && a.m_iOrder < b.m_iOrder);
  });
  rendering.Hear();
  for (const FrameContext_t& f : m_FrameOrder) {
    VisRenderContext_cl* c = f.m_pContext;
    if (!c->GetRenderingEnabled() || !c->GetRenderLoop()) continue;
    c->Activate();
    VisRenderContext_cl::PerformPendingContextSwitch();
    const float prio = c->GetPriority();
    m_Current.Add("context", c->GetName(), c->GetName(), &prio, 1);
    // The collector lives until its work (and the notice it raises) is over, even when it is
    // taken off its context meanwhile.
    if (IVisVisibilityCollectorPtr col = c->GetVisibilityCollector()) col->PerformVisibilityDetermination(c);
    // The loop gets the context's user data: the one the context has now (the visibility
    // step may have taken it away). It lives until it returns, even when what it calls
    // takes it off its context.
    IVisRenderLoopPtr loop = c->GetRenderLoop();
    if (!loop) continue;
    loop->OnDoRenderLoop(c->GetUserData());
  }
  // Without a scene view the hooks are still raised once per frame.
  if (!m_bSceneLoopRan) TriggerRenderHooks();
  // A collector shared by several contexts ends its frame once.
  m_EndedCollectors.clear();
  for (const FrameContext_t& f : m_FrameOrder) {
    IVisVisibilityCollector_cl* col = f.m_pContext->GetVisibilityCollector();
    if (!col || std::find(m_EndedCollectors.begin(), m_EndedCollectors.end(), col) != m_EndedCollectors.end()) continue;
    m_EndedCollectors.push_back(col);
    col->EndFrame();
  }
  finished = true;
  ++m_iFrameCount;
  // The record just built becomes the last frame's (copied into that record's storage), and
  // is emptied for the next frame, keeping its own.
  m_Last.CopyRecordFrom(m_Current);
  m_Current.Clear();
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

VisDrawRecord_t& VisRenderer_cl::RecordDraw(const char* kind, VCompiledShaderPass& pass, const char* object) {
  VisRenderContext_cl* c = VisRenderContext_cl::GetCurrentContext();
  VisDrawRecord_t& d = m_Current.AddDraw();
  d.m_sKind.assign(kind ? kind : "");
  d.m_sContext.assign(c ? c->GetName() : "");
  d.m_sPass.assign(pass.GetName());
  d.m_sObject.assign(object ? object : "");
  for (int i = 0; i < pass.GetSamplerCount(); ++i) m_Current.AddSampler(d).Describe(pass.GetSamplerTexture(i));
  for (int stage = 0; stage < 2; ++stage) {
    VShaderConstantBuffer* buffer = pass.GetConstantBuffer(stage);
    if (!buffer || !buffer->HasWritesSinceDraw()) continue;
    const VShaderConstantTable& table = buffer->m_Table;
    for (int i = 0; i < table.GetCount(); ++i) {
      const VShaderConstantTableEntry_t& e = table.Get(i);
      if (e.m_iRegisterIndex < 0 || (e.m_eValueType >= VALUETYPE_TEXTURE && e.m_eValueType <= VALUETYPE_TEXTURECUBE) ||
          e.m_eValueType == VALUETYPE_SAMPLER)
        continue;
      const int first = buffer->m_iFirstRegister + e.m_iRegisterIndex;
      const int count = GetRegisterCountFromValueType(e.m_eValueType) * e.m_iElementCount;
      bool written = false;
      for (int r = first; r < first + count && !written; ++r) written = buffer->WasWrittenSinceDraw(r);
      if (!written) continue;
      VisDrawConstant_t& k = m_Current.AddConstant(d);
      k.m_sName.assign(e.m_sName);
      k.m_iStage = stage;
      k.m_iRegister = first;
      for (int r = first; r < first + count; ++r) {
        const hkvVec4 v = buffer->GetRegister(r);
        k.m_Values.push_back(v.x);
        k.m_Values.push_back(v.y);
        k.m_Values.push_back(v.z);
        k.m_Values.push_back(v.w);
      }
    }
    buffer->ClearWritesSinceDraw();
  }
  return d;
}

void VisRenderer_cl::CopyToTexture(VTextureObject* pTexture, int x, int y, int w, int h) {
  if (!pTexture) return;
  VisRenderContext_cl* c = VisRenderContext_cl::GetCurrentContext();
  if (VTextureObject* frame = c ? c->GetRenderTarget(0) : nullptr) {
    for (int j = 0; j < h && j < pTexture->GetTextureHeight(); ++j)
      for (int i = 0; i < w && i < pTexture->GetTextureWidth(); ++i) pTexture->SetPixel(i, j, frame->GetPixel(x + i, y + j));
  }
  const float v[4] = {(float)x, (float)y, (float)w, (float)h};
  Record("copy", pTexture->GetFilename(), v, 4);
}

void VisRenderer_cl::Reset() {
  for (auto& n : m_Nodes) n = nullptr;
  m_iCurrentNode = 0;
  m_Contexts.clear();
  m_Current.Clear();
  m_Last.Clear();
  m_iFrameCount = 0;
  m_iRenderCollectionResets = 0;
  m_bSceneLoopRan = false;
}

