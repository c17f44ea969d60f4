// The bindings of game particles, logic timers and doors, driven from Lua.
#include <lua.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "CutScene/Clips/VCinematicActor_cl.h"
#include "EventObjects/VGateEntity_cl.h"
#include "Plugin/LogicTimer.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimSequenceSetManager_cl.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Script/QuenvarelLuaModule.h"
#include "Script/ScriptTestSupport.h"

namespace {
// Lua function that turns a quaternion handle into text, so a script row can check all four parts
// in one string. Given anything but a live hkvQuat handle it returns no value; a row that
// concatenates the result then fails with a Lua error instead of comparing wrong text. snprintf
// bounds the output to the buffer, cutting very large values short.
int QuatText(lua_State* L) {
  void* p = nullptr;
  if (VLua::ConvertPtr(L, 1, &p, QuenvarelLua::Types[QuenvarelLua::T_hkvQuat]) < 0 || !p) return 0;
  const hkvQuat& q = *static_cast<hkvQuat*>(p);
  char text[128];
  snprintf(text, sizeof(text), "(%.2f,%.2f,%.2f,%.2f)", (double)q.x, (double)q.y, (double)q.z, (double)q.w);
  lua_pushstring(L, text);
  return 1;
}
}  // namespace

// Two particles take part: p, a LuaParticle that logs certain calls in m_Calls, and q, a plain
// mesh particle that shows that state set through p stays with p. The rows run in order on the
// same objects, so a row often reads what an earlier one set.
TEST_F(QuenvarelModule, GameParticleMethodsReachTheParticle) {
  // The position is what the text rows further down print as [1.00,2.00,3.00]; the attachment
  // calls come after those rows.
  auto* p = static_cast<LuaParticle*>(Vision::Game.CreateEntity("LuaParticle", hkvVec3(1, 2, 3)));
  // Its class matters: GetType on this particle is expected to give PARTICLEOBJECT_MESH near the
  // end of the test.
  auto* other = static_cast<GameParticle_cl*>(Vision::Game.CreateEntity("GameParticleMesh_cl", hkvVec3()));
  LuaMover* anchor = Mover(hkvVec3(10, 0, 0));
  ASSERT_TRUE(p && other && anchor);
  Global("particle", p);
  Global("otherParticle", other);
  Global("anchor", anchor);
  ASSERT_EQ(Run("p = Quenvarel.GameParticle_cl_Cast(particle) q = Quenvarel.GameParticle_cl_Cast(otherParticle)"), "");
  struct Row {
    const char* call;
    // Text expected as the newest entry in m_Calls. Null means that the call must add no entry,
    // which holds for the getters, for the fade time setters and for calls refused because of
    // their arguments.
    const char* recorded;
    // Expected result as text. Refused input leaves the old value: after SetFadeOutTime(1.5),
    // passing 0/0 (not a number) still reads back 1.5.
    const char* result;
  } rows[] = {
      {"p:Show()", "Show", "nil"},
      {"p:Hide()", "Hide", "nil"},
      {"p:DoFadeOut()", "DoFadeOut", "nil"},
      {"p:NowFadeOutMode()", nullptr, "true"},
      {"p:NowFadeInMode()", nullptr, "false"},
      {"p:DoFadeIn()", "DoFadeIn", "nil"},
      {"p:NowFadeInMode()", nullptr, "true"},
      {"p:SetParticleObjectFile('Fx\\\\Spark.xml')", "SetParticleObjectFile Fx\\Spark.xml false", "nil"},
      {"p:SetParticleObjectFile('Fx\\\\Ring.xml', true)", "SetParticleObjectFile Fx\\Ring.xml true", "nil"},
      {"p:GetParticleObjectFile()", nullptr, "Fx\\Ring.xml"},
      {"q:GetParticleObjectFile()", nullptr, ""},
      {"p:SetRemoveWhenFinished(true)", "SetRemoveWhenFinished true", "nil"},
      {"p:GetRemoveWhenFinished()", nullptr, "true"},
      {"p:IsDead()", nullptr, "false"},
      {"p:SetRemoveWhenFinished(1)", nullptr, "error: Error in SetRemoveWhenFinished (arg 2), expected 'bool' got 'number'"},
      {"p:SetParticleObjectFile(1, 2)", nullptr,
       "error: Wrong arguments for overloaded function 'GameParticle_cl_SetParticleObjectFile'\n  Possible C/C++ prototypes are:\n"
       "    SetParticleObjectFile(GameParticle_cl *,char const *,bool)\n    SetParticleObjectFile(GameParticle_cl *,char const *)\n"},
      // fade times
      {"(function() p:SetFadeOutTime(1.5) p:SetFadeInTime(0.25) return p:GetFadeOutTime() .. ' ' .. p:GetFadeInTime() end)()",
       nullptr, "1.5 0.25"},
      {"(function() p:SetFadeOutTime(0/0) return p:GetFadeOutTime() end)()", nullptr, "1.5"},
      {"p:MatchFadeOut(9)", nullptr, "true"},
      // texts
      {"tostring(p)", nullptr, "GameParticle_cl: '' [1.00,2.00,3.00]"},
      {"p .. '!'", nullptr, "[1.00,2.00,3.00]!"},
      {"'!' .. p", nullptr, "![1.00,2.00,3.00]"},
      {"p .. {}", nullptr, "error: test:1: Expected GameParticle_cl* as parameter -1"},
      // the object type: a plain value in a handle of its own
      {"swig_type(p:GetType())", nullptr, "ParticleObjectType_e *"},
      {"getmetatable(p:GetType())", nullptr, "nil"},
  };
  for (const Row& r : rows) {
    const size_t before = p->m_Calls.size();
    // The parentheses make Lua adjust the call to exactly one value, so a method that returns
    // nothing reads as "nil" instead of leaving an empty argument list.
    EXPECT_EQ(Eval(std::string("(") + r.call + ")"), r.result) << r.call;
    if (r.recorded) {
      // Exactly one new entry: a binding that called the particle twice would fail here. The
      // assertion also guards the next line, as back() on an empty vector is undefined.
      ASSERT_EQ(p->m_Calls.size(), before + 1) << r.call;
      EXPECT_EQ(p->m_Calls.back(), r.recorded) << r.call;
    } else {
      EXPECT_EQ(p->m_Calls.size(), before) << r.call;
    }
  }
  // Set from C++ behind the script's back. The row above got false from the same handle, so a true
  // now shows that the binding asks the particle again on each call.
  p->m_bDeadNow = true;
  EXPECT_EQ(Eval("p:IsDead()"), "true");
  // The handle value: a handle, not a number; given to another particle it copies the value.
  p->SetParticleHandle(0xCAFEF00Du);
  // The number set in C++ travels from p to q inside an opaque handle; the script never sees it as
  // a number, which is why the check below reads it from the C++ object.
  ASSERT_EQ(Run("h = p:GetParticleHandle() q:SetParticleHandle(h)"), "");
  EXPECT_EQ(Eval("swig_type(h)"), "ParticleHandle *");
  EXPECT_EQ(Eval("type(h)"), "userdata");
  EXPECT_EQ(other->GetParticleHandle(), 0xCAFEF00Du);
  // Refusals come in two forms. A number or nil is no handle at all and is reported with the short
  // method name and 'ParticleHandle'; a handle of another type is reported with the full function
  // name and pointer types.
  EXPECT_EQ(Eval("q:SetParticleHandle(5)"), "error: Error in SetParticleHandle (arg 2), expected 'ParticleHandle' got 'number'");
  EXPECT_EQ(Eval("q:SetParticleHandle(nil)"), "error: Error in SetParticleHandle (arg 2), expected 'ParticleHandle' got 'nil'");
  EXPECT_EQ(Eval("q:SetParticleHandle(Quenvarel.hkvVec3())"),
            "error: Error in GameParticle_cl_SetParticleHandle (arg 2), expected 'ParticleHandle *' got 'hkvVec3 *'");
  // The type value of each kind.
  lua_getglobal(L, "p");
  ASSERT_EQ(Run("t = q:GetType()"), "");
  lua_getglobal(L, "t");
  void* value = nullptr;
  // Asking for T_ParticleObjectType_e yields a pointer to the stored value, read below as a 32-bit
  // integer. The global t keeps the handle alive while the pointer is in use.
  ASSERT_EQ(VLua::ConvertPtr(L, -1, &value, QuenvarelLua::Types[QuenvarelLua::T_ParticleObjectType_e]), 0);
  EXPECT_EQ(*static_cast<int32_t*>(value), (int32_t)PARTICLEOBJECT_MESH);
  // Clears both globals pushed above, p as well as t, so that the checks that follow start on an
  // empty stack.
  lua_settop(L, 0);

  // Attachment: to an entity, with or without an offset; to a bone; the parent and the anchor.
  lua_register(L, "QuatText", QuatText);
  // A unit quaternion, as 0.36 + 0.64 = 1, whose parts print exactly with two decimals. It can
  // therefore be compared as text after a trip through AttachToEntity and GetCurrentAnchor.
  PushQuat(hkvQuat(0, 0, 0.6f, 0.8f));
  lua_setglobal(L, "rot");
  // Target for GetCurrentAnchor, which writes the rotation into the object behind this handle;
  // QuatText then reads it back.
  PushQuat(hkvQuat());
  lua_setglobal(L, "out");
  // These rows form one sequence. Without a parent GetCurrentAnchor answers false; once attached
  // it returns the offset and rotation given. An offset with a part that is not a number, a nil
  // entity and the particle itself are refused with false, not with an error. The first Detach
  // succeeds and the second has nothing left to detach.
  Check({
      {"p:GetParent()", "nil"},
      {"p:IsAttached()", "false"},
      {"p:GetCurrentAnchor(Quenvarel.hkvVec3(), out)", "false"},
      {"p:AttachToEntity(anchor)", "true"},
      {"p:IsAttached()", "true"},
      {"swig_type(p:GetParent())", "VisBaseEntity_cl *"},
      {"p:GetParent() == anchor", "true"},
      {"p:AttachToEntity(anchor, Quenvarel.hkvVec3(1, 2, 3), rot)", "true"},
      {"(function() local v = Quenvarel.hkvVec3() local ok = p:GetCurrentAnchor(v, out) return tostring(ok) .. tostring(v) .. QuatText(out) end)()",
       "truehkvVec3: [1.00,2.00,3.00](0.00,0.00,0.60,0.80)"},
      {"p:SetCurrentAnchor(Quenvarel.hkvVec3(0, 0, 5), rot)", "true"},
      {"p:SetCurrentAnchor(Quenvarel.hkvVec3(0, 0, 0/0), rot)", "false"},
      {"p:AttachToEntity(anchor, Quenvarel.hkvVec3(), Quenvarel.hkvVec3())",
       "error: Wrong arguments for overloaded function 'GameParticle_cl_AttachToEntity'\n  Possible C/C++ prototypes are:\n"
       "    AttachToEntity(GameParticle_cl *,VisBaseEntity_cl *,hkvVec3 const &,hkvQuat const &)\n"
       "    AttachToEntity(GameParticle_cl *,VisBaseEntity_cl *)\n"},
      {"p:AttachToEntity(nil)", "false"},
      {"p:AttachToEntity(p)", "false"},
      {"p:AttachToBone(anchor, 'Bip01 Head')", "true"},
      {"p:AttachToBone(anchor, 'Bip01 Head', Quenvarel.hkvVec3(0, 1, 0), rot)", "true"},
      {"p:Detach()", "true"},
      {"p:Detach()", "false"},
      {"p:GetParent()", "nil"},
  });
  // Detach drops the anchor entity but leaves the bone name of the last attachment in place, so a
  // bone name alone does not mean that the particle is attached.
  EXPECT_STREQ(p->GetBoneName(), "Bip01 Head");
  EXPECT_EQ(p->GetAnchorEntity(), nullptr);
  EXPECT_TRUE(Warnings().empty());
}

