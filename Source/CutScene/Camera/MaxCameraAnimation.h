// One loaded camera animation file: its cameras on one time line, the playing
// position, and the evaluation that writes a pose into the owning modifier.
// docs/formats/camera-animation.md describes the file.
#pragma once

#include <vector>

#include "Base/VString.h"
#include "CutScene/Camera/MaxCamera.h"

class MaxCameraAnimationModifier;

// The cache key of a camera animation name: the sum of 13 * i * c over the name's
// bytes (c signed, i its index from 0), with 32-bit wrap-around. The first byte
// never counts, so names that differ only there share a hash.
V_EXPORT int32_t GetCameraNameHash(const char* name);

class V_EXPORT MaxCameraAnimation {
 public:
  // Chunk identifier of the files this system writes ("MCAM"); readers take any.
  static constexpr uint32_t CHUNK_ID = 0x4D41434Du;

  MaxCameraAnimation(MaxCameraAnimationModifier* pOwner, int32_t iNameHash, const char* szRequestName, const char* szFileName);

  // Reads the file named by GetFileName. False (with a log line) when it is
  // missing or damaged; the animation is then unchanged.
  bool Load();
  // Reads from a chunk file opened for reading, at its start.
  bool Read(VChunkFile& file);
  // Writes the animation in the newest form (version 0x20150423).
  bool Save(const char* szFileName) const;
  bool Write(VChunkFile& file) const;

  // Advances the local time by dt and writes the pose at the new time into the
  // owner. True while the time is inside the length.
  bool Evaluate(float dt);
  // Whether the last Evaluate wrote a pose (a pose needs keys to be made from).
  bool HasPose() const { return m_bPoseWritten; }
  // Moves the position and target of every key of every camera.
  void TranslateKeys(float x, float y, float z);
  // Moves the keys so that they carry this offset from the file's places (once,
  // whatever offset they carried before).
  void SetKeyOffset(const hkvVec3& offset);
  const hkvVec3& GetKeyOffset() const { return m_vKeyOffset; }

  MaxCameraAnimationModifier* GetOwner() const { return m_pOwner; }
  int32_t GetNameHash() const { return m_iNameHash; }
  const char* GetRequestName() const { return m_sRequestName; }
  const char* GetFileName() const { return m_sFileName; }
  int GetCameraCount() const { return (int)m_Cameras.size(); }
  const MaxCamera& GetCamera(int i) const { return m_Cameras[(size_t)i]; }
  std::vector<MaxCamera>& Cameras() { return m_Cameras; }
  float GetLength() const { return m_fLength; }
  void SetLength(float length) { if (hkvMath::isFinite(length)) m_fLength = length; }
  float GetLocalTime() const { return m_fLocalTime; }
  void SetLocalTime(float t) { if (hkvMath::isFinite(t)) m_fLocalTime = t; }

 private:
  void WritePose(const MaxCamera& camera, const MaxCameraAnimationFrame& a, const MaxCameraAnimationFrame& b, float f, bool bKeepUp);

  MaxCameraAnimationModifier* m_pOwner;
  int32_t m_iNameHash;
  VString m_sRequestName;  // the name it was asked for
  VString m_sFileName;     // the resolved path
  std::vector<MaxCamera> m_Cameras;
  float m_fLength = 0.0f;
  float m_fLocalTime = 0.0f;
  hkvVec3 m_vKeyOffset;
  bool m_bPoseWritten = false;
};
