// The module "Quenvarel": opening beside the engine's module, its functions,
// variables and constants, the casts of the game's classes from engine handles, and
// the script manager that opens the module and converts new script proxies.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "Characters/CMover.h"
#include "Components/ChangeMaterial/VChangeMaterialController.h"
#include "Components/Destruction/VDestructionComponent.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponent.h"
#include "Components/DirectingOfPrefab/VDirectingOfPrefabComponent.h"
#include "Effects/GameParticle_cl.h"
#include "EventObjects/VGateEntity_cl.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Script/QuenvarelLuaModule.h"
#include "Script/QuenvarelScriptManager.h"
#include "Support/LuaTestSupport.h"
#include "Script/ScriptTestSupport.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/Scripting/VLuaVisionModule.h"
#include "Vision/VScriptResourceManager.h"
#include "Vision/Vision.h"


// Reads the records the two modules share in C++ as well as the Lua tables built from them. A type
// that both modules declare must end up as one record, because types are compared here by pointer
// and two records with the same name would count as different types.
TEST_F(QuenvarelModule, OpensBesideTheEngineModuleAndSharesItsTypes) {
  // The ring: the engine's module first, this one after it.
  lua_getfield(L, LUA_REGISTRYINDEX, "swig_runtime_data_type_pointer4");
  // The registry slot holds the module through which the ring is entered. In this state it is the
  // engine's, and the two next pointers checked below close the circle, engine to Quenvarel and
  // back to engine, which rules out a third module or a loose end.
  EXPECT_EQ(lua_touserdata(L, -1), VLuaVision::GetModule());
  lua_pop(L, 1);
  EXPECT_EQ(VLuaVision::GetModule()->m_pNext, QuenvarelLua::GetModule());
  EXPECT_EQ(QuenvarelLua::GetModule()->m_pNext, VLuaVision::GetModule());
  // The engine's types are the engine's records; the game's are the module's own.
  EXPECT_EQ(QuenvarelLua::Types[QuenvarelLua::T_hkvVec3], VLuaVision::Types[VLuaVision::T_hkvVec3]);
  EXPECT_EQ(QuenvarelLua::Types[QuenvarelLua::T_VisBaseEntity_cl], VLuaVision::Types[VLuaVision::T_VisBaseEntity_cl]);
  EXPECT_EQ(QuenvarelLua::Types[QuenvarelLua::T_IVObjectComponent], VLuaVision::Types[VLuaVision::T_IVObjectComponent]);
  EXPECT_STREQ(QuenvarelLua::Types[QuenvarelLua::T_CMover]->m_szCodedName, "_p_CMover");
  // 50 types, sorted by coded name.
  EXPECT_EQ(QuenvarelLua::GetModule()->m_iSize, 50u);
  // Starts at 1 so that each name is compared with the one before it. The comparison is strict, so
  // two types with the same coded name fail as well as two in the wrong order.
  for (int i = 1; i < QuenvarelLua::TYPE_COUNT; ++i)
    EXPECT_LT(strcmp(QuenvarelLua::Types[i - 1]->m_szCodedName, QuenvarelLua::Types[i]->m_szCodedName), 0) << i;
  // The class metatables of both modules.
  const char* classes[] = {"CGameObject", "CMover", "GameParticle_cl", "LogicTimer", "VCinematicActor_cl", "VGateEntity_cl",
                           "VDestructionComponent",
                           "VChangeMaterialController", "VDirectingOfEntityComponent", "VDirectingOfPrefabComponent",
                           "VQuenvarelSceneManager", "SystemOption", "hkvVec3", "hkvMat3", "hkvAlignedBBox", "VColorRef",
                           "VBitmask", "VTypedObject", "VisTypedEngineObject_cl", "VisObjectKey_cl", "VisObject3D_cl",
                           "VisBaseEntity_cl"};
  // Looks each metatable up by class name and reads the name stored inside it. For CMover the
  // expression is debug.getregistry().SWIG['CMover']['.type'], which must give CMover again.
  for (const char* c : classes)
    EXPECT_EQ(Eval(std::string("debug.getregistry().SWIG['") + c + "']['.type']"), c);
  Check({{"type(Quenvarel)", "table"},
         {"type(Quenvarel.hkvVec3)", "function"},
         {"type(Quenvarel.VColorRef)", "function"},
         {"type(Quenvarel.VBitmask)", "function"},
         {"type(Quenvarel.CMover_Cast)", "function"},
         // CMover takes the engine's methods and the game object's part.
         {"type(debug.getregistry().SWIG.CMover['.fn'].GetPosition)", "function"},
         {"type(debug.getregistry().SWIG.CMover.__eq)", "function"},
         {"type(debug.getregistry().SWIG.SystemOption['.fn'].AddComponentOfType)", "function"},
         {"type(debug.getregistry().SWIG.SystemOption['.fn'].GetPosition)", "nil"}});

  // Opening again in the same state rebuilds the tables; a new state gets its own.
  ASSERT_EQ(Run("Quenvarel.mine = 1"), "");
  // The entry set just above serves as a marker. It must be gone after the second opening, which
  // shows that the table was made anew and not merely topped up, while the constant read
  // afterwards shows that it was filled again.
  luaopen_Quenvarel(L);
  EXPECT_EQ(Eval("Quenvarel.mine"), "nil");
  EXPECT_EQ(Eval("Quenvarel.TYPE_OBJ_MAPTRAP"), "11");
  LuaStateForTest fresh;
  luaopen_Quenvarel(fresh);
  EXPECT_EQ(fresh.Eval("Quenvarel.BS_MAX"), "9");
  EXPECT_EQ(fresh.Eval("Quenvarel.V_RGBA_RED.r"), "255");
  // The same slot as at the start of the test, but here it must hold this module itself, where L
  // has the engine's module that was opened before it.
  lua_getfield(fresh, LUA_REGISTRYINDEX, "swig_runtime_data_type_pointer4");
  EXPECT_EQ(lua_touserdata(fresh, -1), QuenvarelLua::GetModule());
  lua_pop(fresh, 1);
}