// One timer passes through all the rows, so their order is part of the test: its limit, elapsed
// time and enabled state carry over from row to row.
TEST_F(QuenvarelModule, LogicTimerFromLua) {
  ASSERT_EQ(Run("t = Quenvarel.LogicTimer()"), "");
  // With a limit of 2, Update(1.5) gives 0 (running). Update(1) brings the elapsed time to 2.5,
  // past the limit, so it gives 1 and disables the timer. The next Update(1) gives -1 and adds
  // nothing, which is why GetTimer still reads 2.5. SetID(-7.9) stores -7: the fraction is cut off
  // towards zero, not rounded down to -8.
  Check({
      // a new timer is disabled until it is set or enabled
      {"t:IsEnable()", "false"},
      {"t:IsExpired()", "-1"},
      {"t:IsExpired() == Quenvarel.DISABLE", "true"},
      {"t:Update(1)", "-1"},
      // a limit of 2: 1.5 is running, 1 more completes and disables, then disabled
      {"(function() t:SetTimer(2) return t:IsEnable() end)()", "true"},
      {"t:Update(1.5)", "0"},
      {"t:IsExpired() == Quenvarel.ENABLE", "true"},
      {"t:Update(1)", "1"},
      {"t:IsEnable()", "false"},
      {"t:Update(1)", "-1"},
      {"t:GetTimer()", "2.5"},
      {"t:GetMaxTimer()", "2"},
      // Enable keeps limit and elapsed time; the elapsed time is at the limit
      {"(function() t:Enable() return t:IsExpired() end)()", "1"},
      // Disable with false keeps the limit, left out it resets limit and elapsed time
      {"(function() t:Disable(false) return t:GetMaxTimer() .. ' ' .. t:GetTimer() end)()", "2 2.5"},
      {"(function() t:Disable() return t:GetMaxTimer() .. ' ' .. t:GetTimer() end)()", "0 0"},
      // SetTimer with false stores the limit and leaves the timer disabled; the elapsed time stays
      {"(function() t:SetTimer(3) t:Update(1) t:SetTimer(5, false) return tostring(t:IsEnable()) .. ' ' .. t:GetTimer() end)()",
       "false 1"},
      // identifiers and user strings
      {"(function() t:SetID(-7.9) return t:GetID() end)()", "-7"},
      {"t:GetUserString()", ""},
      {"(function() t:SetUserString('door 3') return t:GetUserString() end)()", "door 3"},
      {"(function() t:SetUserString(nil) return t:GetUserString() end)()", ""},
      // custom data: a pointer the timer keeps, handed back as "void *"
      {"t:GetCustomData()", "nil"},
      {"(function() t:SetCustomData(Quenvarel.V_RGBA_RED) return swig_type(t:GetCustomData()) end)()", "void *"},
      {"(function() t:SetCustomData(nil) return t:GetCustomData() end)()", "nil"},
      {"t:SetCustomData(5)", "error: Error in SetCustomData (arg 2), expected 'void *' got 'number'"},
      {"t:SetCustomData(io.stdout)", "error: Error in LogicTimer_SetCustomData, expected a void* at argument number 2\n"},
      // messages
      {"t.GetUserString(5)", "error: Error in GetUserString (arg 1), expected 'LogicTimer const *' got 'number'"},
      {"t.IsEnable(Quenvarel.CGameObject())",
       "error: Error in LogicTimer_IsEnable (arg 1), expected 'LogicTimer *' got 'CGameObject *'"},
      {"t:Update('x')", "error: Error in Update (arg 2), expected 'float' got 'string'"},
      {"Quenvarel.LogicTimer(1)", "error: Error in LogicTimer expected 0..0 args, got 1"},
      {"tostring(t):sub(1, 10)", "userdata: "},
  });
  // The custom data is the very pointer the handle held.
  ASSERT_EQ(Run("t:SetCustomData(Quenvarel.V_RGBA_RED)"), "");
  // A script sees no more than the type name "void *", so the pointer itself has to be compared
  // from C++, through the timer behind the handle.
  lua_getglobal(L, "t");
  void* timer = nullptr;
  ASSERT_EQ(VLua::ConvertPtr(L, -1, &timer, QuenvarelLua::Types[QuenvarelLua::T_LogicTimer]), 0);
  EXPECT_EQ(static_cast<LogicTimer*>(timer)->GetCustomData(), QuenvarelLua::GetModuleColor("V_RGBA_RED"));
  lua_pop(L, 1);
  // Timers made by scripts go with their handles.
  ASSERT_EQ(Run("t = nil for i = 1, 100 do local x = Quenvarel.LogicTimer() x:SetUserString(string.rep('u', 100)) end collectgarbage()"), "");
}

