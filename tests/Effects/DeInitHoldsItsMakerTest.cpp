// A maker of parts whose de-init its holder runs by hand, and whose callee there takes it away:
// the callee (the host's override, a component on a part the de-init lets go of, a hub
// handler, the host's receiver manager) removes the maker and asks for the removed entities'
// disposal, and the host lets go of its own reference. The de-init holds its maker and marks
// the call out for its whole run (Plugin/VMakerOfParts.h, docs/call-outs.md "On its way
// out"): the disposal waits for the next safe point, the de-init runs to its end on a maker
// that still lives, and the maker goes at the safe point (one in the game) or as its de-init
// is over (one its host held alone). The sweeps hear the de-init at its own place.
#include "ParticleTestSupport.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Characters/VPartsEntity.h"
#include "Characters/VPublicTransport_cl.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponent.h"
#include "CutScene/Clips/VCinematicActor_cl.h"
#include "CutScene/Display/VElectronicDisplay_cl.h"
#include "Effects/ChainLightning.h"
#include "Effects/ContinuityObject.h"
#include "Effects/ContinuityObjectManager.h"
#include "Effects/FlareHole_cl.h"
#include "Effects/GameParticlePrefab_cl.h"
#include "Effects/GameProjectile.h"
#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EventObjects/VEscortPoint.h"
#include "EventObjects/VGateEntity_cl.h"
#include "EventObjects/VInterActionBox.h"
#include "EventObjects/VPortalBox.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Support/ActAtCallOut.h"
#include "Support/ActOnLeaving.h"
#include "Support/SceneManagerStateScope.h"
#include "Support/TempDir.h"
#include "Vision/Renderer/VisFont_cl.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/VisPath_cl.h"

