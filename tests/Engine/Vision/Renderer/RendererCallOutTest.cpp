// The renderer's frame calls out to visibility collectors, to the handlers of the
// visibility notice and to render loops, which may take away what the frame works with:
// the context's loop, the collector, or the frame itself (a loop that renders a frame of
// its own); making a technique calls out to the pass classes and to whoever hears its
// warnings, who may let go of the shader library it reads; the render-loop helper's draws
// call the passes' per-object callbacks, which may change the entity drawn (its model,
// its shader set and with it the list of draws) or empty the list of objects drawn. The
// work goes on with what it holds; the sanitizer build checks that nothing freed is touched.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Base/VOnExit.h"
#include "Support/EngineScopes.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VCompiledShaderPass.h"
#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/Renderer/VisRenderLoopHelper_cl.h"
#include "Vision/Renderer/VisShaderSet_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisionRenderLoop_cl.h"
#include "Vision/Renderer/VisionVisibilityCollector_cl.h"
#include "Vision/Vision.h"

namespace {
struct CountingLoop : IVisRenderLoop_cl {
  std::function<void()> onRender;
  int runs = 0;
  void OnDoRenderLoop(void*) override {
    ++runs;
    if (auto once = std::move(onRender)) once();
  }
};

// A collector that runs an action once when it determines what its context sees.
struct ActingCollector : IVisVisibilityCollector_cl {
  std::function<void(VisRenderContext_cl*)> onDetermine;
  void PerformVisibilityDetermination(VisRenderContext_cl* context) override {
    if (auto once = std::move(onDetermine)) once(context);
  }
};

// A handler of the visibility notice; the first to be called (sorting key -1) may act.
struct VisibilityHandler : IVisCallbackHandler_cl {
  int64_t key = 0;
  std::function<void(VisVisibilityDataObject_cl*)> onNotice;
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    if (onNotice) onNotice(static_cast<VisVisibilityDataObject_cl*>(d));
  }
  int64_t GetCallbackSortingKey(VCallback*) override { return key; }
};
}  // namespace

// Each row takes something away from inside the visibility step of a context: the
// frame renders what is still there (a context that lost its loop draws nothing), the
// collector lives until its work and the notice are over, and the frame ends.
TEST(RendererCallOut, VisibilityStepsThatTakeAwayTheLoopOrTheCollector) {
  // The collector takes its context's loop away.
  {
    VisRenderContextPtr context = new VisRenderContext_cl();
    context->SetName("lost its loop");
    VSmartPtr<CountingLoop> loop = new CountingLoop();
    context->SetRenderLoop(loop);
    VSmartPtr<ActingCollector> collector = new ActingCollector();
    collector->onDetermine = [](VisRenderContext_cl* c) { c->SetRenderLoop(nullptr); };
    context->SetVisibilityCollector(collector);
    Vision::Renderer.AddContext(context);
    const int frames = Vision::Renderer.GetFrameCount();
    Vision::Renderer.RenderFrame();
    EXPECT_EQ(Vision::Renderer.GetFrameCount(), frames + 1);
    EXPECT_EQ(loop->runs, 0);
    Vision::Renderer.RenderFrame();  // no loop, no collector's action: an ordinary frame
    EXPECT_EQ(loop->runs, 0);
    Vision::Renderer.RemoveContext(context);
  }
  // A handler of the visibility notice takes the collector off its context; the handlers
  // after it still read the collector of the notice.
  {
    VisRenderContextPtr context = new VisRenderContext_cl();
    context->SetName("lost its collector");
    context->SetCamera(new VisContextCamera_cl());
    VSmartPtr<CountingLoop> loop = new CountingLoop();
    context->SetRenderLoop(loop);
    context->SetVisibilityCollector(new VisionVisibilityCollector_cl());
    VisibilityHandler first, second;
    first.key = -1;
    first.onNotice = [](VisVisibilityDataObject_cl* d) { d->m_pContext->SetVisibilityCollector(nullptr); };
    int readBySecond = -1;
    second.onNotice = [&readBySecond](VisVisibilityDataObject_cl* d) {
      readBySecond = d->m_pCollector->GetNumVisibleSceneElements(VIS_SCENEELEMENTTYPE_ENTITY);
    };
    Vision::Callbacks.OnVisibilityPerformed.RegisterCallback(&first);
    Vision::Callbacks.OnVisibilityPerformed.RegisterCallback(&second);
    Vision::Renderer.AddContext(context);
    Vision::Renderer.RenderFrame();
    Vision::Callbacks.OnVisibilityPerformed.DeregisterCallback(&first);
    Vision::Callbacks.OnVisibilityPerformed.DeregisterCallback(&second);
    EXPECT_EQ(readBySecond, 0);
    EXPECT_EQ(context->GetVisibilityCollector(), nullptr);
    EXPECT_EQ(loop->runs, 1);
    Vision::Renderer.RemoveContext(context);
  }
  Vision::Renderer.Reset();
}

