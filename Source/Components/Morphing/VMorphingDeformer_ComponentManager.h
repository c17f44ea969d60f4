// The collection of morphing components (they join on attachment and leave on
// detachment). It lets them go on the world's de-initialisation when it hears
// it; the plug-in registers it for no callback.
#pragma once

#include "Base/VCallback.h"
#include "Base/VRefCountedCollection.h"

class VMorphingDeformerComponent;

class V_EXPORT VMorphingDeformer_ComponentManager : public IVisCallbackHandler_cl {
 public:
  static VMorphingDeformer_ComponentManager& GlobalManager();
  VMorphingDeformer_ComponentManager() = default;
  ~VMorphingDeformer_ComponentManager() override;
  VMorphingDeformer_ComponentManager(const VMorphingDeformer_ComponentManager&) = delete;
  VMorphingDeformer_ComponentManager& operator=(const VMorphingDeformer_ComponentManager&) = delete;

  VRefCountedCollection<VMorphingDeformerComponent>& GetCollection() { return m_Components; }
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

 private:
  VRefCountedCollection<VMorphingDeformerComponent> m_Components;
};
