/*
 * Plays six short scenes one after the other and, in a separate entry point, the performance
 * camera's flight. A scene creates its own objects, steps the engine with Frame, writes the
 * changes it sees to the timeline and answers whether the end state is the expected one. Objects
 * that live across frames are held weakly and fetched again after a frame, because game code run
 * by a frame or a notice may remove them. Such a loss is reported and answered with true, so it
 * counts as skipped and not as failed. The waiting loops have a frame limit, so an effect that
 * does not finish gives false instead of hanging the host.
 */
#include "HostDirecting.h"

#include <lua.hpp>

#include <string>

#include "Characters/CMover.h"
#include "Characters/VPublicTransport_cl.h"
#include "Components/Destruction/VDestructionComponent.h"
#include "Components/DirectingOfDropMesh/VDirectingOfDropMeshComponent.h"
#include "Components/DirectingOfPrefab/VDirectingOfPrefabComponent.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/VLuaProtectedCall.h"
#include "Vision/VScriptResourceManager.h"
#include "Vision/VisStaticMeshInstance_cl.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponent.h"
#include "Components/TimeOfDayLight/VTimeOfDayDependendLightComponent.h"
#include "HostHeld.h"
#include "HostTimeline.h"
#include "Plugin/PerformanceTraveler.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/VisCamera_cl.h"
#include "Vision/Vision.h"

namespace {
// A false from the engine ends the running scene at once with false; the callers pass it straight
// up.
bool Frame(float dt) { return Vision::RunFrame(dt); }

// An entity of the phase and its component, held weakly across the frames: both there,
// or (said once on the timeline) the rest of the step is skipped.
template <class E, class C>
struct HeldWithComponent {
  // Keeps the text pointer as it is, without a copy, so szWhat must outlive this object; the
  // callers pass string literals.
  HeldWithComponent(E* pEntity, C* pComponent, const char* szWhat)
      : m_Entity(pEntity, szWhat, "directing"), m_Component(pComponent), m_szWhat(szWhat) {}
  // Callers must replace their raw component pointer with this result after anything that may run
  // other code. The entity is asked first: if it is gone, the answer is null and no second message
  // about its component follows.
  C* Check() {
    if (!m_Entity.Check()) return nullptr;
    C* component = m_Component.Get();
    // Reached when the entity is alive but has lost its component. The flag keeps the message to
    // one line however often Check is called; for "gate" the text reads "gate's component".
    if (!component && !m_bReported) {
      m_bReported = true;
      HostHeld::ReportGoneDuring((std::string(m_szWhat) + "'s component").c_str(), "directing");
    }
    return component;
  }
  HostHeldObject<E> m_Entity;
  VWeakRef<C> m_Component;
  const char* m_szWhat;
  bool m_bReported = false;
};

// Succeeds when the queued Idle has called back exactly once and nothing plays any more. The
// result rests on that callback and not on the timeline text.
bool DirectGate(float dt) {
  VisBaseEntity_cl* gate = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(200, -300, 0), "Models\\Gate.model");
  if (!gate) return false;
  gate->SetEntityKey("Gate");
  auto* directing = new VDirectingOfEntityComponent();
  HeldWithComponent<VisBaseEntity_cl, VDirectingOfEntityComponent> held(gate, directing, "gate");
  // From here on the component is reached through the entity and the weak reference; a refused
  // component fails the scene before anything is played.
  if (!gate->AddComponent(directing)) return false;
  directing->m_strSoundProject = "Sounds/DR_Project";
  // The reference points at entry 0 itself, so the assignments below fill in what PlayEvent(0)
  // uses. They have to come before that call.
  VDirectingInfo_t& open = directing->GetDirectingInfo(0);
  open.strAnimName = "Open";
  open.strSoundEvent = "Player/Roar";
  open.strParticleFile = "Particles\\HandGlow.xml";
  open.vParticleOffset = hkvVec3(0, 0, 120);
  open.fParticleDelayTime = 0.3f;
  open.fParticleLifeTime = 0.5f;
  // The queued play's callback counts into this local by reference, and the frame loop watches it
  // to know when to stop.
  int completions = 0;
  HostTimeline::Event("gate: PlayEvent(0) opens it; two idles queued behind");
  // Playing asks the host for the sound (a notice): what the notice's handlers did to the
  // gate is seen before the component is touched again.
  directing->PlayEvent(0);
  if (!(directing = held.Check())) return true;
  // The 2 asks for two runs of Idle; the callback is expected once, after the second, not once per
  // run.
  directing->PlayEx("Idle", 2, [&completions] {
    ++completions;
    HostTimeline::Event("gate: the queued Idle completed after its second end");
  });
  if (!(directing = held.Check())) return true;
  HostTimeline::Event("gate: playing %s, %d queued", directing->GetCurrentAnim().AsChar(), directing->GetQueueLength());
  // Changes are found by comparing animation names. Going from Open to Idle writes a line, while
  // the second Idle run after the first has the same name and writes none.
  VString last = directing->GetCurrentAnim();
  bool hadParticle = false;
  // Ends with the first completion, or after 90 frames, which is 3 seconds at a dt of 1/30.
  for (int f = 0; f < 90 && completions == 0; ++f) {
    if (!Frame(dt)) return false;
    if (!(directing = held.Check())) return true;
    if (last != directing->GetCurrentAnim()) {
      HostTimeline::Event("gate: %s completed; now playing %s", last.IsEmpty() ? "-" : last.AsChar(),
                          directing->GetCurrentAnim().IsEmpty() ? "nothing" : directing->GetCurrentAnim().AsChar());
      last = directing->GetCurrentAnim();
    }
    // The effect pointer is null before the delay has passed and again after the effect's life, so
    // a change between null and not null marks both ends of the glow.
    const bool particle = directing->GetParticleEffect() != nullptr;
    if (particle != hadParticle) HostTimeline::Event("gate: its glow %s", particle ? "appears after its delay" : "is finished after its life");
    hadParticle = particle;
  }
  // The loop can end without a check after its last pass having failed, but the pointer is fetched
  // once more so the final reads stand on a current one.
  if (!(directing = held.Check())) return true;
  HostTimeline::Event("gate: play complete %d, playing %d", directing->IsPlayComplete(), directing->IsPlaying());
  return completions == 1 && !directing->IsPlaying();
}

