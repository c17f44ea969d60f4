// A host's component that makes more as it comes off its object (a callee of a clean-up that
// goes on until none is left: docs/call-outs.md, "Until none is left"), while the count it
// shares with the others it made allows, one fewer each time: an entity of the class it names
// (made by name, as a host that does not link the class's library makes it) carrying another
// such component, or, naming no class, another such component on the object it came off.
// Engine only (the programs that do not link the test support use it too).
#pragma once

#include <memory>
#include <utility>

#include "Vision/IVObjectComponent.h"
#include "Vision/Vision.h"

class MakesMoreAsItComesOff : public IVObjectComponent {
 public:
  MakesMoreAsItComesOff(const char* szEntityClass, std::shared_ptr<int> pLeft) : m_szEntityClass(szEntityClass), m_pLeft(std::move(pLeft)) {}
  void SetOwner(VisTypedEngineObject_cl* pOwner) override {
    VisTypedEngineObject_cl* former = GetOwner();
    IVObjectComponent::SetOwner(pOwner);
    if (pOwner || !former || *m_pLeft <= 0) return;
    --*m_pLeft;
    VisTypedEngineObject_cl* to = m_szEntityClass ? Vision::Game.CreateEntity(m_szEntityClass, hkvVec3()) : former;
    // Held until the object has it (a host's exception as it joins takes it along).
    const IVObjectComponentPtr made = new MakesMoreAsItComesOff(m_szEntityClass, m_pLeft);
    if (to) to->AddComponent(made);
  }

 private:
  const char* m_szEntityClass;  // null: components on the former owner
  std::shared_ptr<int> m_pLeft;
};
