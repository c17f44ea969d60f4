// Handles on objects that go away: whatever road takes an engine object (a character
// removed, a particle ended, a component released, entities disposed at shut-down, a
// handle collected by hand, the owner of a member gone), every handle on it answers
// as a null handle afterwards, as nil would. Also the casts up and down the class
// tree with the pointer adjustments they make.
#include <lua.hpp>

#include <deque>
#include <string>
#include <vector>

#include "Characters/CMover.h"
#include "Components/Destruction/VDestructionComponent.h"
#include "CutScene/Clips/VCinematicActor_cl.h"
#include "EventObjects/VGateEntity_cl.h"
#include "Plugin/SystemOption.h"
#include "Script/QuenvarelLuaModule.h"
#include "Script/ScriptTestSupport.h"
#include "Support/TestHandle.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/Scripting/VLuaVisionModule.h"

namespace {
// What a null handle of the class answers, named `h` in the script (and `h2`, a second
// handle on the same object).
std::vector<LuaCase> NullHandleAnswers(const std::string& cls, const std::string& method, bool concat = true) {
  static std::deque<std::string> keep;  // stable addresses for the texts
  auto text = [](std::string s) {
    keep.push_back(std::move(s));
    return keep.back().c_str();
  };
  std::vector<LuaCase> answers = {
      {"swig_type(h)", "nil"},
      {"type(h)", "userdata"},
      {text("h:" + method + "()"), text("error: Error in " + method + " (arg 1), expected '" + cls + " *' got 'nil'")},
      {"tostring(h)", text("error: Unable to convert self to " + cls + "*")},
      {"swig_equals(h, h2)", "true"},
      {"swig_equals(h, Quenvarel.GetSystemOption())", "false"},
      // values stored on the handle stay with the handle block
      {"(function() h.mine = 5 return h.mine end)()", "5"},
  };
  if (concat) answers.push_back({"h .. 'x'", text("error: test:1: Unable to convert self to " + cls + "*")});
  return answers;
}
}  // namespace

TEST_F(QuenvarelModule, HandlesOfARemovedCharacterAnswerAsNull) {
  LuaMover* m = Mover(hkvVec3(1, 2, 3));
  Global("mover", m);
  Global("live", Mover());
  ASSERT_EQ(Run("h = Quenvarel.CMover_Cast(mover) h2 = Quenvarel.CMover_Cast(mover) g = Quenvarel.CGameObject() "
                "live = Quenvarel.CMover_Cast(live)"),
            "");
  // Removed, the character answers until the end of the frame disposes of it.
  ASSERT_EQ(Run("h:Remove()"), "");
  EXPECT_EQ(Eval("h:GetPosition().x"), "1");
  Frames(1);
  Check(NullHandleAnswers("CMover", "GetLevel"));
  Check({
      // the engine's handle and the engine's methods too
      {"swig_type(mover)", "nil"},
      {"mover:GetPosition()", "error: Error in GetPosition (arg 1), expected 'VisObject3D_cl *' got 'nil'"},
      {"h:GetName()", "error: Error in GetName (arg 1), expected 'CGameObject *' got 'nil'"},
      // as an argument it is a null pointer: casts refuse it, operations take nothing
      {"Quenvarel.CMover_Cast(h)", "nil"},
      {"(function() Quenvarel.PlayAnimation(h, 'B_Run', true) return 'ok' end)()", "ok"},
      {"(function() Quenvarel.GetPlugInManager():AddScreenFocusing(h) return 'ok' end)()", "ok"},
      {"g:GetName(h)", "error: Error in GetName expected 1..1 args, got 2"},
      // operators: null handles compare equal as null objects, unequal to live ones
      {"h == h2", "true"},
      {"h == live", "false"},
      {"live == h", "false"},
  });
  ASSERT_EQ(Warnings().size(), 1u);
  EXPECT_EQ(Warnings()[0], "[Lua] Cannot cast to CMover!");
  // A new character at the same place in memory is never taken for the old one.
  LuaMover* other = Mover();
  Global("other", other);
  EXPECT_EQ(Eval("swig_type(h)"), "nil");
  EXPECT_EQ(Eval("swig_equals(h, other)"), "false");
  EXPECT_EQ(Eval("swig_type(other)"), "VisBaseEntity_cl *");
}

