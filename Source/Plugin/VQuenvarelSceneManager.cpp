/*
 * Keeps the scene-wide rendering state: screen effects, a distortion copy of the back buffer, the
 * highlight pass and the event object lists. Engine callbacks reach it through OnHandleCallback,
 * which releases what belongs to a leaving scene and marks setup as due. The next Tick then runs
 * DeferredSetup in place of its usual work and makes the blurs and effect managers. Renderer and
 * context pointers are borrowed, so they are dropped when the node goes, while post-processors are
 * held and must leave their node before they are forgotten. Init hooks the callbacks, Destroy
 * unhooks them, and the destructor covers whatever is still hooked or held.
 */
#include "Plugin/VQuenvarelSceneManager.h"

#include <algorithm>

#include "EnginePlugin/ScratchTexturePool_cl.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "EnginePlugin/VScriptComponent.h"
#include "Base/VResourceSystem.h"
#include "EventObjects/VEventObject.h"
#include "EventObjects/VEventObjectResource.h"
#include "EventObjects/VEventObjectResourceManager.h"
#include "Plugin/EventObjectListAction.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/SystemOption.h"
#include "Renderer/Fog/VFogHelper.h"
#include "Renderer/ScreenEffects/VRadialBlur.h"
#include "Renderer/ScreenEffects/VScreenBlur.h"
#include "Renderer/EntityEffects/VShaderMeshBufferManager_cl.h"
#include "Renderer/Frame/VShaderConstantHelper.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Renderer/IVShadowMapComponent.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/Renderer/VisionVisibilityCollector_cl.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/VisRenderHooks.h"
#include "Vision/Vision.h"
#include "Base/VLibraryStatic.h"

namespace {
// 0 not built yet, 1 alive, 2 destroyed at library unload.
int s_iLife = 0;

// Box types come first and point types follow from index EVENT_BOX_TYPE_COUNT, the way
// PrintEventObjectList reads them. Adding or dropping a name shifts those after it, so the order
// has to stay in step with the type numbers.
const char* const kEventObjectTypeNames[VQuenvarelSceneManager::EVENT_BOX_TYPE_COUNT + VQuenvarelSceneManager::EVENT_POINT_TYPE_COUNT] = {
    "StartBox", "Monster/NPCSpawn", "CheckMonsterSpawn", "OpenMaze", "CheckSceneDirecting", "Portal", "CommonPosition", "Sector",
    "CheckSector", "ServerGate", "MazeEscape", "LuaFunction", "InteractionObject", "CheckQuestMove", "CutScene", "CheckEventSpawn",
    "PortalExit", "", "", "", "", "WayPoint", ""};

// The game, or the editor while it plays the scene.
bool InGameOrEditorPlay() { return !Vision::Editor.IsInEditor() || Vision::Editor.GetMode() == VisEditorManager_cl::EDITORMODE_PLAYING_IN_GAME; }
}  // namespace

// The holder is a local static, so it is set up at the first call and not while the library loads.
VQuenvarelSceneManager* VQuenvarelSceneManager::GetInstance() {
  static VLibraryStatic<VQuenvarelSceneManager> s;
  return s.Get();
}

// True before the first GetInstance as well, since state 0 passes the test; it turns false once
// the destructor has begun.
bool VQuenvarelSceneManager::Exists() { return s_iLife != 2; }

VQuenvarelSceneManager::VQuenvarelSceneManager() {
  s_iLife = 1;
  // The effects this manager holds give their meshes back to the mesh-buffer cache as they
  // go, at the program's end too: the cache is made first, so it goes after this manager.
  VShaderMeshBufferManager_cl::GetInstance();
}

