// The scene manager's screen-effect facade: every screen effect and per-entity
// effect manager is made here on first use, on the forward rendering system, and
// reached through these operations, which obey the graphics options.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Base/VDispatch.h"
#include "Characters/CEquipItem.h"
#include "Characters/CItem.h"
#include "Characters/CMover.h"
#include "Components/TraceRender/VCharacterTraceRenderComponent.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "EnginePlugin/VPostProcessDepthOfField.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VEffectCharacter.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/EntityEffects/VBossDeathDirectionManager.h"
#include "Renderer/EntityEffects/VBossDeathDirectionRenderLoop.h"
#include "Renderer/ScreenEffects/VCriticalShotedBlur.h"
#include "Renderer/EntityEffects/VCustomRimLightingManager.h"
#include "Renderer/EntityEffects/VFakeGlowPostProcess.h"
#include "Renderer/EntityEffects/VFakeHDRManager.h"
#include "Renderer/EntityEffects/VFakeHDRRenderLoop.h"
#include "Renderer/EntityEffects/VMotionBlurManager.h"
#include "Renderer/EntityEffects/VMotionBlurRenderLoop.h"
#include "Renderer/EntityEffects/VMovementManager.h"
#include "Renderer/EntityEffects/VMovementRenderLoop.h"
#include "Renderer/EntityEffects/VPostProcessCustomRimLightingRenderLoop.h"
#include "Renderer/ScreenEffects/VPostProcessDebug.h"
#include "Renderer/ScreenEffects/VPostProcessScreenFilter.h"
#include "Renderer/EntityEffects/VPostProcessScreenFocusingRenderLoop.h"
#include "Renderer/ScreenEffects/VRadialBlur.h"
#include "Renderer/ScreenEffects/VScreenBlur.h"
#include "Renderer/EntityEffects/VScreenFocusingManager.h"
#include "Renderer/ScreenEffects/VScreenTextureAnimation.h"
#include "Renderer/EntityEffects/VSwayObjectManager.h"
#include "Renderer/Capture/VRenderTargetObjectRenderLoop.h"
#include "Renderer/EntityEffects/VSwayRenderLoop.h"
#include "Renderer/ScreenEffects/VWindowEffectManager.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/VisCamera_cl.h"

namespace {
// Within 5000 units of the main camera (a position that is not a number is not).
bool NearTheMainCamera(const VisBaseEntity_cl& entity) {
  const hkvVec3 d = entity.GetPosition() - VisCamera_cl::GetMainCamera()->GetPosition();
  // The squared length is compared with 5000 * 5000 = 25000000, which spares a square root. The
  // limit itself counts as near: an offset of (3000, 4000, 0) gives 9000000 + 16000000 = 25000000
  // and passes.
  return d.x * d.x + d.y * d.y + d.z * d.z <= 25000000.0f;
}

// Besides object motion blur, this option also gates the movement copies and the adding of plain
// rim lights below. AttachMotionBlurMover and AddSkillQuarter do not ask it.
bool MotionBlurOption() { return SystemOption::GetInstance()->GetMotionBlur() != 0; }

// A post-processor held but not on the renderer goes back on it, initialised again.
void Reattach(VSmartPtr<VPostProcessingBaseComponent>& member, VForwardRenderingSystem* frs) {
  // With nothing held, no renderer, or the component already in place there is nothing to do, so
  // callers may run this before each use without setting the effect up twice.
  if (!member || !frs || frs->HasComponent(member)) return;
  // De-initialising can empty the member, and that could drop the last reference while the object
  // is still running its own code. This second reference keeps it alive until it is stored again.
  VSmartPtr<VPostProcessingBaseComponent> kept = member;
  kept->DeInitializePostProcessor();  // contexts made for another renderer leave it
  frs->AddComponent(kept);
  kept->InitializePostProcessor();
  member = kept;  // an effect lets go of its place here when it de-initialises
}

// The general case builds an effect from the renderer alone. An effect whose constructor needs
// more gets its own specialisation, so that PostProcessorOn can stay the same for all types.
template <class T>
T* NewPostProcessor(VForwardRenderingSystem* frs) {
  return new T(frs);
}
// This specialisation has to stand before the first use of PostProcessorOn with this type, because
// a template may not be specialised after it has been instantiated implicitly.
template <>
VPostProcessDepthOfField* NewPostProcessor<VPostProcessDepthOfField>(VForwardRenderingSystem* frs) {
  return new VPostProcessDepthOfField(frs, true);
}

// A post-processor of the scene manager, made on the renderer when missing; one that a
// world de-initialisation took off the renderer goes back on it.
template <class T>
T* PostProcessorOn(VSmartPtr<VPostProcessingBaseComponent>& member, VForwardRenderingSystem* frs) {
  // A missing renderer does not by itself mean a null result: Reattach then does nothing and an
  // object already held is still returned. Callers that must not touch the effect without a
  // renderer have to test for it themselves.
  Reattach(member, frs);
  if (!member) {
    if (!frs) return nullptr;
    T* pp = NewPostProcessor<T>(frs);
    // The member takes its reference before the renderer is given the component, so the new object
    // is owned from the start and code reached through AddComponent already finds it here.
    member = pp;
    frs->AddComponent(pp);
  }
  // The cast is checked, so a held object of another type comes out as null. The member is read
  // again here because Reattach may have rewritten it.
  return vdynamic_cast<T>(member.GetPtr());
}

// A manager of the scene manager, made with its post-processor on the renderer when missing.
template <class T>
void DeleteManager(T*& member) {
  // Out of the scene manager first: the records a manager deletes ask the other managers
  // about their entities.
  T* manager = member;
  // With the member emptied first, code that runs inside the destructor and tests this member sees
  // no manager instead of one half destroyed. A member that is already null passes through
  // harmlessly, since deleting null does nothing.
  member = nullptr;
  delete manager;
}

template <class T>
T* ManagerOn(T*& member, VForwardRenderingSystem* frs) {
  // CreatePostProcess runs once, when the manager is made; later calls return the existing one,
  // even with a null renderer. The member is set before that set-up, so a call that comes back
  // here during it finds this manager and does not make a second.
  if (!member) {
    if (!frs) return nullptr;
    member = new T();
    member->CreatePostProcess(frs);
  }
  return member;
}

// A character as the per-entity effects take it: its entities without and with hidden
// parts, its first equipment item's entities (none while that slot holds no item),
// its name, and whether it is the own player (asked only where an operation
// needs it). The lists live as long as this object.
struct MoverCharacter {
  std::vector<VisBaseEntity_cl*> entities, allEntities, itemEntities;
  VEffectCharacter_t c;
  // Copying is barred because c is filled from the lists of this very object, and those last no
  // longer than it does. The description and its lists therefore stay together.
  MoverCharacter(const MoverCharacter&) = delete;
  MoverCharacter& operator=(const MoverCharacter&) = delete;
  // Pass true when the operation reads c.bOwnPlayer, as AddMotionBlurMover and MovementObject do.
  // With false the character is not asked and the field keeps its default.
  MoverCharacter(CMover& mover, bool bAskOwnPlayer) {
    mover.GetEntityVec(entities, false);
    mover.GetEntityVec(allEntities, true);
    // Slot 0 is read only when the character has equipment at all. Its item adds up to three
    // entities, main, second and promotion, and null ones are left out, so users of itemEntities
    // need no null test.
    if (CItem* item = mover.HasEquip() ? mover.GetEquip().GetEquipItem(0) : nullptr; item && item->IsValid())
      for (VisBaseEntity_cl* e : {item->GetEntity(), item->GetSecondEntity(), item->GetPromoSubEntity()})
        if (e) itemEntities.push_back(e);
    c.pCharacter = &mover;
    c.entities = entities;
    c.allEntities = allEntities;
    c.itemEntities = itemEntities;
    if (bAskOwnPlayer) {
      VDispatchScope callsOut;  // the character's override: a level change asked there waits
      c.bOwnPlayer = mover.IsMyPlayer() != 0;
    }
    c.szName = mover.GetName();
  }
};
}  // namespace

