#include "Vision/Renderer/VisLightSource_cl.h"

#include <algorithm>

#include "Base/VExitSafeStatic.h"

#include "Base/VOnExit.h"
#include "Vision/Renderer/IVShadowMapComponent.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNAMIC(VisLightSource_cl, VisObject3D_cl, nullptr)
V_IMPLEMENT_DYNCREATE(IVShadowMapComponent, IVObjectComponent, nullptr)

VTextureObject* IVShadowMapComponent::GetShadowTexture() {
  if (m_iShadowMapSize <= 0) return nullptr;
  if (!m_spShadowTexture || m_spShadowTexture->GetTextureWidth() != m_iShadowMapSize) {
    VisRenderableTextureConfig_t cfg;
    cfg.m_iWidth = cfg.m_iHeight = m_iShadowMapSize;
    cfg.m_iFormat = 17;
    m_spShadowTexture = new VisRenderableTexture_cl("ShadowMap", cfg);
  }
  return m_spShadowTexture;
}

namespace {
// Lights that static objects still hold at process exit leave the list as they go: it
// stays while it lists one.
VExitSafeStatic<std::vector<VisLightSource_cl*>> g_Lights([](const std::vector<VisLightSource_cl*>& l) { return l.empty(); });
const std::vector<VisLightSource_cl*> s_NoLights;
}  // namespace

VisLightSource_cl::VisLightSource_cl(VisLightSourceType_e type) : m_eType(type) {
  if (auto* lights = g_Lights.Get()) lights->push_back(this);
}

VisLightSource_cl::~VisLightSource_cl() {
  if (auto* lights = g_Lights.Get()) std::erase(*lights, this);
  RemoveAllComponentsAtEnd();
}

const std::vector<VisLightSource_cl*>& VisLightSource_cl::GetAllLights() {
  const auto* lights = g_Lights.Get();
  return lights ? *lights : s_NoLights;
}

std::vector<VisLightSource_cl*> VisLightSource_cl::GetDirectionalLights() {
  std::vector<VisLightSource_cl*> out;
  for (VisLightSource_cl* l : GetAllLights())
    if (l->GetType() == VIS_LIGHT_DIRECTED) out.push_back(l);
  return out;
}

void VisLightSource_cl::DisposeObject() {
  if (IsDisposed()) return;
  VSmartPtr<VisLightSource_cl> keep = this;
  SetObjectFlag(VIS_OBJECTFLAG_DISPOSED);
  // However its components' leaving ends (a component that throws passes its exception on),
  // the light leaves the world: its weak references cleared, off the game's list.
  const VOnExit leave([this] {
    ClearWeakReferences();
    Vision::Game.RemoveLightSource(this);
  });
  RemoveAllComponents();
}
