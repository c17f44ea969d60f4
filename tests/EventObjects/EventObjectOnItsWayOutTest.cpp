// Event objects on their way out make nothing new: an interaction box, a portal box, an
// escort point and a door, asked for their parts (rendered effects and prefab objects, the
// "enabled" effect, a directing component, a portal's effect, floating name and wall, an
// escort point's effects, a door's components) once they were removed, while they
// de-initialise, while their disposal takes their components off, and while they are
// destroyed without a de-init. Each request makes nothing then, and once the object went
// nothing of it is left in the game. A de-init run by hand is a way out only while it runs:
// the object that stays in the game makes parts again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "EventObjects/EventSceneTest.h"
#include "EventObjects/VEscortPoint.h"
#include "EventObjects/VGateEntity_cl.h"
#include "EventObjects/VInterActionBox.h"
#include "EventObjects/VPortalBox.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Support/ActOnLeaving.h"
#include "Support/DeInitRoads.h"
#include "Support/TestHandle.h"
#include "Vision/Renderer/VisFont_cl.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/Vision.h"

namespace {
// The ways out: removed (asked by the test before the frame disposes of it), de-initialised
// (asked by a host's component on a part the object lets go of in its de-init), disposed of
// (asked by a host's component on the object as the disposal takes its components off, after
// the de-init), destroyed outside the game without a de-init (asked by the component on the
// part, which the destruction lets go of).
enum class Way { REMOVED, DEINIT, DISPOSED, DESTROYED };
const char* WayName(Way way) {
  const char* const names[] = {"removed", "de-initialised", "being disposed of", "destroyed without its de-init"};
  return names[(int)way];
}

using Request = std::function<void(VisBaseEntity_cl*)>;

// One kind of event object as the test drives it.
struct Kind {
  const char* className;
  std::function<VisBaseEntity_cl*()> makeOutside;  // held by the test alone
  std::function<void(VisBaseEntity_cl*)> setUp;    // makes the parts it can have
  // A part the object lets go of in its de-init and its destruction, whose going is heard
  // (null: the kind has none, and is asked only when removed and while disposed of).
  std::function<VisTypedEngineObject_cl*(VisBaseEntity_cl*)> heard;
  std::function<std::vector<const void*>(VisBaseEntity_cl*)> parts;
  std::vector<std::pair<const char*, Request>> requests;
};

template <class T>
T* As(VisBaseEntity_cl* e) {
  return static_cast<T*>(e);
}

void AddLive(std::vector<const void*>& parts, const void* part) {
  if (part) parts.push_back(part);
}
void AddComponents(std::vector<const void*>& parts, const VisTypedEngineObject_cl* o) {
  for (int i = 0; i < o->GetComponentCount(); ++i) parts.push_back(o->GetComponent(i));
}
// A mark for the n-th entry of a list that is counted rather than pointed at: a small number,
// never an object's address.
const void* Mark(size_t n) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(n + 1)); }