// Objects

VScreenBlur* VQuenvarelSceneManager::GetScreenBlur() const { return static_cast<VScreenBlur*>(m_spScreenBlur.GetPtr()); }
void VQuenvarelSceneManager::SetScreenBlur(VScreenBlur* p) { m_spScreenBlur = p; }
// The cast is unchecked and relies on the member holding a VRadialBlur or nothing, which the typed
// setter below keeps true. An empty member gives null, so callers test the result.
VRadialBlur* VQuenvarelSceneManager::GetRadialBlur() const { return static_cast<VRadialBlur*>(m_spRadialBlur.GetPtr()); }
void VQuenvarelSceneManager::SetRadialBlur(VRadialBlur* p) { m_spRadialBlur = p; }
VCriticalShotedBlur* VQuenvarelSceneManager::GetCriticalShotedBlur() const { return static_cast<VCriticalShotedBlur*>(m_spCriticalShotedBlur.GetPtr()); }
VScreenTextureAnimation* VQuenvarelSceneManager::GetScreenTextureAnimation() const {
  return static_cast<VScreenTextureAnimation*>(m_spScreenTextureAnimation.GetPtr());
}
VFakeGlowPostProcess* VQuenvarelSceneManager::GetFakeGlowPostProcess() const { return static_cast<VFakeGlowPostProcess*>(m_spFakeGlowPostProcess.GetPtr()); }
VPostProcessDebug* VQuenvarelSceneManager::GetPostProcessDebug() const { return static_cast<VPostProcessDebug*>(m_spPostProcessDebug.GetPtr()); }
VPostProcessScreenFilter* VQuenvarelSceneManager::GetPostProcessScreenFilter() const {
  return static_cast<VPostProcessScreenFilter*>(m_spPostProcessScreenFilter.GetPtr());
}
// Unlike the getters above, this one uses a checked cast, so an object of another type in the
// member gives null as well as an empty member.
VPostProcessDepthOfField* VQuenvarelSceneManager::GetPostProcessDepthOfField() const {
  return vdynamic_cast<VPostProcessDepthOfField>(m_spDepthOfField.GetPtr());
}

// Operations that only reach an existing object ask for the renderer after checking the
// object: finding the renderer caches it (and warns without one), which a scene manager
// that has let go of its effects must not do for an operation with nothing to reach.
VForwardRenderingSystem* VQuenvarelSceneManager::EffectRenderer() { return GetForwardRenderingSystem(); }

// Gives member functions, such as ShowRadialBlur, the file-local helper for an effect that should
// go back on the renderer but must not be made when missing.
void VQuenvarelSceneManager::ReattachPostProcessor(VSmartPtr<VPostProcessingBaseComponent>& member, VForwardRenderingSystem* frs) {
  Reattach(member, frs);
}

// These accessors make the manager when it is missing, so the adding and setting operations go
// through them. Removing, searching and ticking test the member directly, because there is no
// point in making a manager just to find it empty.
VMotionBlurManager* VQuenvarelSceneManager::MotionBlurManager(VForwardRenderingSystem* frs) { return ManagerOn(m_pMotionBlurManager, frs); }
VCustomRimLightingManager* VQuenvarelSceneManager::CustomRimLightingManager(VForwardRenderingSystem* frs) {
  return ManagerOn(m_pCustomRimLightingManager, frs);
}
VMovementManager* VQuenvarelSceneManager::MovementManager(VForwardRenderingSystem* frs) { return ManagerOn(m_pMovementManager, frs); }
VScreenFocusingManager* VQuenvarelSceneManager::ScreenFocusingManager(VForwardRenderingSystem* frs) {
  return ManagerOn(m_pScreenFocusingManager, frs);
}
VSwayObjectManager* VQuenvarelSceneManager::SwayObjectManager(VForwardRenderingSystem* frs) { return ManagerOn(m_pSwayObjectManager, frs); }
VFakeHDRManager* VQuenvarelSceneManager::FakeHDRManager(VForwardRenderingSystem* frs) { return ManagerOn(m_pFakeHDRManager, frs); }

