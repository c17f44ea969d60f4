// One particle group of a particle effect instance: its descriptor (from the
// effect file), its life in the frame driver's time, its visibility bitmask,
// its fade mode and range and its visibility data (fade start, near and far
// clip, the preset far clip, clip flags).
#pragma once

#include <memory>

#include "Base/VRefCounter.h"
#include "Base/hkvMath.h"
#include "Vision/Renderer/VCompiledTechnique.h"

class VisParticleGroupDescriptor_cl;
class VisParticleEffect_cl;

enum VIS_FADEMODE_e { FADEMODE_NONE = 0, FADEMODE_FOGDISTANCE = 1, FADEMODE_CUSTOM = 2 };

class VISION_APIFUNC VisParticleGroup_cl : public VRefCounter {
 public:
  void SetFadeMode(VIS_FADEMODE_e mode) { m_eFadeMode = mode; }
  VIS_FADEMODE_e GetFadeMode() const { return m_eFadeMode; }
  void SetCustomFadeRange(float fadeStart, float fadeEnd) { m_fFadeStart = fadeStart; m_fFadeEnd = fadeEnd; }
  float GetFadeStart() const { return m_fFadeStart; }
  float GetFadeEnd() const { return m_fFadeEnd; }
  // The technique the group is drawn with (null: none set).
  void SetTechnique(VCompiledTechnique* pTechnique) { m_spTechnique = pTechnique; }
  VCompiledTechnique* GetTechnique() const { return m_spTechnique; }

 private:
  VCompiledTechniquePtr m_spTechnique;
  VIS_FADEMODE_e m_eFadeMode = FADEMODE_NONE;
  float m_fFadeStart = 0.0f, m_fFadeEnd = 0.0f;
};

class VISION_APIFUNC ParticleGroupBase_cl : public VisParticleGroup_cl {
 public:
  ParticleGroupBase_cl() = default;
  explicit ParticleGroupBase_cl(std::shared_ptr<VisParticleGroupDescriptor_cl> spDescriptor);
  ~ParticleGroupBase_cl() override;

  // The descriptor the group was made from (null for groups made by hand).
  VisParticleGroupDescriptor_cl* GetDescriptor() const { return m_spDescriptor.get(); }
  VisParticleEffect_cl* GetParentEffect() const { return m_pParentEffect; }
  void SetParentEffect(VisParticleEffect_cl* pEffect) { m_pParentEffect = pEffect; }

  // Visibility data: the fade start and clip distances the renderer culls the group by.
  bool HasVisibilityData() const { return m_bHasVisData; }
  void SetHasVisibilityData(bool b) { m_bHasVisData = b; }
  float m_fNearClipDistance = 0.0f;       // the visibility data's own fade-start distance
  float m_fFarClipDistance = 0.0f;        // current far clip
  float m_fPresetFarClipDistance = 0.0f;  // the group's configured far distance (0: none)
  unsigned int m_iClipFlags = 0;
  enum { CLIPFLAG_FAR_DISTANCE = 0x20, CLIPFLAG_CUSTOM_RANGE = 0x40, CLIPFLAG_NEAR_DISTANCE = 0x80 };

  // Visible bitmask: the render contexts that show the group (0: hidden).
  void SetVisibleBitmask(unsigned int mask) { m_iVisibleBitmask = mask; }
  unsigned int GetVisibleBitmask() const { return m_iVisibleBitmask; }
  void SetRenderOrder(unsigned int order) { m_iRenderOrder = order; }
  unsigned int GetRenderOrder() const { return m_iRenderOrder; }

  // Life: a group with a positive life time finishes when it has lived that long;
  // others never expire: they live until they are finished by hand. The group
  // ages by the frame time times its time scale.
  float GetLifeTime() const { return m_fLifeTime; }
  void SetLifeTime(float fSeconds) { m_fLifeTime = fSeconds; }
  float GetAge() const { return m_fAge; }
  bool GetNeverExpires() const { return !(m_fLifeTime > 0.0f); }
  // The share of the life time still to live: 1 when new, 0 at the end (0 for a
  // group that never expires).
  float GetRemainingLifeRatio() const;
  float GetTimeScale() const { return m_fTimeScale; }
  void SetTimeScale(float fScale) { m_fTimeScale = fScale >= 0.0f ? fScale : 0.0f; }
  // The descriptor's loop mark (false without a descriptor).
  bool IsLooping() const;
  bool IsFinished() const { return m_bFinished; }
  void SetFinished() { m_bFinished = true; }
  // The group's life starts again: age 0, not finished.
  void Restart() {
    m_fAge = 0.0f;
    m_bFinished = false;
  }
  void Tick(float dt);

 private:
  std::shared_ptr<VisParticleGroupDescriptor_cl> m_spDescriptor;
  VisParticleEffect_cl* m_pParentEffect = nullptr;
  bool m_bHasVisData = true;
  unsigned int m_iVisibleBitmask = 0xFFFFFFFFu;
  unsigned int m_iRenderOrder = 0;
  float m_fLifeTime = 0.0f;
  float m_fAge = 0.0f;
  float m_fTimeScale = 1.0f;
  bool m_bFinished = false;
};

typedef VSmartPtr<ParticleGroupBase_cl> ParticleGroupBasePtr;
