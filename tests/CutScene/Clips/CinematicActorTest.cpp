// The cinematic actor: its animations, its path cycle, its motion delta, the particles
// it carries through its own character-particle component, its archive, its editor
// messages and its lifecycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Base/VArchive.h"
#include "Base/VisVariableList_cl.h"
#include "Base/VisVariable_cl.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "CutScene/Clips/VCinematicActor_cl.h"
#include "Effects/GameParticle_cl.h"
#include "Physics/vHavokRigidBody.h"
#include "CutScene/SceneClipSupport.h"
#include "Support/ActAtCallOut.h"
#include "Support/ActOnLeaving.h"
#include "Support/LeakCheck.h"
#include "Support/MoveHook.h"
#include "Support/SweepHostException.h"
#include "Vision/Animation/VisMorphingDeformer_cl.h"
#include "Vision/Animation/VisVertexAnimDeformer_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/VWeakRef.h"
#include "Vision/VisApiEditor.h"

namespace {
class CinematicActor : public SceneClipEngine {
 protected:
  void SetUp() override {
    SceneClipEngine::SetUp();
    WriteModel("Actor.model", 3, "<sequenceset file=\"Actor.anim\"/>");
    Write("Actor.anim",
          "<sequenceset>"
          "<sequence name=\"Walk\" length=\"1\"><motiondelta time=\"0.5\" offset=\"10 0 0\"/><motiondelta time=\"1\" offset=\"10 0 0\"/></sequence>"
          "<sequence name=\"Idle\" length=\"2\"/>"
          "<sequence name=\"Smile\" type=\"vertex\" length=\"0\"/>"
          "<sequence name=\"Idle\" type=\"vertex\" length=\"1\"/>"
          "</sequenceset>");
    Write("Spark.xml", "<ParticleEffect><Group name=\"fx\" effect=\"Particles\" lifetime=\"0\"/></ParticleEffect>");
    // A square path of side 100 through (0,0,0), closed or not.
    Write("Paths.vscene",
          "<scene version=\"1\"><entity class=\"VCinematicActor_cl\" key=\"Walker\" model=\"Actor.model\" properties=\"PathKey=Square;PathTime=10\"/>"
          "<path key=\"Square\" closed=\"1\"><node position=\"0 0 0\"/><node position=\"100 0 0\"/><node position=\"100 100 0\"/>"
          "<node position=\"0 100 0\"/></path>"
          "<path key=\"Line\"><node position=\"0 0 0\"/><node position=\"100 0 0\"/></path></scene>");
  }
  VCinematicActor_cl* MakeActor(const hkvVec3& pos = hkvVec3(), const char* model = "Actor.model") {
    return static_cast<VCinematicActor_cl*>(Vision::Game.CreateEntity("VCinematicActor_cl", pos, model));
  }
  static std::vector<uint8_t> Archive(VCinematicActor_cl* actor) {
    VArchive out;
    out.OpenForWriting();
    out.WriteObject(actor);
    std::vector<uint8_t> bytes = out.GetBuffer();
    out.Close();
    return bytes;
  }
  static VCinematicActor_cl* Load(const std::vector<uint8_t>& bytes) {
    VArchive in;
    in.OpenForReading(bytes.data(), bytes.size());
    return static_cast<VCinematicActor_cl*>(Vision::Game.LoadEntity(in));
  }
};
}  // namespace

TEST_F(CinematicActor, InitCreatesItsParticleComponentOnce) {
  VCinematicActor_cl* actor = MakeActor(hkvVec3(1, 2, 3));
  EXPECT_EQ(actor->GetStartPosition(), hkvVec3(1, 2, 3));
  ASSERT_TRUE(actor->GetParticleComponent());
  EXPECT_TRUE(actor->GetParticleComponent()->IsPostInitDone());
  actor->InitFunction();
  int count = 0;
  for (const auto& c : actor->Components()) count += c->IsOfType(V_RUNTIME_CLASS(VCharacterParticleComponent)) ? 1 : 0;
  EXPECT_EQ(count, 1);
  EXPECT_EQ(actor->GetMesh()->GetUserValue(), 128);
  EXPECT_TRUE(Vision::Callbacks.OnSceneLoadFinished.IsRegistered(actor));
}

