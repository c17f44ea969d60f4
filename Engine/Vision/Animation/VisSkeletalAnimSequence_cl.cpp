/*
 * Stores keys in one track per bone name and samples them into a pose. AddKey keeps each track
 * sorted by time, and FindKeys depends on that order to pick the neighbours of the sampled time.
 * SamplePose then interpolates rotation and translation separately and writes only the bones it
 * has keys for.
 */
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"

#include <algorithm>

#include "Vision/Animation/VisSkeletalAnimResult_cl.h"
#include "Vision/Animation/VisSkeleton_cl.h"

void VisSkeletalAnimSequence_cl::AddKey(const char* boneName, const Key& key) {
  Track* track = nullptr;
  for (Track& t : m_Tracks)
    if (t.m_sBoneName == boneName) track = &t;
  if (!track) {
    m_Tracks.push_back(Track());
    track = &m_Tracks.back();
    track->m_sBoneName = boneName;
  }
  // upper_bound places a key after those with an equal time, so the one added last comes last.
  auto it = std::upper_bound(track->m_Keys.begin(), track->m_Keys.end(), key.m_fTime,
                             [](float t, const Key& k) { return t < k.m_fTime; });
  track->m_Keys.insert(it, key);
}

namespace {
// The two keys around time that carry the wanted channel, and the blend between them.
template <class Has>
bool FindKeys(const std::vector<VisSkeletalAnimSequence_cl::Key>& keys, float time, Has has, const VisSkeletalAnimSequence_cl::Key*& a,
              const VisSkeletalAnimSequence_cl::Key*& b, float& t) {
  a = b = nullptr;
  for (const auto& k : keys) {
    if (!has(k)) continue;
    // In time order, a ends as the last key at or before time and b stays the first one after it.
    // Of several keys at the same time, the last added becomes a.
    if (k.m_fTime <= time) a = &k;
    else if (!b) b = &k;
  }
  if (!a && !b) return false;
  // Outside the keyed range both pointers name the same key, so the pose holds at the first or
  // last key instead of extrapolating.
  if (!a) { a = b; t = 0.0f; return true; }
  if (!b) { b = a; t = 0.0f; return true; }
  float span = b->m_fTime - a->m_fTime;
  // Keys at 1 and 3 seconds sampled at 1.5 give 0.5 / 2 = 0.25.
  t = span > 0.0f ? (time - a->m_fTime) / span : 0.0f;
  return true;
}
}  // namespace

void VisSkeletalAnimSequence_cl::SamplePose(float time, const VisSkeleton_cl* skeleton, VisSkeletalAnimResult_cl& result) const {
  if (!skeleton) return;
  for (const Track& track : m_Tracks) {
    // Bones are matched by name on each call, so a sequence can be sampled on different skeletons;
    // tracks without a matching bone are skipped.
    int bone = skeleton->GetBoneIndexByName(track.m_sBoneName);
    if (bone < 0 || bone >= result.GetBoneCount()) continue;
    const Key *a, *b;
    float t;
    if (FindKeys(track.m_Keys, time, [](const Key& k) { return k.m_bHasRotation; }, a, b, t)) {
      hkvQuat q;
      q.setSlerp(a->m_Rotation, b->m_Rotation, t);
      result.SetBoneRotation(bone, q);
    }
    // The search is repeated because a key may carry only one channel: a rotation-only key at 1
    // does not disturb translation keys at 0 and 2.
    if (FindKeys(track.m_Keys, time, [](const Key& k) { return k.m_bHasTranslation; }, a, b, t)) {
      hkvVec3 v;
      v.setInterpolate(a->m_Translation, b->m_Translation, t);
      result.SetBoneTranslation(bone, v);
    }
  }
}

VisAnimSequence_cl* VisSkeletalAnimSequence_cl::Clone() const {
  // Members are copied one by one into a fresh object, so a member added to the class must be
  // added here too.
  VisSkeletalAnimSequence_cl* c = new VisSkeletalAnimSequence_cl();
  c->m_sName = m_sName;
  c->m_fLength = m_fLength;
  c->m_Events = m_Events;
  c->m_MotionDelta = m_MotionDelta;
  c->m_Tracks = m_Tracks;
  return c;
}

int VisSkeletalAnimSequence_cl::GetMemoryFootprint() const {
  int n = VisAnimSequence_cl::GetMemoryFootprint();
  // Counts the keys in use, not the spare capacity of the vectors.
  for (const Track& t : m_Tracks) n += (int)sizeof(Track) + (int)(t.m_Keys.size() * sizeof(Key));
  return n;
}
