/*
 * Stores visible scene elements in one list per kind, in the order they are added. Unknown kinds
 * and null elements are dropped, so a null from GetVisibleSceneElement means a bad kind or index.
 */
#include "Vision/Renderer/IVisVisibilityCollector_cl.h"

void IVisVisibilityCollector_cl::AddVisibleSceneElement(int type, void* element) {
  if (IsKnownType(type) && element) m_VisibleElements[type].push_back(element);
}

void* IVisVisibilityCollector_cl::GetVisibleSceneElement(int type, int i) const {
  if (!IsKnownType(type) || i < 0 || i >= (int)m_VisibleElements[type].size()) return nullptr;
  return m_VisibleElements[type][(size_t)i];
}

void IVisVisibilityCollector_cl::ClearVisibleSceneElements() {
  for (auto& list : m_VisibleElements) list.clear();
}
