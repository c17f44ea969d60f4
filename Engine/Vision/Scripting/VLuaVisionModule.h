// The engine's own Lua module "Vision": the type and class records of the engine's
// value classes (hkvVec3, hkvMat3, hkvAlignedBBox, VColorRef, VBitmask) and object
// classes (VTypedObject, VisTypedEngineObject_cl, VisObjectKey_cl, VisObject3D_cl,
// VisBaseEntity_cl), their methods, and the typed handles of engine objects.
// The script manager opens it in its main state before modules register theirs;
// plug-in modules name the same types and share these records.
#pragma once

#include "Vision/Scripting/VLuaWrap.h"

class VTypedObject;

namespace VLuaVision {
// The module's types, sorted by coded name.
enum Type_e {
  T_IVObjectComponent,
  T_VBitmask,
  T_VColorRef,
  T_VDynamicMesh,
  T_VTextureObject,
  T_VTypedObject,
  T_VisBaseEntity_cl,
  T_VisObject3D_cl,
  T_VisObjectKey_cl,
  T_VisSurface_cl,
  T_VisTypedEngineObject_cl,
  T_hkvAlignedBBox,
  T_hkvMat3,
  T_hkvQuat,
  T_hkvVec3,
  T_void,
  TYPE_COUNT
};

// The resolved type slots (the wrappers' wanted types).
VISION_APIFUNC extern VLuaType* Types[TYPE_COUNT + 1];
VISION_APIFUNC VLuaModule* GetModule();

// The class records, which plug-in modules list for the same types.
VISION_APIFUNC extern VLuaClass Class_hkvVec3;
VISION_APIFUNC extern VLuaClass Class_hkvMat3;
VISION_APIFUNC extern VLuaClass Class_hkvAlignedBBox;
VISION_APIFUNC extern VLuaClass Class_VColorRef;
VISION_APIFUNC extern VLuaClass Class_VBitmask;
VISION_APIFUNC extern VLuaClass Class_VTypedObject;
VISION_APIFUNC extern VLuaClass Class_VisTypedEngineObject_cl;
VISION_APIFUNC extern VLuaClass Class_VisObjectKey_cl;
VISION_APIFUNC extern VLuaClass Class_VisObject3D_cl;
VISION_APIFUNC extern VLuaClass Class_VisBaseEntity_cl;

// Pushes a handle on an engine object typed as the most derived engine class that
// has a type record here (VisBaseEntity_cl for every entity, IVObjectComponent for
// components, ...), not owned; null pushes nil. A plug-in's module converts it to
// its own classes through the shared type records.
VISION_APIFUNC void PushEngineObject(lua_State* L, VTypedObject* pObject);
// The object of a handle that converts to VTypedObject, else null (nil, foreign values).
VISION_APIFUNC VTypedObject* ToEngineObject(lua_State* L, int iIndex);

// Natives: the object of `self` for a class, or a Lua error with the script position:
// "Expected %s* as parameter %d" (not a userdata), "Unable to convert self to %s*".
VISION_APIFUNC void* CheckNativeSelf(lua_State* L, int iIndex, VLuaType* pType, const char* szClassName);
// snprintf in the C locale, whatever the process locale ('.' the decimal mark).
VISION_APIFUNC int FormatC(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The natives read their object only before their first Lua allocation (any allocation
// may run a script's finalizer, which may collect the object's handle or change the
// object): an object's text is written into a buffer first, then pushed.
//
// The buffer of a native's text, and a writer of an object's text into it (cut to fit).
constexpr size_t NATIVE_TEXT_SIZE = 1024;
typedef void (*VLuaObjectText)(char* szBuffer, size_t iSize, void* pObject);
// "[x,y,z]" with two decimals.
VISION_APIFUNC void FormatPosition(char* szBuffer, size_t iSize, const float* pPosition);
// Pushes the prefix followed by the object's text.
VISION_APIFUNC void PushNativeText(lua_State* L, const char* szPrefix, VLuaObjectText pfnText, void* pObject);
// Pushes "<prefix>'<key>' [x,y,z]" (bWithKey; the whole key, however long) or "[x,y,z]"
// texts of an object in the world.
VISION_APIFUNC void PushPositionText(lua_State* L, const char* szPrefix, const char* szKey, const float* pPosition, bool bWithKey);
// The __concat of a class whose object text pfnText writes.
VISION_APIFUNC int ConcatNative(lua_State* L, VLuaType* pType, const char* szClassName, VLuaObjectText pfnText);
// Opens the module "Vision" in the state, as luaopen_Vision does, and leaves the library
// free to be unloaded: the engine's own opening (the script manager's).
VISION_APIFUNC int OpenModule(lua_State* L);
}  // namespace VLuaVision

// Opens the module "Vision" in the state: the entry of any Lua that loads the library as a
// C module (package.loadlib, require). The library then stays loaded until the process
// ends, since the Lua unloads it when it closes its state while finalizers of the state may
// still call the module.
extern "C" VISION_APIFUNC int luaopen_Vision(lua_State* L);
