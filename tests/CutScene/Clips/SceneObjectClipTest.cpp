// The clips that act on objects of the loaded scene: the actor clip on a cinematic
// actor, the label clip on a static mesh's textures, and the removal, visibility,
// Euler-angle, orientation and light clips, with their log lines.
#include <gtest/gtest.h>

#include <memory>

#include "Base/VChunkFile.h"
#include "CutScene/Clips/CutSceneClip_ChangeLabel.h"
#include "CutScene/Clips/CutSceneClip_PlayActor.h"
#include "CutScene/Clips/VCinematicActor_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "CutScene/SceneClipSupport.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/VisStaticMeshInstance_cl.h"

namespace {
// Checks what single cut scene clips do to an actor, a static mesh, an entity and a light, through
// both the object's state and the exact log lines. SetUp writes the model, animation and texture
// files the tests look up by name. Tests then place objects in the world under a key, build a clip
// from a comma-separated record naming that key, and drive the clip by hand or through the scene's
// updates. Log checks search the engine's recorded messages, so the records are cleared wherever
// an earlier step could have left a matching or unwanted line.
class SceneObjectClips : public SceneClipEngine {
 protected:
  void SetUp() override {
    SceneClipEngine::SetUp();
    WriteModel("Hero.model", 3, "<sequenceset file=\"Hero.anim\"/>");
    // Wave lasts 2 seconds, so the actor test's seek to 1.25 lands inside the sequence.
    Write("Hero.anim",
          "<sequenceset><sequence name=\"Wave\" length=\"2\"><track bone=\"B0\"><key time=\"0\" pos=\"0 0 100\"/></track></sequence>"
          "</sequenceset>");
    // Three surfaces with one submesh each, all starting on Old.dds. That is why the label tests
    // expect three log lines for one call: one for each submesh.
    Write("Sign.model",
          "<model><surface name=\"A\" texture=\"Old.dds\"/><surface name=\"B\" texture=\"Old.dds\"/><surface name=\"C\" texture=\"Old.dds\"/>"
          "<submesh surface=\"A\"><tri pos=\"0 0 0 1 0 0 0 1 0\"/></submesh><submesh surface=\"B\"><tri pos=\"0 0 0 1 0 0 0 1 0\"/></submesh>"
          "<submesh surface=\"C\"><tri pos=\"0 0 0 1 0 0 0 1 0\"/></submesh></model>");
    Write("Old.dds", "dds");
    // The content is no real image; the tests compare file names only. A name that is not written
    // here, such as Gone.dds, serves as the texture that cannot be found.
    Write("New.dds", "dds");
  }
  // The clip knows m_Scene but is put in no group, so the scene's updates do not reach it and the
  // test must call it directly. The caller owns it. In the record, the start and end times are the
  // fifth and sixth fields, and the object's key is the eleventh, after four empty ones.
  std::unique_ptr<CutSceneClip> Make(int type, const char* record) {
    std::unique_ptr<CutSceneClip> c(CutSceneClip::CreateClip(type, &m_Scene));
    c->ImportString(record);
    return c;
  }
  // The key is what ties the actor to a clip's record. The returned pointer is borrowed; the game
  // keeps the entity.
  VCinematicActor_cl* MakeActor(const char* key) {
    auto* actor = static_cast<VCinematicActor_cl*>(Vision::Game.CreateEntity("VCinematicActor_cl", hkvVec3(5, 0, 0), "Hero.model"));
    actor->SetEntityKey(key);
    return actor;
  }
  // A surface without a texture gives an empty name, so a failed check prints a readable
  // difference.
  static std::string BaseTexture(VisStaticMeshInstance_cl* mesh, int i) {
    VTextureObject* t = mesh->GetSubmeshInstance(i)->GetSurface()->GetBaseTexture();
    return t ? t->GetFilename() : "";
  }
  CutScene m_Scene;
};
}  // namespace

