#include "Renderer/Capture/VRenderTargetObjectManager.h"

#include <memory>

#include "Base/VDispatch.h"
#include "Base/VFileAccessManager.h"
#include "Base/VOnExit.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Plugin/CDebugLog.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"
#include "Windows/VD3DX.h"

namespace {
std::unique_ptr<VRenderTargetObjectManager>& Instance() {
  static std::unique_ptr<VRenderTargetObjectManager> s;
  return s;
}
// What the capture context renders (the engine's render flags) and its texture format.
constexpr int CONTEXT_RENDER_FLAGS = 8192;
constexpr int TEXTURE_FORMAT = 2;
constexpr int RESOURCE_FLAG_RENDERABLE = 0x200;
}  // namespace

VRenderTargetObjectManager* VRenderTargetObjectManager::GetInstance() {
  std::unique_ptr<VRenderTargetObjectManager>& s = Instance();
  // The set-up's log line is a call out: a host may end the singleton there (it is deleted
  // when its set-up returns). Another one is then made and set up, until one stays; a host
  // that ends every one of them round after round gets none.
  for (int round = 0; round < VDispatch::MAX_CLEAN_UP_ROUNDS; ++round) {
    if (!s) s.reset(new VRenderTargetObjectManager());
    VRenderTargetObjectManager* made = s.get();
    made->Init();
    if (s.get() == made) return made;  // otherwise ended meanwhile: not touched again
  }
  return s.get();
}

void VRenderTargetObjectManager::DestroyInstance() {
  std::unique_ptr<VRenderTargetObjectManager>& s = Instance();
  if (s && s->m_iCallsOut > 0) {
    // Ended from inside its own capture (a draw called back into the library) or its
    // set-up's log line: it leaves the engine's callbacks now and is deleted when that
    // operation returns.
    VRenderTargetObjectManager* busy = s.release();
    busy->Unhook();
    busy->m_bDestroyPending = true;
    return;
  }
  s.reset();
}

void VRenderTargetObjectManager::EndCallOut() {
  if (--m_iCallsOut == 0 && m_bDestroyPending) delete this;
}

bool VRenderTargetObjectManager::HasInstance() { return Instance() != nullptr; }

VRenderTargetObjectManager::VRenderTargetObjectManager() {
  Vision::Callbacks.OnBeforeSceneLoaded.RegisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.RegisterCallback(this);
  Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(this);
}

VRenderTargetObjectManager::~VRenderTargetObjectManager() {
  Unhook();
  DeInit();
}

void VRenderTargetObjectManager::Unhook() {
  Vision::Callbacks.OnBeforeSceneLoaded.DeregisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
}

void VRenderTargetObjectManager::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (pData->m_pSender == &Vision::Callbacks.OnBeforeSceneLoaded || pData->m_pSender == &Vision::Callbacks.OnWorldDeInit) {
    DeInit();
  } else if (pData->m_pSender == &Vision::Callbacks.OnPerFrameSceneUpdate) {
    if (m_spNode && m_spContext && m_spNode->GetReferenceContext()) m_spContext->SetCamera(m_spNode->GetReferenceContext()->GetCamera());
  }
}

