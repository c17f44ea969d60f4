#include "HostDirecting.h"

#include "Components/DirectingOfDropMesh/VDirectingOfDropMeshComponent.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponent.h"
#include "Components/TimeOfDayLight/VTimeOfDayDependendLightComponent.h"
#include "HostTimeline.h"
#include "Plugin/PerformanceTraveler.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/VisCamera_cl.h"
#include "Vision/Vision.h"

namespace {
bool Frame(float dt) { return Vision::RunFrame(dt); }

bool DirectGate(float dt) {
  VisBaseEntity_cl* gate = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(200, -300, 0), "Models\\Gate.model");
  if (!gate) return false;
  gate->SetEntityKey("Gate");
  auto* directing = new VDirectingOfEntityComponent();
  if (!gate->AddComponent(directing)) return false;
  directing->m_strSoundProject = "Sounds/DR_Project";
  VDirectingInfo_t& open = directing->GetDirectingInfo(0);
  open.strAnimName = "Open";
  open.strSoundEvent = "Player/Roar";
  open.strParticleFile = "Particles\\HandGlow.xml";
  open.vParticleOffset = hkvVec3(0, 0, 120);
  open.fParticleDelayTime = 0.3f;
  open.fParticleLifeTime = 0.5f;
  int completions = 0;
  HostTimeline::Event("gate: PlayEvent(0) opens it; two idles queued behind");
  directing->PlayEvent(0);
  directing->PlayEx("Idle", 2, [&completions] {
    ++completions;
    HostTimeline::Event("gate: the queued Idle completed after its second end");
  });
  HostTimeline::Event("gate: playing %s, %d queued", directing->GetCurrentAnim().AsChar(), directing->GetQueueLength());
  VString last = directing->GetCurrentAnim();
  bool hadParticle = false;
  for (int f = 0; f < 90 && completions == 0; ++f) {
    if (!Frame(dt)) return false;
    if (last != directing->GetCurrentAnim()) {
      HostTimeline::Event("gate: %s completed; now playing %s", last.IsEmpty() ? "-" : last.AsChar(),
                          directing->GetCurrentAnim().IsEmpty() ? "nothing" : directing->GetCurrentAnim().AsChar());
      last = directing->GetCurrentAnim();
    }
    const bool particle = directing->GetParticleEffect() != nullptr;
    if (particle != hadParticle) HostTimeline::Event("gate: its glow %s", particle ? "appears after its delay" : "is finished after its life");
    hadParticle = particle;
  }
  HostTimeline::Event("gate: play complete %d, playing %d", directing->IsPlayComplete(), directing->IsPlaying());
  return completions == 1 && !directing->IsPlaying();
}

bool DropItem(float dt) {
  VisBaseEntity_cl* item = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(300, 0, 0), "Item\\DropCommon\\Drop_Item.model");
  if (!item) return false;
  auto* drop = new VDirectingOfDropMeshComponent();
  drop->SetDefaultAnimationFile();
  if (!item->AddComponent(drop)) return false;
  static const char* const kNames[] = {"none", "dropping", "on the ground", "?", "picked up"};
  drop->DoDrop(true);
  HostTimeline::Event("item: DoDrop -> %s (drop time %.2f s)", kNames[drop->GetStatus()], drop->GetDropTime());
  int status = drop->GetStatus();
  for (int f = 0; f < 40; ++f) {
    if (!Frame(dt)) return false;
    if (drop->GetStatus() != status) {
      status = drop->GetStatus();
      HostTimeline::Event("item: %s by itself at the drop's end", kNames[status]);
    }
  }
  drop->DoPickup(true);
  HostTimeline::Event("item: DoPickup -> %s (pickup time %.2f s)", kNames[drop->GetStatus()], drop->GetPickupTime());
  item->Remove();
  return drop->GetStatus() == DROP_STATUS_PICKUP;
}

bool LampByTheDay(float dt) {
  VSmartPtr<VisLightSource_cl> lamp = new VisLightSource_cl(VIS_LIGHT_POINT);
  auto* byDay = new VTimeOfDayDependendLightComponent();
  if (!lamp->AddComponent(byDay)) return false;
  byDay->Init();
  VSmartPtr<IVTimeOfDay> day = new IVTimeOfDay();
  Vision::Renderer.SetTimeOfDayHandler(day);
  int switches = 0;
  bool on = true;
  // The host's day clock: two hours of the day per frame, from 3 o'clock.
  for (int f = 0; f < 12; ++f) {
    day->SetDayTime(0.125f + (float)f / 12.0f);
    if (!Frame(dt)) return false;
    const bool now = lamp->GetVisibleBitmask() != 0;
    if (now != on || f == 0) HostTimeline::Event("lamp: day time %.3f, the lamp is %s", day->GetDayTime(), now ? "on" : "off");
    if (now != on) ++switches;
    on = now;
  }
  Vision::Renderer.SetTimeOfDayHandler(nullptr);
  lamp->RemoveAllComponents();
  return switches == 2;
}
}  // namespace

bool HostDirecting::Run(float dt) { return DirectGate(dt) && DropItem(dt) && LampByTheDay(dt); }

bool HostDirecting::RunPerformanceFlight(float dt) {
  PerformanceTraveler& flight = PerformanceTraveler::GetInstance();
  flight.CurrentSceneScan();
  if (!flight.IsExist()) return false;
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
  return !flight.IsPlay() && frames > 0;
}