// Checks the value of each constant and then the size of the whole module table, so a missing,
// altered or additional entry fails. Adding a constant or function to the module means changing
// the list or the total here too.
TEST_F(QuenvarelModule, EveryConstant) {
  const std::vector<std::pair<const char*, int>> constants = {
      {"TYPE_OBJ_NONE", -1},
      {"TYPE_OBJ_PLAYER", 1},
      {"TYPE_OBJ_MONSTER", 2},
      {"TYPE_OBJ_NPC", 3},
      {"TYPE_OBJ_MAPOBJECT", 4},
      {"TYPE_OBJ_ITEM", 5},
      {"TYPE_OBJ_EFFECT", 6},
      {"TYPE_OBJ_SOUND", 7},
      {"TYPE_OBJ_ACTION", 8},
      {"TYPE_OBJ_LANDITEM", 9},
      {"TYPE_OBJ_FIELDMOVE", 10},
      {"TYPE_OBJ_MAPTRAP", 11},
      {"TYPE_OBJ_INTERACTIVE", 12},
      {"COLLISION_ALLPASS", 1},
      {"COLLISION_ONLY_MOB_PASS", 2},
      {"COLLISION_PC_EVADE_PASS", 3},
      {"COLLISION_LAYER_CUSTOM0", 20},
      {"COLLISION_LAYER_CUSTOM1", 21},
      {"COLLISION_LAYER_CUSTOM2", 22},
      {"COLLISION_LAYER_CUSTOM3", 23},
      {"COLLISION_LAYER_CUSTOM4", 24},
      {"COLLISION_LAYER_CUSTOM5", 25},
      {"eFT_NONE", 0},
      {"eFT_HOSTILE", 1},
      {"eFT_FRIENDLY", 2},
      {"DISABLE", -1},
      {"ENABLE", 0},
      {"COMPLETE", 1},
      {"BS_NONE", 0},
      {"BS_ELEVATOR_START", 1},
      {"BS_ELEVATOR_LOOP", 2},
      {"BS_ELEVATOR_END", 3},
      {"BS_TRAIN_START", 4},
      {"BS_TRAIN_LOOP", 5},
      {"BS_TRAIN_END", 6},
      {"BS_ELEVATOR_PAUSE", 7},
      {"BS_TRAIN_PAUSE", 8},
      {"BS_MAX", 9},
      {"eScreenBlurAnimationType_Stop", 0},
      {"eScreenBlurAnimationType_AniPlus", 1},
      {"eScreenBlurAnimationType_AniMinus", 2},
      {"eScreenBlurAnimationType_AniLoop", 3},
      {"eScreenFocusingState_Stop", 0},
      {"eScreenFocusingState_AniPlus", 1},
      {"eScreenFocusingState_AniMinus", 2},
      {"eScreenFocusingState_AniLoop", 3},
      {"eScreenFocusingState_AniFull", 4},
  };
  // Keeps the list in step with the 47 written into the total below, which comes to 47 + 16 + 5 +
  // 4 = 72 entries. The colours and the preload flag are not among them, since they are read
  // through getters.
  ASSERT_EQ(constants.size(), 47u);
  // A raw read skips the metatable, so a constant that were served by a getter would show up as
  // nil here. The text must match std::to_string, so 11 has to read as "11", without a decimal
  // part.
  for (const auto& [name, value] : constants) {
    // Plain numbers stored in the module table itself.
    EXPECT_EQ(Eval(std::string("rawget(Quenvarel, '") + name + "')"), std::to_string(value)) << name;
  }
  // Nothing else in the table but the 16 functions, the 5 value-class constructors, the
  // constructors of CGameObject, LogicTimer, VCinematicActor_cl and VGateEntity_cl and
  // the constants.
  EXPECT_EQ(Eval("(function() local n = 0 for _ in pairs(Quenvarel) do n = n + 1 end return n end)()"), std::to_string(47 + 16 + 5 + 4));
}

