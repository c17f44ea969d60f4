/*
 * Defines the type records behind the Lua module "Vision" and the helpers its native functions
 * share. Records, cast lists and slots sit in tables indexed by Type_e, which reach VLua through
 * g_Module when the module is opened. Engine objects go out to Lua through PushEngineObject and
 * come back through ToEngineObject, both by way of the slots in Types. The text helpers check
 * self, write the object's text into a local buffer and only then push it. luaopen_Vision puts a
 * thread check, a hold on the library and an end-of-state hook around OpenModule, which the engine
 * calls without them.
 */
#include "Vision/Scripting/VLuaVisionModule.h"

#include "Vision/Scripting/VLuaCallHolds.h"

#include <locale.h>

#include <cstdarg>
#include <cstdio>

#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/Renderer/VTextureObject.h"
#include "Vision/Renderer/VisSurface_cl.h"
#include "Vision/VisBaseEntity_cl.h"

using namespace VLuaVision;

namespace {
// A key is part of an engine object (an object in the world) or of no engine object at all.
bool KeyLink(void* p, VWeakRefLink** ppLink, VRefCounter** ppCounter) {
  *ppLink = nullptr;
  *ppCounter = nullptr;
  // The pointer arrives as a plain key, and only a run-time cast can tell whether an engine object
  // lies around it. An unchecked cast down would give a wrong address for a key that stands alone.
  auto* o = dynamic_cast<VisTypedEngineObject_cl*>(static_cast<VisObjectKey_cl*>(p));
  if (!o) return true;
  *ppCounter = o;
  *ppLink = o->GetWeakRefLink();
  // An engine object that yields no link is a failure, while a key standing alone has succeeded
  // above with both outputs null.
  return *ppLink != nullptr;
}

// Type records, in the order of the enum (sorted by coded name). Engine objects are watched
// through their links; a handle on a resource (a mesh, a texture, a surface) holds a reference.
VLuaType t_IVObjectComponent = {"_p_IVObjectComponent", "IVObjectComponent *", nullptr, nullptr, nullptr, 0, &VLua::EngineLink<IVObjectComponent>};
// The last field is null for value classes, which have no link function. The fifth field is the
// class record; types without one, such as VDynamicMesh, can be held and passed on by scripts but
// have no methods here.
VLuaType t_VBitmask = {"_p_VBitmask", "VBitmask *", nullptr, nullptr, &Class_VBitmask, 0, nullptr};
VLuaType t_VColorRef = {"_p_VColorRef", "VColorRef *", nullptr, nullptr, &Class_VColorRef, 0, nullptr};
VLuaType t_VDynamicMesh = {"_p_VDynamicMesh", "VDynamicMesh *", nullptr, nullptr, nullptr, 0, &VLua::HeldReference<VDynamicMesh>};
VLuaType t_VTextureObject = {"_p_VTextureObject", "VTextureObject *", nullptr, nullptr, nullptr, 0, &VLua::HeldReference<VTextureObject>};
VLuaType t_VTypedObject = {"_p_VTypedObject", "VTypedObject *", nullptr, nullptr, &Class_VTypedObject, 0, &VLua::TypedObjectLink};
VLuaType t_VisBaseEntity_cl = {"_p_VisBaseEntity_cl", "VisBaseEntity_cl *", nullptr, nullptr, &Class_VisBaseEntity_cl, 0, &VLua::EngineLink<VisBaseEntity_cl>};
VLuaType t_VisObject3D_cl = {"_p_VisObject3D_cl", "VisObject3D_cl *", nullptr, nullptr, &Class_VisObject3D_cl, 0, &VLua::EngineLink<VisObject3D_cl>};
VLuaType t_VisObjectKey_cl = {"_p_VisObjectKey_cl", "VisObjectKey_cl *", nullptr, nullptr, &Class_VisObjectKey_cl, 0, &KeyLink};
VLuaType t_VisSurface_cl = {"_p_VisSurface_cl", "VisSurface_cl *", nullptr, nullptr, nullptr, 0, &VLua::HeldReference<VisSurface_cl>};
VLuaType t_VisTypedEngineObject_cl = {"_p_VisTypedEngineObject_cl", "VisTypedEngineObject_cl *", nullptr, nullptr,
                                      &Class_VisTypedEngineObject_cl, 0, &VLua::EngineLink<VisTypedEngineObject_cl>};
VLuaType t_hkvAlignedBBox = {"_p_hkvAlignedBBox", "hkvAlignedBBox *", nullptr, nullptr, &Class_hkvAlignedBBox, 0, nullptr};
VLuaType t_hkvMat3 = {"_p_hkvMat3", "hkvMat3 *", nullptr, nullptr, &Class_hkvMat3, 0, nullptr};
VLuaType t_hkvQuat = {"_p_hkvQuat", "hkvQuat *", nullptr, nullptr, nullptr, 0, nullptr};
VLuaType t_hkvVec3 = {"_p_hkvVec3", "hkvVec3 *", nullptr, nullptr, &Class_hkvVec3, 0, nullptr};
VLuaType t_void = {"_p_void", "void *", nullptr, nullptr, nullptr, 0, nullptr};

// Indexed by Type_e, so this table, g_InitialCasts and Types must all keep the order of the enum:
// entry 2 is t_VColorRef because T_VColorRef is 2. Coded names sort with capitals before small
// letters, which puts _p_VTypedObject ahead of _p_VisBaseEntity_cl. A new type needs its place in
// the enum and in all three tables.
VLuaType* g_InitialTypes[TYPE_COUNT] = {
    &t_IVObjectComponent, &t_VBitmask,         &t_VColorRef,        &t_VDynamicMesh,    &t_VTextureObject,
    &t_VTypedObject,      &t_VisBaseEntity_cl, &t_VisObject3D_cl,   &t_VisObjectKey_cl, &t_VisSurface_cl,
    &t_VisTypedEngineObject_cl, &t_hkvAlignedBBox, &t_hkvMat3,      &t_hkvQuat,         &t_hkvVec3,
    &t_void,
};

// Entry for a handle of type D given where a B is wanted. The conversion is made for each pair
// because the B part may lie at another address than the D object.
template <class D, class B>
constexpr VLuaCast Cast(VLuaType* source) {
  return {source, &VLua::Upcast<D, B>, nullptr, nullptr};
}
constexpr VLuaCast Self(VLuaType* t) { return {t, nullptr, nullptr, nullptr}; }
constexpr VLuaCast End() { return {nullptr, nullptr, nullptr, nullptr}; }

// The cast lists: the types that convert to each type, itself included.
VLuaCast c_IVObjectComponent[] = {Self(&t_IVObjectComponent), End()};
VLuaCast c_VBitmask[] = {Self(&t_VBitmask), End()};
VLuaCast c_VColorRef[] = {Self(&t_VColorRef), End()};
VLuaCast c_VDynamicMesh[] = {Self(&t_VDynamicMesh), End()};
VLuaCast c_VTextureObject[] = {Self(&t_VTextureObject), End()};
// Each list names the types accepted where its own type is wanted, so conversion runs from derived
// to base only. Indirect bases are listed as well: an entity appears here and under
// VisObject3D_cl.
VLuaCast c_VTypedObject[] = {Cast<VisTypedEngineObject_cl, VTypedObject>(&t_VisTypedEngineObject_cl),
                             Cast<VisObject3D_cl, VTypedObject>(&t_VisObject3D_cl),
                             Cast<VisBaseEntity_cl, VTypedObject>(&t_VisBaseEntity_cl),
                             Cast<IVObjectComponent, VTypedObject>(&t_IVObjectComponent), Self(&t_VTypedObject), End()};
VLuaCast c_VisBaseEntity_cl[] = {Self(&t_VisBaseEntity_cl), End()};
VLuaCast c_VisObject3D_cl[] = {Cast<VisBaseEntity_cl, VisObject3D_cl>(&t_VisBaseEntity_cl), Self(&t_VisObject3D_cl), End()};
VLuaCast c_VisObjectKey_cl[] = {Cast<VisObject3D_cl, VisObjectKey_cl>(&t_VisObject3D_cl),
                                Cast<VisBaseEntity_cl, VisObjectKey_cl>(&t_VisBaseEntity_cl), Self(&t_VisObjectKey_cl),
                                End()};
VLuaCast c_VisSurface_cl[] = {Self(&t_VisSurface_cl), End()};
VLuaCast c_VisTypedEngineObject_cl[] = {Cast<VisObject3D_cl, VisTypedEngineObject_cl>(&t_VisObject3D_cl),
                                        Cast<VisBaseEntity_cl, VisTypedEngineObject_cl>(&t_VisBaseEntity_cl),
                                        Cast<IVObjectComponent, VisTypedEngineObject_cl>(&t_IVObjectComponent),
                                        Self(&t_VisTypedEngineObject_cl), End()};
VLuaCast c_hkvAlignedBBox[] = {Self(&t_hkvAlignedBBox), End()};
VLuaCast c_hkvMat3[] = {Self(&t_hkvMat3), End()};
VLuaCast c_hkvQuat[] = {Self(&t_hkvQuat), End()};
VLuaCast c_hkvVec3[] = {Self(&t_hkvVec3), End()};
VLuaCast c_void[] = {Self(&t_void), End()};

VLuaCast* g_InitialCasts[TYPE_COUNT] = {
    c_IVObjectComponent, c_VBitmask,          c_VColorRef,        c_VDynamicMesh,    c_VTextureObject,
    c_VTypedObject,      c_VisBaseEntity_cl,  c_VisObject3D_cl,   c_VisObjectKey_cl, c_VisSurface_cl,
    c_VisTypedEngineObject_cl, c_hkvAlignedBBox, c_hkvMat3,       c_hkvQuat,         c_hkvVec3,
    c_void,
};

VLuaModule g_Module = {Types, TYPE_COUNT, nullptr, g_InitialTypes, g_InitialCasts, nullptr, false};

const VLuaModuleDefinition g_Definition = {"Vision", &g_Module, nullptr, nullptr, nullptr};

// Engine classes with a type record, from the most derived; an object is pushed as
// the first that it is.
struct EngineClass {
  const VType* m_pType;
  Type_e m_eSlot;
  // Goes from the VTypedObject address to that of the class itself before the pointer loses its
  // type. The two can differ, and the handle is later read as the class in m_eSlot.
  void* (*m_pfnFromTyped)(VTypedObject*);
};
const EngineClass g_EngineClasses[] = {
    {&VisBaseEntity_cl::classVisBaseEntity_cl, T_VisBaseEntity_cl,
     [](VTypedObject* o) -> void* { return static_cast<VisBaseEntity_cl*>(o); }},
    {&VisObject3D_cl::classVisObject3D_cl, T_VisObject3D_cl, [](VTypedObject* o) -> void* { return static_cast<VisObject3D_cl*>(o); }},
    {&IVObjectComponent::classIVObjectComponent, T_IVObjectComponent,
     [](VTypedObject* o) -> void* { return static_cast<IVObjectComponent*>(o); }},
    {&VisTypedEngineObject_cl::classVisTypedEngineObject_cl, T_VisTypedEngineObject_cl,
     [](VTypedObject* o) -> void* { return static_cast<VisTypedEngineObject_cl*>(o); }},
    {&VTypedObject::classVTypedObject, T_VTypedObject, [](VTypedObject* o) -> void* { return o; }},
};
}  // namespace

