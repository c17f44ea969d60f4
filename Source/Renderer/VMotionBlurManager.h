// Manager of object motion blur: one record per affected entity, the
// effect's post-processor on the forward renderer, ticked by the scene manager.
#pragma once

#include <vector>

#include "Renderer/VEntityEffectManagerBase.h"

class VMotionBlurPostProcess;
class ObjectMotionBlur;

class VMotionBlurManager : public VEntityEffectManagerBase {
 public:
  VMotionBlurManager();
  ~VMotionBlurManager() override;

  void RemoveAll() override;
  int GetRecordCount() const override { return (int)m_Objects.size(); }
  VMotionBlurPostProcess* GetPostProcess() const;

  // Blur strength of the composite.
  float m_fIntensity = 0.75f;

 protected:
  VEntityEffectPostProcessBase* _NewPostProcess(IVRendererNode* node) override;

 private:
  std::vector<ObjectMotionBlur*> m_Objects;
};
