// What the run-time under the module refuses and what it keeps alive: values that are
// not its handles (another library's userdata, userdata whose bytes imitate a handle,
// light userdata), metamethods of the module table and of every class metatable called
// by hand with any value, and objects a call works on that a callback collects or
// releases while the call runs.
#include <lua.hpp>

#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "EventObjects/VGateEntity_cl.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Script/QuenvarelLuaModule.h"
#include "Script/ForeignUserdata.h"
#include "Script/ScriptTestSupport.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/VScriptResourceManager.h"

namespace {
using foreign::Imitate;
using foreign::Light;
using foreign::Marked;
// A new engine handle on the object of its upvalue (the global handle may be collected).
int EngineHandle(lua_State* L) {
  VScriptResourceManager::PushEngineHandle(L, static_cast<VTypedObject*>(lua_touserdata(L, lua_upvalueindex(1))));
  return 1;
}

class RuntimeGuards : public QuenvarelModule {
 protected:
  void SetUp() override {
    QuenvarelModule::SetUp();
    lua_register(L, "Imitate", Imitate);
    lua_register(L, "Marked", Marked);
    lua_register(L, "Light", Light);
  }
};

// A host whose sound callback runs a chunk in the script state (once).
struct SoundScript : IVisCallbackHandler_cl {
  lua_State* L;
  std::string code;
  std::string error;
  int calls = 0;
  SoundScript(lua_State* state, std::string chunk) : L(state), code(std::move(chunk)) {
    QuenvarelCallbacks::Callbacks.OnFmodEventPlay.RegisterCallback(this);
  }
  ~SoundScript() override { QuenvarelCallbacks::Callbacks.OnFmodEventPlay.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl*) override {
    if (calls++) return;
    if (luaL_loadbuffer(L, code.data(), code.size(), "=sound") || lua_pcall(L, 0, 0, 0)) {
      error = lua_tostring(L, -1);
      lua_pop(L, 1);
    }
  }
};
}  // namespace

TEST_F(RuntimeGuards, UserdataOfOtherLibrariesIsNoHandle) {
  LuaMover* m = Mover(hkvVec3(1, 2, 3));
  Global("mover", m);
  ASSERT_EQ(Run("g = Quenvarel.CGameObject() g:SetName('real') mv = Quenvarel.CMover_Cast(mover) v = Quenvarel.hkvVec3(1, 2, 3) "
                "fakeG = Imitate(g) fakeM = Imitate(mv) fakeV = Imitate(v) marked = Marked(64) proxy = newproxy(true)"),
            "");
  Check({
      // none of them is a handle: swig_type, conversions, kind checks and natives say so
      {"swig_type(marked)", "userdata (unknown type)"},
      {"swig_type(fakeG)", "userdata (unknown type)"},
      {"swig_type(fakeM)", "userdata (unknown type)"},
      {"swig_type(proxy)", "userdata (unknown type)"},
      {"swig_type(Light())", "userdata (unknown type)"},
      {"swig_type(io.stdout)", "userdata (unknown type)"},
      {"Quenvarel.CMover_Cast(marked)", "error: Error in CMover_Cast (arg 1), expected 'VTypedObject *' got 'userdata (unknown type)'"},
      {"Quenvarel.CMover_Cast(fakeM)", "error: Error in CMover_Cast (arg 1), expected 'VTypedObject *' got 'userdata (unknown type)'"},
      {"Quenvarel.CMover_Cast(proxy)", "error: Error in CMover_Cast (arg 1), expected 'VTypedObject *' got 'userdata (unknown type)'"},
      {"Quenvarel.CMover_Cast(Light())", "error: Error in CMover_Cast (arg 1), expected 'VTypedObject *' got 'userdata (unknown type)'"},
      {"fakeG:GetName()", "error: Error in CGameObject_GetName (arg 1), expected 'CGameObject *' got 'userdata (unknown type)'"},
      {"fakeG.note", "error: Error in CGameObject___index (arg 1), expected 'CGameObject *' got 'userdata (unknown type)'"},
      {"g.GetName(fakeG)", "error: Error in CGameObject_GetName (arg 1), expected 'CGameObject *' got 'userdata (unknown type)'"},
      {"g.GetName(marked)", "error: Error in CGameObject_GetName (arg 1), expected 'CGameObject *' got 'userdata (unknown type)'"},
      {"v:dot(fakeV)", "error: Error in hkvVec3_dot (arg 2), expected 'hkvVec3 *' got 'userdata (unknown type)'"},
      {"fakeV.x", "error: Error in hkvVec3_x_get (arg 1), expected 'hkvVec3 *' got 'userdata (unknown type)'"},
      {"tostring(fakeG)", "error: Unable to convert self to CGameObject*"},
      {"fakeM == mv", "error: Error in VTypedObject___eq (arg 1), expected 'VTypedObject *' got 'userdata (unknown type)'"},
      {"select('#', swig_equals(fakeG, g))", "0"},
      {"select('#', swig_equals(marked, marked))", "0"},
      {"Quenvarel.LogicTimer():SetCustomData(fakeG)",
       "error: Error in LogicTimer_SetCustomData, expected a void* at argument number 2\n"},
      // collecting an imitation by hand frees nothing and stores nothing
      {"(function() getmetatable(fakeG).__gc(fakeG) getmetatable(fakeM).__gc(fakeM) return g:GetName() end)()", "real"},
      {"(function() fakeG.note = 1 end)()", "error: Error in CGameObject___newindex (arg 1), expected 'CGameObject *' got 'userdata (unknown type)'"},
      // the real handles are untouched
      {"mv:GetPosition().z", "3"},
      {"v.y", "2"},
  });
  // The collector finalizes the imitations (they carry the class metatables): nothing
  // is freed twice, no link given back twice (the sanitizer watches).
  ASSERT_EQ(Run("fakeG, fakeM, fakeV, marked, proxy = nil collectgarbage() collectgarbage()"), "");
  Check({{"g:GetName()", "real"}, {"mv:GetPosition().x", "1"}});
  ASSERT_EQ(Run("g, mv, v = nil collectgarbage() collectgarbage()"), "");
}

