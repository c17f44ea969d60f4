// A test's handler registered on an engine callback for the length of a scope: however the
// scope ends (an assertion's return, a host's exception going through the test), the handler
// is deregistered before it goes, so no later test triggers it freed.
#pragma once

#include "Base/VCallback.h"

class CallbackRegistration {
 public:
  CallbackRegistration(VCallback& callback, IVisCallbackHandler_cl* handler) : m_Callback(callback), m_pHandler(handler) {
    m_Callback.RegisterCallback(m_pHandler);
  }
  ~CallbackRegistration() { m_Callback.DeregisterCallback(m_pHandler); }
  CallbackRegistration(const CallbackRegistration&) = delete;
  CallbackRegistration& operator=(const CallbackRegistration&) = delete;

 private:
  VCallback& m_Callback;
  IVisCallbackHandler_cl* const m_pHandler;
};