// Covers two kinds of ownership: a door that belongs to the scene and is merely referred to by the
// script, and doors the script constructs, whose life hangs on the Lua handle and on any C++
// reference.
TEST_F(QuenvarelModule, DoorsOpenAndCloseFromLua) {
  auto* gate = static_cast<VGateEntity_cl*>(Vision::Game.CreateEntity("VGateEntity_cl", hkvVec3(5, 6, 7)));
  ASSERT_NE(gate, nullptr);
  Global("gateEntity", gate);
  // The global arrives as a handle of the engine's entity type; the cast gives one of the door
  // type, on which Open and Close can be called.
  ASSERT_EQ(Run("g = Quenvarel.VGateEntity_cl_Cast(gateEntity)"), "");
  ASSERT_EQ(Run("g:Open()"), "");
  EXPECT_TRUE(gate->IsOpened());
  ASSERT_EQ(Run("g:Close()"), "");
  EXPECT_FALSE(gate->IsOpened());
  // Argument counts include the object before the colon: g:Open(1) passes two arguments where one
  // is expected. Casting nil gives nil, so the Close row tests a missing object rather than one of
  // the wrong class.
  Check({
      {"tostring(g)", "VGateEntity_cl: '' [5.00,6.00,7.00]"},
      {"g .. ''", "[5.00,6.00,7.00]"},
      {"g:Open(1)", "error: Error in Open expected 1..1 args, got 2"},
      {"g.Close(Quenvarel.CMover_Cast(nil))", "error: Error in Close (arg 1), expected 'VGateEntity_cl *' got 'nil'"},
      // a door is an entity: the engine's methods on the same handle
      {"g:GetPosition().y", "6"},
      {"g == gateEntity", "true"},
  });
  // A door a script makes: a plain object outside the scene, owned by its handle.
  const size_t entities = Vision::Game.GetEntities().size();
  ASSERT_EQ(Run("own = Quenvarel.VGateEntity_cl() own:SetPosition(1, 2, 3) own:Open()"), "");
  // An unchanged entity count shows that the constructor and the calls on the new door did not
  // enter it into the scene's list.
  EXPECT_EQ(Vision::Game.GetEntities().size(), entities);
  Check({{"tostring(own)", "VGateEntity_cl: '' [1.00,2.00,3.00]"},
         {"swig_type(own)", "VGateEntity_cl *"},
         {"Quenvarel.VGateEntity_cl(1)", "error: Error in VGateEntity_cl expected 0..0 args, got 1"}});
  lua_getglobal(L, "own");
  void* made = nullptr;
  // The static_cast from void* below is valid because the conversion asked for this very type. A
  // pointer converted to a base type may have another address and must not be cast this way.
  ASSERT_EQ(VLua::ConvertPtr(L, -1, &made, QuenvarelLua::Types[QuenvarelLua::T_VGateEntity_cl]), 0);
  lua_pop(L, 1);
  EXPECT_TRUE(static_cast<VGateEntity_cl*>(made)->IsOpened());
  EXPECT_FALSE(Vision::Game.IsEntityInGame(static_cast<VGateEntity_cl*>(made)));
  // Held elsewhere as well, it outlives its handle; Remove on it changes nothing.
  VisBaseEntityPtr held = static_cast<VGateEntity_cl*>(made);
  // The first collection runs the handle's finalizer, which gives up its reference; the second
  // frees the userdata itself. The door survives through held alone, hence the count of 1, and is
  // still open.
  ASSERT_EQ(Run("own:Remove() own = nil collectgarbage() collectgarbage()"), "");
  EXPECT_EQ(held->GetRefCount(), 1);
  EXPECT_TRUE(static_cast<VGateEntity_cl*>(held.GetPtr())->IsOpened());
  // Drops the last reference, so the door is destroyed here, from C++ and after its Lua handle has
  // gone.
  held = nullptr;
  ASSERT_EQ(Run("for i = 1, 20 do local d = Quenvarel.VGateEntity_cl() d:Close() end collectgarbage()"), "");
  Frames(1);
}

