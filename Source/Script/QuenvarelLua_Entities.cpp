// The module's classes of game particles (entities of the scene, never owned by
// handles), logic timers (owned by the handles scripts make them with), cinematic
// actors and doors (entities of the scene; an actor or a door a script makes is a
// plain object owned by its handle, outside the scene).
#include "CutScene/Clips/VCinematicActor_cl.h"
#include "EventObjects/VGateEntity_cl.h"
#include "Effects/GameParticle_cl.h"
#include "Plugin/LogicTimer.h"
#include "Script/QuenvarelLuaBind.h"

using namespace QuenvarelLua;

namespace {
// ---- GameParticle_cl ----
#define GP GameParticle_cl
// With self in slot 0, AttachToBone with an offset reads the entity from a[1], the bone name from
// a[2], the offset from slot 3 and the rotation from slot 4. The plain form uses the first two in
// the same places.
#define GPSELF Q_SELF(GameParticle_cl)

// Gives the shared entity text behind a class prefix. The concat path below builds its text from
// EntityText without passing that prefix.
int GP_tostring(lua_State* L) {
  // The handle sits at Lua stack index 1, as for any metamethod with one operand. The cast relies
  // on this check having named the same class.
  auto* p = static_cast<GP*>(VLuaVision::CheckNativeSelf(L, 1, QTYPE(GameParticle_cl), "GameParticle_cl"));
  PushEntityText(L, "GameParticle_cl: ", p);
  return 1;
}
// Adapter for ConcatNative, which takes a text function working on void*. The cast must go to the
// exact class the handle was registered with: a void* carries no type, so casting it straight to a
// base class could give a wrong address. The size keeps the text within the caller's buffer.
void GPText(char* text, size_t size, void* p) { EntityText(text, size, static_cast<GP*>(p)); }
// Lua calls __concat when either operand is not a string or number, so the particle may stand on
// the right, as in "hit " .. p. That is why self is not checked at index 1 here; the type and
// class name are passed on instead.
int GP_concat(lua_State* L) { return VLuaVision::ConcatNative(L, QTYPE(GameParticle_cl), "GameParticle_cl", GPText); }

// Hide's result is dropped on purpose, so scripts get nothing from it, as with Show. The two
// attach methods have a plain form and one with both offset and rotation; there is none with an
// offset alone. GetCurrentAnchor takes its vector and quaternion by non-const reference, so the
// script must create both first and read them after the call, while the returned boolean is the
// particle's own answer.
QM(GameParticle_cl, Show, (GPSELF), QTHIS(GP)->Show(); return 0;)
QM(GameParticle_cl, Hide, (GPSELF), (void)QTHIS(GP)->Hide(); return 0;)
QM(GameParticle_cl, DoFadeOut, (GPSELF), QTHIS(GP)->DoFadeOut(); return 0;)
QM(GameParticle_cl, DoFadeIn, (GPSELF), QTHIS(GP)->DoFadeIn(); return 0;)
// The object type as a plain "ParticleObjectType_e *" value owned by its handle.
QM(GameParticle_cl, GetType, (GPSELF), return VLua::PushPlain<int32_t>(L, (int32_t)QTHIS(GP)->GetType(), QTYPE(ParticleObjectType_e));)
QM(GameParticle_cl, SetParticleObjectFile, (GPSELF, Q_TEXT, Q_DEF(Q_BOOL, 0)),
   QTHIS(GP)->SetParticleObjectFile(a[1].s, a[2].b); return 0;)
QM(GameParticle_cl, GetParticleObjectFile, (GPSELF), const char* file = QTHIS(GP)->GetParticleObjectFile();
   return VLua::PushText(L, file ? file : "");)
QM(GameParticle_cl, SetRemoveWhenFinished, (GPSELF, Q_BOOL), QTHIS(GP)->SetRemoveWhenFinished(a[1].b); return 0;)
QM(GameParticle_cl, GetRemoveWhenFinished, (GPSELF), return VLua::PushBool(L, QTHIS(GP)->GetRemoveWhenFinished());)
QM(GameParticle_cl, IsDead, (GPSELF), return VLua::PushBool(L, QTHIS(GP)->IsDead());)
// The 32-bit value a "ParticleHandle" handle holds.
QM(GameParticle_cl, SetParticleHandle, (GPSELF, Q_VAL(ParticleHandle)), QTHIS(GP)->SetParticleHandle(QARG(uint32_t, 1)); return 0;)
QM(GameParticle_cl, GetParticleHandle, (GPSELF), return VLua::PushPlain<uint32_t>(L, QTHIS(GP)->GetParticleHandle(), QTYPE(ParticleHandle));)
// Fade times are stored as given when finite.
QM(GameParticle_cl, SetFadeOutTime, (GPSELF, Q_FLOAT), if (Finite(a[1].f)) QTHIS(GP)->SetFadeOutTime(a[1].f); return 0;)
QM(GameParticle_cl, SetFadeInTime, (GPSELF, Q_FLOAT), if (Finite(a[1].f)) QTHIS(GP)->SetFadeInTime(a[1].f); return 0;)
QM(GameParticle_cl, GetFadeOutTime, (GPSELF), return VLua::PushNumber(L, QTHIS(GP)->GetFadeOutTime());)
QM(GameParticle_cl, GetFadeInTime, (GPSELF), return VLua::PushNumber(L, QTHIS(GP)->GetFadeInTime());)
QF(GameParticle_cl, AttachToEntity, Offset, (GPSELF, Q_PTR(VisBaseEntity_cl), Q_CREF(hkvVec3), Q_CREF(hkvQuat)),
   return VLua::PushBool(L, QTHIS(GP)->AttachToEntity(VLua::Obj<VisBaseEntity_cl>(a[1]), QARG(hkvVec3, 2), QARG(hkvQuat, 3)));)
QF(GameParticle_cl, AttachToEntity, Plain, (GPSELF, Q_PTR(VisBaseEntity_cl)),
   return VLua::PushBool(L, QTHIS(GP)->AttachToEntity(VLua::Obj<VisBaseEntity_cl>(a[1])));)
QO(GameParticle_cl, AttachToEntity, nullptr, &GameParticle_cl_AttachToEntity_Offset, &GameParticle_cl_AttachToEntity_Plain)
QF(GameParticle_cl, AttachToBone, Offset, (GPSELF, Q_PTR(VisBaseEntity_cl), Q_TEXT, Q_CREF(hkvVec3), Q_CREF(hkvQuat)),
   return VLua::PushBool(L, QTHIS(GP)->AttachToBone(VLua::Obj<VisBaseEntity_cl>(a[1]), a[2].s, QARG(hkvVec3, 3), QARG(hkvQuat, 4)));)
QF(GameParticle_cl, AttachToBone, Plain, (GPSELF, Q_PTR(VisBaseEntity_cl), Q_TEXT),
   return VLua::PushBool(L, QTHIS(GP)->AttachToBone(VLua::Obj<VisBaseEntity_cl>(a[1]), a[2].s));)
QO(GameParticle_cl, AttachToBone, nullptr, &GameParticle_cl_AttachToBone_Offset, &GameParticle_cl_AttachToBone_Plain)
QM(GameParticle_cl, Detach, (GPSELF), return VLua::PushBool(L, QTHIS(GP)->Detach());)
QM(GameParticle_cl, IsAttached, (GPSELF), return VLua::PushBool(L, QTHIS(GP)->IsAttached());)
QM(GameParticle_cl, MatchFadeOut, (GPSELF, Q_FLOAT), return VLua::PushBool(L, QTHIS(GP)->MatchFadeOut(a[1].f));)
QM(GameParticle_cl, GetParent, (GPSELF), return VLua::PushObject(L, QTHIS(GP)->GetParent(), QTYPE(VisBaseEntity_cl));)
QM(GameParticle_cl, GetCurrentAnchor, (GPSELF, Q_REF(hkvVec3), Q_REF(hkvQuat)),
   return VLua::PushBool(L, QTHIS(GP)->GetCurrentAnchor(QARG(hkvVec3, 1), QARG(hkvQuat, 2)));)
QM(GameParticle_cl, SetCurrentAnchor, (GPSELF, Q_CREF(hkvVec3), Q_CREF(hkvQuat)),
   return VLua::PushBool(L, QTHIS(GP)->SetCurrentAnchor(QARG(hkvVec3, 1), QARG(hkvQuat, 2)));)
QM(GameParticle_cl, NowFadeInMode, (GPSELF), return VLua::PushBool(L, QTHIS(GP)->NowFadeInMode());)
QM(GameParticle_cl, NowFadeOutMode, (GPSELF), return VLua::PushBool(L, QTHIS(GP)->NowFadeOutMode());)

const VLuaMethod GP_methods[] = {
    {"__tostring", GP_tostring}, {"__concat", GP_concat}, QE(GameParticle_cl, Show), QE(GameParticle_cl, Hide),
    QE(GameParticle_cl, DoFadeOut), QE(GameParticle_cl, DoFadeIn), QE(GameParticle_cl, GetType),
    QE(GameParticle_cl, SetParticleObjectFile), QE(GameParticle_cl, GetParticleObjectFile),
    QE(GameParticle_cl, SetRemoveWhenFinished), QE(GameParticle_cl, GetRemoveWhenFinished), QE(GameParticle_cl, IsDead),
    QE(GameParticle_cl, SetParticleHandle), QE(GameParticle_cl, GetParticleHandle), QE(GameParticle_cl, SetFadeOutTime),
    QE(GameParticle_cl, SetFadeInTime), QE(GameParticle_cl, GetFadeOutTime), QE(GameParticle_cl, GetFadeInTime),
    QEO(GameParticle_cl, AttachToEntity), QEO(GameParticle_cl, AttachToBone), QE(GameParticle_cl, Detach),
    QE(GameParticle_cl, IsAttached), QE(GameParticle_cl, MatchFadeOut), QE(GameParticle_cl, GetParent),
    QE(GameParticle_cl, GetCurrentAnchor), QE(GameParticle_cl, SetCurrentAnchor), QE(GameParticle_cl, NowFadeInMode),
    QE(GameParticle_cl, NowFadeOutMode), {nullptr, nullptr}};

// ---- LogicTimer ----
#define LT LogicTimer
// The timer is the one class in this file that is neither an entity nor reference counted. Its
// handle made by new_LogicTimer owns it outright through the final 1 passed to PushPointer.
#define LTSELF Q_SELF(LogicTimer)
// Second form of self, used by reading entries such as IsEnable and GetMaxTimer. GetID and
// GetTimer read too but use LTSELF, so look at the entry, not its name. Both forms reach the timer
// through the same QTHIS(LT).
#define LTCSELF Q_CSELF(LogicTimer)

// IsExpired and Update push numbers, not booleans. In Lua 0 counts as true, so a script has to
// compare the result with 0 instead of testing it directly. Left-out flags are true: Disable()
// passes true, and SetTimer(2.5) passes 2.5 and true. SetCustomData hands over a bare pointer and
// this binding takes no reference on the target, so the script must keep the target alive.
// GetCustomData returns it typed as void, without its former type.
QM(LogicTimer, SetID, (LTSELF, Q_INT), QTHIS(LT)->SetID((int)a[1].i); return 0;)
QM(LogicTimer, GetID, (LTSELF), return VLua::PushNumber(L, QTHIS(LT)->GetID());)
QM(LogicTimer, SetUserString, (LTSELF, Q_TEXT), QTHIS(LT)->SetUserString(a[1].s); return 0;)
QM(LogicTimer, GetUserString, (LTCSELF), const char* s = QTHIS(LT)->GetUserString(); return VLua::PushText(L, s ? s : "");)
QM(LogicTimer, IsEnable, (LTCSELF), return VLua::PushBool(L, QTHIS(LT)->IsEnable());)
QM(LogicTimer, IsExpired, (LTCSELF), return VLua::PushNumber(L, QTHIS(LT)->IsExpired());)
QM(LogicTimer, Enable, (LTSELF), QTHIS(LT)->Enable(); return 0;)
QM(LogicTimer, Disable, (LTSELF, Q_DEF(Q_BOOL, 1)), QTHIS(LT)->Disable(a[1].b); return 0;)
QM(LogicTimer, Update, (LTSELF, Q_FLOAT), return VLua::PushNumber(L, QTHIS(LT)->Update(a[1].f));)
QM(LogicTimer, SetTimer, (LTSELF, Q_FLOAT, Q_DEF(Q_BOOL, 1)), QTHIS(LT)->SetTimer(a[1].f, a[2].b); return 0;)
QM(LogicTimer, GetTimer, (LTSELF), return VLua::PushNumber(L, QTHIS(LT)->GetTimer());)
QM(LogicTimer, GetMaxTimer, (LTCSELF), return VLua::PushNumber(L, QTHIS(LT)->GetMaxTimer());)
QM(LogicTimer, GetCustomData, (LTCSELF), return VLua::PushObject(L, QTHIS(LT)->GetCustomData(), QTYPE(void));)
QM(LogicTimer, SetCustomData, (LTSELF, VLUA_VOIDPTR), QTHIS(LT)->SetCustomData(a[1].p); return 0;)

VLUA_FUNCTION(LogicTimer_new, "LogicTimer", "new_LogicTimer", (), VLua::PushPointer(L, new LogicTimer(), QTYPE(LogicTimer), 1); return 1;)

const VLuaMethod LT_methods[] = {
    QE(LogicTimer, SetID),       QE(LogicTimer, GetID),     QE(LogicTimer, SetUserString), QE(LogicTimer, GetUserString),
    QE(LogicTimer, IsEnable),    QE(LogicTimer, IsExpired), QE(LogicTimer, Enable),        QE(LogicTimer, Disable),
    QE(LogicTimer, Update),      QE(LogicTimer, SetTimer),  QE(LogicTimer, GetTimer),      QE(LogicTimer, GetMaxTimer),
    QE(LogicTimer, GetCustomData), QE(LogicTimer, SetCustomData), {nullptr, nullptr}};

// ---- VCinematicActor_cl ----
#define ACTOR VCinematicActor_cl
// AttachParticle's number is what DeattachParticle takes back. Lua carries it as a double, which
// holds every 32-bit unsigned value exactly, so even 4294967295 survives the trip. A script should
// test the result against 0 before keeping it, since 0 is true in a Lua condition.
#define ACTORSELF Q_SELF(VCinematicActor_cl)
// Works the same for an actor of the scene and for one a script made, as it looks at the type of
// the handle and not at who owns the object.
int ACTOR_tostring(lua_State* L) {
  auto* actor = static_cast<ACTOR*>(VLuaVision::CheckNativeSelf(L, 1, QTYPE(VCinematicActor_cl), "VCinematicActor_cl"));
  PushEntityText(L, "VCinematicActor_cl: ", actor);
  return 1;
}
// Must have exactly the signature ConcatNative expects, with the object as void*; the class is
// restored here before the shared helper reads the entity.
void ACTORText(char* text, size_t size, void* p) { EntityText(text, size, static_cast<ACTOR*>(p)); }
// Type, class name and text function must all name the actor class: the first two describe which
// handles are accepted, and the third casts without a check.
int ACTOR_concat(lua_State* L) { return VLuaVision::ConcatNative(L, QTYPE(VCinematicActor_cl), "VCinematicActor_cl", ACTORText); }

// The attachment's handle as an unsigned number (0: nothing was attached).
QM(VCinematicActor_cl, AttachParticle, (ACTORSELF, Q_TCHAR, Q_TCHAR, Q_CREF(hkvVec3), Q_CREF(hkvQuat)),
   return VLua::PushNumber(L, (double)QTHIS(ACTOR)->AttachParticle(a[1].s, a[2].s, QARG(hkvVec3, 3), QARG(hkvQuat, 4)));)
QM(VCinematicActor_cl, DeattachParticle, (ACTORSELF, Q_UINT), QTHIS(ACTOR)->DeattachParticle((unsigned int)a[1].u); return 0;)
QM(VCinematicActor_cl, StartAnimation, (ACTORSELF, Q_TEXT, Q_INT, Q_INT),
   return VLua::PushBool(L, QTHIS(ACTOR)->StartAnimation(a[1].s, (int)a[2].i, (int)a[3].i));)

// A plain actor outside the scene (its own constructor only: no model, no particle
// component until something initialises it); the handle holds one reference on it.
VLUA_FUNCTION(VCinematicActor_cl_new, "VCinematicActor_cl", "new_VCinematicActor_cl", (), auto* actor = new VCinematicActor_cl();
              actor->AddRef(); VLua::PushPointer(L, actor, QTYPE(VCinematicActor_cl), 1); return 1;)

const VLuaMethod ACTOR_methods[] = {{"__tostring", ACTOR_tostring}, {"__concat", ACTOR_concat},
                                    QE(VCinematicActor_cl, AttachParticle), QE(VCinematicActor_cl, DeattachParticle),
                                    QE(VCinematicActor_cl, StartAnimation), {nullptr, nullptr}};

// ---- VGateEntity_cl ----
#define GATE VGateEntity_cl
// Follows the particle and actor versions; a change to the entity text belongs in the shared
// PushEntityText, so that the three classes stay alike.
int GATE_tostring(lua_State* L) {
  auto* g = static_cast<GATE*>(VLuaVision::CheckNativeSelf(L, 1, QTYPE(VGateEntity_cl), "VGateEntity_cl"));
  PushEntityText(L, "VGateEntity_cl: ", g);
  return 1;
}
// The cast back from void* is sound only for objects held as VGateEntity_cl, which is the type
// GATE_concat passes along with this function.
void GATEText(char* text, size_t size, void* p) { EntityText(text, size, static_cast<GATE*>(p)); }
// Either side of the .. operator may be the door, so both "at " .. gate and gate .. " shut" arrive
// here.
int GATE_concat(lua_State* L) { return VLuaVision::ConcatNative(L, QTYPE(VGateEntity_cl), "VGateEntity_cl", GATEText); }

// Neither entry gives the script a result, so a script cannot learn from the call itself whether
// the door moved.
QM(VGateEntity_cl, Open, (Q_SELF(VGateEntity_cl)), QTHIS(GATE)->Open(); return 0;)
QM(VGateEntity_cl, Close, (Q_SELF(VGateEntity_cl)), QTHIS(GATE)->Close(); return 0;)

// A plain door outside the scene; the handle holds one reference on it.
VLUA_FUNCTION(VGateEntity_cl_new, "VGateEntity_cl", "new_VGateEntity_cl", (), auto* gate = new VGateEntity_cl();
              gate->AddRef(); VLua::PushPointer(L, gate, QTYPE(VGateEntity_cl), 1); return 1;)

const VLuaMethod GATE_methods[] = {{"__tostring", GATE_tostring}, {"__concat", GATE_concat}, QE(VGateEntity_cl, Open),
                                   QE(VGateEntity_cl, Close), {nullptr, nullptr}};

// The unnamed namespace keeps this table private to the file, so the same name can be used in the
// module's other files without a clash.
const VLuaAttribute g_NoAttributes[] = {{nullptr, nullptr, nullptr}};
// Used by LogicTimer alone; the other three classes here have an entity base.
const char* const g_NoBases[] = {nullptr};
// The base is given by its type name, with the space and star as part of the text, so this file
// needs no reference to the base's class record. The null ends the list.
const char* const g_EntityBases[] = {"VisBaseEntity_cl *", nullptr};
// One slot for each name in g_EntityBases, empty at first and left writable, unlike the const
// tables above. The three entity classes share the list of names but have separate slots. A second
// base name would need all three arrays to grow to two.
VLuaClass* g_ParticleResolved[1] = {nullptr};
VLuaClass* g_ActorResolved[1] = {nullptr};
VLuaClass* g_GateResolved[1] = {nullptr};
}  // namespace

