#include "Renderer/ScreenEffects/VWindowEffectManager.h"

#include "Vision/Animation/VisAnimSequence_cl.h"

VWindowEffectManager::VWindowEffectManager(IVRendererNode* pNode) : m_pRendererNode(pNode), m_Object(pNode) {}

VWindowEffectManager::~VWindowEffectManager() {
  // The model is the scene's; an effect still running leaves with its manager.
  m_Object.RemoveEntity();
}

bool VWindowEffectManager::Activate() {
  if (!m_pRendererNode) return false;
  m_Object.RemoveEntity();
  m_fElapsed = 0.0f;
  if (!m_Object.Load(MODEL_NAME) || !m_Object.CaptureScreen()) {
    // Nothing is shown: a model made on the way leaves the scene again.
    m_Object.RemoveEntity();
    return false;
  }
  m_Object.PlaceBeforeCamera();
  return true;
}

void VWindowEffectManager::Tick(float fFrameTime) {
  VisVertexAnimControl_cl* control = m_Object.GetAnimControl();
  if (!m_Object.GetEntity() || !control || !control->GetAnimSequence()) return;
  m_fElapsed += fFrameTime;
  if (m_fElapsed > control->GetAnimSequence()->GetLength()) {
    m_Object.RemoveEntity();
    m_fElapsed = 0.0f;
  }
}