TEST_F(QuenvarelModule, CinematicActorFromLua) {
  // Held through a VTestHandle rather than a raw pointer because calls into Lua can end with the
  // actor gone. The checks after such calls test the handle first and stop the test if it was
  // taken.
  VTestHandle<VCinematicActor_cl> actor =
      static_cast<VCinematicActor_cl*>(Vision::Game.CreateEntity("VCinematicActor_cl", hkvVec3(4, 5, 6), "Hero.model"));
  ASSERT_TRUE(actor && actor->GetMesh() && actor->GetParticleComponent());
  // Supplies the sequences that the rows below start by name; a name not found in it, such as
  // 'NoSuch', makes StartAnimation answer false.
  actor->GetMesh()->AddSequenceSet(VisAnimSequenceSetManager_cl::GlobalManager().LoadAnimSequenceSet("Hero.anim"));
  // The default that StartAnimation falls back on when the script gives an empty string or nil;
  // those rows expect B_Stand.
  strcpy(actor->AnimationName, "B_Stand");
  actor->SetObjectKey("Walker");
  Global("actorEntity", actor);
  lua_register(L, "QuatText", QuatText);
  PushQuat(hkvQuat(0, 0, 0.6f, 0.8f));
  lua_setglobal(L, "rot");
  ASSERT_EQ(Run("a = Quenvarel.VCinematicActor_cl_Cast(actorEntity)"), "");
  // Animations by name, the default name when empty; the third argument loops at 1 only.
  struct Anim {
    const char* call;
    const char* result;
    const char* sequence;  // the sequence now playing
    // Whether the loop flag is expected. The argument becomes an int first, so 1.9 turns into 1
    // and loops, as does the string '1', while 0, 2 and -1 play once. The failed 'NoSuch' row
    // expects the sequence and flag of the row before it: a failure leaves the running animation
    // alone.
    bool loop;
  } anims[] = {
      {"a:StartAnimation('B_Run', 0, 1)", "true", "B_Run", true},
      {"a:StartAnimation('', 7, 0)", "true", "B_Stand", false},
      {"a:StartAnimation('A_Attack01', 0, 2)", "true", "A_Attack01", false},
      {"a:StartAnimation(nil, 0, 1.9)", "true", "B_Stand", true},
      {"a:StartAnimation('B_Run', 0, -1)", "true", "B_Run", false},
      {"a:StartAnimation('B_Run', 0, '1')", "true", "B_Run", true},
      {"a:StartAnimation('NoSuch', 0, 1)", "false", "B_Run", true},
  };
  for (const Anim& r : anims) {
    EXPECT_EQ(Eval(r.call), r.result) << r.call;
    QV_SKIP_IF_TAKEN(actor);
    ASSERT_TRUE(actor->GetAnimControl() && actor->GetAnimControl()->GetAnimSequence()) << r.call;
    EXPECT_STREQ(actor->GetAnimControl()->GetAnimSequence()->GetName(), r.sequence) << r.call;
    EXPECT_EQ((actor->GetAnimControl()->GetFlags() & VANIMCTRL_LOOP) != 0, r.loop) << r.call;
  }
  // Particles on the actor through its own component: the attachment's handle as a number.
  // The host may take the actor's components off at any call out: the checks end there.
  VTestHandle<VCharacterParticleComponent> component = actor->GetParticleComponent();
  QV_SKIP_IF_GONE(!component);
  // Three attachments that differ in the bone argument: '0', a real bone name and nil. Each must
  // succeed and add an entry to the component.
  ASSERT_EQ(Run("h1 = a:AttachParticle('particles\\\\Dot', '0', Quenvarel.hkvVec3(0, 0, 5), rot) "
                "h2 = a:AttachParticle('particles\\\\Dot', 'Bip01 Head', Quenvarel.hkvVec3(), rot) "
                "h3 = a:AttachParticle('particles\\\\Dot', nil, Quenvarel.hkvVec3(), rot)"),
            "");
  QV_SKIP_IF_TAKEN(actor, component);
  EXPECT_EQ(Eval("type(h1) .. type(h2)"), "numbernumber");
  // Zero is the answer for a failed attachment, as the actor without a component shows further
  // down, so a valid handle must be above it.
  EXPECT_EQ(Eval("h1 > 0 and h2 > 0 and h1 ~= h2 and h2 ~= h3"), "true");
  ASSERT_EQ(component->GetExtraEntries().size(), 3u);
  lua_getglobal(L, "h2");
  // A Lua number is a double here and holds any 32-bit value exactly, so the handle comes back
  // from the script unchanged.
  const auto h2 = (uint32_t)lua_tonumber(L, -1);
  lua_pop(L, 1);
  GameParticle_cl* onBone = component->GetRegisterdExtraParticle(h2);
  ASSERT_TRUE(onBone);
  // The script passed the name without an extension; ".xml" was added on the way to the particle.
  EXPECT_STREQ(onBone->GetParticleObjectFile(), "particles\\Dot.xml");
  EXPECT_STREQ(onBone->GetBoneName(), "Bip01 Head");
  EXPECT_EQ(onBone->GetParent(), actor.Get());
  // The number given to the script is also stored in the particle, so both the component's lookup
  // and the particle itself agree on it.
  EXPECT_EQ(onBone->GetParticleHandle(), h2);
  // The second call names a handle that is already gone and must do nothing: the entries go from 3
  // to 2, not to 1.
  ASSERT_EQ(Run("a:DeattachParticle(h1) a:DeattachParticle(h1)"), "");
  QV_SKIP_IF_TAKEN(actor, component);
  EXPECT_EQ(component->GetExtraEntries().size(), 2u);
  // The first row removes h2 although 0.75 was added, as the fraction is cut off in the
  // conversion. A negative number has its own message, apart from the one for a wrong type, since
  // it cannot become an unsigned handle.
  Check({
      {"(function() a:DeattachParticle(h2 + 0.75) return 'ok' end)()", "ok"},
      // messages
      {"a:DeattachParticle(-1)", "error: number must not be negative"},
      {"a:DeattachParticle('x')", "error: Error in DeattachParticle (arg 2), expected 'UINT' got 'string'"},
      {"a:StartAnimation('B_Run', 0)", "error: Error in StartAnimation expected 4..4 args, got 3"},
      {"a:StartAnimation('B_Run', 0, true)", "error: Error in StartAnimation (arg 4), expected 'int' got 'boolean'"},
      {"a:AttachParticle('x', '0', Quenvarel.hkvVec3())", "error: Error in AttachParticle expected 5..5 args, got 4"},
      {"a:AttachParticle({}, '0', Quenvarel.hkvVec3(), rot)", "error: Error in AttachParticle (arg 2), expected 'TCHAR *' got 'table'"},
      {"a:AttachParticle('x', '0', rot, rot)",
       "error: Error in VCinematicActor_cl_AttachParticle (arg 4), expected 'hkvVec3 *' got 'hkvQuat *'"},
      {"a:AttachParticle('x', '0', Quenvarel.hkvVec3(), Quenvarel.hkvVec3())",
       "error: Error in VCinematicActor_cl_AttachParticle (arg 5), expected 'hkvQuat *' got 'hkvVec3 *'"},
      {"a.StartAnimation(actorEntity, 'B_Run', 0, 1)",
       "error: Error in VCinematicActor_cl_StartAnimation (arg 1), expected 'VCinematicActor_cl *' got 'VisBaseEntity_cl *'"},
      // texts
      {"tostring(a)", "VCinematicActor_cl: 'Walker' [4.00,5.00,6.00]"},
      {"a .. '!'", "[4.00,5.00,6.00]!"},
      {"'!' .. a", "![4.00,5.00,6.00]"},
      {"a .. a", "[4.00,5.00,6.00][4.00,5.00,6.00]"},
      {"a .. true", "error: test:1: Expected VCinematicActor_cl* as parameter -1"},
      // an entity: the engine's methods on the same handle
      {"a:GetKey()", "Walker"},
      {"a == actorEntity", "true"},
  });
  QV_SKIP_IF_TAKEN(actor, component);
  // Of the three attachments h1 and h2 are gone and h3 is left; the refused calls above neither
  // added nor removed one.
  EXPECT_EQ(component->GetExtraEntries().size(), 1u);
  EXPECT_TRUE(Warnings().empty());

  // An actor a script makes: its own constructor only, outside the scene, owned by its handle.
  const size_t entities = Vision::Game.GetEntities().size();
  // Taken before the script makes an actor. Comparing with it at the end shows whether actors that
  // were destroyed left a callback behind.
  const int hooked = Vision::Callbacks.OnSceneLoadFinished.GetCallbackCount();
  ASSERT_EQ(Run("own = Quenvarel.VCinematicActor_cl() own:SetPosition(1, 2, 3)"), "");
  EXPECT_EQ(Vision::Game.GetEntities().size(), entities);
  // An actor built this way lacks what the scene's actor was created with, so its methods must
  // cope: starting an animation gives false, attaching gives handle 0, and detaching an unknown
  // handle does nothing.
  Check({{"tostring(own)", "VCinematicActor_cl: '' [1.00,2.00,3.00]"},
         {"swig_type(own)", "VCinematicActor_cl *"},
         // no model, no particle component
         {"own:StartAnimation('B_Run', 0, 1)", "false"},
         {"own:AttachParticle('particles\\\\Dot', '0', Quenvarel.hkvVec3(), rot)", "0"},
         {"(function() own:DeattachParticle(5) return 'ok' end)()", "ok"},
         {"Quenvarel.VCinematicActor_cl(1)", "error: Error in VCinematicActor_cl expected 0..0 args, got 1"}});
  lua_getglobal(L, "own");
  void* made = nullptr;
  ASSERT_EQ(VLua::ConvertPtr(L, -1, &made, QuenvarelLua::Types[QuenvarelLua::T_VCinematicActor_cl]), 0);
  lua_pop(L, 1);
  EXPECT_FALSE(Vision::Game.IsEntityInGame(static_cast<VCinematicActor_cl*>(made)));
  // Held elsewhere as well, it outlives its handle; then it goes, unhooked.
  VisBaseEntityPtr held = static_cast<VCinematicActor_cl*>(made);
  ASSERT_EQ(Run("own = nil collectgarbage() collectgarbage()"), "");
  EXPECT_EQ(held->GetRefCount(), 1);
  EXPECT_EQ(held->GetPosition(), hkvVec3(1, 2, 3));
  // Has to come before the callback count is compared: the actor must be destroyed by then for the
  // numbers to match.
  held = nullptr;
  ASSERT_EQ(Run("for i = 1, 20 do local x = Quenvarel.VCinematicActor_cl() x:SetKey('k') end collectgarbage() collectgarbage()"), "");
  EXPECT_EQ(Vision::Callbacks.OnSceneLoadFinished.GetCallbackCount(), hooked);

  // Removed from the scene, the actor's handles answer as null handles.
  ASSERT_EQ(Run("a:Remove()"), "");
  // Removal takes effect at the end of the frame, so the null answers below can be expected once a
  // frame has run.
  Frames(1);
  Check({{"swig_type(a)", "nil"},
         {"a:StartAnimation('B_Run', 0, 1)", "error: Error in StartAnimation (arg 1), expected 'VCinematicActor_cl *' got 'nil'"},
         {"tostring(a)", "error: Unable to convert self to VCinematicActor_cl*"},
         {"Quenvarel.VCinematicActor_cl_Cast(a)", "nil"}});
}

