// Visibility zones and portals of scene files, the zone of an entity, entity
// archives and fonts.
#include "VisionTestSupport.h"

#include <cmath>
#include <fstream>

#include "Base/VArchive.h"
#include "Support/TempDir.h"
#include "Support/TestSupport.h"
#include "Vision/Renderer/VisFont_cl.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/Renderer/VisMeshBuffer_cl.h"
#include "Vision/Renderer/VisSceneVisibility_cl.h"
#include "Vision/VisSceneFile_cl.h"

namespace {
// The two boxes meet at x = 500, so a point there lies in both. Hall's portals cover a target that
// is declared later in the text, a target that is the zone itself, and no target at all. Its
// second portal leaves out the active flag to exercise the default.
const char* const kZones = R"(<scene version="1">
  <zone key="Hall" min="-500 -500 -100" max="500 500 500">
    <portal target="Yard" active="1"/>
    <portal target="Hall"/>
    <portal active="0"/>
  </zone>
  <zone key="Yard" min="500 -500 -100" max="1500 500 500"><portal target="Hall" active="0"/></zone>
  <entity class="VisBaseEntity_cl" key="InHall" position="10 0 0"/>
</scene>)";

bool Parses(const std::string& text, VisSceneDesc_t& scene, VString& error) {
  return VisSceneFile_cl::Parse(text.data(), text.size(), scene, error);
}

class ZoneTest : public EngineTest {
 protected:
  // The visibility object is shared by the whole process, and a zone that a test adds by hand does
  // not go with a scene. Clearing the zones here keeps one from being counted by the next test.
  void TearDown() override {
    EngineTest::TearDown();
    VisSceneVisibility_cl::GetInstance().RemoveAllZones();
  }
  TempDir m_dir;
};
}  // namespace

TEST(SceneZones, ReadWithTheirPortals) {
  VisSceneDesc_t scene;
  VString error;
  ASSERT_TRUE(Parses(kZones, scene, error)) << error.AsChar();
  ASSERT_EQ(scene.zones.size(), 2u);
  EXPECT_EQ(scene.zones[0].sKey, "Hall");
  EXPECT_EQ(scene.zones[0].vMin, hkvVec3(-500, -500, -100));
  ASSERT_EQ(scene.zones[0].portals.size(), 3u);
  // A portal refers to its target by index into scene.zones, so Yard is 1 and Hall is 0; -1 stands
  // for a portal without a target.
  EXPECT_EQ(scene.zones[0].portals[0].iTarget, 1);
  EXPECT_TRUE(scene.zones[0].portals[0].bActive);
  EXPECT_EQ(scene.zones[0].portals[1].iTarget, 0);
  EXPECT_TRUE(scene.zones[0].portals[1].bActive);  // active by default
  EXPECT_EQ(scene.zones[0].portals[2].iTarget, -1);
  EXPECT_FALSE(scene.zones[0].portals[2].bActive);
  EXPECT_EQ(scene.zones[1].portals[0].iTarget, 0);
}

TEST(SceneZones, MalformedZonesRefuseTheScene) {
  // Each reason needs to be just a part of the error text. The NaN case matters because every
  // ordered comparison with NaN is false, so a plain test for min greater than max would accept
  // that box.
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {R"(<scene><zone min="0 0 0" max="1 1 1"/></scene>)", "has no key"},
      {R"(<scene><zone key="A" min="0 0 0" max="1 1 1"/><zone key="A" min="0 0 0" max="1 1 1"/></scene>)", "used twice"},
      {R"(<scene><zone key="A" min="2 0 0" max="1 1 1"/></scene>)", "bad box"},
      {R"(<scene><zone key="A" min="nan 0 0" max="1 1 1"/></scene>)", "bad box"},
      {R"(<scene><zone key="A" max="1 1 1"/></scene>)", "bad box"},
      {R"(<scene><zone key="A" min="0 0 0" max="1 1 1"><portal target="B"/></zone></scene>)", "no zone 'B'"},
      {R"(<scene><zone key="A" min="0 0 0" max="1 1 1"><portal active="yes"/></zone></scene>)", "bad active flag"},
  };
  for (const auto& c : cases) {
    VisSceneDesc_t scene;
    VString error;
    EXPECT_FALSE(Parses(c.text, scene, error)) << c.text;
    EXPECT_NE(std::string(error.AsChar()).find(c.reason), std::string::npos) << error.AsChar();
    // A refused scene hands back no zones, not even the good ones read before the fault: in the
    // "used twice" case the first zone A is valid by itself.
    EXPECT_TRUE(scene.zones.empty());
  }
}