namespace QuenvarelLua {
// The one entity class here with neither constructor nor destructor: scripts can reach particles
// but not make them, and dropping a handle leaves the particle alone.
VLuaClass Class_GameParticle_cl = {"GameParticle_cl", &Types[T_GameParticle_cl], nullptr, nullptr, GP_methods, g_NoAttributes,
                                   g_ParticleResolved, g_EntityBases};
// The constructor's plain new is matched by Delete. The two must change together: a timer gets no
// AddRef, so it has no counted reference for ReleaseOwned to give back.
VLuaClass Class_LogicTimer = {"LogicTimer", &Types[T_LogicTimer], VLua::Call<LogicTimer_new>, VLua::Delete<LogicTimer>, LT_methods,
                              g_NoAttributes, nullptr, g_NoBases};
// Creation and release balance: the constructor function calls AddRef once for the handle, and
// ReleaseOwned gives that one reference back. Delete would be wrong here, as it would destroy the
// actor even while something else still held a reference. Handles pushed without ownership, for
// actors of the scene, add no such reference.
VLuaClass Class_VCinematicActor_cl = {"VCinematicActor_cl", &Types[T_VCinematicActor_cl], VLua::Call<VCinematicActor_cl_new>,
                                      VLua::ReleaseOwned<VCinematicActor_cl>, ACTOR_methods, g_NoAttributes, g_ActorResolved,
                                      g_EntityBases};
// Same pairing as for the actor: one AddRef on creation, one release by the owning handle. Leaving
// out the AddRef would make the handle give back a reference it never took.
VLuaClass Class_VGateEntity_cl = {"VGateEntity_cl", &Types[T_VGateEntity_cl], VLua::Call<VGateEntity_cl_new>,
                                  VLua::ReleaseOwned<VGateEntity_cl>, GATE_methods, g_NoAttributes, g_GateResolved, g_EntityBases};
}  // namespace QuenvarelLua