// The module's animation starter: its boolean reaches the starter as loop (true) or once.
TEST_F(QuenvarelModule, PlayAnimationLoopsOnTrueOnly) {
  // The mover must come with a mesh, because the sequence set is added to that mesh; the assertion
  // ends the test if there is none.
  LuaMover* m = Mover(hkvVec3(), true);
  ASSERT_TRUE(m && m->GetMesh());
  m->GetMesh()->AddSequenceSet(VisAnimSequenceSetManager_cl::GlobalManager().LoadAnimSequenceSet("Hero.anim"));
  Global("mover", m);
  struct Row {
    const char* call;
    const char* sequence;
    bool loop;
  } rows[] = {
      {"Quenvarel.PlayAnimation(mover, 'B_Run', true)", "B_Run", true},
      {"Quenvarel.PlayAnimation(mover, 'B_Stand', false)", "B_Stand", false},
      {"Quenvarel.PlayAnimation(Quenvarel.CMover_Cast(mover), 'A_Attack01', true)", "A_Attack01", true},
  };
  for (const Row& r : rows) {
    // Run as a statement and not through Eval, since PlayAnimation returns no value; success is
    // read from the entity's animation state instead.
    ASSERT_EQ(Run(r.call), "") << r.call;
    VisAnimConfig_cl* config = m->GetAnimConfig();
    ASSERT_TRUE(config && config->GetFinalResult()) << r.call;
    // The input is handed out as a more general type. The dynamic_cast gives null if something
    // other than a single sequence control drives the skeleton, and the assertion below then stops
    // before it is used.
    auto* control = dynamic_cast<VisSkeletalAnimControl_cl*>(config->GetFinalResult()->GetSkeletalAnimInput());
    ASSERT_TRUE(control && control->GetAnimSequence()) << r.call;
    EXPECT_STREQ(control->GetAnimSequence()->GetName(), r.sequence) << r.call;
    EXPECT_EQ((control->GetFlags() & VANIMCTRL_LOOP) != 0, r.loop) << r.call;
  }
  // Nothing to start: no entity, no such sequence; the call answers nothing.
  Check({{"select('#', Quenvarel.PlayAnimation(nil, 'B_Run', true))", "0"},
         {"select('#', Quenvarel.PlayAnimation(mover, 'NoSuch', true))", "0"},
         {"select('#', Quenvarel.PlayAnimation(mover, 'B_Run', false))", "0"}});
}