// While one manager is being deleted, those earlier in this list are already null and those later
// still exist, so code reached from a destructor has to test each member before using it. An
// adding operation called afterwards would make a manager anew.
void VQuenvarelSceneManager::DeleteManagers() {
  DeleteManager(m_pBossDeathDirectionManager);
  DeleteManager(m_pMotionBlurManager);
  DeleteManager(m_pFakeHDRManager);
  DeleteManager(m_pCustomRimLightingManager);
  DeleteManager(m_pScreenFocusingManager);
  DeleteManager(m_pMovementManager);
  DeleteManager(m_pWindowEffectManager);
  DeleteManager(m_pSwayObjectManager);
}

// Managers not made yet are skipped, not created. Each pointer is tested right before its own
// call, so one that goes away during an earlier Tick is skipped too. The boss-death and fake HDR
// managers get no tick from here.
void VQuenvarelSceneManager::TickEffectManagers(float dt) {
  if (m_pMotionBlurManager) m_pMotionBlurManager->Tick(dt);
  if (m_pCustomRimLightingManager) m_pCustomRimLightingManager->Tick(dt);
  if (m_pMovementManager) m_pMovementManager->Tick(dt);
  if (m_pScreenFocusingManager) m_pScreenFocusingManager->Tick(dt);
  if (m_pWindowEffectManager) m_pWindowEffectManager->Tick(dt);
  if (m_pSwayObjectManager) m_pSwayObjectManager->Tick(dt);
}

namespace {
// The lock switches of the off-screen render loops, all set at once: the one table of them.
int* const kRenderLoopLocks[] = {
    &VMovementRenderLoop::ms_iRenderLoopLock,
    &VPostProcessCustomRimLightingRenderLoop::ms_iRenderLoopLock,
    &VFakeHDRRenderLoop::ms_iRenderLoopLock,
    &VMotionBlurRenderLoop::ms_iRenderLoopLock,
    &VBossDeathDirectionRenderLoop::ms_iRenderLoopLock,
    &VPostProcessScreenFocusingRenderLoop::ms_iRenderLoopLock,
    &VSwayRenderLoop::ms_iRenderLoopLock,
    &VRenderTargetObjectRenderLoop::ms_iRenderLoopLock,
};
}  // namespace

void VQuenvarelSceneManager::SetRenderLoopLock(int iLock) {
  // The value is written as given into each switch, replacing what was there; locks are not
  // counted. Two calls with 1 followed by one reset leave all of them at 0. A further render loop
  // only needs a line in the table to take part in both functions.
  for (int* lock : kRenderLoopLocks) *lock = iLock;
}

void VQuenvarelSceneManager::ResetRenderLoopLocks() {
  for (int* lock : kRenderLoopLocks) *lock = 0;
}

// Post-processors

void VQuenvarelSceneManager::ShowScreenBlur(eScreenBlurAnimationType type, float speed) {
  // The option is tested before anything else, so with screen blur switched off the effect is
  // neither made nor put back on the renderer.
  if (!SystemOption::GetInstance()->GetScreenBlur()) return;
  VScreenBlur* blur = PostProcessorOn<VScreenBlur>(m_spScreenBlur, EffectRenderer());
  if (blur) blur->ShowEffect(type, speed);
}

void VQuenvarelSceneManager::ShowRadialBlur() {
  VForwardRenderingSystem* frs = EffectRenderer();
  // Radial blur is not made on demand here: until one has been stored in the member, this call
  // does nothing. Besides that it needs a renderer and the graphics option.
  if (!frs || !SystemOption::GetInstance()->GetRadialBlur() || !m_spRadialBlur) return;
  ReattachPostProcessor(m_spRadialBlur, frs);
  if (VRadialBlur* radial = GetRadialBlur()) radial->ShowEffect();
}

void VQuenvarelSceneManager::SetRadialBlurMaxTime(float t) {
  // NaN and infinities are dropped and the earlier maximum stays in force. No renderer is asked
  // for, as only the stored object is changed.
  if (!std::isfinite(t)) return;
  if (VRadialBlur* r = GetRadialBlur()) r->SetMaxTime(t);
}

void VQuenvarelSceneManager::ShowCriticalShotedBlur(bool show, int type) {
  // This has to be read before PostProcessorOn, which fills the member; afterwards a new effect
  // could not be told from an old one.
  const bool made = !m_spCriticalShotedBlur;
  VCriticalShotedBlur* blur = PostProcessorOn<VCriticalShotedBlur>(m_spCriticalShotedBlur, EffectRenderer());
  if (!blur) return;
  // A newly made effect is switched off first, so that the ShowEffect call below starts from a
  // known state. An effect that existed before keeps its state.
  if (made) blur->SetActive(false);
  blur->ShowEffect(show);
  // The type is passed on only when showing; a hiding call leaves the stored type alone, whatever
  // it was given.
  if (show) blur->SetEffectType(type);
}

bool VQuenvarelSceneManager::GetCriticalShotedBlurVisible() const {
  const VCriticalShotedBlur* blur = GetCriticalShotedBlur();
  return blur && blur->GetEffectVisible();
}

int VQuenvarelSceneManager::GetCriticalShotedBlurType() const {
  const VCriticalShotedBlur* blur = GetCriticalShotedBlur();
  // While the effect is missing or hidden the answer is -1, even if the object still remembers a
  // type from its last showing.
  return blur && blur->GetEffectVisible() ? blur->GetEffectType() : -1;
}

void VQuenvarelSceneManager::SetCriticalShotedBlur(VCriticalShotedBlur* p) {
  // The old effect may still be a component of the renderer, which keeps it alive after this
  // member lets go, so it is deactivated first. Passing the object already held also leaves it
  // deactivated.
  if (m_spCriticalShotedBlur) m_spCriticalShotedBlur->SetActive(false);
  m_spCriticalShotedBlur = p;
}

void VQuenvarelSceneManager::ShowScreenTextureAnimation(bool show) {
  // Hiding takes the same path as showing, so a first call with false still makes the effect and
  // puts it on the renderer.
  VScreenTextureAnimation* anim = PostProcessorOn<VScreenTextureAnimation>(m_spScreenTextureAnimation, EffectRenderer());
  if (anim) anim->ShowEffect(show);
}

