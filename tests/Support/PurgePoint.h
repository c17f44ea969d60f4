// A host that purges the resource managers (PurgeAllResources) at one of its calls out:
// the N-th counted from the moment it is armed. Every line the engine sends out (system
// messages, warnings, errors: the output listener) counts by itself; a test routes its own
// calls out here too (a host class's overrides, a hub handler) through CallOut(). A plain
// run counts the calls out of an operation (Seen), then one run per N purges at the N-th.
#pragma once

#include <functional>
#include <utility>

#include "Support/OutputListenerScope.h"
#include "Support/TestSupport.h"
#include "Vision/Vision.h"

class PurgePoint {
 public:
  PurgePoint() : m_pOuter(s_pCurrent) { s_pCurrent = this; }
  ~PurgePoint() { s_pCurrent = m_pOuter; }
  PurgePoint(const PurgePoint&) = delete;
  PurgePoint& operator=(const PurgePoint&) = delete;

  // Counts from 0 again; purges at the n-th call out (0: never), after the action given
  // (what the host does there besides: it may take away what the operation reads).
  void Arm(int n, std::function<void()> action = nullptr) {
    m_iAt = n;
    m_Action = std::move(action);
    m_iSeen = 0;
    m_iPurged = 0;
    m_bRan = false;
    m_bCounting = true;
  }
  // Counts no more (the test's own clean-up).
  void Stop() { m_bCounting = false; }
  void CallOut() {
    if (!m_bCounting || ++m_iSeen != m_iAt) return;
    m_bRan = true;
    if (m_Action) {
      const std::function<void()> action = std::move(m_Action);
      action();
    }
    m_iPurged += PurgeAllResources();
  }
  int Seen() const { return m_iSeen; }
  bool Ran() const { return m_bRan; }
  int Purged() const { return m_iPurged; }

  // The point of the running test, for the host classes' overrides (null when none).
  static PurgePoint* Current() { return s_pCurrent; }
  static void Tick() {
    if (s_pCurrent) s_pCurrent->CallOut();
  }

 private:
  static void Heard(void* self, VisApiMessageType_e, const char*) { static_cast<PurgePoint*>(self)->CallOut(); }
  static inline PurgePoint* s_pCurrent = nullptr;
  PurgePoint* const m_pOuter;
  std::function<void()> m_Action;
  int m_iAt = 0;
  int m_iSeen = 0;
  int m_iPurged = 0;
  bool m_bRan = false;
  bool m_bCounting = false;
  OutputListenerScope m_Listening{&PurgePoint::Heard, this};
};