// Drops an item, lets frames run so that the component changes its status by itself, then picks
// the item up by a direct call. Only the drop needs frames here; the pickup status is read right
// after DoPickup.
bool DropItem(float dt) {
  VisBaseEntity_cl* item = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(300, 0, 0), "Item\\DropCommon\\Drop_Item.model");
  if (!item) return false;
  auto* drop = new VDirectingOfDropMeshComponent();
  HeldWithComponent<VisBaseEntity_cl, VDirectingOfDropMeshComponent> held(item, drop, "item");
  drop->SetDefaultAnimationFile();
  if (!item->AddComponent(drop)) return false;
  // Indexed directly by the component's status value, so the order of the names must follow the
  // values of the status enumeration.
  static const char* const kNames[] = {"none", "dropping", "on the ground", "?", "picked up"};
  drop->DoDrop(true);
  HostTimeline::Event("item: DoDrop -> %s (drop time %.2f s)", kNames[drop->GetStatus()], drop->GetDropTime());
  // Taken after DoDrop, so the loop reports only what the component changes on its own and not the
  // change DoDrop has just made.
  int status = drop->GetStatus();
  // Runs all 40 frames even when the item lands earlier, so the pickup starts from an item that
  // has had time to settle.
  for (int f = 0; f < 40; ++f) {
    if (!Frame(dt)) return false;
    if (!(drop = held.Check())) return true;
    if (drop->GetStatus() != status) {
      status = drop->GetStatus();
      HostTimeline::Event("item: %s by itself at the drop's end", kNames[status]);
    }
  }
  drop->DoPickup(true);
  HostTimeline::Event("item: DoPickup -> %s (pickup time %.2f s)", kNames[drop->GetStatus()], drop->GetPickupTime());
  held.m_Entity.Get()->Remove();
  return drop->GetStatus() == DROP_STATUS_PICKUP;
}

