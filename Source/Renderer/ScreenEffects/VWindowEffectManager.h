// The window effect: the screen appears to shatter like glass. Activate copies the
// current scene image onto a fracture model placed just before the camera; Tick
// takes the model away once its animation has played.
#pragma once

#include "Renderer/ScreenEffects/VWindowEffectObject.h"

class VWindowEffectManager {
 public:
  explicit VWindowEffectManager(IVRendererNode* pNode);
  virtual ~VWindowEffectManager();

  // Starts the effect (a running one is restarted); false, with nothing left in the scene,
  // without a node or when the model, its animation or the scene image is missing.
  bool Activate();
  // Ends the effect once the animation has played (elapsed greater than its length).
  void Tick(float fFrameTime);
  bool IsRunning() const { return m_Object.GetEntity() != nullptr; }
  float GetElapsed() const { return m_fElapsed; }
  const VWindowEffectObject& GetObject() const { return m_Object; }
  IVRendererNode* GetRendererNode() const { return m_pRendererNode; }

  // The fracture model, "<name>.model" with its animation "<name>.anim".
  static constexpr const char* MODEL_NAME = "Character/Object/Fracture/Fracture";

 private:
  IVRendererNode* m_pRendererNode;
  VWindowEffectObject m_Object;
  float m_fElapsed = 0.0f;
};
