// The engine's object classes in Lua: VTypedObject, VisTypedEngineObject_cl,
// VisObjectKey_cl, VisObject3D_cl and VisBaseEntity_cl. Handles on them never own
// the objects; objects a method returns are pushed as typed engine handles.
#include <cstring>

#include "Base/VString.h"
#include "Base/VisVariableList_cl.h"
#include "Base/VisVariable_cl.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/Scripting/VLuaCallHolds.h"
#include "Vision/Scripting/VLuaObjectState.h"
#include "Vision/Scripting/VLuaVisionMacros.h"
#include "Vision/VisBaseEntity_cl.h"

namespace {
using VLuaVision::PushEngineObject;

// The natives write an object's whole text before they push it (VLuaVisionModule.h).
void TypeText(char* text, size_t size, VTypedObject* o) { VLuaVision::FormatC(text, size, "[%s]", o->GetTypeId()->GetName()); }

// ---- VTypedObject ----
void TypedText(char* text, size_t size, void* p) { TypeText(text, size, static_cast<VTypedObject*>(p)); }
// CheckNativeSelf is an argument of the push, so argument 1 is checked before any text is made.
// The pointer it returns reaches TypedText as a void pointer and is cast straight back, so the
// type checked here and the type TypedText casts to must stay the same. For an object of type
// VisBaseEntity_cl the formatter writes "[VisBaseEntity_cl]".
int VTypedObject_tostring(lua_State* L) {
  VLuaVision::PushNativeText(L, "VTypedObject: ", TypedText, VLuaVision::CheckNativeSelf(L, 1, *VT(VTypedObject), "VTypedObject"));
  return 1;
}
// Uses the same formatter as __tostring, so the bracketed type name reads alike in both; only the
// prefix with the class name belongs to __tostring alone.
int VTypedObject_concat(lua_State* L) { return VLuaVision::ConcatNative(L, *VT(VTypedObject), "VTypedObject", TypedText); }

// The object's properties (its class's editor property list): by name, as texts. A
// property's text is copied into a block the call holds and its own string destroyed
// before anything is pushed: a C-built Lua's error in the push would jump over it.
const char* PropertyText(VLua::VLuaCallHolds& holds, VTypedObject* o, const char* name) {
  // Lives only inside this function: its destructor has run by the time the caller holds the
  // result, which is why the bytes must be copied out and value.AsChar() must not be returned.
  VString value;
  // A failed read becomes nullptr. PushProperty turns that into nil and PushProperties leaves the
  // name out.
  if (!VisVariableList_cl::GetObjectVariable(o, name, value)) return nullptr;
  const size_t n = strlen(value.AsChar());
  // One byte more than the length, for the terminating zero: "12.5" has n = 4 and takes 5 bytes,
  // and the memcpy below moves the zero along with the text.
  char* copy = holds.Scratch(n + 1);
  // Without a block nothing is copied and the null pointer is returned, so callers see the same
  // result as for a property that could not be read.
  if (copy) memcpy(copy, value.AsChar(), n + 1);
  return copy;
}
// Pushes exactly one value, the property's text or nil, so a script can tell a missing property
// (nil) from one whose text is empty.
int PushProperty(lua_State* L, VTypedObject* o, const char* name) {
  // Must be declared ahead of the push and stay in scope across it: the text lies in a block of
  // this object until lua_pushstring has made Lua's own copy.
  VLua::VLuaCallHolds holds(__builtin_frame_address(0));
  if (const char* text = PropertyText(holds, o, name)) lua_pushstring(L, text);
  else lua_pushnil(L);
  return 1;
}
// Builds a new table from property name to property text. Values are texts here too, whatever type
// number GetPropertyType gives for the name.
int PushProperties(lua_State* L, VTypedObject* o) {
  // One set of holds serves the whole loop, so every copied text stays valid at least until its
  // own push is done.
  VLua::VLuaCallHolds holds(__builtin_frame_address(0));
  // Pushed before the list is looked up, so a class without a property list gives an empty table
  // and not nil.
  lua_newtable(L);
  if (VisVariableList_cl* list = VisVariableList_cl::GetListOfType(o->GetTypeId())) {
    for (int i = 0; i < list->GetCount(); ++i) {
      VisVariable_cl* v = list->GetAt(i);
      // A null entry in the list, or a property whose text cannot be read, is skipped. The table
      // can therefore have fewer entries than GetNumProperties reports, since that counts the list
      // itself.
      if (const char* text = v ? PropertyText(holds, o, v->GetName()) : nullptr) {
        lua_pushstring(L, text);
        // With the text on top the table is at index -2. lua_setfield pops the text, so each round
        // leaves just the table on the stack, and that is the one value returned at the end.
        lua_setfield(L, -2, v->GetName());
      }
    }
  }
  return 1;
}
// Looks the name up in the class's list and not in the object, so the answer depends only on the
// object's type. A class without a list and a name that is not in it both give nil.
int PushPropertyType(lua_State* L, VTypedObject* o, const char* name) {
  VisVariableList_cl* list = VisVariableList_cl::GetListOfType(o->GetTypeId());
  VisVariable_cl* v = list ? list->Find(name) : nullptr;
  if (v) lua_pushnumber(L, v->GetType());
  else lua_pushnil(L);
  return 1;
}

// In these bodies a[0] is the object and the script's own arguments start at a[1], so for
// SetProperty a[1] is the name and a[2] the new value as text. Its result is passed on as a
// boolean, which is how a script learns that the property was not set. __eq compares addresses,
// not contents: two objects with equal properties are still different. GetNumProperties answers 0
// for a class without a list.
M(VTypedObject, SetProperty, (SELF(VTypedObject), TEXT, TEXT),
  return VLua::PushBool(L, VisVariableList_cl::SetObjectVariable(THIS(VTypedObject), a[1].s, a[2].s));)
M(VTypedObject, GetProperty, (SELF(VTypedObject), TEXT), return PushProperty(L, THIS(VTypedObject), a[1].s);)
M(VTypedObject, GetProperties, (SELF(VTypedObject)), return PushProperties(L, THIS(VTypedObject));)
M(VTypedObject, GetType, (SELF(VTypedObject)), return VLua::PushText(L, THIS(VTypedObject)->GetTypeId()->GetName());)
M(VTypedObject, GetPropertyType, (SELF(VTypedObject), TEXT), return PushPropertyType(L, THIS(VTypedObject), a[1].s);)
// Either side may be a null handle (its object gone): null handles compare as null.
M(VTypedObject, __eq, (PTR(VTypedObject), PTR(VTypedObject)), return VLua::PushBool(L, a[0].p == a[1].p);)
M(VTypedObject, GetNumProperties, (SELF(VTypedObject)),
  VisVariableList_cl* list = VisVariableList_cl::GetListOfType(THIS(VTypedObject)->GetTypeId());
  return VLua::PushNumber(L, list ? list->GetCount() : 0);)

const VLuaMethod VTypedObject_methods[] = {
    {"__tostring", VTypedObject_tostring}, E(VTypedObject, SetProperty), E(VTypedObject, GetProperty),
    E(VTypedObject, GetProperties), {"__concat", VTypedObject_concat}, E(VTypedObject, GetType),
    E(VTypedObject, GetPropertyType), E(VTypedObject, __eq), E(VTypedObject, GetNumProperties), {nullptr, nullptr}};

// ---- VisTypedEngineObject_cl ----
#define TEO VisTypedEngineObject_cl
// The void pointer is cast to TEO first and only then converted to VTypedObject for TypeText. A
// direct cast to the base would skip any pointer adjustment that conversion needs.
void TEOText(char* text, size_t size, void* p) { TypeText(text, size, static_cast<TEO*>(p)); }
int TEO_tostring(lua_State* L) {
  // The type descriptor given to the check has to match the cast in TEOText, as the pointer passes
  // between them without its type.
  VLuaVision::PushNativeText(L, "VisTypedEngineObject_cl: ", TEOText,
                             VLuaVision::CheckNativeSelf(L, 1, *VT(VisTypedEngineObject_cl), "VisTypedEngineObject_cl"));
  return 1;
}
int TEO_concat(lua_State* L) { return VLuaVision::ConcatNative(L, *VT(VisTypedEngineObject_cl), "VisTypedEngineObject_cl", TEOText); }

// A component of the class (and, when given, of the name): exactly that class or a derived one.
IVObjectComponent* FindComponent(TEO* o, const char* className, const char* name, bool derived) {
  // The class is looked up by name once, before the loop; an unknown name ends the search with
  // nullptr, the same result as finding no component.
  const VType* type = VType::FindType(className);
  if (!type) return nullptr;
  for (const IVObjectComponentPtr& c : o->Components()) {
    // The list may hold empty slots, and c is dereferenced right below.
    if (!c) continue;
    // Suppose class B derives from A and the object has only a B. Asking for A finds nothing with
    // derived false, since the type ids differ, and finds the B with derived true. Asking for B
    // finds it either way.
    const bool fits = derived ? c->IsOfType(type) : c->GetTypeId() == type;
    // A null or empty name matches any component of the class. A given name must match exactly,
    // including upper and lower case. The first fit in list order wins, so with several of one
    // class the name is what tells them apart.
    if (fits && (!name || !*name || strcmp(c->GetComponentName(), name) == 0)) return c.GetPtr();
  }
  return nullptr;
}
// Creates a component by class name and adds it to the object. An unknown class, a class that is
// no component, a failed creation and a refused add all end in nullptr, so the caller cannot tell
// them apart.
IVObjectComponent* AddComponentOfType(TEO* o, const char* className, const char* name) {
  const VType* type = VType::FindType(className);
  // This test is what makes the static_cast below valid: CreateInstance returns a plain
  // VTypedObject, and any type name known to the engine could have been passed in. It also comes
  // before the creation, so no instance of a wrong class is made.
  if (!type || !type->IsDerivedFrom(IVObjectComponent::GetClassTypeId())) return nullptr;
  VTypedObject* created = type->CreateInstance();
  if (!created) return nullptr;
  IVObjectComponentPtr component = static_cast<IVObjectComponent*>(created);
  // Set before the add, so the component already carries its name when AddComponent sees it. A
  // null or empty name leaves whatever name the new instance has.
  if (name && *name) component->SetComponentName(name);
  // The plain pointer outlives the local holder, so it is handed out only when the object has
  // accepted the component.
  return o->AddComponent(component) ? component.GetPtr() : nullptr;
}

// The two lookups differ only in the last argument: false wants exactly the class, true also
// accepts derived ones. The component name is optional in both. AddComponent and RemoveComponent
// test a[1].p first, so a null component handle answers false without reaching the engine.
// RemoveComponentOfType answers a number, and 0 when the class name is unknown.
M(TEO, GetComponentOfType, (SELF(VisTypedEngineObject_cl), TEXT, VLua::Default(TEXT, 0)),
  PushEngineObject(L, FindComponent(THIS(TEO), a[1].s, a[2].s, false)); return 1;)
M(TEO, GetComponentOfBaseType, (SELF(VisTypedEngineObject_cl), TEXT, VLua::Default(TEXT, 0)),
  PushEngineObject(L, FindComponent(THIS(TEO), a[1].s, a[2].s, true)); return 1;)
// Triggers, transition state machines from files and animations added by name are not
// part of the headless engine: these answer nil.
M(TEO, AddTriggerTarget, (SELF(VisTypedEngineObject_cl), VLua::Default(TEXT, 0)), lua_pushnil(L); return 1;)
M(TEO, AddTriggerSource, (SELF(VisTypedEngineObject_cl), VLua::Default(TEXT, 0)), lua_pushnil(L); return 1;)
M(TEO, AddTransitionStateMachine, (SELF(VisTypedEngineObject_cl), VLua::Default(TEXT, 0), VLua::Default(TEXT, 0)),
  lua_pushnil(L); return 1;)
M(TEO, AddComponentOfType, (SELF(VisTypedEngineObject_cl), TEXT, VLua::Default(TEXT, 0)),
  PushEngineObject(L, AddComponentOfType(THIS(TEO), a[1].s, a[2].s)); return 1;)
M(TEO, AddAnimation, (SELF(VisTypedEngineObject_cl), VLua::Default(TEXT, 0)), lua_pushnil(L); return 1;)
M(TEO, AddComponent, (SELF(VisTypedEngineObject_cl), PTR(IVObjectComponent)),
  return VLua::PushBool(L, a[1].p && THIS(TEO)->AddComponent(VLua::Obj<IVObjectComponent>(a[1])));)
M(TEO, RemoveComponent, (SELF(VisTypedEngineObject_cl), PTR(IVObjectComponent)),
  return VLua::PushBool(L, a[1].p && THIS(TEO)->RemoveComponent(VLua::Obj<IVObjectComponent>(a[1])));)
M(TEO, RemoveComponentOfType, (SELF(VisTypedEngineObject_cl), TEXT), const VType* type = VType::FindType(a[1].s);
  return VLua::PushNumber(L, type ? THIS(TEO)->RemoveComponentsOfType(type) : 0);)
M(TEO, RemoveAllComponents, (SELF(VisTypedEngineObject_cl)), THIS(TEO)->RemoveAllComponents(); return 0;)

const VLuaMethod TEO_methods[] = {
    {"__tostring", TEO_tostring}, E(TEO, GetComponentOfType), E(TEO, GetComponentOfBaseType), {"__concat", TEO_concat},
    E(TEO, AddTriggerTarget), E(TEO, AddTriggerSource), E(TEO, AddTransitionStateMachine), E(TEO, AddComponentOfType),
    E(TEO, AddAnimation), E(TEO, AddComponent), E(TEO, RemoveComponent), E(TEO, RemoveComponentOfType),
    E(TEO, RemoveAllComponents), {nullptr, nullptr}};

// ---- VisObjectKey_cl ----
M(VisObjectKey_cl, SetKey, (SELF(VisObjectKey_cl), TEXT), THIS(VisObjectKey_cl)->SetKey(a[1].s); return 0;)
M(VisObjectKey_cl, GetKey, (SELF(VisObjectKey_cl)), return VLua::PushText(L, THIS(VisObjectKey_cl)->GetKey());)
M(VisObjectKey_cl, HasKey, (SELF(VisObjectKey_cl), TEXT), return VLua::PushBool(L, THIS(VisObjectKey_cl)->HasKey(a[1].s));)
const VLuaMethod VisObjectKey_cl_methods[] = {E(VisObjectKey_cl, SetKey), E(VisObjectKey_cl, GetKey), E(VisObjectKey_cl, HasKey),
                                              {nullptr, nullptr}};

// Recorded settings (Vision/Scripting/VLuaObjectState.h): defaults for an object without any.
const VLuaRecordedObjectState& Recorded(VisTypedEngineObject_cl* o) {
  // Shared by all objects without a record and const, so nothing can be written through it. Code
  // that changes a setting must go through VLuaObjectState::Get instead.
  static const VLuaRecordedObjectState none;
  // Find is used and not Get, because reading a setting only needs a record if there is one
  // already.
  const VLuaRecordedObjectState* s = VLuaObjectState::Find(o);
  return s ? *s : none;
}
// Returns a copy, so the value a getter works with does not change if the record is written
// afterwards.
hkvVec3 RotationDelta(VisTypedEngineObject_cl* o) { return Recorded(o).m_vRotationDelta; }
// Appends one text of the form "kind a b": kind "effect" with "Lib" and "Glow" is stored as
// "effect Lib Glow". Neither a nor b may be null, as both are appended to a std::string; the
// methods that call this take them as required texts.
void RecordShader(VisTypedEngineObject_cl* o, const char* kind, const char* a, const char* b, bool replace) {
  // A reference to the record's own list; a copy here would lose the change on return.
  std::vector<std::string>& list = VLuaObjectState::Get(o).m_ShaderAssignments;
  // Empties the whole list, not only the entries of the same kind. AddEffect followed by
  // SetTechnique leaves a single technique entry.
  if (replace) list.clear();
  list.push_back(std::string(kind) + " " + a + " " + b);
}

// ---- VisObject3D_cl ----
#define O3D VisObject3D_cl
#define O3DSELF SELF(VisObject3D_cl)
// Writes only the position, while __tostring also passes the object key. Concatenated text
// therefore does not show the key.
void O3DText(char* text, size_t size, void* p) { VLuaVision::FormatPosition(text, size, static_cast<O3D*>(p)->GetPosition().data()); }
int O3D_tostring(lua_State* L) {
  // The check comes first because both the key and the position are read from the object on the
  // next line.
  auto* o = static_cast<O3D*>(VLuaVision::CheckNativeSelf(L, 1, *VT(VisObject3D_cl), "VisObject3D_cl"));
  VLuaVision::PushPositionText(L, "VisObject3D_cl: ", o->GetObjectKey(), o->GetPosition().data(), true);
  return 1;
}
int O3D_concat(lua_State* L) { return VLuaVision::ConcatNative(L, *VT(VisObject3D_cl), "VisObject3D_cl", O3DText); }

// Methods with a vector form and a three-number form.
#define VEC_OR_XYZ(name, call)                                                                                      \
  M(O3D, name##V, (O3DSELF, CREF(hkvVec3)), THIS(O3D)->call(ARG(hkvVec3, 1)); return 0;)                         \
  M(O3D, name##F, (O3DSELF, FLT, FLT, FLT), THIS(O3D)->call(hkvVec3(a[1].f, a[2].f, a[3].f)); return 0;)         \
  constexpr VLuaFunction O3D_##name##Vf = {#name, "VisObject3D_cl_" #name, O3D_##name##V_args.data(), 2, 2,        \
                                           O3D_##name##V.m_pfnBody};                                               \
  constexpr VLuaFunction O3D_##name##Ff = {#name, "VisObject3D_cl_" #name, O3D_##name##F_args.data(), 4, 4,        \
                                           O3D_##name##F.m_pfnBody};                                               \
  const VLuaFunction* const O3D_##name##Forms[] = {&O3D_##name##Vf, &O3D_##name##Ff, nullptr};                    \
  constexpr VLuaOverload O3D_##name = {"VisObject3D_cl_" #name, O3D_##name##Forms, nullptr};

// VEC_OR_XYZ methods take a vector or three numbers: SetPosition(1, 2, 3) builds hkvVec3(1, 2, 3)
// and makes the same call; their counts 2 and 4 include the object. TransformToObjectSpace
// subtracts the position, then applies the transposed matrix, which undoes a pure rotation: with
// no rotation and the object at (10, 0, 0), point (12, 0, 0) gives (2, 0, 0). SetMotionDelta and
// IncMotionDelta act on the user part, like their User twins. Motion deltas live in the object,
// rotation deltas in its recorded state, so ResetMotionDelta leaves the rotation delta alone.
M(O3D, GetParent, (O3DSELF), PushEngineObject(L, THIS(O3D)->GetParent()); return 1;)
M(O3D, GetChild, (O3DSELF, INT), PushEngineObject(L, THIS(O3D)->GetChild((int)a[1].i)); return 1;)
M(O3D, GetPosition, (O3DSELF), return PushVec(L, THIS(O3D)->GetPosition());)
VEC_OR_XYZ(SetPosition, SetPosition)
VEC_OR_XYZ(IncPosition, IncPosition)
M(O3D, SetUseEulerAngles, (O3DSELF, VLUA_INT("BOOL")), THIS(O3D)->SetUseEulerAngles(a[1].i != 0); return 0;)
M(O3D, GetUseEulerAngles, (O3DSELF), return VLua::PushNumber(L, THIS(O3D)->GetUseEulerAngles() ? 1 : 0);)
M(O3D, TransformToObjectSpace, (O3DSELF, CREF(hkvVec3)), return PushVec(L, THIS(O3D)->GetRotationMatrix().getTransposed() * (ARG(hkvVec3, 1) - THIS(O3D)->GetPosition()));)
VEC_OR_XYZ(SetOrientation, SetOrientation)
VEC_OR_XYZ(IncOrientation, IncOrientation)
M(O3D, GetOrientation, (O3DSELF), return PushVec(L, THIS(O3D)->GetOrientation());)
M(O3D, SetRotationMatrix, (O3DSELF, CREF(hkvMat3)), THIS(O3D)->SetRotationMatrix(ARG(hkvMat3, 1)); return 0;)
M(O3D, GetRotationMatrix, (O3DSELF), return VLua::PushCopy(L, THIS(O3D)->GetRotationMatrix(), *VT(hkvMat3));)
M(O3D, GetTransposedRotationMatrix, (O3DSELF), return VLua::PushCopy(L, THIS(O3D)->GetTransposedRotationMatrix(), *VT(hkvMat3));)
M(O3D, GetDirection, (O3DSELF), return PushVec(L, THIS(O3D)->GetDirection());)
M(O3D, SetDirection, (O3DSELF, CREF(hkvVec3)), THIS(O3D)->SetDirection(ARG(hkvVec3, 1)); return 0;)
M(O3D, AttachToParent, (O3DSELF, PTR(VisObject3D_cl)), return VLua::PushBool(L, THIS(O3D)->AttachToParent(VLua::Obj<O3D>(a[1])));)
M(O3D, DetachFromParent, (O3DSELF), THIS(O3D)->DetachFromParent(); return 0;)
M(O3D, GetNumChildren, (O3DSELF), return VLua::PushNumber(L, THIS(O3D)->GetNumChildren());)
M(O3D, SetLocalPosition, (O3DSELF, CREF(hkvVec3)), THIS(O3D)->SetLocalPosition(ARG(hkvVec3, 1)); return 0;)
M(O3D, GetLocalPosition, (O3DSELF), return PushVec(L, THIS(O3D)->GetLocalPosition());)
M(O3D, SetLocalOrientation, (O3DSELF, CREF(hkvVec3)), THIS(O3D)->SetLocalOrientation(ARG(hkvVec3, 1)); return 0;)
M(O3D, GetLocalOrientation, (O3DSELF), return PushVec(L, THIS(O3D)->GetLocalOrientation());)
M(O3D, ResetLocalTransformation, (O3DSELF), THIS(O3D)->ResetLocalTransformation(); return 0;)
M(O3D, SetMotionDelta, (O3DSELF, CREF(hkvVec3)), THIS(O3D)->SetMotionDeltaUser(ARG(hkvVec3, 1)); return 0;)
M(O3D, SetMotionDeltaUser, (O3DSELF, CREF(hkvVec3)), THIS(O3D)->SetMotionDeltaUser(ARG(hkvVec3, 1)); return 0;)
M(O3D, SetMotionDeltaAnim, (O3DSELF, CREF(hkvVec3)), THIS(O3D)->SetMotionDeltaAnim(ARG(hkvVec3, 1)); return 0;)
M(O3D, IncMotionDelta, (O3DSELF, CREF(hkvVec3)), THIS(O3D)->IncMotionDeltaUser(ARG(hkvVec3, 1)); return 0;)
M(O3D, IncMotionDeltaUser, (O3DSELF, CREF(hkvVec3)), THIS(O3D)->IncMotionDeltaUser(ARG(hkvVec3, 1)); return 0;)
M(O3D, GetMotionDelta, (O3DSELF), return PushVec(L, THIS(O3D)->GetMotionDelta());)
M(O3D, GetMotionDeltaUser, (O3DSELF), return PushVec(L, THIS(O3D)->GetMotionDeltaUser());)
M(O3D, GetMotionDeltaAnim, (O3DSELF), return PushVec(L, THIS(O3D)->GetMotionDeltaAnim());)
M(O3D, HasMotionDelta, (O3DSELF), return VLua::PushBool(L, THIS(O3D)->HasMotionDelta());)
M(O3D, HasMotionDeltaUser, (O3DSELF), return VLua::PushBool(L, !THIS(O3D)->GetMotionDeltaUser().isZero());)
M(O3D, HasMotionDeltaAnim, (O3DSELF), return VLua::PushBool(L, !THIS(O3D)->GetMotionDeltaAnim().isZero());)
M(O3D, HasRotationDelta, (O3DSELF), return VLua::PushBool(L, !RotationDelta(THIS(O3D)).isZero());)
M(O3D, GetRotationDelta, (O3DSELF), return PushVec(L, RotationDelta(THIS(O3D)));)
M(O3D, ResetMotionDelta, (O3DSELF), THIS(O3D)->ResetMotionDelta(); return 0;)
M(O3D, ResetMotionDeltaUser, (O3DSELF), THIS(O3D)->SetMotionDeltaUser(hkvVec3()); return 0;)
M(O3D, SetRotationDelta, (O3DSELF, CREF(hkvVec3)), VLuaObjectState::Get(THIS(O3D)).m_vRotationDelta = ARG(hkvVec3, 1); return 0;)
M(O3D, IncRotationDelta, (O3DSELF, CREF(hkvVec3)), VLuaObjectState::Get(THIS(O3D)).m_vRotationDelta += ARG(hkvVec3, 1); return 0;)
M(O3D, ResetRotationDelta, (O3DSELF), if (VLuaObjectState::Find(THIS(O3D))) VLuaObjectState::Get(THIS(O3D)).m_vRotationDelta.setZero(); return 0;)
M(O3D, GetObjDir, (O3DSELF), return PushVec(L, THIS(O3D)->GetObjDir());)
M(O3D, GetObjDir_Right, (O3DSELF), return PushVec(L, THIS(O3D)->GetObjDir_Right());)
M(O3D, GetObjDir_Up, (O3DSELF), return PushVec(L, THIS(O3D)->GetObjDir_Up());)

const VLuaMethod O3D_methods[] = {
    {"__tostring", O3D_tostring}, E(O3D, GetParent), E(O3D, GetChild), {"__concat", O3D_concat}, E(O3D, GetPosition),
    EO(O3D, SetPosition), EO(O3D, IncPosition), E(O3D, SetUseEulerAngles), E(O3D, GetUseEulerAngles),
    E(O3D, TransformToObjectSpace), EO(O3D, SetOrientation), EO(O3D, IncOrientation), E(O3D, GetOrientation),
    E(O3D, SetRotationMatrix), E(O3D, GetRotationMatrix), E(O3D, GetTransposedRotationMatrix), E(O3D, GetDirection),
    E(O3D, SetDirection), E(O3D, AttachToParent), E(O3D, DetachFromParent), E(O3D, GetNumChildren), E(O3D, SetLocalPosition),
    E(O3D, GetLocalPosition), E(O3D, SetLocalOrientation), E(O3D, GetLocalOrientation), E(O3D, ResetLocalTransformation),
    E(O3D, SetMotionDelta), E(O3D, SetMotionDeltaUser), E(O3D, SetMotionDeltaAnim), E(O3D, IncMotionDelta),
    E(O3D, IncMotionDeltaUser), E(O3D, GetMotionDelta), E(O3D, GetMotionDeltaUser), E(O3D, GetMotionDeltaAnim),
    E(O3D, HasMotionDelta), E(O3D, HasMotionDeltaUser), E(O3D, HasMotionDeltaAnim), E(O3D, HasRotationDelta),
    E(O3D, GetRotationDelta), E(O3D, ResetMotionDelta), E(O3D, ResetMotionDeltaUser), E(O3D, SetRotationDelta),
    E(O3D, IncRotationDelta), E(O3D, ResetRotationDelta), E(O3D, GetObjDir), E(O3D, GetObjDir_Right), E(O3D, GetObjDir_Up),
    {nullptr, nullptr}};

// ---- VisBaseEntity_cl ----
#define ENT VisBaseEntity_cl
#define ENTSELF SELF(VisBaseEntity_cl)
// An integer argument labelled BOOL, read from a[1].i; bodies compare it with 0 or cast it.
// SetVisible uses BOOLV instead and reads a[1].b, so the two are not interchangeable without
// changing the body as well.
#define BOOLI VLUA_INT("BOOL")
int ENT_tostring(lua_State* L) {
  // Checked against the entity type itself, not the VisObject3D_cl base, so the cast to ENT fits
  // the pointer that comes back.
  auto* e = static_cast<ENT*>(VLuaVision::CheckNativeSelf(L, 1, *VT(VisBaseEntity_cl), "VisBaseEntity_cl"));
  VLuaVision::PushPositionText(L, "VisBaseEntity_cl: ", e->GetObjectKey(), e->GetPosition().data(), true);
  return 1;
}
// Needs its own function although O3DText writes the same text: the void pointer here is an entity
// and has to be cast to that type before GetPosition is called.
void ENTText(char* text, size_t size, void* p) { VLuaVision::FormatPosition(text, size, static_cast<ENT*>(p)->GetPosition().data()); }
int ENT_concat(lua_State* L) { return VLuaVision::ConcatNative(L, *VT(VisBaseEntity_cl), "VisBaseEntity_cl", ENTText); }

// Remove, InitFunction and DeInitFunction go straight to the entity during the script's call.
// SetMesh has two bodies, T for a text and M for a mesh object, because a[1] is read from a
// different field in each; the descriptors after them join the two under one Lua name.
M(ENT, Remove, (ENTSELF), THIS(ENT)->Remove(); return 0;)
M(ENT, InitFunction, (ENTSELF), THIS(ENT)->InitFunction(); return 0;)
M(ENT, DeInitFunction, (ENTSELF), THIS(ENT)->DeInitFunction(); return 0;)
M(ENT, GetMesh, (ENTSELF), return VLua::PushObject(L, THIS(ENT)->GetMesh(), *VT(VDynamicMesh));)
M(ENT, SetMeshT, (ENTSELF, TEXT), THIS(ENT)->SetMesh(a[1].s); return 0;)
M(ENT, SetMeshM, (ENTSELF, PTR(VDynamicMesh)), THIS(ENT)->SetMesh(VLua::Obj<VDynamicMesh>(a[1])); return 0;)
constexpr VLuaFunction ENT_SetMeshTf = {"SetMesh", "VisBaseEntity_cl_SetMesh", ENT_SetMeshT_args.data(), 2, 2, ENT_SetMeshT.m_pfnBody};
// Must carry the same names as the text form, as both stand for one method. The counts 2, 2 cover
// the entity and its one argument, and have to follow the argument list if that changes.
constexpr VLuaFunction ENT_SetMeshMf = {"SetMesh", "VisBaseEntity_cl_SetMesh", ENT_SetMeshM_args.data(), 2, 2, ENT_SetMeshM.m_pfnBody};
// The list ends with a null pointer, so a further form has to go in before it.
const VLuaFunction* const ENT_SetMeshForms[] = {&ENT_SetMeshTf, &ENT_SetMeshMf, nullptr};
// This is the name the method table refers to through EO; single-form methods use E.
constexpr VLuaOverload ENT_SetMesh = {"VisBaseEntity_cl_SetMesh", ENT_SetMeshForms, nullptr};
// GetThinkFunctionStatus and GetCastShadows push numbers, while HasMesh pushes a boolean. In Lua
// the number 0 counts as true, so a script has to compare these two with 0 and cannot use them
// directly as a condition.
M(ENT, SetThinkFunctionStatus, (ENTSELF, BOOLI), THIS(ENT)->SetThinkFunctionStatus((BOOL)a[1].i); return 0;)
M(ENT, GetThinkFunctionStatus, (ENTSELF), return VLua::PushNumber(L, THIS(ENT)->GetThinkFunctionStatus());)
M(ENT, HasMesh, (ENTSELF), return VLua::PushBool(L, THIS(ENT)->HasMesh());)
M(ENT, SetCastShadows, (ENTSELF, BOOLI), THIS(ENT)->SetCastShadows((BOOL)a[1].i); return 0;)
M(ENT, GetCastShadows, (ENTSELF), return VLua::PushNumber(L, THIS(ENT)->GetCastShadows());)
M(ENT, SetScalingV, (ENTSELF, CREF(hkvVec3)), THIS(ENT)->SetScaling(ARG(hkvVec3, 1)); return 0;)
M(ENT, SetScalingF, (ENTSELF, FLT), THIS(ENT)->SetScaling(a[1].f); return 0;)
constexpr VLuaFunction ENT_SetScalingVf = {"SetScaling", "VisBaseEntity_cl_SetScaling", ENT_SetScalingV_args.data(), 2, 2,
                                           ENT_SetScalingV.m_pfnBody};
// The one-number form also has the counts 2, 2, like the vector form. The two differ only in the
// type of the argument, unlike SetPosition, whose forms differ in number as well.
constexpr VLuaFunction ENT_SetScalingFf = {"SetScaling", "VisBaseEntity_cl_SetScaling", ENT_SetScalingF_args.data(), 2, 2,
                                           ENT_SetScalingF.m_pfnBody};
// Same layout as the SetMesh list: one pointer for each form, then the null that ends it.
const VLuaFunction* const ENT_SetScalingForms[] = {&ENT_SetScalingVf, &ENT_SetScalingFf, nullptr};
constexpr VLuaOverload ENT_SetScaling = {"VisBaseEntity_cl_SetScaling", ENT_SetScalingForms, nullptr};
// Foreground, static shadow, sorting key and far clip settings are kept in the recorded state:
// setters write through Get, getters read through Recorded and see the defaults without a record.
// Boxes are pushed as copies, which GetCollisionBoundingBox needs because its box is a local
// variable; without a trace or collision box the answer is nil. SetTechnique and SetEffect restart
// the list of shader texts, while the Add methods and SetTextureForSurface append: SetEffect then
// AddEffect leaves two entries. ClearShaderSet resets the entity's shader set and also empties
// that list.
M(ENT, GetScaling, (ENTSELF), return PushVec(L, THIS(ENT)->GetScaling());)
M(ENT, SetAlwaysInForeGround, (ENTSELF, BOOLI), VLuaObjectState::Get(THIS(ENT)).m_bAlwaysInForeground = a[1].i != 0; return 0;)
M(ENT, IsObjectAlwaysInForegroundEnabled, (ENTSELF), return VLua::PushBool(L, Recorded(THIS(ENT)).m_bAlwaysInForeground);)
M(ENT, SetCastStaticShadows, (ENTSELF, BOOLI), VLuaObjectState::Get(THIS(ENT)).m_bCastStaticShadows = a[1].i != 0; return 0;)
M(ENT, GetCastStaticShadows, (ENTSELF), return VLua::PushNumber(L, Recorded(THIS(ENT)).m_bCastStaticShadows ? 1 : 0);)
M(ENT, SetCustomTraceBBox, (ENTSELF, PTR(hkvAlignedBBox)), THIS(ENT)->SetCustomTraceBBox(VLua::Obj<hkvAlignedBBox>(a[1])); return 0;)
M(ENT, GetCustomTraceBBox, (ENTSELF), const hkvAlignedBBox* box = THIS(ENT)->GetCustomTraceBBox();
  if (!box) { lua_pushnil(L); return 1; } return VLua::PushCopy(L, *box, *VT(hkvAlignedBBox));)
M(ENT, SetTraceAccuracy, (ENTSELF, INT), THIS(ENT)->SetTraceAccuracy((int)a[1].i); return 0;)
M(ENT, WasVisibleInLastFrame, (ENTSELF), return VLua::PushBool(L, THIS(ENT)->IsVisible());)
M(ENT, WasVisibleInAnyLastFrame, (ENTSELF), return VLua::PushBool(L, THIS(ENT)->IsVisible());)
// The mesh's bounding box (an invalid box without a mesh).
M(ENT, GetBoundingBox, (ENTSELF), VDynamicMesh* mesh = THIS(ENT)->GetMesh();
  return VLua::PushCopy(L, mesh ? mesh->GetBoundingBox() : hkvAlignedBBox(), *VT(hkvAlignedBBox));)
M(ENT, GetCollisionBoundingBox, (ENTSELF), hkvAlignedBBox box;
  if (!THIS(ENT)->GetCollisionBoundingBox(box)) { lua_pushnil(L); return 1; } return VLua::PushCopy(L, box, *VT(hkvAlignedBBox));)
M(ENT, SetVisible, (ENTSELF, BOOLV), THIS(ENT)->SetVisible(a[1].b); return 0;)
M(ENT, IsVisible, (ENTSELF), return VLua::PushBool(L, THIS(ENT)->IsVisible());)
M(ENT, SetVisibleBitmask, (ENTSELF, VLUA_UINT("unsigned int")), THIS(ENT)->SetVisibleBitmask((unsigned)a[1].u); return 0;)
M(ENT, GetVisibleBitmask, (ENTSELF), return VLua::PushNumber(L, THIS(ENT)->GetVisibleBitmask());)
M(ENT, SetLightInfluenceBitmask, (ENTSELF, VLUA_UINT("unsigned int")), THIS(ENT)->SetLightInfluenceBitMask((unsigned)a[1].u); return 0;)
M(ENT, GetLightInfluenceBitmask, (ENTSELF), return VLua::PushNumber(L, THIS(ENT)->GetLightInfluenceBitMask());)
M(ENT, SetTechnique, (ENTSELF, TEXT, TEXT), RecordShader(THIS(ENT), "technique", a[1].s, a[2].s, true);
  return VLua::PushBool(L, true);)
M(ENT, AddTechnique, (ENTSELF, TEXT, TEXT), RecordShader(THIS(ENT), "technique", a[1].s, a[2].s, false);
  return VLua::PushBool(L, true);)
M(ENT, SetEffect, (ENTSELF, TEXT, TEXT), RecordShader(THIS(ENT), "effect", a[1].s, a[2].s, true); return VLua::PushBool(L, true);)
M(ENT, AddEffect, (ENTSELF, TEXT, TEXT), RecordShader(THIS(ENT), "effect", a[1].s, a[2].s, false); return VLua::PushBool(L, true);)
M(ENT, SetTextureForSurface, (ENTSELF, TEXT, TEXT), RecordShader(THIS(ENT), "texture", a[1].s, a[2].s, false);
  return VLua::PushBool(L, true);)
M(ENT, ClearShaderSet, (ENTSELF), THIS(ENT)->SetShaderSet(nullptr); if (VLuaObjectState::Find(THIS(ENT))) VLuaObjectState::Get(THIS(ENT)).m_ShaderAssignments.clear(); return 0;)
M(ENT, SetPrimarySortingKey, (ENTSELF, INT), VLuaObjectState::Get(THIS(ENT)).m_iPrimarySortingKey = (int)a[1].i; return 0;)
M(ENT, GetPrimarySortingKey, (ENTSELF), return VLua::PushNumber(L, Recorded(THIS(ENT)).m_iPrimarySortingKey);)
M(ENT, SetFarClipDistance, (ENTSELF, FLT), VLuaObjectState::Get(THIS(ENT)).m_fFarClipDistance = a[1].f; return 0;)
M(ENT, GetFarClipDistance, (ENTSELF), return VLua::PushNumber(L, Recorded(THIS(ENT)).m_fFarClipDistance);)

const VLuaMethod ENT_methods[] = {
    {"__tostring", ENT_tostring}, {"__concat", ENT_concat}, E(ENT, Remove), E(ENT, InitFunction), E(ENT, DeInitFunction),
    E(ENT, GetMesh), EO(ENT, SetMesh), E(ENT, SetThinkFunctionStatus), E(ENT, GetThinkFunctionStatus), E(ENT, HasMesh),
    E(ENT, SetCastShadows), E(ENT, GetCastShadows), EO(ENT, SetScaling), E(ENT, GetScaling), E(ENT, SetAlwaysInForeGround),
    E(ENT, IsObjectAlwaysInForegroundEnabled), E(ENT, SetCastStaticShadows), E(ENT, GetCastStaticShadows),
    E(ENT, SetCustomTraceBBox), E(ENT, GetCustomTraceBBox), E(ENT, SetTraceAccuracy), E(ENT, WasVisibleInLastFrame),
    E(ENT, WasVisibleInAnyLastFrame), E(ENT, GetBoundingBox), E(ENT, GetCollisionBoundingBox), E(ENT, SetVisible),
    E(ENT, IsVisible), E(ENT, SetVisibleBitmask), E(ENT, GetVisibleBitmask), E(ENT, SetLightInfluenceBitmask),
    E(ENT, GetLightInfluenceBitmask), E(ENT, SetTechnique), E(ENT, AddTechnique), E(ENT, SetEffect), E(ENT, AddEffect),
    E(ENT, SetTextureForSurface), E(ENT, ClearShaderSet), E(ENT, SetPrimarySortingKey), E(ENT, GetPrimarySortingKey),
    E(ENT, SetFarClipDistance), E(ENT, GetFarClipDistance), {nullptr, nullptr}};

// Just the end row: none of these classes has attributes, and all five share this table.
const VLuaAttribute g_NoAttributes[] = {{nullptr, nullptr, nullptr}};
// For the two root classes, VTypedObject and VisObjectKey_cl; only the terminator.
const char* const g_NoBases[] = {nullptr};
// Base names are spelled as pointer types, with a space and a star, unlike the plain class names
// in the VLuaClass records below.
const char* const g_TEOBases[] = {"VTypedObject *", nullptr};
// One slot for each name in the base list, without one for the terminator. Adding a base name
// means enlarging this array too.
VLuaClass* g_TEOResolved[1] = {nullptr};
// The one class here with two direct bases: the typed object side and the key side, where SetKey
// and GetKey are defined. The two slots below follow from this.
const char* const g_O3DBases[] = {"VisTypedEngineObject_cl *", "VisObjectKey_cl *", nullptr};
VLuaClass* g_O3DResolved[2] = {nullptr, nullptr};
// Only the direct base is named. VisTypedEngineObject_cl, VisObjectKey_cl and VTypedObject follow
// through the base list of VisObject3D_cl, so the entity's method table need not repeat their
// methods.
const char* const g_ENTBases[] = {"VisObject3D_cl *", nullptr};
VLuaClass* g_ENTResolved[1] = {nullptr};
}  // namespace

namespace VLuaVision {
// The class records stand outside the unnamed namespace, so other sources can refer to them, while
// the tables they point to stay private to this one. A root class has a null pointer in place of
// the resolved bases, as there are no slots to fill.
VLuaClass Class_VTypedObject = {"VTypedObject", &Types[T_VTypedObject], nullptr, nullptr, VTypedObject_methods, g_NoAttributes,
                                nullptr, g_NoBases};
// The resolved slots and the base names are passed side by side and must belong to the same class,
// since their sizes are matched by hand.
VLuaClass Class_VisTypedEngineObject_cl = {"VisTypedEngineObject_cl", &Types[T_VisTypedEngineObject_cl], nullptr, nullptr,
                                           TEO_methods, g_NoAttributes, g_TEOResolved, g_TEOBases};
// A second root beside VTypedObject: it names no base, so an object key on its own has none of the
// property methods.
VLuaClass Class_VisObjectKey_cl = {"VisObjectKey_cl", &Types[T_VisObjectKey_cl], nullptr, nullptr, VisObjectKey_cl_methods,
                                   g_NoAttributes, nullptr, g_NoBases};
VLuaClass Class_VisObject3D_cl = {"VisObject3D_cl", &Types[T_VisObject3D_cl], nullptr, nullptr, O3D_methods, g_NoAttributes,
                                  g_O3DResolved, g_O3DBases};
// The last link of the chain. The type entry, the method table and the base list all have to be
// the entity's own; its __tostring and __concat check for exactly this type entry.
VLuaClass Class_VisBaseEntity_cl = {"VisBaseEntity_cl", &Types[T_VisBaseEntity_cl], nullptr, nullptr, ENT_methods,
                                    g_NoAttributes, g_ENTResolved, g_ENTBases};
}  // namespace VLuaVision
