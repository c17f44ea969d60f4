// What an operation sets for its own duration (a flag, a count, a renderer state, a walk or
// call-out record) is put back however the operation ends, a return or a callee's exception:
// right after setting it, the operation declares a VOnExit whose action puts it back.
//
//   m_bCapturing = true;
//   const VOnExit endCapture([this] { m_bCapturing = false; });
//
// The action runs when the guard's scope ends, in reverse order of declaration, so a guard
// declared after an operation's VCallOutScope runs while the object is still held. It puts
// state back and lets go of what the operation held; it must not throw (it may run while an
// exception unwinds): a step of it that calls out goes through VNoThrow::Run (Base/VNoThrow.h).
// Dismiss() leaves the state as it is (the operation handed it on).
#pragma once

#include <utility>

template <class F>
class VOnExit {
 public:
  explicit VOnExit(F action) : m_Action(std::move(action)) {}
  ~VOnExit() {
    if (m_bArmed) m_Action();
  }
  VOnExit(const VOnExit&) = delete;
  VOnExit& operator=(const VOnExit&) = delete;

  void Dismiss() { m_bArmed = false; }

 private:
  F m_Action;
  bool m_bArmed = true;
};