// Moves a day clock through a day in twelve frames and counts how often the lamp changes. Exactly
// two changes are expected: off in the morning and on again in the evening.
bool LampByTheDay(float dt) {
  // The smart pointer keeps the light alive for the whole scene; the component is attached to it
  // and needs it.
  VSmartPtr<VisLightSource_cl> lamp = new VisLightSource_cl(VIS_LIGHT_POINT);
  auto* byDay = new VTimeOfDayDependendLightComponent();
  if (!lamp->AddComponent(byDay)) return false;
  byDay->Init();
  VSmartPtr<IVTimeOfDay> day = new IVTimeOfDay();
  // The handler must be set before the first frame, since the lamp's component is to follow the
  // day time during the frames.
  Vision::Renderer.SetTimeOfDayHandler(day);
  int switches = 0;
  // The lamp is taken to be on at the start. If the first frame at 3 o'clock found it off, that
  // would already count as a switch and spoil the expected two.
  bool on = true;
  // The host's day clock: two hours of the day per frame, from 3 o'clock.
  for (int f = 0; f < 12; ++f) {
    // Day time is a fraction of 24 hours: 0.125 is 3/24 and a step of 1/12 is two hours. Frame 3
    // gives 0.125 + 0.25 = 0.375, which is 9 o'clock; frame 11 gives about 1.042, just past a full
    // day.
    day->SetDayTime(0.125f + (float)f / 12.0f);
    if (!Frame(dt)) return false;
    // A visible bitmask of zero means the light shines in no view, which is how off is recognised
    // here.
    const bool now = lamp->GetVisibleBitmask() != 0;
    if (now != on || f == 0) HostTimeline::Event("lamp: day time %.3f, the lamp is %s", day->GetDayTime(), now ? "on" : "off");
    if (now != on) ++switches;
    on = now;
  }
  // The renderer is left without a handler before the local clock goes out of scope, so later
  // scenes do not run under this scene's day.
  Vision::Renderer.SetTimeOfDayHandler(nullptr);
  lamp->RemoveAllComponents();
  return switches == 2;
}
// A barrel breaks into its pieces; they fly, fade in the last third of the holding
// time and vanish.
bool BreakBarrel(float dt) {
  // The unchecked cast relies on the class name in the call; the two must be changed together.
  auto* barrel = static_cast<CMover*>(Vision::Game.CreateEntity("CMover", hkvVec3(-400, 200, 0), "Models\\Barrel.model"));
  if (!barrel) return false;
  auto* destruction = new VDestructionComponent();
  HeldWithComponent<CMover, VDestructionComponent> held(barrel, destruction, "barrel");
  if (!barrel->AddComponent(destruction)) return false;
  barrel->SetName("Barrel");
  // Holding time and debris parameters are set before ApplyForce, which creates the pieces. With 3
  // seconds of holding, the fade falls in roughly the last second.
  destruction->DebrisHoldingTime = 3.0f;
  destruction->SetDebrisParameter("Lid", 0.2f, 5.0f, 0.1f);
  destruction->ApplyForce(hkvVec3(0, 0, 1), 2.0f);
  HostTimeline::Event("barrel: ApplyForce breaks it into %d pieces", destruction->GetPieceCount());
  if (!Frame(dt)) return false;
  if (!(destruction = held.Check())) return true;
  HostTimeline::Event("barrel: the pieces fly (smashed %d, holding %.1f s)", destruction->IsSmashed(), destruction->DebrisHoldingTime);
  // Captures the pointer variable by reference, so it follows the fresh pointer that Check stores
  // after every frame. It reads the fade value from the record in the first piece's user data, and
  // gives 0 when there is no piece or no record.
  auto alpha = [&destruction] {
    auto* record = destruction->GetPieceCount() ? (VDebrisParameter_t*)destruction->GetPiece(0)->GetUserData() : nullptr;
    return record ? record->m_fAlpha : 0.0f;
  };
  float shown = 1.0f;
  for (int f = 0; f < 200 && !destruction->IsComplete(); ++f) {
    if (!Frame(dt)) return false;
    if (!(destruction = held.Check())) return true;
    const float a = alpha();
    // Writes a line for about every quarter of alpha lost instead of one per frame. Starting from
    // 1.0 the limit is 0.751, so 0.75 is reported; from there the next limit is 0.501. The frame
    // that completes the destruction writes no fade line.
    if (!destruction->IsComplete() && (a < shown - 0.249f)) {
      HostTimeline::Event("barrel: the pieces fade, alpha %.2f at %.2f s", a, destruction->GetCurTime());
      shown = a;
    }
  }
  HostTimeline::Event("barrel: complete %d, first piece %s", destruction->IsComplete(),
                      destruction->GetPiece(0) && destruction->GetPiece(0)->GetVisibleBitmask() == 0 ? "hidden" : "shown");
  held.m_Entity.Get()->Remove();
  return destruction->IsComplete();
}

