// The attack-scope visualiser: registration by key, the meshes of each shape,
// lingering and expiry, drawing in the render hook, and records of characters
// that went.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Base/VHashString.h"
#include "Support/RendererTestSupport.h"
#include "Support/TestHandle.h"
#include "Support/TriggerTestSupport.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisRenderContext_cl.h"

namespace {
class ScopeVisualizer : public TriggerFixture {
 protected:
  void SetUp() override {
    TriggerFixture::SetUp();
    m_pRenderer = std::make_unique<MainRenderer>();
  }
  void TearDown() override {
    m_pRenderer.reset();
    TriggerFixture::TearDown();
  }
  static VScopeVisualizer& V() { return VScopeVisualizer::GlobalManager(); }
  static VScopeInfo_t Record(int shape, CMover* owner = nullptr) {
    VScopeInfo_t r;
    r.m_iShape = shape;
    r.m_pOwner = owner;
    r.m_fRadius = 1.0f;
    r.m_fHeight = 2.0f;
    r.m_fHalfAngle = 45.0f;
    r.m_fSideDir[1] = -1.0f;
    r.m_dwColor = 0xFF112233u;
    return r;
  }
  std::unique_ptr<MainRenderer> m_pRenderer;
};
}  // namespace

TEST_F(ScopeVisualizer, AKeyHoldsOneRecord) {
  TriggerMover* m = Character(nullptr, hkvVec3(5, 6, 7));
  const int id = V().RegisterScopeInfo(Record(SCOPE_SHAPE_CYLINDER, m), "Hero_7_Default");
  EXPECT_EQ(id, VHashString::GetHash("Hero_7_Default"));
  EXPECT_EQ(V().RegisterScopeInfo(Record(SCOPE_SHAPE_SPHERE, m), "Hero_7_Default"), id);
  ASSERT_EQ(V().GetScopeCount(), 1);
  const VScopeInfo_t* r = V().GetScopeInfo(id);
  EXPECT_EQ(r->m_iShape, SCOPE_SHAPE_CYLINDER);  // the first record stays
  EXPECT_EQ(r->m_iID, id);
  // Its display object: visible, keyed, flagged and at the owner.
  VisMeshBufferObject_cl* o = r->m_spDisplayObject;
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->GetVisibleBitmask(), 0xFFFFFFFFu);
  EXPECT_STREQ(o->GetObjectKey(), "Hero_7_Default");
  EXPECT_TRUE(o->IsObjectFlagSet(VScopeVisualizer::DISPLAY_OBJECT_FLAG));
  EXPECT_TRUE(o->GetPosition().isEqual(hkvVec3(5, 6, 7), 0.0f));
  EXPECT_EQ(o->GetMeshBufferCount(), 1);
  EXPECT_EQ(o->GetMeshBuffer(0)->GetDefaultRenderState().m_iPacked, 0x830002u);
  // Boxes and spheres get no object (a record given one loses it).
  VScopeInfo_t box = Record(SCOPE_SHAPE_BOX, m);
  box.m_spDisplayObject = new VisMeshBufferObject_cl();
  EXPECT_FALSE(V().GetScopeInfo(V().RegisterScopeInfo(box, "box"))->m_spDisplayObject);
  // Unknown identifiers answer the one empty record.
  const VScopeInfo_t* none = V().GetScopeInfo(12345);
  EXPECT_EQ(none->m_iShape, SCOPE_SHAPE_NONE);
  EXPECT_EQ(none->m_dwColor, 0xFFFFFFFFu);
  EXPECT_EQ(none->m_pOwner, nullptr);
  // Deregistering empties the object and removes the record.
  VisMeshBufferObjectPtr keep = o;
  EXPECT_TRUE(V().DeRegisterScopeInfo(id));
  EXPECT_EQ(keep->GetMeshBufferCount(), 0);
  EXPECT_FALSE(V().DeRegisterScopeInfo(id));
  EXPECT_EQ(V().GetScopeCount(), 1);
}

