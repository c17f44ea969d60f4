#pragma once
// A static object that the static objects of other files and libraries may still reach
// while the process (or its library) ends, whatever order the run-time destroys them in.
//
// It is built at its first use (thread-safe). When the run-time destroys it, it goes only
// if its test says nothing refers to it any more (a registry that is empty, a module that
// no longer runs); then Get() answers null from that moment on. Otherwise it is kept whole
// for the rest of the process, so a late deregistration still finds it (what still refers
// to it was never taken down either). Nothing is allocated to keep it: it lives in the
// holder's own storage, which stays as long as its library is loaded.
//
// Define one per object at namespace scope; the holder is constant-initialised, so it is
// usable before any dynamic initialisation of its file.
#include <mutex>
#include <new>

template <class T>
class VExitSafeStatic {
 public:
  using CanGo = bool (*)(const T&);

  constexpr explicit VExitSafeStatic(CanGo pfnCanGo = nullptr) : m_pfnCanGo(pfnCanGo) {}
  VExitSafeStatic(const VExitSafeStatic&) = delete;
  VExitSafeStatic& operator=(const VExitSafeStatic&) = delete;

  ~VExitSafeStatic() {
    if (m_pValue && m_pfnCanGo && !m_pfnCanGo(*m_pValue)) return;  // kept for what still refers to it
    if (m_pValue) m_pValue->~T();
    m_pValue = nullptr;
    m_bGone = true;
  }

  // The object; null once it has gone at the end.
  T* Get() {
    if (m_bGone) return nullptr;
    std::call_once(m_Once, [this] { m_pValue = new (m_Storage) T(); });
    return m_bGone ? nullptr : m_pValue;
  }

 private:
  alignas(T) unsigned char m_Storage[sizeof(T)] = {};
  T* m_pValue = nullptr;
  bool m_bGone = false;
  CanGo m_pfnCanGo;
  std::once_flag m_Once;
};
