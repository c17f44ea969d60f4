// The module's entity component classes: destruction, material change, entity
// directing and prefab directing. Handles never own components (their owners do)
// and answer as null handles once a component is released. None of the four takes
// the engine's component methods.
#include "Characters/CMover.h"
#include "Components/ChangeMaterial/VChangeMaterialController.h"
#include "Components/Destruction/VDestructionComponent.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponent.h"
#include "Components/DirectingOfPrefab/VDirectingOfPrefabComponent.h"
#include "Script/QuenvarelLuaBind.h"

using namespace QuenvarelLua;

namespace {
// ---- VDestructionComponent ----
#define DC VDestructionComponent
// Self takes slot 0 of each argument list, so the script's own arguments start at a[1]. In
// SetDebrisParameter the text is a[1].s and the three numbers are a[2].f to a[4].f. Reordering a
// signature without renumbering its body would read the wrong slot, or the wrong member of the
// right one.
#define DCSELF Q_SELF(VDestructionComponent)

// Written as a plain Lua C function instead of through QM, so it has to check and cast its own
// self. With effect "fx" and sound "boom" the script sees: VDestructionComponent: VFX 'fx' SFX
// 'boom'.
int DC_tostring(lua_State* L) {
  // The type passed to the check and the type of the cast must stay the same: static_cast tests
  // nothing at run time and relies on the check before it.
  auto* c = static_cast<DC*>(VLuaVision::CheckNativeSelf(L, 1, QTYPE(VDestructionComponent), "VDestructionComponent"));
  // The quotes keep an unset name visible as '' in the text. The sound name is a string object, so
  // AsChar supplies the plain character pointer that the list takes.
  VLua::PushTextParts(L, {"VDestructionComponent: VFX '", c->GetEffectName(), "' SFX '", c->m_strSoundEventName.AsChar(), "'"});
  // Lua reads the return value as the number of results on the stack. Returning 0 would drop the
  // text, and Lua's tostring would then raise an error because it got no string.
  return 1;
}

// The float fields: read as numbers, stored as given when finite.
#define FLOAT_FIELD(attr)                                                                                  \
  QA(VDestructionComponent, attr, get, (DCSELF), return VLua::PushNumber(L, QTHIS(DC)->attr);)            \
  QA(VDestructionComponent, attr, set, (DCSELF, Q_FLOAT), if (Finite(a[1].f)) QTHIS(DC)->attr = a[1].f; return 0;)
// Each use makes a getter and a setter, and the one token names both the accessors and the C++
// member, so the two cannot drift apart. The setter limits nothing but finiteness: 0.5 and -3 are
// both stored, while an infinite value is dropped silently and the former value stays.
FLOAT_FIELD(Friction)
FLOAT_FIELD(LinearDamping)
FLOAT_FIELD(Restitution)
FLOAT_FIELD(ObjectMass)
FLOAT_FIELD(SmashPower)
// The component's own direction: changing it through the handle changes the component.
QA(VDestructionComponent, SmashDirection, get, (DCSELF),
   VLua::PushMember(L, 1, &QTHIS(DC)->SmashDirection, QTYPE(hkvVec3)); return 1;)
// Copies x, y and z of the given vector (nil and a vector not made of finite numbers change nothing).
QA(VDestructionComponent, SmashDirection, set, (DCSELF, Q_PTR(hkvVec3)), const hkvVec3* v = VLua::Obj<hkvVec3>(a[1]);
   if (v && v->isValid()) QTHIS(DC)->SmashDirection.set(v->x, v->y, v->z); return 0;)

QM(VDestructionComponent, ApplyForce, (DCSELF, Q_CREF(hkvVec3), VLUA_FLOAT("float const")),
   QTHIS(DC)->ApplyForce(QARG(hkvVec3, 1), a[2].f); return 0;)
QM(VDestructionComponent, GetDebrisCount, (DCSELF), return VLua::PushNumber(L, QTHIS(DC)->GetDebrisCount());)
QM(VDestructionComponent, SetDebrisParameter, (DCSELF, Q_TEXT, Q_FLOAT, Q_FLOAT, Q_FLOAT),
   return VLua::PushNumber(L, QTHIS(DC)->SetDebrisParameter(a[1].s, a[2].f, a[3].f, a[4].f));)
QM(VDestructionComponent, SetVFX, (DCSELF, Q_TEXT), QTHIS(DC)->SetEffectName(a[1].s); return 0;)
QM(VDestructionComponent, SetSFX, (DCSELF, Q_TEXT), QTHIS(DC)->m_strSoundEventName = a[1].s; return 0;)

const VLuaMethod DC_methods[] = {{"__tostring", DC_tostring},
                                 QE(VDestructionComponent, ApplyForce),
                                 QE(VDestructionComponent, GetDebrisCount),
                                 QE(VDestructionComponent, SetDebrisParameter),
                                 QE(VDestructionComponent, SetVFX),
                                 QE(VDestructionComponent, SetSFX),
                                 {nullptr, nullptr}};
// A new float field needs two edits, a FLOAT_FIELD line above and a QATTR entry here. The class
// record receives this array without a length, so the row of nulls marks its end and must stay
// last.
const VLuaAttribute DC_attributes[] = {QATTR(VDestructionComponent, Friction),    QATTR(VDestructionComponent, LinearDamping),
                                       QATTR(VDestructionComponent, Restitution), QATTR(VDestructionComponent, ObjectMass),
                                       QATTR(VDestructionComponent, SmashPower),  QATTR(VDestructionComponent, SmashDirection),
                                       {nullptr, nullptr, nullptr}};

// ---- VChangeMaterialController ----
QM(VChangeMaterialController, Init, (Q_SELF(VChangeMaterialController), Q_TEXT),
   QTHIS(VChangeMaterialController)->Init(a[1].s); return 0;)
const VLuaMethod CM_methods[] = {QE(VChangeMaterialController, Init), {nullptr, nullptr}};

// ---- VDirectingOfEntityComponent ----
#define DE VDirectingOfEntityComponent
// Macros ignore the surrounding namespace and stay defined to the end of the file, so each section
// has its own prefix. Reusing one with another class behind it would be a redefinition.
#define DESELF Q_SELF(VDirectingOfEntityComponent)

// The name of the character that owns a component; empty when the owner is no character.
const char* OwnerName(IVObjectComponent* c) {
  // The owner comes back as the general engine type, which has to be narrowed before a character's
  // name can be read.
  VisTypedEngineObject_cl* owner = c->GetOwner();
  // The null test must come first, as IsOfType is called on the owner itself. The type test then
  // guards the downcast below, which checks nothing. Any other owner gives "", never a null
  // pointer, so the callers can put the result straight into their text.
  if (!owner || !owner->IsOfType(CMover::GetClassTypeId())) return "";
  // The cast goes down to CMover and then up to CGameObject, so that the lookup of GetName starts
  // in CGameObject. The pointer is passed on without a copy; both callers use it at once while
  // building their text.
  return static_cast<CGameObject*>(static_cast<CMover*>(owner))->GetName();
}
// Shows the owner, not the component's own state: on a character named "Kai" it gives
// "VDirectingOfEntityComponent : [Kai]".
int DE_tostring(lua_State* L) {
  auto* c = static_cast<DE*>(VLuaVision::CheckNativeSelf(L, 1, QTYPE(VDirectingOfEntityComponent), "VDirectingOfEntityComponent"));
  // The brackets are fixed parts of the text, so a component whose owner is no character still
  // prints, as "[]".
  VLua::PushTextParts(L, {"VDirectingOfEntityComponent : [", OwnerName(c), "]"});
  return 1;
}

// The two play entries have the same shape but different defaults: PlayDirect("walk") passes -1 as
// the second value, Play("walk") passes 1. Swapping or merging them would change scripts that
// leave the number out. The numbers are not range-checked here; the component receives them as
// given.
QM(VDirectingOfEntityComponent, PlayDirect, (DESELF, Q_TEXT, Q_DEF(Q_INT, -1)), QTHIS(DE)->PlayDirect(a[1].s, (int)a[2].i); return 0;)
QM(VDirectingOfEntityComponent, Play, (DESELF, Q_TEXT, Q_DEF(Q_INT, 1)), QTHIS(DE)->Play(a[1].s, (int)a[2].i); return 0;)
QM(VDirectingOfEntityComponent, Pause, (DESELF), QTHIS(DE)->Pause(); return 0;)
QM(VDirectingOfEntityComponent, Resume, (DESELF), QTHIS(DE)->Resume(); return 0;)
QM(VDirectingOfEntityComponent, PlayEvent, (DESELF, Q_INT), QTHIS(DE)->PlayEvent((int)a[1].i); return 0;)
QM(VDirectingOfEntityComponent, PlaySoundEvent, (DESELF, Q_TEXT), QTHIS(DE)->PlaySoundEvent(a[1].s); return 0;)
// The offset the script gives is passed itself (the operation may change it); left
// out, a zero vector of the call's own. The last value is always 0.
QM(VDirectingOfEntityComponent, CreateParticle, (DESELF, Q_TEXT, Q_FLOAT, Q_DEFPTR(Q_REF(hkvVec3), nullptr), Q_DEF(Q_FLOAT, 1.0)),
   hkvVec3 zero(0.0f, 0.0f, 0.0f); hkvVec3& offset = a[3].p ? QARG(hkvVec3, 3) : zero;
   QTHIS(DE)->CreateParticle(a[1].s, a[2].f, offset, a[4].f, 0.0f); return 0;)
QM(VDirectingOfEntityComponent, RemoveHavokPhsycis, (DESELF, Q_BOOL), QTHIS(DE)->RemoveHavokPhsycis(a[1].b); return 0;)
QM(VDirectingOfEntityComponent, SetDeathDirecting, (DESELF, Q_BOOL), QTHIS(DE)->SetDeathDirecting(a[1].b); return 0;)
QM(VDirectingOfEntityComponent, GetDeathDirecting, (DESELF), return VLua::PushBool(L, QTHIS(DE)->GetDeathDirecting());)

const VLuaMethod DE_methods[] = {{"__tostring", DE_tostring},
                                 QE(VDirectingOfEntityComponent, PlayDirect),
                                 QE(VDirectingOfEntityComponent, Play),
                                 QE(VDirectingOfEntityComponent, Pause),
                                 QE(VDirectingOfEntityComponent, Resume),
                                 QE(VDirectingOfEntityComponent, PlayEvent),
                                 QE(VDirectingOfEntityComponent, PlaySoundEvent),
                                 QE(VDirectingOfEntityComponent, CreateParticle),
                                 QE(VDirectingOfEntityComponent, RemoveHavokPhsycis),
                                 QE(VDirectingOfEntityComponent, SetDeathDirecting),
                                 QE(VDirectingOfEntityComponent, GetDeathDirecting),
                                 {nullptr, nullptr}};

// ---- VDirectingOfPrefabComponent ----
#define DP VDirectingOfPrefabComponent
// Even entries without script arguments, such as GetStatus, must list this self, because their
// bodies reach the component through QTHIS.
#define DPSELF Q_SELF(VDirectingOfPrefabComponent)

// Shares OwnerName with the entity version above; that works for both classes because the helper
// takes the common IVObjectComponent base.
int DP_tostring(lua_State* L) {
  auto* c = static_cast<DP*>(VLuaVision::CheckNativeSelf(L, 1, QTYPE(VDirectingOfPrefabComponent), "VDirectingOfPrefabComponent"));
  VLua::PushTextParts(L, {"VDirectingOfPrefabComponent : [", OwnerName(c), "]"});
  return 1;
}

// The enum name only labels the argument: the value travels as a plain int both ways and is not
// range-checked here. Further down, SetSpeed and SetTimeofDirecting write the members directly and
// skip values that are not finite, while their getters go through the component's methods.
QM(VDirectingOfPrefabComponent, SetStatus, (DPSELF, VLUA_INT("VBackgroundStatus_e")), QTHIS(DP)->SetStatus((int)a[1].i); return 0;)
QM(VDirectingOfPrefabComponent, GetStatus, (DPSELF), return VLua::PushNumber(L, QTHIS(DP)->GetStatus());)
QM(VDirectingOfPrefabComponent, SetSpeed, (DPSELF, Q_FLOAT), if (Finite(a[1].f)) QTHIS(DP)->Speed = a[1].f; return 0;)
// The number is required and checked, then not used.
QM(VDirectingOfPrefabComponent, GetSpeed, (DPSELF, Q_FLOAT), return VLua::PushNumber(L, QTHIS(DP)->GetSpeed(a[1].f));)
QM(VDirectingOfPrefabComponent, SetPositionOffset, (DPSELF, Q_VAL(hkvVec3)), QTHIS(DP)->SetPositionOffset(QARG(hkvVec3, 1)); return 0;)
QM(VDirectingOfPrefabComponent, GetPositionOffset, (DPSELF), return PushVec(L, QTHIS(DP)->GetPositionOffset());)
QM(VDirectingOfPrefabComponent, SetTimeofDirecting, (DPSELF, Q_FLOAT), if (Finite(a[1].f)) QTHIS(DP)->TimeofDirecting = a[1].f; return 0;)
QM(VDirectingOfPrefabComponent, GetTimeofDirecting, (DPSELF), return VLua::PushNumber(L, QTHIS(DP)->GetTimeofDirecting());)

const VLuaMethod DP_methods[] = {{"__tostring", DP_tostring},
                                 QE(VDirectingOfPrefabComponent, SetStatus),
                                 QE(VDirectingOfPrefabComponent, GetStatus),
                                 QE(VDirectingOfPrefabComponent, SetSpeed),
                                 QE(VDirectingOfPrefabComponent, GetSpeed),
                                 QE(VDirectingOfPrefabComponent, SetPositionOffset),
                                 QE(VDirectingOfPrefabComponent, GetPositionOffset),
                                 QE(VDirectingOfPrefabComponent, SetTimeofDirecting),
                                 QE(VDirectingOfPrefabComponent, GetTimeofDirecting),
                                 {nullptr, nullptr}};

// An empty list that can still be walked: the first row is already the end marker. The three
// classes without attributes share it.
const VLuaAttribute g_NoAttributes[] = {{nullptr, nullptr, nullptr}};
// An empty base list, used by all four classes. As it names no base, their records carry a null
// pointer in the field before it.
const char* const g_NoBases[] = {nullptr};
}  // namespace

