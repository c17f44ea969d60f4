#include "Vision/Animation/VisAnimSequenceSetManager_cl.h"

#include <cctype>

namespace {
bool SameName(const char* a, const char* b) {
  if (*a == '\\' || *a == '/') ++a;
  if (*b == '\\' || *b == '/') ++b;
  for (; *a && *b; ++a, ++b) {
    char x = *a == '\\' ? '/' : (char)std::tolower((unsigned char)*a);
    char y = *b == '\\' ? '/' : (char)std::tolower((unsigned char)*b);
    if (x != y) return false;
  }
  return *a == *b;
}
}  // namespace

VisAnimSequenceSetManager_cl& VisAnimSequenceSetManager_cl::GlobalManager() {
  static VisAnimSequenceSetManager_cl s;
  return s;
}

VisAnimSequenceSet_cl* VisAnimSequenceSetManager_cl::FindSequenceSet(const char* name) const {
  if (!name || !*name) return nullptr;
  for (const auto& s : m_Sets)
    if (SameName(s->GetFilename(), name)) return s.GetPtr();
  return nullptr;
}

VisAnimSequenceSet_cl* VisAnimSequenceSetManager_cl::LoadAnimSequenceSet(const char* fileName) {
  if (!fileName || !*fileName) return nullptr;
  if (VisAnimSequenceSet_cl* s = FindSequenceSet(fileName)) {
    if (!s->IsLoaded() && !s->Reload()) return nullptr;
    return s;
  }
  VSmartPtr<VisAnimSequenceSet_cl> set = new VisAnimSequenceSet_cl(fileName);
  if (!set->Reload()) return nullptr;
  m_Sets.push_back(set);
  return set.GetPtr();
}

VisAnimSequenceSet_cl* VisAnimSequenceSetManager_cl::CreateSequenceSet(const char* name) {
  if (VisAnimSequenceSet_cl* s = FindSequenceSet(name)) return s;
  VSmartPtr<VisAnimSequenceSet_cl> set = new VisAnimSequenceSet_cl(name);
  set->SetLoaded(true);
  m_Sets.push_back(set);
  return set.GetPtr();
}

bool VisAnimSequenceSetManager_cl::RemoveSequenceSet(VisAnimSequenceSet_cl* set) {
  for (size_t i = 0; i < m_Sets.size(); ++i)
    if (m_Sets[i].GetPtr() == set) {
      m_Sets.erase(m_Sets.begin() + (long)i);
      return true;
    }
  return false;
}

int VisAnimSequenceSetManager_cl::PurgeUnusedResources() {
  int n = 0;
  for (size_t i = 0; i < m_Sets.size();) {
    VisAnimSequenceSet_cl* s = m_Sets[i].GetPtr();
    if (s->GetRefCount() == 1 && !(s->GetResourceFlags() & VANIMSET_RESOURCEFLAG_LOCKED)) {
      m_Sets.erase(m_Sets.begin() + (long)i);
      ++n;
    } else {
      ++i;
    }
  }
  return n;
}
