// Manager of custom rim lighting and its pulsing skill-quarter variant: one record per affected entity, the
// effect's post-processor on the forward renderer, ticked by the scene manager.
#pragma once

#include <vector>

#include "Base/VCallback.h"
#include "Base/VRefCounter.h"

class IVRendererNode;
class VPostProcessCustomRimLighting;
class VCustomRimLightingObject;

class VCustomRimLightingManager : public IVisCallbackHandler_cl {
 public:
  VCustomRimLightingManager();
  ~VCustomRimLightingManager() override;
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

  // Stores the node and, when there is none yet, creates and initialises the post-processor.
  void CreatePostProcess(IVRendererNode* node);
  // Advances the records; with none left the post-processor is switched off.
  void Tick(float frameTime);
  void RemoveAll();

  int GetRecordCount() const { return (int)m_Objects.size(); }
  VPostProcessCustomRimLighting* GetPostProcess() const;
  IVRendererNode* GetRendererNode() const { return m_pRendererNode; }

 private:
  std::vector<VCustomRimLightingObject*> m_Objects;
  IVRendererNode* m_pRendererNode = nullptr;
  VSmartPtr<VPostProcessCustomRimLighting> m_spPostProcess;
};
