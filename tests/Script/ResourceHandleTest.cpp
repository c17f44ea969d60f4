// Handles on reference-counted resources that only their manager or an owner keeps: a model's
// mesh (an entity's GetMesh), a texture and a surface of a mesh (handles a host pushes with the
// engine module's types). The owner lets go of the resource and the host purges every manager,
// an ordinary operation between frames or from any call out: the handle holds one reference
// for its life, so the resource stays what it was for the script, and goes once the handle is
// collected (by the collector, by hand through a class's __gc) or its state is closed.
#include <lua.hpp>

#include <functional>
#include <string>
#include <vector>

#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Script/QuenvarelLuaModule.h"
#include "Script/ScriptTestSupport.h"
#include "Support/TestHandle.h"
#include "Support/TestSupport.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VisSurface_cl.h"
#include "Vision/Renderer/VisTextureManager_cl.h"
#include "Vision/Scripting/VLuaVisionModule.h"
#include "Vision/VWeakRef.h"

namespace {
VLuaType* EngineType(VLuaVision::Type_e t) { return VLuaVision::Types[t]; }

// A host's own readers, as a host's C functions take a handle back: the object of the handle
// (nil for nil and for a null handle), and one of its values.
template <class T>
T* HostObject(lua_State* L, VLuaType* type) {
  void* p = nullptr;
  if (VLua::ConvertPtr(L, 1, &p, type) < 0) luaL_error(L, "not a handle of %s", type->m_szReadableName);
  return static_cast<T*>(p);
}
int MeshFile(lua_State* L) {
  const VDynamicMesh* m = HostObject<VDynamicMesh>(L, EngineType(VLuaVision::T_VDynamicMesh));
  if (m) lua_pushstring(L, m->GetFilename());
  else lua_pushnil(L);
  return 1;
}
int TextureSize(lua_State* L) {
  const VTextureObject* t = HostObject<VTextureObject>(L, EngineType(VLuaVision::T_VTextureObject));
  if (t) lua_pushfstring(L, "%s %dx%d", t->GetFilename(), t->GetTextureWidth(), t->GetTextureHeight());
  else lua_pushnil(L);
  return 1;
}
int SurfaceName(lua_State* L) {
  const VisSurface_cl* s = HostObject<VisSurface_cl>(L, EngineType(VLuaVision::T_VisSurface_cl));
  if (s) lua_pushstring(L, s->GetName());
  else lua_pushnil(L);
  return 1;
}
int EffectSeed(lua_State* L) {
  const VisParticleEffect_cl* e =
      HostObject<VisParticleEffect_cl>(L, QuenvarelLua::Types[QuenvarelLua::T_VisParticleEffect_cl]);
  if (e) lua_pushnumber(L, e->GetRandomSeed());
  else lua_pushnil(L);
  return 1;
}

class ResourceHandles : public QuenvarelModule {
 protected:
  void SetUp() override {
    QuenvarelModule::SetUp();
    Register();
  }
  void Register() {
    lua_register(L, "MeshFile", MeshFile);
    lua_register(L, "TextureSize", TextureSize);
    lua_register(L, "SurfaceName", SurfaceName);
    lua_register(L, "EffectSeed", EffectSeed);
  }
  // An entity outside any character, with the test model "Hero.model" when asked.
  VisBaseEntity_cl* Entity(const char* model) {
    VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
    EXPECT_NE(e, nullptr);
    if (e && model) e->SetMesh(model);
    return e;
  }
  // The object of the handle in the global, as the host reads it.
  void* Held(const char* global, VLuaType* type) {
    lua_getglobal(L, global);
    void* p = nullptr;
    EXPECT_EQ(VLua::ConvertPtr(L, -1, &p, type), 0);
    lua_pop(L, 1);
    return p;
  }
};

// A row: how the script takes the resource into the global R (the model's entity is `model`,
// another entity without a model `other`), how its owner then lets go of it, what the script
// answers once every manager was purged, the resource's reference counter and, for a managed
// resource, whether it still exists.
struct ResourceRow {
  const char* name;
  std::function<void(lua_State*, VisBaseEntity_cl* model)> take;
  std::function<void(VisBaseEntity_cl* model)> drop;
  std::vector<LuaCase> uses;
  VLuaType* type;
  VRefCounter* (*counter)(void*);
  bool (*exists)(void*);
};
}  // namespace