std::vector<Kind> Kinds() {
  const char* const kForever = "Particles\\Forever.xml";
  const char* const kLoop = "Particles\\Loop.xml";
  const char* const kLantern = "Particles\\Prefab\\Lantern.prefab";
  return {
      {"VInterActionBox", [] { return new VInterActionBox(); },
       [kLantern](VisBaseEntity_cl* e) {
         As<VInterActionBox>(e)->InitRenderingObject(eInterActionBoxRenderingType_Prefab, kLantern, true, true, 0, 10.0f, 1, 1.0f);
       },
       [](VisBaseEntity_cl* e) -> VisTypedEngineObject_cl* {
         for (const VWeakRef<VisTypedEngineObject_cl>& made : As<VInterActionBox>(e)->GetPrefabInstanceInfo().m_Instances)
           if (auto* effect = vdynamic_cast<VisParticleEffect_cl>(made.Get())) return effect;
         return nullptr;
       },
       [](VisBaseEntity_cl* e) {
         std::vector<const void*> parts;
         auto* b = As<VInterActionBox>(e);
         AddLive(parts, b->GetRenderedEffect());
         AddLive(parts, b->GetEnableEffect());
         for (const VWeakRef<VisTypedEngineObject_cl>& made : b->GetPrefabInstanceInfo().m_Instances) AddLive(parts, made.Get());
         AddComponents(parts, b);
         return parts;
       },
       {{"InitRenderingObject (a particle effect)",
         [kForever](VisBaseEntity_cl* e) {
           As<VInterActionBox>(e)->InitRenderingObject(eInterActionBoxRenderingType_Particle, kForever, true, true, 0, 10.0f, 1, 1.0f);
         }},
        {"InitRenderingObject (a prefab)",
         [kLantern](VisBaseEntity_cl* e) {
           As<VInterActionBox>(e)->InitRenderingObject(eInterActionBoxRenderingType_Prefab, kLantern, true, true, 0, 10.0f, 1, 1.0f);
         }},
        {"the enabled effect (a state change)",
         [kLoop](VisBaseEntity_cl* e) {
           auto* b = As<VInterActionBox>(e);
           b->InitEnableEffect(kLoop, 1.0f, hkvVec3(), hkvVec3());
           b->VEventObject::DeleteState(VInterActionBox::STATE_DISABLED);
         }},
        {"PlayAnimation", [](VisBaseEntity_cl* e) { As<VInterActionBox>(e)->PlayAnimation("Walk", 0, true); }}}},
      {"VPortalBox", [] { return new VPortalBox(); },
       [kForever, kLoop](VisBaseEntity_cl* e) {
         auto* p = As<VPortalBox>(e);
         p->m_vSize.set(200, 100, 250);
         p->m_szEnableEffect = kForever;
         p->m_szDisableEffect = kLoop;
         p->PlaceForLevel(0);
         p->SetEffectType(ePortalBoxEffectType_Disable);
         VisFont_cl font(10.0f, 20.0f);
         p->ShowString(&font, u"Gate");
       },
       [](VisBaseEntity_cl* e) -> VisTypedEngineObject_cl* { return As<VPortalBox>(e)->GetStringMesh(); },
       [](VisBaseEntity_cl* e) {
         std::vector<const void*> parts;
         auto* p = As<VPortalBox>(e);
         AddLive(parts, p->GetEffect());
         AddLive(parts, p->GetStringMesh());
         AddLive(parts, p->GetWall());
         AddComponents(parts, p);
         return parts;
       },
       {{"SetEffectType", [](VisBaseEntity_cl* e) { As<VPortalBox>(e)->SetEffectType(ePortalBoxEffectType_Enable); }},
        {"ShowString",
         [](VisBaseEntity_cl* e) {
           VisFont_cl font(10.0f, 20.0f);
           As<VPortalBox>(e)->ShowString(&font, u"Exit");
         }},
        {"PlaceForLevel", [](VisBaseEntity_cl* e) { As<VPortalBox>(e)->PlaceForLevel(0); }}}},
      {"VEscortPoint", [] { return new VEscortPoint(); },
       [kForever, kLoop](VisBaseEntity_cl* e) {
         auto* p = As<VEscortPoint>(e);
         p->m_sEnableEffectPath = kForever;
         p->m_sDisableEffectPath = kLoop;
         p->OnEnableEffect(true);
       },
       [](VisBaseEntity_cl* e) -> VisTypedEngineObject_cl* { return As<VEscortPoint>(e)->GetEnableEffect(); },
       [](VisBaseEntity_cl* e) {
         std::vector<const void*> parts;
         AddLive(parts, As<VEscortPoint>(e)->GetEnableEffect());
         AddLive(parts, As<VEscortPoint>(e)->GetDisableEffect());
         return parts;
       },
       {{"OnEnableEffect", [](VisBaseEntity_cl* e) { As<VEscortPoint>(e)->OnEnableEffect(false); }}}},
      {"VGateEntity_cl", nullptr,
       [](VisBaseEntity_cl* e) {
         // A door whose host took its components off: InitFunction would make them anew.
         e->RemoveAllComponents();
       },
       nullptr,
       [](VisBaseEntity_cl* e) {
         std::vector<const void*> parts;
         AddComponents(parts, e);
         const auto& gates = VQuenvarelSceneManager::GetInstance()->GetGateEntityList();
         for (size_t i = 0; i < gates.size(); ++i)
           if (gates[i].Get() == e) parts.push_back(Mark(i));
         return parts;
       },
       {{"InitFunction", [](VisBaseEntity_cl* e) { e->InitFunction(); }}}},
  };
}

