// Clips hold what they have in hand across their calls out: the label clip the mesh
// instance it gives textures (its log lines reach the host), the effect clip the effect it
// places after the player's bone override, the sound clip the event it made across a
// warning; and the prefab clip goes no further once the host deleted it while an entity's
// animation was set up (what the prefab made goes).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Characters/CMover.h"
#include "CutScene/Clips/CutSceneClip_ChangeLabel.h"
#include "CutScene/Clips/CutSceneClip_PlayEffect.h"
#include "CutScene/Clips/CutSceneClip_PlayPrefab.h"
#include "CutScene/SceneClipSupport.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Sound/VFmodManager.h"
#include "Support/ReportCallOut.h"
#include "Vision/Renderer/VisSurface_cl.h"
#include "Vision/VisStaticMeshInstance_cl.h"

namespace {
// A host's character whose bone answer runs the host's action once.
class ActingPlayer : public CMover {
 public:
  bool GetBoneWorldSpaceTransformation2(const VString& bone, hkvVec3& position, hkvQuat& rotation, bool b) override {
    const bool found = CMover::GetBoneWorldSpaceTransformation2(bone, position, rotation, b);
    if (auto once = std::exchange(m_OnBone, nullptr)) once();
    return found;
  }
  std::function<void()> m_OnBone;
  V_DECLARE_DYNCREATE(ActingPlayer)
};

class ClipHolds : public SceneClipEngine {
 protected:
  void SetUp() override {
    SceneClipEngine::SetUp();
    WriteEffect("Timed.xml", 2.0f);
    Write("Sign.model",
          "<model><surface name=\"Front\"/><surface name=\"Back\"/>"
          "<submesh surface=\"Front\"><tri pos=\"0 0 0 1 0 0 0 1 0\"/></submesh>"
          "<submesh surface=\"Back\"><tri pos=\"0 0 0 1 0 0 0 1 0\"/></submesh></model>");
    Write("Label.dds", "label");
  }
  CutScene m_Scene;
};
}  // namespace

V_IMPLEMENT_DYNCREATE(ActingPlayer, CMover, &Vision::GetEngineModule())

// Each texture the label clip gives a sub-mesh is logged (a call out); a host that disposes
// of the mesh instance there leaves the clip giving no more textures.
TEST_F(ClipHolds, TheLabelClipHoldsItsMeshInstanceAcrossItsLogLines) {
  VisStaticMeshInstancePtr sign = VisStaticMeshInstance_cl::Create("Sign.model", hkvVec3(), "Sign01");
  ASSERT_NE(sign, nullptr);
  ASSERT_EQ(sign->GetSubmeshInstanceCount(), 2);
  VisSurface_cl* front = sign->GetSubmeshInstance(0)->GetSurface();
  VisSurface_cl* back = sign->GetSubmeshInstance(1)->GetSurface();
  ASSERT_TRUE(front && back);
  VisStaticMeshInstance_cl* instance = sign;
  sign = nullptr;  // only the game holds it now
  std::unique_ptr<CutSceneClip> clip(CutSceneClip::CreateClip(CutSceneClip::ChangeLabel, &m_Scene));
  clip->ImportString("0,0,ChangeLabel,Label,0,1,,,,,Sign01,Label.dds,");
  // The surfaces go with the instance: they are looked at before.
  VSmartPtr<VisSurface_cl> heldFront = front, heldBack = back;
  ReportCallOut host([instance] { instance->DisposeObject(); }, "Call Success ChangeLabel");
  clip->Call(nullptr);
  EXPECT_EQ(host.Runs(), 1);
  EXPECT_EQ(CountLog("Call Success ChangeLabel"), 1);
  ASSERT_NE(heldFront->GetBaseTexture(), nullptr);
  EXPECT_STREQ(heldFront->GetBaseTexture()->GetFilename(), "Label.dds");
  EXPECT_EQ(heldBack->GetBaseTexture(), nullptr);
  EXPECT_EQ(Vision::Game.SearchStaticMeshInstance("Sign01"), nullptr);
}