// A host's exception at any call out of the actor's InitFunction (its particle component
// joining it) goes on to the caller, and the component it made goes with it.
TEST_F(CinematicActor, AnExceptionAsItsParticleComponentJoinsLeavesNoComponentBehind) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  const VWeakRef<VisBaseEntity_cl> actor = MakeActor();
  ASSERT_TRUE(actor.Get());
  int thrown = 0;
  for (int n = 1; actor.Get(); ++n) {
    auto* a = static_cast<VCinematicActor_cl*>(actor.Get());
    if (VCharacterParticleComponent* c = a->GetParticleComponent()) a->RemoveComponent(c);
    bool acted = false;
    {
      ActAtCallOut host(n, [](const VCallOutPlace&) { throw VSweepHostException(); });
      try {
        a->InitFunction();
      } catch (const VSweepHostException&) {
        ++thrown;
      }
      acted = host.Acted();
    }
    if (!acted) break;
  }
  EXPECT_GE(thrown, 1);
  EXPECT_FALSE(LeaksFound());
#endif
}

TEST_F(CinematicActor, StartAnimationByNameOrTheDefault) {
  VCinematicActor_cl* actor = MakeActor(hkvVec3(5, 0, 0));
  strcpy(actor->AnimationName, "Walk");
  actor->SetPosition(hkvVec3(50, 0, 0));
  actor->SetVisibleBitmask(0);
  EXPECT_TRUE(actor->StartAnimation("", 0, 1));
  VisSkeletalAnimControl_cl* walk = actor->GetAnimControl();
  ASSERT_TRUE(walk);
  EXPECT_EQ(std::string(walk->GetAnimSequence()->GetName()), "Walk");
  EXPECT_TRUE(walk->GetFlags() & VANIMCTRL_LOOP);
  EXPECT_TRUE(walk->IsPlaying());
  EXPECT_TRUE(walk->HasEventListener(actor));
  EXPECT_EQ(actor->GetPosition(), hkvVec3(5, 0, 0));  // back at its start
  EXPECT_EQ(actor->GetVisibleBitmask(), 0xFFFFFFFFu);
  EXPECT_EQ(actor->GetAnimConfig()->GetFlags(), 9u);
  // Skeletal and vertex of one name play together.
  EXPECT_TRUE(actor->StartAnimation("Idle", 0, 0));
  EXPECT_FALSE(actor->GetAnimControl()->GetFlags() & VANIMCTRL_LOOP);
  ASSERT_TRUE(actor->GetAnimConfig()->GetVertexAnimDeformer());
  EXPECT_EQ(actor->GetAnimConfig()->GetVertexAnimDeformer()->GetVertexAnimControlCount(), 1);
  VisSkeletalAnimControl_cl* idle = actor->GetAnimControl();
  // A name the model lacks changes nothing.
  EXPECT_FALSE(actor->StartAnimation("Dance", 0, 1));
  EXPECT_EQ(actor->GetAnimControl(), idle);
  // A vertex sequence without length is a morph target: the control and pose stay.
  actor->SetPosition(hkvVec3(70, 0, 0));
  EXPECT_TRUE(actor->StartAnimation("Smile", 0, 0));
  EXPECT_EQ(actor->GetAnimControl(), idle);
  EXPECT_EQ(actor->GetPosition(), hkvVec3(70, 0, 0));
  ASSERT_TRUE(actor->GetAnimConfig()->GetMorphingDeformer());
  EXPECT_EQ(actor->GetAnimConfig()->GetMorphingDeformer()->GetMorphTargetCount(), 1);
  // Without a model nothing starts.
  EXPECT_FALSE(MakeActor(hkvVec3(), nullptr)->StartAnimation("Walk", 0, 1));
}

