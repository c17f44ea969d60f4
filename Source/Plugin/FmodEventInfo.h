// One loaded sound-action file: its key, its sound project and, per animation,
// the sound triggers in file order (owned).
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "Base/VString.h"
#include "Plugin/FmodEventData.h"

struct FmodEventAnimation {
  VString m_sAnimationName;
  std::vector<std::unique_ptr<FmodEventData>> m_Events;
};

struct FmodEventInfo {
  VString m_sFileKey;
  VString m_sProjectName;
  std::map<VString, std::unique_ptr<FmodEventAnimation>> m_Animations;

  // The sound triggers of an animation; null when it has none.
  const FmodEventAnimation* FindAnimation(const char* name) const {
    auto it = m_Animations.find(VString(name));
    return it == m_Animations.end() ? nullptr : it->second.get();
  }
};
