// Script proxies made while a script or a host takes their object away. The engine makes
// the proxy of an object of the module's proxy classes with the module's own cast of the
// class, whatever a script wrote into the module table: a cast replaced by one that takes
// the object's components away or removes its entity, and then answers nil, raises or
// answers something else, is never called. The object is held across the handlers of the
// proxy callback: a host's handler may take it away before or after the module's cast,
// and the proxy of a component taken off its owner is nil, never a handle read from freed
// memory.
#include <lua.hpp>

#include <string>

#include "Script/QuenvarelLuaModule.h"
#include "Script/ScriptTestSupport.h"
#include "Support/TestHandle.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/IVScriptManager.h"
#include "Vision/VWeakRef.h"
#include "Vision/VisBaseEntity_cl.h"

namespace {
// How the tests make an object of each class of the module's proxy table: an entity of
// the class (a concrete class for one that has none of its own), or a component of the
// class on a character.
struct ProxyMaker {
  const char* m_szClass;   // the class of the proxy table
  const char* m_szCreate;  // the class made
  bool m_bComponent;
};
const ProxyMaker g_Makers[] = {
    {"VCinematicActor_cl", "VCinematicActor_cl", false},
    {"GameParticle_cl", "GameParticleEffect_cl", false},
    {"CMover", "CMover", false},
    {"VGateEntity_cl", "VGateEntity_cl", false},
    {"VDestructionComponent", "VDestructionComponent", true},
    {"VChangeMaterialController", "VChangeMaterialController", true},
    {"VDirectingOfEntityComponent", "VDirectingOfEntityComponent", true},
    {"VDirectingOfPrefabComponent", "VDirectingOfPrefabComponent", true},
};

const ProxyMaker* FindMaker(const char* szClass) {
  for (const ProxyMaker& m : g_Makers)
    if (std::string(m.m_szClass) == szClass) return &m;
  return nullptr;
}

// An object of a proxy class in the game. The entity is the object itself or the
// component's owner; an entity of a proxy class carries a plain component of its own.
// The component is the entity's only reference to it: taking it off destroys it.
// Its parts are held by handles: the component's joining calls out, and a host may take the
// component or the entity away there (the tests end their checks then).
struct Made {
  VTestHandle<VisBaseEntity_cl> m_pEntity;
  VTestHandle<IVObjectComponent> m_Component;
  VTypedObject* m_pObject = nullptr;
  VTestHandle<VisTypedEngineObject_cl> m_Alive;
};

Made Make(const ProxyMaker& maker) {
  Made made;
  made.m_pEntity = Vision::Game.CreateEntity(maker.m_bComponent ? "CMover" : maker.m_szCreate, hkvVec3());
  if (!made.m_pEntity.Get()) return made;
  // Held until the entity has it (a host's exception as it joins takes it along).
  const IVObjectComponentPtr component = maker.m_bComponent
                                             ? vdynamic_cast<IVObjectComponent>(VType::CreateObjectByName(maker.m_szCreate))
                                             : new IVObjectComponent();
  if (!component || !made.m_pEntity->AddComponent(component)) return made;
  made.m_Component = component;
  made.m_pObject = maker.m_bComponent ? static_cast<VTypedObject*>(component) : made.m_pEntity;
  made.m_Alive = vdynamic_cast<VisTypedEngineObject_cl>(made.m_pObject);
  return made;
}

// A host's handler on the proxy callback that takes the object away when its turn comes:
// a component off its owner, an entity's components and the entity itself (removed). It
// notes what the data object says of the object afterwards.
struct TakingHandler : IVisCallbackHandler_cl {
  int64_t m_iKey = 0;
  bool m_bCalled = false;
  bool m_bAvailableAfter = true;
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    auto* data = static_cast<VScriptCreateStackProxyObject*>(d);
    m_bCalled = true;
    if (auto* component = vdynamic_cast<IVObjectComponent>(data->m_pInstance)) {
      component->GetOwner()->RemoveComponent(component);
    } else if (auto* entity = vdynamic_cast<VisBaseEntity_cl>(data->m_pInstance)) {
      entity->RemoveAllComponents();
      entity->Remove();
    }
    m_bAvailableAfter = data->IsInstanceAvailable();
  }
  int64_t GetCallbackSortingKey(VCallback*) override { return m_iKey; }
};
}  // namespace

