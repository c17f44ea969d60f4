// The character's debug drawing (its scope records, gizmo, traces, bones and
// trace bones) and the steps of the character that use its animation-trigger
// component (action descriptions, keys from the action data, scene changes).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Base/VHashString.h"
#include "Characters/tagBONE_INFO.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Support/RendererTestSupport.h"
#include "Support/TriggerTestSupport.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/VisCamera_cl.h"

namespace {
class MoverDebug : public TriggerFixture {
 protected:
  void SetUp() override {
    TriggerFixture::SetUp();
    m_pRenderer = std::make_unique<MainRenderer>();
    m_pRenderer->GetContext()->SetSize(1280, 720);
    // The camera looks along +x from the origin.
    VisCamera_cl::GetMainCamera()->Set(hkvMat3(), hkvVec3(0, 0, 0));
  }
  void TearDown() override {
    // The effects the scene manager made for the characters on the renderer go with it.
    VQuenvarelSceneManager::GetInstance()->Destroy();
    m_pRenderer.reset();
    TriggerFixture::TearDown();
  }
  static VScopeVisualizer& V() { return VScopeVisualizer::GlobalManager(); }
  static const VScopeInfo_t* Scope(const std::string& key) { return V().GetScopeInfo(VHashString::GetHash(key.c_str())); }
  static std::vector<std::string> Texts() {
    std::vector<std::string> t;
    for (const VisScreenMessage_t& m : Vision::Message.GetMessages()) t.push_back(m.sText);
    return t;
  }
  std::unique_ptr<MainRenderer> m_pRenderer;
};
}  // namespace

TEST_F(MoverDebug, SwitchesTakeTheRecordsAwayWhenTheyChange) {
  VTestHandle<TriggerMover> m = Character(nullptr, hkvVec3(500, 0, 0), 7, "Hero");
  m->SetHitCylinder(30.0f, 150.0f);
  m->ShowHitCollision(true);
  Frames(1);
  QV_SKIP_IF_TAKEN(m);
  const VScopeInfo_t* r = Scope("Hero_7_Default");
  ASSERT_EQ(r->m_iShape, SCOPE_SHAPE_CYLINDER);
  EXPECT_FLOAT_EQ(r->m_fRadius, 30.0f);
  EXPECT_FLOAT_EQ(r->m_fHeight, 150.0f);
  EXPECT_FLOAT_EQ(r->m_fHalfAngle, 360.0f);
  EXPECT_EQ(r->m_dwColor, 0xFF00FF00u);
  EXPECT_EQ(r->m_pOwner, m);
  VisMeshBufferObjectPtr object = r->m_spDisplayObject;
  ASSERT_TRUE(object);
  VisMeshBufferPtr mesh = object->GetMeshBuffer(0);
  Frames(3);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_EQ(V().GetScopeCount(), 1);  // a key holds the latest shape
  // Redrawn unchanged every frame, the cylinder keeps its display object and mesh,
  // which follow the character.
  EXPECT_EQ(Scope("Hero_7_Default")->m_spDisplayObject.GetPtr(), object.GetPtr());
  ASSERT_EQ(object->GetMeshBufferCount(), 1);
  EXPECT_EQ(object->GetMeshBuffer(0), mesh.GetPtr());
  m->SetPosition(hkvVec3(600, 0, 0));
  Frames(1);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_TRUE(object->GetPosition().isEqual(hkvVec3(600, 0, 0), 1e-4f));
  // A new radius is a new mesh; the former object is emptied.
  m->SetHitCylinder(35.0f, 150.0f);
  Frames(1);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_FLOAT_EQ(Scope("Hero_7_Default")->m_fRadius, 35.0f);
  EXPECT_NE(Scope("Hero_7_Default")->m_spDisplayObject.GetPtr(), object.GetPtr());
  EXPECT_EQ(object->GetMeshBufferCount(), 0);
  m->SetPosition(hkvVec3(500, 0, 0));
  // A show radius replaces the cylinder by a flat ring (the old key stays until the records go).
  m->ShowRadius(80.0f);
  Frames(1);
  QV_SKIP_IF_TAKEN(m);
  const VScopeInfo_t* ring = Scope("Hero_7_Radius");
  ASSERT_EQ(ring->m_iShape, SCOPE_SHAPE_SECTOR);
  EXPECT_FLOAT_EQ(ring->m_fRadius, 80.0f);
  EXPECT_FLOAT_EQ(ring->m_fInnerRadius, 0.0f);
  EXPECT_FLOAT_EQ(ring->m_fHeight, 5.0f);
  EXPECT_EQ(V().GetScopeCount(), 2);
  m->ShowHitCollision(true);  // no change: nothing happens
  EXPECT_EQ(V().GetScopeCount(), 2);
  m->ShowHitCollision(false);
  EXPECT_EQ(V().GetScopeCount(), 0);
  EXPECT_EQ(V().GetLingeringCount(), 0);
  // The capsule.
  m->ShowCapsuleRadius(true);
  m->SetOrientation(30.0f, 0.0f, 0.0f);
  Frames(1);
  QV_SKIP_IF_TAKEN(m);
  const VScopeInfo_t* capsule = Scope("Hero_7_CapsuleRadius");
  ASSERT_EQ(capsule->m_iShape, SCOPE_SHAPE_CYLINDER);
  EXPECT_FLOAT_EQ(capsule->m_fRadius, 10.0f);
  EXPECT_FLOAT_EQ(capsule->m_fHeight, 170.0f);
  EXPECT_FLOAT_EQ(capsule->m_fYaw, 30.0f);
  const hkvVec3 d = m->GetDirection();
  EXPECT_FLOAT_EQ(capsule->m_fSideDir[0], d.y);
  EXPECT_FLOAT_EQ(capsule->m_fSideDir[1], -d.x);
  m->ShowCapsuleRadius(false);
  EXPECT_EQ(V().GetScopeCount(), 0);
}

