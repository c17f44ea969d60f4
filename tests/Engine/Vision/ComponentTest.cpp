#include "VisionTestSupport.h"

TEST_F(EngineTest, ComponentsAttachDetachAndAreFoundByType) {
  TestEntity* e = Create("E");
  VSmartPtr<TestComponent> c = new TestComponent;
  VSmartPtr<DerivedTestComponent> d = new DerivedTestComponent;
  d->SetComponentName("Second");
  ASSERT_TRUE(e->AddComponent(c));
  ASSERT_TRUE(e->AddComponent(d));
  EXPECT_EQ(c->GetOwner(), e);
  EXPECT_EQ(e->GetComponentCount(), 2);
  EXPECT_EQ(e->GetComponentOfType<TestComponent>(), c.GetPtr());
  EXPECT_EQ(e->GetComponentOfType<DerivedTestComponent>(), d.GetPtr());
  EXPECT_EQ(e->GetComponentOfBaseType(V_RUNTIME_CLASS(IVObjectComponent)), c.GetPtr());
  EXPECT_EQ(e->GetComponentByName("second"), d.GetPtr());
  EXPECT_EQ(c->GetRefCount(), 2);  // ours and the owner's

  // A component has one owner.
  TestEntity* other = Create("O");
  Vision::Error.ClearRecords();
  EXPECT_FALSE(other->AddComponent(c));
  EXPECT_EQ(Vision::Error.GetWarnings().size(), 1u);

  EXPECT_TRUE(e->RemoveComponent(c));
  EXPECT_FALSE(e->RemoveComponent(c));
  EXPECT_EQ(c->GetOwner(), nullptr);
  EXPECT_EQ(c->m_OwnerCalls, (std::vector<VisTypedEngineObject_cl*>{e, nullptr}));
  EXPECT_EQ(c->GetRefCount(), 1);
  EXPECT_EQ(e->RemoveComponentsOfType(V_RUNTIME_CLASS(TestComponent)), 1);
  EXPECT_EQ(e->GetComponentCount(), 0);
}

TEST_F(EngineTest, RefusedComponentIsNotAddedAndTheReasonIsReported) {
  TestEntity* e = Create("E");
  auto* c = new TestComponent;
  VSmartPtr<TestComponent> keep = c;
  c->m_bRefuse = true;
  Vision::Error.ClearRecords();
  EXPECT_FALSE(e->AddComponent(c));
  EXPECT_EQ(e->GetComponentCount(), 0);
  EXPECT_TRUE(c->m_OwnerCalls.empty());
  ASSERT_EQ(Vision::Error.GetWarnings().size(), 1u);
  EXPECT_NE(Vision::Error.GetWarnings()[0].find("Component can only be attached to entities"), std::string::npos);

  // A component on a component is refused by the test class's own rule.
  VSmartPtr<TestComponent> host = new TestComponent;
  VSmartPtr<TestComponent> guest = new TestComponent;
  EXPECT_FALSE(host->AddComponent(guest));
  EXPECT_FALSE(e->AddComponent(nullptr));
}

TEST_F(EngineTest, DisposedEntityReleasesItsComponentsAfterDeInit) {
  TestEntity* e = Create("E");
  auto* c = new TestComponent;
  e->AddComponent(c);
  e->Remove();
  Vision::RunFrame(0.0f);
  EXPECT_EQ(TestComponent::s_iAlive, 0);
  EXPECT_EQ(TestEntity::s_iAlive, 0);
}
