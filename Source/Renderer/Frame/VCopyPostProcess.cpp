/*
 * Draws the node's texture 0 into a pool texture with one shader pass. The base's
 * InitializePostProcessor calls _CreateContext and then _CreateTechniques; from then on the target
 * context's render loop calls Execute, which draws nothing while the effect is uninitialised.
 * Serialize restores the size and the node, then initialises.
 */
#include "Renderer/Frame/VCopyPostProcess.h"

#include "Base/VArchive.h"
#include "EnginePlugin/ScratchTexturePool_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"

START_VAR_TABLE_BUILDER(VCopyPostProcess, VPostProcessingBaseComponent)
  DEFINE_VAR_INT(VCopyPostProcess, m_iWidth, "TextureWidth", "300", 0, 0)
  DEFINE_VAR_INT(VCopyPostProcess, m_iHeight, "TextureHeight", "600", 0, 0)
END_VAR_TABLE

VCopyPostProcess::VCopyPostProcess() : VPostProcessFrameBase(nullptr, 10001010.0f) {}

// The teardown runs here because a virtual call from the base destructor would no longer reach
// this class's _DestroyContext.
VCopyPostProcess::~VCopyPostProcess() {
  DeInitializePostProcessor();
  m_spTechnique = nullptr;
  m_spScratch = nullptr;
}

bool VCopyPostProcess::_CreateContext() {
  IVRendererNode* node = GetOwner();
  VisRenderContext_cl* ref = GetReferenceContextFor(1);
  if (!ref) return false;
  RemoveRenderContext(m_spTargetContext);  // a context made before is never added a second time
  // node cannot be null here: GetReferenceContextFor returns null without one.
  node->OnReferenceContextUsed(ref, 1, 0);
  ref->GetSize(m_iWidth, m_iHeight);
  m_spScratch = ScratchTexturePool_cl::GlobalManager().GetScratchTexture(m_iWidth, m_iHeight, 2, 0, 0, false, 0, 0, nullptr);
  SetUpTargetContext(CreatePassContext(ref, m_spScratch, 0.0f), "CopyPostProcessContext");
  m_spSourceTextures[0] = node->GetRendererNodeTexture(0);
  ShowCreateContextLog("VCopyPostProcess");
  return true;
}

bool VCopyPostProcess::_CreateTechniques(VShaderEffectLib* lib) {
  m_spTechnique = CreateTechnique("CopyScreenEffect", lib);
  return m_spTechnique != nullptr;
}

void VCopyPostProcess::_DestroyContext() {
  m_spTechnique = nullptr;
  m_spScratch = nullptr;
  RemoveRenderContext(m_spTargetContext);
}

void VCopyPostProcess::DeInitializePostProcessor() {
  if (!m_bIsInitialized) return;
  // Cleared first, so that an Execute reached during the teardown returns at once.
  m_bIsInitialized = false;
  _DestroyContext();
}

void VCopyPostProcess::Execute() {
  IVRendererNode* node = GetOwner();
  VCompiledShaderPass* pass = m_bIsInitialized && node && m_spTechnique ? m_spTechnique->GetShader(0) : nullptr;
  if (!pass) return;
  ActivateContext(m_spTargetContext);
  VTextureObject* scene = node->GetRendererNodeTexture(0);
  pass->SetSamplerTexture(0, scene);
  pass->SetModified();
  DrawScreenQuad(*pass, scene);
}

void VCopyPostProcess::Serialize(VArchive& ar) {
  if (ar.IsSaving()) {
    ar << (int32_t)m_iWidth << (int32_t)m_iHeight;
    WriteRendererNode(ar);
    return;
  }
  int32_t width = 0, height = 0;
  IVRendererNode* node = nullptr;
  // Read into locals, in the order written, so that a refused archive leaves the members
  // untouched.
  ar >> width >> height >> node;
  if (!ArchiveCanBeTaken(ar, "VCopyPostProcess", {}, node)) return;
  // On a fresh effect _CreateContext replaces both with the reference context's size, if there is
  // one.
  m_iWidth = width;
  m_iHeight = height;
  TakeRendererNode(node, false);
  InitializePostProcessor();
}