bool VRenderTargetObjectManager::Init() {
  if (m_bInitialized) return false;
  if (!m_spNode) {
    for (int i = 0; i < V_MAX_RENDERER_NODES && !m_spNode; ++i) {
      IVRendererNode* n = Vision::Renderer.GetRendererNode(i);
      if (n && n->IsInitialized() && n->IsOfType(V_RUNTIME_CLASS(VForwardRenderingSystem))) m_spNode = n;
    }
    if (!m_spNode) return false;
  }
  VisRenderContext_cl* ref = m_spNode->GetReferenceContext();
  m_spNode->OnReferenceContextUsed(ref, 1, 0);
  if (!m_spContext) {
    m_spContext = new VisRenderContext_cl(false);
    m_spContext->SetName("RenderTargetObject");
    m_spContext->SetRenderFlags(CONTEXT_RENDER_FLAGS);
    m_spRenderLoop = new VRenderTargetObjectRenderLoop(ref, m_spContext);
    m_spContext->SetRenderLoop(m_spRenderLoop);
    if (ref) {
      float fx, fy, n, f;
      ref->GetFinalFOV(fx, fy);
      ref->GetClipPlanes(n, f);
      m_spContext->SetCamera(ref->GetCamera());
      m_spContext->SetDepthStencilTarget(ref->GetDepthStencilTarget());
      m_spContext->SetFOV(fx, fy);
      m_spContext->SetClipPlanes(n, f);
    }
  }
  VVideo& video = Vision::Video;
  const int width = video.IsInitialized() ? video.GetCurrentConfig()->m_iXRes : 0;
  const int height = video.IsInitialized() ? video.GetCurrentConfig()->m_iYRes : 0;
  VisRenderableTextureConfig_t cfg;
  cfg.m_iWidth = width;
  cfg.m_iHeight = height;
  cfg.m_iFormat = TEXTURE_FORMAT;
  // Multisampled like the forward renderer (modes 1..4 give 2..16 samples).
  if (auto* frs = vdynamic_cast<VForwardRenderingSystem>(m_spNode.GetPtr())) {
    const int mode = (int)frs->GetMultisampling();
    if (mode >= 1 && mode <= 4) cfg.m_iMultiSampling = 1 << mode;
  }
  m_spTexture = Vision::TextureManager.CreateRenderableTexture("RenderTargetObjectTexture", cfg);
  m_spContext->SetRenderTarget(0, m_spTexture);
  if (m_spTexture) m_spTexture->AddResourceFlag(RESOURCE_FLAG_RENDERABLE);
  m_spContext->SetViewport(0, 0, width, height);
  NoteContextFound();
  m_spContext->Activate();
  m_bInitialized = true;
  // A host that hears the line may end the manager (DestroyInstance): it goes once the line
  // is out (however the line ends), and nothing of it is touched afterwards.
  ++m_iCallsOut;
  const VOnExit endOfLine([this] { EndCallOut(); });
#ifdef QV_CALL_OUT_SWEEP
  const VCallOutSweep::InProgress<VRenderTargetObjectManager> inProgress(this, true);  // it lives until the line is out
#endif
  CDebugLog::GetInstance()->ShowLog(2, "'Init' function of class 'VRenderTargetObjectManager' has been called.");
  return true;
}

void VRenderTargetObjectManager::NoteContextFound() {
  VisRenderContext_cl* current = VisRenderContext_cl::GetCurrentContext();
  if (current != m_spContext) m_spContextFound = current;
}

void VRenderTargetObjectManager::DeInit() {
  // The drawing the capture interrupted goes on in the context it found (a capture a pass's
  // callback asks for, or a host's draws after the shot).
  const VisRenderContextPtr found = std::move(m_spContextFound);
  m_spContextFound = nullptr;
  if (found && m_spContext && VisRenderContext_cl::GetCurrentContext() == m_spContext) {
    found->Activate();
    VisRenderContext_cl::PerformPendingContextSwitch();
  }
  if (m_spContext) {
    m_spContext->SetDepthStencilTarget(nullptr);
    m_spContext->SetRenderTarget(0, nullptr);
    m_spContext->SetRenderLoop(nullptr);
    if (m_spNode) m_spNode->GetContextContainer()->RemoveContext(m_spContext);
  }
  m_spContext = nullptr;
  m_spRenderLoop = nullptr;
  m_spTexture = nullptr;
  m_bInitialized = false;
  m_spNode = nullptr;
}

