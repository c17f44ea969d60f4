/*
 * Sets up the full-screen filter, keeps its registration with the scene manager and turns mode
 * names into enum values.
 */
#include "Renderer/VPostProcessScreenFilter.h"

#include <cstring>

#include "Plugin/VQuenvarelSceneManager.h"

V_IMPLEMENT_DYNCREATE(VPostProcessScreenFilter, VFullScreenPostProcessBase, nullptr)

VPostProcessScreenFilter::VPostProcessScreenFilter(IVRendererNode* node)
    : VFullScreenPostProcessBase(node, 10002080.0f, "ScreenFilterContext", "VPostProcessScreenFilter", "ScreenFilterEffect") {
  if (node) InitializePostProcessor();
}

VPostProcessScreenFilter::~VPostProcessScreenFilter() { DeInitializePostProcessor(); }

void VPostProcessScreenFilter::InitializePostProcessor() {
  // Leaving early keeps a repeated call from taking the registration back from another filter.
  if (m_bIsInitialized) return;
  // Registration comes before the base initialisation and does not depend on its result.
  if (VQuenvarelSceneManager::Exists()) VQuenvarelSceneManager::GetInstance()->SetPostProcessScreenFilter(this);
  VFullScreenPostProcessBase::InitializePostProcessor();
}

void VPostProcessScreenFilter::_ForgetInSceneManager() {
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  // Another filter may have registered since, and its entry must stay.
  if (sm->GetPostProcessScreenFilter() == this) sm->SetPostProcessScreenFilter(nullptr);
}

void VPostProcessScreenFilter::OnVariableValueChanged(const char* szName, const char* szValue) {
  if (!szName || !szValue || HandleShowVariable(szName, szValue) || strcmp(szName, "m_eType") != 0) return;
  // The order must match ePostProcessScreenFilterType, because the index becomes the mode: "Sepia"
  // is at index 3, which is SCREENFILTER_SEPIA. A new mode also needs the loop bound raised.
  // Unknown text leaves the mode unchanged.
  const char* const kNames[] = {"None", "Vintage", "Anaglyph", "Sepia", "Limiter", "Noise", "PostSharpen", "ScanLines"};
  for (int i = 0; i < 8; ++i)
    if (strcmp(szValue, kNames[i]) == 0) m_eType = (ePostProcessScreenFilterType)i;
}
