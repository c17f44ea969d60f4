// Calls a static function of a script binding module from C++.
#pragma once

#include "Base/VBase.h"

struct lua_State;

// Looks the function up in the global table `module`: first the flat name
// module[className .. "_" .. function] (the binding modules store their static
// functions this way, e.g. Quenvarel.CMover_Cast), then module[className][function].
// Both look-ups are raw (no metamethods run). They find what the table holds when the
// call is made: a script may have replaced, removed or added either entry, or put a table
// of its own in the global. So this calls a script's function by name; code that means a
// module's own C function (a cast the engine needs done) pushes that function itself
// inside VLuaProtectedCall::Run and calls it, as the game module's script manager does.
// The callee may take away what the call hands it. The call holds each 'E' object from its
// start to its end (Vision/VScriptObjectHold.h): one that the look-up, an earlier push or a
// script's finalizer took away before its own push goes to the function as nil (gone, or a
// component no longer on the owner it had). After the call the caller checks that an
// object lives before it uses it again.
//
// The signature lists the arguments before '>' and the results after it, one
// letter each: 'E' engine object (VTypedObject*, pushed as the plain engine handle,
// null as nil; no proxy callback is raised), 'i' int, 'f' double (floats promote),
// 'b' bool (passed as int), 's' text (null as nil). "E>E": one object in, one value out.
//
// The look-up, the pushes and the call are protected (a push may run a script's
// finalizer, which may raise). Returns the number of results left on top of the stack
// (as many as the signature asks for after '>'), 0 when the module or the function
// is missing (nothing is left on the stack), and -1 when the signature is invalid or
// an error was raised anywhere in the call (reported through Vision::Error as
// "LUA_CallStaticFunction: <module>.<class>_<function> failed: <text>"; nothing is left).
VISION_APIFUNC int LUA_CallStaticFunction(lua_State* L, const char* szModule, const char* szClassName,
                                          const char* szFunction, const char* szSignature, ...);