// Module variables are not stored in the table. A read of the missing key goes on to a function in
// the metatable's '.get' table, and an assignment is refused or passed on to the C++ variable. The
// colours are immutable as variables, yet the object behind a colour handle can still be changed.
TEST_F(QuenvarelModule, VariablesReadThroughTheirGettersAndRefuseWrites) {
  struct Color {
    const char* name;
    const char* text;
  } colors[] = {{"V_RGBA_WHITE", "VColorRef: [255,255,255,255]"}, {"V_RGBA_GREY", "VColorRef: [127,127,127,255]"},
                {"V_RGBA_BLACK", "VColorRef: [0,0,0,255]"},       {"V_RGBA_RED", "VColorRef: [255,0,0,255]"},
                {"V_RGBA_YELLOW", "VColorRef: [255,255,0,255]"},  {"V_RGBA_GREEN", "VColorRef: [0,255,0,255]"},
                {"V_RGBA_CYAN", "VColorRef: [0,255,255,255]"},    {"V_RGBA_BLUE", "VColorRef: [0,0,255,255]"},
                {"V_RGBA_PURPLE", "VColorRef: [255,0,255,255]"}};
  for (const Color& c : colors) {
    const std::string var = std::string("Quenvarel.") + c.name;
    EXPECT_EQ(Eval("tostring(" + var + ")"), c.text);
    // The name has to stay absent from the raw table. If it were stored there, Lua would find it
    // without asking the metatable, and a plain assignment would replace it instead of being
    // refused.
    EXPECT_EQ(Eval("rawget(Quenvarel, '" + std::string(c.name) + "')"), "nil");
    // Run gives the error message of the chunk, or an empty string when it succeeds, so this
    // compares the whole message. Eval differs in that it gives the result as text and puts
    // "error: " before a message.
    EXPECT_EQ(Run(var + " = 5"), "This variable is immutable") << c.name;
    // Each read is a new handle on the module's one colour.
    EXPECT_EQ(Eval("rawequal(" + var + ", " + var + ")"), "false");
    // rawequal compares the two handles themselves, while swig_equals compares the objects they
    // point to. Together the two checks mean separate handles on one colour.
    EXPECT_EQ(Eval("swig_equals(" + var + ", " + var + ")"), "true");
    // The getter takes no arguments.
    EXPECT_EQ(Eval("getmetatable(Quenvarel)['.get']." + std::string(c.name) + "(1)"),
              std::string("error: Error in ") + c.name + " expected 0..0 args, got 1");
  }
  // Changing a channel through a handle changes what later reads give.
  ASSERT_EQ(Run("Quenvarel.V_RGBA_GREY.r = 10"), "");
  EXPECT_EQ(Eval("Quenvarel.V_RGBA_GREY.r"), "10");
  EXPECT_EQ(QuenvarelLua::GetModuleColor("V_RGBA_GREY")->r, 10);
  // The colour lives in the module and not in this Lua state, so the 10 would still be there for
  // later tests. It is put back to the 127 that the table above expects.
  QuenvarelLua::GetModuleColor("V_RGBA_GREY")->r = 127;
  // Handles on the module's colours never own them.
  ASSERT_EQ(Run("for i = 1, 10 do local c = Quenvarel.V_RGBA_BLUE end collectgarbage()"), "");
  // The loop leaves ten handles without a reference for the collector. Had one of them owned the
  // colour, its collection would have destroyed the object that this read needs.
  EXPECT_EQ(Eval("Quenvarel.V_RGBA_BLUE.b"), "255");

  // The flag is a static of the C++ class, so it is set to a known value before the first read and
  // put back to false once the writes are done.
  GameParticle_cl::ms_bPreloadResource = false;
  EXPECT_EQ(Eval("Quenvarel.GameParticle_cl_ms_bPreloadResource"), "false");
  EXPECT_EQ(Run("Quenvarel.GameParticle_cl_ms_bPreloadResource = true"), "");
  EXPECT_EQ(Eval("Quenvarel.GameParticle_cl_ms_bPreloadResource"), "true");
  EXPECT_EQ(Run("Quenvarel.GameParticle_cl_ms_bPreloadResource = 1"),
            "Error in GameParticle_cl::ms_bPreloadResource (arg 1), expected 'bool' got 'number'");
  // The refused write of 1 must leave the earlier true in place. The type is therefore checked
  // before anything is assigned, and a number is not taken for a bool.
  EXPECT_TRUE(GameParticle_cl::ms_bPreloadResource);
  GameParticle_cl::ms_bPreloadResource = false;
  // Scripts may add their own entries.
  Check({{"(function() Quenvarel.MyEntry = 'x' return rawget(Quenvarel, 'MyEntry') end)()", "x"}});
}