TEST_F(ResourceHandles, AResourceAScriptHoldsOutlivesItsOwnerAndThePurge) {
  auto byScript = [](lua_State* S, VisBaseEntity_cl*) { ASSERT_EQ(luaL_dostring(S, "R = model:GetMesh()"), 0); };
  auto otherModel = [](VisBaseEntity_cl* e) { e->SetMesh("Knight.model"); };
  auto disposed = [](VisBaseEntity_cl* e) {
    e->Remove();
    Frames(1);
  };
  const std::vector<LuaCase> meshUses = {
      {"swig_type(R)", "VDynamicMesh *"},
      {"MeshFile(R)", "Hero.model"},
      // handed back to the setter: the other entity takes the same mesh
      {"(function() other:SetMesh(R) return swig_equals(other:GetMesh(), R) end)()", "true"},
      {"other:HasMesh()", "true"},
      {"MeshFile(other:GetMesh())", "Hero.model"},
  };
  auto meshCounter = [](void* p) -> VRefCounter* { return static_cast<VDynamicMesh*>(p); };
  auto meshExists = [](void* p) { return VManagedResource::IsAlive(static_cast<VDynamicMesh*>(p)); };
  const ResourceRow rows[] = {
      {"a mesh, its entity given another model", byScript, otherModel, meshUses, EngineType(VLuaVision::T_VDynamicMesh),
       meshCounter, meshExists},
      {"a mesh, its entity disposed", byScript, disposed, meshUses, EngineType(VLuaVision::T_VDynamicMesh), meshCounter,
       meshExists},
      {"a mesh, its entity's model cleared by the script", byScript,
       [this](VisBaseEntity_cl*) { ASSERT_EQ(Run("model:SetMesh(nil)"), ""); }, meshUses,
       EngineType(VLuaVision::T_VDynamicMesh), meshCounter, meshExists},
      {"a texture only its manager keeps, pushed by the host",
       [](lua_State* S, VisBaseEntity_cl*) {
         VTextureObject* t = VisTextureManager_cl::GetInstance().CreateEmpty2DTextureObject("ScriptTexture", 4, 2);
         ASSERT_NE(t, nullptr);
         VLua::PushPointer(S, t, EngineType(VLuaVision::T_VTextureObject), 0);
         lua_setglobal(S, "R");
       },
       [](VisBaseEntity_cl*) {}, {{"swig_type(R)", "VTextureObject *"}, {"TextureSize(R)", "ScriptTexture 4x2"}},
       EngineType(VLuaVision::T_VTextureObject), [](void* p) -> VRefCounter* { return static_cast<VTextureObject*>(p); },
       nullptr},
      {"a surface of a mesh, pushed by the host, the mesh's entity given another model",
       [](lua_State* S, VisBaseEntity_cl* e) {
         ASSERT_TRUE(e->GetMesh() && e->GetMesh()->GetSurfaceCount() > 0);
         VLua::PushPointer(S, e->GetMesh()->GetSurface(0), EngineType(VLuaVision::T_VisSurface_cl), 0);
         lua_setglobal(S, "R");
       },
       otherModel, {{"swig_type(R)", "VisSurface_cl *"}, {"SurfaceName(R)", "Body"}},
       EngineType(VLuaVision::T_VisSurface_cl), [](void* p) -> VRefCounter* { return static_cast<VisSurface_cl*>(p); },
       nullptr},
  };
  // How the handle ends; the resource's count loses the handle's one reference.
  enum class End { Collected, ByHand, StateClosed };
  const struct {
    const char* name;
    End how;
  } ends[] = {{"collected", End::Collected}, {"collected by hand", End::ByHand}, {"its state closed", End::StateClosed}};

  for (const ResourceRow& row : rows)
    for (const auto& end : ends) {
      SCOPED_TRACE(std::string(row.name) + ", " + end.name);
      VisBaseEntity_cl* model = Entity("Hero.model");
      ASSERT_TRUE(model && model->GetMesh());
      VisBaseEntity_cl* other = Entity(nullptr);
      const VWeakRef<VisBaseEntity_cl> modelRef = model;
      const VWeakRef<VisBaseEntity_cl> otherRef = other;  // a host may dispose of it meanwhile
      Global("model", model);
      Global("other", other);
      row.take(L, model);
      row.drop(model);
      PurgeAllResources();
      Check(row.uses);
      // What the handle holds: its object, with one reference of the handle's among its count
      // (the handles the uses made and dropped are collected first).
      ASSERT_EQ(Run("collectgarbage() collectgarbage()"), "");
      void* const object = Held("R", row.type);
      VSmartPtr<VRefCounter> kept = row.counter(object);
      ASSERT_NE(kept.GetPtr(), nullptr);
      const int count = kept->GetRefCount();
      switch (end.how) {
        case End::Collected:
          ASSERT_EQ(Run("R = nil collectgarbage() collectgarbage()"), "");
          break;
        case End::ByHand:
          ASSERT_EQ(Run("getmetatable(Quenvarel.hkvVec3()).__gc(R)"), "");
          // the handle answers as a null handle at once
          EXPECT_EQ(Eval("swig_type(R)"), "nil");
          ASSERT_EQ(Run("R = nil collectgarbage() collectgarbage()"), "");
          break;
        case End::StateClosed:
          scripts.DeInitScripting();
          ASSERT_TRUE(scripts.InitScripting());
          L = scripts.GetMasterState();
          Register();
          break;
      }
      EXPECT_EQ(kept->GetRefCount(), count - 1);
      // Once the owners and the test let go too, the purge takes the resource away (what no
      // manager keeps goes with the last reference; a leak would be reported at the end).
      ASSERT_EQ(Run("model, other = nil collectgarbage()"), "");
      if (VisBaseEntity_cl* e = modelRef.Get()) e->Remove();
      if (VisBaseEntity_cl* o = otherRef.Get()) o->Remove();
      Frames(1);
      kept = nullptr;
      PurgeAllResources();
      if (row.exists) {
        EXPECT_FALSE(row.exists(object));
      }
    }
}

