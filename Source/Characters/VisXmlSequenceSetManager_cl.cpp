#include "Characters/VisXmlSequenceSetManager_cl.h"

#include "Base/VResourceSystem.h"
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

VisXmlSequenceSetManager_cl::VisXmlSequenceSetManager_cl(const char* name) : VResourceManager(name) {}

VisXmlSequenceSetManager_cl::~VisXmlSequenceSetManager_cl() {
  if (m_bCallbackRegistered) Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
}

VisXmlSequenceSetManager_cl& VisXmlSequenceSetManager_cl::GlobalManager() { return g_XmlSequenceSetManager; }

const char* VisXmlSequenceSetManager_cl::GetPreloadFileName(int i) { return i >= 0 && i < PRELOAD_COUNT ? kPreloadFiles[i] : nullptr; }

bool VisXmlSequenceSetManager_cl::IsRegistered() const { return VResourceSystem::IsRegistered(this); }

VString VisXmlSequenceSetManager_cl::Resolve(const char* fileName) {
  // Resources are kept under the name with "/" turned into "\" and no leading separator.
  std::string n(fileName ? fileName : "");
  for (char& c : n)
    if (c == '/') c = '\\';
  while (!n.empty() && n[0] == '\\') n.erase(0, 1);
  return VString(n);
}

VisXmlSequenceSetFile_cl* VisXmlSequenceSetManager_cl::GetResourceByName(const char* fileName) const {
  if (!fileName) return nullptr;
  return static_cast<VisXmlSequenceSetFile_cl*>(VResourceManager::GetResourceByName(Resolve(fileName)));
}

VManagedResource* VisXmlSequenceSetManager_cl::CreateResource(const char* fileName) { return LoadSequenceSetFile(fileName); }

VisXmlSequenceSetFile_cl* VisXmlSequenceSetManager_cl::LoadSequenceSetFile(const char* fileName) {
  if (!fileName || !*fileName) return nullptr;
  VString name = Resolve(fileName);
  if (name.IsEmpty()) return nullptr;
  // A list's load warns of a file that does not parse (a call out): the host may take the
  // list out of this manager meanwhile (its last reference). It is held for the load and
  // answered only while it is still here, as LoadResourceByPath does.
  if (const VSmartPtr<VisXmlSequenceSetFile_cl> r = GetResourceByName(name)) {
    if (r->IsLoaded()) return r;
    r->UpdateTimeStamp();
    r->EnsureLoaded();
    return r->GetParentManager() == this ? r.GetPtr() : nullptr;
  }
  // Its joining calls out: a callee's exception takes the new list along.
  VMadeHold<VisXmlSequenceSetFile_cl> made(new VisXmlSequenceSetFile_cl(this, name));
  if (!AddResource(made.Get())) return nullptr;
  const VSmartPtr<VisXmlSequenceSetFile_cl> r = made.Hand();
  r->UpdateTimeStamp();
  if (!r->IsLoaded()) r->EnsureLoaded();
  if (r->GetParentManager() != this) return nullptr;
  if (r->IsLoaded()) return r;
  VisReportGroup_cl::AddEntry(VIS_REPORTGROUPTYPE_FILE_NOT_FOUND, VisAnimFileIO::StripLeadingSeparator(name));
  RemoveResource(r);  // nobody else holds it: it goes
  return nullptr;
}

void VisXmlSequenceSetManager_cl::OneTimeInit() {
  if (!m_bCallbackRegistered) {
    m_bCallbackRegistered = true;
    Vision::Callbacks.OnWorldDeInit.RegisterCallback(this);
  }
  if (!IsRegistered()) {
    VResourceSystem::RegisterManager(this, VColorRef(255, 200, 100, 255));
    VTrace::Addf("resources", "register manager %s (colour 255,200,100,255)", GetManagerName());
  }
  for (const char* file : kPreloadFiles) {
    VisXmlSequenceSetFile_cl* r = LoadSequenceSetFile(file);
    if (!r || IsPreloaded(r)) continue;  // a second start-up holds nothing twice
    m_Preloaded.emplace_back(r);
    r->AddResourceFlag(RESOURCEFLAG_PRELOADED);
    VTrace::Addf("resources", "preload %s", file);
  }
}

bool VisXmlSequenceSetManager_cl::IsPreloaded(const VisXmlSequenceSetFile_cl* pList) const {
  for (const VSmartPtr<VisXmlSequenceSetFile_cl>& held : m_Preloaded)
    if (held.GetPtr() == pList) return true;
  return false;
}

void VisXmlSequenceSetManager_cl::OneTimeDeInit() {
  if (m_bCallbackRegistered) {
    m_bCallbackRegistered = false;
    Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
  }
  if (IsRegistered()) {
    VResourceSystem::DeregisterManager(this);
    VTrace::Addf("resources", "unregister manager %s", GetManagerName());
  }
  // The lists the start-up took, whether they are still here or left the manager (a host
  // let go of every resource: they live on whole without it): each hold is given back
  // through the pointer taken, never by a name looked up again.
  std::vector<VSmartPtr<VisXmlSequenceSetFile_cl>> held;
  held.swap(m_Preloaded);
  for (VSmartPtr<VisXmlSequenceSetFile_cl>& r : held) {
    r->AddResourceFlag(RESOURCEFLAG_RELEASED);
    r->RemoveResourceFlag(RESOURCEFLAG_PRELOADED);
    const VString file(r->GetFilename());
    r = nullptr;
    VTrace::Addf("resources", "release %s", file.AsChar());
  }
  // Out of the resource system nobody purges this manager any more: every list leaves it. One
  // that nothing else holds goes now; one a host still holds lives on whole without a manager
  // and goes when its last holder lets go, as the engine's own managers' lists do at its stop.
  DeleteAllResources();
}
