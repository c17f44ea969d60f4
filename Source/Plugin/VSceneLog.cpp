/*
 * Builds the whole XML tree in memory and hands it to the file writer in one step at the end.
 * Control runs from SaveToXML to the manager overload, which writes each resource's figures, and
 * on to the resource overload, which recurses through the dependencies. Both overloads change
 * m_Path, the chain being descended, so one object cannot run two walks at once.
 */
#include "Plugin/VSceneLog.h"

#include <tinyxml.h>

#include <algorithm>

#include "Base/VManagedResource.h"
#include "Base/VResourceManager.h"
#include "Base/VResourceSystem.h"
#include "Base/XMLHelper.h"

// The highest of the four low bits wins: flags 5 (4 and 1) give 3, and flags 16 give 0.
int VSceneLog::GetStatus(unsigned int stateFlags) {
  if (stateFlags & 8u) return 4;
  if (stateFlags & 4u) return 3;
  if (stateFlags & 2u) return 2;
  if (stateFlags & 1u) return 1;
  return 0;
}

bool VSceneLog::SaveToXML(const char* szPath) {
  if (!szPath || !*szPath) return false;
  TiXmlDocument doc;
  doc.LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", ""));
  TiXmlElement* root = new TiXmlElement("root");
  // TinyXML takes ownership of linked nodes, so doc frees the whole tree on return.
  doc.LinkEndChild(root);
  for (int i = 0; i < VResourceSystem::GetManagerCount(); ++i) {
    const VResourceManager* manager = VResourceSystem::GetManager(i);
    if (!manager) continue;
    TiXmlElement* element = new TiXmlElement("ResourceManager");
    root->LinkEndChild(element);
    ResourceManagerDataExchangeXML(manager, element);
  }
  return XMLHelper::SaveDocument(doc, szPath);
}

void VSceneLog::ResourceManagerDataExchangeXML(const VResourceManager* pManager, TiXmlElement* pElement) {
  if (!pManager || !pElement) return;
  VString name = pManager->GetManagerName();
  VColorRef color = VResourceSystem::GetDisplayColor(pManager);
  int limit = pManager->GetLimit();
  XMLHelper::Exchange_VString(pElement, "Name", name, true);
  XMLHelper::Exchange_Color(pElement, "DisplayColor", color, true);
  XMLHelper::Exchange_Int(pElement, "MemoryLimit", limit, true);
  for (int i = 0; i < pManager->GetResourceCount(); ++i) {
    VManagedResource* resource = pManager->GetResourceByIndex(i);
    if (!resource) continue;
    VSmartPtr<VManagedResource> keep = resource;  // held while its tree is written
    TiXmlElement* element = new TiXmlElement("Resource");
    pElement->LinkEndChild(element);
    VString file = resource->GetFilename();
    int status = GetStatus(resource->GetStateFlags());
    // Counts on keep being taken above: a total of 5 is written as 3.
    int refs = resource->GetRefCount() - 2;  // less the manager's and this walk's own
    unsigned int sys = resource->GetSysMemSize(), gpu = resource->GetGPUMemSize();
    unsigned int depSys = resource->GetDependentSysMemSize(), depGpu = resource->GetDependentGPUMemSize();
    XMLHelper::Exchange_VString(element, "Name", file, true);
    XMLHelper::Exchange_Int(element, "Status", status, true);
    XMLHelper::Exchange_Int(element, "RefCount", refs, true);
    XMLHelper::Exchange_UInt(element, "SysMemSize", sys, true);
    XMLHelper::Exchange_UInt(element, "GPUMemSize", gpu, true);
    XMLHelper::Exchange_UInt(element, "DependentSysMemSize", depSys, true);
    XMLHelper::Exchange_UInt(element, "DependentGPUMemSize", depGpu, true);
    m_Path.assign(1, resource);
    ResourceManagerDataExchangeXML(resource, element);
    m_Path.clear();
  }
}

void VSceneLog::ResourceManagerDataExchangeXML(VManagedResource* pResource, TiXmlElement* pElement) {
  if (!pResource || !pElement) return;
  // Starts a fresh path on a direct call; in the recursion the last element is already pResource,
  // so the ancestors stay.
  if (m_Path.empty() || m_Path.back() != pResource) m_Path.assign(1, pResource);
  std::vector<VSmartPtr<VManagedResource>> snapshot;
  pResource->GetDependencySnapshot(snapshot);
  for (const auto& dep : snapshot) {
    // A resource that lists itself gets no entry at all, unlike a longer cycle.
    if (dep.GetPtr() == pResource) continue;
    TiXmlElement* entry = new TiXmlElement("Entry");
    pElement->LinkEndChild(entry);
    VString name = dep->GetFilename();
    XMLHelper::Exchange_VString(entry, "Name", name, true);
    // A resource already on the path closes a cycle: named, not descended into again.
    if (std::find(m_Path.begin(), m_Path.end(), dep.GetPtr()) != m_Path.end()) continue;
    // Pushed before the call, or the callee would restart the path and lose the ancestors that end
    // a cycle. With A and B depending on each other, A holds B, B holds a bare A, and the descent
    // stops.
    m_Path.push_back(dep.GetPtr());
    ResourceManagerDataExchangeXML(dep.GetPtr(), entry);
    m_Path.pop_back();
  }
}
