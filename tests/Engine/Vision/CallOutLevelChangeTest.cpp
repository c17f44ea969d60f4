// Every kind of call out of the engine into a host's or the plug-in's code asks for each
// of the four level changes (a scene loaded, the scene unloaded, every entity disposed,
// an entity removed and the removed entities disposed). The change waits: right after
// the request nothing of it has happened and it is counted as waiting; it is carried out
// at the next safe point (the end of the frame the call ran in, or the host's
// RunPendingLevelChanges outside any call out), and nothing freed is touched on the way
// (the sanitizer build checks that).
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Base/VOnExit.h"
#include "Base/VVarTableRegistrar.h"
#include "Support/TempDir.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "VisionTestSupport.h"

// Named (not anonymous): the class macros define functions a test may not call.
namespace call_out_level_change {
enum class Kind {
  NONE, PROPERTY_SETTER, SET_MESH, INIT, DEINIT_IN_DISPOSAL_PASS, DEINIT_IN_SCENE_UNLOAD, THINK, PRE_THINK, SEND_MSG,
  POSTED_MSG, ANIMATION_EVENT, COMPONENT_ATTACHED, COMPONENT_DETACHED, CHILD_MOVED, MODSYS_PARENT_DESTROYED, RENDER_LOOP,
  REPORT_CALLBACK
};
enum class Change { LOAD_SCENE, UNLOAD_SCENE, DISPOSE_ALL_ENTITIES, DISPOSE_REMOVED_ENTITIES };
const char* const kChangeNames[] = {"LoadScene", "UnloadScene", "DisposeAllEntities", "Remove + DisposeRemovedEntities"};

// The request of one case: which call out asks, for what, and what it saw right after.
struct Request {
  Kind kind = Kind::NONE;
  Change change = Change::LOAD_SCENE;
  std::string otherScene, startScene;
  VisBaseEntityWeakRef victim;
  int asked = 0;
  int pendingAfter = 0;
  bool victimAliveAfter = false, sceneUnchangedAfter = false;
};
Request g_Request;

// Called by every call out below with its kind: the armed one asks, once.
void AskIf(Kind kind) {
  Request& r = g_Request;
  if (r.kind != kind || r.asked) return;
  ++r.asked;
  switch (r.change) {
    case Change::LOAD_SCENE:
      Vision::LoadScene(r.otherScene.c_str());
      break;
    case Change::UNLOAD_SCENE:
      Vision::UnloadScene();
      break;
    case Change::DISPOSE_ALL_ENTITIES:
      Vision::Game.DisposeAllEntities();
      break;
    case Change::DISPOSE_REMOVED_ENTITIES:
      if (VisBaseEntity_cl* v = r.victim.Get()) v->Remove();
      Vision::Game.DisposeRemovedEntities();
      break;
  }
  r.pendingAfter = Vision::FrameDriver.GetPendingLevelChangeCount();
  r.victimAliveAfter = r.victim.Get() != nullptr;
  r.sceneUnchangedAfter = Vision::FrameDriver.IsSceneLoaded() && r.startScene == Vision::FrameDriver.GetSceneFileName();
}

// An entity whose every engine entry point asks when its kind is armed.
class AskingEntity : public VisBaseEntity_cl {
 public:
  AskingEntity() { ++s_iAlive; }
  ~AskingEntity() override { --s_iAlive; }
  using VisBaseEntity_cl::SetMesh;
  void SetMesh(const char* szModelFile) override {
    AskIf(Kind::SET_MESH);
    VisBaseEntity_cl::SetMesh(szModelFile);
  }
  void OnVariableValueChanged(VisVariable_cl*, const char*) override { AskIf(Kind::PROPERTY_SETTER); }
  void InitFunction() override { AskIf(Kind::INIT); }
  void DeInitFunction() override {
    AskIf(Kind::DEINIT_IN_DISPOSAL_PASS);
    AskIf(Kind::DEINIT_IN_SCENE_UNLOAD);
  }
  void ThinkFunction() override { AskIf(Kind::THINK); }
  void PreThinkFunction() override { AskIf(Kind::PRE_THINK); }
  void MessageFunction(int iID, intptr_t, intptr_t) override {
    if (iID == 1) AskIf(Kind::SEND_MSG);
    if (iID == 2) AskIf(Kind::POSTED_MSG);
  }
  void OnAnimationEvent(VisSkeletalAnimControl_cl*, const VisAnimEvent_cl&) override { AskIf(Kind::ANIMATION_EVENT); }
  void OnObject3DChanged() override { AskIf(Kind::CHILD_MOVED); }
  void ModSysNotifyFunctionParentDestroyed() override { AskIf(Kind::MODSYS_PARENT_DESTROYED); }
  float m_fSpeed = 0.0f;
  static int s_iAlive;
  V_DECLARE_DYNCREATE(AskingEntity)
  V_DECLARE_VARTABLE(AskingEntity)
};
int AskingEntity::s_iAlive = 0;
V_IMPLEMENT_DYNCREATE(AskingEntity, VisBaseEntity_cl, &Vision::GetEngineModule())
START_VAR_TABLE(AskingEntity, VisBaseEntity_cl, "Asking entity", 0, "AskingEntity")
  DEFINE_VAR_FLOAT(AskingEntity, m_fSpeed, "Speed", "0", 0, 0)
END_VAR_TABLE

class AskingComponent : public IVObjectComponent {
 public:
  void SetOwner(VisTypedEngineObject_cl* pOwner) override {
    IVObjectComponent::SetOwner(pOwner);
    AskIf(pOwner ? Kind::COMPONENT_ATTACHED : Kind::COMPONENT_DETACHED);
  }
};

struct AskingLoop : IVisRenderLoop_cl {
  void OnDoRenderLoop(void*) override { AskIf(Kind::RENDER_LOOP); }
};

BOOL AskingReport(const char*, VisApiMessageType_e, void*) {
  AskIf(Kind::REPORT_CALLBACK);
  return TRUE;
}

// What a case sets up around the asking entity of the scene, and lets go of afterwards.
struct Setting {
  AskingEntity* asker = nullptr;
  VSmartPtr<VisObject3D_cl> parent;
  VSmartPtr<AskingComponent> component;
  VSmartPtr<VisSkeleton_cl> skeleton;
  VSmartPtr<VisSkeletalAnimSequence_cl> sequence;
  VSmartPtr<VisSkeletalAnimControl_cl> control;
  VisRenderContextPtr context;
  bool reporting = false;
};

class CallOutLevelChange : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Write("start.xml",
          "<scene version=\"1\"><entity class=\"AskingEntity\" key=\"Asker\"/><entity class=\"TestEntity\" key=\"Victim\"/></scene>");
    Write("other.xml", "<scene version=\"1\"><entity class=\"TestEntity\" key=\"Other\"/></scene>");
  }
  void TearDown() override {
    g_Request = Request();
    EngineTest::TearDown();
    EXPECT_EQ(AskingEntity::s_iAlive, 0);
  }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream out(m_Dir.File(name), std::ios::binary);
    out << text;
  }
  TempDir m_Dir;
};
}  // namespace call_out_level_change
using namespace call_out_level_change;

