// Reference counting and smart pointers.
#pragma once

#include <utility>

#include "Base/VBase.h"
#include "Base/VLiveObjects.h"

class VRefCounter;
#ifdef QV_CALL_OUT_SWEEP
// The sweeps' record of the objects in progress (Base/VDispatch.h) hears of an object whose
// destruction begins (the sanitizer tree only).
VBASE_IMPEXP void VCallOutSweepForget(const VRefCounter* pObject);
#endif

// Every live one is listed (Base/VLiveObjects.h).
class VBASE_IMPEXP VRefCounter : public VLiveLink<VRefCounter> {
 public:
  VRefCounter() = default;
  VRefCounter(const VRefCounter& o) : VLiveLink(o), m_iRefCount(0) {}
  VRefCounter& operator=(const VRefCounter&) { return *this; }
  // Out of line: the class's virtual table lies in the engine, whichever library makes the
  // object (Base/VLiveObjects.h).
  virtual ~VRefCounter();

  void AddRef() { ++m_iRefCount; }
  // Frees the object through DeleteThis when the last reference goes.
  void Release() {
    if (--m_iRefCount == 0) {
#ifdef QV_CALL_OUT_SWEEP
      VCallOutSweepForget(this);
#endif
      DeleteThis();
    }
  }
  int GetRefCount() const { return m_iRefCount; }
  virtual void DeleteThis() { delete this; }

 protected:
  int m_iRefCount = 0;
};

template <class T>
class VSmartPtr {
 public:
  VSmartPtr() = default;
  VSmartPtr(T* p) : m_pPtr(p) { if (m_pPtr) m_pPtr->AddRef(); }
  VSmartPtr(const VSmartPtr& o) : VSmartPtr(o.m_pPtr) {}
  VSmartPtr(VSmartPtr&& o) noexcept : m_pPtr(o.m_pPtr) { o.m_pPtr = nullptr; }
  template <class U>
  VSmartPtr(const VSmartPtr<U>& o) : VSmartPtr(o.GetPtr()) {}
  ~VSmartPtr() { if (m_pPtr) m_pPtr->Release(); }

  VSmartPtr& operator=(T* p) {
    if (p) p->AddRef();
    T* old = m_pPtr;
    m_pPtr = p;
    if (old) old->Release();
    return *this;
  }
  VSmartPtr& operator=(const VSmartPtr& o) { return *this = o.m_pPtr; }
  VSmartPtr& operator=(VSmartPtr&& o) noexcept {
    if (this != &o) {
      T* old = m_pPtr;
      m_pPtr = o.m_pPtr;
      o.m_pPtr = nullptr;
      if (old) old->Release();
    }
    return *this;
  }

  T* GetPtr() const { return m_pPtr; }
  T* operator->() const { return m_pPtr; }
  T& operator*() const { return *m_pPtr; }
  operator T*() const { return m_pPtr; }
  explicit operator bool() const { return m_pPtr != nullptr; }

 private:
  T* m_pPtr = nullptr;
};