TEST_F(QuenvarelModule, TheTestsMakeAnObjectOfEveryProxyClass) {
  ASSERT_FALSE(QuenvarelLua::GetProxyClasses().empty());
  for (const QuenvarelLua::ProxyClass& c : QuenvarelLua::GetProxyClasses()) {
    const ProxyMaker* maker = FindMaker(c.m_szName);
    ASSERT_NE(maker, nullptr) << c.m_szName << ": a proxy class the tests make no object of";
    Made made = Make(*maker);
    ASSERT_NE(made.m_pObject, nullptr) << c.m_szName;
    QV_SKIP_IF_TAKEN(made.m_pEntity, made.m_Component, made.m_Alive);
    EXPECT_TRUE(made.m_pObject->IsOfType(c.m_pfnType())) << c.m_szName;
  }
}

// A script replaces the cast of each proxy class in the module table, in each way a
// look-up by name could find it, with one that takes the object away and answers in each
// way. The proxy is the module's own cast of the object, the replacement is never called,
// and the object keeps its place.
TEST_F(QuenvarelModule, AProxyIsMadeByTheModulesOwnCastWhateverAScriptWroteIntoTheModule) {
  struct Form {
    const char* m_szName;
    const char* m_szCode;  // puts `replacement` into the module; `flat` is "<class>_Cast"
  };
  const Form forms[] = {
      {"the flat entry replaced", "Quenvarel[flat] = replacement"},
      {"the flat entry removed, a class table's entry", "Quenvarel[flat] = nil Quenvarel[cls] = {Cast = replacement}"},
      {"both entries", "Quenvarel[flat] = replacement Quenvarel[cls] = {Cast = replacement}"},
      {"the module table replaced", "Quenvarel = {[flat] = replacement, [cls] = {Cast = replacement}}"},
  };
  struct Answer {
    const char* m_szName;
    const char* m_szCode;
  };
  const Answer answers[] = {
      {"nil", "return nil"},
      {"a raise", "error('the replaced cast raised')"},
      {"a number", "return 42"},
      {"another object's handle", "return other"},
  };
  VisBaseEntity_cl* other = Vision::Game.CreateEntity("CMover", hkvVec3(5, 0, 0));
  Global("other", other);
  for (const QuenvarelLua::ProxyClass& c : QuenvarelLua::GetProxyClasses()) {
    const ProxyMaker* maker = FindMaker(c.m_szName);
    ASSERT_NE(maker, nullptr) << c.m_szName;
    for (const Form& form : forms)
      for (const Answer& answer : answers) {
        const std::string label = std::string(c.m_szName) + ", " + form.m_szName + ", answering " + answer.m_szName;
        Made made = Make(*maker);
        ASSERT_NE(made.m_pObject, nullptr) << label;
        QV_SKIP_IF_TAKEN(made.m_pEntity, made.m_Component, made.m_Alive);
        Global("owner", made.m_pEntity);
        Global("object", made.m_pObject);
        // The replacement takes every component off the entity (the component of a
        // component's proxy is one of them), removes an entity that is the object itself,
        // then answers.
        const std::string install = std::string("cls = '") + c.m_szName + "' flat = cls .. '_Cast' calls = 0\n" +
                                    "removeEntity = " + (maker->m_bComponent ? "false" : "true") + "\n" +
                                    "saved = {module = Quenvarel, flat = rawget(Quenvarel, flat), nested = rawget(Quenvarel, cls)}\n" +
                                    "local function replacement(o)\n"
                                    "  calls = calls + 1\n"
                                    "  owner:RemoveAllComponents()\n"
                                    "  if removeEntity then owner:Remove() end\n  " +
                                    answer.m_szCode + "\nend\n" + form.m_szCode;
        ASSERT_EQ(Run(install), "") << label;
        lua_settop(L, 0);
        EXPECT_TRUE(scripts.CreateScriptProxy(made.m_pObject)) << label;
        ASSERT_EQ(lua_gettop(L), 1) << label;
        lua_setglobal(L, "proxy");
        ASSERT_EQ(Run("Quenvarel = saved.module rawset(Quenvarel, flat, saved.flat) rawset(Quenvarel, cls, saved.nested)"), "")
            << label;
        EXPECT_EQ(Eval("calls"), "0") << label;
        EXPECT_EQ(Eval("swig_type(proxy)"), std::string(c.m_szName) + " *") << label;
        EXPECT_EQ(Eval("swig_equals(proxy, object)"), "true") << label;
        // Nothing was taken away.
        EXPECT_NE(made.m_Alive.Get(), nullptr) << label;
        IVObjectComponent* component = made.m_Component.Get();
        EXPECT_NE(component, nullptr) << label;
        if (component) {
          EXPECT_EQ(component->GetOwner(), made.m_pEntity) << label;
        }
        EXPECT_FALSE(made.m_pEntity->IsDisposing()) << label;
        EXPECT_TRUE(Warnings().empty()) << label;
        Vision::Error.ClearRecords();
        made.m_pEntity->Remove();
      }
  }
  // The module table is whole again: a script's own call of a cast reaches the module's.
  Global("object", other);
  EXPECT_EQ(Eval("swig_type(Quenvarel.CMover_Cast(object))"), "CMover *");
  Frames(1);
}

