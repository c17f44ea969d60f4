// Characters and what makes parts for them on their way out make nothing new: a character
// (with a part of its own and items a host holds for it), a body part entity and a carrier,
// asked for their parts (mesh attachments, controllers, shadows, condition effects, traces,
// item entities, sub items and upgrade effects, state machines, carrier previews) once they
// were removed, while they de-initialise, while their disposal takes their components off,
// and while they are destroyed without a de-init. Each request makes nothing then, and once
// the object went nothing of it is left in the game, nor counted as left by its maker. A
// character or a carrier de-initialised by hand takes parts again once its de-init is over.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "Characters/CEquipItem.h"
#include "Characters/CItem.h"
#include "Characters/VPartsEntity.h"
#include "Characters/VPublicTransport_cl.h"
#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "Components/CharacterParticle/VSequenceConditionParticle_t.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "MoverTestSupport.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Support/ActOnLeaving.h"
#include "Support/TempDir.h"
#include "Vision/Animation/VTransitionStateMachine.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/VisPath_cl.h"

namespace {
// The ways out: removed (asked by the test before the frame disposes of it), de-initialised
// (asked where its de-init calls out last), de-initialised by its holder outside the game (the
// same), disposed of (asked by a host's component on it as the disposal takes its components
// off, after the de-init), destroyed outside the game without a de-init (asked where its
// destruction calls out).
enum class Way { REMOVED, DEINIT, DEINIT_BY_ITS_HOLDER, DISPOSED, DESTROYED };
const char* WayName(Way way) {
  const char* const names[] = {"removed", "de-initialised", "de-initialised by its holder", "being disposed of",
                               "destroyed without its de-init"};
  return names[(int)way];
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

// The entities in the game that nobody removed.
int InGame() {
  int n = 0;
  for (VisBaseEntity_cl* e : Vision::Game.GetEntities()) n += e && !e->IsDisposing() ? 1 : 0;
  return n;
}

// A mark for the n-th of something a part list counts rather than points at (an upgrade
// effect, a link effect the host was asked for): small numbers, never an object's address.
const void* Mark(size_t n) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(n + 1)); }

// The members of parts that were not there before.
int NewSince(const std::vector<const void*>& before, const std::vector<const void*>& now) {
  int n = 0;
  for (const void* part : now) n += std::find(before.begin(), before.end(), part) == before.end() ? 1 : 0;
  return n;
}

// A handler of one hub member that runs the armed action once.
struct HubAct : IVisCallbackHandler_cl {
  VisCallback_cl& m_Callback;
  std::function<void()> m_Act;
  explicit HubAct(VisCallback_cl& callback) : m_Callback(callback) { m_Callback.RegisterCallback(this); }
  ~HubAct() override { m_Callback.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl*) override {
    if (auto once = std::exchange(m_Act, nullptr)) once();
  }
};

// An item a host holds for the character, as the library's items are (GetEntity, the sub
// item's and the promotion weapon's, the upgrade effects).
std::vector<const void*> ItemParts(const CItem& item) {
  std::vector<const void*> parts;
  for (const void* p : {(const void*)item.GetEntity(), (const void*)item.GetSecondEntity(), (const void*)item.GetPromoSubEntity()})
    if (p) parts.push_back(p);
  for (int left = 0; left < 2; ++left)
    if (item.GetUpgradeEffectHandle(left) != CItem::INVALID_ID) parts.push_back(Mark(100 + (size_t)left));
  return parts;
}

struct CharacterOnItsWayOut : MoverFixture {
  TempDir m_Dir;
  void SetUp() override {
    MoverFixture::SetUp();
    VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("").c_str(), false);
    VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("mover").c_str(), false);
    VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("parts").c_str(), false);
    VFileAccessManager::GetInstance().AddDataRoot(m_Dir.Path().c_str(), false);
  }
  void TearDown() override {
    Vision::Editor.SetInEditor(false);
    MoverFixture::TearDown();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
  static void Frame() { Frames(1, 0.1f); }
};
}  // namespace