// What the host's request found, and whether the case that armed it still runs.
struct Asked {
  int asked = 0;
  int made = 0;
  bool armed = true;
};
struct Disarm {
  std::shared_ptr<Asked> m_pAsked;
  ~Disarm() { m_pAsked->armed = false; }
};

struct EventObjectOnItsWayOut : EventSceneTest {
  // The entities in the game that nobody removed.
  static int InGame() {
    int n = 0;
    for (VisBaseEntity_cl* e : Vision::Game.GetEntities()) n += e && !e->IsDisposing() ? 1 : 0;
    return n;
  }
  // What a request made of an object: the parts it did not have, and the entities that stay in
  // the game.
  static int MadeBy(const Kind& kind, const Request& request, VisBaseEntity_cl* o) {
    const std::vector<const void*> before = kind.parts(o);
    const int inGame = InGame();
    request(o);
    int made = std::max(0, InGame() - inGame);
    for (const void* part : kind.parts(o)) made += std::find(before.begin(), before.end(), part) == before.end() ? 1 : 0;
    return made;
  }
  // The particle effects that still play (neither disposed of nor finished).
  static int LiveEffects() {
    int n = 0;
    VisParticleGroupManager_cl& manager = VisParticleGroupManager_cl::GlobalManager();
    for (int i = 0; i < manager.GetEffectCount(); ++i)
      if (VisParticleEffect_cl* e = manager.GetEffect(i); e && !e->IsDisposed() && !e->IsDead()) ++n;
    return n;
  }
};
}  // namespace

// Every request of every kind, asked of an event object on each of its ways out, makes no
// part the object did not have: and once the object went, the game has the entities, live
// particle effects, mesh-buffer objects and lights it had before, no entity is counted as
// left by its maker, and no door of it is listed.
TEST_F(EventObjectOnItsWayOut, AnEventObjectOnItsWayOutMakesNothing) {
  for (const Kind& kind : Kinds())
    for (Way way : {Way::REMOVED, Way::DEINIT, Way::DISPOSED, Way::DESTROYED}) {
      if ((way == Way::DEINIT || way == Way::DESTROYED) && !kind.heard) continue;
      for (const auto& named : kind.requests) {
        SCOPED_TRACE(std::string(kind.className) + ", " + WayName(way) + ", " + named.first);
        const int effectsBefore = LiveEffects();
        const int meshesBefore = VisMeshBufferObject_cl::GetObjectCount();
        const size_t lightsBefore = VisLightSource_cl::GetAllLights().size();
        const int entitiesBefore = InGame();
        const int gatesBefore = VQuenvarelSceneManager::GetInstance()->GetGateEntityCount();
        const int leftBefore = VisGame_cl::GetEntitiesLeftByMakers();
        VSmartPtr<VisBaseEntity_cl> held = way == Way::DESTROYED ? kind.makeOutside() : Vision::Game.CreateEntity(kind.className, hkvVec3());
        ASSERT_NE(held, nullptr);
        VTestHandle<VisBaseEntity_cl> object = held.GetPtr();
        kind.setUp(object);
        QV_SKIP_IF_TAKEN(object);
        VisTypedEngineObject_cl* heard = kind.heard ? kind.heard(object) : nullptr;
        QV_SKIP_IF_GONE(kind.heard && !heard);
        const auto found = std::make_shared<Asked>();
        const Disarm disarm{found};
        const auto ask = [found, &kind, &request = named.second, o = object.Get()] {
          if (!found->armed) return;
          found->armed = false;  // once
          found->made += MadeBy(kind, request, o);
          ++found->asked;
        };
        if (way == Way::REMOVED) {
          object->Remove();
          ask();
        } else {
          VisTypedEngineObject_cl* on = way == Way::DISPOSED ? static_cast<VisTypedEngineObject_cl*>(object.Get()) : heard;
          ASSERT_TRUE(on->AddComponent(VSmartPtr<ActOnLeaving>(new ActOnLeaving(ask))));
          if (way != Way::DESTROYED) object->Remove();
        }
        held = nullptr;  // destroyed here when it is not in the game
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(Vision::RunFrame(0.1f));
        found->armed = false;
        EXPECT_EQ(object.Get(), nullptr);
        EXPECT_EQ(found->asked, 1);
        EXPECT_EQ(found->made, 0);
        EXPECT_EQ(LiveEffects(), effectsBefore);
        EXPECT_EQ(VisMeshBufferObject_cl::GetObjectCount(), meshesBefore);
        EXPECT_EQ(VisLightSource_cl::GetAllLights().size(), lightsBefore);
        EXPECT_EQ(InGame(), entitiesBefore);
        EXPECT_EQ(VQuenvarelSceneManager::GetInstance()->GetGateEntityCount(), gatesBefore);
        Vision::Game.DisposeAllEntities();
        EXPECT_EQ(VisGame_cl::GetEntitiesLeftByMakers(), leftBefore);
      }
    }
}

