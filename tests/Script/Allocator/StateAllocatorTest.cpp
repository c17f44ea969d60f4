// States made with the allocator that a first state's lua_getallocf answers once a module's entry
// (luaopen_Quenvarel, luaopen_Vision) put the hook of the state's end in front of it, as threading
// libraries for Lua make each lane's state: lua_newstate(lua_getallocf(first, &ud), ud). Every
// such state allocates through the first state's hook for as long as it lives, whichever state
// closes first, on any thread, and may itself open the module on the engine's thread (its own hook
// then stands in front of the first one); on another thread the opening is refused. The host's
// allocator below counts the blocks it gave out: once every state has closed, each block any of
// them took went back through it.
#include <lua.hpp>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Script/QuenvarelLuaModule.h"
#include "Vision/Scripting/VLuaRuntime.h"
#include "Vision/Scripting/VLuaVisionModule.h"

namespace {
// The host's allocator: the blocks it has given out and not taken back. Atomic: the states of
// one allocator may run on several threads.
struct CountingAllocator {
  std::atomic<long> m_iBlocks{0};
  static void* Alloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    (void)osize;
    auto* self = static_cast<CountingAllocator*>(ud);
    if (nsize == 0) {
      if (ptr) {
        free(ptr);
        self->m_iBlocks.fetch_sub(1, std::memory_order_relaxed);
      }
      return nullptr;
    }
    void* block = realloc(ptr, nsize);
    if (block && !ptr) self->m_iBlocks.fetch_add(1, std::memory_order_relaxed);
    return block;
  }
};

struct Entry {
  const char* name;
  lua_CFunction open;
  const char* module;
};
const Entry kEntries[] = {{"luaopen_Quenvarel", luaopen_Quenvarel, "Quenvarel"}, {"luaopen_Vision", luaopen_Vision, "Vision"}};

lua_State* NewState(lua_Alloc alloc, void* ud, const Entry* entry) {
  lua_State* S = lua_newstate(alloc, ud);
  if (!S) return nullptr;
  luaL_openlibs(S);
  if (entry) {
    EXPECT_EQ(lua_cpcall(S, entry->open, nullptr), 0);
  }
  lua_settop(S, 0);
  return S;
}
// As a Lua of its own closes its states (the closer left to Lua), between two collection cycles.
void Close(lua_State* S) { VLua::CloseLuaState(S, VLUA_CLOSER_BY_LUA); }
std::string RunIn(lua_State* S, const std::string& code) {
  if (luaL_loadbuffer(S, code.data(), code.size(), "=test") == 0 && lua_pcall(S, 0, 0, 0) == 0) return "";
  std::string e = lua_isstring(S, -1) ? lua_tostring(S, -1) : "(not a text)";
  lua_pop(S, 1);
  return e;
}
// What a state does: tables and texts made and dropped, collections, and, with the module, vectors
// its handles own (each with the state's record), some kept to the end.
std::string Work(lua_State* S, const char* module) {
  std::string code = "local t = {} for i = 1, 3000 do t[i] = { tostring(i) .. ' of the work' } end t = nil collectgarbage() ";
  if (module)
    code += std::string("Kept = Kept or {} local M = ") + module +
            " for i = 1, 300 do local v = M.hkvVec3(i, 2, 3) if i % 10 == 0 then Kept[#Kept + 1] = v end end "
            "collectgarbage() assert(Kept[#Kept].x == 300, 'the kept vector is ' .. tostring(Kept[#Kept].x))";
  return RunIn(S, code);
}
}  // namespace

// The second state goes on allocating after the first one closed (its hook stays in front of the
// host's allocator), also when it opened the module itself, when the first one closes after it,
// and when a later state in front of the same allocator takes the hook the first one left.
TEST(StateAllocator, StatesMadeWithAHookedStatesAllocatorOutliveIt) {
  const struct {
    const char* name;
    bool secondOpensTheModule;
    bool firstClosesFirst;
    bool thirdStateTakesTheHook;
  } cases[] = {
      {"the first closes first", false, true, false},
      {"the first closes first, the second opened the module", true, true, false},
      {"the first closes last", false, false, false},
      {"the first closes last, the second opened the module", true, false, false},
      {"a third state takes the first one's hook", false, true, true},
      {"a third state takes the first one's hook, the second opened the module", true, true, true},
  };
  for (const Entry& entry : kEntries)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(entry.name) + ": " + c.name);
      CountingAllocator host;
      lua_State* first = NewState(CountingAllocator::Alloc, &host, &entry);
      ASSERT_NE(first, nullptr);
      void* ud = nullptr;
      const lua_Alloc alloc = lua_getallocf(first, &ud);
      lua_State* second = NewState(alloc, ud, c.secondOpensTheModule ? &entry : nullptr);
      ASSERT_NE(second, nullptr);
      const char* secondModule = c.secondOpensTheModule ? entry.module : nullptr;
      EXPECT_EQ(Work(first, entry.module), "");
      EXPECT_EQ(Work(second, secondModule), "");
      if (c.firstClosesFirst) {
        Close(first);
        EXPECT_EQ(Work(second, secondModule), "");
        if (c.thirdStateTakesTheHook) {
          lua_State* third = NewState(CountingAllocator::Alloc, &host, &entry);
          ASSERT_NE(third, nullptr);
          void* thirdUd = nullptr;
          lua_getallocf(third, &thirdUd);
          EXPECT_EQ(thirdUd, ud);  // the hook in front of the same allocator, kept for reuse
          EXPECT_EQ(Work(third, entry.module), "");
          EXPECT_EQ(Work(second, secondModule), "");
          Close(third);
          EXPECT_EQ(Work(second, secondModule), "");
        }
        Close(second);
      } else {
        Close(second);
        EXPECT_EQ(Work(first, entry.module), "");
        Close(first);
      }
      EXPECT_EQ(host.m_iBlocks.load(), 0);
    }
}

