// Mesh buffers and the objects that render them, the render interface's boxes,
// spheres, cylinders and cones, and the game's debug cubes, lines and 3D texts: what each leaves in the
// frame record.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "Support/RendererTestSupport.h"
#include "Vision/Renderer/IVRenderInterface.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/VisRenderHooks.h"
#include "Vision/Vision.h"

namespace {
// The tests build small meshes or issue shape calls, and those that draw run one frame and compare
// the entries it left in the renderer's last frame record. The fixture holds a renderer between
// Vision::Init and Vision::DeInit, so each test starts with a fresh one. DrawAt carries drawing
// code into the frame through the render pass hook, because the calls must happen while the frame
// is being recorded. TwoLines supplies a mesh with known counts, from which the expected numbers
// follow.
struct DebugGeometry : ::testing::Test {
  std::unique_ptr<MainRenderer> renderer;
  void SetUp() override {
    Vision::Init();
    renderer = std::make_unique<MainRenderer>();
  }
  void TearDown() override {
    // The renderer goes before DeInit, the reverse of the order in SetUp.
    renderer.reset();
    Vision::DeInit();
  }
};

// A hook handler that runs a drawing at one entry.
struct DrawAt : IVisCallbackHandler_cl {
  // The hook calls the handler for more than one point of the frame, so draw runs only where the
  // entry constant matches. Without that test the shapes would be recorded once per call of the
  // hook.
  unsigned int entry;
  std::function<void()> draw;
  // Registration comes last, when both members are set. The destructor deregisters, so the object
  // has to stay in scope until RunFrame has returned.
  DrawAt(unsigned int e, std::function<void()> d) : entry(e), draw(std::move(d)) { Vision::Callbacks.OnRenderPassHook.RegisterCallback(this); }
  ~DrawAt() override { Vision::Callbacks.OnRenderPassHook.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    if (static_cast<VisRenderHookDataObject_cl*>(d)->m_iEntryConst == entry) draw();
  }
};

// Builds a line list of four vertices at x = 0, 1, 2, 3 with y = 0 and z = 1, all in one colour.
// The result is a bare new object, which the caller hands to a smart pointer or to a mesh buffer
// object.
VisMeshBuffer_cl* TwoLines(uint32_t color) {
  auto* m = new VisMeshBuffer_cl();
  VisMBVertexDescriptor_t d;
  // Three floats of position take bytes 0 to 11 and the packed colour bytes 12 to 15. The layout
  // must agree with VisMBSimpleVertex_t, through which the loop below writes.
  d.m_iStride = 16;
  d.m_iPosOfs = 0;
  d.m_iColorOfs = 12;
  m->AllocateVertices(d, 4);
  auto* v = static_cast<VisMBSimpleVertex_t*>(m->LockVertices());
  for (int i = 0; i < 4; ++i) v[i] = {{(float)i, 0, 1}, color};
  m->UnLockVertices();
  m->SetPrimitiveType(VisMeshBuffer_cl::MB_PRIMTYPE_LINELIST);
  // A line list uses two vertices per primitive, so four vertices make two lines.
  m->SetPrimitiveCount(2);
  return m;
}
}  // namespace

TEST_F(DebugGeometry, MeshBuffersKeepTheirData) {
  VisMeshBufferPtr m = TwoLines(0xFF00FF00u);
  EXPECT_EQ(m->GetVertexCount(), 4);
  EXPECT_TRUE(m->GetVertexPosition(2).isEqual(hkvVec3(2, 0, 1), 0.0f));
  EXPECT_EQ(m->GetVertexColor(3), 0xFF00FF00u);
  EXPECT_TRUE(m->GetVertexPosition(4).isZero());  // outside: zero
  EXPECT_EQ(m->GetVertexColor(-1), 0u);
  m->AllocateIndexList(3);
  m->LockIndices()[2] = 7;
  EXPECT_EQ(m->GetIndexCount(), 3);
  EXPECT_EQ(m->GetIndex(2), 7);
  EXPECT_EQ(m->GetIndex(3), 0);
  // The low byte of the packed state is the transparency: 0x830002 ends in 02, which is
  // VIS_TRANSP_ALPHA. The flags start at bit 8, so alpha with flag 1 packs to 0x102.
  m->SetDefaultRenderState(VSimpleRenderState_t(0x830002u));
  EXPECT_EQ(m->GetDefaultRenderState().GetTransparency(), VIS_TRANSP_ALPHA);
  EXPECT_EQ(VSimpleRenderState_t(VIS_TRANSP_ALPHA, 1u).m_iPacked, 0x102u);
  // A descriptor without colour answers 0 for it.
  VisMBVertexDescriptor_t posOnly;
  posOnly.m_iStride = 12;
  posOnly.m_iPosOfs = 0;
  // Allocating again replaces the four coloured vertices, and the count drops to 2.
  m->AllocateVertices(posOnly, 2);
  EXPECT_EQ(m->GetVertexCount(), 2);
  EXPECT_EQ(m->GetVertexColor(0), 0u);
}