bool VRenderTargetObjectManager::SavePNGMover(const char* szFile, CMover* pMover) { return Capture(szFile, TARGET_MOVER, pMover); }
bool VRenderTargetObjectManager::SavePNGEntity(const char* szFile, VisBaseEntity_cl* pEntity) {
  return Capture(szFile, TARGET_ENTITY, pEntity);
}
bool VRenderTargetObjectManager::SavePNGPrefab(const char* szFile, VPrefabInstanceInfo* pPrefab) {
  return Capture(szFile, TARGET_PREFAB, pPrefab);
}

bool VRenderTargetObjectManager::Capture(const char* szFile, Target_e eKind, void* pTarget) {
  // A capture asked for from inside a capture's drawing does nothing: the running one
  // owns the context and tears it down when it ends.
  if (!m_spRenderLoop || m_bCapturing) return false;
  m_bCapturing = true;
  ++m_iCallsOut;
#ifdef QV_CALL_OUT_SWEEP
  const VCallOutSweep::InProgress<VRenderTargetObjectManager> inProgress(this, true);  // it lives until the capture returns
#endif
  // Held for the capture: a callback during the drawing may de-initialise the manager.
  VRenderTargetObjectRenderLoopPtr loop = m_spRenderLoop;
  VisRenderContextPtr context = m_spContext;
  VisRenderableTexturePtr texture = m_spTexture;
  // However the capture ends (a callee that throws passes its exception on), the loop lets
  // go of its target, the manager is out of capturing (as it found it: one asked for while it
  // captures is refused above) and de-initialised (the next capture sets it up again), and one
  // ended meanwhile goes: nothing of it is used after this.
  const VOnExit endOfCapture([this, &loop] {
    loop->ClearTargets();
    m_bCapturing = false;
    DeInit();
    EndCallOut();
  });
  switch (eKind) {
    case TARGET_MOVER: loop->SetMover(static_cast<CMover*>(pTarget)); break;
    case TARGET_ENTITY: loop->SetEntity(static_cast<VisBaseEntity_cl*>(pTarget)); break;
    case TARGET_PREFAB: loop->SetPrefab(static_cast<VPrefabInstanceInfo*>(pTarget)); break;
  }
  if (!context->GetRenderLoop()) context->SetRenderLoop(loop);
  NoteContextFound();
  if (eKind != TARGET_MOVER) context->Activate();  // a character relies on the activation made by Init
  VisRenderContext_cl::PerformPendingContextSwitch();
  {
    // The renderer is in rendering while the capture draws, and back as it was however the
    // drawing ends.
    VisRenderer_cl& renderer = Vision::Renderer;
    const VPutBack inRendering(renderer.IsInRendering(), true, [&renderer](bool on) { renderer.SetInRendering(on); });
    loop->OnDoRenderLoop(nullptr);
  }
  const bool ok = texture && WriteFile(szFile, texture);
  if (!ok && !texture) CDebugLog::GetInstance()->ShowLog(0, "Screenshot %s: nothing was rendered (no video size)", szFile ? szFile : "");
  Vision::Message.Add(1, ok ? SAVED_MESSAGE : FAILED_MESSAGE, VColorRef(255, 255, 255, 255));
  return ok;
}

bool VRenderTargetObjectManager::WriteFile(const char* szFile, VisRenderableTexture_cl* pTexture) {
  VString disk;
  if (!szFile || !*szFile || !VFileAccessManager::GetInstance().ResolveCreatePath(szFile, disk)) {
    CDebugLog::GetInstance()->ShowLog(0, "Screenshot %s: the path is refused", szFile ? szFile : "");
    return false;
  }
  // The engine writes the picture under a fresh temporary name next to the file and
  // puts it in place whole: no partial file, and no name planted there is followed.
  const HRESULT hr = D3DXSaveSurfaceToFileA(disk.AsChar(), D3DXIFF_PNG, pTexture->GetRenderTargetSurface(), nullptr, nullptr);
  if (FAILED(hr)) {
    CDebugLog::GetInstance()->ShowLog(0, "Screenshot %s: the file could not be written", szFile);
    return false;
  }
  return true;
}
