/*
 * Sets up the full-screen debug view and lets its visibility and texture type be changed by name.
 * The shared full-screen base does the rest.
 */
#include "Renderer/VPostProcessDebug.h"

#include <cstring>

#include "Plugin/VQuenvarelSceneManager.h"

V_IMPLEMENT_DYNCREATE(VPostProcessDebug, VFullScreenPostProcessBase, nullptr)

VPostProcessDebug::VPostProcessDebug(IVRendererNode* node)
    : VFullScreenPostProcessBase(node, 10002080.0f, "FlickerContext", "VPostProcessDebug", "DebugEffect") {
  if (node) InitializePostProcessor();
}

// While this destructor runs, virtual calls still reach _ForgetInSceneManager below; from the base
// destructor they no longer would.
VPostProcessDebug::~VPostProcessDebug() { DeInitializePostProcessor(); }

void VPostProcessDebug::_ForgetInSceneManager() {
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  // Clears the entry only if it is this object, so another registered view stays.
  if (sm->GetPostProcessDebug() == this) sm->SetPostProcessDebug(nullptr);
}

void VPostProcessDebug::OnVariableValueChanged(const char* szName, const char* szValue) {
  if (!szName || !szValue || HandleShowVariable(szName, szValue) || strcmp(szName, "m_eType") != 0) return;
  if (strcmp(szValue, "ShadowMap") == 0) m_eType = DEBUG_SHADOWMAP;
  else if (strcmp(szValue, "DepthMap") == 0) m_eType = DEBUG_DEPTHMAP;
}