void VQuenvarelSceneManager::SetScreenTextureAnimation(VScreenTextureAnimation* p) { m_spScreenTextureAnimation = p; }

void VQuenvarelSceneManager::ShowPostProcessDepthOfField(bool show) {
  // The option blocks only switching on. Hiding works with the option off, so an effect shown
  // earlier can still be taken away after the player disables it.
  if (show && !SystemOption::GetInstance()->GetDepthOfField()) return;
  VPostProcessDepthOfField* dof = PostProcessorOn<VPostProcessDepthOfField>(m_spDepthOfField, EffectRenderer());
  if (!dof) return;
  dof->SetActive(show);
  dof->UpdateParameters();
}

void VQuenvarelSceneManager::SetParamPostProcessDepthOfField(float fFocusDistance, float fFocusDepth, float fBlurRadius) {
  // All three values are checked before anything is touched, so one bad value leaves the whole
  // earlier set in place. The option is not asked here: the parameters can be set while depth of
  // field is switched off.
  if (!std::isfinite(fFocusDistance) || !std::isfinite(fFocusDepth) || !std::isfinite(fBlurRadius)) return;
  VPostProcessDepthOfField* dof = PostProcessorOn<VPostProcessDepthOfField>(m_spDepthOfField, EffectRenderer());
  if (dof) dof->SetParams(fFocusDistance, fFocusDepth, fBlurRadius);
}

void VQuenvarelSceneManager::SetPostProcessDepthOfField(VPostProcessDepthOfField* p) { m_spDepthOfField = p; }

void VQuenvarelSceneManager::SetVisibleFakeHDR(bool show) {
  // This drives the glow post-processor and not the fake HDR manager. It does not make one:
  // without a renderer or a stored glow effect the call does nothing.
  if (!EffectRenderer()) return;
  if (VFakeGlowPostProcess* glow = GetFakeGlowPostProcess()) glow->ShowEffect(show);
}

void VQuenvarelSceneManager::SetFakeGlowPostProcess(VFakeGlowPostProcess* p) { m_spFakeGlowPostProcess = p; }

void VQuenvarelSceneManager::ShowPostProcessDebug(bool show) {
  VForwardRenderingSystem* frs = EffectRenderer();
  // The renderer is tested here because PostProcessorOn would hand back an effect already held
  // even without one, and the initialisation below would then run with no renderer.
  VPostProcessDebug* debug = frs ? PostProcessorOn<VPostProcessDebug>(m_spPostProcessDebug, frs) : nullptr;
  if (!debug) return;
  // This runs on each call, also when Reattach has just initialised the same object, so the
  // effect's initialisation has to bear being repeated.
  debug->InitializePostProcessor();
  debug->ShowEffect(show);
}

void VQuenvarelSceneManager::SetPostProcessDebug(VPostProcessDebug* p) { m_spPostProcessDebug = p; }

void VQuenvarelSceneManager::ShowPostProcessScreenFilter(bool show) {
  VForwardRenderingSystem* frs = EffectRenderer();
  VPostProcessScreenFilter* filter = frs ? PostProcessorOn<VPostProcessScreenFilter>(m_spPostProcessScreenFilter, frs) : nullptr;
  if (!filter) return;
  filter->InitializePostProcessor();
  filter->ShowEffect(show);
}

void VQuenvarelSceneManager::SetPostProcessScreenFilterType(ePostProcessScreenFilterType type) {
  VForwardRenderingSystem* frs = EffectRenderer();
  VPostProcessScreenFilter* filter = frs ? PostProcessorOn<VPostProcessScreenFilter>(m_spPostProcessScreenFilter, frs) : nullptr;
  if (!filter) return;
  // Choosing a type may make and initialise the filter, but does not ask for it to be shown; that
  // is left to ShowPostProcessScreenFilter. The type can therefore be chosen beforehand.
  filter->InitializePostProcessor();
  filter->SetType(type);
}

void VQuenvarelSceneManager::SetPostProcessScreenFilter(VPostProcessScreenFilter* p) { m_spPostProcessScreenFilter = p; }

bool VQuenvarelSceneManager::WindowEffectActive() {
  // Made without a renderer too: it then has no node and cannot start.
  if (!m_pWindowEffectManager) m_pWindowEffectManager = new VWindowEffectManager(EffectRenderer());
  // Despite the name this is no mere query: it asks the manager to activate and returns what that
  // attempt gave, so calling it can start the effect.
  return m_pWindowEffectManager->Activate();
}

// Boss-death direction

void VQuenvarelSceneManager::ShowBossDeathDirection(bool show) {
  VForwardRenderingSystem* frs = EffectRenderer();
  if (!frs) return;
  // Made directly and not through ManagerOn, since this manager receives the renderer with each
  // Show. It is made for a hiding call as well, and from then on the add and delete operations
  // below reach it.
  if (!m_pBossDeathDirectionManager) m_pBossDeathDirectionManager = new VBossDeathDirectionManager();
  if (show) m_pBossDeathDirectionManager->Show(frs);
  else m_pBossDeathDirectionManager->Hide();
}

void VQuenvarelSceneManager::AddBossDepthDirection(VisBaseEntity_cl& entity) {
  // Nothing is made here, so entities added before the first ShowBossDeathDirection call are
  // dropped silently. The same order holds for the particle and character forms.
  if (m_pBossDeathDirectionManager && EffectRenderer()) m_pBossDeathDirectionManager->AddEntity(&entity);
}

void VQuenvarelSceneManager::AddBossDepthDirection(VisParticleEffect_cl& effect) {
  if (m_pBossDeathDirectionManager && EffectRenderer()) m_pBossDeathDirectionManager->AddObject(&effect);
}

void VQuenvarelSceneManager::AddBossDepthDirection(const VEffectCharacter_t& c) {
  if (m_pBossDeathDirectionManager && EffectRenderer()) m_pBossDeathDirectionManager->AddMover(c.pCharacter, c.entities);
}

