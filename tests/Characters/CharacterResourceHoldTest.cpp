// What the character's operations have in hand across their calls out: a host may purge
// the resource managers (every manager drops what nobody else holds) from any of them, so
// each resource an operation loads or looks up and goes on with is held by the operation
// itself. Each case runs an operation once as it is, counting its calls out (the host's
// overrides, the sequence-change notice, every line the engine sends out), then once per
// call out N with a purge at the N-th, on fresh resources every time: the sanitizer build
// checks that nothing freed is touched, and the character ends set up as without the purge.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Characters/CEquipItem.h"
#include "Characters/CItem.h"
#include "Characters/VModelMerging_cl.h"
#include "Characters/VisXmlSequenceSetManager_cl.h"
#include "MoverTestSupport.h"
#include "Support/EngineScopes.h"
#include "Support/PurgePoint.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VTransitionStateMachine.h"
#include "Vision/Animation/VTransitionTable.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"

namespace {
constexpr const char* kPlayerBase = "Character\\Player\\PC_A\\PC_A";

// A character whose overrides are calls out of the host's where the purge point may purge.
class PurgingMover : public TestMover {
 public:
  void RemoveAnimInfo(uint32_t index) override {
    PurgePoint::Tick();
    TestMover::RemoveAnimInfo(index);
  }
  void SetupAnimInfo() override {
    PurgePoint::Tick();
    TestMover::SetupAnimInfo();
  }
  void SetupExtraAnimInfo(int fromTriggerFile) override {
    PurgePoint::Tick();
    TestMover::SetupExtraAnimInfo(fromTriggerFile);
  }
  void SetupWinMotionClass(short key, const char* name) override {
    PurgePoint::Tick();
    TestMover::SetupWinMotionClass(key, name);
  }
  void SetupWinMotionClass() override {
    PurgePoint::Tick();
    CMover::SetupWinMotionClass();
  }
  void AddAnimInfo(uint32_t index, AnimInfoMap& infos, AnimInfoKeyMap& keys, VisAnimSequenceSet_cl* set, VTransitionTable* table) override {
    PurgePoint::Tick();
    TestMover::AddAnimInfo(index, infos, keys, set, table);
  }
  void CheckAnimTurnData() override {
    PurgePoint::Tick();
    TestMover::CheckAnimTurnData();
  }
  int IsPlayingGesture() override {
    PurgePoint::Tick();
    return m_iGesture;
  }
  void NotifyWeaponMeshChanged() override {
    PurgePoint::Tick();
    TestMover::NotifyWeaponMeshChanged();
  }
  void NotifyWeaponAttachChanged(unsigned char kind) override {
    PurgePoint::Tick();
    TestMover::NotifyWeaponAttachChanged(kind);
  }
  bool GetBoneWorldSpaceTransformation2(const VString& bone, hkvVec3& position, hkvQuat& rotation, bool b) override {
    PurgePoint::Tick();
    return TestMover::GetBoneWorldSpaceTransformation2(bone, position, rotation, b);
  }
  int m_iGesture = 0;
  V_DECLARE_DYNCREATE(PurgingMover)
};

// The sequence-change notice (hub member 0) is a call out too.
struct NoticePurger : IVisCallbackHandler_cl {
  NoticePurger() { QuenvarelCallbacks::Callbacks.OnSequenceChanged.RegisterCallback(this); }
  ~NoticePurger() override { QuenvarelCallbacks::Callbacks.OnSequenceChanged.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl*) override { PurgePoint::Tick(); }
};

std::string MeshOf(VisBaseEntity_cl* e) {
  VDynamicMesh* mesh = e ? e->GetMesh() : nullptr;
  if (!mesh) return "-";
  return std::string(mesh->GetFilename()) + (mesh->IsLoaded() ? "" : " (unloaded)") + " of " + std::to_string(mesh->GetSurfaceCount());
}

// What the host sees of a character's set-up and of its equipment.
std::string SetUpOf(CMover* m) {
  std::string s = "model " + MeshOf(m);
  s += std::string(" / set ") + (m->GetSequenceSet() ? m->GetSequenceSet()->GetFilename() : "-");
  s += std::string(" / table ") + (m->GetTransitionTable() ? m->GetTransitionTable()->GetFilename() : "-");
  s += std::string(" / machine ") + (m->GetStateMachine() ? "yes" : "no");
  s += " / missing " + std::to_string(m->IsAnimationDataMissing());
  s += " / counter " + std::to_string(m->GetRegistrationCounter());
  std::map<std::string, uint32_t> keys;
  for (const auto& k : m->GetAnimInfoKeyMap()) keys[k.first.AsChar()] = k.second;
  for (const auto& k : keys) {
    s += " / " + k.first + "=" + std::to_string(k.second);
    if (VisAnimSequence_cl* seq = m->GetAnimSeq(VString(k.first.c_str()))) s += std::string(":") + seq->GetName();
  }
  VisSkeletalAnimControl_cl* c = m->GetCurrentControl();
  s += std::string(" / playing ") + (c && c->GetAnimSequence() ? c->GetAnimSequence()->GetName() : "-");
  if (m->HasEquip()) {
    for (unsigned char slot = 0; slot < CEquipItem::SLOT_COUNT; ++slot) {
      CItem* item = m->GetEquip().GetEquipItem(slot);
      if (!item || !item->IsValid()) continue;
      s += " / slot " + std::to_string(slot) + " " + MeshOf(item->GetEntity());
      s += std::string(" set ") + (item->GetSequenceSet() ? item->GetSequenceSet()->GetFilename() : "-");
      s += std::string(" machine ") + (item->GetStateMachine() ? "yes" : "no");
      if (item->GetSubItem()) s += " sub " + MeshOf(item->GetSubItem()->GetEntity());
    }
  }
  return s;
}

struct CharacterResourceHold : MoverFixture {
  // The animation-list manager joins the resource system as the plug-in's start makes it
  // join (the host's purge reaches it) and leaves it again.
  void SetUp() override {
    MoverFixture::SetUp();
    VisXmlSequenceSetManager_cl::GlobalManager().OneTimeInit();
  }
  void TearDown() override {
    VisXmlSequenceSetManager_cl::GlobalManager().OneTimeDeInit();
    MoverFixture::TearDown();
  }
  PurgingMover* Purging(const char* props) {
    auto* m = static_cast<PurgingMover*>(Vision::Game.CreateEntity("PurgingMover", hkvVec3(), nullptr, props));
    EXPECT_NE(m, nullptr);
    if (m) m->m_HostKeys.push_back({5, 0, "B_Stand", 1});
    return m;
  }
  // Every character goes and the managers drop what they loaded: the next run loads afresh.
  void Clear() {
    m_Point.Stop();
    Vision::Game.DisposeAllEntities();
    Vision::FrameDriver.RunPendingLevelChanges();
    Frames(1, 0.05f);
    PurgeAllResources();
  }