// Every request a host may make of a character, asked on each of its ways out, makes no part
// the character (or the item the host holds for it) did not have: and once the character
// went, the game has the entities, particle effects and lights it had before, and no entity
// is counted as left by its maker.
TEST_F(CharacterOnItsWayOut, ACharacterOnItsWayOutMakesNothing) {
  // What the request is given: the character (during its destruction no more the test's own
  // class), and an item the host holds for it.
  using Request = std::function<void(CMover*, CItem&)>;
  const auto promotion = std::make_shared<tagPromotionSubWeapon>();
  promotion->m_sModel = "Sword";
  promotion->m_sAnimation = "Sword";
  promotion->m_sBone = "LeftWeapon_Bone01";
  const struct {
    const char* name;
    const char* itemModel;  // the host's item: its model ("": no item)
    Request ask;
  } requests[] = {
      {"AddMeshAttachment", "",
       [](CMover* m, CItem&) {
         hkvVec3 offset, rotation;
         m->AddMeshAttachment(9, offset, rotation, "Bip01 Head", Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3()));
       }},
      {"SetupPhysicsAndBound", "", [](CMover* m, CItem&) { m->SetupPhysicsAndBound(20.0f, 180.0f, 1.0f); }},
      {"CreateBlobShadowComponent", "", [](CMover* m, CItem&) { m->CreateBlobShadowComponent(); }},
      {"CreateConditionEffect", "",
       [](CMover* m, CItem&) {
         VSequenceConditionParticle_t request;
         request.m_sStartEffectFile = "Particles\\Forever.xml";
         request.m_sEndEffectFile = "Particles\\Forever.xml";
         request.m_bMyPlayer = true;
         m->CreateConditionEffect(&request);
       }},
      {"AddCharacterTraceRender", "", [](CMover* m, CItem&) { VQuenvarelSceneManager::GetInstance()->AddCharacterTraceRender(*m); }},
      {"CItem::GenerateRenderingEntity", "Hair", [](CMover* m, CItem& item) { item.GenerateRenderingEntity(m); }},
      {"CItem::AttachItem", "Acc", [](CMover* m, CItem& item) { item.AttachItem(m, "FaceUpperAcc_Bone01", nullptr, nullptr, -1); }},
      {"CItem::WeaponAttach", "Sword", [](CMover* m, CItem& item) { item.WeaponAttach(m, nullptr, "Sword", true, false, nullptr); }},
      {"CItem::SubWeaponAttach", "Sword", [promotion](CMover* m, CItem& item) { item.SubWeaponAttach(m, promotion.get()); }},
      {"CItem::GenerateSubItem", "Hair", [](CMover* m, CItem& item) { item.GenerateSubItem("Hair", "", *m, 2); }},
      {"CItem::ShowUpgradeEffect", "Sword", [](CMover* m, CItem& item) { item.ShowUpgradeEffect(m, 2); }},
  };
  VisParticleGroupManager_cl& effects = VisParticleGroupManager_cl::GlobalManager();
  for (Way way : {Way::REMOVED, Way::DEINIT, Way::DEINIT_BY_ITS_HOLDER, Way::DISPOSED, Way::DESTROYED})
    for (const auto& r : requests) {
      SCOPED_TRACE(std::string(WayName(way)) + ", " + r.name);
      const int effectsBefore = effects.GetEffectCount();
      const size_t lightsBefore = VisLightSource_cl::GetAllLights().size();
      const int entitiesBefore = InGame();
      const int leftBefore = VisGame_cl::GetEntitiesLeftByMakers();
      // The character: in the game, or held by the test outside it (initialised by hand),
      // with the Knight's model, a particle component and a twin weapon whose release is
      // announced (hub member 27).
      VSmartPtr<TestMover> held;
      const bool outside = way == Way::DESTROYED || way == Way::DEINIT_BY_ITS_HOLDER;
      if (outside) {
        held = new TestMover();
        held->InitFunction();
      } else {
        held = Create();
      }
      ASSERT_NE(held, nullptr);
      VTestHandle<TestMover> m = held.GetPtr();
      m->SetMeshData("Knight", nullptr, 0);
      {
        const VSmartPtr<VCharacterParticleComponent> particles = new VCharacterParticleComponent(nullptr);
        if (m->AddComponent(particles)) particles->PostInit();
      }
      QV_SKIP_IF_TAKEN(m);
      CEquipItem* equip = m->GetEquipPtr();
      QV_SKIP_IF_GONE(!equip);
      CItem* weapon = equip->GetEquipItem(0);
      weapon->SetID(7);
      weapon->SetModelPath("Sword");
      weapon->SetAssignToInterActionMng(1);
      weapon->WeaponAttach(m, nullptr, "Sword", true, false, nullptr);
      QV_SKIP_IF_TAKEN(m);
      QV_SKIP_IF_GONE(m->GetEquipPtr() != equip || !weapon->GetEntity());
      // The item the host holds for the character, made by the request (it goes with the case).
      const auto item = std::make_shared<CItem>((unsigned char)0, 11ul);
      item->SetModelPath(r.itemModel);
      item->SetUpgrade(6);
      // The parts the character has now, by address, and the upgrade effects it was asked for.
      const auto parts = [item](CMover* c, const TestMover* own) {
        std::vector<const void*> all = ItemParts(*item);
        for (int i = 0; i < c->GetComponentCount(); ++i) all.push_back(c->GetComponent(i));
        if (VisBaseEntity_cl* attached = c->FindMeshAttachment(9)) all.push_back(attached);
        if (own)  // the test's class's record of the link effects it made
          for (size_t i = 0; i < own->m_CreatedLinks.size(); ++i) all.push_back(Mark(i));
        return all;
      };
      const auto heard = std::make_shared<Asked>();
      const Disarm disarm{heard};
      // The character as the test's own class, while that is what it is (not in its destruction).
      const TestMover* own = way == Way::DESTROYED ? nullptr : m.Get();
      const auto ask = [heard, parts, own, request = r.ask, item, character = static_cast<CMover*>(m.Get())] {
        if (!heard->armed) return;
        heard->armed = false;  // once
        const std::vector<const void*> before = parts(character, own);
        const int inGameBefore = InGame();
        request(character, *item);
        // New parts of the character or the item, and entities that stay in the game.
        heard->made += NewSince(before, parts(character, own));
        heard->made += std::max(0, InGame() - inGameBefore);
        ++heard->asked;
      };
      HubAct deleted(QuenvarelCallbacks::Callbacks.OnGameObjectDeleted);
      HubAct released(QuenvarelCallbacks::Callbacks.OnItemEntityDestroyed);
      switch (way) {
        case Way::REMOVED:
          m->Remove();
          ask();
          break;
        case Way::DEINIT:
          deleted.m_Act = ask;
          m->Remove();
          break;
        case Way::DEINIT_BY_ITS_HOLDER:
          deleted.m_Act = ask;
          m->DeInitFunction();
          break;
        case Way::DISPOSED:
          ASSERT_TRUE(m->AddComponent(VSmartPtr<ActOnLeaving>(new ActOnLeaving(ask))));
          m->Remove();
          break;
        case Way::DESTROYED:
          released.m_Act = ask;
          break;
      }
      held = nullptr;  // destroyed here when it is not in the game
      Frame();
      Frame();
      heard->armed = false;
      EXPECT_EQ(m.Get(), nullptr);
      EXPECT_EQ(heard->asked, 1);
      EXPECT_EQ(heard->made, 0);
      // The host's item lets go of what it holds.
      item->Clear();
      Frame();
      EXPECT_EQ(effects.GetEffectCount(), effectsBefore);
      EXPECT_EQ(VisLightSource_cl::GetAllLights().size(), lightsBefore);
      EXPECT_EQ(InGame(), entitiesBefore);
      Vision::Game.DisposeAllEntities();
      EXPECT_EQ(VisGame_cl::GetEntitiesLeftByMakers(), leftBefore);
    }
}

