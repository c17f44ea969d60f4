// Manager of movement after-images: one record per affected entity, the
// effect's post-processor on the forward renderer, ticked by the scene manager.
#pragma once

#include <vector>

#include "Renderer/VEntityEffectManagerBase.h"

class VMovementPostProcess;
class VMovementObject;

class VMovementManager : public VEntityEffectManagerBase {
 public:
  VMovementManager();
  ~VMovementManager() override;

  void RemoveAll() override;
  int GetRecordCount() const override { return (int)m_Objects.size(); }
  VMovementPostProcess* GetPostProcess() const;

 protected:
  VEntityEffectPostProcessBase* _NewPostProcess(IVRendererNode* node) override;

 private:
  std::vector<VMovementObject*> m_Objects;
};