// A host's handler on the proxy callback takes the object away, before the module's cast
// (its key is lower) or after it. The object is held across the handlers: the handlers
// after it and the engine's own push read it while it is still there, and the proxy of a
// component taken off its owner is nil (before the cast) or a null handle (after it). A
// removed entity still answers until its disposal, as every handle on it does.
TEST_F(QuenvarelModule, AHostsHandlerThatTakesTheProxysObjectAwayLeavesNothingToReadFreedMemory) {
  for (const QuenvarelLua::ProxyClass& c : QuenvarelLua::GetProxyClasses()) {
    const ProxyMaker* maker = FindMaker(c.m_szName);
    ASSERT_NE(maker, nullptr) << c.m_szName;
    for (const int64_t key : {int64_t(-1), int64_t(1)}) {
      const bool first = key < 0;
      const std::string label = std::string(c.m_szName) + (first ? ", taken before the module's cast" : ", taken after it");
      Made made = Make(*maker);
      ASSERT_NE(made.m_pObject, nullptr) << label;
      QV_SKIP_IF_TAKEN(made.m_pEntity, made.m_Component, made.m_Alive);
      TakingHandler host;
      host.m_iKey = key;
      IVScriptManager::OnScriptProxyCreation.RegisterCallback(&host);
      lua_settop(L, 0);
      const bool processed = scripts.CreateScriptProxy(made.m_pObject);
      IVScriptManager::OnScriptProxyCreation.DeregisterCallback(&host);
      EXPECT_TRUE(host.m_bCalled) << label;
      ASSERT_EQ(lua_gettop(L), 1) << label;
      lua_setglobal(L, "proxy");
      if (maker->m_bComponent) {
        // Taken off its owner (whose reference was the only one), it went when the hold ended.
        EXPECT_FALSE(host.m_bAvailableAfter) << label;
        EXPECT_EQ(made.m_Alive.Get(), nullptr) << label;
        if (first) {
          EXPECT_FALSE(processed) << label;
          EXPECT_EQ(Eval("type(proxy)"), "nil") << label;
        } else {
          EXPECT_TRUE(processed) << label;
          EXPECT_EQ(Eval("swig_type(proxy)"), "nil") << label;
        }
        made.m_pEntity->Remove();
      } else {
        EXPECT_TRUE(host.m_bAvailableAfter) << label;
        EXPECT_TRUE(processed) << label;
        EXPECT_EQ(Eval("swig_type(proxy)"), std::string(c.m_szName) + " *") << label;
        EXPECT_EQ(made.m_pEntity->GetComponentCount(), 0) << label;
        EXPECT_TRUE(made.m_pEntity->IsDisposing()) << label;
      }
      EXPECT_TRUE(Warnings().empty()) << label;
      // The removed entities are disposed of at the frame's end: every proxy is nil by then.
      Frames(1);
      EXPECT_EQ(Eval("swig_type(proxy)"), "nil") << label;
      EXPECT_EQ(made.m_Alive.Get(), nullptr) << label;
    }
  }
  EXPECT_EQ(Run("proxy = nil collectgarbage()"), "");
}