// Replacing a key's record gives what removing and registering it gives: the latest
// shape, at the end of the live records, its former object emptied. A display object
// whose mesh would be built again unchanged is kept with that mesh (a character's
// per-frame redraw builds nothing).
TEST_F(ScopeVisualizer, ReplacingAKeyGivesItsLatestShape) {
  TriggerMover* m = Character(nullptr, hkvVec3(5, 6, 7));
  const int a = V().RegisterScopeInfo(Record(SCOPE_SHAPE_CYLINDER, m), "A");
  const int b = V().RegisterScopeInfo(Record(SCOPE_SHAPE_SPHERE, m), "B");
  const int c = V().RegisterScopeInfo(Record(SCOPE_SHAPE_SECTOR, m), "C");
  VisMeshBufferObjectPtr cylinder = V().GetScopeInfo(a)->m_spDisplayObject;
  VisMeshBufferPtr cylinderMesh = cylinder->GetMeshBuffer(0);
  VisMeshBufferObjectPtr sector = V().GetScopeInfo(c)->m_spDisplayObject;
  ASSERT_TRUE(cylinder && sector);
  auto order = [] {
    std::vector<int> ids;
    for (int i = 0; i < V().GetScopeCount(); ++i) ids.push_back(V().GetScope(i).m_iID);
    return ids;
  };
  // The same cylinder again: moved to the end, its object and mesh kept, placed at the owner.
  m->SetPosition(hkvVec3(50, 60, 70));
  VScopeInfo_t same = Record(SCOPE_SHAPE_CYLINDER, m);
  same.m_fYaw = 30.0f;  // not part of the mesh
  EXPECT_EQ(V().ReplaceScopeInfo(same, "A"), a);
  EXPECT_EQ(order(), (std::vector<int>{b, c, a}));
  EXPECT_EQ(V().GetScopeInfo(a)->m_spDisplayObject.GetPtr(), cylinder.GetPtr());
  ASSERT_EQ(cylinder->GetMeshBufferCount(), 1);
  EXPECT_EQ(cylinder->GetMeshBuffer(0), cylinderMesh.GetPtr());
  EXPECT_EQ(V().GetScopeInfo(a)->m_fYaw, 30.0f);
  EXPECT_TRUE(cylinder->GetPosition().isEqual(hkvVec3(50, 60, 70), 0.0f));
  // A sector turned another way: a new object over a new mesh, the former one emptied.
  VScopeInfo_t turned = Record(SCOPE_SHAPE_SECTOR, m);
  turned.m_fSideDir[0] = 1.0f;
  turned.m_fSideDir[1] = 0.0f;
  V().ReplaceScopeInfo(turned, "C");
  EXPECT_EQ(order(), (std::vector<int>{b, a, c}));
  EXPECT_NE(V().GetScopeInfo(c)->m_spDisplayObject.GetPtr(), sector.GetPtr());
  EXPECT_EQ(sector->GetMeshBufferCount(), 0);
  EXPECT_EQ(V().GetScopeInfo(c)->m_fSideDir[0], 1.0f);
  // Another shape for a key: the latest one holds it (registering alone keeps the first).
  V().ReplaceScopeInfo(Record(SCOPE_SHAPE_SPHERE, m), "A");
  EXPECT_EQ(V().GetScopeInfo(a)->m_iShape, SCOPE_SHAPE_SPHERE);
  EXPECT_FALSE(V().GetScopeInfo(a)->m_spDisplayObject);
  EXPECT_EQ(cylinder->GetMeshBufferCount(), 0);
  // A record that took extra meshes is built again.
  V().ReplaceScopeInfo(Record(SCOPE_SHAPE_CYLINDER, m), "A");
  VisMeshBufferObjectPtr withExtra = V().GetScopeInfo(a)->m_spDisplayObject;
  V().AddExtraScopeInfo(Record(SCOPE_SHAPE_BOX), a);
  ASSERT_EQ(withExtra->GetMeshBufferCount(), 2);
  V().ReplaceScopeInfo(Record(SCOPE_SHAPE_CYLINDER, m), "A");
  EXPECT_NE(V().GetScopeInfo(a)->m_spDisplayObject.GetPtr(), withExtra.GetPtr());
  EXPECT_EQ(V().GetScopeInfo(a)->m_spDisplayObject->GetMeshBufferCount(), 1);
  // Many frames of redraws keep one record per key, in the order of the last redraw.
  for (int frame = 0; frame < 200; ++frame)
    for (const char* key : {"C", "A", "B"}) V().ReplaceScopeInfo(Record(key[0] == 'B' ? SCOPE_SHAPE_SPHERE : SCOPE_SHAPE_CYLINDER, m), key);
  EXPECT_EQ(order(), (std::vector<int>{c, a, b}));
  EXPECT_TRUE(V().DeRegisterScopeInfo(a));
  EXPECT_EQ(order(), (std::vector<int>{c, b}));
  EXPECT_EQ(V().GetScopeInfo(a)->m_iShape, SCOPE_SHAPE_NONE);
  // The owner goes: its records go with their meshes.
  VisMeshBufferObjectPtr last = V().GetScopeInfo(c)->m_spDisplayObject;
  m->Remove();
  Frames(2);
  EXPECT_EQ(V().GetScopeCount(), 0);
  EXPECT_EQ(last->GetMeshBufferCount(), 0);
}