// The temporary MoverCharacter lives until the end of this full expression, so its lists cover the
// whole call but nothing beyond it. The CMover forms below rely on the same rule.
void VQuenvarelSceneManager::AddBossDepthDirection(CMover& mover) { AddBossDepthDirection(MoverCharacter(mover, false).c); }

void VQuenvarelSceneManager::DeleteBossDepthDirection(VisBaseEntity_cl& entity) {
  if (m_pBossDeathDirectionManager && EffectRenderer()) m_pBossDeathDirectionManager->RemoveEntity(&entity);
}

void VQuenvarelSceneManager::DeleteBossDepthDirection(VisParticleEffect_cl& effect) {
  if (m_pBossDeathDirectionManager && EffectRenderer()) m_pBossDeathDirectionManager->RemoveObject(&effect);
}

void VQuenvarelSceneManager::DeleteBossDepthDirection(const VEffectCharacter_t& c) {
  if (m_pBossDeathDirectionManager && EffectRenderer()) m_pBossDeathDirectionManager->RemoveMover(c.pCharacter, c.entities);
}

// The entity list is gathered anew at this moment, so it shows what the character carries now,
// which may differ from what it carried when it was added. The character pointer goes along with
// it.
void VQuenvarelSceneManager::DeleteBossDepthDirection(CMover& mover) { DeleteBossDepthDirection(MoverCharacter(mover, false).c); }

// Object motion blur

void VQuenvarelSceneManager::AddMotionBlurEntity(VisBaseEntity_cl& entity, float fDuration, float fVelocity) {
  // Option and distance are tested before the manager is asked for, so a rejected entity does not
  // cause one to be made.
  if (!MotionBlurOption() || !NearTheMainCamera(entity)) return;
  if (VMotionBlurManager* m = MotionBlurManager(EffectRenderer())) m->AddEntity(&entity, fDuration, fVelocity);
}

void VQuenvarelSceneManager::AddMotionBlurMover(const VEffectCharacter_t& c, float fDuration, float fVelocity) {
  // Only the own player's character is blurred this way. A caller that builds c itself must fill
  // in bOwnPlayer; the CMover form below has it asked by passing true.
  if (!c.pCharacter || !MotionBlurOption() || !c.bOwnPlayer) return;
  if (VMotionBlurManager* m = MotionBlurManager(EffectRenderer())) m->AddMover(c.pCharacter, c.szName, c.entities, fDuration, fVelocity);
}

void VQuenvarelSceneManager::AddMotionBlurMover(CMover& mover, float fDuration, float fVelocity) {
  AddMotionBlurMover(MoverCharacter(mover, true).c, fDuration, fVelocity);
}

void VQuenvarelSceneManager::AttachMotionBlurMover(const VEffectCharacter_t& c, float fVelocity) {
  // Attaching takes no duration and asks neither the option nor whether this is the own player, so
  // both are up to the caller.
  if (!c.pCharacter) return;
  if (VMotionBlurManager* m = MotionBlurManager(EffectRenderer())) m->AttachMover(c.pCharacter, c.szName, c.entities, fVelocity);
}

void VQuenvarelSceneManager::AttachMotionBlurMover(CMover& mover, float fVelocity) { AttachMotionBlurMover(MoverCharacter(mover, false).c, fVelocity); }

void VQuenvarelSceneManager::DeleteMotionBlurEntity(VisBaseEntity_cl& entity) {
  // Removing an entity works without a renderer, so records can still be dropped once the renderer
  // is gone.
  if (m_pMotionBlurManager) m_pMotionBlurManager->RemoveEntity(&entity);
}

void VQuenvarelSceneManager::DeleteMotionBlurMover(const VEffectCharacter_t& c) {
  if (m_pMotionBlurManager && EffectRenderer()) m_pMotionBlurManager->RemoveMover(c.pCharacter, c.entities);
}

void VQuenvarelSceneManager::DeleteMotionBlurMover(CMover& mover) { DeleteMotionBlurMover(MoverCharacter(mover, false).c); }

void VQuenvarelSceneManager::SetMotionBlurIntensity(float fIntensity) {
  if (!std::isfinite(fIntensity)) return;
  // The manager is made if need be, so a value set before the first blurred object is not lost.
  if (VMotionBlurManager* m = MotionBlurManager(EffectRenderer())) m->m_fIntensity = fIntensity;
}

void VQuenvarelSceneManager::SetMotionBlurVelocity(float fVelocity) {
  if (!std::isfinite(fVelocity)) return;
  if (VMotionBlurManager* m = MotionBlurManager(EffectRenderer())) m->SetVelocity(fVelocity);
}