TEST_F(QuenvarelModule, FunctionsNameThemselvesInEveryMessage) {
  // The number of arguments is checked before their types: CMover_Cast(1, 2) complains of two
  // arguments, not of a number. A nil passes as a null pointer, which is why PlayAnimation(nil,
  // 'Run', 1) gets past its first argument and reports the third.
  Check({
      {"Quenvarel.CMover_Cast()", "error: Error in CMover_Cast expected 1..1 args, got 0"},
      {"Quenvarel.CMover_Cast(1, 2)", "error: Error in CMover_Cast expected 1..1 args, got 2"},
      {"Quenvarel.CMover_Cast(5)", "error: Error in CMover_Cast (arg 1), expected 'VTypedObject *' got 'number'"},
      {"Quenvarel.CMover_Cast(Quenvarel.hkvVec3())",
       "error: Error in CMover_Cast (arg 1), expected 'VTypedObject *' got 'hkvVec3 *'"},
      {"Quenvarel.CMover_Cast(io.stdout)",
       "error: Error in CMover_Cast (arg 1), expected 'VTypedObject *' got 'userdata (unknown type)'"},
      {"Quenvarel.GetPlugInManager(1)", "error: Error in GetPlugInManager expected 0..0 args, got 1"},
      {"Quenvarel.GetSystemOption(1, 2)", "error: Error in GetSystemOption expected 0..0 args, got 2"},
      {"Quenvarel.CreateGameParticle('x')", "error: Error in CreateGameParticle (arg 1), expected 'int' got 'string'"},
      {"Quenvarel.CreateGameParticle(0/0)", "error: Error in CreateGameParticle (arg 1), expected 'int' got 'number'"},
      {"Quenvarel.PlayAnimation(nil, 'Run', 1)", "error: Error in PlayAnimation (arg 3), expected 'bool' got 'number'"},
      {"Quenvarel.PlayAnimation(nil, {}, true)", "error: Error in PlayAnimation (arg 2), expected 'char const *' got 'table'"},
      {"Quenvarel.PlayAnimation(Quenvarel.VColorRef(), 'Run', true)",
       "error: Error in PlayAnimation (arg 1), expected 'VisBaseEntity_cl *' got 'VColorRef *'"},
      {"Quenvarel.CGameObject_Cast(Quenvarel.GetPlugInManager())",
       "error: Error in CGameObject_Cast (arg 1), expected 'DWORD *|unsigned long *|ULONG *' got 'VQuenvarelSceneManager *'"},
      {"Quenvarel.CGameObject_Cast(nil)", "nil"},
      {"Quenvarel.LogicTimer_Cast(nil)", "nil"},
      {"Quenvarel.VQuenvarelSceneManager_Cast(nil)", "nil"},
      {"swig_type(Quenvarel.GetPlugInManager())", "VQuenvarelSceneManager *"},
      {"swig_type(Quenvarel.GetSystemOption())", "SystemOption *"},
      {"swig_equals(Quenvarel.GetSystemOption(), Quenvarel.GetSystemOption())", "true"},
  });
  // Eval and Run must leave the stack as they found it even when the chunk raised an error.
  // Otherwise the failing calls above would pile up values in the shared state.
  EXPECT_EQ(lua_gettop(L), 0);
}

