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
  bool m_bValid = true;
};

namespace hkMemorySystem {
struct FrameInfo {
  explicit FrameInfo(int solverBufferSize) : m_solverBufferSize(solverBufferSize) {}
  int m_solverBufferSize;
};
enum Flags { FLAG_PERSISTENT = 1, FLAG_TEMPORARY = 4, FLAG_ALL = 5 };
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