TEST_F(QuenvarelModule, HandlesOfAnEndedParticleAnswerAsNull) {
  // A particle its owner removes once it has ended (its anchor went), and one removed
  // through its own handle.
  LuaMover* anchor = Mover();
  VTestHandle<GameParticle_cl> ended = static_cast<GameParticle_cl*>(Vision::Game.CreateEntity("GameParticleEffect_cl", hkvVec3()));
  ASSERT_TRUE(ended->AttachToEntity(anchor));
  Global("particle", ended);
  ASSERT_EQ(Run("h = Quenvarel.GameParticle_cl_Cast(particle) h2 = Quenvarel.GameParticle_cl_Cast(particle) "
                "p = Quenvarel.CreateGameParticle(2) p2 = p"),
            "");
  anchor->Remove();
  Frames(1);
  QV_SKIP_IF_TAKEN(ended);
  EXPECT_EQ(Eval("h:IsAttached()"), "false");
  ASSERT_TRUE(ended->IsTrashParticle());
  ended->Remove();
  ASSERT_EQ(Run("p:Remove()"), "");
  Frames(1);
  Check(NullHandleAnswers("GameParticle_cl", "IsDead"));
  Check({{"swig_type(p)", "nil"}, {"p:IsDead()", "error: Error in IsDead (arg 1), expected 'GameParticle_cl *' got 'nil'"}});
}

TEST_F(QuenvarelModule, HandlesOfAReleasedComponentAnswerAsNull) {
  LuaMover* m = Mover();
  auto c = AttachNew<VDestructionComponent>(m);
  ASSERT_TRUE(c);
  Global("component", c);
  ASSERT_EQ(Run("h = Quenvarel.VDestructionComponent_Cast(component) h2 = Quenvarel.VDestructionComponent_Cast(component) "
                "dir = h.SmashDirection engine = Quenvarel.CMover_Cast(component) "
                "plain = Quenvarel.CMover_Cast(mover)"),
            "");
  Global("mover", m);
  ASSERT_EQ(Run("plain = mover:GetComponentOfType('VDestructionComponent')"), "");
  EXPECT_EQ(Eval("swig_type(plain)"), "IVObjectComponent *");
  EXPECT_EQ(Eval("getmetatable(plain)"), "nil");
  EXPECT_EQ(Eval("dir.z"), "1");
  // Released by its owner: nobody holds it any more, it is destroyed.
  ASSERT_TRUE(m->RemoveComponent(c));
  Check(NullHandleAnswers("VDestructionComponent", "GetDebrisCount", false));
  Check({
      {"h.Friction", "error: Error in Friction (arg 1), expected 'VDestructionComponent *' got 'nil'"},
      {"(function() h.Friction = 1 end)()", "error: Error in Friction (arg 1), expected 'VDestructionComponent *' got 'nil'"},
      // the component's own vector went with it
      {"swig_type(dir)", "nil"},
      {"dir.z", "error: Error in z (arg 1), expected 'hkvVec3 *' got 'nil'"},
      {"tostring(dir)", "error: Unable to convert self to hkvVec3*"},
      // a handle of the engine's plain component type as well
      {"swig_type(plain)", "nil"},
      {"Quenvarel.VDestructionComponent_Cast(plain)", "nil"},
      {"mover:RemoveComponent(plain)", "false"},
  });
  lua_gc(L, LUA_GCCOLLECT, 0);
  // Components on an entity that is disposed go with it.
  LuaMover* n = Mover();
  auto d = AttachNew<VDestructionComponent>(n);
  ASSERT_TRUE(d);
  Global("component", d);
  ASSERT_EQ(Run("h = Quenvarel.VDestructionComponent_Cast(component) dir = h.SmashDirection"), "");
  n->Remove();
  Frames(1);
  Check({{"swig_type(h)", "nil"}, {"swig_type(dir)", "nil"}, {"swig_type(component)", "nil"}});
}

TEST_F(QuenvarelModule, HandlesAtShutDownAnswerAsNull) {
  LuaMover* m = Mover();
  auto* gate = Vision::Game.CreateEntity("VGateEntity_cl", hkvVec3());
  auto* actor = Vision::Game.CreateEntity("VCinematicActor_cl", hkvVec3());
  auto c = AttachNew<VDestructionComponent>(m);
  ASSERT_TRUE(c);
  Global("mover", m);
  Global("gate", gate);
  Global("actor", actor);
  Global("component", c);
  ASSERT_EQ(Run("hm = Quenvarel.CMover_Cast(mover) hg = Quenvarel.VGateEntity_cl_Cast(gate) "
                "ha = Quenvarel.VCinematicActor_cl_Cast(actor) "
                "hc = Quenvarel.VDestructionComponent_Cast(component) own = Quenvarel.VGateEntity_cl() "
                "ownActor = Quenvarel.VCinematicActor_cl()"),
            "");
  // Every entity disposed (a scene unloaded, the engine shutting down): the handles the
  // script keeps answer as null; the door the script made is its own.
  Vision::Game.DisposeAllEntities();
  Check({{"swig_type(hm)", "nil"},
         {"swig_type(hg)", "nil"},
         {"swig_type(hc)", "nil"},
         {"swig_type(ha)", "nil"},
         {"ha:DeattachParticle(1)", "error: Error in DeattachParticle (arg 1), expected 'VCinematicActor_cl *' got 'nil'"},
         {"swig_type(ownActor)", "VCinematicActor_cl *"},
         {"ownActor:StartAnimation('', 0, 1)", "false"},
         {"swig_type(mover)", "nil"},
         {"hg:Open()", "error: Error in Open (arg 1), expected 'VGateEntity_cl *' got 'nil'"},
         {"swig_type(own)", "VGateEntity_cl *"},
         {"(function() own:Open() own:Close() return 'ok' end)()", "ok"}});
  // The state closes with the handles still there (the fixture's tear-down).
}

