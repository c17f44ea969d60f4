#include "Vision/Scripting/VLuaWrap.h"

#include "Vision/Scripting/VLuaCallHolds.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>

namespace {
constexpr double TWO_POW_63 = 9223372036854775808.0;
constexpr double TWO_POW_64 = 18446744073709551616.0;

bool IsObjectKind(VLuaKind k) {
  return k == VLuaKind::Self || k == VLuaKind::Pointer || k == VLuaKind::Reference || k == VLuaKind::Value;
}
bool RequiresObject(VLuaKind k) { return k == VLuaKind::Self || k == VLuaKind::Reference || k == VLuaKind::Value; }

// Whether the value at the index is of the argument's kind.
bool KindFits(lua_State* L, int idx, const VLuaArg& arg) {
  switch (arg.m_eKind) {
    case VLuaKind::Self:
    case VLuaKind::Reference:
    case VLuaKind::Value:
      // A handle whose object is gone converts to null: the conversion refuses it as nil.
      return lua_isuserdata(L, idx) != 0;
    case VLuaKind::Pointer:
    case VLuaKind::VoidPtr:
      return lua_isuserdata(L, idx) || lua_isnil(L, idx);
    case VLuaKind::Int:
    case VLuaKind::Unsigned:
      // NaN and infinities are no integers.
      return lua_isnumber(L, idx) && std::isfinite((double)lua_tonumber(L, idx));
    case VLuaKind::Float:
    case VLuaKind::Double:
      return lua_isnumber(L, idx) != 0;
    case VLuaKind::Bool:
      return lua_isboolean(L, idx);
    case VLuaKind::Text:
      return lua_isstring(L, idx) || lua_isnil(L, idx);
    case VLuaKind::None:
      break;
  }
  return false;
}

VLuaType* Wanted(const VLuaArg& arg) { return arg.m_ppType ? *arg.m_ppType : nullptr; }

// Whether a form of f with n arguments fits: every kind, and every object converts
// (the converted objects are kept in a, their handles in handles).
bool FormFits(lua_State* L, const VLuaFunction& f, int n, VLuaValue* a, VLuaHandle** handles) {
  if (n < f.m_iMinArgs || n > f.m_iMaxArgs) return false;
  for (int i = 0; i < n; ++i) {
    const VLuaArg& arg = f.m_pArgs[i];
    if (!KindFits(L, i + 1, arg)) return false;
    if (IsObjectKind(arg.m_eKind) && VLua::ConvertPtr(L, i + 1, &a[i].p, Wanted(arg), 0, &handles[i]) < 0) return false;
    // A null handle (its object gone) fits no form that requires an object.
    if (RequiresObject(arg.m_eKind) && !a[i].p) return false;
  }
  return true;
}

float NarrowFloat(double d) {
  if (d > FLT_MAX) return HUGE_VALF;
  if (d < -FLT_MAX) return -HUGE_VALF;
  return (float)d;
}

void AddPrototypes(luaL_Buffer* b, const VLuaFunction& f) {
  for (int n = f.m_iMaxArgs; n >= f.m_iMinArgs; --n) {
    luaL_addstring(b, "    ");
    luaL_addstring(b, f.m_szShortName);
    luaL_addchar(b, '(');
    for (int i = 0; i < n; ++i) {
      if (i) luaL_addchar(b, ',');
      luaL_addstring(b, f.m_pArgs[i].m_szDeclared);
    }
    luaL_addstring(b, ")\n");
  }
}

void PushOverloadHeader(luaL_Buffer* b, const char* longName) {
  luaL_addstring(b, "Wrong arguments for overloaded function '");
  luaL_addstring(b, longName);
  luaL_addstring(b, "'\n  Possible C/C++ prototypes are:\n");
}
}  // namespace

