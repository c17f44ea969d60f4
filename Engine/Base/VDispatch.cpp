#include "Base/VDispatch.h"

constinit thread_local unsigned g_iDispatchDepth __attribute__((tls_model("initial-exec"))) = 0;

#ifdef QV_CALL_OUT_SWEEP
std::atomic<VCallOutSweep::Hook> VCallOutSweep::s_pHook{nullptr};

namespace {
// This thread's marks that forbid a throw, and its objects in progress (innermost first).
constinit thread_local unsigned t_iNoThrow = 0;
constinit thread_local VCallOutSweep::Progress* t_pInProgress = nullptr;
}  // namespace

bool VCallOutSweep::IsThrowAllowed() { return t_iNoThrow == 0; }
void VCallOutSweep::EnterNoThrow() { ++t_iNoThrow; }
void VCallOutSweep::LeaveNoThrow() { --t_iNoThrow; }

const VCallOutSweep::Progress* VCallOutSweep::GetInProgress() { return t_pInProgress; }

void VCallOutSweep::Enter(Progress& record) {
  record.m_pOuter = t_pInProgress;
  t_pInProgress = &record;
}

void VCallOutSweep::Leave(Progress& record) {
  // Entries end in the reverse order of their start (they live on the stack).
  t_pInProgress = record.m_pOuter;
}

void VCallOutSweepForget(const VRefCounter* pObject) {
  for (VCallOutSweep::Progress* p = t_pInProgress; p; p = p->m_pOuter)
    if (p->m_pCounted == pObject) p->m_bGone = true;
}
#endif
