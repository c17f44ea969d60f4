// Holds a reference-counted object for the length of a call out (VDispatch.h): the
// code called may drop the last reference that others held (a component taking itself
// off its owner, a handler letting go of what it was told about), and the caller still
// works with the object after the call. The hold lets it go at the end of its scope,
// which destroys it when it was the last.
//
// An object that nobody holds (reference count 0) belongs to whoever made it: the hold
// takes no reference on it, since letting that reference go would destroy the object
// under its maker. Holding costs an increment and a decrement; nothing is allocated.
#pragma once

template <class T>
class VCallHold {
 public:
  explicit VCallHold(T* pObject) : m_pObject(pObject && pObject->GetRefCount() > 0 ? pObject : nullptr) {
    if (m_pObject) m_pObject->AddRef();
  }
  ~VCallHold() {
    if (m_pObject) m_pObject->Release();
  }
  VCallHold(const VCallHold&) = delete;
  VCallHold& operator=(const VCallHold&) = delete;

  // Whether the object is held (it had a reference when the hold began).
  bool IsHeld() const { return m_pObject != nullptr; }

 private:
  T* m_pObject;
};
