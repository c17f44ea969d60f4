// Pre-pass of object motion blur: draws the listed entities with the velocity
// technique "MotionBlurVelocityEffect" into "MotionBlurRenderTexture".
#pragma once

#include "Renderer/EntityEffects/VEntityEffectRenderLoop.h"

class VMotionBlurManager;

class VMotionBlurRenderLoop : public VEntityEffectRenderLoop {
 public:
  VMotionBlurRenderLoop(VMotionBlurManager* pManager, VisRenderContext_cl* pReference, VisRenderContext_cl* pOwn);

  // 1: the loop draws nothing (VQuenvarelSceneManager::SetRenderLoopLock).
  static int ms_iRenderLoopLock;

 protected:
  // Each record: its velocity mesh drawn with the sampled matrices, "fBaseDot" and
  // "fVelocity"; then (drawn or not) a new sample when its interval has passed.
  void _DrawRecords() override;

 private:
  VConstantBufferRegister m_regBeforeModelViewProj, m_regBeforeModelView, m_regBaseDot, m_regVelocity;
};
