// Shorthands of the module's class binding files (QuenvarelLua_*.cpp). Every bound
// function is one description (Vision/Scripting/VLuaWrap.h); these macros only spell
// the module's names: the short name is the method or attribute name, the long name
// the class name, "_" and the method name (attributes: "_get" or "_set" after it).
#pragma once

#include <cmath>

#include "Script/QuenvarelLuaModule.h"
#include "Vision/Scripting/VLuaVisionModule.h"

// The slot of a type of the module (the wanted type of an argument).
#define QT(name) (&QuenvarelLua::Types[QuenvarelLua::T_##name])
#define QTYPE(name) (QuenvarelLua::Types[QuenvarelLua::T_##name])

// Object arguments of the module's classes, with their declared texts.
#define Q_SELF(C) VLUA_SELF_T(#C " *", QT(C))
#define Q_CSELF(C) VLUA_SELF_T(#C " const *", QT(C))
#define Q_PTR(C) VLUA_PTR_T(#C " *", QT(C))
#define Q_CREF(C) VLUA_REF_T(#C " const &", QT(C))
#define Q_REF(C) VLUA_REF_T(#C " &", QT(C))
#define Q_VAL(C) VLUA_VAL_T(#C, QT(C))

// Numbers, booleans and texts by the names the declarations give them.
#define Q_INT VLUA_INT("int")
#define Q_BOOLI VLUA_INT("BOOL")
#define Q_SHORT VLUA_SHORT("SHORT")
#define Q_DWORD VLUA_UINT("DWORD")
#define Q_UINT VLUA_UINT("UINT")
#define Q_BYTE VLUA_UBYTE("BYTE")
#define Q_FLOATU VLUA_FLOAT("FLOAT")
#define Q_FLOAT VLUA_FLOAT("float")
#define Q_BOOL VLUA_BOOL
#define Q_TEXT VLUA_TEXT("char const *")
#define Q_TCHAR VLUA_TEXT("TCHAR *")
#define Q_DEF(arg, value) VLua::Default(arg, value)
#define Q_DEFPTR(arg, value) VLua::DefaultPtr(arg, value)

// A method `name` of class C: the description C_name.
#define QM(C, name, args, ...) VLUA_FUNCTION(C##_##name, #name, #C "_" #name, args, __VA_ARGS__)
// One form of the overloaded method `name`: the description C_name_form.
#define QF(C, name, form, args, ...) VLUA_FUNCTION(C##_##name##_##form, #name, #C "_" #name, args, __VA_ARGS__)
// The overloaded method from its forms, listed in the order of its text; `order` is
// null (tried in the same order) or an array of indices into the forms.
#define QO(C, name, order, ...)                                                   \
  const VLuaFunction* const C##_##name##_forms[] = {__VA_ARGS__, nullptr};        \
  const VLuaOverload C##_##name = {#C "_" #name, C##_##name##_forms, order};
// An attribute's getter (suffix get) or setter (suffix set).
#define QA(C, attr, suffix, args, ...) \
  VLUA_FUNCTION(C##_##attr##_##suffix, #attr, #C "_" #attr "_" #suffix, args, __VA_ARGS__)

// Entries of the class tables.
#define QE(C, name) {#name, VLua::Call<C##_##name>}
#define QEO(C, name) {#name, VLua::CallOverload<C##_##name>}
#define QATTR(C, attr) {#attr, VLua::Call<C##_##attr##_get>, VLua::Call<C##_##attr##_set>}

// The object of argument i as a T, and the object of a method.
#define QARG(T, i) (*VLua::Obj<T>(a[i]))
#define QTHIS(T) VLua::Obj<T>(a[0])

namespace QuenvarelLua {
// A new vector owned by its handle.
inline int PushVec(lua_State* L, const hkvVec3& v) { return VLua::PushCopy(L, v, QTYPE(hkvVec3)); }
// Numbers the bindings store into fields themselves: not finite, they are refused.
inline bool Finite(float f) { return std::isfinite(f); }
// A writable copy of a text for operations that take a plain char*: it lies on the
// Lua stack (a userdata block) and goes with the call.
char* WritableText(lua_State* L, const char* szText);
// The texts of an entity's place: "<prefix>'<key>' [x,y,z]" (tostring, pushed) and
// "[x,y,z]" (concat, written into a buffer); see VLuaVisionModule.h for why the natives
// write an object's text before they push it.
void PushEntityText(lua_State* L, const char* szPrefix, VisBaseEntity_cl* pEntity);
void EntityText(char* szBuffer, size_t iSize, VisBaseEntity_cl* pEntity);
}  // namespace QuenvarelLua
