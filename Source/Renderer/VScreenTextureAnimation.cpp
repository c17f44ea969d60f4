/*
 * Keeps an ordered list of blend textures and a clock that runs through it. BuildBlendTextures
 * turns the configured names into the list, both when the contexts are created and after a
 * variable has changed, and Execute advances the clock by frame time multiplied by speed. The
 * list's current size sets the length of a cycle, so a rebuild can change when the clock wraps.
 * ShowEffect restarts the clock and sets the visibility state.
 */
#include "Renderer/VScreenTextureAnimation.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "EnginePlugin/ScratchTexturePool_cl.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(VScreenTextureAnimation, VPostProcessFrameBase, nullptr)

namespace {
const char* const kEmptyName = "<<empty>>";
}  // namespace

VScreenTextureAnimation::VScreenTextureAnimation(IVRendererNode* node) : VPostProcessFrameBase(node, 10003000.0f) {
  if (node) InitializePostProcessor();
}

VScreenTextureAnimation::~VScreenTextureAnimation() { DeInitializePostProcessor(); }

void VScreenTextureAnimation::BuildBlendTextures() {
  m_BlendTextures.clear();
  for (VString& name : m_strBlendTextureName) {
    // The loop variable is a reference, so the placeholder is replaced in the member itself and
    // not just for this run.
    if (name == kEmptyName) name = "";
    if (name.IsEmpty()) continue;
    // Failed loads leave no gap, so list positions can differ from name positions: if only names 0
    // and 2 load, name 2 becomes texture 1.
    if (VTextureObject* t = Vision::TextureManager.Load2DTexture(name.AsChar(), 0)) m_BlendTextures.push_back(t);
  }
}

bool VScreenTextureAnimation::_CreateContext() {
  IVRendererNode* node = GetOwner();
  VisRenderContext_cl* ref = node ? node->GetReferenceContext() : nullptr;
  if (!ref) return false;
  RemoveRenderContext(m_spTargetContext);  // left by an earlier attempt that failed later on
  RemoveRenderContext(m_spCopyContext);
  node->OnReferenceContextUsed(ref, 1, 0);
  ref->GetSize(m_iWidth, m_iHeight);
  m_spScratch = ScratchTexturePool_cl::GlobalManager().GetScratchTexture(m_iWidth, m_iHeight, 2, 0);
  VisRenderContext_cl* main = CreatePassContext(ref, m_spScratch, 0.002f);
  BuildBlendTextures();
  if (m_BlendTextures.empty() && !Vision::Editor.IsInEditor()) {
    for (int i = 1; i <= 4; ++i) {
      char name[64];
      snprintf(name, sizeof(name), "Textures\\FogTexture%dRed.dds", i);
      if (VTextureObject* t = Vision::TextureManager.Load2DTexture(name, 0)) m_BlendTextures.push_back(t);
    }
  }
  SetUpTargetContext(main, "FlickerContext");
  m_spSourceTextures[0] = node->GetRendererNodeTexture(0);
  // The copy context is activated by Execute itself: not in the container, no render loop.
  m_spCopyContext = CreatePassContext(ref, node->GetFinalColorTarget(), 0.003f);
  m_spCopyContext->SetVisibilityCollector(nullptr, true);
  ShowCreateContextLog("VScreenTextureAnimation");
  return true;
}

bool VScreenTextureAnimation::_CreateTechniques(VShaderEffectLib* lib) {
  m_spTechnique = CreateTechnique("ScreenTextureAnimationEffect", lib);
  m_spCopyTechnique = m_spTechnique ? CreateTechnique("CopyScreenEffect", lib) : nullptr;
  // The copy technique is tried only if the first one exists, so this single test covers both.
  if (!m_spCopyTechnique) return false;
  m_bShow = false;
  m_fBlendTime = 0.0f;
  return true;
}

void VScreenTextureAnimation::DeInitializePostProcessor() {
  if (!m_bIsInitialized) return;
  m_spTechnique = nullptr;
  m_spCopyTechnique = nullptr;
  m_spScratch = nullptr;
  m_bIsInitialized = false;
  RemoveRenderContext(m_spTargetContext);
  RemoveRenderContext(m_spCopyContext);
  if (!VQuenvarelSceneManager::Exists()) return;
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  if (sm->GetScreenTextureAnimation() == this) sm->SetScreenTextureAnimation(nullptr);
}

void VScreenTextureAnimation::ShowEffect(bool bShow) {
  m_bShow = bShow;
  // Reset on every call, so showing an effect that is already visible starts its sequence again.
  m_fBlendTime = 0.0f;
  SetActive(bShow);
  m_iDraw = bShow ? 1 : 0;
}

void VScreenTextureAnimation::OnVariableValueChanged(const char* szName, const char* szValue) {
  if (!szName || !szValue) return;
  if (strcmp(szName, "m_bShow") == 0) {
    const int show = ParseShowText(szValue);
    // A negative result leaves the visibility untouched; 1 shows the effect and other values hide
    // it.
    if (show >= 0) ShowEffect(show == 1);
  } else if (strcmp(szName, "m_fBlendSpeed") == 0) {
    const float speed = strtof(szValue, nullptr);
    // strtof accepts "nan" and "inf". A NaN would stay in the blend time for good, because the
    // wrap comparison is false for it. Text without a number gives 0, which stops the clock.
    if (std::isfinite(speed)) m_fBlendSpeed = speed;
  } else {
    for (int i = 0; i < MAX_BLEND_TEXTURES; ++i) {
      char name[40];
      snprintf(name, sizeof(name), "m_strBlendTextureName[%d]", i);
      if (strcmp(szName, name) == 0) m_strBlendTextureName[i] = szValue;
    }
  }
  BuildBlendTextures();
}

void VScreenTextureAnimation::AdvanceBlendTime(float fFrameTime) {
  m_fBlendTime += fFrameTime * m_fBlendSpeed;
  // With four textures at 1.0 each, a time of 4.02 goes back to 0 and the excess is dropped. With
  // an empty list the limit is 0, so a positive time is reset at once.
  if (m_fBlendTime > (float)m_BlendTextures.size() * m_fTimePerTexture) m_fBlendTime = 0.0f;
}

void VScreenTextureAnimation::Execute() { AdvanceBlendTime(Vision::GetTimer()->GetTimeDifference()); }
