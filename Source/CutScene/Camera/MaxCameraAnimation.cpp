/*
 * Loads camera animations from chunk files, plays them on one time line and saves them in the
 * newest form. Read fills local values that replace the members only after the whole record has
 * passed. Evaluate advances the local time, picks a camera and a key pair, and WritePose blends
 * the two keys into the owning modifier, which moves the main camera. Keys may carry a start
 * offset: m_vKeyOffset remembers it, so that SetKeyOffset can exchange it and Write can take it
 * off.
 */
#include "CutScene/Camera/MaxCameraAnimation.h"

#include "Base/VChunkFile.h"
#include "CutScene/Camera/MaxCameraAnimationModifier.h"
#include "Plugin/CDebugLog.h"
#include "Vision/Renderer/VisApiRenderer.h"

int32_t GetCameraNameHash(const char* name) {
  uint32_t hash = 0;
  if (!name) return 0;
  // Unsigned arithmetic gives the wrap-around without signed overflow. For "abc" the sum is 13 * 1
  // * 98 + 13 * 2 * 99 = 3848.
  for (uint32_t i = 0; name[i]; ++i) hash += 13u * i * (uint32_t)(int32_t)(signed char)name[i];
  return (int32_t)hash;
}

MaxCameraAnimation::MaxCameraAnimation(MaxCameraAnimationModifier* pOwner, int32_t iNameHash, const char* szRequestName,
                                       const char* szFileName)
    : m_pOwner(pOwner), m_iNameHash(iNameHash), m_sRequestName(szRequestName), m_sFileName(szFileName) {}

bool MaxCameraAnimation::Load() {
  VChunkFile file;
  if (!file.Open(m_sFileName)) {
    CDebugLog::GetInstance()->ShowLog(0, "Camera animation '%s' not loaded: file not found", m_sFileName.AsChar());
    return false;
  }
  const bool ok = Read(file);
  file.Close();
  return ok;
}

bool MaxCameraAnimation::Read(VChunkFile& file) {
  VString error;
  std::vector<MaxCamera> cameras;
  float length = 0.0f;
  auto fail = [&](const char* reason) {
    CDebugLog::GetInstance()->ShowLog(0, "Camera animation '%s' not loaded: %s", m_sFileName.AsChar(),
                                      file.IsInErrorState() ? file.GetLastError() : reason);
    return false;
  };
  CHUNKIDTYPE id = 0;
  int chunkLength = 0;
  if (!file.OpenChunk(&id, &chunkLength)) return fail("no chunk");
  int version = 0;
  if (!file.ReadInt(version)) return fail("no version");
  // The oldest form holds one camera with no count or length before it, so the length comes from
  // that camera's duration.
  if (version == MaxCamera::VERSION_20130507) {
    cameras.resize(1);
    if (!cameras[0].Read(file, version, error)) return fail(error);
    length = cameras[0].m_fDuration;
  } else if (version >= MaxCamera::VERSION_20130604) {
    if (version > MaxCamera::VERSION_20150423) version = MaxCamera::VERSION_20150423;
    int count = 0;
    file.ReadInt(count);
    if (!file.ReadFloat(length) || !hkvMath::isFinite(length)) return fail("bad header");
    // The smallest camera record is 36 bytes: a count can never claim more than that allows.
    if (count <= 0 || count > file.GetChunkBytesLeft() / 36) {
      error.Format("camera count %d out of range", count);
      return fail(error);
    }
    // The count has to be checked before this resize, or a damaged one could ask for a huge
    // allocation. With 100 bytes left, 100 / 36 gives 2, so a count of 3 is refused.
    cameras.resize((size_t)count);
    for (MaxCamera& camera : cameras)
      if (!camera.Read(file, version, error)) return fail(error);
  } else {
    error.Format("unknown version 0x%08X", (unsigned)version);
    return fail(error);
  }
  if (file.IsInErrorState()) return fail("damaged file");
  file.EndChunk();
  m_Cameras = std::move(cameras);
  m_fLength = length;
  m_fLocalTime = 0.0f;
  // Fresh keys stand at the file's places. An offset left over from earlier keys would make the
  // next SetKeyOffset subtract something these do not carry.
  m_vKeyOffset = hkvVec3();
  return true;
}

bool MaxCameraAnimation::Save(const char* szFileName) const {
  VChunkFile file;
  if (!file.Create(szFileName)) {
    CDebugLog::GetInstance()->ShowLog(0, "Camera animation '%s' not saved: the file cannot be created", szFileName ? szFileName : "");
    return false;
  }
  bool ok = Write(file);
  ok = file.Close() && ok;
  if (!ok) CDebugLog::GetInstance()->ShowLog(0, "Camera animation '%s' not saved: the file cannot be written", szFileName);
  return ok;
}

