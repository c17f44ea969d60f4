// A host that acts at the N-th call out the engine lets it hear (Base/VDispatch.h,
// VCallOutSweep: the sanitizer tree only), where that call out's callee would run, as a
// callee would. The hook in place before (a sweep's) goes on hearing every call out. One at
// a time.
#pragma once

#include <cstring>
#include <functional>
#include <utility>

#include "Base/VDispatch.h"

#ifdef QV_CALL_OUT_SWEEP
class ActAtCallOut {
 public:
  // Given `counts`, only the call outs it accepts count towards n.
  ActAtCallOut(int n, std::function<void(const VCallOutPlace&)> act, std::function<bool(const VCallOutPlace&)> counts = nullptr)
      : m_iAt(n), m_Act(std::move(act)), m_Counts(std::move(counts)), m_Previous(VCallOutSweep::GetHook()) {
    s_pActive = this;
    VCallOutSweep::SetHook(&Heard);
  }
  ~ActAtCallOut() {
    VCallOutSweep::SetHook(m_Previous);
    s_pActive = nullptr;
  }
  ActAtCallOut(const ActAtCallOut&) = delete;
  ActAtCallOut& operator=(const ActAtCallOut&) = delete;
  bool Acted() const { return m_iHeard >= m_iAt; }
  int Heard() const { return m_iHeard; }

 private:
  static void Heard(const VCallOutPlace& place) {
    ActAtCallOut* self = s_pActive;
    if (self->m_Previous) self->m_Previous(place);
    if (self->m_Counts && !self->m_Counts(place)) return;
    if (++self->m_iHeard == self->m_iAt) self->m_Act(place);
  }
  static inline ActAtCallOut* s_pActive = nullptr;
  int m_iAt;
  int m_iHeard = 0;
  std::function<void(const VCallOutPlace&)> m_Act;
  std::function<bool(const VCallOutPlace&)> m_Counts;
  VCallOutSweep::Hook m_Previous;
};

// At the first call out.
class ActAtFirstCallOut : public ActAtCallOut {
 public:
  explicit ActAtFirstCallOut(std::function<void(const VCallOutPlace&)> act) : ActAtCallOut(1, std::move(act)) {}
};

// At the n-th call out heard in the named function (the place's function: an operation's
// own mark, or the engine's place the callee is called from), once; given a file, only the
// places in a file whose path holds that name count.
class ActAtCallOutIn : public ActAtCallOut {
 public:
  ActAtCallOutIn(const char* function, int n, std::function<void()> act, const char* file = nullptr)
      : ActAtCallOut(
            n, [act = std::move(act)](const VCallOutPlace&) { act(); },
            [function, file](const VCallOutPlace& place) {
              return place.m_szFunction && std::strcmp(place.m_szFunction, function) == 0 &&
                     (!file || (place.m_szFile && std::strstr(place.m_szFile, file)));
            }) {}
};
#endif
