// The binding run-time and the engine's own module "Vision": opening, handles,
// argument kinds and their messages, class metatables, values stored on handles,
// collection, and the engine's value and object classes.
#include "VisionTestSupport.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "Support/LuaTestSupport.h"
#include "Support/TestSupport.h"
#include "Vision/Scripting/VLuaObjectState.h"
#include "Vision/Scripting/VLuaRuntime.h"
#include "Vision/Scripting/VLuaVisionModule.h"

namespace {
// Probes of the argument kinds: each answers what its body received.
#define VTS(name) (&VLuaVision::Types[VLuaVision::T_##name])
// The probes share one shape: C++ identifier, short name, long name, argument list, body. The body
// finds its converted arguments in a[], and which member it reads follows from the kind: i for
// signed, u for unsigned, f, b, s and p for the rest. The two names differ on purpose, so that a
// message shows which one it was built from: the short name when the kind of an argument is
// refused, the long one when a userdata fails to convert or no overload fits.
VLUA_FUNCTION(Probe_int, "Probe_int", "Probe_int_long", (VLUA_INT("int")), return VLua::PushNumber(L, (double)a[0].i);)
VLUA_FUNCTION(Probe_short, "Probe_short", "Probe_short_long", (VLUA_SHORT("SHORT")), return VLua::PushNumber(L, (double)a[0].i);)
VLUA_FUNCTION(Probe_byte, "Probe_byte", "Probe_byte_long", (VLUA_UBYTE("BYTE")), return VLua::PushNumber(L, (double)a[0].u);)
VLUA_FUNCTION(Probe_dword, "Probe_dword", "Probe_dword_long", (VLUA_UINT("DWORD")), return VLua::PushNumber(L, (double)a[0].u);)
VLUA_FUNCTION(Probe_float, "Probe_float", "Probe_float_long", (VLUA_FLOAT("FLOAT")), return VLua::PushNumber(L, a[0].f);)
VLUA_FUNCTION(Probe_bool, "Probe_bool", "Probe_bool_long", (VLUA_BOOL), return VLua::PushBool(L, a[0].b);)
VLUA_FUNCTION(Probe_text, "Probe_text", "Probe_text_long", (VLUA_TEXT("char const *")), return VLua::PushText(L, a[0].s);)
VLUA_FUNCTION(Probe_void, "Probe_void", "Probe_void_long", (VLUA_VOIDPTR), return VLua::PushBool(L, a[0].p != nullptr);)
VLUA_FUNCTION(Probe_vec, "Probe_vec", "Probe_vec_long", (VLUA_REF_T("hkvVec3 const &", VTS(hkvVec3))),
              return VLua::PushNumber(L, VLua::Obj<hkvVec3>(a[0])->x);)
VLUA_FUNCTION(Probe_ptr, "Probe_ptr", "Probe_ptr_long", (VLUA_PTR_T("hkvVec3 *", VTS(hkvVec3))),
              return VLua::PushText(L, a[0].p ? "object" : "null");)
VLUA_FUNCTION(Probe_defaults, "Probe_defaults", "Probe_defaults_long",
              (VLUA_INT("int"), VLua::Default(VLUA_INT("int"), 7), VLua::Default(VLUA_FLOAT("float"), 0.5)),
              lua_pushfstring(L, "%d %d %f", (int)a[0].i, (int)a[1].i, (double)a[2].f); return 1;)
// A result returned by value as a plain type: the copy lies in the handle's block.
VLUA_FUNCTION(Probe_copy, "Probe_copy", "Probe_copy_long", (VLUA_INT64("__int64")),
              return VLua::PushPlain<int64_t>(L, a[0].i * 2, *VTS(void));)
VLUA_FUNCTION(Probe_read, "Probe_read", "Probe_read_long", (VLUA_VOIDPTR),
              return VLua::PushNumber(L, a[0].p ? (double)*static_cast<int64_t*>(a[0].p) : -1.0);)
int LightUserdata(lua_State* L) {
  // Static storage keeps the address valid after the call returns. A light userdata is that bare
  // address, with no block of its own that could be examined as a handle.
  static int somewhere;
  lua_pushlightuserdata(L, &somewhere);
  return 1;
}
// A userdata of another library, as large as a handle and filled with a type record's address.
int ForeignUserdata(lua_State* L) {
  // The block has exactly a handle's size, so size alone cannot tell it from a real one. Writing
  // three words relies on VLuaHandle being at least three pointers large.
  auto* words = static_cast<void**>(lua_newuserdata(L, sizeof(VLuaHandle)));
  // A genuine type record makes this the hardest foreign value to refuse: the expected results
  // still call it "userdata (unknown type)", so recognition must rest on more than the contents.
  words[0] = VLuaVision::Types[VLuaVision::T_hkvVec3];
  words[1] = nullptr;
  words[2] = words;
  return 1;
}

// Gives each test a running engine and a fresh Lua state with the module open and the probes
// registered as globals. Tests reach the probes by name from Lua source, and their results come
// back as text through Eval.
class LuaRuntimeTest : public EngineTest {
 protected:
  // The engine comes up first because opening the module and creating entities work against it.
  void SetUp() override {
    EngineTest::SetUp();
    // Called directly as a C++ function, not through lua_call, so whatever it pushes stays on this
    // stack. The lua_settop below drops it, and tests can then count on starting from an empty
    // stack.
    luaopen_Vision(lua);
    lua_settop(lua, 0);
    // VLua::Call<...> turns a probe into a plain lua_CFunction that checks and converts arguments
    // before the body runs. LightUserdata and ForeignUserdata are raw Lua functions and need no
    // such wrapper. The pair of nulls ends the loop below, so new probes go before it.
    static const luaL_Reg probes[] = {
        {"Probe_int", VLua::Call<Probe_int>},       {"Probe_short", VLua::Call<Probe_short>},
        {"Probe_byte", VLua::Call<Probe_byte>},     {"Probe_dword", VLua::Call<Probe_dword>},
        {"Probe_float", VLua::Call<Probe_float>},   {"Probe_bool", VLua::Call<Probe_bool>},
        {"Probe_text", VLua::Call<Probe_text>},     {"Probe_void", VLua::Call<Probe_void>},
        {"Probe_vec", VLua::Call<Probe_vec>},       {"Probe_ptr", VLua::Call<Probe_ptr>},
        {"Probe_defaults", VLua::Call<Probe_defaults>}, {"LightUserdata", LightUserdata},
        {"Probe_copy", VLua::Call<Probe_copy>},     {"Probe_read", VLua::Call<Probe_read>},
        {"ForeignUserdata", ForeignUserdata},       {nullptr, nullptr}};
    for (const luaL_Reg* r = probes; r->name; ++r) lua_register(lua, r->name, r->func);
  }
  // Collects while the engine is still up, so that unreachable handles are finalized before
  // EngineTest::TearDown. Handles still held by globals survive this and go when the state itself
  // is destroyed with the fixture.
  void TearDown() override {
    lua_settop(lua, 0);
    lua_gc(lua, LUA_GCCOLLECT, 0);
    EngineTest::TearDown();
  }
  // An engine entity as the global `name`.
  VisBaseEntity_cl* GlobalEntity(const char* name, const hkvVec3& pos = hkvVec3()) {
    // The result is the raw engine pointer for use from C++, while Lua gets a separate handle
    // under the global name. lua_setglobal pops that handle, so the stack is left as it was; a
    // name used twice simply loses its earlier handle.
    VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", pos);
    VLuaVision::PushEngineObject(lua, e);
    lua_setglobal(lua, name);
    return e;
  }
  // One state per test. As a member it is destroyed after TearDown has run, together with the
  // globals a test left behind.
  LuaStateForTest lua;
};

// A Lua expression and the text its evaluation must give. A failing expression yields its message
// behind "error: ", so results and refusals fit in the same table.
struct Case {
  const char* expr;
  const char* expected;
};
// The cases run in order in one state, so what an earlier one stores or changes is seen by the
// later ones. EXPECT_EQ lets the table run on after a mismatch and prints the expression that
// caused it.
void Check(const LuaStateForTest& lua, const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(lua.Eval(c.expr), c.expected) << c.expr;
}
}  // namespace

