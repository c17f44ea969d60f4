// Effects on their way out make nothing new: a projectile, a trap, a particle row and the
// effect and prefab kinds of the game particle, asked for their parts (meshes, effects,
// lights, rows, prefab instances) once they were removed, while they are disposed of, while
// their holder de-initialises them, and while they are destroyed without a de-init. Each
// request makes nothing then, and once the effect went nothing of it is left in the game.
// A de-init run by hand (once, run again from inside, or ended by an exception) is a way out
// only while it runs: the effect that stays in the game, a chain too, makes parts again.
#include "ParticleTestSupport.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Effects/ChainLightning.h"
#include "Effects/ContinuityObject.h"
#include "Effects/FlareHole_cl.h"
#include "Effects/GameParticleEffect_cl.h"
#include "Effects/GameParticlePrefab_cl.h"
#include "Effects/GameProjectile.h"
#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"
#include "EnginePlugin/VPrefab.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Support/ActOnLeaving.h"
#include "Support/DeInitRoads.h"
#include "Support/TempDir.h"
#include "Vision/Renderer/VisLightSource_cl.h"

namespace {
// The ways out: removed (asked by the test before the frame disposes of it), disposed of in
// the game (asked by a host's component on one of its effects as the effect comes off),
// de-initialised by its holder outside the game and then let go of (the particle rows'
// holders do so), destroyed outside the game without a de-init (the same component).
enum class Way { REMOVED, DISPOSED, DEINIT_BY_ITS_HOLDER, DESTROYED };
const char* WayName(Way way) {
  const char* const names[] = {"removed", "being disposed of", "de-initialised by its holder", "destroyed without its de-init"};
  return names[(int)way];
}

// What the test asks of an effect: made with a character to start at and one to end at.
using Request = std::function<void(VisBaseEntity_cl*, AnchorMover* from, AnchorMover* to)>;

// One kind of effect as the test drives it.
struct Kind {
  const char* className;
  std::function<VisBaseEntity_cl*()> makeOutside;  // held by the test alone
  Request setUp;                                   // makes every part it can have
  std::function<VisParticleEffect_cl*(VisBaseEntity_cl*)> heard;  // an effect whose disposal is heard
  std::function<std::vector<const void*>(VisBaseEntity_cl*)> parts;
  std::vector<std::pair<const char*, Request>> requests;
  bool deInitByItsHolder;  // whether its holders de-initialise it by hand (the rows)
};

template <class T>
T* As(VisBaseEntity_cl* e) {
  return static_cast<T*>(e);
}

void AddLive(std::vector<const void*>& parts, const void* part) {
  if (part) parts.push_back(part);
}

VTrapObjectTemplate_t TrapTemplate(AnchorMover* owner) {
  VTrapObjectTemplate_t t;
  t.fLifeTime = 10.0f;
  t.pOwner = owner;
  t.vPosition = hkvVec3(100, 0, 0);
  return t;
}

std::vector<Kind> Kinds() {
  const char* const kEffect = "Particles\\Forever.xml";
  return {
      {"GameProjectile", [] { return new GameProjectile(); },
       [kEffect](VisBaseEntity_cl* e, AnchorMover* from, AnchorMover*) {
         GameProjectile* p = As<GameProjectile>(e);
         p->SetParticle(kEffect);
         p->SetMeshInfo("Mover\\Boxy");
         p->InitProjectileLight();
         p->Fire(hkvVec3(100, 0, 0), from);
       },
       [](VisBaseEntity_cl* e) { return As<GameProjectile>(e)->GetParticleEffect(); },
       [](VisBaseEntity_cl* e) {
         std::vector<const void*> parts;
         GameProjectile* p = As<GameProjectile>(e);
         AddLive(parts, p->GetMeshEntity());
         AddLive(parts, p->GetParticleEffect());
         AddLive(parts, p->GetLight());
         return parts;
       },
       {{"SetMeshInfo", [](VisBaseEntity_cl* e, AnchorMover*, AnchorMover*) { As<GameProjectile>(e)->SetMeshInfo("Mover\\Boxy"); }},
        {"Fire",
         [kEffect](VisBaseEntity_cl* e, AnchorMover* from, AnchorMover*) {
           As<GameProjectile>(e)->SetParticle(kEffect);
           As<GameProjectile>(e)->Fire(hkvVec3(100, 0, 0), from);
         }},
        {"InitProjectileLight", [](VisBaseEntity_cl* e, AnchorMover*, AnchorMover*) { As<GameProjectile>(e)->InitProjectileLight(); }}},
       false},
      {"FlareHole_cl", [] { return new FlareHole_cl(); },
       [kEffect](VisBaseEntity_cl* e, AnchorMover* from, AnchorMover*) {
         FlareHole_cl* t = As<FlareHole_cl>(e);
         t->SetParticle(TRAP_PARTICLE_TRAP, kEffect);
         t->Install(TrapTemplate(from));
       },
       [](VisBaseEntity_cl* e) { return As<FlareHole_cl>(e)->GetParticleEffect(TRAP_PARTICLE_TRAP); },
       [](VisBaseEntity_cl* e) {
         std::vector<const void*> parts;
         for (VTrapParticleShape_e shape : {TRAP_PARTICLE_TRAP, TRAP_PARTICLE_EXPLODE, TRAP_PARTICLE_OTHER})
           AddLive(parts, As<FlareHole_cl>(e)->GetParticleEffect(shape));
         return parts;
       },
       {{"Install",
         [kEffect](VisBaseEntity_cl* e, AnchorMover* from, AnchorMover*) {
           As<FlareHole_cl>(e)->SetParticle(TRAP_PARTICLE_TRAP, kEffect);
           As<FlareHole_cl>(e)->Install(TrapTemplate(from));
         }},
        {"OnTrapLifeOver",
         [kEffect](VisBaseEntity_cl* e, AnchorMover*, AnchorMover*) {
           As<FlareHole_cl>(e)->SetParticle(TRAP_PARTICLE_EXPLODE, kEffect);
           As<FlareHole_cl>(e)->OnTrapLifeOver();
         }}},
       false},
      {"ContinuityObject", [] { return new ContinuityObject(); },
       [kEffect](VisBaseEntity_cl* e, AnchorMover* from, AnchorMover* to) {
         ContinuityObject* row = As<ContinuityObject>(e);
         row->SetParticle("Particles\\Beam.xml");
         row->AddActionParticle(kEffect, kEffect);
         row->Start(from, "Bip01 Head");
         row->End(to, "Bip01 Head");
         row->Play(10.0f, 0.0f);
       },
       [](VisBaseEntity_cl* e) { return As<ContinuityObject>(e)->GetRowEffect(0); },
       [](VisBaseEntity_cl* e) {
         std::vector<const void*> parts;
         ContinuityObject* row = As<ContinuityObject>(e);
         for (int i = 0; i < row->GetRowEffectCount(); ++i) AddLive(parts, row->GetRowEffect(i));
         AddLive(parts, row->GetStartEffect());
         AddLive(parts, row->GetEndEffect());
         return parts;
       },
       {{"Play",
         [](VisBaseEntity_cl* e, AnchorMover*, AnchorMover*) {
           As<ContinuityObject>(e)->SetParticle("Particles\\Beam.xml");
           As<ContinuityObject>(e)->Play(10.0f, 0.0f);
         }},
        {"ThinkFunction",
         [](VisBaseEntity_cl* e, AnchorMover*, AnchorMover*) {
           Vision::GetTimer()->Advance(0.1f);
           As<ContinuityObject>(e)->ThinkFunction();
         }}},
       true},
      {"GameParticleEffect_cl", [] { return new GameParticleEffect_cl(); },
       [kEffect](VisBaseEntity_cl* e, AnchorMover*, AnchorMover*) {
         As<GameParticle_cl>(e)->SetParticleObjectFile(kEffect, true);
         As<GameParticle_cl>(e)->Show();
       },
       [](VisBaseEntity_cl* e) { return As<GameParticle_cl>(e)->GetParticleEffect(); },
       [](VisBaseEntity_cl* e) {
         std::vector<const void*> parts;
         AddLive(parts, As<GameParticle_cl>(e)->GetParticleEffect());
         return parts;
       },
       {{"Hide and Show",
         [](VisBaseEntity_cl* e, AnchorMover*, AnchorMover*) {
           As<GameParticle_cl>(e)->Hide();
           As<GameParticle_cl>(e)->Show();
         }}},
       false},
      {"GameParticlePrefab_cl", [] { return new GameParticlePrefab_cl(); },
       [](VisBaseEntity_cl* e, AnchorMover*, AnchorMover*) {
         As<GameParticle_cl>(e)->SetParticleObjectFile("WayOut.vprefab", true);
         As<GameParticle_cl>(e)->Show();
       },
       [](VisBaseEntity_cl* e) -> VisParticleEffect_cl* {
         for (const VWeakRef<VisTypedEngineObject_cl>& made : As<GameParticlePrefab_cl>(e)->GetInstanceInfo().m_Instances)
           if (auto* effect = vdynamic_cast<VisParticleEffect_cl>(made.Get())) return effect;
         return nullptr;
       },
       [](VisBaseEntity_cl* e) {
         std::vector<const void*> parts;
         for (const VWeakRef<VisTypedEngineObject_cl>& made : As<GameParticlePrefab_cl>(e)->GetInstanceInfo().m_Instances)
           AddLive(parts, made.Get());
         return parts;
       },
       {{"Hide and Show",
         [](VisBaseEntity_cl* e, AnchorMover*, AnchorMover*) {
           As<GameParticle_cl>(e)->Hide();
           As<GameParticle_cl>(e)->Show();
         }}},
       false},
  };
}

// What the host's requests made, and whether the case that armed them still runs.
struct Asked {
  int asked = 0;
  int made = 0;
  bool armed = true;
};
struct Disarm {
  std::shared_ptr<Asked> m_pAsked;
  ~Disarm() { m_pAsked->armed = false; }
};

struct OnItsWayOut : ParticleFixture {
  TempDir m_Dir;
  void SetUp() override {
    {
      // A prefab of an entity and an effect, both made for the particle that shows it.
      std::ofstream out(m_Dir.File("WayOut.vprefab"), std::ios::binary);
      out << "<Prefab><Entity class=\"VisBaseEntity_cl\" key=\"WayOut\" pos=\"0,0,0\"/>"
             "<Effect file=\"Particles\\Forever.xml\" pos=\"0,0,50\"/></Prefab>";
    }
    ParticleFixture::SetUp();
    VFileAccessManager::GetInstance().AddDataRoot(m_Dir.Path().c_str(), false);
  }
  // The entities in the game that nobody removed.
  static int InGame() {
    int n = 0;
    for (VisBaseEntity_cl* e : Vision::Game.GetEntities()) n += e && !e->IsDisposing() ? 1 : 0;
    return n;
  }
  // A character to start or end at, its head bone 100 above it.
  static AnchorMover* Anchor(const hkvVec3& pos) {
    const VTestHandle<AnchorMover> anchor = Character(pos);
    if (AnchorMover* a = anchor.Get()) a->PlaceBone("Bip01 Head", pos + hkvVec3(0, 0, 100));
    return anchor.Get();
  }
  // What an effect may leave in the world: the particle effects, lights and entities in the game.
  struct World {
    int effects = VisParticleGroupManager_cl::GlobalManager().GetEffectCount();
    size_t lights = VisLightSource_cl::GetAllLights().size();
    int entities = InGame();
    void ExpectAgain() const {
      const World now;
      EXPECT_EQ(now.effects, effects);
      EXPECT_EQ(now.lights, lights);
      EXPECT_EQ(now.entities, entities);
    }
  };
};

// The parts a request made an effect that it did not have.
int MadeBy(const std::function<std::vector<const void*>(VisBaseEntity_cl*)>& parts, const Request& request, VisBaseEntity_cl* effect,
           AnchorMover* from, AnchorMover* to) {
  const std::vector<const void*> before = parts(effect);
  request(effect, from, to);
  int made = 0;
  for (const void* part : parts(effect)) made += std::find(before.begin(), before.end(), part) == before.end() ? 1 : 0;
  return made;
}
}  // namespace

