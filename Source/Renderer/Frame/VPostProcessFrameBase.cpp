/*
 * Runs the life that the post-processors share. InitializePostProcessor calls the derived
 * _CreateContext, _CreateTechniques and _OnInitialized in that order and undoes the attempt if one
 * fails. A context from CreatePassContext becomes the target context in SetUpTargetContext, whose
 * render loop points back at the effect, so RemoveRenderContext must cut that link before the
 * effect dies. For loading, ArchiveCanBeTaken has to accept what was read before TakeRendererNode
 * and the members receive it.
 */
#include "Renderer/Frame/VPostProcessFrameBase.h"
#include "Renderer/Frame/VEffectFrameTime.h"

#include <cmath>
#include <cstring>

#include "Base/VArchive.h"
#include "Base/VNoThrow.h"
#include "Base/VOnExit.h"
#include "EnginePlugin/PostProcessRenderLoop_cl.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Plugin/CDebugLog.h"
#include "Renderer/EntityEffects/VEntityEffectPass.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNAMIC(VPostProcessFrameBase, VPostProcessingBaseComponent, nullptr)

VPostProcessFrameBase::VPostProcessFrameBase(IVRendererNode* node, float priority) : VPostProcessingBaseComponent(node) {
  m_fPriority = priority;
  m_bIsInitialized = false;
}

VPostProcessFrameBase::~VPostProcessFrameBase() {
  // The derived effect has de-initialised; whatever state it was in, its render loop must
  // not outlive it in the node's container.
  RemoveRenderContext(m_spTargetContext);
}

void VPostProcessFrameBase::InitializePostProcessor() {
  if (m_bIsInitialized) return;
  // Nothing of a failed attempt stays, nor of one a callee ended by throwing (a pass
  // class's set-up, a report callback): no context whose loop would call this effect.
  bool done = false;
  // done is captured by reference and read when the function is left, so an early return and an
  // exception both undo the attempt. It must be declared before the guard to outlive it.
  const VOnExit undo([this, &done] {
    if (done) return;
    // The flag may already be set when _OnInitialized throws.
    m_bIsInitialized = false;
    // This runs in the guard's destructor, perhaps while an exception unwinds, where a second one
    // escaping would end the program.
    VNoThrow::Run("the set-up of a post-processor that failed", [this] {
      _DestroyContext();
      SetActive(false);
    });
  });
  // Held across the techniques' making: a pass class's set-up and the warnings (report
  // callbacks) are calls out, where a host may let go of the shader libraries.
  VShaderEffectLibPtr lib;
  bool made = _CreateContext();
  if (made) {
    lib = Vision::Shaders.LoadShaderLibrary(_GetShaderLibraryName(), 1);
    if (!lib) _OnShaderLibraryMissing();
  }
  // The short circuit keeps _CreateTechniques from being called without a context or with a null
  // library.
  made = made && lib && _CreateTechniques(lib);
  if (!made) return;
  // Set before the hook, which may rely on an initialised effect; done follows the hook, so that
  // its failure is undone too.
  m_bIsInitialized = true;
  _OnInitialized();
  done = true;
}

VisRenderContext_cl* VPostProcessFrameBase::GetReferenceContextFor(int iDivisor) const {
  IVRendererNode* node = GetOwner();
  VisRenderContext_cl* ref = node ? node->GetReferenceContext() : nullptr;
  if (!ref || iDivisor < 1) return nullptr;
  int w = 0, h = 0;
  ref->GetSize(w, h);
  // Integer division: 800x3 with divisor 4 gives 200 and 0, so null; 800x4 gives 200 and 1 and
  // passes. Divisors below 1 were turned away above, before they could divide by zero.
  return w / iDivisor >= 1 && h / iDivisor >= 1 ? ref : nullptr;
}

float VPostProcessFrameBase::GetFrameTime() {
  return VEffectFrameTime(Vision::GetTimer()->GetTimeDifference());
}

VCompiledTechnique* VPostProcessFrameBase::CreateTechnique(const char* name, VShaderEffectLib* lib) {
  VTechniqueConfig cfg;
  return Vision::Shaders.CreateTechnique(name, nullptr, &cfg, 0, lib);
}

// ref must not be null. Its field of view and clip planes are copied as numbers, so a later change
// to them in ref does not reach this context. The new context has no owner yet; the caller hands
// it to SetUpTargetContext or another holder.
VisRenderContext_cl* VPostProcessFrameBase::CreatePassContext(VisRenderContext_cl* ref, VTextureObject* target, float offset) {
  VisRenderContext_cl* c = new VisRenderContext_cl(false);
  c->SetRenderFlags(0);
  c->SetCamera(ref->GetCamera());
  c->SetVisibilityCollector(ref->GetVisibilityCollector(), false);
  c->SetRenderTarget(0, target);
  c->SetUserData(this);
  c->SetPriority(m_fPriority + offset);
  float fx, fy, n, f;
  ref->GetFinalFOV(fx, fy);
  ref->GetClipPlanes(n, f);
  c->SetFOV(fx, fy);
  c->SetClipPlanes(n, f);
  return c;
}

