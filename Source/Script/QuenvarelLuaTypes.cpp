// The type and cast records of the module "Quenvarel" and the game's class records.
// Generated tables would drift from the classes; these are written once, here.
#include "Script/QuenvarelLuaModule.h"

#include "Base/VLibraryStatic.h"

#include "Characters/CMover.h"
#include "Components/ChangeMaterial/VChangeMaterialController.h"
#include "Components/Destruction/VDestructionComponent.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponent.h"
#include "Components/DirectingOfPrefab/VDirectingOfPrefabComponent.h"
#include "CutScene/Clips/VCinematicActor_cl.h"
#include "Effects/GameParticle_cl.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EventObjects/VGateEntity_cl.h"
#include "Plugin/LogicTimer.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VTextureObject.h"
#include "Vision/Renderer/VisSurface_cl.h"
#include "Vision/Scripting/VLuaVisionModule.h"

using namespace QuenvarelLua;

namespace {

// The type records below follow one pattern: a coded name, the readable spellings parted by bars,
// two null values, the class record or null, a zero and a last hook or null. The coded name is
// "_p_" and the type with spaces turned into underscores, so "CGameObject *" becomes
// "_p_CGameObject" and "unsigned __int64 *" becomes "_p_unsigned___int64". This record has a class
// but no hook; plain game objects can be made by scripts and are then owned by their handles.
VLuaType t_CGameObject = {"_p_CGameObject", "CGameObject *", nullptr, nullptr, &Class_CGameObject, 0, nullptr};
// The hook is a template taken for the record's own class, so the class in EngineLink has to be
// changed together with the names when a record is copied for a new type. The compiler does not
// compare the two.
VLuaType t_CMover = {"_p_CMover", "CMover *", nullptr, nullptr, &Class_CMover, 0, &VLua::EngineLink<CMover>};
VLuaType t_GameParticle_cl = {"_p_GameParticle_cl", "GameParticle_cl *", nullptr, nullptr, &Class_GameParticle_cl, 0, &VLua::EngineLink<GameParticle_cl>};
// This type has a hook but no class record, so the module gives its handles no methods of their
// own; they serve as values to pass on.
VLuaType t_IVObjectComponent = {"_p_IVObjectComponent", "IVObjectComponent *", nullptr, nullptr, nullptr, 0, &VLua::EngineLink<IVObjectComponent>};
VLuaType t_LogicTimer = {"_p_LogicTimer", "LogicTimer *", nullptr, nullptr, &Class_LogicTimer, 0, nullptr};
VLuaType t_ParticleHandle = {"_p_ParticleHandle", "ParticleHandle *", nullptr, nullptr, nullptr, 0, nullptr};
VLuaType t_ParticleObjectType_e = {"_p_ParticleObjectType_e", "ParticleObjectType_e *", nullptr, nullptr, nullptr, 0, nullptr};
VLuaType t_SystemOption = {"_p_SystemOption", "SystemOption *", nullptr, nullptr, &Class_SystemOption, 0, &VLua::EngineLink<SystemOption>};
// The class records from VLuaVision belong to the engine's own script module. This module points
// at them instead of defining its own, so both describe these types with the same methods.
VLuaType t_VBitmask = {"_p_VBitmask", "VBitmask *", nullptr, nullptr, &VLuaVision::Class_VBitmask, 0, nullptr};
VLuaType t_VChangeMaterialController = {"_p_VChangeMaterialController", "VChangeMaterialController *", nullptr, nullptr, &Class_VChangeMaterialController, 0, &VLua::EngineLink<VChangeMaterialController>};
VLuaType t_VCinematicActor_cl = {"_p_VCinematicActor_cl", "VCinematicActor_cl *", nullptr, nullptr, &Class_VCinematicActor_cl, 0, &VLua::EngineLink<VCinematicActor_cl>};
VLuaType t_VColorRef = {"_p_VColorRef", "VColorRef *", nullptr, nullptr, &VLuaVision::Class_VColorRef, 0, nullptr};
VLuaType t_VDestructionComponent = {"_p_VDestructionComponent", "VDestructionComponent *", nullptr, nullptr, &Class_VDestructionComponent, 0, &VLua::EngineLink<VDestructionComponent>};
VLuaType t_VDirectingOfEntityComponent = {"_p_VDirectingOfEntityComponent", "VDirectingOfEntityComponent *", nullptr, nullptr, &Class_VDirectingOfEntityComponent, 0, &VLua::EngineLink<VDirectingOfEntityComponent>};
VLuaType t_VDirectingOfPrefabComponent = {"_p_VDirectingOfPrefabComponent", "VDirectingOfPrefabComponent *", nullptr, nullptr, &Class_VDirectingOfPrefabComponent, 0, &VLua::EngineLink<VDirectingOfPrefabComponent>};
// VDynamicMesh, VTextureObject and VisSurface_cl take HeldReference as their hook where the
// entities and components take EngineLink. The three have no class record here either.
VLuaType t_VDynamicMesh = {"_p_VDynamicMesh", "VDynamicMesh *", nullptr, nullptr, nullptr, 0, &VLua::HeldReference<VDynamicMesh>};
VLuaType t_VGateEntity_cl = {"_p_VGateEntity_cl", "VGateEntity_cl *", nullptr, nullptr, &Class_VGateEntity_cl, 0, &VLua::EngineLink<VGateEntity_cl>};
VLuaType t_VQuenvarelSceneManager = {"_p_VQuenvarelSceneManager", "VQuenvarelSceneManager *", nullptr, nullptr, &Class_VQuenvarelSceneManager, 0, nullptr};
VLuaType t_VTextureObject = {"_p_VTextureObject", "VTextureObject *", nullptr, nullptr, nullptr, 0, &VLua::HeldReference<VTextureObject>};
// The root of the typed objects uses a hook of its own, TypedObjectLink, which is a plain function
// and not an instance of the EngineLink template.
VLuaType t_VTypedObject = {"_p_VTypedObject", "VTypedObject *", nullptr, nullptr, &VLuaVision::Class_VTypedObject, 0, &VLua::TypedObjectLink};
VLuaType t_VVIDEO_Multisample = {"_p_VVIDEO_Multisample", "VVIDEO_Multisample *", nullptr, nullptr, nullptr, 0, nullptr};
VLuaType t_VisBaseEntity_cl = {"_p_VisBaseEntity_cl", "VisBaseEntity_cl *", nullptr, nullptr, &VLuaVision::Class_VisBaseEntity_cl, 0, &VLua::EngineLink<VisBaseEntity_cl>};
VLuaType t_VisObject3D_cl = {"_p_VisObject3D_cl", "VisObject3D_cl *", nullptr, nullptr, &VLuaVision::Class_VisObject3D_cl, 0, &VLua::EngineLink<VisObject3D_cl>};
// The key class has no hook, although the classes that convert to it, such as VisObject3D_cl, have
// one. The hook therefore depends on the type a handle is pushed with, not on the object behind
// it.
VLuaType t_VisObjectKey_cl = {"_p_VisObjectKey_cl", "VisObjectKey_cl *", nullptr, nullptr, &VLuaVision::Class_VisObjectKey_cl, 0, nullptr};
VLuaType t_VisParticleEffect_cl = {"_p_VisParticleEffect_cl", "VisParticleEffect_cl *", nullptr, nullptr, nullptr, 0, &VLua::EngineLink<VisParticleEffect_cl>};
VLuaType t_VisSurface_cl = {"_p_VisSurface_cl", "VisSurface_cl *", nullptr, nullptr, nullptr, 0, &VLua::HeldReference<VisSurface_cl>};
VLuaType t_VisTypedEngineObject_cl = {"_p_VisTypedEngineObject_cl", "VisTypedEngineObject_cl *", nullptr, nullptr, &VLuaVision::Class_VisTypedEngineObject_cl, 0, &VLua::EngineLink<VisTypedEngineObject_cl>};
// CMover's GetHP pushes its 64-bit value in a handle of this type, so the record is needed even
// though it has no class.
VLuaType t___int64 = {"_p___int64", "__int64 *", nullptr, nullptr, nullptr, 0, nullptr};
VLuaType t_bool = {"_p_bool", "bool *", nullptr, nullptr, nullptr, 0, nullptr};
// Spellings parted by a bar share one record: a TCHAR pointer and a char pointer are the same type
// to the scripts.
VLuaType t_char = {"_p_char", "TCHAR *|char *", nullptr, nullptr, nullptr, 0, nullptr};
VLuaType t_double = {"_p_double", "double *", nullptr, nullptr, nullptr, 0, nullptr};
VLuaType t_float = {"_p_float", "FLOAT *|float *", nullptr, nullptr, nullptr, 0, nullptr};
VLuaType t_graphicsScreenmode = {"_p_graphicsScreenmode", "graphicsScreenmode *", nullptr, nullptr, nullptr, 0, nullptr};
VLuaType t_graphicsShadowExpression = {"_p_graphicsShadowExpression", "graphicsShadowExpression *", nullptr, nullptr, nullptr, 0, nullptr};
VLuaType t_graphicsShadowQuality = {"_p_graphicsShadowQuality", "graphicsShadowQuality *", nullptr, nullptr, nullptr, 0, nullptr};
VLuaType t_hkvAlignedBBox = {"_p_hkvAlignedBBox", "hkvAlignedBBox *", nullptr, nullptr, &VLuaVision::Class_hkvAlignedBBox, 0, nullptr};
VLuaType t_hkvMat3 = {"_p_hkvMat3", "hkvMat3 *", nullptr, nullptr, &VLuaVision::Class_hkvMat3, 0, nullptr};
VLuaType t_hkvQuat = {"_p_hkvQuat", "hkvQuat *", nullptr, nullptr, nullptr, 0, nullptr};
VLuaType t_hkvVec3 = {"_p_hkvVec3", "hkvVec3 *", nullptr, nullptr, &VLuaVision::Class_hkvVec3, 0, nullptr};
// BOOL and INT32 pointers count as int pointers here, while bool has its own record and BOOLEAN
// belongs to unsigned char. A pointer of one of these groups does not convert to another, because
// the cast lists below join none of them.
VLuaType t_int = {"_p_int", "BOOL *|INT32 *|int *", nullptr, nullptr, nullptr, 0, nullptr};
// The records for long and int stay apart even on a platform where both have the same size; the
// types are told apart by name, not by width.
VLuaType t_long = {"_p_long", "LONG *|long *", nullptr, nullptr, nullptr, 0, nullptr};
// A second pointer level adds a second "p_" to the coded name, which is why "char **" sorts
// between long and short and not beside char.
VLuaType t_p_char = {"_p_p_char", "char **", nullptr, nullptr, nullptr, 0, nullptr};
VLuaType t_short = {"_p_short", "SHORT *|short *", nullptr, nullptr, nullptr, 0, nullptr};
VLuaType t_signed_char = {"_p_signed_char", "INT8 *|signed char *", nullptr, nullptr, nullptr, 0, nullptr};
VLuaType t_unsigned___int64 = {"_p_unsigned___int64", "unsigned __int64 *", nullptr, nullptr, nullptr, 0, nullptr};
// Eight spellings lead to this one record. A new alias of unsigned char belongs in this text, not
// in a record of its own, which would make it a different type.
VLuaType t_unsigned_char = {"_p_unsigned_char", "FCHAR *|unsigned char *|UCHAR *|BYTE *|TBYTE *|UINT8 *|UBYTE *|BOOLEAN *", nullptr, nullptr, nullptr, 0, nullptr};
VLuaType t_unsigned_int = {"_p_unsigned_int", "UINT *|unsigned int *", nullptr, nullptr, nullptr, 0, nullptr};
VLuaType t_unsigned_long = {"_p_unsigned_long", "DWORD *|unsigned long *|ULONG *", nullptr, nullptr, nullptr, 0, nullptr};
VLuaType t_unsigned_short = {"_p_unsigned_short", "WORD *|unsigned short *", nullptr, nullptr, nullptr, 0, nullptr};
VLuaType t_void = {"_p_void", "void *", nullptr, nullptr, nullptr, 0, nullptr};

// The position of each record must equal its value in Type_e: t_LogicTimer stands at index 4
// because T_LogicTimer is 4. The order is by the bytes of the coded name, where capitals come
// before the underscore and the underscore before small letters, so VVIDEO_Multisample precedes
// VisBaseEntity_cl, and __int64 lies between the Vis types and bool. With an entry too few the
// array still compiles and its last element is null.
VLuaType* g_InitialTypes[TYPE_COUNT] = {
    &t_CGameObject, &t_CMover, &t_GameParticle_cl, &t_IVObjectComponent, &t_LogicTimer, &t_ParticleHandle, &t_ParticleObjectType_e, &t_SystemOption, &t_VBitmask, &t_VChangeMaterialController, &t_VCinematicActor_cl, &t_VColorRef, &t_VDestructionComponent, &t_VDirectingOfEntityComponent, &t_VDirectingOfPrefabComponent, &t_VDynamicMesh, &t_VGateEntity_cl, &t_VQuenvarelSceneManager, &t_VTextureObject, &t_VTypedObject, &t_VVIDEO_Multisample, &t_VisBaseEntity_cl, &t_VisObject3D_cl, &t_VisObjectKey_cl, &t_VisParticleEffect_cl, &t_VisSurface_cl, &t_VisTypedEngineObject_cl, &t___int64, &t_bool, &t_char, &t_double, &t_float, &t_graphicsScreenmode, &t_graphicsShadowExpression, &t_graphicsShadowQuality, &t_hkvAlignedBBox, &t_hkvMat3, &t_hkvQuat, &t_hkvVec3, &t_int, &t_long, &t_p_char, &t_short, &t_signed_char, &t_unsigned___int64, &t_unsigned_char, &t_unsigned_int, &t_unsigned_long, &t_unsigned_short, &t_void,
};

// Makes the entry that lets a handle of class D be used where B is wanted; it goes into B's list.
// The argument must be the record of D. It is an untyped match: Cast<CMover, B> with the record of
// another class would compile and then convert that class's pointers as if they were CMover's.
template <class D, class B>
VLuaCast Cast(VLuaType* source) {
  // The conversion function is needed because a class with several bases, such as CMover, can hold
  // a base part at another address than its own start. Reusing the unchanged pointer would then
  // read the wrong part of the object.
  return {source, &VLua::Upcast<D, B>, nullptr, nullptr};
}
// The entry of a type in its own list has no conversion function, since the pointer already has
// the wanted type.
VLuaCast Self(VLuaType* t) { return {t, nullptr, nullptr, nullptr}; }
// An entry with a null type closes a list. The lists carry no length, so each one needs this as
// its last entry.
VLuaCast End() { return {nullptr, nullptr, nullptr, nullptr}; }

// The types that convert to each type, itself included.
VLuaCast c_CGameObject[] = {Cast<CMover, CGameObject>(&t_CMover), Self(&t_CGameObject), End()};
// CMover has just its own entry because no class of the module derives from it. A list names the
// types that convert to its type, not the bases of that type; CMover's bases are found by looking
// for t_CMover in the other lists.
VLuaCast c_CMover[] = {Self(&t_CMover), End()};
VLuaCast c_GameParticle_cl[] = {Self(&t_GameParticle_cl), End()};
VLuaCast c_IVObjectComponent[] = {Self(&t_IVObjectComponent), End()};
VLuaCast c_LogicTimer[] = {Self(&t_LogicTimer), End()};
VLuaCast c_ParticleHandle[] = {Self(&t_ParticleHandle), End()};
VLuaCast c_ParticleObjectType_e[] = {Self(&t_ParticleObjectType_e), End()};
// SystemOption itself appears as a source in the lists of VTypedObject and
// VisTypedEngineObject_cl, but not in those of the entity classes.
VLuaCast c_SystemOption[] = {Self(&t_SystemOption), End()};
VLuaCast c_VBitmask[] = {Self(&t_VBitmask), End()};
VLuaCast c_VChangeMaterialController[] = {Self(&t_VChangeMaterialController), End()};
VLuaCast c_VCinematicActor_cl[] = {Self(&t_VCinematicActor_cl), End()};
VLuaCast c_VColorRef[] = {Self(&t_VColorRef), End()};
VLuaCast c_VDestructionComponent[] = {Self(&t_VDestructionComponent), End()};
VLuaCast c_VDirectingOfEntityComponent[] = {Self(&t_VDirectingOfEntityComponent), End()};
VLuaCast c_VDirectingOfPrefabComponent[] = {Self(&t_VDirectingOfPrefabComponent), End()};
VLuaCast c_VDynamicMesh[] = {Self(&t_VDynamicMesh), End()};
VLuaCast c_VGateEntity_cl[] = {Self(&t_VGateEntity_cl), End()};
VLuaCast c_VQuenvarelSceneManager[] = {Self(&t_VQuenvarelSceneManager), End()};
VLuaCast c_VTextureObject[] = {Self(&t_VTextureObject), End()};
// A list holds indirect descendants too, since one entry makes the whole step: CMover is named
// here directly and not reached through VisBaseEntity_cl. A new entity class therefore needs an
// entry in five lists: this one and those of VisBaseEntity_cl, VisObject3D_cl, VisObjectKey_cl and
// VisTypedEngineObject_cl, besides its own.
VLuaCast c_VTypedObject[] = {Cast<CMover, VTypedObject>(&t_CMover), Cast<GameParticle_cl, VTypedObject>(&t_GameParticle_cl), Cast<VCinematicActor_cl, VTypedObject>(&t_VCinematicActor_cl), Cast<VGateEntity_cl, VTypedObject>(&t_VGateEntity_cl), Cast<VisBaseEntity_cl, VTypedObject>(&t_VisBaseEntity_cl), Cast<VisObject3D_cl, VTypedObject>(&t_VisObject3D_cl), Cast<VisTypedEngineObject_cl, VTypedObject>(&t_VisTypedEngineObject_cl), Cast<SystemOption, VTypedObject>(&t_SystemOption), Self(&t_VTypedObject), End()};
VLuaCast c_VVIDEO_Multisample[] = {Self(&t_VVIDEO_Multisample), End()};
// The four game classes that are entities convert here: the characters, the particles, the
// cinematic actors and the gates.
VLuaCast c_VisBaseEntity_cl[] = {Cast<CMover, VisBaseEntity_cl>(&t_CMover), Cast<GameParticle_cl, VisBaseEntity_cl>(&t_GameParticle_cl), Cast<VCinematicActor_cl, VisBaseEntity_cl>(&t_VCinematicActor_cl), Cast<VGateEntity_cl, VisBaseEntity_cl>(&t_VGateEntity_cl), Self(&t_VisBaseEntity_cl), End()};
VLuaCast c_VisObject3D_cl[] = {Cast<CMover, VisObject3D_cl>(&t_CMover), Cast<GameParticle_cl, VisObject3D_cl>(&t_GameParticle_cl), Cast<VCinematicActor_cl, VisObject3D_cl>(&t_VCinematicActor_cl), Cast<VGateEntity_cl, VisObject3D_cl>(&t_VGateEntity_cl), Cast<VisBaseEntity_cl, VisObject3D_cl>(&t_VisBaseEntity_cl), Self(&t_VisObject3D_cl), End()};
// The key's list has the same sources as that of VisObject3D_cl, with VisObject3D_cl itself added.
// SystemOption is absent because it is a typed engine object without being a scene object.
VLuaCast c_VisObjectKey_cl[] = {Cast<CMover, VisObjectKey_cl>(&t_CMover), Cast<GameParticle_cl, VisObjectKey_cl>(&t_GameParticle_cl), Cast<VCinematicActor_cl, VisObjectKey_cl>(&t_VCinematicActor_cl), Cast<VGateEntity_cl, VisObjectKey_cl>(&t_VGateEntity_cl), Cast<VisBaseEntity_cl, VisObjectKey_cl>(&t_VisBaseEntity_cl), Cast<VisObject3D_cl, VisObjectKey_cl>(&t_VisObject3D_cl), Self(&t_VisObjectKey_cl), End()};
VLuaCast c_VisParticleEffect_cl[] = {Self(&t_VisParticleEffect_cl), End()};
VLuaCast c_VisSurface_cl[] = {Self(&t_VisSurface_cl), End()};
// This list joins two branches: the scene objects down to the game's entities, and SystemOption,
// which derives from the engine class without being an entity.
VLuaCast c_VisTypedEngineObject_cl[] = {Cast<CMover, VisTypedEngineObject_cl>(&t_CMover), Cast<GameParticle_cl, VisTypedEngineObject_cl>(&t_GameParticle_cl), Cast<VCinematicActor_cl, VisTypedEngineObject_cl>(&t_VCinematicActor_cl), Cast<VGateEntity_cl, VisTypedEngineObject_cl>(&t_VGateEntity_cl), Cast<VisBaseEntity_cl, VisTypedEngineObject_cl>(&t_VisBaseEntity_cl), Cast<VisObject3D_cl, VisTypedEngineObject_cl>(&t_VisObject3D_cl), Cast<SystemOption, VisTypedEngineObject_cl>(&t_SystemOption), Self(&t_VisTypedEngineObject_cl), End()};
VLuaCast c___int64[] = {Self(&t___int64), End()};
VLuaCast c_bool[] = {Self(&t_bool), End()};
VLuaCast c_char[] = {Self(&t_char), End()};
VLuaCast c_double[] = {Self(&t_double), End()};
VLuaCast c_float[] = {Self(&t_float), End()};
VLuaCast c_graphicsScreenmode[] = {Self(&t_graphicsScreenmode), End()};
VLuaCast c_graphicsShadowExpression[] = {Self(&t_graphicsShadowExpression), End()};
VLuaCast c_graphicsShadowQuality[] = {Self(&t_graphicsShadowQuality), End()};
VLuaCast c_hkvAlignedBBox[] = {Self(&t_hkvAlignedBBox), End()};
VLuaCast c_hkvMat3[] = {Self(&t_hkvMat3), End()};
VLuaCast c_hkvQuat[] = {Self(&t_hkvQuat), End()};
VLuaCast c_hkvVec3[] = {Self(&t_hkvVec3), End()};
VLuaCast c_int[] = {Self(&t_int), End()};
VLuaCast c_long[] = {Self(&t_long), End()};
VLuaCast c_p_char[] = {Self(&t_p_char), End()};
VLuaCast c_short[] = {Self(&t_short), End()};
VLuaCast c_signed_char[] = {Self(&t_signed_char), End()};
VLuaCast c_unsigned___int64[] = {Self(&t_unsigned___int64), End()};
VLuaCast c_unsigned_char[] = {Self(&t_unsigned_char), End()};
VLuaCast c_unsigned_int[] = {Self(&t_unsigned_int), End()};
VLuaCast c_unsigned_long[] = {Self(&t_unsigned_long), End()};
VLuaCast c_unsigned_short[] = {Self(&t_unsigned_short), End()};
// The list of the untyped pointer names no other type, so nothing in these tables turns a typed
// handle into a void one.
VLuaCast c_void[] = {Self(&t_void), End()};

// Runs parallel to g_InitialTypes: the list at index i belongs to the type at index i. A swap in
// just one of the two arrays would give a type the conversions of another without any compile
// error.
VLuaCast* g_InitialCasts[TYPE_COUNT] = {
    c_CGameObject, c_CMover, c_GameParticle_cl, c_IVObjectComponent, c_LogicTimer, c_ParticleHandle, c_ParticleObjectType_e, c_SystemOption, c_VBitmask, c_VChangeMaterialController, c_VCinematicActor_cl, c_VColorRef, c_VDestructionComponent, c_VDirectingOfEntityComponent, c_VDirectingOfPrefabComponent, c_VDynamicMesh, c_VGateEntity_cl, c_VQuenvarelSceneManager, c_VTextureObject, c_VTypedObject, c_VVIDEO_Multisample, c_VisBaseEntity_cl, c_VisObject3D_cl, c_VisObjectKey_cl, c_VisParticleEffect_cl, c_VisSurface_cl, c_VisTypedEngineObject_cl, c___int64, c_bool, c_char, c_double, c_float, c_graphicsScreenmode, c_graphicsShadowExpression, c_graphicsShadowQuality, c_hkvAlignedBBox, c_hkvMat3, c_hkvQuat, c_hkvVec3, c_int, c_long, c_p_char, c_short, c_signed_char, c_unsigned___int64, c_unsigned_char, c_unsigned_int, c_unsigned_long, c_unsigned_short, c_void,
};

// The count is 50 and leaves out the closing null slot of Types. The record has to be this one
// object: GetModule hands out its address, and the destructor function below passes the same
// address to ForgetModule to take it out again.
VLuaModule g_Module = {Types, TYPE_COUNT, nullptr, g_InitialTypes, g_InitialCasts, nullptr, false};

// When the library goes, its records leave the engine's shared ones, and on the engine's thread
// what other threads handed over is given back first (ForgetModule): the objects handles owned are
// destroyed by their classes' code, which reaches the classes' managers and the library's other
// static objects. So the module leaves from a destructor function of the library: its unload
// (dlclose) runs those before the C++ run-time destroys the library's static objects, while
// everything is whole. At the process's exit the destructor functions run after every static object
// went or was kept (Base/VLibraryStatic.h): the module is then left as it is, and what waits for the
// engine's thread stays with the process; the library stays loaded from the moment the exit reached
// its static objects, so an unload asked for after that leaves the module's records where they are.
__attribute__((destructor)) void LeaveTheProcess() {
  // On an unload in mid-run the test is false and the module is taken out; once the exit has
  // passed the static objects it is true and nothing is touched.
  if (!VLibraryEnd::StaticsWentAtExit()) VLua::ForgetModule(&g_Module);
}

}  // namespace

