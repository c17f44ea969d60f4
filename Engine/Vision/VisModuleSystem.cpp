#include "Vision/VisModuleSystem.h"

#include <algorithm>

#include "Base/VDispatch.h"
#include "Base/VNoThrow.h"

VisModuleSystemChild_cl::~VisModuleSystemChild_cl() { DisconnectFromModSysParent(); }

void VisModuleSystemChild_cl::DisconnectFromModSysParent() {
  if (m_pModSysParent) m_pModSysParent->RemoveModSysChild(this);
}

VisModuleSystemParent_cl::~VisModuleSystemParent_cl() {
  // A child's exception cannot go on from a destructor: it is reported, and the others are told.
  VNoThrow::RunToEnd("the destruction of a module-system parent (its children told)", [this] { NotifyModSysChildrenParentDestroyed(); });
}

bool VisModuleSystemParent_cl::AddModSysChild(VisModuleSystemChild_cl* pChild) {
  if (!pChild || dynamic_cast<const void*>(pChild) == dynamic_cast<const void*>(this)) return false;
  if (pChild->m_pModSysParent == this) return true;
  pChild->DisconnectFromModSysParent();
  pChild->m_pModSysParent = this;
  m_ModSysChildren.push_back(pChild);
  return true;
}

bool VisModuleSystemParent_cl::RemoveModSysChild(VisModuleSystemChild_cl* pChild) {
  auto it = std::find(m_ModSysChildren.begin(), m_ModSysChildren.end(), pChild);
  if (!pChild || it == m_ModSysChildren.end()) return false;
  m_ModSysChildren.erase(it);
  pChild->m_pModSysParent = nullptr;
  return true;
}

void VisModuleSystemParent_cl::NotifyModSysChildrenParentDestroyed() {
  // Each child is taken off before it is told, so it may destroy itself or another
  // child meanwhile. A child that joins again while its parent goes is only
  // disconnected the second time: every child is told once, whatever another throws (the
  // first exception goes on once all were told, a later one is reported as a warning).
  // Children that join meanwhile (new ones too) are told in further rounds, until none is
  // left (at most VNoThrow::MAX_RUNS rounds: past them, the children left are only
  // disconnected).
  if (m_ModSysChildren.empty()) return;
  // The children's code runs (calls out): a level change asked for meanwhile waits.
  VDispatchScope call;
  VFirstThrow throws;
  std::vector<VisModuleSystemChild_cl*> told;
  const auto disconnectLast = [this] {
    VisModuleSystemChild_cl* child = m_ModSysChildren.back();
    m_ModSysChildren.pop_back();
    child->m_pModSysParent = nullptr;
    return child;
  };
  const bool noneLeft = VNoThrow::RepeatWhileLeft("The notice of a module-system parent's end", [this] { return !m_ModSysChildren.empty(); }, [&] {
    for (size_t round = m_ModSysChildren.size(); round > 0 && !m_ModSysChildren.empty(); --round) {
      VisModuleSystemChild_cl* child = disconnectLast();
      if (std::find(told.begin(), told.end(), child) != told.end()) continue;
      told.push_back(child);
      throws.Run("the notice of a module-system parent's end", [child] { child->ModSysNotifyFunctionParentDestroyed(); });
    }
  });
  while (!noneLeft && !m_ModSysChildren.empty()) disconnectLast();
  throws.Rethrow();
}