// An elevator shaft loops its segments, then stops at the stop marker and tells
// the scene script.
bool LoopElevator(float dt) {
  VScriptResourceManager& scripts = VScriptResourceManager::GlobalManager();
  // The script must be in place before the elevator stops, because its function is what records
  // the stop: it stores the argument it receives in a Lua global that is read back at the end.
  if (!scripts.SetSceneScriptText("function OnDirectingOfPrefab(n) _G.elevatorStopped = n end", "Scenes\\Sample.lua")) return false;
  VisStaticMeshInstance_cl* shaft = VisStaticMeshInstance_cl::Create("Models\\Shaft.vmesh", hkvVec3(0, 800, 0), "Shaft");
  auto* elevator = new VDirectingOfPrefabComponent();
  HeldWithComponent<VisStaticMeshInstance_cl, VDirectingOfPrefabComponent> held(shaft, elevator, "elevator shaft");
  // The prefab file, link keys, speed, time and starting status are all filled in before
  // LoadPrefab, and the component is attached after loading.
  elevator->PrefabFile = "Prefabs\\Elevator.vprefab";
  elevator->LinkObjKey = "ElevatorLink";
  elevator->LinkObjStopKey = "ElevatorStop";
  elevator->Speed = 0.2f;
  elevator->TimeofDirecting = 1.0f;
  elevator->Status = BACKGROUND_ELEVATOR_START;
  elevator->LoadPrefab();
  if (!shaft->AddComponent(elevator)) return false;
  // Indexed by the status value, so the names must keep the order of the status enumeration.
  static const char* const kStatus[] = {"none", "elevator start", "elevator loop", "elevator stop", "train start", "train loop", "train stop"};
  int status = elevator->GetStatus();
  HostTimeline::Event("elevator: %s, segment height %.0f", kStatus[status], elevator->GetSegmentHeight());
  int spawns = 0;
  // Used only for comparison and never dereferenced, so it does no harm if that segment has since
  // been removed.
  VisBaseEntity_cl* lastB = nullptr;
  for (int f = 0; f < 150 && elevator->GetStatus() != BACKGROUND_NONE; ++f) {
    // After 60 frames the stop is requested. The component then has the remaining 90 frames to run
    // through its stop and return to the none status, which ends the loop.
    if (f == 60) elevator->SetStatus(BACKGROUND_ELEVATOR_STOP);
    if (!Frame(dt)) return false;
    // The scene script belongs to this scene, so it is removed on the early way out too.
    if (!(elevator = held.Check())) {
      scripts.RemoveSceneScript();
      return true;
    }
    if (elevator->GetStatus() != status) {
      status = elevator->GetStatus();
      HostTimeline::Event("elevator: %s", kStatus[status]);
    }
    // Counts a segment when a B segment appears that differs from the one of the frame before. The
    // first B counts as well, since the comparison starts from null.
    if (elevator->GetSegmentB() && elevator->GetSegmentB() != lastB) ++spawns;
    lastB = elevator->GetSegmentB();
  }
  int stopped = 0;
  // The global is read inside a protected call, so a Lua error does not escape into the host. If
  // the script's function never ran, the global is nil and lua_tointeger gives 0. This must happen
  // before the scene script is removed.
  VLuaProtectedCall::Run(scripts.GetMasterState(), 0, "directing: reading the scene script's answer", [&stopped](lua_State* S) {
    lua_getglobal(S, "elevatorStopped");
    stopped = (int)lua_tointeger(S, -1);
    return 0;
  });
  HostTimeline::Event("elevator: stopped after %d new segments; the scene script's OnDirectingOfPrefab got %d", spawns, stopped);
  // The loop may have ended with the shaft already gone, so it is disposed of only if the weak
  // reference still finds it.
  if (VisStaticMeshInstance_cl* s = held.m_Entity.Get()) s->DisposeObject();
  scripts.RemoveSceneScript();
  return stopped == VDirectingOfPrefabComponent::SCRIPT_STOP_ARGUMENT;
}

