/*
 * Reads and writes one camera record of a chunk file and finds the pair of keys around a time.
 * Read follows the layout of the given version, converts the angles and turns stored directions
 * into target points. Write reverses those conversions but knows a single layout, the one with
 * 56-byte keys. FindKeyPair relies on the order flag that Read settles last.
 */
#include "CutScene/Camera/MaxCamera.h"

#include <algorithm>
#include <cmath>

#include "Base/VChunkFile.h"

namespace {
// A float of the file; a value that is not finite, or lies beyond MAX_FILE_VALUE, makes
// the record unreadable (so that everything computed from it, and its form written
// back, stays finite).
bool InRange(float v) { return hkvMath::isFinite(v) && std::fabs(v) <= MaxCamera::MAX_FILE_VALUE; }
bool ReadFinite(VChunkFile& file, float& v) { return file.ReadFloat(v) && InRange(v); }
bool ReadFinite(VChunkFile& file, hkvVec3& v) { return file.ReadVec3(v) && InRange(v.x) && InRange(v.y) && InRange(v.z); }
}  // namespace

// The sizes are the floats Read takes per key: time, angle and four vectors make 14 floats or 56
// bytes, time, angle and two vectors make 8 or 32.
int MaxCamera::GetKeySize(int version) { return version >= VERSION_20150423 ? 56 : 32; }

// On false the members may already be partly filled, so the object is not to be used then.
bool MaxCamera::Read(VChunkFile& file, int version, VString& sError) {
  int nameLength = 0;
  if (!file.ReadInt(nameLength) || nameLength < 0 || nameLength > file.GetChunkBytesLeft()) {
    sError = "camera name length out of range";
    return false;
  }
  file.Read(nullptr, (size_t)nameLength);
  const bool windowed = version >= VERSION_20130604;
  if (windowed) {
    file.ReadDWord(m_iFlags);
    if (!ReadFinite(file, m_fStart) || !ReadFinite(file, m_fEnd)) {
      sError = "bad camera window";
      return false;
    }
  }
  int kind = 0;
  file.ReadInt(kind);
  if (kind != 1 && version <= VERSION_20130604) {
    sError.Format("camera kind %d is not 1", kind);
    return false;
  }
  // Other kinds were refused above for these versions, so the flag depends on the version alone
  // here.
  m_bNoUpVector = kind == 1 && version <= VERSION_20130604;
  if (!ReadFinite(file, m_fFov) || !ReadFinite(file, m_fNear) || !ReadFinite(file, m_fFar)) {
    sError = "bad camera lens";
    return false;
  }
  if (m_fNear < MIN_NEAR_CLIP) m_fNear = MIN_NEAR_CLIP;
  m_fFov *= CAMERA_FOV_TO_DEGREES;
  int keyCount = 0;
  if (!file.ReadInt(keyCount)) {
    sError = "truncated camera record";
    return false;
  }
  if (keyCount < 0) {
    sError.Format("negative key count %d", keyCount);
    return false;
  }
  // A record without keys ends here, before the duration field is looked for.
  if (keyCount == 0) return true;
  if (version == VERSION_20130507 && !ReadFinite(file, m_fDuration)) {
    sError = "bad camera duration";
    return false;
  }
  const int keySize = GetKeySize(version);
  // Dividing avoids the overflow that multiplying a huge count could cause, and bounds the resize
  // below. With 1000 bytes left and 56-byte keys, 17 keys pass and 18 are refused.
  if (keyCount > file.GetChunkBytesLeft() / keySize) {
    sError.Format("%d keys do not fit in the %d bytes left", keyCount, file.GetChunkBytesLeft());
    return false;
  }
  m_Keys.resize((size_t)keyCount);
  for (MaxCameraAnimationFrame& key : m_Keys) {
    // Each read stands before "&& ok", so all fields of the key are consumed even after one fails.
    bool ok = ReadFinite(file, key.m_fTime);
    if (version >= VERSION_20130604) m_fDuration = hkvMath::Max(m_fDuration, key.m_fTime);
    ok = ReadFinite(file, key.m_fFov) && ok;
    key.m_fFov = key.m_fFov * KEY_FOV_FACTOR_1;
    key.m_fFov = key.m_fFov * KEY_FOV_FACTOR_2;
    if (version >= VERSION_20150423) {
      hkvVec3 skipped, direction;
      ok = ReadFinite(file, skipped) && ok;
      ok = ReadFinite(file, key.m_vUp) && ok;
      ok = ReadFinite(file, direction) && ok;
      ok = ReadFinite(file, key.m_vPosition) && ok;
      // The stored direction points from the target to the camera, hence the minus; Write gets it
      // back as position minus target over the same distance.
      key.m_vTarget = key.m_vPosition - direction * TARGET_DISTANCE;
      ok = ok && key.m_vTarget.isValid();
    } else {
      ok = ReadFinite(file, key.m_vPosition) && ok;
      ok = ReadFinite(file, key.m_vTarget) && ok;
    }
    if (!ok) {
      sError = "bad camera key";
      return false;
    }
  }
  for (size_t i = 1; i < m_Keys.size(); ++i)
    if (m_Keys[i].m_fTime < m_Keys[i - 1].m_fTime) m_bKeysSorted = false;
  return true;
}

bool MaxCamera::Write(VChunkFile& file) const {
  bool ok = file.WriteString("Camera");
  ok = file.WriteDWord(m_iFlags) && ok;
  ok = file.WriteFloat(m_fStart) && file.WriteFloat(m_fEnd) && ok;
  ok = file.WriteInt(1) && ok;
  ok = file.WriteFloat(m_fFov / CAMERA_FOV_TO_DEGREES) && ok;
  ok = file.WriteFloat(m_fNear) && file.WriteFloat(m_fFar) && ok;
  ok = file.WriteInt((int)m_Keys.size()) && ok;
  for (const MaxCameraAnimationFrame& key : m_Keys) {
    ok = file.WriteFloat(key.m_fTime) && ok;
    ok = file.WriteFloat(key.m_fFov / KEY_FOV_FACTOR_2 / KEY_FOV_FACTOR_1) && ok;
    ok = file.WriteVec3(hkvVec3()) && ok;
    ok = file.WriteVec3(key.m_vUp) && ok;
    ok = file.WriteVec3((key.m_vPosition - key.m_vTarget) * (1.0f / TARGET_DISTANCE)) && ok;
    ok = file.WriteVec3(key.m_vPosition) && ok;
  }
  return ok;
}

// Answers the index j with time j <= t < time j+1, or -1 before the first key, from the last key
// on, or with fewer than two keys.
int MaxCamera::FindKeyPair(float t) const {
  const int count = (int)m_Keys.size();
  if (count < 2) return -1;
  if (m_bKeysSorted) {
    // With times in order the pair is the one before the first key past t.
    auto it = std::upper_bound(m_Keys.begin(), m_Keys.end(), t,
                               [](float v, const MaxCameraAnimationFrame& k) { return v < k.m_fTime; });
    // Keys of equal time never form the pair: for times 0, 1, 1, 2 and t = 1, next is 3 and the
    // answer 2, so the pair's time span is above zero.
    const int next = (int)(it - m_Keys.begin());
    return next >= 1 && next < count ? next - 1 : -1;
  }
  // With times out of order, the first neighbouring pair in stored order that encloses t wins.
  for (int j = 0; j + 1 < count; ++j)
    if (m_Keys[(size_t)j].m_fTime <= t && t < m_Keys[(size_t)j + 1].m_fTime) return j;
  return -1;
}
