// Feeds arbitrary bytes to the sound-project reader and walks the events it
// kept: each has a name without '/' and a group named with every group on its way
// ("B/C": names none of which is empty, joined by '/', at most as many as
// groups nest), is named "group/event", has a finite length of 0 or more, and is
// found again by that name.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Sound/VFmodEventProject.h"
#include "Vision/Vision.h"

namespace {
void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// A group's path: group names, none empty, joined by '/', no more than groups nest.
bool IsGroupPath(const char* path) {
  int names = 0;
  for (const char* p = path;; ++p) {
    const char* end = strchr(p, '/');
    if (!end) end = p + strlen(p);
    if (end == p) return false;
    ++names;
    if (!*end) break;
    p = end;
  }
  return names <= VFmodEventProject::MAX_GROUP_DEPTH;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VSmartPtr<VFmodEventProject> p = new VFmodEventProject("Sounds/Fuzz");
  std::string error;
  if (p->LoadFromText(reinterpret_cast<const char*>(data), size, &error)) {
    for (int i = 0; i < p->GetEventCount(); ++i) {
      const VFmodEventDesc* d = p->GetEvent(i);
      Check(!d->m_sGroup.IsEmpty() && !d->m_sName.IsEmpty());
      Check(IsGroupPath(d->m_sGroup) && !strchr(d->m_sName, '/'));
      const char* full = d->m_sFullName.AsChar();
      const size_t group = strlen(d->m_sGroup);
      Check(strncmp(full, d->m_sGroup, group) == 0 && full[group] == '/' && strcmp(full + group + 1, d->m_sName) == 0);
      Check(std::isfinite(d->m_fLength) && d->m_fLength >= 0.0f);
      const VFmodEventDesc* found = p->FindEvent(d->m_sFullName);
      Check(found != nullptr && found->m_sFullName.CompareNoCase(d->m_sFullName) == 0);
      if (d->m_bHasGuid) Check(p->FindEventByGUID(d->m_Guid) != nullptr);
    }
  } else {
    Check(p->GetEventCount() == 0);
  }
  Vision::Error.ClearRecords();
  return 0;
}