TEST(SceneZones, ManyZonesAndPortals) {
  std::string text = "<scene>";
  // The zones form a ring: zone i covers x from 10 * i to 10 * i + 10 and leads to zone (i + 1) %
  // 3000. Each zone but the last therefore names one that comes later in the text, and zone 2999
  // leads back to index 0.
  for (int i = 0; i < 3000; ++i)
    text += "<zone key=\"Z" + std::to_string(i) + "\" min=\"" + std::to_string(i * 10) + " 0 0\" max=\"" + std::to_string(i * 10 + 10) +
            " 10 10\"><portal target=\"Z" + std::to_string((i + 1) % 3000) + "\"/></zone>";
  text += "</scene>";
  VisSceneDesc_t scene;
  VString error;
  ASSERT_TRUE(Parses(text, scene, error));
  EXPECT_EQ(scene.zones.size(), 3000u);
  EXPECT_EQ(scene.zones[2999].portals[0].iTarget, 0);
}

TEST_F(ZoneTest, LoadedWithTheSceneAndGoneWithIt) {
  VisSceneVisibility_cl& visibility = VisSceneVisibility_cl::GetInstance();
  VisVisibilityZone_cl* own = visibility.AddVisibilityZone();  // not the scene's
  std::ofstream(m_dir.File("Zones.vscene"), std::ios::binary) << kZones;
  // Each load has to replace the zones of the scene before it. The count stays at 3, which is the
  // test's own zone plus Hall and Yard; if the old ones stayed, the second pass would find 5.
  for (int load = 0; load < 3; ++load) {
    ASSERT_TRUE(Vision::LoadScene(m_dir.File("Zones.vscene").c_str()));
    ASSERT_EQ(visibility.GetNumVisibilityZones(), 3);
    VisVisibilityZone_cl* hall = visibility.SearchVisibilityZone("Hall");
    VisVisibilityZone_cl* yard = visibility.SearchVisibilityZone("Yard");
    ASSERT_TRUE(hall && yard);
    EXPECT_EQ(hall->GetPortal(0)->GetTarget(), yard);
    EXPECT_EQ(hall->GetPortal(0)->GetSourceZone(), hall);
    EXPECT_EQ(hall->GetPortal(1)->GetTarget(), hall);
    EXPECT_EQ(hall->GetPortal(2)->GetTarget(), nullptr);
    // Hall has three portals, so index 3 is one past the end and gives null.
    EXPECT_EQ(hall->GetPortal(3), nullptr);
    EXPECT_EQ(yard->GetPortal(0)->GetTarget(), hall);
    EXPECT_FALSE(yard->GetPortal(0)->IsActive());
    // An entity finds its zone from its visibility data; faces belong to the first zone.
    VisBaseEntity_cl* e = Vision::Game.SearchEntity("InHall");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetVisData()->m_pOwner, e);
    EXPECT_EQ(visibility.FindVisibilityZone(*e->GetVisData()), hall);
    // At x = 600 the entity is past Hall's upper bound of 500 and inside Yard's range of 500 to
    // 1500. Nothing is called between the move and the search, so the visibility data has to
    // follow the position by itself.
    e->SetPosition(hkvVec3(600, 0, 0));
    EXPECT_EQ(visibility.FindVisibilityZone(*e->GetVisData()), yard);
    EXPECT_EQ(visibility.FindVisibilityZone(hkvVec3(500, 0, 0)), hall);
    EXPECT_EQ(visibility.FindVisibilityZone(hkvVec3(5000, 0, 0)), nullptr);
    EXPECT_EQ(visibility.FindVisibilityZone(hkvVec3(std::nanf(""), 0, 0)), nullptr);
  }
  // A zone kept past its scene keeps no way into the zones that went.
  VisVisibilityZonePtr kept = visibility.SearchVisibilityZone("Hall");
  // This adds a link in the other direction, from a zone that outlives the scene to one that
  // belongs to it. Unloading has to cut both kinds of link.
  own->AddPortal(kept, true);
  Vision::UnloadScene();
  EXPECT_EQ(visibility.GetNumVisibilityZones(), 1);
  EXPECT_EQ(visibility.GetVisibilityZone(0), own);
  // The Hall object is still alive through the smart pointer, yet this target is null. The link is
  // cut because the zone leaves with its scene, not because its memory is released.
  EXPECT_EQ(own->GetPortal(0)->GetTarget(), nullptr);
  EXPECT_EQ(kept->GetPortal(0)->GetTarget(), nullptr);
}