TEST_F(LuaRuntimeTest, OpeningLeavesTheRegistryTheClassTablesAndTheModule) {
  // The module is stored as a light userdata, so the address can be compared directly with
  // GetModule().
  lua_getfield(lua, LUA_REGISTRYINDEX, "swig_runtime_data_type_pointer4");
  ASSERT_TRUE(lua_islightuserdata(lua, -1));
  EXPECT_EQ(lua_touserdata(lua, -1), VLuaVision::GetModule());
  lua_pop(lua, 1);
  // With the one value read above popped, zero also confirms that SetUp left nothing behind. The
  // relative indices in the loop below are easier to follow from there.
  EXPECT_EQ(lua_gettop(lua), 0);
  // Value classes and engine classes are mixed here because both must get the same table layout.
  const char* classes[] = {"hkvVec3", "hkvMat3", "hkvAlignedBBox", "VColorRef", "VBitmask", "VTypedObject",
                           "VisTypedEngineObject_cl", "VisObjectKey_cl", "VisObject3D_cl", "VisBaseEntity_cl"};
  for (const char* c : classes) {
    lua_getfield(lua, LUA_REGISTRYINDEX, "SWIG");
    ASSERT_TRUE(lua_istable(lua, -1));
    lua_getfield(lua, -1, c);
    ASSERT_TRUE(lua_istable(lua, -1)) << c;
    // Leaves the class name on top with the class table just under it, which is why the lookups
    // below use index -2. Each of them pops its result again, so that index stays right for the
    // next key.
    lua_getfield(lua, -1, ".type");
    EXPECT_STREQ(lua_tostring(lua, -1), c);
    for (const char* key : {".get", ".set", ".fn"}) {
      lua_getfield(lua, -2, key);
      EXPECT_TRUE(lua_istable(lua, -1)) << c << key;
      lua_pop(lua, 1);
    }
    // These have to be functions: the first two send reads and writes through the accessor tables,
    // and __gc lets a collected handle give up what it holds.
    for (const char* key : {"__index", "__newindex", "__gc"}) {
      lua_getfield(lua, -2, key);
      EXPECT_TRUE(lua_isfunction(lua, -1)) << c << key;
      lua_pop(lua, 1);
    }
    lua_settop(lua, 0);
  }
  // Lua looks up metamethods raw, without following __index, so an inherited __eq works only if it
  // stands in the derived class's own metatable.
  Check(lua, {{"type(Vision)", "table"},
              {"type(Vision.hkvVec3)", "function"},
              {"type(swig_type)", "function"},
              {"type(swig_equals)", "function"},
              // Methods of the bases are copied in, operators into the metatable itself.
              {"type(debug.getregistry().SWIG.VisBaseEntity_cl['.fn'].GetKey)", "function"},
              {"type(debug.getregistry().SWIG.VisBaseEntity_cl['.fn'].GetNumProperties)", "function"},
              {"type(debug.getregistry().SWIG.VisBaseEntity_cl.__eq)", "function"},
              {"type(debug.getregistry().SWIG.hkvVec3['.get'].x)", "function"},
              {"type(debug.getregistry().SWIG.hkvVec3['.set'].x)", "function"}});
  // The types are resolved once and stay sorted for the bisection.
  for (int i = 1; i < VLuaVision::TYPE_COUNT; ++i)
    EXPECT_LT(strcmp(VLuaVision::Types[i - 1]->m_szCodedName, VLuaVision::Types[i]->m_szCodedName), 0) << i;
  // The array has one slot more than TYPE_COUNT, and a null closes it.
  EXPECT_EQ(VLuaVision::Types[VLuaVision::TYPE_COUNT], nullptr);

  // A new state: the Lua side is built again, the records are the same.
  LuaStateForTest other;
  // Both states are used in turn afterwards, which shows that opening the second one did not
  // disturb the type records the first depends on.
  luaopen_Vision(other);
  EXPECT_EQ(other.Eval("Vision.hkvVec3(1, 2, 3).z"), "3");
  EXPECT_EQ(lua.Eval("Vision.hkvVec3(4, 5, 6).x"), "4");
  // Opening again in the same state replaces the module table and keeps working.
  lua.Run("Vision.extra = 1");
  // The marker set just before tells the tables apart: a reused module table would still answer 1
  // for Vision.extra.
  luaopen_Vision(lua);
  lua_settop(lua, 0);
  EXPECT_EQ(lua.Eval("Vision.extra"), "nil");
  EXPECT_EQ(lua.Eval("Vision.hkvVec3(7, 8, 9).y"), "8");
}

