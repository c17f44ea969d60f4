// An object the engine hands to a script call (a proxy's object, an argument of a call
// into a module), held for the length of the call.
//
// The call is a call out: the script, a handler, or a script's finalizer that any Lua
// allocation may run can take the object away meanwhile (take a component off its owner,
// release the last reference, remove or de-initialise an entity). The hold keeps its
// memory readable and tells whether the object is still there to be handed over:
// - a reference-counted engine object whose count is above 0 carries one more reference
//   until the hold goes (an object that no reference keeps is not made to go by it);
//   releasing it may destroy an object that was taken away meanwhile;
// - a weak reference tells that the object is gone (disposed of, destroyed);
// - a component that had an owner when the hold began is no longer there once it is off
//   that owner (taken off, even when something else keeps it, or moved to another).
// An entity that was removed but not yet disposed of is still there: its handle answers
// until the disposal, as every handle on it does. A typed object that is no engine object
// has no disposal to tell: it is there as long as its maker keeps it.
#pragma once

#include "Base/VRefCounter.h"
#include "Vision/VWeakRef.h"

class VTypedObject;
class VisTypedEngineObject_cl;

class VISION_APIFUNC VScriptObjectHold {
 public:
  VScriptObjectHold() = default;
  explicit VScriptObjectHold(VTypedObject* pObject);

  // The object held (null for none): readable while the hold lives, when it was a
  // reference-counted engine object or lives by its maker.
  VTypedObject* GetObject() const { return m_pObject; }
  // Whether it may still be handed to a script (see above); false for none.
  bool IsAvailable() const;

 private:
  VTypedObject* m_pObject = nullptr;
  // Declared first, so that it goes last: the weak references are let go before the
  // object, which its release may destroy.
  VSmartPtr<VRefCounter> m_Held;
  VWeakRef<VisTypedEngineObject_cl> m_Object;  // the object, as an engine object
  VWeakRef<VisTypedEngineObject_cl> m_Owner;   // the owner of a component, when it had one
  bool m_bEngineObject = false;
  bool m_bComponent = false;
  bool m_bHadOwner = false;
};
