/*
 * Exercises scene loading and unloading through the engine, then the XML scene parser by itself.
 * The SceneTest cases hook one recorder onto four engine callbacks and compare its strings, so
 * they check the order of the callbacks together with the entity count the world had at each one.
 * The SceneFile cases run without that fixture and hand in-memory text to VisSceneFile_cl::Parse,
 * through the overload that fills an entity list and the one that fills a whole scene description.
 */
#include "VisionTestSupport.h"

#include <gmock/gmock.h>

#include "Support/TestSupport.h"
#include "Vision/VisSceneFile_cl.h"

namespace {
// Turns each callback into one string, such as "OnWorldDeInit entities=2". The count is read while
// the callback runs, so it shows whether the entities still existed at that moment.
struct SceneRecorder : IVisCallbackHandler_cl {
  std::vector<std::string> seen;
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    std::string name = d->m_pSender->GetName();
    // The static_cast has no run-time check, so the sender's address decides first. A sender may
    // join this condition only if its data object is a VisSceneLoadedDataObject_cl.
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
    // The callbacks were given rec's address, so it has to come off them before the fixture is
    // destroyed. Going through GetAll() also covers a callback a test hooked beyond the four from
    // SetUp, and doing it before the base TearDown keeps that step's callbacks out of the
    // recorder.
    for (auto& [name, cb] : Vision::Callbacks.GetAll()) cb->DeregisterCallback(&rec);
    EngineTest::TearDown();
  }
  SceneRecorder rec;
};
}  // namespace

TEST_F(SceneTest, LoadCreatesEntitiesAndUnloadRaisesCallbacksInOrder) {
  std::string file = TestDataPath("scenes/two_entities.xml");
  // Without this, the count of one warning below could include warnings raised before the load.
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
  // The direction is compared with a tolerance, as a computed rotation need not give exact
  // floating-point values.
  EXPECT_TRUE(gate->GetDirection().isEqual(hkvVec3(0, 1, 0), 1e-5f));
  EXPECT_EQ(Vision::Game.SearchEntity("Marker")->GetPosition(), hkvVec3(1, 2, 3));

  Vision::UnloadScene();
  EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
  EXPECT_EQ(TestEntity::s_iAlive, 0);
  // OnBeforeSceneLoaded belongs to the unload here: it comes after OnSceneLoadFinished and carries
  // the name of the scene that is going away. Both unload callbacks still count 2 entities, so
  // handlers run before the entities are removed.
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
  // The first scene is torn down completely before the second reports anything: the count is 2 at
  // OnWorldDeInit and 0 at the next OnAfterSceneLoaded. No OnBeforeSceneLoaded appears for the
  // second file, because nothing has unloaded it yet.
  EXPECT_THAT(rec.seen, ::testing::ElementsAre("OnAfterSceneLoaded entities=2", "OnSceneLoadFinished(" + a + ") entities=2",
                                               "OnBeforeSceneLoaded(" + a + ") entities=2", "OnWorldDeInit entities=2",
                                               "OnAfterSceneLoaded entities=0",
                                               "OnSceneLoadFinished(" + b + ") entities=0"));
  EXPECT_STREQ(Vision::FrameDriver.GetSceneFileName(), b.c_str());
}

// The scene reloaded by the name the frame driver answers (a host's "reload the level"):
// that name points into the driver's own record of the scene, which the unload clears.
TEST_F(SceneTest, ReloadingTheCurrentSceneByItsOwnNameKeepsTheName) {
  const std::string a = TestDataPath("scenes/two_entities.xml");
  ASSERT_TRUE(Vision::LoadScene(a.c_str()));
  // Drops the two entries of the first load, leaving only what the reload raises.
  rec.seen.clear();
  ASSERT_TRUE(Vision::LoadScene(Vision::FrameDriver.GetSceneFileName()));
  EXPECT_STREQ(Vision::FrameDriver.GetSceneFileName(), a.c_str());
  EXPECT_EQ(Vision::Game.GetEntityCount(), 2);
  // The last entry must still carry the full path although the unload came before it, which a load
  // that merely kept the caller's pointer could not deliver.
  EXPECT_THAT(rec.seen, ::testing::ElementsAre("OnBeforeSceneLoaded(" + a + ") entities=2", "OnWorldDeInit entities=2",
                                               "OnAfterSceneLoaded entities=2", "OnSceneLoadFinished(" + a + ") entities=2"));
}

TEST_F(SceneTest, UnloadWithoutASceneOnlyTearsDownTheWorld) {
  Create("Loose");
  Vision::UnloadScene();
  // With no scene loaded there is no file to name, so OnBeforeSceneLoaded is not raised, yet the
  // loose entity is still removed.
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
    // Cleared for each case, so that warning [0] below belongs to this file and not to the
    // previous one.
    Vision::Error.ClearRecords();
    std::string path = TestDataPath(c.file);
    EXPECT_FALSE(Vision::LoadScene(path.c_str())) << c.file;
    ASSERT_EQ(Vision::Error.GetWarnings().size(), 1u) << c.file;
    EXPECT_NE(Vision::Error.GetWarnings()[0].find(c.reason), std::string::npos) << Vision::Error.GetWarnings()[0];
  }
  // No callback at all means each file was refused before the unload of the current scene began.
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
    // The buffer goes on past n, so the parser has to respect the length and cannot count on a
    // terminator. The list still holds the result of the previous parse, so finding it empty after
    // a failure shows that Parse clears it.
    bool ok = VisSceneFile_cl::Parse(doc.data(), n, out, err);
    if (!ok) {
      EXPECT_FALSE(err.IsEmpty());
      EXPECT_TRUE(out.empty());
    }
  }
  // In order: no class, a component that is not a number, four numbers where three belong, a NaN,
  // and bytes that are not XML.
  const char* bad[] = {"<scene><entity/></scene>", "<scene><entity class=\"A\" position=\"1 2 x\"/></scene>",
                       "<scene><entity class=\"A\" orientation=\"1 2 3 4\"/></scene>",
                       "<scene><entity class=\"A\" position=\"nan 0 0\"/></scene>", "\x01\x02\xff"};
  for (const char* b : bad) {
    EXPECT_FALSE(VisSceneFile_cl::Parse(b, strlen(b), out, err)) << b;
    EXPECT_TRUE(out.empty());
  }
  EXPECT_FALSE(VisSceneFile_cl::Parse(nullptr, 0, out, err));
}