TEST_F(MoverDebug, NothingIsDrawnFarFromTheCamera) {
  VTestHandle<TriggerMover> m = Character(nullptr, hkvVec3(5001, 0, 0));
  m->ShowHitCollision(true);
  m->ShowCapsuleRadius(true);
  Frames(1);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_EQ(V().GetScopeCount(), 0);
  m->SetPosition(hkvVec3(5000, 0, 0));
  Frames(1);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_EQ(V().GetScopeCount(), 2);
}

TEST_F(MoverDebug, TraceSpheresByKey) {
  TriggerMover* m = Character(nullptr);
  hkvVec3 c(1, 2, 3);
  m->RenderTraceSphere("key", c, 12.0f, 0xFF0000FFu);
  const VScopeInfo_t* s = Scope("key");
  ASSERT_EQ(s->m_iShape, SCOPE_SHAPE_SPHERE);
  EXPECT_TRUE(s->m_vCenter.isEqual(c, 0.0f));
  EXPECT_FLOAT_EQ(s->m_fRadius, 12.0f);
  EXPECT_FLOAT_EQ(s->m_fHalfAngle, 360.0f);
  EXPECT_EQ(s->m_dwColor, 0xFF0000FFu);
  hkvVec3 moved(4, 5, 6);
  m->RenderTraceSphere("key", moved, 12.0f, 0xFF0000FFu);
  EXPECT_TRUE(Scope("key")->m_vCenter.isEqual(moved, 0.0f));  // the latest shape
  EXPECT_EQ(V().GetScopeCount(), 1);
  m->RemoveTraceSphere("key");
  EXPECT_EQ(V().GetScopeCount(), 0);
}

