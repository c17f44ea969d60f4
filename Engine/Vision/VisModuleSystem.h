// The module-system hierarchy: a notification hierarchy between engine objects,
// beside the placement hierarchy of VisObject3D_cl (AttachToParent), which moves
// children with their parent. A module-system child is not moved by its parent;
// it is told when its parent goes away.
//
// A child has at most one parent. When the parent is disposed by the engine (an
// entity at the end of the frame it was removed in, at scene unload, at shut-down
// or when its library unloads: the same road that clears its weak references) or
// destroyed, each child is first disconnected and then told through
// ModSysNotifyFunctionParentDestroyed; the parent's weak references still answer
// during the call on the disposal road. A child that is destroyed leaves its parent.
#pragma once

#include <vector>

#include "Base/VBase.h"

class VisModuleSystemParent_cl;

class VISION_APIFUNC VisModuleSystemChild_cl {
 public:
  VisModuleSystemChild_cl() = default;
  // Copies belong to no parent.
  VisModuleSystemChild_cl(const VisModuleSystemChild_cl&) {}
  VisModuleSystemChild_cl& operator=(const VisModuleSystemChild_cl&) { return *this; }
  virtual ~VisModuleSystemChild_cl();

  VisModuleSystemParent_cl* GetModSysParent() const { return m_pModSysParent; }
  // Leaves the parent (nothing without one).
  void DisconnectFromModSysParent();

  // The parent is going: the child has already been disconnected from it.
  virtual void ModSysNotifyFunctionParentDestroyed() {}

 private:
  friend class VisModuleSystemParent_cl;
  VisModuleSystemParent_cl* m_pModSysParent = nullptr;
};

class VISION_APIFUNC VisModuleSystemParent_cl {
 public:
  VisModuleSystemParent_cl() = default;
  // Copies have no children.
  VisModuleSystemParent_cl(const VisModuleSystemParent_cl&) {}
  VisModuleSystemParent_cl& operator=(const VisModuleSystemParent_cl&) { return *this; }
  virtual ~VisModuleSystemParent_cl();

  // Makes child a child of this object (taking it from its former parent); false for
  // null or for this object itself.
  bool AddModSysChild(VisModuleSystemChild_cl* pChild);
  // False when the child is not ours.
  bool RemoveModSysChild(VisModuleSystemChild_cl* pChild);
  int GetModSysChildCount() const { return (int)m_ModSysChildren.size(); }
  VisModuleSystemChild_cl* GetModSysChild(int i) const {
    return i >= 0 && i < (int)m_ModSysChildren.size() ? m_ModSysChildren[(size_t)i] : nullptr;
  }

  // Disconnects every child, last first, and tells each that its parent is destroyed.
  // The engine calls it when it disposes of the object and when the object is destroyed.
  void NotifyModSysChildrenParentDestroyed();

 private:
  std::vector<VisModuleSystemChild_cl*> m_ModSysChildren;
};
