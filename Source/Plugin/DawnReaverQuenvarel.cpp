#include "Plugin/DawnReaverQuenvarel.h"

#include "Base/VLibraryStatic.h"

#include <cstring>
#include <vector>

#include "Base/VNoThrow.h"
#include "Characters/CMover.h"
#include "Characters/VPublicTransport_cl.h"
#include "Characters/VisXmlSequenceSetManager_cl.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerDetectorComponent.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerDetectorComponentManager.h"
#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "Components/CharacterParticle/VCharacterParticleComponentManager.h"
#include "Components/DecalParticle/DecalParticleComponent.h"
#include "Components/DirectingOfDropMesh/VDirectingOfDropMeshComponent.h"
#include "Components/Destruction/VDestructionComponentManager.h"
#include "Components/DirectingOfDropMesh/VDirectingOfDropMeshComponentManager.h"
#include "Components/DirectingOfPrefab/VDirectingOfPrefabComponentManager.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponent.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponentManager.h"
#include "Components/DecalParticle/DecalParticleManager.h"
#include "Components/DecalParticle/DecalParticlePostProcess.h"
#include "Components/CollisionAnimation/CollisionAnimationComponent.h"
#include "Components/CollisionAnimation/CollisionAnimation_ComponentManager.h"
#include "Components/EntityTrail/EntityTrailComponent.h"
#include "Components/WeaponTrajectory/WeaponTrajectoryComponent.h"
#include "Components/WeaponTrajectory/WeaponTrajectory_ComponentManager.h"
#include "Components/EntityTrail/VTrailRenderer.h"
#include "Components/Morphing/VMorphingDeformerComponent.h"
#include "Components/Morphing/VMorphingDeformer_ComponentManager.h"
#include "Components/OutlineThick/VOutlineThickController.h"
#include "Components/OutlineThick/VOutlineThickManager.h"
#include "Components/StaticMeshAlpha/VStaticMeshAlphaController.h"
#include "Components/ScopeVisualizer/VScopeVisualizer.h"
#include "Components/TraceRender/VCharacterTraceRenderComponent.h"
#include "Components/TimeOfDayLight/VTimeOfDayDependendLightComponent.h"
#include "Components/TimeOfDayLight/VTimeOfDayDependendLightComponentManager.h"
#include "CutScene/Clips/VCinematicActor_cl.h"
#include "CutScene/Display/VElectronicDisplay_cl.h"
#include "CutScene/Talk/VInfoDisplayTalk.h"
#include "CutScene/Talk/VOperationTalk.h"
#include "CutScene/Talk/VSituationTalk.h"
#include "CutScene/Camera/VCinematicCameraTester_cl.h"
#include "Effects/ContinuityObjectManager.h"
#include "Effects/GameParticleEffect_cl.h"
#include "Effects/Bullet.h"
#include "Effects/CurveMissile.h"
#include "Effects/FlareHole_cl.h"
#include "Effects/GameParticleMesh_cl.h"
#include "Effects/GameProjectile.h"
#include "Effects/GroundMissile.h"
#include "Effects/GuidedMissile.h"
#include "Effects/Missile.h"
#include "Effects/GameParticlePrefab_cl.h"
#include "EventObjects/VGateEntity_cl.h"
#include "Physics/hkBaseSystem.h"
#include "Renderer/ShaderPasses/DistortionRenderLoop_cl.h"
#include "Renderer/ShaderPasses/VDistortionShader.h"
#include "Renderer/ShaderPasses/VParticleCellObjectShader.h"
#include "Renderer/ShaderPasses/VParticleObjectShader.h"
#include "Renderer/ShaderPasses/VTexure3DShaderShader.h"
#include "Renderer/EntityEffects/VIncludingShaderObject_cl.h"
#include "Renderer/Capture/VRenderTargetObjectManager.h"
#include "Renderer/ScreenEffects/VPostProcessOutline.h"
#include "Plugin/PerformanceTraveler.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Script/QuenvarelScriptManager.h"
#include "Vision/Vision.h"

