// The engine's planar water: a mirror (its reflection rendered through the mirror's
// context) with a water flag byte and a switch that resolves the colour buffer for it.
// Kept as state (real); the water surface itself is not drawn.
#pragma once

#include <cstdint>

#include "Vision/Renderer/VisMirror_cl.h"

class VISION_APIFUNC PlanarWater_cl : public VisMirror_cl {
 public:
  PlanarWater_cl() = default;
  ~PlanarWater_cl() override = default;

  uint8_t GetWaterFlags() const { return m_iWaterFlags; }
  void SetWaterFlags(uint8_t flags) { m_iWaterFlags = flags; }
  bool GetResolveColorBuffer() const { return m_bResolveColorBuffer; }
  void SetResolveColorBuffer(bool on) { m_bResolveColorBuffer = on; }

  V_DECLARE_DYNCREATE(PlanarWater_cl)

 private:
  uint8_t m_iWaterFlags = 0;
  bool m_bResolveColorBuffer = false;
};

typedef VSmartPtr<PlanarWater_cl> PlanarWaterPtr;
