// The sweeps' action `callers`: the public operations docs/call-outs.md allows a callee on
// the objects whose operations are in progress (CallerOperations.h), one table per class.
#include "Support/CallerOperations.h"

#ifdef QV_CALL_OUT_SWEEP

#include <type_traits>

#include "Base/VDispatch.h"
#include "Base/VManagedResource.h"
#include "Base/VResourceManager.h"
#include "Characters/AttachNodeEntity_cl.h"
#include "Characters/CAttachItem.h"
#include "Characters/CEquipItem.h"
#include "Characters/CItem.h"
#include "Characters/CMover.h"
#include "Characters/VPartsEntity.h"
#include "Characters/VPublicTransport_cl.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerDetectorComponent.h"
#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "Components/CollisionAnimation/CollisionAnimationComponent.h"
#include "Components/DecalParticle/DecalParticlePostProcess.h"
#include "Components/Destruction/VDestructionComponent.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponent.h"
#include "Components/DirectingOfPrefab/VDirectingOfPrefabComponent.h"
#include "Components/TraceRender/VCharacterTraceRenderComponent.h"
#include "Components/WeaponTrajectory/WeaponTrajectoryComponent.h"
#include "CutScene/Camera/CutSceneCamera.h"
#include "CutScene/Camera/VCinematicCameraTester_cl.h"
#include "CutScene/Clips/VCinematicActor_cl.h"
#include "CutScene/Display/VElectronicDisplay_cl.h"
#include "CutScene/Talk/VGroupTalkObject.h"
#include "CutScene/Timeline/CutScene.h"
#include "Effects/ChainLightning.h"
#include "Effects/ContinuityObject.h"
#include "Effects/FlareHole_cl.h"
#include "Effects/GameParticleEffect_cl.h"
#include "Effects/GameParticleMesh_cl.h"
#include "Effects/GameParticlePrefab_cl.h"
#include "Effects/GameParticle_cl.h"
#include "Effects/GameProjectile.h"
#include "Effects/VChainBase_cl.h"
#include "Effects/VProjectileBase_cl.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EventObjects/VEventObjectResource.h"
#include "EventObjects/VGateEntity_cl.h"
#include "Plugin/PerformanceTraveler.h"
#include "Plugin/VObjectManagerBase_cl.h"
#include "Renderer/Capture/VRenderTargetObjectManager.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/VisBaseEntity_cl.h"

