// A weak reference to an engine object (VisTypedEngineObject_cl or any class
// derived from it: VisObject3D_cl, VisBaseEntity_cl, components, ...).
//
// It answers its object until the engine disposes of it, and null from then on:
// an entity is disposed at the end of the frame it was removed in, at scene
// unload, at shut-down (DisposeAllEntities) and when the library its class lives
// in is unloaded; a particle effect when it is disposed; any object when it is
// destroyed (its last reference released). The reference keeps nothing alive and
// costs one test to ask; an object made later at the same address is never taken
// for the old one. Hold other objects across frames this way; a raw pointer is
// held only for the length of a call.
//
// During the disposal itself (the entity's DeInitFunction and the detaching of its
// components) the reference still answers, so the object's own clean-up can find
// it in the lists that hold it. An entity removed with Remove() but not yet
// disposed also still answers (IsDisposing() tells it apart).
#pragma once

#include <cstddef>
#include <type_traits>

#include "Vision/VWeakRefLink.h"

class VisTypedEngineObject_cl;

template <class T>
class VWeakRef {
 public:
  VWeakRef() = default;
  VWeakRef(std::nullptr_t) {}
  VWeakRef(T* pObject) { Set(pObject); }
  VWeakRef(const VWeakRef& o) : m_pObject(o.m_pObject), m_pLink(o.m_pLink) {
    if (m_pLink) m_pLink->AddRef();
  }
  VWeakRef(VWeakRef&& o) noexcept : m_pObject(o.m_pObject), m_pLink(o.m_pLink) {
    o.m_pObject = nullptr;
    o.m_pLink = nullptr;
  }
  // From a reference to a derived class.
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  VWeakRef(const VWeakRef<U>& o) : m_pObject(o.m_pObject), m_pLink(o.m_pLink) {
    if (m_pLink) m_pLink->AddRef();
  }
  ~VWeakRef() { Reset(); }

  VWeakRef& operator=(T* pObject) {
    Set(pObject);
    return *this;
  }
  VWeakRef& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }
  VWeakRef& operator=(const VWeakRef& o) {
    T* object = o.m_pObject;
    VWeakRefLink* link = o.m_pLink;
    if (link) link->AddRef();
    Reset();
    m_pObject = object;
    m_pLink = link;
    return *this;
  }
  VWeakRef& operator=(VWeakRef&& o) noexcept {
    if (this != &o) {
      Reset();
      m_pObject = o.m_pObject;
      m_pLink = o.m_pLink;
      o.m_pObject = nullptr;
      o.m_pLink = nullptr;
    }
    return *this;
  }

  // The object, or null once it was disposed or destroyed (or when none was set).
  T* Get() const { return m_pLink && m_pLink->IsAlive() ? m_pObject : nullptr; }
  T* GetPtr() const { return Get(); }
  bool IsValid() const { return Get() != nullptr; }
  explicit operator bool() const { return IsValid(); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  // True when an object was set and has gone since (a reference never set is not expired).
  bool IsExpired() const { return m_pLink && !m_pLink->IsAlive(); }

  // Forgets the object.
  void Reset() {
    if (m_pLink) m_pLink->Release();
    m_pLink = nullptr;
    m_pObject = nullptr;
  }

  // Compare what the references answer now: two expired references are equal (both null).
  friend bool operator==(const VWeakRef& a, const VWeakRef& b) { return a.Get() == b.Get(); }
  friend bool operator==(const VWeakRef& a, const T* p) { return a.Get() == p; }

 private:
  template <class U>
  friend class VWeakRef;

  void Set(T* pObject) {
    static_assert(std::is_base_of_v<VisTypedEngineObject_cl, T>, "weak references are made to engine objects");
    // An object whose references were cleared already gives an empty reference.
    VWeakRefLink* link = pObject ? pObject->GetWeakRefLink() : nullptr;
    if (link) link->AddRef();
    Reset();
    m_pObject = link ? pObject : nullptr;
    m_pLink = link;
  }

  T* m_pObject = nullptr;
  VWeakRefLink* m_pLink = nullptr;
};
