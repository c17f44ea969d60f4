#include "Vision/Scripting/VLuaRuntime.h"

#include "Base/VDispatch.h"
#include "Vision/Scripting/VLuaCallHolds.h"
#include "Vision/VLuaProtectedCall.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace VLua {
const char* const RUNTIME_REGISTRY_KEY = "swig_runtime_data_type_pointer4";
const char* const CLASS_TABLE_KEY = "SWIG";
const char* const NODE_TABLE_KEY = "VLuaHandleNodeValues";
const char* const FUNCTION_CACHE_KEY = "VLuaFunctions";
}  // namespace VLua

namespace {
void FreeBlock(void* p) { free(p); }
// The most entries a thread's calls hold (see VLuaCallHolds.h).
constexpr size_t MAX_HELD = 1 << 16;

// Registry key (its address, a light userdata: no text to hash on every look-up) of the
// set of the handles the run-time made in the state: a table with weak keys, handle -> true.
const char g_HandleSetKey = 0;
void PushHandleSet(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&g_HandleSetKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
}

// The state's record of what its handles hold, on the C++ side. Lua 5.1 takes a userdata off
// its list of pending finalizers before it calls the userdata's __gc, and when that call cannot
// be made (finalizers nested to Lua's limit of C calls raise "C stack overflow") the __gc never
// runs; the handle set, weak-keyed, loses the handle at the next collection. So every handle
// that owns an object or holds a reference on a link or a resource, and every keeper, has a
// record here: its collection (Collect, ReleaseKeeper) or its being collected by hand gives back
// what it holds and drops the record, and the state's closer gives back what is still recorded,
// once. A record never points into Lua's memory (a handle's block may be freed when the state
// closes): it keeps the object, its type, the link and the resource themselves.
//
// The record is the one account of what is to be given back: whoever takes it out of use gives
// back what it holds, and nobody else does. A handle or keeper names its record by address and
// generation; taking a record out of use moves its generation on, so that a handle or keeper
// whose record was taken already (by the closer, in whatever order the finalizers run around it)
// finds a generation that is not its own and gives back nothing. Record blocks are never freed:
// a state's blocks go back to a pool of the process when its closer has run, and a later state
// takes them from there, so that a finalizer that runs after its state's closer still reads a
// record's generation in live memory. Making and dropping a record is O(1), from the state's free
// list.
}  // namespace

struct VLuaHandleRegistry;
struct VLuaCloseHook;
struct VLuaHandleRecord {
  // Moves on each time the record is taken out of use. Atomic: a finalizer of a closed state
  // reads it while another thread's state may be using the record again.
  std::atomic<uint32_t> m_iGeneration{1};
  VLuaHandleRegistry* m_pRegistry = nullptr;  // the record's state while in use; null while free
  VLuaHandleRecord* m_pNextFree = nullptr;    // a free record: the next free one of its state
  VLuaType* m_pType = nullptr;                // of the object owned (its destructor is the type's class's)
  void* m_pObject = nullptr;                  // the object the handle owns, or null
  VWeakRefLink* m_pLink = nullptr;            // a reference on the link, or null
  VRefCounter* m_pCounter = nullptr;          // a reference on a resource, or null
};

namespace {
constexpr size_t RECORDS_PER_BLOCK = 64;
}  // namespace
struct VLuaRecordBlock {
  VLuaRecordBlock* m_pNext = nullptr;  // the next block of the same state, or of the pool
  VLuaHandleRecord m_Records[RECORDS_PER_BLOCK];
};
struct VLuaHandleRegistry {
  VLuaHandleRecord* m_pFree = nullptr;
  VLuaRecordBlock* m_pBlocks = nullptr;
  VLuaCloseHook* m_pHook = nullptr;  // the allocator hook of the state's end, or null
};

namespace {
// The blocks no state uses, kept for the next (never freed).
std::mutex g_BlockPoolMutex;
VLuaRecordBlock* g_pPooledBlocks = nullptr;
// The records in use in every state of the process (VLua::GetRecordsInUse).
std::atomic<int> g_iRecordsInUse{0};

VLuaRecordBlock* TakeBlock() {
  {
    std::lock_guard<std::mutex> lock(g_BlockPoolMutex);
    if (VLuaRecordBlock* block = g_pPooledBlocks) {
      g_pPooledBlocks = block->m_pNext;
      block->m_pNext = nullptr;
      return block;
    }
  }
  return new (std::nothrow) VLuaRecordBlock();
}

// A record of the object, the link and the resource (null: no memory left), and its generation.
// Only the record itself and the registry are touched.
VLuaHandleRecord* NewRecord(VLuaHandleRegistry* registry, VLuaType* type, void* object, VWeakRefLink* link,
                            VRefCounter* counter, uint32_t* pGeneration) {
  if (!registry->m_pFree) {
    VLuaRecordBlock* block = TakeBlock();
    if (!block) return nullptr;
    block->m_pNext = registry->m_pBlocks;
    registry->m_pBlocks = block;
    for (size_t i = RECORDS_PER_BLOCK; i > 0; --i) {
      block->m_Records[i - 1].m_pNextFree = registry->m_pFree;
      registry->m_pFree = &block->m_Records[i - 1];
    }
  }
  VLuaHandleRecord* r = registry->m_pFree;
  registry->m_pFree = r->m_pNextFree;
  r->m_pRegistry = registry;
  r->m_pNextFree = nullptr;
  r->m_pType = type;
  r->m_pObject = object;
  r->m_pLink = link;
  r->m_pCounter = counter;
  *pGeneration = r->m_iGeneration.load(std::memory_order_relaxed);
  g_iRecordsInUse.fetch_add(1, std::memory_order_relaxed);
  return r;
}
// Whether the record is still in use under the generation its handle or keeper was given.
bool RecordInUse(const VLuaHandleRecord* r, uint32_t generation) {
  return r && r->m_iGeneration.load(std::memory_order_acquire) == generation;
}
// Takes the record out of use and answers what it held (false: it was taken already, by the
// closer or an earlier collection, and nothing is to be given back).
struct VLuaRecorded {
  VLuaType* m_pType;
  void* m_pObject;
  VWeakRefLink* m_pLink;
  VRefCounter* m_pCounter;
};
bool TakeRecord(VLuaHandleRecord* r, uint32_t generation, VLuaRecorded* pHeld) {
  if (!RecordInUse(r, generation)) return false;
  *pHeld = {r->m_pType, r->m_pObject, r->m_pLink, r->m_pCounter};
  VLuaHandleRegistry* registry = r->m_pRegistry;
  r->m_iGeneration.store(generation + 1, std::memory_order_release);
  r->m_pRegistry = nullptr;
  r->m_pType = nullptr;
  r->m_pObject = nullptr;
  r->m_pLink = nullptr;
  r->m_pCounter = nullptr;
  r->m_pNextFree = registry->m_pFree;
  registry->m_pFree = r;
  g_iRecordsInUse.fetch_sub(1, std::memory_order_relaxed);
  return true;
}

// The modules resolved in the process (see ShareTypes and ForgetModule): a type of one of them
// is known without asking a Lua state, so that what a record holds can be given back where no
// Lua may be called (the state's end, see VLuaCloseHook).
std::mutex g_LiveModulesMutex;
constexpr size_t MAX_LIVE_MODULES = 64;
VLuaModule* g_LiveModules[MAX_LIVE_MODULES] = {};
size_t g_iLiveModules = 0;
void AddLiveModule(VLuaModule* m) {
  std::lock_guard<std::mutex> lock(g_LiveModulesMutex);
  for (size_t i = 0; i < g_iLiveModules; ++i)
    if (g_LiveModules[i] == m) return;
  if (g_iLiveModules < MAX_LIVE_MODULES) g_LiveModules[g_iLiveModules++] = m;
}
void RemoveLiveModule(VLuaModule* m) {
  std::lock_guard<std::mutex> lock(g_LiveModulesMutex);
  for (size_t i = 0; i < g_iLiveModules; ++i)
    if (g_LiveModules[i] == m) {
      g_LiveModules[i] = g_LiveModules[--g_iLiveModules];
      g_LiveModules[g_iLiveModules] = nullptr;
      return;
    }
}
// Whether the type is a record of a module still in the process (only such records are read).
bool TypeOfLiveModule(const VLuaType* type) {
  if (!type) return false;
  std::lock_guard<std::mutex> lock(g_LiveModulesMutex);
  for (size_t i = 0; i < g_iLiveModules; ++i) {
    const VLuaModule* m = g_LiveModules[i];
    for (size_t k = 0; k < m->m_iSize; ++k)
      if (m->m_ppTypes[k] == type) return true;
  }
  return false;
}
// The engine's thread (VLua::ClaimEngineThread): none yet, ended, or the identity of the thread.
constexpr uintptr_t ENGINE_THREAD_NONE = 0;
constexpr uintptr_t ENGINE_THREAD_ENDED = 1;
std::atomic<uintptr_t> g_iEngineThread{ENGINE_THREAD_NONE};
// Its address is the thread's identity while the thread lives.
constinit thread_local char t_cThreadMark = 0;
uintptr_t ThisThread() { return reinterpret_cast<uintptr_t>(&t_cThreadMark); }
// The process's main thread (its end is the process's).
bool IsMainThread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

// What closings and collections on other threads than the engine's took out of their records: the
// engine's objects count their references without atomics, so only the engine's thread gives them
// back (VLua::GiveBackHandedOver). The list and the count are the mutex's; the flag tells the
// engine's thread's calls, without the mutex, that something waits.
struct VLuaHandedOver {
  VLuaHandedOver* m_pNext;
  VLuaRecorded m_Held;
};
std::mutex g_HandOverMutex;
VLuaHandedOver* g_pHandedOver = nullptr;
int g_iHandedOver = 0;
// Off the engine's thread while that thread lives: hands what a record held over to it (true).
// False: it is given back here (on the engine's thread, while no thread is the engine's, once it
// ended, or when no memory is left for the hand-over).
bool HandOver(const VLuaRecorded& held) {
  if (VLua::OnEngineThread()) return false;
  if (!held.m_pObject && !held.m_pLink && !held.m_pCounter) return true;
  std::lock_guard<std::mutex> lock(g_HandOverMutex);
  const uintptr_t owner = g_iEngineThread.load(std::memory_order_acquire);
  if (owner == ENGINE_THREAD_NONE || owner == ENGINE_THREAD_ENDED) return false;
  auto* node = new (std::nothrow) VLuaHandedOver{g_pHandedOver, held};
  if (!node) return false;
  g_pHandedOver = node;
  ++g_iHandedOver;
  VLua::g_bHandedOver.store(true, std::memory_order_release);
  return true;
}

// Gives back what a record held (taken out of use already): the object the handle owned,
// destroyed by its type's destructor while the type is known (or when the outermost call
// holding it ends), the reference on the link and the reference on the resource. Calls no Lua.
// Off the engine's thread it is handed over to that thread instead.
void GiveBackRecorded(const VLuaRecorded& held) {
  if (HandOver(held)) return;
  VLuaType* type = held.m_pType;
  if (held.m_pObject && TypeOfLiveModule(type) && type->m_pClass && type->m_pClass->m_pfnDestructor) {
    void (*destroy)(void*) = type->m_pClass->m_pfnDestructor;
    if (!VLua::DeferDestruction(held.m_pObject, destroy)) destroy(held.m_pObject);
  }
  if (held.m_pLink) held.m_pLink->Release();
  if (held.m_pCounter) held.m_pCounter->Release();
}
void DetachHook(VLuaHandleRegistry* registry);
// The end of a state's records (its closer, or the state's end when Lua skipped the closer):
// every record still in use is taken out of use and given back, its blocks go to the pool and
// the registry is deleted. Giving back may run anything, which may take other records of the
// state out of use (a keeper's finalizer); no record is made any more (the closer let go of the
// registry first). Calls no Lua.
void RetireRegistry(VLuaHandleRegistry* registry) {
  DetachHook(registry);
  for (VLuaRecordBlock* block = registry->m_pBlocks; block; block = block->m_pNext)
    for (VLuaHandleRecord& record : block->m_Records) {
      VLuaRecorded held;
      if (record.m_pRegistry == registry && TakeRecord(&record, record.m_iGeneration.load(std::memory_order_relaxed), &held))
        GiveBackRecorded(held);
    }
  if (VLuaRecordBlock* first = registry->m_pBlocks) {
    VLuaRecordBlock* last = first;
    while (last->m_pNext) last = last->m_pNext;
    std::lock_guard<std::mutex> lock(g_BlockPoolMutex);
    last->m_pNext = g_pPooledBlocks;
    g_pPooledBlocks = first;
  }
  delete registry;
}

// A ring longer than this is broken (a module moved between the rings of two states);
// walks stop there instead of looping.
constexpr int MAX_RING_MODULES = 64;
// Bases deeper than this are not followed (a broken base list).
constexpr int MAX_BASE_DEPTH = 32;

int Abs(lua_State* L, int i) { return (i > 0 || i <= LUA_REGISTRYINDEX) ? i : lua_gettop(L) + i + 1; }

VLuaModule* RingHead(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, VLua::RUNTIME_REGISTRY_KEY);
  VLuaModule* m = lua_islightuserdata(L, -1) ? static_cast<VLuaModule*>(lua_touserdata(L, -1)) : nullptr;
  lua_pop(L, 1);
  return m;
}

