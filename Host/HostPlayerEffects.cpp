/*
 * Puts a player into two screen effects, motion blur and a timed rim light, and reports how its
 * effect flags change. The constructor takes a first picture of the flags; ReportFlagChanges
 * compares against it and renews it, and PrintFlags runs that comparison before printing the full
 * line. Join starts the effects, and ReportRimLight follows the rim light until the scene manager
 * no longer lists it. The object is registered with the deletion callback for its whole life, to
 * report what is left when the player goes.
 */
#include "HostPlayerEffects.h"

#include <string>

#include "HostTimeline.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/EntityEffects/ObjectMotionBlur.h"
#include "Renderer/EntityEffects/VCustomRimLightingObject.h"
#include "Renderer/EntityEffects/VSpecialEffectRecord.h"

namespace {
// Indexed by eScreenEffect, so the names must stay in the order of that enum.
const char* const kFlagNames[CMover::SCREEN_EFFECT_COUNT] = {"motion blur",          "rim lighting",    "fake HDR",      "movement",
                                                             "boss-death direction", "screen focusing", "skill quarter", "sway"};

// Gives a line such as "motion blur 1, rim lighting 0, ..." with a comma before each entry but the
// first.
std::string FlagLine(const CMover& player) {
  std::string line;
  for (int i = 0; i < CMover::SCREEN_EFFECT_COUNT; ++i)
    line += std::string(i ? ", " : "") + kFlagNames[i] + " " + (player.GetScreenEffectFlag((CMover::eScreenEffect)i) ? "1" : "0");
  return line;
}
}  // namespace

HostPlayerEffects::HostPlayerEffects(CMover* player) : m_Player(player) {
  // Flags already set at this point become the baseline and are not reported as changes later.
  if (player)
    for (int i = 0; i < CMover::SCREEN_EFFECT_COUNT; ++i) m_Shown[i] = player->GetScreenEffectFlag((CMover::eScreenEffect)i);
  QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.RegisterCallback(this);
}

// Without this the callback would keep a pointer to a destroyed handler.
HostPlayerEffects::~HostPlayerEffects() { QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.DeregisterCallback(this); }

void HostPlayerEffects::ReportFlagChanges() {
  const CMover* player = Player();
  if (!player) return;
  for (int i = 0; i < CMover::SCREEN_EFFECT_COUNT; ++i) {
    const bool now = player->GetScreenEffectFlag((CMover::eScreenEffect)i);
    if (now != m_Shown[i]) HostTimeline::Event("player's %s flag %s", kFlagNames[i], now ? "set" : "cleared");
    m_Shown[i] = now;
  }
}

void HostPlayerEffects::PrintFlags(const char* when) {
  // Changes are reported first, so the full line never shows a flag whose change has not been
  // printed.
  ReportFlagChanges();
  if (const CMover* player = Player()) HostTimeline::Event("player's effect flags %s: %s", when, FlagLine(*player).c_str());
}

void HostPlayerEffects::Join(float rimLightSeconds) {
  CMover* player = Player();
  if (!player) return;
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  sm->AddMotionBlurMover(*player, 0.0f, 1.0f);  // duration 0: while the player is there
  sm->AddPostProcessCustomRimLightingMover(player, rimLightSeconds, 1.0f, VColorRef(255, 185, 104, 255), 0.0f);
  // Taken from the manager's list instead of assumed, so ReportRimLight stays silent if the light
  // was not accepted.
  m_bRimLightRunning = sm->SearchCustomRimLightingObject(player) != nullptr;
  HostTimeline::Event("player joins motion blur (%s) and a %.2f s rim light (%s)", sm->SearchObjectMotionBlur(*player) ? "listed" : "not listed",
                      rimLightSeconds, m_bRimLightRunning ? "listed" : "not listed");
  PrintFlags("after joining");
}

void HostPlayerEffects::ReportRimLight() {
  CMover* player = Player();
  if (!m_bRimLightRunning || !player) return;
  // While the light is listed its progress is printed. Once it is missing, the running flag is
  // cleared, so the end is reported once.
  if (const VCustomRimLightingObject* o = VQuenvarelSceneManager::GetInstance()->SearchCustomRimLightingObject(player)) {
    HostTimeline::Event("rim light on the player: %.3f of %.3f s", o->m_fElapsed, o->m_fDuration);
    return;
  }
  m_bRimLightRunning = false;
  HostTimeline::Event("rim light on the player ended");
  PrintFlags("after the rim light");
}

void HostPlayerEffects::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  CMover* player = Player();
  // The callback tells of other game objects too, so anything but the held player is passed over.
  // The weak reference must still resolve here for the report to appear.
  if (!player || static_cast<VGameObjectDeletedDataObject_cl*>(pData)->m_pObject != player) return;
  PrintFlags("at its de-initialisation");
  HostTimeline::Event("player in a screen-effect manager: %s",
                      VQuenvarelSceneManager::GetInstance()->IsSpecialEffectsObjectList(SPECIALEFFECT_ALL, player) ? "yes" : "none");
}
