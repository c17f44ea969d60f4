#include "Characters/VisXmlSequenceSetManager_cl.h"

#include "Base/VString.h"
#include "Base/VTrace.h"
#include "Characters/VisXmlSequenceSetFile_cl.h"
#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Animation/VisReportGroup_cl.h"
#include "Vision/Vision.h"

namespace {
const char* const kPreloadFiles[VisXmlSequenceSetManager_cl::PRELOAD_COUNT] = {
    "Character\\Player\\PC_A\\PC_A.xml", "Character\\Player\\PC_A\\PC_A_District.xml",
    "Character\\Player\\PC_B\\PC_B.xml", "Character\\Player\\PC_B\\PC_B_District.xml",
    "Character\\Player\\PC_C\\PC_C.xml", "Character\\Player\\PC_C\\PC_C_District.xml",
    "Character\\Player\\PC_D\\PC_D.xml", "Character\\Player\\PC_D\\PC_D_District.xml",
    "Character\\Player\\PC_E\\PC_E.xml", "Character\\Player\\PC_E\\PC_E_District.xml",
    "Character\\Player\\PC_F\\PC_F.xml", "Character\\Player\\PC_F\\PC_F_District.xml",
};

// Built at library load, destroyed at unload.
VisXmlSequenceSetManager_cl g_XmlSequenceSetManager("XmlSequenceSetManager");
}  // namespace

VisXmlSequenceSetManager_cl::VisXmlSequenceSetManager_cl(const char* name) : m_szName(name) {}

VisXmlSequenceSetManager_cl::~VisXmlSequenceSetManager_cl() {
  if (m_bRegistered) Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
  m_Resources.clear();
}

VisXmlSequenceSetManager_cl& VisXmlSequenceSetManager_cl::GlobalManager() { return g_XmlSequenceSetManager; }

const char* VisXmlSequenceSetManager_cl::GetPreloadFileName(int i) { return i >= 0 && i < PRELOAD_COUNT ? kPreloadFiles[i] : nullptr; }

VString VisXmlSequenceSetManager_cl::Resolve(const char* fileName) {
  // Resources are kept under the name with "/" turned into "\" and no leading separator.
  std::string n(fileName ? fileName : "");
  for (char& c : n)
    if (c == '/') c = '\\';
  while (!n.empty() && n[0] == '\\') n.erase(0, 1);
  return VString(n);
}

VisXmlSequenceSetFile_cl* VisXmlSequenceSetManager_cl::GetResourceByName(const char* fileName) const {
  VString name = Resolve(fileName);
  for (const auto& r : m_Resources)
    if (vstricmp(r->GetFilename(), name) == 0) return r.GetPtr();
  return nullptr;
}

VisXmlSequenceSetFile_cl* VisXmlSequenceSetManager_cl::LoadSequenceSetFile(const char* fileName) {
  if (!fileName || !*fileName) return nullptr;
  VString name = Resolve(fileName);
  float now = Vision::GetTimer() ? Vision::GetTimer()->GetTime() : 0.0f;
  if (VisXmlSequenceSetFile_cl* r = GetResourceByName(name)) {
    if (r->IsLoaded()) return r;
    r->UpdateTimeStamp(now);
    r->Reload();
    return r;
  }
  VSmartPtr<VisXmlSequenceSetFile_cl> r = new VisXmlSequenceSetFile_cl(this, name);
  r->UpdateTimeStamp(now);
  if (!r->IsLoaded()) r->Reload();
  if (r->IsLoaded()) {
    m_Resources.push_back(r);
    return r.GetPtr();
  }
  VisReportGroup_cl::AddEntry(VIS_REPORTGROUPTYPE_FILE_NOT_FOUND, VisAnimFileIO::StripLeadingSeparator(name));
  return nullptr;  // never registered: the last reference goes with r
}

int VisXmlSequenceSetManager_cl::PurgeUnusedResources() {
  int n = 0;
  for (size_t i = 0; i < m_Resources.size();) {
    if (m_Resources[i]->GetRefCount() == 1) {
      m_Resources.erase(m_Resources.begin() + (long)i);
      ++n;
    } else {
      ++i;
    }
  }
  return n;
}

void VisXmlSequenceSetManager_cl::OneTimeInit() {
  if (!m_bRegistered) {
    m_bRegistered = true;
    Vision::Callbacks.OnWorldDeInit.RegisterCallback(this);
    VTrace::Addf("resources", "register manager %s (colour 255,200,100,255)", m_szName);
  }
  for (const char* file : kPreloadFiles) {
    VisXmlSequenceSetFile_cl* r = LoadSequenceSetFile(file);
    if (!r) continue;
    r->AddRef();
    r->SetResourceFlag(RESOURCEFLAG_PRELOADED);
    VTrace::Addf("resources", "preload %s", file);
  }
}

void VisXmlSequenceSetManager_cl::OneTimeDeInit() {
  if (m_bRegistered) {
    m_bRegistered = false;
    Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
    VTrace::Addf("resources", "unregister manager %s", m_szName);
  }
  for (const char* file : kPreloadFiles) {
    VisXmlSequenceSetFile_cl* r = GetResourceByName(file);
    if (!r || !(r->GetResourceFlags() & RESOURCEFLAG_PRELOADED)) continue;
    r->SetResourceFlag(RESOURCEFLAG_RELEASED);
    r->RemoveResourceFlag(RESOURCEFLAG_PRELOADED);
    r->Release();
    VTrace::Addf("resources", "release %s", file);
  }
  PurgeUnusedResources();
}
