// Writes the state of every engine resource manager and every resource it holds,
// with their memory figures and the tree of their dependencies, into one XML file.
#pragma once

#include <vector>

#include "Base/VBase.h"

class TiXmlElement;
class VResourceManager;
class VManagedResource;

class V_EXPORT VSceneLog {
 public:
  VSceneLog() = default;
  ~VSceneLog() = default;

  // The whole document: a "ResourceManager" element per manager under "root". True when saved.
  bool SaveToXML(const char* szPath);
  // One manager's attributes and its "Resource" children.
  void ResourceManagerDataExchangeXML(const VResourceManager* pManager, TiXmlElement* pElement);
  // The "Entry" children of one resource: its dependencies, recursively.
  void ResourceManagerDataExchangeXML(VManagedResource* pResource, TiXmlElement* pElement);

  // "Status" of a resource from its engine state flags: bit 8 → 4, 4 → 3, 2 → 2, 1 → 1, none → 0.
  static int GetStatus(unsigned int stateFlags);

 private:
  // The resources on the path from the manager's resource down to the current one:
  // a dependency already on it is a cycle and is written without descending again.
  std::vector<const VManagedResource*> m_Path;
};