// Calls f(module) for every module of the state's ring, then for the engine's module
// when it was not among them; stops when f answers true.
template <class F>
bool ForEachModule(lua_State* L, VLuaModule* pSkip, F&& f) {
  VLuaModule* engine = VLua::GetEngineModule();
  bool engineSeen = false;
  if (VLuaModule* head = L ? RingHead(L) : nullptr) {
    VLuaModule* p = head;
    for (int n = 0; p && n < MAX_RING_MODULES; ++n) {
      if (p == engine) engineSeen = true;
      if (p != pSkip && f(p)) return true;
      p = p->m_pNext;
      if (p == head) break;
    }
  }
  if (!engineSeen && engine && engine != pSkip) return f(engine);
  return false;
}

// The other modules of a module's ring (the ring links are process-wide), and the engine's.
template <class F>
bool ForEachOtherModule(VLuaModule* m, F&& f) {
  VLuaModule* engine = VLua::GetEngineModule();
  bool engineSeen = (m == engine);
  VLuaModule* p = m->m_pNext;
  for (int n = 0; p && p != m && n < MAX_RING_MODULES; ++n) {
    if (p == engine) engineSeen = true;
    if (f(p)) return true;
    p = p->m_pNext;
  }
  if (!engineSeen && engine) return f(engine);
  return false;
}

// Bisection over a module's types by coded name.
VLuaType* FindCodedName(const VLuaModule* m, const char* name) {
  size_t lo = 0, hi = m->m_iSize;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    const VLuaType* t = m->m_ppTypes[mid];
    if (!t) return nullptr;
    int c = strcmp(name, t->m_szCodedName);
    if (c == 0) return m->m_ppTypes[mid];
    if (c < 0) hi = mid;
    else lo = mid + 1;
  }
  return nullptr;
}

VLuaType* FindInOtherModules(VLuaModule* m, const char* codedName) {
  VLuaType* found = nullptr;
  ForEachOtherModule(m, [&](VLuaModule* p) { return (found = FindCodedName(p, codedName)) != nullptr; });
  return found;
}

bool CastListNames(const VLuaType* t, const VLuaType* source) {
  for (const VLuaCast* c = t->m_pCasts; c; c = c->m_pNext)
    if (c->m_pSource == source) return true;
  return false;
}

bool CastIsLinked(const VLuaType* t, const VLuaCast* cast) {
  for (const VLuaCast* c = t->m_pCasts; c; c = c->m_pNext)
    if (c == cast) return true;
  return false;
}

// Resolves a module's types, once per process: each type that another module of its ring (or
// the engine's module) has already is taken from it, with this module's class record written into
// it and this module's casts added to its list; the module's own record otherwise.
void ResolveTypes(VLuaModule* m) {
  for (size_t i = 0; i < m->m_iSize; ++i) {
    VLuaType* own = m->m_ppTypeInitial[i];
    VLuaType* found = FindInOtherModules(m, own->m_szCodedName);
    VLuaType* used = found ? found : own;
    if (found && found != own && own->m_pClass) found->m_pClass = own->m_pClass;
    for (VLuaCast* c = m->m_ppCastInitial[i]; c && c->m_pSource; ++c) {
      if (VLuaType* src = FindInOtherModules(m, c->m_pSource->m_szCodedName)) c->m_pSource = src;
      // A source named once is enough; a record is never linked twice.
      if (CastListNames(used, c->m_pSource) || CastIsLinked(used, c)) continue;
      c->m_pPrev = nullptr;
      c->m_pNext = used->m_pCasts;
      if (used->m_pCasts) used->m_pCasts->m_pPrev = c;
      used->m_pCasts = c;
    }
    m->m_ppTypes[i] = used;
  }
  m->m_ppTypes[m->m_iSize] = nullptr;
  m->m_bResolved = true;
  AddLiveModule(m);
}

// Joins the state's ring and, at the first opening in the process, resolves the types.
void ShareTypes(lua_State* L, VLuaModule* m) {
  if (!m->m_pNext) m->m_pNext = m;
  if (VLuaModule* head = RingHead(L)) {
    bool inRing = false;
    VLuaModule* p = head;
    for (int n = 0; p && n < MAX_RING_MODULES; ++n) {
      if (p == m) {
        inRing = true;
        break;
      }
      p = p->m_pNext;
      if (p == head) break;
    }
    if (!inRing) {
      m->m_pNext = head->m_pNext ? head->m_pNext : head;
      head->m_pNext = m;
    }
  } else {
    lua_pushlightuserdata(L, m);
    lua_setfield(L, LUA_REGISTRYINDEX, VLua::RUNTIME_REGISTRY_KEY);
  }
  if (m->m_bResolved) return;
  // The engine's records are taken whether or not its module is open in the state, and they come
  // with the engine's casts: its types are resolved first (against its own records only, its
  // module being in no ring yet), so that every conversion between engine types (a component's
  // "IVObjectComponent *" handle to "VTypedObject *") holds whichever module is open.
  VLuaModule* engine = VLua::GetEngineModule();
  if (engine && engine != m && !engine->m_bResolved) ResolveTypes(engine);
  ResolveTypes(m);
}

void PropagateClass(VLuaType* t, VLuaClass* cls, int depth) {
  if (depth > MAX_BASE_DEPTH) return;
  for (VLuaCast* c = t->m_pCasts; c; c = c->m_pNext) {
    VLuaType* src = c->m_pSource;
    if (src && !c->m_pfnConvert && !src->m_pClass) {
      src->m_pClass = cls;
      PropagateClass(src, cls, depth + 1);
    }
  }
}

// Whether a readable text names the wanted form, blanks ignored, among its '|'-separated forms.
bool ReadableNamesMatch(const char* readable, const char* wanted) {
  if (!readable || !wanted) return false;
  const char* r = readable;
  while (true) {
    const char* w = wanted;
    while (true) {
      while (*r == ' ') ++r;
      while (*w == ' ') ++w;
      if (*r == '|' || *r == '\0') {
        if (*w == '\0') return true;
        break;
      }
      if (*r != *w) break;
      ++r;
      ++w;
    }
    while (*r && *r != '|') ++r;
    if (!*r) return false;
    ++r;
  }
}

VLuaType* FindBaseType(lua_State* L, const char* baseName) {
  VLuaType* found = nullptr;
  ForEachModule(L, nullptr, [&](VLuaModule* p) { return (found = FindCodedName(p, baseName)) != nullptr; });
  if (found) return found;
  ForEachModule(L, nullptr, [&](VLuaModule* p) {
    for (size_t i = 0; i < p->m_iSize; ++i)
      if (p->m_ppTypes[i] && ReadableNamesMatch(p->m_ppTypes[i]->m_szReadableName, baseName)) {
        found = p->m_ppTypes[i];
        return true;
      }
    return false;
  });
  return found;
}

void ResolveBases(lua_State* L, VLuaClass* cls) {
  if (!cls->m_pszBaseNames || !cls->m_ppBases) return;
  for (int i = 0; cls->m_pszBaseNames[i]; ++i) {
    if (cls->m_ppBases[i]) continue;
    if (VLuaType* t = FindBaseType(L, cls->m_pszBaseNames[i])) cls->m_ppBases[i] = t->m_pClass;
  }
}