// The handles given to scripts carry engine types, so `mover` and `plain` are both of type
// VisBaseEntity_cl *. The cast has to look at the real class of the object behind the handle. A
// match gives a handle of the game class on the same object, and a mismatch gives nil and a
// warning.
TEST_F(QuenvarelModule, TestedCastsConvertEngineHandlesOfTheirClassOnly) {
  auto* mover = static_cast<CMover*>(Vision::Game.CreateEntity("CMover", hkvVec3(1, 2, 3)));
  auto* particle = static_cast<GameParticle_cl*>(Vision::Game.CreateEntity("GameParticleEffect_cl", hkvVec3()));
  auto* gate = static_cast<VGateEntity_cl*>(Vision::Game.CreateEntity("VGateEntity_cl", hkvVec3()));
  VisBaseEntity_cl* plain = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  VisBaseEntity_cl* actor = Vision::Game.CreateEntity("VCinematicActor_cl", hkvVec3(4, 5, 6));
  ASSERT_TRUE(mover && particle && gate && plain && actor);
  // The component needs an owner, and `mover` serves as one. That lets the same two objects test
  // the refusals across kinds further down, a component cast given an entity and casts to other
  // component classes.
  auto destruction = AttachNew<VDestructionComponent>(mover);
  ASSERT_TRUE(destruction);
  Global("mover", mover);
  Global("particle", particle);
  Global("gate", gate);
  Global("plain", plain);
  Global("actor", actor);
  Global("destruction", destruction);
  Check({
      // the engine pushes its most derived engine class
      {"swig_type(mover)", "VisBaseEntity_cl *"},
      {"swig_type(destruction)", "IVObjectComponent *"},
      {"swig_type(Quenvarel.CMover_Cast(mover))", "CMover *"},
      {"swig_equals(Quenvarel.CMover_Cast(mover), mover)", "true"},
      {"swig_type(Quenvarel.GameParticle_cl_Cast(particle))", "GameParticle_cl *"},
      {"swig_type(Quenvarel.VGateEntity_cl_Cast(gate))", "VGateEntity_cl *"},
      {"swig_type(Quenvarel.VCinematicActor_cl_Cast(actor))", "VCinematicActor_cl *"},
      {"swig_equals(Quenvarel.VCinematicActor_cl_Cast(actor), actor)", "true"},
      {"Quenvarel.VCinematicActor_cl_Cast(actor):GetPosition().y", "5"},
      {"swig_type(Quenvarel.VDestructionComponent_Cast(destruction))", "VDestructionComponent *"},
      // a cast handle takes the engine's methods
      {"Quenvarel.CMover_Cast(mover):GetPosition().z", "3"},
      {"Quenvarel.CMover_Cast(mover) == mover", "true"},
      // a CMover handle converts back to every engine base
      {"swig_type(Quenvarel.CMover_Cast(Quenvarel.CMover_Cast(mover)))", "CMover *"},
      {"Quenvarel.CMover_Cast(Quenvarel.CMover_Cast(mover)):GetKey()", ""},
  });
  // A cast that succeeds writes nothing to the log, so any warning here comes from a row above
  // that was refused.
  EXPECT_TRUE(Warnings().empty());
  // The rows cover an object of a sibling class, a plain base entity, an entity given to a
  // component cast, a component of another class, and nil. Here nil counts as a failed cast and is
  // warned about like the others.
  struct Refused {
    const char* expr;
    const char* className;
  } refused[] = {{"Quenvarel.CMover_Cast(particle)", "CMover"},
                 {"Quenvarel.CMover_Cast(nil)", "CMover"},
                 {"Quenvarel.CMover_Cast(plain)", "CMover"},
                 {"Quenvarel.GameParticle_cl_Cast(mover)", "GameParticle_cl"},
                 {"Quenvarel.VGateEntity_cl_Cast(plain)", "VGateEntity_cl"},
                 {"Quenvarel.VCinematicActor_cl_Cast(gate)", "VCinematicActor_cl"},
                 {"Quenvarel.VCinematicActor_cl_Cast(nil)", "VCinematicActor_cl"},
                 {"Quenvarel.GameParticle_cl_Cast(actor)", "GameParticle_cl"},
                 {"Quenvarel.VDestructionComponent_Cast(mover)", "VDestructionComponent"},
                 {"Quenvarel.VChangeMaterialController_Cast(destruction)", "VChangeMaterialController"},
                 {"Quenvarel.VDirectingOfEntityComponent_Cast(destruction)", "VDirectingOfEntityComponent"},
                 {"Quenvarel.VDirectingOfPrefabComponent_Cast(destruction)", "VDirectingOfPrefabComponent"},
                 {"Quenvarel.SystemOption_Cast(plain)", "SystemOption"},
                 {"Quenvarel.SystemOption_Cast(nil)", "SystemOption"}};
  for (const Refused& r : refused) {
    // Records are cleared for each row so that exactly one warning can be expected from it. For
    // CMover_Cast(plain) that is "[Lua] Cannot cast to CMover!".
    Vision::Error.ClearRecords();
    EXPECT_EQ(Eval(r.expr), "nil") << r.expr;
    ASSERT_EQ(Warnings().size(), 1u) << r.expr;
    EXPECT_EQ(Warnings()[0], std::string("[Lua] Cannot cast to ") + r.className + "!") << r.expr;
  }
  // The options object casts to itself only.
  Vision::Error.ClearRecords();
  EXPECT_EQ(Eval("swig_type(Quenvarel.SystemOption_Cast(Quenvarel.GetSystemOption()))"), "SystemOption *");
  EXPECT_TRUE(Warnings().empty());
}

