// Applies every outline controller whose owner is a character, each frame
// (registered on the scene update by the plug-in's start-up).
#pragma once

#include "Base/VCallback.h"
#include "Base/VRefCountedCollection.h"

class VOutlineThickController;

class V_EXPORT VOutlineThickManager : public IVisCallbackHandler_cl {
 public:
  static VOutlineThickManager& GlobalManager();
  VOutlineThickManager() = default;
  ~VOutlineThickManager() override;
  VOutlineThickManager(const VOutlineThickManager&) = delete;
  VOutlineThickManager& operator=(const VOutlineThickManager&) = delete;

  void RegisterCallbacks();
  // Also lets every controller go.
  void DeregisterCallbacks();
  VRefCountedCollection<VOutlineThickController>& GetCollection() { return m_Controllers; }
  // One pass over the controllers (what the frame's scene update runs).
  void Apply();

  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

 private:
  VRefCountedCollection<VOutlineThickController> m_Controllers;
};
