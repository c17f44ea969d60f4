// The game particle that shows a mesh (type 1): the object itself carries the
// model, plays the animation of the model's own name when it is shown, and fades
// in and out through its alpha; a fade-out that ends hides it.
#pragma once

#include "Base/VCallback.h"
#include "Effects/GameParticle_cl.h"
#include "Effects/StartEntityAnimation.h"

class V_EXPORT GameParticleMesh_cl : public GameParticle_cl {
 public:
  // The technique the mesh particles are drawn with, and its library.
  static constexpr const char* SHADER_LIBRARY = "shaders\\DRParticleObject.ShaderLib";
  static constexpr const char* SHADER_TECHNIQUE = "MeshParticleObject";

  GameParticleMesh_cl();
  ~GameParticleMesh_cl() override;

  void Show() override;
  // Dead, invisible, no animation.
  bool Hide() override;
  void DoFadeOut() override;
  void DoFadeIn() override;
  // Sets the model from the file when asked to load it; the animation of the model's
  // base name waits for the next Show. Without a model the object is dead.
  void SetParticleObjectFile(const char* szFile, bool bLoadNow) override;
  hkvVec3 GetParticleScale() const override { return m_vScale; }
  void SetParticleScale(const hkvVec3& vScale) override;
  void SetParticleScale(float fScale) override;
  void ThinkFunction() override;
  // Taken only while the object has an active shader set.
  void SetAlpha(float fAlpha) override;
  float GetAlpha() override { return m_fAlpha; }
  virtual void OnHandleCallback(IVisCallbackDataObject_cl* pData) {}

  // Starts an animation on an entity (StartEntityAnimation with loop as 1 or 0).
  static VRefCounter* PlayAnimation(VisBaseEntity_cl* pEntity, const char* szName, bool bLoop) {
    return StartEntityAnimation(pEntity, szName, bLoop ? 1 : 0);
  }
  const VString& GetPendingAnimation() const { return m_sPendingAnimation; }

  V_DECLARE_DYNCREATE(GameParticleMesh_cl)
  V_DECLARE_VARTABLE(GameParticleMesh_cl)
  friend VArchive& operator>>(VArchive& ar, GameParticleMesh_cl*& pObj);

 private:
  VString m_sPendingAnimation;
  float m_fAlpha = 1.0f;
  hkvVec3 m_vScale;
};
