// The motion-blur record of one entity: how long it blurs and how strongly, and
// the sample the velocity pass compares the current pose with (the transformation
// and the skinned positions taken at most one sample interval earlier). Its velocity
// mesh holds, per vertex, the current skinned position and normal and the sampled
// position with 1.0 in texture coordinate set 0 (40 bytes a vertex).
#pragma once

#include <vector>

#include "Base/hkvMat4.h"
#include "Renderer/EntityEffects/VSpecialEffectRecord.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Renderer/VisMeshBuffer_cl.h"

class ObjectMotionBlur : public VSpecialEffectRecord {
 public:
  explicit ObjectMotionBlur(VisBaseEntity_cl* pEntity);
  ~ObjectMotionBlur() override;

  // Advances the record's time (a frame time that is not finite or below 0 counts as 0);
  // true when it has run its duration (a lasting record never ends).
  bool Advance(float frameTime);
  // Writes the current skinned pose into the velocity mesh (made on the first call; made
  // again, like the sampled positions, when the model's vertex count changed). False,
  // with nothing to draw, without animation config, skinning result, mesh or model mesh buffer.
  bool PrepareVelocityMesh();
  // Takes a new sample when more than the sample interval has passed since the last one:
  // the matrices and the current skinned positions (the frame time counts as in Advance).
  void Sample(const hkvMat4& projection, const hkvMat4& view, float frameTime);

  VisMeshBuffer_cl* GetVelocityMesh() const { return m_spMeshBuffer; }
  int GetVertexCount() const { return m_iVertexCount; }
  const std::vector<hkvVec3>& GetPreviousPositions() const { return m_PreviousPositions; }

  // Seconds between two samples of the pose (shared by every record; "MotionBlurTime").
  static float ms_fSampleInterval;

  hkvMat4 m_mSampledProjection;          // model-view-projection matrix at the last sample
  hkvMat4 m_mSampledView;                // second matrix of the last sample (the identity)
  float m_fTimeSinceSample;              // starts at the sample interval: the first draw samples
  bool m_bStill = false;                 // blur without the base direction term
  float m_fVelocity = 1.0f;
  float m_fDuration = 1.0f;
  float m_fElapsed = 0.0f;
  bool m_bLasting = false;               // added with duration 0: never expires

 private:
  int m_iVertexCount = 0;
  std::vector<hkvVec3> m_PreviousPositions;  // skinned positions at the last sample, one per vertex
  VisMeshBufferPtr m_spMeshBuffer;           // the velocity mesh
  VSmartPtr<VisAnimConfig_cl> m_spConfig;    // whose cached skinned vertices are read (dropped with the record)
};
