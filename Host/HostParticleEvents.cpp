/*
 * Follows the player's particle triggers by comparing the component's lists with a map of the
 * handles seen before. A new handle in the pending list counts as created, a known one in the
 * shown list as shown, and one in neither list as ended, which drops it from the map. Report takes
 * one such look, while RunLoops looks after every frame of a looping run and judges the trigger
 * pool at the end.
 */
#include "HostParticleEvents.h"

#include <algorithm>
#include <set>

#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "Effects/GameParticle_cl.h"
#include "HostHeld.h"
#include "HostTimeline.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Vision.h"

HostParticleEvents::HostParticleEvents(CMover* player) : m_Player(player) {
  VCharacterParticleComponent* c = Component();
  if (!c) return;
  HostTimeline::Event("player's particle events %s: %d animations, \"AnimationOfAll\" shows %d object(s) for good",
                      c->GetParticleEventFileName().AsChar(), c->GetData().GetEvents().GetCount(), c->GetAlwaysObjectCount());
  // Takes stock of the triggers that already exist, so that later looks report changes only.
  Look(false);
}

// Looked up on each call instead of being stored, because the player or the component can
// disappear between frames.
VCharacterParticleComponent* HostParticleEvents::Component() const {
  CMover* player = HostHeld::Live(m_Player);
  return player ? player->GetComponentOfType<VCharacterParticleComponent>() : nullptr;
}

void HostParticleEvents::Look(bool quiet) {
  VCharacterParticleComponent* c = Component();
  if (!c) return;
  const float t = c->GetLastAnimationTime();
  // A new animation (or a new pass of a looping one) creates its objects.
  std::set<uint32_t> live;
  std::string created;
  int made = 0;
  for (const VParticleTriggerInfo_t* r : c->GetPendingTriggers()) {
    if (!r) continue;
    live.insert(r->m_uiParticleHandle);
    // A trigger that stays pending over several looks is counted once.
    if (m_Seen.count(r->m_uiParticleHandle)) continue;
    m_Seen[r->m_uiParticleHandle] = Seen{r->m_szEventName, r->m_fStartTime, r->m_fEndTime, false};
    created += VString::Formatted("%s%s %.2f-%.2f s", made++ ? ", " : "", r->m_szEventName, r->m_fStartTime, r->m_fEndTime).AsChar();
  }
  // The former name is kept because records that end in this look may belong to the animation
  // before the change.
  const std::string former = m_sAnimation;
  const bool newAnimation = m_sAnimation != c->GetCurrentSequenceName().AsChar();
  m_sAnimation = c->GetCurrentSequenceName().AsChar();
  if (made > 0) {
    m_iCreated += made;
    // New triggers under an unchanged animation name mean that the animation wrapped. However many
    // appear in one look, they count as one pass.
    if (!newAnimation) ++m_iPasses;
    if (!quiet)
      HostTimeline::Event("  particle events of %s %s: %s", m_sAnimation.c_str(), newAnimation ? "created at the change" : "restarted for the new pass",
                          created.c_str());
  }
  for (const VParticleTriggerInfo_t* r : c->GetShownTriggers()) {
    live.insert(r->m_uiParticleHandle);
    auto it = m_Seen.find(r->m_uiParticleHandle);
    // A handle that was not seen pending has no record and is passed over, as is one already
    // reported as shown.
    if (it == m_Seen.end() || it->second.m_bShown) continue;
    it->second.m_bShown = true;
    ++m_iShown;
    if (!quiet)
      HostTimeline::Event("  particle event %s shown at %.2f s of %s (start %.2f s)", it->second.m_sEvent.c_str(), t, m_sAnimation.c_str(),
                          it->second.m_fStart);
  }
  // Records that went back: the object ended (faded, removed) or its animation changed.
  for (auto it = m_Seen.begin(); it != m_Seen.end();) {
    if (live.count(it->first)) {
      ++it;
      continue;
    }
    GameParticle_cl* o = nullptr;
    for (int i = 0; i < c->GetObjectCount() && !o; ++i)
      if (c->GetObject(i)->GetParticleHandle() == it->first) o = c->GetObject(i);
    // The object may be gone already. Without one that is fading, the record tells whether it had
    // been shown before it ended.
    const char* how = o && o->NowFadeOutMode() ? "fades out" : (it->second.m_bShown ? "removed" : "dropped unshown");
    ++m_iEnded;
    // Quiet suppresses the text only; the ending is already counted above.
    if (quiet) {
    } else if (newAnimation) {
      HostTimeline::Event("  particle event %s of %s cleared by the change to %s: %s", it->second.m_sEvent.c_str(), former.c_str(),
                          m_sAnimation.c_str(), how);
    } else {
      HostTimeline::Event("  particle event %s ends at %.2f s of %s: %s", it->second.m_sEvent.c_str(), t, m_sAnimation.c_str(), how);
    }
    it = m_Seen.erase(it);
  }
}