namespace QuenvarelLua {
// These slots start with the same pointers as g_InitialTypes, in the order of Type_e, plus one
// closing null, hence the size of 51. Class records keep the address of a slot, as in
// &Types[T_CMover], and not the pointer in it, so they follow when a slot is given another record.
// A new type must be added here, in both initial arrays and in the enum at the same position.
VLuaType* Types[TYPE_COUNT + 1] = {
    &t_CGameObject, &t_CMover, &t_GameParticle_cl, &t_IVObjectComponent, &t_LogicTimer, &t_ParticleHandle, &t_ParticleObjectType_e, &t_SystemOption, &t_VBitmask, &t_VChangeMaterialController, &t_VCinematicActor_cl, &t_VColorRef, &t_VDestructionComponent, &t_VDirectingOfEntityComponent, &t_VDirectingOfPrefabComponent, &t_VDynamicMesh, &t_VGateEntity_cl, &t_VQuenvarelSceneManager, &t_VTextureObject, &t_VTypedObject, &t_VVIDEO_Multisample, &t_VisBaseEntity_cl, &t_VisObject3D_cl, &t_VisObjectKey_cl, &t_VisParticleEffect_cl, &t_VisSurface_cl, &t_VisTypedEngineObject_cl, &t___int64, &t_bool, &t_char, &t_double, &t_float, &t_graphicsScreenmode, &t_graphicsShadowExpression, &t_graphicsShadowQuality, &t_hkvAlignedBBox, &t_hkvMat3, &t_hkvQuat, &t_hkvVec3, &t_int, &t_long, &t_p_char, &t_short, &t_signed_char, &t_unsigned___int64, &t_unsigned_char, &t_unsigned_int, &t_unsigned_long, &t_unsigned_short, &t_void, nullptr,
};

// The result is never null and is the same on each call. It points into this library, so it must
// not be used after the library is unloaded.
VLuaModule* GetModule() { return &g_Module; }

}  // namespace QuenvarelLua