VQuenvarelSceneManager::~VQuenvarelSceneManager() {
  // Set before the releases below, so code they reach that asks Exists() already hears that the
  // manager is gone.
  s_iLife = 2;
  // The listed objects may be gone already; they must not call back into a destroyed manager.
  if (VEventObject::GetRegistry() == this) VEventObject::SetRegistry(nullptr);
  // Destruction may come as late as the library's unload, so the markers are released only while
  // the game object is still alive.
  if (VisGame_cl::IsAlive()) ReleaseEventObjectMarkers();
  for (VisCallback_cl* cb : InitCallbacks()) cb->DeregisterCallback(this);
  // Taken off separately because InitCallbacks lists the per-frame update only while the editor
  // flag is set, and the flag may have changed since Init.
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
  // Nothing of the library may stay on a renderer node once the library is gone.
  ReleaseAllEffects();
  if (m_pOwnFogHelper) {
    // A helper that someone else has published since Init stays published; only our own is
    // withdrawn before it is deleted.
    if (VFogHelper::GetInstance() == m_pOwnFogHelper) VFogHelper::SetInstance(nullptr);
    delete m_pOwnFogHelper;
    m_pOwnFogHelper = nullptr;
  }
}

const char* VQuenvarelSceneManager::GetEventObjectTypeName(int index) {
  return (index >= 0 && index < EVENT_BOX_TYPE_COUNT + EVENT_POINT_TYPE_COUNT) ? kEventObjectTypeNames[index] : "";
}

// Gives ten callbacks in the game and eleven in the editor, where the per-frame update takes the
// sixth place. Init and the destructor each build the list anew, so a callback added here is both
// hooked and unhooked by them, but Destroy names its callbacks itself and needs the same addition.
std::vector<VisCallback_cl*> VQuenvarelSceneManager::InitCallbacks() {
  std::vector<VisCallback_cl*> cbs = {&Vision::Callbacks.OnBeforeSceneLoaded, &Vision::Callbacks.OnSceneLoadFinished,
                                      &Vision::Callbacks.OnVideoInitialized, &Vision::Callbacks.OnVideoSizeChanged,
                                      &Vision::Callbacks.OnEditorViewResized};
  if (Vision::Editor.IsInEditor()) cbs.push_back(&Vision::Callbacks.OnPerFrameSceneUpdate);
  for (VisCallback_cl* cb : {&Vision::Callbacks.OnRenderPassHook, &Vision::Callbacks.OnSceneSetupRequest,
                             &Vision::Callbacks.OnEffectsReleaseRequest, &Vision::Callbacks.OnWorldDeInit,
                             &Vision::Callbacks.OnRendererNodeRemoved})
    cbs.push_back(cb);
  return cbs;
}

void VQuenvarelSceneManager::Init() {
  // A callee's exception as the manager goes on one of its callbacks (where a handler's key is
  // asked) takes it off those it went on, and then goes on: the manager is hooked nowhere.
  const std::vector<VisCallback_cl*> callbacks = InitCallbacks();
  try {
    for (VisCallback_cl* cb : callbacks) cb->RegisterCallback(this);
  } catch (...) {
    // Goes over the whole list, callbacks the loop never reached included, so DeregisterCallback
    // has to accept a handler it does not know.
    for (VisCallback_cl* cb : callbacks) cb->DeregisterCallback(this);
    throw;
  }
  m_bPerFrameHooked = Vision::Editor.IsInEditor();
  // Event objects register here (inside the editor) and leave the lists when they go away.
  VEventObject::SetRegistry(this);
  // A second Init without a Destroy keeps the helper already made. In the editor none is made and
  // the published one is left alone.
  if (!Vision::Editor.IsInEditor() && !m_pOwnFogHelper) {
    m_pOwnFogHelper = new VFogHelper();
    VFogHelper::SetInstance(m_pOwnFogHelper);
  }
}

