// The Lua module "Quenvarel": the game's classes, functions, variables and
// constants for the engine's scripts, on the engine's binding run-time
// (Vision/Scripting/VLuaRuntime.h). luaopen_Quenvarel builds it into a Lua state;
// the script manager does the same (QuenvarelLua::OpenModule) at every registration pass
// of the engine's scripts.
#pragma once

#include <span>

#include "Base/hkvMath.h"
#include "Vision/Scripting/VLuaWrap.h"

class VType;

namespace QuenvarelLua {
// The module's 50 types, sorted by coded name.
enum Type_e {
  T_CGameObject,
  T_CMover,
  T_GameParticle_cl,
  T_IVObjectComponent,
  T_LogicTimer,
  T_ParticleHandle,
  T_ParticleObjectType_e,
  T_SystemOption,
  T_VBitmask,
  T_VChangeMaterialController,
  T_VCinematicActor_cl,
  T_VColorRef,
  T_VDestructionComponent,
  T_VDirectingOfEntityComponent,
  T_VDirectingOfPrefabComponent,
  T_VDynamicMesh,
  T_VGateEntity_cl,
  T_VQuenvarelSceneManager,
  T_VTextureObject,
  T_VTypedObject,
  T_VVIDEO_Multisample,
  T_VisBaseEntity_cl,
  T_VisObject3D_cl,
  T_VisObjectKey_cl,
  T_VisParticleEffect_cl,
  T_VisSurface_cl,
  T_VisTypedEngineObject_cl,
  T___int64,
  T_bool,
  T_char,
  T_double,
  T_float,
  T_graphicsScreenmode,
  T_graphicsShadowExpression,
  T_graphicsShadowQuality,
  T_hkvAlignedBBox,
  T_hkvMat3,
  T_hkvQuat,
  T_hkvVec3,
  T_int,
  T_long,
  T_p_char,
  T_short,
  T_signed_char,
  T_unsigned___int64,
  T_unsigned_char,
  T_unsigned_int,
  T_unsigned_long,
  T_unsigned_short,
  T_void,
  TYPE_COUNT
};

// The resolved type slots (the wrappers' wanted types) and the module's record.
extern V_EXPORT VLuaType* Types[TYPE_COUNT + 1];
V_EXPORT VLuaModule* GetModule();
V_EXPORT const VLuaModuleDefinition& GetDefinition();

// The game's class records (their methods are added with the class bindings).
extern V_EXPORT VLuaClass Class_CGameObject;
extern V_EXPORT VLuaClass Class_CMover;
extern V_EXPORT VLuaClass Class_GameParticle_cl;
extern V_EXPORT VLuaClass Class_LogicTimer;
extern V_EXPORT VLuaClass Class_VCinematicActor_cl;
extern V_EXPORT VLuaClass Class_VGateEntity_cl;
extern V_EXPORT VLuaClass Class_VDestructionComponent;
extern V_EXPORT VLuaClass Class_VChangeMaterialController;
extern V_EXPORT VLuaClass Class_VDirectingOfEntityComponent;
extern V_EXPORT VLuaClass Class_VDirectingOfPrefabComponent;
extern V_EXPORT VLuaClass Class_VQuenvarelSceneManager;
extern V_EXPORT VLuaClass Class_SystemOption;

// A game class that script proxies are made of: its name, its type, and the module's own
// cast of an engine handle to the class (the C function the module table's "<name>_Cast"
// entry holds when the module opens).
struct ProxyClass {
  const char* m_szName;
  VType* (*m_pfnType)();
  lua_CFunction m_pfnCast;
};
// The classes a new script proxy is converted to, in the order they are tested: the first
// the object is of answers. The library calls these casts directly. The module table is
// the scripts' to write (a script may replace or remove its entries), and what a script
// wrote there is never called when the engine makes a proxy.
V_EXPORT std::span<const ProxyClass> GetProxyClasses();

// The module's one copy of each colour variable (V_RGBA_WHITE ...): handles read
// from the module point at these, so changing a channel changes later reads.
V_EXPORT VColorRef* GetModuleColor(const char* szVariableName);

// Builds the module into the state, as luaopen_Quenvarel does, and leaves the library free
// to be unloaded: the plug-in's own opening (the script manager's), which the engine's
// unload of the plug-in follows.
V_EXPORT int OpenModule(lua_State* L);
}  // namespace QuenvarelLua

// Builds the module into the state. Its one result is whatever lies on top of the
// stack (the module table is left only in the global "Quenvarel"). This is the entry
// of any Lua that loads the library as a C module (package.loadlib, require): the
// library then stays loaded until the process ends, since the Lua unloads it when it
// closes its state while finalizers of the state may still call the module.
extern "C" V_EXPORT int luaopen_Quenvarel(lua_State* L);
