// The Lua modules belong to the engine's thread: the first thread of the process that starts the
// engine or opens a module (here the test's own thread, which opens one first in every test). On
// any other thread a module's opening raises before it changes anything, the module's calls and
// pushes are refused, and what a state's closing there gives back waits for the engine's thread.
#include <lua.hpp>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "EventObjects/VGateEntity_cl.h"
#include "Script/QuenvarelLuaModule.h"
#include "Vision/Scripting/VLuaRuntime.h"
#include "Vision/Scripting/VLuaVisionModule.h"

namespace {
int CountEntries(lua_State* S, int index) {
  int n = 0;
  lua_pushnil(S);
  while (lua_next(S, index)) {
    ++n;
    lua_pop(S, 1);
  }
  return n;
}

std::string RunIn(lua_State* S, const std::string& code) {
  if (luaL_loadbuffer(S, code.data(), code.size(), "=test") == 0 && lua_pcall(S, 0, 0, 0) == 0) return "";
  std::string e = lua_isstring(S, -1) ? lua_tostring(S, -1) : "(not a text)";
  lua_pop(S, 1);
  return e;
}

// A state of the test's thread with the game's module open: the test's thread is the engine's.
lua_State* EngineThreadState() {
  lua_State* S = luaL_newstate();
  if (!S) return nullptr;
  luaL_openlibs(S);
  EXPECT_EQ(lua_cpcall(S, luaopen_Quenvarel, nullptr), 0);
  lua_settop(S, 0);
  EXPECT_TRUE(VLua::IsEngineThread());
  return S;
}

// What a refused opening must leave as it was.
struct StateShape {
  int m_iRegistryEntries = 0;
  int m_iGlobals = 0;
  lua_Alloc m_pfnAlloc = nullptr;
  void* m_pAllocData = nullptr;
  int m_iRecords = 0;
  bool operator==(const StateShape&) const = default;
};
StateShape ShapeOf(lua_State* S) {
  StateShape shape;
  shape.m_iRegistryEntries = CountEntries(S, LUA_REGISTRYINDEX);
  shape.m_iGlobals = CountEntries(S, LUA_GLOBALSINDEX);
  shape.m_pfnAlloc = lua_getallocf(S, &shape.m_pAllocData);
  shape.m_iRecords = VLua::GetRecordsInUse();
  return shape;
}
}  // namespace

// Each road into a module (the exported entries of a Lua of its own, and the engine's and the
// plug-in's own openings) on another thread than the engine's: the clear error, and the state as it
// was (no module table, no type ring, no class metatables, no handle set or closer, no allocator
// hook, no record).
TEST(ModuleThread, AModuleOpenedOnAnotherThreadIsRefusedAndChangesNothing) {
  const struct {
    const char* name;
    lua_CFunction open;
    const char* module;
  } cases[] = {
      {"luaopen_Quenvarel", luaopen_Quenvarel, "Quenvarel"},
      {"luaopen_Vision", luaopen_Vision, "Vision"},
      {"QuenvarelLua::OpenModule", QuenvarelLua::OpenModule, "Quenvarel"},
      {"VLuaVision::OpenModule", VLuaVision::OpenModule, "Vision"},
  };
  lua_State* first = EngineThreadState();
  ASSERT_NE(first, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    bool engineThread = true;
    StateShape before, after;
    std::thread other([&] {
      engineThread = VLua::IsEngineThread();
      lua_State* S = luaL_newstate();
      if (!S) return;
      luaL_openlibs(S);
      before = ShapeOf(S);
      if (lua_cpcall(S, c.open, nullptr) != 0) error = lua_isstring(S, -1) ? lua_tostring(S, -1) : "(not a text)";
      lua_settop(S, 0);
      after = ShapeOf(S);
      lua_getglobal(S, c.module);
      lua_getglobal(S, "swig_type");
      lua_getfield(S, LUA_REGISTRYINDEX, VLua::RUNTIME_REGISTRY_KEY);
      lua_getfield(S, LUA_REGISTRYINDEX, VLua::CLASS_TABLE_KEY);
      for (int i = 1; i <= 4; ++i) EXPECT_TRUE(lua_isnil(S, i)) << "value " << i;
      lua_settop(S, 0);
      // The thread's own work goes on.
      EXPECT_EQ(RunIn(S, "local t = {} for i = 1, 100 do t[i] = tostring(i) end collectgarbage()"), "");
      lua_close(S);
    });
    other.join();
    EXPECT_FALSE(engineThread);
    EXPECT_EQ(error, std::string("Unable to open the Lua module '") + c.module +
                         "' on this thread: the modules belong to the engine's thread (the first that started the engine or "
                         "opened a module)");
    EXPECT_TRUE(before == after);
  }
  // The engine's thread opens them as ever.
  EXPECT_EQ(RunIn(first, "assert(Quenvarel.hkvVec3(1, 2, 3).y == 2)"), "");
  VLua::CloseLuaState(first);
  EXPECT_EQ(VLua::GetHandedOverCount(), 0);
}

