// The bindings of the destruction, material-change and directing components, driven
// from Lua.
#include <lua.hpp>

#include <string>
#include <vector>

#include "Components/ChangeMaterial/VChangeMaterialController.h"
#include "Components/Destruction/VDestructionComponent.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponent.h"
#include "Components/DirectingOfPrefab/VDirectingOfPrefabComponent.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Script/ScriptTestSupport.h"
#include "Support/TestHandle.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimSequenceSetManager_cl.h"
#include "Vision/Renderer/VisSurfaceTextureSet_cl.h"

namespace {
// The sound events the components ask the host to play.
struct SoundHost : IVisCallbackHandler_cl {
  // Holds the event names in the order they were fired. The test compares the whole list, so a
  // missing, extra or reordered event fails it.
  std::vector<std::string> events;
  // Registers this object's own address, so a SoundHost has to exist before the script that fires
  // the sounds and must not be moved or copied while it is registered.
  SoundHost() { QuenvarelCallbacks::Callbacks.OnFmodEventPlay.RegisterCallback(this); }
  // Runs on every way out of a test, including the early return of a failed ASSERT, so no later
  // test calls back into a dead stack object.
  ~SoundHost() override { QuenvarelCallbacks::Callbacks.OnFmodEventPlay.DeregisterCallback(this); }
  // The cast is unchecked and holds because this handler registers with OnFmodEventPlay alone.
  // Registering it with a second callback would need a test of the sender first. The name is
  // copied, as the data object belongs to the caller.
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    events.push_back(static_cast<VFmodEventPlayDataObject_cl*>(d)->m_sEventName.AsChar());
  }
};

// A new component on the owner, held until the owner has it (a host's exception as it joins
// takes it along); the test reaches it by a handle, as a callee may take it off.
template <class T>
VTestHandle<T> AddComponent(VisBaseEntity_cl* owner) {
  const VSmartPtr<T> c = new T();
  // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
  // function that returns a handle.
  EXPECT_TRUE(owner->AddComponent(c));
  // The handle is made while c still holds its reference. That reference goes as the function
  // returns, and from then on the component lives by its owner's.
  return VTestHandle<T>(c.GetPtr());
}
}  // namespace