TEST_F(MoverDebug, TheTraceOfTheAI) {
  VScopeVisualizer::SetScopeVisualType(SCOPE_VISUAL_TRACE);
  VTestHandle<TriggerMover> m = Character(nullptr, hkvVec3(500, 0, 0), 7, "Orc");
  m->SetType(CMover::OBJECT_TYPE_MONSTER);
  m->SetOrientation(0.0f, 0.0f, 0.0f);
  m->SetTraceInfo(hkvVec3(500, 0, 0), 90.0f, 1.0f, 48000, 2);
  m->SetTraceAISubState(3);
  const int states[6] = {1, 2, 3, 4, 5, 6};
  const float fuzzy[4] = {10, 20, 30, 40};
  m->SetTraceStateValues(states);
  m->SetTraceFuzzyValues(fuzzy);
  m->m_dCurSuperArmorGage = 1.5;
  m->m_dMaxSuperArmorGage = 3.0;
  m->SetTraceTargetPoint(hkvVec3(600, 0, 0));
  m->SetTraceMovePoint(hkvVec3(0, 10, 0));
  m->m_vServerDest = hkvVec3(1, 1, 1);
  m->m_vSkillDest = hkvVec3(7, 8, 9);
  m->GetTraceTrapPoints().assign(11, hkvVec3(9, 9, 9));
  m->GetTraceHostIntList() = {1, 2, 3};
  m->GetTraceHostFloatList() = {0.5f, 0.25f};
  Frames(1);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_EQ(Scope("Orc_7_Trace")->m_iShape, SCOPE_SHAPE_SPHERE);
  EXPECT_FLOAT_EQ(Scope("Orc_7_Trace")->m_fRadius, 10.0f);  // the capsule radius
  EXPECT_EQ(Scope("Orc_7_ServerDest")->m_dwColor, 0xFF0000FFu);
  EXPECT_EQ(Scope("Orc_7_Move")->m_dwColor, 0xFFFF00FFu);
  EXPECT_EQ(Scope("Orc_7_SkillDest")->m_dwColor, 0xFFFFFF00u);
  for (int i = 0; i < 11; ++i) EXPECT_FLOAT_EQ(Scope("Orc_7_TraceTrap" + std::to_string(i))->m_fRadius, 20.0f) << i;
  // Texts at the trace position on the screen, line under line; the key has no animation.
  const std::vector<std::string> texts = Texts();
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0], "48 / Chase(3)");
  EXPECT_EQ(texts[1], "State(A:1/M:2/R:3/P:4/G:5/W:6)");
  EXPECT_EQ(texts[2], "Fuzzy(A:10/M:20/R:30/P:40)");
  EXPECT_EQ(texts[3], "SuperArmor(1.50/3.00)");
  EXPECT_EQ(texts[4], "(1/0.50)(2/0.25)");  // pairs while both lists have one
  const auto& messages = Vision::Message.GetMessages();
  EXPECT_EQ(messages[1].iY, messages[0].iY + 20);
  EXPECT_EQ(messages[4].iX, messages[0].iX - 70);
  EXPECT_EQ(messages[4].iY, messages[0].iY - 100);
  EXPECT_EQ(messages[0].iLayer, 1);
  // Direction lines: the AI's yaw (green), the character's (cyan), the target (blue).
  const auto lines = Vision::Renderer.GetLastFrameRecord().GetEntries("line");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NEAR(lines[0].m_fValues[3], 500 + 300, 1e-3f);  // (0, -1) turned by 90 degrees is (1, 0)
  EXPECT_NEAR(lines[0].m_fValues[5], 20, 1e-3f);
  EXPECT_NEAR(lines[1].m_fValues[4], -300, 1e-3f);
  EXPECT_NEAR(lines[1].m_fValues[5], 50, 1e-3f);
  EXPECT_FLOAT_EQ(lines[2].m_fValues[3], 600);
  EXPECT_FLOAT_EQ(lines[2].m_fValues[7], 3.0f);
  // Fewer trap points: the keys from the list's size to 9 go, the tenth stays.
  m->GetTraceTrapPoints().resize(3);
  m->m_vServerDest = hkvVec3();
  m->m_vSkillDest = hkvVec3(0.000001f, 0, 0);
  Frames(1);
  QV_SKIP_IF_TAKEN(m);
  for (int i = 3; i < 10; ++i) EXPECT_EQ(Scope("Orc_7_TraceTrap" + std::to_string(i))->m_iShape, SCOPE_SHAPE_NONE) << i;
  EXPECT_EQ(Scope("Orc_7_TraceTrap10")->m_iShape, SCOPE_SHAPE_SPHERE);
  EXPECT_EQ(Scope("Orc_7_ServerDest")->m_iShape, SCOPE_SHAPE_NONE);
  EXPECT_EQ(Scope("Orc_7_SkillDest")->m_iShape, SCOPE_SHAPE_NONE);
  // The trace is drawn for a second after the last SetTraceInfo.
  EXPECT_EQ(m->IsTraceUser(), 1);
  Frames(9);  // 1.1 s after it
  QV_SKIP_IF_TAKEN(m);
  EXPECT_EQ(m->IsTraceUser(), 0);
  EXPECT_TRUE(Texts().empty());
}

TEST_F(MoverDebug, TheGizmoBone) {
  VScopeVisualizer::SetScopeVisualType(SCOPE_VISUAL_ATTACK);
  VTestHandle<TriggerMover> m = Character(nullptr);
  hkvQuat quarter;
  quarter.setFromAxisAndAngle(hkvVec3(0, 0, 1), 90.0f);
  m->m_Bones.push_back({"Bip01 Head", hkvVec3(1, 2, 3), quarter});
  m->m_sGizmoBoneName = "Bip01 Head";
  Frames(1);
  QV_SKIP_IF_TAKEN(m);
  const auto lines = Vision::Renderer.GetLastFrameRecord().GetEntries("line");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NEAR(lines[0].m_fValues[4], 2 + 100, 1e-3f);  // the turned x axis
  EXPECT_FLOAT_EQ(lines[0].m_fValues[6], (float)VColorRef(0, 0, 255).GetRGBA());
  EXPECT_NEAR(lines[1].m_fValues[3], 1 - 100, 1e-3f);
  EXPECT_NEAR(lines[2].m_fValues[5], 3 + 100, 1e-3f);
  // Not with the visual type 0, nor with a bone that does not resolve.
  VScopeVisualizer::SetScopeVisualType(SCOPE_VISUAL_NONE);
  Frames(1);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_EQ(Vision::Renderer.GetLastFrameRecord().Count("line"), 0);
  VScopeVisualizer::SetScopeVisualType(SCOPE_VISUAL_ATTACK);
  m->m_sGizmoBoneName = "Nothing";
  Frames(1);
  QV_SKIP_IF_TAKEN(m);
  EXPECT_EQ(Vision::Renderer.GetLastFrameRecord().Count("line"), 0);
}

