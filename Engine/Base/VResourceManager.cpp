#include "Base/VResourceManager.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "Base/VCallHold.h"
#include "Base/VDispatch.h"
#include "Base/VNoThrow.h"
#include "Base/VOnExit.h"
#include "Base/VPathHelper.h"
#include "Base/VResourceSystem.h"

VResourceManager::VResourceManager(const char* name, int flags, int limit) : m_sName(name), m_iFlags(flags), m_iLimit(limit) {}

VResourceManager::~VResourceManager() {
  VResourceSystem::DeregisterManager(this);
  // A resource's unload calls out: an exception there cannot go on from a destructor; it is
  // reported and the other resources go as usual (Base/VNoThrow.h).
  VNoThrow::RunToEnd("the destruction of a resource manager", [this] { DeleteAllResources(); });
}

namespace {
// One leading separator goes, unless it starts a network path ("\\\\server").
const char* WithoutLeadingSeparator(const char* p) {
  return ((p[0] == '\\' || p[0] == '/') && p[1] != '\\') ? p + 1 : p;
}

// FNV-1a over the text as VPathHelper::ComparePaths sees it: every run of separators
// counts as one, letters in any case alike. Texts it calls equal hash alike.
uint64_t SearchKey(const char* p) {
  uint64_t h = 14695981039346656037ull;
  while (*p) {
    unsigned char c;
    if (VPathHelper::IsSeparator(*p)) {
      while (VPathHelper::IsSeparator(*p)) ++p;
      c = '/';
    } else {
      c = (unsigned char)tolower((unsigned char)*p++);
    }
    h = (h ^ c) * 1099511628211ull;
  }
  return h;
}

bool Matches(const VManagedResource* r, const char* wanted, bool bPath) {
  return bPath ? VPathHelper::ComparePaths(WithoutLeadingSeparator(r->GetFilename()), wanted)
               : VPathHelper::ComparePaths(r->GetFilename(), wanted);
}
}  // namespace

VManagedResource* VResourceManager::FindIndexed(const char* wanted, bool bPath) const {
  // Invariant: a remembered answer was the first match of its text when it was found;
  // resources only join at the end, and any leave or rename drops every answer.
  // A few resources are walked faster than the text is hashed.
  constexpr size_t kWalkedAlone = 8;
  if (Listed().size() <= kWalkedAlone) {
    for (VManagedResource* r : Listed())
      if (Matches(r, wanted, bPath)) return r;
    return nullptr;
  }
  std::unordered_map<uint64_t, VManagedResource*>& index = bPath ? m_ByPath : m_ByName;
  const uint64_t key = SearchKey(wanted);
  auto it = index.find(key);
  if (it != index.end() && Matches(it->second, wanted, bPath)) return it->second;
  for (VManagedResource* r : Listed())
    if (Matches(r, wanted, bPath)) {
      index[key] = r;
      return r;
    }
  return nullptr;
}

VManagedResource* VResourceManager::GetResourceByName(const char* name) const {
  if (!name) return nullptr;
  return FindIndexed(name, false);
}

VManagedResource* VResourceManager::FindResourceByPath(const char* path) const {
  if (!path || !*path) return nullptr;
  return FindIndexed(WithoutLeadingSeparator(path), true);
}

bool VResourceManager::AddResource(VManagedResource* pRes) {
  if (!pRes) return false;
  // The question below calls out: a resource someone holds is held until the manager's
  // own reference is on it (one nobody holds yet belongs to its maker).
  VCallHold<VManagedResource> hold(pRes);
  if (FindListed(pRes) != m_Resources.end()) return false;
  if (VResourceManager* other = pRes->m_pParentManager; other && other != this && other->FindListed(pRes) != other->m_Resources.end())
    return false;
  {
    VDispatchScope call;  // the manager class's own code
    if (FindEqualResource(pRes)) return false;
  }
  pRes->m_pParentManager = this;
  pRes->m_iPlace = ++m_iLastPlace;
  pRes->AddRef();
  m_Resources.push_back(pRes);
  pRes->SetListed(true);
  return true;
}

void VResourceManager::Detach(VManagedResource* pRes, bool unload) {
  // Detach first: releasing the last reference destroys the resource, whose
  // destructor must not come back into this manager.
  pRes->m_pParentManager = nullptr;
  pRes->SetListed(false);
  // However its unload ends (a callee that throws passes its exception on), the manager's
  // reference goes. Held elsewhere (also by what its unload called out to), it lives on
  // without a manager: the census of detached resources names the manager it left.
  const VOnExit release([this, pRes] {
    if (pRes->GetRefCount() > 1) pRes->SetFormerManager(m_sName.AsChar());
    pRes->Release();
  });
  if (unload) pRes->DoUnload();
}

std::vector<VManagedResource*>::iterator VResourceManager::FindListed(const VManagedResource* pRes) {
  const auto it = std::find(m_Resources.begin() + (std::ptrdiff_t)m_iTaken, m_Resources.end(), pRes);
  return pRes ? it : m_Resources.end();
}

bool VResourceManager::RemoveResource(VManagedResource* pRes) {
  auto it = FindListed(pRes);
  if (it == m_Resources.end()) return false;
  m_Resources.erase(it);
  ForgetSearches();
  Detach(pRes, pRes->GetRefCount() == 1);
  return true;
}