// Every request of every kind, asked of an effect on each of its ways out, makes no part the
// effect did not have: and once the effect went, the game has the particle effects, lights
// and entities it had before, and no entity is counted as left by its maker.
TEST_F(OnItsWayOut, AnEffectOnItsWayOutMakesNothing) {
  for (const Kind& kind : Kinds())
    for (Way way : {Way::REMOVED, Way::DISPOSED, Way::DEINIT_BY_ITS_HOLDER, Way::DESTROYED}) {
      if (way == Way::DEINIT_BY_ITS_HOLDER && !kind.deInitByItsHolder) continue;
      for (const auto& named : kind.requests) {
        const Request& request = named.second;
        SCOPED_TRACE(std::string(kind.className) + ", " + WayName(way) + ", " + named.first);
        VTestHandle<AnchorMover> from = Anchor(hkvVec3(0, 0, 0));
        VTestHandle<AnchorMover> to = Anchor(hkvVec3(300, 0, 0));
        QV_SKIP_IF_TAKEN(from, to);
        const World before;
        const int leftBefore = VisGame_cl::GetEntitiesLeftByMakers();
        const bool inGame = way == Way::REMOVED || way == Way::DISPOSED;
        VSmartPtr<VisBaseEntity_cl> held = inGame ? Vision::Game.CreateEntity(kind.className, hkvVec3(100, 0, 0)) : kind.makeOutside();
        ASSERT_NE(held, nullptr);
        VTestHandle<VisBaseEntity_cl> effect = held.GetPtr();
        kind.setUp(effect, from, to);
        QV_SKIP_IF_TAKEN(effect, from, to);
        VisParticleEffect_cl* heard = kind.heard(effect);
        QV_SKIP_IF_GONE(!heard);
        // What the host's request found, shared with the component that asks. The component asks
        // only while the effect goes (its destruction included, where no weak reference answers
        // any more): it is disarmed once the effect went, and when a host's exception ends the
        // case early.
        const auto heardState = std::make_shared<Asked>();
        const Disarm disarm{heardState};
        const auto ask = [heardState, parts = kind.parts, request, object = effect.Get(), start = VWeakRef<AnchorMover>(from.Get()),
                          end = VWeakRef<AnchorMover>(to.Get())] {
          if (!heardState->armed) return;
          heardState->made += MadeBy(parts, request, object, start.Get(), end.Get());
          ++heardState->asked;
        };
        if (way == Way::REMOVED) {
          effect->Remove();
          ask();
        } else {
          ASSERT_TRUE(heard->AddComponent(VSmartPtr<ActOnLeaving>(new ActOnLeaving(ask))));
          if (way == Way::DISPOSED) effect->Remove();
          if (way == Way::DEINIT_BY_ITS_HOLDER) effect->DeInitFunction();
        }
        held = nullptr;  // destroyed here when it is not in the game
        Frame();
        Frame();
        heardState->armed = false;
        EXPECT_EQ(effect.Get(), nullptr);
        EXPECT_EQ(heardState->asked, 1);
        EXPECT_EQ(heardState->made, 0);
        before.ExpectAgain();
        QV_SKIP_IF_TAKEN(from, to);
        from->Remove();
        to->Remove();
        Vision::Game.DisposeAllEntities();
        EXPECT_EQ(VisGame_cl::GetEntitiesLeftByMakers(), leftBefore);
      }
    }
}

