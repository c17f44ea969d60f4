// An entity whose own InitFunction (or deserialization callback) asks for a level change
// that disposes of it: the change waits for the next safe point, so the game's creation and
// loading hand the entity out whole and the scene loader and prefab instantiation that made
// it finish their work; at the safe point the change is carried out and nothing of the
// entity is left.
#include <fstream>
#include <string>
#include <vector>

#include "Base/VArchive.h"
#include "Base/VFileAccessManager.h"
#include "EnginePlugin/VPrefab.h"
#include "Support/DisposalRoads.h"
#include "Support/TempDir.h"
#include "VisionTestSupport.h"

namespace {
using Road = DisposalRoad;
constexpr Road NO_DISPOSAL = Road::NONE, REMOVE_AND_DISPOSE = Road::REMOVE_AND_DISPOSE, DISPOSE_ALL = Road::DISPOSE_ALL,
               LOAD_SCENE = Road::LOAD_SCENE, UNLOAD_SCENE = Road::UNLOAD_SCENE;

// Disposes of itself by the road it was armed with, once: in its InitFunction, or in its
// deserialization callback.
class SelfDisposingEntity : public VisBaseEntity_cl {
 public:
  SelfDisposingEntity() { ++s_iAlive; }
  ~SelfDisposingEntity() override { --s_iAlive; }
  void InitFunction() override { Dispose(s_eInInit); }
  bool WantsDeserializationCallback(const VSerializationContext&) override { return true; }
  void OnDeserializationCallback(const VSerializationContext&) override {
    ++s_iTold;
    Dispose(s_eInCallback);
  }

  static Road s_eInInit, s_eInCallback;
  static std::string s_sOtherScene;
  static int s_iAlive, s_iTold;
  V_DECLARE_SERIAL(SelfDisposingEntity, )

 private:
  void Dispose(Road& armed) {
    const Road road = armed;
    armed = NO_DISPOSAL;
    DisposeBy(road, this, s_sOtherScene.c_str());
  }
};
Road SelfDisposingEntity::s_eInInit = NO_DISPOSAL;
Road SelfDisposingEntity::s_eInCallback = NO_DISPOSAL;
std::string SelfDisposingEntity::s_sOtherScene;
int SelfDisposingEntity::s_iAlive = 0;
int SelfDisposingEntity::s_iTold = 0;
V_IMPLEMENT_SERIAL(SelfDisposingEntity, VisBaseEntity_cl, 0, nullptr)
// Read through the engine's loader only.
[[maybe_unused]] VArchive& (*const kReadSelfDisposingEntity)(VArchive&, SelfDisposingEntity*&) = &operator>>;

class EntityDisposedByItsInit : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Write("start.xml", "<scene version=\"1\"><entity class=\"TestEntity\" key=\"Bystander\"/></scene>");
    Write("other.xml", "<scene version=\"1\"><entity class=\"TestEntity\" key=\"Other\"/></scene>");
    Write("self.xml",
          "<scene version=\"1\"><entity class=\"TestEntity\" key=\"Before\"/>"
          "<entity class=\"SelfDisposingEntity\" key=\"Self\"><rigidbody size=\"10 10 10\"/></entity>"
          "<entity class=\"TestEntity\" key=\"After\"/></scene>");
    SelfDisposingEntity::s_sOtherScene = m_Dir.File("other.xml");
  }
  void TearDown() override {
    EngineTest::TearDown();
    SelfDisposingEntity::s_eInInit = SelfDisposingEntity::s_eInCallback = NO_DISPOSAL;
    SelfDisposingEntity::s_sOtherScene.clear();
  }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream out(m_Dir.File(name), std::ios::binary);
    out << text;
  }
  static std::vector<std::string> Keys() { return GameEntityKeys(); }
  TempDir m_Dir;
};
}  // namespace

