/*
 * Starts and stops the physics kit's memory system, base system and thread memory, and compares
 * the lines they record in the "physics" trace. Memory has to run before the base system, which
 * takes the router it returns, and they stop in reverse order. Each test compares the whole list,
 * so a line left over from another test would fail it.
 */
#include <gtest/gtest.h>

#include "Base/VTrace.h"
#include "Physics/hkBaseSystem.h"

TEST(PhysicsKit, StartAndStopAreRecordedInOrder) {
  hkMemoryRouter* router = hkMemoryInitUtil::initFreeList(&hkMallocAllocator::m_defaultMallocAllocator,
                                                          hkMemorySystem::FrameInfo(500000), hkMemorySystem::FLAG_ALL);
  ASSERT_NE(router, nullptr);
  EXPECT_TRUE(hkMemoryInitUtil::isRunning());
  EXPECT_TRUE(hkBaseSystem::init(router, nullptr));
  EXPECT_TRUE(hkBaseSystem::isInitialized());
  hkBaseSystem::quit();
  hkMemoryInitUtil::quit();
  EXPECT_FALSE(hkBaseSystem::isInitialized());
  EXPECT_FALSE(hkMemoryInitUtil::isRunning());
  // One init call accounts for three lines: the base system's start and the two registrations.
  std::vector<std::string> expected = {
      "memory system start (free list, default allocator, frame size 500000, flags 5)",
      "base system start",
      "product features registered",
      "version patches registered",
      "base system stop",
      "memory system stop",
  };
  EXPECT_EQ(VTrace::GetLines("physics"), expected);
}

TEST(PhysicsKit, BaseSystemRefusesToStartWithoutMemory) {
  // This router exists but no memory system was started, so a non-null pointer is not enough; both
  // calls are refused with the same line.
  hkMemoryRouter router;
  EXPECT_FALSE(hkBaseSystem::init(&router, nullptr));
  EXPECT_FALSE(hkBaseSystem::init(nullptr, nullptr));
  EXPECT_FALSE(hkBaseSystem::isInitialized());
  EXPECT_EQ(VTrace::GetLines("physics"),
            (std::vector<std::string>{"base system start refused: no memory system",
                                      "base system start refused: no memory system"}));
}

TEST(PhysicsKit, ThreadMemoryIsRecorded) {
  // The stack size is passed in hex and recorded in decimal: 0x20000 is 131072.
  hkThreadMemory::initThread(0x20000, "worker");
  hkThreadMemory::quitThread("worker");
  EXPECT_EQ(VTrace::GetLines("physics"),
            (std::vector<std::string>{"thread memory start (worker, stack 131072)", "thread memory stop (worker)"}));
}
