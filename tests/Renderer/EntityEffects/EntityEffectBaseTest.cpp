/*
 * Tests the shared base of the per-entity effects through a minimal effect that draws nothing. A
 * manager takes a description, and CreatePostProcess makes its post-processor and puts a pre-pass
 * and a composite context on the renderer node. From then on the manager's Tick and two engine
 * callbacks decide whether the effect stays on, depending on whether records are left. The tests
 * change one field of the description, or take the shader library away, and look at the contexts,
 * flags and log that result. They work on engine-wide state (callbacks, data roots, error
 * records), so what one round leaves behind can reach the next.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "Base/VOnExit.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Plugin/CDebugLog.h"
#include "Renderer/EntityEffects/VEntityEffectManagerBase.h"
#include "Renderer/EntityEffects/VEntityEffectPostProcessBase.h"
#include "Renderer/ScreenEffects/VRadialBlur.h"
#include "Support/EffectTestSupport.h"
#include "Support/EngineScopes.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

// A new per-entity effect written the way the game's effects are: a description,
// a render loop for the pre-pass and a manager with its own record list.
namespace {
// Does nothing because no test here renders a frame; the contexts just need a loop whose identity
// can be compared.
struct GlowLoop : IVisRenderLoop_cl {
  void OnDoRenderLoop(void*) override {}
};

// Each caller gets its own copy and may change single fields. The composite offset is lost on
// purpose: floats between 2^23 and 2^24 lie 1 apart, so 10002000 + 0.001 rounds back to 10002000.
VEntityEffectPostProcessDesc_t GlowDesc() {
  return {
      .szClassName = "VGlowPostProcess",
      .fPriority = 10002000.0f,
      .szPrePassContextName = "GlowPrePass",
      .fPrePassPriority = 9999990.0f,
      .szPrePassTextureName = "GlowTexture",
      .bMultisampledPrePass = true,
      .szCompositeContextName = "GlowComposite",
      .fCompositeOffset = 0.001f,
      .szCompositeTechnique = "PostProcessMovementEffect",
  };
}

class GlowPostProcess : public VEntityEffectPostProcessBase {
 public:
  // The manager may be null. Construction creates no contexts, so a test without a manager has to
  // call InitializePostProcessor itself.
  GlowPostProcess(const VEntityEffectPostProcessDesc_t& desc, VEntityEffectManagerBase* manager, IVRendererNode* node)
      : VEntityEffectPostProcessBase(desc, manager, node) {}
  VSmartPtr<GlowLoop> m_spLoop = new GlowLoop();

 protected:
  // Hands out the same loop on each call while the member keeps its reference, so a repeated
  // initialisation reuses it.
  IVisRenderLoop_cl* _CreatePrePassRenderLoop(VisRenderContext_cl*, VisRenderContext_cl*) override { return m_spLoop; }
};

class GlowManager : public VEntityEffectManagerBase {
 public:
  // The description is taken by value because it is used later, when CreatePostProcess asks for
  // the post-processor.
  explicit GlowManager(const VEntityEffectManagerDesc_t& desc, VEntityEffectPostProcessDesc_t ppDesc = GlowDesc())
      : VEntityEffectManagerBase(desc), m_PostProcessDesc(ppDesc) {}
  // ShutDown has to run here and not in the base destructor: by then m_Records would be gone and
  // virtual calls would no longer reach the overrides of this class.
  ~GlowManager() override { ShutDown(); }
  void RemoveAll() override {
    m_Records.clear();
    ++m_iRemoveAllCalls;
  }
  int GetRecordCount() const override { return (int)m_Records.size(); }
  // The values mean nothing; just the number of entries counts.
  std::vector<int> m_Records;
  int m_iRemoveAllCalls = 0;
  std::vector<float> m_Ticks;

 protected:
  VEntityEffectPostProcessBase* _NewPostProcess(IVRendererNode* node) override { return new GlowPostProcess(m_PostProcessDesc, this, node); }
  // Keeps the time steps so a test can see that a tick reaches the records, even when there are
  // none.
  void _TickRecords(float t) override { m_Ticks.push_back(t); }

 private:
  VEntityEffectPostProcessDesc_t m_PostProcessDesc;
};

// The pointers serve for comparison and must not be dereferenced, since a handler may already be
// destroyed when the list is read.
struct Registration_t {
  IVisCallbackHandler_cl* handler;
  VCallback* callback;
  bool registered;
};
// Global because the observer is a plain function without a context argument. Clear it before each
// recording.
std::vector<Registration_t> g_Registrations;
void Observe(VCallback* cb, IVisCallbackHandler_cl* h, bool registered) { g_Registrations.push_back({h, cb, registered}); }
// The events of one handler, as (callback, registered).
std::vector<std::pair<VCallback*, bool>> EventsOf(const void* handler) {
  // Entries keep the order in which they were recorded. Comparing with an untyped address works as
  // long as the handler base sits at the start of the manager object.
  std::vector<std::pair<VCallback*, bool>> out;
  for (const auto& r : g_Registrations)
    if (r.handler == handler) out.emplace_back(r.callback, r.registered);
  return out;
}

void Trigger(VisCallback_cl& cb) {
  IVisCallbackDataObject_cl d(&cb);
  cb.TriggerCallbacks(&d);
}

// Returns the first position of the context in the node's container, or -1 when it is absent.
int IndexOf(IVRendererNode* node, VisRenderContext_cl* c) {
  IVRenderContextContainer* list = node->GetContextContainer();
  for (int i = 0; i < list->GetLength(); ++i)
    if (list->GetContext(i) == c) return i;
  return -1;
}

// An initialised forward renderer in slot 0 and, unless a test takes it away, the sample shader libraries.
using EntityEffectFixture = EffectFixture;
}  // namespace

TEST_F(EntityEffectFixture, ContextsFollowTheDescription) {
  GlowManager manager({});
  manager.CreatePostProcess(frs);
  // The cast is valid because _NewPostProcess creates no other type.
  auto* pp = static_cast<GlowPostProcess*>(manager.GetPostProcessBase());
  ASSERT_NE(pp, nullptr);
  EXPECT_TRUE(frs->HasComponent(pp));
  EXPECT_TRUE(pp->IsInitialized());
  EXPECT_FALSE(pp->IsActive());  // until its manager has something to draw
  VisRenderContext_cl* pre = pp->GetPrePassContext();
  VisRenderContext_cl* composite = pp->GetTargetContext();
  ASSERT_NE(pre, nullptr);
  ASSERT_NE(composite, nullptr);
  EXPECT_STREQ(pre->GetName(), "GlowPrePass");
  EXPECT_EQ(pre->GetPriority(), 9999990.0f);
  EXPECT_EQ(pre->GetRenderLoop(), pp->m_spLoop.GetPtr());
  EXPECT_EQ(pre->GetUserData(), pp);
  EXPECT_EQ(pre->GetRenderTarget(0), pp->GetPrePassTexture());
  EXPECT_STREQ(pp->GetPrePassTexture()->GetFilename(), "GlowTexture");
  EXPECT_STREQ(composite->GetName(), "GlowComposite");
  EXPECT_EQ(composite->GetPriority(), 10002000.0f);  // + 0.001 vanishes in single precision
  EXPECT_EQ(composite->GetRenderTarget(0), frs->GetFinalColorTarget());
  EXPECT_NE(composite->GetRenderLoop(), nullptr);
  EXPECT_EQ(composite->GetVisibilityCollector(), nullptr);
  // The pre-pass goes into the node's container first.
  EXPECT_GE(IndexOf(frs, pre), 0);
  // Relies on the check before it: with the pre-pass missing (-1) and the composite at 0, this
  // equation would hold as well.
  EXPECT_EQ(IndexOf(frs, composite), IndexOf(frs, pre) + 1);
  EXPECT_TRUE(LogHas("'_CreateContext' function of class 'VGlowPostProcess' has been called."));
  // A second set-up keeps the post-processor and only takes the node.
  manager.CreatePostProcess(frs);
  EXPECT_EQ(manager.GetPostProcessBase(), pp);
}

TEST_F(EntityEffectFixture, PrePassMultisamplingFollowsTheRenderer) {
  const struct {
    VVIDEO_Multisample mode;
    bool multisampled;
    int samples;
  } cases[] = {{VVIDEO_MULTISAMPLE_OFF, true, 0},     {VVIDEO_MULTISAMPLE_2TIMES, true, 2},  {VVIDEO_MULTISAMPLE_4TIMES, true, 4},
               {VVIDEO_MULTISAMPLE_8TIMES, true, 8},  {VVIDEO_MULTISAMPLE_16TIMES, true, 16}, {VVIDEO_MULTISAMPLE_16TIMES, false, 0}};
  // Each round needs a new manager, because a second CreatePostProcess would keep the old
  // post-processor and its texture. In the last case the renderer runs at 16 samples, but the
  // description opts out, so 0 is expected.
  for (const auto& c : cases) {
    // Must come before CreatePostProcess, which creates the texture with the mode set at that
    // time.
    frs->SetMultisampling(c.mode);
    VEntityEffectPostProcessDesc_t desc = GlowDesc();
    desc.bMultisampledPrePass = c.multisampled;
    GlowManager manager({}, desc);
    manager.CreatePostProcess(frs);
    const VisRenderableTextureConfig_t& cfg = manager.GetPostProcessBase()->GetPrePassTexture()->GetConfig();
    EXPECT_EQ(cfg.m_iMultiSampling, c.samples) << c.mode << c.multisampled;
    EXPECT_EQ(cfg.m_bResolve, c.samples != 0) << c.mode << c.multisampled;
    EXPECT_EQ(cfg.m_iFormat, 17);
    EXPECT_EQ(cfg.m_iWidth, 1280);
  }
}

TEST_F(EntityEffectFixture, MissingLibraryIsFatalAndALaterAttemptAddsNoSecondContexts) {
  VFileAccessManager::GetInstance().ClearDataRoots();
  GlowManager manager({});
  manager.CreatePostProcess(frs);
  VEntityEffectPostProcessBase* pp = manager.GetPostProcessBase();
  EXPECT_FALSE(pp->IsInitialized());
  EXPECT_FALSE(pp->IsActive());
  // Stops the test here if the list is empty, since the next line reads element 0.
  ASSERT_EQ(Vision::Error.GetFatalErrors().size(), 1u);
  EXPECT_EQ(Vision::Error.GetFatalErrors()[0], "Could not find required shader library GameSystem.ShaderLib!");
  EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);  // nothing of the failed attempt stays
  VFileAccessManager::GetInstance().AddDataRoot(SampleDataPath("").c_str(), false);
  // Retries on the same object. A context left over from the first attempt would raise the count
  // below from 2 to 3 or 4.
  pp->InitializePostProcessor();
  EXPECT_TRUE(pp->IsInitialized());
  EXPECT_EQ(frs->GetContextContainer()->GetLength(), 2);  // its pre-pass and its composite, once each
}

TEST_F(EntityEffectFixture, MissingTechniqueLeavesTheEffectUninitialised) {
  VEntityEffectPostProcessDesc_t desc = GlowDesc();
  // The library itself is found, so this failure reports no fatal error, unlike a missing library.
  desc.szCompositeTechnique = "NoSuchEffect";
  GlowManager manager({}, desc);
  manager.CreatePostProcess(frs);
  EXPECT_FALSE(manager.GetPostProcessBase()->IsInitialized());
  EXPECT_FALSE(manager.GetPostProcessBase()->IsActive());
  EXPECT_TRUE(Vision::Error.GetFatalErrors().empty());
}

TEST_F(EntityEffectFixture, GameOnlyEffectStaysOutOfTheEditorAndSwitchesOffWhenInitialisedAgain) {
  VEntityEffectPostProcessDesc_t desc = GlowDesc();
  desc.bGameOnly = true;
  // Held in an optional so that editor mode can end in the middle of the test.
  std::optional<EditorScope> editor(std::in_place, true);
  GlowPostProcess inEditor(desc, nullptr, frs);
  inEditor.InitializePostProcessor();
  EXPECT_FALSE(inEditor.IsInitialized());
  EXPECT_EQ(inEditor.GetPrePassContext(), nullptr);
  editor.reset();
  VSmartPtr<GlowPostProcess> pp = new GlowPostProcess(desc, nullptr, frs);
  pp->InitializePostProcessor();
  ASSERT_TRUE(pp->IsInitialized());
  // Switched on by hand, so that the second initialisation has something to switch off.
  pp->SetActive(true);
  pp->InitializePostProcessor();
  EXPECT_FALSE(pp->IsActive());
  // Without the flag a second call changes nothing.
  VSmartPtr<GlowPostProcess> plain = new GlowPostProcess(GlowDesc(), nullptr, frs);
  plain->InitializePostProcessor();
  plain->SetActive(true);
  plain->InitializePostProcessor();
  EXPECT_TRUE(plain->IsActive());
}

TEST_F(EntityEffectFixture, EnableSwitchesTheActiveFlagOnlyWhenDescribed) {
  for (bool setsActive : {false, true}) {
    VEntityEffectPostProcessDesc_t desc = GlowDesc();
    desc.bEnableSetsActive = setsActive;
    VSmartPtr<GlowPostProcess> pp = new GlowPostProcess(desc, nullptr, frs);
    pp->InitializePostProcessor();
    // Starts from disabled contexts, so that finding them on afterwards is the work of Enable.
    pp->Disable();
    EXPECT_FALSE(pp->GetPrePassContext()->GetRenderingEnabled());
    EXPECT_FALSE(pp->GetTargetContext()->GetRenderingEnabled());
    pp->Enable();
    EXPECT_TRUE(pp->GetPrePassContext()->GetRenderingEnabled());
    EXPECT_TRUE(pp->GetTargetContext()->GetRenderingEnabled());
    EXPECT_EQ(pp->IsActive(), setsActive);
  }
}

TEST_F(EntityEffectFixture, DeInitialisedContextsLeaveTheNodeAndCallNothingBack) {
  VSmartPtr<GlowPostProcess> pp = new GlowPostProcess(GlowDesc(), nullptr, frs);
  pp->InitializePostProcessor();
  // This reference keeps the context alive after the post-processor lets go of it, so its cleared
  // loop and target can be checked.
  VisRenderContextPtr kept = pp->GetTargetContext();
  pp->DeInitializePostProcessor();
  EXPECT_FALSE(pp->IsInitialized());
  EXPECT_EQ(pp->GetPrePassContext(), nullptr);
  EXPECT_EQ(pp->GetPrePassTexture(), nullptr);
  EXPECT_EQ(IndexOf(frs, kept), -1);
  EXPECT_EQ(kept->GetRenderLoop(), nullptr);
  EXPECT_EQ(kept->GetRenderTarget(0), nullptr);
}

TEST_F(EntityEffectFixture, ManagerHooksInTheDescribedOrderAndLeavesCleanly) {
  VCallback::SetRegistrationObserver(&Observe);
  // The observer is shared by the whole process; resetting it on scope exit keeps later tests from
  // recording into the list.
  const VOnExit unobserve([] { VCallback::SetRegistrationObserver(nullptr); });
  auto& cb = Vision::Callbacks;
  for (bool worldDeInitFirst : {false, true}) {
    // The second manager may get the same heap address as the first, and old events would then
    // count as its own.
    g_Registrations.clear();
    VEntityEffectManagerDesc_t desc;
    desc.bWorldDeInitFirst = worldDeInitFirst;
    auto manager = std::make_unique<GlowManager>(desc);
    manager->CreatePostProcess(frs);
    // Keeps the post-processor alive past its manager for the checks below.
    VSmartPtr<VEntityEffectPostProcessBase> pp = manager->GetPostProcessBase();
    manager->m_Records = {1};
    const void* address = manager.get();
    manager.reset();
    VCallback* first = worldDeInitFirst ? &cb.OnWorldDeInit : &cb.OnBeforeSceneLoaded;
    VCallback* second = worldDeInitFirst ? &cb.OnBeforeSceneLoaded : &cb.OnWorldDeInit;
    // Handlers are removed in the same order as they were added, not in reverse.
    const std::vector<std::pair<VCallback*, bool>> expected = {{first, true}, {second, true}, {first, false}, {second, false}};
    EXPECT_EQ(EventsOf(address), expected) << worldDeInitFirst;
    EXPECT_FALSE(frs->HasComponent(pp));
    EXPECT_FALSE(pp->IsInitialized());
    // Counts the handlers of everyone, so nothing else may be hooked into these callbacks during
    // the test.
    EXPECT_EQ(cb.OnWorldDeInit.GetCallbackCount(), 0);
    EXPECT_EQ(cb.OnBeforeSceneLoaded.GetCallbackCount(), 0);
  }
}

TEST_F(EntityEffectFixture, ManagerReactsToSceneUnloadAndWorldDeInitWithItsLogLines) {
  const struct {
    const char* unloadLog;
    const char* deInitLog;
  } cases[] = {{"Glow Remove All ( OnBeforeSceneLoaded )", "Glow Remove All ( OnWorldDeInit )"}, {nullptr, nullptr}};
  for (const auto& c : cases) {
    // Without this, the lines logged in the first round would break the second, which expects
    // none.
    Vision::Error.ClearRecords();
    VEntityEffectManagerDesc_t desc;
    desc.szSceneUnloadLog = c.unloadLog;
    desc.szWorldDeInitLog = c.deInitLog;
    GlowManager manager(desc);
    manager.CreatePostProcess(frs);
    manager.m_Records = {1, 2};
    Trigger(Vision::Callbacks.OnBeforeSceneLoaded);
    EXPECT_EQ(manager.GetRecordCount(), 0);
    EXPECT_NE(manager.GetPostProcessBase(), nullptr);  // a scene unload keeps the post-processor
    manager.m_Records = {3};
    VSmartPtr<VEntityEffectPostProcessBase> pp = manager.GetPostProcessBase();
    Trigger(Vision::Callbacks.OnWorldDeInit);
    EXPECT_EQ(manager.GetRecordCount(), 0);
    EXPECT_EQ(manager.GetPostProcessBase(), nullptr);
    EXPECT_FALSE(frs->HasComponent(pp));
    EXPECT_FALSE(pp->IsInitialized());
    // One call for each of the two events.
    EXPECT_EQ(manager.m_iRemoveAllCalls, 2);
    if (c.unloadLog) {
      EXPECT_TRUE(LogHas(c.unloadLog));
      EXPECT_TRUE(LogHas(c.deInitLog));
    } else {
      EXPECT_FALSE(LogHas("Remove All"));
    }
    // A later set-up builds a new post-processor.
    manager.CreatePostProcess(frs);
    EXPECT_NE(manager.GetPostProcessBase(), nullptr);
    // The old object is still held by pp, so the new one cannot have received its address.
    EXPECT_NE(manager.GetPostProcessBase(), pp.GetPtr());
  }
}

TEST_F(EntityEffectFixture, TickSwitchesTheEffectOffOnlyWithoutRecords) {
  for (bool onlyWhenActive : {false, true}) {
    VEntityEffectManagerDesc_t desc;
    desc.bSwitchOffOnlyWhenActive = onlyWhenActive;
    GlowManager manager(desc);
    manager.CreatePostProcess(frs);
    VEntityEffectPostProcessBase* pp = manager.GetPostProcessBase();
    manager.m_Records = {1};
    pp->Enable();
    // Set separately, because Enable changes the active flag only if the description asks for it.
    pp->SetActive(true);
    manager.Tick(0.5f);
    EXPECT_TRUE(pp->IsActive());
    EXPECT_TRUE(pp->GetTargetContext()->GetRenderingEnabled());
    manager.m_Records.clear();
    // Inactive but with its contexts on: only the plain manager switches them off.
    pp->SetActive(false);
    // With the option off, this tick disables the contexts although the effect is inactive; with
    // it on, the tick leaves them enabled.
    manager.Tick(0.25f);
    EXPECT_EQ(pp->GetPrePassContext()->GetRenderingEnabled(), onlyWhenActive);
    EXPECT_EQ(pp->GetTargetContext()->GetRenderingEnabled(), onlyWhenActive);
    pp->SetActive(true);
    // Now the effect is active and has no records, so both kinds of manager switch it off.
    manager.Tick(0.25f);
    EXPECT_FALSE(pp->IsActive());
    EXPECT_FALSE(pp->GetPrePassContext()->GetRenderingEnabled());
    EXPECT_EQ(manager.m_Ticks, (std::vector<float>{0.5f, 0.25f, 0.25f}));
  }
}

TEST_F(EntityEffectFixture, ScreenEffectRetriedAfterAFailureKeepsOneContext) {
  VFileAccessManager::GetInstance().ClearDataRoots();
  // The data roots have to be cleared before this line, as the first attempt is made during
  // construction.
  VSmartPtr<VRadialBlur> radial = new VRadialBlur(frs);
  EXPECT_FALSE(radial->IsInitialized());
  EXPECT_TRUE(Vision::Error.GetFatalErrors().empty());  // screen effects report nothing
  EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);  // nothing of the failed attempt stays
  VFileAccessManager::GetInstance().AddDataRoot(SampleDataPath("").c_str(), false);
  radial->InitializePostProcessor();
  EXPECT_TRUE(radial->IsInitialized());
  EXPECT_EQ(frs->GetContextContainer()->GetLength(), 1);
  int named = 0;
  // The length alone would not show whose context stayed, so the names are counted too.
  for (int i = 0; i < frs->GetContextContainer()->GetLength(); ++i)
    named += std::string(frs->GetContextContainer()->GetContext(i)->GetName()) == "RadialBlurContext" ? 1 : 0;
  EXPECT_EQ(named, 1);
}
