// The physics kit's memory and base system. The library only starts and stops
// them; each call is recorded on the "physics" trace channel in order.
#pragma once

#include "Base/VBase.h"

typedef void (*hkErrorReportFunction)(const char* message, void* errorReportObject);

class VISION_APIFUNC hkMallocAllocator {
 public:
  static hkMallocAllocator m_defaultMallocAllocator;
};

class VISION_APIFUNC hkMemoryRouter {
 public:
  hkMemoryRouter() = default;
  // A router of a thread with a stack of that many bytes (recorded).
  explicit hkMemoryRouter(int stackSize) : m_iStackSize(stackSize) {}
  bool m_bValid = true;
  int GetStackSize() const { return m_iStackSize; }
  const char* GetThreadName() const { return m_szThreadName; }

  // The calling thread's current router (each thread its own; null: none).
  static void replaceInstance(hkMemoryRouter* pRouter);
  static hkMemoryRouter* getInstancePtr();

 private:
  friend struct hkMemoryRouterAccess;
  int m_iStackSize = 0;
  const char* m_szThreadName = nullptr;
};

namespace hkMemorySystem {
struct FrameInfo {
  explicit FrameInfo(int solverBufferSize) : m_solverBufferSize(solverBufferSize) {}
  int m_solverBufferSize;
};
enum Flags { FLAG_PERSISTENT = 1, FLAG_TEMPORARY = 4, FLAG_ALL = 5 };
// Registers a thread with the memory system through its router, under a name (the
// name must outlive the registration), and takes it back: a recorded pair. Each
// call adds a line to the "physics" trace channel (from a worker thread the line
// reaches the trace when its task is waited for) and counts the threads registered.
VISION_APIFUNC void threadInit(hkMemoryRouter& router, const char* name, int flags);
VISION_APIFUNC void threadQuit(hkMemoryRouter& router, int flags);
VISION_APIFUNC int getRegisteredThreadCount();
}  // namespace hkMemorySystem

namespace hkMemoryInitUtil {
// Starts the kit's free-list memory system over an allocator; returns the router.
VISION_APIFUNC hkMemoryRouter* initFreeList(hkMallocAllocator* allocator, hkMemorySystem::FrameInfo info, int flags);
VISION_APIFUNC void quit();
VISION_APIFUNC bool isRunning();
}  // namespace hkMemoryInitUtil

namespace hkBaseSystem {
// Starts the base system; it registers the kit's product features and version patches.
VISION_APIFUNC bool init(hkMemoryRouter* router, hkErrorReportFunction errorReport, void* errorReportObject = nullptr);
VISION_APIFUNC void quit();
VISION_APIFUNC bool isInitialized();
}  // namespace hkBaseSystem

// Per-thread memory router of a worker thread.
namespace hkThreadMemory {
VISION_APIFUNC bool initThread(int stackSlabSize, const char* threadName);
VISION_APIFUNC void quitThread(const char* threadName);
}  // namespace hkThreadMemory