namespace {

void SilentErrorReport(const char*, void*) {}

hkMemoryRouter* s_pMemoryRouter = nullptr;

// The engine-visible classes kept in the library, in their fixed order: when a
// type record were missing, one temporary instance would be built and destroyed
// to bring it in. Classes join this table as they are built.
struct KeptClass {
  VType* m_pType;
  VTypedObject* (*m_pfnMake)();
};
const std::vector<KeptClass>& KeptClasses() {
  static const std::vector<KeptClass> s_classes = {
      {V_RUNTIME_CLASS(CMover), &CMover::CreateObject},                                      // 2
      {V_RUNTIME_CLASS(AnimationTriggerDetectorComponent), &AnimationTriggerDetectorComponent::CreateObject},  // 26
      {V_RUNTIME_CLASS(VCharacterParticleComponent), &VCharacterParticleComponent::CreateObject},              // 27
      {V_RUNTIME_CLASS(GameParticle_cl), &GameParticle_cl::CreateObject},                    // 3 (particle-object type 3)
      {V_RUNTIME_CLASS(GameParticleMesh_cl), &GameParticleMesh_cl::CreateObject},            // 4
      {V_RUNTIME_CLASS(GameParticlePrefab_cl), &GameParticlePrefab_cl::CreateObject},        // 5
      {V_RUNTIME_CLASS(GameParticleEffect_cl), &GameParticleEffect_cl::CreateObject},        // 6
      {V_RUNTIME_CLASS(DecalParticleComponent), &DecalParticleComponent::CreateObject},      // 28
      {V_RUNTIME_CLASS(VPostProcessOutline), &VPostProcessOutline::CreateObject},            // 34
      // 35: the distortion loop has no record of its own; its engine base's stands for it.
      {V_RUNTIME_CLASS(VisionRenderLoop_cl), [] { return static_cast<VTypedObject*>(new DistortionRenderLoop_cl()); }},
      {V_RUNTIME_CLASS(DecalParticlePostProcess), &DecalParticlePostProcess::CreateObject},  // 36
      {V_RUNTIME_CLASS(VDistortionShader), &VDistortionShader::CreateObject},                // 37
      {V_RUNTIME_CLASS(VParticleObjectShader), &VParticleObjectShader::CreateObject},        // 38
      {V_RUNTIME_CLASS(VParticleCellObjectShader), &VParticleCellObjectShader::CreateObject},  // 39
      {V_RUNTIME_CLASS(GameProjectile), &GameProjectile::CreateObject},
      {V_RUNTIME_CLASS(Bullet), &Bullet::CreateObject},
      {V_RUNTIME_CLASS(Missile), &Missile::CreateObject},
      {V_RUNTIME_CLASS(CurveMissile), &CurveMissile::CreateObject},
      {V_RUNTIME_CLASS(GuidedMissile), &GuidedMissile::CreateObject},
      {V_RUNTIME_CLASS(GroundMissile), &GroundMissile::CreateObject},
      {V_RUNTIME_CLASS(FlareHole_cl), &FlareHole_cl::CreateObject},
      {V_RUNTIME_CLASS(VCinematicCameraTester_cl), &VCinematicCameraTester_cl::CreateObject},  // 14
      {V_RUNTIME_CLASS(VCinematicActor_cl), &VCinematicActor_cl::CreateObject},                // 15
      {V_RUNTIME_CLASS(VIncludingShaderObject_cl), &VIncludingShaderObject_cl::CreateObject},  // 16
      {V_RUNTIME_CLASS(VOperationTalk), &VOperationTalk::CreateObject},                        // 17
      {V_RUNTIME_CLASS(VSituationTalk), &VSituationTalk::CreateObject},                        // 18
      {V_RUNTIME_CLASS(VInfoDisplayTalk), &VInfoDisplayTalk::CreateObject},                    // 19
      {V_RUNTIME_CLASS(VGateEntity_cl), &VGateEntity_cl::CreateObject},                      // 21
      {V_RUNTIME_CLASS(VElectronicDisplay_cl), &VElectronicDisplay_cl::CreateObject},        // 22
      {V_RUNTIME_CLASS(VDirectingOfEntityComponent), &VDirectingOfEntityComponent::CreateObject},
      {V_RUNTIME_CLASS(VDirectingOfDropMeshComponent), &VDirectingOfDropMeshComponent::CreateObject},
      {V_RUNTIME_CLASS(VTimeOfDayDependendLightComponent), &VTimeOfDayDependendLightComponent::CreateObject},
      {V_RUNTIME_CLASS(CollisionAnimationComponent), &CollisionAnimationComponent::CreateObject},
      {V_RUNTIME_CLASS(WeaponTrajectoryComponent), &WeaponTrajectoryComponent::CreateObject},
      {V_RUNTIME_CLASS(VMorphingDeformerComponent), &VMorphingDeformerComponent::CreateObject},
      {V_RUNTIME_CLASS(EntityTrailComponent), &EntityTrailComponent::CreateObject},
      {V_RUNTIME_CLASS(VOutlineThickController), &VOutlineThickController::CreateObject},
      {V_RUNTIME_CLASS(VStaticMeshAlphaController), &VStaticMeshAlphaController::CreateObject},
      {V_RUNTIME_CLASS(VCharacterTraceRenderComponent), &VCharacterTraceRenderComponent::CreateObject},
  };
  return s_classes;
}

void KeepClassesRegistered() {
  for (const KeptClass& c : KeptClasses())
    if (!c.m_pType && c.m_pfnMake) delete c.m_pfnMake();
}

// One step of start-up or shut-down.
struct PluginStep {
  const char* m_szName;
  void (*m_pfnRun)();
};

// Start-up, strictly in this order.
const PluginStep kStartup[] = {
    {"physics memory system",
     [] {
       s_pMemoryRouter = hkMemoryInitUtil::initFreeList(&hkMallocAllocator::m_defaultMallocAllocator,
                                                        hkMemorySystem::FrameInfo(0), 5);
     }},
    {"physics base system", [] { hkBaseSystem::init(s_pMemoryRouter, &SilentErrorReport); }},
    {"module record", [] { Vision::RegisterModule(&g_DawnReaverGameModule); }},
    {"engine-visible classes", &KeepClassesRegistered},
    // The managers on their engine callbacks, in this order.
    {"animation-trigger detection manager", [] { AnimationTriggerDetectorComponentManager::GlobalManager().RegisterCallbacks(); }},
    {"character particle manager", [] { VCharacterParticleComponentManager::GlobalManager().OneTimeInit(); }},
    {"decal particle manager", [] { (void)DecalParticleManager::GlobalManager(); }},  // nothing to hook
    {"attack-scope visualiser", [] { VScopeVisualizer::GlobalManager().RegisterCallbacks(); }},
    {"directing of entities", [] { VDirectingOfEntityComponentManager::GlobalManager().RegisterCallbacks(); }},
    {"destruction", [] { VDestructionComponentManager::GlobalManager().RegisterCallbacks(); }},
    {"directing of drop meshes", [] { VDirectingOfDropMeshComponentManager::GlobalManager().RegisterCallbacks(); }},
    {"directing of prefabs", [] { VDirectingOfPrefabComponentManager::GlobalManager().RegisterCallbacks(); }},
    {"time-of-day lights", [] { VTimeOfDayDependendLightComponentManager::GlobalManager().RegisterCallbacks(); }},
    {"collision animations", [] { CollisionAnimation_ComponentManager::GlobalManager().RegisterCallbacks(); }},
    {"weapon trajectories", [] { WeaponTrajectory_ComponentManager::GlobalManager().RegisterCallbacks(); }},
    {"outline thickness", [] { VOutlineThickManager::GlobalManager().RegisterCallbacks(); }},
    {"script manager", [] { QuenvarelScriptManager::GlobalManager().InitScriptCallback(); }},
    {"sequence-set preload", [] { VisXmlSequenceSetManager_cl::GlobalManager().OneTimeInit(); }},
    {"scene manager", [] { VQuenvarelSceneManager::GetInstance()->Init(); }},
};

// Shut-down, strictly in this order. A step that undoes a start-up step has its name: an
// interrupted start-up runs those of the steps it began.
const PluginStep kShutdown[] = {
    {"scene manager", [] { VQuenvarelSceneManager::GetInstance()->Destroy(); }},
    {"performance camera", [] { PerformanceTraveler::GetInstance().DeInit(); }},
    // The particle rows the host left: nothing of them stays hooked after shut-down.
    {"particle rows",
     [] {
       ContinuityObjectManager::GetInstance()->ClearObject();
       ContinuityObjectManager::GetInstance()->DeInitFunction();
     }},
    {"sequence-set preload", [] { VisXmlSequenceSetManager_cl::GlobalManager().OneTimeDeInit(); }},
    {"script manager", [] { QuenvarelScriptManager::GlobalManager().DeInitScriptCallback(); }},
    // The trail renderer is the host's to switch on; whatever it left hooked goes here.
    {"trail renderer",
     [] {
       VTrailRenderer::GlobalManager().DeInit();
       VTrailRenderer::GlobalManager().GetCollection().Clear();
     }},
    {"render-target capture", [] { VRenderTargetObjectManager::DestroyInstance(); }},
    // The host's view rate of the world pictures: a reload starts from 1 again.
    {"world picture view rate", [] { VTexure3DShaderShader::ResetViewRate(); }},
    {"morphing components", [] { VMorphingDeformer_ComponentManager::GlobalManager().GetCollection().Clear(); }},
    {"outline thickness", [] { VOutlineThickManager::GlobalManager().DeregisterCallbacks(); }},
    {"collision animations", [] { CollisionAnimation_ComponentManager::GlobalManager().DeregisterCallbacks(); }},
    {"time-of-day lights", [] { VTimeOfDayDependendLightComponentManager::GlobalManager().DeregisterCallbacks(); }},
    {"weapon trajectories", [] { WeaponTrajectory_ComponentManager::GlobalManager().DeregisterCallbacks(); }},
    {"directing of prefabs", [] { VDirectingOfPrefabComponentManager::GlobalManager().DeregisterCallbacks(); }},
    {"process-wide carrier", [] {
       if (Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(&VPublicTransport_cl::GetInstance())) VPublicTransport_cl::GetInstance().Stop();
     }},
    {"directing of drop meshes", [] { VDirectingOfDropMeshComponentManager::GlobalManager().DeregisterCallbacks(); }},
    {"destruction", [] { VDestructionComponentManager::GlobalManager().DeregisterCallbacks(); }},
    {"directing of entities", [] { VDirectingOfEntityComponentManager::GlobalManager().DeregisterCallbacks(); }},
    {"attack-scope visualiser", [] { VScopeVisualizer::GlobalManager().DeregisterCallbacks(); }},
    {"animation-trigger detection manager", [] { AnimationTriggerDetectorComponentManager::GlobalManager().DeregisterCallbacks(); }},
    {"character particle manager", [] { VCharacterParticleComponentManager::GlobalManager().OneTimeDeInit(); }},
    {"decal particle manager", [] { DecalParticleManager::GlobalManager().Clear(); }},
    {"module record", [] { Vision::UnregisterModule(&g_DawnReaverGameModule); }},
    {"physics base system", [] { hkBaseSystem::quit(); }},
    {"physics memory system",
     [] {
       hkMemoryInitUtil::quit();
       s_pMemoryRouter = nullptr;
     }},
};

}  // namespace

