// Feeds arbitrary bytes to the camera animation reader. What it accepts evaluates to
// finite poses at any time, and writing it and reading it back gives the same cameras
// (the field of view and the look-at target pass through the file's units, so they
// compare within the rounding of that conversion).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Base/VBaseLog.h"
#include "Base/VChunkFile.h"
#include "CutScene/Camera/MaxCameraAnimation.h"
#include "CutScene/Camera/MaxCameraAnimationModifier.h"
#include "Plugin/CDebugLog.h"

namespace {
bool Finite(const hkvVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Equal within the rounding of a conversion there and back, at the scale of the values
// the conversion went through.
bool Near(float a, float b, float scale = 0.0f) {
  const float m = std::fmax(std::fmax(1.0f, scale), std::fmax(std::fabs(a), std::fabs(b)));
  return std::fabs(a - b) <= 1e-4f * m;
}
bool Near(const hkvVec3& a, const hkvVec3& b, const hkvVec3& through) {
  const float scale = std::fmax(std::fabs(through.x), std::fmax(std::fabs(through.y), std::fabs(through.z)));
  return Near(a.x, b.x, scale) && Near(a.y, b.y, scale) && Near(a.z, b.z, scale);
}

bool SameCameras(const MaxCameraAnimation& a, const MaxCameraAnimation& b) {
  if (a.GetCameraCount() != b.GetCameraCount() || a.GetLength() != b.GetLength()) return false;
  for (int i = 0; i < a.GetCameraCount(); ++i) {
    const MaxCamera& x = a.GetCamera(i);
    const MaxCamera& y = b.GetCamera(i);
    if (x.m_iFlags != y.m_iFlags || x.m_fStart != y.m_fStart || x.m_fEnd != y.m_fEnd || x.m_fNear != y.m_fNear || x.m_fFar != y.m_fFar ||
        !Near(x.m_fFov, y.m_fFov) || x.GetKeyCount() != y.GetKeyCount())
      return false;
    for (int k = 0; k < x.GetKeyCount(); ++k) {
      const MaxCameraAnimationFrame& p = x.m_Keys[(size_t)k];
      const MaxCameraAnimationFrame& q = y.m_Keys[(size_t)k];
      if (p.m_fTime != q.m_fTime || !Near(p.m_fFov, q.m_fFov) || !(p.m_vPosition == q.m_vPosition) || !(p.m_vUp == q.m_vUp) ||
          !Near(p.m_vTarget, q.m_vTarget, p.m_vPosition))
        return false;
    }
  }
  return true;
}

std::vector<uint8_t> Written(const MaxCameraAnimation& a) {
  VChunkFile out;
  out.CreateInMemory();
  if (!a.Write(out)) __builtin_trap();
  std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  return bytes;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CDebugLog::GetInstance()->UnuseLogFile(true);
  VBaseLog::SetHandler([](const char*) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VChunkFile in;
  in.OpenFromMemory(data, size);
  MaxCameraAnimationModifier owner;
  MaxCameraAnimation a(&owner, 0, "fuzz", "fuzz");
  if (!a.Read(in)) return 0;

  // The round trip, before anything moves the keys.
  const std::vector<uint8_t> first = Written(a);
  VChunkFile again;
  again.OpenFromMemory(first.data(), first.size());
  MaxCameraAnimation b(&owner, 0, "fuzz", "fuzz");
  if (!b.Read(again) || !SameCameras(a, b)) __builtin_trap();

  // Poses at times before, inside and past the length, with and without an offset.
  const float length = a.GetLength();
  for (const hkvVec3& offset : {hkvVec3(0, 0, 0), hkvVec3(10, 20, 30)}) {
    a.SetKeyOffset(offset);
    for (float t : {-1.0f, 0.0f, 0.25f, 0.5f * length, 1.0f, length, 1e6f}) {
      a.SetLocalTime(t);
      a.Evaluate(0.01f);
      if (!a.HasPose()) continue;
      if (!Finite(owner.GetPosition()) || !Finite(owner.GetTarget()) || !Finite(owner.GetUp()) || !std::isfinite(owner.GetFov()))
        __builtin_trap();
    }
  }
  return 0;
}
