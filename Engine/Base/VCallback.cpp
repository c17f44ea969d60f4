#include "Base/VCallback.h"

#include <algorithm>
#include <optional>

#include "Base/VNoThrow.h"

namespace {
VCallback::RegistrationObserver s_observer = nullptr;
}

void VCallback::SetRegistrationObserver(RegistrationObserver observer) { s_observer = observer; }

VCallback::VCallback(int iCallbackNumber, const char* name) : m_iCallbackNumber(iCallbackNumber), m_szName(name) {}

VCallback::~VCallback() {
  // Destroyed during a call out of it (a handler being triggered, a handler's key): the
  // running calls end without touching it again.
  for (Walk* w = m_pWalk; w; w = w->m_pOuter) w->m_bCallbackGone = true;
  // Its handlers no longer count it, nor do those whose key it is asking (one that left
  // meanwhile is passed over: it may be gone).
  for (const Entry& e : m_Handlers)
    if (e.m_pHandler) Untrack(e.m_pHandler);
  for (const Entry& e : m_Waiting) Untrack(e.m_pHandler);
  for (const Asking* a = m_pAsking; a; a = a->m_pOuter)
    if (!a->m_bCancelled) Untrack(a->m_pHandler);
}

IVisCallbackDataObject_cl::~IVisCallbackDataObject_cl() = default;

IVisCallbackHandler_cl::~IVisCallbackHandler_cl() {
  while (!m_RegisteredWith.empty()) {
    VCallback* callback = m_RegisteredWith.back();
    callback->DeregisterCallback(this);
    if (!m_RegisteredWith.empty() && m_RegisteredWith.back() == callback) m_RegisteredWith.pop_back();
  }
}

void VCallback::Untrack(IVisCallbackHandler_cl* pHandler) const {
  std::vector<VCallback*>& with = pHandler->m_RegisteredWith;
  for (size_t i = with.size(); i-- > 0;)
    if (with[i] == this) {
      with.erase(with.begin() + (std::ptrdiff_t)i);
      return;
    }
}

void VCallback::RegisterCallback(IVisCallbackHandler_cl* pHandler) {
  if (!pHandler || m_Index.Contains(pHandler)) return;
  int64_t key = 0;
  {
    // The key is the handler's code: it may register the handler itself (it is known while
    // it is asked, so that keeps one entry), deregister or delete it (which cancels the
    // registration), or destroy this callback. The handler counts this callback among its
    // own before it is asked, so that its destruction there cancels the asking; every end
    // of the asking but its registration takes the callback off the handler's list again
    // (a cancellation, the callback's destruction, an exception).
    m_Index.Set(pHandler, ASKING);
    ++m_iAsking;
    Asking asking{pHandler, false, m_pAsking};
    m_pAsking = &asking;
    pHandler->m_RegisteredWith.push_back(this);
    // However the asking ends (the call out's mark or the key's code throws, and the
    // exception goes on), the handler is no longer being asked, unless the callback went.
    std::optional<WalkScope> walk;
    try {
      walk.emplace(*this);
    } catch (...) {
      EndAsking(asking);
      throw;
    }
    const WalkScope& scope = *walk;
    try {
      scope.m_Dispatch.Hear();
      if (scope.m_Walk.m_bCallbackGone) return;
      if (!asking.m_bCancelled) key = pHandler->GetCallbackSortingKey(this);
    } catch (...) {
      if (!scope.m_Walk.m_bCallbackGone) EndAsking(asking);
      throw;
    }
    if (scope.m_Walk.m_bCallbackGone) return;
    if (asking.m_bCancelled) {
      EndAsking(asking);
      return;
    }
    // Asked to the end: the handler keeps this callback on its list.
    m_pAsking = asking.m_pOuter;
    m_Index.Erase(pHandler);
    --m_iAsking;
  }
  if (m_iTriggerDepth) {
    m_Index.Set(pHandler, WAITING);
    m_Waiting.push_back({pHandler, key});
  } else {
    Place({pHandler, key});
  }
  if (s_observer) s_observer(this, pHandler, true);
}

void VCallback::EndAsking(Asking& asking) {
  // The askings end in the reverse order of their start (each is a scope of the stack). A
  // cancelled one took the handler off already (it may be gone); otherwise the handler is
  // not registered here after all: it no longer counts this callback.
  m_pAsking = asking.m_pOuter;
  if (asking.m_bCancelled) return;
  m_Index.Erase(asking.m_pHandler);
  --m_iAsking;
  Untrack(asking.m_pHandler);
}

void VCallback::Place(const Entry& entry) const {
  while (!m_Handlers.empty() && !m_Handlers.back().m_pHandler) {
    m_Handlers.pop_back();
    --m_iHoles;
  }
  // Equal keys keep registration order, so the usual registration appends.
  if (m_Handlers.empty() || m_Handlers.back().m_iKey <= entry.m_iKey) {
    m_Index.Set(entry.m_pHandler, m_Handlers.size());
    m_Handlers.push_back(entry);
    return;
  }
  // Behind every entry of its key or a lower one, holes included (they keep their keys).
  auto pos = std::upper_bound(m_Handlers.begin(), m_Handlers.end(), entry.m_iKey,
                              [](int64_t key, const Entry& e) { return key < e.m_iKey; });
  const size_t at = (size_t)(pos - m_Handlers.begin());
  m_Handlers.insert(pos, entry);
  for (size_t i = at; i < m_Handlers.size(); ++i)
    if (m_Handlers[i].m_pHandler) m_Index.Set(m_Handlers[i].m_pHandler, i);
}