namespace VLua {

bool NumberToInteger(double d, int bits, bool isSigned, int64_t& out) {
  if (!std::isfinite(d)) return false;
  d = std::trunc(d);
  uint64_t u;
  if (d >= -TWO_POW_63 && d < TWO_POW_63) {
    u = (uint64_t)(int64_t)d;
  } else {
    double m = std::fmod(d, TWO_POW_64);
    if (m < 0) m += TWO_POW_64;
    if (m >= TWO_POW_64) m = 0;
    u = (uint64_t)m;
  }
  if (bits > 0 && bits < 64) {
    const uint64_t mask = (uint64_t(1) << bits) - 1;
    u &= mask;
    if (isSigned && ((u >> (bits - 1)) & 1)) u |= ~mask;
  }
  out = (int64_t)u;
  return true;
}

int Fail(lua_State* L, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  lua_pushvfstring(L, fmt, args);
  va_end(args);
  return -1;
}

int ImmutableSetter(lua_State* L) {
  lua_pushliteral(L, "This variable is immutable");
  return lua_error(L);
}

void PushOverloadText(lua_State* L, const VLuaFunction& f) {
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  PushOverloadHeader(&b, f.m_szLongName);
  AddPrototypes(&b, f);
  luaL_pushresult(&b);
}

void PushOverloadText(lua_State* L, const VLuaOverload& o) {
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  PushOverloadHeader(&b, o.m_szLongName);
  for (const VLuaFunction* const* f = o.m_ppForms; *f; ++f) AddPrototypes(&b, **f);
  luaL_pushresult(&b);
}

// The conversions and the call, once the count and the kinds are known to fit (and,
// when objectsDone, the objects are converted already, their handles in handles, with
// no Lua allocation since). Each object is held from its conversion to the end of the
// call, however the call ends: a later conversion (a number read as text), the body or
// its results allocate, and a finalizer that allocation runs may collect any handle.
int RunConverted(lua_State* L, const VLuaFunction& f, const int n, VLuaValue* a, VLuaHandle** handles, bool objectsDone) {
  VLuaCallHolds holds(__builtin_frame_address(0));
  if (objectsDone)
    for (int i = 0; i < n; ++i)
      if (IsObjectKind(f.m_pArgs[i].m_eKind) && a[i].p && !holds.HoldHandle(handles[i])) return Fail(L, "not enough memory");
  for (int i = 0; i < n; ++i) {
    const VLuaArg& arg = f.m_pArgs[i];
    const int idx = i + 1;
    switch (arg.m_eKind) {
      case VLuaKind::Self:
      case VLuaKind::Pointer:
      case VLuaKind::Reference:
      case VLuaKind::Value: {
        if (objectsDone) break;
        VLuaType* wanted = Wanted(arg);
        if (ConvertPtr(L, idx, &a[i].p, wanted, 0, &handles[i]) < 0)
          return Fail(L, "Error in %s (arg %d), expected '%s' got '%s'", f.m_szLongName, idx,
                      wanted && wanted->m_szReadableName ? wanted->m_szReadableName : "void*", TypeName(L, idx));
        // A null handle where an object is required: the kind message nil would give.
        if (!a[i].p && RequiresObject(arg.m_eKind))
          return Fail(L, "Error in %s (arg %d), expected '%s' got '%s'", f.m_szShortName, idx, arg.m_szDeclared, TypeName(L, idx));
        if (a[i].p && !holds.HoldHandle(handles[i])) return Fail(L, "not enough memory");
        break;
      }
      case VLuaKind::VoidPtr:
        if (ConvertPtr(L, idx, &a[i].p, nullptr) < 0)
          return Fail(L, "Error in %s, expected a %s at argument number %d\n", f.m_szLongName, "void*", idx);
        break;
      case VLuaKind::Int:
        NumberToInteger((double)lua_tonumber(L, idx), arg.m_iBits, true, a[i].i);
        break;
      case VLuaKind::Unsigned: {
        const double d = (double)lua_tonumber(L, idx);
        if (d < 0) return Fail(L, "number must not be negative");
        NumberToInteger(d, arg.m_iBits, false, a[i].i);
        break;
      }
      case VLuaKind::Float:
        a[i].f = NarrowFloat((double)lua_tonumber(L, idx));
        break;
      case VLuaKind::Double:
        a[i].d = (double)lua_tonumber(L, idx);
        break;
      case VLuaKind::Bool:
        a[i].b = lua_toboolean(L, idx) != 0;
        break;
      case VLuaKind::Text:
        a[i].s = lua_isnil(L, idx) ? "" : lua_tostring(L, idx);
        break;
      case VLuaKind::None:
        break;
    }
  }
  for (int i = n; i < f.m_iMaxArgs; ++i) {
    const VLuaArg& arg = f.m_pArgs[i];
    switch (arg.m_eKind) {
      case VLuaKind::Int:
        a[i].i = (int64_t)arg.m_fDefault;
        break;
      case VLuaKind::Unsigned:
        a[i].u = (uint64_t)arg.m_fDefault;
        break;
      case VLuaKind::Float:
        a[i].f = (float)arg.m_fDefault;
        break;
      case VLuaKind::Double:
        a[i].d = arg.m_fDefault;
        break;
      case VLuaKind::Bool:
        a[i].b = arg.m_fDefault != 0;
        break;
      case VLuaKind::Text:
        a[i].s = arg.m_pDefault ? static_cast<const char*>(arg.m_pDefault) : "";
        break;
      default:
        a[i].p = const_cast<void*>(arg.m_pDefault);
        break;
    }
  }
  return f.m_pfnBody(L, a);
}


// The answer of a call whose body ran: when its body refused a handle (its state was closing,
// see PushPointer) the call raises, with the error it raised already if any.
int Answer(lua_State* L, int n, size_t refusedBefore, const char* longName) {
  if (g_tHeld.m_iRefused == refusedBefore) return n;
  g_tHeld.m_iRefused = refusedBefore;
  return n < 0 ? n : Fail(L, "Error in %s, the Lua state is closing: no new objects", longName);
}

int Run(lua_State* L, const VLuaFunction& f) {
  if (OffEngineThread()) return Fail(L, "Error in %s, %s", f.m_szLongName, OTHER_THREAD_TEXT);
  GiveBackAbandoned(__builtin_frame_address(0));
  TakeHandedOver();
  const size_t refused = g_tHeld.m_iRefused;
  const int n = lua_gettop(L);
  VLuaValue a[MAX_ARGS];
  VLuaHandle* handles[MAX_ARGS] = {};
  if (f.m_iMinArgs != f.m_iMaxArgs) {
    // A function with defaults dispatches over its forms.
    if (FormFits(L, f, n, a, handles)) return Answer(L, RunConverted(L, f, n, a, handles, true), refused, f.m_szLongName);
    PushOverloadText(L, f);
    return -1;
  }
  if (n != f.m_iMaxArgs)
    return Fail(L, "Error in %s expected %d..%d args, got %d", f.m_szShortName, f.m_iMinArgs, f.m_iMaxArgs, n);
  for (int i = 0; i < n; ++i) {
    const VLuaArg& arg = f.m_pArgs[i];
    if (!KindFits(L, i + 1, arg))
      return Fail(L, "Error in %s (arg %d), expected '%s' got '%s'", f.m_szShortName, i + 1, arg.m_szDeclared, TypeName(L, i + 1));
  }
  return Answer(L, RunConverted(L, f, n, a, handles, false), refused, f.m_szLongName);
}

int RunOverload(lua_State* L, const VLuaOverload& o) {
  if (OffEngineThread()) return Fail(L, "Error in %s, %s", o.m_szLongName, OTHER_THREAD_TEXT);
  GiveBackAbandoned(__builtin_frame_address(0));
  TakeHandedOver();
  const size_t refused = g_tHeld.m_iRefused;
  const int n = lua_gettop(L);
  int count = 0;
  while (o.m_ppForms[count]) ++count;
  for (int k = 0; k < count; ++k) {
    const VLuaFunction& f = *o.m_ppForms[o.m_pOrder ? o.m_pOrder[k] : k];
    VLuaValue a[MAX_ARGS];
    VLuaHandle* handles[MAX_ARGS] = {};
    if (FormFits(L, f, n, a, handles)) return Answer(L, RunConverted(L, f, n, a, handles, true), refused, o.m_szLongName);
  }
  PushOverloadText(L, o);
  return -1;
}

}  // namespace VLua