// A state in which the module is open, used and closed on another thread: the module's calls and
// natives raise there, a push is nil, a conversion converts nothing and swig_type and swig_equals
// read no handle; its closing there gives back nothing of the engine's objects but hands it to the
// engine's thread, which gives it back (a door a handle owned keeps the handle's reference until
// then).
TEST(ModuleThread, AStateWithTheModuleClosedOnAnotherThreadHandsWhatItGivesBackToTheEngineThread) {
  lua_State* S = EngineThreadState();
  ASSERT_NE(S, nullptr);
  ASSERT_EQ(RunIn(S, "Door = Quenvarel.VGateEntity_cl() Door:SetKey('door') Vector = Quenvarel.hkvVec3(1, 2, 3)"), "");
  lua_getglobal(S, "Door");
  VTypedObject* object = VLuaVision::ToEngineObject(S, -1);
  lua_pop(S, 1);
  ASSERT_NE(object, nullptr);
  ASSERT_TRUE(object->IsOfType(VGateEntity_cl::GetClassTypeId()));
  auto* door = static_cast<VGateEntity_cl*>(object);
  door->AddRef();  // the test's own reference, besides the one the handle owns
  ASSERT_EQ(door->GetRefCount(), 2);
  const int records = VLua::GetRecordsInUse();

  struct {
    std::string m_sCall, m_sNative, m_sCast, m_sHelpers;
    bool m_bPushedNil = false;
    int m_iConverted = 0;
    int m_iRefsAfterClose = 0;
  } seen;
  std::thread other([&] {
    seen.m_sCall = RunIn(S, "local v = Quenvarel.hkvVec3(4, 5, 6)");
    seen.m_sNative = RunIn(S, "local text = tostring(Vector)");
    seen.m_sCast = RunIn(S, "local door = Quenvarel.VGateEntity_cl_Cast(Door)");
    seen.m_sHelpers = RunIn(S,
                            "assert(swig_type(Door) == 'userdata (unknown type)', swig_type(Door)) "
                            "assert(swig_equals(Door, Door) == nil) assert(swig_type(1) == 'number')");
    VLua::PushPointer(S, door, VLuaVision::Types[VLuaVision::T_VisBaseEntity_cl], 0);
    seen.m_bPushedNil = lua_isnil(S, -1);
    lua_pop(S, 1);
    lua_getglobal(S, "Door");
    void* converted = nullptr;
    seen.m_iConverted = VLua::ConvertPtr(S, -1, &converted, VLuaVision::Types[VLuaVision::T_VTypedObject]);
    lua_pop(S, 1);
    VLua::CloseLuaState(S);
    seen.m_iRefsAfterClose = door->GetRefCount();
  });
  other.join();
  EXPECT_EQ(seen.m_sCall, std::string("Error in hkvVec3, ") + "not on the engine's thread: the module's objects belong to the engine's thread");
  EXPECT_NE(seen.m_sNative.find("Unable to convert self to hkvVec3*: not on the engine's thread"), std::string::npos) << seen.m_sNative;
  EXPECT_EQ(seen.m_sCast,
            std::string("Error in VGateEntity_cl_Cast, ") + "not on the engine's thread: the module's objects belong to the engine's thread");
  EXPECT_EQ(seen.m_sHelpers, "");
  EXPECT_TRUE(seen.m_bPushedNil);
  EXPECT_EQ(seen.m_iConverted, -1);
  // The closing took the state's records out of use, and handed the door's reference over.
  EXPECT_EQ(seen.m_iRefsAfterClose, 2);
  EXPECT_LT(VLua::GetRecordsInUse(), records);
  EXPECT_GE(VLua::GetHandedOverCount(), 1);
  EXPECT_EQ(door->GetRefCount(), 2);
  // The engine's thread gives it back.
  VLua::GiveBackHandedOver();
  EXPECT_EQ(VLua::GetHandedOverCount(), 0);
  EXPECT_EQ(door->GetRefCount(), 1);
  EXPECT_STREQ(door->GetKey(), "door");
  door->Release();
}

