#include "Base/VDispatch.h"

namespace {
// Initial-exec: the engine's library is loaded with the program (or by the first module
// that needs it), so the counter sits in the static TLS block and a scope costs no
// look-up of the thread's block.
constinit thread_local unsigned t_iDepth __attribute__((tls_model("initial-exec"))) = 0;
}

unsigned VDispatch::GetDepth() { return t_iDepth; }

VDispatchScope::VDispatchScope() { ++t_iDepth; }

VDispatchScope::~VDispatchScope() { --t_iDepth; }
