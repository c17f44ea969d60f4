// Bound functions of the Lua modules, each declared once from one description:
// its names, its argument kinds (with the declared type text and the wanted type
// record) and its defaults. The description gives the count range, the kind and
// conversion messages and, for a function with defaults or overloads, the text
// that lists its forms; the body receives the converted values.
//
//   VLUA_FUNCTION(Vec3_dot, "dot", "hkvVec3_dot", (VLUA_SELF(hkvVec3), VLUA_CREF(hkvVec3)),
//                 return VLua::PushNumber(L, Obj<hkvVec3>(a[0])->dot(*Obj<hkvVec3>(a[1])));)
//   ... {"dot", VLua::Call<Vec3_dot>} in the class's method table.
//
// Checks run in this order: the count, the kinds argument by argument, then the
// conversions argument by argument; the first failure raises its message (no
// position in front). A function whose trailing arguments have defaults dispatches
// like an overloaded one: a count or kind that fits none of its forms raises the
// text listing them. Errors are raised from the outermost frame of the C function,
// when the values the body used are gone (see VLuaRuntime.h). Each object the call is
// given is held from its conversion to the end of the call, however the call ends
// (VLuaCallHolds): a reference-counted one carries one more reference, and one a handle
// owns is not destroyed before the call ends even if its handle is collected meanwhile,
// so that nothing a conversion, the body or a finalizer run by their allocations does
// can delete one under the call.
#pragma once

#include <array>
#include <type_traits>

#include "Vision/Scripting/VLuaRuntime.h"

enum class VLuaKind : uint8_t {
  None,       // ends an argument list
  Self,       // the object of a method: a handle (nil refused), converted to the class
  Pointer,    // "T *": a handle or nil (null), converted
  Reference,  // "T &", "T const &": a handle, converted
  Value,      // "T" by value: a handle, converted; the body copies the value
  VoidPtr,    // "void *": a userdata or nil; the pointer the handle holds
  Int,        // signed and enumerated numbers: truncated toward zero, the low bits kept
  Unsigned,   // unsigned numbers: not below 0, truncated, the low bits kept
  Float,      // narrowed to 32 bits
  Double,
  Bool,       // a boolean only
  Text,       // a string, a number (its text) or nil (the empty text)
};

// A converted argument.
union VLuaValue {
  void* p;
  const char* s;
  double d;
  float f;
  int64_t i;
  uint64_t u;
  bool b;
};

struct VLuaArg {
  VLuaKind m_eKind = VLuaKind::None;
  uint8_t m_iBits = 0;                    // integer kinds: 8, 16, 32 or 64
  const char* m_szDeclared = nullptr;     // the declared type as messages name it
  VLuaType* const* m_ppType = nullptr;    // object kinds: the slot of the wanted type
  bool m_bHasDefault = false;
  double m_fDefault = 0;                  // numbers and booleans left out
  const void* m_pDefault = nullptr;       // texts and objects left out
};

typedef int (*VLuaBody)(lua_State* L, VLuaValue* a);

struct VLuaFunction {
  const char* m_szShortName;   // count and kind messages, and the name in prototypes
  const char* m_szLongName;    // conversion messages and the overload text
  const VLuaArg* m_pArgs;      // ends with kind None
  int m_iMinArgs;
  int m_iMaxArgs;
  VLuaBody m_pfnBody;
};

// Several forms under one name. The text lists them in the given order; they are
// tried in m_pOrder (indices into m_ppForms) when given, else in the same order.
struct VLuaOverload {
  const char* m_szLongName;
  const VLuaFunction* const* m_ppForms;  // null-terminated
  const uint8_t* m_pOrder;               // null, or one index per form
};

namespace VLua {
constexpr int MAX_ARGS = 12;

VISION_APIFUNC int Run(lua_State* L, const VLuaFunction& f);
VISION_APIFUNC int RunOverload(lua_State* L, const VLuaOverload& o);
// The text of a function's forms, as raised when none fits (tests read it).
VISION_APIFUNC void PushOverloadText(lua_State* L, const VLuaFunction& f);
VISION_APIFUNC void PushOverloadText(lua_State* L, const VLuaOverload& o);
// Pushes a message as the Lua error to raise and answers -1 (the caller returns it
// up to its outermost frame, which raises it).
VISION_APIFUNC int Fail(lua_State* L, const char* fmt, ...);
// The setter of a read-only variable: raises "This variable is immutable".
VISION_APIFUNC int ImmutableSetter(lua_State* L);

// Converts a number to an integer of the given width: false for NaN and infinities;
// out-of-range values are taken through 64 bits, keeping the low bits.
VISION_APIFUNC bool NumberToInteger(double d, int bits, bool isSigned, int64_t& out);

// The lua_CFunction of a description: raises what Run reports.
template <const VLuaFunction& F>
int Call(lua_State* L) {
  int n = Run(L, F);
  return n >= 0 ? n : lua_error(L);
}
template <const VLuaOverload& O>
int CallOverload(lua_State* L) {
  int n = RunOverload(L, O);
  return n >= 0 ? n : lua_error(L);
}

// Results.
inline int PushNumber(lua_State* L, double d) {
  lua_pushnumber(L, d);
  return 1;
}
inline int PushBool(lua_State* L, bool b) {
  lua_pushboolean(L, b);
  return 1;
}
// A text the object of the call holds is copied before the allocation (PushTextParts).
inline int PushText(lua_State* L, const char* s) {
  if (s) PushTextParts(L, &s, 1);
  else lua_pushnil(L);
  return 1;
}
inline int PushObject(lua_State* L, const void* p, VLuaType* pType) {
  PushPointer(L, const_cast<void*>(p), pType, 0);
  return 1;
}
// A new copy owned by the handle (the class's destructor deletes it); it is made before
// the handle's allocation and goes if the push raises (PushPointer).
template <class T>
int PushCopy(lua_State* L, const T& value, VLuaType* pType) {
  PushPointer(L, new T(value), pType, 1);
  return 1;
}
template <class T>
int PushPlain(lua_State* L, const T& value, VLuaType* pType) {
  // Its bytes are the value: an object that lists itself (a reference-counted or typed one,
  // Base/VLiveObjects.h) or owns anything is pushed as a copy (PushCopy).
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>, "a plain copy is its bytes");
  PushPlainCopy(L, &value, sizeof(T), pType);
  return 1;
}

