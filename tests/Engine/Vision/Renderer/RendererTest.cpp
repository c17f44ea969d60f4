/*
 * Checks the renderer from outside: which contexts a frame runs and in what order, what a throwing
 * loop leaves behind, which notices go out, and what the video device, visibility collector, zones
 * and shader libraries answer. Helper loops append their names to a vector of the test, and a
 * callback handler keeps what it hears, so a test renders a frame and compares the collected lists
 * with the expected ones. The renderer, callbacks, video device and shader manager are shared by
 * the tests, so what one test installs or changes there has to be undone before the next relies on
 * it.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Base/VOnExit.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Support/EngineScopes.h"
#include "Vision/Renderer/VVideo.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisTextureManager_cl.h"
#include "Vision/VisRenderHooks.h"
#include "Vision/Renderer/VisSceneVisibility_cl.h"
#include "Vision/Renderer/VisionVisibilityCollector_cl.h"
#include "Vision/Vision.h"

namespace {
// Keeps a bare pointer to the caller's vector, so the vector has to outlive every frame in which
// the loop can still run. That is why the tests reset the renderer before their `order` goes.
struct NamedLoop : IVisRenderLoop_cl {
  std::vector<std::string>* order;
  std::string name;
  NamedLoop(std::vector<std::string>* o, const char* n) : order(o), name(n) {}
  void OnDoRenderLoop(void*) override { order->push_back(name); }
};

// The context comes back without a reference counted for the caller, who has to give it to a smart
// pointer, a container or the renderer to keep it.
VisRenderContext_cl* MakeContext(std::vector<std::string>* order, const char* name, float prio) {
  VisRenderContext_cl* c = new VisRenderContext_cl();
  c->SetName(name);
  c->SetPriority(prio);
  c->SetRenderLoop(new NamedLoop(order, name));
  return c;
}

// One handler serves several callbacks: it compares the sender to tell them apart, and only a
// matching sender makes the cast of the data object valid. Notices from other senders are ignored.
struct Recorder : IVisCallbackHandler_cl {
  std::vector<unsigned int> entries;
  std::vector<IVRendererNode*> removed;
  std::vector<std::pair<int, int>> sizes;
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    if (d->m_pSender == &Vision::Callbacks.OnRenderPassHook) entries.push_back(static_cast<VisRenderHookDataObject_cl*>(d)->m_iEntryConst);
    if (d->m_pSender == &Vision::Callbacks.OnRendererNodeRemoved) removed.push_back(static_cast<VisRendererNodeDataObject_cl*>(d)->m_pRendererNode);
    // Both video notices carry the same kind of data object, so their sizes go into one list in
    // the order heard.
    if (d->m_pSender == &Vision::Callbacks.OnVideoInitialized || d->m_pSender == &Vision::Callbacks.OnVideoSizeChanged) {
      auto* v = static_cast<VisVideoChangedDataObject_cl*>(d);
      sizes.emplace_back(v->m_iWidth, v->m_iHeight);
    }
  }
};
}  // namespace

TEST(Renderer, ContextsRunInPriorityOrderAndEqualPrioritiesKeepTheirOrder) {
  Vision::Renderer.Reset();  // frames are counted from the renderer's reset
  std::vector<std::string> order;
  // However the test ends, no loop that writes into `order` stays with the renderer.
  const VOnExit reset([] { Vision::Renderer.Reset(); });
  VSmartPtr<VForwardRenderingSystem> node = new VForwardRenderingSystem();
  node->InitializeRenderer();
  node->GetReferenceContext()->SetRenderLoop(new NamedLoop(&order, "scene"));
  IVRenderContextContainer* cont = node->GetContextContainer();
  cont->AddContext(MakeContext(&order, "composite", 10000001.0f));
  cont->AddContext(MakeContext(&order, "late", 10003000.0f));
  VisRenderContext_cl* off = MakeContext(&order, "off", 5.0f);
  // Priority 5 would put this context ahead of "prepass" if it ran, so its absence from the order
  // shows that the enabled flag decides before the priority does.
  off->SetRenderingEnabled(false);
  cont->AddContext(off);
  VisRenderContext_cl* noLoop = new VisRenderContext_cl();
  noLoop->SetPriority(1.0f);
  cont->AddContext(noLoop);
  // Ties with "composite" at 10000001 and is added after it, yet is expected first: at equal
  // priority the renderer's own contexts come before those of its nodes. "prepass" at 9999989
  // sorts before both, "late" at 10003000 after them.
  Vision::Renderer.AddContext(MakeContext(&order, "global", 10000001.0f));
  Vision::Renderer.AddContext(MakeContext(&order, "prepass", 9999989.0f));
  Vision::Renderer.SetRendererNode(3, node);
  // Near 10,000,000 a float cannot tell 0.002 apart.
  EXPECT_EQ(10002030.0f + 0.002f, 10002030.0f);
  Vision::Renderer.RenderFrame();
  const std::vector<std::string> expected = {"scene", "prepass", "global", "composite", "late"};
  EXPECT_EQ(order, expected);
  // Seven contexts were set up; the disabled one and the one without a loop are not recorded,
  // which leaves five. The finished frame is read from the last frame's record, as the current
  // record is already empty again for the next frame.
  EXPECT_EQ(Vision::Renderer.GetLastFrameRecord().Count("context"), 5);
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().GetEntries().size(), 0u);
  EXPECT_EQ(Vision::Renderer.GetFrameCount(), 1);
  // An uninitialised node renders nothing.
  order.clear();
  // The node stays in its slot but gives no contexts any more, so only the two added to the
  // renderer directly still run.
  node->DeInitializeRenderer();
  Vision::Renderer.RenderFrame();
  EXPECT_EQ(order, (std::vector<std::string>{"prepass", "global"}));
  Vision::Renderer.Reset();
}

// A render loop that throws ends the frame: the renderer is out of rendering, holds none of
// the frame's contexts, and the next frame's record holds that frame only.
TEST(Renderer, ALoopThatThrowsEndsTheFrame) {
  // Throws at its first run only, so that the same three contexts can show first the broken frame
  // and then a whole one.
  struct ThrowingLoop : IVisRenderLoop_cl {
    bool armed = true;
    void OnDoRenderLoop(void*) override {
      if (!armed) return;
      armed = false;
      throw std::runtime_error("loop failed");
    }
  };
  std::vector<std::string> order;
  // However the test ends (an exception that is not the loop's), no loop that writes into
  // `order` stays with the renderer.
  const VOnExit reset([] { Vision::Renderer.Reset(); });
  VisRenderContextPtr first = MakeContext(&order, "first", 1.0f);
  VisRenderContextPtr failing = new VisRenderContext_cl();
  failing->SetName("failing");
  failing->SetPriority(2.0f);
  failing->SetRenderLoop(new ThrowingLoop());
  VisRenderContextPtr last = MakeContext(&order, "last", 3.0f);
  for (VisRenderContext_cl* c : {first.GetPtr(), failing.GetPtr(), last.GetPtr()}) Vision::Renderer.AddContext(c);
  const int frames = Vision::Renderer.GetFrameCount();
  // Priorities 1, 2, 3 put the failing loop in the middle: "first" has run by then and "last" is
  // not reached.
  EXPECT_THROW(Vision::Renderer.RenderFrame(), std::runtime_error);
  EXPECT_FALSE(Vision::Renderer.IsInRendering());
  EXPECT_EQ(Vision::Renderer.GetFrameCount(), frames);  // the frame did not end
  // The context entry already made for "first" must be gone too, or the next frame's record would
  // count it twice.
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().Count("context"), 0);
  EXPECT_EQ(order, (std::vector<std::string>{"first"}));
  // The renderer holds each context through its list only (one reference beside ours).
  for (VisRenderContext_cl* c : {first.GetPtr(), failing.GetPtr(), last.GetPtr()}) EXPECT_EQ(c->GetRefCount(), 2) << c->GetName();

  Vision::Renderer.RenderFrame();
  // The list was not cleared: the leading "first" is from the broken frame, the other two are from
  // this one. The disarmed loop writes no name, but its context ran and is recorded, hence three
  // contexts below.
  EXPECT_EQ(order, (std::vector<std::string>{"first", "first", "last"}));
  EXPECT_EQ(Vision::Renderer.GetFrameCount(), frames + 1);
  EXPECT_EQ(Vision::Renderer.GetLastFrameRecord().Count("context"), 3);
  Vision::Renderer.Reset();
}

TEST(Renderer, SceneLoopRaisesTheRenderHooksInOrder) {
  const VOnExit reset([] { Vision::Renderer.Reset(); });  // however the test ends, the node goes
  Recorder rec;
  Vision::Callbacks.OnRenderPassHook.RegisterCallback(&rec);
  VSmartPtr<VForwardRenderingSystem> node = new VForwardRenderingSystem();
  node->InitializeRenderer();
  Vision::Renderer.SetRendererNode(0, node);
  Vision::Renderer.RenderFrame();
  const std::vector<unsigned int> expected = {VRH_PRE_RENDERING,       VRH_POST_OPAQUE_GEOMETRY, VRH_PRE_TRANSPARENT_PASS_GEOMETRY,
                                             VRH_POST_TRANSPARENT_PASS_GEOMETRY, VRH_PRE_POSTPROCESSORS, VRH_PRE_SCREENMASKS,
                                             VRH_AFTER_RENDERING};
  EXPECT_EQ(rec.entries, expected);
  EXPECT_EQ(Vision::Renderer.GetLastFrameRecord().Count("hook", "0x8000"), 1);
  // Without a scene view the renderer raises them itself, once.
  rec.entries.clear();
  // Reset takes the node out of its slot but leaves the recorder registered, so the hooks of the
  // next frame are still heard. The entries are cleared before it because the comparison is with
  // one frame's hooks exactly.
  Vision::Renderer.Reset();
  Vision::Renderer.RenderFrame();
  EXPECT_EQ(rec.entries, expected);
  Vision::Callbacks.OnRenderPassHook.DeregisterCallback(&rec);
}

TEST(Renderer, TheFrameDriverRendersThroughTheRenderer) {
  Vision::Renderer.Reset();  // frames are counted from the renderer's reset
  // However the test ends, the renderer lets go of the node and the engine stops (the
  // recorder, destroyed, leaves the hook itself).
  const VOnExit reset([] { Vision::Renderer.Reset(); });
  const EngineRunScope engine;
  Recorder rec;
  Vision::Callbacks.OnRenderPassHook.RegisterCallback(&rec);
  VSmartPtr<VForwardRenderingSystem> node = new VForwardRenderingSystem();
  node->InitializeRenderer();
  Vision::Renderer.SetRendererNode(0, node);
  // The node is installed before the engine starts, so this also shows that starting the engine
  // keeps it: the one frame run below has one scene entry, and the frame count stands at 1.
  ASSERT_TRUE(Vision::Init());
  ASSERT_TRUE(Vision::RunFrame(0.02f));
  EXPECT_EQ(Vision::Renderer.GetFrameCount(), 1);
  EXPECT_EQ(rec.entries.size(), 7u);  // once, from the scene view
  EXPECT_EQ(Vision::Renderer.GetLastFrameRecord().Count("scene"), 1);
  Vision::DeInit();
  Vision::Callbacks.OnRenderPassHook.DeregisterCallback(&rec);
}

TEST(Renderer, ReplacedOrRemovedNodesAreAnnounced) {
  const VOnExit reset([] { Vision::Renderer.Reset(); });  // however the test ends, the nodes go
  Recorder rec;
  Vision::Callbacks.OnRendererNodeRemoved.RegisterCallback(&rec);
  VSmartPtr<VForwardRenderingSystem> a = new VForwardRenderingSystem(), b = new VForwardRenderingSystem();
  Vision::Renderer.SetRendererNode(2, a);
  // Setting the node a slot already holds is no replacement and announces nothing, nor does
  // filling the empty slot above.
  Vision::Renderer.SetRendererNode(2, a);
  EXPECT_TRUE(rec.removed.empty());
  Vision::Renderer.SetRendererNode(2, b);
  Vision::Renderer.RemoveRendererNode(2);
  Vision::Renderer.SetRendererNode(16, a);  // outside the 16 slots: ignored
  // Replacing a with b announces a, and removing the slot's node announces b. The call with slot
  // 16 adds nothing to the list.
  EXPECT_EQ(rec.removed, (std::vector<IVRendererNode*>{a.GetPtr(), b.GetPtr()}));
  EXPECT_EQ(Vision::Renderer.GetRendererNode(2), nullptr);
  // An index below the slots answers null, like an empty slot.
  EXPECT_EQ(Vision::Renderer.GetRendererNode(-1), nullptr);
  Vision::Callbacks.OnRendererNodeRemoved.DeregisterCallback(&rec);
}

TEST(Renderer, VideoStartAndResizeAreAnnounced) {
  Recorder rec;
  Vision::Callbacks.OnVideoInitialized.RegisterCallback(&rec);
  Vision::Callbacks.OnVideoSizeChanged.RegisterCallback(&rec);
  Vision::Video.Initialize(800, 600);
  Vision::Video.ChangeScreenResolution(1024, 768);
  // Two pairs exactly: the start is announced once and the resize once, so neither call may raise
  // both notices.
  EXPECT_EQ(rec.sizes, (std::vector<std::pair<int, int>>{{800, 600}, {1024, 768}}));
  EXPECT_EQ(Vision::Video.GetCurrentConfig()->m_iXRes, 1024);
  Vision::Callbacks.OnVideoInitialized.DeregisterCallback(&rec);
  Vision::Callbacks.OnVideoSizeChanged.DeregisterCallback(&rec);
}

// The device makes renderable textures of 1 to its largest size a side, no larger.
TEST(Renderer, RenderableTexturesStayWithinTheDevicesLargestSize) {
  EXPECT_EQ(Vision::Video.GetMaxTextureSize(), VVideo::DEFAULT_MAX_TEXTURE_SIZE);
  // A small limit lets the cases below try both sides of it without making large textures.
  Vision::Video.SetMaxTextureSize(64);
  Vision::Video.SetMaxTextureSize(0);  // refused
  EXPECT_EQ(Vision::Video.GetMaxTextureSize(), 64);
  // The limit itself is allowed and each side is checked alone: 64 x 64 is made, while 65 x 1 and
  // 1 x 65 fail on a single side. Sizes 0 and -1 fall below the smallest side of 1.
  const struct {
    int width, height;
    bool made;
  } cases[] = {{64, 64, true}, {1, 64, true}, {65, 1, false}, {1, 65, false}, {0, 8, false}, {8, -1, false}, {100000, 100000, false}};
  for (const auto& c : cases) {
    VisRenderableTextureConfig_t cfg;
    cfg.m_iWidth = c.width, cfg.m_iHeight = c.height;
    VisRenderableTexturePtr t = Vision::TextureManager.CreateRenderableTexture("t", cfg);
    EXPECT_EQ(t != nullptr, c.made) << c.width << " x " << c.height;
  }
  // Brings the default limit back, since the device is shared and later tests would otherwise be
  // held to 64.
  Vision::Video.Reset();
  EXPECT_EQ(Vision::Video.GetMaxTextureSize(), VVideo::DEFAULT_MAX_TEXTURE_SIZE);
}

// What a collector marks in one frame is what it answers for the next, frame after frame,
// for many objects (the sets grow past their first room and keep it).
TEST(Renderer, VisibilityOfManyObjectsFollowsTheFrames) {
  VSmartPtr<VisionVisibilityCollector_cl> col = new VisionVisibilityCollector_cl();
  // Only the addresses matter, as the identities of the objects marked. The vector must not be
  // resized while the collector knows them, as its elements could move.
  std::vector<int> owners(1000);
  for (int frame = 0; frame < 4; ++frame) {
    // Even frames see the even objects, odd frames the odd ones; each object twice.
    for (int twice = 0; twice < 2; ++twice)
      for (size_t i = (size_t)(frame % 2); i < owners.size(); i += 2) col->MarkVisible(&owners[i]);
    col->MarkVisible(nullptr);  // ignored
    // Before the frame ends the answers are still those of the frame before: in frame 0 nothing
    // was visible, and in frame 1, which marks odd objects, the even ones still answer true. The
    // step 97 is odd, so the samples 0, 97, 194 and so on alternate between even and odd objects.
    for (size_t i = 0; i < owners.size(); i += 97)
      EXPECT_EQ(col->WasVisibleLastFrame(&owners[i]), frame > 0 && (int)(i % 2) != frame % 2) << "frame " << frame << ", object " << i;
    // Ending the frame replaces the old answers with the new marks and does not merge them: after
    // frame 1 object 1 is visible and object 0 no longer is.
    col->EndFrame();
    for (size_t i = 0; i < owners.size(); ++i)
      ASSERT_EQ(col->WasVisibleLastFrame(&owners[i]), (int)(i % 2) == frame % 2) << "frame " << frame << ", object " << i;
    EXPECT_FALSE(col->WasVisibleLastFrame(nullptr));
  }
  col->ClearVisibilityData();
  for (size_t i = 0; i < owners.size(); ++i) ASSERT_FALSE(col->WasVisibleLastFrame(&owners[i]));
  // Frame 3 was the last and saw the odd objects, so object 1 would answer true had the clearing
  // left anything behind for this call to bring back.
  col->EndFrame();
  EXPECT_FALSE(col->WasVisibleLastFrame(&owners[1]));
}

TEST(Renderer, FrustumAndVisibilityOfZoneObjects) {
  VisRenderContext_cl ctx;
  // The context lives on the stack, so it gets a reference of its own: one taken and dropped by
  // other code then cannot bring the count to zero and have it deleted.
  ctx.AddRef();
  ctx.SetCamera(new VisContextCamera_cl());
  // At 90 degrees the half angle is 45, so at distance x along the view the frustum reaches x to
  // each side: at 100, an offset of 90 is inside and 110 is outside. With the clip planes at 1 and
  // 1000, the points at 0.5 and 1001 fall just out of range.
  ctx.SetFOV(90.0f, 90.0f);
  ctx.SetClipPlanes(1.0f, 1000.0f);
  const VisFrustum_cl* f = ctx.GetViewFrustum();
  EXPECT_EQ(f->GetPlaneCount(), 6);
  EXPECT_TRUE(f->Contains(hkvVec3(10, 0, 0)));
  EXPECT_TRUE(f->Contains(hkvVec3(100, 90, -90)));
  EXPECT_FALSE(f->Contains(hkvVec3(100, 110, 0)));
  EXPECT_FALSE(f->Contains(hkvVec3(0.5f, 0, 0)));
  EXPECT_FALSE(f->Contains(hkvVec3(1001, 0, 0)));

  // However the test ends, no zone lists the data below (it lives on this stack).
  const VOnExit removeZones([] { VisSceneVisibility_cl::GetInstance().RemoveAllZones(); });
  VisVisibilityZone_cl* zone = VisSceneVisibility_cl::GetInstance().AddVisibilityZone();
  int ownerA = 0, ownerB = 0, ownerC = 0;
  VisObject3DVisData_cl a(&ownerA, VisObject3DVisData_cl::OBJECT_ENTITY), b(&ownerB, VisObject3DVisData_cl::OBJECT_ENTITY),
      c(&ownerC, VisObject3DVisData_cl::OBJECT_OTHER);
  // One object is 50 ahead of the camera, one is 50 behind it, and one is 500 ahead, within the
  // frustum's far plane of 1000 but past its own far clip distance of 100.
  a.m_vPosition = hkvVec3(50, 0, 0);
  b.m_vPosition = hkvVec3(-50, 0, 0);
  c.m_vPosition = hkvVec3(500, 0, 0);
  c.m_fFarClipDistance = 100.0f;
  c.m_bClipFlag = true;
  zone->AddEntity(&a);
  zone->AddEntity(&b);
  zone->AddObject(&c);
  VisionVisibilityCollector_cl* col = new VisionVisibilityCollector_cl();
  ctx.SetVisibilityCollector(col);
  // The collector is driven by hand, without a frame of the renderer, so the test also has to end
  // the frame itself before the context answers with the new result.
  col->PerformVisibilityDetermination(&ctx);
  EXPECT_FALSE(ctx.WasVisibleLastFrame(&ownerA));  // not before the frame ends
  col->EndFrame();
  EXPECT_TRUE(ctx.WasVisibleLastFrame(&ownerA));
  EXPECT_FALSE(ctx.WasVisibleLastFrame(&ownerB));
  EXPECT_FALSE(ctx.WasVisibleLastFrame(&ownerC));  // beyond its far clip distance
  col->ClearVisibilityData();
  EXPECT_FALSE(ctx.WasVisibleLastFrame(&ownerA));
}

// Zones know their entities by their visibility data: a disposed entity leaves every zone, so
// the next frame's visibility test reads no freed entity (before, it stayed listed).
TEST(Renderer, ADisposedEntityLeavesItsVisibilityZones) {
  ASSERT_TRUE(Vision::Init());
  const VOnExit stop([] {
    VisSceneVisibility_cl::GetInstance().RemoveAllZones();
    Vision::DeInit();
  });
  VisVisibilityZone_cl* first = VisSceneVisibility_cl::GetInstance().AddVisibilityZone();
  VisVisibilityZone_cl* second = VisSceneVisibility_cl::GetInstance().AddVisibilityZone();
  VisBaseEntity_cl* gone = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(10, 0, 0));
  VisBaseEntity_cl* stays = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(20, 0, 0));
  ASSERT_NE(gone, nullptr);
  ASSERT_NE(stays, nullptr);
  // Both entities are listed in both zones, so a disposal that cleared just one zone would be
  // noticed.
  for (VisVisibilityZone_cl* zone : {first, second}) {
    zone->AddEntity(gone->GetVisData());
    zone->AddEntity(stays->GetVisData());
  }
  gone->Remove();
  Vision::Game.DisposeRemovedEntities();
  for (VisVisibilityZone_cl* zone : {first, second})
    EXPECT_EQ(zone->m_Entities, std::vector<VisObject3DVisData_cl*>{stays->GetVisData()});
  // A whole frame runs with the zones still in place, after the entity they used to list has gone.
  EXPECT_TRUE(Vision::RunFrame(0.02f));
}

TEST(Renderer, ShaderLibrariesAndNamedConstants) {
  const ShaderProviderScope shaders;  // however the test ends, the libraries go
  Vision::Shaders.RegisterLibraryText("shaders\\Test.ShaderLib",
                                      "<ShaderLib><Technique name=\"Glow\"><Pass name=\"P0\">"
                                      "<Constant name=\"vColor\" register=\"2\" type=\"float4\"/>"
                                      "<Constant name=\"mWorld\" register=\"4\" type=\"float4x4\" count=\"2\"/>"
                                      "<Sampler name=\"a\"/><Sampler name=\"b\"/></Pass>"
                                      "<Pass name=\"P1\" pixelConstants=\"false\"/></Technique></ShaderLib>");
  // The path differs from the registered one in case and in the kind of slash and still finds the
  // library. The technique's name is matched regardless of case as well, "glow" for "Glow".
  VShaderEffectLib* lib = Vision::Shaders.LoadShaderLibrary("SHADERS/test.shaderlib");
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(Vision::Shaders.LoadShaderLibrary("shaders\\Test.ShaderLib"), lib);  // cached
  VTechniqueConfig cfg;
  VCompiledTechniquePtr tech = Vision::Shaders.CreateTechnique("glow", nullptr, &cfg, 0, lib);
  ASSERT_NE(tech, nullptr);
  EXPECT_EQ(Vision::Shaders.CreateTechnique("Missing", nullptr, &cfg, 0, lib), nullptr);
  // Without a library the technique comes from any library loaded.
  VCompiledTechniquePtr anyLibrary = Vision::Shaders.CreateTechnique("Glow", nullptr, &cfg, 0, nullptr);
  EXPECT_NE(anyLibrary, nullptr);
  ASSERT_EQ(tech->GetShaderCount(), 2);
  VCompiledShaderPass* p0 = tech->GetShader(0);
  EXPECT_EQ(p0->GetSamplerCount(), 2);
  // The second pass is declared with pixelConstants="false", so it has no buffer here and the
  // caller must expect null. The first pass has one, which holds its named constants.
  EXPECT_EQ(tech->GetShader(1)->GetConstantBuffer(1), nullptr);
  VShaderConstantBuffer* buf = p0->GetConstantBuffer(1);
  ASSERT_NE(buf, nullptr);
  const VShaderConstantTableEntry_t* world = buf->m_Table.FindByName("mWorld");
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->m_eValueType, VALUETYPE_FLOAT4x4);
  // A float4x4 takes 4 registers and the constant has 2 elements, so it fills 8 registers from
  // register 4 on, 4 to 11.
  EXPECT_EQ(GetRegisterCountFromValueType(world->m_eValueType) * world->m_iElementCount, 8);
  const float c[4] = {1, 2, 3, 4};
  buf->SetRegisters(2, c, 4, 1);
  buf->SetRegisters(4, c, 4, 8);
  EXPECT_EQ(buf->GetRegister(2), hkvVec4(1, 2, 3, 4));
  // The modified range is one span over both writes: it starts at register 2 and ends at 4 + 8 - 1
  // = 11, and so takes in register 3, which neither write touched.
  EXPECT_EQ(buf->m_iFirstModified, 2);
  EXPECT_EQ(buf->m_iLastModified, 11);
  EXPECT_EQ(buf->GetRegister(40), hkvVec4());
  // Not a library.
  Vision::Shaders.RegisterLibraryText("shaders\\Bad.ShaderLib", "<Other/>");
  EXPECT_EQ(Vision::Shaders.LoadShaderLibrary("shaders\\Bad.ShaderLib"), nullptr);
  EXPECT_EQ(Vision::Shaders.LoadShaderLibrary("shaders\\Absent.ShaderLib"), nullptr);
}

TEST(Renderer, DebugLinesAreRecorded) {
  Vision::Renderer.DrawLine(hkvVec3(0, 0, 0), hkvVec3(1, 2, 3), VColorRef(255, 0, 0, 255), 1.0f);
  const VisFrameRecord_cl& r = Vision::Renderer.GetFrameRecord();
  // The line is recorded under its colour as hexadecimal text, red first and alpha last: 255, 0,
  // 0, 255 becomes "FF0000FF".
  ASSERT_EQ(r.Count("line", "FF0000FF"), 1);
  // The values hold the start point and then the end point, three floats each, so index 5 is the
  // end's z, 3.
  EXPECT_EQ(r.GetEntries("line")[0].m_fValues[5], 3.0f);
  Vision::Renderer.Reset();
}