// Starting an animation moves the actor back to its start and turns it there: a component
// that hears the move or the turn may take the actor's animation config (and with it the
// control just made) or remove the actor. The actor then takes no control; otherwise the
// control plays.
TEST_F(CinematicActor, AnAnimationWhoseStartIsTakenAwayByWhatHearsTheMoveGivesNoControl) {
  enum class Road { NOTHING, CONFIG_TAKEN, REMOVED };
  struct Case {
    const char* name;
    Road road;
    int atMove;  // 1: the move, 2: the turn
  } cases[] = {
      {"nothing", Road::NOTHING, 1},
      {"the config taken at the move", Road::CONFIG_TAKEN, 1},
      {"the config taken at the turn", Road::CONFIG_TAKEN, 2},
      {"the actor removed at the move", Road::REMOVED, 1},
      {"the actor removed at the turn", Road::REMOVED, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VCinematicActor_cl* actor = MakeActor(hkvVec3(5, 0, 0));
    actor->SetPosition(hkvVec3(50, 0, 0));
    actor->SetOrientation(hkvVec3(30, 0, 0));
    const VSmartPtr<MoveHook> hook = new MoveHook();  // held until its owner has it
    ASSERT_TRUE(actor->AddComponent(hook));
    std::function<void()> act;
    if (c.road == Road::CONFIG_TAKEN) act = [actor] { actor->SetAnimConfig(nullptr); };
    if (c.road == Road::REMOVED) act = [actor] { actor->Remove(); };
    if (c.atMove == 2) hook->m_OnMove = [h = hook.GetPtr(), act] { h->m_OnMove = act; };
    else hook->m_OnMove = act;
    EXPECT_TRUE(actor->StartAnimation("Walk", 0, 1));
    if (c.road == Road::NOTHING) {
      ASSERT_NE(actor->GetAnimControl(), nullptr);
      EXPECT_TRUE(actor->GetAnimControl()->IsPlaying());
    } else {
      EXPECT_EQ(actor->GetAnimControl(), nullptr);
    }
    Vision::Game.DisposeAllEntities();
  }
}

TEST_F(CinematicActor, PauseResumeSeekSpeedAndEnd) {
  VTestHandle<VCinematicActor_cl> actor = MakeActor();
  actor->PauseAnimation();  // no control: nothing
  ASSERT_TRUE(actor->StartAnimation("Idle", 0, 0));
  QV_SKIP_IF_GONE(!actor->GetAnimControl());  // the host removed the actor as it moved it to its start
  VTestHandle<VisSkeletalAnimControl_cl> c = actor->GetAnimControl();
  actor->SetSpeed(2.0f);
  EXPECT_FLOAT_EQ(c->GetSpeed(), 2.0f);
  actor->PauseAnimation();
  EXPECT_TRUE(c->IsPaused());
  actor->SetVisibleBitmask(0);
  actor->ResumeAnimation();
  EXPECT_FALSE(c->IsPaused());
  EXPECT_EQ(actor->GetVisibleBitmask(), 0xFFFFFFFFu);
  actor->SetCurrentTime(1.5f);
  EXPECT_FLOAT_EQ(c->GetCurrentSequenceTime(), 1.5f);
  EXPECT_TRUE(c->IsPaused());
  actor->SetCurrentTime(5.0f);  // past the length: the time stays, the pause holds
  EXPECT_FLOAT_EQ(c->GetCurrentSequenceTime(), 1.5f);
  // The end: an actor not seen in the last frames is hidden; one seen stays shown.
  actor->EndAnimation();
  EXPECT_EQ(actor->GetVisibleBitmask(), 0u);
  actor->ResumeAnimation();
  Frame();
  QV_SKIP_IF_TAKEN(actor, c);
  actor->EndAnimation();
  EXPECT_EQ(actor->GetVisibleBitmask(), 0xFFFFFFFFu);
  EXPECT_TRUE(c->IsPaused());
}

// A closed path is run once every PathTime seconds and wraps; an open one stops at its end.
TEST_F(CinematicActor, PathCycleClosedWrapsOpenStops) {
  ASSERT_TRUE(Vision::LoadScene("Paths.vscene"));
  VTestHandle<VCinematicActor_cl> actor = static_cast<VCinematicActor_cl*>(Vision::Game.SearchEntity("Walker"));
  ASSERT_TRUE(actor && actor->GetPath());
  EXPECT_STREQ(actor->PathKey, "Square");
  EXPECT_FLOAT_EQ(actor->PathTime, 10.0f);
  for (int i = 0; i < 25; ++i) Frame(0.1f);  // a quarter cycle: the first corner
  QV_SKIP_IF_TAKEN(actor);
  EXPECT_NEAR(actor->GetPathPosition(), 0.25f, 1e-4f);
  EXPECT_TRUE(actor->GetPosition().isEqual(hkvVec3(100, 0, 0), 0.05f));
  for (int i = 0; i < 80; ++i) Frame(0.1f);  // 10.5 s: wrapped to 0.05
  QV_SKIP_IF_TAKEN(actor);
  EXPECT_NEAR(actor->GetPathPosition(), 0.05f, 1e-3f);
  EXPECT_TRUE(actor->GetPosition().isEqual(hkvVec3(20, 0, 0), 0.1f));
  EXPECT_TRUE(actor->GetDirection().isEqual(hkvVec3(1, 0, 0), 1e-3f));
  // Open path: it stops at the end.
  actor->SetPath(Vision::Game.SearchPath("Line"));
  for (int i = 0; i < 200; ++i) Frame(0.1f);
  QV_SKIP_IF_TAKEN(actor);
  EXPECT_FLOAT_EQ(actor->GetPathPosition(), 1.0f);
  EXPECT_TRUE(actor->GetPosition().isEqual(hkvVec3(100, 0, 0), 1e-3f));
  // A cycle time of 0 or the engine flag 4: no path motion.
  actor->SetPathPosition(0.5f);
  actor->PathTime = 0.0f;
  Frame(0.1f);
  QV_SKIP_IF_TAKEN(actor);
  EXPECT_FLOAT_EQ(actor->GetPathPosition(), 0.5f);
  actor->PathTime = 10.0f;
  actor->SetObjectFlag(VCinematicActor_cl::OBJECTFLAG_NO_PATH_MOTION);
  Frame(0.1f);
  QV_SKIP_IF_TAKEN(actor);
  EXPECT_FLOAT_EQ(actor->GetPathPosition(), 0.5f);
  // The scene's unload disposes the paths: the actor follows none.
  Vision::UnloadScene();
}

TEST_F(CinematicActor, EachSceneLoadFindsThePathAgain) {
  // The scene's actor is made before the scene's paths: the end of the load finds its path.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Vision::LoadScene("Paths.vscene"));
    VTestHandle<VCinematicActor_cl> actor = static_cast<VCinematicActor_cl*>(Vision::Game.SearchEntity("Walker"));
    ASSERT_TRUE(actor);
    EXPECT_EQ(actor->GetPath(), Vision::Game.SearchPath("Square")) << i;
  }
  // An actor without a path key keeps the path it was given.
  VSmartPtr<VisPath_cl> own = new VisPath_cl();
  VCinematicActor_cl* free = MakeActor();
  free->SetPath(own);
  IVisCallbackDataObject_cl loaded(&Vision::Callbacks.OnSceneLoadFinished);
  free->OnHandleCallback(&loaded);
  EXPECT_EQ(free->GetPath(), own.GetPtr());
}

