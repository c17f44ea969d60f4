// The one function through which the game turns a loaded particle effect file
// into a playing effect in the world, with a level of detail by camera distance
// under the graphics quality the player chose.
#pragma once

#include "Base/hkvMath.h"

class VisParticleEffect_cl;
class VisParticleEffectFile_cl;

// What the level of detail depends on: the quality row (0..2), the visibility
// distance D and the main camera's position.
struct VLODParticleSettings {
  int m_iQualityRow = 0;
  float m_fVisibleDistance = 5000.0f;
  hkvVec3 m_vCameraPos;
};

// Near and far limits of the level-of-detail table, by quality row.
void GetLODParticleLimits(int iQualityRow, float& fNear, float& fFar);
// The level of detail for a camera distance: 0 below the near limit, 1 below the far limit, else 2 (also for NaN).
int GetLODParticleLevel(int iQualityRow, float fDistance);

// The settings of the running game (graphics options and main camera).
VLODParticleSettings GetLODParticleSettings();

// A new effect instance of the file at the position, or null: no file, more than
// 1000 particle groups alive (with bCheckGroupCount), beyond the visibility distance
// (with bCheckVisibleDistance) or the instance could not be created. Every group
// gets a custom fade range ending at the visibility distance; an effect with a
// decal layer gets a decal particle component.
VisParticleEffect_cl* CreateLODParticleEffect(const hkvVec3& vPos, VisParticleEffectFile_cl* pFile, const hkvVec3& vOrientation,
                                              unsigned int uiRandomSeed, bool bCheckVisibleDistance, bool bCheckGroupCount);
VisParticleEffect_cl* CreateLODParticleEffect(const hkvVec3& vPos, VisParticleEffectFile_cl* pFile, const hkvVec3& vOrientation,
                                              unsigned int uiRandomSeed, bool bCheckVisibleDistance, bool bCheckGroupCount,
                                              const VLODParticleSettings& settings);
