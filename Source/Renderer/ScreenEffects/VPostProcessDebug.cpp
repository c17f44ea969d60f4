/*
 * Copies a chosen renderer texture to the screen through a single shader pass. Execute asks
 * GetShownTexture for the texture on each call, so a change of m_eType made by
 * OnVariableValueChanged takes effect at the next draw. The same number goes to the shader as
 * "eType", which keeps the shader's reading of the texture in step with the choice made here. The
 * object counts as drawable only while it is initialised, has an owner node and holds a technique.
 */
#include "Renderer/ScreenEffects/VPostProcessDebug.h"

#include <cstring>

#include "Base/VArchive.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/Frame/VShaderConstantHelper.h"
#include "Vision/Renderer/IVShadowMapComponent.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisLightSource_cl.h"

START_VAR_TABLE_BUILDER(VPostProcessDebug, VPostProcessingBaseComponent)
  DEFINE_VAR_ENUM(VPostProcessDebug, m_bShow, "Show", "Hide", "Hide,Show", 0, 0)
  DEFINE_VAR_ENUM(VPostProcessDebug, m_eType, "Debug Rendering PostProcess Type", "ShadowMap", "ShadowMap,DepthMap", 0, 0)
END_VAR_TABLE

VPostProcessDebug::VPostProcessDebug(IVRendererNode* node)
    : VFullScreenPostProcessBase(node, 10002080.0f, "FlickerContext", "VPostProcessDebug", "DebugEffect") {
  if (node) InitializePostProcessor();
}

VPostProcessDebug::~VPostProcessDebug() { DeInitializePostProcessor(); }

void VPostProcessDebug::_ForgetInSceneManager() {
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  // Clears the entry only when it still points here; another instance may have registered since,
  // and it must stay registered.
  if (sm->GetPostProcessDebug() == this) sm->SetPostProcessDebug(nullptr);
}

VTextureObject* VPostProcessDebug::GetShownTexture() const {
  IVRendererNode* node = GetOwner();
  if (!node) return nullptr;
  if (m_eType == DEBUG_DEPTHMAP) return node->GetRendererNodeTexture(3);
  if (m_eType != DEBUG_SHADOWMAP) return nullptr;
  VTextureObject* shown = nullptr;
  for (VisLightSource_cl* light : VisLightSource_cl::GetAllLights()) {
    if (!light) continue;
    for (int i = 0; i < light->GetComponentCount(); ++i) {
      IVObjectComponent* c = light->GetComponent(i);
      if (!c || !c->IsOfType(V_RUNTIME_CLASS(IVShadowMapComponent))) continue;
      // A later light overwrites an earlier find, while a shadow component without a texture
      // leaves the earlier one in place. The break below ends the search of this light either way,
      // so only its first shadow map component counts.
      if (VTextureObject* t = static_cast<IVShadowMapComponent*>(c)->GetShadowTexture()) shown = t;
      break;
    }
  }
  return shown;
}

void VPostProcessDebug::Execute() {
  VCompiledShaderPass* pass = m_bIsInitialized && GetOwner() && m_spTechnique ? m_spTechnique->GetShader(0) : nullptr;
  if (!pass) return;
  ActivateContext(m_spTargetContext);
  VTextureObject* shown = GetShownTexture();
  VShaderConstantBuffer* buffer = pass->GetConstantBuffer(1);
  // Checked before the sampler is set, so leaving here keeps no texture bound to the pass.
  if (!shown || !buffer) return;
  pass->SetSamplerTexture(0, shown);
  const float type = (float)m_eType;
  VShaderConstantHelper::SetNamedConstant(buffer, "eType", &type, 1);
  pass->SetModified();
  DrawScreenQuad(*pass, shown);
}

void VPostProcessDebug::Serialize(VArchive& ar) {
  if (ar.IsLoading()) InitializePostProcessor();
}

void VPostProcessDebug::OnVariableValueChanged(VisVariable_cl* pVar, const char* szValue) {
  if (pVar) OnVariableValueChanged(pVar->GetName(), szValue);
}

void VPostProcessDebug::OnVariableValueChanged(const char* szName, const char* szValue) {
  if (!szName || !szValue || HandleShowVariable(szName, szValue) || strcmp(szName, "m_eType") != 0) return;
  if (strcmp(szValue, "ShadowMap") == 0) m_eType = DEBUG_SHADOWMAP;
  else if (strcmp(szValue, "DepthMap") == 0) m_eType = DEBUG_DEPTHMAP;
}