  struct Case {
    const char* name;
    const char* props;
    bool editor;
    std::function<void(PurgingMover*)> prepare;  // before the calls out count
    std::function<void(PurgingMover*)> run;
  };
  // Each case as it is, then with a purge at each of its calls out.
  void RunCases(const std::vector<Case>& cases) {
    // However the cases end (a host's exception goes on to the test), the point counts no
    // more: an action it holds reads the cases' locals.
    struct Disarm {
      PurgePoint& point;
      ~Disarm() { point.Stop(); }
    } disarm{m_Point};
    for (const Case& c : cases) {
      const EditorScope editor(c.editor);
      PurgingMover* plain = Purging(c.props);
      ASSERT_NE(plain, nullptr) << c.name;
      c.prepare(plain);
      m_Point.Arm(0);
      c.run(plain);
      const int count = m_Point.Seen();
      const std::string expected = SetUpOf(plain);
      Clear();
      EXPECT_GT(count, 0) << c.name;
      for (int n = 1; n <= count; ++n) {
        const std::string name = std::string(c.name) + " / purge at call out " + std::to_string(n) + " of " + std::to_string(count);
        PurgingMover* m = Purging(c.props);
        ASSERT_NE(m, nullptr) << name;
        c.prepare(m);
        m_Point.Arm(n);
        c.run(m);
        EXPECT_TRUE(m_Point.Ran()) << name;
        m_Point.Stop();
        EXPECT_EQ(SetUpOf(m), expected) << name;
        Clear();
      }
      // The host also takes the character's model or its animation data away there: what
      // the operation read of them before is still what it holds, and it touches nothing freed.
      struct TakeAway {
        const char* name;
        void (*act)(PurgingMover*);
      };
      const TakeAway takeAways[] = {
          {"model", [](PurgingMover* m) { m->SetMesh((VDynamicMesh*)nullptr); }},
          {"animation data", [](PurgingMover* m) { m->DestroyAnimationData(); }},
      };
      for (const TakeAway& t : takeAways)
        for (int n = 1; n <= count; ++n) {
          const std::string name = std::string(c.name) + " / " + t.name + " taken away at call out " + std::to_string(n);
          PurgingMover* m = Purging(c.props);
          ASSERT_NE(m, nullptr) << name;
          c.prepare(m);
          m_Point.Arm(n, [m, &t] { t.act(m); });
          c.run(m);
          EXPECT_TRUE(m_Point.Ran()) << name;
          m_Point.Stop();
          SetUpOf(m);
          Clear();
        }
    }
  }

