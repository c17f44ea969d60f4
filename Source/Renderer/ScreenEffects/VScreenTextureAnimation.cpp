/*
 * Keeps a clock that runs through a list of textures and, while switched on, draws the scene
 * combined with them in two passes. Execute advances the clock through AdvanceBlendTime, draws
 * into the scratch texture and then copies that into the node's final target. The list comes from
 * the five names by way of BuildBlendTextures, when the contexts are created and after a variable
 * change. ShowEffect sets the switch m_iDraw that Execute checks; m_bShow only records the visible
 * state.
 */
#include "Renderer/ScreenEffects/VScreenTextureAnimation.h"
#include "Renderer/Frame/VEffectFrameTime.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Base/VArchive.h"
#include "EnginePlugin/ScratchTexturePool_cl.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/Frame/VShaderConstantHelper.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"
#include "Windows/VWindows.h"

START_VAR_TABLE_BUILDER(VScreenTextureAnimation, VPostProcessingBaseComponent)
  DEFINE_VAR_ENUM(VScreenTextureAnimation, m_bShow, "Show", "Hide", "Hide,Show", 0, 0)
  DEFINE_VAR_FLOAT(VScreenTextureAnimation, m_fBlendSpeed, "BlendSpeed", "1.0f", 0, 0)
  for (int i = 0; i < VScreenTextureAnimation::MAX_BLEND_TEXTURES; ++i) {
    // OnVariableValueChanged builds the same names with the same format to find the slot, so the
    // two must stay equal. The description counts from 1, the name from 0.
    char name[40], description[64];
    snprintf(name, sizeof(name), "m_strBlendTextureName[%d]", i);
    snprintf(description, sizeof(description), "Filename of the ScreenBlend Texture %d", i + 1);
    pList->Add(VisVariable_cl::NewVariable(name, description, VULPTYPE_FILENAME, -1, VVARSTORE_NONE, 0, "<<empty>>", 2));
  }
END_VAR_TABLE

namespace {
// Has to equal the default text of the name variables above.
const char* const kEmptyName = "<<empty>>";
}  // namespace

VScreenTextureAnimation::VScreenTextureAnimation(IVRendererNode* node) : VPostProcessFrameBase(node, 10003000.0f) {
  if (node) InitializePostProcessor();
}

VScreenTextureAnimation::~VScreenTextureAnimation() { DeInitializePostProcessor(); }

void VScreenTextureAnimation::BuildBlendTextures() {
  m_BlendTextures.clear();
  for (VString& name : m_strBlendTextureName) {
    // The loop runs by reference, so the placeholder is replaced in the stored name itself, and
    // Serialize then saves an empty name.
    if (name == kEmptyName) name = "";
    if (name.IsEmpty()) continue;
    // A texture that does not load leaves no gap: with only slots 0 and 2 usable, the list holds
    // them as entries 0 and 1. List positions are therefore not slot numbers.
    if (VTextureObject* t = Vision::TextureManager.Load2DTexture(name.AsChar(), 0)) m_BlendTextures.push_back(t);
  }
}

bool VScreenTextureAnimation::_CreateContext() {
  IVRendererNode* node = GetOwner();
  VisRenderContext_cl* ref = GetReferenceContextFor(1);
  if (!ref) return false;
  RemoveRenderContext(m_spTargetContext);  // a context made before is never added a second time
  RemoveRenderContext(m_spCopyContext);
  node->OnReferenceContextUsed(ref, 1, 0);
  ref->GetSize(m_iWidth, m_iHeight);
  m_spScratch = ScratchTexturePool_cl::GlobalManager().GetScratchTexture(m_iWidth, m_iHeight, 2, 0);
  VisRenderContext_cl* main = CreatePassContext(ref, m_spScratch, 0.002f);
  BuildBlendTextures();
  // The fog textures stand in only when no name gave a texture, and not in the editor, where the
  // list stays empty. Those that fail to load are left out here too.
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
  // The copy technique is asked for only once the first exists, so the one check below covers
  // both.
  m_spCopyTechnique = m_spTechnique ? CreateTechnique("CopyScreenEffect", lib) : nullptr;
  if (!m_spCopyTechnique) return false;
  m_bShow = false;
  m_fBlendTime = 0.0f;
  return true;
}

// m_BlendTextures is kept because it depends on the names and not on the contexts;
// BuildBlendTextures clears it before filling it again.
void VScreenTextureAnimation::_DestroyContext() {
  m_spTechnique = nullptr;
  m_spCopyTechnique = nullptr;
  m_spScratch = nullptr;
  RemoveRenderContext(m_spTargetContext);
  RemoveRenderContext(m_spCopyContext);
}

void VScreenTextureAnimation::DeInitializePostProcessor() {
  if (!m_bIsInitialized) return;
  m_bIsInitialized = false;
  _DestroyContext();
  if (!VQuenvarelSceneManager::Exists()) return;
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  // Only its own entry is cleared; another animation that has registered since stays.
  if (sm->GetScreenTextureAnimation() == this) sm->SetScreenTextureAnimation(nullptr);
}

void VScreenTextureAnimation::ShowEffect(bool bShow) {
  m_bShow = bShow;
  // Reset on showing and on hiding, so the sequence starts from its beginning each time.
  m_fBlendTime = 0.0f;
  SetActive(bShow);
  m_iDraw = bShow ? 1 : 0;
}

void VScreenTextureAnimation::OnVariableValueChanged(VisVariable_cl* pVar, const char* szValue) {
  if (pVar) OnVariableValueChanged(pVar->GetName(), szValue);
}

