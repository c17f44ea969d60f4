// The screen effects' lifetimes: made by the scene manager in every state (no shader
// library, a technique missing, a screen too small for their targets, initialised
// hidden or shown) and taken down by the roads the host takes (the world goes and the
// scene reloads; the scene manager is destroyed, letting go of all its effects, as at
// shut-down and library unload); the texture copy and the outline in the same states;
// and a host that takes the effects down from inside a frame (a render hook, an
// effect's own call to it). Whatever the state, nothing of a destroyed effect stays:
// no context, no render loop, no scratch texture, no reference of the scene manager.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "Base/VTrace.h"
#include "EnginePlugin/PostProcessRenderLoop_cl.h"
#include "EnginePlugin/ScratchTexturePool_cl.h"
#include "MazeScene.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/Frame/VCopyPostProcess.h"
#include "Renderer/ScreenEffects/VCriticalShotedBlur.h"
#include "Renderer/ScreenEffects/VPostProcessDebug.h"
#include "Renderer/ScreenEffects/VPostProcessOutline.h"
#include "Renderer/ScreenEffects/VPostProcessScreenFilter.h"
#include "Renderer/ScreenEffects/VRadialBlur.h"
#include "Renderer/ScreenEffects/VScreenBlur.h"
#include "Renderer/ScreenEffects/VScreenTextureAnimation.h"
#include "Support/EffectTestSupport.h"
#include "Vision/Renderer/VCompiledShaderPass.h"
#include "Vision/VisRenderHooks.h"
#include "Windows/VWindows.h"