TEST_F(QuenvarelModule, HandlesCollectedByHandAnswerAsNull) {
  ASSERT_EQ(Run("g = Quenvarel.CGameObject() g:SetName('x') t = Quenvarel.LogicTimer() d = Quenvarel.VGateEntity_cl() "
                "c = Quenvarel.VCinematicActor_cl() "
                "b = Quenvarel.hkvAlignedBBox(Quenvarel.hkvVec3(1, 1, 1), Quenvarel.hkvVec3(2, 2, 2)) low = b.m_vMin "
                "for _, o in ipairs({g, t, d, c, b}) do getmetatable(o).__gc(o) end"),
            "");
  Check({
      {"swig_type(g)", "nil"},
      {"g:GetName()", "error: Error in GetName (arg 1), expected 'CGameObject *' got 'nil'"},
      {"swig_type(t)", "nil"},
      {"t:GetID()", "error: Error in GetID (arg 1), expected 'LogicTimer *' got 'nil'"},
      {"swig_type(d)", "nil"},
      {"swig_type(c)", "nil"},
      {"c:StartAnimation('', 0, 0)", "error: Error in StartAnimation (arg 1), expected 'VCinematicActor_cl *' got 'nil'"},
      // a member of an object that was collected goes with it
      {"swig_type(low)", "nil"},
      {"low.x", "error: Error in x (arg 1), expected 'hkvVec3 *' got 'nil'"},
      // a second call frees nothing again
      {"(function() getmetatable(g).__gc(g) getmetatable(d).__gc(d) getmetatable(c).__gc(c) return 'ok' end)()", "ok"},
  });
  // The real collection afterwards frees nothing twice (the sanitizer watches).
  ASSERT_EQ(Run("g, t, d, c, b, low = nil collectgarbage() collectgarbage()"), "");
}

// An engine object whose disposal has begun is pushed as nil.
TEST_F(QuenvarelModule, ObjectsAlreadyDisposedArePushedAsNil) {
  VisBaseEntityPtr held = Vision::Game.CreateEntity("CMover", hkvVec3());
  held->Remove();
  Frames(1);
  ASSERT_TRUE(held->AreWeakReferencesCleared());
  Global("gone", held.GetPtr());
  EXPECT_EQ(Eval("gone"), "nil");
  VLua::PushPointer(L, held.GetPtr(), QuenvarelLua::Types[QuenvarelLua::T_CMover], 0);
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_pop(L, 1);
}

// Every type of both modules whose objects are engine objects (the types that convert to
// VTypedObject) tells the run-time how to learn of their disposal.
TEST_F(QuenvarelModule, EveryEngineObjectTypeIsWatched) {
  for (VLuaModule* module : {VLuaVision::GetModule(), QuenvarelLua::GetModule()}) {
    VLuaType* typed = VLuaVision::Types[VLuaVision::T_VTypedObject];
    for (size_t i = 0; i < module->m_iSize; ++i) {
      VLuaType* t = module->m_ppTypes[i];
      bool converts = false;
      for (const VLuaCast* c = typed->m_pCasts; c; c = c->m_pNext) converts |= c->m_pSource == t;
      if (converts) {
        EXPECT_NE(t->m_pfnEngineLink, nullptr) << t->m_szCodedName;
      }
    }
  }
}