TEST_F(CallOutLevelChange, EveryKindOfCallOutSeesEachLevelChangeWaitForTheNextSafePoint) {
  struct Row {
    Kind kind;
    const char* name;
    bool inFrame;  // the call runs inside a frame, whose end is the safe point
    std::function<void(Setting&)> prepare, trigger;
  };
  auto none = [](Setting&) {};
  const Row rows[] = {
      {Kind::PROPERTY_SETTER, "a property setter before InitFunction", false, none,
       [](Setting&) { Vision::Game.CreateEntity("AskingEntity", hkvVec3(0, 0, 0), nullptr, "m_fSpeed=2"); }},
      {Kind::SET_MESH, "SetMesh before InitFunction", false, none,
       [](Setting&) { Vision::Game.CreateEntity("AskingEntity", hkvVec3(0, 0, 0), "Models\\Missing.model", nullptr); }},
      {Kind::INIT, "InitFunction", false, none, [](Setting&) { Vision::Game.CreateEntity("AskingEntity", hkvVec3(0, 0, 0)); }},
      {Kind::DEINIT_IN_DISPOSAL_PASS, "DeInitFunction in a disposal pass", false, none,
       [](Setting& s) {
         s.asker->Remove();
         Vision::Game.DisposeRemovedEntities();
       }},
      {Kind::DEINIT_IN_SCENE_UNLOAD, "DeInitFunction in a scene unload", false, none, [](Setting&) { Vision::UnloadScene(); }},
      {Kind::THINK, "ThinkFunction", true, none, [](Setting&) { Vision::RunFrame(0.0f); }},
      {Kind::PRE_THINK, "PreThinkFunction", true, none, [](Setting&) { Vision::RunFrame(0.0f); }},
      {Kind::SEND_MSG, "MessageFunction by SendMsg", false, none, [](Setting& s) { Vision::Game.SendMsg(s.asker, 1, 0, 0); }},
      {Kind::POSTED_MSG, "MessageFunction by the posted queue", true, none,
       [](Setting& s) {
         Vision::Game.PostMsg(s.asker, 2, 0, 0);
         Vision::RunFrame(0.0f);
       }},
      {Kind::ANIMATION_EVENT, "OnAnimationEvent", false,
       [](Setting& s) {
         s.skeleton = new VisSkeleton_cl();
         s.skeleton->AddBone("Root", -1, {0, 0, 0}, {});
         s.sequence = new VisSkeletalAnimSequence_cl();
         s.sequence->SetLength(1.0f);
         s.sequence->AddEvent(0.25f, 7);
         s.control = new VisSkeletalAnimControl_cl(s.skeleton, 0);
         s.control->SetAnimSequence(s.sequence);
         s.control->Play();
         s.control->AddEventListener(s.asker);
       },
       [](Setting& s) { s.control->UpdateAnimState(0.5f, 0); }},
      {Kind::COMPONENT_ATTACHED, "a component's SetOwner on attach", false, [](Setting& s) { s.component = new AskingComponent(); },
       [](Setting& s) { s.asker->AddComponent(s.component); }},
      {Kind::COMPONENT_DETACHED, "a component's SetOwner on detach", false,
       [](Setting& s) {
         s.component = new AskingComponent();
         s.asker->AddComponent(s.component);
       },
       [](Setting& s) { s.asker->RemoveComponent(s.component); }},
      {Kind::CHILD_MOVED, "a child's OnObject3DChanged", false,
       [](Setting& s) {
         s.parent = new VisObject3D_cl();
         s.asker->AttachToParent(s.parent);
       },
       [](Setting& s) { s.parent->SetPosition(hkvVec3(10, 0, 0)); }},
      {Kind::MODSYS_PARENT_DESTROYED, "a module-system parent-destroyed notice", false,
       [](Setting& s) {
         s.parent = new VisObject3D_cl();
         s.parent->AddModSysChild(s.asker);
       },
       [](Setting& s) { s.parent = nullptr; }},
      {Kind::RENDER_LOOP, "a render loop", false,
       [](Setting& s) {
         s.context = new VisRenderContext_cl();
         s.context->SetRenderLoop(new AskingLoop());
         Vision::Renderer.AddContext(s.context);
       },
       [](Setting&) { Vision::Renderer.RenderFrame(); }},
      {Kind::REPORT_CALLBACK, "an error report callback", false,
       [](Setting& s) {
         Vision::Error.AddReportCallback(&AskingReport, nullptr);
         s.reporting = true;
       },
       [](Setting&) { Vision::Error.Warning("a warning the host hears"); }},
  };
  const std::string start = m_Dir.File("start.xml"), other = m_Dir.File("other.xml");
  // A context given to the renderer makes the renderer the frame driver's rendering.
  const VisRenderFrameFunc_t rendering = Vision::FrameDriver.GetRenderFrameFunction();
  // Put back however the test ends (a host's exception at a call out of a row).
  const VOnExit renderer([rendering] {
    Vision::Renderer.Reset();
    Vision::FrameDriver.SetRenderFrameFunction(rendering);
  });
  for (const Row& row : rows) {
    for (Change change : {Change::LOAD_SCENE, Change::UNLOAD_SCENE, Change::DISPOSE_ALL_ENTITIES, Change::DISPOSE_REMOVED_ENTITIES}) {
      const std::string where = std::string(row.name) + ", " + kChangeNames[(int)change];
      ASSERT_TRUE(Vision::LoadScene(start.c_str())) << where;
      Setting s;
      // What the row gave the engine goes however the row ends.
      const VOnExit given([&s] {
        if (s.reporting) Vision::Error.RemoveReportCallback(&AskingReport, nullptr);
        if (s.context) Vision::Renderer.RemoveContext(s.context);
      });
      s.asker = static_cast<AskingEntity*>(Vision::Game.SearchEntity("Asker"));
      ASSERT_NE(s.asker, nullptr) << where;
      row.prepare(s);
      g_Request = Request();
      g_Request.otherScene = other;
      g_Request.startScene = start;
      g_Request.victim = Vision::Game.SearchEntity("Victim");
      g_Request.change = change;
      g_Request.kind = row.kind;
      row.trigger(s);

      // Right after the request nothing of it had happened, and it waited.
      ASSERT_EQ(g_Request.asked, 1) << where;
      EXPECT_GE(g_Request.pendingAfter, 1) << where;
      EXPECT_TRUE(g_Request.victimAliveAfter) << where;
      EXPECT_TRUE(g_Request.sceneUnchangedAfter) << where;
      // The safe point: the frame's end, or the host's call outside any call out.
      if (!row.inFrame) {
        EXPECT_GE(Vision::FrameDriver.GetPendingLevelChangeCount(), 1) << where;
        EXPECT_TRUE(Vision::FrameDriver.RunPendingLevelChanges()) << where;
      }
      EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 0) << where;
      EXPECT_FALSE(g_Request.victim) << where;
      switch (change) {
        case Change::LOAD_SCENE:
          EXPECT_TRUE(Vision::FrameDriver.IsSceneLoaded()) << where;
          EXPECT_EQ(std::string(Vision::FrameDriver.GetSceneFileName()), other) << where;
          EXPECT_NE(Vision::Game.SearchEntity("Other"), nullptr) << where;
          break;
        case Change::UNLOAD_SCENE:
          EXPECT_FALSE(Vision::FrameDriver.IsSceneLoaded()) << where;
          break;
        case Change::DISPOSE_ALL_ENTITIES:
          EXPECT_EQ(Vision::Game.GetEntityCount(), 0) << where;
          break;
        case Change::DISPOSE_REMOVED_ENTITIES:
          break;
      }

      g_Request.kind = Kind::NONE;
      if (s.reporting) Vision::Error.RemoveReportCallback(&AskingReport, nullptr);
      if (s.context) Vision::Renderer.RemoveContext(s.context);
      s = Setting();  // the guard above has nothing left to do
      Vision::UnloadScene();
      Vision::Game.DisposeAllEntities();
      EXPECT_EQ(AskingEntity::s_iAlive, 0) << where;
    }
  }
}