// A lane: the second state runs on a thread of its own while the first one closes and later
// states in front of the same allocator open and close, taking the hook it allocates through.
TEST(StateAllocator, ALaneAllocatesWhileTheStateItWasMadeFromCloses) {
  for (const Entry& entry : kEntries) {
    SCOPED_TRACE(entry.name);
    CountingAllocator host;
    lua_State* first = NewState(CountingAllocator::Alloc, &host, &entry);
    ASSERT_NE(first, nullptr);
    void* ud = nullptr;
    const lua_Alloc alloc = lua_getallocf(first, &ud);
    lua_State* lane = NewState(alloc, ud, nullptr);
    ASSERT_NE(lane, nullptr);
    std::string laneError;
    std::thread thread([&] {
      for (int i = 0; i < 20 && laneError.empty(); ++i) laneError = Work(lane, nullptr);
    });
    std::string error = Work(first, entry.module);
    Close(first);
    for (int i = 0; i < 4 && error.empty(); ++i) {
      lua_State* later = NewState(CountingAllocator::Alloc, &host, &entry);
      if (!later) break;
      error = Work(later, entry.module);
      Close(later);
    }
    thread.join();
    EXPECT_EQ(error, "");
    EXPECT_EQ(laneError, "");
    EXPECT_EQ(Work(lane, nullptr), "");
    Close(lane);
    EXPECT_EQ(host.m_iBlocks.load(), 0);
  }
}

// Lanes on several threads, each a state made with the allocator that a state of the engine's
// thread answers, allocate and collect while that state works with the module, and each tries
// every entry of the modules: the module belongs to the engine's thread, so each opening is refused
// with its error and leaves the lane without it; the lane goes on. The ThreadSanitizer tree runs
// this (scripts/tsan.sh): nothing the lanes and the engine's thread do meanwhile races.
TEST(StateAllocator, LanesOnSeveralThreadsAllocateWhileTheModuleIsRefusedThere) {
  constexpr int LANES = 4;
  for (const Entry& entry : kEntries) {
    SCOPED_TRACE(entry.name);
    CountingAllocator host;
    lua_State* first = NewState(CountingAllocator::Alloc, &host, &entry);
    ASSERT_NE(first, nullptr);
    void* ud = nullptr;
    const lua_Alloc alloc = lua_getallocf(first, &ud);
    lua_State* lanes[LANES] = {};
    for (lua_State*& lane : lanes) {
      lane = NewState(alloc, ud, nullptr);
      ASSERT_NE(lane, nullptr);
    }
    std::string laneErrors[LANES];
    std::thread threads[LANES];
    for (int i = 0; i < LANES; ++i)
      threads[i] = std::thread([&, i] {
        lua_State* lane = lanes[i];
        std::string& error = laneErrors[i];
        for (int round = 0; round < 4 && error.empty(); ++round) {
          error = Work(lane, nullptr);
          for (const Entry& other : kEntries) {
            if (!error.empty()) break;
            if (lua_cpcall(lane, other.open, nullptr) == 0) {
              error = std::string(other.name) + " opened the module on a lane";
              break;
            }
            const std::string text = lua_isstring(lane, -1) ? lua_tostring(lane, -1) : "(not a text)";
            lua_settop(lane, 0);
            if (text != std::string("Unable to open the Lua module '") + other.module +
                            "' on this thread: the modules belong to the engine's thread (the first that started the "
                            "engine or opened a module)")
              error = text;
            lua_getglobal(lane, other.module);
            if (!lua_isnil(lane, -1)) error = std::string("the lane has a global ") + other.module;
            lua_settop(lane, 0);
          }
        }
      });
    std::string error;
    for (int i = 0; i < 6 && error.empty(); ++i) error = Work(first, entry.module);
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(error, "");
    for (const std::string& laneError : laneErrors) EXPECT_EQ(laneError, "");
    for (lua_State* lane : lanes) Close(lane);
    Close(first);
    EXPECT_EQ(host.m_iBlocks.load(), 0);
  }
}
