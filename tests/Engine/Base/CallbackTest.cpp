#include <gtest/gtest.h>

#include <functional>

#include "Base/VCallback.h"
#include "Base/VTypedObject.h"

namespace {
struct Recorder : IVisCallbackHandler_cl {
  std::vector<VCallback*> seen;
  std::function<void()> onCall;
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    seen.push_back(d ? d->m_pSender : nullptr);
    if (onCall) onCall();
  }
};
}  // namespace

TEST(Callback, TriggerSetsSenderAndHandlersTellCallbacksApart) {
  VCallback a(420), b(420);
  Recorder r;
  a.RegisterCallback(&r);
  b.RegisterCallback(&r);
  IVisCallbackDataObject_cl d;
  a.TriggerCallbacks(&d);
  b.TriggerCallbacks(&d);
  ASSERT_EQ(r.seen.size(), 2u);
  EXPECT_EQ(r.seen[0], &a);
  EXPECT_EQ(r.seen[1], &b);
  EXPECT_EQ(a.GetCallbackNumber(), b.GetCallbackNumber());
}

TEST(Callback, DispatchSurvivesDeregistrationAndRegistrationDuringTrigger) {
  VCallback cb;
  Recorder first, second, late;
  first.onCall = [&] { cb.DeregisterCallback(&second); cb.RegisterCallback(&late); };
  cb.RegisterCallback(&first);
  cb.RegisterCallback(&second);
  cb.TriggerCallbacks();
  EXPECT_EQ(first.seen.size(), 1u);
  EXPECT_TRUE(second.seen.empty());  // removed before its turn
  EXPECT_TRUE(late.seen.empty());    // added during the trigger: next time
  first.onCall = nullptr;
  cb.TriggerCallbacks();
  EXPECT_EQ(late.seen.size(), 1u);
}
