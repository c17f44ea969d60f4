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
  thread_local std::unordered_map<const void*, bool> known;  // by class
  auto it = known.find(vtable);
  if (it == known.end()) it = known.emplace(vtable, VisLibraryCensus_cl::GetImageOf(vtable) != EngineImage()).first;
  return it->second;
}
}  // namespace VisCallOutHearing
#endif