void VScreenTextureAnimation::OnVariableValueChanged(const char* szName, const char* szValue) {
  if (!szName || !szValue) return;
  if (strcmp(szName, "m_bShow") == 0) {
    const int show = ParseShowText(szValue);
    // A negative result stands for a text that is neither choice and changes nothing.
    if (show >= 0) ShowEffect(show == 1);
  } else if (strcmp(szName, "m_fBlendSpeed") == 0) {
    // strtof stops at the first character that does not belong to the number, so the default text
    // "1.0f" gives 1. It also reads "inf" and "nan", which the check below refuses.
    const float speed = strtof(szValue, nullptr);
    if (std::isfinite(speed)) m_fBlendSpeed = speed;
  } else {
    for (int i = 0; i < MAX_BLEND_TEXTURES; ++i) {
      char name[40];
      snprintf(name, sizeof(name), "m_strBlendTextureName[%d]", i);
      if (strcmp(szName, name) == 0) m_strBlendTextureName[i] = szValue;
    }
  }
  // Runs after a change of any variable, also of the speed or the shown flag. The blend time is
  // kept; if the list became shorter, the next AdvanceBlendTime wraps it.
  BuildBlendTextures();
}

void VScreenTextureAnimation::AdvanceBlendTime(float fFrameTime) {
  fFrameTime = VEffectFrameTime(fFrameTime);
  // With four textures, 1.0 per texture, speed 2 and a frame time of 0.5, the time grows by 1 per
  // frame. It may reach exactly 4; the next step gives 5 and starts again at 0. With an empty list
  // any time above 0 goes straight back to 0.
  m_fBlendTime += fFrameTime * m_fBlendSpeed;
  // Past the sequence it starts again; so does a time that outgrew the numbers.
  if (m_fBlendTime > (float)m_BlendTextures.size() * m_fTimePerTexture || !std::isfinite(m_fBlendTime)) m_fBlendTime = 0.0f;
}

void VScreenTextureAnimation::Execute() {
  IVRendererNode* node = GetOwner();
  if (!m_bIsInitialized || !node) return;
  // Comes before the switch is checked, so the time also runs in frames that draw nothing.
  AdvanceBlendTime(GetFrameTime());
  if (!m_iDraw) return;
  // The debugger output reaches the host, which may take this effect (and the renderer)
  // down meanwhile: what the first pass draws with is held for the call, and the copy
  // pass runs only while the effect is still initialised and active after it.
  IVRendererNodePtr keepNode = node;
  VCompiledTechniquePtr technique = m_spTechnique;
  VCompiledShaderPass* pass = technique->GetShader(0);
  // Both passes are checked before anything is bound or drawn, so the scratch texture is not
  // filled when it could not be copied afterwards.
  if (!pass || !m_spCopyTechnique->GetShader(0) || !pass->GetConstantBuffer(1)) return;

  // The scene and the blend textures into the scratch texture.
  ActivateContext(m_spTargetContext);
  VTextureObjectPtr scene = node->GetRendererNodeTexture(0);
  pass->SetSamplerTexture(0, scene);
  const int n = (int)m_BlendTextures.size();
  // Textures beyond the pass's samplers are not bound.
  for (int i = 0; i < n && i + 1 < pass->GetSamplerCount(); ++i) pass->SetSamplerTexture(i + 1, m_BlendTextures[(size_t)i]);
  VShaderConstantBuffer* buffer = pass->GetConstantBuffer(1);
  VShaderConstantHelper::SetNamedConstant(buffer, "fTextureBlendTime", &m_fBlendTime, 1);
  // The constants are handed over as floats, so the count is converted first.
  const float count = (float)n;
  VShaderConstantHelper::SetNamedConstant(buffer, "nBlendTextureCount", &count, 1);
  pass->SetModified();
  IVRender2DInterface* r2d = Vision::RenderLoopHelper.BeginOverlayRendering();
  OutputDebugStringA("Screen Texture Animation Draw2DBuffer Render Begin \n");
  // Six vertices: the two triangles of the screen quad.
  r2d->Draw2DBufferWithShader(6, node->GetScreenQuad(), scene, *pass);
  OutputDebugStringA("Screen Texture Animation Draw2DBuffer Render End \n");
  Vision::RenderLoopHelper.EndOverlayRendering();
  // Done before the check below, so that the pass keeps no hold on the textures even when the copy
  // is skipped.
  pass->ReleaseSamplerTextures();
  if (!m_bIsInitialized || !IsActive() || !m_iDraw) return;

  // The scratch texture into the node's final target.
  VCompiledShaderPass* copy = m_spCopyTechnique->GetShader(0);
  ActivateContext(m_spCopyContext);
  copy->SetSamplerTexture(0, m_spScratch);
  copy->SetModified();
  DrawScreenQuad(*copy, m_spScratch);
  OutputDebugStringA("Screen Texture Animation Draw2DBuffer Render End To End\n");
}

void VScreenTextureAnimation::Serialize(VArchive& ar) {
  if (ar.IsSaving()) {
    ar << m_fBlendSpeed << m_fTimePerTexture;
    for (const VString& name : m_strBlendTextureName) ar << name;
    return;
  }
  // Everything is read into locals first; a refused archive leaves speed, time and names as they
  // were.
  float speed = 0, perTexture = 0;
  VString names[MAX_BLEND_TEXTURES];
  ar >> speed >> perTexture;
  for (VString& name : names) ar >> name;
  if (!ArchiveCanBeTaken(ar, "VScreenTextureAnimation", {speed, perTexture})) return;
  m_fBlendSpeed = speed;
  m_fTimePerTexture = perTexture;
  for (int i = 0; i < MAX_BLEND_TEXTURES; ++i) m_strBlendTextureName[i] = names[i];
  // Must come after the names are stored, because _CreateContext loads the textures from them.
  InitializePostProcessor();
}