// The "$node-%p-%s$" name of a key stored on the handle at index 1.
void PushNodeName(lua_State* L, int handleIndex, int keyIndex) {
  const void* block = lua_touserdata(L, handleIndex);
  switch (lua_type(L, keyIndex)) {
    case LUA_TSTRING:
    case LUA_TNUMBER: {
      lua_pushvalue(L, keyIndex);
      const char* key = lua_tostring(L, -1);
      lua_pushfstring(L, "$node-%p-%s$", block, key);
      lua_remove(L, -2);
      break;
    }
    case LUA_TBOOLEAN:
      lua_pushfstring(L, "$node-%p-%s$", block, lua_toboolean(L, keyIndex) ? "true" : "false");
      break;
    case LUA_TNIL:
    case LUA_TNONE:
      lua_pushfstring(L, "$node-%p-%s$", block, "nil");
      break;
    default:
      lua_pushfstring(L, "$node-%p-%s: %p$", block, lua_typename(L, lua_type(L, keyIndex)), lua_topointer(L, keyIndex));
      break;
  }
}

// Pushes the registry table of a key, creating it when absent.
void PushRegistryTable(lua_State* L, const char* key) {
  lua_getfield(L, LUA_REGISTRYINDEX, key);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, key);
  }
}

// The object of a metamethod of a class (argument 1) is checked as the object of a
// method is. Its kind: a value that is no userdata raises the kind message with the
// metamethod's name. Its conversion, where the metamethod uses the value itself: a
// userdata that does not convert to the class (another library's, a light userdata, a
// handle of another class) raises the conversion message with "<class>_<metamethod>";
// a null handle of the class passes (the values stored on it stay readable).
void CheckMetaKind(lua_State* L, const VLuaClass* cls, const char* method) {
  if (lua_isuserdata(L, 1)) return;
  lua_pushfstring(L, "Error in %s (arg %d), expected '%s *' got '%s'", method, 1, cls->m_szName, VLua::TypeName(L, 1));
  lua_error(L);
}
void CheckMetaSelf(lua_State* L, const VLuaClass* cls, const char* method) {
  CheckMetaKind(L, cls, method);
  VLuaType* type = cls->m_ppType ? *cls->m_ppType : nullptr;
  void* object = nullptr;
  if (!type || VLua::ConvertPtr(L, 1, &object, type) < 0) {
    lua_pushfstring(L, "Error in %s_%s (arg %d), expected '%s' got '%s'", cls->m_szName, method, 1,
                    type && type->m_szReadableName ? type->m_szReadableName : "void*", VLua::TypeName(L, 1));
    lua_error(L);
  }
}

const VLuaClass* UpvalueClass(lua_State* L, int upvalue) {
  return static_cast<const VLuaClass*>(lua_touserdata(L, lua_upvalueindex(upvalue)));
}

// __index of a class metatable. Upvalues: ".get", ".fn", the metatable, the class record.
// The kind of argument 1 is checked first; a getter, a method or "__getitem" found for
// the key checks the value as every wrapper does, and the value is checked as a handle of
// the class before a value stored on it is read.
int InstanceIndex(lua_State* L) {
  CheckMetaKind(L, UpvalueClass(L, 4), "__index");
  lua_settop(L, 2);
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  if (lua_isfunction(L, -1)) {
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    return 1;
  }
  lua_pop(L, 1);
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(2));
  if (lua_isfunction(L, -1)) return 1;
  lua_pop(L, 1);
  lua_pushliteral(L, "__getitem");
  lua_rawget(L, lua_upvalueindex(3));
  if (lua_isfunction(L, -1)) {
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_call(L, 2, 1);
    return 1;
  }
  lua_pop(L, 1);
  CheckMetaSelf(L, UpvalueClass(L, 4), "__index");
  PushNodeName(L, 1, 2);
  lua_rawget(L, LUA_GLOBALSINDEX);
  return 1;
}

// __newindex of a class metatable. Upvalues: ".set", the metatable, the class record.
// Checked as __index is: the kind first, the conversion before a value is stored on it.
int InstanceNewIndex(lua_State* L) {
  CheckMetaKind(L, UpvalueClass(L, 3), "__newindex");
  lua_settop(L, 3);
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  if (lua_isfunction(L, -1)) {
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 3);
    lua_call(L, 2, 0);
    return 0;
  }
  lua_pop(L, 1);
  lua_pushliteral(L, "__setitem");
  lua_rawget(L, lua_upvalueindex(2));
  if (lua_isfunction(L, -1)) {
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_call(L, 3, 0);
    return 0;
  }
  lua_pop(L, 1);
  CheckMetaSelf(L, UpvalueClass(L, 3), "__newindex");
  PushNodeName(L, 1, 2);  // 4
  lua_pushvalue(L, 4);
  lua_pushvalue(L, 3);
  lua_rawset(L, LUA_GLOBALSINDEX);
  // Remember the name, so that the value goes with the handle.
  if (VLuaHandle* h = VLua::GetHandle(L, 1)) {
    PushRegistryTable(L, VLua::NODE_TABLE_KEY);  // 5
    lua_pushlightuserdata(L, h);
    lua_rawget(L, 5);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushlightuserdata(L, h);
      lua_pushvalue(L, -2);
      lua_rawset(L, 5);
    }
    lua_pushvalue(L, 4);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    h->m_iFlags |= VLUA_HANDLE_NODE_VALUES;
  }
  return 0;
}

void RemoveNodeValues(lua_State* L, VLuaHandle* h) {
  lua_getfield(L, LUA_REGISTRYINDEX, VLua::NODE_TABLE_KEY);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  int nodes = lua_gettop(L);
  lua_pushlightuserdata(L, h);
  lua_rawget(L, nodes);
  if (lua_istable(L, -1)) {
    int names = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, names)) {
      lua_pop(L, 1);
      lua_pushvalue(L, -1);
      lua_pushnil(L);
      lua_rawset(L, LUA_GLOBALSINDEX);
    }
  }
  lua_pop(L, 1);
  lua_pushlightuserdata(L, h);
  lua_pushnil(L);
  lua_rawset(L, nodes);
  lua_pop(L, 1);
  h->m_iFlags &= ~VLUA_HANDLE_NODE_VALUES;
}

// Gives back what a handle holds, as its record says: the object it owns, its link, the resource
// it holds a reference on. Afterwards the handle answers as a null handle (a script may call
// __gc by hand and use the handle on; a second collection finds nothing to give back). A handle
// whose record the state's closer took already gives back nothing: the closer did. The
// destructor is taken from the type record only while the record is known (its module has not
// left the process). An owned object that a running call converted goes when the outermost such
// call ends.
void ReleaseHandle(lua_State* L, VLuaHandle* h) {
  VLuaHandleRecord* record = h->m_pRecord;
  const uint32_t generation = h->m_iRecordGeneration;
  h->m_pObject = nullptr;
  h->m_iOwn = 0;
  h->m_pLink = nullptr;  // a keeper's reference (KEPT_LINK) is the keeper's to give back
  h->m_pRecord = nullptr;
  h->m_iFlags &= ~VLUA_HANDLE_HELD_REF;
  // What follows may run anything (a destructor): the record goes first.
  VLuaRecorded held;
  if (!TakeRecord(record, generation, &held)) return;
  // On another thread than the engine's, the engine's thread gives it back.
  if (HandOver(held)) return;
  if (held.m_pObject && VLua::IsKnownType(L, held.m_pType) && held.m_pType->m_pClass &&
      held.m_pType->m_pClass->m_pfnDestructor) {
    void (*destroy)(void*) = held.m_pType->m_pClass->m_pfnDestructor;
    if (!VLua::DeferDestruction(held.m_pObject, destroy)) destroy(held.m_pObject);
  }
  if (held.m_pLink) held.m_pLink->Release();
  if (held.m_pCounter) held.m_pCounter->Release();
}

// __gc of a class metatable. Upvalue: the class record. The collector hands over full
// userdata only; a value it never hands over raises the kind message (or, a light
// userdata, the conversion message). A full userdata that is not one of the run-time's
// handles (debug.setmetatable can give any userdata a class metatable) is left alone,
// and nothing is raised for it: an error raised while the collector runs would surface
// in whatever allocation started the collection. A handle is collected by its own type,
// whichever class's __gc is called.
int Collect(lua_State* L) {
  // What calls abandoned by a C-built Lua's error left is given back before this
  // collection asks whether a running call holds the object.
  VLua::GiveBackAbandoned(__builtin_frame_address(0));
  VLua::TakeHandedOver();
  if (lua_type(L, 1) != LUA_TUSERDATA) {
    CheckMetaSelf(L, UpvalueClass(L, 1), "__gc");  // raises: only a full userdata converts
    return 0;
  }
  VLuaHandle* h = VLua::GetHandle(L, 1);
  if (!h) return 0;
  if (h->m_iFlags & VLUA_HANDLE_NODE_VALUES) RemoveNodeValues(L, h);
  ReleaseHandle(L, h);
  return 0;
}