TEST_F(ScopeVisualizer, CylinderMeshes) {
  for (auto [asked, built] : std::vector<std::pair<int, int>>{{4, 8}, {48, 48}, {100, 64}}) {
    VisMeshBufferPtr m = VScopeVisualizer::CreateCylinderMesh(1.0f, 2.0f, 0xFF00FF00u, asked);
    EXPECT_EQ(m->GetVertexCount(), 2 * built) << asked;
    EXPECT_EQ(m->GetIndexCount(), 6 * built);
    EXPECT_EQ(m->GetPrimitiveCount(), 3 * built);
    EXPECT_EQ(m->GetPrimitiveType(), VisMeshBuffer_cl::MB_PRIMTYPE_INDEXED_LINELIST);
  }
  VisMeshBufferPtr m = VScopeVisualizer::CreateCylinderMesh(1.0f, 2.0f, 0xFF00FF00u, 8);
  EXPECT_TRUE(m->GetVertexPosition(0).isEqual(hkvVec3(0, 1, 0), 1e-6f));
  EXPECT_TRUE(m->GetVertexPosition(8).isEqual(hkvVec3(0, 1, 2), 1e-6f));
  EXPECT_TRUE(m->GetVertexPosition(2).isEqual(hkvVec3(1, 0, 0), 1e-6f));  // a quarter round
  EXPECT_EQ(m->GetVertexColor(5), 0xFF00FF00u);
  EXPECT_EQ(m->GetVertexDescriptor().m_iStride, 16);
  EXPECT_EQ(m->GetVertexDescriptor().m_iColorOfs, 12);
  // Bottom ring, top ring (each closing), then the verticals.
  EXPECT_EQ(m->GetIndex(14), 7);
  EXPECT_EQ(m->GetIndex(15), 0);
  EXPECT_EQ(m->GetIndex(16), 8);
  EXPECT_EQ(m->GetIndex(31), 8);
  EXPECT_EQ(m->GetIndex(32), 0);
  EXPECT_EQ(m->GetIndex(33), 8);
}

TEST_F(ScopeVisualizer, SpindleAndBoxMeshes) {
  VisMeshBufferPtr s = VScopeVisualizer::CreateSpindleMesh(hkvVec3(10, 20, 30), 5.0f, 0xFFFFFFFFu, 32);
  EXPECT_EQ(s->GetVertexCount(), 34);
  EXPECT_EQ(s->GetPrimitiveCount(), 96);
  EXPECT_TRUE(s->GetVertexPosition(0).isEqual(hkvVec3(10, 25, 30), 1e-5f));
  EXPECT_TRUE(s->GetVertexPosition(32).isEqual(hkvVec3(10, 20, 25), 0.0f));
  EXPECT_TRUE(s->GetVertexPosition(33).isEqual(hkvVec3(10, 20, 35), 0.0f));
  const int firstLines[6] = {32, 0, 0, 33, 0, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s->GetIndex(i), firstLines[i]);
  EXPECT_EQ(s->GetIndex(6 * 31 + 5), 0);  // the ring closes
  VisMeshBufferPtr b = VScopeVisualizer::CreateSolidBoxMesh(hkvVec3(-1, -2, -3), hkvVec3(1, 2, 3), 0x80FF0000u);
  EXPECT_EQ(b->GetVertexCount(), 8);
  EXPECT_EQ(b->GetIndexCount(), 36);
  EXPECT_EQ(b->GetPrimitiveCount(), 12);
  EXPECT_EQ(b->GetPrimitiveType(), VisMeshBuffer_cl::MB_PRIMTYPE_INDEXED_TRILIST);
  EXPECT_TRUE(b->GetVertexPosition(0).isEqual(hkvVec3(-1, 2, -3), 0.0f));
  EXPECT_TRUE(b->GetVertexPosition(7).isEqual(hkvVec3(1, -2, 3), 0.0f));
  EXPECT_EQ(b->GetIndex(35), 6);
}

