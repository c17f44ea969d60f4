#include "Base/VCallback.h"

#include <algorithm>

namespace {
VCallback::RegistrationObserver s_observer = nullptr;
}

void VCallback::SetRegistrationObserver(RegistrationObserver observer) { s_observer = observer; }

VCallback::VCallback(int iCallbackNumber, const char* name) : m_iCallbackNumber(iCallbackNumber), m_szName(name) {}

VCallback::~VCallback() {
  // Destroyed by a handler while it was being triggered: the running triggers end
  // without touching it again.
  for (Walk* w = m_pWalk; w; w = w->m_pOuter) w->m_bCallbackGone = true;
}

void VCallback::RegisterCallback(IVisCallbackHandler_cl* pHandler) {
  if (!pHandler || IsRegistered(pHandler)) return;
  if (m_iTriggerDepth) {
    m_Index.Set(pHandler, WAITING);
    m_Waiting.push_back(pHandler);
  } else {
    Place(pHandler);
  }
  if (s_observer) s_observer(this, pHandler, true);
}

void VCallback::Place(IVisCallbackHandler_cl* pHandler) const {
  VCallback* self = const_cast<VCallback*>(this);
  const int64_t key = pHandler->GetCallbackSortingKey(self);
  while (!m_Handlers.empty() && !m_Handlers.back()) {
    m_Handlers.pop_back();
    --m_iHoles;
  }
  // Equal keys keep registration order, so the usual registration appends.
  if (m_Handlers.empty() || m_Handlers.back()->GetCallbackSortingKey(self) <= key) {
    m_Index.Set(pHandler, m_Handlers.size());
    m_Handlers.push_back(pHandler);
    return;
  }
  auto pos = std::find_if(m_Handlers.begin(), m_Handlers.end(),
                          [&](IVisCallbackHandler_cl* h) { return h->GetCallbackSortingKey(self) > key; });
  const size_t at = (size_t)(pos - m_Handlers.begin());
  m_Handlers.insert(pos, pHandler);
  for (size_t i = at; i < m_Handlers.size(); ++i)
    if (m_Handlers[i]) m_Index.Set(m_Handlers[i], i);
}

void VCallback::DeregisterCallback(IVisCallbackHandler_cl* pHandler) {
  size_t* place = m_Index.Find(pHandler);
  if (!place) return;
  const size_t at = *place;
  m_Index.Erase(pHandler);
  if (at == WAITING) {
    m_Waiting.erase(std::find(m_Waiting.begin(), m_Waiting.end(), pHandler));
  } else {
    m_Handlers[at] = nullptr;
    ++m_iHoles;
    // Outside triggers the holes go once they are as many as the handlers.
    if (!m_iTriggerDepth && m_iHoles * 2 > m_Handlers.size()) Compact();
  }
  if (s_observer) s_observer(this, pHandler, false);
}

void VCallback::Compact() const {
  size_t to = 0;
  for (size_t from = 0; from < m_Handlers.size(); ++from) {
    IVisCallbackHandler_cl* h = m_Handlers[from];
    if (!h) continue;
    if (to != from) {
      m_Handlers[to] = h;
      m_Index.Set(h, to);
    }
    ++to;
  }
  m_Handlers.resize(to);
  m_iHoles = 0;
}

void VCallback::Settle() const {
  if (m_iHoles) Compact();
  for (IVisCallbackHandler_cl* h : m_Waiting) Place(h);
  m_Waiting.clear();
}

IVisCallbackHandler_cl* VCallback::GetCallback(int i) const {
  if (i < 0 || i >= GetCallbackCount()) return nullptr;
  if (!m_iTriggerDepth) {
    Settle();
    return m_Handlers[(size_t)i];
  }
  for (IVisCallbackHandler_cl* h : m_Handlers)
    if (h && i-- == 0) return h;
  return m_Waiting[(size_t)i];
}

// gcc cannot see that the scope's end takes the walk back from the callback.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
VCallback::TriggerScope::TriggerScope(VCallback& callback) : m_Callback(callback), m_Walk{callback.m_pWalk, false} {
  callback.m_pWalk = &m_Walk;
  ++callback.m_iTriggerDepth;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

VCallback::TriggerScope::~TriggerScope() {
  if (m_Walk.m_bCallbackGone) return;
  VCallback& cb = m_Callback;
  cb.m_pWalk = m_Walk.m_pOuter;
  if (--cb.m_iTriggerDepth == 0 && (cb.m_iHoles || !cb.m_Waiting.empty())) cb.Settle();
}

void VCallback::TriggerCallbacks(IVisCallbackDataObject_cl* pData) {
  if (pData) pData->m_pSender = this;
  // Nothing moves in the list while a trigger runs, so its length holds.
  const size_t count = m_Handlers.size();
  if (count == 0) return;
  TriggerScope scope(*this);
  for (size_t i = 0; i < count; ++i) {
    IVisCallbackHandler_cl* h = m_Handlers[i];
    if (!h) continue;  // deregistered (or destroyed, which deregisters it) meanwhile
    if (pData) pData->m_pSender = this;
    h->OnHandleCallback(pData);
    if (scope.m_Walk.m_bCallbackGone) return;
  }
}
