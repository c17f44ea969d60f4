// A countdown the owner advances by hand; it reports expiry once.
#pragma once

#include <string>

#include "Base/VString.h"

// TIMER_DISABLED is nonzero, so compare with TIMER_EXPIRED; a plain truth test would also accept a
// disabled timer.
enum TimerResult_e { TIMER_DISABLED = -1, TIMER_RUNNING = 0, TIMER_EXPIRED = 1 };

// Flag bits whose meaning belongs to the timer's owner.
enum VTimerFlags_e : uint32_t {
  VTIMER_FLAG_NONE = 0,
  VTIMER_FLAG_1 = 1u << 0,
  VTIMER_FLAG_2 = 1u << 1,
  VTIMER_FLAG_3 = 1u << 2,
  VTIMER_FLAG_4 = 1u << 3,
};

class V_EXPORT LogicTimer {
 public:
  LogicTimer() = default;
  ~LogicTimer() = default;

  void SetID(int id) { m_iID = id; }
  int GetID() const { return m_iID; }

  // Elapsed time is not cleared: after an expiry, enabling alone makes the next Update with a
  // non-negative step expire again.
  void Enable() { m_bEnable = true; }
  // Without reset, limit and elapsed time stay, so Enable resumes the count; with reset the limit
  // is zero too and needs SetTimer again.
  void Disable(bool reset) {
    m_bEnable = false;
    if (reset) {
      m_fMaxTimer = 0.0f;
      m_fTimer = 0.0f;
    }
  }
  bool IsEnable() const { return m_bEnable; }

  // The elapsed time is kept: re-arming without Disable(true) counts on from it.
  void SetTimer(float limit, bool enable) {
    m_fMaxTimer = limit;
    m_bEnable = enable;
  }
  float GetMaxTimer() const { return m_fMaxTimer; }
  float GetTimer() const { return m_fTimer; }

  TimerResult_e Update(float dt);
  // Once Update has returned TIMER_EXPIRED this gives TIMER_DISABLED; it gives TIMER_EXPIRED when,
  // say, SetTimer(3, true) meets 4 elapsed seconds.
  TimerResult_e IsExpired() const;

  // The pointer is not owned: the timer never frees it, and CopyCustomData makes both timers share
  // one object.
  void SetCustomData(void* data) { m_pCustomData = data; }
  void* GetCustomData() const { return m_pCustomData; }
  void CopyCustomData(const LogicTimer* other) { if (other) m_pCustomData = other->m_pCustomData; }

  void SetUserString(const char* text) { m_sUserString = text; }
  const char* GetUserString() const { return m_sUserString.AsChar(); }
  void SetUserStringW(const char16_t* text) { m_wsUserString = text ? text : u""; }
  const char16_t* GetUserStringW() const { return m_wsUserString.c_str(); }

  void SetParameterFlag(VTimerFlags_e flag) { m_iFlags |= (uint32_t)flag; }
  void RemoveParameterFlag(VTimerFlags_e flag) { m_iFlags &= ~(uint32_t)flag; }
  // Replaces the whole set: with flags 1 and 3 set (value 5), passing VTIMER_FLAG_2 leaves 2.
  void ResetParameterFlag(VTimerFlags_e flag) { m_iFlags = (uint32_t)flag; }
  bool IsParameterFlagSet(VTimerFlags_e flag) const { return ((uint32_t)flag & m_iFlags) > 0; }
  void CopyParameterFlag(const LogicTimer* other) { if (other) m_iFlags = other->m_iFlags; }
  uint32_t GetParameterFlags() const { return m_iFlags; }

 private:
  int32_t m_iID = 0;
  bool m_bEnable = false;
  float m_fMaxTimer = 0.0f;
  float m_fTimer = 0.0f;
  void* m_pCustomData = nullptr;
  VString m_sUserString;
  std::u16string m_wsUserString;
  uint32_t m_iFlags = 0;
};