// CMover has several base classes, and a base part may start at another address than the whole
// object. ConvertPtr therefore has to adjust the pointer for the type asked for. Handing out the
// stored address unchanged would make C++ code read the wrong part of the object.
TEST_F(QuenvarelModule, HandlesConvertToTheBasePartTheyAreWantedAs) {
  auto* mover = static_cast<CMover*>(Vision::Game.CreateEntity("CMover", hkvVec3()));
  Global("mover", mover);
  ASSERT_EQ(Run("m = Quenvarel.CMover_Cast(mover)"), "");
  lua_getglobal(L, "m");
  void* p = nullptr;
  ASSERT_EQ(VLua::ConvertPtr(L, -1, &p, QuenvarelLua::Types[QuenvarelLua::T_CGameObject]), 0);
  // The result is a void pointer, so nothing corrects it after the conversion. static_cast gives
  // the address the compiler works out for the base, and ConvertPtr must arrive at the same one.
  EXPECT_EQ(p, static_cast<CGameObject*>(mover));
  // Makes sure the check above means something. If the CGameObject part lay at the start of the
  // object, that check would pass even without any adjustment.
  EXPECT_NE(p, static_cast<void*>(mover));
  ASSERT_EQ(VLua::ConvertPtr(L, -1, &p, QuenvarelLua::Types[QuenvarelLua::T_VisObjectKey_cl]), 0);
  EXPECT_EQ(p, static_cast<VisObjectKey_cl*>(mover));
  ASSERT_EQ(VLua::ConvertPtr(L, -1, &p, QuenvarelLua::Types[QuenvarelLua::T_VTypedObject]), 0);
  EXPECT_EQ(p, static_cast<VTypedObject*>(mover));
  // A handle of an unrelated class does not convert.
  EXPECT_EQ(VLua::ConvertPtr(L, -1, &p, QuenvarelLua::Types[QuenvarelLua::T_GameParticle_cl]), -1);
  lua_pop(L, 1);
  // The engine's key methods reach the key part of a character.
  ASSERT_EQ(Run("m:SetKey('Hero')"), "");
  EXPECT_STREQ(mover->GetObjectKey(), "Hero");
}

// The number is cut to a 32-bit integer before the kind is chosen. 2.9 becomes 2 and gives a mesh
// particle, and 2^40 + 1 keeps only its low 32 bits, which are 1, and gives an effect particle.
// Kinds 0, 4 and -1 match nothing and give nil without an error.
TEST_F(QuenvarelModule, CreateGameParticleByKind) {
  struct {
    const char* arg;
    const char* className;
  } cases[] = {{"1", "GameParticleEffect_cl"}, {"2", "GameParticleMesh_cl"}, {"3", "GameParticlePrefab_cl"},
               {"2.9", "GameParticleMesh_cl"}, {"0", nullptr},           {"4", nullptr},
               {"-1", nullptr}, {"2^40 + 1", "GameParticleEffect_cl"}};
  for (const auto& c : cases) {
    // The entity count shows what the return value cannot: an unknown kind must not leave an
    // entity behind, and a known kind must add exactly one.
    const size_t before = Vision::Game.GetEntities().size();
    ASSERT_EQ(Run(std::string("p = Quenvarel.CreateGameParticle(") + c.arg + ")"), "") << c.arg;
    lua_getglobal(L, "p");
    if (!c.className) {
      EXPECT_TRUE(lua_isnil(L, -1)) << c.arg;
      EXPECT_EQ(Vision::Game.GetEntities().size(), before) << c.arg;
    } else {
      void* p = nullptr;
      ASSERT_EQ(VLua::ConvertPtr(L, -1, &p, QuenvarelLua::Types[QuenvarelLua::T_GameParticle_cl]), 0) << c.arg;
      auto* particle = static_cast<GameParticle_cl*>(p);
      ASSERT_NE(particle, nullptr) << c.arg;
      // The three kinds share the handle type GameParticle_cl, so only the runtime type of the
      // object tells which class was really created.
      EXPECT_STREQ(particle->GetTypeId()->GetName(), c.className) << c.arg;
      EXPECT_EQ(particle->GetPosition(), hkvVec3(0, 0, 0));
      EXPECT_EQ(Vision::Game.GetEntities().size(), before + 1) << c.arg;
      EXPECT_EQ(Eval("swig_type(p)"), "GameParticle_cl *");
    }
    lua_pop(L, 1);
  }
  EXPECT_TRUE(Warnings().empty());
}

