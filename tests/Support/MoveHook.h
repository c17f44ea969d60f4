// A host's component that hears its owner's moves and turns: it counts them and acts once,
// at the first move after an action was given (the action may take the owner, the
// component or anything else away; the hook touches nothing of itself after it).
#pragma once

#include <functional>
#include <utility>

#include "Vision/IVObjectComponent.h"

class MoveHook : public IVObjectComponent {
 public:
  void OnOwnerTransformChanged() override {
    ++m_iMoves;
    if (auto once = std::exchange(m_OnMove, nullptr)) once();
  }
  std::function<void()> m_OnMove;
  int m_iMoves = 0;
};