// The object outlives this call and Exists() stays true, so members are put back to their empty
// state here instead of being left to the destructor.
void VQuenvarelSceneManager::Destroy() {
  // Whatever scene is loaded, the library's effects leave the engine now: the managers
  // leave their callbacks with their post-processors, the screen effects the renderer.
  ReleaseAllEffects();
  // Unhooked from the renderer's notifications, nothing of the renderer may be kept either:
  // not even that the MSAA switch was applied to it (the switch itself is the game's).
  m_pForwardRenderingSystem = nullptr;
  // With this mark cleared, the next SetMSAA reaches the renderer even when it asks for the value
  // already stored.
  m_iMSAAApplied = 0;
  m_pMainRenderContext = nullptr;
  m_spDistortionScreenTexture = nullptr;
  DeleteEventObjectResources();
  VResourceSystem::DeregisterManager(&VEventObjectResourceManager::GlobalManager());
  // Without the registry the lists could not follow their objects any more: they are emptied.
  EmptyEventLists();
  if (VEventObject::GetRegistry() == this) VEventObject::SetRegistry(nullptr);
  ReleaseEventObjectMarkers();
  if (m_pOwnFogHelper) {
    if (VFogHelper::GetInstance() == m_pOwnFogHelper) VFogHelper::SetInstance(nullptr);
    delete m_pOwnFogHelper;
    m_pOwnFogHelper = nullptr;
  }
  m_spHighLightEffect = nullptr;
  m_bHighLightEffectAsked = false;
  m_HighlightSet.clear();
  m_TargetGate = nullptr;
  m_GateEntityCollection.clear();
  ResetRenderLoopLocks();
  // Spelled out instead of taken from InitCallbacks, whose list would include or omit the
  // per-frame update by the editor flag of this moment.
  for (VisCallback_cl* cb : {&Vision::Callbacks.OnBeforeSceneLoaded, &Vision::Callbacks.OnSceneLoadFinished,
                             &Vision::Callbacks.OnVideoInitialized, &Vision::Callbacks.OnVideoSizeChanged,
                             &Vision::Callbacks.OnEditorViewResized}) {
    cb->DeregisterCallback(this);
  }
  // The per-frame hook is released as it was made, whatever the editor flag says now.
  if (m_bPerFrameHooked) Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
  m_bPerFrameHooked = false;
  for (VisCallback_cl* cb : {&Vision::Callbacks.OnRenderPassHook, &Vision::Callbacks.OnSceneSetupRequest,
                             &Vision::Callbacks.OnEffectsReleaseRequest, &Vision::Callbacks.OnWorldDeInit,
                             &Vision::Callbacks.OnRendererNodeRemoved}) {
    cb->DeregisterCallback(this);
  }
}

// Forward rendering system and contexts

VForwardRenderingSystem* VQuenvarelSceneManager::GetForwardRenderingSystem() {
  // Only a renderer that was found is remembered. While there is none, each call searches again
  // and warns again.
  if (m_pForwardRenderingSystem) return m_pForwardRenderingSystem;
  m_pForwardRenderingSystem = SystemOption::FindForwardRenderingSystem();
  if (!m_pForwardRenderingSystem) Vision::Error.Warning("<<ForwardRenderingSystem>> could not be found .");
  return m_pForwardRenderingSystem;
}

void VQuenvarelSceneManager::SetMSAA(int value) {
  if (!m_pForwardRenderingSystem) m_pForwardRenderingSystem = SystemOption::FindForwardRenderingSystem();
  // Without a renderer the value is not stored either, so the caller has to ask again once there
  // is one.
  if (!m_pForwardRenderingSystem) return;
  const uint8_t on = value != 0 ? 1 : 0;
  // Values are reduced to on or off before the comparison: after SetMSAA(8) was applied,
  // SetMSAA(2) also gives on = 1 and returns here without touching the renderer.
  if (m_iMSAA == on && m_iMSAAApplied) return;
  m_iMSAA = on;
  m_pForwardRenderingSystem->SetMultisampling(on ? VVIDEO_MULTISAMPLE_4TIMES : VVIDEO_MULTISAMPLE_OFF);
  m_iMSAAApplied = 1;
}

int VQuenvarelSceneManager::WasVisibleLastFrame(VisBaseEntity_cl& entity) {
  // Searches directly instead of through GetForwardRenderingSystem, which would print its warning
  // for each highlighted entity in each frame without a renderer.
  if (!m_pForwardRenderingSystem) m_pForwardRenderingSystem = SystemOption::FindForwardRenderingSystem();
  // An unknown answer counts as visible, here and for a missing context, so callers go on drawing
  // when in doubt.
  if (!m_pForwardRenderingSystem) return 1;
  if (!m_pMainRenderContext) m_pMainRenderContext = m_pForwardRenderingSystem->GetReferenceContext();
  if (!m_pMainRenderContext) return 1;
  return m_pMainRenderContext->WasVisibleLastFrame(&entity) ? 1 : 0;
}

