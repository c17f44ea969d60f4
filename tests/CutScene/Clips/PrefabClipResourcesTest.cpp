// The prefab clip holds what it loads or looks up across its calls out: an entity's model
// and the sequences found in it while the animation file of the entity loads (a malformed
// file warns: a call out, where a host may purge, give the entity another model or let go
// of the model's sequence sets).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CutScene/Clips/CutSceneClip_PlayPrefab.h"
#include "CutScene/SceneClipSupport.h"
#include "Support/ReportCallOut.h"
#include "Support/TestSupport.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimSequence_cl.h"
#include "Vision/Animation/VisVertexAnimControl_cl.h"
#include "Vision/Animation/VisVertexAnimDeformer_cl.h"

namespace {
class PrefabClipResources : public SceneClipEngine {
 protected:
  void SetUp() override {
    SceneClipEngine::SetUp();
    // A flag whose vertex sequence "Flutter" has no skeletal twin: the clip looks for
    // "Flag_Flutter.anim", which is malformed.
    WriteModel("Flag.model", 1, "<sequenceset file=\"Flag.anim\"/>");
    Write("Flag.anim", "<sequenceset><sequence name=\"Flutter\" type=\"vertex\" length=\"1.5\"/></sequenceset>");
    Write("Flag_Flutter.anim", "<sequenceset><sequence name=");
    Write("Pole.vprefab", "<Prefab><Entity key=\"Flag\" model=\"Flag.model\" animation=\"Flutter\"/></Prefab>");
    m_Scene.SetTime(10.0f);
    m_Scene.CreateGroup();
  }
  CutScene m_Scene;
};

// What the host does when it hears the warning about the malformed animation file.
struct AnimationFileHostCase {
  const char* name;
  void (*act)(VisBaseEntity_cl* flag);
  bool animated;  // the set-up goes on with what it had in hand, unless the entity has another model now
};

const AnimationFileHostCase kAnimationFileHostCases[] = {
    {"purges", [](VisBaseEntity_cl*) { PurgeAllResources(); }, true},
    {"lets go of the model's sets and purges",
     [](VisBaseEntity_cl* flag) {
       flag->GetMesh()->ReleaseSequenceSets();
       PurgeAllResources();
     },
     true},
    {"gives the entity no model and purges",
     [](VisBaseEntity_cl* flag) {
       flag->SetMesh((VDynamicMesh*)nullptr);
       PurgeAllResources();
     },
     false},
};
}  // namespace

TEST_F(PrefabClipResources, AnEntitysAnimationIsSetUpWithWhatTheClipFoundWhenTheFileWarningPurges) {
  for (const AnimationFileHostCase& k : kAnimationFileHostCases) {
    SCOPED_TRACE(k.name);
    PurgeAllResources();  // the model is read afresh, whatever the case before did to it
    auto* clip = static_cast<CutSceneClip_PlayPrefab*>(m_Scene.CreateClip("CutSceneGroup 0", CutSceneClip::PlayPrefab, 0.0f, 5.0f));
    clip->SetPrefabName("Pole.vprefab");
    ReportCallOut host([&k] { k.act(Vision::Game.SearchEntity("Flag")); }, "malformed");
    clip->PreLoad();
    EXPECT_EQ(host.Runs(), 1);
    VisBaseEntity_cl* flag = Vision::Game.SearchEntity("Flag");
    ASSERT_NE(flag, nullptr);
    if (!k.animated) {
      EXPECT_TRUE(clip->GetInstanceAnimations().empty());
      EXPECT_EQ(flag->GetAnimConfig(), nullptr);
    } else {
      // The flag's vertex sequence plays on a vertex config of its model, as without the host.
      ASSERT_EQ(clip->GetInstanceAnimations().size(), 1u);
      const CutSceneClip_PlayPrefab::InstanceAnimation& r = clip->GetInstanceAnimations()[0];
      EXPECT_EQ(r.m_iKind, CutSceneClip_PlayPrefab::InstanceAnimation::KIND_VERTEX);
      ASSERT_NE(r.m_spVertexControl, nullptr);
      ASSERT_NE(r.m_spVertexControl->GetAnimSequence(), nullptr);
      EXPECT_STREQ(r.m_spVertexControl->GetAnimSequence()->GetName(), "Flutter");
      EXPECT_FLOAT_EQ(r.m_spVertexControl->GetAnimSequence()->GetLength(), 1.5f);
      VisAnimConfig_cl* config = flag->GetAnimConfig();
      ASSERT_NE(config, nullptr);
      ASSERT_NE(config->GetMesh(), nullptr);
      EXPECT_STREQ(config->GetMesh()->GetFilename(), "Flag.model");
      ASSERT_NE(config->GetVertexAnimDeformer(), nullptr);
      EXPECT_EQ(config->GetVertexAnimDeformer()->GetVertexAnimControl(0), r.m_spVertexControl.GetPtr());
    }
    clip->End(false);
    Frame(0.1f);
  }
}