// An argument passes two stages. The kind check looks only at the Lua type and refuses with the
// short name; the conversion then looks into the userdata and refuses with the long name. So
// Probe_vec(5) fails as "Probe_vec", but a VColorRef, being userdata, gets through to the second
// stage and fails as "Probe_vec_long".
TEST_F(LuaRuntimeTest, ArgumentKindsConvertAndRefuseWithTheirTexts) {
  // Some results worked out: 70000 - 65536 = 4464 as a SHORT, and 32768 has only the sign bit set,
  // hence -32768. 2^63 + 2^33 + 2^12 keeps just 2^12 = 4096 in its low 32 bits, and 2^70 has none
  // set there. Probe_byte(-0.5) is refused although it would truncate to 0, so the sign is tested
  // before truncation. Probe_defaults lists its forms from the longest to the shortest.
  // select('#', ...) counts results, which tells a swig_equals that returns nothing from one that
  // returns nil.
  Check(lua, {
                 // signed numbers: truncated toward zero, strings that are numbers accepted
                 {"Probe_int(3.9)", "3"},
                 {"Probe_int(-3.9)", "-3"},
                 {"Probe_int('12')", "12"},
                 // out of range: the low bits, taken through 64 bits
                 {"Probe_int(2^31)", "-2147483648"},
                 {"Probe_int(2^40 + 5)", "5"},
                 {"Probe_int(2^70)", "0"},
                 {"Probe_int(-(2^63))", "0"},
                 {"Probe_int(2^63 + 2^33 + 2^12)", "4096"},
                 {"Probe_short(70000)", "4464"},
                 {"Probe_short(32768)", "-32768"},
                 {"Probe_short(-1)", "-1"},
                 // NaN and infinities are no integers
                 {"Probe_int(0/0)", "error: Error in Probe_int (arg 1), expected 'int' got 'number'"},
                 {"Probe_int(1/0)", "error: Error in Probe_int (arg 1), expected 'int' got 'number'"},
                 {"Probe_dword(-1/0)", "error: Error in Probe_dword (arg 1), expected 'DWORD' got 'number'"},
                 // unsigned numbers
                 {"Probe_byte(300)", "44"},
                 {"Probe_byte(-1)", "error: number must not be negative"},
                 {"Probe_byte(-0.5)", "error: number must not be negative"},
                 {"Probe_dword(4294967296 + 5)", "5"},
                 {"Probe_dword(4294967295)", "4294967295"},
                 // floats narrowed to 32 bits
                 {"Probe_float(1e300)", "inf"},
                 {"Probe_float(-1e300)", "-inf"},
                 {"Probe_float(0.5)", "0.5"},
                 {"Probe_float('x')", "error: Error in Probe_float (arg 1), expected 'FLOAT' got 'string'"},
                 // booleans only
                 {"Probe_bool(false)", "false"},
                 {"Probe_bool(1)", "error: Error in Probe_bool (arg 1), expected 'bool' got 'number'"},
                 {"Probe_bool(nil)", "error: Error in Probe_bool (arg 1), expected 'bool' got 'nil'"},
                 // texts: numbers become their text, nil the empty text
                 {"Probe_text(12)", "12"},
                 {"Probe_text(nil)", ""},
                 {"Probe_text({})", "error: Error in Probe_text (arg 1), expected 'char const *' got 'table'"},
                 // void *: any userdata passes the kind check; only a handle converts
                 {"Probe_void(nil)", "false"},
                 {"Probe_void(Vision.hkvVec3())", "true"},
                 {"Probe_void(io.stdout)", "error: Error in Probe_void_long, expected a void* at argument number 1\n"},
                 {"Probe_void(LightUserdata())", "error: Error in Probe_void_long, expected a void* at argument number 1\n"},
                 {"Probe_void(ForeignUserdata())", "error: Error in Probe_void_long, expected a void* at argument number 1\n"},
                 {"Probe_void(5)", "error: Error in Probe_void (arg 1), expected 'void *' got 'number'"},
                 // objects: kind with the short name, conversion with the long name
                 {"Probe_vec(Vision.hkvVec3(2, 0, 0))", "2"},
                 {"Probe_vec(nil)", "error: Error in Probe_vec (arg 1), expected 'hkvVec3 const &' got 'nil'"},
                 {"Probe_vec(5)", "error: Error in Probe_vec (arg 1), expected 'hkvVec3 const &' got 'number'"},
                 {"Probe_vec(Vision.VColorRef())", "error: Error in Probe_vec_long (arg 1), expected 'hkvVec3 *' got 'VColorRef *'"},
                 {"Probe_vec(io.stdout)", "error: Error in Probe_vec_long (arg 1), expected 'hkvVec3 *' got 'userdata (unknown type)'"},
                 {"Probe_vec(LightUserdata())", "error: Error in Probe_vec_long (arg 1), expected 'hkvVec3 *' got 'userdata (unknown type)'"},
                 {"Probe_vec(ForeignUserdata())", "error: Error in Probe_vec_long (arg 1), expected 'hkvVec3 *' got 'userdata (unknown type)'"},
                 {"Probe_ptr(nil)", "null"},
                 {"Probe_ptr(Vision.hkvVec3())", "object"},
                 // counts
                 {"Probe_int()", "error: Error in Probe_int expected 1..1 args, got 0"},
                 {"Probe_int(1, 2)", "error: Error in Probe_int expected 1..1 args, got 2"},
                 // defaults: a function with defaults dispatches over its forms
                 {"Probe_defaults(1)", "1 7 0.5"},
                 {"Probe_defaults(1, 2)", "1 2 0.5"},
                 {"Probe_defaults(1, 2, 3)", "1 2 3"},
                 {"Probe_defaults()",
                  "error: Wrong arguments for overloaded function 'Probe_defaults_long'\n  Possible C/C++ prototypes are:\n"
                  "    Probe_defaults(int,int,float)\n    Probe_defaults(int,int)\n    Probe_defaults(int)\n"},
                 {"Probe_defaults('x')",
                  "error: Wrong arguments for overloaded function 'Probe_defaults_long'\n  Possible C/C++ prototypes are:\n"
                  "    Probe_defaults(int,int,float)\n    Probe_defaults(int,int)\n    Probe_defaults(int)\n"},
                 // what messages call a value
                 {"swig_type(5)", "number"},
                 {"swig_type(nil)", "nil"},
                 {"swig_type(Vision.hkvVec3())", "hkvVec3 *"},
                 {"swig_type(io.stdout)", "userdata (unknown type)"},
                 {"swig_type(LightUserdata())", "userdata (unknown type)"},
                 {"swig_type(ForeignUserdata())", "userdata (unknown type)"},
                 {"select('#', swig_equals(1, Vision.hkvVec3()))", "0"},
                 {"select('#', swig_equals(io.stdout, io.stdout))", "0"},
             });
  // The errors carry no script position, and the stack is as it was.
  EXPECT_EQ(lua_gettop(lua), 0);
}