// A render loop that renders a frame of its own while the renderer's frame runs (after
// adding contexts, so the renderer's lists of the frame would grow): refused with a
// warning; the frame runs every context it gathered once, and the contexts added meanwhile
// render from the next frame on.
TEST(RendererCallOut, ALoopThatRendersAFrameOfItsOwnIsRefused) {
  std::vector<VisRenderContextPtr> added;
  std::vector<VSmartPtr<CountingLoop>> loops;
  auto addContext = [&](float priority) {
    VisRenderContextPtr c = new VisRenderContext_cl();
    c->SetPriority(priority);
    loops.push_back(new CountingLoop());
    c->SetRenderLoop(loops.back());
    Vision::Renderer.AddContext(c);
    added.push_back(c);
  };
  for (int i = 0; i < 3; ++i) addContext((float)i);
  loops[0]->onRender = [&] {
    for (int i = 0; i < 16; ++i) addContext(100.0f + (float)i);
    Vision::Renderer.RenderFrame();
  };
  const int frames = Vision::Renderer.GetFrameCount();
  Vision::Error.ClearRecords();
  Vision::Renderer.RenderFrame();
  EXPECT_EQ(Vision::Renderer.GetFrameCount(), frames + 1);
  ASSERT_EQ(Vision::Error.GetWarnings().size(), 1u);
  EXPECT_NE(Vision::Error.GetWarnings()[0].find("inside a frame's rendering"), std::string::npos) << Vision::Error.GetWarnings()[0];
  ASSERT_EQ(loops.size(), 19u);
  for (size_t i = 0; i < loops.size(); ++i) EXPECT_EQ(loops[i]->runs, i < 3 ? 1 : 0) << i;
  Vision::Renderer.RenderFrame();
  for (size_t i = 0; i < loops.size(); ++i) EXPECT_EQ(loops[i]->runs, i < 3 ? 2 : 1) << i;
  for (const VisRenderContextPtr& c : added) Vision::Renderer.RemoveContext(c);
  Vision::Renderer.Reset();
}

// A technique made from a library whose passes' set-up reaches a host that lets go of
// every library (here: the warning about a pass class that is not known, heard by a report
// callback): the technique is made whole from the library as it was read.
TEST(RendererCallOut, ATechniqueIsMadeWholeWhenItsLibraryIsLetGoOfMeanwhile) {
  const ShaderProviderScope shaders;
  Vision::Shaders.RegisterLibraryText("shaders\\Released.ShaderLib",
                                      "<ShaderLib><Technique name=\"Lit\"><Pass name=\"P0\" class=\"NoSuchPassClass\"/>"
                                      "<Pass name=\"P1\"><Constant name=\"vColor\" register=\"2\" type=\"float4\"/></Pass>"
                                      "<Pass name=\"P2\"/></Technique></ShaderLib>");
  ASSERT_NE(Vision::Shaders.LoadShaderLibrary("shaders\\Released.ShaderLib"), nullptr);
  struct Releaser {
    static BOOL Call(const char*, VisApiMessageType_e, void*) {
      Vision::Shaders.ReleaseLibraries();
      return TRUE;
    }
  };
  VCompiledTechniquePtr tech;
  {
    Vision::Error.AddReportCallback(&Releaser::Call, nullptr);
    const VOnExit unhook([] { Vision::Error.RemoveReportCallback(&Releaser::Call, nullptr); });
    VTechniqueConfig cfg;
    tech = Vision::Shaders.CreateTechnique("Lit", nullptr, &cfg, 0, nullptr);
  }
  ASSERT_NE(tech, nullptr);
  ASSERT_EQ(tech->GetShaderCount(), 3);
  EXPECT_STREQ(tech->GetShader(1)->GetName(), "P1");
  ASSERT_NE(tech->GetShader(1)->GetConstantBuffer(1), nullptr);
  EXPECT_NE(tech->GetShader(1)->GetConstantBuffer(1)->m_Table.FindByName("vColor"), nullptr);
  EXPECT_STREQ(tech->GetShader(2)->GetName(), "P2");
  EXPECT_EQ(Vision::Shaders.GetLibraryCount(), 0);
}