namespace {
VQuenvarelSceneManager* SM() { return VQuenvarelSceneManager::GetInstance(); }

const char* const kSystemLibrary = "shaders\\GameSystem.ShaderLib";

// The sample's system shader library without one of its techniques.
std::string SystemLibraryWithout(const char* technique) {
  std::ifstream in(SampleDataPath("shaders/GameSystem.ShaderLib"), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string open = std::string("<Technique name=\"") + technique + "\">", close = "</Technique>";
  const size_t from = text.find(open);
  const size_t to = from == std::string::npos ? from : text.find(close, from);
  if (to == std::string::npos) {
    ADD_FAILURE() << "the sample library has no technique " << technique;
    return text;
  }
  return text.erase(from, to + close.size() - from);
}

// One screen effect of the scene manager: its techniques, the largest screen too small
// for its targets, how the scene manager makes it (hidden or shown) and its reference there.
struct ScreenEffectCase {
  const char* name;
  std::vector<const char*> techniques;
  int tooSmallWidth, tooSmallHeight;
  void (*make)(bool shown);
  VPostProcessingBaseComponent* (*held)();
};

std::vector<ScreenEffectCase> ScreenEffects() {
  return {
      {"critical-shot blur", {"CriticalShotedEffect"}, 0, 0, [](bool shown) { SM()->ShowCriticalShotedBlur(shown, 0); },
       [] { return (VPostProcessingBaseComponent*)SM()->GetCriticalShotedBlur(); }},
      {"radial blur", {"RadialBlurEffect"}, 0, 0,
       [](bool shown) {
         LoadMaze();  // the deferred dungeon set-up makes it, switched off
         SM()->SetRadialBlurMaxTime(10.0f);
         if (shown) SM()->ShowRadialBlur();
       },
       [] { return (VPostProcessingBaseComponent*)SM()->GetRadialBlur(); }},
      {"screen blur",
       {"DownScreen4x4Effect", "GaussXFilterEffect", "GaussYFilterEffect", "ScreenBlurModulateEffect"},
       3, 720,  // a quarter of 3 pixels is none
       [](bool shown) { SM()->ShowScreenBlur(shown ? SCREENBLUR_ADDBLUR : SCREENBLUR_STOP, 5.0f); },
       [] { return (VPostProcessingBaseComponent*)SM()->GetScreenBlur(); }},
      {"screen texture animation", {"ScreenTextureAnimationEffect", "CopyScreenEffect"}, 0, 0,
       [](bool shown) { SM()->ShowScreenTextureAnimation(shown); },
       [] { return (VPostProcessingBaseComponent*)SM()->GetScreenTextureAnimation(); }},
      {"screen filter", {"ScreenFilterEffect"}, 0, 0, [](bool shown) { SM()->ShowPostProcessScreenFilter(shown); },
       [] { return (VPostProcessingBaseComponent*)SM()->GetPostProcessScreenFilter(); }},
      {"debug view", {"DebugEffect"}, 0, 0,
       [](bool shown) {
         SM()->ShowPostProcessDebug(shown);
         if (VPostProcessDebug* debug = SM()->GetPostProcessDebug()) debug->m_eType = VPostProcessDebug::DEBUG_DEPTHMAP;  // it draws
       },
       [] { return (VPostProcessingBaseComponent*)SM()->GetPostProcessDebug(); }},
  };
}

// The state an effect is destroyed in.
enum eState { NO_LIBRARY, NO_TECHNIQUE, SCREEN_TOO_SMALL, INITIALISED_HIDDEN, INITIALISED_SHOWN };
const char* const kStateNames[] = {"no library", "a technique missing", "a screen too small", "initialised, hidden", "initialised, shown"};

// The road the host takes it down by.
enum eRoad { WORLD_GONE_AND_SCENE_RELOADED, SCENE_MANAGER_DESTROYED };
const char* const kRoadNames[] = {"the world goes and the scene reloads", "the scene manager is destroyed"};

struct LifetimeFixture : EffectFixture {
  MazeAnswer maze;
  void SetUp() override {
    EffectFixture::SetUp();
    SystemOption::GetInstance()->SetScreenBlur(true);
    SystemOption::GetInstance()->SetRadialBlur(true);
  }
  void TearDown() override {
    SM()->Destroy();
    Vision::Shaders.Reset();
    EffectFixture::TearDown();
  }
  // The screen (and the renderer with it) at a size.
  void SetScreen(int width, int height) {
    Vision::Video.Initialize(width, height);
    frs->DeInitializeRenderer();
    frs->InitializeRenderer();
  }
  static void Frame() {
    Vision::GetTimer()->Advance(0.02f);
    Vision::Renderer.RenderFrame();
  }
  static const VisFrameRecord_cl& Last() { return Vision::Renderer.GetLastFrameRecord(); }
  // The contexts of the renderer whose render loop calls that post-processor.
  int LoopsCalling(const VPostProcessingBaseComponent* pp) const {
    int n = 0;
    IVRenderContextContainer* list = frs->GetContextContainer();
    for (int i = 0; i < list->GetLength(); ++i) {
      auto* loop = dynamic_cast<PostProcessRenderLoop_cl*>(list->GetContext(i)->GetRenderLoop());
      n += loop && loop->GetPostProcessor() == pp ? 1 : 0;
    }
    return n;
  }
};
}  // namespace

TEST_F(LifetimeFixture, AScreenEffectLeavesNothingBehindWhateverStateItIsDestroyedIn) {
  for (const ScreenEffectCase& c : ScreenEffects()) {
    // Every state, a missing technique once for each of the effect's techniques.
    std::vector<std::pair<eState, const char*>> states = {{NO_LIBRARY, ""}};
    for (const char* t : c.techniques) states.emplace_back(NO_TECHNIQUE, t);
    states.insert(states.end(), {{SCREEN_TOO_SMALL, ""}, {INITIALISED_HIDDEN, ""}, {INITIALISED_SHOWN, ""}});
    for (const auto& [state, technique] : states)
      for (eRoad road : {WORLD_GONE_AND_SCENE_RELOADED, SCENE_MANAGER_DESTROYED}) {
        SCOPED_TRACE(std::string(c.name) + ", " + kStateNames[state] + " " + technique + ", " + kRoadNames[road]);
        Vision::Shaders.Reset();
        if (state == NO_LIBRARY) Vision::Shaders.RegisterLibraryText(kSystemLibrary, "<NotAShaderLibrary/>");
        if (state == NO_TECHNIQUE) Vision::Shaders.RegisterLibraryText(kSystemLibrary, SystemLibraryWithout(technique).c_str());
        if (state == SCREEN_TOO_SMALL)
          SetScreen(c.tooSmallWidth, c.tooSmallHeight);
        else
          SetScreen(320, 180);
        SM()->Init();

        const bool made = state == INITIALISED_HIDDEN || state == INITIALISED_SHOWN;
        c.make(state != INITIALISED_HIDDEN);
        VPostProcessingBaseComponent* pp = c.held();
        ASSERT_NE(pp, nullptr);
        EXPECT_EQ(pp->IsInitialized(), made);
        // Uninitialised, it holds no context: none of the renderer's would call it.
        EXPECT_EQ(LoopsCalling(pp), made ? 1 : 0);
        if (!made) { EXPECT_EQ(pp->GetTargetContext(), nullptr); }
        Frame();
        EXPECT_EQ(!Last().GetDraws().empty(), state == INITIALISED_SHOWN);

        if (road == WORLD_GONE_AND_SCENE_RELOADED) {
          TriggerEngine(Vision::Callbacks.OnWorldDeInit);
          TriggerEngine(Vision::Callbacks.OnBeforeSceneLoaded);
        } else {
          SM()->Destroy();  // it lets go of every effect it made
        }
        // A context left on the renderer would call the destroyed effect in this frame.
        Frame();
        EXPECT_TRUE(Last().GetDraws().empty());
        EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);
        EXPECT_EQ(frs->GetComponentCount(), 0);
        if (road == SCENE_MANAGER_DESTROYED) { EXPECT_EQ(c.held(), nullptr); }
        SM()->Destroy();
        EXPECT_EQ(c.held(), nullptr);
        EXPECT_EQ(ScratchTexturePool_cl::GlobalManager().GetUsedCount(), 0);
      }
  }
}