// Values a script assigns to a handle belong to that handle, not to the object behind it. The test
// follows them from assignment through a second handle on the same object to collection.
TEST_F(LuaRuntimeTest, HandlesStoreValuesPerHandleAndDropThemWhenCollected) {
  GlobalEntity("ent");
  GlobalEntity("other");
  // Run gives back an error text, empty on success, so comparing with "" asserts that the chunk
  // ran.
  ASSERT_EQ(lua.Run("ent2 = ent:GetChild(0)"), "");  // no child: nil
  EXPECT_EQ(lua.Eval("ent2"), "nil");
  // Assigning ent.GetKey raises no error and still stores a value; it just cannot be read back,
  // because the method lookup comes first. That hidden value counts in the node total further
  // down.
  Check(lua, {{"(function() ent.myValue = 5 return ent.myValue end)()", "5"},
              {"other.myValue", "nil"},
              // a method name is not replaced: reads find the method first
              {"(function() ent.GetKey = 5 return type(ent.GetKey) end)()", "function"},
              {"swig_equals(ent, ent)", "true"},
              {"swig_equals(ent, other)", "false"}});
  // A second handle on the same object does not see the first one's values.
  lua_getglobal(lua, "ent");
  // Going through the C++ pointer and pushing it again yields a new userdata for the same object.
  // A plain "same = ent" in Lua would only copy the reference and prove nothing.
  VTypedObject* object = VLuaVision::ToEngineObject(lua, -1);
  lua_pop(lua, 1);
  VLuaVision::PushEngineObject(lua, object);
  lua_setglobal(lua, "same");
  // The == operator goes through __eq, which compares the objects, while rawequal compares the
  // userdata themselves. Together they show two distinct handles on one entity.
  Check(lua, {{"same.myValue", "nil"}, {"same == ent", "true"}, {"rawequal(same, ent)", "false"}, {"swig_equals(same, ent)", "true"}});
  // Collected with its handle.
  const char* countNodes = "(function() local n = 0 for k in pairs(_G) do if string.find(k, '^%$node%-') then n = n + 1 end end return n end)()";
  // Stored values show up as globals whose names begin with "$node-". The two here come from the
  // two assignments on ent, myValue and GetKey; reading a missing key on other or same adds none.
  EXPECT_EQ(lua.Eval(countNodes), "2");
  // Lua finalizes a userdata in one collection cycle and frees its memory in a later one, hence
  // two calls. The handles other and same stay alive, so a count of zero afterwards means both
  // nodes belonged to ent.
  ASSERT_EQ(lua.Run("ent = nil collectgarbage() collectgarbage()"), "");
  EXPECT_EQ(lua.Eval(countNodes), "0");
  // Many handles with values come and go without leaving any.
  ASSERT_EQ(lua.Run("for i = 1, 200 do local h = Vision.hkvVec3() ; local e = other:GetParent() end"), "");
  // Each b goes out of scope at the end of its turn with a value attached, so all fifty must take
  // their nodes along when collected.
  ASSERT_EQ(lua.Run("for i = 1, 50 do local b = Vision.VColorRef() b.note = i end collectgarbage() collectgarbage()"), "");
  EXPECT_EQ(lua.Eval(countNodes), "0");
}

TEST_F(LuaRuntimeTest, PlainCopiesGoWithTheirHandles) {
  // Probe_copy doubles its argument, so 21 reads back as 42, and the loop adds 2 * i for i from 1
  // to 5000, which is 5000 * 5001 = 25005000. Pushed with the record of void, the handle has no
  // metatable and therefore no __gc: the number has to lie inside the userdata's own block to go
  // away with it.
  Check(lua, {{"Probe_read(Probe_copy(21))", "42"},
              {"swig_type(Probe_copy(1))", "void *"},
              {"getmetatable(Probe_copy(1))", "nil"},
              // thousands of copies come and go (the leak check sees none left)
              {"(function() local t = 0 for i = 1, 5000 do t = t + Probe_read(Probe_copy(i)) end return t end)()", "25005000"}});
  // Frees the copies that the loop left for the collector, so that the leak check does not depend
  // on when Lua happens to run a cycle.
  lua_gc(lua, LUA_GCCOLLECT, 0);
}

TEST_F(LuaRuntimeTest, ModuleTableKeepsNewKeysAndFindsNothingElse) {
  // An unknown key reads as nil and raises no error, so a script can test whether the module
  // offers a name.
  Check(lua, {{"(function() Vision.mine = 3 return Vision.mine end)()", "3"}, {"Vision.nothing", "nil"}});
}

