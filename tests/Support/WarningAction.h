// A host that runs its action at the next warning the engine sends out (the output
// listener), once, for the length of a scope. Hearing a warning is a call out.
#pragma once

#include <functional>
#include <utility>

#include "Support/OutputListenerScope.h"

class WarningAction {
 public:
  explicit WarningAction(std::function<void()> action) : m_Action(std::move(action)) {}

 private:
  static void Heard(void* self, VisApiMessageType_e type, const char*) {
    auto* me = static_cast<WarningAction*>(self);
    if (type != VIS_MESSAGETYPE_WARNING || !me->m_Action) return;
    const std::function<void()> action = std::exchange(me->m_Action, nullptr);
    action();
  }

  std::function<void()> m_Action;
  OutputListenerScope m_Listening{&WarningAction::Heard, this};
};
