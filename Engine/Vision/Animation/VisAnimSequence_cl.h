// An animation sequence: name, length, kind and events. Skeletal sequences
// (VisSkeletalAnimSequence_cl) add bone tracks.
#pragma once

#include <vector>

#include "Base/VRefCounter.h"
#include "Base/VString.h"
#include "Base/hkvMath.h"
#include "Vision/Animation/VisAnimEventList_cl.h"

class VisAnimSequenceSet_cl;

enum VisModelAnimType_e {
  VIS_MODELANIM_UNKNOWN = 0,
  VIS_MODELANIM_VERTEX = 1,
  VIS_MODELANIM_SKELETAL = 2,
};

class VISION_APIFUNC VisAnimSequence_cl : public VRefCounter {
 public:
  explicit VisAnimSequence_cl(VisModelAnimType_e type) : m_eType(type) {}

  const char* GetName() const { return m_sName.AsChar(); }
  void SetName(const char* name) { m_sName = name; }
  float GetLength() const { return m_fLength; }
  void SetLength(float length) { m_fLength = length > 0.0f ? length : 0.0f; }
  VisModelAnimType_e GetType() const { return m_eType; }

  // The set that owns the sequence (not a reference).
  VisAnimSequenceSet_cl* GetOwnerSequenceSet() const { return m_pOwnerSet; }
  void SetOwnerSequenceSet(VisAnimSequenceSet_cl* set) { m_pOwnerSet = set; }

  // Events in time order. A control that plays the sequence takes a copy of them.
  bool AddEvent(float time, int id, const char* name = nullptr) { return m_Events.AddEvent(time, id, name); }
  // A string event (its id from the animation manager's event-string table).
  bool AddEvent(float time, const char* text) { return m_Events.AddEvent(time, text); }
  int GetEventCount() const { return m_Events.GetEventCount(); }
  const VisAnimEvent_cl& GetEvent(int i) const { return m_Events.GetEvent(i); }
  const VisAnimEventList_cl& GetEventList() const { return m_Events; }

  // Motion-delta track: keys of (time, offset), each the distance the animated
  // object moves over the time since the previous key. Kept in time order (a key
  // at the time of another comes after it). Offsets that are not finite are refused.
  struct MotionDeltaKey {
    float m_fTime = 0.0f;
    hkvVec3 m_vOffset;
  };
  bool AddMotionDeltaKey(float time, const hkvVec3& offset);
  bool HasMotionDelta() const { return !m_MotionDelta.empty(); }
  int GetMotionDeltaKeyCount() const { return (int)m_MotionDelta.size(); }
  const MotionDeltaKey& GetMotionDeltaKey(int i) const { return m_MotionDelta[(size_t)i]; }
  // The sum of the offsets of the keys with from < time <= to; when from > to (the
  // animation wrapped) of the keys after from and those up to to.
  hkvVec3 GetMotionDeltaSum(float from, float to) const;

  // A copy without an owner.
  virtual VisAnimSequence_cl* Clone() const;
  virtual int GetMemoryFootprint() const { return (int)sizeof(*this) + GetEventCount() * (int)sizeof(VisAnimEvent_cl); }

 protected:
  VisModelAnimType_e m_eType;
  VString m_sName;
  float m_fLength = 0.0f;
  VisAnimSequenceSet_cl* m_pOwnerSet = nullptr;
  VisAnimEventList_cl m_Events;
  std::vector<MotionDeltaKey> m_MotionDelta;
};
