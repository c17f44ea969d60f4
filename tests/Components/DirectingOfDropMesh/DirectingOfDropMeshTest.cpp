#include <gtest/gtest.h>

#include <vector>

#include "Base/VFileAccessManager.h"
#include "Components/DirectingOfDropMesh/VDirectingOfDropMeshComponent.h"
#include "Components/DirectingOfDropMesh/VDirectingOfDropMeshComponentManager.h"
#include "Support/TestHandle.h"
#include "Support/TestSupport.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimManager_cl.h"
#include "Vision/Animation/VisAnimSequenceSetManager_cl.h"
#include "Vision/Vision.h"

namespace {
// An item entity that records the phase messages it is sent.
class DropItem : public VisBaseEntity_cl {
 public:
  void MessageFunction(int iID, intptr_t a, intptr_t b) override {
    if (iID < 16) m_Messages.push_back(iID);
    VisBaseEntity_cl::MessageFunction(iID, a, b);
  }
  std::vector<int> m_Messages;
  V_DECLARE_DYNCREATE(DropItem)
};

class DropMeshFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("").c_str(), false);
    VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("mover").c_str(), false);
    ASSERT_TRUE(Vision::Init());
    VDirectingOfDropMeshComponentManager::GlobalManager().RegisterCallbacks();
  }
  void TearDown() override {
    VDirectingOfDropMeshComponentManager::GlobalManager().DeregisterCallbacks();
    Vision::DeInit();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
  static void Frames(int n, float dt = 0.05f) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(Vision::RunFrame(dt));
  }
  VTestHandle<VDirectingOfDropMeshComponent> Item(const char* file) {
    m_Item = static_cast<DropItem*>(Vision::Game.CreateEntity("DropItem", hkvVec3(), "Hero.model"));
    // Held until its owner has it: a host's exception as it joins leaves nothing behind.
    const VSmartPtr<VDirectingOfDropMeshComponent> c = new VDirectingOfDropMeshComponent();
    if (file) c->SetAnimationFile(file);
    EXPECT_TRUE(m_Item->AddComponent(c));
    return VTestHandle<VDirectingOfDropMeshComponent>(c.GetPtr());
  }
  VTestHandle<DropItem> m_Item;
};
}  // namespace

V_IMPLEMENT_DYNCREATE(DropItem, VisBaseEntity_cl, &Vision::GetEngineModule())

// A drop with animation reaches the ground by itself when 99 % of "Drop_Start" has
// played; out-of-order calls change nothing and send nothing.
TEST_F(DropMeshFixture, PhasesWithAnimation) {
  VTestHandle<VDirectingOfDropMeshComponent> c = Item("drop/Drop.anim");
  ASSERT_NE(c->GetSequenceSet(), nullptr);
  EXPECT_EQ(VDirectingOfDropMeshComponentManager::GlobalManager().GetCount(), 1);
  c->DoDropped();
  c->DoPickup(true);
  EXPECT_EQ(c->GetStatus(), DROP_STATUS_NONE);
  EXPECT_TRUE(m_Item->m_Messages.empty());
  c->DoDrop(true);
  EXPECT_EQ(c->GetStatus(), DROP_STATUS_DROPPING);
  EXPECT_FLOAT_EQ(c->GetDropTime(), 0.5f);
  VString endName;
  endName.Format("DODrop_EndEvent%d", VDirectingOfDropMeshComponent::GetOwnerAssignmentCount());
  const int endEvent = Vision::Animations.RegisterEvent(endName);
  ASSERT_NE(c->GetAnimControl(), nullptr);
  EXPECT_TRUE(c->GetAnimControl()->GetEventList()->HasEvent(endEvent));
  c->DoDrop(true);  // twice: nothing more
  Frames(9);        // 0.45 s
  QV_SKIP_IF_TAKEN(c, m_Item);
  EXPECT_EQ(c->GetStatus(), DROP_STATUS_DROPPING);
  Frames(1);  // 0.5 s: past 0.495
  QV_SKIP_IF_TAKEN(c, m_Item);
  EXPECT_EQ(c->GetStatus(), DROP_STATUS_ONGROUND);
  EXPECT_NE(c->GetAnimControl()->GetFlags() & VANIMCTRL_LOOP, 0);
  Frames(40);
  QV_SKIP_IF_TAKEN(c, m_Item);
  EXPECT_EQ(c->GetStatus(), DROP_STATUS_ONGROUND);  // the loop's end events do not move it on
  c->DoPickup(true);
  EXPECT_EQ(c->GetStatus(), DROP_STATUS_PICKUP);
  EXPECT_FLOAT_EQ(c->GetPickupTime(), 0.4f);
  EXPECT_EQ(m_Item->m_Messages, (std::vector<int>{1, 2, 4}));
}

