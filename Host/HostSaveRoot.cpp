#include "HostSaveRoot.h"

#include "Base/VFileAccessManager.h"

HostSaveRoot::HostSaveRoot(const char* szDir) : m_sDir(szDir ? szDir : "") {
  VFileAccessManager& files = VFileAccessManager::GetInstance();
  // AddDataRoot answers true for a root that is there already too (and makes it
  // writable): whether it added one shows in the count of roots.
  const int before = files.GetDataRootCount();
  m_bOpen = files.AddDataRoot(m_sDir.c_str(), true);
  m_bAdded = m_bOpen && files.GetDataRootCount() > before;
}

HostSaveRoot::~HostSaveRoot() {
  if (!m_bOpen) return;
  VFileAccessManager& files = VFileAccessManager::GetInstance();
  if (m_bAdded) files.RemoveDataRoot(m_sDir.c_str());
  else files.AddDataRoot(m_sDir.c_str(), false);  // the host's roots are read-only
}