// The animation's motion delta moves the actor, turned by its rotation; a physics object moves it instead.
TEST_F(CinematicActor, MotionDeltaMovesTheActor) {
  VTestHandle<VCinematicActor_cl> actor = MakeActor(hkvVec3(0, 0, 0));
  ASSERT_TRUE(actor->StartAnimation("Walk", 0, 1));
  actor->SetOrientation(90, 0, 0);
  Frame(0.5f);  // think (nothing yet), then the animation passes the first key
  QV_SKIP_IF_TAKEN(actor);
  EXPECT_TRUE(actor->GetMotionDeltaAnim().isEqual(hkvVec3(10, 0, 0), 1e-4f));
  Frame(0.5f);  // the actor takes the first delta, turned by 90 degrees
  QV_SKIP_IF_TAKEN(actor);
  EXPECT_TRUE(actor->GetPosition().isEqual(hkvVec3(0, 10, 0), 1e-3f));
  actor->IncRotationDelta(hkvVec3(-90, 0, 0));
  Frame(0.1f);
  QV_SKIP_IF_TAKEN(actor);
  EXPECT_TRUE(actor->GetPosition().isEqual(hkvVec3(10, 10, 0), 1e-3f));
  EXPECT_TRUE(actor->GetRotationDelta().isZero());
  // With a rigid body the actor leaves its movement to physics.
  const VSmartPtr<vHavokRigidBody> body = new vHavokRigidBody();  // held while the test uses it
  body->InitBoxRb(hkvVec3(10, 10, 10), hkvVec3());
  actor->AddComponent(body);
  const hkvVec3 before = actor->GetPosition();
  actor->IncMotionDeltaUser(hkvVec3(5, 0, 0));
  Frame(0.1f);
  QV_SKIP_IF_TAKEN(actor);
  EXPECT_EQ(actor->GetPosition(), before);
}