// A handle without a class metatable has no __gc: the reference it holds on its link (or on a
// resource) is given back by a keeper in its environment, a small userdata whose own __gc
// releases it. The keeper's environment is the handle's, which holds the handle: while the
// keeper is being finalized the handle is still there, and the keeper cuts it off its object,
// so that a handle some finalizer brings back to life afterwards answers as a null handle.
const char* const LINK_KEEPER_KEY = "VLuaLinkKeeper";
struct VLuaLinkKeeper {
  VWeakRefLink* m_pLink;   // the reference the handle holds on a link, or null
  VRefCounter* m_pCounter;  // the reference the handle holds on a resource, or null
  VLuaHandle* m_pHandle;   // null until the handle is made
  VLuaHandleRecord* m_pRecord;  // the state's record of the reference (null until the handle is made)
  uint32_t m_iGeneration;       // the record's generation when it was made
};
// Only a keeper is released: a full userdata of a keeper's size with the keepers' metatable.
bool IsKeeper(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(VLuaLinkKeeper) || !lua_getmetatable(L, index))
    return false;
  lua_getfield(L, LUA_REGISTRYINDEX, LINK_KEEPER_KEY);
  const bool keeper = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return keeper;
}
// Gives back the keeper's reference (once: a second time finds nothing). Once the handle is made
// the reference is recorded, and a keeper whose record the state's closer took (it runs after the
// closer, or Lua skipped it) gives back nothing: the closer gave the reference back and cut the
// handle off its object. Before that (a push refused), the keeper holds its reference alone.
void ReleaseKeeper(lua_State* L, VLuaLinkKeeper* keeper) {
  VWeakRefLink* link = keeper->m_pLink;
  VRefCounter* counter = keeper->m_pCounter;
  VLuaHandle* h = keeper->m_pHandle;
  VLuaHandleRecord* record = keeper->m_pRecord;
  const uint32_t generation = keeper->m_iGeneration;
  keeper->m_pLink = nullptr;
  keeper->m_pCounter = nullptr;
  keeper->m_pHandle = nullptr;
  keeper->m_pRecord = nullptr;
  if (record) {
    VLuaRecorded held;
    if (!TakeRecord(record, generation, &held)) return;
  }
  // Not collected by hand before: the handle lets go of everything now (giving back may destroy
  // the resource, so the handle is cut off it first).
  if (h && ((link && h->m_pLink == link) || (counter && (h->m_iFlags & VLUA_HANDLE_HELD_REF)))) ReleaseHandle(L, h);
  // (On another thread than the engine's, the engine's thread gives them back.)
  GiveBackRecorded(VLuaRecorded{nullptr, nullptr, link, counter});
}
int ReleaseKeptLink(lua_State* L) {
  if (IsKeeper(L, 1)) ReleaseKeeper(L, static_cast<VLuaLinkKeeper*>(lua_touserdata(L, 1)));
  return 0;
}
// Pushes a keeper holding its own reference on the link and on the resource (null: none; the
// caller holds both across the allocation).
VLuaLinkKeeper* PushLinkKeeper(lua_State* L, VWeakRefLink* link, VRefCounter* counter) {
  lua_getfield(L, LUA_REGISTRYINDEX, LINK_KEEPER_KEY);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, ReleaseKeptLink);
    lua_setfield(L, -2, "__gc");
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, LINK_KEEPER_KEY);
  }
  auto* keeper = static_cast<VLuaLinkKeeper*>(lua_newuserdata(L, sizeof(VLuaLinkKeeper)));
  keeper->m_pLink = link;
  keeper->m_pCounter = counter;
  keeper->m_pHandle = nullptr;
  keeper->m_pRecord = nullptr;
  keeper->m_iGeneration = 0;
  if (link) link->AddRef();
  if (counter) counter->AddRef();
  lua_insert(L, -2);
  lua_setmetatable(L, -2);
  return keeper;
}

// When the state closes: a userdata that only the registry holds, made before the first
// handle and when a module opens in the state, so that it is older than every handle and
// than every finalizer a script makes after the opening. A closing state finalizes what it
// has, newest first: the closer runs after every handle's collection (and after what the
// finalizers of newer objects did meanwhile) and gives back what is left: whatever calls of
// the state left held, an object a handle still owns (a script may have taken the collection
// off a class, its metatable's __gc set to nil through the debug library, or Lua skipped the
// handle's finalizer), the reference a handle holds on an engine object's link and the one it
// holds on a resource. From then on the state takes no new handle that would hold anything (see
// PushHandle): nothing would give it back. A host that closes its states runs the closer itself
// first (VLua::RunCloser), so that it never depends on Lua calling a finalizer; Lua skips the
// closer's own finalizer when finalizers nest to its limit of C calls as the state closes.
const char g_StateCloserKey = 0;
struct VLuaStateCloser {
  bool m_bRan;
  VLuaHandleRegistry* m_pRegistry;  // the state's records (null once the closer ran, or no memory)
};
// The state's closer, or null.
VLuaStateCloser* PushedCloser(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&g_StateCloserKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  // Only a block of the closer's size is read (the debug library reaches the registry).
  if (lua_type(L, -1) != LUA_TUSERDATA || lua_objlen(L, -1) != sizeof(VLuaStateCloser)) return nullptr;
  return static_cast<VLuaStateCloser*>(lua_touserdata(L, -1));
}
// The state's closer (null: none, the debug library took it away), popped at once: the registry
// holds it.
VLuaStateCloser* StateCloser(lua_State* L) {
  VLuaStateCloser* closer = PushedCloser(L);
  lua_pop(L, 1);
  return closer;
}
// Whether the handle holds something that the closer cuts it off.
bool HoldsAnything(const VLuaHandle* h) {
  return (h->m_iOwn && h->m_pObject) || h->m_pLink || h->m_pRecord || (h->m_iFlags & VLUA_HANDLE_HELD_REF);
}
void RunTheCloser(lua_State* L, VLuaStateCloser* closer) {
  closer->m_bRan = true;
  // No call of the closing state runs below this frame: what calls left there was abandoned.
  // (The closer may run inside a call, from a collection step its allocation made; what that
  // call holds lies above this frame and goes when it ends.)
  VLua::GiveBackStale(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
  // Every handle still there that holds something answers as a null handle from now on: it is
  // cut off what it held, which its record gives back next. The walk calls nothing out and
  // allocates nothing, so the set stays as it is under it. A keeper is left as it is: its record
  // is taken next, and its finalizer then finds it taken.
  PushHandleSet(L);
  if (lua_istable(L, -1)) {
    const int set = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, set)) {
      lua_pop(L, 1);
      auto* h = static_cast<VLuaHandle*>(lua_touserdata(L, -1));
      if (!h || !HoldsAnything(h)) continue;
      h->m_pObject = nullptr;
      h->m_iOwn = 0;
      h->m_pLink = nullptr;
      h->m_pCounter = nullptr;
      h->m_pRecord = nullptr;
      h->m_iFlags &= ~VLUA_HANDLE_HELD_REF;
    }
  }
  lua_pop(L, 1);
  // Every record still in use, those of handles whose finalizers Lua skipped and that are no
  // longer there included, is given back; no new record is made any more (PushHandle).
  VLuaHandleRegistry* registry = closer->m_pRegistry;
  closer->m_pRegistry = nullptr;
  if (registry) RetireRegistry(registry);
}
int CloseState(lua_State* L) {
  VLuaStateCloser* closer = PushedCloser(L);
  const bool mine = closer && lua_rawequal(L, 1, -1);
  lua_pop(L, 1);
  if (!mine || closer->m_bRan) return 0;
  RunTheCloser(L, closer);
  return 0;
}

// The state's end, where Lua skipped the closer: the one thing a Lua state does as it closes
// that a finalizer cannot be skipped for is freeing its memory, through the allocator, its own
// block last. A module that a Lua of its own opens (luaopen_..., the stock interpreter) puts
// this hook in front of the state's allocator: when the state's own block is freed and the
// closer never ran, the state's records are given back there (no Lua is called: none is left).
//
// Once the hook is in place, lua_getallocf answers the hook, and a host may make more states with
// it (lua_newstate(lua_getallocf(L, &ud), ud): a threading library makes each lane's state so).
// Those states call the hook for as long as they live, whichever state closes first, and may run
// on other threads. So a hook forwards to the allocator it was put in front of for good: that pair
// is set when the hook is made and never changed. At its state's end only what belongs to the
// state (its main thread's address, its records) is cleared, and the hook is kept for reuse by a
// later state in front of the same allocator pair, which it then serves exactly as before (the
// states still calling it are forwarded as ever, and their blocks are never that state's own).
// Hooks are never freed; the pool holds, per allocator pair, at most as many hooks as states
// in front of that pair were open at once.
}  // namespace
struct VLuaCloseHook {
  VLuaCloseHook(lua_Alloc pfnAlloc, void* pAllocData) : m_pfnAlloc(pfnAlloc), m_pAllocData(pAllocData) {}
  const lua_Alloc m_pfnAlloc;  // the allocator before the hook, for good
  void* const m_pAllocData;
  // The state's: its main thread (in the state's own block, the last freed; null while the hook
  // waits in the pool) and its records (until the closer ran). Atomic: states made from this
  // hook's allocator read them from other threads on every free.
  std::atomic<const void*> m_pMainThread{nullptr};
  std::atomic<VLuaHandleRegistry*> m_pRegistry{nullptr};
  VLuaCloseHook* m_pNextFree = nullptr;  // in the pool (under its mutex)
};
namespace {
std::mutex g_HookPoolMutex;
VLuaCloseHook* g_pPooledHooks = nullptr;
// A pooled hook in front of the allocator pair, taken out of the pool, or null.
VLuaCloseHook* TakePooledHook(lua_Alloc alloc, void* data) {
  std::lock_guard<std::mutex> lock(g_HookPoolMutex);
  for (VLuaCloseHook** p = &g_pPooledHooks; *p; p = &(*p)->m_pNextFree) {
    VLuaCloseHook* hook = *p;
    if (hook->m_pfnAlloc != alloc || hook->m_pAllocData != data) continue;
    *p = hook->m_pNextFree;
    hook->m_pNextFree = nullptr;
    return hook;
  }
  return nullptr;
}
void PoolHook(VLuaCloseHook* hook) {
  std::lock_guard<std::mutex> lock(g_HookPoolMutex);
  hook->m_pNextFree = g_pPooledHooks;
  g_pPooledHooks = hook;
}
void DetachHook(VLuaHandleRegistry* registry) {
  if (VLuaCloseHook* hook = registry->m_pHook) hook->m_pRegistry.store(nullptr, std::memory_order_release);
  registry->m_pHook = nullptr;
}
void* HookedAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
  auto* hook = static_cast<VLuaCloseHook*>(ud);
  const auto* block = static_cast<const char*>(ptr);
  const auto* state = static_cast<const char*>(hook->m_pMainThread.load(std::memory_order_acquire));
  if (nsize == 0 && block && state && state >= block && state < block + osize) {
    // The state's own block: every finalizer Lua was to run has run. Only this state frees it,
    // once; the hook is cleared of the state and pooled before the block is freed, so that no
    // block of another state at the same address is ever taken for it.
    if (VLuaHandleRegistry* registry = hook->m_pRegistry.exchange(nullptr, std::memory_order_acq_rel)) {
      VLua::GiveBackStale(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
      RetireRegistry(registry);
    }
    hook->m_pMainThread.store(nullptr, std::memory_order_release);
    PoolHook(hook);
  }
  return hook->m_pfnAlloc(hook->m_pAllocData, ptr, osize, nsize);
}

// Module access. Upvalue 1: ".get" / ".set" of the module metatable. Argument 1 is the
// module table (any table is taken; nothing else is).
void CheckModuleTable(lua_State* L, const char* method) {
  if (lua_istable(L, 1)) return;
  lua_pushfstring(L, "Error in %s (arg %d), expected '%s' got '%s'", method, 1, "table", VLua::TypeName(L, 1));
  lua_error(L);
}

int ModuleIndex(lua_State* L) {
  CheckModuleTable(L, "__index");
  lua_settop(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  if (lua_isfunction(L, -1)) {
    lua_call(L, 0, 1);
    return 1;
  }
  lua_pushnil(L);
  return 1;
}

int ModuleNewIndex(lua_State* L) {
  CheckModuleTable(L, "__newindex");
  lua_settop(L, 3);
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  if (lua_isfunction(L, -1)) {
    lua_pushvalue(L, 3);
    lua_call(L, 1, 0);
    return 0;
  }
  lua_pop(L, 1);
  lua_rawset(L, 1);
  return 0;
}

int SwigType(lua_State* L) {
  lua_pushstring(L, VLua::TypeName(L, 1));
  return 1;
}

int SwigEquals(lua_State* L) {
  // Another thread's objects are not read here (see VLua::IsEngineThread).
  if (VLua::OffEngineThread()) return 0;
  VLuaHandle* a = VLua::GetHandle(L, 1);
  VLuaHandle* b = VLua::GetHandle(L, 2);
  if (!a || !b) return 0;
  // Null handles compare as null addresses.
  lua_pushboolean(L, VLua::HandleObject(a) == VLua::HandleObject(b));
  return 1;
}

// Pushes one closure per C function and state, so that an operator a class inherits is
// the same value in every metatable (Lua compares handles with __eq only when both
// operands have the same one).
void PushFunction(lua_State* L, lua_CFunction fn) {
  lua_getfield(L, LUA_REGISTRYINDEX, VLua::FUNCTION_CACHE_KEY);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, VLua::FUNCTION_CACHE_KEY);
  }
  lua_pushlightuserdata(L, reinterpret_cast<void*>(fn));
  lua_rawget(L, -2);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    lua_pushcfunction(L, fn);
    lua_pushlightuserdata(L, reinterpret_cast<void*>(fn));
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  lua_remove(L, -2);
}

