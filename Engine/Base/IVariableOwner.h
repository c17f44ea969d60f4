// The hook through which an object takes part in changes of its editor
// properties. The variable functions (VisVariableList_cl::SetVariable and its
// like) ask the object for it (VTypedObject::GetVariableOwner: the object itself
// when it derives from this class) and call it around every change. The engine's
// typed engine objects answer a bridge to their own property hooks.
#pragma once

#include "Base/VBase.h"

class VisVariable_cl;

// Answers of OnVariableValueChanging.
enum VVariableChangeResult_e {
  VCHANGE_NO_OBJECTION = 0,  // the object does not care: the value is applied
  VCHANGE_REFUSED = 1,       // the value is not applied and the change fails
  VCHANGE_ACCEPTED = 2       // the value is applied
};

class VBASE_IMPEXP IVariableOwner {
 public:
  virtual ~IVariableOwner() = default;
  // Called with the new value as text before it is written; see VVariableChangeResult_e.
  virtual int OnVariableValueChanging(VisVariable_cl* pVar, const char* value) { return VCHANGE_NO_OBJECTION; }
  // Called after the value was written.
  virtual void OnVariableValueChanged(VisVariable_cl* pVar, const char* value) {}
};