// The effect clip follows the player's bone (its override, a call out); a host that ends
// the clip there disposes of the effect and lets go of it: the clip places it no more.
TEST_F(ClipHolds, TheEffectClipHoldsItsEffectAcrossThePlayersBoneOverride) {
  auto* player = static_cast<ActingPlayer*>(Vision::Game.CreateEntity("ActingPlayer", hkvVec3(0, 50, 0)));
  ASSERT_NE(player, nullptr);
  std::unique_ptr<CutSceneClip_PlayEffect> clip(
      static_cast<CutSceneClip_PlayEffect*>(CutSceneClip::CreateClip(CutSceneClip::PlayEffect, &m_Scene)));
  clip->ImportString("0,0,PlayEffect,Fx,0,1,,,,,Timed.xml,Nobody,,B1,0,0,2,");
  clip->Call(player);
  VisParticleEffectPtr effect = clip->GetEffect();
  ASSERT_NE(effect, nullptr);
  const hkvVec3 before = effect->GetPosition();
  effect = nullptr;  // only the clip (and the particle system) holds it now
  int heard = 0;
  player->m_OnBone = [&] {
    ++heard;
    clip->End(false);
  };
  clip->Update(0.1f);
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(clip->GetEffect(), nullptr);
  EXPECT_EQ(before, hkvVec3(0, 0, 2));
  player->Remove();
}

// A prefab clip sets up the animation of each entity it made; a malformed animation file
// warns (a call out), and a host that deletes the clip there leaves it setting up no more.
TEST_F(ClipHolds, ThePrefabClipGoesNoFurtherOnceDeletedWhileAnAnimationIsSetUp) {
  WriteModel("Flag.model", 1, "<sequenceset file=\"Flag.anim\"/>");
  Write("Flag.anim", "<sequenceset><sequence name=\"Flutter\" type=\"vertex\" length=\"1.5\"/></sequenceset>");
  Write("Flag_Flutter.anim", "<sequenceset><sequence name=");
  Write("Poles.vprefab",
        "<Prefab><Entity key=\"First\" model=\"Flag.model\" animation=\"Flutter\"/>"
        "<Entity key=\"Second\" model=\"Flag.model\"/></Prefab>");
  m_Scene.SetTime(10.0f);
  m_Scene.CreateGroup();
  auto* clip = static_cast<CutSceneClip_PlayPrefab*>(m_Scene.CreateClip("CutSceneGroup 0", CutSceneClip::PlayPrefab, 0.0f, 5.0f));
  ASSERT_NE(clip, nullptr);
  clip->SetPrefabName("Poles.vprefab");
  ReportCallOut host([this] { m_Scene.Release(); }, "malformed");
  clip->PreLoad();
  EXPECT_EQ(host.Runs(), 1);
  EXPECT_TRUE(m_Scene.GetGroupVec().empty());
  // What the prefab made went with the clip, the entity it had not taken yet too.
  for (const char* key : {"First", "Second"}) {
    VisBaseEntity_cl* e = Vision::Game.SearchEntity(key);
    EXPECT_TRUE(!e || e->IsDisposing()) << key;
  }
  Frame();
  EXPECT_EQ(Vision::Game.SearchEntity("First"), nullptr);
  EXPECT_EQ(Vision::Game.SearchEntity("Second"), nullptr);
}

// Inside the editor the sound clip makes its dialogue event and sets its country parameter;
// a value out of range warns (a call out), and a host that removes the event from the sound
// manager there (its only holder) leaves the clip starting nothing.
TEST_F(ClipHolds, TheSoundClipHoldsItsEventAcrossTheParameterWarning) {
  Vision::Editor.SetInEditor(true);
  std::filesystem::create_directories(File("Sounds"));
  Write("Sounds/DR_Project_Dialog_10021.fev",
        "<soundproject><group name=\"Talk\"><event name=\"Hello\" length=\"2\"><parameter name=\"Country\" min=\"0\" max=\"10\"/></event>"
        "</group></soundproject>");
  VFmodManager& sound = VFmodManager::GlobalManager();
  sound.ClearStartedEvents();
  sound.SetCountryParameterValue(20.0f);
  std::unique_ptr<CutSceneClip> clip(CutSceneClip::CreateClip(CutSceneClip::Sound, &m_Scene));
  clip->ImportString("0,0,Sound,S,0,1,,,,,Talk/Hello,,0,0,5,");
  ReportCallOut host([&sound] { sound.RemoveEvent(sound.GetEvent(sound.GetEventCount() - 1)); }, "pEventObj->GetParameter");
  clip->Call(nullptr);
  EXPECT_EQ(host.Runs(), 1);
  EXPECT_EQ(sound.GetEventCount(), 0);
  EXPECT_EQ(sound.GetStartedEventCount(), 0);
  sound.SetCountryParameterValue(0.0f);
}