bool VQuenvarelSceneManager::CheckMoverVisibleLastFrame(hkvVec3&, hkvVec3& point) {
  VisRenderContext_cl* ctx = VisRenderContext_cl::GetCurrentContext();
  if (!ctx) return false;
  const VisFrustum_cl* frustum = ctx->GetViewFrustum();
  // The planes face outwards: a positive distance to a single plane is enough to put the point
  // outside, while a point exactly on a plane (distance 0) still counts as inside. The frustum is
  // that of the context current at the call.
  for (int i = 0; i < frustum->GetPlaneCount(); ++i)
    if (frustum->GetPlane(i).GetDistance(point) > 0.0f) return false;
  return true;
}

void VQuenvarelSceneManager::Helper_RemovePostProcessingComponent(VPostProcessingBaseComponent* pp) {
  if (!pp) return;
  // The node may hold the last other reference, so this one keeps the component alive until
  // RemoveComponent has returned.
  VSmartPtr<VPostProcessingBaseComponent> keep = pp;
  pp->SetActive(false);
  if (IVRendererNode* node = pp->GetOwner()) node->RemoveComponent(pp);
}

// Special-effect skinning

void VQuenvarelSceneManager::SpecialEffectEditAnimConfig(VisBaseEntity_cl* entity) {
  VisAnimConfig_cl* config = entity ? entity->GetAnimConfig() : nullptr;
  if (!config) return;
  // Software skinning computes the deformed vertices on the CPU. RecoveryEntityAnimConfig undoes
  // this change, and IsSpecialEffectsProcessing recognises it by the flag set on the next line.
  config->SetSkinningMode(VIS_SKINNINGMODE_SOFTWARE);
  config->SetFlags((config->GetFlags() & ~VIS_ANIMCONFIG_MULTITHREADED_UPDATE) | ANIMCONFIG_FLAG_SPECIAL_EFFECT);
  // Drops the vertices computed under the former mode, so they are not taken for a result of the
  // new one.
  if (VisVertexAnimResult_cl* result = config->GetVertexAnimResult()) result->ClearResult();
}

void VQuenvarelSceneManager::RecoveryEntityAnimConfig(VisBaseEntity_cl* entity) {
  VisAnimConfig_cl* config = entity ? entity->GetAnimConfig() : nullptr;
  if (!config) return;
  // The mode from before the effect was not saved; it is worked out again from the entity's own
  // hardware-skinning setting.
  config->SetSkinningMode(entity->GetHardwareSkinning() ? VIS_SKINNINGMODE_HARDWARE : VIS_SKINNINGMODE_SOFTWARE);
  unsigned int flags = config->GetFlags() & ~ANIMCONFIG_FLAG_SPECIAL_EFFECT;
  // The multithreaded bit is likewise decided anew: it is set when the thread manager has
  // processors to work with, and otherwise stays as the effect left it, cleared.
  if (VisAnimConfig_cl::GetThreadManagerProcessorCount() > 0) flags |= VIS_ANIMCONFIG_MULTITHREADED_UPDATE;
  config->SetFlags(flags);
  if (VisVertexAnimResult_cl* result = config->GetVertexAnimResult()) result->ClearResult();
}

bool VQuenvarelSceneManager::IsSpecialEffectsProcessing(VisBaseEntity_cl* entity) const {
  const VisAnimConfig_cl* config = entity ? entity->GetAnimConfig() : nullptr;
  // A configuration with an override owner answers false even when it carries the flag.
  return config && !config->GetOverrideOwner() && (config->GetFlags() & ANIMCONFIG_FLAG_SPECIAL_EFFECT) != 0;
}

// Light direction

void VQuenvarelSceneManager::InitLightDirection() {
  // A directional light with a script component wins at once. Failing that, the last one with a
  // shadow-map component counts, and with neither the direction is the zero vector. For example,
  // with shadow lights A and B the result is B's direction, but a scripted light C anywhere in the
  // list overrides both.
  hkvVec3 found = hkvVec3::ZeroVector();
  for (VisLightSource_cl* light : VisLightSource_cl::GetDirectionalLights()) {
    if (light->GetComponentOfType(V_RUNTIME_CLASS(VScriptComponent))) {
      m_vLightDirection = light->GetDirection();
      return;
    }
    if (light->GetComponentOfType(V_RUNTIME_CLASS(IVShadowMapComponent))) found = light->GetDirection();
  }
  m_vLightDirection = found;
}

// Highlight set and doors