namespace CallerOperations {
namespace {

// The docs' rows the operations cite (docs/call-outs.md unless named otherwise).
constexpr const char* EFFECTS = "Overrides of classes the host derives, Effects: removed meanwhile, an effect lives until the safe point; a reset from inside ends the running walk";
constexpr const char* HUB8_EFFECTS = "Hub notices, 8 sound event play (projectiles, the trap, chain lightning): reset or remove the effect; let characters go";
constexpr const char* CHAIN_LINKS = "Walks that call out, ChainLightning link walks: a handler may release or remake the links, reset or fire the chain again";
constexpr const char* CHAIN_TRIGGER = "Overrides of classes the host derives, Effects: an override may give the chain another trigger or take it";
constexpr const char* ROWS = "Walks that call out, ContinuityObject::UpdateRow: the moves may dispose of or release the row, grow or shrink it";
constexpr const char* SETOWNER = "Components and objects in the world, SetOwner and OnOwnerTransformChanged: a component may take itself off, take other components off or drop the owner";
constexpr const char* COMPONENT_WALKS = "Walks that call out, the component managers' frame walks: a component's work may take components off, also itself";
// Cited by the generic entity row near the end of MakeRows(); the Remove rows of the named classes
// cite their own class's rule instead. That the call only marks the entity is the ground for
// giving Remove rows bUnheld true: the object is still there for an operation that took no hold on
// it.
constexpr const char* REMOVE = "docs/engine-core.md, Calls out and level changes: Remove() is never deferred, it only marks the entity (disposed at the next safe point)";
constexpr const char* DOOR = "Hub notices, 8 sound event play (VGateEntity_cl::Open / Close): remove the door; take its components off; open or close it again";
constexpr const char* CUTSCENE_ENTITIES = "Walks that call out, cut-scene entities: an actor removed takes no control; the camera tester removed is placed no further";
constexpr const char* PARTICLES = "Walks that call out, VCharacterParticleComponent: showing, hiding, making and moving an object may hide or remove it, take the lists down, take the component off or remove the character";
constexpr const char* PREVIEW = "Walks that call out, VPublicTransport_cl::MoveEditorView: a listener may remove or destroy the preview or let go of the carrier";
constexpr const char* DISPLAY = "Overrides of classes the host derives, movie receivers: a display's operation holds it; one removed goes on";
constexpr const char* TRAVELLER = "Hub notices, 14 camera message, 15 performance traveller: play or stop again";
constexpr const char* CAMERA = "Walks that call out, the cut scene's camera: what hears the move may destroy the cut scene or load its camera path anew";
constexpr const char* ATTACH = "Walks that call out, CAttachItem::Update: each particle's move may detach the item or take the particle component away";
constexpr const char* CHARACTER = "Hub notices, 0 sequence changed and 27 item entity destroyed: take the character's components off; free its equipment; remove the item's entity; let go of the character";
constexpr const char* CARRIED = "Walks that call out, CMover::PreThinkFunction: the bone override and each carried entity may drop any attachment";
constexpr const char* RESOURCE = "Engine services, Resources: a resource's load or unload may take it out of its manager";
constexpr const char* TALK = "Talk: once the host started, ended, skipped or cleared the group meanwhile, it shows no line and starts no voice";
constexpr const char* CUTSCENE = "Hub notices, 3, 7 ... (cut-scene clips): stop, seek, read again, edit or destroy the cut scene; remove the player or name another";
constexpr const char* MANAGER = "Overrides of classes the host derives, VObjectManagerBase_cl: an override or a message handler may let characters go (RemoveEntity, RemoveAllEntity)";
constexpr const char* CAPTURE = "docs/screen-effects.md, Object screenshots: the manager ended while it captures (DestroyInstance) finishes on what it holds";
constexpr const char* OWNER_DISPOSE = "Walks that call out, VisParticleGroupManager_cl::Tick: disposing an instance takes its components off, which may dispose of instances";

// A static_cast from void* adjusts no base-class offset, so p must have been a T* when it became a
// void*. Candidates() keeps this rule by pairing a row only with a record whose class equals the
// row's typeid; a pointer to a derived or base class passed here could be misread.
template <class T>
T* As(void* p) {
  return static_cast<T*>(p);
}

// Goes through T* first, so that the second, implicit conversion can apply the offset of the
// VTypedObject base. Whether T has that base is settled at compile time; for a class without it
// the result is null, and Describe() falls back to the class name written in the row.
template <class T>
VTypedObject* Typed(void* p) {
  if constexpr (std::is_convertible_v<T*, VTypedObject*>) return static_cast<T*>(p);
  else return nullptr;
}

// The operation with the description of its object.
struct Row {
  // Candidates carry the address of this member, and RowOf() finds the row again by that address,
  // so a Row must not move once Rows() has handed it out.
  Operation m_Operation;
  // Turns the recorded object pointer into its typed base for Describe(), or gives null when the
  // row's class has none.
  VTypedObject* (*m_pfnTyped)(void*);
};

// Ties one class to one operation. T must be the very class under which the engine records the
// operation in progress, since it fixes both the typeid compared in Candidates() and the cast made
// in the two functions. bUnheld true offers the row even while the operation in progress does not
// hold its object; false asks for a hold. pfnRun may rely on whatever pfnApplies has just checked.
// The lambdas passed in must capture nothing, or they would not convert to function pointers.
template <class T>
Row Make(const char* szClass, const char* szName, const char* szAllowedBy, bool bUnheld, bool (*pfnApplies)(void*), void (*pfnRun)(void*)) {
  return {{&typeid(T), szClass, szName, szAllowedBy, bUnheld, pfnApplies, pfnRun}, &Typed<T>};
}

// For operations that have no precondition on the object's state, so that they can also be picked
// when they repeat what was already done.
bool Always(void*) { return true; }

// An entity not yet removed; its Remove() marks it.
template <class T>
Row RemoveRow(const char* szClass, const char* szAllowedBy) {
  // Offered without a hold (true). An entity already disposing is left out, so a second pick at a
  // later call out does not mark it again.
  return Make<T>(
      szClass, "Remove", szAllowedBy, true, [](void* p) { return !As<T>(p)->IsDisposing(); }, [](void* p) { As<T>(p)->Remove(); });
}

// A component on an owner, taken off it.
template <class T>
Row TakeOffRow(const char* szClass, const char* szAllowedBy) {
  // Needs a hold (false), because taking the component off may drop the last reference to it while
  // its own operation is still running. The run function uses GetOwner() without a null test and
  // relies on the condition here.
  return Make<T>(
      szClass, "RemoveComponent (taken off its owner)", szAllowedBy, false, [](void* p) { return As<T>(p)->GetOwner() != nullptr; },
      [](void* p) {
        T* c = As<T>(p);
        c->GetOwner()->RemoveComponent(c);
      });
}

// The game particles: hidden or removed.
template <class T>
void AddParticleRows(std::vector<Row>& rows, const char* szClass) {
  // The two rows differ in what they ask for: Remove is offered with or without a hold, Hide only
  // while the particle is held.
  rows.push_back(RemoveRow<T>(szClass, EFFECTS));
  rows.push_back(Make<T>(szClass, "Hide", PARTICLES, false, &Always, [](void* p) { As<T>(p)->Hide(); }));
}

// The item in equipment slot 0, or null. The equipment is asked for only after HasEquip() has said
// yes; callers must still test the result, since the slot itself may be empty.
CItem* Weapon(CMover* m) { return m->HasEquip() ? m->GetEquip().GetEquipItem(0) : nullptr; }

// The order of the rows is part of the result: Pick() chooses by index, so a row added, moved or
// taken out can make the same seed choose another operation. A row for a base class does not serve
// records of derived classes, as Candidates() compares types exactly; each recorded class needs
// rows of its own.
std::vector<Row> MakeRows() {
  std::vector<Row> rows;
  // Projectiles.
  rows.push_back(RemoveRow<GameProjectile>("GameProjectile", EFFECTS));
  rows.push_back(Make<GameProjectile>("GameProjectile", "ResetProjectile", HUB8_EFFECTS, false, &Always,
                                      [](void* p) { As<GameProjectile>(p)->ResetProjectile(); }));
  // The object in progress is the projectile, but the one removed is its target. The condition
  // leaves out a missing target, a target that is no entity and one already disposing; the run
  // function repeats the cast without testing it, so it must follow the condition with nothing in
  // between.
  rows.push_back(Make<GameProjectile>(
      "GameProjectile", "Remove (its target)", HUB8_EFFECTS, false,
      [](void* p) {
        auto* target = vdynamic_cast<VisBaseEntity_cl>(As<GameProjectile>(p)->GetTarget());
        return target && !target->IsDisposing();
      },
      [](void* p) { vdynamic_cast<VisBaseEntity_cl>(As<GameProjectile>(p)->GetTarget())->Remove(); }));
  rows.push_back(RemoveRow<VProjectileBase_cl>("VProjectileBase_cl", EFFECTS));
  rows.push_back(Make<VProjectileBase_cl>("VProjectileBase_cl", "ResetProjectile", HUB8_EFFECTS, false, &Always,
                                          [](void* p) { As<VProjectileBase_cl>(p)->ResetProjectile(); }));
  // The trap.
  rows.push_back(RemoveRow<FlareHole_cl>("FlareHole_cl", EFFECTS));
  rows.push_back(Make<FlareHole_cl>("FlareHole_cl", "ResetTrap", HUB8_EFFECTS, false, &Always, [](void* p) { As<FlareHole_cl>(p)->ResetTrap(); }));
  // Chains.
  rows.push_back(RemoveRow<VChainBase_cl>("VChainBase_cl", EFFECTS));
  rows.push_back(Make<VChainBase_cl>("VChainBase_cl", "ResetChain", HUB8_EFFECTS, false, &Always, [](void* p) { As<VChainBase_cl>(p)->ResetChain(); }));
  rows.push_back(RemoveRow<ChainLightning>("ChainLightning", EFFECTS));
  rows.push_back(Make<ChainLightning>("ChainLightning", "ResetChain", CHAIN_LINKS, false, &Always, [](void* p) { As<ChainLightning>(p)->ResetChain(); }));
  rows.push_back(Make<ChainLightning>("ChainLightning", "ReleaseAllChainEffect", CHAIN_LINKS, false, &Always,
                                      [](void* p) { As<ChainLightning>(p)->ReleaseAllChainEffect(); }));
  // Fires with the position, direction and owner the chain has at this moment, so the chain is
  // entered again from inside its own operation with its own values.
  rows.push_back(Make<ChainLightning>("ChainLightning", "Fire (again, where it stands)", CHAIN_LINKS, false, &Always, [](void* p) {
    ChainLightning* c = As<ChainLightning>(p);
    c->Fire(c->GetPosition(), c->m_vDirection, vdynamic_cast<VisBaseEntity_cl>(c->GetOwner()));
  }));
  // Offered only while a trigger is set; without one the call would have nothing to take and would
  // use up a pick.
  rows.push_back(Make<ChainLightning>(
      "ChainLightning", "SetActionEvent (its trigger taken)", CHAIN_TRIGGER, false, [](void* p) { return As<ChainLightning>(p)->GetTrigger() != nullptr; },
      [](void* p) { As<ChainLightning>(p)->SetActionEvent(nullptr); }));
  // Rows.
  rows.push_back(RemoveRow<ContinuityObject>("ContinuityObject", ROWS));
  rows.push_back(Make<ContinuityObject>("ContinuityObject", "SetParticle (the row released)", ROWS, false, &Always,
                                        [](void* p) { As<ContinuityObject>(p)->SetParticle(nullptr); }));
  // Sets the end to the row's own start, so the distance it spans becomes zero: a row standing at
  // (100, 0, 0) gets (100, 0, 0) as its end too.
  rows.push_back(Make<ContinuityObject>("ContinuityObject", "SetEndPosition (the row shrunk to its start)", ROWS, false, &Always, [](void* p) {
    ContinuityObject* row = As<ContinuityObject>(p);
    row->SetEndPosition(row->GetPosition());
  }));
  // Game particles.
  AddParticleRows<GameParticle_cl>(rows, "GameParticle_cl");
  AddParticleRows<GameParticleMesh_cl>(rows, "GameParticleMesh_cl");
  AddParticleRows<GameParticleEffect_cl>(rows, "GameParticleEffect_cl");
  AddParticleRows<GameParticlePrefab_cl>(rows, "GameParticlePrefab_cl");
  // Components.
  rows.push_back(TakeOffRow<AnimationTriggerDetectorComponent>("AnimationTriggerDetectorComponent", COMPONENT_WALKS));
  rows.push_back(TakeOffRow<VDirectingOfEntityComponent>("VDirectingOfEntityComponent", COMPONENT_WALKS));
  rows.push_back(TakeOffRow<VDestructionComponent>("VDestructionComponent", COMPONENT_WALKS));
  rows.push_back(TakeOffRow<WeaponTrajectoryComponent>("WeaponTrajectoryComponent", COMPONENT_WALKS));
  rows.push_back(TakeOffRow<VDirectingOfPrefabComponent>("VDirectingOfPrefabComponent", COMPONENT_WALKS));
  rows.push_back(TakeOffRow<VCharacterTraceRenderComponent>("VCharacterTraceRenderComponent", COMPONENT_WALKS));
  rows.push_back(TakeOffRow<CollisionAnimationComponent>("CollisionAnimationComponent", COMPONENT_WALKS));
  rows.push_back(TakeOffRow<DecalParticlePostProcess>("DecalParticlePostProcess", SETOWNER));
  rows.push_back(TakeOffRow<VCharacterParticleComponent>("VCharacterParticleComponent", PARTICLES));
  rows.push_back(Make<VCharacterParticleComponent>("VCharacterParticleComponent", "ClearAllParticles (its lists taken down)", PARTICLES, false,
                                                   &Always, [](void* p) { As<VCharacterParticleComponent>(p)->ClearAllParticles(); }));
  // Removes the character and leaves the component itself alone, which is a different case from
  // the row that takes the component off. The mover can be null, so both that and its disposal are
  // tested before the run function uses it.
  rows.push_back(Make<VCharacterParticleComponent>(
      "VCharacterParticleComponent", "Remove (its character)", PARTICLES, false,
      [](void* p) {
        CMover* m = As<VCharacterParticleComponent>(p)->GetOwnerMover();
        return m && !m->IsDisposing();
      },
      [](void* p) { As<VCharacterParticleComponent>(p)->GetOwnerMover()->Remove(); }));
  rows.push_back(TakeOffRow<CutSceneCamera>("CutSceneCamera", SETOWNER));
  rows.push_back(Make<CutSceneCamera>("CutSceneCamera", "LoadCamera (anew, no path)", CAMERA, false, &Always,
                                      [](void* p) { As<CutSceneCamera>(p)->LoadCamera("", hkvVec3()); }));
  // The door.
  rows.push_back(RemoveRow<VGateEntity_cl>("VGateEntity_cl", DOOR));
  // Neither this row nor Close looks at the door's state, so an opening door can be told to open
  // again or to close halfway.
  rows.push_back(Make<VGateEntity_cl>("VGateEntity_cl", "Open", DOOR, false, &Always, [](void* p) { As<VGateEntity_cl>(p)->Open(); }));
  rows.push_back(Make<VGateEntity_cl>("VGateEntity_cl", "Close", DOOR, false, &Always, [](void* p) { As<VGateEntity_cl>(p)->Close(); }));
  rows.push_back(Make<VGateEntity_cl>("VGateEntity_cl", "RemoveAllComponents", DOOR, false, &Always,
                                      [](void* p) { As<VGateEntity_cl>(p)->RemoveAllComponents(); }));
  // Cut-scene entities and the display.
  rows.push_back(RemoveRow<VCinematicActor_cl>("VCinematicActor_cl", CUTSCENE_ENTITIES));
  rows.push_back(RemoveRow<VCinematicCameraTester_cl>("VCinematicCameraTester_cl", CUTSCENE_ENTITIES));
  rows.push_back(RemoveRow<VElectronicDisplay_cl>("VElectronicDisplay_cl", DISPLAY));
  rows.push_back(Make<VElectronicDisplay_cl>("VElectronicDisplay_cl", "DisplayOff", DISPLAY, false, &Always,
                                             [](void* p) { As<VElectronicDisplay_cl>(p)->DisplayOff(); }));
  // Characters and what they carry.
  rows.push_back(RemoveRow<CMover>("CMover", CHARACTER));
  rows.push_back(Make<CMover>("CMover", "RemoveAllComponents", CHARACTER, false, &Always, [](void* p) { As<CMover>(p)->RemoveAllComponents(); }));
  rows.push_back(Make<CMover>(
      "CMover", "FreeEquipItem", CHARACTER, false, [](void* p) { return As<CMover>(p)->HasEquip(); }, [](void* p) { As<CMover>(p)->FreeEquipItem(); }));
  // The weapon is looked up once in the condition and again when run. The second lookup is not
  // tested, so nothing may free the equipment between the two.
  rows.push_back(Make<CMover>(
      "CMover", "ReleaseResource (its weapon)", CHARACTER, false, [](void* p) { return Weapon(As<CMover>(p)) != nullptr; },
      [](void* p) { Weapon(As<CMover>(p))->ReleaseResource(); }));
  rows.push_back(Make<CMover>("CMover", "RemoveAllMeshAttachment", CARRIED, false, &Always, [](void* p) { As<CMover>(p)->RemoveAllMeshAttachment(); }));
  rows.push_back(RemoveRow<VPartsEntity>("VPartsEntity", EFFECTS));
  rows.push_back(Make<VPublicTransport_cl>(
      "VPublicTransport_cl", "Remove (its preview)", PREVIEW, false,
      [](void* p) {
        VisBaseEntity_cl* preview = As<VPublicTransport_cl>(p)->GetPreviewEntity();
        return preview && !preview->IsDisposing();
      },
      [](void* p) { As<VPublicTransport_cl>(p)->GetPreviewEntity()->Remove(); }));
  rows.push_back(Make<CAttachItem>(
      "CAttachItem", "Detach", ATTACH, false, [](void* p) { return As<CAttachItem>(p)->IsAttached(); }, [](void* p) { As<CAttachItem>(p)->Detach(); }));
  // The component is taken off through its own owner, not through the item. Both the component and
  // its owner may be missing, hence the two tests before the run function follows the same path.
  rows.push_back(Make<CAttachItem>(
      "CAttachItem", "RemoveComponent (its particle component)", ATTACH, false,
      [](void* p) {
        VCharacterParticleComponent* c = As<CAttachItem>(p)->GetParticleComponent();
        return c && c->GetOwner();
      },
      [](void* p) {
        VCharacterParticleComponent* c = As<CAttachItem>(p)->GetParticleComponent();
        c->GetOwner()->RemoveComponent(c);
      }));
  rows.push_back(RemoveRow<AttachNodeEntity_cl>("AttachNodeEntity_cl", EFFECTS));
  rows.push_back(Make<AttachNodeEntity_cl>(
      "AttachNodeEntity_cl", "Detach", ATTACH, false, [](void* p) { return As<AttachNodeEntity_cl>(p)->IsAttached(); },
      [](void* p) { As<AttachNodeEntity_cl>(p)->Detach(); }));
  // Resources.
  rows.push_back(Make<VEventObjectResource>(
      "VEventObjectResource", "RemoveResource (out of its manager)", RESOURCE, false,
      [](void* p) { return As<VEventObjectResource>(p)->GetParentManager() != nullptr; },
      [](void* p) {
        VEventObjectResource* r = As<VEventObjectResource>(p);
        r->GetParentManager()->RemoveResource(r);
      }));
  // The performance traveller.
  rows.push_back(Make<PerformanceTraveler>("PerformanceTraveler", "Stop", TRAVELLER, false, &Always, [](void* p) { As<PerformanceTraveler>(p)->Stop(); }));
  rows.push_back(Make<PerformanceTraveler>("PerformanceTraveler", "Play", TRAVELLER, false, &Always, [](void* p) { As<PerformanceTraveler>(p)->Play(); }));
  // The talk group, the cut scene, the published manager and the capture manager: the
  // host's objects, ended, stopped or emptied (never destroyed from here).
  rows.push_back(Make<VGroupTalkObject>("VGroupTalkObject", "End", TALK, true, &Always, [](void* p) { As<VGroupTalkObject>(p)->End(); }));
  rows.push_back(Make<VGroupTalkObject>("VGroupTalkObject", "Skip", TALK, true, &Always, [](void* p) { As<VGroupTalkObject>(p)->Skip(); }));
  rows.push_back(Make<VGroupTalkObject>("VGroupTalkObject", "Clear", TALK, true, &Always, [](void* p) { As<VGroupTalkObject>(p)->Clear(); }));
  rows.push_back(Make<CutScene>("CutScene", "Stop", CUTSCENE, true, &Always, [](void* p) { As<CutScene>(p)->Stop(); }));
  rows.push_back(Make<CutScene>("CutScene", "SetCurrentTime (sought)", CUTSCENE, true, &Always, [](void* p) { As<CutScene>(p)->SetCurrentTime(0.5f); }));
  rows.push_back(Make<CutScene>("CutScene", "SetPlayer (none)", CUTSCENE, true, &Always, [](void* p) { As<CutScene>(p)->SetPlayer(nullptr); }));
  rows.push_back(Make<VObjectManagerBase_cl>("VObjectManagerBase_cl", "RemoveAllEntity", MANAGER, true, &Always,
                                             [](void* p) { As<VObjectManagerBase_cl>(p)->RemoveAllEntity(); }));
  // Both functions ignore the recorded pointer and work on the class's one instance, so the
  // condition asks whether that instance still exists rather than looking at the object.
  rows.push_back(Make<VRenderTargetObjectManager>(
      "VRenderTargetObjectManager", "DestroyInstance", CAPTURE, true, [](void*) { return VRenderTargetObjectManager::HasInstance(); },
      [](void*) { VRenderTargetObjectManager::DestroyInstance(); }));
  // The owner whose components hear (an entity, a particle effect, a static mesh, a light,
  // a mesh-buffer object...).
  rows.push_back(Make<VisTypedEngineObject_cl>(
      "VisTypedEngineObject_cl", "RemoveAllComponents", SETOWNER, false, [](void* p) { return As<VisTypedEngineObject_cl>(p)->GetComponentCount() > 0; },
      [](void* p) { As<VisTypedEngineObject_cl>(p)->RemoveAllComponents(); }));
  rows.push_back(Make<VisTypedEngineObject_cl>(
      "VisTypedEngineObject_cl", "Remove (an entity)", REMOVE, true,
      [](void* p) {
        auto* e = vdynamic_cast<VisBaseEntity_cl>(As<VisTypedEngineObject_cl>(p));
        return e && !e->IsDisposing();
      },
      [](void* p) { vdynamic_cast<VisBaseEntity_cl>(As<VisTypedEngineObject_cl>(p))->Remove(); }));
  // Unlike Remove on an entity, this asks for a hold. An object that is no particle effect, or one
  // already disposed, is left out.
  rows.push_back(Make<VisTypedEngineObject_cl>(
      "VisTypedEngineObject_cl", "DisposeObject (a particle effect)", OWNER_DISPOSE, false,
      [](void* p) {
        auto* e = vdynamic_cast<VisParticleEffect_cl>(As<VisTypedEngineObject_cl>(p));
        return e && !e->IsDisposed();
      },
      [](void* p) { vdynamic_cast<VisParticleEffect_cl>(As<VisTypedEngineObject_cl>(p))->DisposeObject(); }));
  return rows;
}

// Built at the first call and not changed afterwards. Candidates keep pointers into this vector,
// so adding to it later could move the rows and leave those pointers dangling.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = MakeRows();
  return rows;
}

// Compares addresses, not contents. An operation taken from Table() is a copy with another
// address, so it gives null here although it reads the same.
const Row* RowOf(const Operation* op) {
  for (const Row& r : Rows())
    if (&r.m_Operation == op) return &r;
  return nullptr;
}

// Reads the live object, so it must be called before Run(), which may take the object away. For a
// character whose type name is CMover and whose key is guard, the FreeEquipItem row gives
// "CMover::FreeEquipItem on CMover 'guard'"; without a typed base the text ends in "on the" and
// the row's class.
std::string Describe(const Candidate& c) {
  std::string text = std::string(c.m_pOperation->m_szClass) + "::" + c.m_pOperation->m_szName + " on ";
  const Row* row = RowOf(c.m_pOperation);
  VTypedObject* typed = row ? row->m_pfnTyped(c.m_pObject) : nullptr;
  if (!typed) return text + "the " + c.m_pOperation->m_szClass;
  text += typed->GetTypeId()->GetName();
  if (auto* e = vdynamic_cast<VisBaseEntity_cl>(typed); e && e->GetEntityKey() && *e->GetEntityKey())
    text += std::string(" '") + e->GetEntityKey() + "'";
  return text;
}

}  // namespace