template <class T>
T* Obj(const VLuaValue& v) {
  return static_cast<T*>(v.p);
}

// Argument kinds, built by the VLUA_ macros below.
constexpr VLuaArg Arg(VLuaKind kind, const char* declared, VLuaType* const* type = nullptr, uint8_t bits = 0) {
  VLuaArg a;
  a.m_eKind = kind;
  a.m_szDeclared = declared;
  a.m_ppType = type;
  a.m_iBits = bits;
  return a;
}
constexpr VLuaArg Default(VLuaArg a, double value) {
  a.m_bHasDefault = true;
  a.m_fDefault = value;
  return a;
}
constexpr VLuaArg DefaultPtr(VLuaArg a, const void* value) {
  a.m_bHasDefault = true;
  a.m_pDefault = value;
  return a;
}
template <class... A>
constexpr std::array<VLuaArg, sizeof...(A) + 1> Args(A... a) {
  return {a..., VLuaArg{}};
}
template <size_t N>
constexpr int MaxArgs(const std::array<VLuaArg, N>&) {
  return (int)N - 1;
}
template <size_t N>
constexpr int MinArgs(const std::array<VLuaArg, N>& a) {
  int n = (int)N - 1;
  while (n > 0 && a[(size_t)n - 1].m_bHasDefault) --n;
  return n;
}
}  // namespace VLua

#define VLUA_UNPAREN(...) __VA_ARGS__

// Declares a description `id` with its arguments (a parenthesised list) and body
// (statements using L and a[]; returns the number of results).
#define VLUA_FUNCTION(id, shortName, longName, args, ...)                                               \
  constexpr auto id##_args = VLua::Args(VLUA_UNPAREN args);                                           \
  static_assert(VLua::MaxArgs(id##_args) <= VLua::MAX_ARGS, "too many arguments");                    \
  constexpr VLuaFunction id = {shortName, longName, id##_args.data(), VLua::MinArgs(id##_args),       \
                               VLua::MaxArgs(id##_args), [](lua_State* L, VLuaValue* a) -> int {      \
                                 (void)L;                                                             \
                                 (void)a;                                                             \
                                 __VA_ARGS__                                                          \
                               }};

// Argument kinds. `slot` is the address of the wanted type's slot in a module's array.
#define VLUA_SELF_T(decl, slot) VLua::Arg(VLuaKind::Self, decl, slot)
#define VLUA_PTR_T(decl, slot) VLua::Arg(VLuaKind::Pointer, decl, slot)
#define VLUA_REF_T(decl, slot) VLua::Arg(VLuaKind::Reference, decl, slot)
#define VLUA_VAL_T(decl, slot) VLua::Arg(VLuaKind::Value, decl, slot)
#define VLUA_VOIDPTR VLua::Arg(VLuaKind::VoidPtr, "void *")
#define VLUA_INT(decl) VLua::Arg(VLuaKind::Int, decl, nullptr, 32)
#define VLUA_SHORT(decl) VLua::Arg(VLuaKind::Int, decl, nullptr, 16)
#define VLUA_INT64(decl) VLua::Arg(VLuaKind::Int, decl, nullptr, 64)
#define VLUA_UINT(decl) VLua::Arg(VLuaKind::Unsigned, decl, nullptr, 32)
#define VLUA_USHORT(decl) VLua::Arg(VLuaKind::Unsigned, decl, nullptr, 16)
#define VLUA_UBYTE(decl) VLua::Arg(VLuaKind::Unsigned, decl, nullptr, 8)
#define VLUA_FLOAT(decl) VLua::Arg(VLuaKind::Float, decl)
#define VLUA_DOUBLE(decl) VLua::Arg(VLuaKind::Double, decl)
#define VLUA_BOOL VLua::Arg(VLuaKind::Bool, "bool")
#define VLUA_TEXT(decl) VLua::Arg(VLuaKind::Text, decl)