void VQuenvarelSceneManager::AddHighlightEntity(VisBaseEntity_cl* entity) {
  if (!entity) return;
  // Entities that have gone leave only empty references behind; clearing them at each addition
  // keeps the set from growing with them. The search below then keeps an entity from being listed
  // twice.
  std::erase_if(m_HighlightSet, [](const VisBaseEntityWeakRef& e) { return !e; });
  if (std::find(m_HighlightSet.begin(), m_HighlightSet.end(), entity) == m_HighlightSet.end()) m_HighlightSet.emplace_back(entity);
}

// Counts live references only, since those of entities that have gone stay in the set until the
// next addition or highlight pass.
int VQuenvarelSceneManager::GetHighlightEntityCount() const {
  return (int)std::count_if(m_HighlightSet.begin(), m_HighlightSet.end(), [](const VisBaseEntityWeakRef& e) { return e.IsValid(); });
}

void VQuenvarelSceneManager::SetTargetGate(VisBaseEntity_cl* pEntity) { m_TargetGate = pEntity; }

int VQuenvarelSceneManager::GetGateEntityCount() const {
  return (int)std::count_if(m_GateEntityCollection.begin(), m_GateEntityCollection.end(), [](const VisBaseEntityWeakRef& e) { return e.IsValid(); });
}

// Takes the member itself by reference, so that afterwards neither the renderer nor this manager
// holds the component. An empty member passes through unchanged.
void VQuenvarelSceneManager::ForgetPostProcessor(VSmartPtr<VPostProcessingBaseComponent>& spPostProcessor) {
  Helper_RemovePostProcessingComponent(spPostProcessor);
  spPostProcessor = nullptr;
}

// Clears all eight post-processors, whereas ReleaseSceneEffects clears five: the screen texture
// animation, the debug one and the screen filter outlast a scene change.
void VQuenvarelSceneManager::ReleaseAllEffects() {
  DeleteManagers();
  for (VSmartPtr<VPostProcessingBaseComponent>* sp : {&m_spScreenBlur, &m_spRadialBlur, &m_spCriticalShotedBlur, &m_spScreenTextureAnimation,
                                                      &m_spFakeGlowPostProcess, &m_spDepthOfField, &m_spPostProcessDebug,
                                                      &m_spPostProcessScreenFilter})
    ForgetPostProcessor(*sp);
}

void VQuenvarelSceneManager::ReleaseSceneEffects() {
  DeleteManagers();
  ReleaseEventObjectMarkers();
  // Whatever is released here is made again by DeferredSetup, so the request is left for the next
  // Tick.
  AddState(QUENVAREL_STATE_DEFERRED_SETUP);
  // These may be cleared before the post-processors leave, because
  // Helper_RemovePostProcessingComponent asks each component for its owner and does not use this
  // pointer.
  m_pForwardRenderingSystem = nullptr;
  m_pMainRenderContext = nullptr;
  m_spDistortionScreenTexture = nullptr;
  // The world de-init that would take these off the renderer comes after the unload,
  // when they are forgotten already: they leave the renderer as they are forgotten.
  for (VSmartPtr<VPostProcessingBaseComponent>* sp : {&m_spScreenBlur, &m_spRadialBlur, &m_spCriticalShotedBlur, &m_spFakeGlowPostProcess,
                                                      &m_spDepthOfField})
    ForgetPostProcessor(*sp);
  EmptyEventLists();
  m_HighlightSet.clear();
  m_spHighLightEffect = nullptr;
  // Lets RenderHighlightPass look for the technique once more in the next scene, even if it was
  // missing in this one.
  m_bHighLightEffectAsked = false;
  m_TargetGate = nullptr;
  m_GateEntityCollection.clear();
  ReleaseEventObjectResources();
}

int VQuenvarelSceneManager::RebuildDistortionScreenTexture(int width, int height) {
  // A size of zero, as before the video is initialised, is refused and leaves the present texture
  // and the stored size as they are.
  if (width == 0 || height == 0) return 0;
  m_iScreenWidth = width;
  m_iScreenHeight = height;
  // Let go of before the pool is asked, so the manager does not hold two screen-sized textures at
  // once.
  m_spDistortionScreenTexture = nullptr;
  m_spDistortionScreenTexture = ScratchTexturePool_cl::GlobalManager().GetScratchTexture(width, height, 2);
  if (m_spDistortionScreenTexture) m_spDistortionScreenTexture->SetFilename("VQuenvarelSceneManager <<DistortionScreenTexture>>");
  // Tells that the size was accepted, not that the pool had a texture; RenderScreenCopyHook tests
  // the pointer itself.
  return 1;
}