// One component goes through the whole table, and its rows run against what the rows before them
// left behind. The C++ checks after it read the final state, so moving or adding a row that writes
// a field can change what they must expect.
TEST_F(QuenvarelModule, DestructionComponentFieldsAndMethods) {
  LuaMover* m = Mover(hkvVec3(), true);
  auto c = AddComponent<VDestructionComponent>(m);
  Global("component", c);
  // The handle goes into a Lua global, so each later Check row and Run call in this test reaches
  // the same component through it.
  ASSERT_EQ(Run("c = Quenvarel.VDestructionComponent_Cast(component)"), "");
  // Numbers show as Lua prints them: a float of 0.8 widened to a double reads 0.80000001192093 in
  // 14 digits. The four fields set in one row are joined without a separator, so 2, 0.75, 12 and 3
  // give "20.75123". The debris count is expected to be the mesh's submesh count, whatever number
  // of records the two rows before it have set, so the mover needs a mesh.
  Check({
      // fields read and written through the handle
      {"c.Friction", "0.80000001192093"},
      {"(function() c.Friction = 0.25 return c.Friction end)()", "0.25"},
      {"(function() c.Friction = '0.5' return c.Friction end)()", "0.5"},
      {"(function() c.LinearDamping = 2 c.Restitution = 0.75 c.ObjectMass = 12 c.SmashPower = 3 "
       "return c.LinearDamping .. c.Restitution .. c.ObjectMass .. c.SmashPower end)()",
       "20.75123"},
      // a value that is not finite is not stored
      {"(function() c.ObjectMass = 0/0 c.SmashPower = 1/0 return c.ObjectMass .. ' ' .. c.SmashPower end)()", "12 3"},
      {"(function() c.Friction = 'abc' end)()", "error: Error in Friction (arg 2), expected 'float' got 'string'"},
      {"(function() c.Friction = nil end)()", "error: Error in Friction (arg 2), expected 'float' got 'nil'"},
      {"getmetatable(c)['.get'].Friction()", "error: Error in Friction expected 1..1 args, got 0"},
      {"getmetatable(c)['.set'].Friction(c)", "error: Error in Friction expected 2..2 args, got 1"},
      {"getmetatable(c)['.set'].Friction(Quenvarel.hkvVec3(), 1)",
       "error: Error in VDestructionComponent_Friction_set (arg 1), expected 'VDestructionComponent *' got 'hkvVec3 *'"},
      // the direction: the component's own vector, not a copy
      {"tostring(c.SmashDirection)", "hkvVec3: [0.00,0.00,1.00]"},
      {"(function() local d = c.SmashDirection d.x = 4 return c.SmashDirection.x end)()", "4"},
      {"(function() c.SmashDirection = Quenvarel.hkvVec3(1, 2, 3) return tostring(c.SmashDirection) end)()",
       "hkvVec3: [1.00,2.00,3.00]"},
      {"(function() c.SmashDirection = nil return tostring(c.SmashDirection) end)()", "hkvVec3: [1.00,2.00,3.00]"},
      {"(function() c.SmashDirection = Quenvarel.hkvVec3(0/0, 0, 0) return tostring(c.SmashDirection) end)()",
       "hkvVec3: [1.00,2.00,3.00]"},
      {"(function() c.SmashDirection = Quenvarel.V_RGBA_RED end)()",
       "error: Error in VDestructionComponent_SmashDirection_set (arg 2), expected 'hkvVec3 *' got 'VColorRef *'"},
      // debris records: their index, their values
      {"c:SetDebrisParameter('Body', 0.5, 20, 0.125)", "0"},
      {"c:SetDebrisParameter(nil, 1, 2, 3)", "1"},
      {"c:GetDebrisCount()", std::to_string(m->GetMesh()->GetSubmeshCount()).c_str()},
      // effect and sound names, and the text that shows them
      {"tostring(c)", "VDestructionComponent: VFX '' SFX ''"},
      {"(function() c:SetVFX('Fx\\\\Break.xml') c:SetSFX('SE_Break') return tostring(c) end)()",
       "VDestructionComponent: VFX 'Fx\\Break.xml' SFX 'SE_Break'"},
      {"c:SetVFX()", "error: Error in SetVFX expected 2..2 args, got 1"},
      {"c:ApplyForce(Quenvarel.hkvVec3(), 'x')", "error: Error in ApplyForce (arg 3), expected 'float const' got 'string'"},
      // no engine methods on component handles
      {"c.GetOwner", "nil"},
      {"c.AddComponent", "nil"},
  });
  // Script calls can lead to the component being taken off its owner, so the handle is looked at
  // again after each batch of script and before C++ reads through it.
  QV_SKIP_IF_TAKEN(c);
  // Last written by the string '0.5'. The assignments of 'abc' and nil after it raised and left
  // the value alone. 0.5 is exact in binary, so comparing with == is sound.
  EXPECT_EQ(c->Friction, 0.5f);
  // The vector of the last accepted assignment. The nil, the one with a NaN and the colour that
  // came later changed nothing.
  EXPECT_EQ(c->SmashDirection, hkvVec3(1, 2, 3));
  ASSERT_NE(c->GetDebrisParameter(0), nullptr);
  EXPECT_STREQ(c->GetDebrisParameter(0)->m_sName.AsChar(), "Body");
  // 20 is the number after the 0.5 in the script's call, and 0.125 the last one, so these two
  // checks would catch swapped arguments.
  EXPECT_EQ(c->GetDebrisParameter(0)->m_fMass, 20.0f);
  EXPECT_EQ(c->GetDebrisParameter(0)->m_fLinearDamping, 0.125f);
  // A nil name is stored as an empty text in a record of its own, index 1.
  EXPECT_STREQ(c->GetDebrisParameter(1)->m_sName.AsChar(), "");
  // The path is unescaped twice: four backslashes in the C++ literal are two in the Lua source and
  // one in the stored name.
  EXPECT_STREQ(c->GetEffectName(), "Fx\\Break.xml");
  EXPECT_STREQ(c->m_strSoundEventName.AsChar(), "SE_Break");
  // Breaking the character: its status shows it, the force and power are the component's.
  ASSERT_EQ(Run("c:ApplyForce(Quenvarel.hkvVec3(0, 5, 0), 7.5)"), "");
  QV_SKIP_IF_TAKEN(c);
  // The status is set on the owning character, not on the component, and is expected whether or
  // not any pieces were made.
  EXPECT_TRUE(m->IsStatus(VDestructionComponent::STATUS_DESTROYED));
  // Force and power are compared only when the break made pieces. With none, this test makes no
  // claim about them.
  if (c->GetPieceCount() > 0) {
    // Replaces the (1,2,3) the table left, as 7.5 replaces the power of 3, so stale values cannot
    // pass here.
    EXPECT_EQ(c->SmashDirection, hkvVec3(0, 5, 0));
    EXPECT_EQ(c->SmashPower, 7.5f);
  }
}

