#include "VisionTestSupport.h"

#include <algorithm>

#include "Support/ActAtCallOut.h"

TEST_F(EngineTest, SendMsgIsSynchronousPostMsgWaitsForTheFrameEnd) {
  VTestHandle<TestEntity> e = Create("E");
  Vision::Game.SendMsg(e, 11, 1, 2);
  EXPECT_EQ(e->m_Messages, std::vector<int>{11});
  Vision::Game.PostMsg(e, 12);
  Vision::Game.PostMsg(e, 13);
  EXPECT_EQ(e->m_Messages.size(), 1u);
  EXPECT_EQ(Vision::Game.GetPostedMessageCount(), 2);
  NamedRecorder late;
  late.onCall = [&](IVisCallbackDataObject_cl*) {
    if (e) { EXPECT_EQ(e->m_Messages.size(), 1u); }
  };
  Vision::Callbacks.OnPerFrameSceneUpdateLate.RegisterCallback(&late);
  Vision::RunFrame(0.1f);
  Vision::Callbacks.OnPerFrameSceneUpdateLate.DeregisterCallback(&late);
  QV_SKIP_IF_TAKEN(e);
  EXPECT_EQ(e->m_Messages, (std::vector<int>{11, 12, 13}));
  EXPECT_EQ(Vision::Game.GetPostedMessageCount(), 0);
  // Null receivers are ignored.
  Vision::Game.SendMsg(nullptr, 1);
  Vision::Game.PostMsg(nullptr, 1);
  EXPECT_EQ(Vision::Game.GetPostedMessageCount(), 0);
}

TEST_F(EngineTest, PostedMessagesCanBeWithdrawn) {
  VTestHandle<TestEntity> a = Create("A");
  VTestHandle<TestEntity> b = Create("B");
  Vision::Game.PostMsg(a, 1);
  Vision::Game.PostMsg(a, 2);
  Vision::Game.PostMsg(b, 1);
  Vision::Game.PostMsg(a, 1);
  EXPECT_EQ(Vision::Game.RemoveMsg(a, 1), 2);
  EXPECT_EQ(Vision::Game.RemoveMsg(a, 7), 0);
  Vision::RunFrame(0.1f);
  QV_SKIP_IF_TAKEN(a, b);
  EXPECT_EQ(a->m_Messages, std::vector<int>{2});
  EXPECT_EQ(b->m_Messages, std::vector<int>{1});
  Vision::Game.PostMsg(a, 3);
  Vision::Game.PostMsg(a, 4);
  EXPECT_EQ(Vision::Game.RemovePostMsg(a), 2);
  Vision::RunFrame(0.1f);
  QV_SKIP_IF_TAKEN(a);
  EXPECT_EQ(a->m_Messages, std::vector<int>{2});
}

TEST_F(EngineTest, MessageWithdrawnDuringDeliveryIsNotDelivered) {
  VTestHandle<TestEntity> a = Create("A");
  VTestHandle<TestEntity> b = Create("B");
  a->onMessage = [&](TestEntity*, int) {
    Vision::Game.RemoveMsg(b);
    Vision::Game.PostMsg(b, 99);  // posted during the delivery: next frame
  };
  Vision::Game.PostMsg(a, 1);
  Vision::Game.PostMsg(b, 2);
  Vision::RunFrame(0.1f);
  QV_SKIP_IF_TAKEN(b);
  EXPECT_TRUE(b->m_Messages.empty());
  Vision::RunFrame(0.1f);
  QV_SKIP_IF_TAKEN(b);
  EXPECT_EQ(b->m_Messages, std::vector<int>{99});
}

TEST_F(EngineTest, MessagesToADyingTargetAreDropped) {
  TestEntity* a = Create("A");
  Vision::Game.PostMsg(a, 1);
  a->Remove();
  Vision::RunFrame(0.1f);
  EXPECT_EQ(std::count(Events().begin(), Events().end(), "msg:A:1"), 0);

  // A component that dies takes its queued messages with it.
  VTestHandle<TestComponent> c = new TestComponent;
  c->AddRef();
  Vision::Game.PostMsg(c, 6);
  EXPECT_EQ(Vision::Game.GetPostedMessageCount(), 1);
  c->Release();
  EXPECT_EQ(Vision::Game.GetPostedMessageCount(), 0);
  Vision::RunFrame(0.1f);  // would touch freed memory if the message stayed
}

TEST_F(EngineTest, ComponentsReceivePostedMessages) {
  VTestHandle<TestEntity> e = Create("E");
  // Held by the test until its entity has it (the host's exception as it joins leaves it the
  // test's), then reached by a weak handle.
  VSmartPtr<TestComponent> made = new TestComponent;
  VTestHandle<TestComponent> c = made.GetPtr();
  e->AddComponent(made);
  made = nullptr;
  QV_SKIP_IF_TAKEN(e, c);
  Vision::Game.PostMsg(c, 6, 0, 0);
  Vision::RunFrame(0.1f);
  QV_SKIP_IF_TAKEN(e, c);
  EXPECT_EQ(c->m_Messages, std::vector<int>{6});
}

TEST_F(EngineTest, MessageHandlerThatRemovesItsEntityIsDisposedTheSameFrame) {
  TestEntity* a = Create("A");
  a->onMessage = [](TestEntity* self, int) { self->Remove(); };
  Vision::Game.PostMsg(a, 13);
  Vision::RunFrame(0.1f);
  EXPECT_EQ(TestEntity::s_iAlive, 0);
  EXPECT_EQ(Events().back(), "deinit:A");
}

// A message sent at once to an object nobody holds for the call: the sweeps hear its call out
// as the receiver's code ends, so a host that lets go of the receiver there lets go of it
// after its code ran (before, the hook heard the mark first and the message went to the
// object freed under it).
TEST_F(EngineTest, AReceiverLetGoOfAtItsMessagesCallOutHadItsMessage) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  // The host's only reference: let go of at the call out, or at the test's end when the
  // call out threw before the host's action.
  VSmartPtr<TestComponent> held = new TestComponent;
  TestComponent* c = held;
  std::vector<int> heard;
  {
    ActAtFirstCallOut host([&](const VCallOutPlace&) {
      heard = c->m_Messages;
      held = nullptr;
    });
    Vision::Game.SendMsg(c, 7);
    EXPECT_TRUE(host.Acted());
  }
  EXPECT_EQ(heard, std::vector<int>{7});
#endif
}
