#pragma once
// A static object of a library that other static objects, a Lua state's closer or its finalizers may
// still reach while the process ends: it stays whole until its library is unloaded.
//
// The C library ends a library in one of two orders. Its unload (dlclose) runs the library's
// destructor functions first, while its static objects are whole, and the C++ run-time destroys
// them afterwards. The process's exit first destroys the static objects built while the process
// ran (every one of a library opened with dlopen; of a library the program was linked with, those
// built at their first use), in the reverse of their construction, interleaved with the program's
// own and the other libraries'; then it runs the destructor functions, and last destroys the static
// objects a linked library built as it was loaded. At the exit an object of a library may thus be
// reached after it went, by a static object built before it (a host's own script manager that
// closes its state, whose closer destroys what the handles owned and whose finalizers call the
// modules). So a VLibraryStatic goes only at its library's unload; at the process's exit it is kept
// whole for whatever still runs, and what it holds stays with the process (reachable: its storage is
// the holder's own, in the library's static storage).
//
// Which of the two it is, the library learns from the static objects that witness its run: each
// VLibraryStatic, and the witness its code builds where the process certainly runs (the plug-in's
// start, the opening of its Lua module: VLibraryEnd::Witness). At the exit one of them goes before
// the destructor functions run; at the unload none does.
//
// An unload asked for later in the exit, once one of them went (by a host's exit handler, or a
// static object's destructor, registered before the library was loaded: both run after the
// library's static objects went), cannot be told from the exit at the destructor functions: the C
// library runs the destructor functions of the libraries still loaded from an exit handler of its
// own, which it registers as the program starts, after the libraries the program is linked with
// were loaded and initialised; no handler a library or the engine registers as it loads runs
// between the host's last one and that. So as the first of them goes, the library makes itself
// stay loaded until the process ends (VLua::StayLoaded): such an unload takes only its reference,
// what the exit kept stays whole and reachable, and what others hold of the library (the engine's
// shared records of its Lua module) keeps pointing at code and data that are there.
//
// Each library compiles Base/VLibraryEnd.cpp itself: the record of how it ends is its own.
#include <new>

#define VLIBRARY_END_HIDDEN __attribute__((visibility("hidden")))

namespace VLibraryEnd {
// Whether the calling code's library is being unloaded: its destructor functions ran while its
// static objects were whole (dlclose). False at the process's exit.
bool IsUnloading() VLIBRARY_END_HIDDEN;
// Whether the process's exit has reached the library's static objects: in a destructor function of
// the library, true at the process's exit and false at its unload.
bool StaticsWentAtExit() VLIBRARY_END_HIDDEN;
// A static object that witnessed the process's run goes (a VLibraryStatic's destructor says so).
void WitnessGoes() VLIBRARY_END_HIDDEN;
// Builds the library's own witness, once: called where the process certainly runs (never from a
// static object's initialisation), so that its end tells the exit from the unload.
void Witness() VLIBRARY_END_HIDDEN;
}  // namespace VLibraryEnd

// Define one as a function's static object (built at its first use) or at namespace scope, in the
// library that owns T.
template <class T>
class VLibraryStatic {
 public:
  VLibraryStatic() { m_pValue = new (m_Storage) T(); }
  VLibraryStatic(const VLibraryStatic&) = delete;
  VLibraryStatic& operator=(const VLibraryStatic&) = delete;
  ~VLibraryStatic() {
    if (VLibraryEnd::IsUnloading()) m_pValue->~T();
    else VLibraryEnd::WitnessGoes();
  }

  T& operator*() const { return *m_pValue; }
  T* operator->() const { return m_pValue; }
  T* Get() const { return m_pValue; }

 private:
  alignas(T) unsigned char m_Storage[sizeof(T)];
  T* m_pValue;
};
