/*
 * Records the start and stop of the memory system, the base system and threads on the trace, and
 * keeps just enough state to answer queries about them. initFreeList has to run before init, which
 * refuses a null router or a memory system that is not running. The router handed out by
 * initFreeList is one shared static instance, whereas the current router is a separate pointer for
 * each thread.
 */
#include "Physics/hkBaseSystem.h"

#include <atomic>

#include "Base/VTrace.h"

hkMallocAllocator hkMallocAllocator::m_defaultMallocAllocator;

namespace {
hkMemoryRouter s_router;
bool s_memoryRunning = false;
bool s_baseRunning = false;
// Thread local, so replaceInstance changes only the calling thread's router and a new thread
// starts with null.
thread_local hkMemoryRouter* t_pRouter = nullptr;
// Atomic because worker threads may register and deregister at the same time.
std::atomic<int> s_registeredThreads{0};
}  // namespace

struct hkMemoryRouterAccess {
  static void SetName(hkMemoryRouter& r, const char* name) { r.m_szThreadName = name; }
};

void hkMemoryRouter::replaceInstance(hkMemoryRouter* pRouter) { t_pRouter = pRouter; }
hkMemoryRouter* hkMemoryRouter::getInstancePtr() { return t_pRouter; }

void hkMemorySystem::threadInit(hkMemoryRouter& router, const char* name, int flags) {
  hkMemoryRouterAccess::SetName(router, name);
  s_registeredThreads.fetch_add(1);
  VTrace::Addf("physics", "thread registered with the memory system (%s, flags %d, stack %d)", name ? name : "", flags,
               router.GetStackSize());
}

// The name traced here is the one threadInit left in the router, so both calls must be given the
// same router. The count drops without a check for zero, so each call needs an earlier threadInit.
void hkMemorySystem::threadQuit(hkMemoryRouter& router, int flags) {
  s_registeredThreads.fetch_sub(1);
  VTrace::Addf("physics", "thread deregistered from the memory system (%s, flags %d)", router.GetThreadName() ? router.GetThreadName() : "",
               flags);
}

int hkMemorySystem::getRegisteredThreadCount() { return s_registeredThreads.load(); }

hkMemoryRouter* hkMemoryInitUtil::initFreeList(hkMallocAllocator* allocator, hkMemorySystem::FrameInfo info, int flags) {
  VTrace::Addf("physics", "memory system start (free list, %s allocator, frame size %d, flags %d)",
               allocator == &hkMallocAllocator::m_defaultMallocAllocator ? "default" : "custom", info.m_solverBufferSize, flags);
  s_memoryRunning = true;
  return &s_router;
}

void hkMemoryInitUtil::quit() {
  VTrace::Add("physics", "memory system stop");
  s_memoryRunning = false;
}

bool hkMemoryInitUtil::isRunning() { return s_memoryRunning; }

bool hkBaseSystem::init(hkMemoryRouter* router, hkErrorReportFunction errorReport, void* errorReportObject) {
  if (!router || !s_memoryRunning) {
    VTrace::Add("physics", "base system start refused: no memory system");
    return false;
  }
  VTrace::Add("physics", "base system start");
  VTrace::Add("physics", "product features registered");
  VTrace::Add("physics", "version patches registered");
  s_baseRunning = true;
  return true;
}

void hkBaseSystem::quit() {
  VTrace::Add("physics", "base system stop");
  s_baseRunning = false;
}

bool hkBaseSystem::isInitialized() { return s_baseRunning; }

bool hkThreadMemory::initThread(int stackSlabSize, const char* threadName) {
  VTrace::Addf("physics", "thread memory start (%s, stack %d)", threadName ? threadName : "", stackSlabSize);
  return true;
}

void hkThreadMemory::quitThread(const char* threadName) {
  VTrace::Addf("physics", "thread memory stop (%s)", threadName ? threadName : "");
}