TEST_F(QuenvarelModule, MaterialChangeByName) {
  // The model's path matters: the materials file is expected beside it, in a folder named after
  // the model.
  VisBaseEntity_cl* gate = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), "look\\Gate.model");
  ASSERT_NE(gate->GetMesh(), nullptr);
  auto c = AddComponent<VChangeMaterialController>(gate);
  Global("component", c);
  ASSERT_EQ(Run("c = Quenvarel.VChangeMaterialController_Cast(component) c:Init('open')"), "");
  QV_SKIP_IF_TAKEN(c);
  // Built from the model's path and the name given to Init: "look\Gate.model" + "_data\" + "open"
  // + ".materials.xml".
  EXPECT_STREQ(c->GetMaterialsFilePath(), "look\\Gate.model_data\\open.materials.xml");
  ASSERT_NE(gate->GetCustomTextureSet(), nullptr);
  // Read from the entity's custom texture set, which shows that the file was loaded and applied
  // and not just its path put together.
  EXPECT_STREQ(gate->GetCustomTextureSet()->GetSurface(0)->GetMaterialName(), "GateOpen");
  // Calling c.Init with a dot passes the option object as self, which reaches the type check of
  // argument 1. This class has no text of its own, so Lua's default shows; only its first 10
  // characters are compared, since the address after them varies.
  Check({{"c:Init()", "error: Error in Init expected 2..2 args, got 1"},
         {"c.Init(Quenvarel.GetSystemOption(), 'x')",
          "error: Error in VChangeMaterialController_Init (arg 1), expected 'VChangeMaterialController *' got 'SystemOption *'"},
         {"tostring(c):sub(1, 10)", "userdata: "}});
}

