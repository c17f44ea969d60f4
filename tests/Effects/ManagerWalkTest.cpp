// The library's effects walk the published object manager's characters (the projectile's
// status check and target search, the trap's influence and explosion, the chain's search
// and explosion) and call the characters' overrides on the way. A host's override may let
// characters go, append others, empty the list or destroy the manager: every walk goes on
// after the character it stands at, wherever that stands now, and ends once the manager
// is gone (the sanitizer build checks that nothing freed is touched).
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Effects/ChainLightning.h"
#include "Effects/FlareHole_cl.h"
#include "Effects/GameProjectile.h"
#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "ProjectileTestSupport.h"

namespace {
// A character that runs the host's action when it is asked its health.
class AskedMover : public RuleMover {
 public:
  int64_t GetHP() override {
    if (m_OnAsked) m_OnAsked(this);
    return RuleMover::GetHP();
  }
  std::function<void(AskedMover*)> m_OnAsked;
  V_DECLARE_DYNCREATE(AskedMover)
};

enum class Walk { PROJECTILE_CHECK, PROJECTILE_TARGET_SEARCH, TRAP_INFLUENCE, TRAP_EXPLOSION, CHAIN_SEARCH, CHAIN_EXPLOSION };
enum class Takeaway { NOTHING, MANAGER_DESTROYED, CURRENT_LET_GO, EARLIER_LET_GO, CURRENT_REMOVED_BY_THE_MANAGER, LIST_EMPTIED, ANOTHER_APPENDED };

const char* WalkName(Walk w) {
  const char* const names[] = {"projectile check", "projectile target search", "trap influence", "trap explosion", "chain search", "chain explosion"};
  return names[(int)w];
}
const char* TakeawayName(Takeaway t) {
  const char* const names[] = {"nothing", "the manager destroyed", "the current character let go", "an earlier character let go",
                               "the current character removed by the manager", "the list emptied", "another character appended"};
  return names[(int)t];
}

struct ManagerWalks : ProjectileFixture {
  AttackJudgmentTrigger m_Trigger;
  AskedMover* Asked(const hkvVec3& pos, uint32_t id, const char* name, bool managed = true) {
    auto* m = static_cast<AskedMover*>(Vision::Game.CreateEntity("AskedMover", pos));
    m->SetID(id);
    m->SetType(2);
    m->SetName(name);
    m->SetHitCylinder(20.0f, 180.0f);
    if (managed) m_pManager->AppendEntity(id, m);
    return m;
  }
  // Runs the walk once, the owner out of the manager's list.
  void Run(Walk w, CMover* owner) {
    switch (w) {
      case Walk::PROJECTILE_CHECK:
      case Walk::PROJECTILE_TARGET_SEARCH: {
        auto* p = Make<GameProjectile>("GameProjectile", hkvVec3(0, 0, 100));
        p->SetThinkFunctionStatus(FALSE);
        p->Fire(hkvVec3(100, 0, 0), owner);
        if (w == Walk::PROJECTILE_CHECK) {
          p->ThinkProjectileStatus(false);
        } else {
          p->m_bFindTarget = true;
          p->m_fFindTargetDelay = 0.0f;
          p->FindTarget();
        }
        p->Remove();
        break;
      }
      case Walk::TRAP_INFLUENCE:
      case Walk::TRAP_EXPLOSION: {
        FlareHole_cl* t = FlareHole_cl::CreateTrapObj(hkvVec3());
        t->SetExplodeType(w == Walk::TRAP_INFLUENCE ? 0 : 3);
        SRangeInfo range;
        range.fOuterRadius = 100.0f;
        range.fAngle = 360.0f;
        range.fHeight = 200.0f;
        t->SetExplodeRange(range);
        VTrapObjectTemplate_t templ;
        templ.fLifeTime = 10.0f;
        templ.fInfluenceRadius = 100.0f;
        templ.fInfluenceInterval = 1.0f;
        templ.pOwner = owner;
        t->Install(templ);
        if (w == Walk::TRAP_INFLUENCE) {
          hkvVec3 centre(0, 0, 0);
          float radius = 100.0f;
          t->UpdateInfluence(centre, radius);
        } else {
          t->CheckExplode(true);
        }
        t->Remove();
        break;
      }
      case Walk::CHAIN_SEARCH:
      case Walk::CHAIN_EXPLOSION: {
        m_Trigger = AttackJudgmentTrigger();
        m_Trigger.m_sName = "chain";
        m_Trigger.m_sShape = ATTACK_AREA_CIRCLE;
        m_Trigger.m_fRadius = 100.0f;
        m_Trigger.m_fAngle = 360.0f;
        m_Trigger.m_fHeight = 400.0f;
        m_Trigger.m_fExplosionRadius = 100.0f;
        m_Trigger.m_fExplosionAngle = 360.0f;
        m_Trigger.m_fExplosionHeight = 400.0f;
        m_Trigger.m_iHitCheck = 1;
        m_Trigger.m_fLinkCount = 3.0f;
        auto* c = Make<ChainLightning>("ChainLightning", owner->GetPosition());
        c->SetThinkFunctionStatus(FALSE);
        c->SetActionEvent(&m_Trigger);
        c->Fire(owner->GetPosition(), hkvVec3(0, -1, 0), owner);
        if (w == Walk::CHAIN_SEARCH) c->CheckNextTarget();
        else c->CheckExplode(hkvVec3(0, 0, 0), 0.0f);
        c->Remove();
        break;
      }
    }
  }
};
}  // namespace