// The engine's thread's own call into the run-time gives back what another thread's closing handed
// over: a bound call in another state.
TEST(ModuleThread, TheEngineThreadsNextCallGivesBackWhatAnotherThreadHandedOver) {
  lua_State* S = EngineThreadState();
  lua_State* T = EngineThreadState();
  ASSERT_NE(S, nullptr);
  ASSERT_NE(T, nullptr);
  ASSERT_EQ(RunIn(S, "Timer = Quenvarel.LogicTimer() Door = Quenvarel.VGateEntity_cl()"), "");
  std::thread other([&] { VLua::CloseLuaState(S); });
  other.join();
  EXPECT_GE(VLua::GetHandedOverCount(), 1);
  EXPECT_EQ(RunIn(T, "assert(Quenvarel.hkvVec3(1, 2, 3).z == 3)"), "");
  EXPECT_EQ(VLua::GetHandedOverCount(), 0);
  VLua::CloseLuaState(T);
}

// A module that leaves the process (its library's unload) gives back first, on the engine's thread,
// what other threads' closings handed over: the objects its handles owned need its code to go. A
// door that a handle owned loses the handle's reference then, not at a later call.
TEST(ModuleThread, AModuleThatLeavesGivesBackWhatWasHandedOverFirst) {
  lua_State* S = EngineThreadState();
  ASSERT_NE(S, nullptr);
  ASSERT_EQ(RunIn(S, "Door = Quenvarel.VGateEntity_cl() Timer = Quenvarel.LogicTimer() Timer:SetUserString('handed over')"), "");
  lua_getglobal(S, "Door");
  VTypedObject* object = VLuaVision::ToEngineObject(S, -1);
  lua_pop(S, 1);
  ASSERT_NE(object, nullptr);
  auto* door = static_cast<VGateEntity_cl*>(object);
  door->AddRef();
  std::thread other([&] { VLua::CloseLuaState(S); });
  other.join();
  EXPECT_GE(VLua::GetHandedOverCount(), 2);
  EXPECT_EQ(door->GetRefCount(), 2);
  // What the library's unload does.
  VLua::ForgetModule(QuenvarelLua::GetModule());
  EXPECT_EQ(VLua::GetHandedOverCount(), 0);
  EXPECT_EQ(door->GetRefCount(), 1);
  door->Release();
  // Opened again (as a reloaded library would be), it works as before.
  lua_State* T = EngineThreadState();
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(RunIn(T, "local t = Quenvarel.LogicTimer() t:SetUserString('again') assert(t:GetUserString() == 'again')"), "");
  VLua::CloseLuaState(T);
  EXPECT_EQ(VLua::GetHandedOverCount(), 0);
}