// Copies of the operations in the order of the rows, made once. They are for reading the list;
// Candidates() points into Rows() instead.
const std::vector<Operation>& Table() {
  static const std::vector<Operation> table = [] {
    std::vector<Operation> t;
    for (const Row& r : Rows()) t.push_back(r.m_Operation);
    return t;
  }();
  return table;
}

// Follows the records of operations in progress from the current one outwards and lists each row
// that fits. An object with two operations in progress is listed twice, which doubles its share in
// Pick(). A held CMover, not disposing and without equipment, gives three entries per record:
// Remove, RemoveAllComponents and RemoveAllMeshAttachment. The pointers are plain ones and hold
// nothing, so the list is good only at the call out where it was made.
std::vector<Candidate> Candidates() {
  std::vector<Candidate> out;
  for (const VCallOutSweep::Progress* p = VCallOutSweep::GetInProgress(); p; p = p->m_pOuter) {
    // An operation whose own entry is being heard has called nothing yet: no callee can act
    // on its object there.
    if (!p->m_pObject || !p->IsAlive() || p->m_bOpening) continue;
    // The loop must take each row by reference, since the address of its operation goes into the
    // result; a copy would be gone after the pass.
    for (const Row& r : Rows()) {
      const Operation& op = r.m_Operation;
      // Compares the type_info objects, not their addresses, as one type may have several of them
      // across shared libraries. This test has to come before m_pfnApplies, which casts the
      // pointer to the row's class.
      if (*op.m_pClass != *p->m_pClass) continue;
      // Without a hold only the rows marked m_bUnheld stay: of the CMover rows, just Remove.
      if (!p->m_bHeld && !op.m_bUnheld) continue;
      if (!op.m_pfnApplies(p->m_pObject)) continue;
      out.push_back({&op, p->m_pObject});
    }
  }
  return out;
}

