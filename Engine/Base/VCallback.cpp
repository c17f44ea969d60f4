#include "Base/VCallback.h"

#include <algorithm>

namespace {
VCallback::RegistrationObserver s_observer = nullptr;
}

void VCallback::SetRegistrationObserver(RegistrationObserver observer) { s_observer = observer; }

VCallback::VCallback(int iCallbackNumber, const char* name) : m_iCallbackNumber(iCallbackNumber), m_szName(name) {}

VCallback::~VCallback() = default;

void VCallback::RegisterCallback(IVisCallbackHandler_cl* pHandler) {
  if (!pHandler || IsRegistered(pHandler)) return;
  int64_t key = pHandler->GetCallbackSortingKey(this);
  auto pos = std::find_if(m_Handlers.begin(), m_Handlers.end(),
                          [&](IVisCallbackHandler_cl* h) { return h->GetCallbackSortingKey(this) > key; });
  m_Handlers.insert(pos, pHandler);
  if (s_observer) s_observer(this, pHandler, true);
}

void VCallback::DeregisterCallback(IVisCallbackHandler_cl* pHandler) {
  auto it = std::remove(m_Handlers.begin(), m_Handlers.end(), pHandler);
  if (it == m_Handlers.end()) return;
  m_Handlers.erase(it, m_Handlers.end());
  if (s_observer) s_observer(this, pHandler, false);
}

bool VCallback::IsRegistered(const IVisCallbackHandler_cl* pHandler) const {
  return std::find(m_Handlers.begin(), m_Handlers.end(), pHandler) != m_Handlers.end();
}

void VCallback::TriggerCallbacks(IVisCallbackDataObject_cl* pData) {
  if (pData) pData->m_pSender = this;
  if (m_Handlers.empty()) return;
  // Work on a snapshot; a handler that was deregistered (or destroyed, which
  // deregisters it) by an earlier one is skipped.
  std::vector<IVisCallbackHandler_cl*> snapshot = m_Handlers;
  ++m_iTriggerDepth;
  for (IVisCallbackHandler_cl* h : snapshot) {
    if (!IsRegistered(h)) continue;
    if (pData) pData->m_pSender = this;
    h->OnHandleCallback(pData);
  }
  --m_iTriggerDepth;
}
