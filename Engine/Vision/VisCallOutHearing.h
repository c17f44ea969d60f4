// Whether a call out into an object's own code can reach a host's code (the sanitizer tree
// only: the sweeps hear a call out only where a callee of the host's may run, Base/VDispatch.h).
// An object whose class is the engine's own (its virtual table lies in the engine's library)
// runs the engine's code there; a class of the library or of the host program may be a
// host's. Internal to the engine's marks.
#pragma once

#ifdef QV_CALL_OUT_SWEEP
#include <cstddef>

#include "Vision/VisLibraryCensus_cl.h"

namespace VisCallOutHearing {
inline const void* EngineImage() {
  static const void* const image = VisLibraryCensus_cl::GetImageOf(reinterpret_cast<const void*>(&VisLibraryCensus_cl::GetImageOf));
  return image;
}
// The answers the calling thread worked out, by virtual table: a fixed table of the thread's own,
// with nothing to free, so it needs no destructor and goes with its thread however the thread ends
// (the C library runs no thread-local destructor for a main thread that ends alone, pthread_exit),
// and answers at any point of the process's end. A virtual table's library never moves while it
// is loaded, and the engine's image never goes: an answer stays true. Past its size, answers are
// worked out anew.
struct Known {
  static constexpr size_t SIZE = 64;
  const void* m_pVtables[SIZE];
  bool m_bHostCode[SIZE];
  size_t m_iCount;
};
inline constinit thread_local Known t_Known = {};
// True when the object's class is not one of the engine's own.
template <class T>
bool MayRunHostCode(const T* pObject) {
  if (!pObject) return false;
  const void* vtable = *reinterpret_cast<const void* const*>(dynamic_cast<const void*>(pObject));
  Known& known = t_Known;
  for (size_t i = 0; i < known.m_iCount; ++i)
    if (known.m_pVtables[i] == vtable) return known.m_bHostCode[i];
  const bool hostCode = VisLibraryCensus_cl::GetImageOf(vtable) != EngineImage();
  if (known.m_iCount < Known::SIZE) {
    known.m_pVtables[known.m_iCount] = vtable;
    known.m_bHostCode[known.m_iCount++] = hostCode;
  }
  return hostCode;
}
}  // namespace VisCallOutHearing
#endif
