// Portal boxes: the effect of their state, the wall placed with them and the
// floating name.
#include <gtest/gtest.h>

#include <cmath>

#include "Base/VFileAccessManager.h"
#include "EventObjects/EventSceneTest.h"
#include "EnginePlugin/ParticleGroupBase_cl.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "EventObjects/EventLogCapture.h"
#include "EventObjects/VPortalBox.h"
#include "Physics/vHavokPhysicsModule.h"
#include "Physics/vHavokRigidBody.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Support/TestHandle.h"
#include "Support/TestSupport.h"
#include "Vision/Renderer/VisFont_cl.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/Vision.h"

namespace {
class PortalBoxTest : public EventSceneTest {
 protected:
  // A portal of 200 x 100 x 250 at (10, 20, 0), turned by the yaw, with both effects.
  static VPortalBox* Portal(float yaw = 0.0f) {
    auto* p = static_cast<VPortalBox*>(Vision::Game.CreateEntity("VPortalBox", hkvVec3()));
    p->m_ID = 5;
    p->m_vPos.set(10, 20, 0);
    p->m_vSize.set(200, 100, 250);
    p->m_vRotate.set(yaw, 0, 0);
    p->m_szEnableEffect = "Particles\\Forever.xml";
    p->m_szDisableEffect = "Particles\\Loop.xml";
    return p;
  }
  static const char* EffectFile(const VPortalBox* p) {
    return p->GetEffect() && p->GetEffect()->GetSourceEffect() ? p->GetEffect()->GetSourceEffect()->GetFilename() : "";
  }
};

TEST_F(PortalBoxTest, EffectTypeShowsOneEffectAtATime) {
  VPortalBox* p = Portal();
  EXPECT_EQ(p->GetEffectType(), -1);
  EXPECT_EQ(p->GetColor(), VColorRef(0, 255, 0, 255));
  EventLogCapture log;
  p->SetEffectType(ePortalBoxEffectType_Disable);
  // The effect's line is heard: the host may dispose of every particle effect there. The
  // effect is read through a handle, which answers none once it was disposed of.
  const VTestHandle<VisParticleEffect_cl> first = p->GetEffect();
  QV_SKIP_IF_TAKEN(first);
  ASSERT_NE(first.Get(), nullptr);
  EXPECT_STREQ(EffectFile(p), "Particles\\Loop.xml");
  EXPECT_TRUE(first->GetRemoveWhenFinished());
  EXPECT_NE(first->GetObjectFlags() & 32u, 0u);
  EXPECT_EQ(first->GetPosition(), hkvVec3(10, 20, 0));
  EXPECT_NE(p->CheckState(VPortalBox::STATE_DISABLED), 0);
  EXPECT_TRUE(log.Contains("VPortalBox : ID(5) Portal is 비활성화. FX_Path(Particles\\Loop.xml)"));
  // The same type again: no new effect, no line.
  log.Clear();
  p->SetEffectType(ePortalBoxEffectType_Disable);
  QV_SKIP_IF_TAKEN(first);
  EXPECT_EQ(p->GetEffect(), first.Get());
  EXPECT_TRUE(log.Lines().empty());
  // Enabled: the old effect finishes, the new one shows.
  VSmartPtr<VisParticleEffect_cl> old = first;
  p->SetEffectType(ePortalBoxEffectType_Enable);
  EXPECT_STREQ(EffectFile(p), "Particles\\Forever.xml");
  EXPECT_TRUE(old->IsDead() || old->IsDisposed() || old->GetRemoveWhenFinished());
  EXPECT_EQ(p->CheckState(VPortalBox::STATE_DISABLED), 0);
  EXPECT_TRUE(log.Contains("VPortalBox : ID(5) Portal is 활성화. FX_Path(Particles\\Forever.xml)"));
  // Render order for every group of the effect (the new one's line is heard too).
  const VTestHandle<VisParticleEffect_cl> shown = p->GetEffect();
  QV_SKIP_IF_TAKEN(shown);
  ASSERT_NE(shown.Get(), nullptr);
  p->SetRenderOrder(77);
  QV_SKIP_IF_TAKEN(shown);
  ASSERT_EQ(p->GetEffect(), shown.Get());
  ASSERT_GT(shown->GetParticleGroupCount(), 0);
  for (int i = 0; i < shown->GetParticleGroupCount(); ++i) EXPECT_EQ(shown->GetParticleGroup(i)->GetRenderOrder(), 77u);
}

TEST_F(PortalBoxTest, EffectFilesThatShowNothing) {
  struct Case {
    const char* file;
    int type;
    bool logged;
    const char* line;
  } cases[] = {
      {"0", 0, false, nullptr},
      {"", 0, false, nullptr},
      {"Particles\\Missing.xml", 0, false, nullptr},
      {"Particles\\Forever.xml", 7, true, "VPortalBox : ID(5) Portal. 이 포탈은 이펙트 표현을 처리하지 못하였습니다."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    VPortalBox* p = Portal();
    p->m_szEnableEffect = c.file;
    EventLogCapture log;
    p->SetEffectType((ePortalBoxEffectType)c.type);
    EXPECT_EQ(p->GetEffect(), nullptr);
    EXPECT_EQ(p->GetEffectType(), c.type);
    EXPECT_EQ(!log.Lines().empty(), c.logged);
    if (c.line) {
      EXPECT_TRUE(log.Contains(c.line));
    }
  }
}

TEST_F(PortalBoxTest, PlacedWithAWallReplacedOnTheNextPlacing) {
  VPortalBox* p = Portal();
  p->m_eEffectType = 1;
  ASSERT_TRUE(p->PlaceForLevel(2));
  EXPECT_EQ(p->GetGenerateID(), 300005);
  // The loaded type's effect is always made.
  ASSERT_NE(p->GetEffect(), nullptr);
  EXPECT_STREQ(EffectFile(p), "Particles\\Loop.xml");
  vHavokRigidBody* wall = p->GetWall();
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(p->GetComponentOfType<vHavokRigidBody>(), wall);
  EXPECT_TRUE(wall->GetBoxSize().isEqual(hkvVec3(240, 1, 500), 1e-3f));
  EXPECT_EQ(wall->GetMotionType(), vHavokRigidBody::MotionType_FIXED);
  EXPECT_EQ(wall->GetFriction(), 0.0f);
  EXPECT_EQ(wall->GetLinearDamping(), 0.0f);
  EXPECT_EQ(wall->GetCollisionFilterInfo() & 31u, 15u);
  EXPECT_EQ(wall->GetPosition(), hkvVec3(10, 20, 0));
  const int bodies = vHavokPhysicsModule::GetInstance()->GetRigidBodyCount();
  // Placing for a level again replaces the wall.
  ASSERT_TRUE(p->PlaceForLevel(3));
  EXPECT_EQ(p->GetComponentCount(), 1);
  EXPECT_NE(p->GetWall(), nullptr);
  EXPECT_EQ(vHavokPhysicsModule::GetInstance()->GetRigidBodyCount(), bodies);
  // A portal for a number of users gets no wall.
  VPortalBox* shared = Portal();
  shared->m_iMaxUserCount = 5;
  shared->m_eEffectType = 0;
  ASSERT_TRUE(shared->PlaceForLevel(0));
  EXPECT_EQ(shared->GetWall(), nullptr);
  EXPECT_EQ(shared->GetComponentCount(), 0);
  EXPECT_STREQ(EffectFile(shared), "Particles\\Forever.xml");
  // Leaving the game takes the effect and the wall with it.
  p->Remove();
  shared->Remove();
  Vision::Game.DisposeRemovedEntities();
  EXPECT_EQ(vHavokPhysicsModule::GetInstance()->GetRigidBodyCount(), bodies - 1);
}

TEST_F(PortalBoxTest, TheNameFloatsOnTheFrontFace) {
  VPortalBox* p = Portal();
  ASSERT_TRUE(p->PlaceForLevel(0));
  VisFont_cl font(10.0f, 20.0f);
  p->ShowString(&font, u"Gate");
  VisMeshBufferObject_cl* mesh = p->GetStringMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(p->GetStringHalfWidth(), 20.0f);  // four characters of 10
  EXPECT_EQ(*static_cast<float*>(mesh->GetUserData()), 20.0f);
  EXPECT_EQ(mesh->GetOrder(), VPortalBox::STRING_RENDER_ORDER);
  EXPECT_TRUE(mesh->GetUseEulerAngles());
  EXPECT_EQ(mesh->GetOrientation(), p->GetOrientation());
  EXPECT_EQ(mesh->GetMeshBuffer(0)->GetVertexCount(), 24);
  EXPECT_EQ(mesh->GetMeshBuffer(0)->GetVertexColor(0), 0xFFFFFFFFu);
  // Plane 0 faces -x, plane 2 faces -y: half width out of the -x side, half the depth
  // towards -y, half the height up.
  EXPECT_TRUE(mesh->GetPosition().isEqual(hkvVec3(10 - 20, 20 - 50, 125), 1e-3f));
  // With an offset the text stands at the offset instead of the front face.
  p->m_fStringOffsetZ = 300.0f;
  const VWeakRef<VisMeshBufferObject_cl> old(mesh);  // the new mesh may take the old one's memory
  p->ShowString(&font, u"Gate");
  EXPECT_EQ(old.Get(), nullptr);  // the old name went
  EXPECT_EQ(VisMeshBufferObject_cl::GetObjectCount(), 1);
  EXPECT_TRUE(p->GetStringMesh()->GetPosition().isEqual(hkvVec3(10 - 20, 20, 300), 1e-3f));
  // No text, no mesh.
  p->ShowString(&font, u"");
  EXPECT_EQ(p->GetStringMesh(), nullptr);
  EXPECT_EQ(VisMeshBufferObject_cl::GetObjectCount(), 0);
  p->ShowString(&font, u"Gate");
  p->Remove();
  Vision::Game.DisposeRemovedEntities();
  EXPECT_EQ(VisMeshBufferObject_cl::GetObjectCount(), 0);
}
}  // namespace
