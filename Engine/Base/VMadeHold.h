// Holds an object its maker has just made with new (reference count 0: its maker's) while the
// maker still works on it before handing it on: its load and its joining a manager call out,
// and a callee that throws must not leave it alive and owned by nobody.
//
//   VMadeHold<VDynamicMesh> made(new VDynamicMesh(name, this));
//   if (!made->EnsureLoaded()) return nullptr;  // the hold destroys it
//   return made.Hand();                          // the maker's caller has it now
//
// However the scope ends without Hand() (a return, a callee's exception), the object is
// destroyed unless somebody took a reference on it meanwhile (a manager it joined, a callee
// that keeps it): then it is theirs. Nothing is allocated; no reference is taken, so the
// maker hands the object on as soon as another holder has it (the manager may let it go).
#pragma once

template <class T>
class VMadeHold {
 public:
  explicit VMadeHold(T* pObject) : m_pObject(pObject) {}
  ~VMadeHold() {
    if (m_pObject && m_pObject->GetRefCount() == 0) m_pObject->DeleteThis();
  }
  VMadeHold(const VMadeHold&) = delete;
  VMadeHold& operator=(const VMadeHold&) = delete;

  T* Get() const { return m_pObject; }
  T* operator->() const { return m_pObject; }
  // The maker hands the object on: the hold lets it be.
  T* Hand() {
    T* p = m_pObject;
    m_pObject = nullptr;
    return p;
  }

 private:
  T* m_pObject;
};