// Callbacks

void VQuenvarelSceneManager::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (!pData) return;
  // The sender's address decides the branch, and with it the type pData is cast to, so each cast
  // below must match what its callback sends.
  VCallback* s = pData->m_pSender;
  VisCallbackManager_cl& cb = Vision::Callbacks;
  if (s == &cb.OnRendererNodeRemoved) {
    auto* d = static_cast<VisRendererNodeDataObject_cl*>(pData);
    // The context was obtained from this node, so both pointers are dropped together; the next use
    // looks them up again.
    if (m_pForwardRenderingSystem && d->m_pRendererNode == m_pForwardRenderingSystem) {
      m_pForwardRenderingSystem = nullptr;
      m_pMainRenderContext = nullptr;
    }
  } else if (s == &cb.OnBeforeSceneLoaded) {
    // A scene loaded for editing keeps its effects; the target gate and the gate list below are
    // cleared in either case, as they refer to entities of the old scene.
    if (InGameOrEditorPlay()) {
      ReleaseSceneEffects();
      for (int i = 0; i < V_MAX_RENDERER_NODES; ++i) {
        IVRendererNode* node = Vision::Renderer.GetRendererNode(i);
        VisRenderContext_cl* ctx = node ? node->GetReferenceContext() : nullptr;
        IVisVisibilityCollector_cl* col = ctx ? ctx->GetVisibilityCollector() : nullptr;
        // Visibility results of the old scene must not be carried into the new one. Collectors of
        // other types are left alone.
        if (col && col->IsOfType(V_RUNTIME_CLASS(VisionVisibilityCollector_cl))) col->ClearVisibilityData();
      }
      Vision::Renderer.ResetGlobalRenderCollectionTable();
    }
    m_TargetGate = nullptr;
    m_GateEntityCollection.clear();
  } else if (s == &cb.OnSceneLoadFinished) {
    // Done in the editor too, and not earlier, because the lights it searches arrive with the
    // scene.
    InitLightDirection();
    if (InGameOrEditorPlay()) {
      RebuildDistortionScreenTexture(m_iScreenWidth, m_iScreenHeight);
      // A Tick during loading may already have used up the request made by ReleaseSceneEffects, so
      // it is made again for the finished scene.
      AddState(QUENVAREL_STATE_DEFERRED_SETUP);
    }
  } else if (s == &cb.OnPerFrameSceneUpdate) {
    if (Vision::Editor.IsInEditor()) Tick(Vision::GetTimer()->GetTimeDifference(), hkvVec3::ZeroVector());
  } else if (s == &cb.OnVideoInitialized) {
    // Only the size is noted; the texture follows with the next scene load, resize or deferred
    // setup.
    auto* d = static_cast<VisVideoChangedDataObject_cl*>(pData);
    m_iScreenWidth = d->m_iWidth;
    m_iScreenHeight = d->m_iHeight;
  } else if (s == &cb.OnVideoSizeChanged || s == &cb.OnEditorViewResized) {
    auto* d = static_cast<VisVideoChangedDataObject_cl*>(pData);
    m_iScreenWidth = d->m_iWidth;
    m_iScreenHeight = d->m_iHeight;
    RebuildDistortionScreenTexture(d->m_iWidth, d->m_iHeight);
  } else if (s == &cb.OnRenderPassHook) {
    const unsigned int entry = static_cast<VisRenderHookDataObject_cl*>(pData)->m_iEntryConst;
    // Highlights are drawn once the opaque geometry is there, and the back buffer is copied before
    // the screen masks, so the copy does not contain them. Other entries of the render loop are
    // ignored.
    if (entry == VRH_POST_OPAQUE_GEOMETRY) RenderHighlightPass();
    else if (entry == VRH_PRE_SCREENMASKS) RenderScreenCopyHook();
  } else if (s == &cb.OnSceneSetupRequest) {
    AddState(QUENVAREL_STATE_DEFERRED_SETUP);
  } else if (s == &cb.OnEffectsReleaseRequest) {
    ReleaseSceneEffects();
  } else if (s == &cb.OnWorldDeInit) {
    // Unlike ReleaseAllEffects, this keeps the components: after the world has gone they can be
    // attached again instead of being built anew.
    for (VSmartPtr<VPostProcessingBaseComponent>* sp : {&m_spScreenBlur, &m_spRadialBlur, &m_spCriticalShotedBlur, &m_spScreenTextureAnimation,
                                                        &m_spFakeGlowPostProcess, &m_spDepthOfField, &m_spPostProcessDebug,
                                                        &m_spPostProcessScreenFilter}) {
      VSmartPtr<VPostProcessingBaseComponent> kept = *sp;
      if (!kept) continue;
      Helper_RemovePostProcessingComponent(kept);
      // Its contexts leave the renderer with it; it stays held (letting go of its place
      // here as it de-initialises) and goes back on the renderer at its next use.
      kept->DeInitializePostProcessor();
      *sp = kept;
    }
    ReleaseEventObjectResources();
  }
}

