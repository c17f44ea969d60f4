#include "Base/VDispatch.h"

namespace {
constinit thread_local unsigned t_iDepth = 0;
}

unsigned VDispatch::GetDepth() { return t_iDepth; }

VDispatchScope::VDispatchScope() { ++t_iDepth; }

VDispatchScope::~VDispatchScope() { --t_iDepth; }