// CreateScriptProxy lets the registered handlers supply the Lua value for an object and returns
// whether one did. When none does, the engine pushes its own handle and the result is false, as in
// the last row. Either way exactly one value is left on the stack.
TEST_F(QuenvarelModule, ScriptProxiesTakeTheirGameClassInOrder) {
  struct {
    const char* create;  // entity class, or component class on an entity
    bool component;
    const char* type;    // swig_type of the proxy
    bool processed;
  } cases[] = {
      {"VCinematicActor_cl", false, "VCinematicActor_cl *", true},
      {"GameParticleEffect_cl", false, "GameParticle_cl *", true},
      {"GameParticleMesh_cl", false, "GameParticle_cl *", true},
      {"CMover", false, "CMover *", true},
      {"VGateEntity_cl", false, "VGateEntity_cl *", true},
      {"VDestructionComponent", true, "VDestructionComponent *", true},
      {"VChangeMaterialController", true, "VChangeMaterialController *", true},
      {"VDirectingOfEntityComponent", true, "VDirectingOfEntityComponent *", true},
      {"VDirectingOfPrefabComponent", true, "VDirectingOfPrefabComponent *", true},
      // outside the classes: the engine's own handle, nothing called
      {"VisBaseEntity_cl", false, "VisBaseEntity_cl *", false},
  };
  for (const auto& c : cases) {
    VTypedObject* object = nullptr;
    if (c.component) {
      VisBaseEntity_cl* owner = Vision::Game.CreateEntity("CMover", hkvVec3());
      // Held until its owner has it (a host's exception as it joins takes it along).
      const IVObjectComponentPtr component = static_cast<IVObjectComponent*>(VType::CreateObjectByName(c.create));
      ASSERT_NE(component, nullptr) << c.create;
      owner->AddComponent(component);
      // The raw pointer stays valid after the smart pointer goes out of scope at the end of this
      // block, because the owner holds the component by then.
      object = component.GetPtr();
    } else {
      object = Vision::Game.CreateEntity(c.create, hkvVec3());
    }
    ASSERT_NE(object, nullptr) << c.create;
    // Starts from an empty stack, so a height of 1 after the call proves that one proxy was pushed
    // and nothing else was left behind.
    lua_settop(L, 0);
    EXPECT_EQ(scripts.CreateScriptProxy(object), c.processed) << c.create;
    ASSERT_EQ(lua_gettop(L), 1) << c.create;
    lua_setglobal(L, "proxy");
    EXPECT_EQ(Eval("swig_type(proxy)"), c.type) << c.create;
  }
  EXPECT_TRUE(Warnings().empty());

  // A proxy that another handler has already supplied is left alone.
  struct First : IVisCallbackHandler_cl {
    void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
      auto* p = static_cast<VScriptCreateStackProxyObject*>(d);
      lua_pushstring(p->m_pLuaState, "first");
      p->m_bProcessed = true;
    }
  } first;
  // The manager is taken out and registered again after `first`, which puts `first` ahead of it.
  // The manager then finds the proxy marked as processed and must push nothing, so the string
  // stays the single value on the stack.
  IVScriptManager::OnScriptProxyCreation.DeregisterCallback(&QuenvarelScriptManager::GlobalManager());
  IVScriptManager::OnScriptProxyCreation.RegisterCallback(&first);
  IVScriptManager::OnScriptProxyCreation.RegisterCallback(&QuenvarelScriptManager::GlobalManager());
  lua_settop(L, 0);
  EXPECT_TRUE(scripts.CreateScriptProxy(Vision::Game.CreateEntity("CMover", hkvVec3())));
  ASSERT_EQ(lua_gettop(L), 1);
  EXPECT_STREQ(lua_tostring(L, -1), "first");
  // `first` is a local object, so it has to leave the callback's list before the test ends. The
  // list would otherwise keep a pointer to a destroyed handler.
  IVScriptManager::OnScriptProxyCreation.DeregisterCallback(&first);
  lua_settop(L, 0);

  // A cast a script wrote into the module table is not the one proxies are made with: the
  // module's own cast makes the proxy, on top of what lay on the stack.
  ASSERT_EQ(Run("saved = Quenvarel.CMover_Cast Quenvarel.CMover_Cast = function(o) return nil end"), "");
  // A value already on the stack moves the proxy to index 2. A handler that counted from the
  // bottom of the stack, or cleared it, would disturb this string.
  lua_pushstring(L, "below");
  EXPECT_TRUE(scripts.CreateScriptProxy(Vision::Game.CreateEntity("CMover", hkvVec3())));
  ASSERT_EQ(lua_gettop(L), 2);
  EXPECT_STREQ(lua_tostring(L, 1), "below");
  lua_setglobal(L, "proxy");
  lua_settop(L, 0);
  EXPECT_EQ(Eval("swig_type(proxy)"), "CMover *");
  ASSERT_EQ(Run("Quenvarel.CMover_Cast = saved"), "");
}

// Passes foreign userdata, a thread, numbers outside the integer range and missing arguments to
// the module, and calls metamethods directly with things that are not handles. An error message is
// an acceptable outcome, so the results of the chunks are not looked at.
TEST_F(QuenvarelModule, HostileValuesNeverCrash) {
  auto* mover = static_cast<CMover*>(Vision::Game.CreateEntity("CMover", hkvVec3()));
  Global("mover", mover);
  const char* chunks[] = {
      "Quenvarel.CMover_Cast(io.stdout)",
      "Quenvarel.CMover_Cast(coroutine.create(print))",
      "Quenvarel.PlayAnimation(io.stdout, 'x', true)",
      "Quenvarel.CreateGameParticle(1e308)",
      "Quenvarel.CreateGameParticle(-1e308)",
      "Quenvarel.CreateGameParticle(1/0)",
      "local m = Quenvarel.CMover_Cast(mover) m.GetPosition(nil)",
      "local m = Quenvarel.CMover_Cast(mover) m.GetPosition(io.stdout)",
      "local m = Quenvarel.CMover_Cast(mover) m.SetPosition(m, 0/0, 1e308, -1e308)",
      "local m = Quenvarel.CMover_Cast(mover) m[io.stdout] = 1 return m[io.stdout]",
      "local m = Quenvarel.CMover_Cast(mover) m[{}] = 1 m[true] = 2 m[1.5] = 3",
      "getmetatable(Quenvarel.CMover_Cast(mover)).__index(io.stdout, 'x')",
      "getmetatable(Quenvarel.CMover_Cast(mover)).__newindex(io.stdout, 'x', 1)",
      "getmetatable(Quenvarel.CMover_Cast(mover)).__gc(io.stdout)",
      "getmetatable(Quenvarel.CMover_Cast(mover)).__gc(5)",
      "getmetatable(Quenvarel.CMover_Cast(mover)).__tostring(io.stdout)",
      "swig_type()",
      "swig_equals()",
      "Quenvarel.V_RGBA_RED.r = 1e308",
      "tostring(Quenvarel.CMover_Cast(mover) .. string.rep('x', 100000))",
  };
  for (const char* chunk : chunks) Run(chunk);
  // One chunk wrote 1e308 into the red channel. The value does not fit, the channel ends up as 0,
  // and the other three channels keep their values. The next line restores the 255, since the
  // colour outlives this state.
  EXPECT_EQ(Eval("tostring(Quenvarel.V_RGBA_RED)"), "VColorRef: [0,0,0,255]");
  QuenvarelLua::GetModuleColor("V_RGBA_RED")->r = 255;
  EXPECT_EQ(lua_gettop(L), 0);
}