namespace {
// A pass class of the host's whose set-up throws the host's exception.
class ThrowingSetUpPass : public VCompiledShaderPass {
 public:
  void PostCompileFunction(VShaderEffectResource*, VShaderPassResource*) override {
    throw std::runtime_error("the host's pass set-up failed");
  }
  V_DECLARE_DYNCREATE(ThrowingSetUpPass)
};
}  // namespace

V_IMPLEMENT_DYNCREATE(ThrowingSetUpPass, VCompiledShaderPass, &Vision::GetEngineModule())

// A screen effect made on the renderer whose set-up a callee ends by throwing (a pass class
// of the host's, as its technique is made): the exception goes on to the maker, and nothing
// of the attempt stays: no context on the renderer whose loop would call the effect, no
// scratch texture, no reference of the scene manager (the effect, constructed, is nobody's).
TEST_F(LifetimeFixture, AScreenEffectWhoseSetUpThrowsLeavesNothingBehind) {
  const struct {
    const char* name;
    VPostProcessingBaseComponent* (*make)(IVRendererNode* node);
    VPostProcessingBaseComponent* (*held)();
  } cases[] = {
      {"screen filter", [](IVRendererNode* node) -> VPostProcessingBaseComponent* { return new VPostProcessScreenFilter(node); },
       [] { return (VPostProcessingBaseComponent*)SM()->GetPostProcessScreenFilter(); }},
      {"radial blur", [](IVRendererNode* node) -> VPostProcessingBaseComponent* { return new VRadialBlur(node); },
       [] { return (VPostProcessingBaseComponent*)SM()->GetRadialBlur(); }},
  };
  Vision::Shaders.Reset();
  Vision::Shaders.RegisterLibraryText(kSystemLibrary,
                                      "<ShaderLib><Technique name=\"ScreenFilterEffect\"><Pass name=\"P\" class=\"ThrowingSetUpPass\"/></Technique>"
                                      "<Technique name=\"RadialBlurEffect\"><Pass name=\"P\" class=\"ThrowingSetUpPass\"/></Technique></ShaderLib>");
  SetScreen(320, 180);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(c.make(frs), std::runtime_error);
    EXPECT_EQ(c.held(), nullptr);
    EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);
    EXPECT_EQ(ScratchTexturePool_cl::GlobalManager().GetUsedCount(), 0);
    Frame();
    EXPECT_TRUE(Last().GetDraws().empty());
  }
}

TEST_F(LifetimeFixture, TheTextureCopyAndTheOutlineLeaveNothingBehindEither) {
  // The texture copy, placed on the renderer as a scene holds it, in each state.
  for (eState state : {NO_LIBRARY, NO_TECHNIQUE, SCREEN_TOO_SMALL, INITIALISED_SHOWN}) {
    SCOPED_TRACE(kStateNames[state]);
    Vision::Shaders.Reset();
    if (state == NO_LIBRARY) Vision::Shaders.RegisterLibraryText(kSystemLibrary, "<NotAShaderLibrary/>");
    if (state == NO_TECHNIQUE) Vision::Shaders.RegisterLibraryText(kSystemLibrary, SystemLibraryWithout("CopyScreenEffect").c_str());
    SetScreen(state == SCREEN_TOO_SMALL ? 0 : 320, state == SCREEN_TOO_SMALL ? 0 : 180);
    VSmartPtr<VCopyPostProcess> copy = static_cast<VCopyPostProcess*>(VCopyPostProcess::CreateObject());
    frs->AddComponent(copy);
    copy->InitializePostProcessor();
    EXPECT_EQ(copy->IsInitialized(), state == INITIALISED_SHOWN);
    EXPECT_EQ(frs->GetContextContainer()->GetLength(), state == INITIALISED_SHOWN ? 1 : 0);
    EXPECT_EQ(copy->GetCopyTexture() != nullptr, state == INITIALISED_SHOWN);
    frs->RemoveComponent(copy);
    copy = nullptr;
    Frame();
    EXPECT_TRUE(Last().GetDraws().empty());
    EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);
    EXPECT_EQ(ScratchTexturePool_cl::GlobalManager().GetUsedCount(), 0);
  }

  // The outline never sets its chain up itself; one set up and destroyed takes its context along.
  SetScreen(320, 180);
  VSmartPtr<VPostProcessOutline> outline = new VPostProcessOutline(frs);
  outline->InitializePostProcessor();
  EXPECT_FALSE(outline->IsInitialized());
  EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);
  VisRenderContext_cl* target = new VisRenderContext_cl(false);
  target->SetName("OutlineTarget");
  outline->SetUpChain(nullptr, target, nullptr, nullptr, 320, 180, false, nullptr);
  EXPECT_EQ(LoopsCalling(outline), 1);
  outline = nullptr;
  Frame();
  EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);
}