// Most cases build their objects inside the expression, so they leave no globals behind. Where a
// method is taken with a dot, as in Vision.hkvVec3().getLength(nil), self is passed by hand; that
// is how a wrong or missing self is tried. As for the other wrappers, nil is refused under the
// short name and an object of another class under the long one.
TEST_F(LuaRuntimeTest, ValueClasses) {
  // Indices count from zero: [2] is z, and v[1] = 4 sets y. setLength(10) doubles (0, 3, 4), whose
  // length is 5, so z becomes 8. Adding colours clamps, 200 + 100 giving 255, while assigning 300
  // to a channel keeps the low eight bits, 300 - 256 = 44. Bit 33 of a mask is bit 1 of its second
  // 32-bit word, so Get(1) gives 2, and a mask prints bit 0 first. Inverting a scale of 8 gives 1
  // / 8 = 0.125.
  Check(lua, {
                 {"Vision.hkvVec3(1, 2, 3).y", "2"},
                 {"tostring(Vision.hkvVec3(1, 2, 3))", "hkvVec3: [1.00,2.00,3.00]"},
                 {"Vision.hkvVec3(1, 2, 3) .. '!'", "[1.00,2.00,3.00]!"},
                 {"'v=' .. Vision.hkvVec3(1, 2, 3)", "v=[1.00,2.00,3.00]"},
                 {"Vision.hkvVec3(1, 2, 3) .. Vision.hkvVec3(4, 5, 6)", "[1.00,2.00,3.00][4.00,5.00,6.00]"},
                 {"Vision.hkvVec3(3, 4, 0):getLength()", "5"},
                 {"#Vision.hkvVec3(3, 4, 0)", "5"},
                 {"(Vision.hkvVec3(1, 0, 0) + Vision.hkvVec3(0, 1, 0)).y", "1"},
                 {"(Vision.hkvVec3(1, 2, 3) - Vision.hkvVec3(1, 1, 1)).z", "2"},
                 {"Vision.hkvVec3(1, 2, 3) == Vision.hkvVec3(1, 2, 3)", "true"},
                 {"(-Vision.hkvVec3(1, 2, 3)).z", "-3"},
                 {"Vision.hkvVec3(1, 2, 3)[2]", "3"},
                 {"Vision.hkvVec3(1, 2, 3)[7]", "nil"},
                 {"Vision.hkvVec3(1, 0, 0):cross(Vision.hkvVec3(0, 1, 0)).z", "1"},
                 {"(Vision.hkvVec3(1, 2, 3) * 2).x", "2"},
                 {"Vision.hkvVec3(1, 2, 3) * Vision.hkvVec3(1, 1, 1)", "6"},
                 {"(Vision.hkvVec3(1, 2, 3) / 2).z", "1.5"},
                 {"Vision.hkvVec3(Vision.hkvVec3(9, 8, 7)).y", "8"},
                 {"(function() local v = Vision.hkvVec3() v:set(4, 5, 6) return v.z end)()", "6"},
                 {"(function() local v = Vision.hkvVec3() v:set(7) return v.y end)()", "7"},
                 {"(function() local v = Vision.hkvVec3(0, 3, 4) v:setLength(10) return v.z end)()", "8"},
                 {"(function() local v = Vision.hkvVec3() v[1] = 4 v.z = 2 return v.y + v.z end)()", "6"},
                 {"Vision.hkvVec3(0, 0, 0):getLengthInverse()", "0"},
                 {"Vision.hkvVec3(1, 2, 3):set(1, 2)",
                  "error: Wrong arguments for overloaded function 'hkvVec3_set'\n  Possible C/C++ prototypes are:\n"
                  "    set(hkvVec3 *,float,float,float)\n    set(hkvVec3 *,float)\n"},
                 {"Vision.hkvVec3('a')",
                  "error: Wrong arguments for overloaded function 'hkvVec3'\n  Possible C/C++ prototypes are:\n"
                  "    hkvVec3()\n    hkvVec3(float,float,float)\n    hkvVec3(hkvVec3 const &)\n"},
                 {"Vision.hkvVec3().getLength(nil)", "error: Error in getLength (arg 1), expected 'hkvVec3 *' got 'nil'"},
                 {"Vision.hkvVec3().getLength(Vision.VColorRef())",
                  "error: Error in hkvVec3_getLength (arg 1), expected 'hkvVec3 *' got 'VColorRef *'"},
                 {"(function() Vision.hkvVec3().x = 'a' end)()", "error: Error in x (arg 2), expected 'float' got 'string'"},
                 // a value class with __setitem takes every other key there
                 {"(function() Vision.VBitmask(8).note = 1 end)()", "error: Error in __setitem (arg 2), expected 'int' got 'string'"},
                 {"Vision.hkvMat3():isIdentity()", "true"},
                 {"Vision.hkvMat3():getElement(5, 0)", "nil"},
                 {"(function() local m = Vision.hkvMat3() m:setRotationMatrixZ(90) local v = m * Vision.hkvVec3(1, 0, 0) "
                  "return math.abs(v.x) < 1e-6 and math.abs(v.y - 1) < 1e-6 end)()",
                  "true"},
                 {"(function() local m = Vision.hkvMat3() m:setScalingMatrix(Vision.hkvVec3(2, 4, 8)) m:invert() "
                  "return m:getElement(2, 2) end)()",
                  "0.125"},
                 {"Vision.hkvMat3(0, 0, 0, 0, 0, 0, 0, 0, 0):invert()", "false"},
                 {"tostring(Vision.hkvMat3())", "hkvMat3: [[1.00,0.00,0.00],[0.00,1.00,0.00],[0.00,0.00,1.00]]"},
                 {"Vision.hkvAlignedBBox(Vision.hkvVec3(0, 0, 0), Vision.hkvVec3(2, 4, 6)):getSizeY()", "4"},
                 {"Vision.hkvAlignedBBox(Vision.hkvVec3(0, 0, 0), Vision.hkvVec3(2, 4, 6)):contains(Vision.hkvVec3(1, 1, 1))", "true"},
                 {"select('#', Vision.hkvAlignedBBox(Vision.hkvVec3(0, 0, 0), Vision.hkvVec3(1, 1, 1)):getCorners())", "8"},
                 {"(select(8, Vision.hkvAlignedBBox(Vision.hkvVec3(0, 0, 0), Vision.hkvVec3(1, 2, 3)):getCorners())).z", "3"},
                 {"Vision.hkvAlignedBBox():isValid()", "false"},
                 {"(function() local b = Vision.hkvAlignedBBox(Vision.hkvVec3(0, 0, 0), Vision.hkvVec3(1, 1, 1)) "
                  "b.m_vMin.x = -5 return b.m_vMin.x end)()",
                  "-5"},
                 // a corner handle keeps its box alive
                 {"(function() local m = Vision.hkvAlignedBBox(Vision.hkvVec3(1, 2, 3), Vision.hkvVec3(4, 5, 6)).m_vMin "
                  "collectgarbage() collectgarbage() return m.y end)()",
                  "2"},
                 {"tostring(Vision.VColorRef(1, 2, 3))", "VColorRef: [1,2,3,255]"},
                 {"tostring(Vision.VColorRef(200, 0, 0) + Vision.VColorRef(100, 0, 0))", "VColorRef: [255,0,0,255]"},
                 {"(function() local c = Vision.VColorRef() c.r = 300 return c.r end)()", "44"},
                 {"(function() local c = Vision.VColorRef() c.r = -1 end)()", "error: number must not be negative"},
                 {"Vision.VColorRef(0, 0, 0, 9):IsBlack()", "true"},
                 {"Vision.VColorRef(30, 60, 90):GetIntensity()", "60"},
                 {"(function() local m = Vision.VBitmask(40) m:Set(33) return tostring(m:IsSet(33)) .. m:Get(1) end)()", "true2"},
                 {"(function() local m = Vision.VBitmask(4) m[2] = true return tostring(m) end)()", "VBitmask: [0010]"},
                 {"Vision.VBitmask(1e9):IsSet(5)", "false"},
                 {"Vision.VBitmask(8) == Vision.VBitmask(8)", "true"},
             });
}

