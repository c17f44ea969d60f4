// Manager of custom rim lighting and its pulsing skill-quarter variant: one record per affected entity, the
// effect's post-processor on the forward renderer, ticked by the scene manager.
#pragma once

#include <vector>

#include "Renderer/VEntityEffectManagerBase.h"

class VPostProcessCustomRimLighting;
class VCustomRimLightingObject;

class VCustomRimLightingManager : public VEntityEffectManagerBase {
 public:
  VCustomRimLightingManager();
  ~VCustomRimLightingManager() override;

  void RemoveAll() override;
  int GetRecordCount() const override { return (int)m_Objects.size(); }
  VPostProcessCustomRimLighting* GetPostProcess() const;

 protected:
  VEntityEffectPostProcessBase* _NewPostProcess(IVRendererNode* node) override;
  // Without a node, the engine renderer's active forward renderer.
  IVRendererNode* _ResolveRendererNode(IVRendererNode* node) override;

 private:
  std::vector<VCustomRimLightingObject*> m_Objects;
};