TEST_F(CinematicActor, ParticlesAttachThroughItsOwnComponent) {
  VTestHandle<VCinematicActor_cl> actor = MakeActor(hkvVec3(10, 0, 0));
  // Making the actor calls out (its particle component joining it): the host may have taken
  // its components away there.
  QV_SKIP_IF_GONE(!actor->GetParticleComponent());
  const unsigned int atOrigin = actor->AttachParticle("Spark", "0", hkvVec3(0, 0, 5), hkvQuat());
  EXPECT_NE(atOrigin, 0u);
  const unsigned int onBone = actor->AttachParticle("Spark", "B2", hkvVec3(), hkvQuat());
  EXPECT_NE(onBone, 0u);
  EXPECT_NE(onBone, atOrigin);
  QV_SKIP_IF_TAKEN(actor);
  VTestHandle<VCharacterParticleComponent> component = actor->GetParticleComponent();
  QV_SKIP_IF_GONE(!component);  // the host took the actor's components away as a particle attached
  EXPECT_EQ((int)component->GetExtraEntries().size(), 2);
  GameParticle_cl* particle = component->GetRegisterdExtraParticle(atOrigin);
  ASSERT_TRUE(particle);
  EXPECT_STREQ(particle->GetParticleObjectFile(), "Spark.xml");
  EXPECT_EQ(particle->GetParent(), actor.Get());
  actor->DeattachParticle(atOrigin);
  QV_SKIP_IF_TAKEN(actor, component);
  EXPECT_EQ((int)component->GetExtraEntries().size(), 1);
  EXPECT_EQ(component->GetRegisterdExtraParticle(atOrigin), nullptr);
  actor->DeattachParticle(atOrigin);  // gone already: nothing
  QV_SKIP_IF_TAKEN(actor, component);
  // Without the component nothing is attached.
  actor->RemoveComponent(component);
  EXPECT_EQ(actor->AttachParticle("Spark", "0", hkvVec3(), hkvQuat()), 0u);
  actor->DeattachParticle(onBone);
}

TEST_F(CinematicActor, ArchiveRoundTripKeepsTextsTimeAndPath) {
  ASSERT_TRUE(Vision::LoadScene("Paths.vscene"));
  VTestHandle<VCinematicActor_cl> actor = static_cast<VCinematicActor_cl*>(Vision::Game.SearchEntity("Walker"));
  QV_SKIP_IF_GONE(!actor);  // the host removed the actor as the scene loaded
  strcpy(actor->AnimationName, "Walk");
  actor->SetEntityKey("Copy");
  VCinematicActor_cl* copy = Load(Archive(actor));
  ASSERT_TRUE(copy);
  EXPECT_STREQ(copy->AnimationName, "Walk");
  EXPECT_STREQ(copy->PathKey, "Square");
  EXPECT_FLOAT_EQ(copy->PathTime, 10.0f);
  ASSERT_TRUE(copy->GetPath());
  EXPECT_NE(copy->GetPath(), actor->GetPath());  // a path of its own, read with it
  EXPECT_EQ(copy->GetPath()->GetPathNodeCount(), 4);
  EXPECT_TRUE(copy->GetPath()->IsClosed());
  EXPECT_TRUE(copy->GetParticleComponent());
  // Without a path the object is null.
  actor->SetPath(nullptr);
  VCinematicActor_cl* bare = Load(Archive(actor));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->GetPath(), nullptr);
}

TEST_F(CinematicActor, LongTextsAndDamagedArchivesAreRefused) {
  VTestHandle<VCinematicActor_cl> actor = MakeActor();
  memset(actor->AnimationName, 'a', 128);
  actor->AnimationName[128] = 0;
  VCinematicActor_cl* fits = Load(Archive(actor));
  ASSERT_TRUE(fits);
  EXPECT_EQ(strlen(fits->AnimationName), 128u);
  // 129 bytes in the archive: the actor is refused with a log line.
  std::vector<uint8_t> bytes = Archive(actor);
  std::string text(129, 'b');
  VArchive out;
  out.OpenForWriting();
  out << (uint32_t)1 << VString("VCinematicActor_cl");
  VArchive body;
  body.OpenForWriting();
  body << (uint8_t)1 << VString("") << hkvVec3() << hkvVec3() << hkvVec3(1, 1, 1) << VString("") << (uint8_t)1 << VString(text.c_str())
       << VString("") << 5.0f << (uint32_t)0;
  out << (uint32_t)body.GetBuffer().size();
  out.Write(body.GetBuffer().data(), body.GetBuffer().size());
  const int before = Vision::Game.GetEntityCount();
  EXPECT_EQ(Load(out.GetBuffer()), nullptr);
  EXPECT_TRUE(LogContains("more than 128; the actor is refused"));
  EXPECT_EQ(Vision::Game.GetEntityCount(), before);
  // Every truncation and a flipped byte anywhere: refused or read, never a crash, nothing left half.
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + (long)n);
    EXPECT_EQ(Load(part), nullptr) << n;
    std::vector<uint8_t> flipped = bytes;
    flipped[n] ^= 0xFF;
    if (VCinematicActor_cl* read = Load(flipped)) read->Remove();
  }
  Frame();
  QV_SKIP_IF_TAKEN(actor);
  EXPECT_EQ(Vision::Game.GetEntityCount(), before);
  // A path time that is not a number is refused.
  actor->PathTime = NAN;
  EXPECT_EQ(Load(Archive(actor)), nullptr);
}

