// The effects' operations that a host calls between frames and that ask the characters'
// overrides are calls out: a level change the host asks for in an override waits until
// the operation is over (it is not made under the operation's feet). And a character's
// override that resets the effect while its check runs ends the check.
#include <fstream>
#include <functional>
#include <string>

#include "Effects/ChainLightning.h"
#include "Effects/FlareHole_cl.h"
#include "Effects/GameParticleEffect_cl.h"
#include "Effects/GameProjectile.h"
#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "ProjectileTestSupport.h"
#include "Support/TempDir.h"
#include "Support/WarningAction.h"

namespace {
// A character whose overrides run the host's action once the answer is known (the
// character itself is not touched after the action).
class AskedRules : public RuleMover {
 public:
  // The base class's answer, including what it writes to the reference arguments, is worked out
  // before Answer is entered. The action therefore cannot change what the asker gets; it can only
  // change the world around the asker.
  bool GetNaviHeight(hkvVec3& position, float height) override { return Answer(RuleMover::GetNaviHeight(position, height)); }
  bool GetBoneWorldSpaceTransformation2(const VString& bone, hkvVec3& position, hkvQuat& rotation, bool b) override {
    return Answer(CMover::GetBoneWorldSpaceTransformation2(bone, position, rotation, b));
  }
  float GetMovingYaw() override { return Answer(CMover::GetMovingYaw()); }
  float GetOrientationYaw() override { return Answer(CMover::GetOrientationYaw()); }
  int OnHitProjectile(DRCollideInfo_t* info) override { return Answer(CMover::OnHitProjectile(info)); }
  int IsCanHit(int a, int b) override { return Answer(RuleMover::IsCanHit(a, b)); }
  bool IsCanDamagedMonster() override { return Answer(RuleMover::IsCanDamagedMonster()); }
  template <class T>
  T Answer(T answer) {
    // The action is moved into a local before it runs. The local keeps the callable alive even if
    // the action sets m_OnAsked again or the character goes, and a later question in the same
    // operation does not run it a second time. What is returned is the parameter, not a member.
    if (auto once = std::move(m_OnAsked)) once();
    return answer;
  }
  // Arm this as the last step before the operation under test. The first override asked uses it
  // up, so an action armed earlier could be spent by a call of the setup.
  std::function<void()> m_OnAsked;
  V_DECLARE_DYNCREATE(AskedRules)
};

// A host's projectile that counts the collisions it hears.
class CountingProjectile : public GameProjectile {
 public:
  // Counts before the base class handles the hit, so a collision is counted whatever the base
  // class then makes of it.
  void OnCollision(DRCollideInfo_t* collision) override {
    ++m_iCollisions;
    GameProjectile::OnCollision(collision);
  }
  int m_iCollisions = 0;
  V_DECLARE_DYNCREATE(CountingProjectile)
};

// A host's projectile whose collision runs the host's action.
class AskingProjectile : public GameProjectile {
 public:
  void OnCollision(DRCollideInfo_t* collision) override {
    GameProjectile::OnCollision(collision);
    if (auto once = std::move(m_OnAsked)) once();
  }
  std::function<void()> m_OnAsked;
  V_DECLARE_DYNCREATE(AskingProjectile)
};

// A host's trap whose overrides run the host's actions (each once, after the trap's own work).
class AskingTrap : public FlareHole_cl {
 public:
  // Declaring this overload hides the base class's Install that takes a template, which is why the
  // cases below call FlareHole_cl::Install by its full name. That call still arrives here, because
  // the base class reaches this overload through the virtual table.
  void Install(const hkvVec3& position, VisTypedEngineObject_cl* owner) override {
    FlareHole_cl::Install(position, owner);
    if (auto once = std::move(m_OnInstall)) once();
  }
  bool CheckExplode(bool force) override {
    // The result is kept in a local before the action runs, so no member of the trap is needed for
    // the return value.
    const bool hit = FlareHole_cl::CheckExplode(force);
    if (auto once = std::move(m_OnCheck)) once();
    return hit;
  }
  void OnTrapLifeOver() override {
    FlareHole_cl::OnTrapLifeOver();
    if (auto once = std::move(m_OnLifeOver)) once();
  }
  // One action for each step, so that a case can arm the step it is about while the other
  // overrides, which may run in the same operation, do nothing extra.
  std::function<void()> m_OnInstall, m_OnCheck, m_OnLifeOver;
  V_DECLARE_DYNCREATE(AskingTrap)
};

// A handler of the hub's sound-event notice that runs the host's action once.
class SoundHandler : public IVisCallbackHandler_cl {
 public:
  // The handler is registered for exactly as long as it lives. It stands on a test's stack, so the
  // hub must have let go of it by the end of its scope.
  SoundHandler() { QuenvarelCallbacks::Callbacks.OnFmodEventPlay.RegisterCallback(this); }
  ~SoundHandler() override { QuenvarelCallbacks::Callbacks.OnFmodEventPlay.DeregisterCallback(this); }
  // A copy would not be registered by the constructor above, yet its destructor would deregister
  // it; copying is therefore ruled out.
  SoundHandler(const SoundHandler&) = delete;
  SoundHandler& operator=(const SoundHandler&) = delete;
  void OnHandleCallback(IVisCallbackDataObject_cl*) override {
    if (auto once = std::move(m_OnHeard)) once();
  }
  std::function<void()> m_OnHeard;
};

struct CallOutEntries : ProjectileFixture {
  // Makes a character by its class name and enters it in the manager under the same id it carries.
  // The cast is unchecked and relies on the name given to CreateEntity being that of AskedRules.
  AskedRules* Asked(const hkvVec3& pos, uint32_t id) {
    auto* m = static_cast<AskedRules*>(Vision::Game.CreateEntity("AskedRules", pos));
    m->SetID(id);
    m->SetType(2);
    m->SetHitCylinder(20.0f, 180.0f);
    m_pManager->AppendEntity(id, m);
    return m;
  }
  // A full circle with radius 1000, so the characters the tests place 300 or 500 away lie within
  // its reach and a search has somebody to ask. Cases that must not seek anybody change the chain
  // mode.
  static AttackJudgmentTrigger Trigger() {
    AttackJudgmentTrigger t;
    t.m_sName = "chain";
    t.m_sShape = ATTACK_AREA_CIRCLE;
    t.m_fRadius = 1000.0f;
    t.m_fAngle = 360.0f;
    t.m_fHeight = 400.0f;
    t.m_fLinkSpeed = 100.0f;
    t.m_fStraightTimeFactor = 0.5f;
    t.m_iHitCheck = 1;
    t.m_iChainMode = 2;
    t.m_fLinkCount = 1.0f;
    return t;
  }
};
}  // namespace