TEST_F(SceneObjectClips, ActorClipPlaysPausesSeeksAndEndsTheActorsAnimation) {
  VCinematicActor_cl* actor = MakeActor("Hero");
  m_Scene.SetCutSceneSpeed(2.0f);
  auto clip = Make(CutSceneClip::PlayActor, "0,0,PlayActor,A,0,1,,,,,Hero,Wave,True,");
  clip->Resume();  // never started: nothing
  EXPECT_EQ(actor->GetAnimControl(), nullptr);
  clip->Call(nullptr);
  // The control is held by a handle: the actor's animations are heard, and the host's code
  // there may take it away.
  const VTestHandle<VisSkeletalAnimControl_cl> control = actor->GetAnimControl();
  ASSERT_TRUE(control);
  EXPECT_EQ(std::string(control->GetAnimSequence()->GetName()), "Wave");
  EXPECT_TRUE(control->GetFlags() & VANIMCTRL_LOOP);
  EXPECT_FLOAT_EQ(control->GetSpeed(), 2.0f);
  EXPECT_TRUE(clip->IsEnable());
  EXPECT_TRUE(LogContains("[CutScene] Call Success PlayActor (Hero,Wave)"));
  clip->Paused();
  QV_SKIP_IF_TAKEN(control);
  EXPECT_TRUE(control->IsPaused());
  // The speed changes while the control is paused; after the resume it must run at 0.5, not at the
  // 2.0 it started with.
  m_Scene.SetCutSceneSpeed(0.5f);
  clip->Resume();
  QV_SKIP_IF_TAKEN(control);
  EXPECT_FALSE(control->IsPaused());
  EXPECT_FLOAT_EQ(control->GetSpeed(), 0.5f);
  // A time before the clip's start must leave the control as it was, here still playing.
  clip->SetCurrentTime(-0.5f);
  QV_SKIP_IF_TAKEN(control);
  EXPECT_FALSE(control->IsPaused());
  clip->SetCurrentTime(1.25f);  // the actor seeks and the clip pauses it
  QV_SKIP_IF_TAKEN(control);
  EXPECT_FLOAT_EQ(control->GetCurrentSequenceTime(), 1.25f);
  EXPECT_TRUE(control->IsPaused());
  clip->End(true);
  QV_SKIP_IF_TAKEN(control);
  EXPECT_TRUE(control->IsPaused());
  EXPECT_FALSE(clip->IsEnable());
  clip->Resume();  // ended: nothing
  QV_SKIP_IF_TAKEN(control);
  EXPECT_TRUE(control->IsPaused());
}

// Two different misses: an entity that exists but is no cinematic actor gives a warning, while a
// key that nobody has stays silent, even when the clip is then ended.
TEST_F(SceneObjectClips, ActorClipOnAnEntityThatIsNoActorWarns) {
  Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3())->SetEntityKey("Crate");
  auto clip = Make(CutSceneClip::PlayActor, "0,0,PlayActor,A,0,1,,,,,Crate,Wave,True,");
  Vision::Error.ClearRecords();
  clip->Call(nullptr);
  EXPECT_TRUE(LogContains("CinemaMovie Warning : Cinematic Actor has not finded. (Crate)"));
  EXPECT_FALSE(clip->IsEnable());
  auto missing = Make(CutSceneClip::PlayActor, "0,0,PlayActor,A,0,1,,,,,Nobody,Wave,True,");
  Vision::Error.ClearRecords();
  missing->Call(nullptr);
  missing->End(true);
  EXPECT_TRUE(Vision::Error.GetSystemMessages().empty());
}

