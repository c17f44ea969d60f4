#include "Vision/VisTypedEngineObject_cl.h"

#include <algorithm>
#include <strings.h>
#include <utility>
#include <vector>

#include "Base/VCallHold.h"
#include "Base/VDispatch.h"
#include "Base/VNoThrow.h"
#include "Base/VOnExit.h"
#include "Base/VString.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/VisCallOutHearing.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNAMIC(VisTypedEngineObject_cl, VTypedObject, &Vision::GetEngineModule())

VisTypedEngineObject_cl::VisTypedEngineObject_cl() = default;

int VisTypedEngineObject_cl::VariableOwnerBridge::OnVariableValueChanging(VisVariable_cl* pVar, const char* value) {
  return m_pObject->OnVariableValueChanging(pVar, value) == VCHANGE_IS_NOT_ALLOWED ? VCHANGE_REFUSED : VCHANGE_ACCEPTED;
}

void VisTypedEngineObject_cl::VariableOwnerBridge::OnVariableValueChanged(VisVariable_cl* pVar, const char* value) {
  m_pObject->OnVariableValueChanged(pVar, value);
}

VisTypedEngineObject_cl::~VisTypedEngineObject_cl() {
  ClearWeakReferences();
  RemoveAllComponentsAtEnd();
  // Messages posted to this object die with it.
  if (VisGame_cl::IsAlive()) Vision::Game.RemovePostMsg(this);
}

VWeakRefLink* VisTypedEngineObject_cl::GetWeakRefLink() {
  if (m_WeakRefs.m_bCleared) return nullptr;
  if (!m_WeakRefs.m_pLink) m_WeakRefs.m_pLink = new VWeakRefLink();
  return m_WeakRefs.m_pLink;
}

void VisTypedEngineObject_cl::ClearWeakReferences() {
  m_WeakRefs.m_bCleared = true;
  if (!m_WeakRefs.m_pLink) return;
  VWeakRefLink* link = m_WeakRefs.m_pLink;
  m_WeakRefs.m_pLink = nullptr;
  link->Cut();
  link->Release();
}

void VisTypedEngineObject_cl::DeleteThis() {
  ClearWeakReferences();
  delete this;
}

bool VisTypedEngineObject_cl::AddComponent(IVObjectComponent* pComponent) {
  if (!pComponent) return false;
  if (pComponent->GetOwner()) {
    Vision::Error.Warning("Component '%s' already has an owner", pComponent->GetTypeId()->GetName());
    return false;
  }
  // The component's code runs from here (a call out): it may drop this object or the
  // component, which live until the attachment is done.
  VDispatchScope call(VDispatchScope::HeardLater{});
  VCallHold<VisTypedEngineObject_cl> holdOwner(this);
  VCallHold<IVObjectComponent> holdComponent(pComponent);
#ifdef QV_CALL_OUT_SWEEP
  const VCallOutSweep::InProgress<VisTypedEngineObject_cl> owner(holdOwner.IsHeld() ? this : nullptr, true);
  // Heard where a host's code may run: a component of the engine's own class runs none.
  if (VisCallOutHearing::MayRunHostCode(pComponent)) call.Hear();
#endif
  VString reason;
  if (!pComponent->CanAttachToObject(this, reason)) {
    Vision::Error.Warning("Component '%s' cannot be attached to '%s': %s", pComponent->GetTypeId()->GetName(),
                          GetTypeId()->GetName(), reason.AsChar());
    return false;
  }
  // Asked, it may have joined an object already (this one or another): it stays there.
  if (pComponent->GetOwner()) {
    Vision::Error.Warning("Component '%s' already has an owner", pComponent->GetTypeId()->GetName());
    return false;
  }
  IVObjectComponentPtr keep(pComponent);
  m_Components.push_back(keep);
  pComponent->SetOwner(this);
  return true;
}

bool VisTypedEngineObject_cl::RemoveComponent(IVObjectComponent* pComponent) {
  auto it = std::find_if(m_Components.begin(), m_Components.end(),
                         [&](const IVObjectComponentPtr& c) { return c.GetPtr() == pComponent; });
  if (!pComponent || it == m_Components.end()) return false;
  // Keep the component alive while it hears that it lost its owner.
  IVObjectComponentPtr keep(pComponent);
  m_Components.erase(it);
  if (pComponent->GetOwner() == this) {
    // However the call ends (a component that throws before its base hears), it no longer
    // names this object unless it joined it again meanwhile.
    const VOnExit cut([&] {
      if (pComponent->GetOwner() == this &&
          std::none_of(m_Components.begin(), m_Components.end(), [&](const IVObjectComponentPtr& c) { return c.GetPtr() == pComponent; }))
        pComponent->IVObjectComponent::SetOwner(nullptr);
    });
    VDispatchScope call(VDispatchScope::HeardLater{});
    // A callee's exception where the removal is heard, before the component's own code ran,
    // goes on once the component was told all the same: it is off its owner, and what it
    // set up for the owner comes off with it (a second exception is reported as a warning).
    VFirstThrow throws;
#ifdef QV_CALL_OUT_SWEEP
    // Recorded while someone holds it (one being destroyed, or nobody's, is not in progress).
    const VCallOutSweep::InProgress<VisTypedEngineObject_cl> owner(GetRefCount() > 0 ? this : nullptr, false);
    if (VisCallOutHearing::MayRunHostCode(pComponent)) {
      const char* const function = __func__;  // the place is this function's, not the step's
      throws.Run("the removal of a component", [&] { call.Hear(__FILE__, __LINE__, function); });
    }
#endif
    if (!throws.HasThrown()) {
      pComponent->SetOwner(nullptr);
    } else if (pComponent->GetOwner() == this &&
               std::none_of(m_Components.begin(), m_Components.end(), [&](const IVObjectComponentPtr& c) { return c.GetPtr() == pComponent; })) {
      throws.Run("the removal of a component (its owner's loss)", [&] { pComponent->SetOwner(nullptr); });
    }
    throws.Rethrow();
  }
  return true;
}

