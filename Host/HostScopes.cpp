/*
 * Holds the global scope visualiser in attack mode for the lifetime of one object and turns its
 * state into text. The constructor switches the view on before the player is told to show its
 * scopes, then records each judgement's name under its hashed scope key. Report has Describe build
 * the current line and compares it with the last one printed. The visualiser's state is global, so
 * the destructor turns it off without restoring an earlier mode.
 */
#include "HostScopes.h"

#include "Base/VHashString.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerDetectorComponent.h"
#include "Components/ScopeVisualizer/VScopeVisualizer.h"
#include "EnginePlugin/ActionData/ActionTrigger.h"
#include "HostPlayer.h"
#include "HostTimeline.h"
#include "Vision/Renderer/VisApiRenderer.h"

HostScopes::HostScopes(HostPlayer* player) {
  VScopeVisualizer::ToggleScopeVisualizer(true);
  VScopeVisualizer::SetScopeVisualType(SCOPE_VISUAL_ATTACK);
  player->ShowAttackScopes(true);
  // The names of the scopes the player's judgements make.
  auto* triggers = player->GetComponentOfType<AnimationTriggerDetectorComponent>();
  std::vector<ActionTrigger*> judgments;
  if (triggers) triggers->GetActionEventListByType(ATTACK_JUDGMENT_TRIGGER, judgments);
  for (ActionTrigger* j : judgments)
    m_Names[VHashString::GetHash(AnimationTriggerDetectorComponent::ScopeKey(j, 0, player))] = j->m_sName.AsChar();
  HostTimeline::Event("attack-scope visualiser on, showing attack scopes");
}

HostScopes::~HostScopes() {
  VScopeVisualizer::ToggleScopeVisualizer(false);
  VScopeVisualizer::SetScopeVisualType(SCOPE_VISUAL_NONE);
}

std::string HostScopes::Describe() const {
  const VScopeVisualizer& v = VScopeVisualizer::GlobalManager();
  std::string live;
  for (int i = 0; i < v.GetScopeCount(); ++i) {
    const VScopeInfo_t& r = v.GetScope(i);
    // An identifier that matches no judgement recorded by the constructor is printed as its bare
    // number.
    auto name = m_Names.find(r.m_iID);
    if (!live.empty()) live += ", ";
    live += name == m_Names.end() ? std::to_string(r.m_iID) : name->second;
    if (r.m_iShape == SCOPE_SHAPE_BOX) live += " (box)";
    else if (r.m_iShape == SCOPE_SHAPE_SECTOR) live += r.m_spDisplayObject && r.m_spDisplayObject->GetVisibleBitmask() ? " (sector, shown)" : " (sector, hidden)";
  }
  // Both counts come from the whole recorded frame, so boxes and meshes drawn by other code are
  // included.
  const int boxes = Vision::Renderer.GetLastFrameRecord().Count("box");
  const int meshes = Vision::Renderer.GetLastFrameRecord().Count("meshbuffer");
  return "attack scopes: " + (live.empty() ? std::string("none") : live) + "; drawn: " + std::to_string(boxes) + " boxes, " +
         std::to_string(meshes) + " meshes; lingering: " + std::to_string(v.GetLingeringCount());
}

void HostScopes::Report() {
  const std::string now = Describe();
  if (now == m_sLast) return;
  m_sLast = now;
  HostTimeline::Event("%s", now.c_str());
}
