// Where an exception cannot go on. A host's exception at a call out goes on to the caller of
// the public operation (docs/call-outs.md); but a destructor cannot pass one on (the program
// would end), nor can a C callback, and a line that goes out to the host's listener (or a
// report callback) may come from either. So:
//
// - A destructor runs each of its steps that may call out through Run (a handler told, a
//   notice sent): an exception that escapes the step is reported as a warning, and the
//   destructor goes on with its next step. A clean-up step (components taken off, effects
//   disposed of, records released) goes through RunToEnd: after an exception it runs again,
//   until it ends without one (at most MAX_RUNS runs). Such a step takes what it clears out
//   (or marks it done) before each call out and puts back what it did not reach when one
//   throws, so each run goes on with the rest: everything comes off as usual.
// - An operation that takes an object out of the world in several steps (a disposal) runs
//   each through a VFirstThrow: every step runs, a callee's exception does not leave the
//   object half taken out, and the first one goes on to the caller once all are done (the
//   later ones are reported as warnings).
// - A call of a host's listener or report callback goes through Contain: the exception is
//   contained right there (recorded, written to stderr and counted; not sent out again),
//   never passed to whoever wrote the line.
// - A clean-up that promises to go on until none of its kind is left (a callee may make more
//   as the others go: the entities of a stop, an object's components) repeats its round
//   through RepeatWhileLeft, or VFirstThrow::RunWhileLeft where a round's exception is kept
//   and the next round goes on: at most MAX_RUNS rounds, then a warning, and what is left
//   stays where the callees left it (the caller says what it does about it).
//
// Where the reports go: the engine core sends them to its error object (Vision::Error: a
// warning goes out as any other; a contained exception is only recorded and counted, see
// VisError_cl::GetContainedThrowCount). Without it, a warning goes to the base library's
// warning handler (VBaseLog) and a contained exception to stderr.
#pragma once

#include <exception>
#include <utility>

#include "Base/VBase.h"

class VBASE_IMPEXP VNoThrow {
 public:
  // A step whose callees throw again and again is run at most this many times; what it has
  // not reached then is let go of without its clean-up.
  static constexpr int MAX_RUNS = 1024;

  // Runs step() once; an exception that escapes it is reported as the warning
  // "Exception at <what>: <its text>". Answers whether none escaped.
  template <class F>
  static bool Run(const char* szWhat, F&& step) noexcept {
    try {
      step();
      return true;
    } catch (...) {
      ReportCurrent(szWhat);
      return false;
    }
  }

  // Runs step() until it ends without an exception, each exception reported as Run does (at
  // most MAX_RUNS runs). Answers whether the step ended without one the first time.
  template <class F>
  static bool RunToEnd(const char* szWhat, F&& step) noexcept {
    for (int run = 0; run < MAX_RUNS; ++run) {
      try {
        step();
        return run == 0;
      } catch (...) {
        ReportCurrent(szWhat);
      }
    }
    return false;
  }

  // A clean-up that goes on until none of its kind is left: step() runs a round while left()
  // answers that some are left, at most MAX_RUNS rounds (a callee that makes more as the
  // others go, round after round, does not keep it going for ever). A round's exception goes
  // on to the caller (VFirstThrow::RunWhileLeft keeps it and goes on). Past the bound, what is
  // left stays as the callees left it and the warning "<what>: some are still left after
  // <MAX_RUNS> rounds (a callee makes more as they go)" goes out. left() calls nothing out.
  // Answers whether none is left.
  template <class L, class F>
  static bool RepeatWhileLeft(const char* szWhat, L&& left, F&& step) {
    for (int round = 0; round < MAX_RUNS; ++round) {
      if (!left()) return true;
      step();
    }
    if (!left()) return true;
    Warning("%s: some are still left after %d rounds (a callee makes more as they go)", szWhat, MAX_RUNS);
    return false;
  }

