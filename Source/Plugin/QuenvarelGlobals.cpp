// The library's load-time globals, in the order they must be built; they are
// destroyed in the reverse order when the library unloads. Keeping them in one
// file fixes that order, which the run-time does not fix across files. Those that a
// Lua state's closer or finalizers may still reach as the process ends are kept whole
// then (Base/VLibraryStatic.h).

#include "Base/VLibraryStatic.h"
#include "Base/VModule.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerController.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerDetectorComponentManager.h"
#include "Components/CharacterParticle/VCharacterParticleComponentManager.h"
#include "Components/ScopeVisualizer/VScopeVisualizer.h"
#include "Plugin/FmodEventLoader.h"
#include "Characters/CMover.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Plugin/EventObjectListAction.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/EntityEffects/ObjectMotionBlurIntensityAction.h"
#include "Renderer/EntityEffects/ObjectMotionBlurTimeAction.h"
#include "Renderer/EntityEffects/ObjectMotionBlurVelocity.h"
#include "Renderer/EntityEffects/VPostEffectFlags.h"
#include "Effects/VChainBase_cl.h"
#include "Effects/VProjectileBase_cl.h"
#include "Effects/VTrapBase_cl.h"
#include "Script/QuenvarelScriptManager.h"
#include "Vision/Vision.h"

// 1. The host callback hub.
static VLibraryStatic<QuenvarelCallbackManager_cl> s_callbacks;
QuenvarelCallbackManager_cl& QuenvarelCallbacks::Callbacks = *s_callbacks;

// 2. The component managers and the caches they drive: nothing is hooked on the
// engine before the plug-in starts.
static VLibraryStatic<AnimationTriggerController> s_animationTriggerController;
AnimationTriggerController& AnimationTriggerController::GlobalManager() { return *s_animationTriggerController; }
static VLibraryStatic<AnimationTriggerDetectorComponentManager> s_animationTriggerDetectorManager;
AnimationTriggerDetectorComponentManager& AnimationTriggerDetectorComponentManager::GlobalManager() { return *s_animationTriggerDetectorManager; }
static VLibraryStatic<VCharacterParticleComponentManager> s_characterParticleManager;
VCharacterParticleComponentManager& VCharacterParticleComponentManager::GlobalManager() { return *s_characterParticleManager; }
static VLibraryStatic<VScopeVisualizer> s_scopeVisualizer;
VScopeVisualizer& VScopeVisualizer::GlobalManager() { return *s_scopeVisualizer; }

// 3. The sound-event loader (its tables go, each announced on the hub, before the hub does).
static VLibraryStatic<FmodEventLoader> s_fmodEventLoader;
FmodEventLoader* GetFmodEventLoader() { return s_fmodEventLoader.Get(); }

// 4. The plug-in object and its module record.
DawnReaverQuenvarel g_DawnReaverQuenvarelPlugin;
VModule g_DawnReaverGameModule(0x01010100, "DawnReaverGameModule", "Tarnfield", "Game Engine additions",
                               &g_DawnReaverQuenvarelPlugin);

// 5. The script manager: joins hub member 6 for the library's lifetime.
static QuenvarelScriptManager s_scriptManager;
QuenvarelScriptManager& QuenvarelScriptManager::GlobalManager() { return s_scriptManager; }

// 6. The module clean-up object.
static VModuleCleanup s_moduleCleanup(&g_DawnReaverGameModule);

// 7. The scene collision callback: raised for every contact the host reports
// with an event box (VQuenvarelSceneManager::OnAfterCollisionedEventObject).
VisCallback_cl VQuenvarelSceneManager::OnCollisionEventObjectCallBack(420, "VQuenvarelSceneManager::OnCollisionEventObjectCallBack");

// 8. The script actions "EventObjectList", "MotionBlurIntensity", "MotionBlurTime" and
// "MotionBlurVelocity": classes of the engine module, registered as script actions at
// load and taken back at unload.
V_IMPLEMENT_DYNCREATE(EventObjectListAction, VAction, &Vision::GetEngineModule())
V_IMPLEMENT_DYNCREATE(ObjectMotionBlurIntensityAction, VAction, &Vision::GetEngineModule())
V_IMPLEMENT_DYNCREATE(ObjectMotionBlurTimeAction, VAction, &Vision::GetEngineModule())
V_IMPLEMENT_DYNCREATE(ObjectMotionBlurVelocity, VAction, &Vision::GetEngineModule())

