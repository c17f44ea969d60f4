// A light source of the scene with its components (shadow map, script). Every
// light is in the engine's global light list in creation order. A light is a 3D
// object: attached to a parent it follows the parent's moves (a light carried by
// a projectile). Recorded: the headless renderer only keeps radius and colour.
#pragma once

#include <vector>

#include "Base/hkvMath.h"
#include "Vision/VisObject3D_cl.h"

enum VisLightSourceType_e { VIS_LIGHT_POINT = 0, VIS_LIGHT_DIRECTED = 1, VIS_LIGHT_SPOTLIGHT = 2 };

class VISION_APIFUNC VisLightSource_cl : public VisObject3D_cl {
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
  // Which render contexts show the light (0: switched off) is the object's visible bitmask.

  void SetRadius(float r) { m_fRadius = r; }
  float GetRadius() const { return m_fRadius; }
  void SetColor(const VColorRef& c) { m_Color = c; }
  const VColorRef& GetColor() const { return m_Color; }

  // The light's switch: 1 on, 0 off (recorded; the visible bitmask stays as it is).
  void SetStatus(int status) { m_iStatus = status; }
  int GetStatus() const { return m_iStatus; }
  // A flag byte of the engine object attached to the light (recorded; 1 until cleared).
  void SetAttachedObjectFlag(uint8_t flag) { m_iAttachedObjectFlag = flag; }
  uint8_t GetAttachedObjectFlag() const { return m_iAttachedObjectFlag; }

  // Takes the light out of the game (the game's list, weak references cleared, components
  // off); it is destroyed with its last reference.
  void DisposeObject();
  bool IsDisposed() const { return IsObjectFlagSet(VIS_OBJECTFLAG_DISPOSED); }

  static const std::vector<VisLightSource_cl*>& GetAllLights();
  // Directional lights in creation order.
  static std::vector<VisLightSource_cl*> GetDirectionalLights();

  V_DECLARE_DYNAMIC(VisLightSource_cl)

 private:
  VisLightSourceType_e m_eType;
  hkvVec3 m_vDirection{1, 0, 0};
  int m_iFarClipClass = 0;
  float m_fFarClipDistance = 0.0f;
  float m_fRadius = 0.0f;
  VColorRef m_Color{255, 255, 255, 255};
  int m_iStatus = 1;
  uint8_t m_iAttachedObjectFlag = 1;
};

typedef VSmartPtr<VisLightSource_cl> VisLightSourcePtr;
