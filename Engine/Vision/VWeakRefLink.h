// The shared link between an engine object and the weak references to it
// (VWeakRef). The object makes the link when the first weak reference is taken and
// cuts it when the engine disposes of the object or the object is destroyed. The
// link itself lives on while a reference holds it, so a reference can always ask
// it whether its object is still there: one test, whatever happened to the memory
// the object lived in.
#pragma once

#include "Base/VBase.h"

class VISION_APIFUNC VWeakRefLink {
 public:
  VWeakRefLink(const VWeakRefLink&) = delete;
  VWeakRefLink& operator=(const VWeakRefLink&) = delete;

  // False once the object was disposed or destroyed.
  bool IsAlive() const { return m_bAlive; }
  void AddRef() { ++m_iRefCount; }
  void Release() {
    if (--m_iRefCount == 0) delete this;
  }
  int GetRefCount() const { return m_iRefCount; }

 private:
  friend class VisTypedEngineObject_cl;
  friend class VEntityMakerLife;
  VWeakRefLink() = default;  // with the object's own reference
  ~VWeakRefLink() = default;
  void Cut() { m_bAlive = false; }

  int m_iRefCount = 1;
  bool m_bAlive = true;
};