TEST_F(DropMeshFixture, PhasesWithoutAnimation) {
  VTestHandle<VDirectingOfDropMeshComponent> c = Item("drop/Drop.anim");
  c->DoDrop(false);
  EXPECT_FLOAT_EQ(c->GetDropTime(), 0.01f);
  EXPECT_EQ(c->GetAnimControl(), nullptr);
  Frames(40);
  QV_SKIP_IF_TAKEN(c, m_Item);
  EXPECT_EQ(c->GetStatus(), DROP_STATUS_DROPPING);  // waits for the host
  c->DoDropped();
  EXPECT_EQ(c->GetStatus(), DROP_STATUS_ONGROUND);
  EXPECT_TRUE(c->IsPlayingAnim());
  c->DoPickup(false);
  EXPECT_FLOAT_EQ(c->GetPickupTime(), 0.67f);
  EXPECT_TRUE(c->GetAnimControl()->IsPaused());
  EXPECT_EQ(m_Item->m_Messages, (std::vector<int>{1, 2, 4}));
}

// Without an animation file, or with one that does not exist, the sequences play by name on the owner's own model.
TEST_F(DropMeshFixture, WithoutAFileTheOwnModelPlays) {
  for (const char* file : {(const char*)nullptr, "drop/Missing.anim"}) {
    VTestHandle<VDirectingOfDropMeshComponent> c = Item(file);
    EXPECT_EQ(c->GetSequenceSet(), nullptr);
    EXPECT_EQ(VDirectingOfDropMeshComponentManager::GlobalManager().GetCount(), 0);
    c->DoDrop(true);
    EXPECT_EQ(c->GetAnimControl(), nullptr);  // the model has no drop sequences yet
    EXPECT_FLOAT_EQ(c->GetDropTime(), 0.01f);
    m_Item->Remove();
    Frames(1);
  }
  VTestHandle<VDirectingOfDropMeshComponent> c = Item(nullptr);
  m_Item->GetMesh()->AddSequenceSet(VisAnimSequenceSetManager_cl::GlobalManager().LoadAnimSequenceSet("drop/Drop.anim"));
  c->DoDrop(true);
  ASSERT_NE(c->GetAnimControl(), nullptr);
  EXPECT_FLOAT_EQ(c->GetDropTime(), 0.5f);  // the control's sequence
  Frames(10);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(c->GetStatus(), DROP_STATUS_ONGROUND);
}

// Removing the item lets the component go from the manager; the world's end empties it.
TEST_F(DropMeshFixture, OwnerGoesByEveryRoad) {
  VDirectingOfDropMeshComponent* c = Item("drop/Drop.anim");
  VWeakRef<VDirectingOfDropMeshComponent> weak = c;
  c->DoDrop(true);
  m_Item->Remove();
  Frames(1);
  EXPECT_EQ(weak.Get(), nullptr);
  EXPECT_EQ(VDirectingOfDropMeshComponentManager::GlobalManager().GetCount(), 0);
  Item("drop/Drop.anim")->DoDrop(true);
  EXPECT_EQ(VDirectingOfDropMeshComponentManager::GlobalManager().GetCount(), 1);
  IVisCallbackDataObject_cl deInit(&Vision::Callbacks.OnWorldDeInit);
  Vision::Callbacks.OnWorldDeInit.TriggerCallbacks(&deInit);
  EXPECT_EQ(VDirectingOfDropMeshComponentManager::GlobalManager().GetCount(), 0);
  Frames(10);  // the item lives on and reaches the ground
  VString error;
  VisObject3D_cl notAnEntity;
  EXPECT_FALSE(VDirectingOfDropMeshComponent().CanAttachToObject(&notAnEntity, error));
}