namespace QuenvarelLua {
// The fields are positional: name, type entry, constructor, destructor, methods, attributes,
// resolved bases, base names. The two nulls mean that scripts cannot create a component and that a
// handle has nothing to free. The type is held as the address of its Types entry, not as a copy.
VLuaClass Class_VDestructionComponent = {"VDestructionComponent", &Types[T_VDestructionComponent], nullptr, nullptr, DC_methods,
                                         DC_attributes, nullptr, g_NoBases};
// The one class here without a __tostring entry; its table holds just Init.
VLuaClass Class_VChangeMaterialController = {"VChangeMaterialController", &Types[T_VChangeMaterialController], nullptr, nullptr,
                                             CM_methods, g_NoAttributes, nullptr, g_NoBases};
VLuaClass Class_VDirectingOfEntityComponent = {"VDirectingOfEntityComponent", &Types[T_VDirectingOfEntityComponent], nullptr,
                                               nullptr, DE_methods, g_NoAttributes, nullptr, g_NoBases};
// Name, Types index and method table must all belong to the same class. The compiler would accept
// a mixed record, since these fields have the same C++ types for every class.
VLuaClass Class_VDirectingOfPrefabComponent = {"VDirectingOfPrefabComponent", &Types[T_VDirectingOfPrefabComponent], nullptr,
                                               nullptr, DP_methods, g_NoAttributes, nullptr, g_NoBases};
}  // namespace QuenvarelLua