TEST_F(CinematicActor, EditorMessagesLinkAPathAndReactToTheModel) {
  ASSERT_TRUE(Vision::LoadScene("Paths.vscene"));
  VCinematicActor_cl* actor = MakeActor();
  VShapeLinkConfig links;
  Vision::Game.SendMsg(actor, VIS_MSG_EDITOR_GETLINKS, (intptr_t)&links, 0);
  ASSERT_EQ(links.GetLinkCount(), 1);
  EXPECT_EQ(links.GetLinkInfo(0)->m_eType, 0);
  EXPECT_STREQ(links.GetLinkInfo(0)->m_sDisplayName, "attach to path");
  EXPECT_STREQ(links.GetLinkInfo(0)->m_sUniqueStringID, "attach_to_path");
  VisPath_cl* square = Vision::Game.SearchPath("Square");
  VisPath_cl* line = Vision::Game.SearchPath("Line");
  VShapeLinkInfo info;
  info.m_pOtherObject = square;
  Vision::Game.SendMsg(actor, VIS_MSG_EDITOR_CANLINK, (intptr_t)&info, 0);
  EXPECT_TRUE(info.m_bResult);
  info.m_pOtherObject = actor;  // not a path
  Vision::Game.SendMsg(actor, VIS_MSG_EDITOR_CANLINK, (intptr_t)&info, 0);
  EXPECT_FALSE(info.m_bResult);
  info.m_pOtherObject = square;
  Vision::Game.SendMsg(actor, VIS_MSG_EDITOR_ONLINK, (intptr_t)&info, 0);
  EXPECT_EQ(actor->GetPath(), square);
  info.m_pOtherObject = line;
  Vision::Game.SendMsg(actor, VIS_MSG_EDITOR_CANLINK, (intptr_t)&info, 0);
  EXPECT_FALSE(info.m_bResult);  // linked to another path already
  Vision::Game.SendMsg(actor, VIS_MSG_EDITOR_ONUNLINK, (intptr_t)&info, 0);
  EXPECT_EQ(actor->GetPath(), square);  // not its path: stays
  info.m_pOtherObject = square;
  Vision::Game.SendMsg(actor, VIS_MSG_EDITOR_ONUNLINK, (intptr_t)&info, 0);
  EXPECT_EQ(actor->GetPath(), nullptr);
  // A new model: the actor initialises itself again (start pose taken anew).
  actor->SetPosition(hkvVec3(7, 0, 0));
  Vision::Game.SendMsg(actor, VIS_MSG_EDITOR_PROPERTYCHANGED, (intptr_t) "modelfile", 0);
  EXPECT_EQ(actor->GetStartPosition(), hkvVec3(7, 0, 0));
}

TEST_F(CinematicActor, SkinningModeIsReadOnlyForLargeSkeletons) {
  for (int bones : {62, 63}) {
    WriteModel("Big" + std::to_string(bones) + ".model", bones);
    VCinematicActor_cl* actor = MakeActor(hkvVec3(), ("Big" + std::to_string(bones) + ".model").c_str());
    const std::unique_ptr<VisVariable_cl> variable(VisVariable_cl::NewVariable("SkinningMode", "", VULPTYPE_INT, -1, VVARSTORE_NONE, 0, "0"));
    VVariableAttributeInfo info;
    actor->GetVariableAttributes(variable.get(), info);
    EXPECT_EQ(info.m_bReadOnly, bones > 62) << bones;
  }
  VVariableAttributeInfo noModel;
  // Held however the test ends (a host's exception while the actor is made).
  const std::unique_ptr<VisVariable_cl> variable(VisVariable_cl::NewVariable("SkinningMode", "", VULPTYPE_INT, -1, VVARSTORE_NONE, 0, "0"));
  MakeActor(hkvVec3(), nullptr)->GetVariableAttributes(variable.get(), noModel);
  EXPECT_TRUE(noModel.m_bReadOnly);
}

