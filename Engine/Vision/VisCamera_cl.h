// The main camera: an object in the world (other objects attach to it like to any
// parent) whose placement drives the main render context's camera. Whenever the
// main camera moves or turns, the main render context's camera takes its position
// and rotation; a main render context set later takes them when it is set, once
// the main camera has been placed.
#pragma once

#include "Vision/VisObject3D_cl.h"

class VISION_APIFUNC VisCamera_cl : public VisObject3D_cl {
 public:
  VisCamera_cl();
  ~VisCamera_cl() override;

  // The engine's one main camera (created on first use; lives until the process ends).
  static VisCamera_cl* GetMainCamera();

  // Rotation and position in one call.
  void Set(const hkvMat3& rotation, const hkvVec3& position);
  // Whether the camera has been placed since it was created.
  bool IsPlaced() const { return m_bPlaced; }
  // Gives the main render context's camera this camera's placement (creates that
  // camera object when the context has none). Nothing without a main render context.
  void UpdateMainRenderContext() const;

  V_DECLARE_DYNAMIC(VisCamera_cl)

 protected:
  void OnObject3DChanged() override;

 private:
  bool m_bPlaced = false;
};