// Each way the game makes an entity, against each road by which the entity's InitFunction
// (for an archive also its deserialization callback) disposes of it. The road waits: the
// maker gives the entity (marked disposing when it removed itself), the scene loader makes
// the whole scene with its rigid bodies and answers true, and a prefab lists and attaches
// all it made. At the next safe point the road is taken: the entity is destroyed, and what
// else the road disposed of or loaded is as the road says.
TEST_F(EntityDisposedByItsInit, TheRoadWaitsForTheNextSafePoint) {
  enum Maker { BY_NAME, BY_NAME_ORIENTED, FROM_TEMPLATE, BY_TYPE, FROM_ARCHIVE, FROM_ARCHIVE_IN_CALLBACK, SCENE_FILE, PREFAB };
  const char* const makerNames[] = {"CreateEntity(name)", "CreateEntity(name, orientation, key)", "CreateEntity(template)",
                                    "CreateEntity(type)", "LoadEntity",  "LoadEntity, in the deserialization callback",
                                    "scene file",         "prefab"};
  // What each road leaves in the game once taken (keys in creation order) and which scene is
  // loaded then: for an entity made alone or by a prefab (beside the start scene's
  // "Bystander"; a prefab makes "Before" and "After" around it, attached to "Parent"), and
  // for the scene file ("Before", the entity, "After").
  const struct {
    Road road;
    std::vector<std::string> alone, prefab, scene;
    const char *sceneAfterAlone, *sceneAfterSceneFile;
  } roads[] = {
      {REMOVE_AND_DISPOSE, {"Bystander"}, {"Bystander", "Parent", "Before", "After"}, {"Before", "After"}, "start.xml", "self.xml"},
      {DISPOSE_ALL, {}, {}, {}, "start.xml", "self.xml"},
      {LOAD_SCENE, {"Other"}, {"Other"}, {"Other"}, "other.xml", "other.xml"},
      {UNLOAD_SCENE, {}, {}, {}, "", ""},
  };
  const std::string prefabText =
      "<Prefab><Entity class=\"TestEntity\" key=\"Before\"/>"
      "<Entity class=\"SelfDisposingEntity\" key=\"Self\" animation=\"Idle\"/>"
      "<Entity class=\"TestEntity\" key=\"After\" pos=\"10,0,0\"/></Prefab>";
  std::vector<uint8_t> archive;
  {
    SelfDisposingEntity stored;
    VArchive out;
    out.OpenForWriting();
    out.WriteObject(&stored);
    archive = out.GetBuffer();
    out.Close();
  }
  for (Maker maker : {BY_NAME, BY_NAME_ORIENTED, FROM_TEMPLATE, BY_TYPE, FROM_ARCHIVE, FROM_ARCHIVE_IN_CALLBACK, SCENE_FILE, PREFAB}) {
    for (const auto& r : roads) {
      const std::string where = std::string(makerNames[maker]) + ", " + DisposalRoadName(r.road);
      ASSERT_TRUE(Vision::LoadScene(m_Dir.File("start.xml").c_str())) << where;
      SelfDisposingEntity::s_iTold = 0;
      (maker == FROM_ARCHIVE_IN_CALLBACK ? SelfDisposingEntity::s_eInCallback : SelfDisposingEntity::s_eInInit) = r.road;
      VisBaseEntityWeakRef made;
      bool sceneLoaded = false;
      VisBaseEntityWeakRef parent;
      VPrefabInstanceInfo info;
      VisEntityTemplate_cl templ;
      templ.m_sClassName = "SelfDisposingEntity";
      VArchive in;
      switch (maker) {
        case BY_NAME:
          made = Vision::Game.CreateEntity("SelfDisposingEntity", hkvVec3(1, 2, 3));
          break;
        case BY_NAME_ORIENTED:
          made = Vision::Game.CreateEntity("SelfDisposingEntity", hkvVec3(1, 2, 3), hkvVec3(90, 0, 0), "Self", nullptr, "A=1");
          break;
        case FROM_TEMPLATE:
          made = Vision::Game.CreateEntity(templ);
          break;
        case BY_TYPE:
          made = Vision::Game.CreateEntity(V_RUNTIME_CLASS(SelfDisposingEntity), hkvVec3(1, 2, 3));
          break;
        case FROM_ARCHIVE:
        case FROM_ARCHIVE_IN_CALLBACK:
          in.OpenForReading(archive.data(), archive.size());
          made = Vision::Game.LoadEntity(in);
          break;
        case SCENE_FILE:
          sceneLoaded = Vision::LoadScene(m_Dir.File("self.xml").c_str());
          made = Vision::Game.SearchEntity("Self");
          if (r.road == REMOVE_AND_DISPOSE) made = Vision::Game.GetEntity(1);  // removed: searches no longer find it
          break;
        case PREFAB: {
          VPrefabPtr prefab = new VPrefab("self.prefab");
          ASSERT_TRUE(prefab->ParseText(prefabText.data(), prefabText.size())) << where;
          prefab->SetLoaded(true);
          parent = Vision::Game.CreateEntity("TestEntity", hkvVec3(100, 0, 0));
          parent->SetEntityKey("Parent");
          info.m_pParentObject = parent.Get();
          info.m_vInstancePos = hkvVec3(100, 0, 0);
          EXPECT_TRUE(prefab->Instantiate(info, true)) << where;
          if (info.m_Instances.size() == 3u) made = static_cast<VisBaseEntity_cl*>(info.m_Instances[1].Get());
          break;
        }
      }
      // The road waits: the entity lives, and its maker finished.
      ASSERT_TRUE(made) << where;
      EXPECT_EQ(made->IsDisposing(), r.road == REMOVE_AND_DISPOSE) << where;
      EXPECT_EQ(SelfDisposingEntity::s_iAlive, 1) << where;
      // A loaded entity is told of its reading unless it removed itself first.
      const bool told = maker == FROM_ARCHIVE_IN_CALLBACK || (maker == FROM_ARCHIVE && r.road != REMOVE_AND_DISPOSE);
      EXPECT_EQ(SelfDisposingEntity::s_iTold, told ? 1 : 0) << where;
      EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 1) << where;
      if (maker == SCENE_FILE) {
        EXPECT_TRUE(sceneLoaded) << where;
        EXPECT_EQ(Keys(), (std::vector<std::string>{"Before", "Self", "After"})) << where;
        EXPECT_NE(made->Components().size(), 0u) << where;  // its rigid body
      }
      if (maker == PREFAB) {
        ASSERT_EQ(info.m_iInstanceCount, 3) << where;
        for (const auto& instance : info.m_Instances) {
          auto* e = static_cast<VisBaseEntity_cl*>(instance.Get());
          ASSERT_NE(e, nullptr) << where;
          EXPECT_EQ(e->GetParent(), parent.Get()) << where;
        }
        EXPECT_EQ(static_cast<VisBaseEntity_cl*>(info.m_Instances[2].Get())->GetPosition(), hkvVec3(110, 0, 0)) << where;
      }
      // The safe point: the road is taken.
      EXPECT_TRUE(Vision::FrameDriver.RunPendingLevelChanges()) << where;
      EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 0) << where;
      EXPECT_FALSE(made) << where;
      EXPECT_EQ(SelfDisposingEntity::s_iAlive, 0) << where;
      const bool alone = maker != SCENE_FILE && maker != PREFAB;
      EXPECT_EQ(Keys(), alone ? r.alone : maker == PREFAB ? r.prefab : r.scene) << where;
      const std::string scene = maker == SCENE_FILE ? r.sceneAfterSceneFile : r.sceneAfterAlone;
      EXPECT_EQ(Vision::FrameDriver.IsSceneLoaded(), !scene.empty()) << where;
      if (!scene.empty()) { EXPECT_EQ(Vision::FrameDriver.GetSceneFileName(), m_Dir.File(scene)) << where; }
      // Frames run on, and the scene takes everything with it.
      Vision::RunFrame(0.1f);
      Vision::UnloadScene();
      EXPECT_EQ(Vision::Game.GetEntityCount(), 0) << where;
      EXPECT_EQ(TestEntity::s_iAlive, 0) << where;
      EXPECT_EQ(SelfDisposingEntity::s_eInInit, NO_DISPOSAL) << where;  // the road was taken
      EXPECT_EQ(SelfDisposingEntity::s_eInCallback, NO_DISPOSAL) << where;
    }
  }
}

// An entity whose InitFunction only removes itself while the game cannot dispose (entities
// think) still lives when its maker returns: the maker gives it, and the frame's end
// disposes of it.
TEST_F(EntityDisposedByItsInit, OneOnlyRemovedWhileEntitiesThinkIsGivenAndGoesAtTheFramesEnd) {
  VTestHandle<TestEntity> thinker = Create("Thinker");
  VisBaseEntityWeakRef made;
  thinker->onThink = [&](TestEntity*) {
    if (made) return;
    SelfDisposingEntity::s_eInInit = REMOVE_AND_DISPOSE;
    made = Vision::Game.CreateEntity("SelfDisposingEntity", hkvVec3());
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsDisposing());
  };
  Vision::RunFrame(0.1f);
  QV_SKIP_IF_TAKEN(thinker);
  EXPECT_TRUE(made.IsExpired());
  EXPECT_EQ(SelfDisposingEntity::s_iAlive, 0);
  thinker->Remove();
  Vision::RunFrame(0.1f);
}