TEST_F(QuenvarelModule, EntityDirectingFromLua) {
  SoundHost sounds;
  LuaMover* m = Mover(hkvVec3(1, 2, 3));
  m->SetName("Guard");
  VisBaseEntity_cl* prop = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), "Hero.model");
  ASSERT_NE(prop->GetMesh(), nullptr);
  // A mesh that already has a sequence set gets no second one. The Play calls below look their
  // animations up by name, so the mesh needs one.
  if (prop->GetMesh()->GetSequenceSetCount() == 0)
    prop->GetMesh()->AddSequenceSet(VisAnimSequenceSetManager_cl::GlobalManager().LoadAnimSequenceSet("Hero.anim"));
  auto c = AddComponent<VDirectingOfEntityComponent>(prop);
  auto onMover = AddComponent<VDirectingOfEntityComponent>(m);
  auto* loose = new VDirectingOfEntityComponent();
  // No entity owns this component, so this reference is what keeps it alive while the script uses
  // its handle.
  IVObjectComponentPtr keepLoose = loose;
  Global("component", c);
  Global("moverComponent", onMover);
  Global("looseComponent", loose);
  ASSERT_EQ(Run("d = Quenvarel.VDirectingOfEntityComponent_Cast(component) "
                "dm = Quenvarel.VDirectingOfEntityComponent_Cast(moverComponent) "
                "dl = Quenvarel.VDirectingOfEntityComponent_Cast(looseComponent)"),
            "");
  // The texts name the owning character; an owner that is no character, or none, shows nothing.
  Check({{"tostring(dm)", "VDirectingOfEntityComponent : [Guard]"},
         {"tostring(d)", "VDirectingOfEntityComponent : []"},
         {"tostring(dl)", "VDirectingOfEntityComponent : []"},
         {"getmetatable(d).__concat", "nil"}});
  // Play counts: 1 when left out for Play, -1 (for ever) for PlayDirect.
  ASSERT_EQ(Run("d:PlayDirect('B_Run')"), "");
  QV_SKIP_IF_TAKEN(c);
  EXPECT_STREQ(c->GetCurrentAnim(), "B_Run");
  EXPECT_EQ(c->GetRemainingCount(), -1);
  ASSERT_EQ(Run("d:PlayDirect('B_Stand', 3)"), "");
  QV_SKIP_IF_TAKEN(c);
  EXPECT_STREQ(c->GetCurrentAnim(), "B_Stand");
  // The count given by the script, still whole. The new animation took over at once from the
  // endless B_Run.
  EXPECT_EQ(c->GetRemainingCount(), 3);
  ASSERT_EQ(Run("d:Play('B_Run')"), "");  // queued behind the stand
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(c->GetQueueLength(), 1);
  ASSERT_EQ(Run("d:PlayDirect('B_Run', 0) d:Play('B_Stand')"), "");
  QV_SKIP_IF_TAKEN(c);
  // One entry and not two: PlayDirect dropped the B_Run that was waiting, and only the B_Stand
  // queued after it is left.
  EXPECT_EQ(c->GetQueueLength(), 1);
  ASSERT_EQ(Run("d:Pause()"), "");
  QV_SKIP_IF_TAKEN(c);
  EXPECT_TRUE(c->GetAnimControl()->IsPaused());
  ASSERT_EQ(Run("d:Resume()"), "");
  QV_SKIP_IF_TAKEN(c);
  EXPECT_FALSE(c->GetAnimControl()->IsPaused());
  ASSERT_EQ(Run("dl:Play('B_Run')"), "");  // a component without owner plays nothing
  // Sound events go to the host.
  ASSERT_EQ(Run("d:PlaySoundEvent('SE_Gate') d:PlaySoundEvent(nil)"), "");
  // A nil name is not skipped: it reaches the host as an empty text, after the first event.
  EXPECT_EQ(sounds.events, (std::vector<std::string>{"SE_Gate", ""}));
  // Particles: the zero offset, scale 1.0 and rotation 0 when left out.
  prop->SetPosition(hkvVec3(10, 20, 30));
  ASSERT_EQ(Run("d:CreateParticle('Particles\\\\Ring.xml', 2)"), "");
  QV_SKIP_IF_TAKEN(c);
  ASSERT_NE(c->GetParticleEffect(), nullptr);
  // With no offset the effect sits exactly at the owner's position, set just before.
  EXPECT_EQ(c->GetParticleEffect()->GetPosition(), hkvVec3(10, 20, 30));
  EXPECT_EQ(c->GetParticleEffect()->GetScaling(), 1.0f);
  EXPECT_EQ(c->GetParticleEffect()->GetOrientation(), hkvVec3(0, 0, 0));
  ASSERT_EQ(Run("offset = Quenvarel.hkvVec3(1, 2, 3) d:CreateParticle('Particles\\\\Ring.xml', 0, offset)"), "");
  QV_SKIP_IF_TAKEN(c);
  ASSERT_NE(c->GetParticleEffect(), nullptr);
  // The offset is added to the owner's position on each axis: 10+1, 20+2, 30+3.
  EXPECT_EQ(c->GetParticleEffect()->GetPosition(), hkvVec3(11, 22, 33));
  EXPECT_EQ(c->GetParticleEffect()->GetScaling(), 1.0f);
  ASSERT_EQ(Run("d:CreateParticle('Particles\\\\Ring.xml', 0, offset, 2.5)"), "");
  QV_SKIP_IF_TAKEN(c);
  ASSERT_NE(c->GetParticleEffect(), nullptr);
  EXPECT_EQ(c->GetParticleEffect()->GetScaling(), 2.5f);
  // The offset is passed by reference, so this makes sure that two calls left the script's vector
  // as it was.
  EXPECT_EQ(Eval("tostring(offset)"), "hkvVec3: [1.00,2.00,3.00]");
  // An explicit nil is not the same as leaving the offset out: it matches none of the three
  // overloads, and the error lists them all. PlayEvent takes indices out of range, 99 and -1,
  // without raising. A number is not accepted as a bool.
  Check({
      {"d:CreateParticle('x', 1, nil)",
       "error: Wrong arguments for overloaded function 'VDirectingOfEntityComponent_CreateParticle'\n  Possible C/C++ prototypes are:\n"
       "    CreateParticle(VDirectingOfEntityComponent *,char const *,float,hkvVec3 &,float)\n"
       "    CreateParticle(VDirectingOfEntityComponent *,char const *,float,hkvVec3 &)\n"
       "    CreateParticle(VDirectingOfEntityComponent *,char const *,float)\n"},
      {"d:PlayEvent('x')", "error: Error in PlayEvent (arg 2), expected 'int' got 'string'"},
      {"(function() d:PlayEvent(99) d:PlayEvent(-1) return 'ok' end)()", "ok"},
      {"d:GetDeathDirecting()", "false"},
      {"(function() d:SetDeathDirecting(true) return d:GetDeathDirecting() end)()", "true"},
      {"d:SetDeathDirecting(1)", "error: Error in SetDeathDirecting (arg 2), expected 'bool' got 'number'"},
      {"(function() d:RemoveHavokPhsycis(true) d:RemoveHavokPhsycis(false) return 'ok' end)()", "ok"},
  });
  QV_SKIP_IF_TAKEN(c);
  EXPECT_TRUE(c->GetDeathDirecting());
}