TEST(SceneFile, CollisionShapesAndRigidBodies) {
  std::string doc =
      "<scene><box min=\"0 0 0\" max=\"10 10 1\" layer=\"3\" group=\"2\" kind=\"terrain\"/>"
      "<triangle a=\"0 0 0\" b=\"1 0 0\" c=\"0 1 0\"/>"
      "<entity class=\"A\"><rigidbody size=\"1 2 3\" motion=\"fixed\"/></entity><entity class=\"B\"/></scene>";
  VisSceneDesc_t scene;
  VString err;
  ASSERT_TRUE(VisSceneFile_cl::Parse(doc.data(), doc.size(), scene, err)) << err.AsChar();
  ASSERT_EQ(scene.shapes.size(), 2u);
  EXPECT_FALSE(scene.shapes[0].bTriangle);
  // The group sits in the upper 16 bits and the layer in the lower ones: group 2 and layer 3 give
  // 131072 + 3 = 131075.
  EXPECT_EQ(scene.shapes[0].iFilterInfo, (2u << 16) | 3u);
  EXPECT_EQ(scene.shapes[0].iHitType, 1);
  EXPECT_TRUE(scene.shapes[1].bTriangle);
  // With neither attribute given, the value is 1, that is layer 1 in group 0.
  EXPECT_EQ(scene.shapes[1].iFilterInfo, 1u);
  EXPECT_EQ(scene.shapes[1].iHitType, 4);
  ASSERT_EQ(scene.entities.size(), 2u);
  EXPECT_TRUE(scene.entities[0].bRigidBody);
  EXPECT_EQ(scene.entities[0].iMotionType, 2);
  // The body has no active attribute, so this checks the default.
  EXPECT_TRUE(scene.entities[0].bRigidBodyActive);
  EXPECT_EQ(scene.entities[0].vRigidBodySize, hkvVec3(1, 2, 3));
  EXPECT_FALSE(scene.entities[1].bRigidBody);
  // Any malformed shape or body refuses the whole scene.
  const char* bad[] = {
      "<scene><box min=\"0 0 0\"/></scene>",
      "<scene><box min=\"1 0 0\" max=\"0 1 1\"/></scene>",
      "<scene><box min=\"0 0 0\" max=\"1 1 1\" layer=\"32\"/></scene>",
      "<scene><box min=\"0 0 0\" max=\"1 1 1\" layer=\"0x1\"/></scene>",
      "<scene><box min=\"0 0 0\" max=\"1 1 1\" group=\"70000\"/></scene>",
      "<scene><box min=\"0 0 0\" max=\"1 1 1\" kind=\"water\"/></scene>",
      "<scene><triangle a=\"0 0 0\" b=\"1 1 1\" c=\"2 2 2\"/></scene>",
      "<scene><triangle a=\"0 0 0\" b=\"1 0 0\"/></scene>",
      "<scene><entity class=\"A\"><rigidbody size=\"0 1 1\"/></entity></scene>",
      "<scene><entity class=\"A\"><rigidbody motion=\"flying\"/></entity></scene>",
      "<scene><entity class=\"A\"><rigidbody active=\"2\"/></entity></scene>",
  };
  // The boxes fail for a missing max, a min above its max, layer 32, a layer not written in
  // decimal, a group too big for 16 bits and an unknown kind. The triangles fail for three points
  // on one line and a missing corner, the bodies for a zero size, an unknown motion and an active
  // value of 2.
  for (const char* b : bad) {
    EXPECT_FALSE(VisSceneFile_cl::Parse(b, strlen(b), scene, err)) << b;
    EXPECT_FALSE(err.IsEmpty());
    // The scene was filled by the successful parse above, so empty lists show that a refusal also
    // discards earlier content.
    EXPECT_TRUE(scene.entities.empty());
    EXPECT_TRUE(scene.shapes.empty());
  }
  // Huge counts and deep nesting read or refuse without harm.
  std::string many = "<scene>";
  for (int i = 0; i < 20000; ++i) many += "<box min=\"0 0 0\" max=\"1 1 1\"/>";
  many += "</scene>";
  ASSERT_TRUE(VisSceneFile_cl::Parse(many.data(), many.size(), scene, err));
  EXPECT_EQ(scene.shapes.size(), 20000u);
  std::string deep = "<scene>";
  for (int i = 0; i < 5000; ++i) deep += "<entity class=\"A\">";
  for (int i = 0; i < 5000; ++i) deep += "</entity>";
  deep += "</scene>";
  // Nesting beyond the XML readers' limit is refused as a whole.
  EXPECT_FALSE(VisSceneFile_cl::Parse(deep.data(), deep.size(), scene, err));
  EXPECT_FALSE(err.IsEmpty());
  EXPECT_TRUE(scene.entities.empty());
}