V_IMPLEMENT_DYNCREATE(AskedMover, RuleMover, &Vision::GetEngineModule())

// Four characters A, B, C and D, listed in that order, far from the effect (nobody is
// hit); the host acts when B is asked its health. The characters asked after it are
// those still listed behind B, in order, and one appended meanwhile.
TEST_F(ManagerWalks, EveryWalkSurvivesWhatTheCharactersOverridesDo) {
  struct Case {
    Takeaway takeaway;
    std::vector<std::string> askedAfter;
  } cases[] = {
      {Takeaway::NOTHING, {"C", "D"}},
      {Takeaway::MANAGER_DESTROYED, {}},
      {Takeaway::CURRENT_LET_GO, {"C", "D"}},
      {Takeaway::EARLIER_LET_GO, {"C", "D"}},
      {Takeaway::CURRENT_REMOVED_BY_THE_MANAGER, {"C", "D"}},
      {Takeaway::LIST_EMPTIED, {}},
      {Takeaway::ANOTHER_APPENDED, {"C", "D", "E"}},
  };
  for (Walk w : {Walk::PROJECTILE_CHECK, Walk::PROJECTILE_TARGET_SEARCH, Walk::TRAP_INFLUENCE, Walk::TRAP_EXPLOSION, Walk::CHAIN_SEARCH,
                 Walk::CHAIN_EXPLOSION})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(WalkName(w)) + ", " + TakeawayName(c.takeaway));
      if (!m_pManager) m_pManager = new RuleManager();
      AskedMover* owner = Asked(hkvVec3(0, 0, 0), 1, "owner", false);
      owner->SetType(1);
      std::vector<AskedMover*> listed;
      const char* names[] = {"A", "B", "C", "D"};
      for (uint32_t i = 0; i < 4; ++i) listed.push_back(Asked(hkvVec3(2000.0f + 1000.0f * (float)i, 0, 0), 10 + i, names[i]));
      bool acted = false;
      std::vector<std::string> after;
      std::function<void(AskedMover*)> asked = [&](AskedMover* m) {
        if (acted) {
          if (std::find(after.begin(), after.end(), m->GetName()) == after.end()) after.push_back(m->GetName());
          return;
        }
        if (m != listed[1]) return;
        acted = true;
        switch (c.takeaway) {
          case Takeaway::NOTHING: break;
          case Takeaway::MANAGER_DESTROYED:
            delete m_pManager;
            m_pManager = nullptr;
            break;
          case Takeaway::CURRENT_LET_GO:
          case Takeaway::EARLIER_LET_GO: {
            VGameObjectDeletedDataObject_cl gone(&QuenvarelCallbacks::Callbacks.OnObjectEntityDeleted,
                                                 c.takeaway == Takeaway::CURRENT_LET_GO ? listed[1] : listed[0]);
            QuenvarelCallbacks::Callbacks.OnObjectEntityDeleted.TriggerCallbacks(&gone);
            break;
          }
          case Takeaway::CURRENT_REMOVED_BY_THE_MANAGER: m_pManager->RemoveEntity(listed[1]); break;
          case Takeaway::LIST_EMPTIED: m_pManager->RemoveAllEntity(); break;
          case Takeaway::ANOTHER_APPENDED: {
            AskedMover* e = Asked(hkvVec3(9000, 0, 0), 20, "E");
            e->m_OnAsked = asked;
            listed.push_back(e);
            break;
          }
        }
      };
      for (AskedMover* m : listed) m->m_OnAsked = asked;
      Run(w, owner);
      EXPECT_TRUE(acted);
      EXPECT_EQ(after, c.askedAfter);
      for (AskedMover* m : listed) {
        m->m_OnAsked = nullptr;
        if (!m->IsDisposing()) m->Remove();
      }
      owner->Remove();
      Frame();
    }
}