// Triggers the callback directly, with no scene loaded, and reads the offset back from the scene
// manager's single instance. The handler must therefore be registered already and must not depend
// on scene data.
TEST_F(QuenvarelModule, HubMember6SetsTheOffsetBeforeAnyScene) {
  VCameraRightOffsetDataObject_cl data(nullptr, 7.5f);
  QuenvarelCallbacks::Callbacks.OnCameraRightOffset.TriggerCallbacks(&data);
  EXPECT_FLOAT_EQ(VQuenvarelSceneManager::GetInstance()->GetCameraRightOffset(), 7.5f);
}

// Opening the module adds entries to records that the engine's module owns, and those entries
// point at the module's own types. They have to go before the module does, or the engine would
// follow pointers into an unloaded library. The test takes the module out, searches for leftovers
// and opens it again.
TEST_F(QuenvarelModule, AModuleThatLeavesTakesItsCastsOutOfTheSharedRecords) {
  auto* mover = static_cast<CMover*>(Vision::Game.CreateEntity("CMover", hkvVec3()));
  Global("mover", mover);
  ASSERT_EQ(Run("m = Quenvarel.CMover_Cast(mover)"), "");
  // The list of a type names the source types that can be converted to it. For VTypedObject it
  // must contain CMover while the module is open, which is what lets a CMover handle pass as a
  // VTypedObject.
  auto namesSource = [](const VLuaType* t, const VLuaType* source) {
    for (const VLuaCast* c = t->m_pCasts; c; c = c->m_pNext)
      if (c->m_pSource == source) return true;
    return false;
  };
  VLuaType* engineTyped = VLuaVision::Types[VLuaVision::T_VTypedObject];
  VLuaType* mine = QuenvarelLua::Types[QuenvarelLua::T_CMover];
  ASSERT_TRUE(namesSource(engineTyped, mine));
  // What the library's unload does: the shared records forget the module.
  scripts.DeInitScripting();
  // Comes after the script manager has shut down its state, so no script can still ask for a
  // conversion while the entries are being unlinked.
  VLua::ForgetModule(QuenvarelLua::GetModule());
  EXPECT_FALSE(namesSource(engineTyped, mine));
  // With this module gone the engine's module points at itself again, a ring of one.
  EXPECT_EQ(VLuaVision::GetModule()->m_pNext, VLuaVision::GetModule());
  // The cleared flag is what makes a later opening resolve the types again instead of relying on
  // links that have just been removed.
  EXPECT_FALSE(QuenvarelLua::GetModule()->m_bResolved);
  // Goes through the whole cast list of each engine type, not just VTypedObject, and compares the
  // sources with the records the module started out with.
  for (int i = 0; i < VLuaVision::TYPE_COUNT; ++i)
    for (const VLuaCast* c = VLuaVision::Types[i]->m_pCasts; c; c = c->m_pNext)
      for (int k = 0; k < QuenvarelLua::TYPE_COUNT; ++k)
        EXPECT_NE(c->m_pSource, QuenvarelLua::GetModule()->m_ppTypeInitial[k]) << VLuaVision::Types[i]->m_szCodedName;
  // Opened again (as a reloaded library would be), it joins and resolves anew.
  ASSERT_TRUE(scripts.InitScripting());
  // The old master state is gone, so L has to be fetched again, and the global `mover` must be set
  // once more. The entity itself belongs to the engine and has survived the restart.
  L = scripts.GetMasterState();
  Global("mover", mover);
  EXPECT_EQ(Eval("swig_type(Quenvarel.CMover_Cast(mover))"), "CMover *");
  // Reads the type from the table again instead of using `mine`, since the second opening has
  // resolved the table anew.
  EXPECT_TRUE(namesSource(engineTyped, QuenvarelLua::Types[QuenvarelLua::T_CMover]));
}
