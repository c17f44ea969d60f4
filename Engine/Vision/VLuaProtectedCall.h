// Calls from C++ into a Lua state, protected. Every Lua API call that allocates
// (a pushed text, a table, a userdata, a number read as text) may run a script's
// finalizer, and a finalizer may raise an error; a metamethod a table read meets
// may raise one too. Outside a protected call Lua answers such an error with a
// panic that ends the process. Everything the engine does in a Lua state from C++
// (and not from inside a C function that Lua called) therefore runs through
// VLuaProtectedCall::Run: an error there becomes a warning with its text, and the
// caller goes on.
#pragma once

#include <string>
#include <type_traits>

#include "Base/VBase.h"

struct lua_State;

namespace VLuaProtectedCall {
// A body: runs in a frame of its own on the state's stack, its arguments at 1..n;
// returns the number of values it leaves on top as its results (like a
// lua_CFunction). It may raise (lua_error) and may call Lua unprotected.
typedef int (*Body)(lua_State* L, void* pContext);

// Runs the body as a protected call. The iArgs values on top of the stack are its
// arguments (they are taken off the stack). On success its results replace them
// and their count is returned. On an error, raised by the body, by Lua code it
// ran or by a finalizer an allocation ran, the stack is left as it was without
// the arguments and -1 is returned; the error's text goes to pError when one is
// given, else out as the warning "<szWhat>: <text>" (Vision::Error).
// A null state, a negative count or fewer values on the stack than iArgs run
// nothing and return -1 (a warning).
VISION_APIFUNC int Run(lua_State* L, int iArgs, const char* szWhat, Body pfnBody, void* pContext,
                       std::string* pError = nullptr);

// The same with any callable taking the state and returning the result count.
template <class F, class = std::enable_if_t<!std::is_convertible_v<F, Body>>>
int Run(lua_State* L, int iArgs, const char* szWhat, F&& body, std::string* pError = nullptr) {
  using Callable = std::remove_reference_t<F>;
  return Run(
      L, iArgs, szWhat, [](lua_State* state, void* p) { return (*static_cast<Callable*>(p))(state); },
      const_cast<void*>(static_cast<const void*>(&body)), pError);
}

// The text of the error value at the index without converting it (a conversion
// allocates): a text as it is, a number formatted into the buffer as Lua would,
// anything else described by its type. Valid while the value stays on the stack.
VISION_APIFUNC const char* ErrorText(lua_State* L, int iIndex, char (&buffer)[64]);
}  // namespace VLuaProtectedCall
