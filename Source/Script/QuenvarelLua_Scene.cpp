// The module's classes of the two singletons: the scene manager (its screen effects)
// and the graphics options. Handles never own them.
#include "Characters/CMover.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/ScreenEffects/VScreenBlur.h"
#include "Renderer/EntityEffects/VScreenFocusingManager.h"
#include "Script/QuenvarelLuaBind.h"

using namespace QuenvarelLua;

namespace {
// ---- VQuenvarelSceneManager ----
#define SM VQuenvarelSceneManager
// The bodies below forward to the manager and keep no state of their own, so whatever lasts
// between calls lives in the manager. Script arguments start at a[1], after this self.
#define SMSELF Q_SELF(VQuenvarelSceneManager)

// Default colour for the entity and character forms of AddScreenFocusing, passed by address and
// not copied into the call. It therefore needs static lifetime and must be declared before the
// entries that name it. All calls without a colour share this one object, so it has to keep its
// value; the default suits a parameter that is read, not one that is filled in.
const VColorRef g_White(255, 255, 255, 255);

QM(VQuenvarelSceneManager, ShowScreenBlur, (SMSELF, VLUA_INT("eScreenBlurAnimationType"), Q_DEF(Q_FLOAT, 1.0)),
   QTHIS(SM)->ShowScreenBlur((eScreenBlurAnimationType)a[1].i, a[2].f); return 0;)
QM(VQuenvarelSceneManager, ShowScreenFocusing, (SMSELF, VLUA_INT("eScreenFocusingState"), Q_DEF(Q_FLOAT, 1.0)),
   QTHIS(SM)->ShowScreenFocusing((eScreenFocusingState)a[1].i, a[2].f); return 0;)
// A character takes the character form (all its entities), even though it is an entity too.
QF(VQuenvarelSceneManager, AddScreenFocusing, Entity,
   (SMSELF, Q_PTR(VisBaseEntity_cl), Q_DEF(Q_FLOAT, 1.0), Q_DEFPTR(Q_REF(VColorRef), &g_White)),
   QTHIS(SM)->AddScreenFocusing(VLua::Obj<VisBaseEntity_cl>(a[1]), a[2].f, QARG(VColorRef, 3)); return 0;)
QF(VQuenvarelSceneManager, AddScreenFocusing, Mover, (SMSELF, Q_PTR(CMover), Q_DEF(Q_FLOAT, 1.0), Q_DEFPTR(Q_REF(VColorRef), &g_White)),
   QTHIS(SM)->AddScreenFocusing(VLua::Obj<CMover>(a[1]), a[2].f, QARG(VColorRef, 3)); return 0;)
QF(VQuenvarelSceneManager, AddScreenFocusing, Effect, (SMSELF, Q_PTR(VisParticleEffect_cl)),
   QTHIS(SM)->AddScreenFocusing(VLua::Obj<VisParticleEffect_cl>(a[1])); return 0;)
const uint8_t g_MoverFirst3[] = {1, 0, 2};
// The order array holds positions in the list of forms: 0 is Entity, 1 Mover, 2 Effect. {1, 0, 2}
// therefore tries Mover, then Entity, then Effect. A character also fits the entity form, so with
// Entity first the Mover form would never be reached for it. A plain entity fails the Mover test
// and falls through to Entity. DeleteScreenFocusing uses the same array, so its forms must stay in
// the same order; that way what was added as a character is also removed as one. A fourth form
// would need a fourth index.
QO(VQuenvarelSceneManager, AddScreenFocusing, g_MoverFirst3, &VQuenvarelSceneManager_AddScreenFocusing_Entity,
   &VQuenvarelSceneManager_AddScreenFocusing_Mover, &VQuenvarelSceneManager_AddScreenFocusing_Effect)
QF(VQuenvarelSceneManager, DeleteScreenFocusing, Entity, (SMSELF, Q_PTR(VisBaseEntity_cl)),
   QTHIS(SM)->DeleteScreenFocusing(VLua::Obj<VisBaseEntity_cl>(a[1])); return 0;)
QF(VQuenvarelSceneManager, DeleteScreenFocusing, Mover, (SMSELF, Q_PTR(CMover)),
   QTHIS(SM)->DeleteScreenFocusing(VLua::Obj<CMover>(a[1])); return 0;)
QF(VQuenvarelSceneManager, DeleteScreenFocusing, Effect, (SMSELF, Q_PTR(VisParticleEffect_cl)),
   QTHIS(SM)->DeleteScreenFocusing(VLua::Obj<VisParticleEffect_cl>(a[1])); return 0;)
QO(VQuenvarelSceneManager, DeleteScreenFocusing, g_MoverFirst3, &VQuenvarelSceneManager_DeleteScreenFocusing_Entity,
   &VQuenvarelSceneManager_DeleteScreenFocusing_Mover, &VQuenvarelSceneManager_DeleteScreenFocusing_Effect)
QM(VQuenvarelSceneManager, SetRadialBlurMaxTime, (SMSELF, Q_FLOAT), QTHIS(SM)->SetRadialBlurMaxTime(a[1].f); return 0;)
QM(VQuenvarelSceneManager, ShowRadialBlur, (SMSELF), QTHIS(SM)->ShowRadialBlur(); return 0;)
QM(VQuenvarelSceneManager, ShowCriticalShotedBlur, (SMSELF, Q_BOOL), QTHIS(SM)->ShowCriticalShotedBlur(a[1].b, 0); return 0;)
QM(VQuenvarelSceneManager, GetCriticalShotedBlurVisible, (SMSELF), return VLua::PushBool(L, QTHIS(SM)->GetCriticalShotedBlurVisible());)
QM(VQuenvarelSceneManager, ShowScreenTextureAnimation, (SMSELF, Q_BOOL), QTHIS(SM)->ShowScreenTextureAnimation(a[1].b); return 0;)
QM(VQuenvarelSceneManager, ShowPostProcessDepthOfField, (SMSELF, Q_BOOL), QTHIS(SM)->ShowPostProcessDepthOfField(a[1].b); return 0;)
QM(VQuenvarelSceneManager, SetParamPostProcessDepthOfField, (SMSELF, Q_FLOAT, Q_FLOAT, Q_FLOAT),
   QTHIS(SM)->SetParamPostProcessDepthOfField(a[1].f, a[2].f, a[3].f); return 0;)
QM(VQuenvarelSceneManager, WindowEffectActive, (SMSELF), (void)QTHIS(SM)->WindowEffectActive(); return 0;)

const VLuaMethod SM_methods[] = {QE(VQuenvarelSceneManager, ShowScreenBlur),
                                 QE(VQuenvarelSceneManager, ShowScreenFocusing),
                                 QEO(VQuenvarelSceneManager, AddScreenFocusing),
                                 QEO(VQuenvarelSceneManager, DeleteScreenFocusing),
                                 QE(VQuenvarelSceneManager, SetRadialBlurMaxTime),
                                 QE(VQuenvarelSceneManager, ShowRadialBlur),
                                 QE(VQuenvarelSceneManager, ShowCriticalShotedBlur),
                                 QE(VQuenvarelSceneManager, GetCriticalShotedBlurVisible),
                                 QE(VQuenvarelSceneManager, ShowScreenTextureAnimation),
                                 QE(VQuenvarelSceneManager, ShowPostProcessDepthOfField),
                                 QE(VQuenvarelSceneManager, SetParamPostProcessDepthOfField),
                                 QE(VQuenvarelSceneManager, WindowEffectActive),
                                 {nullptr, nullptr}};

// ---- SystemOption ----
#define SO SystemOption
// There is one options object behind all handles, so a value set through one handle is what a
// getter called through another one reads.
#define SOSELF Q_SELF(SystemOption)

// The integers go to the options object as given; no range is checked at this level. Terrain
// visibility, brightness, contrast, depth of field and destruction physics have an Init entry
// beside the Set one. Both take the same argument but call different methods, so one cannot stand
// in for the other. The getters for enum options push plain numbers, not typed handles.
// SetAntiAliasing differs from the other enum setters: it has no number form and needs a
// VVIDEO_Multisample handle.
QM(SystemOption, SetSelectResolution, (SOSELF, Q_INT), QTHIS(SO)->SetSelectResolution((int)a[1].i); return 0;)
QM(SystemOption, GetSelectResolution, (SOSELF), return VLua::PushNumber(L, QTHIS(SO)->GetSelectResolution());)
QM(SystemOption, SetSelectLevel, (SOSELF, Q_INT), QTHIS(SO)->SetSelectLevel((int)a[1].i); return 0;)
QM(SystemOption, GetSelectLevel, (SOSELF), return VLua::PushNumber(L, QTHIS(SO)->GetSelectLevel());)
// The number forms and the forms with a handle of the option's own type; the handle
// form is tried first.
QF(SystemOption, SetSelectScreenMode, Number, (SOSELF, Q_INT), QTHIS(SO)->SetSelectScreenMode((graphicsScreenmode)a[1].i); return 0;)
QF(SystemOption, SetSelectScreenMode, Value, (SOSELF, Q_VAL(graphicsScreenmode)),
   QTHIS(SO)->SetSelectScreenMode(QARG(graphicsScreenmode, 1)); return 0;)
const uint8_t g_HandleFirst[] = {1, 0};
// In {1, 0}, 1 is the Value form and 0 the Number form. A graphicsScreenmode handle matches Value
// at once and its enum is read from the handle. A plain 2 does not fit Value, falls through to
// Number and is cast to the enum with no range check here. The array is shared with the two shadow
// setters, so all three must list Number before Value; swapping the pair in one of them would
// silently reverse its order of trial.
QO(SystemOption, SetSelectScreenMode, g_HandleFirst, &SystemOption_SetSelectScreenMode_Number, &SystemOption_SetSelectScreenMode_Value)
QM(SystemOption, GetSelectScreenMode, (SOSELF), return VLua::PushNumber(L, QTHIS(SO)->GetSelectScreenMode());)
QF(SystemOption, SetShadowExpression, Number, (SOSELF, Q_INT),
   QTHIS(SO)->SetShadowExpression((graphicsShadowExpression)a[1].i); return 0;)
QF(SystemOption, SetShadowExpression, Value, (SOSELF, Q_VAL(graphicsShadowExpression)),
   QTHIS(SO)->SetShadowExpression(QARG(graphicsShadowExpression, 1)); return 0;)
QO(SystemOption, SetShadowExpression, g_HandleFirst, &SystemOption_SetShadowExpression_Number, &SystemOption_SetShadowExpression_Value)
QM(SystemOption, GetShadowExpression, (SOSELF), return VLua::PushNumber(L, QTHIS(SO)->GetShadowExpression());)
QF(SystemOption, SetShadowQuality, Number, (SOSELF, Q_INT), QTHIS(SO)->SetShadowQuality((graphicsShadowQuality)a[1].i); return 0;)
QF(SystemOption, SetShadowQuality, Value, (SOSELF, Q_VAL(graphicsShadowQuality)),
   QTHIS(SO)->SetShadowQuality(QARG(graphicsShadowQuality, 1)); return 0;)
QO(SystemOption, SetShadowQuality, g_HandleFirst, &SystemOption_SetShadowQuality_Number, &SystemOption_SetShadowQuality_Value)
QM(SystemOption, GetShadowQuality, (SOSELF), return VLua::PushNumber(L, QTHIS(SO)->GetShadowQuality());)
QM(SystemOption, SetVisibility, (SOSELF, Q_INT), QTHIS(SO)->SetVisibility((int)a[1].i); return 0;)
QM(SystemOption, GetVisibility, (SOSELF), return VLua::PushNumber(L, QTHIS(SO)->GetVisibility());)
QM(SystemOption, SetObjectVisibility, (SOSELF, Q_INT), QTHIS(SO)->SetObjectVisibility((int)a[1].i); return 0;)
QM(SystemOption, GetObjectVisibility, (SOSELF), return VLua::PushNumber(L, QTHIS(SO)->GetObjectVisibility());)
QM(SystemOption, GetObjectVisibilityValue, (SOSELF), return VLua::PushNumber(L, QTHIS(SO)->GetObjectVisibilityValue());)
QM(SystemOption, InitTerrainVisibility, (SOSELF, Q_INT), QTHIS(SO)->InitTerrainVisibility((int)a[1].i); return 0;)
QM(SystemOption, SetTerrainVisibility, (SOSELF, Q_INT), QTHIS(SO)->SetTerrainVisibility((int)a[1].i); return 0;)
QM(SystemOption, GetTerrainVisibility, (SOSELF), return VLua::PushNumber(L, QTHIS(SO)->GetTerrainVisibility());)
QM(SystemOption, InitBrightness, (SOSELF, Q_INT), QTHIS(SO)->InitBrightness((int)a[1].i); return 0;)
QM(SystemOption, SetBrightness, (SOSELF, Q_INT), QTHIS(SO)->SetBrightness((int)a[1].i); return 0;)
QM(SystemOption, GetBrightness, (SOSELF), return VLua::PushNumber(L, QTHIS(SO)->GetBrightness());)
QM(SystemOption, InitContrast, (SOSELF, Q_INT), QTHIS(SO)->InitContrast((int)a[1].i); return 0;)
QM(SystemOption, SetContrast, (SOSELF, Q_INT), QTHIS(SO)->SetContrast((int)a[1].i); return 0;)
QM(SystemOption, GetContrast, (SOSELF), return VLua::PushNumber(L, QTHIS(SO)->GetContrast());)
QM(SystemOption, SetRadialBlur, (SOSELF, Q_BOOL), QTHIS(SO)->SetRadialBlur(a[1].b); return 0;)
QM(SystemOption, GetRadialBlur, (SOSELF), return VLua::PushBool(L, QTHIS(SO)->GetRadialBlur());)
QM(SystemOption, SetScreenBlur, (SOSELF, Q_BOOL), QTHIS(SO)->SetScreenBlur(a[1].b); return 0;)
QM(SystemOption, GetScreenBlur, (SOSELF), return VLua::PushBool(L, QTHIS(SO)->GetScreenBlur());)
QM(SystemOption, InitDepthOfField, (SOSELF, Q_BOOL), QTHIS(SO)->InitDepthOfField(a[1].b); return 0;)
QM(SystemOption, SetDepthOfField, (SOSELF, Q_BOOL), QTHIS(SO)->SetDepthOfField(a[1].b); return 0;)
QM(SystemOption, GetDepthOfField, (SOSELF), return VLua::PushBool(L, QTHIS(SO)->GetDepthOfField());)
QM(SystemOption, InitDestructionPhysics, (SOSELF, Q_BOOL), QTHIS(SO)->InitDestructionPhysics(a[1].b); return 0;)
QM(SystemOption, SetDestructionPhysics, (SOSELF, Q_BOOL), QTHIS(SO)->SetDestructionPhysics(a[1].b); return 0;)
QM(SystemOption, GetDestructionPhysics, (SOSELF), return VLua::PushBool(L, QTHIS(SO)->GetDestructionPhysics());)
QM(SystemOption, SetAntiAliasing, (SOSELF, Q_VAL(VVIDEO_Multisample)), QTHIS(SO)->SetAntiAliasing(QARG(VVIDEO_Multisample, 1)); return 0;)
QM(SystemOption, GetAntiAliasing, (SOSELF), return VLua::PushNumber(L, QTHIS(SO)->GetAntiAliasing());)

const VLuaMethod SO_methods[] = {
    QE(SystemOption, SetSelectResolution), QE(SystemOption, GetSelectResolution), QE(SystemOption, SetSelectLevel),
    QE(SystemOption, GetSelectLevel), QEO(SystemOption, SetSelectScreenMode), QE(SystemOption, GetSelectScreenMode),
    QEO(SystemOption, SetShadowExpression), QE(SystemOption, GetShadowExpression), QEO(SystemOption, SetShadowQuality),
    QE(SystemOption, GetShadowQuality), QE(SystemOption, SetVisibility), QE(SystemOption, GetVisibility),
    QE(SystemOption, SetObjectVisibility), QE(SystemOption, GetObjectVisibility), QE(SystemOption, GetObjectVisibilityValue),
    QE(SystemOption, InitTerrainVisibility), QE(SystemOption, SetTerrainVisibility), QE(SystemOption, GetTerrainVisibility),
    QE(SystemOption, InitBrightness), QE(SystemOption, SetBrightness), QE(SystemOption, GetBrightness),
    QE(SystemOption, InitContrast), QE(SystemOption, SetContrast), QE(SystemOption, GetContrast), QE(SystemOption, SetRadialBlur),
    QE(SystemOption, GetRadialBlur), QE(SystemOption, SetScreenBlur), QE(SystemOption, GetScreenBlur),
    QE(SystemOption, InitDepthOfField), QE(SystemOption, SetDepthOfField), QE(SystemOption, GetDepthOfField),
    QE(SystemOption, InitDestructionPhysics), QE(SystemOption, SetDestructionPhysics), QE(SystemOption, GetDestructionPhysics),
    QE(SystemOption, SetAntiAliasing), QE(SystemOption, GetAntiAliasing), {nullptr, nullptr}};

// Both classes of this file use this empty list; neither exposes fields as attributes, so every
// value goes through a method.
const VLuaAttribute g_NoAttributes[] = {{nullptr, nullptr, nullptr}};
// For the scene manager, which takes no methods from a base class.
const char* const g_NoBases[] = {nullptr};
// The options class names one base, so its handles can also offer what that base's class provides.
// The text must match the registered type name exactly, including the space and the star.
const char* const g_OptionBases[] = {"VisTypedEngineObject_cl *", nullptr};
// Room for the one base named in g_OptionBases, so its size follows the number of names there
// without the closing null. It is not const, because the class pointer is not known when the table
// is built.
VLuaClass* g_OptionResolved[1] = {nullptr};
}  // namespace

namespace QuenvarelLua {
// No constructor and no destructor: a script has to be given the manager and cannot make a second
// one, and losing the handle does not touch it. With no base names, the resolved list is null as
// well.
VLuaClass Class_VQuenvarelSceneManager = {"VQuenvarelSceneManager", &Types[T_VQuenvarelSceneManager], nullptr, nullptr, SM_methods,
                                          g_NoAttributes, nullptr, g_NoBases};
// Also without constructor and destructor, but with a base, so the name list and its slot array
// are passed as a pair. Replacing one of them with the empty form means replacing the other too.
VLuaClass Class_SystemOption = {"SystemOption", &Types[T_SystemOption], nullptr, nullptr, SO_methods, g_NoAttributes,
                                g_OptionResolved, g_OptionBases};
}  // namespace QuenvarelLua