TEST_F(RuntimeGuards, MetamethodsCheckTheirArguments) {
  Global("mover", Mover());
  ASSERT_EQ(Run("g = Quenvarel.CGameObject() v = Quenvarel.hkvVec3(1, 2, 3) mt = getmetatable(Quenvarel) gmt = getmetatable(g) "
                "mmt = getmetatable(Quenvarel.CMover_Cast(mover))"),
            "");
  Check({
      // the module table's metamethods
      {"mt.__newindex(5, 'x', 1)", "error: Error in __newindex (arg 1), expected 'table' got 'number'"},
      {"mt.__newindex(nil, 'x', 1)", "error: Error in __newindex (arg 1), expected 'table' got 'nil'"},
      {"mt.__newindex(io.stdout, 'x', 1)", "error: Error in __newindex (arg 1), expected 'table' got 'userdata (unknown type)'"},
      {"mt.__newindex(g, 'x', 1)", "error: Error in __newindex (arg 1), expected 'table' got 'CGameObject *'"},
      {"mt.__index('text', 'x')", "error: Error in __index (arg 1), expected 'table' got 'string'"},
      {"mt.__index()", "error: Error in __index (arg 1), expected 'table' got 'no value'"},
      {"mt.__newindex({}, 'V_RGBA_WHITE', 1)", "error: This variable is immutable"},
      {"mt.__index(Quenvarel, 'V_RGBA_RED').g", "0"},
      {"mt.__index(Quenvarel, 'nothing')", "nil"},
      {"(function() local t = {} mt.__newindex(t, 'k', 3) return t.k end)()", "3"},
      // a class metatable's instance access and store
      {"gmt.__index(5, 'GetName')", "error: Error in __index (arg 1), expected 'CGameObject *' got 'number'"},
      {"gmt.__index(nil, 'GetName')", "error: Error in __index (arg 1), expected 'CGameObject *' got 'nil'"},
      {"gmt.__newindex('s', 'x', 1)", "error: Error in __newindex (arg 1), expected 'CGameObject *' got 'string'"},
      {"gmt.__newindex({}, 'x', 1)", "error: Error in __newindex (arg 1), expected 'CGameObject *' got 'table'"},
      {"gmt.__index(io.stdout, 'x')", "error: Error in CGameObject___index (arg 1), expected 'CGameObject *' got 'userdata (unknown type)'"},
      {"gmt.__index(Light(), 'x')", "error: Error in CGameObject___index (arg 1), expected 'CGameObject *' got 'userdata (unknown type)'"},
      {"gmt.__index(v, 'x')", "error: Error in CGameObject___index (arg 1), expected 'CGameObject *' got 'hkvVec3 *'"},
      {"gmt.__newindex(v, 'x', 1)", "error: Error in CGameObject___newindex (arg 1), expected 'CGameObject *' got 'hkvVec3 *'"},
      {"gmt.__index(g, 'GetName') == g.GetName", "true"},
      {"(function() gmt.__newindex(g, 'note', 4) return g.note end)()", "4"},
      // a character's handle reaches its game-object part through its own metatable
      {"mmt.__index(5, 'GetName')", "error: Error in __index (arg 1), expected 'CMover *' got 'number'"},
      {"mmt.__index(g, 'note')", "error: Error in CMover___index (arg 1), expected 'CMover *' got 'CGameObject *'"},
      // a getter or a method found for the key checks the value itself
      {"gmt.__index(v, 'GetName')(v)", "error: Error in CGameObject_GetName (arg 1), expected 'CGameObject *' got 'hkvVec3 *'"},
      {"getmetatable(v).__index(g, 'x')", "error: Error in hkvVec3_x_get (arg 1), expected 'hkvVec3 *' got 'CGameObject *'"},
      // collection: a value the collector never hands over raises, any full userdata is left alone
      {"gmt.__gc(5)", "error: Error in __gc (arg 1), expected 'CGameObject *' got 'number'"},
      {"gmt.__gc()", "error: Error in __gc (arg 1), expected 'CGameObject *' got 'no value'"},
      {"gmt.__gc(Light())", "error: Error in CGameObject___gc (arg 1), expected 'CGameObject *' got 'userdata (unknown type)'"},
      {"(function() gmt.__gc(io.stdout) gmt.__gc(newproxy(true)) gmt.__gc(Marked(64)) return g:GetID() end)()", "0"},
      // the natives and the operators the classes bring
      {"gmt.__tostring(5)", "error: test:1: Expected CGameObject* as parameter 1"},
      {"gmt.__tostring(io.stdout)", "error: test:1: Unable to convert self to CGameObject*"},
      {"gmt.__concat(5, 6)", "error: test:1: Expected CGameObject* as parameter -2"},
      {"gmt.__concat({}, g)", "error: test:1: Expected CGameObject* as parameter -2"},
      {"getmetatable(v).__eq(5, v)", "error: Error in __eq (arg 1), expected 'hkvVec3 *' got 'number'"},
      {"getmetatable(v).__eq(v, io.stdout)", "error: Error in hkvVec3___eq (arg 2), expected 'hkvVec3 *' got 'userdata (unknown type)'"},
      {"mmt.__eq(5, g)", "error: Error in __eq (arg 1), expected 'VTypedObject *' got 'number'"},
  });
}