void VCallback::DeregisterCallback(IVisCallbackHandler_cl* pHandler) {
  size_t* place = m_Index.Find(pHandler);
  if (!place) return;
  const size_t at = *place;
  m_Index.Erase(pHandler);
  if (at == ASKING) {
    // Left while its key is asked: it never joins, and nobody was told it came.
    for (Asking* a = m_pAsking; a; a = a->m_pOuter)
      if (a->m_pHandler == pHandler) a->m_bCancelled = true;
    --m_iAsking;
    Untrack(pHandler);
    return;
  }
  Untrack(pHandler);
  if (at == WAITING) {
    m_Waiting.erase(std::find_if(m_Waiting.begin(), m_Waiting.end(), [pHandler](const Entry& e) { return e.m_pHandler == pHandler; }));
  } else {
    m_Handlers[at].m_pHandler = nullptr;
    ++m_iHoles;
    // Outside triggers the holes go once they are as many as the handlers.
    if (!m_iTriggerDepth && m_iHoles * 2 > m_Handlers.size()) Compact();
  }
  if (s_observer) s_observer(this, pHandler, false);
}

void VCallback::Compact() const {
  size_t to = 0;
  for (size_t from = 0; from < m_Handlers.size(); ++from) {
    const Entry e = m_Handlers[from];
    if (!e.m_pHandler) continue;
    if (to != from) {
      m_Handlers[to] = e;
      m_Index.Set(e.m_pHandler, to);
    }
    ++to;
  }
  m_Handlers.resize(to);
  m_iHoles = 0;
}

void VCallback::Settle() const {
  if (m_iHoles) Compact();
  for (const Entry& e : m_Waiting) Place(e);
  m_Waiting.clear();
}

IVisCallbackHandler_cl* VCallback::GetCallback(int i) const {
  if (i < 0 || i >= GetCallbackCount()) return nullptr;
  if (!m_iTriggerDepth) {
    Settle();
    return m_Handlers[(size_t)i].m_pHandler;
  }
  for (const Entry& e : m_Handlers)
    if (e.m_pHandler && i-- == 0) return e.m_pHandler;
  return m_Waiting[(size_t)i].m_pHandler;
}

// gcc cannot see that the scope's end takes the walk back from the callback.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
VCallback::WalkScope::WalkScope(VCallback& callback) : m_Callback(callback), m_Walk{callback.m_pWalk, false} {
  callback.m_pWalk = &m_Walk;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

VCallback::WalkScope::~WalkScope() {
  if (!m_Walk.m_bCallbackGone) m_Callback.m_pWalk = m_Walk.m_pOuter;
}

VCallback::TriggerScope::TriggerScope(VCallback& callback) : WalkScope(callback) { ++callback.m_iTriggerDepth; }

VCallback::TriggerScope::~TriggerScope() {
  if (m_Walk.m_bCallbackGone) return;
  VCallback& cb = m_Callback;
  if (--cb.m_iTriggerDepth == 0 && (cb.m_iHoles || !cb.m_Waiting.empty())) cb.Settle();
}

void VCallback::TriggerCallbacks(IVisCallbackDataObject_cl* pData) {
  if (pData) pData->m_pSender = this;
  // Nothing moves in the list while a trigger runs, so its length holds.
  const size_t count = m_Handlers.size();
  if (count == 0) return;
  TriggerScope scope(*this);
  scope.m_Dispatch.Hear();
  if (scope.m_Walk.m_bCallbackGone) return;
  for (size_t i = 0; i < count; ++i) {
    IVisCallbackHandler_cl* h = m_Handlers[i].m_pHandler;
    if (!h) continue;  // deregistered (or destroyed, which deregisters it) meanwhile
    if (pData) pData->m_pSender = this;
    h->OnHandleCallback(pData);
    if (scope.m_Walk.m_bCallbackGone) return;
  }
}

void VCallback::TriggerCallbacksWhole(IVisCallbackDataObject_cl* pData) {
  VFirstThrow throws;
  {
    if (pData) pData->m_pSender = this;
    const size_t count = m_Handlers.size();
    if (count == 0) return;
    TriggerScope scope(*this);
    // A throw where the first handler's code would run is one handler's: the others are
    // called all the same.
    try {
      scope.m_Dispatch.Hear();
    } catch (...) {
      throws.KeepCurrent("a notice of a stop");
    }
    for (size_t i = 0; i < count && !scope.m_Walk.m_bCallbackGone; ++i) {
      IVisCallbackHandler_cl* h = m_Handlers[i].m_pHandler;
      if (!h) continue;  // deregistered (or destroyed, which deregisters it) meanwhile
      if (pData) pData->m_pSender = this;
      try {
        h->OnHandleCallback(pData);
      } catch (...) {
        throws.KeepCurrent("a notice of a stop (a handler)");
      }
    }
  }
  throws.Rethrow();
}
