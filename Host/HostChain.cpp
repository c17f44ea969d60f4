/*
 * Fires a chain lightning entity from the player in two modes and checks that each run hits as
 * many targets as there are monsters and then ends. Run first makes up the number of living
 * monsters, and RunChain then creates the chain, fires it and advances frames until it is gone.
 * During those frames OnOwnerMessage writes the chain's messages into s_Tick and s_HitOrder, which
 * RunChain reads after each frame and at the end. Messages that arrive while s_bListening is false
 * are dropped.
 */
#include "HostChain.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Effects/ChainLightning.h"
#include "Effects/DRExplodeInfo_t.h"
#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"
#include "HostMonster.h"
#include "HostMonsterManager.h"
#include "HostPlayer.h"
#include "HostHeld.h"
#include "HostTimeline.h"
#include "Vision/Vision.h"

namespace {
constexpr int kMonsters = 3;
// Upper limit for one run: at a frame time of 1/30 s it allows 3 s, against the life time of 1 s
// that RunChain sets.
constexpr int kMaxFrames = 90;

// What the player received during the current tick, in order.
bool s_bListening = false;
std::string s_Tick;
std::vector<std::string> s_HitOrder;

const char* NameOf(const VisTypedEngineObject_cl* o) {
  CMover* m = vdynamic_cast<CMover>(const_cast<VisTypedEngineObject_cl*>(o));
  return m ? m->GetName() : (o ? "an object" : "none");
}

// The attack judgement of the sample's chain skill: searches of 1500 around the
// player and around each monster hit, links that run 1500 a second and hit within
// 60 of their head, three links.
AttackJudgmentTrigger ChainSkill(int mode) {
  AttackJudgmentTrigger t;
  t.m_sName = "chain";
  t.m_sShape = 2;
  t.m_vOffset.set(0, 0, -100);
  t.m_fRadius = 1500.0f;
  t.m_fAngle = 360.0f;
  t.m_fHeight = 400.0f;
  t.m_vLinkStartOffset.set(0, 0, 0);
  t.m_fLinkSpeed = 1500.0f;
  t.m_fHeadHitHalfHeight = 60.0f;
  t.m_iReactionTargetType = 3;  // the player's enemies
  t.m_iHitCheck = 1;
  t.m_iChainMode = mode;
  // Tied to kMonsters because RunChain's result compares the number of hits with the same
  // constant.
  t.m_fLinkCount = (float)kMonsters;
  t.m_fFollowRadius = 1500.0f;
  t.m_fFollowAngle = 180.0f;
  return t;
}

bool RunChain(HostPlayer* player, int mode, float frameTime) {
  auto* chain = static_cast<ChainLightning*>(Vision::Game.CreateEntity("ChainLightning", player->GetPosition()));
  if (!chain) return false;
  AttackJudgmentTrigger skill = ChainSkill(mode);
  chain->SetActionEvent(&skill);
  chain->SetParticle("Particles\\Spark.xml");
  chain->SetLaser("Particles\\Beam.xml", nullptr);
  chain->m_sExplodeParticle = "Particles\\Spark.xml";
  chain->m_sExplodeSound = "Weapon/Hit";
  chain->InitChainLight();
  chain->m_fLifeTime = 1.0f;
  chain->Fire(player->GetPosition(), hkvVec3(1, 0, 0), player);
  HostTimeline::Event("player casts chain lightning, mode %d (%s), %d links", mode,
                      mode == 0 ? "each link from the previous target" : "every link from the player", chain->GetChainEffectCount());
  // The loop below ends when the chain entity is gone, so from here its life is followed through
  // the weak reference and not the raw pointer.
  VisBaseEntityWeakRef held(chain);
  // Emptied for each run, or the second mode would start with the first mode's names and fail the
  // count.
  s_HitOrder.clear();
  s_bListening = true;
  // Ticks that bring only 19 and 21 are told once per run of them.
  int quiet = 0;
  auto tellQuiet = [&] {
    if (quiet > 0) HostTimeline::Event("player receives 19, 21 in each of %d tick%s", quiet, quiet == 1 ? "" : "s");
    quiet = 0;
  };
  for (int f = 0; f < kMaxFrames && held.IsValid(); ++f) {
    s_Tick.clear();
    if (!Vision::RunFrame(frameTime)) return false;
    // Compares with the exact text OnOwnerMessage builds, separator included, so a change of
    // wording there stops quiet ticks from being folded.
    if (s_Tick == "19, 21") {
      ++quiet;
    } else if (!s_Tick.empty()) {
      tellQuiet();
      HostTimeline::Event("player receives %s", s_Tick.c_str());
    }
  }
  tellQuiet();
  s_bListening = false;
  std::string order;
  for (const std::string& name : s_HitOrder) order += (order.empty() ? "" : ", ") + name;
  HostTimeline::Event("chain lightning mode %d hit %s", mode, order.empty() ? "nobody" : order.c_str());
  // A monster hit twice counts twice, since names are appended without a check for duplicates.
  return !held.IsValid() && (int)s_HitOrder.size() == kMonsters;
}
}  // namespace

