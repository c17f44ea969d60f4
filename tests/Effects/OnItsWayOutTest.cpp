// Effects on their way out make nothing new: a projectile, a trap, a particle row and the
// effect and prefab kinds of the game particle, asked for their parts (meshes, effects,
// lights, rows, prefab instances) once they were removed, while they are disposed of, while
// their holder de-initialises them, and while they are destroyed without a de-init. Each
// request makes nothing then, and once the effect went nothing of it is left in the game.
#include "ParticleTestSupport.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Effects/ContinuityObject.h"
#include "Effects/FlareHole_cl.h"
#include "Effects/GameParticleEffect_cl.h"
#include "Effects/GameParticlePrefab_cl.h"
#include "Effects/GameProjectile.h"
#include "EnginePlugin/VPrefab.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Support/ActOnLeaving.h"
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
};
}  // namespace

// Every request of every kind, asked of an effect on each of its ways out, makes no part the
// effect did not have: and once the effect went, the game has the particle effects, lights
// and entities it had before, and no entity is counted as left by its maker.
TEST_F(OnItsWayOut, AnEffectOnItsWayOutMakesNothing) {
  VisParticleGroupManager_cl& effects = VisParticleGroupManager_cl::GlobalManager();
  for (const Kind& kind : Kinds())
    for (Way way : {Way::REMOVED, Way::DISPOSED, Way::DEINIT_BY_ITS_HOLDER, Way::DESTROYED}) {
      if (way == Way::DEINIT_BY_ITS_HOLDER && !kind.deInitByItsHolder) continue;
      for (const auto& named : kind.requests) {
        const Request& request = named.second;
        SCOPED_TRACE(std::string(kind.className) + ", " + WayName(way) + ", " + named.first);
        VTestHandle<AnchorMover> from = Character(hkvVec3(0, 0, 0));
        VTestHandle<AnchorMover> to = Character(hkvVec3(300, 0, 0));
        QV_SKIP_IF_TAKEN(from, to);
        from->PlaceBone("Bip01 Head", hkvVec3(0, 0, 100));
        to->PlaceBone("Bip01 Head", hkvVec3(300, 0, 100));
        const int effectsBefore = effects.GetEffectCount();
        const size_t lightsBefore = VisLightSource_cl::GetAllLights().size();
        const int entitiesBefore = InGame();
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
          const std::vector<const void*> before = parts(object);
          request(object, start.Get(), end.Get());
          for (const void* part : parts(object)) heardState->made += std::find(before.begin(), before.end(), part) == before.end() ? 1 : 0;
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
        EXPECT_EQ(effects.GetEffectCount(), effectsBefore);
        EXPECT_EQ(VisLightSource_cl::GetAllLights().size(), lightsBefore);
        EXPECT_EQ(InGame(), entitiesBefore);
        QV_SKIP_IF_TAKEN(from, to);
        from->Remove();
        to->Remove();
        Vision::Game.DisposeAllEntities();
        EXPECT_EQ(VisGame_cl::GetEntitiesLeftByMakers(), leftBefore);
      }
    }
}