  PurgePoint m_Point;
  NoticePurger m_Notices;
};
}  // namespace

V_IMPLEMENT_DYNCREATE(PurgingMover, TestMover, &Vision::GetEngineModule())

// The model's set-up (SetMeshData) holds the model it loads, the sequence set, the
// animation list and the transition table across the host's overrides, the notice of the
// sequence it comes back to and the warnings of what does not load.
TEST_F(CharacterResourceHold, TheModelsSetUpHoldsWhatItLoads) {
  const auto nothing = [](PurgingMover*) {};
  const auto playing = [](const char* model) {
    return [model](PurgingMover* m) {
      m->SetMeshData(model, nullptr, 0);
      m->ChangeSequence("B_Stand", 1);
    };
  };
  RunCases({
      {"player, engine set", "ObjectType=1", false, nothing, [](PurgingMover* m) { m->SetMeshData("Hero", nullptr, 0); }},
      {"player, second base", "ObjectType=1", false, nothing, [](PurgingMover* m) { m->SetMeshData("Hero", "HeroAlt", 0); }},
      {"player, animation list", "ObjectType=1", false, nothing, [](PurgingMover* m) { m->SetMeshData(kPlayerBase, nullptr, 0); }},
      {"player, a list with an entry that does not load", "ObjectType=1", false,
       [](PurgingMover* m) { m->m_HostKeys.push_back({6, 0, "B_Gone", 1}); },
       [](PurgingMover* m) { m->SetMeshData(kPlayerBase, "Gappy", 0); }},
      {"monster", "ObjectType=2", false, nothing, [](PurgingMover* m) { m->SetMeshData("Hero", nullptr, 1); }},
      {"in the editor", "ObjectType=2", true, nothing, [](PurgingMover* m) { m->SetMeshData("Hero", nullptr, 0); }},
      {"the same model again", "ObjectType=1", false, playing("Hero"), [](PurgingMover* m) { m->SetMeshData("Hero", nullptr, 0); }},
      {"a new model while one plays", "ObjectType=1", false, playing("Hero"), [](PurgingMover* m) { m->SetMeshData("Knight", nullptr, 0); }},
      {"a new list while one plays", "ObjectType=1", false, playing("Hero"),
       [](PurgingMover* m) { m->SetMeshData(kPlayerBase, nullptr, 0); }},
      {"the host sets the animation up again", "ObjectType=1", false, playing("Hero"),
       [](PurgingMover* m) { m->SetupAnimation("Knight.anim", "Knight.vTransition", 0); }},
      {"a new model during a gesture", "ObjectType=1", false,
       [playing](PurgingMover* m) {
         playing("Hero")(m);
         m->m_iGesture = 1;
       },
       [](PurgingMover* m) { m->SetMeshData("Knight", nullptr, 0); }},
  });
}