void FillClass(lua_State* L, int mt, VLuaClass* cls, int depth) {
  if (depth > MAX_BASE_DEPTH) return;
  if (cls->m_ppBases && cls->m_pszBaseNames)
    for (int i = 0; cls->m_pszBaseNames[i]; ++i)
      if (cls->m_ppBases[i]) FillClass(L, mt, cls->m_ppBases[i], depth + 1);
  lua_getfield(L, mt, ".get");
  lua_getfield(L, mt, ".set");
  lua_getfield(L, mt, ".fn");
  int get = lua_gettop(L) - 2, set = get + 1, fn = get + 2;
  for (const VLuaAttribute* a = cls->m_pAttributes; a && a->m_szName; ++a) {
    PushFunction(L, a->m_pfnGet);
    lua_setfield(L, get, a->m_szName);
    if (a->m_pfnSet) {
      PushFunction(L, a->m_pfnSet);
      lua_setfield(L, set, a->m_szName);
    }
  }
  for (const VLuaMethod* m = cls->m_pMethods; m && m->m_szName; ++m) {
    PushFunction(L, m->m_pfnFunction);
    if (m->m_szName[0] == '_' && m->m_szName[1] == '_') {
      lua_pushvalue(L, -1);
      lua_setfield(L, mt, m->m_szName);
    }
    lua_setfield(L, fn, m->m_szName);
  }
  lua_pop(L, 3);
}

// What getmetatable answers for a handle of a class: a view of the class metatable
// ("__metatable"), through which every entry reads as it is and other entries are written,
// but not the run-time's own: "__index", "__newindex", "__gc" and "__metatable" (a script
// that took "__gc" away would stop every owned object of the class being destroyed).
// The registry's "SWIG" table holds the metatables themselves. Upvalue: the metatable.
int StoreThroughView(lua_State* L) {
  lua_settop(L, 3);
  if (lua_type(L, 2) == LUA_TSTRING) {
    const char* key = lua_tostring(L, 2);
    for (const char* own : {"__index", "__newindex", "__gc", "__metatable"})
      if (strcmp(key, own) == 0) return luaL_error(L, "class metatable entry '%s' is read-only", key);
  }
  lua_rawset(L, lua_upvalueindex(1));
  return 0;
}
void SetMetatableView(lua_State* L, int mt) {
  lua_newtable(L);
  lua_createtable(L, 0, 3);
  lua_pushvalue(L, mt);
  lua_setfield(L, -2, "__index");
  lua_pushvalue(L, mt);
  lua_pushcclosure(L, StoreThroughView, 1);
  lua_setfield(L, -2, "__newindex");
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
  lua_setmetatable(L, -2);
  lua_setfield(L, mt, "__metatable");
}

void RegisterClass(lua_State* L, int module, VLuaClass* cls) {
  if (cls->m_pfnConstructor) {
    lua_pushstring(L, cls->m_szName);
    lua_pushcfunction(L, cls->m_pfnConstructor);
    lua_rawset(L, module);
  }
  PushRegistryTable(L, VLua::CLASS_TABLE_KEY);
  int classes = lua_gettop(L);
  lua_newtable(L);
  int mt = lua_gettop(L);
  lua_pushstring(L, cls->m_szName);
  lua_setfield(L, mt, ".type");
  lua_newtable(L);
  lua_setfield(L, mt, ".get");
  lua_newtable(L);
  lua_setfield(L, mt, ".set");
  lua_newtable(L);
  lua_setfield(L, mt, ".fn");
  lua_getfield(L, mt, ".get");
  lua_getfield(L, mt, ".fn");
  lua_pushvalue(L, mt);
  lua_pushlightuserdata(L, cls);
  lua_pushcclosure(L, InstanceIndex, 4);
  lua_setfield(L, mt, "__index");
  lua_getfield(L, mt, ".set");
  lua_pushvalue(L, mt);
  lua_pushlightuserdata(L, cls);
  lua_pushcclosure(L, InstanceNewIndex, 3);
  lua_setfield(L, mt, "__newindex");
  lua_pushlightuserdata(L, cls);
  lua_pushcclosure(L, Collect, 1);
  lua_setfield(L, mt, "__gc");
  SetMetatableView(L, mt);
  lua_pushstring(L, cls->m_szName);
  lua_pushvalue(L, mt);
  lua_rawset(L, classes);
  FillClass(L, mt, cls, 0);
  lua_settop(L, classes - 1);
}
}  // namespace