bool MaxCameraAnimation::Write(VChunkFile& file) const {
  bool ok = file.StartChunk(CHUNK_ID);
  ok = file.WriteInt(MaxCamera::VERSION_20150423) && ok;
  ok = file.WriteInt((int)m_Cameras.size()) && ok;
  ok = file.WriteFloat(m_fLength) && ok;
  // Keys are written where the file put them, without the offset of a start.
  for (const MaxCamera& camera : m_Cameras) {
    MaxCamera stored = camera;
    for (MaxCameraAnimationFrame& key : stored.m_Keys) {
      key.m_vPosition -= m_vKeyOffset;
      key.m_vTarget -= m_vKeyOffset;
    }
    ok = stored.Write(file) && ok;
  }
  return file.EndChunk() && ok;
}

// A direct call leaves m_vKeyOffset alone, so the move outlives later offset changes and ends up
// in a saved file. Up vectors are directions and do not move.
void MaxCameraAnimation::TranslateKeys(float x, float y, float z) {
  const hkvVec3 d(x, y, z);
  if (!d.isValid()) return;
  for (MaxCamera& camera : m_Cameras)
    for (MaxCameraAnimationFrame& key : camera.m_Keys) {
      key.m_vPosition += d;
      key.m_vTarget += d;
    }
}

void MaxCameraAnimation::SetKeyOffset(const hkvVec3& offset) {
  if (!offset.isValid()) return;
  // Only the difference is applied: keys that carry (10,0,0) and shall carry (4,0,0) move by
  // (-6,0,0).
  const hkvVec3 d = offset - m_vKeyOffset;
  TranslateKeys(d.x, d.y, d.z);
  m_vKeyOffset = offset;
}

// Blends linearly with f, which is not clamped: 0 gives key a, 1 gives key b, and values outside
// run on past the keys. With bKeepUp the owner's up vector is left as it was.
void MaxCameraAnimation::WritePose(const MaxCamera& camera, const MaxCameraAnimationFrame& a, const MaxCameraAnimationFrame& b,
                                   float f, bool bKeepUp) {
  const hkvVec3 position = a.m_vPosition + (b.m_vPosition - a.m_vPosition) * f;
  const hkvVec3 target = a.m_vTarget + (b.m_vTarget - a.m_vTarget) * f;
  const hkvVec3 up = a.m_vUp + (b.m_vUp - a.m_vUp) * f;
  const float fov = a.m_fFov + (b.m_fFov - a.m_fFov) * f;
  // Extended far beyond two close keys the pose may leave the numbers: no pose then,
  // the camera stays where it is.
  if (!position.isValid() || !target.isValid() || !hkvMath::isFinite(fov) || (!bKeepUp && !up.isValid())) return;
  m_pOwner->SetPose(position, target, fov);
  if (!bKeepUp) m_pOwner->SetUp(up);
  if (IVRendererNode* node = VisRenderer_cl::GetInstance().GetCurrentRendererNode()) node->SetClipPlanes(camera.m_fNear, camera.m_fFar);
  m_bPoseWritten = true;
}

bool MaxCameraAnimation::Evaluate(float dt) {
  m_bPoseWritten = false;
  if (hkvMath::isFinite(dt)) m_fLocalTime += dt;
  const float t = m_fLocalTime;
  if (t >= m_fLength) {
    if (m_Cameras.empty()) return false;
    // The end pose: the last key of the camera whose window ends last.
    const MaxCamera* last = &m_Cameras[0];
    for (const MaxCamera& camera : m_Cameras)
      if (camera.m_fEnd > last->m_fEnd) last = &camera;
    if (last->m_Keys.empty()) return false;  // no key, no pose
    const MaxCameraAnimationFrame& key = last->m_Keys.back();
    WritePose(*last, key, key, 0.0f, last->m_bNoUpVector);
    return false;
  }
  for (const MaxCamera& camera : m_Cameras) {
    if (!camera.IsInWindow(t)) continue;
    const int j = camera.FindKeyPair(t);
    if (j < 0) continue;
    const MaxCameraAnimationFrame& a = camera.m_Keys[(size_t)j];
    const MaxCameraAnimationFrame& b = camera.m_Keys[(size_t)j + 1];
    // FindKeyPair guarantees a.time <= t < b.time, so the divisor is positive and f lies in [0,
    // 1). Keys at 1 and 3 with t = 1.5 give f = 0.25.
    WritePose(camera, a, b, (t - a.m_fTime) / (b.m_fTime - a.m_fTime), camera.m_bNoUpVector);
    return true;
  }
  if (m_Cameras.empty()) return false;
  // No camera covers t: extrapolate the first camera's first two keys.
  const MaxCamera& first = m_Cameras[0];
  if (first.m_Keys.size() < 2) return true;  // inside the length, but no pose can be made
  const MaxCameraAnimationFrame& a = first.m_Keys[0];
  const MaxCameraAnimationFrame& b = first.m_Keys[1];
  const float span = b.m_fTime - a.m_fTime;
  // Outside the two keys f leaves [0, 1]: keys at 2 and 4 with t = 1 give -0.5. Two keys at one
  // time give f = 0, the first key's pose.
  WritePose(first, a, b, span != 0.0f ? (t - a.m_fTime) / span : 0.0f, true);
  if (m_bPoseWritten) m_pOwner->SetUp(hkvVec3(0, 0, 1));
  return true;
}