TEST_F(QuenvarelModule, PrefabDirectingFromLua) {
  LuaMover* m = Mover(hkvVec3(0, 0, 0));
  m->SetName("Train");
  // No character, so the component's text has no name to show, unlike the mover's.
  VisBaseEntity_cl* plain = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  auto c = AddComponent<VDirectingOfPrefabComponent>(m);
  auto onPlain = AddComponent<VDirectingOfPrefabComponent>(plain);
  Global("component", c);
  Global("plainComponent", onPlain);
  ASSERT_EQ(Run("p = Quenvarel.VDirectingOfPrefabComponent_Cast(component) pp = Quenvarel.VDirectingOfPrefabComponent_Cast(plainComponent)"),
            "");
  // Rows build on each other here too. Statuses wrap to 32 signed bits: 4294967295 is 2^32 - 1 and
  // reads back as -1, 2^31 as -2147483648, while 2^31 - 1 still fits. The offset stays (1,2,3)
  // although the script changes x on the vector it passed in and y on the one it got back.
  Check({
      {"tostring(p)", "VDirectingOfPrefabComponent : [Train]"},
      {"tostring(pp)", "VDirectingOfPrefabComponent : []"},
      {"p:GetStatus()", "0"},
      {"(function() p:SetStatus(Quenvarel.BS_TRAIN_LOOP) return p:GetStatus() end)()", "5"},
      {"(function() p:SetStatus(Quenvarel.BS_TRAIN_PAUSE) return p:GetStatus() end)()", "0"},
      // a status no phase knows is kept as given, in the 32 bits of an "int" argument
      {"(function() p:SetStatus(Quenvarel.BS_MAX) return p:GetStatus() end)()", "9"},
      {"(function() p:SetStatus(-1) return p:GetStatus() end)()", "-1"},
      {"(function() p:SetStatus(4294967295) return p:GetStatus() end)()", "-1"},
      {"(function() p:SetStatus(2^31) return p:GetStatus() end)()", "-2147483648"},
      {"(function() p:SetStatus(2^31 - 1) return p:GetStatus() end)()", "2147483647"},
      {"(function() p:SetStatus(Quenvarel.BS_NONE) return p:GetStatus() end)()", "0"},
      // the speed: GetSpeed requires one number, which it does not use
      {"(function() p:SetSpeed(-4.5) return p:GetSpeed(0) end)()", "-4.5"},
      {"p:GetSpeed()", "error: Error in GetSpeed expected 2..2 args, got 1"},
      {"p:GetSpeed('x')", "error: Error in GetSpeed (arg 2), expected 'float' got 'string'"},
      {"(function() p:SetSpeed(0/0) return p:GetSpeed(1) end)()", "-4.5"},
      {"(function() p:SetTimeofDirecting(2.5) return p:GetTimeofDirecting() end)()", "2.5"},
      // the offset is copied in and out
      {"(function() local v = Quenvarel.hkvVec3(1, 2, 3) p:SetPositionOffset(v) v.x = 9 return tostring(p:GetPositionOffset()) end)()",
       "hkvVec3: [1.00,2.00,3.00]"},
      {"(function() local v = p:GetPositionOffset() v.y = 7 return p:GetPositionOffset().y end)()", "2"},
      {"(function() p:SetPositionOffset(Quenvarel.hkvVec3(0/0, 0, 0)) return tostring(p:GetPositionOffset()) end)()",
       "hkvVec3: [1.00,2.00,3.00]"},
      {"p:SetPositionOffset(nil)", "error: Error in SetPositionOffset (arg 2), expected 'hkvVec3' got 'nil'"},
      {"p:SetStatus(true)", "error: Error in SetStatus (arg 2), expected 'VBackgroundStatus_e' got 'boolean'"},
  });
  QV_SKIP_IF_TAKEN(c);
  // The NaN written after -4.5 was not stored.
  EXPECT_EQ(c->Speed, -4.5f);
  EXPECT_EQ(c->TimeofDirecting, 2.5f);
}
