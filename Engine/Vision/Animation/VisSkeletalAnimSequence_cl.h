// A skeletal sequence: per bone (by name) rotation and translation keys.
#pragma once

#include <vector>

#include "Base/hkvMath.h"
#include "Vision/Animation/VisAnimSequence_cl.h"

class VisSkeleton_cl;
class VisSkeletalAnimResult_cl;

class VISION_APIFUNC VisSkeletalAnimSequence_cl : public VisAnimSequence_cl {
 public:
  struct Key {
    float m_fTime = 0.0f;
    bool m_bHasRotation = false, m_bHasTranslation = false;
    hkvQuat m_Rotation;
    hkvVec3 m_Translation;
  };
  struct Track {
    VString m_sBoneName;
    std::vector<Key> m_Keys;  // in time order
  };

  VisSkeletalAnimSequence_cl() : VisAnimSequence_cl(VIS_MODELANIM_SKELETAL) {}

  // Adds a key to the bone's track (keys are kept in time order).
  void AddKey(const char* boneName, const Key& key);
  int GetTrackCount() const { return (int)m_Tracks.size(); }
  const Track& GetTrack(int i) const { return m_Tracks[(size_t)i]; }

  // Writes the pose at time into result for the bones of skeleton that have a
  // track (interpolated between keys); other bones are left as they are.
  void SamplePose(float time, const VisSkeleton_cl* skeleton, VisSkeletalAnimResult_cl& result) const;

  VisAnimSequence_cl* Clone() const override;
  int GetMemoryFootprint() const override;

 private:
  std::vector<Track> m_Tracks;
};