  // Runs step() once; an exception that escapes it is handed to report(text) (which must
  // not throw: one that does is lost) and goes no further. Answers whether none escaped.
  template <class F, class R>
  static bool RunOnce(F&& step, R&& report) noexcept {
    try {
      step();
      return true;
    } catch (...) {
      const char* text = CurrentText();
      try {
        report(text);
      } catch (...) {
      }
      return false;
    }
  }

  // A call of a host's listener or report callback (who: "The output listener"...): an
  // exception it throws is contained here. Answers whether none was thrown.
  template <class F>
  static bool Contain(const char* szWho, F&& call) noexcept {
    try {
      call();
      return true;
    } catch (...) {
      ContainCurrent(szWho);
      return false;
    }
  }

  // Only inside a catch block: the text of the exception being handled (what() of a
  // standard exception).
  static const char* CurrentText() noexcept;
  // Only inside a catch block: reports the exception being handled as a warning.
  static void ReportCurrent(const char* szWhat) noexcept;
  // Only inside a catch block: the exception being handled, thrown by a host's listener or
  // report callback, is contained: recorded, written to stderr and counted.
  static void ContainCurrent(const char* szWho) noexcept;
  // A warning of the clean-up (formatted; never throws).
  static void Warning(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));

  // Where the reports go (the engine core sets both; null: the defaults above). The text
  // is whole; a sink must not throw (an exception it throws is lost).
  typedef void (*Sink)(const char* text);
  static void SetSinks(Sink pfnWarning, Sink pfnContained);
};

// The steps of an operation that must all run, whatever a callee throws (VNoThrow.h): the
// first exception is kept and passed on by Rethrow() once the steps are done; a later one is
// reported as a warning. A keeper still holding one when it goes reports it.
class VFirstThrow {
 public:
  VFirstThrow() = default;
  VFirstThrow(const VFirstThrow&) = delete;
  VFirstThrow& operator=(const VFirstThrow&) = delete;
  ~VFirstThrow() {
    if (!m_pFirst) return;
    try {
      std::rethrow_exception(m_pFirst);
    } catch (...) {
      VNoThrow::ReportCurrent(m_szFirstWhat);
    }
  }

  // Runs step(); its exception is kept (the first) or reported (a later one).
  template <class F>
  void Run(const char* szWhat, F&& step) noexcept {
    try {
      step();
    } catch (...) {
      KeepCurrent(szWhat);
    }
  }
  // Only inside a catch block: the exception being handled is kept (the first) or reported
  // (a later one), as Run does.
  void KeepCurrent(const char* szWhat) noexcept {
    if (m_pFirst) {
      VNoThrow::ReportCurrent(szWhat);
    } else {
      m_pFirst = std::current_exception();
      m_szFirstWhat = szWhat;
    }
  }
  // Runs step() until it ends without an exception (at most VNoThrow::MAX_RUNS runs), each
  // exception kept or reported as Run does: a clean-up that goes on with the rest.
  template <class F>
  void RunToEnd(const char* szWhat, F&& step) noexcept {
    for (int run = 0; run < VNoThrow::MAX_RUNS; ++run) {
      bool done = false;
      Run(szWhat, [&] {
        step();
        done = true;
      });
      if (done) return;
    }
  }
  // Runs step() round after round while left() answers that some are left, as
  // VNoThrow::RepeatWhileLeft does, each round's exception kept or reported as Run does: the
  // next round goes on with what is left. Answers whether none is left.
  template <class L, class F>
  bool RunWhileLeft(const char* szWhat, L&& left, F&& step) noexcept {
    return VNoThrow::RepeatWhileLeft(szWhat, left, [&] { Run(szWhat, step); });
  }
  bool HasThrown() const { return m_pFirst != nullptr; }
  // Passes the first exception on, if one was kept.
  void Rethrow() {
    if (m_pFirst) std::rethrow_exception(std::exchange(m_pFirst, nullptr));
  }

 private:
  std::exception_ptr m_pFirst;
  const char* m_szFirstWhat = nullptr;
};