// Every function-valued metamethod the run-time put into the module's metatable and into
// the class metatables, called with every kind of value at every position: it answers
// or raises one of the run-time's messages, never touches memory that is not its own.
TEST_F(RuntimeGuards, EveryMetamethodAnswersAnyArguments) {
  LuaMover* m = Mover();
  lua_pushlightuserdata(L, static_cast<VTypedObject*>(m));
  lua_pushcclosure(L, EngineHandle, 1);
  lua_setglobal(L, "mover");
  Global("particle", Vision::Game.CreateEntity("GameParticleEffect_cl", hkvVec3()));
  const char* components[] = {"VDestructionComponent", "VChangeMaterialController", "VDirectingOfEntityComponent",
                              "VDirectingOfPrefabComponent"};
  for (const char* name : components) {
    // Held until its owner has it (a host's exception as it joins takes it along).
    const IVObjectComponentPtr c = static_cast<IVObjectComponent*>(VType::CreateObjectByName(name));
    ASSERT_TRUE(m->AddComponent(c)) << name;
    Global(name, c);
  }
  ASSERT_EQ(Run(R"(
    metamethods = {}
    local function add(owner, mt)
      for k, f in pairs(mt) do
        if type(k) == 'string' and k:sub(1, 2) == '__' and type(f) == 'function' then
          metamethods[#metamethods + 1] = {owner, k, f}
        end
      end
    end
    add('Quenvarel', getmetatable(Quenvarel))
    add('Vision', getmetatable(Vision))
    for name, mt in pairs(debug.getregistry().SWIG) do add(name, mt) end
    table.sort(metamethods, function(a, b) return a[1] .. a[2] < b[1] .. b[2] end)
    -- the value each metatable is made for (the engine's classes take a character's handle)
    local Q = Quenvarel
    local selfs = {
      Quenvarel = function() return Q end, Vision = function() return Vision end,
      CGameObject = Q.CGameObject, LogicTimer = Q.LogicTimer, VGateEntity_cl = Q.VGateEntity_cl,
      VCinematicActor_cl = Q.VCinematicActor_cl, hkvVec3 = Q.hkvVec3, hkvMat3 = Q.hkvMat3,
      hkvAlignedBBox = Q.hkvAlignedBBox, VColorRef = Q.VColorRef, VBitmask = Q.VBitmask,
      CMover = function() return Q.CMover_Cast(mover()) end,
      GameParticle_cl = function() return Q.GameParticle_cl_Cast(particle) end,
      VQuenvarelSceneManager = Q.GetPlugInManager, SystemOption = Q.GetSystemOption,
    }
    for _, c in ipairs({'VDestructionComponent', 'VChangeMaterialController', 'VDirectingOfEntityComponent',
                        'VDirectingOfPrefabComponent'}) do
      selfs[c] = function() return Q[c .. '_Cast'](_G[c]) end
    end
    local engine = function() return Q.CMover_Cast(mover()) end
    -- fresh values for each call (a call may collect a handle by hand); the last one is a
    -- handle of a plain type (no metatable)
    local function values()
      local g = Q.CGameObject()
      return {nil, 5, 0/0, 'x', {}, true, print, io.stdout, newproxy(true), Light(), Marked(64), Imitate(g), g,
              Q.hkvVec3(1, 2, 3), Q.VColorRef(), Q.LogicTimer(), Q.VGateEntity_cl(), Q.CMover_Cast(mover()),
              Q.GetSystemOption(), Q.hkvAlignedBBox().m_vMin, Q, mover(), mover():GetComponentOfType('VDestructionComponent')}
    end
    answers = {}
    calls = 0
    for _, entry in ipairs(metamethods) do
      local owner, name, f = entry[1], entry[2], entry[3]
      local self = selfs[owner] or engine
      for i = 1, 23 do
        for count = 1, 3 do
          for position = 1, count do
            local args = values()
            local call = {self(), 'x', args[14]}
            call[position] = args[i]
            local ok, err = pcall(f, unpack(call, 1, count))
            calls = calls + 1
            if not ok then answers[#answers + 1] = owner .. '.' .. name .. ': ' .. tostring(err) end
          end
        end
      end
    end
    collectgarbage() collectgarbage()
  )"),
            "");
  EXPECT_EQ(Eval("calls"), Eval("#metamethods * 23 * 6"));
  EXPECT_GT(std::stoi(Eval("#metamethods")), 100);
  // The metamethods there are: the run-time's own three of a class and two of the module,
  // and the operators the classes bring; a new one must be added here (and checked).
  std::set<std::string> names;
  lua_getglobal(L, "metamethods");
  for (int i = 1; i <= (int)lua_objlen(L, -1); ++i) {
    lua_rawgeti(L, -1, i);
    lua_rawgeti(L, -1, 2);
    names.insert(lua_tostring(L, -1));
    lua_pop(L, 2);
  }
  lua_pop(L, 1);
  EXPECT_EQ(names, (std::set<std::string>{"__index", "__newindex", "__gc", "__tostring", "__concat", "__eq", "__add", "__sub",
                                          "__mul", "__div", "__unm", "__len", "__getitem", "__setitem"}));
  // Every refusal is one of the run-time's texts.
  const std::regex known(
      "[^:]+: (Error in [^ ]+ (\\(arg [0-9]+\\), expected '[^']+' got '[^']+'|expected [0-9]+\\.\\.[0-9]+ args, got [0-9]+|, "
      "expected a void\\* at argument number [0-9]+\n)|Expected [A-Za-z_0-9]+\\* as parameter -?[0-9]+|Unable to convert self to "
      "[A-Za-z_0-9]+\\*|Wrong arguments for overloaded function '[^']+'\n  Possible C/C\\+\\+ prototypes are:\n(    .*\n)+|number "
      "must not be negative|table index is (nil|NaN))");
  lua_getglobal(L, "answers");
  const int count = (int)lua_objlen(L, -1);
  EXPECT_GT(count, 1000);
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(L, -1, i);
    const std::string answer = lua_tostring(L, -1);
    EXPECT_TRUE(std::regex_match(answer, known)) << answer;
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

// A door a script made, collected by hand from the host's sound callback while its own
// Open runs: the call holds the door to its end; the handle answers as a null handle.
TEST_F(RuntimeGuards, ACallHoldsItsObjectWhileACallbackCollectsTheHandle) {
  ASSERT_EQ(Run("d = Quenvarel.VGateEntity_cl() d:SetKey('Door')"), "");
  CMover::m_vGateOrPortalPos.set(9, 9, 9);
  SoundScript host(L, "getmetatable(d).__gc(d) seen = swig_type(d)");
  ASSERT_EQ(Run("d:Open()"), "");
  EXPECT_EQ(host.calls, 1);
  EXPECT_EQ(host.error, "");
  EXPECT_EQ(CMover::m_vGateOrPortalPos, hkvVec3(0, 0, 0));
  Check({
      {"seen", "nil"},
      {"swig_type(d)", "nil"},
      {"d:Open()", "error: Error in Open (arg 1), expected 'VGateEntity_cl *' got 'nil'"},
      {"d:GetKey()", "error: Error in GetKey (arg 1), expected 'VisObjectKey_cl *' got 'nil'"},
      {"tostring(d)", "error: Unable to convert self to VGateEntity_cl*"},
      {"(function() getmetatable(d).__gc(d) return 'again' end)()", "again"},
  });
  ASSERT_EQ(Run("d = nil collectgarbage() collectgarbage()"), "");
}

// A call gives back what it held: a door that something else holds keeps exactly that
// hold once its handle was collected during a call.
TEST_F(RuntimeGuards, ACallGivesBackWhatItHeld) {
  VSmartPtr<VGateEntity_cl> held;
  ASSERT_EQ(Run("d = Quenvarel.VGateEntity_cl() d:SetKey('Kept')"), "");
  lua_getglobal(L, "d");
  void* p = nullptr;
  ASSERT_EQ(VLua::ConvertPtr(L, -1, &p, QuenvarelLua::Types[QuenvarelLua::T_VGateEntity_cl]), 0);
  lua_pop(L, 1);
  held = static_cast<VGateEntity_cl*>(p);
  EXPECT_EQ(held->GetRefCount(), 2);
  {
    SoundScript host(L, "getmetatable(d).__gc(d)");
    ASSERT_EQ(Run("d:Close()"), "");
  }
  EXPECT_EQ(held->GetRefCount(), 1);
  EXPECT_FALSE(held->IsOpened());
  EXPECT_STREQ(held->GetObjectKey(), "Kept");
}

// A handle of a plain type (no metatable: its hold on the object's link is given back by a
// keeper) collected by hand through a class's __gc gives the link back once only.
TEST_F(RuntimeGuards, APlainHandleCollectedByHandGivesItsLinkBackOnce) {
  LuaMover* m = Mover();
  IVObjectComponent* c = nullptr;
  {  // held while it joins: a throw there leaves it to this reference
    const IVObjectComponentPtr made = static_cast<IVObjectComponent*>(VType::CreateObjectByName("VDestructionComponent"));
    c = made.GetPtr();
    ASSERT_TRUE(m->AddComponent(c));
  }
  Global("component", c);
  Global("mover", m);
  ASSERT_EQ(Run("plain = mover:GetComponentOfType('VDestructionComponent') g = Quenvarel.CGameObject()"), "");
  Check({{"swig_type(plain)", "IVObjectComponent *"},
         {"getmetatable(plain)", "nil"},
         {"(function() getmetatable(g).__gc(plain) return swig_type(plain) end)()", "nil"},
         {"swig_type(component)", "IVObjectComponent *"}});
  ASSERT_EQ(Run("plain = nil collectgarbage() collectgarbage()"), "");
  // The component and its link are intact: released by its owner, it goes once.
  EXPECT_EQ(Eval("Quenvarel.VDestructionComponent_Cast(component) ~= nil"), "true");
  ASSERT_TRUE(m->RemoveComponent(c));
  Check({{"swig_type(component)", "nil"}});
  ASSERT_EQ(Run("component = nil collectgarbage() collectgarbage()"), "");
}
