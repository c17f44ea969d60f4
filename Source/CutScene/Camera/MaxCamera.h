// One camera of a camera animation file: its clip planes, its optional time
// window and its keys on the animation's time line.
#pragma once

#include <vector>

#include "Base/VString.h"
#include "Base/hkvMath.h"

class VChunkFile;

// One key: time, field of view in degrees, position, up vector and look-at target.
struct V_EXPORT MaxCameraAnimationFrame {
  float m_fTime = 0.0f;
  float m_fFov = 0.0f;
  hkvVec3 m_vPosition;
  hkvVec3 m_vUp;  // (0,0,0) in files before 0x20150423
  hkvVec3 m_vTarget;
};

class V_EXPORT MaxCamera {
 public:
  // File versions.
  static constexpr int VERSION_20130507 = 0x20130507;
  static constexpr int VERSION_20130604 = 0x20130604;
  static constexpr int VERSION_20150423 = 0x20150423;
  // Flags bit 0: the camera counts only while the time lies in [start, end).
  static constexpr uint32_t FLAG_WINDOW = 1;
  // Multipliers from the file's radians to degrees.
  static constexpr float CAMERA_FOV_TO_DEGREES = 57.32484f;
  static constexpr float KEY_FOV_FACTOR_1 = 90.0f;
  static constexpr float KEY_FOV_FACTOR_2 = 0.6369426f;
  static constexpr float MIN_NEAR_CLIP = 0.01f;
  // Distance of the look-at target along the key's direction (0x20150423 keys).
  static constexpr float TARGET_DISTANCE = 200.0f;
  // The largest magnitude a value of a camera record may have (far beyond any world);
  // a record with a larger one is refused as damaged.
  static constexpr float MAX_FILE_VALUE = 1e15f;

  // Reads one camera record at the file's position (inside the animation's chunk).
  // False on damaged data, with the reason in sError.
  bool Read(VChunkFile& file, int version, VString& sError);
  // Writes the record in the 0x20150423 form.
  bool Write(VChunkFile& file) const;
  // Key size in the file for a version: 32 bytes up to 0x20130604, 56 from 0x20150423.
  static int GetKeySize(int version);

  bool IsWindowed() const { return (m_iFlags & FLAG_WINDOW) != 0; }
  bool IsInWindow(float t) const { return !IsWindowed() || (m_fStart <= t && t < m_fEnd); }
  int GetKeyCount() const { return (int)m_Keys.size(); }
  // The first key index j with key[j].time <= t < key[j+1].time, or -1.
  int FindKeyPair(float t) const;

  uint32_t m_iFlags = 0;
  std::vector<MaxCameraAnimationFrame> m_Keys;
  bool m_bNoUpVector = false;
  float m_fFov = 0.0f;
  float m_fNear = 0.0f;
  float m_fFar = 0.0f;
  float m_fStart = 0.0f;
  float m_fEnd = 0.0f;
  float m_fDuration = 0.0f;
  bool m_bKeysSorted = true;  // key times never decrease (found at load)
};
