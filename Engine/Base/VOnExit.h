// What an operation sets for its own duration (a flag, a count, a renderer state, a walk or
// call-out record) is put back however the operation ends, a return or a callee's exception:
// right after setting it, the operation declares a guard that puts it back.
//
// A value the operation sets (a flag, a limit, a state, the head of a record list) is put back
// as the guard found it, never as a constant: a call of the same operation nested inside it
// (a callee that asks for it again) or a re-entry leaves the outer call's value in place.
// VPutBack sets it and puts back what it found:
//
//   const VPutBack stepping(m_bStepping, true);   // stepping.Found(): an outer step runs
//
// A state kept behind a setter is put back through it (found: its value now):
//
//   const VPutBack inRendering(renderer.IsInRendering(), true, [&renderer](bool on) { renderer.SetInRendering(on); });
//
// and one the operation changes as it goes (nothing set at first) is put back as found:
//
//   const VPutBack projection(VisRenderStates_cl::GetCurrentProjectionMatrix(), &VisRenderStates_cl::SetCurrentProjectionMatrix);
//
// A count is incremented and decremented (that composes); the rest the operation undoes at
// its end (a list shortened to where it found it, what it held let go of) goes in a VOnExit,
// whose action runs when the guard's scope ends:
//
//   ++m_iWalks;
//   const VOnExit endOfWalk([this] { --m_iWalks; });
//
// Guards run in reverse order of declaration, so a guard declared after an operation's
// VCallOutScope runs while the object is still held. They put state back and let go of what
// the operation held; they must not throw (they may run while an exception unwinds): a step
// of a VOnExit that calls out goes through VNoThrow::Run (Base/VNoThrow.h), and a setter a
// VPutBack calls must not call out. Dismiss() leaves the state as it is (the operation handed
// it on).
#pragma once

#include <concepts>
#include <type_traits>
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

// The place a VPutBack puts a variable's value back into.
template <class T>
class VAssignTo {
 public:
  explicit VAssignTo(T& place) : m_pPlace(&place) {}
  void operator()(const T& value) const { *m_pPlace = value; }

 private:
  T* m_pPlace;
};

template <class T, class Set = VAssignTo<T>>
class VPutBack {
 public:
  // A variable: set to value now, back to what it held at the end.
  VPutBack(T& place, std::type_identity_t<T> value)
    requires std::same_as<Set, VAssignTo<T>>
      : m_Found(std::exchange(place, std::move(value))), m_Set(place) {}
  // A state behind a setter: found is its value now; set(value) now, set(found) at the end.
  VPutBack(std::type_identity_t<T> found, std::type_identity_t<T> value, std::type_identity_t<Set> set)
      : m_Found(std::move(found)), m_Set(std::move(set)) {
    m_Set(std::move(value));
  }
  // A state the operation changes as it goes (through set): found comes back at the end.
  VPutBack(std::type_identity_t<T> found, std::type_identity_t<Set> set) : m_Found(std::move(found)), m_Set(std::move(set)) {}
  ~VPutBack() { m_Set(std::as_const(m_Found)); }
  VPutBack(const VPutBack&) = delete;
  VPutBack& operator=(const VPutBack&) = delete;

  // What the guard found (and puts back): the outer call's value, when the call is nested.
  const T& Found() const { return m_Found; }

 private:
  T m_Found;
  Set m_Set;
};
template <class T>
VPutBack(T&, std::type_identity_t<T>) -> VPutBack<T>;
template <class T, class Set>
  requires std::invocable<Set&, const T&>
VPutBack(T, std::type_identity_t<T>, Set) -> VPutBack<T, Set>;
template <class T, class Set>
  requires std::invocable<Set&, const T&>
VPutBack(T, Set) -> VPutBack<T, Set>;
