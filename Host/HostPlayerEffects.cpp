#include "HostPlayerEffects.h"

#include <string>
#include <vector>

#include "HostTimeline.h"
#include "Plugin/VEffectCharacter.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/ObjectMotionBlur.h"
#include "Renderer/VCustomRimLightingObject.h"
#include "Renderer/VSpecialEffectRecord.h"

namespace {
const char* const kFlagNames[POSTEFFECT_FLAG_COUNT] = {"motion blur",         "rim lighting",    "fake HDR",     "movement",
                                                       "boss-death direction", "screen focusing", "skill quarter", "sway"};
}  // namespace

HostPlayerEffects* HostPlayerEffects::s_pInstance = nullptr;

HostPlayerEffects::HostPlayerEffects(VisBaseEntity_cl* player) : m_Player(player) {
  s_pInstance = this;
  VPostEffectFlags::SetFlagFunction(&SetFlag);
}

HostPlayerEffects::~HostPlayerEffects() {
  VPostEffectFlags::SetFlagFunction(nullptr);
  s_pInstance = nullptr;
}

bool HostPlayerEffects::SetFlag(VisBaseEntity_cl* entity, ePostEffectFlag flag, bool value) {
  if (!s_pInstance || !entity || s_pInstance->m_Player.Get() != entity) return false;
  if (s_pInstance->m_Flags[flag] != value)
    HostTimeline::Event("player's %s flag %s", kFlagNames[flag], value ? "set" : "cleared");
  s_pInstance->m_Flags[flag] = value;
  return true;
}

void HostPlayerEffects::PrintFlags(const char* when) const {
  std::string line;
  for (int i = 0; i < POSTEFFECT_FLAG_COUNT; ++i) line += std::string(i ? ", " : "") + kFlagNames[i] + " " + (m_Flags[i] ? "1" : "0");
  HostTimeline::Event("player's effect flags %s: %s", when, line.c_str());
}

namespace {
// The player as the effect operations take a character: itself, no equipment yet.
struct PlayerCharacter {
  std::vector<VisBaseEntity_cl*> entities;
  VEffectCharacter_t c;
  explicit PlayerCharacter(VisBaseEntity_cl* player) : entities{player} {
    c.pCharacter = player;
    c.entities = entities;
    c.allEntities = entities;
    c.bOwnPlayer = true;
    c.szName = "Player";
  }
};
}  // namespace

void HostPlayerEffects::Join(float rimLightSeconds) {
  VisBaseEntity_cl* player = m_Player.Get();
  if (!player) return;
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  PlayerCharacter pc(player);
  sm->AddMotionBlurMover(pc.c, 0.0f, 1.0f);  // duration 0: while the player is there
  sm->AddPostProcessCustomRimLightingMover(pc.c, rimLightSeconds, 1.0f, VColorRef(255, 185, 104, 255), 0.0f);
  m_bRimLightRunning = sm->SearchCustomRimLightingObject(player) != nullptr;
  HostTimeline::Event("player joins motion blur (%s) and a %.2f s rim light (%s)", sm->SearchObjectMotionBlur(*player) ? "listed" : "not listed",
                      rimLightSeconds, m_bRimLightRunning ? "listed" : "not listed");
  PrintFlags("after joining");
}

void HostPlayerEffects::ReportRimLight() {
  VisBaseEntity_cl* player = m_Player.Get();
  if (!m_bRimLightRunning || !player) return;
  if (const VCustomRimLightingObject* o = VQuenvarelSceneManager::GetInstance()->SearchCustomRimLightingObject(player)) {
    HostTimeline::Event("rim light on the player: %.3f of %.3f s", o->m_fElapsed, o->m_fDuration);
    return;
  }
  m_bRimLightRunning = false;
  HostTimeline::Event("rim light on the player ended");
  PrintFlags("after the rim light");
}

void HostPlayerEffects::LeaveEveryEffect() {
  VisBaseEntity_cl* player = m_Player.Get();
  if (!player) return;
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  PlayerCharacter pc(player);
  // As a character's de-initialisation: each effect whose flag is set lets the player go.
  for (int i = 0; i < POSTEFFECT_FLAG_COUNT; ++i) {
    if (!m_Flags[i]) continue;
    HostTimeline::Event("player leaves %s", kFlagNames[i]);
    switch ((ePostEffectFlag)i) {
      case POSTEFFECT_MOTIONBLUR: sm->DeleteMotionBlurMover(pc.c); break;
      case POSTEFFECT_RIMLIGHTING:
      case POSTEFFECT_SKILLQUARTER: sm->DeletePostProcessCustomRimLightingMover(pc.c); break;
      case POSTEFFECT_FAKEHDR: sm->DeleteFakeHDRMover(pc.c); break;
      case POSTEFFECT_MOVEMENT: sm->DeleteMovementMover(pc.c); break;
      case POSTEFFECT_BOSSDEATHDIRECTION: sm->DeleteBossDepthDirection(pc.c); break;
      case POSTEFFECT_SCREENFOCUSING: sm->DeleteScreenFocusing(pc.c); break;
      case POSTEFFECT_SWAY: sm->DeleteSwayObjectMover(pc.c); break;
      default: break;
    }
    m_Flags[i] = false;
  }
  PrintFlags("after leaving");
  HostTimeline::Event("player in a screen-effect manager: %s",
                      sm->IsSpecialEffectsObjectList(SPECIALEFFECT_ALL, player) ? "yes" : "none");
}