// The classes are registered with the engine's module so that CreateEntity and Make can find them
// by name. The second argument must name the class's real base.
V_IMPLEMENT_DYNCREATE(AskedRules, RuleMover, &Vision::GetEngineModule())
V_IMPLEMENT_DYNCREATE(CountingProjectile, GameProjectile, &Vision::GetEngineModule())
V_IMPLEMENT_DYNCREATE(AskingProjectile, GameProjectile, &Vision::GetEngineModule())
V_IMPLEMENT_DYNCREATE(AskingTrap, FlareHole_cl, &Vision::GetEngineModule())

// Each operation, called between frames, asks a character's override, which asks for every
// entity to be disposed of: the change waits, and the effect and the character are still
// there when the operation returns.
TEST_F(CallOutEntries, AnOperationCalledBetweenFramesMakesTheOverridesItAsksCallsOut) {
  // Each case builds its effect, arms the action last and then calls a single operation. The two
  // characters are passed to all cases, though many use just one of them.
  struct Case {
    const char* name;
    std::function<VisBaseEntity_cl*(AskedRules* owner, AskedRules* other)> run;  // answers the effect
  } cases[] = {
      {"the projectile's wall test",
       [](AskedRules* owner, AskedRules*) {
         auto* p = Make<GameProjectile>("GameProjectile", hkvVec3(0, 0, 100));
         // With its think function off, the projectile does nothing by itself; the override is
         // asked by the call the case makes and not by a think.
         p->SetThinkFunctionStatus(FALSE);
         p->Fire(hkvVec3(100, 0, 0), owner);
         owner->m_OnAsked = [] { Vision::Game.DisposeAllEntities(); };
         p->IsHitWall();
         return p;
       }},
      {"the projectile held at a character's bone",
       [](AskedRules* owner, AskedRules* other) {
         auto* p = Make<GameProjectile>("GameProjectile", hkvVec3(0, 0, 100));
         p->SetThinkFunctionStatus(FALSE);
         p->Fire(hkvVec3(100, 0, 0), owner);
         // The full name picks the base class's version, whatever GameProjectile itself has under
         // that name. Whether the bone is found does not matter here, since Answer runs the action
         // for a false answer too.
         p->VProjectileBase_cl::SetAttachInfo(other, "Bip01");
         other->m_OnAsked = [] { Vision::Game.DisposeAllEntities(); };
         p->Tick(0.1f);
         return p;
       }},
      {"the chain's first search area",
       [](AskedRules* owner, AskedRules*) {
         auto* c = Make<ChainLightning>("ChainLightning", owner->GetPosition());
         AttackJudgmentTrigger t = Trigger();
         c->SetActionEvent(&t);
         owner->m_OnAsked = [] { Vision::Game.DisposeAllEntities(); };
         c->MakeFirstSearchArea(owner);
         return c;
       }},
      {"the chain's hit point",
       [](AskedRules* owner, AskedRules* other) {
         auto* c = Make<ChainLightning>("ChainLightning", owner->GetPosition());
         AttackJudgmentTrigger t = Trigger();
         c->SetActionEvent(&t);
         other->m_OnAsked = [] { Vision::Game.DisposeAllEntities(); };
         // The point is dropped, because the case is about the question put to the character on
         // the way to it.
         c->GetMoverHitedPos(other);
         return c;
       }},
      {"the chain's straight link",
       [](AskedRules* owner, AskedRules* other) {
         auto* c = Make<ChainLightning>("ChainLightning", owner->GetPosition());
         c->SetThinkFunctionStatus(FALSE);
         AttackJudgmentTrigger t = Trigger();
         t.m_iChainMode = 3;  // seeks nobody: the straight link runs
         c->SetActionEvent(&t);
         c->Fire(owner->GetPosition(), hkvVec3(0, -1, 0), owner);
         // Set by hand after the start, so that the next Tick goes straight into the link without
         // waiting for the chain to get there.
         c->m_bStraightMode = true;
         (void)other;
         owner->m_OnAsked = [] { Vision::Game.DisposeAllEntities(); };
         c->Tick(0.1f);
         return c;
       }},
      {"the trap's collision",
       [](AskedRules* owner, AskedRules* other) {
         FlareHole_cl* t = FlareHole_cl::CreateTrapObj(hkvVec3());
         VTrapObjectTemplate_t templ;
         templ.fLifeTime = 10.0f;
         templ.pOwner = owner;
         t->Install(templ);
         DRCollideInfo_t hit;
         hit.pHitObject = other;
         other->m_OnAsked = [] { Vision::Game.DisposeAllEntities(); };
         t->OnCollision(&hit);
         return t;
       }},
      {"the projectile placed at a character's bone",
       [](AskedRules* owner, AskedRules* other) {
         auto* p = Make<GameProjectile>("GameProjectile", hkvVec3(0, 0, 100));
         p->SetThinkFunctionStatus(FALSE);
         p->Fire(hkvVec3(100, 0, 0), owner);
         p->VProjectileBase_cl::SetAttachInfo(other, "Bip01");
         other->m_OnAsked = [] { Vision::Game.DisposeAllEntities(); };
         // Tick reaches a bone question as well, as in the case above. Called directly, this
         // operation must put off level changes by itself and cannot lean on Tick having done so.
         p->UpdateAttachedPos();
         return p;
       }},
      {"the projectile's turn to its target",
       [](AskedRules* owner, AskedRules* other) {
         auto* p = Make<GameProjectile>("GameProjectile", hkvVec3(0, 0, 100));
         p->SetThinkFunctionStatus(FALSE);
         p->Fire(hkvVec3(100, 0, 0), owner);
         p->SetTarget(other);
         other->m_OnAsked = [] { Vision::Game.DisposeAllEntities(); };
         p->OnUpdateToTarget(10.0f);
         return p;
       }},
      {"the projectile's target check",
       [](AskedRules* owner, AskedRules* other) {
         auto* p = Make<GameProjectile>("GameProjectile", hkvVec3(0, 0, 100));
         p->SetThinkFunctionStatus(FALSE);
         p->Fire(hkvVec3(100, 0, 0), owner);
         p->SetTarget(other);
         other->m_OnAsked = [] { Vision::Game.DisposeAllEntities(); };
         p->CheckCorrectTarget();
         return p;
       }},
      {"the projectile's wall hit",
       [](AskedRules* owner, AskedRules*) {
         auto* p = Make<AskingProjectile>("AskingProjectile", hkvVec3(0, 0, 100));
         p->SetThinkFunctionStatus(FALSE);
         p->Fire(hkvVec3(100, 0, 0), owner);
         // No character is asked here. The wall hit calls the projectile's own OnCollision, so the
         // host's override there is what asks for the level change.
         p->m_OnAsked = [] { Vision::Game.DisposeAllEntities(); };
         hkvVec3 at(50, 0, 100);
         p->HitWall(at, false);
         return p;
       }},
      {"the chain's start",
       [](AskedRules* owner, AskedRules*) {
         auto* c = Make<ChainLightning>("ChainLightning", owner->GetPosition());
         c->SetThinkFunctionStatus(FALSE);
         AttackJudgmentTrigger t = Trigger();
         t.m_iChainMode = 3;  // seeks nobody
         c->SetActionEvent(&t);
         c->Fire(owner->GetPosition(), hkvVec3(0, -1, 0), owner);
         owner->m_OnAsked = [] { Vision::Game.DisposeAllEntities(); };
         c->CalcStartPos(owner->GetPosition());
         return c;
       }},
      {"a host's trap's install",
       [](AskedRules* owner, AskedRules*) {
         auto* t = Make<AskingTrap>("AskingTrap", hkvVec3());
         // Armed before the install, unlike in the other trap cases, because the install is itself
         // the operation.
         t->m_OnInstall = [] { Vision::Game.DisposeAllEntities(); };
         VTrapObjectTemplate_t templ;
         templ.fLifeTime = 10.0f;
         templ.pOwner = owner;
         t->FlareHole_cl::Install(templ);
         return t;
       }},
      {"a host's trap's end",
       [](AskedRules* owner, AskedRules*) {
         auto* t = Make<AskingTrap>("AskingTrap", hkvVec3());
         VTrapObjectTemplate_t templ;
         templ.fLifeTime = 10.0f;
         templ.pOwner = owner;
         t->FlareHole_cl::Install(templ);
         t->m_OnCheck = [] { Vision::Game.DisposeAllEntities(); };  // the explosion test at the end
         // The end of life runs the explosion test, whose override has the action. The override of
         // OnTrapLifeOver runs too, but nothing is armed for it.
         t->OnTrapLifeOver();
         return t;
       }},
      {"a host's trap's think",
       [](AskedRules* owner, AskedRules*) {
         auto* t = Make<AskingTrap>("AskingTrap", hkvVec3());
         VTrapObjectTemplate_t templ;
         templ.fLifeTime = 0.05f;  // over at the next think
         templ.pOwner = owner;
         t->FlareHole_cl::Install(templ);
         t->m_OnLifeOver = [] { Vision::Game.DisposeAllEntities(); };
         // The clock is moved by hand and no frame is run: 0.1 seconds are more than the life of
         // 0.05, so the think called next finds the trap's time over and ends it.
         Vision::GetTimer()->Advance(0.1f);
         t->ThinkFunction();
         return t;
       }},
      {"a particle put on a character's bone",
       [](AskedRules* owner, AskedRules*) {
         auto* o = Make<GameParticleEffect_cl>("GameParticleEffect_cl");
         owner->m_OnAsked = [] { Vision::Game.DisposeAllEntities(); };
         o->AttachToBone(owner, "Bip01", hkvVec3(), hkvQuat());
         return o;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AskedRules* owner = Asked(hkvVec3(0, 0, 0), 1);
    AskedRules* other = Asked(hkvVec3(300, 0, 0), 2);
    // The pointer is good until the waiting level change runs; after that the effect is gone and
    // it must not be used.
    VisBaseEntity_cl* effect = c.run(owner, other);
    // A count of 1 shows two things: the override was asked, or there would be no change, and the
    // change was put off, or it would have been made already.
    EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 1);
    EXPECT_TRUE(Vision::Game.IsEntityInGame(effect));
    EXPECT_TRUE(Vision::Game.IsEntityInGame(owner));
    Vision::FrameDriver.RunPendingLevelChanges();
    // The change disposes of the effect and both characters, which also leaves an empty game for
    // the next case.
    EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
  }
}

// A character's override (whether it can be hit) resets the effect while the effect's check
// asks it: the check ends there, and the reset effect takes nothing of it (no hit, no
// explosion entry, no target).
TEST_F(CallOutEntries, AResetMadeByACharactersOverrideEndsTheCheck) {
  enum class Check { PROJECTILE_STATUS, PROJECTILE_SEARCH, TRAP_EXPLOSION, CHAIN_SEARCH };
  // Indexed by the value of Check, so the names must stay in the order of the enumerators.
  const char* names[] = {"the projectile's status check", "the projectile's target search", "the trap's explosion test",
                         "the chain's search"};
  for (Check check : {Check::PROJECTILE_STATUS, Check::PROJECTILE_SEARCH, Check::TRAP_EXPLOSION, Check::CHAIN_SEARCH}) {
    SCOPED_TRACE(names[(int)check]);
    // The owner is a plain RuleMover without an action and stands 500 away, so the reset can come
    // from the target alone.
    RuleMover* owner = Mover(hkvVec3(0, -500, 0), 1);
    AskedRules* target = Asked(hkvVec3(0, 0, 0), 2);
    switch (check) {
      case Check::PROJECTILE_STATUS: {
        auto* p = Make<CountingProjectile>("CountingProjectile", hkvVec3(0, 0, 100));
        p->SetThinkFunctionStatus(FALSE);
        p->Fire(hkvVec3(100, 0, 0), owner);
        // The projectile is 100 above the target, so a radius of 200 reaches it. Without that the
        // count of 0 below would prove nothing.
        p->m_fRadius = 200.0f;
        // A reset leaves the projectile in the game, so the captured pointer stays good until the
        // Remove below.
        target->m_OnAsked = [p] { p->ResetProjectile(); };
        p->ThinkProjectileStatus(false);
        EXPECT_EQ(p->m_iCollisions, 0);  // the reset projectile hears no hit of the check
        p->Remove();
        break;
      }
      case Check::PROJECTILE_SEARCH: {
        auto* p = Make<GameProjectile>("GameProjectile", hkvVec3(0, 0, 100));
        p->SetThinkFunctionStatus(FALSE);
        p->Fire(hkvVec3(100, 0, 0), owner);
        p->m_bFindTarget = true;
        target->m_OnAsked = [p] { p->ResetProjectile(); };
        p->FindTarget();
        EXPECT_EQ(p->GetTarget(), nullptr);  // the reset projectile takes no target of the search
        p->Remove();
        break;
      }
      case Check::TRAP_EXPLOSION: {
        FlareHole_cl* t = FlareHole_cl::CreateTrapObj(hkvVec3());
        SRangeInfo range;
        // The target stands at the trap's own position, well within 100 in a full circle, while
        // the owner is 500 away. An empty hit list therefore comes from the reset and not from a
        // miss.
        range.fOuterRadius = 100.0f;
        range.fAngle = 360.0f;
        range.fHeight = 200.0f;
        range.fOffsetZ = -50.0f;
        t->SetExplodeRange(range);
        VTrapObjectTemplate_t templ;
        templ.fLifeTime = 10.0f;
        templ.pOwner = owner;
        t->Install(templ);
        target->m_OnAsked = [t] { t->ResetTrap(); };
        EXPECT_FALSE(t->CheckExplode(true));
        EXPECT_EQ(t->m_HitEntities.GetNumEntries(), 0);
        t->Remove();
        break;
      }
      case Check::CHAIN_SEARCH: {
        auto* c = Make<ChainLightning>("ChainLightning", owner->GetPosition());
        c->SetThinkFunctionStatus(FALSE);
        AttackJudgmentTrigger t = Trigger();
        c->SetActionEvent(&t);
        c->Fire(owner->GetPosition(), hkvVec3(0, -1, 0), owner);
        // The target is 500 from the chain and the trigger reaches 1000 all round, so the search
        // does ask it, although the chain was fired the other way.
        target->m_OnAsked = [c] { c->ResetChain(); };
        c->CheckNextTarget();
        EXPECT_EQ(c->m_TargetedEntities.GetNumEntries(), 0);
        c->Remove();
        break;
      }
    }
    // The next round uses the ids 1 and 2 again, so both characters are taken out and a frame is
    // run before it begins.
    owner->Remove();
    target->Remove();
    Frame();
  }
}

// An effect the host holds alone (made outside the game, one reference of the host's) and
// lets go of from inside a call out of one of the effect's operations: a character's
// override, a hub handler. The effect is held until the operation is over and goes then
// (nothing of it is touched after it went); the characters stay.
TEST_F(CallOutEntries, AnEffectItsHostLetsGoOfInACallOutGoesWhenTheOperationIsOver) {
  // A model that does not load: making a mesh of it warns (a call out).
  TempDir dir;
  {
    // The model text breaks off inside a tag, so it cannot be parsed. The inner block closes the
    // stream, so the file is fully written before a case loads it.
    std::ofstream out(dir.File("Broken.model"), std::ios::binary);
    out << "<model><surface";
  }
  VFileAccessManager::GetInstance().AddDataRoot(dir.Path().c_str(), false);
  struct Case {
    const char* name;
    // Makes the effect (held by held alone), arms the release and runs the operation.
    std::function<void(VSmartPtr<VisBaseEntity_cl>& held, AskedRules* owner, AskedRules* other, SoundHandler& sound)> run;
  } cases[] = {
      {"the projectile held at a character's bone (its bone override)",
       [](VSmartPtr<VisBaseEntity_cl>& held, AskedRules* owner, AskedRules* other, SoundHandler&) {
         // Made with new and not through the game, so the game holds no reference and the one in
         // held is the last.
         auto* p = new GameProjectile();
         held = p;
         p->Fire(hkvVec3(100, 0, 0), owner);
         p->VProjectileBase_cl::SetAttachInfo(other, "Bip01");
         // Clearing held gives up that last reference while Tick is still running on the object.
         // The operation must hold the effect itself until it returns; after that p points to
         // nothing and the case ends without using it.
         other->m_OnAsked = [&held] { held = nullptr; };
         p->Tick(0.1f);
       }},
      {"the projectile's wall test (its owner's navigation height)",
       [](VSmartPtr<VisBaseEntity_cl>& held, AskedRules* owner, AskedRules*, SoundHandler&) {
         auto* p = new GameProjectile();
         held = p;
         p->Fire(hkvVec3(100, 0, 0), owner);
         owner->m_bNavigation = false;  // off the walkable ground: the wall is hit
         owner->m_OnAsked = [&held] { held = nullptr; };
         p->IsHitWall();
       }},
      {"the projectile's explosion (the sound notice)",
       [](VSmartPtr<VisBaseEntity_cl>& held, AskedRules* owner, AskedRules*, SoundHandler& sound) {
         auto* p = new GameProjectile();
         held = p;
         p->Fire(hkvVec3(100, 0, 0), owner);
         // The sound name is what makes the explosion send the sound notice. The release then
         // comes from a handler of the hub and not from a character.
         p->m_sExplodeSound = "Explode";
         sound.m_OnHeard = [&held] { held = nullptr; };
         DRExplodeInfo_t at;
         p->OnExplode(&at);
       }},
      {"the chain's first search area (the reference's moving yaw)",
       [](VSmartPtr<VisBaseEntity_cl>& held, AskedRules* owner, AskedRules*, SoundHandler&) {
         auto* c = new ChainLightning();
         held = c;
         AttackJudgmentTrigger t = Trigger();
         c->SetActionEvent(&t);
         owner->m_OnAsked = [&held] { held = nullptr; };
         c->MakeFirstSearchArea(owner);
       }},
      {"the chain's start (the owner's yaw)",
       [](VSmartPtr<VisBaseEntity_cl>& held, AskedRules* owner, AskedRules*, SoundHandler&) {
         auto* c = new ChainLightning();
         held = c;
         AttackJudgmentTrigger t = Trigger();
         t.m_iChainMode = 3;  // seeks nobody
         c->SetActionEvent(&t);
         c->Fire(owner->GetPosition(), hkvVec3(0, -1, 0), owner);
         owner->m_OnAsked = [&held] { held = nullptr; };
         c->CalcStartPos(owner->GetPosition());
       }},
      {"the trap's collision (the character's hit override)",
       [](VSmartPtr<VisBaseEntity_cl>& held, AskedRules* owner, AskedRules* other, SoundHandler&) {
         auto* t = new FlareHole_cl();
         held = t;
         VTrapObjectTemplate_t templ;
         templ.fLifeTime = 10.0f;
         templ.pOwner = owner;
         t->Install(templ);
         DRCollideInfo_t hit;
         hit.pHitObject = other;
         other->m_OnAsked = [&held] { held = nullptr; };
         t->OnCollision(&hit);
       }},
      {"the trap's end (the sound notice)",
       [](VSmartPtr<VisBaseEntity_cl>& held, AskedRules* owner, AskedRules*, SoundHandler& sound) {
         auto* t = new FlareHole_cl();
         held = t;
         VTrapObjectTemplate_t templ;
         templ.fLifeTime = 10.0f;
         templ.pOwner = owner;
         t->Install(templ);
         t->SetExplodeSound("Explode");
         sound.m_OnHeard = [&held] { held = nullptr; };
         t->OnTrapLifeOver();
       }},
      {"the chain's link meshes (the warning of a model that does not load)",
       [](VSmartPtr<VisBaseEntity_cl>& held, AskedRules*, AskedRules*, SoundHandler&) {
         auto* c = new ChainLightning();
         held = c;
         AttackJudgmentTrigger t = Trigger();
         // With a link count of 2, the chain can be let go of at a warning while it still has link
         // work to do.
         t.m_fLinkCount = 2.0f;
         c->SetActionEvent(&t);
         // Must stand before SetMeshInfo, whose failed load gives the warning, and lasts until the
         // end of the case. The reference it captures belongs to the loop below and outlives it.
         WarningAction host([&held] { held = nullptr; });
         c->SetMeshInfo("Broken");
       }},
      {"the projectile's mesh (the warning of a model that does not load)",
       [](VSmartPtr<VisBaseEntity_cl>& held, AskedRules*, AskedRules*, SoundHandler&) {
         auto* p = new GameProjectile();
         held = p;
         WarningAction host([&held] { held = nullptr; });
         p->SetMeshInfo("Broken");
       }},
      {"a particle put on a character's bone (its bone override)",
       [](VSmartPtr<VisBaseEntity_cl>& held, AskedRules* owner, AskedRules*, SoundHandler&) {
         auto* o = new GameParticleEffect_cl();
         held = o;
         owner->m_OnAsked = [&held] { held = nullptr; };
         o->AttachToBone(owner, "Bip01", hkvVec3(), hkvQuat());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AskedRules* owner = Asked(hkvVec3(0, 0, 0), 1);
    AskedRules* other = Asked(hkvVec3(300, 0, 0), 2);
    SoundHandler sound;
    // Declared outside the case because the actions capture it by reference and run while the
    // operation is under way.
    VSmartPtr<VisBaseEntity_cl> held;
    c.run(held, owner, other, sound);
    // If the operation had not asked the override or sent the notice, held would still point to
    // the effect, so this also guards against a case that tests nothing.
    EXPECT_EQ(held, nullptr);  // the release ran inside the operation
    EXPECT_TRUE(Vision::Game.IsEntityInGame(owner));
    EXPECT_TRUE(Vision::Game.IsEntityInGame(other));
    // An action that was not used up would still refer to held, so both are disarmed before the
    // removals, which might ask the characters again.
    owner->m_OnAsked = nullptr;
    other->m_OnAsked = nullptr;
    owner->Remove();
    other->Remove();
    Frame();
    EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
  }
}

// A character's override, asked while the chain makes its first search area or its links'
// start, gives the chain another trigger or takes it away: the chain reads the trigger that
// stands after the override (the one it had is gone), and without one it makes an empty
// area and starts at the point given.
TEST_F(CallOutEntries, ATriggerReplacedByACharactersOverrideIsReadAfterIt) {
  enum class Change { OTHER, NONE };
  for (Change change : {Change::OTHER, Change::NONE}) {
    SCOPED_TRACE(change == Change::OTHER ? "another trigger" : "no trigger");
    AskedRules* owner = Asked(hkvVec3(0, 0, 0), 1);
    auto* c = Make<ChainLightning>("ChainLightning", owner->GetPosition());
    c->SetThinkFunctionStatus(FALSE);
    // The two triggers differ in both values that are checked, radius 1000 against 250 and offset
    // (5, 0, 0) against (0, 0, 40), so each result tells which trigger was read.
    AttackJudgmentTrigger first = Trigger(), second = Trigger();
    first.m_vLinkStartOffset.set(5, 0, 0);
    second.m_fRadius = 250.0f;
    second.m_vLinkStartOffset.set(0, 0, 40);
    // An action is used up by the first question, so it has to be armed again for each of the two
    // operations. It refers to the chain, the triggers and the kind of change, which all outlive
    // it in this round.
    auto arm = [&] {
      owner->m_OnAsked = [&] { c->SetActionEvent(change == Change::OTHER ? &second : nullptr); };
    };
    c->SetActionEvent(&first);
    arm();
    const tagATTACK_AREA area = c->MakeFirstSearchArea(owner);
    // The old trigger would give 1000. With none left the outer radius is 0, which is how the
    // empty area shows.
    EXPECT_FLOAT_EQ(area.fOuterRadius, change == Change::OTHER ? 250.0f : 0.0f);
    // The override replaced the trigger during the search area, so the first one is put back;
    // otherwise the second half would start with the trigger it is meant to change to.
    c->SetActionEvent(&first);
    c->Fire(owner->GetPosition(), hkvVec3(0, -1, 0), owner);
    arm();
    const hkvVec3 from(10, 20, 30);
    const hkvVec3 start = c->CalcStartPos(from);
    if (change == Change::OTHER) {
      // From (10, 20, 30) the start must be (10, 20, 70). An offset along the up axis is not
      // changed by a turn about it, so the expected point does not depend on the owner's yaw.
      EXPECT_TRUE(start.isEqual(from + hkvVec3(0, 0, 40), 1e-3f));  // the new trigger's offset (straight up)
    } else {
      // The tolerance is tighter here because the given point should come back as it is, with no
      // offset turned or added.
      EXPECT_TRUE(start.isEqual(from, 1e-6f));
    }
    owner->m_OnAsked = nullptr;
    c->Remove();
    owner->Remove();
    Frame();
  }
}