// The host's orders: the actor disposed by every road leaves nothing hooked.
TEST_F(CinematicActor, NothingStaysHookedWhateverRoadTheActorLeavesBy) {
  const int handlers = Vision::Callbacks.OnSceneLoadFinished.GetCallbackCount();
  VCinematicActor_cl* removed = MakeActor();
  VSmartPtr<VCinematicActor_cl> held = MakeActor();
  removed->Remove();
  held->Remove();
  Frame();
  EXPECT_EQ(Vision::Callbacks.OnSceneLoadFinished.GetCallbackCount(), handlers);  // the held one too
  held = nullptr;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Vision::LoadScene("Paths.vscene"));
  EXPECT_EQ(Vision::Callbacks.OnSceneLoadFinished.GetCallbackCount(), handlers + 1);  // the scene's actor
  Vision::UnloadScene();
  EXPECT_EQ(Vision::Callbacks.OnSceneLoadFinished.GetCallbackCount(), handlers);
  MakeActor();  // alive at shut-down: the engine's stop takes it
}

// An actor on its way out (removed, or while its disposal takes its components off) makes
// nothing new: AttachParticle makes no particle (0), InitFunction no particle component (for an
// actor whose host took its components off); once it went, nothing of it is left in the game.
TEST_F(CinematicActor, AnActorOnItsWayOutMakesNothing) {
  enum class Way { REMOVED, DISPOSED };
  const char* ways[] = {"removed", "being disposed of"};
  const struct {
    const char* name;
    bool componentsTakenOff;
    std::function<unsigned int(VCinematicActor_cl*)> ask;
  } requests[] = {
      {"AttachParticle", false, [](VCinematicActor_cl* a) { return a->AttachParticle("Spark", "0", hkvVec3(), hkvQuat()); }},
      {"AttachParticle at a bone", false, [](VCinematicActor_cl* a) { return a->AttachParticle("Spark", "B2", hkvVec3(), hkvQuat()); }},
      {"InitFunction", true,
       [](VCinematicActor_cl* a) {
         a->InitFunction();
         return 0u;
       }},
  };
  const auto inGame = [] {
    int n = 0;
    for (VisBaseEntity_cl* e : Vision::Game.GetEntities()) n += e && !e->IsDisposing() ? 1 : 0;
    return n;
  };
  for (Way way : {Way::REMOVED, Way::DISPOSED})
    for (const auto& r : requests) {
      SCOPED_TRACE(std::string(ways[(int)way]) + ", " + r.name);
      const int entitiesBefore = inGame();
      VTestHandle<VCinematicActor_cl> actor = MakeActor();
      QV_SKIP_IF_GONE(!actor->GetParticleComponent());
      if (r.componentsTakenOff) actor->RemoveAllComponents();
      QV_SKIP_IF_TAKEN(actor);
      int asked = 0, made = 0;
      const auto ask = [&asked, &made, &inGame, request = r.ask, a = actor.Get()] {
        std::vector<const void*> before;
        for (int i = 0; i < a->GetComponentCount(); ++i) before.push_back(a->GetComponent(i));
        const int entities = inGame();
        made += request(a) != 0 ? 1 : 0;
        for (int i = 0; i < a->GetComponentCount(); ++i)
          made += std::find(before.begin(), before.end(), a->GetComponent(i)) == before.end() ? 1 : 0;
        made += std::max(0, inGame() - entities);
        ++asked;
      };
      if (way == Way::REMOVED) {
        actor->Remove();
        ask();
      } else {
        ASSERT_TRUE(actor->AddComponent(VSmartPtr<ActOnLeaving>(new ActOnLeaving(ask))));
        actor->Remove();
      }
      Frame();
      Frame();
      EXPECT_EQ(actor.Get(), nullptr);
      EXPECT_EQ(asked, 1);
      EXPECT_EQ(made, 0);
      EXPECT_EQ(inGame(), entitiesBefore);
    }
}

