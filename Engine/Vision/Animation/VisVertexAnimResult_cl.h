// The vertex-animation result of an animation config: the vertices the processor
// skinned for the current pose (real). Each vertex holds its position and then its
// normal, three floats each (24 bytes per vertex); the result keeps the frame stamp
// of the pose it was skinned from, so that a pose is skinned at most once. It also
// counts how often it was cleared (a cleared result is skinned again on its next use).
#pragma once

#include <vector>

#include "Base/VRefCounter.h"
#include "Base/hkvMath.h"

class VisAnimConfig_cl;

class VISION_APIFUNC VisVertexAnimResult_cl : public VRefCounter {
 public:
  static constexpr int VERTEX_STRIDE = 24;  // bytes per skinned vertex

  // Marks the result stale: the next use skins again.
  void ClearResult() {
    ++m_iClearCount;
    m_bValid = false;
  }
  int GetClearCount() const { return m_iClearCount; }

  // The skinned positions (stride in bytes; null while nothing was skinned or the mesh has no vertices).
  float* GetDestVertexPosition(int& stride) {
    stride = VERTEX_STRIDE;
    return m_bValid && !m_Vertices.empty() ? m_Vertices.data() : nullptr;
  }
  // The skinned normals, beside the positions (same stride).
  float* GetDestVertexNormal(int& stride) {
    stride = VERTEX_STRIDE;
    return m_bValid && !m_Vertices.empty() ? m_Vertices.data() + 3 : nullptr;
  }
  int GetVertexCount() const { return (int)(m_Vertices.size() / 6); }
  // The frame stamp of the config when the result was skinned last.
  int GetFrameStamp() const { return m_iFrameStamp; }
  bool IsValid() const { return m_bValid; }
  // How often the vertices were skinned.
  int GetSkinCount() const { return m_iSkinCount; }

 private:
  friend class VisAnimConfig_cl;
  std::vector<float> m_Vertices;          // position, normal per vertex
  std::vector<hkvMat3> m_BoneRotations;   // per bone: current rotation times the inverse bind rotation
  std::vector<hkvVec3> m_BoneBindPositions, m_BoneCurrentPositions;
  std::vector<hkvMat3> m_BindRotations;
  int m_iFrameStamp = 0;
  int m_iClearCount = 0;
  int m_iSkinCount = 0;
  bool m_bValid = false;
};
