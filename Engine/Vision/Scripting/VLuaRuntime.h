// The binding run-time under every Lua module of the engine and its plug-ins:
// handles on C++ objects, type, cast, class and module records, class
// metatables, type checks and casts between bound classes, ownership and
// collection, and the sharing of type records between the modules opened in one
// Lua state (registry key "swig_runtime_data_type_pointer4", version 4 of the
// shared type data). One copy lives in the engine library and is exported, so
// the engine's own module and the plug-ins' modules share it.
//
// The run-time works with any Lua 5.1 build: the engine links the C++ build, in
// which an error unwinds C++ frames, and a module may also be loaded into a C-built
// Lua, whose errors jump over them. Every function here and every wrapper built
// with Vision/Scripting/VLuaWrap.h raises its own Lua errors only from the outermost
// frame of the called C function, when no C++ object with a destructor is alive.
//
// Any Lua allocation (a pushed string, a number read as text, a new handle) may run a
// script's finalizer (a newproxy's __gc), which may collect handles by hand, call bound
// functions and raise. So a bound call holds what it works on: every object it converted
// stays until the call ends, however it ends, and nothing reads an object's memory after
// a Lua allocation unless the call holds the object (the run-time's own
// Vision/Scripting/VLuaCallHolds.h says how).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include <lua.hpp>

#include "Base/VBase.h"
#include "Vision/VisTypedEngineObject_cl.h"

struct VLuaClass;
struct VLuaCast;
struct VLuaHandleRecord;
class VWeakRefLink;

// What a handle of the type holds of its object. Of a type whose objects the engine disposes
// (engine objects): false when the object at the pointer is gone already (its weak references
// were cleared); else true, with the link the handle holds to learn of its disposal and the
// object's reference counter, which a call on the object holds. Of a reference-counted type that
// no link reports gone (a resource a manager or an owner keeps: a mesh, a texture, a surface):
// true, with no link and the counter, on which the handle then holds one reference for its life
// (see HeldReference). Of a plain type: true, with neither.
typedef bool (*VLuaEngineLink)(void* pObject, VWeakRefLink** ppLink, VRefCounter** ppCounter);

// A type record: one per pointer type a module mentions.
struct VLuaType {
  const char* m_szCodedName;     // the type's name with a prefix: "_p_CMover"
  const char* m_szReadableName;  // one or more forms separated by '|': "CMover *"
  void* m_pDynamicCast;          // not used
  VLuaCast* m_pCasts;            // the types that convert to this one, itself included
  VLuaClass* m_pClass;           // the class bound for the type, or null
  int m_iOwnData;                // not used (0)
  VLuaEngineLink m_pfnEngineLink;  // engine objects: how a handle learns of disposal; resources: what it holds
};

// Returns the address of the base part inside the derived object.
typedef void* (*VLuaConverter)(void* pObject);

// One entry of a type's cast list: a source type that converts to the type.
struct VLuaCast {
  VLuaType* m_pSource;
  VLuaConverter m_pfnConvert;  // null: the address is unchanged
  VLuaCast* m_pNext;
  VLuaCast* m_pPrev;
};

// A module's process-wide record. Modules opened in one Lua state form a ring.
struct VLuaModule {
  VLuaType** m_ppTypes;          // the resolved types (m_iSize entries and a null)
  size_t m_iSize;
  VLuaModule* m_pNext;           // the ring; null before the first opening
  VLuaType** m_ppTypeInitial;    // the module's own records, sorted by coded name
  VLuaCast** m_ppCastInitial;    // per type, an array ending with a null source
  void* m_pClientData;           // not used
  bool m_bResolved;              // the types were resolved (first opening done)
};

struct VLuaMethod {
  const char* m_szName;
  lua_CFunction m_pfnFunction;
};

struct VLuaAttribute {
  const char* m_szName;
  lua_CFunction m_pfnGet;
  lua_CFunction m_pfnSet;  // null: read-only
};

// A class bound to Lua.
struct VLuaClass {
  const char* m_szName;                // as in Lua: "CMover"
  VLuaType** m_ppType;                 // the slot of its type record
  lua_CFunction m_pfnConstructor;      // the module's entry under the class name, or null
  void (*m_pfnDestructor)(void*);      // collects an object a handle owns, or null
  const VLuaMethod* m_pMethods;        // ends with a null name
  const VLuaAttribute* m_pAttributes;  // ends with a null name
  VLuaClass** m_ppBases;               // resolved at opening; one slot per base name
  const char* const* m_pszBaseNames;   // readable names of the bases, null-terminated
};