// A handle the host pushes of a particle effect (an engine object of the effects plug-in) holds
// its weak-reference link: once the effect is disposed the handle answers as a null handle, and
// what takes it back (the scene manager's screen focusing, a host's reader) gets nothing.
TEST_F(ResourceHandles, AParticleEffectHandleAnswersAsNullOnceTheEffectIsDisposed) {
  // Held by a handle: the host may dispose of every particle effect at a call out of the script's.
  const VTestHandle<VisParticleEffect_cl> effect = VisParticleGroupManager_cl::GlobalManager().AddEffect(new VisParticleEffect_cl());
  QV_SKIP_IF_TAKEN(effect);
  ASSERT_NE(effect.Get(), nullptr);
  GlobalOfType("FX", effect, QuenvarelLua::T_VisParticleEffect_cl);
  EXPECT_EQ(Eval("swig_type(FX)"), "VisParticleEffect_cl *");
  const std::string seed = Eval("EffectSeed(FX)");
  QV_SKIP_IF_TAKEN(effect);
  EXPECT_EQ(seed, std::to_string(effect->GetRandomSeed()));
  effect->DisposeObject();
  Check({
      {"swig_type(FX)", "nil"},
      {"EffectSeed(FX)", "nil"},
      {"(function() Quenvarel.GetPlugInManager():AddScreenFocusing(FX) return 'ok' end)()", "ok"},
      {"(function() Quenvarel.GetPlugInManager():DeleteScreenFocusing(FX) return 'ok' end)()", "ok"},
  });
  ASSERT_EQ(Run("FX = nil collectgarbage()"), "");
}