// A pushed entity must offer its own methods and those of its bases, and changes made by script
// must reach the C++ object. The table makes the changes, and the checks after it read them from
// the C++ side.
TEST_F(LuaRuntimeTest, EngineObjectsArePushedAsTheirMostDerivedEngineClass) {
  VisBaseEntity_cl* e = GlobalEntity("ent", hkvVec3(1, 2, 3));
  e->SetEntityKey("Door");
  // Created by its type name, as a script would do with AddComponentOfType. The cast relies on
  // TestComponent deriving from IVObjectComponent.
  auto* c = static_cast<IVObjectComponent*>(VType::CreateObjectByName("TestComponent"));
  ASSERT_TRUE(e->AddComponent(c));
  // The order matters: the second SetPosition leaves the entity at (7, 8, 9), which is checked
  // from C++ below, and TestComponent is removed once before it is added again. Length 4 is that
  // of the key "Door". GetPosition names VisObject3D_cl in its errors because that base supplies
  // the method. A TestComponent is reported as IVObjectComponent, the nearest class the bindings
  // have a type for.
  Check(lua, {
                 {"swig_type(ent)", "VisBaseEntity_cl *"},
                 {"tostring(ent)", "VisBaseEntity_cl: 'Door' [1.00,2.00,3.00]"},
                 {"ent .. ''", "[1.00,2.00,3.00]"},
                 {"ent:GetType()", "VisBaseEntity_cl"},
                 {"ent:GetKey()", "Door"},
                 {"ent:HasKey('door')", "true"},
                 {"(function() ent:SetPosition(4, 5, 6) return ent:GetPosition().z end)()", "6"},
                 {"(function() ent:SetPosition(Vision.hkvVec3(7, 8, 9)) return ent:GetPosition().x end)()", "7"},
                 {"ent:IsVisible()", "true"},
                 {"ent:SetVisibleBitmask(-1)", "error: number must not be negative"},
                 {"ent.GetPosition(nil)", "error: Error in GetPosition (arg 1), expected 'VisObject3D_cl *' got 'nil'"},
                 {"ent.GetPosition(Vision.hkvVec3())",
                  "error: Error in VisObject3D_cl_GetPosition (arg 1), expected 'VisObject3D_cl *' got 'hkvVec3 *'"},
                 {"swig_type(ent:GetComponentOfType('TestComponent'))", "IVObjectComponent *"},
                 {"ent:GetComponentOfType('NoSuchClass')", "nil"},
                 {"ent:RemoveComponentOfType('TestComponent')", "1"},
                 {"swig_type(ent:AddComponentOfType('TestComponent', 'second'))", "IVObjectComponent *"},
                 {"ent:AddComponentOfType('VisBaseEntity_cl')", "nil"},
                 {"ent:GetNumProperties() >= 1", "true"},
                 {"(function() ent:SetTechnique('lib', 'tech') ent:AddEffect('lib', 'fx') return #ent:GetKey() end)()", "4"},
                 {"(function() ent:SetRotationDelta(Vision.hkvVec3(0, 0, 5)) return ent:HasRotationDelta() end)()", "true"},
             });
  // Has to be an ASSERT, since the next line dereferences the result.
  ASSERT_NE(VLuaObjectState::Find(e), nullptr);
  // SetTechnique and AddEffect are kept as text lines in the order of the calls.
  EXPECT_EQ(VLuaObjectState::Find(e)->m_ShaderAssignments, (std::vector<std::string>{"technique lib tech", "effect lib fx"}));
  EXPECT_EQ(e->GetPosition(), hkvVec3(7, 8, 9));
  // Scripts may tell an engine handle apart from others only through the run-time.
  lua_getglobal(lua, "ent");
  EXPECT_EQ(VLuaVision::ToEngineObject(lua, -1), e);
  // A value that is no userdata gives null and raises no error, so callers can use ToEngineObject
  // as a test.
  lua_pushnumber(lua, 3);
  EXPECT_EQ(VLuaVision::ToEngineObject(lua, -1), nullptr);
  // A new userdata of a handle's size has no metatable, and Lua does not initialize its bytes. It
  // must be refused whatever they happen to hold.
  lua_newuserdata(lua, sizeof(VLuaHandle));
  EXPECT_EQ(VLuaVision::ToEngineObject(lua, -1), nullptr);
  // Drops the entity handle, the number and the raw userdata pushed above, none of which was
  // popped.
  lua_settop(lua, 0);
}