namespace {
// A host's character: the projectile it fired tells it to forget its target (the override
// runs the host's action there), then that it has no projectile; the second tells the de-init
// went on past the first.
class TakingOwner : public CMover {
 public:
  void SetAttachedTargetID(uint32_t id) override {
    CMover::SetAttachedTargetID(id);
    if (id == 0xFFFFFFFFu)
      if (auto act = std::exchange(m_Act, nullptr)) act();
  }
  void SetTargetProjectile(VProjectileBase_cl* projectile) override {
    CMover::SetTargetProjectile(projectile);
    if (!projectile) ++m_iProjectilesForgotten;
  }
  std::function<void()> m_Act;
  int m_iProjectilesForgotten = 0;
  V_DECLARE_DYNCREATE(TakingOwner)
};

// The host's manager of movie receivers: told that a display goes, it runs the host's action.
class TakingReceiverManager : public IVMovieReceiverManager_cl {
 public:
  bool RemoveReceiverEntity(VElectronicDisplay_cl*) override {
    if (auto act = std::exchange(m_Act, nullptr)) act();
    return true;
  }
  std::function<void()> m_Act;
};

// A handler of one hub member that runs the host's action once, for the notices it takes.
class HubCallee : public IVisCallbackHandler_cl {
 public:
  HubCallee(VisCallback_cl& callback, std::function<bool(IVisCallbackDataObject_cl*)> takes, std::function<void()> act)
      : m_Callback(callback), m_Takes(std::move(takes)), m_Act(std::move(act)) {
    m_Callback.RegisterCallback(this);
  }
  ~HubCallee() override { m_Callback.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override {
    if (m_Takes(pData))
      if (auto act = std::exchange(m_Act, nullptr)) act();
  }

 private:
  VisCallback_cl& m_Callback;
  std::function<bool(IVisCallbackDataObject_cl*)> m_Takes;
  std::function<void()> m_Act;
};

// Where the maker is when its holder de-initialises it by hand: in the game (the callee removes
// it and asks for the removed entities' disposal), or outside it, held by its host alone (the
// callee lets go of the host's reference, and asks for the disposal all the same).
enum class Road { IN_THE_GAME, HELD_BY_ITS_HOST };
const char* RoadName(Road road) { return road == Road::IN_THE_GAME ? "in the game" : "held by its host alone"; }

// What the callee takes away, and what it found there.
struct Taking {
  VWeakRef<VisTypedEngineObject_cl> maker;  // null: the library's own, which stays
  VWeakRef<VisBaseEntity_cl> removed;       // what the callee removes
  VSmartPtr<VisTypedEngineObject_cl> host;  // the host's own reference
  int calls = 0;
  bool makerLivedOn = false;  // the maker still lived once the callee had taken it away
  void TakeAway() {
    if (calls++ > 0) return;
    if (VisBaseEntity_cl* e = removed.Get(); e && !e->IsDisposing()) e->Remove();
    host = nullptr;
    Vision::Game.DisposeRemovedEntities();
    makerLivedOn = maker.Get() != nullptr;
  }
};

// One maker, made with its parts on a road, with the host's callee armed where its de-init
// reaches it.
struct Made {
  VisTypedEngineObject_cl* maker = nullptr;  // null: the library's own
  VisBaseEntity_cl* removed = nullptr;       // the entity the callee removes (the maker in the game)
  VSmartPtr<VisTypedEngineObject_cl> host;   // the host's reference (held by its host alone)
  std::function<void()> deInit;              // its holder's de-init by hand
  // What the de-init leaves once it ran to its end (asked of the maker that lives).
  std::function<bool()> ranToItsEnd;
  std::shared_ptr<void> callee;  // the host's callee, kept until the case ends
};

using Act = std::function<void()>;
struct Row {
  const char* maker;
  const char* callee;  // null: none but the sweeps' ear at the de-init's own mark
  bool inTheGame, heldByItsHost;  // the roads it takes
  // Where the sweeps hear the de-init's own mark: the file and the function.
  const char* file;
  const char* function;
  std::function<Made(Road, const Act&)> make;
};

template <class T>
T* As(VisTypedEngineObject_cl* o) {
  return static_cast<T*>(o);
}

// The maker on the road: made in the game by its class name, or outside it and held by the host.
template <class T>
T* MakeOn(Road road, const char* className, Made& made, const hkvVec3& pos = hkvVec3()) {
  T* t = road == Road::IN_THE_GAME ? static_cast<T*>(Vision::Game.CreateEntity(className, pos)) : new T();
  if (road == Road::HELD_BY_ITS_HOST) made.host = t;
  made.maker = t;
  made.removed = road == Road::IN_THE_GAME ? t : nullptr;
  return t;
}

// A host's component on the part, which runs the action as the part goes.
std::shared_ptr<void> OnLeaving(VisTypedEngineObject_cl* part, const Act& act) {
  if (part) {
    EXPECT_TRUE(part->AddComponent(VSmartPtr<ActOnLeaving>(new ActOnLeaving(act))));
  }
  return nullptr;
}

// A trigger of two links, whose searches find nobody.
AttackJudgmentTrigger TwoLinks() {
  AttackJudgmentTrigger t;
  t.m_sName = "chain";
  t.m_fLinkCount = 2.0f;
  return t;
}

// A character to start or end at, its head bone 100 above it.
AnchorMover* Anchor(const hkvVec3& pos) {
  auto* m = static_cast<AnchorMover*>(Vision::Game.CreateEntity("AnchorMover", pos));
  if (!m) return nullptr;
  m->SetType(1);
  m->SetMeshData("Hero", nullptr, 0);
  m->PlaceBone("Bip01 Head", pos + hkvVec3(0, 0, 100));
  return m;
}

const char* const kEffect = "Particles\\Forever.xml";
const char* const kPrefab = "Particles\\Prefab\\Lantern.prefab";

// A row of effects playing from one character to another, made on the road.
struct PlayingRow {
  PlayingRow(Road road, Made& made)
      : from(Anchor(hkvVec3())), to(Anchor(hkvVec3(300, 0, 0))), row(MakeOn<ContinuityObject>(road, "ContinuityObject", made)) {
    row->SetParticle("Particles\\Beam.xml");
    row->AddActionParticle(kEffect, kEffect);
    row->Start(from, "Bip01 Head");
    row->End(to, "Bip01 Head");
    row->Play(10.0f, 0.0f);
  }
  // Its characters go at the next frame; the row keeps its effects.
  void RemoveCharacters() const {
    from->Remove();
    to->Remove();
  }
  AnchorMover* from;
  AnchorMover* to;
  ContinuityObject* row;
};

// The first particle effect a prefab's maker made.
VisParticleEffect_cl* FirstEffect(const VPrefabInstanceInfo& info) {
  for (const VWeakRef<VisTypedEngineObject_cl>& made : info.m_Instances)
    if (auto* effect = vdynamic_cast<VisParticleEffect_cl>(made.Get())) return effect;
  return nullptr;
}
bool NoneLeft(const VPrefabInstanceInfo& info) {
  for (const VWeakRef<VisTypedEngineObject_cl>& made : info.m_Instances)
    if (made.Get()) return false;
  return true;
}

std::vector<Row> Rows() {
  return {
      {"GameProjectile", "its owner's SetAttachedTargetID (the host's override)", true, true, "GameProjectile.cpp", "DeInitFunction",
       [](Road road, const Act& act) {
         Made made;
         auto* owner = static_cast<TakingOwner*>(Vision::Game.CreateEntity("TakingOwner", hkvVec3()));
         GameProjectile* p = MakeOn<GameProjectile>(road, "GameProjectile", made, hkvVec3(100, 0, 100));
         p->SetParticle(kEffect);
         p->m_sHitMode = 2;
         p->Fire(hkvVec3(100, 0, 0), owner);
         owner->m_Act = act;
         made.deInit = [p] { p->DeInitFunction(); };
         made.ranToItsEnd = [p, o = VWeakRef<TakingOwner>(owner)] {
           return o.Get() && o.Get()->m_iProjectilesForgotten == 1 && !p->GetParticleEffect() && !p->GetLight();
         };
         made.callee = std::shared_ptr<void>(nullptr, [o = VWeakRef<TakingOwner>(owner)](void*) {
           if (TakingOwner* m = o.Get()) {
             m->m_Act = nullptr;
             m->Remove();
           }
         });
         return made;
       }},
      {"ChainLightning", "a component on a link's laser", true, true, "ChainLightning.cpp", "DeInitFunction",
       [](Road road, const Act& act) {
         Made made;
         AnchorMover* from = Anchor(hkvVec3());
         ChainLightning* c = MakeOn<ChainLightning>(road, "ChainLightning", made);
         AttackJudgmentTrigger t = TwoLinks();
         c->SetActionEvent(&t);
         c->SetLaser(kEffect, "");
         c->SetMeshInfo("Mover\\Boxy");
         c->Fire(from->GetPosition(), hkvVec3(0, -1, 0), from);
         made.callee = OnLeaving(c->GetChainEffectCount() > 0 ? c->GetChainEffect(0)->laser.GetPtr() : nullptr, act);
         made.deInit = [c] { c->DeInitFunction(); };
         made.ranToItsEnd = [c] { return c->GetChainEffectCount() == 0 && !c->GetLight(); };
         from->Remove();
         return made;
       }},
      {"FlareHole_cl", "a component on its effect", true, true, "FlareHole_cl.cpp", "DeInitFunction",
       [](Road road, const Act& act) {
         Made made;
         FlareHole_cl* t = MakeOn<FlareHole_cl>(road, "FlareHole_cl", made);
         t->SetParticle(TRAP_PARTICLE_TRAP, kEffect);
         VTrapObjectTemplate_t templ;
         templ.fLifeTime = 10.0f;
         templ.vPosition = hkvVec3(100, 0, 0);
         t->Install(templ);
         made.callee = OnLeaving(t->GetParticleEffect(TRAP_PARTICLE_TRAP), act);
         made.deInit = [t] { t->DeInitFunction(); };
         made.ranToItsEnd = [t] { return !t->GetParticleEffect(TRAP_PARTICLE_TRAP); };
         return made;
       }},
      {"GameParticlePrefab_cl", "a component on an effect it made", true, true, "GameParticlePrefab_cl.cpp", "DeInitFunction",
       [](Road road, const Act& act) {
         Made made;
         GameParticlePrefab_cl* p = MakeOn<GameParticlePrefab_cl>(road, "GameParticlePrefab_cl", made);
         p->SetParticleObjectFile(kPrefab, true);
         p->Show();
         made.callee = OnLeaving(FirstEffect(p->GetInstanceInfo()), act);
         made.deInit = [p] { p->DeInitFunction(); };
         made.ranToItsEnd = [p] { return NoneLeft(p->GetInstanceInfo()); };
         return made;
       }},
      {"ContinuityObject", "a component on its start effect", true, true, "ContinuityObject.cpp", "DeInitFunction",
       [](Road road, const Act& act) {
         Made made;
         const PlayingRow playing(road, made);
         ContinuityObject* row = playing.row;
         made.callee = OnLeaving(row->GetStartEffect(), act);
         made.deInit = [row] { row->DeInitFunction(); };
         made.ranToItsEnd = [row] { return row->GetRowEffectCount() == 0 && !row->GetStartEffect() && !row->GetEndEffect(); };
         playing.RemoveCharacters();
         return made;
       }},
      {"ContinuityObject::LetGo", "a component on its start effect", true, true, "ContinuityObject.cpp", "DeInitFunction",
       [](Road road, const Act& act) {
         Made made;
         const PlayingRow playing(road, made);
         ContinuityObject* row = playing.row;
         made.callee = OnLeaving(row->GetStartEffect(), act);
         // Its holder's reference, which the letting go takes.
         const auto holder = std::make_shared<VSmartPtr<ContinuityObject>>(row);
         made.deInit = [holder] { ContinuityObject::LetGo(*holder); };
         made.ranToItsEnd = [row] { return row->GetRowEffectCount() == 0 && !row->GetStartEffect() && !row->GetEndEffect(); };
         playing.RemoveCharacters();
         return made;
       }},
      {"ContinuityObjectManager::ClearObject", "a component on a row's start effect (the row's character removed)", true, false,
       "ContinuityObjectManager.cpp", "ClearObject",
       [](Road, const Act& act) {
         Made made;
         AnchorMover* from = Anchor(hkvVec3());
         AnchorMover* to = Anchor(hkvVec3(300, 0, 0));
         ContinuityObjectManager* rows = ContinuityObjectManager::GetInstance();
         ContinuityObject* row = rows->CreateObject("Particles\\Beam.xml", from, "Bip01 Head", to, "Bip01 Head");
         EXPECT_NE(row, nullptr);
         if (row) {
           row->AddActionParticle(kEffect, kEffect);
           row->Play(10.0f, 0.0f);
           made.callee = OnLeaving(row->GetStartEffect(), act);
         }
         made.removed = from;
         made.deInit = [rows] { rows->ClearObject(); };
         made.ranToItsEnd = [rows] { return rows->GetObjectCount() == 0; };
         to->Remove();
         return made;
       }},
      {"VEscortPoint", "a component on its effect", true, true, "VEscortPoint.cpp", "DeInitFunction",
       [](Road road, const Act& act) {
         Made made;
         VEscortPoint* p = MakeOn<VEscortPoint>(road, "VEscortPoint", made);
         p->m_sEnableEffectPath = kEffect;
         p->m_sDisableEffectPath = "Particles\\Loop.xml";
         p->OnEnableEffect(true);
         made.callee = OnLeaving(p->GetEnableEffect(), act);
         made.deInit = [p] { p->DeInitFunction(); };
         made.ranToItsEnd = [p] { return !p->GetEnableEffect() && !p->GetDisableEffect(); };
         return made;
       }},
      {"VInterActionBox", "a component on an effect of its prefab", true, true, "VInterActionBox.cpp", "DeInitFunction",
       [](Road road, const Act& act) {
         Made made;
         VInterActionBox* b = MakeOn<VInterActionBox>(road, "VInterActionBox", made);
         b->InitRenderingObject(eInterActionBoxRenderingType_Prefab, kPrefab, true, true, 0, 10.0f, 1, 1.0f);
         made.callee = OnLeaving(FirstEffect(b->GetPrefabInstanceInfo()), act);
         made.deInit = [b] { b->DeInitFunction(); };
         made.ranToItsEnd = [b] { return NoneLeft(b->GetPrefabInstanceInfo()) && !b->GetRenderedEffect(); };
         return made;
       }},
      {"VPortalBox", "a component on its floating name", true, true, "VPortalBox.cpp", "DeInitFunction",
       [](Road road, const Act& act) {
         Made made;
         VPortalBox* p = MakeOn<VPortalBox>(road, "VPortalBox", made);
         VisFont_cl font(10.0f, 20.0f);
         p->ShowString(&font, u"Gate");
         made.callee = OnLeaving(p->GetStringMesh(), act);
         made.deInit = [p] { p->DeInitFunction(); };
         made.ranToItsEnd = [p] { return !p->GetStringMesh(); };
         return made;
       }},
      {"VPublicTransport_cl", "a component on its path", false, true, "VPublicTransport_cl.cpp", "DeInitFunction",
       [](Road, const Act& act) {
         Made made;
         auto* c = new VPublicTransport_cl();
         made.host = c;
         made.maker = c;
         c->Play("paths.", "Line");
         made.callee = OnLeaving(c->GetPath(), act);
         made.deInit = [c] { c->DeInitFunction(); };
         made.ranToItsEnd = [c] { return !c->GetPath() && !c->IsPlay(); };
         return made;
       }},
      {"VDirectingOfEntityComponent", "its detach notice's handler (hub member 29; its owner removed)", false, true,
       "VDirectingOfEntityComponent.cpp", "SetOwner",
       [](Road, const Act& act) {
         Made made;
         VisBaseEntity_cl* owner = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
         auto* c = new VDirectingOfEntityComponent();
         made.host = c;
         made.maker = c;
         made.removed = owner;
         c->m_bCheckAlphaObject = TRUE;
         EXPECT_TRUE(owner->AddComponent(c));
         made.callee = std::make_shared<HubCallee>(
             QuenvarelCallbacks::Callbacks.OnDirectingOwnerChanged, [](IVisCallbackDataObject_cl*) { return true; }, act);
         made.deInit = [c, o = VWeakRef<VisBaseEntity_cl>(owner)] {
           if (VisBaseEntity_cl* e = o.Get()) e->RemoveComponent(c);
         };
         made.ranToItsEnd = [c] { return !c->GetOwner(); };
         return made;
       }},
      {"CMover", "the hub's handler of its notice that it is gone (member 2)", true, true, "CMover.cpp", "DeInitFunction",
       [](Road road, const Act& act) {
         Made made;
         TakingOwner* m = MakeOn<TakingOwner>(road, "TakingOwner", made);
         made.callee = std::make_shared<HubCallee>(
             QuenvarelCallbacks::Callbacks.OnGameObjectDeleted,
             [m](IVisCallbackDataObject_cl* d) { return static_cast<VGameObjectDeletedDataObject_cl*>(d)->m_pObject == m; }, act);
         made.deInit = [m] { m->DeInitFunction(); };
         made.ranToItsEnd = [m] { return !m->HasEquip(); };
         return made;
       }},
      {"VElectronicDisplay_cl", "the host's receiver manager (RemoveReceiverEntity)", true, true, "VElectronicDisplay_cl.cpp",
       "DeInitFunction",
       [](Road road, const Act& act) {
         Made made;
         VElectronicDisplay_cl* d = MakeOn<VElectronicDisplay_cl>(road, "VElectronicDisplay_cl", made);
         auto manager = std::make_shared<TakingReceiverManager>();
         manager->m_Act = act;
         IVMovieReceiverManager_cl::SetInstance(IVMovieReceiverManager_cl::TYPE_AVI, manager.get());
         made.callee = std::shared_ptr<void>(manager.get(), [manager](void*) mutable {
           IVMovieReceiverManager_cl::SetInstance(IVMovieReceiverManager_cl::TYPE_AVI, nullptr);
           manager.reset();
         });
         made.deInit = [d] { d->DeInitFunction(); };
         made.ranToItsEnd = [d] { return !d->GetRenderContext() && !d->GetReceiver(); };
         return made;
       }},
      // De-inits that call nothing out of their own: the host acts where the sweeps hear them.
      {"VGateEntity_cl", nullptr, true, true, "VGateEntity_cl.cpp", "DeInitFunction",
       [](Road road, const Act&) {
         Made made;
         VGateEntity_cl* g = MakeOn<VGateEntity_cl>(road, "VGateEntity_cl", made);
         if (road == Road::HELD_BY_ITS_HOST) g->InitFunction();  // listed as the scene's doors are
         made.deInit = [g] { g->DeInitFunction(); };
         made.ranToItsEnd = [g] {
           for (const VWeakRef<VisBaseEntity_cl>& listed : VQuenvarelSceneManager::GetInstance()->GetGateEntityList())
             if (listed.Get() == g) return false;
           return true;
         };
         return made;
       }},
      {"VCinematicActor_cl", nullptr, true, true, "VCinematicActor_cl.cpp", "DeInitFunction",
       [](Road road, const Act&) {
         Made made;
         VCinematicActor_cl* a = MakeOn<VCinematicActor_cl>(road, "VCinematicActor_cl", made);
         Vision::Callbacks.OnSceneLoadFinished.RegisterCallback(a);  // as a scene's actor is
         made.deInit = [a] { a->DeInitFunction(); };
         made.ranToItsEnd = [a] { return !Vision::Callbacks.OnSceneLoadFinished.IsRegistered(a); };
         return made;
       }},
      {"VPartsEntity", nullptr, true, true, "VPartsEntity.cpp", "DeInitFunction",
       [](Road road, const Act&) {
         Made made;
         VPartsEntity* p = MakeOn<VPartsEntity>(road, "VPartsEntity", made);
         made.deInit = [p] { p->DeInitFunction(); };
         made.ranToItsEnd = [p] { return !p->GetStateMachine(); };
         return made;
       }},
  };
}

struct MakerDeInitByHand : ParticleFixture {
  SceneManagerStateScope m_SceneState;
  TempDir m_Dir;
  void SetUp() override {
    std::ofstream(m_Dir.File("paths.xml")) << "<Paths><PathShape Name=\"Line\" Closed=\"False\">"
                                               "<Node Position=\"(0, 0, 0)\"/><Node Position=\"(100, 0, 0)\"/>"
                                               "</PathShape></Paths>";
    ParticleFixture::SetUp();
    VFileAccessManager::GetInstance().AddDataRoot(m_Dir.Path().c_str(), false);
    VQuenvarelSceneManager::GetInstance()->Init();
  }
  void TearDown() override {
    VQuenvarelSceneManager::GetInstance()->Destroy();
    ParticleFixture::TearDown();
  }
};
}  // namespace

V_IMPLEMENT_DYNCREATE(TakingOwner, CMover, &Vision::GetEngineModule())

// Every maker of parts, de-initialised by hand on each of its roads while the callee its
// de-init reaches takes it away: no sanitizer report; the callee finds the maker still alive
// (held); the disposal it asked for waits for the next safe point, so the de-init runs to its
// end (it let go of what it had made) on a maker still in the game; and the maker goes at the
// safe point (in the game) or as its de-init is over (held by its host alone). In the
// sanitizer tree the sweeps hear the de-init at its own place (file and function), never at
// the shared mechanism's.
TEST_F(MakerDeInitByHand, ACalleeThatTakesTheMakerAwayLeavesItUntilItsDeInitIsOver) {
  for (const Row& row : Rows())
    for (Road road : {Road::IN_THE_GAME, Road::HELD_BY_ITS_HOST}) {
      if ((road == Road::IN_THE_GAME && !row.inTheGame) || (road == Road::HELD_BY_ITS_HOST && !row.heldByItsHost)) continue;
#ifndef QV_CALL_OUT_SWEEP
      if (!row.callee) continue;  // heard only in the sanitizer tree
#endif
      SCOPED_TRACE(std::string(row.maker) + ", " + RoadName(road) + ", taken away by " +
                   (row.callee ? row.callee : "the host where the sweeps hear its de-init"));
      const auto taking = std::make_shared<Taking>();
      Made made = row.make(road, [taking] { taking->TakeAway(); });
      VTestHandle<VisTypedEngineObject_cl> maker = made.maker;
      VTestHandle<VisBaseEntity_cl> removed = made.removed;
      taking->maker = made.maker;
      taking->removed = made.removed;
      taking->host = std::move(made.host);
      QV_SKIP_IF_TAKEN(maker, removed);
#ifdef QV_CALL_OUT_SWEEP
      // The places the sweeps hear while the de-init runs; a maker whose de-init calls nothing
      // out of its own is taken away there, at its own mark, as a sweep's host would.
      std::vector<std::pair<std::string, std::string>> heard;
      {
        const ActAtCallOut ear(0, nullptr, [&](const VCallOutPlace& place) {
          heard.emplace_back(place.m_szFile, place.m_szFunction);
          if (!row.callee && heard.back().first.find(row.file) != std::string::npos && heard.back().second == row.function)
            taking->TakeAway();
          return false;
        });
        made.deInit();
      }
      bool atItsOwnPlace = false;
      for (const auto& [file, function] : heard) {
        EXPECT_EQ(file.find("VMakerOfParts.h"), std::string::npos) << function;
        atItsOwnPlace |= file.find(row.file) != std::string::npos && function == row.function;
      }
      EXPECT_TRUE(atItsOwnPlace);
#else
      made.deInit();
#endif
      EXPECT_EQ(taking->calls, 1);
      if (made.maker) {
        EXPECT_TRUE(taking->makerLivedOn);
      }
      if (road == Road::IN_THE_GAME) {
        // The disposal waits: the de-init ran to its end on a maker that lives.
        QV_SKIP_IF_TAKEN(maker, removed);
        EXPECT_TRUE(!removed || removed->IsDisposing());
        EXPECT_TRUE(made.ranToItsEnd());
      } else {
        EXPECT_EQ(maker.Get(), nullptr);  // its host let go of it: it went as its de-init was over
      }
      Vision::FrameDriver.RunPendingLevelChanges();  // the next safe point
      if (made.maker) {
        EXPECT_EQ(maker.Get(), nullptr);
      }
      EXPECT_EQ(removed.Get(), nullptr);
      made.callee = nullptr;
      Frame();
    }
}