TEST_F(QuenvarelModule, CastsUpAndDownTheClassTree) {
  LuaMover* m = Mover(hkvVec3(1, 2, 3));
  auto* particle = Vision::Game.CreateEntity("GameParticlePrefab_cl", hkvVec3(4, 5, 6));
  auto* gate = static_cast<VGateEntity_cl*>(Vision::Game.CreateEntity("VGateEntity_cl", hkvVec3(7, 8, 9)));
  auto* actor = static_cast<VCinematicActor_cl*>(Vision::Game.CreateEntity("VCinematicActor_cl", hkvVec3(3, 3, 3)));
  Global("mover", m);
  Global("particle", particle);
  Global("gate", gate);
  Global("actor", actor);
  ASSERT_EQ(Run("m = Quenvarel.CMover_Cast(mover) p = Quenvarel.GameParticle_cl_Cast(particle) "
                "g = Quenvarel.VGateEntity_cl_Cast(gate) o = Quenvarel.GetSystemOption() "
                "a = Quenvarel.VCinematicActor_cl_Cast(actor)"),
            "");
  Check({
      // up: the engine's methods of every base on the game class's handle
      {"m:GetPosition().x", "1"},
      {"(function() m:SetKey('M') p:SetKey('P') g:SetKey('G') return m:GetKey() .. p:GetKey() .. g:GetKey() end)()", "MPG"},
      {"tostring(p:GetType()):sub(1, 10)", "userdata: "},
      {"g:GetNumChildren()", "0"},
      {"g:IsVisible()", "true"},
      {"(function() a:SetKey('A') return a:GetKey() .. a:GetPosition().z end)()", "A3"},
      {"swig_equals(Quenvarel.VCinematicActor_cl_Cast(a), actor)", "true"},
      {"Quenvarel.VCinematicActor_cl_Cast(g)", "nil"},
      {"o:GetNumProperties() >= 0", "true"},
      // down: from the engine's handles and across (a character's handle to its game object)
      {"swig_type(Quenvarel.CMover_Cast(m))", "CMover *"},
      {"swig_type(Quenvarel.GameParticle_cl_Cast(particle))", "GameParticle_cl *"},
      {"swig_equals(Quenvarel.VGateEntity_cl_Cast(g), gate)", "true"},
      {"Quenvarel.CGameObject_Cast(m)", "error: Error in CGameObject_Cast (arg 1), expected 'DWORD *|unsigned long *|ULONG *' got 'CMover *'"},
      {"Quenvarel.GameParticle_cl_Cast(g)", "nil"},
      {"Quenvarel.VGateEntity_cl_Cast(o)", "nil"},
      {"m == mover", "true"},
      {"p == particle", "true"},
      {"m == p", "false"},
  });
  // The pointer each handle converts to is the address of the part it is wanted as.
  struct Part {
    const char* global;
    int wanted;
    void* expected;
  } parts[] = {
      {"m", QuenvarelLua::T_CGameObject, static_cast<CGameObject*>(m)},
      {"m", QuenvarelLua::T_VisObjectKey_cl, static_cast<VisObjectKey_cl*>(m)},
      {"m", QuenvarelLua::T_VTypedObject, static_cast<VTypedObject*>(m)},
      {"m", QuenvarelLua::T_VisBaseEntity_cl, static_cast<VisBaseEntity_cl*>(m)},
      {"p", QuenvarelLua::T_VisObjectKey_cl, static_cast<VisObjectKey_cl*>(particle)},
      {"p", QuenvarelLua::T_VisTypedEngineObject_cl, static_cast<VisTypedEngineObject_cl*>(particle)},
      {"g", QuenvarelLua::T_VisObjectKey_cl, static_cast<VisObjectKey_cl*>(gate)},
      {"g", QuenvarelLua::T_VTypedObject, static_cast<VTypedObject*>(gate)},
      {"a", QuenvarelLua::T_VisObjectKey_cl, static_cast<VisObjectKey_cl*>(actor)},
      {"a", QuenvarelLua::T_VisBaseEntity_cl, static_cast<VisBaseEntity_cl*>(actor)},
      {"a", QuenvarelLua::T_VisTypedEngineObject_cl, static_cast<VisTypedEngineObject_cl*>(actor)},
      {"o", QuenvarelLua::T_VisTypedEngineObject_cl, static_cast<VisTypedEngineObject_cl*>(SystemOption::GetInstance())},
      {"o", QuenvarelLua::T_VTypedObject, static_cast<VTypedObject*>(SystemOption::GetInstance())},
  };
  for (const Part& part : parts) {
    lua_getglobal(L, part.global);
    void* p = nullptr;
    EXPECT_EQ(VLua::ConvertPtr(L, -1, &p, QuenvarelLua::Types[part.wanted]), 0) << part.global << " " << part.wanted;
    EXPECT_EQ(p, part.expected) << part.global << " " << part.wanted;
    lua_pop(L, 1);
  }
  EXPECT_NE(static_cast<void*>(static_cast<CGameObject*>(m)), static_cast<void*>(m));
  EXPECT_NE(static_cast<void*>(static_cast<VisObjectKey_cl*>(gate)), static_cast<void*>(gate));
  EXPECT_NE(static_cast<void*>(static_cast<VisObjectKey_cl*>(actor)), static_cast<void*>(actor));
  EXPECT_EQ(m->GetObjectKey(), std::string("M"));
}
