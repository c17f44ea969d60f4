// A host's component that makes more as it comes off its object (a callee of a clean-up that
// goes on until none is left: docs/call-outs.md, "Until none is left"), while the count it
// shares with the others it made allows, one fewer each time: an entity of the class it names
// (made by name, as a host that does not link the class's library makes it) carrying another
// such component, or, naming no class, another such component on the object it came off. A host
// that makes short-lived entities removes each as soon as it made it (REMOVES_WHAT_IT_MAKES).
// Engine only (the programs that do not link the test support use it too).
#pragma once

#include <memory>
#include <utility>

#include "Vision/IVObjectComponent.h"
#include "Vision/Vision.h"

class MakesMoreAsItComesOff : public IVObjectComponent {
 public:
  enum Made { KEEPS_WHAT_IT_MAKES, REMOVES_WHAT_IT_MAKES };
  MakesMoreAsItComesOff(const char* szEntityClass, std::shared_ptr<int> pLeft, Made made = KEEPS_WHAT_IT_MAKES)
      : m_szEntityClass(szEntityClass), m_pLeft(std::move(pLeft)), m_eMade(made) {}
  void SetOwner(VisTypedEngineObject_cl* pOwner) override {
    VisTypedEngineObject_cl* former = GetOwner();
    IVObjectComponent::SetOwner(pOwner);
    if (pOwner || !former || *m_pLeft <= 0) return;
    --*m_pLeft;
    VisBaseEntity_cl* entity = m_szEntityClass ? Vision::Game.CreateEntity(m_szEntityClass, hkvVec3()) : nullptr;
    VisTypedEngineObject_cl* to = m_szEntityClass ? entity : former;
    // Held until the object has it (a host's exception as it joins takes it along).
    const IVObjectComponentPtr made = new MakesMoreAsItComesOff(m_szEntityClass, m_pLeft, m_eMade);
    if (!to) return;
    to->AddComponent(made);
    if (entity && m_eMade == REMOVES_WHAT_IT_MAKES) entity->Remove();
  }

 private:
  const char* m_szEntityClass;  // null: components on the former owner
  std::shared_ptr<int> m_pLeft;
  Made m_eMade;
};