TEST_F(LuaRuntimeTest, NativesRefuseWrongSelfWithThePosition) {
  // These natives put the chunk name and line in front of their messages, unlike the wrapped
  // functions. A plain value such as 5 or a table is "Expected ...", while nil or an object of
  // another class is "Unable to convert self". The metamethod is fetched through getmetatable
  // because tostring() would never hand it a foreign self. For the .. operator the parameter
  // number is a stack index: the right operand is -1, the left one -2.
  Check(lua, {{"getmetatable(Vision.hkvVec3()).__tostring(5)", "error: test:1: Expected hkvVec3* as parameter 1"},
              {"getmetatable(Vision.hkvVec3()).__tostring(nil)", "error: test:1: Unable to convert self to hkvVec3*"},
              {"getmetatable(Vision.hkvVec3()).__tostring(Vision.VColorRef())", "error: test:1: Unable to convert self to hkvVec3*"},
              {"Vision.hkvVec3() .. {}", "error: test:1: Expected hkvVec3* as parameter -1"},
              {"{} .. Vision.hkvVec3()", "error: test:1: Expected hkvVec3* as parameter -2"}});
}

// The conversion works on plain numbers, so this needs neither the engine nor a Lua state.
TEST(LuaRuntimeIntegers, WidthsKeepTheLowBits) {
  // In 16 signed bits 65535 is all ones, which reads as -1. 1e300 is a multiple of 2^64, so its
  // low bits are zero for either sign. The last literal, 2^53 + 1, has no exact double and is
  // already rounded to 2^53 before the call.
  struct {
    double in;
    int bits;
    bool isSigned;
    int64_t out;
  } cases[] = {{70000, 16, true, 4464},     {-1, 16, true, -1},        {65535, 16, true, -1},  {300, 8, false, 44},
               {4294967296.0 + 7, 32, false, 7}, {-2.5, 32, true, -2}, {1e300, 32, true, 0},  {-1e300, 32, true, 0},
               {9007199254740993.0, 64, true, 9007199254740992}};
  for (const auto& c : cases) {
    // Starts with a value that none of the cases expects, so a conversion that reports success
    // without writing its result is noticed.
    int64_t out = 12345;
    ASSERT_TRUE(VLua::NumberToInteger(c.in, c.bits, c.isSigned, out)) << c.in;
    EXPECT_EQ(out, c.out) << c.in;
  }
  // NaN and the infinities have no low bits to keep, so the function reports failure, which the
  // wrappers turn into the "expected 'int' got 'number'" message.
  int64_t out = 0;
  EXPECT_FALSE(VLua::NumberToInteger(NAN, 32, true, out));
  EXPECT_FALSE(VLua::NumberToInteger(INFINITY, 32, true, out));
  EXPECT_FALSE(VLua::NumberToInteger(-INFINITY, 16, false, out));
}

TEST_F(LuaRuntimeTest, TextsOfObjectsUseTheDecimalPointInAnyLocale) {
  // Copied into a string at once, because a later setlocale may overwrite the text the returned
  // pointer refers to.
  const std::string before = setlocale(LC_ALL, nullptr);
  // Several spellings of comma-decimal locales, since their names and presence vary from machine
  // to machine.
  const char* locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"};
  const char* chosen = nullptr;
  // setlocale returns null for an unknown name and leaves the current locale alone, so the loop
  // stops at the first one installed. If none is, nothing has changed and the skip below needs no
  // restoring.
  for (const char* l : locales)
    if ((chosen = setlocale(LC_ALL, l))) break;
  if (!chosen) GTEST_SKIP() << "no comma-decimal locale on this machine";
  // Formatting that followed the locale would print 1,50 here, which could not be told from the
  // commas between the components.
  EXPECT_EQ(lua.Eval("tostring(Vision.hkvVec3(1.5, 2.25, -3))"), "hkvVec3: [1.50,2.25,-3.00]");
  EXPECT_EQ(lua.Eval("Vision.hkvAlignedBBox(Vision.hkvVec3(0.5, 0, 0), Vision.hkvVec3(1, 1, 1)) .. ''"),
            "[0.50,0.00,0.00]-[1.00,1.00,1.00]");
  // The locale belongs to the whole process, so later tests would inherit it. The checks above are
  // EXPECTs, which do not leave the function, so this line is reached even when they fail.
  setlocale(LC_ALL, before.c_str());
}

// Handles on engine objects answer as null handles once the engine disposed of them:
// an entity removed (at the end of the frame), a component released, everything at
// shut-down; the handle of a plain type (no metatable) as well as a class's.
TEST_F(LuaRuntimeTest, HandlesOfDisposedEngineObjectsAnswerAsNull) {
  // Two entities: e is removed by the script, while keep stays in the game to carry the component
  // and to show that a live handle is unaffected.
  VisBaseEntity_cl* e = GlobalEntity("e", hkvVec3(1, 2, 3));
  VTestHandle<VisBaseEntity_cl> keep = GlobalEntity("keep");
  ASSERT_TRUE(keep->AddComponent(IVObjectComponentPtr(new IVObjectComponent())));
  // e2 = e copies a reference, so both names stand for one userdata. c is a handle without a
  // metatable, which has to lose its object as reliably as a class handle does.
  ASSERT_EQ(lua.Run("e2 = e c = keep:GetComponentOfType('IVObjectComponent') e:Remove()"), "");
  // Remove() has been called, yet the entity is still there until the frame ends, so its methods
  // keep answering.
  Check(lua, {{"e:GetPosition().y", "2"}, {"swig_type(c)", "IVObjectComponent *"}, {"getmetatable(c)", "nil"}});
  // A frame of zero length is enough to carry out the pending removal.
  ASSERT_TRUE(Vision::RunFrame(0.0f));
  QV_SKIP_IF_TAKEN(keep);
  // The pointer serves only as a value to ask about. The entity has been disposed of, so e must
  // not be dereferenced from here on.
  EXPECT_FALSE(Vision::Game.IsEntityInGame(e));
  // Releases the component behind c, while its entity lives on.
  keep->RemoveAllComponents();
  // The dead handles report nil as their type and are refused like nil. e == e2 holds because they
  // are the same userdata, and swig_equals agrees although neither has an object left. Passing the
  // dead c to AddComponent is answered with false and no error.
  Check(lua, {{"swig_type(e)", "nil"},
              {"e:GetPosition()", "error: Error in GetPosition (arg 1), expected 'VisObject3D_cl *' got 'nil'"},
              {"e == e2", "true"},
              {"e == keep", "false"},
              {"swig_equals(e, e2)", "true"},
              {"swig_type(c)", "nil"},
              {"keep:AddComponent(c)", "false"},
              {"swig_type(keep)", "VisBaseEntity_cl *"}});
  Vision::Game.DisposeAllEntities();
  // This message has no script position: tostring, a C function, is the caller of the metamethod
  // here, and Lua can give a line only for a Lua caller.
  Check(lua, {{"swig_type(keep)", "nil"}, {"tostring(keep)", "error: Unable to convert self to VisBaseEntity_cl*"}});
  // Collected, the handles give back their hold on the links (the leak checker watches).
  ASSERT_EQ(lua.Run("e, e2, c, keep = nil collectgarbage() collectgarbage()"), "");
}

