// Post-processor of object motion blur: a pre-pass context that draws the
// listed entities into "MotionBlurRenderTexture" and a composite context that blends it over the scene.
#pragma once

#include "Renderer/EntityEffects/VEntityEffectPostProcessBase.h"

class VMotionBlurManager;

class VMotionBlurPostProcess : public VEntityEffectPostProcessBase {
 public:
  VMotionBlurPostProcess(IVRendererNode* node = nullptr) : VMotionBlurPostProcess(nullptr, node) {}
  VMotionBlurPostProcess(VMotionBlurManager* manager, IVRendererNode* node);

  VMotionBlurManager* GetManager() const;

  V_DECLARE_DYNCREATE(VMotionBlurPostProcess)

 protected:
  IVisRenderLoop_cl* _CreatePrePassRenderLoop(VisRenderContext_cl* ref, VisRenderContext_cl* prePass) override;
  // "fBlurConst" = (sample interval / frame time x intensity, 0, 0, 0); 0 while the frame
  // time is 0 (a stopped timer blurs nothing). Without a pixel-stage buffer nothing is drawn.
  bool _SetCompositeConstants(VCompiledShaderPass& pass) override;

 public:
  // The blur constant for a frame time and intensity.
  static float BlurConstant(float fFrameTime, float fIntensity);
};