namespace VLuaVision {

// Starts with this module's own records, so a slot is filled even before the module is opened.
// Wrappers keep the address of a slot rather than of a record, so they follow whatever the slot
// holds when they run.
VLuaType* Types[TYPE_COUNT + 1] = {
    &t_IVObjectComponent, &t_VBitmask,         &t_VColorRef,        &t_VDynamicMesh,    &t_VTextureObject,
    &t_VTypedObject,      &t_VisBaseEntity_cl, &t_VisObject3D_cl,   &t_VisObjectKey_cl, &t_VisSurface_cl,
    &t_VisTypedEngineObject_cl, &t_hkvAlignedBBox, &t_hkvMat3,      &t_hkvQuat,         &t_hkvVec3,
    &t_void,              nullptr,
};

VLuaModule* GetModule() { return &g_Module; }

void PushEngineObject(lua_State* L, VTypedObject* pObject) {
  if (!pObject) {
    lua_pushnil(L);
    return;
  }
  // Climbs from the object's own class towards the root and stops at the first class in the table.
  // A game class derived from VisBaseEntity_cl misses on the first step and matches on its base,
  // so it goes out as an entity.
  for (const VType* t = pObject->GetTypeId(); t; t = t->m_pBaseClass)
    for (const EngineClass& c : g_EngineClasses)
      if (c.m_pType == t) {
        VLua::PushPointer(L, c.m_pfnFromTyped(pObject), Types[c.m_eSlot], 0);
        return;
      }
  // Reached when no class on the chain has an entry; the object then goes out under its plainest
  // type.
  VLua::PushPointer(L, pObject, Types[T_VTypedObject], 0);
}

VTypedObject* ToEngineObject(lua_State* L, int iIndex) {
  void* p = nullptr;
  // A failed conversion returns a negative value, while nil converts and leaves p null, so callers
  // get null in both cases.
  if (VLua::ConvertPtr(L, iIndex, &p, Types[T_VTypedObject]) < 0) return nullptr;
  return static_cast<VTypedObject*>(p);
}

void* CheckNativeSelf(lua_State* L, int iIndex, VLuaType* pType, const char* szClassName) {
  // Comes first, so that on another thread neither the handle nor the object is looked at.
  // luaL_error does not return.
  if (VLua::OffEngineThread()) luaL_error(L, "Unable to convert self to %s*: %s", szClassName, VLua::OTHER_THREAD_TEXT);
  // Numbers, strings and tables stop here. A nil passes this test and fails at the conversion
  // below, with the other message.
  if (!lua_isuserdata(L, iIndex) && !lua_isnil(L, iIndex)) luaL_error(L, "Expected %s* as parameter %d", szClassName, iIndex);
  void* p = nullptr;
  // A nil object does not convert to an object a text can be made of.
  if (VLua::ConvertPtr(L, iIndex, &p, pType) < 0 || !p) luaL_error(L, "Unable to convert self to %s*", szClassName);
  return p;
}

int FormatC(char* buffer, size_t size, const char* format, ...) {
  // Created once and kept for the life of the process. If creation fails, the text is formatted in
  // the current locale instead.
  static const locale_t s_cLocale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
  // uselocale changes the calling thread only, unlike setlocale, and the old value must be put
  // back before returning.
  const locale_t old = s_cLocale ? uselocale(s_cLocale) : (locale_t)0;
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(buffer, size, format, args);
  va_end(args);
  if (s_cLocale) uselocale(old);
  return n;
}

void FormatPosition(char* szBuffer, size_t iSize, const float* pPosition) {
  FormatC(szBuffer, iSize, "[%1.2f,%1.2f,%1.2f]", pPosition[0], pPosition[1], pPosition[2]);
}

void PushNativeText(lua_State* L, const char* szPrefix, VLuaObjectText pfnText, void* pObject) {
  char text[NATIVE_TEXT_SIZE];
  const int n = FormatC(text, sizeof(text), "%s", szPrefix);
  // vsnprintf returns the length the whole text would have had, so it is limited to the last byte
  // of the buffer. For "hkvVec3: " it is 9, which leaves 1015 bytes for the object's text.
  const size_t at = n < 0 ? 0 : ((size_t)n < sizeof(text) ? (size_t)n : sizeof(text) - 1);
  pfnText(text + at, sizeof(text) - at, pObject);
  lua_pushstring(L, text);
}

void PushPositionText(lua_State* L, const char* szPrefix, const char* szKey, const float* pPosition, bool bWithKey) {
  // Large enough for any three floats: the longest takes 43 characters with sign and decimals, so
  // the text needs at most 133 and the closing zero.
  char numbers[160];
  FormatPosition(numbers, sizeof(numbers), pPosition);
  if (bWithKey) VLua::PushTextParts(L, {szPrefix, "'", szKey, "' ", numbers});
  else lua_pushstring(L, numbers);
}

int ConcatNative(lua_State* L, VLuaType* pType, const char* szClassName, VLuaObjectText pfnText) {
  lua_settop(L, 2);
  char text[NATIVE_TEXT_SIZE];
  const int top = lua_type(L, -1);
  // Lua calls __concat when either operand is such an object, so the side has to be worked out. A
  // string or number on top means the object is on the left.
  if (top == LUA_TSTRING || top == LUA_TNUMBER) {
    // The object is the left operand.
    pfnText(text, sizeof(text), CheckNativeSelf(L, -2, pType, szClassName));
    lua_pushstring(L, text);
    lua_pushvalue(L, 2);
    lua_concat(L, 2);
    return 1;
  }
  void* object = CheckNativeSelf(L, -1, pType, szClassName);
  const int left = lua_type(L, 1);
  if (left == LUA_TSTRING || left == LUA_TNUMBER) {
    pfnText(text, sizeof(text), object);
    lua_pushvalue(L, 1);
  } else {
    void* other = nullptr;
    // The left operand is neither text nor number, so it must be another object of the same class;
    // nil converts to null and is refused.
    if (VLua::ConvertPtr(L, 1, &other, pType) < 0 || !other) luaL_error(L, "Expected %s* as parameter %d", szClassName, -2);
    // Both texts are written before either is pushed.
    char otherText[NATIVE_TEXT_SIZE];
    pfnText(otherText, sizeof(otherText), other);
    pfnText(text, sizeof(text), object);
    lua_pushstring(L, otherText);
  }
  lua_pushstring(L, text);
  lua_concat(L, 2);
  return 1;
}

}  // namespace VLuaVision

namespace VLua {
VLuaModule* GetEngineModule() { return &g_Module; }
}  // namespace VLua

int VLuaVision::OpenModule(lua_State* L) {
  VLua::OpenModule(L, g_Definition);
  // Leaves the module's table on the stack as the one result.
  lua_getglobal(L, g_Definition.m_szName);
  return 1;
}

int luaopen_Vision(lua_State* L) {
  // Nothing changes on another thread than the engine's (the library is not even kept loaded).
  VLua::RequireEngineThread(L, g_Definition.m_szName);
  // A static, so the library is pinned once per process, however many states open the module.
  static const bool s_bStaysLoaded = VLua::StayLoaded(&g_Definition);
  (void)s_bStaysLoaded;
  const int n = VLuaVision::OpenModule(L);
  // A Lua of its own: the state's end gives back what Lua's skipping the closer would leave.
  VLua::HookStateEnd(L);
  return n;
}
