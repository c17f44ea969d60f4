// One after-image of the movement effect: a frozen copy of the entity's skinned
// mesh (positions and normals, the model's indices) with the entity's world matrix
// when the copy was taken, fading over its own lifetime.
#pragma once

#include "Base/hkvMat4.h"
#include "Base/hkvMath.h"
#include "Vision/Renderer/VisMeshBuffer_cl.h"

struct VMovementSnapshot {
  VisMeshBufferPtr m_spMeshBuffer;  // the frozen mesh
  hkvMat4 m_mWorld;                 // the entity's world matrix when the copy was taken
  float m_fLifetime = 0.0f;         // seconds
  float m_fElapsed = 0.0f;          // age in seconds
  VColorRef m_Colour;
};
