#include <gtest/gtest.h>

#include "Components/ChangeMaterial/VChangeMaterialController.h"
#include "Components/ChangeMaterial/VTestHightlightController.h"
#include "Base/VModelInfoXMLDocument.h"
#include "Plugin/CDebugLog.h"
#include "Support/EngineOnTestData.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VisSurfaceTextureSet_cl.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/Vision.h"
#include "Support/DebugLogLevel.h"

namespace {
struct ChangeMaterialFixture : EngineOnTestData {
  DebugLogLevelScope m_LogLevel;
  void SetUp() override {
    EngineOnTestData::SetUp();
    m_LogLevel.Set(2);
  }
};
}  // namespace

// The set file lies next to the model: the extension's six characters go, then
// ".model_data\<set>.materials.xml"; a leading separator goes unless it starts "\\".
TEST(ChangeMaterialPaths, SetFileAndTextureFolder) {
  struct Case {
    const char* model;
    const char* set;
    const char* file;
    const char* folder;
  } cases[] = {
      {"Maps\\Door\\Gate01.model", "open", "Maps\\Door\\Gate01.model_data\\open.materials.xml", "Maps\\Door"},
      {"\\Maps\\Door\\Gate01.model", "open", "Maps\\Door\\Gate01.model_data\\open.materials.xml", "Maps\\Door"},
      {"/Maps/Gate.model", "a", "Maps/Gate.model_data\\a.materials.xml", "Maps"},
      {"\\\\server\\Gate.model", "a", "\\\\server\\Gate.model_data\\a.materials.xml", "\\\\server"},
      {"Maps\\Gate01.dds", "b", "Maps\\Gate.model_data\\b.materials.xml", "Maps"},  // a dot and three letters: two more go
      {"Gate", "c", "Gate.model_data\\c.materials.xml", "Gate"},                       // no extension, no folder
      {"a.b", "d", ".model_data\\d.materials.xml", "a.b"},                             // shorter than the cut: all of it, no more
      {"Maps.v2\\Gate", "e", "Maps.v2\\Gate.model_data\\e.materials.xml", "Maps.v2"},  // a dot in a folder is no extension
      {"", "f", ".model_data\\f.materials.xml", ""},
  };
  for (const Case& k : cases) {
    EXPECT_STREQ(VChangeMaterialController::MaterialSetPath(k.model, k.set), k.file) << k.model;
    EXPECT_STREQ(VChangeMaterialController::TextureFolderOf(k.model), k.folder) << k.model;
  }
}

// A set naming some surfaces changes only those; the others keep copies of the mesh's own.
TEST_F(ChangeMaterialFixture, PartialSetChangesOnlyItsSurfaces) {
  VisBaseEntity_cl* gate = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), "look\\Gate.model");
  ASSERT_NE(gate->GetMesh(), nullptr);
  const VSmartPtr<VChangeMaterialController> c = new VChangeMaterialController();  // held while the test uses it
  ASSERT_TRUE(gate->AddComponent(c));
  c->Init("open");
  EXPECT_STREQ(c->GetMaterialsFilePath(), "look\\Gate.model_data\\open.materials.xml");
  EXPECT_STREQ(c->GetTextureFolder(), "look");
  VisSurfaceTextureSet_cl* set = gate->GetCustomTextureSet();
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->GetSurfaceCount(), 4);
  EXPECT_STREQ(set->GetSurface(0)->GetMaterialName(), "GateOpen");
  ASSERT_NE(set->GetSurface(0)->GetBaseTexture(), nullptr);
  EXPECT_STREQ(set->GetSurface(0)->GetBaseTexture()->GetFilename(), "look\\GateOpen.dds");
  EXPECT_STREQ(set->GetSurface(1)->GetEffectName(), "GlowToonEffect");  // a copy of the mesh's
  // The mesh itself is untouched.
  EXPECT_STREQ(gate->GetMesh()->GetSurface(0)->GetMaterialName(), "stone");
  // Each Init makes a new set.
  c->Init("open");
  EXPECT_NE(gate->GetCustomTextureSet(), set);
}

// Missing file, file without materials, an owner that is no entity or has no mesh: nothing.
TEST_F(ChangeMaterialFixture, NothingWithoutFileMaterialsOrMesh) {
  VisBaseEntity_cl* gate = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), "look\\Gate.model");
  const VSmartPtr<VChangeMaterialController> c = new VChangeMaterialController();  // held while it joins
  ASSERT_TRUE(gate->AddComponent(c));
  const size_t logged = Vision::Error.GetSystemMessageCount();
  for (const char* set : {"closed", "nomaterials"}) {
    c->Init(set);
    EXPECT_EQ(gate->GetCustomTextureSet(), nullptr) << set;
  }
  EXPECT_EQ(Vision::Error.GetSystemMessageCount(), logged);  // quietly
  VisObject3D_cl object;
  const VSmartPtr<VChangeMaterialController> loose = new VChangeMaterialController();
  ASSERT_TRUE(object.AddComponent(loose));
  loose->Init("open");
  EXPECT_STREQ(loose->GetMaterialsFilePath(), "");
  object.RemoveAllComponents();
  VisBaseEntity_cl* bare = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  const VSmartPtr<VChangeMaterialController> d = new VChangeMaterialController();  // held while it joins
  ASSERT_TRUE(bare->AddComponent(d));
  d->Init("open");
  EXPECT_EQ(bare->GetCustomTextureSet(), nullptr);
  VTestHightlightController marker;
  const VSmartPtr<VTestHightlightController> highlight = new VTestHightlightController();
  EXPECT_TRUE(gate->AddComponent(highlight));
}

// A truncated or corrupted set file is refused with the engine's warning and changes nothing.
TEST_F(ChangeMaterialFixture, DamagedSetFile) {
  VModelInfoXMLDocument doc;
  EXPECT_FALSE(doc.Parse("<root><materials><material name=\"Body\"", 36, "cut.materials.xml"));
  EXPECT_EQ(doc.GetMaterialsNode(false), nullptr);
  EXPECT_FALSE(doc.Parse("\x01\x02garbage", 9, "bad.materials.xml"));
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "<a>";
  EXPECT_FALSE(doc.Parse(deep.c_str(), deep.size(), "deep.materials.xml"));
  ASSERT_TRUE(doc.Parse("<root><materials><material name=\"Body\"/></materials></root>", 59, "ok.materials.xml"));
  EXPECT_NE(VModelInfoXMLDocument::GetMaterial(doc.GetMaterialsNode(false), "Body"), nullptr);
  EXPECT_EQ(VModelInfoXMLDocument::GetMaterial(doc.GetMaterialsNode(false), "body"), nullptr);
}
