// A host that stands in front of the engine's output listener for the length of a scope:
// every line the engine sends out (system messages, warnings, errors) goes on to the
// listener it found there, then to its own hearer. Scopes nest: the innermost hears first
// that the lines reach the outer ones, each once.
#pragma once

#include "Vision/Vision.h"

class OutputListenerScope {
 public:
  using Hearer = void (*)(void* self, VisApiMessageType_e type, const char* text);

  OutputListenerScope(Hearer hearer, void* self)
      : m_Hearer(hearer), m_pSelf(self), m_pOuterScope(Current()), m_pOuterListener(Vision::Error.GetOutputListener()) {
    Current() = this;
    Vision::Error.SetOutputListener(&OutputListenerScope::Heard);
  }
  ~OutputListenerScope() {
    Vision::Error.SetOutputListener(m_pOuterListener);
    Current() = m_pOuterScope;
  }
  OutputListenerScope(const OutputListenerScope&) = delete;
  OutputListenerScope& operator=(const OutputListenerScope&) = delete;

 private:
  static OutputListenerScope*& Current() {
    static OutputListenerScope* s = nullptr;
    return s;
  }
  static void Heard(VisApiMessageType_e type, const char* text) { Pass(Current(), type, text); }
  // The listener a scope found goes first: another scope (its own hearer then), or the
  // host's own function.
  static void Pass(const OutputListenerScope* scope, VisApiMessageType_e type, const char* text) {
    if (!scope) return;
    if (scope->m_pOuterListener == &OutputListenerScope::Heard)
      Pass(scope->m_pOuterScope, type, text);
    else if (scope->m_pOuterListener)
      scope->m_pOuterListener(type, text);
    scope->m_Hearer(scope->m_pSelf, type, text);
  }

  const Hearer m_Hearer;
  void* const m_pSelf;
  OutputListenerScope* const m_pOuterScope;
  const VisError_cl::OutputListener m_pOuterListener;
};