// A sequence of an animation list is loaded when it is first played: the load, its warning
// when the file is missing and the notice of the change hold what they use.
TEST_F(CharacterResourceHold, ASequenceLoadedOnDemandIsHeld) {
  const auto list = [](PurgingMover* m) { m->SetMeshData(kPlayerBase, "Gappy", 0); };
  RunCases({
      {"a listed sequence", "ObjectType=1", false, list, [](PurgingMover* m) { m->ChangeSequence("B_Run", 1); }},
      {"a listed sequence that does not load", "ObjectType=1", false, list, [](PurgingMover* m) { m->ChangeSequence("B_Gone", 1); }},
      {"by key", "ObjectType=1", false, list,
       [](PurgingMover* m) { m->ChangeSequence(m->GetAnimIndex(VString("B_Stand")), m->GetAnimIndex(VString("A_Attack01")), 1, 1); }},
      {"a player's change whose stand animation does not load", "ObjectType=1", false,
       [](PurgingMover* m) {
         m->m_HostKeys = {{5, 0, "B_Gone", 1}};
         m->SetMeshData(kPlayerBase, "Gappy", 0);
         m->ChangeSequence("B_Run", 1);
       },
       [](PurgingMover* m) { m->ChangeSequence(m->GetAnimIndex(VString("B_Run")), m->GetAnimIndex(VString("A_Attack01")), 1, 1); }},
  });
}

namespace {
// The character's weapon (equipment slot 0) of that model; null once the host let go of the
// equipment at a call out (FreeEquipItem).
CItem* WeaponOf(CMover* m, const char* model) {
  if (!m->HasEquip()) return nullptr;
  CItem* w = m->GetEquip().GetEquipItem(0);
  w->SetID(7);
  w->SetModelPath(model);
  return w;
}
}  // namespace

// An item's entity and animation (WeaponAttach, AttachItem, GenerateRenderingEntity) hold
// the model, the animation list, the sequence sets and the transition table they load
// across the bone override, the item notices and the warnings of what does not load.
TEST_F(CharacterResourceHold, AnItemsSetUpHoldsWhatItLoads) {
  const auto knight = [](PurgingMover* m) { m->SetMeshData("Knight", nullptr, 0); };
  const auto weapon = [](const char* model, const char* animation, bool twin) {
    return [=](PurgingMover* m) {
      if (CItem* w = WeaponOf(m, model)) w->WeaponAttach(m, nullptr, animation, twin, true, nullptr);
    };
  };
  RunCases({
      {"a weapon with its sequence set", "ObjectType=1", false, knight, weapon("Sword", "Sword", false)},
      {"a twin weapon", "ObjectType=1", false, knight, weapon("Sword", "Sword", true)},
      {"a weapon with an animation list", "ObjectType=1", false, knight, weapon("Sword", "SwordList", false)},
      {"a weapon whose list has an entry that does not load", "ObjectType=1", false, knight, weapon("Sword", "SwordGappy", false)},
      {"a weapon whose model does not load", "ObjectType=1", false, knight, weapon("SwordGone", "Sword", false)},
      {"an attached item", "ObjectType=1", false, knight,
       [](PurgingMover* m) {
         if (CItem* w = WeaponOf(m, "Sword")) w->AttachItem(m, "FaceUpperAcc_Bone01", "SwordList", nullptr, -1);
       }},
      {"an item's own entity", "ObjectType=1", false, knight,
       [](PurgingMover* m) {
         CItem* w = WeaponOf(m, "Sword");
         if (!w) return;
         w->SetAnimPath("SwordGappy", -1);
         w->GenerateRenderingEntity(m);
       }},
      {"a merging object's body part", "ObjectType=1", false, knight,
       [](PurgingMover* m) {
         VModelMerging_cl merge(m, nullptr, nullptr);
         merge.QuickCharItemReplacement(1, CEquipItem::ITEM_TYPE_BODY, "Hero", nullptr);
       }},
  });
}