// An event object that a script de-initialises by hand, and that stays in the game, is on its
// way out while that de-init runs, however it runs: a request that a callee of the de-init
// makes (as a part the object lets go of goes) makes nothing. Once the de-init is over (also
// one that a callee's exception ended), the object, initialised again, makes its parts again:
// the interaction box its rendered effect, the portal its floating name and the escort point
// its off-effect. It lets go of them when it goes, and nothing of it stays in the game.
TEST_F(EventObjectOnItsWayOut, AnEventObjectDeInitialisedByHandMakesPartsAgainOnceItsDeInitIsOver) {
  // The request of each kind that makes a part whenever it is asked (a portal's effect type
  // asked for twice makes its effect once).
  const std::map<std::string, std::string> asked = {
      {"VInterActionBox", "InitRenderingObject (a particle effect)"}, {"VPortalBox", "ShowString"}, {"VEscortPoint", "OnEnableEffect"}};
  for (const Kind& kind : Kinds())
    for (DeInitRoad road : kDeInitRoads) {
      if (!kind.heard) continue;  // a door lets go of nothing its de-init could hear
      const auto named = std::find_if(kind.requests.begin(), kind.requests.end(),
                                      [&](const auto& r) { return r.first == asked.at(kind.className); });
      ASSERT_NE(named, kind.requests.end());
      const Request& request = named->second;
      SCOPED_TRACE(std::string(kind.className) + ", " + DeInitRoadName(road) + ", " + named->first);
      const int effectsBefore = LiveEffects();
      const int meshesBefore = VisMeshBufferObject_cl::GetObjectCount();
      const int entitiesBefore = InGame();
      VTestHandle<VisBaseEntity_cl> object = Vision::Game.CreateEntity(kind.className, hkvVec3());
      ASSERT_TRUE(object);
      kind.setUp(object);
      QV_SKIP_IF_TAKEN(object);
      VisTypedEngineObject_cl* heard = kind.heard(object);
      QV_SKIP_IF_GONE(!heard);
      const auto found = std::make_shared<Asked>();
      const Disarm disarm{found};
      const auto ask = [found, road, &kind, &request, o = object.Get()] {
        if (!found->armed) return;
        found->armed = false;  // once
        AskOnTheRoad(road, *o, [&] {
          found->made += MadeBy(kind, request, o);
          ++found->asked;
        });
      };
      ASSERT_TRUE(heard->AddComponent(VSmartPtr<ActOnLeaving>(new ActOnLeaving(ask))));
      QV_SKIP_IF_TAKEN(object);
      EXPECT_TRUE(DeInitBy(road, *object));
      QV_SKIP_IF_TAKEN(object);
      EXPECT_EQ(found->asked, 1);
      EXPECT_EQ(found->made, 0);
      // The de-init is over: initialised again and asked, the object makes its part.
      object->InitFunction();
      QV_SKIP_IF_TAKEN(object);
      const int made = MadeBy(kind, request, object);
      QV_SKIP_IF_TAKEN(object);
      EXPECT_GT(made, 0);
      object->Remove();
      for (int i = 0; i < 3; ++i) ASSERT_TRUE(Vision::RunFrame(0.1f));
      EXPECT_EQ(object.Get(), nullptr);
      EXPECT_EQ(LiveEffects(), effectsBefore);
      EXPECT_EQ(VisMeshBufferObject_cl::GetObjectCount(), meshesBefore);
      EXPECT_EQ(InGame(), entitiesBefore);
    }
}
