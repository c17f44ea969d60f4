// Whether a call out into an object's own code can reach a host's code (the sanitizer tree
// only: the sweeps hear a call out only where a callee of the host's may run, Base/VDispatch.h).
// An object whose class is the engine's own (its virtual table lies in the engine's library)
// runs the engine's code there; a class of the library or of the host program may be a
// host's. Internal to the engine's marks.
#pragma once

#ifdef QV_CALL_OUT_SWEEP
#include <unordered_map>

#include "Vision/VisLibraryCensus_cl.h"

namespace VisCallOutHearing {
inline const void* EngineImage() {
  static const void* const image = VisLibraryCensus_cl::GetImageOf(reinterpret_cast<const void*>(&VisLibraryCensus_cl::GetImageOf));
  return image;
}
// True when the object's class is not one of the engine's own.
template <class T>
bool MayRunHostCode(const T* pObject) {
  if (!pObject) return false;
  const void* vtable = *reinterpret_cast<const void* const*>(dynamic_cast<const void*>(pObject));
  // By class. The thread's map goes at the thread's end, before the destructors of the
  // program's statics that may still move objects: past it, each answer is worked out anew.
  struct Known {
    std::unordered_map<const void*, bool> map;
    bool* gone;
    ~Known() { *gone = true; }
  };
  thread_local bool gone = false;
  const auto work_out = [vtable] { return VisLibraryCensus_cl::GetImageOf(vtable) != EngineImage(); };
  if (gone) return work_out();
  thread_local Known known{{}, &gone};
  auto it = known.map.find(vtable);
  if (it == known.map.end()) it = known.map.emplace(vtable, work_out()).first;
  return it->second;
}
}  // namespace VisCallOutHearing
#endif
