// A light source of the scene with its components (shadow map, script). Every
// light is in the engine's global light list in creation order.
#pragma once

#include <memory>
#include <vector>

#include "Base/VRefCounter.h"
#include "Base/VTypedObject.h"
#include "Base/hkvMath.h"

enum VisLightSourceType_e { VIS_LIGHT_POINT = 0, VIS_LIGHT_DIRECTED = 1, VIS_LIGHT_SPOTLIGHT = 2 };

class VISION_APIFUNC VisLightSource_cl : public VRefCounter, public VTypedObject {
 public:
  explicit VisLightSource_cl(VisLightSourceType_e type = VIS_LIGHT_DIRECTED);
  ~VisLightSource_cl() override;

  VisLightSourceType_e GetType() const { return m_eType; }
  void SetDirection(const hkvVec3& d) { m_vDirection = d; }
  hkvVec3 GetDirection() const { return m_vDirection; }
  void SetFarClipClass(int c) { m_iFarClipClass = c; }
  int GetFarClipClass() const { return m_iFarClipClass; }
  void SetFarClipDistance(float f) { m_fFarClipDistance = f; }
  float GetFarClipDistance() const { return m_fFarClipDistance; }

  // Takes ownership of the component.
  void AddComponent(VTypedObject* component);
  int GetComponentCount() const { return (int)m_Components.size(); }
  VTypedObject* GetComponent(int i) const { return m_Components[(size_t)i].get(); }
  VTypedObject* GetComponentOfType(const VType* type) const;

  static const std::vector<VisLightSource_cl*>& GetAllLights();
  // Directional lights in creation order.
  static std::vector<VisLightSource_cl*> GetDirectionalLights();

  V_DECLARE_DYNAMIC(VisLightSource_cl)

 private:
  VisLightSourceType_e m_eType;
  hkvVec3 m_vDirection{1, 0, 0};
  int m_iFarClipClass = 0;
  float m_fFarClipDistance = 0.0f;
  std::vector<std::unique_ptr<VTypedObject>> m_Components;
};
