// A host's component that runs the host's action once, when it is taken off its owner (a
// call out of whatever takes it off: the owner's disposal, a component removed by hand).
#pragma once

#include <functional>
#include <utility>

#include "Vision/IVObjectComponent.h"

class ActOnLeaving : public IVObjectComponent {
 public:
  explicit ActOnLeaving(std::function<void()> action) : m_Action(std::move(action)) {}
  void SetOwner(VisTypedEngineObject_cl* pOwner) override {
    IVObjectComponent::SetOwner(pOwner);
    if (!pOwner)
      if (auto once = std::exchange(m_Action, nullptr)) once();
  }

 private:
  std::function<void()> m_Action;
};