// The removals of several components go on until none is left, in rounds
// (VNoThrow::RepeatWhileLeft): each round takes off as many as were listed as it began, so a
// component that adds another as it comes off, again and again, does not keep the removal
// going for ever.
int VisTypedEngineObject_cl::RemoveComponentsOfType(const VType* pType) {
  // A component told that it lost its owner may drop this object: it lives until every
  // component of the type is off.
  VCallHold<VisTypedEngineObject_cl> hold(this);
  int n = 0;
  const auto listed = [this, pType] {
    return (size_t)std::count_if(m_Components.begin(), m_Components.end(), [pType](const IVObjectComponentPtr& c) { return c->IsOfType(pType); });
  };
  VNoThrow::RepeatWhileLeft("The removal of an object's components of a type", [&listed] { return listed() > 0; }, [&] {
    for (size_t round = listed(); round > 0; --round) {
      IVObjectComponent* c = GetComponentOfBaseType(pType);
      if (!c) break;
      RemoveComponent(c);
      ++n;
    }
  });
  return n;
}

void VisTypedEngineObject_cl::RemoveAllComponents() {
  // As above (the destructor's call holds nothing: nobody holds the object any more).
  VCallHold<VisTypedEngineObject_cl> hold(this);
  VNoThrow::RepeatWhileLeft("The removal of every component of an object", [this] { return !m_Components.empty(); }, [this] {
    for (size_t round = m_Components.size(); round > 0 && !m_Components.empty(); --round)
      RemoveComponent(m_Components.back().GetPtr());
  });
}

void VisTypedEngineObject_cl::RemoveAllComponentsAtEnd() noexcept {
  const bool noneLeft = VNoThrow::RepeatWhileLeft("The removal of every component of a destroyed object", [this] { return !m_Components.empty(); }, [this] {
    for (size_t round = m_Components.size(); round > 0 && !m_Components.empty(); --round) {
      // The names are read before the component hears: it may be gone when its exception arrives.
      IVObjectComponent* component = m_Components.back().GetPtr();
      const char* componentName = component->GetTypeId()->GetName();
      const char* objectName = GetTypeId()->GetName();
      // Off the list before it hears, so the next removal goes on with the others.
      VNoThrow::RunOnce([&] { RemoveComponent(component); },
                        [&](const char* text) {
                          VNoThrow::Warning("Component '%s' threw as it came off its destroyed object '%s': %s", componentName, objectName, text);
                        });
    }
  });
  if (noneLeft) return;
  // Past the bound the components still listed come off untold: none names the object that
  // goes.
  const std::vector<IVObjectComponentPtr> left = std::exchange(m_Components, {});
  for (const IVObjectComponentPtr& c : left)
    if (c->GetOwner() == this) c->IVObjectComponent::SetOwner(nullptr);
}

IVObjectComponent* VisTypedEngineObject_cl::GetComponent(int i) const {
  return i >= 0 && i < (int)m_Components.size() ? m_Components[(size_t)i].GetPtr() : nullptr;
}

IVObjectComponent* VisTypedEngineObject_cl::GetComponentOfType(const VType* pType) const {
  for (const IVObjectComponentPtr& c : m_Components)
    if (c->GetTypeId() == pType) return c.GetPtr();
  return nullptr;
}

IVObjectComponent* VisTypedEngineObject_cl::GetComponentOfBaseType(const VType* pType) const {
  for (const IVObjectComponentPtr& c : m_Components)
    if (c->IsOfType(pType)) return c.GetPtr();
  return nullptr;
}

IVObjectComponent* VisTypedEngineObject_cl::GetComponentByName(const char* szName) const {
  if (!szName) return nullptr;
  for (const IVObjectComponentPtr& c : m_Components)
    if (strcasecmp(c->GetComponentName(), szName) == 0) return c.GetPtr();
  return nullptr;
}
