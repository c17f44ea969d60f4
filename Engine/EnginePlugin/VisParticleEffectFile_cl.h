// A particle effect file (XML stand-in, see docs/formats/particle-effect.md):
// the particle group descriptors an effect instance is made of. Loaded and
// cached by the particle group manager; instances are created from it.
#pragma once

#include <memory>
#include <vector>

#include "Base/VManagedResource.h"
#include "Base/hkvMath.h"

class VisParticleEffect_cl;

// The shape a group emits its particles from, centred on the effect.
enum VIS_EMITTER_TYPE_e { EMITTER_TYPE_POINT = 0, EMITTER_TYPE_SPHERE = 1, EMITTER_TYPE_BOX = 2, EMITTER_TYPE_CONE = 3 };

// One particle group of an effect file.
class VISION_APIFUNC VisParticleGroupDescriptor_cl {
 public:
  const char* GetName() const { return m_sName.AsChar(); }
  // Name of the shader effect the group is drawn with ("DecalParticle" marks a decal layer).
  const char* GetEffectName() const { return m_sEffectName.AsChar(); }

  VString m_sName;
  VString m_sEffectName;
  float m_fLifeTime = 0.0f;     // seconds; 0 or less: the group never expires (it lives until it is finished)
  float m_fFadeStart = 0.0f;    // distance where the group starts to fade out
  float m_fFarDistance = 0.0f;  // configured far clip distance; 0: none
  bool m_bHasVisibilityData = true;
  unsigned int m_iVisibleBitmask = 0xFFFFFFFFu;
  // The loop mark: the group's particles are emitted over and over.
  bool m_bLoop = false;
  // Timing of the particles: their own life (seconds) and its variation factor.
  float m_fTiming = 0.0f;
  float m_fTimingVariation = 0.0f;
  // Size of one particle and the two scale values of the group's layer.
  float m_fSize = 0.0f;
  float m_fLayerScale[2] = {1.0f, 1.0f};
  // How fast the group ages: 1 is the frame driver's time.
  float m_fTimeScale = 1.0f;
  // The emitter: its type and sizes (a sphere's radius; a box's full size, axes of
  // the effect; a cone's half opening angle in degrees and its length along the
  // effect's direction). Sizes are scaled by the effect's scaling.
  VIS_EMITTER_TYPE_e m_eEmitterType = EMITTER_TYPE_POINT;
  float m_fEmitterRadius = 0.0f;
  hkvVec3 m_vEmitterBoxSize;
  float m_fEmitterConeAngle = 0.0f;
  float m_fEmitterConeLength = 0.0f;
};

class VISION_APIFUNC VisParticleEffectFile_cl : public VManagedResource {
 public:
  explicit VisParticleEffectFile_cl(VResourceManager* pManager = nullptr);
  ~VisParticleEffectFile_cl() override;

  int GetDescriptorCount() const { return (int)m_Descriptors.size(); }
  VisParticleGroupDescriptor_cl* GetDescriptor(int i) const;
  // The descriptor shared with the groups made from it (they keep it when the file unloads).
  std::shared_ptr<VisParticleGroupDescriptor_cl> GetSharedDescriptor(int i) const;
  // Adds a descriptor (files built in code); the file owns it.
  VisParticleGroupDescriptor_cl* AddDescriptor(const char* szName, const char* szEffectName = nullptr, float fLifeTime = 0.0f);
  const hkvAlignedBBox& GetBoundingBox() const { return m_BoundingBox; }

  // A new effect instance of the file's groups, placed and living in the particle
  // group manager (which holds it until it finishes or is disposed). Null when the
  // file is not loaded.
  VisParticleEffect_cl* CreateParticleEffectInstance(const hkvVec3& vPos, const hkvVec3& vOrientation, unsigned int uiRandomSeed,
                                                     int iLOD = 0);

  // Reads the file's XML; false (the file stays empty) when it is missing or malformed.
  bool ParseText(const char* szText, size_t iLength);

 protected:
  bool Reload() override;
  bool Unload() override;

 private:
  std::vector<std::shared_ptr<VisParticleGroupDescriptor_cl>> m_Descriptors;
  hkvAlignedBBox m_BoundingBox;
};

typedef VSmartPtr<VisParticleEffectFile_cl> VisParticleEffectFilePtr;