bool VPostProcessFrameBase::CreateFinalTargetContext(const char* szName, float fOffset, const char* szClassName, int* pWidth, int* pHeight) {
  IVRendererNode* node = GetOwner();
  VisRenderContext_cl* ref = GetReferenceContextFor(1);
  if (!ref) return false;
  RemoveRenderContext(m_spTargetContext);
  node->OnReferenceContextUsed(ref, 1, 0);
  ref->GetSize(*pWidth, *pHeight);
  SetUpTargetContext(CreatePassContext(ref, node->GetFinalColorTarget(), fOffset), szName);
  ShowCreateContextLog(szClassName);
  return true;
}

void VPostProcessFrameBase::SetUpTargetContext(VisRenderContext_cl* context, const char* name) {
  // Stored before the other steps, so that _DestroyContext can find and detach the context if one
  // of them throws.
  m_spTargetContext = context;
  context->SetName(name);
  if (IVRendererNode* node = GetOwner()) node->GetContextContainer()->AddContext(context);
  context->SetRenderLoop(new PostProcessRenderLoop_cl(this));
  // Drops the collector that CreatePassContext took over from the reference context.
  context->SetVisibilityCollector(nullptr, true);
}

// Takes the caller's pointer by reference and nulls it, so a second call does nothing; the
// destructor relies on this after a derived teardown.
void VPostProcessFrameBase::RemoveRenderContext(VisRenderContextPtr& context) {
  if (!context) return;
  context->SetRenderTarget(0, nullptr);
  context->SetDepthStencilTarget(nullptr);
  // A context that someone else still holds must not call back into this post-processor.
  context->SetRenderLoop(nullptr);
  if (IVRendererNode* node = GetOwner()) node->GetContextContainer()->RemoveContext(context);
  context = nullptr;
}

void VPostProcessFrameBase::ShowCreateContextLog(const char* className) {
  CDebugLog::GetInstance()->ShowLog(2, "'_CreateContext' function of class '%s' has been called.", className);
}

// Before the context exists only the active switch changes, so an effect that keeps its own shown
// flag must apply it again once initialised.
void VPostProcessFrameBase::SwitchShown(bool bShow) {
  SetActive(bShow);
  if (m_spTargetContext && m_spTargetContext->GetRenderingEnabled() != bShow) m_spTargetContext->SetRenderingEnabled(bShow);
}

int VPostProcessFrameBase::ParseShowText(const char* szValue) {
  // The comparison is exact: "show" in lower case gives -1, as null does.
  if (!szValue) return -1;
  if (strcmp(szValue, "Show") == 0) return 1;
  if (strcmp(szValue, "Hide") == 0) return 0;
  return -1;
}

bool VPostProcessFrameBase::CanAttachToForwardRenderer(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) {
  if (!VPostProcessingBaseComponent::CanAttachToObject(pObject, sErrorMsgOut)) return false;
  if (pObject->IsOfType(V_RUNTIME_CLASS(VForwardRenderingSystem))) return true;
  sErrorMsgOut = "Component can only be added to forward renderers.";
  return false;
}

void VPostProcessFrameBase::ActivateContext(VisRenderContext_cl* context) { VEntityEffectPass::Activate(context); }

void VPostProcessFrameBase::DrawScreenQuad(VCompiledShaderPass& pass, VTextureObject* drawTexture) {
  VEntityEffectPass::DrawScreenQuad(GetOwner(), pass, drawTexture);
}

void VPostProcessFrameBase::TakeRendererNode(IVRendererNode* node, bool bAttach) {
  if (!node) return;
  m_pRendererNode = node;
  // The test keeps an effect that the node already carries from being added twice.
  if (bAttach && !node->HasComponent(this)) node->AddComponent(this);
}

void VPostProcessFrameBase::WriteRendererNode(VArchive& ar) const { ar << static_cast<const VTypedObject*>(GetOwner()); }

bool VPostProcessFrameBase::ArchiveCanBeTaken(VArchive& ar, const char* szClassName, std::initializer_list<float> values,
                                              IVRendererNode* pReadNode) {
  VString reason;
  if (ar.IsInErrorState()) reason = ar.GetLastError();
  // The first reason found is kept: an archive error comes before the values, and of two bad
  // values the first sets the text.
  for (float v : values)
    if (reason.IsEmpty() && !std::isfinite(v)) reason = "a value is not a number";
  if (reason.IsEmpty()) return true;
  CDebugLog::GetInstance()->ShowLog(1, "%s: the archive is damaged (%s); the post-processor stays as it was.", szClassName, reason.AsChar());
  // Nothing read after this may meet objects of the archive that go now.
  if (!ar.IsInErrorState()) ar.SetErrorState(reason.AsChar());
  // Liveness is tested first, since the counts may only be read from a node that still exists. A
  // node with a reference or a component is in use and is left alone.
  if (pReadNode && IVRendererNode::IsLiveNode(pReadNode) && pReadNode->GetRefCount() == 0 && pReadNode->GetComponentCount() == 0) {
    // The smart pointer lifts the count from 0 to 1, and leaving the block drops it to 0 again,
    // which frees the node.
    IVRendererNodePtr orphan = pReadNode;  // released here: no one took it
  }
  return false;
}