VManagedResource* VResourceManager::LoadResource(const char* name) {
  if (!name || !*name) return nullptr;
  if (VManagedResource* r = GetResourceByName(name)) {
    r->UpdateTimeStamp();
    return r;
  }
  // A new resource is its maker's until the manager has it: AddResource calls out, and a
  // resource refused there (a name clash after CreateResource renamed it) or interrupted by
  // a callee's exception goes, unless somebody holds it.
  VMadeHold<VManagedResource> made(CreateManagedResource(name));
  VManagedResource* r = made.Get();
  if (!r) return nullptr;
  if (FindListed(r) == m_Resources.end() && !AddResource(r)) return nullptr;
  return made.Hand();
}

VManagedResource* VResourceManager::CreateManagedResource(const char* name) {
  VDispatchScope call;  // the manager class's own code
  return CreateResource(name);
}

VManagedResource* VResourceManager::LoadResourceByPath(const char* path) {
  if (VManagedResource* r = FindResourceByPath(path)) {
    // Its load may take it out of this manager (and so destroy it): then none is answered.
    VCallHold<VManagedResource> hold(r);
    if (!r->EnsureLoaded() || r->GetParentManager() != this) return nullptr;
    r->UpdateTimeStamp();
    return r;
  }
  VMadeHold<VManagedResource> made(path && *path ? CreateManagedResource(path) : nullptr);
  VManagedResource* r = made.Get();
  if (!r) return nullptr;
  if (FindListed(r) == m_Resources.end() && !AddResource(r)) return nullptr;
  return made.Hand();
}

int VResourceManager::DeleteAllResources() {
  // Every resource leaves; only those nobody else holds at their turn are unloaded (and go).
  // One still held lives on whole, without a manager: its holders point into its contents,
  // and it frees them when the last of them lets go.
  // The resources go in the order they joined, each taken out of the manager just before it
  // goes (its unload calls out); the others stay in the manager meanwhile, as they are: a
  // callee finds them (loading one by name answers it), holds them, lets go of them, takes
  // them out, destroys them or deletes them all (the deletion under way goes on along the
  // same list), and each is asked at its turn as the manager holds it then. A resource
  // brought in meanwhile goes too, in a further round.
  // An unload that throws ends the deletion (the exception goes on): the resources left are
  // in the manager as the callees left them, in the order they joined, for the next one.
  int count = 0;
  ++m_iDeletions;
  const VOnExit endOfDeletion([this] {
    if (--m_iDeletions > 0) return;
    m_Resources.erase(m_Resources.begin(), m_Resources.begin() + (std::ptrdiff_t)std::exchange(m_iTaken, 0));
  });
  for (int round = 0; round < VDispatch::MAX_CLEAN_UP_ROUNDS && m_iTaken < m_Resources.size(); ++round) {
    const uint64_t last = m_iLastPlace;  // this round: the resources in the manager now
    while (m_iTaken < m_Resources.size() && m_Resources[m_iTaken]->m_iPlace <= last) {
      VManagedResource* r = std::exchange(m_Resources[m_iTaken++], nullptr);
      ForgetSearches();
      ++count;
      Detach(r, r->GetRefCount() == 1);
    }
  }
  return count;
}

int VResourceManager::PurgeUnusedResources() {
  // The question (CanPurge) and a purged resource's unload are calls out: they may take
  // resources out of the manager (the one asked about among them), delete them all, purge
  // again, bring some in or hold one; the resource asked about is held for its question.
  // The walk goes by the places the resources took when they joined: after a call out
  // it looks its resource up again by its place and goes on with the first one placed
  // after it (one brought in meanwhile is asked in the same purge).
  int count = 0;
  for (size_t i = m_iTaken; i < m_Resources.size();) {
    const uint64_t place = m_Resources[i]->m_iPlace;
    size_t next = i + 1;
    if (m_Resources[i]->GetRefCount() <= 1) {
      const bool allowed = AllowsPurge(m_Resources[i]);
      const size_t at = PlaceOf(place, i);
      const bool here = at < m_Resources.size() && m_Resources[at]->m_iPlace == place;
      next = here ? at + 1 : at;
      if (allowed && here && m_Resources[at]->GetRefCount() <= 1) {
        VManagedResource* r = m_Resources[at];
        m_Resources.erase(m_Resources.begin() + (std::ptrdiff_t)at);
        ForgetSearches();
        ++count;
        next = at;
        Detach(r, true);
      }
    }
    i = PlaceOf(place + 1, next);
  }
  return count;
}

size_t VResourceManager::PlaceOf(uint64_t place, size_t hint) const {
  const size_t first = m_iTaken, n = m_Resources.size();
  if (hint >= first && hint <= n && (hint == n || m_Resources[hint]->m_iPlace >= place) &&
      (hint == first || m_Resources[hint - 1]->m_iPlace < place))
    return hint;
  return (size_t)(std::lower_bound(m_Resources.begin() + (std::ptrdiff_t)first, m_Resources.end(), place,
                                   [](const VManagedResource* r, uint64_t p) { return r->m_iPlace < p; }) -
                  m_Resources.begin());
}

bool VResourceManager::AllowsPurge(VManagedResource* pRes) const {
  // The manager class's own code: what it hears may take the resource out of the manager
  // (its last reference) or delete every resource. The resource is held for the question
  // and, when it left meanwhile, goes at its end, still inside the call out.
  VDispatchScope call(VDispatchScope::HeardLater{});
  VCallHold<VManagedResource> hold(pRes);
  call.Hear();
  return CanPurge(pRes);
}

void VResourceManager::ForgetResource(VManagedResource* pRes) {
  m_Resources.erase(std::remove(m_Resources.begin() + (std::ptrdiff_t)m_iTaken, m_Resources.end(), pRes), m_Resources.end());
  ForgetSearches();
}