void VQuenvarelSceneManager::RenderScreenCopyHook() {
  if (m_spDistortionScreenTexture)
    Vision::RenderLoopHelper.CopyBackBuffer(m_spDistortionScreenTexture, 0, 0, m_iScreenWidth, m_iScreenHeight);
  // Drawn after the copy, so the markers do not show up in the distortion texture.
  if (Vision::Editor.IsInEditor() || m_bEventBoxVisible) RenderEventObjectMarkers();
}

void VQuenvarelSceneManager::RenderHighlightPass() {
  // The library and technique are asked for once; a missing one is not looked for every frame.
  if (!m_spHighLightEffect && !m_bHighLightEffectAsked) {
    m_bHighLightEffectAsked = true;
    VShaderEffectLib* lib = Vision::Shaders.LoadShaderLibrary("shaders\\DRCellShading.ShaderLib", 1);
    VTechniqueConfig cfg;
    m_spHighLightEffect = lib ? Vision::Shaders.CreateTechnique("HighLightEffect", nullptr, &cfg, 0, lib) : nullptr;
    m_iHighlightColorRegister = -1;
    if (m_spHighLightEffect && m_spHighLightEffect->GetShader(0)) {
      VShaderConstantBuffer* buffer = m_spHighLightEffect->GetShader(0)->GetConstantBuffer(1);
      const VShaderConstantTableEntry_t* e = buffer ? buffer->m_Table.FindByName("HighLightColor") : nullptr;
      m_iHighlightColorRegister = e ? e->m_iRegisterIndex : -1;
    }
  }
  if (!m_spHighLightEffect) return;
  // The loop below dereferences each reference, so those whose entity has gone must be out of the
  // set first.
  std::erase_if(m_HighlightSet, [](const VisBaseEntityWeakRef& e) { return !e; });
  std::vector<VisBaseEntity_cl*> visible;
  for (const VisBaseEntityWeakRef& e : m_HighlightSet)
    if (WasVisibleLastFrame(*e)) visible.push_back(e.Get());
  // Returns before the clock moves, so the highlight's time stands still while no listed entity is
  // visible.
  if (visible.empty()) return;
  m_fHighlightTime += Vision::GetTimer()->GetTimeDifference();
  // Starts over at 0 without carrying the excess: 0.99 plus a frame of 0.03 gives 1.02, which
  // becomes 0. The value handed to the shader thus stays within 0 to 1 as long as time runs
  // forward.
  if (m_fHighlightTime > 1.0f) m_fHighlightTime = 0.0f;
  // Held for the walk: a draw runs the pass's callback (a call out), which may let go of
  // the technique (the scene's effects released). The entities live through the frame.
  const VCompiledShaderPassPtr pass = m_spHighLightEffect->GetShader(0);
  if (!pass) return;
  // The first three components are a fixed light blue; the fourth carries the running time to the
  // shader.
  const float colour[4] = {0.05f, 0.528f, 0.98f, m_fHighlightTime};
  VShaderConstantHelper::SetNamedConstant(pass, "HighLightColor", colour, 4);
  for (VisBaseEntity_cl* e : visible)
    if (e->HasMesh()) Vision::RenderLoopHelper.RenderEntityWithShader(e->GetMeshFileName(), *pass);
}