// A particle component that takes no particle (its particles hidden) leaves the one
// AttachParticle made to nobody: it goes, and the answer is 0.
TEST_F(CinematicActor, AParticleItsHiddenComponentDoesNotTakeGoes) {
  VTestHandle<VCinematicActor_cl> actor = MakeActor();
  QV_SKIP_IF_GONE(!actor->GetParticleComponent());
  actor->GetParticleComponent()->SetVisible(false);
  const int entities = Vision::Game.GetEntityCount();
  EXPECT_EQ(actor->AttachParticle("Spark", "0", hkvVec3(), hkvQuat()), 0u);
  Frame();
  EXPECT_EQ(Vision::Game.GetEntityCount(), entities);
}

// A host's exception at any call out of AttachParticle (the particle's making, its file's load,
// the actor's bone, what hears the particle's move) goes on to the caller, and a particle made
// before it goes with it: every particle still in the game is one the actor's component lists.
TEST_F(CinematicActor, AThrowAsAParticleIsAttachedLeavesNoParticleInTheGame) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  VTestHandle<VCinematicActor_cl> actor = MakeActor();
  QV_SKIP_IF_GONE(!actor->GetParticleComponent());
  VTestHandle<VCharacterParticleComponent> component = actor->GetParticleComponent();
  // The game's particles that are not removed and that the component does not list.
  auto unlisted = [&] {
    int n = 0;
    for (VisBaseEntity_cl* e : Vision::Game.GetEntities()) {
      auto* o = vdynamic_cast<GameParticle_cl>(e);
      if (!o || o->IsDisposing()) continue;
      bool listed = false;
      for (const auto& entry : component->GetExtraEntries()) listed |= entry.m_Object.Get() == o;
      n += listed ? 0 : 1;
    }
    return n;
  };
  for (const char* bone : {"0", "B2"}) {
    int thrown = 0;
    for (int n = 1;; ++n) {
      bool acted = false;
      {
        ActAtCallOut host(n, [](const VCallOutPlace&) { throw VSweepHostException(); });
        try {
          actor->AttachParticle("Spark", bone, hkvVec3(), hkvQuat());
        } catch (const VSweepHostException&) {
          ++thrown;
          EXPECT_EQ(unlisted(), 0) << "bone " << bone << ", call out " << n;
        }
        acted = host.Acted();
      }
      QV_SKIP_IF_TAKEN(actor, component);
      component->ResetExtraParticleList();
      Frame();
      QV_SKIP_IF_TAKEN(actor, component);
      if (!acted) break;
      ASSERT_LT(n, 1000);
    }
    EXPECT_GE(thrown, 2) << "bone " << bone;
  }
#endif
}

// The classes the library keeps registered: found and made by name, with their bases.
TEST(CutSceneClasses, TheActorTesterAndLoadTaskAreRegisteredByName) {
  struct Case {
    const char* name;
    const char* base;
  } cases[] = {{"VCinematicActor_cl", "VisBaseEntity_cl"},
               {"VCinematicCameraTester_cl", "VisBaseEntity_cl"},
               {"VCutscenePrefabLoadTask", "VThreadedTask"}};
  for (const Case& c : cases) {
    VType* type = VType::FindType(c.name);
    ASSERT_TRUE(type) << c.name;
    EXPECT_STREQ(type->m_pBaseClass->GetName(), c.base);
    EXPECT_EQ(type->m_pModule, &g_DawnReaverGameModule);
    VTypedObject* made = type->CreateInstance();
    ASSERT_TRUE(made) << c.name;
    EXPECT_EQ(made->GetTypeId(), type);
    delete made;
  }
  // The editor property lists: the entity's own first, then the class's.
  VisVariableList_cl* actor = VisVariableList_cl::GetListOfType(VType::FindType("VCinematicActor_cl"));
  ASSERT_TRUE(actor);
  EXPECT_STREQ(actor->GetTitle(), "animated entity");
  EXPECT_STREQ(actor->GetAt(0)->GetName(), "ObjectKey");
  EXPECT_STREQ(actor->GetAt(1)->GetName(), "AnimationName");
  EXPECT_STREQ(actor->GetAt(3)->GetName(), "PathTime");
  VisVariableList_cl* tester = VisVariableList_cl::GetListOfType(VType::FindType("VCinematicCameraTester_cl"));
  ASSERT_TRUE(tester);
  EXPECT_STREQ(tester->GetShortName(), "VCinematicCameraTester_cl");
  EXPECT_STREQ(tester->GetTitle(), "cinematic camera tester");
  EXPECT_EQ(tester->GetCount(), 10);
}
