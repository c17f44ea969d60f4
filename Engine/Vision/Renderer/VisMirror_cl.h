// A mirror: a plane in the world that shows the scene reflected. It renders the
// reflection through a render context of its own (GetReflectionContext), whose loop
// records one "reflection" entry (the mirror's key) each time it runs; the mirror's
// render hook names the point of the frame at which the engine renders it.
// The engine's planar water (EnginePlugin/PlanarWater_cl.h) is a mirror.
#pragma once

#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/VisObject3D_cl.h"

class VISION_APIFUNC VisMirror_cl : public VisObject3D_cl {
 public:
  VisMirror_cl();
  ~VisMirror_cl() override;

  int GetRenderHook() const { return m_iRenderHook; }
  void SetRenderHook(int iHook) { m_iRenderHook = iHook; }
  VisRenderContext_cl* GetReflectionContext() const { return m_spReflection; }

  V_DECLARE_DYNCREATE(VisMirror_cl)

 private:
  int m_iRenderHook = 0x8000;  // after the opaque geometry
  VisRenderContextPtr m_spReflection;
};

typedef VSmartPtr<VisMirror_cl> VisMirrorPtr;
