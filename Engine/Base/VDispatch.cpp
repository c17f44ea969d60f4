#include "Base/VDispatch.h"

constinit thread_local unsigned g_iDispatchDepth __attribute__((tls_model("initial-exec"))) = 0;

#ifdef QV_CALL_OUT_SWEEP
std::atomic<VCallOutSweep::Hook> VCallOutSweep::s_pHook{nullptr};
#endif