TEST_F(MoverDebug, BonesAndTraceBones) {
  VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("mover").c_str(), false);
  VTestHandle<TriggerMover> m = Character(nullptr, hkvVec3(0, 0, 0));
  m->SetMeshData("Hero", nullptr, 0);
  ASSERT_NE(m->GetAnimConfig(), nullptr);
  m->SetScaling(hkvVec3(2, 0, 0));
  VColorRef red(255, 0, 0);
  // Drawn from a render hook, as the host's debug view does.
  struct Draw : IVisCallbackHandler_cl {
    VTestHandle<TriggerMover> m;
    VColorRef c;
    void OnHandleCallback(IVisCallbackDataObject_cl*) override {
      if (m) m->BoneRender(c);
    }
  } draw;
  draw.m = m;
  draw.c = red;
  Vision::Callbacks.OnFrameUpdatePreRender.RegisterCallback(&draw);
  Frames(1);
  Vision::Callbacks.OnFrameUpdatePreRender.DeregisterCallback(&draw);
  QV_SKIP_IF_TAKEN(m);
  const int bones = m->GetMesh()->GetSkeleton()->GetBoneCount();
  const VisFrameRecord_cl& rec = Vision::Renderer.GetLastFrameRecord();
  ASSERT_EQ(rec.Count("cube"), bones);
  EXPECT_EQ(rec.GetEntries("cube")[0].m_sText, "FFFF0000");
  EXPECT_FLOAT_EQ(rec.GetEntries("cube")[0].m_fValues[3], 2.0f);  // the length of the scaling
  EXPECT_EQ(rec.Count("message3d", "Bip01 Head"), 1);
  // Trace bones: lower case, once, only bones the character has a record of.
  m->GetBoneInfoKeyMap()[VString("bip01 head")] = std::make_shared<tagBONE_INFO>();
  m->RegisterTraceBoneName("Bip01 HEAD");
  m->RegisterTraceBoneName("bip01 head");
  m->RegisterTraceBoneName("Tail");
  ASSERT_EQ(m->GetTraceBoneNameCount(), 1);
  EXPECT_STREQ(m->GetTraceBoneName(0), "bip01 head");
  EXPECT_STREQ(m->GetTraceBoneName(1), "");
  char name[] = "BIP01 Head";
  EXPECT_EQ(m->GetTraceBoneListIndex(name), 0);
  char other[] = "Bip01";
  EXPECT_EQ(m->GetTraceBoneListIndex(other), -1);
  m->ClearTraceBoneName();
  EXPECT_EQ(m->GetTraceBoneNameCount(), 0);
}

TEST_F(MoverDebug, KeysFromTheActionDataComeFirst) {
  VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("mover").c_str(), false);
  WriteActionData("Chars/Hero", "<animation name=\"B_WinX\"/><animation name=\"A_Attack01\"/><animation name=\"AnimationOfAll\"/>"
                                "<animation name=\"B_Run\"/><animation name=\"Destruction\"/>");
  // A monster in the game takes the set-up's mode as the question whether to ask the action data.
  TriggerMover* m = Character("Chars\\Hero");
  m->SetType(CMover::OBJECT_TYPE_MONSTER);
  m->SetMeshData("Hero", nullptr, 0);
  EXPECT_NE(m->GetAnimIndex(VString("B_Stand")), VAnimationEntity_cl::INVALID_KEY);  // the sequence set's pass keyed it
  m->DestroyAnimationData();
  m->m_WinMotions.clear();
  m->SetMeshData("Hero", nullptr, 1);
  ASSERT_FALSE(m->m_WinMotions.empty());
  EXPECT_EQ(m->m_WinMotions[0], (std::pair<short, std::string>(49, "B_WinX")));
  // Under both forms of the next key.
  EXPECT_EQ(m->GetAnimInfoStringMap()[50100], VString("A_Attack01"));
  EXPECT_EQ(m->GetAnimInfoStringMap()[50000], VString("A_Attack01"));
  EXPECT_EQ(m->GetAnimInfoStringMap()[51100], VString("B_Run"));
  EXPECT_EQ(m->GetAnimIndex(VString("B_Run")), 51000u);
  EXPECT_EQ(m->GetAnimIndex(VString("AnimationOfAll")), VAnimationEntity_cl::INVALID_KEY);
  EXPECT_EQ(m->GetAnimIndex(VString("Destruction")), VAnimationEntity_cl::INVALID_KEY);
  // The sequence set's own pass did not run.
  EXPECT_EQ(m->GetAnimIndex(VString("B_Stand")), VAnimationEntity_cl::INVALID_KEY);
  EXPECT_EQ(m->m_WinMotions.size(), 1u);
}