namespace {
// A host that shuts the scene manager down (every screen effect goes) from inside a frame:
// when one line of the screen texture animation's debugger output reaches it, or from the
// scene's render hook that comes before the post-processors.
struct HostShuttingDownInAFrame : IVisCallbackHandler_cl {
  std::string m_sLine;  // empty: at the render hook
  int m_iCalls = 0;
  static HostShuttingDownInAFrame*& Current() {
    static HostShuttingDownInAFrame* s = nullptr;
    return s;
  }
  explicit HostShuttingDownInAFrame(const char* line) : m_sLine(line) {
    Current() = this;
    if (m_sLine.empty()) Vision::Callbacks.OnRenderPassHook.RegisterCallback(this);
    else VTrace::SetListener(&Listen);
  }
  ~HostShuttingDownInAFrame() override {
    Vision::Callbacks.OnRenderPassHook.DeregisterCallback(this);
    VTrace::SetListener(nullptr);
    Current() = nullptr;
  }
  void ShutDown() {
    ++m_iCalls;
    SM()->Destroy();
  }
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    if (static_cast<VisRenderHookDataObject_cl*>(d)->m_iEntryConst == VRH_PRE_POSTPROCESSORS && m_iCalls == 0) ShutDown();
  }
  static void Listen(const char* channel, const char* text) {
    if (strcmp(channel, "debugger") == 0 && Current() && Current()->m_sLine == text) Current()->ShutDown();
  }
};
}  // namespace

TEST_F(LifetimeFixture, AHostThatTakesTheEffectsDownInsideAFrameEndsTheFrameSafely) {
  SetDebuggerAttached(true);
  const struct {
    const char* line;            // where the host shuts down ("": the render hook before the post-processors)
    size_t animation, copy;      // the texture animation's draws of its two passes in that frame
    int before;                  // the other effects' draws in that frame
  } cases[] = {
      {"", 0, 0, 0},
      {"Screen Texture Animation Draw2DBuffer Render Begin \n", 1, 0, 6},
      {"Screen Texture Animation Draw2DBuffer Render End \n", 1, 0, 6},
      {"Screen Texture Animation Draw2DBuffer Render End To End\n", 1, 1, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.line ? c.line : "render hook");
    SetScreen(320, 180);
    SM()->Init();
    // Every screen effect shown: the texture animation (last of them) calls the host in its frame.
    SM()->ShowScreenTextureAnimation(true);
    SM()->ShowScreenBlur(SCREENBLUR_ADDBLUR, 5.0f);
    SM()->ShowCriticalShotedBlur(true, 1);
    SM()->ShowPostProcessScreenFilter(true);
    {
      HostShuttingDownInAFrame host(c.line);
      Frame();
      EXPECT_EQ(host.m_iCalls, 1);
    }
    // What ran before the host's call drew; the texture animation's copy pass draws only
    // while the effect is still there.
    EXPECT_EQ(Last().GetDraws("ScreenTextureAnimation").size(), c.animation);
    EXPECT_EQ(Last().GetDraws("CopyScreen").size(), c.copy);
    EXPECT_EQ((int)Last().GetDraws().size() - (int)(c.animation + c.copy), c.before);
    EXPECT_EQ(SM()->GetScreenTextureAnimation(), nullptr);
    EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);
    EXPECT_EQ(frs->GetComponentCount(), 0);
    Frame();
    EXPECT_TRUE(Last().GetDraws().empty());
    EXPECT_EQ(ScratchTexturePool_cl::GlobalManager().GetUsedCount(), 0);
  }
}