// ---------------------------------------------------------------- a de-init run by hand

namespace {
// One kind of effect a script or its holder de-initialises by hand while it stays in the game.
struct ByHandKind {
  const char* className;
  Request setUp;                                                  // makes its parts
  std::function<VisParticleEffect_cl*(VisBaseEntity_cl*)> heard;  // one its de-init lets go of
  std::function<std::vector<const void*>(VisBaseEntity_cl*)> parts;
  Request ask;  // what it is given again once initialised again, and the request for a part
};

// A trigger of two links, whose searches find nobody.
AttackJudgmentTrigger TwoLinks() {
  AttackJudgmentTrigger t;
  t.m_sName = "chain";
  t.m_fLinkCount = 2.0f;
  return t;
}

std::vector<ByHandKind> ByHandKinds() {
  const char* const kEffect = "Particles\\Forever.xml";
  const std::vector<Kind> kinds = Kinds();
  const auto kind = [&kinds](const char* className) -> const Kind& {
    return *std::find_if(kinds.begin(), kinds.end(), [className](const Kind& k) { return std::string(k.className) == className; });
  };
  const auto chainParts = [](VisBaseEntity_cl* e) {
    std::vector<const void*> parts;
    const ChainLightning* c = As<ChainLightning>(e);
    for (int i = 0; i < c->GetChainEffectCount(); ++i) {
      const SChainEffect* link = c->GetChainEffect(i);
      for (const void* part : {(const void*)link->mesh.Get(), (const void*)link->particle.GetPtr(), (const void*)link->laser.GetPtr(),
                               (const void*)link->continuity.GetPtr()})
        AddLive(parts, part);
    }
    AddLive(parts, c->GetLight());
    return parts;
  };
  return {
      {"GameProjectile", kind("GameProjectile").setUp, kind("GameProjectile").heard, kind("GameProjectile").parts,
       [kEffect](VisBaseEntity_cl* e, AnchorMover* from, AnchorMover*) {
         As<GameProjectile>(e)->SetParticle(kEffect);
         As<GameProjectile>(e)->Fire(hkvVec3(100, 0, 0), from);
       }},
      {"FlareHole_cl", kind("FlareHole_cl").setUp, kind("FlareHole_cl").heard, kind("FlareHole_cl").parts,
       [kEffect](VisBaseEntity_cl* e, AnchorMover* from, AnchorMover*) {
         As<FlareHole_cl>(e)->SetParticle(TRAP_PARTICLE_TRAP, kEffect);
         As<FlareHole_cl>(e)->Install(TrapTemplate(from));
       }},
      {"ContinuityObject", kind("ContinuityObject").setUp, kind("ContinuityObject").heard, kind("ContinuityObject").parts,
       [](VisBaseEntity_cl* e, AnchorMover* from, AnchorMover* to) {
         ContinuityObject* row = As<ContinuityObject>(e);
         row->SetParticle("Particles\\Beam.xml");
         row->Start(from, "Bip01 Head");
         row->End(to, "Bip01 Head");
         row->Play(10.0f, 0.0f);
       }},
      {"GameParticlePrefab_cl", kind("GameParticlePrefab_cl").setUp, kind("GameParticlePrefab_cl").heard,
       kind("GameParticlePrefab_cl").parts, kind("GameParticlePrefab_cl").requests[0].second},
      {"ChainLightning",
       [kEffect](VisBaseEntity_cl* e, AnchorMover* from, AnchorMover*) {
         ChainLightning* c = As<ChainLightning>(e);
         AttackJudgmentTrigger t = TwoLinks();
         c->SetActionEvent(&t);
         c->SetLaser(kEffect, "");
         c->SetMeshInfo("Mover\\Boxy");
         c->Fire(from->GetPosition(), hkvVec3(0, -1, 0), from);
       },
       [](VisBaseEntity_cl* e) -> VisParticleEffect_cl* {
         const ChainLightning* c = As<ChainLightning>(e);
         return c->GetChainEffectCount() > 0 ? c->GetChainEffect(0)->laser.GetPtr() : nullptr;
       },
       chainParts,
       [](VisBaseEntity_cl* e, AnchorMover*, AnchorMover*) {
         ChainLightning* c = As<ChainLightning>(e);
         AttackJudgmentTrigger t = TwoLinks();
         c->SetActionEvent(&t);
         c->SetMeshInfo("Mover\\Boxy");
       }},
  };
}
}  // namespace