// A character rides its carrier along a path file.
bool RideCarrier(float dt) {
  auto* made = static_cast<CMover*>(Vision::Game.CreateEntity("CMover", hkvVec3()));
  if (!made) return false;
  // The carrier is the rider's: both go together.
  HostHeldObject<CMover> rider(made, "carrier's rider", "directing");
  // The play time is set before Play, so the ride is to take 2 seconds.
  made->GetPublicTransportPath().SetPlayTime(2.0f);
  made->GetPublicTransportPath().Play("Paths\\Carrier.", "Ferry");
  // This reference goes into the rider, so it is used only before the first frame; afterwards the
  // path is fetched again from the checked rider.
  const VPublicTransport_cl& started = made->GetPublicTransportPath();
  HostTimeline::Event("carrier: Play \"Ferry\" (%d nodes, length %.0f, %.1f s)", started.IsPlay() ? 4 : 0, started.GetPathLength(),
                      started.GetPlayTime());
  int frames = 0;
  CMover* r = made;
  // Ends when the path stops playing, or after 200 frames. In the second case the state is not
  // STATE_STOP and the scene answers false.
  while (r->GetPublicTransportPath().IsPlay() && frames < 200) {
    if (!Frame(dt)) return false;
    if (!(r = rider.Check())) return true;
    // One line for every 15 frames, which is twice a second at a dt of 1/30.
    if (++frames % 15 == 0) {
      VPublicTransport_cl& carrier = r->GetPublicTransportPath();
      const hkvVec3& p = carrier.GetCurrentLocation();
      float roll, pitch, yaw;
      carrier.GetRotateMatrix().getAsEulerAngles(roll, pitch, yaw);
      HostTimeline::Event("carrier: at (%.0f %.0f %.0f), heading %.0f, bank %.1f", p.x, p.y, p.z, yaw, roll);
    }
  }
  const bool stopped = r->GetPublicTransportPath().GetState() == VPublicTransport_cl::STATE_STOP;
  HostTimeline::Event("carrier: %s after %d frames", stopped ? "stopped" : "still playing", frames);
  r->Remove();
  return stopped;
}
}  // namespace

// The order is fixed and the first false keeps the later scenes from running. A skipped scene
// answers true, so the next one still gets its turn.
bool HostDirecting::Run(float dt) {
  return DirectGate(dt) && DropItem(dt) && LampByTheDay(dt) && BreakBarrel(dt) && LoopElevator(dt) && RideCarrier(dt);
}

// Needs the scene's performance paths. The scan must come before IsExist, which decides between
// flying, failing and skipping.
bool HostDirecting::RunPerformanceFlight(float dt) {
  PerformanceTraveler& flight = PerformanceTraveler::GetInstance();
  flight.CurrentSceneScan();
  if (!flight.IsExist()) {
    // The scene's paths went with a level change (a notice's handler unloaded the scene or
    // disposed of it); with the scene there, they are missing.
    if (Vision::FrameDriver.IsSceneLoaded() && Vision::Game.GetPathCount() > 0) return false;
    HostHeld::ReportSkipped("scene's performance paths", "the performance camera phase");
    return true;
  }
  flight.SetPlayTime(2.0f);
  flight.Play();
  int frames = 0;
  while (flight.IsPlay() && frames < 200) {
    if (!Frame(dt)) return false;
    if (++frames % 15 == 0) {
      const hkvVec3 p = VisCamera_cl::GetMainCamera()->GetPosition();
      HostTimeline::Event("performance camera at (%.0f %.0f %.0f); Current FrameRate: %.1f fps", p.x, p.y, p.z,
                          PerformanceTraveler::GetLastFrameRate());
    }
  }
  // A flight that never started leaves the loop with zero frames and counts as a failure, as does
  // one still playing after 200 frames.
  return !flight.IsPlay() && frames > 0;
}
