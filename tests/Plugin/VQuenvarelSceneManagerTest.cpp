/*
 * Runs the scene manager singleton through engine callbacks and checks what it hooks, creates,
 * draws and releases. Most tests build on SceneFixture, which starts the manager and gives the
 * video a size. A scene load then leaves state bit 2 up, and the next Tick does the deferred
 * set-up, where the maze query's answer decides whether five effect components go onto the
 * renderer. The results are read back from the manager's getters, the renderer's component and
 * context lists and the record of the last rendered frame. Manager, engine globals and callback
 * lists are shared by the whole process, so fixtures and scope guards have to put back what a test
 * changes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "Base/VOnExit.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "EnginePlugin/VPostProcessDepthOfField.h"
#include "EnginePlugin/VScriptComponent.h"
#include "Plugin/EventObjectListAction.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/EntityEffects/VCustomRimLightingManager.h"
#include "Renderer/Fog/VFogHelper.h"
#include "Renderer/EntityEffects/VMotionBlurManager.h"
#include "Renderer/EntityEffects/VMotionBlurPostProcess.h"
#include "Renderer/EntityEffects/VMovementManager.h"
#include "Renderer/EntityEffects/VMovementPostProcess.h"
#include "Renderer/EntityEffects/VPostProcessCustomRimLighting.h"
#include "Renderer/ScreenEffects/VRadialBlur.h"
#include "Renderer/ScreenEffects/VScreenBlur.h"
#include "Support/ActAtCallOut.h"
#include "Support/EffectTestSupport.h"
#include "Support/EngineScopes.h"
#include "Support/SceneManagerStateScope.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/VisLibraryCensus_cl.h"
#include "Vision/Renderer/IVShadowMapComponent.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/Vision.h"


namespace {
VQuenvarelSceneManager* SM() { return VQuenvarelSceneManager::GetInstance(); }

// Answers the maze query with a fixed value and counts the questions.
struct MazeHost : IVisCallbackHandler_cl {
  // The answer has to be in place before the Tick that follows a scene load, as the query is asked
  // there and not during the load itself.
  int answer = 0, asked = 0;
  MazeHost() { QuenvarelCallbacks::Callbacks.OnMazeQuery.RegisterCallback(this); }
  ~MazeHost() override { QuenvarelCallbacks::Callbacks.OnMazeQuery.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    ++asked;
    // The cast is unchecked. It holds because this handler is registered on OnMazeQuery alone,
    // whose data object is a VMaze_cl; hooking it to another callback would break it.
    static_cast<VMaze_cl*>(d)->m_iAnswer = (uint8_t)answer;
  }
};

// Sends the plain base data object. Callbacks whose handlers read more from it, such as the scene
// name or the new video size, get their own data type built at the call.
void Trigger(VisCallback_cl& cb) {
  IVisCallbackDataObject_cl d(&cb);
  cb.TriggerCallbacks(&d);
}

void LoadScene(const char* name = "Maps\\Test.vscene") {
  // The unload notice goes first because it resets the effects of the scene before and raises bit
  // 2. The finished notice then carries the scene's file name. Neither runs the deferred set-up; a
  // test that wants the effects must call Tick afterwards.
  Trigger(Vision::Callbacks.OnBeforeSceneLoaded);
  VisSceneLoadedDataObject_cl d(&Vision::Callbacks.OnSceneLoadFinished, name);
  Vision::Callbacks.OnSceneLoadFinished.TriggerCallbacks(&d);
}

// An initialised forward rendering system in slot 0, the sample shader libraries and a video size.
struct SceneFixture : EffectFixture {
  // As a member it is registered before SetUp starts and stays so until after TearDown, so the
  // query has a handler during the whole run of the manager.
  MazeHost host;
  void SetUp() override {
    EffectFixture::SetUp();
    // Init needs the base fixture's renderer in place, and it comes before the video gets its
    // size, so the manager is already on the video callbacks when 1280 x 720 is set.
    SM()->Init();
    Vision::Video.Initialize(1280, 720);
  }
  void TearDown() override {
    // The manager stops before the base fixture cleans up, while the renderer it has to take its
    // components off is still there. Several tests have called Destroy themselves by then, so a
    // second call must do no harm.
    SM()->Destroy();
    EffectFixture::TearDown();
  }
  int CountOf(const VType* type) const {
    int n = 0;
    // Counts in the renderer's own list and not through the manager's pointers, so a leftover
    // duplicate that the manager no longer points to is found as well.
    for (int i = 0; i < frs->GetComponentCount(); ++i) n += frs->GetComponent(i)->IsOfType(type) ? 1 : 0;
    return n;
  }
  // No effect manager or screen effect left, nothing on the renderer.
  void ExpectNoEffectsLeft() const {
    EXPECT_EQ(SM()->GetMotionBlurManager(), nullptr);
    EXPECT_EQ(SM()->GetCustomRimLightingManager(), nullptr);
    EXPECT_EQ(SM()->GetMovementManager(), nullptr);
    EXPECT_EQ(SM()->GetScreenBlur(), nullptr);
    EXPECT_EQ(SM()->GetRadialBlur(), nullptr);
    // Components and render contexts are two separate lists: a post-processor can leave the first
    // and still have its contexts in the second, so both have to be empty.
    EXPECT_EQ(frs->GetComponentCount(), 0);
    EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);
    EXPECT_EQ(SM()->GetDistortionScreenTexture(), nullptr);
  }
  void DungeonSetup() {
    // The answer is set before the load so that the Tick below meets it. After that Tick bit 2 is
    // down again, and further Ticks do the normal per-frame work.
    host.answer = 1;
    LoadScene();
    SM()->Tick(0.016f, hkvVec3());
  }
};

struct RegistrationLog {
  // The log is a static inside the function, so it exists from the first use on and outlives each
  // test. The flag in a pair is true for a registration and false for a deregistration.
  static std::vector<std::pair<VCallback*, bool>>& Events() {
    static std::vector<std::pair<VCallback*, bool>> s;
    return s;
  }
  static void Observe(VCallback* cb, IVisCallbackHandler_cl* h, bool registered) {
    // Other objects, such as the fog helper, hook themselves to callbacks during the same Init.
    // Without this filter their entries would shift the indices the tests compare.
    if (h == SM()) Events().emplace_back(cb, registered);
  }
};

// The state tests put the bits they change back.
struct SceneManagerState : ::testing::Test {
  SceneManagerStateScope m_SceneState;
};

// Each test sees the registrations of its own calls; whatever way it ends, the scene
// manager is unhooked, the observer gone and the editor left.
struct SceneManagerCallbacks : ::testing::Test {
  // The log is shared by the process, so entries left by the test before are dropped here.
  void SetUp() override { RegistrationLog::Events().clear(); }
  void TearDown() override {
    // Destroy comes first, while the observer may still be set; what it then logs is cleared by
    // the next SetUp.
    SM()->Destroy();
    VCallback::SetRegistrationObserver(nullptr);
    Vision::Editor.SetInEditor(false);
  }
};
}  // namespace

TEST_F(SceneManagerState, Bits) {
  // CheckState returns the masked bits and not a yes or no, so a mask of all ones reads the whole
  // state. It starts at 8; adding 2 gives 10, and deleting 8 leaves 2.
  EXPECT_EQ(SM()->CheckState(0xFFFFFFFF), 8u);
  SM()->AddState(2);
  EXPECT_EQ(SM()->CheckState(0xFFFFFFFF), 10u);
  SM()->DeleteState(8);
  EXPECT_EQ(SM()->CheckState(0xFFFFFFFF), 2u);
  EXPECT_EQ(SM()->CheckState(2), 2u);
  EXPECT_EQ(SM()->CheckState(8), 0u);
}

TEST_F(SceneManagerState, Defaults) {
  EXPECT_EQ(SM()->GetLightDiretion(), hkvVec3(-0.86f, 0.333f, -0.384f));
  // The condition is needed because another test in the same process may have initialised the
  // video already, and then the height need not be zero.
  if (!Vision::Video.IsInitialized()) { EXPECT_EQ(SM()->GetScreenHeight(), 0); }  // the size comes from the video
  EXPECT_FALSE(SM()->GetEventBoxVisible());
  EXPECT_TRUE(SM()->IsEnableRimLight());
  EXPECT_EQ(SM()->GetVisibleLayerBitmask(), 1u);
  EXPECT_EQ(SM()->GetMSAA(), 0);
  for (int t = 0; t < VQuenvarelSceneManager::EVENT_BOX_TYPE_COUNT; ++t) EXPECT_TRUE(SM()->GetSortedEventBoxList(t).empty());
  EXPECT_TRUE(SM()->GetEventBoxList().empty());
  EXPECT_TRUE(SM()->GetEventPointList().empty());
}

TEST_F(SceneManagerCallbacks, RegistrationOrderAndCleanDeregistrationInTheGame) {
  VCallback::SetRegistrationObserver(&RegistrationLog::Observe);
  SM()->Init();
  auto& cb = Vision::Callbacks;
  // The expected order serves twice: Destroy has to take the callbacks off in this same order, not
  // in reverse. OnPerFrameSceneUpdate is not in it, as the game calls Tick itself.
  const std::vector<VCallback*> order = {&cb.OnBeforeSceneLoaded, &cb.OnSceneLoadFinished, &cb.OnVideoInitialized,
                                         &cb.OnVideoSizeChanged,  &cb.OnEditorViewResized, &cb.OnRenderPassHook,
                                         &cb.OnSceneSetupRequest, &cb.OnEffectsReleaseRequest, &cb.OnWorldDeInit,
                                         &cb.OnRendererNodeRemoved};
  // This must be an ASSERT: the loop below indexes the log by position and would run past its end
  // if a registration were absent.
  ASSERT_EQ(RegistrationLog::Events().size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(RegistrationLog::Events()[i].first, order[i]) << i;
    EXPECT_TRUE(RegistrationLog::Events()[i].second);
  }
  EXPECT_NE(VFogHelper::GetInstance(), nullptr);  // the game's fog helper
  RegistrationLog::Events().clear();
  SM()->Destroy();
  ASSERT_EQ(RegistrationLog::Events().size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(RegistrationLog::Events()[i].first, order[i]) << i;
    EXPECT_FALSE(RegistrationLog::Events()[i].second);
  }
  // The log only tells what passed the observer. Here each callback is asked directly, so a hook
  // that is still in place shows up whatever was logged.
  for (const auto& [name, callback] : cb.GetAll()) EXPECT_FALSE(callback->IsRegistered(SM())) << name;
  EXPECT_EQ(VFogHelper::GetInstance(), nullptr);
  VCallback::SetRegistrationObserver(nullptr);
}

TEST_F(SceneManagerCallbacks, EditorHooksTheFrameAndMakesNoFogHelper) {
  Vision::Editor.SetInEditor(true);
  VCallback::SetRegistrationObserver(&RegistrationLog::Observe);
  SM()->Init();
  // The ten hooks of the game plus the frame hook. It goes in at index 5, which moves
  // OnRenderPassHook from 5 to 6.
  ASSERT_EQ(RegistrationLog::Events().size(), 11u);
  EXPECT_EQ(RegistrationLog::Events()[4].first, &Vision::Callbacks.OnEditorViewResized);
  EXPECT_EQ(RegistrationLog::Events()[5].first, &Vision::Callbacks.OnPerFrameSceneUpdate);
  EXPECT_EQ(RegistrationLog::Events()[6].first, &Vision::Callbacks.OnRenderPassHook);
  EXPECT_EQ(VFogHelper::GetInstance(), nullptr);
  Vision::Editor.SetInEditor(false);  // the flag changes before Destroy: the frame hook still goes
  SM()->Destroy();
  for (const auto& [name, callback] : Vision::Callbacks.GetAll()) EXPECT_FALSE(callback->IsRegistered(SM())) << name;
  VCallback::SetRegistrationObserver(nullptr);
}

TEST_F(SceneManagerCallbacks, DestroyKeepsAFogHelperItDidNotMake) {
  const EditorScope editor(true);
  // In the editor Init makes no fog helper, so this one belongs to the test. Destroy may remove
  // only a helper that the manager made itself, and this pointer must still be the instance
  // afterwards.
  VFogHelper* editorFog = new VFogHelper();
  VFogHelper::SetInstance(editorFog);
  // The editor's helper goes however the test ends (a host's exception at the start).
  const VOnExit fog([] { VFogHelper::RemoveInstance(); });
  SM()->Init();
  SM()->Destroy();
  EXPECT_EQ(VFogHelper::GetInstance(), editorFog);
}

TEST_F(SceneFixture, FirstTickAfterASceneLoadAsksTheMazeQueryOnlyAndOnce) {
  LoadScene();
  EXPECT_EQ(SM()->CheckState(2), 2u);
  // The printout is switched on before the first Tick on purpose: if that Tick did anything beyond
  // the set-up, messages would appear, so the empty list below shows that it returned early.
  VExecuteScriptAction("EventObjectList");
  ASSERT_TRUE(EventObjectListAction::IsPrintoutOn());
  SM()->Tick(0.016f, hkvVec3());
  EXPECT_EQ(host.asked, 1);
  EXPECT_EQ(SM()->CheckState(2), 0u);
  EXPECT_EQ(Vision::Message.GetMessages().size(), 0u);  // nothing else ran in that call
  // Bit 2 is down now, so this Tick goes on to the per-frame work and prints the list, while the
  // query count stays at 1.
  SM()->Tick(0.016f, hkvVec3());
  EXPECT_EQ(host.asked, 1);
  const auto& messages = Vision::Message.GetMessages();
  // One heading, 21 event box types, two event point types and one closing line make 25 messages.
  // The lines are 20 apart from y 200 on, so index 24 lies at 200 + 24 * 20 = 680.
  ASSERT_EQ(messages.size(), 1u + 21 + 2 + 1);
  EXPECT_EQ(messages.front().sText, "EventObjectList: TotalCount(0)----------------------------");
  EXPECT_EQ(messages.front().iLayer, 10);
  EXPECT_EQ(messages.front().iX, 10);
  EXPECT_EQ(messages.front().iY, 200);
  EXPECT_EQ(messages[1].sText, "(StartBox)  EventBoxCount: 0");
  EXPECT_EQ(messages[1].iY, 220);
  EXPECT_EQ(messages[13].sText, "(InteractionObject)  EventBoxCount: 0");
  EXPECT_EQ(messages[18].sText, "()  EventBoxCount: 0");
  EXPECT_EQ(messages[22].sText, "(WayPoint) Type EventPointCount: 0");
  EXPECT_EQ(messages[23].sText, "() Type EventPointCount: 0");
  EXPECT_EQ(messages[24].sText, std::string(63, '-'));
  EXPECT_EQ(messages[24].iY, 680);
  VExecuteScriptAction("EventObjectList");
}

TEST_F(SceneFixture, MazeAnswerZeroCreatesNoEffects) {
  // Zero is the host's default too; it is written out because the answer is the only difference
  // from the test that gets all five objects.
  host.answer = 0;
  LoadScene();
  SM()->Tick(0.016f, hkvVec3());
  EXPECT_EQ(SM()->GetScreenBlur(), nullptr);
  EXPECT_EQ(SM()->GetRadialBlur(), nullptr);
  EXPECT_EQ(SM()->GetMotionBlurManager(), nullptr);
  EXPECT_EQ(SM()->GetCustomRimLightingManager(), nullptr);
  EXPECT_EQ(SM()->GetMovementManager(), nullptr);
  EXPECT_EQ(frs->GetComponentCount(), 0);
}

TEST_F(SceneFixture, MazeAnswerOneCreatesExactlyTheFiveObjects) {
  DungeonSetup();
  // These are ASSERTs because the pointers are used further down, and a null one would end the
  // whole run instead of this test.
  ASSERT_NE(SM()->GetScreenBlur(), nullptr);
  ASSERT_NE(SM()->GetRadialBlur(), nullptr);
  ASSERT_NE(SM()->GetMotionBlurManager(), nullptr);
  ASSERT_NE(SM()->GetCustomRimLightingManager(), nullptr);
  ASSERT_NE(SM()->GetMovementManager(), nullptr);
  EXPECT_EQ(frs->GetComponentCount(), 5);  // two screen effects and the three managers' post-processors
  EXPECT_EQ(CountOf(V_RUNTIME_CLASS(VScreenBlur)), 1);
  EXPECT_EQ(CountOf(V_RUNTIME_CLASS(VRadialBlur)), 1);
  // The set-up leaves the effects initialised but switched off. They start to draw only when
  // something calls ShowEffect or Enable.
  EXPECT_FALSE(SM()->GetScreenBlur()->IsActive());
  EXPECT_TRUE(SM()->GetScreenBlur()->IsInitialized());
  EXPECT_FALSE(SM()->GetRadialBlur()->IsActive());
  EXPECT_TRUE(SM()->GetRadialBlur()->IsInitialized());
  EXPECT_EQ(SM()->GetRadialBlur()->GetMaxTime(), 0.01f);
  EXPECT_EQ(SM()->GetMotionBlurManager()->GetRendererNode(), frs.GetPtr());
  ASSERT_NE(SM()->GetMotionBlurManager()->GetPostProcess(), nullptr);
  EXPECT_FALSE(SM()->GetMotionBlurManager()->GetPostProcess()->IsActive());
  EXPECT_TRUE(SM()->GetMovementManager()->GetPostProcess()->IsInitialized());
  EXPECT_TRUE(SM()->GetCustomRimLightingManager()->GetPostProcess()->IsInitialized());
  // A second set-up adds nothing.
  SM()->AddState(2);
  SM()->Tick(0.016f, hkvVec3());
  // The query was asked again, so the set-up really ran a second time. It has to keep the objects
  // it finds, or the renderer would now hold ten components.
  EXPECT_EQ(host.asked, 2);
  EXPECT_EQ(frs->GetComponentCount(), 5);
}

TEST_F(SceneFixture, EditorSetUpAsksNothing) {
  const EditorScope editor(true);
  Vision::Editor.SetMode(VisEditorManager_cl::EDITORMODE_PLAYING_IN_GAME);
  // Guards are undone in reverse order, so the mode goes back to 0 before the editor flag does.
  const VOnExit mode([] { Vision::Editor.SetMode(0); });
  // With this answer a query would create the effects, so the null screen blur and the count of 0
  // together show that the set-up skipped the question, though it still took bit 2 down.
  host.answer = 1;
  LoadScene();
  SM()->Tick(0.016f, hkvVec3());
  EXPECT_EQ(host.asked, 0);
  EXPECT_EQ(SM()->GetScreenBlur(), nullptr);
  EXPECT_EQ(SM()->CheckState(2), 0u);
}

TEST_F(SceneFixture, SceneUnloadResetsTheEffects) {
  // The renderer counts its resets for the process (its own reset starts the count again).
  const int resetsBefore = Vision::Renderer.GetRenderCollectionResetCount();
  DungeonSetup();
  // Weak references do not keep the effects alive. They turn invalid only when the last owner lets
  // go, so they show that manager and renderer have both released them; a null getter alone would
  // not.
  VWeakRef<VScreenBlur> blur = SM()->GetScreenBlur();
  VWeakRef<VRadialBlur> radial = SM()->GetRadialBlur();
  ASSERT_NE(SM()->GetDistortionScreenTexture(), nullptr);
  Trigger(Vision::Callbacks.OnBeforeSceneLoaded);
  ExpectNoEffectsLeft();
  // Taken off the renderer before they are forgotten (world de-init comes after the
  // unload and could no longer reach them): nothing holds them any more.
  EXPECT_FALSE(blur.IsValid());
  EXPECT_FALSE(radial.IsValid());
  EXPECT_EQ(SM()->CheckState(2), 2u);
  EXPECT_EQ(SM()->GetTargetGate(), nullptr);
  EXPECT_EQ(SM()->GetGateEntityCount(), 0);
  // The load inside DungeonSetup sent the first unload notice and the trigger above the second,
  // hence 2 more than before. The visibility collector's own count is compared without a start
  // value, as it has seen just these two.
  EXPECT_EQ(Vision::Renderer.GetRenderCollectionResetCount(), resetsBefore + 2);  // once per scene unload
  EXPECT_EQ(frs->GetReferenceContext()->GetVisibilityCollector()->GetResetCount(), 2);
  // Nothing of the managers stays hooked to the engine.
  EXPECT_EQ(Vision::Callbacks.OnWorldDeInit.GetCallbackCount(), 2);  // the scene manager and the fog helper
}

// Bit 2 is up again after the request, so the next Tick runs the set-up anew and asks the maze
// query once more.
TEST_F(SceneFixture, EffectsReleaseRequestIsTheSameReset) {
  DungeonSetup();
  Trigger(Vision::Callbacks.OnEffectsReleaseRequest);
  EXPECT_EQ(SM()->GetMovementManager(), nullptr);
  EXPECT_EQ(SM()->GetScreenBlur(), nullptr);
  EXPECT_EQ(SM()->CheckState(2), 2u);
}

TEST_F(SceneFixture, SceneUnloadInTheEditingEditorKeepsEffects) {
  // The effects are made before the editor flag goes up, because a set-up in the editor asks
  // nothing and would create none to keep.
  DungeonSetup();
  const EditorScope editor(true);
  Trigger(Vision::Callbacks.OnBeforeSceneLoaded);
  EXPECT_NE(SM()->GetMovementManager(), nullptr);
  EXPECT_NE(SM()->GetScreenBlur(), nullptr);
  EXPECT_EQ(SM()->GetGateEntityCount(), 0);
}

TEST_F(SceneFixture, WorldDeInitDetachesThePostProcessorsAndKeepsThem) {
  DungeonSetup();
  VScreenBlur* blur = SM()->GetScreenBlur();
  VRadialBlur* radial = SM()->GetRadialBlur();
  // Switched on first, so that the later check for inactive shows a change made by the de-init and
  // not just the state after set-up.
  blur->SetActive(true);
  VSmartPtr<VPostProcessDepthOfField> dof = new VPostProcessDepthOfField(frs);
  frs->AddComponent(dof);
  // The depth of field is created by the test and only handed to the manager. With it the renderer
  // has six components, and the de-init has to take off all six.
  SM()->SetDepthOfField(dof);
  Trigger(Vision::Callbacks.OnWorldDeInit);
  // The pointers stay the same because the manager keeps its references and only takes the objects
  // off the renderer. The scene unload differs: there the manager lets go of them too.
  EXPECT_EQ(SM()->GetScreenBlur(), blur);
  EXPECT_EQ(SM()->GetRadialBlur(), radial);
  EXPECT_FALSE(blur->IsActive());
  EXPECT_FALSE(frs->HasComponent(blur));
  EXPECT_FALSE(frs->HasComponent(radial));
  EXPECT_FALSE(frs->HasComponent(dof));
  EXPECT_EQ(frs->GetComponentCount(), 0);
  // The managers dropped their post-processors.
  EXPECT_EQ(SM()->GetMotionBlurManager()->GetPostProcess(), nullptr);
  EXPECT_EQ(SM()->GetMovementManager()->GetPostProcess(), nullptr);
}

TEST_F(SceneFixture, SceneLoadedFindsTheLightAndBuildsTheDistortionCopy) {
  // The lights are not handed to the manager; its handler for the finished load searches for them
  // itself. Being locals, they exist only until the test ends.
  VisLightSource_cl shadowLight, scriptLight, laterShadow, point(VIS_LIGHT_POINT);
  shadowLight.SetDirection(hkvVec3(0, 0, -1));
  shadowLight.AddComponent(IVObjectComponentPtr(new IVShadowMapComponent()));
  scriptLight.SetDirection(hkvVec3(1, 0, 0));
  scriptLight.AddComponent(IVObjectComponentPtr(new VScriptComponent()));
  laterShadow.SetDirection(hkvVec3(0, 1, 0));
  laterShadow.AddComponent(IVObjectComponentPtr(new IVShadowMapComponent()));
  point.AddComponent(IVObjectComponentPtr(new VScriptComponent()));
  LoadScene();
  // Traced in the order of creation: the first shadow light gives (0, 0, -1), the script light
  // replaces it with (1, 0, 0) and stops the search, so the later shadow light's (0, 1, 0) is
  // never taken.
  EXPECT_EQ(SM()->GetLightDiretion(), hkvVec3(1, 0, 0));  // the script light ends the search
  ASSERT_NE(SM()->GetDistortionScreenTexture(), nullptr);
  // The copy takes the size of the video, which SetUp set to 1280 x 720.
  EXPECT_EQ(SM()->GetDistortionScreenTexture()->GetTextureWidth(), 1280);
  EXPECT_EQ(SM()->GetDistortionScreenTexture()->GetTextureHeight(), 720);
  // This name is also how the copy is found in the frame record by the render test, so the two
  // have to agree.
  EXPECT_STREQ(SM()->GetDistortionScreenTexture()->GetFilename(), "VQuenvarelSceneManager <<DistortionScreenTexture>>");
}

TEST_F(SceneFixture, LightSearchKeepsTheLastShadowLightOrZero) {
  {
    // Shadow lights do not stop the search, so b's direction replaces a's. The plain light has no
    // component and is passed over, although it was created last.
    VisLightSource_cl a, b, plain;
    a.SetDirection(hkvVec3(0, 0, -1));
    a.AddComponent(IVObjectComponentPtr(new IVShadowMapComponent()));
    b.SetDirection(hkvVec3(0, 1, 0));
    b.AddComponent(IVObjectComponentPtr(new IVShadowMapComponent()));
    LoadScene();
    EXPECT_EQ(SM()->GetLightDiretion(), hkvVec3(0, 1, 0));
  }
  // The lights went with the block above. A load that finds no light sets the direction to zero
  // and does not keep the one from the scene before.
  LoadScene();
  EXPECT_EQ(SM()->GetLightDiretion(), hkvVec3(0, 0, 0));
}

TEST_F(SceneFixture, VideoSizeChangesRebuildTheCopy) {
  // Both size callbacks take the same data type and lead to the same rebuild: the height is stored
  // and the copy is made again at 640 x 480.
  VisVideoChangedDataObject_cl d(&Vision::Callbacks.OnEditorViewResized, 640, 480);
  Vision::Callbacks.OnEditorViewResized.TriggerCallbacks(&d);
  EXPECT_EQ(SM()->GetScreenHeight(), 480);
  ASSERT_NE(SM()->GetDistortionScreenTexture(), nullptr);
  EXPECT_EQ(SM()->GetDistortionScreenTexture()->GetTextureWidth(), 640);
  // One side of zero is enough to skip the rebuild, so the old copy stays in use and is still 640
  // wide.
  VisVideoChangedDataObject_cl zero(&Vision::Callbacks.OnVideoSizeChanged, 0, 480);
  Vision::Callbacks.OnVideoSizeChanged.TriggerCallbacks(&zero);
  EXPECT_EQ(SM()->GetDistortionScreenTexture()->GetTextureWidth(), 640);  // no size: nothing rebuilt
}

TEST_F(SceneFixture, RenderHooksCopyTheScreenAndDrawTheHighlightPass) {
  // The load builds the distortion copy, and the Tick takes bit 2 down. The maze answer is still 0
  // here, so no effect adds its own entries to the frame.
  LoadScene();
  SM()->Tick(0.016f, hkvVec3());
  VSmartPtr<VisBaseEntity_cl> shown = new VisBaseEntity_cl(), hidden = new VisBaseEntity_cl(), meshless = new VisBaseEntity_cl();
  shown->SetMesh("Models\\Hero.model");
  hidden->SetMesh("Models\\Other.model");
  SM()->AddHighlightEntity(shown);
  SM()->AddHighlightEntity(hidden);
  SM()->AddHighlightEntity(meshless);
  // The set holds an entity once, so adding the same one again leaves the count at 3.
  SM()->AddHighlightEntity(shown);
  EXPECT_EQ(SM()->GetHighlightEntityCount(), 3);
  IVisVisibilityCollector_cl* collector = frs->GetReferenceContext()->GetVisibilityCollector();
  // Each entity tests one condition: the shown one is visible with a mesh, the hidden one has a
  // mesh but no mark, the meshless one has a mark but nothing to draw. Only the first may appear
  // in the record.
  collector->MarkVisible(shown.GetPtr());
  collector->MarkVisible(meshless.GetPtr());
  collector->EndFrame();
  Vision::GetTimer()->Advance(0.25f);
  Vision::Renderer.RenderFrame();
  const VisFrameRecord_cl& rec = Vision::Renderer.GetLastFrameRecord();
  EXPECT_EQ(rec.Count("copy", "VQuenvarelSceneManager <<DistortionScreenTexture>>"), 1);
  EXPECT_EQ(rec.Count("entity"), 1);  // visible and with a mesh
  EXPECT_EQ(rec.Count("entity", "Models\\Hero.model / HighLight"), 1);
  ASSERT_NE(SM()->GetHighlightTechnique(), nullptr);
  // The timer step of 0.25 is added to a highlight time that started at zero. The same value is
  // written to the fourth component of the colour register checked below.
  EXPECT_FLOAT_EQ(SM()->GetHighlightTime(), 0.25f);
  const hkvVec4 colour = SM()->GetHighlightTechnique()->GetShader(0)->GetConstantBuffer(1)->GetRegister(0);
  EXPECT_EQ(colour, hkvVec4(0.05f, 0.528f, 0.98f, 0.25f));
}

// Each highlighted entity's draw runs the pass's callback (a call out), which may release
// the scene's effects and with them the highlight technique: the pass draws the entities it
// began with all the same.
int ReleasingHighlightCallback(int iStage, VisRenderItem_t*, VCompiledShaderPass*) {
  // The callback is called for other stages too, so only the draw stage acts. The second condition
  // makes the release happen once: at the second entity's draw the technique is already gone from
  // the manager, and the callback just returns.
  if (iStage != VSCS_PER_DRAW || !SM()->GetHighlightTechnique()) return 0;
  IVisCallbackDataObject_cl data(&Vision::Callbacks.OnEffectsReleaseRequest);
  Vision::Callbacks.OnEffectsReleaseRequest.TriggerCallbacks(&data);
  return 0;
}

TEST_F(SceneFixture, TheHighlightPassSurvivesItsTechniqueReleasedByADrawsCallback) {
  LoadScene();
  SM()->Tick(0.016f, hkvVec3());
  Vision::GetTimer()->Advance(0.0f);  // the frames leave the scene manager's highlight time as it is
  VSmartPtr<VisBaseEntity_cl> first = new VisBaseEntity_cl(), second = new VisBaseEntity_cl();
  first->SetMesh("Models\\Hero.model");
  second->SetMesh("Models\\Other.model");
  SM()->AddHighlightEntity(first);
  SM()->AddHighlightEntity(second);
  // The marks count for one frame, so they are set again before each RenderFrame; without them the
  // second frame would draw nothing.
  auto markVisible = [&] {
    IVisVisibilityCollector_cl* collector = frs->GetReferenceContext()->GetVisibilityCollector();
    collector->MarkVisible(first.GetPtr());
    collector->MarkVisible(second.GetPtr());
    collector->EndFrame();
  };
  markVisible();
  // The first frame runs without the callback. It shows that both entities are drawn normally, and
  // after it there is a technique whose shader can take the callback.
  Vision::Renderer.RenderFrame();
  ASSERT_NE(SM()->GetHighlightTechnique(), nullptr);
  EXPECT_EQ(Vision::Renderer.GetLastFrameRecord().Count("entity"), 2);
  SM()->GetHighlightTechnique()->GetShader(0)->SetConstantsCallback(&ReleasingHighlightCallback);
  markVisible();
  Vision::Renderer.RenderFrame();
  // The manager's technique and set are empty after the frame, yet both draws were recorded. The
  // pass therefore has to work from references of its own and must not read the manager's members
  // again between two draws.
  EXPECT_EQ(SM()->GetHighlightTechnique(), nullptr);
  EXPECT_EQ(SM()->GetHighlightEntityCount(), 0);
  EXPECT_EQ(Vision::Renderer.GetLastFrameRecord().Count("entity", "Models\\Hero.model / HighLight"), 1);
  EXPECT_EQ(Vision::Renderer.GetLastFrameRecord().Count("entity", "Models\\Other.model / HighLight"), 1);
}

TEST_F(SceneFixture, RenderFrameRunsTheEffectContextsInPriorityOrder) {
  DungeonSetup();
  SM()->GetMotionBlurManager()->GetPostProcess()->Enable();
  SM()->GetScreenBlur()->ShowEffect(SCREENBLUR_ADDBLUR, 5.0f);
  // With the option off ShowEffect would do nothing, and the radial blur's context would not be in
  // the frame.
  SystemOption::GetInstance()->SetRadialBlur(true);
  SM()->GetRadialBlur()->ShowEffect();
  // The step must stay below the radial blur's default time of 0.01, or the effect would end
  // before it is drawn.
  Vision::GetTimer()->Advance(0.004f);
  Vision::Renderer.RenderFrame();
  std::vector<float> priorities;
  std::vector<std::string> names;
  // The entries stand in the order in which the contexts were rendered, with the priority as first
  // value. Sorted values therefore mean that lower priorities were drawn earlier.
  for (const auto& e : Vision::Renderer.GetLastFrameRecord().GetEntries("context")) {
    priorities.push_back(e.m_fValues[0]);
    names.push_back(e.m_sText);
  }
  EXPECT_TRUE(std::is_sorted(priorities.begin(), priorities.end()));
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names.front(), "ForwardRenderingSystem");
  EXPECT_NE(std::find(names.begin(), names.end(), "RadialBlurContext"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "ScreenBlurContext"), names.end());
  EXPECT_EQ(Vision::Renderer.GetLastFrameRecord().Count("quad", "RadialBlur"), 1);
  EXPECT_EQ(Vision::Renderer.GetLastFrameRecord().Count("quad", "ScreenBlurModulate"), 1);
  EXPECT_FLOAT_EQ(SM()->GetScreenBlur()->GetBlurStrength(), 0.02f);
}

TEST_F(SceneFixture, RadialBlurFadesOnceAndSwitchesItselfOff) {
  DungeonSetup();
  VRadialBlur* radial = SM()->GetRadialBlur();
  // Replaces the default of 0.01, with which the first step of 0.25 would already end the effect.
  SM()->SetRadialBlurMaxTime(0.5f);
  SystemOption::GetInstance()->SetRadialBlur(false);
  radial->ShowEffect();
  EXPECT_FALSE(radial->IsActive());  // the option is off
  SystemOption::GetInstance()->SetRadialBlur(true);
  radial->ShowEffect();
  EXPECT_TRUE(radial->IsActive());
  Vision::GetTimer()->Advance(0.25f);
  // Execute is called directly, so each call moves the fade by exactly one timer step. At 0.25 of
  // 0.5 the fade is halfway and the sample range is 2; the next step reaches 0.5 and switches the
  // effect off.
  radial->Execute();
  EXPECT_FLOAT_EQ(radial->GetCurrentSampleRange(), 2.0f);
  Vision::GetTimer()->Advance(0.25f);
  radial->Execute();
  EXPECT_FALSE(radial->IsActive());
}

TEST_F(SceneFixture, ManagersSwitchTheirPostProcessorsOffWithoutRecords) {
  DungeonSetup();
  VMotionBlurPostProcess* pp = SM()->GetMotionBlurManager()->GetPostProcess();
  pp->Enable();
  EXPECT_TRUE(pp->IsActive());
  EXPECT_TRUE(pp->GetPrePassContext()->GetRenderingEnabled());
  // DungeonSetup has used up the set-up Tick, so this one reaches the managers. The motion blur
  // manager has no entity recorded and switches its post-processor and both contexts off, although
  // Enable was called just before.
  SM()->Tick(0.016f, hkvVec3());
  EXPECT_FALSE(pp->IsActive());
  EXPECT_FALSE(pp->GetPrePassContext()->GetRenderingEnabled());
  EXPECT_FALSE(pp->GetTargetContext()->GetRenderingEnabled());
  // The priorities are floats above 8388608, where neighbouring values are exactly 1 apart. Whole
  // numbers are still exact there, but a fraction would be lost, so contexts can only be ordered
  // by whole steps.
  EXPECT_EQ(pp->GetPrePassContext()->GetPriority(), 10000001.0f);
  EXPECT_EQ(pp->GetTargetContext()->GetPriority(), 10000001.0f);
  EXPECT_STREQ(SM()->GetCustomRimLightingManager()->GetPostProcess()->GetPrePassTexture()->GetFilename(), "CustomRimLightingTexture");
  EXPECT_EQ(SM()->GetCustomRimLightingManager()->GetPostProcess()->GetPrePassContext()->GetPriority(), 10002045.0f);
  EXPECT_EQ(SM()->GetMovementManager()->GetPostProcess()->GetTargetContext()->GetPriority(), 10002040.0f);
}

// No fixture is used, so there is no forward renderer. The failed lookup is not remembered: each
// call searches and warns again. Without a renderer the visibility answer is 1, and SetMSAA does
// not store the new value.
TEST(SceneManagerRenderer, MissingForwardRendererWarnsEachTime) {
  EXPECT_EQ(SM()->GetForwardRenderingSystem(), nullptr);
  EXPECT_EQ(SM()->GetForwardRenderingSystem(), nullptr);
  ASSERT_EQ(Vision::Error.GetWarnings().size(), 2u);
  EXPECT_NE(Vision::Error.GetWarnings()[0].find("<<ForwardRenderingSystem>> could not be found ."), std::string::npos);
  VisBaseEntity_cl* any = reinterpret_cast<VisBaseEntity_cl*>(&any);
  EXPECT_EQ(SM()->WasVisibleLastFrame(*any), 1);
  SM()->SetMSAA(1);
  EXPECT_EQ(SM()->GetMSAA(), 0);
}

TEST_F(SceneFixture, MSAAIsAppliedOncePerChange) {
  // The setting is kept across tests, so the value found is put back at the end.
  const int found = SM()->GetMSAA();
  SM()->SetMSAA(0);
  EXPECT_EQ(frs->GetMultisamplingChangeCount(), 1);  // first call applies even when off
  SM()->SetMSAA(0);
  EXPECT_EQ(frs->GetMultisamplingChangeCount(), 1);
  // Any value other than zero counts as on: 5 is stored as 1 and gives four samples. That is the
  // second change on the renderer, so the following SetMSAA(1) finds nothing new and the count
  // stays at 2.
  SM()->SetMSAA(5);
  EXPECT_EQ(frs->GetMultisampling(), VVIDEO_MULTISAMPLE_4TIMES);
  EXPECT_EQ(SM()->GetMSAA(), 1);
  SM()->SetMSAA(1);
  EXPECT_EQ(frs->GetMultisamplingChangeCount(), 2);
  SM()->SetMSAA(found);  // the switch is the game's
}

// The scene manager's shut-down forgets the renderer it applied the switch to: after a
// restart on another renderer the switch is applied to that one.
TEST_F(SceneFixture, MSAAIsAppliedAgainToTheRendererOfTheNextRun) {
  // The switch is the game's: however the test ends, it is off again.
  const VOnExit off([] { SM()->SetMSAA(0); });
  SM()->SetMSAA(1);
  ASSERT_EQ(frs->GetMultisampling(), VVIDEO_MULTISAMPLE_4TIMES);
  // The manager stops before its renderer is removed, and starts only when the next one is in slot
  // 0.
  SM()->Destroy();
  Vision::Renderer.RemoveRendererNode(0);
  VSmartPtr<VForwardRenderingSystem> next = new VForwardRenderingSystem();
  next->InitializeRenderer();
  Vision::Renderer.SetRendererNode(0, next);
  SM()->Init();
  // The value is the same as before the restart. If the manager compared values alone it would
  // skip the call, and the new renderer would stay without multisampling.
  SM()->SetMSAA(1);
  EXPECT_EQ(next->GetMultisampling(), VVIDEO_MULTISAMPLE_4TIMES);
  EXPECT_EQ(next->GetMultisamplingChangeCount(), 1);
  SM()->SetMSAA(0);
  EXPECT_EQ(next->GetMultisampling(), VVIDEO_MULTISAMPLE_OFF);
}

TEST_F(SceneFixture, RemovedRendererNodeIsForgotten) {
  EXPECT_EQ(SM()->GetForwardRenderingSystem(), frs.GetPtr());
  Vision::Renderer.RemoveRendererNode(0);
  // Cleared after the removal, so that the single warning counted below belongs to the lookup that
  // follows.
  Vision::Error.ClearRecords();
  EXPECT_EQ(SM()->GetForwardRenderingSystem(), nullptr);
  EXPECT_EQ(Vision::Error.GetWarnings().size(), 1u);
}

TEST_F(SceneFixture, PointInsideTheCurrentViewFrustum) {
  VisRenderContext_cl* ctx = frs->GetReferenceContext();
  ctx->SetClipPlanes(1.0f, 1000.0f);
  // Activate only asks for the switch; the call after it carries the switch out, so that the check
  // works with this context's frustum.
  ctx->Activate();
  VisRenderContext_cl::PerformPendingContextSwitch();
  // With clip planes at 1 and 1000, the point 100 ahead is inside, the one at -100 lies behind the
  // camera and the one at 5000 is beyond the far plane. The first argument is the same in all
  // three calls, so the second one decides.
  hkvVec3 unused, ahead(100, 0, 0), behind(-100, 0, 0), far(5000, 0, 0);
  EXPECT_TRUE(SM()->CheckMoverVisibleLastFrame(unused, ahead));
  EXPECT_FALSE(SM()->CheckMoverVisibleLastFrame(unused, behind));
  EXPECT_FALSE(SM()->CheckMoverVisibleLastFrame(unused, far));
}

TEST_F(SceneFixture, EditorTicksItselfEveryFrame) {
  // The fixture started the manager outside the editor, where it takes no frame hook. The hook is
  // chosen in Init, so the manager has to be stopped and started again with the flag set.
  SM()->Destroy();
  {
    const EditorScope editor(true);
    SM()->Init();
    SM()->AddState(2);
    Trigger(Vision::Callbacks.OnPerFrameSceneUpdate);
    EXPECT_EQ(SM()->CheckState(2), 0u);  // the deferred set-up ran through the frame hook
    EXPECT_EQ(host.asked, 0);
    SM()->Destroy();
  }
  // Outside the block the editor flag is back, so this leaves the manager started for the game, as
  // SetUp did.
  SM()->Init();
}

namespace {
// The engine's scene change: unload notification, world de-init, then the new scene.
void ChangeScene() {
  // Unlike LoadScene, this puts the world de-init between unload and load and ends with the Tick,
  // so the deferred set-up is done when it returns.
  Trigger(Vision::Callbacks.OnBeforeSceneLoaded);
  Trigger(Vision::Callbacks.OnWorldDeInit);
  VisSceneLoadedDataObject_cl d(&Vision::Callbacks.OnSceneLoadFinished, "Maps\\Test.vscene");
  Vision::Callbacks.OnSceneLoadFinished.TriggerCallbacks(&d);
  SM()->Tick(0.016f, hkvVec3());
}
}  // namespace

TEST_F(SceneFixture, EveryMazeSceneChangeLeavesExactlyOneOfEachEffect) {
  DungeonSetup();
  // Taken from the first set-up, not written as a fixed number, so the test only demands that
  // later scenes end with the same count. The check for more than zero keeps it from comparing
  // nothing with nothing.
  const int contexts = frs->GetContextContainer()->GetLength();
  ASSERT_GT(contexts, 0);
  const int handlers = LibraryCensus().m_iCallbackHandlers;
  for (int load = 0; load < 3; ++load) {
    SCOPED_TRACE(load);
    // Both effects are running when the scene changes, so each round also shows that an active
    // effect, with its contexts in use, is taken off completely.
    SM()->GetScreenBlur()->ShowEffect(SCREENBLUR_ADDBLUR, 5.0f);
    SM()->GetMotionBlurManager()->GetPostProcess()->Enable();
    ChangeScene();
    EXPECT_EQ(CountOf(V_RUNTIME_CLASS(VScreenBlur)), 1);
    EXPECT_EQ(CountOf(V_RUNTIME_CLASS(VRadialBlur)), 1);
    EXPECT_EQ(frs->GetComponentCount(), 5);
    EXPECT_EQ(frs->GetContextContainer()->GetLength(), contexts);
    EXPECT_EQ(LibraryCensus().m_iCallbackHandlers, handlers);  // one set of managers on the callbacks
  }
}

TEST_F(SceneFixture, DestroyWithAMazeSceneLoadedTakesEverythingOff) {
  DungeonSetup();
  VWeakRef<VScreenBlur> blur = SM()->GetScreenBlur();
  SM()->GetScreenBlur()->ShowEffect(SCREENBLUR_ADDBLUR, 5.0f);
  SM()->Destroy();
  // Taken once, so the three counts describe the same moment: right after Destroy and before the
  // scene change further down.
  VisLibraryCensus_cl census = LibraryCensus();
  EXPECT_EQ(census.m_iCallbackHandlers, 0) << census.Describe();
  EXPECT_EQ(census.m_iNodeComponents, 0) << census.Describe();
  EXPECT_EQ(census.m_iRenderContexts, 0) << census.Describe();
  ExpectNoEffectsLeft();
  EXPECT_FALSE(blur.IsValid());
  // A scene change after the shut-down reaches nothing of the library.
  ChangeScene();
  EXPECT_EQ(frs->GetComponentCount(), 0);
  // And a new start-up works as the first one did, on a new renderer.
  Vision::Renderer.RemoveRendererNode(0);
  // The new renderer goes into the fixture's own frs, so CountOf, DungeonSetup's results and the
  // base tear-down all work with the one that is in slot 0.
  frs = new VForwardRenderingSystem();
  frs->InitializeRenderer();
  Vision::Renderer.SetRendererNode(0, frs);
  SM()->Init();
  DungeonSetup();
  EXPECT_EQ(frs->GetComponentCount(), 5);
  EXPECT_EQ(SM()->GetForwardRenderingSystem(), frs.GetPtr());
}

// No maze scene is loaded, so the manager created neither of these. Destroy has to take them off
// because they were handed to it.
TEST_F(SceneFixture, DestroyAlsoTakesOffThePostProcessorsSetFromOutside) {
  VSmartPtr<VPostProcessDepthOfField> dof = new VPostProcessDepthOfField(frs);
  frs->AddComponent(dof);
  SM()->SetDepthOfField(dof);
  // The test keeps its own reference, so the blur is still there to be read after the manager and
  // the renderer have let it go.
  VSmartPtr<VScreenBlur> blur = new VScreenBlur(frs);
  frs->AddComponent(blur);
  SM()->SetScreenBlur(blur);
  SM()->Destroy();
  EXPECT_EQ(frs->GetComponentCount(), 0);
  EXPECT_EQ(SM()->GetDepthOfField(), nullptr);
  EXPECT_EQ(SM()->GetScreenBlur(), nullptr);
  EXPECT_FALSE(blur->IsActive());
}

// The highlight set drops an entity on every road by which it leaves the game.
TEST_F(SceneFixture, HighlightSetForgetsDisposedEntities) {
  struct Road {
    const char* name;
    // Takes the entity because one road removes just that one; the other two dispose of all
    // entities and ignore the argument.
    std::function<void(VisBaseEntity_cl*)> dispose;
  } roads[] = {
      {"Remove", [](VisBaseEntity_cl* e) { e->Remove(); Vision::Game.DisposeRemovedEntities(); }},
      {"scene unload", [](VisBaseEntity_cl*) { Vision::UnloadScene(); }},
      {"shut-down", [](VisBaseEntity_cl*) { Vision::Game.DisposeAllEntities(); }},
  };
  LoadScene();
  SM()->Tick(0.016f, hkvVec3());
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), "Models\\Hero.model");
    ASSERT_NE(e, nullptr);
    SM()->AddHighlightEntity(e);
    // The entity is marked visible and has a mesh, so if it were still in the set the frame would
    // draw it. A count of zero then means that the set has dropped it.
    frs->GetReferenceContext()->GetVisibilityCollector()->MarkVisible(e);
    ASSERT_EQ(SM()->GetHighlightEntityCount(), 1);
    // From here on the pointer is dead and must not be used; only counts are checked below.
    road.dispose(e);
    EXPECT_EQ(SM()->GetHighlightEntityCount(), 0);
    Vision::Renderer.RenderFrame();  // the pass touches nothing that is gone
    EXPECT_EQ(Vision::Renderer.GetLastFrameRecord().Count("entity"), 0);
  }
}

TEST_F(SceneFixture, HighlightPassAsksForAMissingShaderLibraryOnce) {
  int reads = 0;
  // The reader refuses every file, but only requests for the cell shading library are counted, as
  // other effects may ask for theirs too.
  Vision::Shaders.SetFileReader([&](const char* file, std::string&) {
    if (std::string(file).find("DRCellShading") != std::string::npos) ++reads;
    return false;
  });
  LoadScene();
  SM()->Tick(0.016f, hkvVec3());
  // The first frame asks for the library and fails. The failure has to be remembered, or each of
  // the five frames would read the file again.
  for (int frame = 0; frame < 5; ++frame) Vision::Renderer.RenderFrame();
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(SM()->GetHighlightTechnique(), nullptr);
  // A new scene may bring the library: it is asked again, once.
  LoadScene();
  SM()->Tick(0.016f, hkvVec3());
  for (int frame = 0; frame < 5; ++frame) Vision::Renderer.RenderFrame();
  EXPECT_EQ(reads, 2);
  // The reader holds a reference to the local counter, so it has to be removed before the test
  // ends.
  Vision::Shaders.SetFileReader(nullptr);
}

TEST_F(SceneFixture, SpecialEffectSkinningSwitchesTheAnimConfigAndBack) {
  // Recovery does not bring back saved values; it works them out from the entity and the processor
  // count. In the first case the flags start at 0x108 but end at 0x100, and in the last the mode
  // starts as hardware but ends as software.
  struct Case {
    bool hardwareEntity;
    int processors;
    VisSkinningMode_e recovered;
    unsigned int recoveredFlags;
  } cases[] = {
      {true, 0, VIS_SKINNINGMODE_HARDWARE, 0x100},
      {true, 4, VIS_SKINNINGMODE_HARDWARE, 0x108},
      {false, 0, VIS_SKINNINGMODE_SOFTWARE, 0x100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hardwareEntity << " " << c.processors);
    VisAnimConfig_cl::SetThreadManagerProcessorCount(c.processors);
    VisBaseEntityPtr entity = new VisBaseEntity_cl();
    entity->SetMesh("Character\\Player\\PC_A\\PC_A.model");
    VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateSkeletalConfig(entity->GetMesh());
    ASSERT_TRUE(config);
    ASSERT_TRUE(entity->SetAnimConfig(config));
    entity->SetHardwareSkinning(c.hardwareEntity);
    config->SetSkinningMode(VIS_SKINNINGMODE_HARDWARE);
    config->SetFlags(0x108);
    VSmartPtr<VisVertexAnimResult_cl> vertices = new VisVertexAnimResult_cl();
    config->SetVertexAnimResult(vertices);
    EXPECT_FALSE(SM()->IsSpecialEffectsProcessing(entity));

    SM()->SpecialEffectEditAnimConfig(entity);
    EXPECT_EQ(config->GetSkinningMode(), VIS_SKINNINGMODE_SOFTWARE);
    // From 0x108 the bit 0x008 is cleared and the mark 0x002 is set, which gives 0x102. Recovery
    // clears the mark, leaving 0x100, and sets 0x008 again only in the case with four processors.
    EXPECT_EQ(config->GetFlags(), 0x102u);  // off the multi-threaded update, marked
    // The vertex result is cleared on each switch, once here and once more at recovery, so no
    // result of the other skinning mode stays in use.
    EXPECT_EQ(vertices->GetClearCount(), 1);
    EXPECT_TRUE(SM()->IsSpecialEffectsProcessing(entity));
    // A config driven by another entity is not the entity's own special-effect config.
    VisBaseEntityPtr other = new VisBaseEntity_cl();
    config->SetOverrideOwner(other);
    EXPECT_FALSE(SM()->IsSpecialEffectsProcessing(entity));
    config->SetOverrideOwner(nullptr);

    SM()->RecoveryEntityAnimConfig(entity);
    EXPECT_EQ(config->GetSkinningMode(), c.recovered);
    EXPECT_EQ(config->GetFlags(), c.recoveredFlags);
    EXPECT_EQ(vertices->GetClearCount(), 2);
    EXPECT_FALSE(SM()->IsSpecialEffectsProcessing(entity));
  }
  // The processor count is a static setting that would carry over into later tests.
  VisAnimConfig_cl::SetThreadManagerProcessorCount(0);
}

TEST_F(SceneFixture, SpecialEffectSkinningWithoutAConfigDoesNothing) {
  VisBaseEntityPtr entity = new VisBaseEntity_cl();
  // An entity without an animation config and a null entity are both accepted: the two calls do
  // nothing, and the query answers false.
  SM()->SpecialEffectEditAnimConfig(entity);
  SM()->RecoveryEntityAnimConfig(entity);
  SM()->SpecialEffectEditAnimConfig(nullptr);
  SM()->RecoveryEntityAnimConfig(nullptr);
  EXPECT_FALSE(SM()->IsSpecialEffectsProcessing(entity));
  EXPECT_FALSE(SM()->IsSpecialEffectsProcessing(nullptr));
  // The mark alone is not enough for a config without vertex result: it is still the entity's own.
  entity->SetMesh("Character\\Player\\PC_A\\PC_A.model");
  VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateSkeletalConfig(entity->GetMesh());
  entity->SetAnimConfig(config);
  SM()->SpecialEffectEditAnimConfig(entity);
  EXPECT_TRUE(SM()->IsSpecialEffectsProcessing(entity));
  // An override owner that is disposed no longer overrides.
  VisBaseEntity_cl* driver = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  config->SetOverrideOwner(driver);
  // The mark is still set on the config; only the override makes the answer false.
  EXPECT_FALSE(SM()->IsSpecialEffectsProcessing(entity));
  driver->Remove();
  // Remove only queues the entity, and this call disposes of it. The config must notice that its
  // override owner is gone, as nobody clears it by hand here.
  Vision::Game.DisposeRemovedEntities();
  EXPECT_TRUE(SM()->IsSpecialEffectsProcessing(entity));
}

#ifdef QV_CALL_OUT_SWEEP
// The manager's start is interrupted by the host's exception at each of its calls out in turn
// (in the editor, where it also goes on the frame's callback): the exception goes on, and the
// manager is on none of its callbacks.
TEST_F(EffectFixture, AStartInterruptedAtAnyCallOutLeavesTheSceneManagerHookedNowhere) {
  const bool wasInEditor = Vision::Editor.IsInEditor();
  const VOnExit editor([wasInEditor] { Vision::Editor.SetInEditor(wasInEditor); });
  Vision::Editor.SetInEditor(true);
  int count = 0;
  {
    // The limit is never reached, so this run only counts the calls out of a complete Init. The
    // count sets how many rounds the loop below makes.
    ActAtCallOut counter(INT_MAX, [](const VCallOutPlace&) {});
    SM()->Init();
    count = counter.Heard();
  }
  // Init has to begin from a stopped manager in each round, so the counting run is ended here, and
  // each round ends the same way.
  SM()->Destroy();
  ASSERT_GT(count, 2);
  for (int at = 1; at <= count; ++at) {
    SCOPED_TRACE(at);
    bool threw = false;
    {
      ActAtCallOut host(at, [](const VCallOutPlace& place) {
        // Some places do not allow an exception. There nothing is thrown, Init completes, and the
        // round counts as not interrupted.
        if (place.m_bThrowAllowed) throw std::runtime_error("host failure");
      });
      try {
        SM()->Init();
      } catch (const std::runtime_error&) {
        threw = true;
      }
    }
    // After a completed start the manager is rightly on its callbacks, so the check applies only
    // to interrupted ones. By now the inner block has ended, and the acting host no longer
    // interferes with the check or with Destroy.
    if (threw)
      for (auto& [name, cb] : Vision::Callbacks.GetAll()) EXPECT_FALSE(cb->IsRegistered(SM())) << name;
    SM()->Destroy();
  }
}
#endif