// Asked to set up its transition on its way out (removed, or while its disposal takes its
// components off), a body part makes no state machine.
TEST_F(CharacterOnItsWayOut, ABodyPartOnItsWayOutMakesNoStateMachine) {
  for (Way way : {Way::REMOVED, Way::DISPOSED}) {
    SCOPED_TRACE(WayName(way));
    VTestHandle<VPartsEntity> part = static_cast<VPartsEntity*>(Vision::Game.CreateEntity("VPartsEntity", hkvVec3(), "test\\Hair.model"));
    ASSERT_TRUE(part);
    ASSERT_EQ(part->SetupTransition("hair.vTransition"), 1);
    QV_SKIP_IF_TAKEN(part);
    const auto heard = std::make_shared<Asked>();
    const Disarm disarm{heard};
    const auto ask = [heard, p = part.Get()] {
      if (!heard->armed) return;
      heard->armed = false;
      const VTransitionStateMachine* before = p->GetStateMachine();
      const int answer = p->SetupTransition("hair.vTransition");
      heard->made += p->GetStateMachine() && p->GetStateMachine() != before ? 1 : 0;
      heard->made += answer;
      ++heard->asked;
    };
    if (way == Way::REMOVED) {
      part->Remove();
      ask();
    } else {
      ASSERT_TRUE(part->AddComponent(VSmartPtr<ActOnLeaving>(new ActOnLeaving(ask))));
      part->Remove();
    }
    Frame();
    EXPECT_EQ(part.Get(), nullptr);
    EXPECT_EQ(heard->asked, 1);
    EXPECT_EQ(heard->made, 0);
  }
}

