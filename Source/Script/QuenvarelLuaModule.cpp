// The functions, variables and constants of the module "Quenvarel", and its opening.
#include "Script/QuenvarelLuaModule.h"

#include "Base/VLibraryStatic.h"

#include <cstring>

#include "Characters/CMover.h"
#include "Components/ChangeMaterial/VChangeMaterialController.h"
#include "Components/Destruction/VDestructionComponent.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponent.h"
#include "Components/DirectingOfPrefab/VDirectingOfPrefabComponent.h"
#include "CutScene/Clips/VCinematicActor_cl.h"
#include "Effects/GameParticle_cl.h"
#include "Effects/StartEntityAnimation.h"
#include "EventObjects/VGateEntity_cl.h"
#include "Plugin/LogicTimer.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Vision.h"

using namespace QuenvarelLua;

namespace {
// The same text as in Script/QuenvarelLuaBind.h. C++ accepts a repeated macro definition only if
// both are identical, so a change to one has to be made in the other for files that see both. It
// yields the address of the slot and not its content, so the slot is read when the address is
// used.
#define QT(name) (&QuenvarelLua::Types[QuenvarelLua::T_##name])

// The tested casts: the object when it is of the class, else the warning and nil.
int TestedCast(lua_State* L, VTypedObject* o, const VType* type, const char* className, Type_e result,
               void* (*fromTyped)(VTypedObject*)) {
  // The type test comes first because fromTyped is an unchecked static_cast. The conversion still
  // matters after the test: the pointer travels on as void*, so it must already be the address of
  // the target class, which can differ from that of the VTypedObject part. Objects of derived
  // classes pass the test as well. A null object fails it and takes the path with the warning.
  if (o && o->IsOfType(type)) return VLua::PushObject(L, fromTyped(o), Types[result]);
  Vision::Error.Warning("[Lua] Cannot cast to %s!", className);
  // The nil is pushed explicitly so that the cast has exactly one result on this path too,
  // matching the returned 1.
  lua_pushnil(L);
  return 1;
}
// Defines the description C_Cast for one class. The test and the warning are shared in TestedCast,
// and only the static_cast needs the concrete class, so it is supplied as a lambda; having no
// captures, the lambda converts to the plain function pointer expected there. TESTED_CAST(CMover),
// for example, defines CMover_Cast, warns with "CMover" and pushes the object with the type
// T_CMover.
#define TESTED_CAST(C)                                                                                              \
  VLUA_FUNCTION(C##_Cast, #C "_Cast", #C "_Cast", (VLUA_PTR_T("VTypedObject *", QT(VTypedObject))),               \
                return TestedCast(L, VLua::Obj<VTypedObject>(a[0]), C::GetClassTypeId(), #C, T_##C,              \
                                  [](VTypedObject* o) -> void* { return static_cast<C*>(o); });)
// These lines must stand above g_ProxyClasses and g_Functions, which both name the resulting
// descriptions. A further class needs its T_ entry, a line here and a row in each table that
// should offer the cast.
TESTED_CAST(CMover)
TESTED_CAST(GameParticle_cl)
TESTED_CAST(VCinematicActor_cl)
TESTED_CAST(VGateEntity_cl)
TESTED_CAST(VDestructionComponent)
TESTED_CAST(VChangeMaterialController)
TESTED_CAST(VDirectingOfEntityComponent)
TESTED_CAST(VDirectingOfPrefabComponent)

// The classes script proxies are made of, in the order they are tested, with the module's
// own casts.
const ProxyClass g_ProxyClasses[] = {
    {"VCinematicActor_cl", &VCinematicActor_cl::GetClassTypeId, VLua::Call<VCinematicActor_cl_Cast>},
    {"GameParticle_cl", &GameParticle_cl::GetClassTypeId, VLua::Call<GameParticle_cl_Cast>},
    {"CMover", &CMover::GetClassTypeId, VLua::Call<CMover_Cast>},
    {"VGateEntity_cl", &VGateEntity_cl::GetClassTypeId, VLua::Call<VGateEntity_cl_Cast>},
    {"VDestructionComponent", &VDestructionComponent::GetClassTypeId, VLua::Call<VDestructionComponent_Cast>},
    {"VChangeMaterialController", &VChangeMaterialController::GetClassTypeId, VLua::Call<VChangeMaterialController_Cast>},
    {"VDirectingOfEntityComponent", &VDirectingOfEntityComponent::GetClassTypeId, VLua::Call<VDirectingOfEntityComponent_Cast>},
    {"VDirectingOfPrefabComponent", &VDirectingOfPrefabComponent::GetClassTypeId, VLua::Call<VDirectingOfPrefabComponent_Cast>},
};

// The options singleton has no type record of its own: the cast tests the engine
// object class and then that the object is the options object itself.
VLUA_FUNCTION(SystemOption_Cast, "SystemOption_Cast", "SystemOption_Cast", (VLUA_PTR_T("VTypedObject *", QT(VTypedObject))),
              VTypedObject* o = VLua::Obj<VTypedObject>(a[0]);
              SystemOption* options = SystemOption::GetInstance();
              if (o && o->IsOfType(VisTypedEngineObject_cl::GetClassTypeId()) && o == static_cast<VTypedObject*>(options))
                return VLua::PushObject(L, options, Types[T_SystemOption]);
              Vision::Error.Warning("[Lua] Cannot cast to %s!", "SystemOption"); lua_pushnil(L); return 1;)

// The untested casts take the pointer as it is ("unsigned long *" handles come from
// elsewhere); nil stays nil.
VLUA_FUNCTION(CGameObject_Cast, "CGameObject_Cast", "CGameObject_Cast", (VLUA_PTR_T("unsigned long *", QT(unsigned_long))),
              return VLua::PushObject(L, a[0].p, Types[T_CGameObject]);)
VLUA_FUNCTION(LogicTimer_Cast, "LogicTimer_Cast", "LogicTimer_Cast", (VLUA_PTR_T("unsigned long *", QT(unsigned_long))),
              return VLua::PushObject(L, a[0].p, Types[T_LogicTimer]);)
// The scene manager's cast accepts only the scene manager.
VLUA_FUNCTION(VQuenvarelSceneManager_Cast, "VQuenvarelSceneManager_Cast", "VQuenvarelSceneManager_Cast",
              (VLUA_PTR_T("unsigned long *", QT(unsigned_long))),
              if (!a[0].p) { lua_pushnil(L); return 1; }
              VQuenvarelSceneManager* manager = VQuenvarelSceneManager::GetInstance();
              if (a[0].p == static_cast<void*>(manager)) return VLua::PushObject(L, manager, Types[T_VQuenvarelSceneManager]);
              Vision::Error.Warning("[Lua] Cannot cast to %s!", "VQuenvarelSceneManager"); lua_pushnil(L); return 1;)

VLUA_FUNCTION(PlayAnimation, "PlayAnimation", "PlayAnimation",
              (VLUA_PTR_T("VisBaseEntity_cl *", QT(VisBaseEntity_cl)), VLUA_TEXT("char const *"), VLUA_BOOL),
              StartEntityAnimation(VLua::Obj<VisBaseEntity_cl>(a[0]), a[1].s, a[2].b ? 1 : 0); return 0;)

// Kinds 1 to 3: an effect, a mesh or a prefab particle at the origin.
VisBaseEntity_cl* CreateParticleOfKind(int kind) {
  // Indexed by kind - 1, so the order is part of what scripts rely on: kind 1 is
  // GameParticleEffect_cl and kind 3 is GameParticlePrefab_cl.
  static const char* const classes[] = {"GameParticleEffect_cl", "GameParticleMesh_cl", "GameParticlePrefab_cl"};
  // Kinds come straight from scripts, so this test has to precede the array access: 0 would read
  // index -1 and 4 would read index 3, both outside the array.
  if (kind < 1 || kind > 3) return nullptr;
  return Vision::Game.CreateEntity(classes[kind - 1], hkvVec3(0, 0, 0), nullptr, nullptr);
}
// The entity is created by class name and comes back as the general entity type, so its type is
// tested before the static_cast. An unknown kind, a failed creation or an entity of another type
// all end as a null particle pointer.
VLUA_FUNCTION(CreateGameParticle, "CreateGameParticle", "CreateGameParticle", (VLUA_INT("int")),
              VisBaseEntity_cl* e = CreateParticleOfKind((int)a[0].i);
              GameParticle_cl* particle = e && e->IsOfType(GameParticle_cl::GetClassTypeId()) ? static_cast<GameParticle_cl*>(e) : nullptr;
              return VLua::PushObject(L, particle, Types[T_GameParticle_cl]);)
VLUA_FUNCTION(GetPlugInManager, "GetPlugInManager", "GetPlugInManager", (),
              return VLua::PushObject(L, VQuenvarelSceneManager::GetInstance(), Types[T_VQuenvarelSceneManager]);)
VLUA_FUNCTION(GetSystemOption, "GetSystemOption", "GetSystemOption", (),
              return VLua::PushObject(L, SystemOption::GetInstance(), Types[T_SystemOption]);)

const VLuaModuleFunction g_Functions[] = {
    {"CGameObject_Cast", VLua::Call<CGameObject_Cast>},
    {"CMover_Cast", VLua::Call<CMover_Cast>},
    {"GameParticle_cl_Cast", VLua::Call<GameParticle_cl_Cast>},
    {"LogicTimer_Cast", VLua::Call<LogicTimer_Cast>},
    {"VCinematicActor_cl_Cast", VLua::Call<VCinematicActor_cl_Cast>},
    {"VGateEntity_cl_Cast", VLua::Call<VGateEntity_cl_Cast>},
    {"VDestructionComponent_Cast", VLua::Call<VDestructionComponent_Cast>},
    {"VChangeMaterialController_Cast", VLua::Call<VChangeMaterialController_Cast>},
    {"VDirectingOfEntityComponent_Cast", VLua::Call<VDirectingOfEntityComponent_Cast>},
    {"VDirectingOfPrefabComponent_Cast", VLua::Call<VDirectingOfPrefabComponent_Cast>},
    {"VQuenvarelSceneManager_Cast", VLua::Call<VQuenvarelSceneManager_Cast>},
    {"SystemOption_Cast", VLua::Call<SystemOption_Cast>},
    {"PlayAnimation", VLua::Call<PlayAnimation>},
    {"CreateGameParticle", VLua::Call<CreateGameParticle>},
    {"GetPlugInManager", VLua::Call<GetPlugInManager>},
    {"GetSystemOption", VLua::Call<GetSystemOption>},
    {nullptr, nullptr}};

// The colour variables: the module's one copy of each colour, process-wide.
struct ModuleColor {
  // The name GetModuleColor searches for. The getters don't use it, as they go by position, so it
  // has to agree with the variable name that belongs to the same position.
  const char* m_szName;
  // Handed out by address, to Lua through the getters and to C++ through GetModuleColor, so both
  // see the same object.
  VColorRef m_Color;
};
// The position of a row matters: the COLOR_GETTER lines below refer to it by number. Insert a
// colour in the middle and the getters after it return their neighbour's colour, so append new
// rows or renumber the getters. The components are in the order red, green, blue, alpha: yellow is
// 255, 255, 0 with full alpha.
ModuleColor g_Colors[] = {
    {"V_RGBA_WHITE", VColorRef(255, 255, 255, 255)}, {"V_RGBA_GREY", VColorRef(127, 127, 127, 255)},
    {"V_RGBA_BLACK", VColorRef(0, 0, 0, 255)},       {"V_RGBA_RED", VColorRef(255, 0, 0, 255)},
    {"V_RGBA_YELLOW", VColorRef(255, 255, 0, 255)},  {"V_RGBA_GREEN", VColorRef(0, 255, 0, 255)},
    {"V_RGBA_CYAN", VColorRef(0, 255, 255, 255)},    {"V_RGBA_BLUE", VColorRef(0, 0, 255, 255)},
    {"V_RGBA_PURPLE", VColorRef(255, 0, 255, 255)},
};
// Pushes the address of the table's colour and makes no copy, so a change made through that object
// shows in every later read of the variable. Assigning to the variable itself is another matter
// and goes to the ImmutableSetter in g_Variables.
#define COLOR_GETTER(name, i) \
  VLUA_FUNCTION(name##_get, #name, #name, (), return VLua::PushObject(L, &g_Colors[i].m_Color, Types[T_VColorRef]);)
// The numbers are row positions in g_Colors, counted from 0: V_RGBA_YELLOW is the fifth row and
// therefore 4. The compiler can't notice a mismatch between name and number.
COLOR_GETTER(V_RGBA_WHITE, 0)
COLOR_GETTER(V_RGBA_GREY, 1)
COLOR_GETTER(V_RGBA_BLACK, 2)
COLOR_GETTER(V_RGBA_RED, 3)
COLOR_GETTER(V_RGBA_YELLOW, 4)
COLOR_GETTER(V_RGBA_GREEN, 5)
COLOR_GETTER(V_RGBA_CYAN, 6)
COLOR_GETTER(V_RGBA_BLUE, 7)
COLOR_GETTER(V_RGBA_PURPLE, 8)

VLUA_FUNCTION(PreloadResource_get, "GameParticle_cl::ms_bPreloadResource", "GameParticle_cl::ms_bPreloadResource", (),
              return VLua::PushBool(L, GameParticle_cl::ms_bPreloadResource);)
VLUA_FUNCTION(PreloadResource_set, "GameParticle_cl::ms_bPreloadResource", "GameParticle_cl::ms_bPreloadResource", (VLUA_BOOL),
              GameParticle_cl::ms_bPreloadResource = a[0].b; return 0;)

const VLuaModuleVariable g_Variables[] = {
    {"V_RGBA_WHITE", VLua::Call<V_RGBA_WHITE_get>, VLua::ImmutableSetter},
    {"V_RGBA_GREY", VLua::Call<V_RGBA_GREY_get>, VLua::ImmutableSetter},
    {"V_RGBA_BLACK", VLua::Call<V_RGBA_BLACK_get>, VLua::ImmutableSetter},
    {"V_RGBA_RED", VLua::Call<V_RGBA_RED_get>, VLua::ImmutableSetter},
    {"V_RGBA_YELLOW", VLua::Call<V_RGBA_YELLOW_get>, VLua::ImmutableSetter},
    {"V_RGBA_GREEN", VLua::Call<V_RGBA_GREEN_get>, VLua::ImmutableSetter},
    {"V_RGBA_CYAN", VLua::Call<V_RGBA_CYAN_get>, VLua::ImmutableSetter},
    {"V_RGBA_BLUE", VLua::Call<V_RGBA_BLUE_get>, VLua::ImmutableSetter},
    {"V_RGBA_PURPLE", VLua::Call<V_RGBA_PURPLE_get>, VLua::ImmutableSetter},
    {"GameParticle_cl_ms_bPreloadResource", VLua::Call<PreloadResource_get>, VLua::Call<PreloadResource_set>},
    {nullptr, nullptr, nullptr}};

// The name is used only as text through the # operator, which doesn't expand it first, so a macro
// that happens to be called DISABLE or ENABLE can't alter the name seen by scripts. Nothing ties
// the value to a C++ enum of the same meaning, so the two have to be kept equal by hand.
#define INT_CONST(name, value) {VLUA_CONST_INT, #name, (long)(value), 0.0, nullptr, nullptr}
// Numbers are unique only within a group: TYPE_OBJ_PLAYER, COLLISION_ALLPASS, eFT_HOSTILE and
// COMPLETE are all 1. ENABLE is 0 and DISABLE is -1, and Lua treats both as true, so scripts must
// compare with the names and not test the value alone. The eScreenBlurAnimationType values match
// the enum in VScreenBlur.h, where 1 is SCREENBLUR_ADDBLUR and 3 is SCREENBLUR_LOOP. New rows go
// above the closing row with the null name, which marks the end.
const VLuaConstant g_Constants[] = {
    INT_CONST(TYPE_OBJ_NONE, -1),
    INT_CONST(TYPE_OBJ_PLAYER, 1),
    INT_CONST(TYPE_OBJ_MONSTER, 2),
    INT_CONST(TYPE_OBJ_NPC, 3),
    INT_CONST(TYPE_OBJ_MAPOBJECT, 4),
    INT_CONST(TYPE_OBJ_ITEM, 5),
    INT_CONST(TYPE_OBJ_EFFECT, 6),
    INT_CONST(TYPE_OBJ_SOUND, 7),
    INT_CONST(TYPE_OBJ_ACTION, 8),
    INT_CONST(TYPE_OBJ_LANDITEM, 9),
    INT_CONST(TYPE_OBJ_FIELDMOVE, 10),
    INT_CONST(TYPE_OBJ_MAPTRAP, 11),
    INT_CONST(TYPE_OBJ_INTERACTIVE, 12),
    INT_CONST(COLLISION_ALLPASS, 1),
    INT_CONST(COLLISION_ONLY_MOB_PASS, 2),
    INT_CONST(COLLISION_PC_EVADE_PASS, 3),
    INT_CONST(COLLISION_LAYER_CUSTOM0, 20),
    INT_CONST(COLLISION_LAYER_CUSTOM1, 21),
    INT_CONST(COLLISION_LAYER_CUSTOM2, 22),
    INT_CONST(COLLISION_LAYER_CUSTOM3, 23),
    INT_CONST(COLLISION_LAYER_CUSTOM4, 24),
    INT_CONST(COLLISION_LAYER_CUSTOM5, 25),
    INT_CONST(eFT_NONE, 0),
    INT_CONST(eFT_HOSTILE, 1),
    INT_CONST(eFT_FRIENDLY, 2),
    INT_CONST(DISABLE, -1),
    INT_CONST(ENABLE, 0),
    INT_CONST(COMPLETE, 1),
    INT_CONST(BS_NONE, 0),
    INT_CONST(BS_ELEVATOR_START, 1),
    INT_CONST(BS_ELEVATOR_LOOP, 2),
    INT_CONST(BS_ELEVATOR_END, 3),
    INT_CONST(BS_TRAIN_START, 4),
    INT_CONST(BS_TRAIN_LOOP, 5),
    INT_CONST(BS_TRAIN_END, 6),
    INT_CONST(BS_ELEVATOR_PAUSE, 7),
    INT_CONST(BS_TRAIN_PAUSE, 8),
    INT_CONST(BS_MAX, 9),
    INT_CONST(eScreenBlurAnimationType_Stop, 0),
    INT_CONST(eScreenBlurAnimationType_AniPlus, 1),
    INT_CONST(eScreenBlurAnimationType_AniMinus, 2),
    INT_CONST(eScreenBlurAnimationType_AniLoop, 3),
    INT_CONST(eScreenFocusingState_Stop, 0),
    INT_CONST(eScreenFocusingState_AniPlus, 1),
    INT_CONST(eScreenFocusingState_AniMinus, 2),
    INT_CONST(eScreenFocusingState_AniLoop, 3),
    INT_CONST(eScreenFocusingState_AniFull, 4),
    {0, nullptr, 0, 0.0, nullptr, nullptr}};

// Gathers the tables under the module's name. No lengths are passed along, which is why the
// function, variable and constant tables each end in a row of nulls. It stands last in the
// namespace because it needs all of them declared.
const VLuaModuleDefinition g_Definition = {"Quenvarel", GetModule(), g_Functions, g_Variables, g_Constants};
}  // namespace

namespace QuenvarelLua {
// The definition sits in an unnamed namespace, so this reference is the way for other source files
// to reach it.
const VLuaModuleDefinition& GetDefinition() { return g_Definition; }

// The span takes its length from the array type, so this table needs no closing row, unlike those
// in the definition. The array is static, so the span stays valid after the call.
std::span<const ProxyClass> GetProxyClasses() { return g_ProxyClasses; }

// Compares whole names with case, so "v_rgba_red" finds nothing. The result points at the module's
// own colour and not at a copy: writing through it changes what scripts read, and the caller must
// not free it.
VColorRef* GetModuleColor(const char* szVariableName) {
  for (ModuleColor& c : g_Colors)
    if (szVariableName && strcmp(c.m_szName, szVariableName) == 0) return &c.m_Color;
  // Reached for an unknown name and also for a null one, which the loop never hands to strcmp.
  return nullptr;
}
}  // namespace QuenvarelLua

// Opens the module without the thread check, the step that keeps the library loaded or the hook on
// the state's end; those belong to luaopen_Quenvarel, so a direct caller has to see to them
// itself.
int QuenvarelLua::OpenModule(lua_State* L) {
  // The module's objects may be handed over and wait for the library's end: how it ends is told
  // by a witness of the run (Base/VLibraryStatic.h).
  VLibraryEnd::Witness();
  VLua::OpenModule(L, g_Definition);
  // By Lua's convention this is the number of results on the stack: the one value left by opening
  // the module.
  return 1;
}

// Lua's require finds this function by its name, "luaopen_" followed by the module name, so it has
// to change together with the name in g_Definition. The thread check comes before everything else,
// so a call it refuses has not yet touched the module or the process.
int luaopen_Quenvarel(lua_State* L) {
  // Nothing changes on another thread than the engine's (the library is not even kept loaded).
  VLua::RequireEngineThread(L, g_Definition.m_szName);
  // Once per process; the engine's library, which this one needs, stays with it.
  static const bool s_bStaysLoaded = VLua::StayLoaded(&g_Definition);
  (void)s_bStaysLoaded;
  // The count is kept because the hook is set between opening the module and returning. Lua takes
  // the topmost n values as results, so whatever runs in between must leave the module's value on
  // top of the stack.
  const int n = QuenvarelLua::OpenModule(L);
  // A Lua of its own: the state's end gives back what Lua's skipping the closer would leave.
  VLua::HookStateEnd(L);
  return n;
}
