// Engine objects for the casts table (Script/client/casts_alone.lua) in the stock interpreter,
// which starts no engine: a Lua library on the engine's library.
//   local objects = package.loadlib(<this library>, "luaopen_qv_cast_objects")()
//   objects.make(class, key, x, y, z)
//       makes an object of a class the engine's type system knows by name (an entity's class,
//       a component's, VisPath_cl), or a bare VisTypedEngineObject_cl or VTypedObject, gives an
//       object in the world the key and the place, and answers it as the engine hands objects to
//       scripts (VLuaVision::PushEngineObject: a handle typed as its most derived engine class
//       with a type record); nil for a class nobody registered
//   objects.release()
//       lets go of every object made (the engine's objects are disposed of); their handles
//       are not used afterwards
#include <lua.hpp>

#include <cstring>
#include <vector>

#include "Base/VTypedObject.h"
#include "Vision/Scripting/VLuaRuntime.h"
#include "Vision/Scripting/VLuaVisionModule.h"
#include "Vision/VisObject3D_cl.h"
#include "Vision/VisTypedEngineObject_cl.h"

namespace {
std::vector<VisTypedEngineObject_cl*> g_EngineObjects;  // one reference each
std::vector<VTypedObject*> g_PlainObjects;            // owned

VTypedObject* MakeObject(const char* className) {
  if (strcmp(className, "VTypedObject") == 0) {
    auto* plain = new VTypedObject();
    g_PlainObjects.push_back(plain);
    return plain;
  }
  VTypedObject* created = strcmp(className, "VisTypedEngineObject_cl") == 0 ? new VisTypedEngineObject_cl()
                                                                           : VType::CreateObjectByName(className);
  if (!created) return nullptr;
  if (!created->IsOfType(VisTypedEngineObject_cl::GetClassTypeId())) {
    g_PlainObjects.push_back(created);
    return created;
  }
  auto* object = static_cast<VisTypedEngineObject_cl*>(created);
  object->AddRef();
  g_EngineObjects.push_back(object);
  return object;
}

int Make(lua_State* L) {
  const char* className = luaL_checkstring(L, 1);
  const char* key = luaL_optstring(L, 2, "");
  const hkvVec3 place((float)luaL_optnumber(L, 3, 0), (float)luaL_optnumber(L, 4, 0), (float)luaL_optnumber(L, 5, 0));
  VTypedObject* object = MakeObject(className);
  if (object && object->IsOfType(VisObject3D_cl::GetClassTypeId())) {
    auto* placed = static_cast<VisObject3D_cl*>(object);
    placed->SetKey(key);
    placed->SetPosition(place);
  }
  VLuaVision::PushEngineObject(L, object);
  return 1;
}

int Release(lua_State*) {
  std::vector<VisTypedEngineObject_cl*> engineObjects;
  engineObjects.swap(g_EngineObjects);
  for (VisTypedEngineObject_cl* object : engineObjects) object->Release();
  std::vector<VTypedObject*> plainObjects;
  plainObjects.swap(g_PlainObjects);
  for (VTypedObject* object : plainObjects) delete object;
  return 0;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int luaopen_qv_cast_objects(lua_State* L) {
  // The interpreter unloads this library with its state; the objects' classes stay with it.
  static const bool s_bStaysLoaded = VLua::StayLoaded(reinterpret_cast<const void*>(&Make));
  (void)s_bStaysLoaded;
  lua_createtable(L, 0, 2);
  lua_pushcfunction(L, Make);
  lua_setfield(L, -2, "make");
  lua_pushcfunction(L, Release);
  lua_setfield(L, -2, "release");
  return 1;
}