namespace {
struct ScriptActionRegistration {
  const char* m_szName;
  VType* m_pType;
  ScriptActionRegistration(const char* name, VType* type) : m_szName(name), m_pType(type) {
    Vision::GetEngineModule().RegisterScriptAction(name, type);
  }
  ~ScriptActionRegistration() { Vision::GetEngineModule().UnregisterScriptAction(m_szName); }
};
ScriptActionRegistration s_eventObjectListAction("EventObjectList", V_RUNTIME_CLASS(EventObjectListAction));
ScriptActionRegistration s_motionBlurIntensityAction("MotionBlurIntensity", V_RUNTIME_CLASS(ObjectMotionBlurIntensityAction));
ScriptActionRegistration s_motionBlurTimeAction("MotionBlurTime", V_RUNTIME_CLASS(ObjectMotionBlurTimeAction));
ScriptActionRegistration s_motionBlurVelocityAction("MotionBlurVelocity", V_RUNTIME_CLASS(ObjectMotionBlurVelocity));

// 9. The characters' screen-effect flags: the effect managers set and clear them through
// this function when they take and let go of a character; other entities are no
// characters to them. Installed at load, taken back at unload.
bool SetCharacterPostEffectFlag(VisBaseEntity_cl* pEntity, ePostEffectFlag eFlag, bool bValue) {
  CMover* mover = vdynamic_cast<CMover>(pEntity);
  if (!mover) return false;
  switch (eFlag) {
    case POSTEFFECT_MOTIONBLUR: mover->SetMotionBlurPostEffectFlag(bValue); return true;
    case POSTEFFECT_RIMLIGHTING: mover->SetRimLigtingPostEffectFlag(bValue); return true;
    case POSTEFFECT_FAKEHDR: mover->SetFakeHDRPostEffectFlag(bValue); return true;
    case POSTEFFECT_MOVEMENT: mover->SetMovementPostEffectFlag(bValue); return true;
    case POSTEFFECT_BOSSDEATHDIRECTION: mover->SetBossDeathDirectionPostEffectFlag(bValue); return true;
    case POSTEFFECT_SCREENFOCUSING: mover->SetScreenFocusingPostEffectFlag(bValue); return true;
    case POSTEFFECT_SKILLQUARTER: mover->SetSkillQuarterPostEffectFlag(bValue); return true;
    case POSTEFFECT_SWAY: mover->SetSwayPostEffectFlag(bValue); return true;
    default: return false;
  }
}
struct PostEffectFlagFunction {
  PostEffectFlagFunction() { VPostEffectFlags::SetFlagFunction(&SetCharacterPostEffectFlag); }
  ~PostEffectFlagFunction() {
    if (VPostEffectFlags::GetFlagFunction() == &SetCharacterPostEffectFlag) VPostEffectFlags::SetFlagFunction(nullptr);
  }
};
PostEffectFlagFunction s_postEffectFlagFunction;
}  // namespace

// 10. The chain, projectile and trap bases: classes of the engine module whose records
// (and property lists) are completed after every other of the library's.
V_IMPLEMENT_DYNCREATE(VChainBase_cl, VisBaseEntity_cl, &Vision::GetEngineModule())
V_REGISTER_VAR_TABLE(VChainBase_cl, "VChainBase_cl", 0, "VChainBase_cl")
V_IMPLEMENT_DYNCREATE(VProjectileBase_cl, VisBaseEntity_cl, &Vision::GetEngineModule())
V_REGISTER_VAR_TABLE(VProjectileBase_cl, "VProjectileBase_cl", 0, "VProjectileBase_cl")
V_IMPLEMENT_DYNCREATE(VTrapBase_cl, VisBaseEntity_cl, &Vision::GetEngineModule())
V_REGISTER_VAR_TABLE(VTrapBase_cl, "VTrapBase_cl", 0, "VTrapBase_cl")

extern "C" IVisPlugin_cl* GetEnginePlugin() { return &g_DawnReaverQuenvarelPlugin; }
extern "C" IVisPlugin_cl* GetEnginePlugin_DawnReaverQuenvarel() __attribute__((alias("GetEnginePlugin")));