// Every handle that owns an object or holds a link, and every keeper, has a record in use
// until it is collected or its state's closer takes it: the count is the process's, over
// every state. A plain copy, a number or a handle of nothing holds nothing and has none.
TEST_F(LuaRuntimeTest, HandleRecordsAreInUseWhileTheirHandlesHoldSomething) {
  // GlobalEntity has already pushed one handle on keep, which holds a link and so counts as a
  // record for the whole test.
  VisBaseEntity_cl* keep = GlobalEntity("keep");
  ASSERT_TRUE(keep->AddComponent(IVObjectComponentPtr(new IVObjectComponent())));
  // Each row assigns the global h and says how many records must stay in use after a collection. A
  // null code marks the one row whose handle is pushed from C++.
  const struct {
    const char* what;
    const char* code;
    int records;
  } cases[] = {
      {"an owned value", "h = Vision.hkvVec3(1, 2, 3)", 1},
      {"an owned value's member (its owner's record)", "local v = Vision.hkvAlignedBBox() h = v.m_vMin", 1},
      {"a handle on an entity (its link)", nullptr, 1},
      {"a plain handle on a component (its keeper)", "h = keep:GetComponentOfType('IVObjectComponent')", 1},
      {"ten owned values", "h = {} for i = 1, 10 do h[i] = Vision.VColorRef() end", 10},
      {"a plain copy", "h = Probe_copy(4)", 0},
      {"a number", "h = 5", 0},
      {"nil from a cast of nothing", "h = keep:GetChild(0)", 0},
  };
  ASSERT_EQ(lua.Run("collectgarbage() collectgarbage()"), "");
  // Taken after a collection, so it counts only what is reachable, including the handle in the
  // global keep. The checks below are relative to it, because the count covers the whole process.
  const int before = VLua::GetRecordsInUse();
  for (const auto& c : cases) {
    if (c.code) {
      ASSERT_EQ(lua.Run(c.code), "") << c.what;
    } else {
      // A second handle on the same entity takes a record of its own and does not share the one
      // behind keep.
      VLuaVision::PushEngineObject(lua, keep);
      lua_setglobal(lua, "h");
    }
    // Clears the temporaries before counting. In the bounding box row the local v is unreachable
    // by now, but h still uses its record, so the count is one and not two.
    ASSERT_EQ(lua.Run("collectgarbage() collectgarbage()"), "") << c.what;
    EXPECT_EQ(VLua::GetRecordsInUse(), before + c.records) << c.what;
    ASSERT_EQ(lua.Run("h = nil collectgarbage() collectgarbage()"), "") << c.what;
    // Back at the baseline after each row, so a record left by one row cannot distort the next and
    // the message names the row at fault.
    EXPECT_EQ(VLua::GetRecordsInUse(), before) << c.what << ": collected";
  }
  // A state closed with its handles still there: its closer takes their records.
  {
    // The block's end closes this state. Nothing is collected by hand, so the two records can only
    // be released by the closing itself.
    LuaStateForTest other;
    luaopen_Vision(other);
    ASSERT_EQ(other.Run("a, b = Vision.hkvVec3(), Vision.hkvMat3()"), "");
    // Counted while the second state is still open: its two values add to the same total as the
    // records of the first.
    EXPECT_EQ(VLua::GetRecordsInUse(), before + 2);
  }
  EXPECT_EQ(VLua::GetRecordsInUse(), before);
  ASSERT_EQ(lua.Run("keep = nil collectgarbage() collectgarbage()"), "");
}

// The check every test program runs around each test sees a handle left holding something:
// the count of records in use is one of its lines.
TEST_F(LuaRuntimeTest, TheEngineStateShowsAHandleRecordLeftInUse) {
  // A handle still waiting to be collected could vanish between the two snapshots and make them
  // differ, so the heap is cleared first.
  ASSERT_EQ(lua.Run("collectgarbage() collectgarbage()"), "");
  const int records = VLua::GetRecordsInUse();
  const std::vector<std::string> before = TakeEngineState();
  // The line must match exactly, wording and number, so a change to its text in TakeEngineState
  // has to be made here too.
  EXPECT_NE(std::find(before.begin(), before.end(), "Lua handle records in use: " + std::to_string(records)), before.end());
  // The global keeps the owned value reachable, so its record stays in use until left is set to
  // nil.
  ASSERT_EQ(lua.Run("left = Vision.hkvVec3(1, 2, 3)"), "");
  const std::vector<std::string> state = TakeEngineState();
  EXPECT_NE(std::find(state.begin(), state.end(), "Lua handle records in use: " + std::to_string(records + 1)), state.end());
  ASSERT_EQ(lua.Run("left = nil collectgarbage() collectgarbage()"), "");
  // Compares the whole snapshot and not just the record line, so creating and collecting a handle
  // must leave no other trace in the engine state either.
  EXPECT_EQ(TakeEngineState(), before);
}
