// Switches a dynamic light or a volumetric light cone off during a part of the
// day (from OffStartTime up to, not including, OffEndTime, as fractions of the
// day given by the renderer's time-of-day handler) and back on outside it.
#pragma once

#include "Base/VVarTableRegistrar.h"
#include "Vision/IVObjectComponent.h"

class V_EXPORT VTimeOfDayDependendLightComponent : public IVObjectComponent {
 public:
  static constexpr char ARCHIVE_VERSION = 1;

  explicit VTimeOfDayDependendLightComponent(int iComponentFlags = 0);
  ~VTimeOfDayDependendLightComponent() override;

  // Takes the owner's visible bitmask as the one to restore (all bits for a cone).
  void Init();
  // The owner's visibility for the day time.
  void Apply(float fDayTime);
  unsigned int GetRestoreBitmask() const { return m_iRestoreBitmask; }

  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override;
  void SetOwner(VisTypedEngineObject_cl* pOwner) override;
  void Serialize(VArchive& ar) override;

  V_DECLARE_SERIAL(VTimeOfDayDependendLightComponent, V_EXPORT)
  V_DECLARE_VARTABLE(VTimeOfDayDependendLightComponent)

  float OffStartTime = 0.18f;
  float OffEndTime = 0.8f;

 private:
  void SetOwnerBitmask(unsigned int mask);
  unsigned int m_iRestoreBitmask = 0xFFFFFFFFu;
};