// A handle: the Lua full userdata that stands for an object. Only the userdata the
// run-time made are handles: it lists each in a weak-keyed set in the registry, so that
// no other library's userdata, whatever its bytes or metatable, is ever read as one.
//
// A handle answers as a null handle (as nil would: a null pointer where a pointer is
// wanted, the kind message with 'nil' where an object is required, swig_type "nil")
// once its object is gone: the engine disposed of it (m_pLink cut: an entity removed,
// a particle ended, a component released, a scene unloaded), the handle was collected
// by a call of its __gc, or the owner of the object it is a member of is gone.
//
// A handle on a reference-counted object that no link reports gone (a resource: a mesh, a
// texture, a surface; see VLuaEngineLink) holds one reference on it for its life (HELD_REF):
// whatever its manager or its owner does meanwhile (a purge of the unused resources, the owner
// given another one or disposed), the object stays until the handle is collected (by its
// class's __gc, or by its keeper when it has no class) or the state's closer gives the
// reference back. An object that no reference keeps when it is pushed (a static one, one its
// owner keeps by other means) is not held.
//
// What a handle owns or holds a reference on is also recorded on the C++ side, in the state's
// record of its handles (m_pRecord, under the generation m_iRecordGeneration): Lua 5.1 may skip
// a handle's __gc (when finalizers nest to its limit of C calls), and the state's closing then
// gives back what is still recorded. The record is the one account: a handle whose record the
// closing took already (its generation moved on) gives back nothing when it is collected.
struct VLuaHandle {
  VLuaType* m_pType;
  int m_iOwn;            // 1: collecting the handle destroys the object
  uint16_t m_iMark;      // VLUA_HANDLE_MARK (seen in memory dumps; the handle set decides)
  uint16_t m_iFlags;     // VLUA_HANDLE_NODE_VALUES, VLUA_HANDLE_KEPT_LINK, VLUA_HANDLE_HELD_REF
  void* m_pObject;       // null only once the handle was collected
  VWeakRefLink* m_pLink;   // held: the engine object's link (or its owner's, for a member)
  VLuaHandle* m_pParent;   // a member of an object a handle owns: that handle (kept alive)
  VRefCounter* m_pCounter;  // a reference-counted object (or a member's owner): held by calls (and, HELD_REF, by the handle)
  VLuaHandleRecord* m_pRecord;  // the state's record of what the handle gives back, or null
  uint32_t m_iRecordGeneration;  // the record's generation when it was made for the handle
};
// NODE_VALUES: values were stored on the handle. KEPT_LINK: a keeper in the handle's
// environment gives back what the handle holds, the link or the reference (a handle without
// the collection of a class); when the keeper goes it also cuts the handle off its object, so
// that a handle a finalizer brought back to life after its keeper answers as a null handle.
// HELD_REF: the handle holds a reference on m_pCounter (a resource), until it is collected.
enum { VLUA_HANDLE_MARK = 0x5156, VLUA_HANDLE_NODE_VALUES = 1, VLUA_HANDLE_KEPT_LINK = 2, VLUA_HANDLE_HELD_REF = 4 };

// Constants of a module (kind 1: an integer pushed as a number; the others are
// known to the record format).
enum VLuaConstantKind_e { VLUA_CONST_INT = 1, VLUA_CONST_FLOAT, VLUA_CONST_STRING, VLUA_CONST_POINTER, VLUA_CONST_BINARY, VLUA_CONST_CHAR };
struct VLuaConstant {
  int m_iKind;
  const char* m_szName;
  long m_iValue;
  double m_fValue;
  const void* m_pValue;
  VLuaType** m_ppType;
};

struct VLuaModuleFunction {
  const char* m_szName;
  lua_CFunction m_pfnFunction;
};

struct VLuaModuleVariable {
  const char* m_szName;
  lua_CFunction m_pfnGet;  // no arguments, one result
  lua_CFunction m_pfnSet;  // one argument; null: none in ".set"
};

// Everything a module puts into Lua.
struct VLuaModuleDefinition {
  const char* m_szName;                  // the global name of the module table
  VLuaModule* m_pModule;
  const VLuaModuleFunction* m_pFunctions;  // ends with a null name
  const VLuaModuleVariable* m_pVariables;  // ends with a null name
  const VLuaConstant* m_pConstants;        // ends with kind 0
};