TEST_F(SceneObjectClips, LabelClipSwapsEverySubmeshAndPutsTheOldTextureBack) {
  VisStaticMeshInstance_cl* sign = VisStaticMeshInstance_cl::Create("Sign.model", hkvVec3(), "Sign01");
  ASSERT_EQ(sign->GetSubmeshInstanceCount(), 3);
  auto clip = Make(CutSceneClip::ChangeLabel, "0,0,ChangeLabel,L,0,1,,,,,Sign01,New.dds,");
  // Read from a chunk file the clip learns the texture the mesh shows now.
  CutScene saved;
  saved.CreateGroup();
  saved.CreateClip("CutSceneGroup 0", CutSceneClip::ChangeLabel, 0, 1)->ImportString("0,0,ChangeLabel,L,0,1,,,,,Sign01,New.dds,");
  ASSERT_TRUE(saved.Save("Label.cut"));
  CutScene read;
  // The sign still shows Old.dds during this load, which is where the saved name comes from.
  // Calling the clip before the load would change the result.
  ASSERT_TRUE(read.Load("Label.cut"));
  auto* label = static_cast<CutSceneClip_ChangeLabel*>(read.GetGroupVec()[0]->GetClipVec()[0]);
  EXPECT_STREQ(label->GetSavedTextureName(), "Old.dds");
  Vision::Error.ClearRecords();
  label->Call(nullptr);
  EXPECT_EQ(CountLog("[CutScene] Call Success ChangeLabel (Sign01,New.dds)"), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(BaseTexture(sign, i), "New.dds");
  // Time zero counts as before the swap and shows the old texture; anything later, even 0.01,
  // shows the new one.
  label->SetCurrentTime(0.0f);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(BaseTexture(sign, i), "Old.dds");
  label->SetCurrentTime(0.01f);
  EXPECT_EQ(BaseTexture(sign, 0), "New.dds");
  label->End(true);
  EXPECT_EQ(BaseTexture(sign, 2), "Old.dds");
  // Read from XML the saved name is empty: the end cannot put anything back.
  Vision::Error.ClearRecords();
  clip->Call(nullptr);
  clip->End(true);
  EXPECT_EQ(CountLog("[CutScene] Call Fail NotFind Texture ChangeLabel ()"), 3);
  EXPECT_EQ(BaseTexture(sign, 1), "New.dds");
  // Another instance of the model keeps its own textures.
  VisStaticMeshInstance_cl* other = VisStaticMeshInstance_cl::Create("Sign.model", hkvVec3(), "Sign02");
  EXPECT_EQ(BaseTexture(other, 0), "Old.dds");
}

// The failures differ in number: a missing mesh gives a line with its key, a missing texture gives
// one line per submesh (three here), and an empty key gives none.
TEST_F(SceneObjectClips, LabelClipWithoutItsMeshOrTextureLogsTheFailure) {
  VisStaticMeshInstance_cl::Create("Sign.model", hkvVec3(), "Sign01");
  auto noMesh = Make(CutSceneClip::ChangeLabel, "0,0,ChangeLabel,L,0,1,,,,,Sign99,New.dds,");
  noMesh->Call(nullptr);
  EXPECT_TRUE(LogContains("[CutScene] Call Fail NotFind Object ChangeLabel (Sign99)"));
  auto noTexture = Make(CutSceneClip::ChangeLabel, "0,0,ChangeLabel,L,0,1,,,,,Sign01,Gone.dds,");
  Vision::Error.ClearRecords();
  noTexture->Call(nullptr);
  EXPECT_EQ(CountLog("[CutScene] Call Fail NotFind Texture ChangeLabel (Gone.dds)"), 3);
  auto noKey = Make(CutSceneClip::ChangeLabel, "0,0,ChangeLabel,L,0,1,,,,,,New.dds,");
  Vision::Error.ClearRecords();
  noKey->Call(nullptr);
  EXPECT_TRUE(Vision::Error.GetSystemMessages().empty());
}

// The clips that act once, at their start, with their log lines.
TEST_F(SceneObjectClips, EntityAndLightClipsActAtTheirStart) {
  VisBaseEntity_cl* crate = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  crate->SetEntityKey("Crate");
  VisLightSourcePtr lamp = new VisLightSource_cl(VIS_LIGHT_POINT);
  lamp->SetObjectKey("Lamp");
  // The cases share one crate and one lamp, and their effects add up for the checks after the
  // loop. The crate's removal is last, so the clips before it act on a live entity.
  struct Case {
    int type;
    const char* record;
    const char* log;  // expected line, or null for none
  } cases[] = {
      {CutSceneClip::VisibleActor, "0,0,VisibleActor,V,0,1,,,,,Crate,False,", "[CutScene] Call Success VisibleActor (Crate,False)"},
      {CutSceneClip::EulerAnglesActor, "0,0,EulerAnglesActor,E,0,1,,,,,Crate,False,", "[CutScene] Call Success EulerAnglesActor (Crate)"},
      {CutSceneClip::OrientationActor, "0,0,OrientationActor,O,0,1,,,,,Crate,30,0,0,", "[CutScene] Call Success OrientationActor (Crate)"},
      {CutSceneClip::VisibleLight, "0,0,VisibleLight,L,0,1,,,,,Lamp,False,", "[CutScene] Call Success VisibleLight (Lamp,False)"},
      {CutSceneClip::EulerAnglesActor, "0,0,EulerAnglesActor,E,0,1,,,,,Nobody,True,", "[CutScene] Call Fail EulerAnglesActor (Nobody)"},
      {CutSceneClip::OrientationActor, "0,0,OrientationActor,O,0,1,,,,,Nobody,1,2,3,", "[CutScene] Call Fail OrientationActor (Nobody)"},
      {CutSceneClip::VisibleActor, "0,0,VisibleActor,V,0,1,,,,,Nobody,True,", nullptr},
      {CutSceneClip::VisibleLight, "0,0,VisibleLight,L,0,1,,,,,Nobody,True,", nullptr},
      {CutSceneClip::RemoveActor, "0,0,RemoveActor,R,0,1,,,,,Nobody,", nullptr},
      {CutSceneClip::VisibleActor, "0,0,VisibleActor,V,0,1,,,,,,True,", nullptr},
      {CutSceneClip::RemoveActor, "0,0,RemoveActor,R,0,1,,,,,Crate,", "[CutScene] Call Success RemoveActor (Crate)"},
  };
  for (const Case& c : cases) {
    Vision::Error.ClearRecords();
    // The clip is destroyed at the end of this statement, so the state checked later has to
    // outlast the clip that set it.
    Make(c.type, c.record)->Call(nullptr);
    if (c.log)
      EXPECT_TRUE(LogContains(c.log)) << c.record;
    else
      EXPECT_TRUE(Vision::Error.GetSystemMessages().empty()) << c.record;
  }
  EXPECT_EQ(lamp->GetVisibleBitmask(), 0u);
  // The removed crate is only marked as disposing, and its state can still be read. Do not run a
  // frame before these checks, since that is when removed entities go.
  EXPECT_TRUE(crate->IsDisposing());
  EXPECT_EQ(crate->GetOrientation(), hkvVec3(30, 0, 0));
  EXPECT_FALSE(crate->GetUseEulerAngles());
  EXPECT_EQ(crate->GetVisibleBitmask(), 0u);
  // The record says LAMP while the key is Lamp: the light is found whatever the case, and all its
  // visibility bits come back.
  Make(CutSceneClip::VisibleLight, "0,0,VisibleLight,L,0,1,,,,,LAMP,True,")->Call(nullptr);
  EXPECT_EQ(lamp->GetVisibleBitmask(), 0xFFFFFFFFu);
}

// Entities are searched whenever a clip acts: removed mid-scene, they are skipped.
TEST_F(SceneObjectClips, EntitiesRemovedMidSceneAreSkipped) {
  VTestHandle<VCinematicActor_cl> actor = MakeActor("Hero");
  VTestHandle<VisBaseEntity_cl> crate = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  crate->SetEntityKey("Crate");
  m_Scene.SetTime(2.0f);
  m_Scene.CreateGroup();
  m_Scene.CreateClip("CutSceneGroup 0", CutSceneClip::PlayActor, 0.0f, 2.0f)->ImportString("0,0,PlayActor,A,0,2,,,,,Hero,Wave,True,");
  // Starts at 0.55, after the crate is removed: the first update reaches 0.1 and the eight in the
  // loop go on to 0.9. The actor clip, by contrast, is already running when its actor goes.
  m_Scene.CreateClip("CutSceneGroup 0", CutSceneClip::VisibleActor, 0.55f, 2.0f)->ImportString("0,0,VisibleActor,V,0.55,2,,,,,Crate,False,");
  m_Scene.OnEvent(CutScene::CUTSCENE_PLAYING);
  Frame();
  m_Scene.OnUpdate(0.1f);
  QV_SKIP_IF_TAKEN(actor, crate);
  ASSERT_TRUE(actor->GetAnimControl());
  actor->Remove();
  crate->Remove();
  for (int i = 0; i < 8; ++i) {
    Frame();
    m_Scene.OnUpdate(0.1f);
  }
  m_Scene.OnEvent(CutScene::CUTSCENE_PAUSED);
  m_Scene.Paused();
  // 1.0 lies within both clips, so the seek concerns each of them with its entity gone.
  m_Scene.SetCurrentTime(1.0f);
  m_Scene.Resume();
  m_Scene.OnEvent(CutScene::CUTSCENE_EVENT_STOP);
  // Neither the seek, the resume nor the stop may bring an entity back.
  EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
}
