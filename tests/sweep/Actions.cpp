// The sweep's actions: what a host does at one of its calls out, each run where
// docs/call-outs.md allows it. Every exclusion cites the rule of docs/call-outs.md
// that leaves the action to the host's own responsibility there.
#include "Actions.h"

#include <cstdio>

#include "Characters/CEquipItem.h"
#include "Characters/CItem.h"
#include "Characters/CMover.h"
#include "Characters/SDelayedProjectile.h"
#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "CutScene/Talk/VGroupTalkObject.h"
#include "CutScene/Timeline/CutScene.h"
#include "Effects/GameParticle_cl.h"
#include "EventObjects/VEventObject.h"
#include "EventObjects/VGateEntity_cl.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Sound/VFmodManager.h"
#include "Base/VDispatch.h"
#include "Support/CallerOperations.h"
#include "Support/SweepHostException.h"
#include "Support/TestSupport.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/VisStaticMeshInstance_cl.h"
#include "Vision/Vision.h"

namespace sweep {
namespace {

VisBaseEntity_cl* AsLiveEntity(VisTypedEngineObject_cl* o) {
  auto* e = o && o->IsOfType(V_RUNTIME_CLASS(VisBaseEntity_cl)) ? static_cast<VisBaseEntity_cl*>(o) : nullptr;
  return e && !e->IsDisposing() ? e : nullptr;
}

// The entity whose call out it is, or else the one the scenario is about.
VisBaseEntity_cl* EntityOf(const CallOut& c, Scenario& s) {
  if (c.component)
    if (VisBaseEntity_cl* e = AsLiveEntity(c.component->GetOwner())) return e;
  if (VisBaseEntity_cl* e = AsLiveEntity(c.object)) return e;
  return s.MainEntity();
}

// The object whose components come off: the calling component's owner, or the object
// whose call out it is.
VisTypedEngineObject_cl* OwnerOf(const CallOut& c) {
  if (c.component) return c.component->GetOwner();
  return c.object;
}

CItem* Weapon(CMover* m) { return m && m->HasEquip() ? m->GetEquip().GetEquipItem(0) : nullptr; }

// The talk group and the cut scene are the host's to act on while it drives them: once
// it deleted the group (or let go of its last reference to the cut scene) it touches
// neither again, not even from the calls out of their own destruction
// (docs/call-outs.md: an object nobody holds "belongs to its maker, and its maker must
// not destroy it from inside the call"; the group is not reference counted, so its
// deletion is its maker's once).
bool TalkGroupUsable(Scenario& s) { return s.TalkGroup() != nullptr; }
bool CutUsable(Scenario& s) { return s.Cut() != nullptr; }

// The sound manager's events (the call out's first), held: stopping or removing one
// tells its handlers, which may remove the others.
std::vector<VFmodEventPtr> SoundEvents(const CallOut& c, bool bPlayingOnly) {
  std::vector<VFmodEventPtr> events;
  if (c.event && (!bPlayingOnly || c.event->IsPlaying())) events.emplace_back(c.event);
  VFmodManager& m = VFmodManager::GlobalManager();
  for (int i = 0; i < m.GetEventCount(); ++i)
    if (VFmodEvent* e = m.GetEvent(i); e && e != c.event && (!bPlayingOnly || e->IsPlaying())) events.emplace_back(e);
  return events;
}

std::vector<VFmodSoundObjectPtr> SoundObjects() {
  std::vector<VFmodSoundObjectPtr> sounds;
  VFmodManager& m = VFmodManager::GlobalManager();
  for (int i = 0; i < m.GetSoundObjectCount(); ++i)
    if (VFmodSoundObject* o = m.GetSoundObject(i); o && !o->IsDisposed()) sounds.emplace_back(o);
  return sounds;
}

// The game particles in the game (weakly: a removal may call out).
std::vector<VisBaseEntityWeakRef> GameParticles() {
  std::vector<VisBaseEntityWeakRef> particles;
  for (VisBaseEntity_cl* e : Vision::Game.GetEntities())
    if (e && !e->IsDisposing() && e->IsOfType(V_RUNTIME_CLASS(GameParticle_cl))) particles.emplace_back(e);
  return particles;
}

std::vector<VisMeshBufferObjectPtr> MeshBufferObjects() {
  std::vector<VisMeshBufferObjectPtr> objects;
  for (VisMeshBufferObject_cl* o = VisMeshBufferObject_cl::GetFirstObject(); o; o = o->GetNextObject())
    if (!o->IsDisposed()) objects.emplace_back(o);
  return objects;
}

// The scene manager's event boxes that are still in the game and not removed (weakly).
std::vector<VisBaseEntityWeakRef> EventBoxes() {
  std::vector<VisBaseEntityWeakRef> boxes;
  if (!VQuenvarelSceneManager::Exists()) return boxes;
  for (VEventObject* box : VQuenvarelSceneManager::GetInstance()->GetEventBoxList())
    if (box && !box->IsDisposing()) boxes.emplace_back(box);
  return boxes;
}

// The first door of the scene manager's gate collection that is not being disposed of.
VGateEntity_cl* Door() {
  if (!VQuenvarelSceneManager::Exists()) return nullptr;
  for (const VisBaseEntityWeakRef& gate : VQuenvarelSceneManager::GetInstance()->GetGateEntityList())
    if (auto* door = vdynamic_cast<VGateEntity_cl>(gate.Get()); door && !door->IsDisposing()) return door;
  return nullptr;
}

const std::vector<Action> kActions = {
    // Components and objects in the world: a component may take itself off, or drop its
    // owner's components (SetOwner, OnOwnerTransformChanged).
    {"take-off-component", [](const CallOut& c, Scenario&) { return c.component && c.component->GetOwner(); },
     [](const CallOut& c, Scenario&) { c.component->GetOwner()->RemoveComponent(c.component); }},
    {"owner-components-off",
     [](const CallOut& c, Scenario&) {
       VisTypedEngineObject_cl* o = OwnerOf(c);
       return o && o->GetComponentCount() > 0;
     },
     [](const CallOut& c, Scenario&) { OwnerOf(c)->RemoveAllComponents(); }},
    // The character's components (its particle component among them), from any call out.
    {"character-components-off", [](const CallOut&, Scenario& s) { return s.Character() && s.Character()->GetComponentCount() > 0; },
     [](const CallOut&, Scenario& s) { s.Character()->RemoveAllComponents(); }},
    {"particle-component-off",
     [](const CallOut&, Scenario& s) { return s.Character() && s.Character()->GetComponentOfType<VCharacterParticleComponent>(); },
     [](const CallOut&, Scenario& s) {
       CMover* m = s.Character();
       m->RemoveComponent(m->GetComponentOfType<VCharacterParticleComponent>());
     }},
    // Entities: destroyed (the character's clean-up), removed, disposed of.
    {"destroy-character", [](const CallOut&, Scenario& s) { return s.Character() != nullptr; },
     [](const CallOut&, Scenario& s) { s.Character()->Destroy(); }},
    {"remove-entity", [](const CallOut& c, Scenario& s) { return EntityOf(c, s) != nullptr; },
     [](const CallOut& c, Scenario& s) { EntityOf(c, s)->Remove(); }},
    {"remove-and-dispose", [](const CallOut& c, Scenario& s) { return EntityOf(c, s) != nullptr; },
     [](const CallOut& c, Scenario& s) {
       EntityOf(c, s)->Remove();
       Vision::Game.DisposeRemovedEntities();
     }},
    // The entity the scenario is about (the parent whose child hears its move, the
    // character an item or a carried entity belongs to), from another's call out.
    {"remove-main-and-dispose", [](const CallOut&, Scenario& s) { return s.MainEntity() != nullptr; },
     [](const CallOut&, Scenario& s) {
       s.MainEntity()->Remove();
       Vision::Game.DisposeRemovedEntities();
     }},
    {"dispose-all", [](const CallOut&, Scenario&) { return true; }, [](const CallOut&, Scenario&) { Vision::Game.DisposeAllEntities(); }},
    // Level changes.
    {"load-level", [](const CallOut&, Scenario&) { return true; }, [](const CallOut&, Scenario& s) { Vision::LoadScene(s.LevelFile()); }},
    {"unload-level", [](const CallOut&, Scenario&) { return true; }, [](const CallOut&, Scenario&) { Vision::UnloadScene(); }},
    // The character's equipment and what it carries.
    {"free-equipment", [](const CallOut&, Scenario& s) { return s.Character() && s.Character()->HasEquip(); },
     [](const CallOut&, Scenario& s) { s.Character()->FreeEquipItem(); }},
    {"release-weapon", [](const CallOut&, Scenario& s) { return Weapon(s.Character()) != nullptr; },
     [](const CallOut&, Scenario& s) { Weapon(s.Character())->ReleaseResource(); }},
    {"clear-weapon-slot", [](const CallOut&, Scenario& s) { return s.Character() && s.Character()->HasEquip(); },
     [](const CallOut&, Scenario& s) { s.Character()->GetEquip().ClearEquipItem(0); }},
    {"init-again", [](const CallOut&, Scenario& s) { return s.Character() != nullptr; },
     [](const CallOut&, Scenario& s) { s.Character()->InitFunction(); }},
    {"drop-carried", [](const CallOut&, Scenario& s) { return s.Character() != nullptr; },
     [](const CallOut&, Scenario& s) { s.Character()->RemoveAllMeshAttachment(); }},
    // The merging object deleted from inside one of its own operations.
    {"delete-merging-object", [](const CallOut&, Scenario& s) { return s.MergingRuns(); },
     [](const CallOut&, Scenario& s) { s.DeleteMerging(); }},
    // The later attack judgements: deleted or added.
    {"forget-delayed", [](const CallOut&, Scenario& s) { return s.Character() != nullptr; },
     [](const CallOut&, Scenario& s) {
       CMover* m = s.Character();
       for (int i = 0; i < m->GetDelayedProjectiles().GetCount(); ++i)
         if (SDelayedProjectile* p = m->GetDelayedProjectiles().Get(i)) {
           m->DeleteDelayedProjectile(p);
           break;
         }
       m->ForgetDelayedHitsIf([](const AttackJudgmentTrigger*) { return true; });
       m->ClearHitCollision();
     }},
    {"add-delayed", [](const CallOut&, Scenario& s) { return s.Character() != nullptr; },
     [](const CallOut&, Scenario& s) { s.AddDelayedRecords(); }},
    // Resources: every manager drops what nobody else holds (docs/engine/base-library.md; an
    // ordinary manager operation, which takes effect at once: docs/call-outs.md). What an
    // operation has in hand across its call out it holds itself.
    {"purge-resources", [](const CallOut&, Scenario&) { return true; }, [](const CallOut&, Scenario&) { PurgeAllResources(); }},
    // Every manager lets go of all its resources (docs/engine/base-library.md: an ordinary
    // manager operation, which takes effect at once: docs/call-outs.md); what is still held
    // elsewhere lives on, without a manager.
    {"delete-all-resources", [](const CallOut&, Scenario&) { return true; },
     [](const CallOut&, Scenario&) { DeleteAllResourcesEverywhere(); }},
    // Sounds: the sound manager's events removed (the call out's first) or stopped, its
    // sound objects disposed of. A notice's handler may stop the event or start it anew
    // (docs/call-outs.md, sound event callbacks), and may create, remove or release events
    // (the manager's update); elsewhere these are ordinary operations of the manager.
    {"remove-sound-events", [](const CallOut& c, Scenario&) { return !SoundEvents(c, false).empty(); },
     [](const CallOut& c, Scenario&) {
       for (const VFmodEventPtr& e : SoundEvents(c, false)) e->Remove();
     }},
    {"stop-sound-events", [](const CallOut& c, Scenario&) { return !SoundEvents(c, true).empty(); },
     [](const CallOut& c, Scenario&) {
       for (const VFmodEventPtr& e : SoundEvents(c, true)) e->Stop();
     }},
    {"dispose-sound-objects", [](const CallOut&, Scenario&) { return !SoundObjects().empty(); },
     [](const CallOut&, Scenario&) {
       for (const VFmodSoundObjectPtr& o : SoundObjects())
         if (!o->IsDisposed()) o->DisposeObject();
     }},
    // The game particles removed (an effect removed meanwhile lives until the safe point
    // and its operation goes on: docs/call-outs.md, effects).
    {"remove-particles", [](const CallOut&, Scenario&) { return !GameParticles().empty(); },
     [](const CallOut&, Scenario&) {
       for (const VisBaseEntityWeakRef& p : GameParticles())
         if (VisBaseEntity_cl* e = p.Get(); e && !e->IsDisposing()) e->Remove();
     }},
    // The world's objects disposed of: the game's static meshes and lights (as a scene's
    // unload does; the host lets go of its volumetric cone), every mesh-buffer object. A
    // render hook may dispose of them (docs/call-outs.md, render hooks), a pass callback
    // may dispose of static mesh instances and empty the list of mesh-buffer objects (pass
    // callbacks), a light of the host's may go as the day switches it (engine objects of
    // the host's classes); the objects' components hear it (SetOwner: the object lives
    // until every component due to come off is off).
    {"dispose-static-meshes", [](const CallOut&, Scenario&) { return Vision::Game.GetStaticMeshInstanceCount() > 0; },
     [](const CallOut&, Scenario&) { Vision::Game.DisposeAllStaticMeshInstances(); }},
    {"dispose-lights", [](const CallOut&, Scenario& s) { return Vision::Game.GetLightSourceCount() > 0 || s.Cone(); },
     [](const CallOut&, Scenario& s) {
       Vision::Game.DisposeAllLightSources();
       s.DropCone();
     }},
    {"dispose-mesh-buffers", [](const CallOut&, Scenario&) { return !MeshBufferObjects().empty(); },
     [](const CallOut&, Scenario&) {
       for (const VisMeshBufferObjectPtr& o : MeshBufferObjects())
         if (!o->IsDisposed()) o->DisposeObject();
     }},
    // The event boxes removed (the contact callback's box lives until the safe point; the
    // marker pass draws only what is still listed: docs/call-outs.md).
    {"remove-event-boxes", [](const CallOut&, Scenario&) { return !EventBoxes().empty(); },
     [](const CallOut&, Scenario&) {
       for (const VisBaseEntityWeakRef& b : EventBoxes())
         if (VisBaseEntity_cl* e = b.Get(); e && !e->IsDisposing()) e->Remove();
     }},
    // The door opened, closed or removed (hub 8 from the door: remove it, take its
    // components off).
    {"open-door", [](const CallOut&, Scenario&) { return Door() != nullptr; }, [](const CallOut&, Scenario&) { Door()->Open(); }},
    {"close-door", [](const CallOut&, Scenario&) { return Door() != nullptr; }, [](const CallOut&, Scenario&) { Door()->Close(); }},
    {"remove-door", [](const CallOut&, Scenario&) { return Door() != nullptr; }, [](const CallOut&, Scenario&) { Door()->Remove(); }},
    // The talk group.
    {"delete-talk-group", [](const CallOut&, Scenario& s) { return TalkGroupUsable(s); },
     [](const CallOut&, Scenario& s) { s.DeleteTalkGroup(); }},
    {"clear-talk-group", [](const CallOut&, Scenario& s) { return TalkGroupUsable(s); },
     [](const CallOut&, Scenario& s) { s.TalkGroup()->Clear(); }},
    {"end-talk-group", [](const CallOut&, Scenario& s) { return TalkGroupUsable(s); }, [](const CallOut&, Scenario& s) { s.TalkGroup()->End(); }},
    {"skip-talk-group", [](const CallOut&, Scenario& s) { return TalkGroupUsable(s); },
     [](const CallOut&, Scenario& s) { s.TalkGroup()->Skip(); }},
    // The cut scene.
    {"stop-cutscene", [](const CallOut&, Scenario& s) { return CutUsable(s); }, [](const CallOut&, Scenario& s) { s.Cut()->Stop(); }},
    {"seek-cutscene", [](const CallOut&, Scenario& s) { return CutUsable(s); },
     [](const CallOut&, Scenario& s) { s.Cut()->SetCurrentTime(2.25f); }},
    {"destroy-cutscene", [](const CallOut&, Scenario& s) { return CutUsable(s); }, [](const CallOut&, Scenario& s) { s.DropCut(); }},
    // The host calls back into an object whose operation is in progress, with one of the
    // operations the docs allow there (tests/Support/CallerOperations.cpp): the run's seed
    // picks the object and the operation.
    {"callers", [](const CallOut&, Scenario&) { return !CallerOperations::Candidates().empty(); },
     [](const CallOut&, Scenario&) {
       CallerOperations::Candidate picked{};
       std::string text;
       if (!CallerOperations::Pick(RunSeed(), picked, text)) return;
       fprintf(stderr, "[sweep] callers at call out %d: %s\n", CallOutNumber(), text.c_str());
       fflush(stderr);
       CallerOperations::Run(picked);
     }},
    // The host throws its own exception: it goes on to the caller of the public operation
    // (docs/call-outs.md, "Throws"). Not where a C library called the host's code (a
    // script's, under Lua: VDispatchScope::NoThrow), which must not throw.
    {"throw",
     [](const CallOut&, Scenario&) {
#ifdef QV_CALL_OUT_SWEEP
       return VCallOutSweep::IsThrowAllowed();
#else
       return false;  // a tree that does not know where a C library called the host
#endif
     },
     [](const CallOut&, Scenario&) { throw VSweepHostException(); }},
};

}  // namespace

const std::vector<Action>& Actions() { return kActions; }

const Action* FindAction(const std::string& name) {
  for (const Action& a : kActions)
    if (name == a.name) return &a;
  return nullptr;
}

}  // namespace sweep
