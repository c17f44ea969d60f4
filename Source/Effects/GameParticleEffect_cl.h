// The game particle that plays a particle effect file (type 0): it loads the file,
// creates the effect at Show through CreateLODParticleEffect, keeps it on the
// object's place and rotation every frame, and hands it back to the engine or
// disposes it at Hide.
#pragma once

#include "Base/VCallback.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Effects/GameParticle_cl.h"

class V_EXPORT GameParticleEffect_cl : public GameParticle_cl, public IVisCallbackHandler_cl {
 public:
  GameParticleEffect_cl();
  ~GameParticleEffect_cl() override;

  void Show() override;
  // The effect is disposed when it has finished, never ends or loops; a running
  // finite effect on a bone stays with the object (false); otherwise it plays out
  // in the engine's hands.
  bool Hide() override;
  void DoFadeOut() override {}
  // Loads the file through the particle group manager when asked (a file already
  // loaded under the same name is kept); a file that does not load marks the object dead.
  void SetParticleObjectFile(const char* szFile, bool bLoadNow) override;
  // With true the object lets go of a playing effect, which the engine removes when it ends.
  void SetRemoveWhenFinished(bool bRemove) override;
  bool GetRemoveWhenFinished() override;
  void SetFinished() override;
  bool IsDead() override;
  bool IsLoopParticle() override;
  VisParticleEffect_cl* GetParticleEffect() const override { return m_spEffect; }
  hkvVec3 GetParticleScale() const override { return hkvVec3(m_fScale, m_fScale, m_fScale); }
  void SetParticleScale(const hkvVec3& vScale) override;
  void SetParticleScale(float fScale) override;
  void UpdateRotation(float a, float b, float c) override;
  void ApplyAttachmentRotation() override;
  void ThinkFunction() override;
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override {}

  VisParticleEffectFile_cl* GetParticleEffectFile() const { return m_spEffectFile; }

  V_DECLARE_DYNCREATE(GameParticleEffect_cl)
  V_DECLARE_VARTABLE(GameParticleEffect_cl)
  friend VArchive& operator>>(VArchive& ar, GameParticleEffect_cl*& pObj);

 private:
  // The effect's part of Hide and of the destructor; false when a running finite
  // effect stays with a bone-attached object (only when bKeepOnBone).
  bool LetEffectGo(bool bKeepOnBone);

  VisParticleEffectFilePtr m_spEffectFile;
  VisParticleEffectPtr m_spEffect;
  float m_fScale = 1.0f;
  bool m_bRemoveWhenFinished = false;
};