void HostChain::OnOwnerMessage(CMover* owner, int id, intptr_t paramA, intptr_t /*paramB*/) {
  if (!s_bListening || !owner) return;
  std::string item;
  switch (id) {
    case VChainBase_cl::MSG_CHAIN_TICK: item = "19"; break;
    case VChainBase_cl::MSG_CHAIN_TICK_END: item = "21"; break;
    case VChainBase_cl::MSG_CHAIN_LIFE_OVER: item = "18 (the chain ends)"; break;
    case VChainBase_cl::MSG_CHAIN_EXPLODE: {
      const auto* e = reinterpret_cast<const DRExplodeInfo_t*>(paramA);
      if (!e) return;
      char text[160];
      // dwExtra counts from zero, so the first hit, 0, is printed as hit number 1.
      snprintf(text, sizeof text, "20 (%s hit at (%.0f, %.0f, %.0f), hit number %u)", NameOf(e->pObject), e->vPosition.x, e->vPosition.y,
               e->vPosition.z, e->dwExtra + 1);
      item = text;
      s_HitOrder.push_back(NameOf(e->pObject));
      break;
    }
    default: return;
  }
  s_Tick += (s_Tick.empty() ? "" : ", ") + item;
}

bool HostChain::Run(HostPlayer* player, HostMonsterManager& monsters, float frameTime) {
  if (!player) return false;
  // Three living monsters: those of the world, and one more when there are fewer.
  int living = 0;
  const VisEntityCollection_cl* all = monsters.GetEntityOfAll();
  for (int i = 0; i < all->GetNumEntries(); ++i)
    if (auto* m = vdynamic_cast<HostMonster>(all->GetEntry(i)); m && m->GetHP() > 0) ++living;
  // Starts at the living count, so with one living monster i is 1 and 2 and the new ones stand at
  // x offsets -550 and -800.
  for (int i = living; i < kMonsters; ++i) {
    HostMonster* m = monsters.CreateMonster(player->GetPosition() + hkvVec3(-300.0f - 250.0f * (float)i, 200.0f, 0.0f));
    if (!m) return false;
    HostTimeline::Event("a monster %s stands at (%.0f, %.0f, %.0f)", m->GetName(), m->GetPosition().x, m->GetPosition().y, m->GetPosition().z);
  }
  // The player is held weakly across the first chain's frames.
  HostHeldObject<HostPlayer> held(player, "player", "chain lightning");
  bool ok = RunChain(player, 0, frameTime);
  if (!(player = held.Check())) return ok;
  // RunChain stands left of && so that mode 2 is played even when mode 0 failed.
  ok = RunChain(player, 2, frameTime) && ok;
  return ok;
}