TEST_F(ScopeVisualizer, SectorMeshes) {
  TriggerMover* m = Character(nullptr);
  VScopeInfo_t r = Record(SCOPE_SHAPE_SECTOR, m);
  r.m_fHalfAngle = 45.0f;
  r.m_fInnerRadius = 10.0f;
  r.m_fRadius = 100.0f;
  r.m_fHeight = 0.0f;
  r.m_fSecondHeight = 50.0f;
  r.m_vCenter = hkvVec3(0, 0, 5);
  VisMeshBufferPtr mesh = VScopeVisualizer::CreateSectorMesh(r, 0xFF00FF00u, 48);
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->GetPrimitiveType(), VisMeshBuffer_cl::MB_PRIMTYPE_LINELIST);
  // Four arcs of 24 segments (3.75 degrees each), eight edges, the red side rectangle.
  EXPECT_EQ(mesh->GetPrimitiveCount(), 4 * 24 + 8 + 4);
  EXPECT_EQ(mesh->GetVertexCount(), 2 * mesh->GetPrimitiveCount());
  // The first arc (first level, inner radius) from -45 degrees around the side direction (0, -1).
  const float d = std::sqrt(0.5f) * 10.0f;
  // (The engine's yaw turns (0, -1) by a to (sin a, -cos a).)
  EXPECT_TRUE(mesh->GetVertexPosition(0).isEqual(hkvVec3(-d, -d, 5), 1e-4f));
  const float a = hkvMath::Deg2Rad(-45.0f + 3.75f);
  EXPECT_TRUE(mesh->GetVertexPosition(1).isEqual(hkvVec3(10 * std::sin(a), -10 * std::cos(a), 5), 1e-4f));
  EXPECT_TRUE(mesh->GetVertexPosition(47).isEqual(hkvVec3(d, -d, 5), 1e-4f));  // the arc's last point
  // The second-level outer arc lies at 50 above the centre.
  EXPECT_FLOAT_EQ(mesh->GetVertexPosition(3 * 48).z, 55.0f);
  // The side rectangle in red, last.
  const int last = mesh->GetVertexCount() - 8;
  EXPECT_EQ(mesh->GetVertexColor(last), 0xFFFF0000u);
  EXPECT_TRUE(mesh->GetVertexPosition(last).isEqual(hkvVec3(0, -10, 5), 1e-4f));
  EXPECT_TRUE(mesh->GetVertexPosition(last + 1).isEqual(hkvVec3(0, -100, 5), 1e-4f));
  EXPECT_EQ(mesh->GetVertexColor(0), 0xFF00FF00u);
  // No mesh without an owner or with a half angle of 0: no display object then.
  VScopeInfo_t flat = r;
  flat.m_fHalfAngle = 0.0f;
  EXPECT_FALSE(VisMeshBufferPtr(VScopeVisualizer::CreateSectorMesh(flat, 0, 48)));
  VScopeInfo_t orphan = r;
  orphan.m_pOwner = nullptr;
  EXPECT_FALSE(VisMeshBufferPtr(VScopeVisualizer::CreateSectorMesh(orphan, 0, 48)));
  EXPECT_FALSE(V().GetScopeInfo(V().RegisterScopeInfo(flat, "flat"))->m_spDisplayObject);
  // Odd angles end: a negative or huge half angle makes a bounded mesh.
  for (float half : {-30.0f, 1e30f, std::nanf("")}) {
    VScopeInfo_t odd = r;
    odd.m_fHalfAngle = half;
    VisMeshBufferPtr o = VScopeVisualizer::CreateSectorMesh(odd, 0, 48);
    ASSERT_TRUE(o);
    EXPECT_LE(o->GetPrimitiveCount(), 4 * 51 + 12) << half;
  }
}