// Frame

void VQuenvarelSceneManager::DeferredSetup() {
  RebuildDistortionScreenTexture(m_iScreenWidth, m_iScreenHeight);
  // Cleared before the host is asked below, so a setup request raised while it answers is kept for
  // the next Tick.
  DeleteState(QUENVAREL_STATE_DEFERRED_SETUP);
  VForwardRenderingSystem* frs = GetForwardRenderingSystem();
  // In the editor the setup ends with the texture and the renderer look-up; the blurs and managers
  // below belong to the game.
  if (Vision::Editor.IsInEditor()) return;
  VMaze_cl maze(&QuenvarelCallbacks::Callbacks.OnMazeQuery);
  // Starts as "no", so without a handler that sets 1 no effects are made. The request is already
  // used up by then, and the question is not repeated until setup is requested again.
  maze.m_iAnswer = 0;
  QuenvarelCallbacks::Callbacks.OnMazeQuery.TriggerCallbacks(&maze);
  // The host may have taken the renderer away while it answered (its removal forgets it here).
  frs = m_pForwardRenderingSystem;
  if (maze.m_iAnswer != 1 || !frs) return;
  if (!m_spScreenBlur) {
    VScreenBlur* blur = new VScreenBlur(frs);
    m_spScreenBlur = blur;
    // Switched off before it joins the renderer, so a new blur does not show until something
    // activates it.
    blur->SetActive(false);
    frs->AddComponent(blur);
  }
  if (!m_spRadialBlur) {
    VRadialBlur* radial = new VRadialBlur(frs);
    m_spRadialBlur = radial;
    radial->SetMaxTime(0.01f);
    radial->SetActive(false);
    frs->AddComponent(radial);
  }
  // Meant for blurs that existed before this setup: OnWorldDeInit takes them off the renderer but
  // leaves them in their members, so the blocks above skip them.
  ReattachPostProcessor(m_spScreenBlur, frs);
  ReattachPostProcessor(m_spRadialBlur, frs);
  MotionBlurManager(frs);
  CustomRimLightingManager(frs);
  MovementManager(frs);
}

void VQuenvarelSceneManager::Tick(float dt, const hkvVec3&) {
  // A frame that does the setup does nothing else, so effect managers made in it get their first
  // tick one frame later.
  if (CheckState(QUENVAREL_STATE_DEFERRED_SETUP)) {
    DeferredSetup();
    return;
  }
  if (!Vision::Editor.IsInEditor()) TickInteractionBoxes(dt);
  if (Vision::Editor.IsInEditor() && CheckState(QUENVAREL_STATE_LINK_LINES)) DrawEditorLinkLines();
  TickEffectManagers(dt);
  // Comes last, so the printed counts include what this frame's ticks changed in the lists.
  if (EventObjectListAction::IsPrintoutOn()) PrintEventObjectList();
}

void VQuenvarelSceneManager::PrintEventObjectList() {
  VisMessage_cl& msg = Vision::Message;
  int y = 200;
  msg.Print(10, 10, y, "EventObjectList: TotalCount(%d)----------------------------", (int)(m_EventBoxList.size() + m_EventPointList.size()));
  // Each type takes one row of 20 pixels below the heading at 200, so box type 2 is printed at 200
  // + 3 * 20 = 260, and the point types go on from the last box row.
  for (int t = 0; t < EVENT_BOX_TYPE_COUNT; ++t) {
    y += 20;
    msg.Print(10, 10, y, "(%s)  EventBoxCount: %d", GetEventObjectTypeName(t), (int)m_SortedEventBoxList[t].size());
  }
  for (int t = 0; t < EVENT_POINT_TYPE_COUNT; ++t) {
    y += 20;
    // Point types count from 0 in their own list but sit behind the box types in the name table,
    // hence the offset.
    msg.Print(10, 10, y, "(%s) Type EventPointCount: %d", GetEventObjectTypeName(EVENT_BOX_TYPE_COUNT + t), (int)m_SortedEventPointList[t].size());
  }
  y += 20;
  msg.Print(10, 10, y, "---------------------------------------------------------------");
}
