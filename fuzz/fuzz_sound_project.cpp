// Feeds arbitrary bytes to the sound-project reader and walks the events it
// kept: each has a group and a name without '/', a finite length of 0 or more,
// and is found again by its "group/event" name.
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
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VSmartPtr<VFmodEventProject> p = new VFmodEventProject("Sounds/Fuzz");
  std::string error;
  if (p->LoadFromText(reinterpret_cast<const char*>(data), size, &error)) {
    for (int i = 0; i < p->GetEventCount(); ++i) {
      const VFmodEventDesc* d = p->GetEvent(i);
      Check(!d->m_sGroup.IsEmpty() && !d->m_sName.IsEmpty());
      Check(!strchr(d->m_sGroup, '/') && !strchr(d->m_sName, '/'));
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