void HostParticleEvents::Report() { Look(false); }

bool HostParticleEvents::RunLoops(int loops, float frameTime) {
  CMover* player = HostHeld::Live(m_Player);
  VCharacterParticleComponent* c = Component();
  if (!player) return false;
  if (!c) {
    HostHeld::ReportSkipped("player's particle component", "the particle events phase");
    return true;
  }
  // The loops are the player's run: a player that lost its model or its animation runs none.
  if (const char* gone = HostHeld::MissingAnimatedBody(player)) {
    HostHeld::ReportSkipped(gone, "the particle events phase");
    return true;
  }
  // The run alone: nothing queued by former animations.
  player->DeleteActionBuffer();
  player->ChangeSequence("B_Run", 1);
  VisSkeletalAnimControl_cl* control = player->GetCurrentControl();
  if (!control) return false;
  // Without the loop flag the run would not wrap, and passes are counted by its wraps.
  control->AddFlags(VANIMCTRL_LOOP);
  // Absorbs the triggers made by the change to B_Run before the counters are cleared, so the
  // totals cover the following passes only.
  Look(false);
  m_iCreated = m_iShown = m_iEnded = m_iPasses = 0;
  int maxRecords = 0;
  // The first two passes in full, the rest counted only.
  constexpr int kShownPasses = 2;
  const bool quiet = HostTimeline::IsQuiet();
  bool ran = true;
  // The component is asked for again after every frame: the player (or its component) may be gone.
  for (int frame = 0; frame < 100 * loops && m_iPasses < loops && ran && c; ++frame) {
    // Silences the whole timeline from the third pass on, including what other code prints during
    // the frame. The former setting is restored after the loop.
    if (m_iPasses >= kShownPasses) HostTimeline::SetQuiet(true);
    ran = Vision::RunFrame(frameTime);
    Look(m_iPasses >= kShownPasses);
    if ((c = Component())) maxRecords = std::max(maxRecords, c->GetData().GetLiveRecordCount());
  }
  HostTimeline::SetQuiet(quiet);
  if (!ran) return false;
  if (!c) {
    HostHeld::ReportGoneDuring(m_Player.Get() ? "player's particle component" : "player", "particle events");
    return true;
  }
  HostTimeline::Event("after %d loops of B_Run: %d objects created, %d shown, %d ended; trigger pool %d of %d records in use (at most %d at once), "
                      "%d objects listed, %d fading",
                      m_iPasses, m_iCreated, m_iShown, m_iEnded, c->GetData().GetPoolCount(), (int)CharacterParticleDataManager::POOL_SIZE,
                      maxRecords, c->GetObjectCount(), c->GetHidingObjectCount());
  // The pool may hold no more records than were live at once. If at most 3 were live, a pool of 3
  // passes after 100 loops, but one that had grown with every pass would not.
  return m_iPasses == loops && c->GetData().GetPoolCount() <= maxRecords;
}
