#include "Base/VDispatch.h"

constinit thread_local unsigned g_iDispatchDepth __attribute__((tls_model("initial-exec"))) = 0;