TEST_F(DebugGeometry, VisibleMeshBufferObjectsAreRecordedBeforeTheTransparentPass) {
  // Counts are compared with this starting value, so objects that already exist do not matter.
  const int before = VisMeshBufferObject_cl::GetObjectCount();
  {
    VisMeshBufferObjectPtr shown = new VisMeshBufferObject_cl(TwoLines(0xFFFFFFFFu));
    shown->SetObjectKey("Hero7");
    shown->SetPosition(hkvVec3(10, 20, 30));
    shown->AddMeshBuffer(TwoLines(0xFFFF0000u));
    VisMeshBufferObjectPtr hidden = new VisMeshBufferObject_cl(TwoLines(0xFFFFFFFFu));
    // A mask of 0 shares no bit with any view, so this object must leave no entry.
    hidden->SetVisibleBitmask(0);
    VisMeshBufferObjectPtr empty = new VisMeshBufferObject_cl();
    EXPECT_EQ(VisMeshBufferObject_cl::GetObjectCount(), before + 3);
    ASSERT_TRUE(Vision::RunFrame(0.1f));
    const VisFrameRecord_cl& rec = Vision::Renderer.GetLastFrameRecord();
    const auto entries = rec.GetEntries("meshbuffer");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].m_sText, "Hero7");
    // Position first, then the totals over both buffers: 2 buffers, 2 * 4 = 8 vertices and 2 * 2 =
    // 4 primitives.
    const float expected[6] = {10, 20, 30, 2, 8, 4};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(entries[0].m_fValues[i], expected[i]) << i;
    // The objects are drawn right before the hook of the transparent pass.
    const auto& all = rec.GetEntries();
    auto mesh = std::find_if(all.begin(), all.end(), [](const VisFrameRecordEntry_t& e) { return e.m_sKind == "meshbuffer"; });
    ASSERT_NE(mesh + 1, all.end());
    EXPECT_EQ((mesh + 1)->m_sKind, "hook");
    EXPECT_EQ((mesh + 1)->m_sText, "0x20000");
    shown->RemoveMeshBuffer(shown->GetMeshBuffer(0));
    EXPECT_EQ(shown->GetMeshBufferCount(), 1);
    // The object is still visible, but with no buffers left it must add nothing to the next frame.
    shown->RemoveAllMeshBuffers();
    ASSERT_TRUE(Vision::RunFrame(0.1f));
    EXPECT_EQ(Vision::Renderer.GetLastFrameRecord().Count("meshbuffer"), 0);
  }
  // The smart pointers of the inner block have let go of all three objects by now.
  EXPECT_EQ(VisMeshBufferObject_cl::GetObjectCount(), before);
}