TEST_F(ScopeVisualizer, RemovedRecordsLingerForTheirTime) {
  const VTestHandle<TriggerMover> m = Character(nullptr);
  const VTestHandle<TriggerMover> other = Character(nullptr, hkvVec3(), 8);
  V().RegisterScopeInfo(Record(SCOPE_SHAPE_CYLINDER, m), "stay");
  VScopeInfo_t noLinger = Record(SCOPE_SHAPE_CYLINDER, m);
  noLinger.m_bNoLinger = true;
  V().RegisterScopeInfo(noLinger, "go");
  V().RegisterScopeInfo(Record(SCOPE_SHAPE_CYLINDER, other), "other");
  VisMeshBufferObjectPtr lingering = V().GetScopeInfo(VHashString::GetHash("stay"))->m_spDisplayObject;
  VisMeshBufferObjectPtr gone = V().GetScopeInfo(VHashString::GetHash("go"))->m_spDisplayObject;
  Frames(1);  // time 0.1
  QV_SKIP_IF_TAKEN(m, other);
  V().RemoveAllScopeVisualByEntity(m, 1.5f);
  ASSERT_EQ(V().GetScopeCount(), 1);
  EXPECT_EQ(V().GetScope(0).m_pOwner, other.Get());
  ASSERT_EQ(V().GetLingeringCount(), 1);
  EXPECT_EQ(V().GetLingering(0).m_pOwner, nullptr);
  EXPECT_FLOAT_EQ(V().GetLingering(0).m_fTime, 1.6f);
  EXPECT_EQ(lingering->GetMeshBufferCount(), 1);  // still drawn
  EXPECT_EQ(gone->GetMeshBufferCount(), 0);
  Frames(14);  // time 1.5
  EXPECT_EQ(V().GetLingeringCount(), 1);
  Frames(2);  // time 1.7: past its end
  EXPECT_EQ(V().GetLingeringCount(), 0);
  EXPECT_EQ(lingering->GetMeshBufferCount(), 0);
  // Without linger they vanish at once.
  QV_SKIP_IF_TAKEN(other);
  V().RemoveAllScopeVisualByEntity(other, 0.0f);
  EXPECT_EQ(V().GetScopeCount(), 0);
  EXPECT_EQ(V().GetLingeringCount(), 0);
}

TEST_F(ScopeVisualizer, TheWorldDeInitAndCharactersThatGoTakeTheirRecords) {
  TriggerMover* m = Character(nullptr);
  V().RegisterScopeInfo(Record(SCOPE_SHAPE_SPHERE, m), "sphere");
  V().RegisterScopeInfo(Record(SCOPE_SHAPE_SPHERE, nullptr), "nobody's");
  // The character goes while the visualiser is off (its Destroy leaves the records then): the next frame drops them.
  m->Remove();
  Frames(2);
  ASSERT_EQ(V().GetScopeCount(), 1);
  EXPECT_EQ(V().GetScope(0).m_iID, VHashString::GetHash("nobody's"));
  // With the visualiser on, the character's Destroy removes them itself.
  VScopeVisualizer::ToggleScopeVisualizer(true);
  TriggerMover* n = Character(nullptr);
  V().RegisterScopeInfo(Record(SCOPE_SHAPE_CYLINDER, n), "cylinder");
  n->Destroy();
  EXPECT_EQ(V().GetScopeCount(), 1);
  V().RemoveAllScopeVisualByEntity(nullptr, 2.0f);
  EXPECT_EQ(V().GetLingeringCount(), 1);
  IVisCallbackDataObject_cl deinit(&Vision::Callbacks.OnWorldDeInit);
  Vision::Callbacks.OnWorldDeInit.TriggerCallbacks(&deinit);
  EXPECT_EQ(V().GetScopeCount(), 0);
  EXPECT_EQ(V().GetLingeringCount(), 0);
}