VCharacterTraceRenderComponent* VQuenvarelSceneManager::AddCharacterTraceRender(CMover& mover) {
  // Each call makes a new component, because a component belongs to one owner and cannot be shared
  // between the character and its equipment entities.
  auto make = [] {
    return VSmartPtr<VCharacterTraceRenderComponent>(
        new VCharacterTraceRenderComponent(0.1f, 3.0f, VColorRef(255, 185, 104, 255), VCharacterTraceRenderComponent::MOVECHECK_POSITION, 0));
  };
  // Each component joining is a call out (its set-up, what hears its owner): the host may
  // take components off, let go of the equipment or remove the character there. The
  // character is held, each component is held while it joins (a throw lets it go), and the
  // equipment is looked up anew after each one: the walk ends once it was let go of or the
  // character was removed. The character's own component is answered while it is still on it.
  // A character on its way out gets none (null).
  if (mover.IsOnItsWayOut()) return nullptr;
  const CMover::CallOut callOut(&mover);
  const VSmartPtr<VCharacterTraceRenderComponent> trace = make();
  mover.AddComponent(trace);
  // The function returns a plain pointer while the local reference ends with it. It is therefore
  // handed out only if the character still owns the component and so keeps it alive; otherwise the
  // answer is null.
  auto answer = [&] { return trace->GetOwner() == &mover ? trace.GetPtr() : nullptr; };
  CEquipItem* const equip = mover.GetEquipPtr();
  if (!equip || callOut.IsTakenAway()) return answer();
  // The pointer is compared with the one read at the start, so equipment replaced by another
  // object ends the walk just as equipment let go of does.
  auto gone = [&] { return callOut.IsTakenAway() || mover.GetEquipPtr() != equip; };
  // The equipment's shown entities: the base parts 1 to 6, then the 18 slots in order,
  // each item with its second and promotion entities. An entity shared by several
  // slots gets one component.
  std::vector<const VisBaseEntity_cl*> done;
  // False means the whole walk must stop. True means this slot is finished, also when it is empty
  // or its item is not valid, and the next one may follow.
  auto addItem = [&](bool base, unsigned char n) {
    for (int k = 0; k < 3; ++k) {
      if (gone()) return false;
      // The item is fetched again for each of its three entities, as the component added in the
      // round before may have led to the slot being emptied or refilled.
      CItem* item = base ? equip->GetBaseEquipItem(n) : equip->GetEquipItem(n);
      if (!item || !item->IsValid()) return true;
      VisBaseEntity_cl* e = k == 0 ? item->GetEntity() : k == 1 ? item->GetSecondEntity() : item->GetPromoSubEntity();
      // The character itself already has its component, and entities being disposed of or visible
      // in no context are passed over. The loop goes on, since the item's other entities may still
      // qualify.
      if (!e || e == &mover || e->IsDisposing() || e->GetVisibleBitmask() == 0) continue;
      // If slots 3 and 5 share one entity, it is recorded at slot 3 and skipped at slot 5, where
      // the item's second and promotion entities are still looked at. The recorded pointers are
      // only compared, not followed, so an entity that has since gone is not read.
      if (std::find(done.begin(), done.end(), e) != done.end()) continue;
      done.push_back(e);
      e->AddComponent(make());
    }
    return true;
  };
  // Base part 0 is left out on purpose of the range, while the equipment slots below start at 0.
  // The character's own component is answered wherever the walk ends.
  for (unsigned char n = 1; n < CEquipItem::BASE_PART_COUNT; ++n)
    if (!addItem(true, n)) return answer();
  for (unsigned char slot = 0; slot < CEquipItem::SLOT_COUNT; ++slot)
    if (!addItem(false, slot)) return answer();
  return answer();
}

ObjectMotionBlur* VQuenvarelSceneManager::SearchObjectMotionBlur(VisBaseEntity_cl& entity) {
  return m_pMotionBlurManager && EffectRenderer() ? m_pMotionBlurManager->Find(&entity) : nullptr;
}

// Fake HDR

void VQuenvarelSceneManager::AddFakeHDREntity(VisBaseEntity_cl* entity) {
  if (VFakeHDRManager* m = FakeHDRManager(EffectRenderer())) m->AddEntity(entity);
}

void VQuenvarelSceneManager::AddFakeHDRMover(const VEffectCharacter_t& c) {
  if (!c.pCharacter) return;
  if (VFakeHDRManager* m = FakeHDRManager(EffectRenderer())) m->AddMover(c.pCharacter, c.entities);
}

void VQuenvarelSceneManager::AddFakeHDRMover(CMover* mover) {
  if (mover) AddFakeHDRMover(MoverCharacter(*mover, false).c);
}

void VQuenvarelSceneManager::DeleteFakeHDREntity(VisBaseEntity_cl* entity) {
  if (m_pFakeHDRManager && EffectRenderer()) m_pFakeHDRManager->RemoveEntity(entity);
}

void VQuenvarelSceneManager::DeleteFakeHDRMover(const VEffectCharacter_t& c) {
  if (m_pFakeHDRManager && c.pCharacter) m_pFakeHDRManager->RemoveMover(c.pCharacter, c.entities);
}

void VQuenvarelSceneManager::DeleteFakeHDRMover(CMover* mover) {
  if (mover) DeleteFakeHDRMover(MoverCharacter(*mover, false).c);
}

// Custom rim lighting

void VQuenvarelSceneManager::AddPostProcessCustomRimLightingEntity(VisBaseEntity_cl* entity) {
  // The null test must come before the distance test, which takes a reference. As in the motion
  // blur operations, all conditions come before the manager is made.
  if (!m_bEnableRimLight || !entity || !MotionBlurOption() || !NearTheMainCamera(*entity)) return;
  if (VCustomRimLightingManager* m = CustomRimLightingManager(EffectRenderer())) m->AddEntity(entity, 1.0f, 1.0f, VColorRef(255, 255, 255, 255), 0.0f);
}

void VQuenvarelSceneManager::AddPostProcessCustomRimLightingMover(const VEffectCharacter_t& c, float fDuration, float fValue,
                                                                  const VColorRef& colour, float fElapsed) {
  if (!m_bEnableRimLight || !MotionBlurOption() || !c.pCharacter) return;
  // The list with hidden parts is used, matching the list that the delete operation passes, so
  // that what is lit here can be found again there.
  if (VCustomRimLightingManager* m = CustomRimLightingManager(EffectRenderer())) m->AddMover(c.pCharacter, c.allEntities, fDuration, fValue, colour, fElapsed);
}

void VQuenvarelSceneManager::AddPostProcessCustomRimLightingMover(CMover* mover, float fDuration, float fValue, const VColorRef& colour,
                                                                  float fElapsed) {
  if (mover) AddPostProcessCustomRimLightingMover(MoverCharacter(*mover, false).c, fDuration, fValue, colour, fElapsed);
}

void VQuenvarelSceneManager::BackupPostProcessCustomRimLightingMover(const VEffectCharacter_t& c, float& fDuration, float& fElapsed,
                                                                     float& fValue, VColorRef& colour) {
  if (!m_pCustomRimLightingManager || !EffectRenderer()) return;
  // When the character has no light the four outputs stay untouched, so callers must give them
  // usable values first. The order differs from the adding call: here elapsed time is the second
  // float and value the third, there value is second and elapsed time last. Both are floats, so a
  // swap compiles without complaint.
  if (const VCustomRimLightingObject* o = m_pCustomRimLightingManager->Find(c.pCharacter)) {
    fDuration = o->m_fDuration;
    fElapsed = o->m_fElapsed;
    fValue = o->m_fValue;
    colour = o->m_Colour;
  }
}