// Writes one entity to memory and reads it back as a second one. The original stays in the game,
// so the count taken before reading includes it and rises by exactly one, and two entities then
// have the key "Stored".
TEST_F(ZoneTest, EntityArchiveRoundTripAndLoadEntity) {
  VisBaseEntity_cl* e = Vision::Game.CreateEntity("TestEntity", hkvVec3(1, 2, 3));
  e->SetEntityKey("Stored");
  e->SetOrientation(hkvVec3(90, 0, 0));
  e->SetScaling(2.0f);
  VArchive out;
  out.OpenForWriting();
  out.WriteObject(e);
  // The bytes are copied into a vector before the writing archive is closed, so the whole and the
  // shortened readings below do not depend on that archive.
  const std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  const int before = Vision::Game.GetEntityCount();
  Events().clear();
  VArchive in;
  in.OpenForReading(bytes.data(), bytes.size());
  VisBaseEntity_cl* read = Vision::Game.LoadEntity(in);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(Vision::Game.GetEntityCount(), before + 1);
  EXPECT_STREQ(read->GetEntityKey(), "Stored");
  EXPECT_EQ(read->GetPosition(), hkvVec3(1, 2, 3));
  EXPECT_EQ(read->GetOrientation(), hkvVec3(90, 0, 0));
  EXPECT_EQ(read->GetScaling(), hkvVec3(2, 2, 2));
  EXPECT_EQ(static_cast<TestEntity*>(read)->m_sKeyAtInit, "Stored");  // placed before its init
  // An archive that holds no entity, or a damaged one, gives null and a warning.
  for (size_t cut : {(size_t)0, (size_t)3, bytes.size() - 1}) {
    // Clearing the records on every pass makes sure that the warning comes from this cut and not
    // from an earlier one. The cuts give an empty archive, one that ends after 3 bytes, and one
    // that lacks just its last byte.
    Vision::Error.ClearRecords();
    VArchive part;
    part.OpenForReading(bytes.data(), cut);
    EXPECT_EQ(Vision::Game.LoadEntity(part), nullptr);
    EXPECT_FALSE(Vision::Error.GetWarnings().empty());
    // A failed reading leaves no half-read entity behind: the count still holds just the one from
    // the successful load.
    EXPECT_EQ(Vision::Game.GetEntityCount(), before + 1);
  }
}

TEST(Fonts, MeasureWithAFixedAdvanceAndBuildTextMeshes) {
  VisFont_cl font(10.0f, 20.0f);
  VRectanglef r;
  ASSERT_TRUE(font.GetTextDimension(u"Gate", r));
  EXPECT_EQ(r.m_vMin.x, 0.0f);
  // Four characters at an advance of 10 make a width of 40; the height is the font's 20 for one
  // line.
  EXPECT_EQ(r.m_vMax.x, 40.0f);
  EXPECT_EQ(r.m_vMax.y, 20.0f);
  // A surrogate pair is one character; Korean text counts by characters.
  EXPECT_EQ(VisFont_cl::CountCharacters(u"\U0001F600x"), 2);
  EXPECT_EQ(VisFont_cl::CountCharacters(u"문"), 1);
  // A null text fails and also resets the rectangle, which still held the width of 40 from the
  // call before.
  EXPECT_FALSE(font.GetTextDimension(nullptr, r));
  EXPECT_EQ(r.GetSizeX(), 0.0f);
  // Defaults for sizes that are not finite and positive.
  VisFont_cl odd(std::nanf(""), -1.0f);
  EXPECT_EQ(odd.GetCharacterAdvance(), 8.0f);
  EXPECT_EQ(odd.GetFontHeight(), 16.0f);
  EXPECT_EQ(font.CreateTextMeshObject(u"", VColorRef()), nullptr);
  EXPECT_EQ(font.CreateTextMeshObject(nullptr, VColorRef()), nullptr);
  VisMeshBufferObjectPtr mesh = font.CreateTextMeshObject(u"ab", VColorRef(255, 0, 0, 255));
  ASSERT_TRUE(mesh);
  VisMeshBuffer_cl* buffer = mesh->GetMeshBuffer(0);
  // Each character is a quad of two triangles with no shared vertices, so "ab" gives 2 * 6 = 12
  // vertices and 2 * 2 = 4 triangles.
  EXPECT_EQ(buffer->GetVertexCount(), 12);
  EXPECT_EQ(buffer->GetPrimitiveCount(), 4);
  // The packed colour has alpha in the top byte, then red, green and blue, so opaque red becomes
  // 0xFFFF0000.
  EXPECT_EQ(buffer->GetVertexColor(0), 0xFFFF0000u);
  // Vertices 0 to 5 belong to "a", so 7 is the second vertex of "b". That character covers x from
  // 10 to 20, and this corner lies on its right edge.
  EXPECT_EQ(buffer->GetVertexPosition(7), hkvVec3(20, 0, 0));
  mesh->DisposeObject();
}