namespace {
// A pass class of the host's that counts its live passes and throws the host's exception
// where it is told to: as its set-up ends, or as it is given a parameter.
class ThrowingHostPass : public VCompiledShaderPass {
 public:
  enum Where { NOWHERE, POST_COMPILE, PARAMETER };
  ThrowingHostPass() { ++s_iAlive; }
  ~ThrowingHostPass() override { --s_iAlive; }
  void PostCompileFunction(VShaderEffectResource*, VShaderPassResource*) override {
    if (s_eThrowAt == POST_COMPILE && ++s_iCalls == s_iThrowAtCall) throw std::runtime_error("host pass set-up failed");
  }
  bool UpdateShaderParam(const char* szName, const char* szValue) override {
    if (s_eThrowAt == PARAMETER && ++s_iCalls == s_iThrowAtCall) throw std::runtime_error("host pass parameter failed");
    return VCompiledShaderPass::UpdateShaderParam(szName, szValue);
  }
  static inline int s_iAlive = 0;
  static inline Where s_eThrowAt = NOWHERE;
  static inline int s_iCalls = 0, s_iThrowAtCall = 0;
  V_DECLARE_DYNCREATE(ThrowingHostPass)
};
}  // namespace

V_IMPLEMENT_DYNCREATE(ThrowingHostPass, VCompiledShaderPass, &Vision::GetEngineModule())