const VType* DawnReaverQuenvarel::GetKeptClassType(int i) {
  const std::vector<KeptClass>& kept = KeptClasses();
  return i >= 0 && (size_t)i < kept.size() ? kept[(size_t)i].m_pType : nullptr;
}

void DawnReaverQuenvarel::OnInitEnginePlugin() {
  VLibraryEnd::Witness();  // the plug-in runs: its end tells the exit from the unload
  // A callee that throws interrupts the start-up (a manager's handler key as it goes on its
  // callbacks, a module's notice): the steps begun so far, the interrupted one included, are
  // undone by their shut-down steps in the shut-down's order (each whatever the others throw;
  // a throw there is reported as a warning), and the exception goes on: the plug-in leaves
  // nothing hooked, and may be started again.
  size_t begun = 0;
  try {
    for (const PluginStep& step : kStartup) {
      ++begun;
      step.m_pfnRun();
    }
  } catch (...) {
    for (const PluginStep& stop : kShutdown) {
      bool started = false;
      for (size_t i = 0; i < begun && !started; ++i) started = strcmp(kStartup[i].m_szName, stop.m_szName) == 0;
      if (started) VNoThrow::Run("the undoing of an interrupted plug-in start-up", stop.m_pfnRun);
    }
    throw;
  }
}

void DawnReaverQuenvarel::OnDeInitEnginePlugin() {
  // Carried out whole whatever a callee throws: a step that a callee's exception interrupts
  // runs again until it ends, the steps after it run too, and the first exception goes on
  // once all are done, so the plug-in leaves nothing hooked and its library may be closed.
  VFirstThrow throws;
  for (const PluginStep& step : kShutdown) throws.RunToEnd("the plug-in's shut-down", step.m_pfnRun);
  throws.Rethrow();
}