void VQuenvarelSceneManager::BackupPostProcessCustomRimLightingMover(CMover* mover, float& fDuration, float& fElapsed, float& fValue,
                                                                     VColorRef& colour) {
  if (mover) BackupPostProcessCustomRimLightingMover(MoverCharacter(*mover, false).c, fDuration, fElapsed, fValue, colour);
}

void VQuenvarelSceneManager::AddSkillQuarter(const VEffectCharacter_t& c, float fDuration, float fValue, float fPulseSpeed,
                                             const VColorRef& colour, bool bEquipment, int iUnused) {
  VCustomRimLightingManager* m = CustomRimLightingManager(EffectRenderer());
  if (!m) return;
  // Either the character's shown entities are lit as one, or just those of its first equipment
  // item, each on its own. With no valid item in that slot the list is empty and the loop adds
  // nothing.
  if (!bEquipment) {
    m->AddSkillQuarterMover(c.pCharacter, c.entities, fDuration, fValue, fPulseSpeed, colour, iUnused);
    return;
  }
  for (VisBaseEntity_cl* e : c.itemEntities) m->AddSkillQuarterEntity(e, fDuration, fValue, fPulseSpeed, colour, iUnused);
}

void VQuenvarelSceneManager::AddSkillQuarter(CMover* mover, float fDuration, float fValue, float fPulseSpeed, const VColorRef& colour,
                                             bool bEquipment, int iUnused) {
  if (mover) AddSkillQuarter(MoverCharacter(*mover, false).c, fDuration, fValue, fPulseSpeed, colour, bEquipment, iUnused);
}

void VQuenvarelSceneManager::DeletePostProcessCustomRimLightingEntity(VisBaseEntity_cl* entity) {
  if (m_pCustomRimLightingManager) m_pCustomRimLightingManager->RemoveEntity(entity);
}

void VQuenvarelSceneManager::DeletePostProcessCustomRimLightingMover(const VEffectCharacter_t& c) {
  // Every entity the character lists, hidden equipment included, so that nothing of it stays lit.
  if (m_pCustomRimLightingManager && c.pCharacter) m_pCustomRimLightingManager->RemoveMover(c.pCharacter, c.allEntities);
}

void VQuenvarelSceneManager::DeletePostProcessCustomRimLightingMover(CMover* mover) {
  if (mover) DeletePostProcessCustomRimLightingMover(MoverCharacter(*mover, false).c);
}

VCustomRimLightingObject* VQuenvarelSceneManager::SearchCustomRimLightingObject(VisBaseEntity_cl* entity) {
  return m_pCustomRimLightingManager && EffectRenderer() ? m_pCustomRimLightingManager->Find(entity) : nullptr;
}

// Screen focusing

void VQuenvarelSceneManager::ShowScreenFocusing(eScreenFocusingState state, float fSpeed) {
  if (VScreenFocusingManager* m = ScreenFocusingManager(EffectRenderer())) m->ShowEffect(state, fSpeed);
}

void VQuenvarelSceneManager::AddScreenFocusing(VisBaseEntity_cl* entity, float fBlurValue, const VColorRef& colour) {
  if (VScreenFocusingManager* m = ScreenFocusingManager(EffectRenderer())) m->AddEntity(entity, fBlurValue, colour);
}

void VQuenvarelSceneManager::AddScreenFocusing(const VEffectCharacter_t& c, float fBlurValue, const VColorRef& colour) {
  if (VScreenFocusingManager* m = ScreenFocusingManager(EffectRenderer())) m->AddMover(c.pCharacter, c.entities, fBlurValue, colour);
}

void VQuenvarelSceneManager::AddScreenFocusing(CMover* mover, float fBlurValue, const VColorRef& colour) {
  if (mover) AddScreenFocusing(MoverCharacter(*mover, false).c, fBlurValue, colour);
}

void VQuenvarelSceneManager::AddScreenFocusing(VisParticleEffect_cl* effect) {
  if (!effect) return;
  // Making the manager calls out (its post-processor's set-up writes lines the host hears):
  // the effect is held across it, and one removed meanwhile (disposed) is added nowhere.
  const VCallHold<VisParticleEffect_cl> hold(effect);
  // The manager has to be fetched before IsDisposed is asked: its making is what may remove the
  // effect, so an earlier test would miss that.
  VScreenFocusingManager* m = ScreenFocusingManager(EffectRenderer());
  if (m && !effect->IsDisposed()) m->AddParticleEffect(effect);
}

void VQuenvarelSceneManager::DeleteScreenFocusing(VisBaseEntity_cl* entity) {
  if (m_pScreenFocusingManager) m_pScreenFocusingManager->RemoveEntity(entity);
}

void VQuenvarelSceneManager::DeleteScreenFocusing(const VEffectCharacter_t& c) {
  if (m_pScreenFocusingManager && c.pCharacter) m_pScreenFocusingManager->RemoveMover(c.pCharacter, c.entities);
}

void VQuenvarelSceneManager::DeleteScreenFocusing(CMover* mover) {
  if (mover) DeleteScreenFocusing(MoverCharacter(*mover, false).c);
}

void VQuenvarelSceneManager::DeleteScreenFocusing(VisParticleEffect_cl* effect) {
  // The erase result tells whether the effect was listed, so the log line below appears only for
  // an actual removal.
  if (!m_pScreenFocusingManager || !effect || !m_pScreenFocusingManager->EraseParticleEffect(effect)) return;
  VisParticleEffectFile_cl* file = effect->GetSourceEffect();
  const char* name = file ? file->GetFilename() : "";
  // Only the part after the last backslash is logged: fx\hit\spark.xml becomes spark.xml. A name
  // without a backslash, or one using forward slashes, is logged whole.
  if (const char* slash = strrchr(name, '\\')) name = slash + 1;
  CDebugLog::GetInstance()->ShowLog(1, "delete particle %s", name);
}

VScreenFocusingObject* VQuenvarelSceneManager::SearchScreenFocusingObject(VisBaseEntity_cl* entity) {
  return m_pScreenFocusingManager && EffectRenderer() ? m_pScreenFocusingManager->Find(entity) : nullptr;
}