// A carrier being destroyed, or de-initialised by hand, lets go of its path and its preview and
// leaves the frame update; what hears the path go may play the carrier again: on its way out,
// it takes no path, preview or frame update, in the editor and outside it. One de-initialised
// by hand, once its de-init is over, plays again when it is asked (and initialised again).
TEST_F(CharacterOnItsWayOut, ACarrierOnItsWayOutPlaysNoMore) {
  std::ofstream(m_Dir.File("paths.xml")) << "<Paths><PathShape Name=\"Line\" Closed=\"False\">"
                                            "<Node Position=\"(0, 0, 0)\"/><Node Position=\"(100, 0, 0)\"/></PathShape></Paths>";
  // What a carrier has taken: its path, a preview other than the one given, its frame update.
  const auto taken = [](VPublicTransport_cl* c, const VisBaseEntity_cl* previewBefore) {
    return (c->GetPath() ? 1 : 0) + (c->GetPreviewEntity() && c->GetPreviewEntity() != previewBefore ? 1 : 0) +
           (Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(c) ? 1 : 0);
  };
  for (bool byHand : {false, true})
    for (bool editor : {false, true}) {
      SCOPED_TRACE(std::string(byHand ? "de-initialised by hand" : "destroyed") + (editor ? ", in the editor" : ", in the game"));
      Vision::Editor.SetInEditor(editor);
      const int entitiesBefore = InGame();
      const int leftBefore = VisGame_cl::GetEntitiesLeftByMakers();
      VSmartPtr<VPublicTransport_cl> held = new VPublicTransport_cl();
      VTestHandle<VPublicTransport_cl> carrier = held.GetPtr();
      carrier->Play("paths.", "Line");
      ASSERT_TRUE(carrier->IsPlay());
      ASSERT_NE(carrier->GetPath(), nullptr);
      const auto heard = std::make_shared<Asked>();
      const Disarm disarm{heard};
      ASSERT_TRUE(carrier->GetPath()->AddComponent(VSmartPtr<ActOnLeaving>(new ActOnLeaving([heard, taken, c = carrier.Get()] {
        if (!heard->armed) return;
        heard->armed = false;
        const VisBaseEntity_cl* preview = c->GetPreviewEntity();  // the first play's, until the carrier lets go of it
        c->Play("paths.", "Line");
        heard->made += taken(c, preview);
        ++heard->asked;
      }))));
      if (byHand) carrier->DeInitFunction();
      else held = nullptr;
      EXPECT_EQ(heard->asked, 1);
      EXPECT_EQ(heard->made, 0);
      if (byHand) {
        QV_SKIP_IF_TAKEN(carrier);
        EXPECT_EQ(taken(carrier, nullptr), 0);
        carrier->InitFunction();
        carrier->Play("paths.", "Line");
        QV_SKIP_IF_TAKEN(carrier);
        EXPECT_TRUE(carrier->IsPlay());
        EXPECT_EQ(taken(carrier, nullptr), editor ? 3 : 2);
        held = nullptr;
      }
      Frame();
      Frame();
      EXPECT_EQ(InGame(), entitiesBefore);
      Vision::Game.DisposeAllEntities();
      EXPECT_EQ(VisGame_cl::GetEntitiesLeftByMakers(), leftBefore);
    }
}

// A character that its host held outside the game and let go of without its de-init disposes
// of the entities it carries (its mesh attachments) all the same: none stays in the game.
TEST_F(CharacterOnItsWayOut, ACharacterDestroyedWithoutItsDeInitDisposesOfItsMeshAttachments) {
  const int entitiesBefore = InGame();
  VSmartPtr<TestMover> held = new TestMover();
  VTestHandle<VisBaseEntity_cl> carried = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  ASSERT_TRUE(carried);
  hkvVec3 offset, rotation;
  ASSERT_TRUE(held->AddMeshAttachment(4, offset, rotation, "Bip01 Head", carried));
  held = nullptr;
  Frame();
  EXPECT_EQ(carried.Get(), nullptr);
  EXPECT_EQ(InGame(), entitiesBefore);
}

// A de-init that a script runs by hand on a character that stays in the game ends its way out
// when it is over: the de-initialised character takes parts again (a controller, a mesh
// attachment), and lets go of them at its disposal.
TEST_F(CharacterOnItsWayOut, ACharacterDeInitialisedByHandTakesPartsAgainOnceItsDeInitIsOver) {
  const int entitiesBefore = InGame();
  VTestHandle<TestMover> m = Knight();
  ASSERT_TRUE(m);
  m->DeInitFunction();
  QV_SKIP_IF_TAKEN(m);
  EXPECT_FALSE(m->IsOnItsWayOut());
  m->SetupPhysicsAndBound(10, 170, 1);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_NE(m->GetPhysicsControl(), nullptr);
  VTestHandle<VisBaseEntity_cl> carried = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  ASSERT_TRUE(carried);
  hkvVec3 offset, rotation;
  EXPECT_TRUE(m->AddMeshAttachment(4, offset, rotation, "Bip01 Head", carried.Get()));
  QV_SKIP_IF_TAKEN(m, carried);
  EXPECT_FALSE(carried->IsDisposing());
  m->Remove();
  Frame();
  EXPECT_EQ(carried.Get(), nullptr);
  EXPECT_EQ(InGame(), entitiesBefore);
}
