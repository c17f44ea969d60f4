#include "VisionTestSupport.h"

#include <gmock/gmock.h>

#include "Support/TestSupport.h"
#include "Vision/VisSceneFile_cl.h"

namespace {
struct SceneRecorder : IVisCallbackHandler_cl {
  std::vector<std::string> seen;
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    std::string name = d->m_pSender->GetName();
    if (d->m_pSender == &Vision::Callbacks.OnSceneLoadFinished || d->m_pSender == &Vision::Callbacks.OnBeforeSceneLoaded)
      name += std::string("(") + static_cast<VisSceneLoadedDataObject_cl*>(d)->m_szSceneFileName + ")";
    name += " entities=" + std::to_string(Vision::Game.GetEntityCount());
    seen.push_back(name);
  }
};

class SceneTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    for (VisCallback_cl* cb : {&Vision::Callbacks.OnBeforeSceneLoaded, &Vision::Callbacks.OnWorldDeInit,
                               &Vision::Callbacks.OnAfterSceneLoaded, &Vision::Callbacks.OnSceneLoadFinished})
      cb->RegisterCallback(&rec);
  }
  void TearDown() override {
    for (auto& [name, cb] : Vision::Callbacks.GetAll()) cb->DeregisterCallback(&rec);
    EngineTest::TearDown();
  }
  SceneRecorder rec;
};
}  // namespace

TEST_F(SceneTest, LoadCreatesEntitiesAndUnloadRaisesCallbacksInOrder) {
  std::string file = TestDataPath("scenes/two_entities.xml");
  Vision::Error.ClearRecords();
  ASSERT_TRUE(Vision::LoadScene(file.c_str()));
  EXPECT_TRUE(Vision::FrameDriver.IsSceneLoaded());
  ASSERT_EQ(Vision::Game.GetEntityCount(), 2);  // the unknown class is skipped with a warning
  EXPECT_EQ(Vision::Error.GetWarnings().size(), 1u);
  auto* gate = static_cast<TestEntity*>(Vision::Game.SearchEntity("Gate01"));
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->m_sKeyAtInit, "Gate01");
  EXPECT_EQ(gate->m_vPosAtInit, hkvVec3(100, 20, -5));
  EXPECT_EQ(gate->m_sMeshAtInit, "Models\\Gate.model");
  EXPECT_STREQ(gate->GetEntityProperty("Open"), "1");
  EXPECT_TRUE(gate->GetDirection().isEqual(hkvVec3(0, 1, 0), 1e-5f));
  EXPECT_EQ(Vision::Game.SearchEntity("Marker")->GetPosition(), hkvVec3(1, 2, 3));

  Vision::UnloadScene();
  EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
  EXPECT_EQ(TestEntity::s_iAlive, 0);
  EXPECT_THAT(rec.seen, ::testing::ElementsAre("OnAfterSceneLoaded entities=2",
                                               "OnSceneLoadFinished(" + file + ") entities=2",
                                               "OnBeforeSceneLoaded(" + file + ") entities=2",
                                               "OnWorldDeInit entities=2"));
  EXPECT_FALSE(Vision::FrameDriver.IsSceneLoaded());
}

TEST_F(SceneTest, LoadingASecondSceneUnloadsTheFirst) {
  std::string a = TestDataPath("scenes/two_entities.xml"), b = TestDataPath("scenes/empty.xml");
  ASSERT_TRUE(Vision::LoadScene(a.c_str()));
  ASSERT_TRUE(Vision::LoadScene(b.c_str()));
  EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
  EXPECT_THAT(rec.seen, ::testing::ElementsAre("OnAfterSceneLoaded entities=2", "OnSceneLoadFinished(" + a + ") entities=2",
                                               "OnBeforeSceneLoaded(" + a + ") entities=2", "OnWorldDeInit entities=2",
                                               "OnAfterSceneLoaded entities=0",
                                               "OnSceneLoadFinished(" + b + ") entities=0"));
  EXPECT_STREQ(Vision::FrameDriver.GetSceneFileName(), b.c_str());
}

TEST_F(SceneTest, UnloadWithoutASceneOnlyTearsDownTheWorld) {
  Create("Loose");
  Vision::UnloadScene();
  EXPECT_THAT(rec.seen, ::testing::ElementsAre("OnWorldDeInit entities=1"));
  EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
}

TEST_F(SceneTest, BrokenSceneFilesLoadNothingAndKeepTheCurrentScene) {
  std::string good = TestDataPath("scenes/two_entities.xml");
  ASSERT_TRUE(Vision::LoadScene(good.c_str()));
  rec.seen.clear();
  struct Case {
    const char* file;
    const char* reason;
  } cases[] = {
      {"scenes/missing.xml", "cannot open"},
      {"scenes/truncated.xml", "XML error"},
      {"scenes/wrong_root.xml", "root element"},
      {"scenes/bad_position.xml", "bad position"},
  };
  for (const Case& c : cases) {
    Vision::Error.ClearRecords();
    std::string path = TestDataPath(c.file);
    EXPECT_FALSE(Vision::LoadScene(path.c_str())) << c.file;
    ASSERT_EQ(Vision::Error.GetWarnings().size(), 1u) << c.file;
    EXPECT_NE(Vision::Error.GetWarnings()[0].find(c.reason), std::string::npos) << Vision::Error.GetWarnings()[0];
  }
  EXPECT_TRUE(rec.seen.empty());
  EXPECT_EQ(Vision::Game.GetEntityCount(), 2);
  EXPECT_STREQ(Vision::FrameDriver.GetSceneFileName(), good.c_str());
}

TEST(SceneFile, ParserRejectsCutAndCorruptedDocuments) {
  std::string doc =
      "<?xml version=\"1.0\"?><scene><entity class=\"A\" key=\"k\" position=\"1 2 3\" orientation=\"4 5 6\"/></scene>";
  std::vector<VisSceneEntityDesc_t> out;
  VString err;
  ASSERT_TRUE(VisSceneFile_cl::Parse(doc.data(), doc.size(), out, err));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].vOrientation, hkvVec3(4, 5, 6));
  // Every cut of the document either fails cleanly or reads at most what is there.
  for (size_t n = 0; n < doc.size(); ++n) {
    bool ok = VisSceneFile_cl::Parse(doc.data(), n, out, err);
    if (!ok) {
      EXPECT_FALSE(err.IsEmpty());
      EXPECT_TRUE(out.empty());
    }
  }
  const char* bad[] = {"<scene><entity/></scene>", "<scene><entity class=\"A\" position=\"1 2 x\"/></scene>",
                       "<scene><entity class=\"A\" orientation=\"1 2 3 4\"/></scene>",
                       "<scene><entity class=\"A\" position=\"nan 0 0\"/></scene>", "\x01\x02\xff"};
  for (const char* b : bad) {
    EXPECT_FALSE(VisSceneFile_cl::Parse(b, strlen(b), out, err)) << b;
    EXPECT_TRUE(out.empty());
  }
  EXPECT_FALSE(VisSceneFile_cl::Parse(nullptr, 0, out, err));
}