TEST_F(DebugGeometry, BoxesSpheresCubesLinesAndTextsLandInTheFrameRecord) {
  DrawAt at(VRH_PRE_TRANSPARENT_PASS_GEOMETRY, [] {
    IVRenderInterface* ri = VisRenderContext_cl::GetMainRenderContext()->GetRenderInterface();
    hkvVec3 corners[8];
    // Only x differs between the corners, running from 0 to 7, which is why the box entry must
    // hold 0 at index 0 and 7 at index 3.
    for (int i = 0; i < 8; ++i) corners[i] = hkvVec3((float)i, 0, 0);
    ri->RenderBox(corners, VColorRef::FromARGB(0x80FF0000u), VSimpleRenderState_t(VIS_TRANSP_ALPHA, 1u), 1u);
    ri->RenderSphere(hkvVec3(1, 2, 3), 15.0f, VColorRef::FromARGB(0xFF0000FFu), VSimpleRenderState_t(VIS_TRANSP_ALPHA, 1u), 1u, 14, 14);
    Vision::Game.DrawCube(hkvVec3(4, 5, 6), 1.5f, VColorRef(0, 255, 0));
    Vision::Game.DrawMessage3D("Bip01", hkvVec3(4, 5, 6));
    Vision::Game.DrawSingleLine(hkvVec3(), hkvVec3(0, 0, 100), VColorRef(0, 0, 255), 3.0f);
  });
  // The drawing code uses the main context without testing it, so this is checked before the frame
  // runs.
  ASSERT_NE(VisRenderContext_cl::GetMainRenderContext(), nullptr);
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  const VisFrameRecord_cl& rec = Vision::Renderer.GetLastFrameRecord();
  const auto box = rec.GetEntries("box");
  ASSERT_EQ(box.size(), 1u);
  EXPECT_EQ(box[0].m_sText, "80FF0000");
  EXPECT_FLOAT_EQ(box[0].m_fValues[0], 0.0f);
  EXPECT_FLOAT_EQ(box[0].m_fValues[3], 7.0f);
  EXPECT_FLOAT_EQ(box[0].m_fValues[6], (float)0x102u);
  EXPECT_FLOAT_EQ(box[0].m_fValues[7], 1.0f);
  const auto sphere = rec.GetEntries("sphere");
  ASSERT_EQ(sphere.size(), 1u);
  EXPECT_EQ(sphere[0].m_sText, "FF0000FF");
  const float s[8] = {1, 2, 3, 15, (float)0x102u, 1, 14, 14};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(sphere[0].m_fValues[i], s[i]) << i;
  const auto cube = rec.GetEntries("cube");
  ASSERT_EQ(cube.size(), 1u);
  // The colour was given without alpha and is recorded as opaque.
  EXPECT_EQ(cube[0].m_sText, "FF00FF00");
  EXPECT_FLOAT_EQ(cube[0].m_fValues[3], 1.5f);
  ASSERT_EQ(rec.Count("message3d", "Bip01"), 1);
  EXPECT_FLOAT_EQ(rec.GetEntries("message3d")[0].m_fValues[2], 6.0f);
  EXPECT_EQ(rec.Count("line"), 1);
}

TEST_F(DebugGeometry, CylindersAndConesLandInTheFrameRecord) {
  DrawAt at(VRH_PRE_TRANSPARENT_PASS_GEOMETRY, [] {
    IVRenderInterface* ri = VisRenderContext_cl::GetMainRenderContext()->GetRenderInterface();
    ri->RenderCylinder(hkvVec3(1, 2, 3), hkvVec3(0, 0, 50), 10.0f, VColorRef::FromARGB(0x80FFFF00u), VSimpleRenderState_t(VIS_TRANSP_ALPHA, 1u), 1u);
    ri->RenderCone(hkvVec3(4, 5, 6), hkvVec3(100, 0, 0), 30.0f, VColorRef::FromARGB(0x8000FF00u), VSimpleRenderState_t(VIS_TRANSP_ADDITIVE, 0u), 0u);
  });
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  const VisFrameRecord_cl& rec = Vision::Renderer.GetLastFrameRecord();
  const struct {
    const char* kind;
    const char* color;
    // Position, direction and radius as they were passed, then the packed state. The additive
    // state has flags 0, so its packed value is the transparency alone.
    float values[8];
  } cases[] = {
      {"cylinder", "80FFFF00", {1, 2, 3, 0, 0, 50, 10, (float)0x102u}},
      {"cone", "8000FF00", {4, 5, 6, 100, 0, 0, 30, (float)VIS_TRANSP_ADDITIVE}},
  };
  for (const auto& c : cases) {
    const auto entries = rec.GetEntries(c.kind);
    ASSERT_EQ(entries.size(), 1u) << c.kind;
    EXPECT_EQ(entries[0].m_sText, c.color) << c.kind;
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(entries[0].m_fValues[i], c.values[i]) << c.kind << " " << i;
  }
}
