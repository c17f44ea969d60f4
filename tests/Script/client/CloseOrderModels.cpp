// The models of the close-order table's "mesh" rows in the stock interpreter, which starts no
// engine and has no data root: a Lua library on the engine's library.
//   package.loadlib(<this library>, "luaopen_qv_close_order_models")(<folder>)
// adds the folder as a data root of the engine's file layer, and when the process ends (after
// the interpreter closed its state) purges the mesh manager and prints
// "close order: FAILED: ..." for every mesh still there: what a handle held on a mesh is given
// back when the state closes, whatever order its finalizers ran in, and a reference never given
// back would keep the mesh in the manager (the manager is a static, so a leak check would not
// see it).
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>

#include "Vision/Animation/VMeshManager.h"
#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Scripting/VLuaRuntime.h"

namespace {
void CheckMeshesWent() {
  VMeshManager& meshes = VMeshManager::GlobalManager();
  meshes.PurgeUnusedResources();
  for (int i = 0; i < meshes.GetResourceCount(); ++i)
    if (const VManagedResource* r = meshes.GetResourceByIndex(i))
      printf("close order: FAILED: the mesh '%s' is still held (%d references) after the state closed\n", r->GetFilename(),
             r->GetRefCount());
  fflush(stdout);
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int luaopen_qv_close_order_models(lua_State* L) {
  const char* root = luaL_checkstring(L, 1);
  if (!VisAnimFileIO::AddDataRoot(root)) return luaL_error(L, "no data root '%s'", root);
  // The manager is made first, so that it is still there when the check runs at the end, and
  // this library stays loaded for the check (the interpreter unloads it with its state).
  VMeshManager::GlobalManager();
  static const bool s_bChecked = VLua::StayLoaded(reinterpret_cast<const void*>(&CheckMeshesWent)) && atexit(CheckMeshesWent) == 0;
  (void)s_bChecked;
  return 0;
}
