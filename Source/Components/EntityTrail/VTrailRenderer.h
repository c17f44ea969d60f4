// Draws every visible trailed entity once more with the "ModelTrail" technique,
// its trail velocity in the constant "TrailSpeed", and updates the trails each
// frame. The host switches it on (Init) and off (DeInit).
#pragma once

#include "Base/VCallback.h"
#include "Base/VRefCountedCollection.h"
#include "Vision/Renderer/VCompiledTechnique.h"

class EntityTrailComponent;

class V_EXPORT VTrailRenderer : public IVisCallbackHandler_cl {
 public:
  static VTrailRenderer& GlobalManager();
  VTrailRenderer() = default;
  ~VTrailRenderer() override;
  VTrailRenderer(const VTrailRenderer&) = delete;
  VTrailRenderer& operator=(const VTrailRenderer&) = delete;

  void Init();
  // Releases the technique and leaves the callbacks (the trails stay listed).
  void DeInit();
  VRefCountedCollection<EntityTrailComponent>& GetCollection() { return m_Components; }
  VCompiledTechnique* GetTechnique() const { return m_spTechnique; }
  // Draws the visible trails (what the render hook entry 0x8000 runs).
  void Render();

  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

 private:
  VCompiledTechniquePtr m_spTechnique;
  int m_iTrailSpeedRegister = -1;
  VRefCountedCollection<EntityTrailComponent> m_Components;
};