TEST_F(ScopeVisualizer, BoxesAndSpheresAreDrawnInTheRenderHook) {
  TriggerMover* m = Character(nullptr, hkvVec3(100, 0, 0));
  VScopeInfo_t box = Record(SCOPE_SHAPE_BOX, m);
  box.m_vCenter = hkvVec3(100, 50, 0);
  box.m_fYaw = 90.0f;
  box.m_vBoxMin = hkvVec3(-25, -100, 0);
  box.m_vBoxMax = hkvVec3(25, 100, 80);
  box.m_dwColor = 0x80FF0000u;
  V().RegisterScopeInfo(box, "box");
  VScopeInfo_t sphere = Record(SCOPE_SHAPE_SPHERE, m);
  sphere.m_vCenter = hkvVec3(1, 2, 3);
  sphere.m_fRadius = 20.0f;
  V().RegisterScopeInfo(sphere, "sphere");
  V().RegisterScopeInfo(Record(SCOPE_SHAPE_CYLINDER, m), "cylinder");
  Frames(1);
  const VisFrameRecord_cl& rec = Vision::Renderer.GetLastFrameRecord();
  const auto boxes = rec.GetEntries("box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].m_sText, "80FF0000");
  // The first corner (min x, min y, min z) turned by 90 degrees about z and moved to the centre.
  EXPECT_NEAR(boxes[0].m_fValues[0], 100 + 100, 1e-3f);
  EXPECT_NEAR(boxes[0].m_fValues[1], 50 - 25, 1e-3f);
  EXPECT_NEAR(boxes[0].m_fValues[5], 80, 1e-3f);
  EXPECT_FLOAT_EQ(boxes[0].m_fValues[6], (float)VSimpleRenderState_t(VIS_TRANSP_ALPHA, 1u).m_iPacked);
  const auto spheres = rec.GetEntries("sphere");
  ASSERT_EQ(spheres.size(), 1u);
  const float s[8] = {1, 2, 3, 20, (float)VSimpleRenderState_t(VIS_TRANSP_ALPHA, 1u).m_iPacked, 1, 14, 14};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(spheres[0].m_fValues[i], s[i]) << i;
  // The cylinder renders through its display object.
  EXPECT_EQ(rec.Count("meshbuffer", "cylinder"), 1);
  // Without a main render context nothing is drawn.
  VisRenderContext_cl::SetMainRenderContext(nullptr);
  Frames(1);
  EXPECT_EQ(Vision::Renderer.GetLastFrameRecord().Count("box"), 0);
}

TEST_F(ScopeVisualizer, ExtraShapesJoinADisplayObject) {
  TriggerMover* m = Character(nullptr);
  const int id = V().RegisterScopeInfo(Record(SCOPE_SHAPE_CYLINDER, m), "base");
  for (int shape : {1, 2, 3, 4, 9}) V().AddExtraScopeInfo(Record(shape, m), id);
  VisMeshBufferObject_cl* o = V().GetScopeInfo(id)->m_spDisplayObject;
  ASSERT_EQ(o->GetMeshBufferCount(), 5);
  EXPECT_EQ(o->GetMeshBuffer(1)->GetPrimitiveCount(), 12);  // the solid box
  EXPECT_EQ(o->GetMeshBuffer(4)->GetVertexCount(), 34);     // the spindle of 32 segments
  // Onto a record without object or an unknown identifier: nothing.
  const int sphere = V().RegisterScopeInfo(Record(SCOPE_SHAPE_SPHERE, m), "sphere");
  V().AddExtraScopeInfo(Record(SCOPE_SHAPE_BOX, m), sphere);
  V().AddExtraScopeInfo(Record(SCOPE_SHAPE_BOX, m), 4242);
  EXPECT_FALSE(V().GetScopeInfo(sphere)->m_spDisplayObject);
}