// The same seed over the same list gives the same choice: seed 17 with five candidates takes index
// 2. When it returns false, picked and text keep what they had.
bool Pick(uint64_t seed, Candidate& picked, std::string& text) {
  const std::vector<Candidate> candidates = Candidates();
  // Also keeps the remainder below from dividing by zero.
  if (candidates.empty()) return false;
  picked = candidates[(size_t)(seed % candidates.size())];
  text = Describe(picked);
  return true;
}

// Does not ask the condition again, and several run functions use pointers that only the condition
// tested. Call it at the same call out as Pick(), before anything else changes the object.
void Run(const Candidate& candidate) { candidate.m_pOperation->m_pfnRun(candidate.m_pObject); }

// Depends on nothing but its three arguments, so a run can be repeated from the same text,
// call-out number and base. The arithmetic is unsigned and wraps at 64 bits by design of the
// language.
uint64_t Seed(const std::string& text, int n, uint64_t base) {
  // FNV-1a over the text, then the call out and the base mixed in.
  uint64_t h = 1469598103934665603ull;
  // The unsigned char matters: with a plain char, bytes above 127 would be sign-extended on some
  // platforms and the seed would differ between them.
  for (unsigned char ch : text) h = (h ^ ch) * 1099511628211ull;
  // Going through uint32_t keeps a negative n to 32 bits: -1 becomes 4294967295 before the
  // multiplication, not a value with all 64 bits set.
  h ^= (uint64_t)(uint32_t)n * 0x9E3779B97F4A7C15ull;
  // The shifts on the right read h as it was before this assignment.
  h ^= base + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
  // Brings the high bits down into the low ones. Pick() takes a remainder, and with four
  // candidates, for instance, only the two lowest bits would decide.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

}  // namespace CallerOperations

#else  // a tree without the engine's record of what is in progress

namespace CallerOperations {
// The same functions with nothing behind them, so callers build unchanged: the table and the
// candidates are empty.
const std::vector<Operation>& Table() {
  static const std::vector<Operation> none;
  return none;
}
std::vector<Candidate> Candidates() { return {}; }
// False tells the caller there is nothing to run; both outputs stay untouched, as with an empty
// list in the full build.
bool Pick(uint64_t, Candidate&, std::string&) { return false; }
void Run(const Candidate&) {}
// Text and call-out number have no effect here; the base comes back as it was given.
uint64_t Seed(const std::string&, int, uint64_t base) { return base; }
}  // namespace CallerOperations

#endif