// Movement

void VQuenvarelSceneManager::MovementObject(const VEffectCharacter_t& c, float fDuration, float fInterval, float fCopyLifetime,
                                            const VColorRef& colour, bool bEquipment) {
  // The own-player rule applies only when a character is given. A description with no character
  // but with entities passes, unlike in AddMotionBlurMover, which turns it away.
  if (!MotionBlurOption() || (c.pCharacter && !c.bOwnPlayer)) return;
  VMovementManager* m = MovementManager(EffectRenderer());
  if (!m) return;
  if (!bEquipment) {
    m->AddMover(c.pCharacter, c.entities, fDuration, fInterval, fCopyLifetime, colour);
    return;
  }
  for (VisBaseEntity_cl* e : c.itemEntities) m->AddEntity(e, fDuration, fInterval, fCopyLifetime, colour);
}

void VQuenvarelSceneManager::MovementObject(CMover* mover, float fDuration, float fInterval, float fCopyLifetime, const VColorRef& colour,
                                            bool bEquipment) {
  // True is needed here because the form above reads bOwnPlayer; with false the character would be
  // judged by the field's default.
  if (mover) MovementObject(MoverCharacter(*mover, true).c, fDuration, fInterval, fCopyLifetime, colour, bEquipment);
}

void VQuenvarelSceneManager::DeleteMovementEntity(VisBaseEntity_cl* entity) {
  if (m_pMovementManager && EffectRenderer()) m_pMovementManager->RemoveEntity(entity);
}

void VQuenvarelSceneManager::DeleteMovementMover(const VEffectCharacter_t& c) {
  if (m_pMovementManager && c.pCharacter) m_pMovementManager->RemoveMover(c.pCharacter, c.entities);
}

void VQuenvarelSceneManager::DeleteMovementMover(CMover* mover) {
  if (mover) DeleteMovementMover(MoverCharacter(*mover, false).c);
}

VMovementObject* VQuenvarelSceneManager::SearchMovementObject(VisBaseEntity_cl* entity) {
  // This lookup does not ask for the renderer, unlike the motion blur, rim light and focusing
  // searches, so records can be found even without one.
  return m_pMovementManager ? m_pMovementManager->Find(entity) : nullptr;
}

// Sway

void VQuenvarelSceneManager::AddSwayObject(const VEffectCharacter_t& c) {
  if (VSwayObjectManager* m = SwayObjectManager(EffectRenderer())) m->AddMover(c.pCharacter, c.entities);
}

void VQuenvarelSceneManager::AddSwayObject(CMover* mover) {
  if (mover) AddSwayObject(MoverCharacter(*mover, false).c);
}

void VQuenvarelSceneManager::DeleteSwayObjectEntity(VisBaseEntity_cl* entity) {
  if (m_pSwayObjectManager && EffectRenderer()) m_pSwayObjectManager->RemoveEntity(entity);
}

void VQuenvarelSceneManager::DeleteSwayObjectMover(const VEffectCharacter_t& c) {
  if (m_pSwayObjectManager && EffectRenderer() && c.pCharacter) m_pSwayObjectManager->RemoveMover(c.pCharacter, c.entities);
}

void VQuenvarelSceneManager::DeleteSwayObjectMover(CMover* mover) {
  if (mover) DeleteSwayObjectMover(MoverCharacter(*mover, false).c);
}

VSwayObject* VQuenvarelSceneManager::SearchSwayObject(VisBaseEntity_cl* entity) {
  return m_pSwayObjectManager ? m_pSwayObjectManager->Find(entity) : nullptr;
}

// Every manager

void VQuenvarelSceneManager::RemoveSpecialEffects(VisBaseEntity_cl* entity) {
  if (!entity) return;
  // Only managers that exist are asked, and none is made. Movement, fake HDR and sway are cleared
  // only while there is a renderer, the other three in any case. The boss-death manager is not
  // touched, so an entity added there has to be removed with DeleteBossDepthDirection.
  if (m_pMotionBlurManager) m_pMotionBlurManager->RemoveEntity(entity);
  if (m_pMovementManager && EffectRenderer()) m_pMovementManager->RemoveEntity(entity);
  if (m_pCustomRimLightingManager) m_pCustomRimLightingManager->RemoveEntity(entity);
  if (m_pFakeHDRManager && EffectRenderer()) m_pFakeHDRManager->RemoveEntity(entity);
  if (m_pScreenFocusingManager) m_pScreenFocusingManager->RemoveEntity(entity);
  if (m_pSwayObjectManager && EffectRenderer()) m_pSwayObjectManager->RemoveEntity(entity);
}

bool VQuenvarelSceneManager::IsSpecialEffectsObjectList(eSpecialEffectType kind, VisBaseEntity_cl* entity) {
  // A kind outside the range answers true before the entity is looked at, so even a null entity
  // gives true in that case.
  if (kind < SPECIALEFFECT_RIMLIGHTING || kind > SPECIALEFFECT_ALL) return true;
  // The motion blur search below takes a reference, so null has to be turned away before it.
  if (!entity) return false;
  // The managers searched for each kind: every one but the kind's own.
  const bool rim = kind != SPECIALEFFECT_RIMLIGHTING, focusing = kind != SPECIALEFFECT_SCREENFOCUSING, movement = kind != SPECIALEFFECT_MOVEMENT,
             blur = kind != SPECIALEFFECT_MOTIONBLUR, sway = kind != SPECIALEFFECT_SWAY;
  // The answer says whether some other effect still lists the entity. Asked with
  // SPECIALEFFECT_MOTIONBLUR, an entity that is only motion blurred gives false, and one that also
  // sways gives true. SPECIALEFFECT_ALL excludes none of the five. Fake HDR and boss-death records
  // are not consulted.
  return (rim && SearchCustomRimLightingObject(entity)) || (focusing && SearchScreenFocusingObject(entity)) ||
         (blur && SearchObjectMotionBlur(*entity)) || (movement && SearchMovementObject(entity)) || (sway && SearchSwayObject(entity));
}