namespace VLua {

constinit thread_local VLuaHeldStack g_tHeld;
std::atomic<bool> g_bHandedOver{false};

namespace {
// Gives back what waits in the hand-over list, taken out of it under the mutex (all of it when
// `ended`, which also marks the engine's thread ended under the same mutex, so that nothing is
// handed over afterwards). Giving back may run anything, one entry at a time.
void GiveBackList(bool ended) {
  for (;;) {
    VLuaHandedOver* node = nullptr;
    {
      std::lock_guard<std::mutex> lock(g_HandOverMutex);
      node = g_pHandedOver;
      if (node) {
        g_pHandedOver = node->m_pNext;
        --g_iHandedOver;
      } else if (ended) {
        g_iEngineThread.store(ENGINE_THREAD_ENDED, std::memory_order_release);
      }
      if (!g_pHandedOver) g_bHandedOver.store(false, std::memory_order_relaxed);
    }
    if (!node) return;
    const VLuaRecorded held = node->m_Held;
    delete node;
    GiveBackRecorded(held);
  }
}

// The end of a thread that used the run-time: what abandoned calls left on its hold stack is
// given back (none of its calls runs any more), and on the engine's thread what other threads
// handed over; then the stack's memory is freed. The engine's thread is marked ended (no module
// opens any more, and what other threads give back from then on is given back where it happens)
// when it ends before the process does: any thread but the main one, and the main thread when it
// ends alone (pthread_exit, `alone`). The main thread's end at the process's exit is the process's:
// the static objects that go after it may still close their states there.
void EndThread(bool alone) {
  VLuaHeldStack& held = g_tHeld;
  if (held.m_iEnd == 2) return;
  held.m_iEnd = 2;
  const bool engine = OnEngineThread();
  // Giving back may run anything, which may leave more to give back: a bounded number of rounds.
  for (int round = 0; round < 16; ++round) {
    bool any = false;
    while (held.m_iCount > 0) {
      GiveBack(PopHeld(&held));
      any = true;
    }
    if (engine && g_bHandedOver.load(std::memory_order_acquire)) {
      GiveBackList(false);
      any = true;
    }
    if (!any) break;
  }
  if (engine && (alone || !IsMainThread())) GiveBackList(true);
  free(held.m_pEntries);
  held.m_pEntries = nullptr;
  held.m_iCapacity = 0;
  held.m_iCount = 0;
}
struct VLuaThreadEnd {
  bool m_bArranged = false;
  ~VLuaThreadEnd() {
    if (m_bArranged) EndThread(false);
  }
};
// The main thread that ends alone, while the process goes on (pthread_exit): the C library runs no
// thread-local destructor for it, but it does run the destructors of its thread-specific keys. So
// the main thread's end is also arranged through a key, whose destructor ends it (a thread-local
// destructor that ran first, at the process's exit, leaves it nothing to do; no other thread sets
// the key). The key is deleted when the run-time's library goes, so that its destructor is never
// called after its code went (0 not made yet, 1 made, 2 none: not made or deleted).
std::atomic<int> g_iMainEndKey{0};
pthread_key_t g_MainEndKey;
std::once_flag g_MainEndKeyOnce;
void MainThreadEndsAlone(void*) { EndThread(true); }
struct VLuaMainEndKeyDeleter {
  ~VLuaMainEndKeyDeleter() {
    if (g_iMainEndKey.exchange(2) == 1) pthread_key_delete(g_MainEndKey);
  }
} g_MainEndKeyDeleter;
void ArrangeMainThreadEnd() {
  std::call_once(g_MainEndKeyOnce, [] {
    int expected = 0;
    if (pthread_key_create(&g_MainEndKey, MainThreadEndsAlone) != 0) g_iMainEndKey.compare_exchange_strong(expected, 2);
    else if (!g_iMainEndKey.compare_exchange_strong(expected, 1)) pthread_key_delete(g_MainEndKey);
  });
  if (g_iMainEndKey.load() == 1) pthread_setspecific(g_MainEndKey, &g_tHeld);
}
// Arranges the calling thread's end (EndThread), once.
void ArrangeThreadEnd() {
  if (g_tHeld.m_iEnd != 0) return;
  static thread_local VLuaThreadEnd s_end;
  s_end.m_bArranged = true;
  g_tHeld.m_iEnd = 1;
  if (IsMainThread()) ArrangeMainThreadEnd();
}
}  // namespace

int8_t AskEngineThread() {
  const uintptr_t owner = g_iEngineThread.load(std::memory_order_acquire);
  if (owner == ENGINE_THREAD_NONE) return 0;
  g_tHeld.m_iEngineThread = owner == ThisThread() ? 1 : 2;
  return g_tHeld.m_iEngineThread;
}

bool ClaimEngineThread() {
  if (OnEngineThread()) return true;
  uintptr_t expected = ENGINE_THREAD_NONE;
  if (!g_iEngineThread.compare_exchange_strong(expected, ThisThread(), std::memory_order_acq_rel, std::memory_order_acquire)) {
    g_tHeld.m_iEngineThread = 2;
    return false;
  }
  g_tHeld.m_iEngineThread = 1;
  ArrangeThreadEnd();
  return true;
}

bool IsEngineThread() { return OnEngineThread(); }

void RequireEngineThread(lua_State* L, const char* szModule) {
  if (ClaimEngineThread()) return;
  const bool ended = g_iEngineThread.load(std::memory_order_acquire) == ENGINE_THREAD_ENDED;
  lua_pushfstring(L, "Unable to open the Lua module '%s' on this thread: %s", szModule ? szModule : "?",
                  ended ? "the engine's thread, to which the modules belong, has ended"
                        : "the modules belong to the engine's thread (the first that started the engine or opened a module)");
  lua_error(L);
}

void GiveBackHandedOver() {
  if (OnEngineThread()) GiveBackList(false);
}

int GetHandedOverCount() {
  std::lock_guard<std::mutex> lock(g_HandOverMutex);
  return g_iHandedOver;
}

bool GrowHeld() {
  // A thread whose end gave its stack back takes no new one (nothing would give it back), but the
  // main thread, whose static objects may still call the run-time as the process ends.
  if (g_tHeld.m_iEnd == 2 && !IsMainThread()) return false;
  if (g_tHeld.m_iCapacity >= MAX_HELD) return false;
  ArrangeThreadEnd();
  const size_t capacity = g_tHeld.m_iCapacity ? g_tHeld.m_iCapacity * 2 : 64;
  auto* grown = static_cast<VLuaHeld*>(realloc(g_tHeld.m_pEntries, capacity * sizeof(VLuaHeld)));
  if (!grown) return false;
  g_tHeld.m_pEntries = grown;
  g_tHeld.m_iCapacity = capacity;
  return true;
}

void GiveBackStale(uintptr_t frame) {
  while (g_tHeld.m_iCount > 0 && g_tHeld.m_pEntries[g_tHeld.m_iCount - 1].m_iFrame <= frame) GiveBack(PopHeld(&g_tHeld));
}

void AdoptStale(uintptr_t frame) {
  for (size_t i = g_tHeld.m_iCount; i > 0 && g_tHeld.m_pEntries[i - 1].m_iFrame <= frame; --i) g_tHeld.m_pEntries[i - 1].m_iFrame = frame;
}

bool DeferDestruction(void* pObject, void (*pfnDestroy)(void*)) {
  if (!pObject) return false;
  // The outermost call that holds it: the object must outlive every call under it too.
  for (size_t i = 0; i < g_tHeld.m_iCount; ++i) {
    VLuaHeld& e = g_tHeld.m_pEntries[i];
    if (e.m_pObject != pObject || e.m_pfnDestroy) continue;
    e.m_pfnDestroy = pfnDestroy;
    return true;
  }
  return false;
}

char* VLuaCallHolds::Scratch(size_t iSize) {
  void* block = malloc(iSize ? iSize : 1);
  if (!block) return nullptr;
  if (!Push(block, FreeBlock, nullptr, nullptr)) {
    free(block);
    return nullptr;
  }
  return static_cast<char*>(block);
}

bool StayLoaded(const void* pAddressInLibrary) {
  Dl_info info;
  if (!pAddressInLibrary || !dladdr(pAddressInLibrary, &info) || !info.dli_fname) return false;
  // The library is loaded already: this takes one more reference on it and marks it as never
  // to be unloaded, which keeps the libraries it needs too. The reference is never given back.
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

void* MemberObject(const VLuaHandle* h) {
  void* object = h ? h->m_pObject : nullptr;
  // The handle itself, then the owners it is a member of.
  for (int depth = 0; h; ++depth, h = h->m_pParent)
    if (depth > MAX_BASE_DEPTH || !h->m_pObject || (h->m_pLink && !h->m_pLink->IsAlive())) return nullptr;
  return object;
}

bool TypedObjectLink(void* p, VWeakRefLink** ppLink, VRefCounter** ppCounter) {
  auto* o = static_cast<VTypedObject*>(p);
  *ppLink = nullptr;
  *ppCounter = nullptr;
  if (!o->IsOfType(VisTypedEngineObject_cl::GetClassTypeId())) return true;
  *ppCounter = static_cast<VisTypedEngineObject_cl*>(o);
  *ppLink = static_cast<VisTypedEngineObject_cl*>(o)->GetWeakRefLink();
  return *ppLink != nullptr;
}

bool IsNullHandle(lua_State* L, int iIndex) {
  const VLuaHandle* h = GetHandle(L, iIndex);
  return h && !HandleObject(h);
}

// The handle no longer owns its object (ConvertPtr's flag): nothing gives it back any more.
static void Disown(VLuaHandle* h) {
  h->m_iOwn = 0;
  VLuaHandleRecord* record = h->m_pRecord;
  if (!RecordInUse(record, h->m_iRecordGeneration)) return;
  record->m_pObject = nullptr;
  if (record->m_pLink || record->m_pCounter) return;
  h->m_pRecord = nullptr;
  VLuaRecorded unused;
  TakeRecord(record, h->m_iRecordGeneration, &unused);
}

VLuaHandle* GetHandle(lua_State* L, int iIndex) {
  // The set decides, before a byte of the value is read: only full userdata the run-time
  // made are keys of it (a light userdata or any other value is never found).
  iIndex = Abs(L, iIndex);
  PushHandleSet(L);
  bool made = false;
  if (lua_istable(L, -1)) {
    lua_pushvalue(L, iIndex);
    lua_rawget(L, -2);
    made = lua_toboolean(L, -1) != 0;
    lua_pop(L, 2);
  } else {
    lua_pop(L, 1);
  }
  return made ? static_cast<VLuaHandle*>(lua_touserdata(L, iIndex)) : nullptr;
}

bool IsKnownType(lua_State* L, const VLuaType* pType) {
  if (!pType) return false;
  return ForEachModule(L, nullptr, [&](VLuaModule* p) {
    for (size_t i = 0; i < p->m_iSize; ++i)
      if (p->m_ppTypes[i] == pType) return true;
    return false;
  });
}

int ConvertPtr(lua_State* L, int iIndex, void** ppOut, VLuaType* pWanted, int iFlags, VLuaHandle** ppHandle) {
  *ppOut = nullptr;
  if (ppHandle) *ppHandle = nullptr;
  if (lua_isnil(L, iIndex)) return 0;
  // The type records and their cast lists (reordered below) are the engine's thread's.
  if (OffEngineThread()) return -1;
  VLuaHandle* h = GetHandle(L, iIndex);
  if (!h || !h->m_pType) return -1;
  if (ppHandle) *ppHandle = h;
  if (iFlags & 1) Disown(h);
  if (!pWanted) {
    if (!IsKnownType(L, h->m_pType)) return -1;
    *ppOut = HandleObject(h);
    return 0;
  }
  void* object = HandleObject(h);
  for (VLuaCast* c = pWanted->m_pCasts; c; c = c->m_pNext) {
    if (c->m_pSource != h->m_pType) continue;
    if (c != pWanted->m_pCasts) {
      // Move to the front: repeated conversions find it first (on the engine's thread only, see
      // above: the lists are process-wide).
      c->m_pPrev->m_pNext = c->m_pNext;
      if (c->m_pNext) c->m_pNext->m_pPrev = c->m_pPrev;
      c->m_pPrev = nullptr;
      c->m_pNext = pWanted->m_pCasts;
      pWanted->m_pCasts->m_pPrev = c;
      pWanted->m_pCasts = c;
    }
    // A handle whose object is gone converts as nil does.
    *ppOut = object && c->m_pfnConvert ? c->m_pfnConvert(object) : object;
    return 0;
  }
  return -1;
}

void ForgetModule(VLuaModule* m) {
  if (!m || !m->m_bResolved) return;
  // What closings and collections on other threads handed over may be objects of the module's
  // classes (a timer a handle owned, a door its constructor made), which only its code destroys:
  // on the engine's thread it is given back now, while the module's records are known and its
  // library is still there. (Off the engine's thread nothing of the engine's is given back; the
  // library is unloaded on the engine's thread, see docs/lua-module.md.)
  if (OnEngineThread()) GiveBackList(false);
  RemoveLiveModule(m);
  auto unlink = [](VLuaType* t, VLuaCast* c) {
    if (c->m_pPrev) c->m_pPrev->m_pNext = c->m_pNext;
    else t->m_pCasts = c->m_pNext;
    if (c->m_pNext) c->m_pNext->m_pPrev = c->m_pPrev;
    c->m_pNext = c->m_pPrev = nullptr;
  };
  auto isOwnType = [m](const VLuaType* t) {
    for (size_t i = 0; i < m->m_iSize; ++i)
      if (m->m_ppTypeInitial[i] == t) return true;
    return false;
  };
  // This module's casts in the lists of the records it used.
  for (size_t i = 0; i < m->m_iSize; ++i) {
    VLuaType* used = m->m_ppTypes[i];
    for (VLuaCast* c = m->m_ppCastInitial[i]; c && c->m_pSource; ++c)
      if (used && CastIsLinked(used, c)) unlink(used, c);
  }
  // Other modules' casts from this module's own types.
  ForEachOtherModule(m, [&](VLuaModule* p) {
    for (size_t i = 0; i < p->m_iSize; ++i)
      if (VLuaType* t = p->m_ppTypes[i])
        for (VLuaCast* c = t->m_pCasts; c;) {
          VLuaCast* next = c->m_pNext;
          if (isOwnType(c->m_pSource)) unlink(t, c);
          c = next;
        }
    return false;
  });
  // Out of the ring.
  VLuaModule* p = m->m_pNext;
  for (int n = 0; p && p != m && n < MAX_RING_MODULES; ++n) {
    if (p->m_pNext == m) {
      p->m_pNext = m->m_pNext == p ? p : m->m_pNext;
      break;
    }
    p = p->m_pNext;
  }
  for (size_t i = 0; i < m->m_iSize; ++i) m->m_ppTypes[i] = m->m_ppTypeInitial[i];
  m->m_pNext = nullptr;
  m->m_bResolved = false;
}

void PushClassMetatable(lua_State* L, const char* szClassName) {
  lua_getfield(L, LUA_REGISTRYINDEX, CLASS_TABLE_KEY);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_pushnil(L);
    return;
  }
  lua_getfield(L, -1, szClassName);
  lua_remove(L, -2);
}

namespace {
// Makes the state's set of handles and its closer, when the state has none yet.
void MakeHandleSet(lua_State* L) {
  PushHandleSet(L);
  const bool made = lua_istable(L, -1);
  lua_pop(L, 1);
  if (made) return;
  lua_pushlightuserdata(L, const_cast<char*>(&g_StateCloserKey));
  auto* closer = static_cast<VLuaStateCloser*>(lua_newuserdata(L, sizeof(VLuaStateCloser)));
  closer->m_bRan = false;
  closer->m_pRegistry = nullptr;
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, CloseState);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  // The closer frees it when it runs.
  closer->m_pRegistry = new (std::nothrow) VLuaHandleRegistry();
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  lua_pushliteral(L, "k");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_pushlightuserdata(L, const_cast<char*>(&g_HandleSetKey));
  lua_insert(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}
// Pushes the state's set of handles, made (with the state's closer) before the first handle.
void PushHandleSetMade(lua_State* L) {
  PushHandleSet(L);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  MakeHandleSet(L);
  PushHandleSet(L);
}

// Pushes a handle that holds a reference on the link, or, for a reference-counted object that no
// link reports gone (a resource: pCounter without pLink), on the object itself. keepIndex (0:
// none, else absolute) is a handle the new one keeps alive through its environment. Every Lua
// allocation comes before the handle's own, the last one: a finalizer run by any of them finds
// the link and the resource held, and a new object the handle is to own goes if the handle is
// never made; once the handle exists nothing allocates, so nothing is left half made.
//
// Once the state's closer has run (in any allocation up to the handle's own), nothing would
// collect a handle that owns an object or holds a link or a resource: it is refused, its object
// destroyed (with the push's holds), nil pushed, and the bound call that pushed it raises
// (VLua::Run).
// Another thread is the engine's: its objects are neither read nor handed to Lua here, nil is
// pushed (a new object to own was made here, and goes here).
void PushRefused(lua_State* L, void* pObject, VLuaType* pType, int iOwn) {
  VLuaClass* cls = pType ? pType->m_pClass : nullptr;
  if (pObject && iOwn && cls && cls->m_pfnDestructor) cls->m_pfnDestructor(pObject);
  lua_pushnil(L);
}

void PushHandle(lua_State* L, void* pObject, VLuaType* pType, int iOwn, VWeakRefLink* pLink, VRefCounter* pCounter,
                VLuaHandle* pParent, int keepIndex) {
  VLua::VLuaCallHolds holds(__builtin_frame_address(0));
  VLuaClass* cls = pType ? pType->m_pClass : nullptr;
  const bool owns = iOwn && cls && cls->m_pfnDestructor;
  const size_t guard = owns ? holds.Guard(pObject, cls->m_pfnDestructor) : 0;
  // A resource, unless the handle owns it already (its constructor's reference is the handle's)
  // or no reference keeps it (a static object, or one its owner keeps by other means).
  VRefCounter* const held = !owns && !pLink && pCounter && pCounter->GetRefCount() > 0 ? pCounter : nullptr;
  if (!holds.HoldLink(pLink) || !holds.HoldCounter(held) || (owns && !guard)) {
    // No memory left to hold them: the object is not pushed.
    if (owns && !guard) cls->m_pfnDestructor(pObject);
    lua_pushnil(L);
    return;
  }
  PushHandleSetMade(L);
  const int set = lua_gettop(L);
  int mt = 0;
  if (cls) {
    PushClassMetatable(L, cls->m_szName);
    if (lua_istable(L, -1)) mt = lua_gettop(L);
    else lua_pop(L, 1);
  }
  // Without a class metatable nothing collects the handle: a keeper gives its link (or the
  // resource) back.
  const bool kept = (pLink || held) && !mt;
  int env = 0;
  VLuaLinkKeeper* keeper = nullptr;
  if (kept || keepIndex) {
    lua_createtable(L, 3, 0);
    env = lua_gettop(L);
    if (keepIndex) {
      lua_pushvalue(L, keepIndex);
      lua_rawseti(L, env, 1);
    }
    if (kept) {
      keeper = PushLinkKeeper(L, pLink, held);
      lua_pushvalue(L, env);
      lua_setfenv(L, -2);
      lua_rawseti(L, env, 2);
    }
  }
  auto* h = static_cast<VLuaHandle*>(lua_newuserdata(L, sizeof(VLuaHandle)));
  // The state's records of what the handle (or its keeper) holds: made once every Lua
  // allocation is done (a finalizer run by one may run the closer, which takes them all).
  // What holds something is made only with its record: nothing else would give it back.
  VLuaHandleRecord* record = nullptr;
  VLuaHandleRecord* keeperRecord = nullptr;
  uint32_t generation = 0, keeperGeneration = 0;
  if (owns || pLink || held) {
    VLuaStateCloser* closer = StateCloser(L);
    const bool closing = closer && closer->m_bRan;
    VLuaHandleRegistry* registry = closer && !closing ? closer->m_pRegistry : nullptr;
    bool recorded = registry != nullptr;
    if (recorded) {
      VWeakRefLink* handleLink = keeper ? nullptr : pLink;
      VRefCounter* handleHeld = keeper ? nullptr : held;
      if (owns || handleLink || handleHeld) {
        record = NewRecord(registry, pType, owns ? pObject : nullptr, handleLink, handleHeld, &generation);
        recorded = record != nullptr;
      }
      if (recorded && keeper) {
        keeperRecord = NewRecord(registry, nullptr, nullptr, pLink, held, &keeperGeneration);
        recorded = keeperRecord != nullptr;
      }
      VLuaRecorded unused;
      if (!recorded && record) TakeRecord(record, generation, &unused);
    }
    if (closing || !recorded) {
      *h = VLuaHandle{};
      if (keeper) ReleaseKeeper(L, keeper);
      // Refused while the state closes (the call raises); without memory for the records (or
      // without a closer, which the debug library can take away), nil as when no hold could be
      // taken.
      if (closing) ++VLua::g_tHeld.m_iRefused;
      lua_settop(L, set - 1);
      lua_pushnil(L);
      return;
    }
  }
  h->m_pType = pType;
  h->m_iOwn = iOwn;
  h->m_iMark = VLUA_HANDLE_MARK;
  h->m_iFlags = 0;
  h->m_pObject = pObject;
  h->m_pLink = pLink;
  h->m_pParent = pParent;
  h->m_pCounter = pCounter;
  h->m_pRecord = record;
  h->m_iRecordGeneration = generation;
  holds.Disarm(guard);
  if (keeper) {
    // The keeper's reference is the handle's.
    keeper->m_pHandle = h;
    keeper->m_pRecord = keeperRecord;
    keeper->m_iGeneration = keeperGeneration;
    h->m_iFlags |= VLUA_HANDLE_KEPT_LINK;
  } else {
    if (pLink) pLink->AddRef();
    if (held) held->AddRef();
  }
  if (held) h->m_iFlags |= VLUA_HANDLE_HELD_REF;
  if (mt) {
    lua_pushvalue(L, mt);
    lua_setmetatable(L, -2);
  }
  if (env) {
    if (keeper) {
      lua_pushvalue(L, -1);
      lua_rawseti(L, env, 3);
    }
    lua_pushvalue(L, env);
    lua_setfenv(L, -2);
  }
  lua_pushvalue(L, -1);
  lua_pushboolean(L, 1);
  lua_rawset(L, set);
  lua_replace(L, set);
  lua_settop(L, set);
}
}  // namespace

void PushPointer(lua_State* L, void* pObject, VLuaType* pType, int iOwn) {
  if (OffEngineThread()) return PushRefused(L, pObject, pType, iOwn);
  VWeakRefLink* link = nullptr;
  VRefCounter* counter = nullptr;
  // An engine object that is gone already is pushed as nil.
  if (!pObject || (pType && pType->m_pfnEngineLink && !pType->m_pfnEngineLink(pObject, &link, &counter))) {
    lua_pushnil(L);
    return;
  }
  PushHandle(L, pObject, pType, iOwn, link, counter, nullptr, 0);
}

void PushMember(lua_State* L, int iParentIndex, void* pMember, VLuaType* pType) {
  if (OffEngineThread()) return PushRefused(L, pMember, pType, 0);
  iParentIndex = Abs(L, iParentIndex);
  VLuaHandle* parent = GetHandle(L, iParentIndex);
  if (!pMember || (parent && !HandleObject(parent))) {
    lua_pushnil(L);
    return;
  }
  if (!parent) {
    PushPointer(L, pMember, pType, 0);
    return;
  }
  // A member of an engine object goes with it; a member of an owned object with its
  // owner, which it keeps alive. A call on the member holds the owner's counter.
  PushHandle(L, pMember, pType, 0, parent->m_pLink, parent->m_pCounter, parent->m_iOwn ? parent : nullptr,
             parent->m_iOwn ? iParentIndex : 0);
}

void PushPlainCopy(lua_State* L, const void* pData, size_t iSize, VLuaType* pType) {
  // A value small enough is copied before the allocation (a finalizer it runs may change
  // what pData points into); a larger one is read after it.
  unsigned char local[64];
  if (iSize <= sizeof(local)) {
    if (iSize) memcpy(local, pData, iSize);
    pData = local;
  }
  PushHandleSetMade(L);
  const int set = lua_gettop(L);
  const size_t head = (sizeof(VLuaHandle) + 15) & ~size_t(15);
  auto* block = static_cast<unsigned char*>(lua_newuserdata(L, head + iSize));
  auto* h = reinterpret_cast<VLuaHandle*>(block);
  h->m_pType = pType;
  h->m_iOwn = 1;
  h->m_iMark = VLUA_HANDLE_MARK;
  h->m_iFlags = 0;
  h->m_pObject = block + head;
  h->m_pLink = nullptr;
  h->m_pParent = nullptr;
  h->m_pCounter = nullptr;
  h->m_pRecord = nullptr;  // the copy goes with the block
  h->m_iRecordGeneration = 0;
  if (iSize) memcpy(block + head, pData, iSize);
  lua_pushvalue(L, -1);
  lua_pushboolean(L, 1);
  lua_rawset(L, set);
  lua_replace(L, set);
  lua_settop(L, set);
}

void PushTextParts(lua_State* L, const char* const* ppParts, size_t iCount) {
  VLuaCallHolds holds(__builtin_frame_address(0));
  size_t total = 0;
  for (size_t i = 0; i < iCount; ++i)
    if (ppParts[i]) total += strlen(ppParts[i]);
  char local[1024];
  char* text = total <= sizeof(local) ? local : holds.Scratch(total);
  if (!text) {
    lua_pushliteral(L, "");
    return;
  }
  size_t at = 0;
  for (size_t i = 0; i < iCount; ++i) {
    if (!ppParts[i]) continue;
    const size_t n = strlen(ppParts[i]);
    memcpy(text + at, ppParts[i], n);
    at += n;
  }
  lua_pushlstring(L, text, total);
}

const char* TypeName(lua_State* L, int iIndex) {
  int t = lua_type(L, iIndex);
  if (t == LUA_TUSERDATA || t == LUA_TLIGHTUSERDATA) {
    // Only a known type record is read, and only on the engine's thread (its records, its objects).
    if (OffEngineThread()) return "userdata (unknown type)";
    VLuaHandle* h = GetHandle(L, iIndex);
    if (h && IsKnownType(L, h->m_pType) && h->m_pType->m_szReadableName)
      return HandleObject(h) ? h->m_pType->m_szReadableName : "nil";
    return "userdata (unknown type)";
  }
  return lua_typename(L, t);
}

int GetRecordsInUse() { return g_iRecordsInUse.load(std::memory_order_relaxed); }

void RunCloser(lua_State* L) {
  if (!L) return;
  VLuaStateCloser* closer = StateCloser(L);
  if (closer && !closer->m_bRan) RunTheCloser(L, closer);
  TakeHandedOver();
}

void CloseLuaState(lua_State* L, VLuaCloserRun_e eCloser) {
  if (!L) return;
  if (eCloser == VLUA_CLOSER_FIRST)
    VLuaProtectedCall::Run(L, 0, "closing a Lua state: the run-time's closer", [](lua_State* S) {
      RunCloser(S);
      return 0;
    });
  for (int i = 0; i < CLOSING_COLLECTIONS; ++i)
    if (VLuaProtectedCall::Run(L, 0, "closing a Lua state: the collection before the close", [](lua_State* S) {
          lua_gc(S, LUA_GCCOLLECT, 0);
          lua_gc(S, LUA_GCSTOP, 0);
          return 0;
        }) >= 0)
      break;
  lua_gc(L, LUA_GCSTOP, 0);
#ifdef QV_CALL_OUT_SWEEP
  // The finalizers lua_close runs are called by Lua: no callee under them may throw.
  const VCallOutSweep::NoThrowStretch noThrow;
#endif
  lua_close(L);
  TakeHandedOver();
}

bool HookStateEnd(lua_State* L) {
  if (!L || OffEngineThread() || !lua_checkstack(L, 2)) return false;
  // Only the main thread's block is known to be the state's own.
  const bool mainThread = lua_pushthread(L) == 1;
  lua_pop(L, 1);
  VLuaStateCloser* closer = StateCloser(L);
  if (!mainThread || !closer || closer->m_bRan || !closer->m_pRegistry) return false;
  VLuaHandleRegistry* registry = closer->m_pRegistry;
  if (registry->m_pHook) return true;
  // In front of the state's allocator as it is (another state's hook, when the state was made
  // with an allocator that lua_getallocf answered there): a pooled hook of that pair, or a new one.
  void* data = nullptr;
  const lua_Alloc alloc = lua_getallocf(L, &data);
  VLuaCloseHook* hook = TakePooledHook(alloc, data);
  if (!hook && !(hook = new (std::nothrow) VLuaCloseHook(alloc, data))) return false;
  hook->m_pRegistry.store(registry, std::memory_order_relaxed);
  hook->m_pMainThread.store(L, std::memory_order_release);
  registry->m_pHook = hook;
  lua_setallocf(L, HookedAlloc, hook);
  return true;
}

namespace {
// Whether the process's Lua unwinds a raised error through the C++ frames under it (its C++ build,
// which the engine links: 1) or jumps over them (a C build, the stock interpreter's: 2); 0 not
// known yet. The run-time and the modules call one Lua.
std::atomic<int> g_iLuaErrors{0};
const char g_RaisedMark = 0;
struct VUnwindWitness {
  bool* m_pUnwound;
  ~VUnwindWitness() { *m_pUnwound = true; }
};
int RaiseOverWitness(lua_State* L) {
  VUnwindWitness witness{static_cast<bool*>(lua_touserdata(L, 1))};
  lua_pushlightuserdata(L, const_cast<char*>(&g_RaisedMark));
  return lua_error(L);
}
// Asks once, in a protected call of its own that raises over an object with a destructor. Not
// known (the call failed before it raised: no memory, a finalizer's error) is taken as jumping.
bool ErrorsJumpOverFrames(lua_State* L) {
  if (const int known = g_iLuaErrors.load(std::memory_order_relaxed)) return known == 2;
  bool unwound = false;
  const int top = lua_gettop(L);
  const bool raised = lua_cpcall(L, RaiseOverWitness, &unwound) == LUA_ERRRUN && lua_touserdata(L, -1) == &g_RaisedMark;
  lua_settop(L, top);
  if (!raised) return true;
  g_iLuaErrors.store(unwound ? 1 : 2, std::memory_order_relaxed);
  return !unwound;
}
}  // namespace

void OpenModule(lua_State* L, const VLuaModuleDefinition& def) {
  // On another thread than the engine's: raised before anything changes.
  RequireEngineThread(L, def.m_szName);
  TakeHandedOver();
  // In a Lua whose errors jump over the C++ frames, what the calls they abandon held stays on the
  // thread's hold stack until a later call, a closing or the thread's end gives it back, and giving
  // it back may need the module's code (the last reference on an object of its classes, the
  // destruction of one a handle owned): there the module's library stays loaded until the process
  // ends, as the exported entries (luaopen_...) keep it.
  if (ErrorsJumpOverFrames(L)) StayLoaded(def.m_pModule);
  lua_checkstack(L, 32);
  int top = lua_gettop(L);
  VLuaModule* m = def.m_pModule;
  // 1. The globals table.
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  int globals = lua_gettop(L);
  // 2. Type sharing. The state's handle set and closer are made first: the closer is then
  // older than every finalizer a script makes once it can reach the module.
  MakeHandleSet(L);
  ShareTypes(L, m);
  // 3. Class records handed on to converter-less sources.
  for (size_t i = 0; i < m->m_iSize; ++i)
    if (m->m_ppTypes[i] && m->m_ppTypes[i]->m_pClass) PropagateClass(m->m_ppTypes[i], m->m_ppTypes[i]->m_pClass, 0);
  // 4. The two global helpers.
  lua_pushcfunction(L, SwigType);
  lua_setfield(L, globals, "swig_type");
  lua_pushcfunction(L, SwigEquals);
  lua_setfield(L, globals, "swig_equals");
  // 5. The module table and its metatable, replacing any earlier table of the name.
  lua_newtable(L);
  int module = lua_gettop(L);
  lua_newtable(L);
  int mt = lua_gettop(L);
  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_setfield(L, mt, ".get");
  lua_pushcclosure(L, ModuleIndex, 1);
  lua_setfield(L, mt, "__index");
  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_setfield(L, mt, ".set");
  lua_pushcclosure(L, ModuleNewIndex, 1);
  lua_setfield(L, mt, "__newindex");
  lua_pushvalue(L, mt);
  lua_setmetatable(L, module);
  lua_pushvalue(L, module);
  lua_setfield(L, globals, def.m_szName);
  // 6. Functions.
  for (const VLuaModuleFunction* f = def.m_pFunctions; f && f->m_szName; ++f) {
    lua_pushstring(L, f->m_szName);
    lua_pushcfunction(L, f->m_pfnFunction);
    lua_rawset(L, module);
  }
  // 7. Variables.
  lua_getfield(L, mt, ".get");
  lua_getfield(L, mt, ".set");
  for (const VLuaModuleVariable* v = def.m_pVariables; v && v->m_szName; ++v) {
    lua_pushcfunction(L, v->m_pfnGet);
    lua_setfield(L, -3, v->m_szName);
    if (v->m_pfnSet) {
      lua_pushcfunction(L, v->m_pfnSet);
      lua_setfield(L, -2, v->m_szName);
    }
  }
  lua_pop(L, 2);
  // 8. Bases, then 9. classes, in the order of the resolved types.
  for (size_t i = 0; i < m->m_iSize; ++i)
    if (m->m_ppTypes[i] && m->m_ppTypes[i]->m_pClass) ResolveBases(L, m->m_ppTypes[i]->m_pClass);
  for (size_t i = 0; i < m->m_iSize; ++i)
    if (m->m_ppTypes[i] && m->m_ppTypes[i]->m_pClass) RegisterClass(L, module, m->m_ppTypes[i]->m_pClass);
  // 10. Constants.
  for (const VLuaConstant* c = def.m_pConstants; c && c->m_iKind; ++c) {
    lua_pushstring(L, c->m_szName);
    switch (c->m_iKind) {
      case VLUA_CONST_INT:
        lua_pushnumber(L, (lua_Number)c->m_iValue);
        break;
      case VLUA_CONST_FLOAT:
        lua_pushnumber(L, c->m_fValue);
        break;
      case VLUA_CONST_STRING:
        lua_pushstring(L, static_cast<const char*>(c->m_pValue));
        break;
      case VLUA_CONST_CHAR: {
        char ch = (char)c->m_iValue;
        lua_pushlstring(L, &ch, 1);
        break;
      }
      case VLUA_CONST_POINTER:
        PushPointer(L, const_cast<void*>(c->m_pValue), c->m_ppType ? *c->m_ppType : nullptr, 0);
        break;
      default:
        lua_pushnil(L);
        break;
    }
    lua_rawset(L, module);
  }
  // 11. Both tables popped.
  lua_settop(L, top);
}

}  // namespace VLua