// A pass class's code that throws while a technique is made ends the making: the exception
// goes on to the caller, and neither the technique nor any of its passes (those made before
// and the one that threw) lives on.
TEST(RendererCallOut, ATechniqueWhosePassThrowsLeavesNothingBehind) {
  const ShaderProviderScope shaders;
  const VOnExit quiet([] { ThrowingHostPass::s_eThrowAt = ThrowingHostPass::NOWHERE; });
  Vision::Shaders.RegisterLibraryText("shaders\\Throwing.ShaderLib",
                                      "<ShaderLib><Technique name=\"Lit\"><Pass name=\"P0\" class=\"ThrowingHostPass\"/>"
                                      "<Pass name=\"P1\" class=\"ThrowingHostPass\"/><Pass name=\"P2\" class=\"ThrowingHostPass\"/>"
                                      "</Technique></ShaderLib>");
  VShaderEffectLib* lib = Vision::Shaders.LoadShaderLibrary("shaders\\Throwing.ShaderLib");
  ASSERT_NE(lib, nullptr);
  const struct {
    const char* name;
    ThrowingHostPass::Where where;
    int call;
  } cases[] = {{"the first pass's set-up", ThrowingHostPass::POST_COMPILE, 1},
               {"the last pass's set-up", ThrowingHostPass::POST_COMPILE, 3},
               {"the second pass's parameter", ThrowingHostPass::PARAMETER, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ThrowingHostPass::s_eThrowAt = c.where;
    ThrowingHostPass::s_iCalls = 0;
    ThrowingHostPass::s_iThrowAtCall = c.call;
    VTechniqueConfig cfg;
    VCompiledTechniquePtr tech;
    EXPECT_THROW(tech = Vision::Shaders.CreateTechnique("Lit", "Scale=1;", &cfg, 0, lib), std::runtime_error);
    EXPECT_EQ(tech, nullptr);
    EXPECT_EQ(ThrowingHostPass::s_iAlive, 0);
  }
  // Made without a throw, the technique holds its three passes, and they go with it.
  ThrowingHostPass::s_eThrowAt = ThrowingHostPass::NOWHERE;
  VTechniqueConfig cfg;
  VCompiledTechniquePtr tech = Vision::Shaders.CreateTechnique("Lit", "Scale=1;", &cfg, 0, lib);
  ASSERT_NE(tech, nullptr);
  EXPECT_EQ(tech->GetShaderCount(), 3);
  EXPECT_EQ(ThrowingHostPass::s_iAlive, 3);
  tech = nullptr;
  EXPECT_EQ(ThrowingHostPass::s_iAlive, 0);
}

namespace {
// The per-object callback of the pass below: runs an action once, at its first call.
std::function<void()> g_OnFirstDraw;
int ActOnFirstDraw(int, VisRenderItem_t*, VCompiledShaderPass*) {
  if (auto once = std::move(g_OnFirstDraw)) once();
  return 0;
}
}  // namespace

// Each row draws through the render-loop helper while the pass's callback, at the first
// object, changes what the draw was given: the entity's shader set whose list of draws is
// being walked, the entity's model whose name the draw records, the list of mesh-buffer
// objects being drawn. Every draw due is made (the model's name as it is when recorded).
TEST(RendererCallOut, PerObjectCallbacksThatChangeWhatTheDrawWasGiven) {
  const EngineRunScope engine;
  ASSERT_TRUE(Vision::Init());
  const VOnExit reset([] {
    g_OnFirstDraw = nullptr;
    Vision::Renderer.GetFrameRecord().Clear();
  });
  VCompiledTechniquePtr tech = new VCompiledTechnique("T");
  tech->AddShader(new VCompiledShaderPass("P"));
  VCompiledShaderPass* pass = tech->GetShader(0);
  pass->SetConstantsCallback(&ActOnFirstDraw);
  VSmartPtr<VDynamicMesh> mesh = new VDynamicMesh("Models\\Crate.model");
  mesh->AddSurface("Wood");
  mesh->AddSurface("Iron");
  mesh->AddSurface("Rope");
  VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  ASSERT_NE(e, nullptr);
  struct Case {
    const char* name;
    std::function<void()> draw, onFirstDraw;
    int draws;
  } cases[] = {
      {"a surface shader list that is the entity's set's, the set taken away",
       [e] {
         const VisDrawCallInfo_t* calls = nullptr;
         const int count = e->GetActiveShaderSet()->GetShaderAssignmentList(&calls);
         Vision::RenderLoopHelper.RenderEntityWithSurfaceShaderList(e, count, calls);
       },
       [e] { e->SetShaderSet(nullptr); }, 3},
      {"the entity's model changed while a pass list draws it", [e, pass] {
         VCompiledShaderPass* passes[2] = {pass, pass};
         Vision::RenderLoopHelper.RenderEntityWithShaders(e, 2, passes);
       },
       [e] { e->SetMesh("Models\\Barrel.model"); }, 2},
      {"the entity's model changed while drawn whole under its model's name",
       [e, pass] { Vision::RenderLoopHelper.RenderEntityWithShader(e->GetMeshFileName(), *pass, e); },
       [e] { e->SetMesh("Models\\Barrel.model"); }, 1},
  };
  for (const Case& c : cases) {
    e->SetMesh(mesh);
    e->SetShaderSet(VisShaderSet_cl::BuildForDynamicMesh(mesh, tech));
    Vision::Renderer.GetFrameRecord().Clear();
    g_OnFirstDraw = c.onFirstDraw;
    c.draw();
    EXPECT_FALSE(g_OnFirstDraw) << c.name;
    EXPECT_EQ((int)Vision::Renderer.GetFrameRecord().GetDraws().size(), c.draws) << c.name;
  }
  // The list of mesh-buffer objects emptied by the callback: the object being drawn is
  // drawn, the others are gone.
  {
    const auto objects = std::make_unique<VisMeshBufferObjectCollection_cl>();
    for (int i = 0; i < 3; ++i) objects->AppendEntry(new VisMeshBufferObject_cl());
    Vision::Renderer.GetFrameRecord().Clear();
    g_OnFirstDraw = [list = objects.get()] { list->Clear(); };
    Vision::RenderLoopHelper.RenderMeshBufferObjectsWithShader(*objects, *pass, 0xFFFFFFFFu);
    EXPECT_EQ(Vision::Renderer.GetFrameRecord().GetDraws().size(), 1u);
  }
  Vision::DeInit();
}

// A pass's callback, at the first draw, lets go of what the draws of an entity's pass list
// still need: the entity (one outside the game, held by its maker alone) or a later pass
// of the list (held by its technique alone). The entity and the passes listed are held
// until the list is drawn: every draw due is made, and what was let go of goes after.
TEST(RendererCallOut, APassListWhoseCallbackLetsGoOfTheEntityOrALaterPass) {
  const EngineRunScope engine;
  ASSERT_TRUE(Vision::Init());
  const VOnExit reset([] {
    g_OnFirstDraw = nullptr;
    Vision::Renderer.GetFrameRecord().Clear();
  });
  struct Case {
    const char* name;
    bool dropEntity;  // else the second pass's technique
  } cases[] = {{"the entity", true}, {"the second pass", false}};
  for (const Case& c : cases) {
    VCompiledTechniquePtr first = new VCompiledTechnique("First");
    first->AddShader(new VCompiledShaderPass("P1"));
    first->GetShader(0)->SetConstantsCallback(&ActOnFirstDraw);
    VCompiledTechniquePtr second = new VCompiledTechnique("Second");
    second->AddShader(new VCompiledShaderPass("P2"));
    VWeakRef<VisBaseEntity_cl> weak;
    VisBaseEntityPtr entity = new VisBaseEntity_cl();
    entity->SetMesh("Models\\Crate.model");
    weak = entity.GetPtr();
    VisBaseEntity_cl* e = entity;
    VCompiledShaderPass* passes[2] = {first->GetShader(0), second->GetShader(0)};
    g_OnFirstDraw = [&] { c.dropEntity ? (void)(entity = nullptr) : (void)(second = nullptr); };
    Vision::Renderer.GetFrameRecord().Clear();
    Vision::RenderLoopHelper.RenderEntityWithShaders(e, 2, passes);
    EXPECT_FALSE(g_OnFirstDraw) << c.name;
    const std::vector<VisDrawRecord_t>& draws = Vision::Renderer.GetFrameRecord().GetDraws();
    ASSERT_EQ(draws.size(), 2u) << c.name;
    EXPECT_EQ(draws[1].m_sPass, "P2") << c.name;
    EXPECT_EQ(draws[1].m_sObject, "Models\\Crate.model") << c.name;
    EXPECT_EQ(weak.Get() == nullptr, c.dropEntity) << c.name;
  }
  Vision::DeInit();
}

namespace {
// A collector that lists the entities given to it as the visible ones.
struct ListingCollector : IVisVisibilityCollector_cl {
  ListingCollector() { ++s_iAlive; }
  ~ListingCollector() override { --s_iAlive; }
  static int s_iAlive;
  std::vector<VisBaseEntity_cl*> entities;
  void PerformVisibilityDetermination(VisRenderContext_cl*) override {
    ClearVisibleSceneElements();
    for (VisBaseEntity_cl* e : entities) AddVisibleSceneElement(VIS_SCENEELEMENTTYPE_ENTITY, e);
  }
};
int ListingCollector::s_iAlive = 0;
}  // namespace

// The scene loop draws the visible entities that carry a shader set of their own; a pass's
// callback at the first entity takes the collector off the context, which held it alone.
// The collector lives until the loop is done with what it found: every entity it listed
// is drawn, and the collector goes after the frame.
TEST(RendererCallOut, TheSceneLoopsCallbackTakesTheCollectorOffItsContext) {
  const EngineRunScope engine;
  ASSERT_TRUE(Vision::Init());
  const VOnExit reset([] {
    g_OnFirstDraw = nullptr;
    Vision::Renderer.Reset();
  });
  VCompiledTechniquePtr tech = new VCompiledTechnique("T");
  tech->AddShader(new VCompiledShaderPass("P"));
  tech->GetShader(0)->SetConstantsCallback(&ActOnFirstDraw);
  VSmartPtr<VDynamicMesh> mesh = new VDynamicMesh("Models\\Crate.model");
  mesh->AddSurface("Wood");
  VisRenderContextPtr context = new VisRenderContext_cl();
  context->SetName("scene");
  context->SetRenderLoop(new VisionRenderLoop_cl());
  VSmartPtr<ListingCollector> collector = new ListingCollector();
  for (int i = 0; i < 3; ++i) {
    VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
    ASSERT_NE(e, nullptr);
    e->SetMesh(mesh);
    e->SetShaderSet(VisShaderSet_cl::BuildForDynamicMesh(mesh, tech));
    collector->entities.push_back(e);
  }
  context->SetVisibilityCollector(collector);
  collector = nullptr;  // the context holds it alone
  g_OnFirstDraw = [&context] { context->SetVisibilityCollector(nullptr); };
  Vision::Renderer.AddContext(context);
  Vision::Renderer.RenderFrame();
  EXPECT_FALSE(g_OnFirstDraw);
  EXPECT_EQ(context->GetVisibilityCollector(), nullptr);
  EXPECT_EQ(ListingCollector::s_iAlive, 0);
  int entityDraws = 0;
  for (const VisDrawRecord_t& d : Vision::Renderer.GetLastFrameRecord().GetDraws()) entityDraws += d.m_sKind == "entity" ? 1 : 0;
  EXPECT_EQ(entityDraws, 3);
  Vision::Renderer.RemoveContext(context);
  Vision::DeInit();
}
