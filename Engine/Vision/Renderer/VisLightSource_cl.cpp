#include "Vision/Renderer/VisLightSource_cl.h"

#include <algorithm>

#include "Vision/Renderer/IVShadowMapComponent.h"

V_IMPLEMENT_DYNAMIC(VisLightSource_cl, VTypedObject, nullptr)
V_IMPLEMENT_DYNAMIC(IVShadowMapComponent, VTypedObject, nullptr)

namespace {
std::vector<VisLightSource_cl*>& Lights() {
  static std::vector<VisLightSource_cl*> s;
  return s;
}
}  // namespace

VisLightSource_cl::VisLightSource_cl(VisLightSourceType_e type) : m_eType(type) { Lights().push_back(this); }

VisLightSource_cl::~VisLightSource_cl() { std::erase(Lights(), this); }

void VisLightSource_cl::AddComponent(VTypedObject* component) {
  if (component) m_Components.emplace_back(component);
}

VTypedObject* VisLightSource_cl::GetComponentOfType(const VType* type) const {
  for (const auto& c : m_Components)
    if (c->IsOfType(type)) return c.get();
  return nullptr;
}

const std::vector<VisLightSource_cl*>& VisLightSource_cl::GetAllLights() { return Lights(); }

std::vector<VisLightSource_cl*> VisLightSource_cl::GetDirectionalLights() {
  std::vector<VisLightSource_cl*> out;
  for (VisLightSource_cl* l : Lights())
    if (l->GetType() == VIS_LIGHT_DIRECTED) out.push_back(l);
  return out;
}