// Whether VLua::CloseLuaState runs the run-time's closer itself before Lua closes the state.
enum VLuaCloserRun_e {
  VLUA_CLOSER_FIRST,   // first, protected: what a host that closes its own states does
  VLUA_CLOSER_BY_LUA,  // left to the closer's finalizer, as a Lua of its own leaves it (tests of that road)
};

namespace VLua {
// Registry key of the first module of the ring, and the registry table of class metatables.
VISION_APIFUNC extern const char* const RUNTIME_REGISTRY_KEY;  // "swig_runtime_data_type_pointer4"
VISION_APIFUNC extern const char* const CLASS_TABLE_KEY;       // "SWIG"
// Registry table: handle address (light userdata) -> table of the "$node" names stored for it.
VISION_APIFUNC extern const char* const NODE_TABLE_KEY;
// Registry table: C function (light userdata) -> the one closure of it in the state.
VISION_APIFUNC extern const char* const FUNCTION_CACHE_KEY;

// Builds a module into the state, in the order of the module opening. On another thread than the
// engine's it raises before anything is built (RequireEngineThread); it never fails otherwise. In
// a Lua whose errors jump over C++ frames it keeps the module's library loaded (StayLoaded).
VISION_APIFUNC void OpenModule(lua_State* L, const VLuaModuleDefinition& def);
// Runs the run-time's closer of the state now, when it has not run: what the state's handles
// still own is destroyed and their references on engine objects are given back, every such
// handle answers as a null handle from then on, and the state takes no new object (a bound
// call that would make one raises "the Lua state is closing: no new objects"). A host calls it
// before lua_close, in a protected call (giving back may run anything): Lua skips the closer's
// own finalizer when finalizers nest to its limit of C calls as the state closes. Finalizers
// that run in lua_close afterwards find their handles null and give back nothing twice.
VISION_APIFUNC void RunCloser(lua_State* L);
// How many records of what handles own or hold are in use, in every state of the process: one
// per such handle and keeper still there (its collection, or its state's closer, takes it out
// of use). For the checks after a shut-down: once every state is closed it is 0. Records are
// pooled and never freed, so this is no count of memory. Read-only, constant time.
VISION_APIFUNC int GetRecordsInUse();
// Closes a state in which modules may be open, as every host of its own states does: the closer
// first (RunCloser, protected), then the collector brought to the end of its cycle, then
// lua_close. Lua 5.1 cannot close a state part way through a collection cycle once a finalizer
// collects as the state closes: lua_close moves every userdata with a finalizer onto its circular
// list of finalizers to call while the collector, in its sweep, may still point into one of them,
// and a full collection run by a finalizer then sweeps on through that circular list and never
// returns. A state between two cycles (or in the phase that calls finalizers) has no such
// pointer. So a full collection runs first, protected, and the collector is stopped after it, so
// that no step starts another cycle before lua_close (the end of the protected call checks the
// collector, and a script may have set its pause below what a collection leaves). A finalizer
// that raises in that collection (a warning) leaves the collector in the phase that calls
// finalizers, unless it stepped the collector itself before it raised; so the collection runs
// again after a raise, up to CLOSING_COLLECTIONS times.
enum { CLOSING_COLLECTIONS = 16 };
VISION_APIFUNC void CloseLuaState(lua_State* L, VLuaCloserRun_e eCloser = VLUA_CLOSER_FIRST);
// For a Lua of its own that opens a module (luaopen_...: the stock interpreter), where a
// finalizer is the run-time's only hook: puts a hook in front of the state's allocator that,
// when Lua frees the state's own block at the end of lua_close and the closer never ran
// (Lua skipped it), gives back what the state's handles still own and hold, calling no Lua.
// Called on the state's main thread (false otherwise, and when the closer ran already or no
// memory was left); once per state. lua_getallocf answers the hook from then on: a state made
// with it (lua_newstate(lua_getallocf(L, &ud), ud), as threading libraries make their lanes'
// states) allocates through the hook, on any thread, and the hook forwards to the allocator it
// was put in front of for as long as the process lives, also once this state has closed.
VISION_APIFUNC bool HookStateEnd(lua_State* L);
// The engine's thread. The modules and everything they reach (the engine's objects count their
// references without atomics) belong to one thread of the process: the first that starts the
// engine (Vision::Init) or opens a module, in any state; it stays the engine's thread until it
// ends before the process does (the process's main thread only when it ends alone, pthread_exit).
// Elsewhere the run-time refuses clearly: a module opening raises before it changes anything
// (RequireEngineThread), a bound call raises, a push of an object pushes nil and a conversion
// converts nothing, and what a state's closing or a handle's collection gives back is handed to the
// engine's thread (GiveBackHandedOver). Once the engine's thread has ended, no module opens
// anywhere and what is given back is given back where it happens.
//
// Claims the engine's thread for the calling thread when no thread has it yet; answers whether the
// calling thread is the engine's thread.
VISION_APIFUNC bool ClaimEngineThread();
// Whether the calling thread is the engine's thread (false while no thread is).
VISION_APIFUNC bool IsEngineThread();
// A module's opening (szModule: its name) on the calling thread: claims the engine's thread when
// no thread has it, and raises "Unable to open the Lua module '<name>' on this thread: ..." on any
// other thread, before anything is changed. VLua::OpenModule and the exported entries
// (luaopen_Quenvarel, luaopen_Vision) call it first. Raises from its own frame: call it where no
// C++ object with a destructor is alive.
VISION_APIFUNC void RequireEngineThread(lua_State* L, const char* szModule);
// On the engine's thread: gives back what closings and collections on other threads handed over
// (objects handles owned, references on links and resources). The run-time does it itself at
// every bound call, collection, module opening and closing on the engine's thread, when a module
// leaves the process there (ForgetModule) and when that thread ends; a host may call it at any time
// on that thread (elsewhere it does nothing).
VISION_APIFUNC void GiveBackHandedOver();
// How many give-backs wait for the engine's thread (for the checks after a test or a shut-down).
VISION_APIFUNC int GetHandedOverCount();

// Keeps the library that holds the address loaded until the process ends (false: it was not
// found). A Lua interpreter unloads the library of a C module (package.loadlib, require) when
// it closes its state, while finalizers of that state may still be calling into it: the
// exported opening of a module (luaopen_...) calls this. The opening that an engine or
// plug-in does itself (OpenModule) does not, so that the engine can still unload its plug-ins,
// unless the process's Lua jumps over C++ frames when it raises (a C build): what the calls an
// error abandons held may need the library's code as long as the thread lives. A library's own
// record of how it ends calls it too, once the process's exit reached its static objects
// (Base/VLibraryStatic.h).
VISION_APIFUNC bool StayLoaded(const void* pAddressInLibrary);

// The handle at the index when it is a full userdata made by this run-time (one of its
// handle set), else null. Its type record may still belong to a module that left the
// process: check it with IsKnownType before following a pointer in it.
VISION_APIFUNC VLuaHandle* GetHandle(lua_State* L, int iIndex);
// The object of a member handle, or null when it or an owner is gone.
VISION_APIFUNC void* MemberObject(const VLuaHandle* h);
// The object of a handle, or null when it is gone (see VLuaHandle).
inline void* HandleObject(const VLuaHandle* h) {
  if (!h || h->m_pParent) return MemberObject(h);
  return h->m_pLink && !h->m_pLink->IsAlive() ? nullptr : h->m_pObject;
}
inline bool IsGone(const VLuaHandle* h) { return HandleObject(h) == nullptr; }
// Whether the value at the index is a handle whose object is gone.
VISION_APIFUNC bool IsNullHandle(lua_State* L, int iIndex);
// Whether the record is a type of a module in the state's ring (or of the engine's module).
VISION_APIFUNC bool IsKnownType(lua_State* L, const VLuaType* pType);

// Converts a Lua value to a pointer: 0 and the pointer, or -1. nil and a handle whose
// object is gone give null. Flags
// bit 1 clears the handle's own flag. A null wanted type returns the pointer as is.
// ppHandle, when given, receives the handle converted (null for nil).
VISION_APIFUNC int ConvertPtr(lua_State* L, int iIndex, void** ppOut, VLuaType* pWanted, int iFlags = 0,
                              VLuaHandle** ppHandle = nullptr);
// Takes a module out of the process before its library goes: on the engine's thread it first
// gives back what other threads handed over (objects of its classes need its code to go); then its
// casts leave the cast lists of shared records, casts of other modules from its types go too, and
// it leaves its ring. Lua states that opened it must be closed before its library is unloaded, and
// the library is unloaded on the engine's thread (docs/lua-module.md, "Unloading the library").
VISION_APIFUNC void ForgetModule(VLuaModule* pModule);

// Pushes a handle on the object, or nil for null (and for an engine object that is gone
// already). Handles of classes get the class metatable. A handle on an engine object
// holds the object's weak-reference link and answers as a null handle once the engine
// disposed of the object (also when a finalizer run by the push's own allocation does). A
// handle on a resource holds one reference on it (see VLuaHandle), taken before the push's
// first allocation. A new object to own (iOwn 1) is destroyed when the push raises: its handle
// owns it from the moment the push is done. Once the state has begun to close and its closer
// has run, nothing would collect a new handle: one that would own an object (destroyed at
// once), hold an engine object or hold a resource is refused, nil is pushed, and the bound
// call (VLua::Run) raises "Error in <name>, the Lua state is closing: no new objects".
VISION_APIFUNC void PushPointer(lua_State* L, void* pObject, VLuaType* pType, int iOwn);
// Pushes a handle on a member of the object at iParentIndex, not owned; while the
// handle lives it keeps that parent handle alive when the parent owns its object, and
// it answers as a null handle once the parent's object is gone.
VISION_APIFUNC void PushMember(lua_State* L, int iParentIndex, void* pMember, VLuaType* pType);
// Pushes a handle that owns a copy of a plain value (a type without a class):
// the copy lies in the handle's own block and goes with it. A value of up to 64 bytes is
// read before the allocation; a larger one after it (pass a copy the caller holds).
VISION_APIFUNC void PushPlainCopy(lua_State* L, const void* pData, size_t iSize, VLuaType* pType);
// A reference taken on the reference counter of a handle's object, which the caller
// gives back (Release) later. Null (nothing taken): its object gone, or an object that no
// reference keeps (a static object, one that is not reference-counted).
inline VRefCounter* Hold(const VLuaHandle* h) {
  if (!h || !h->m_pCounter || !HandleObject(h) || h->m_pCounter->GetRefCount() <= 0) return nullptr;
  h->m_pCounter->AddRef();
  return h->m_pCounter;
}

// Pushes the parts (null ones skipped) one after another as one string. Every part is
// read in full before the one Lua allocation, so a part may point into an object (its
// name, its key) that a finalizer run by that allocation changes or frees.
VISION_APIFUNC void PushTextParts(lua_State* L, const char* const* ppParts, size_t iCount);
inline void PushTextParts(lua_State* L, std::initializer_list<const char*> parts) {
  PushTextParts(L, parts.begin(), parts.size());
}
// The text that messages and swig_type give for the value at the index.
VISION_APIFUNC const char* TypeName(lua_State* L, int iIndex);
// Pushes the registry's metatable of the class name, or nil.
VISION_APIFUNC void PushClassMetatable(lua_State* L, const char* szClassName);

// The record of the engine's own module (its types are found by every module's
// first opening, whether or not the engine's module is open in that state).
VISION_APIFUNC VLuaModule* GetEngineModule();

// Converter of a derived class to one of its bases.
template <class Derived, class Base>
void* Upcast(void* p) {
  return static_cast<Base*>(static_cast<Derived*>(p));
}
template <class T>
void Delete(void* p) {
  delete static_cast<T*>(p);
}
// The destructor of a reference-counted object a handle owns: the handle holds one
// reference (taken by the constructor) and gives it back.
template <class T>
void ReleaseOwned(void* p) {
  static_cast<T*>(p)->Release();
}
// The link of an engine object type T, which converts to VisTypedEngineObject_cl
// (see VLuaEngineLink).
template <class T>
bool EngineLink(void* p, VWeakRefLink** ppLink, VRefCounter** ppCounter) {
  VisTypedEngineObject_cl* o = static_cast<T*>(p);
  *ppLink = o->GetWeakRefLink();
  *ppCounter = o;
  return *ppLink != nullptr;
}
// The "link" of a reference-counted type T that no link reports gone (a resource): none, and
// the counter, on which a handle holds one reference for its life (see VLuaEngineLink).
template <class T>
bool HeldReference(void* p, VWeakRefLink** ppLink, VRefCounter** ppCounter) {
  *ppLink = nullptr;
  *ppCounter = static_cast<T*>(p);
  return true;
}
// The same for a type whose objects may or may not be engine objects: the engine's
// type system tells (a plain typed object has no link and is never gone).
VISION_APIFUNC bool TypedObjectLink(void* p, VWeakRefLink** ppLink, VRefCounter** ppCounter);
}  // namespace VLua
