// The action data of one animation: its name, mode (2: clear the character's
// action queue when the animation starts) and triggers, owned here.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Base/VString.h"
#include "EnginePlugin/ActionData/ActionTrigger.h"

class VISION_APIFUNC VAnimationInfo {
 public:
  VString m_sAnimationName;
  int32_t m_iMode = 0;

  int GetTriggerCount() const { return (int)m_Triggers.size(); }
  ActionTrigger* GetTrigger(int i) const { return i >= 0 && i < GetTriggerCount() ? m_Triggers[(size_t)i].get() : nullptr; }
  void AddTrigger(ActionTrigger* t) { m_Triggers.emplace_back(t); }

 private:
  std::vector<std::unique_ptr<ActionTrigger>> m_Triggers;
};
