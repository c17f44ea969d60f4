// Shorthands of the engine module's binding files.
#pragma once

#include "Base/hkvMath.h"
#include "Vision/Scripting/VLuaVisionModule.h"

#define VT(name) (&VLuaVision::Types[VLuaVision::T_##name])
#define SELF(C) VLUA_SELF_T(#C " *", VT(C))
#define CREF(C) VLUA_REF_T(#C " const &", VT(C))
#define REF(C) VLUA_REF_T(#C " &", VT(C))
#define PTR(C) VLUA_PTR_T(#C " *", VT(C))
#define FLT VLUA_FLOAT("float")
#define INT VLUA_INT("int")
#define UINT VLUA_UINT("unsigned int")
#define TEXT VLUA_TEXT("char const *")
#define BOOLV VLUA_BOOL

// A method `name` of class C: the description C_name.
// C may be a shorthand of the class name; the long name takes the class name it stands for.
#define VLUA_STR2(x) #x
#define VLUA_STR(x) VLUA_STR2(x)
#define M(C, name, args, ...) VLUA_FUNCTION(C##_##name, #name, VLUA_STR(C) "_" #name, args, __VA_ARGS__)
// An attribute's getter or setter (suffix get or set): the attribute's name in the
// count and kind messages, C_attr_get / C_attr_set in the conversion messages.
#define A(C, attr, suffix, args, ...) \
  VLUA_FUNCTION(C##_##attr##_##suffix, #attr, VLUA_STR(C) "_" #attr "_" #suffix, args, __VA_ARGS__)
// Its entry in the class's method table.
#define E(C, name) {#name, VLua::Call<C##_##name>}
#define EO(C, name) {#name, VLua::CallOverload<C##_##name>}

// The object of argument i as a T.
#define ARG(T, i) (*VLua::Obj<T>(a[i]))
#define THIS(T) VLua::Obj<T>(a[0])

inline int PushVec(lua_State* L, const hkvVec3& v) { return VLua::PushCopy(L, v, VLuaVision::Types[VLuaVision::T_hkvVec3]); }