// An effect that a script or its holder de-initialises by hand, and that stays in the game,
// is on its way out while that de-init runs, however it runs: a request that a callee of the
// de-init makes (as a part the effect lets go of goes) makes nothing, also after that callee
// ran the de-init again, whose end leaves the effect on its way out until the outer de-init
// is over. Once the de-init is over (also one that a callee's exception ended), the effect,
// initialised again and given what it needs, makes its parts again: the projectile its flight
// effect, the trap its effect, the row its effects, the prefab particle its objects and the
// chain its link meshes. It lets go of them when it goes, and nothing of it stays in the game.
TEST_F(OnItsWayOut, AnEffectDeInitialisedByHandMakesPartsAgainOnceItsDeInitIsOver) {
  for (const ByHandKind& kind : ByHandKinds())
    for (DeInitRoad road : kDeInitRoads) {
      SCOPED_TRACE(std::string(kind.className) + ", " + DeInitRoadName(road));
      VTestHandle<AnchorMover> from = Anchor(hkvVec3(0, 0, 0));
      VTestHandle<AnchorMover> to = Anchor(hkvVec3(300, 0, 0));
      QV_SKIP_IF_TAKEN(from, to);
      const World before;
      VTestHandle<VisBaseEntity_cl> effect = Vision::Game.CreateEntity(kind.className, hkvVec3(100, 0, 0));
      ASSERT_TRUE(effect);
      kind.setUp(effect, from, to);
      QV_SKIP_IF_TAKEN(effect, from, to);
      VisParticleEffect_cl* heard = kind.heard(effect);
      QV_SKIP_IF_GONE(!heard);
      const auto heardState = std::make_shared<Asked>();
      const Disarm disarm{heardState};
      const auto ask = [heardState, road, parts = kind.parts, request = kind.ask, object = effect.Get(),
                        start = VWeakRef<AnchorMover>(from.Get()), end = VWeakRef<AnchorMover>(to.Get())] {
        if (!heardState->armed) return;
        heardState->armed = false;  // once
        AskOnTheRoad(road, *object, [&] {
          heardState->made += MadeBy(parts, request, object, start.Get(), end.Get());
          ++heardState->asked;
        });
      };
      ASSERT_TRUE(heard->AddComponent(VSmartPtr<ActOnLeaving>(new ActOnLeaving(ask))));
      QV_SKIP_IF_TAKEN(effect, from, to);
      EXPECT_TRUE(DeInitBy(road, *effect));
      QV_SKIP_IF_TAKEN(effect, from, to);
      EXPECT_EQ(heardState->asked, 1);
      EXPECT_EQ(heardState->made, 0);
      // The de-init is over: initialised again and asked, the effect makes its parts.
      effect->InitFunction();
      QV_SKIP_IF_TAKEN(effect, from, to);
      const int made = MadeBy(kind.parts, kind.ask, effect, from, to);
      QV_SKIP_IF_TAKEN(effect, from, to);
      EXPECT_GT(made, 0);
      effect->Remove();
      Frame();
      Frame();
      EXPECT_EQ(effect.Get(), nullptr);
      before.ExpectAgain();
      QV_SKIP_IF_TAKEN(from, to);
      from->Remove();
      to->Remove();
      Frame();
    }
}
