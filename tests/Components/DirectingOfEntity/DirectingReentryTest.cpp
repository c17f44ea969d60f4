// Code that the directing components reach (a completion callback, the host's sound
// request, a host's component class answering a message) may take components off
// their owners, add new ones or clear the manager while the component or the manager
// is still walking; nothing freed is touched (the sanitizer build checks it), and
// what was taken off is not called again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Components/DirectingOfEntity/DirectingTestSupport.h"
#include "Physics/vHavokRigidBody.h"

namespace {
// A host's component class that answers the rigid-body message with its own code first.
class HostDirecting : public VDirectingOfEntityComponent {
 public:
  void MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) override {
    if (iID == MSG_RIGIDBODY_ACTIVE) {
      ++m_iRigidMessages;
      if (m_OnRigid) m_OnRigid();
    }
    VDirectingOfEntityComponent::MessageFunction(iID, iParamA, iParamB);
  }
  std::function<void()> m_OnRigid;
  int m_iRigidMessages = 0;
};

// A host's entity class whose visibility setter runs the host's action once.
class HidingEntity : public VisBaseEntity_cl {
 public:
  void SetVisibleBitmask(unsigned int mask) override {
    VisBaseEntity_cl::SetVisibleBitmask(mask);
    if (auto once = std::move(m_OnHidden)) once();
  }
  std::function<void()> m_OnHidden;
  V_DECLARE_DYNCREATE(HidingEntity)
};

void ReportLayer(int layer) {
  VBatchLayerDataObject_cl data(&QuenvarelCallbacks::Callbacks.OnBatchLayer, layer);
  QuenvarelCallbacks::Callbacks.OnBatchLayer.TriggerCallbacks(&data);
}

// Runs an action on every request of one hub member.
struct HostAction : IVisCallbackHandler_cl {
  HostAction(VCallback& cb, std::function<void()> action) : m_Callback(cb), m_Action(std::move(action)) { cb.RegisterCallback(this); }
  ~HostAction() override { m_Callback.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl*) override {
    if (m_Action) m_Action();
  }
  VCallback& m_Callback;
  std::function<void()> m_Action;
};
}  // namespace

V_IMPLEMENT_DYNCREATE(HidingEntity, VisBaseEntity_cl, &Vision::GetEngineModule())

// A completion callback that takes the component off its owner: with nobody else
// holding it, it goes at the end of its own call; held elsewhere, its queue waits.
TEST_F(DirectingFixture, ACompletionCallbackTakesTheComponentOff) {
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "held elsewhere" : "freed");
    VTestHandle<VDirectingOfEntityComponent> c = Prop();
    QV_SKIP_IF_TAKEN(c);
    VSmartPtr<VDirectingOfEntityComponent> keep = held ? c : nullptr;
    VTestHandle<VisBaseEntity_cl> prop = m_Prop;
    int calls = 0;
    c->PlayEx("B_Run", 1, [&calls, prop, c] {
      ++calls;
      prop->RemoveComponent(c);
    });
    c->PlayEx("B_Stand", 1, [&calls] { calls += 100; });
    Frames(12);  // past the run's end
    QV_SKIP_IF_TAKEN(prop);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(VDirectingOfEntityComponentManager::GlobalManager().GetCount(), 0);
    if (held) {
      EXPECT_TRUE(c->GetCurrentAnim().IsEmpty());
      EXPECT_EQ(c->GetQueueLength(), 1);
    }
    Frames(20);
    QV_SKIP_IF_TAKEN(prop);
    EXPECT_EQ(calls, 1);
    prop->Remove();
    Frames(1);
  }
}

// The host's sound request of PlayEvent takes the component off: the particle and the
// directing request to the host are left out.
TEST_F(DirectingFixture, TheSoundRequestTakesTheComponentOff) {
  VTestHandle<VDirectingOfEntityComponent> c = Prop();
  QV_SKIP_IF_TAKEN(c);
  VisBaseEntity_cl* prop = m_Prop;
  c->m_bCheckAlphaObject = TRUE;
  c->GetDirectingInfo(0).strAnimName = "B_Stand";
  c->GetDirectingInfo(0).strSoundEvent = "Props/Bell";
  c->GetDirectingInfo(0).strParticleFile = "particles\\Forever.xml";
  HubRecorder directing(QuenvarelCallbacks::Callbacks.OnDirectingOfEntity);
  HostAction takeOff(QuenvarelCallbacks::Callbacks.OnFmodEventPlay, [prop, c] { prop->RemoveComponent(c); });
  c->PlayEvent(0);
  EXPECT_EQ(directing.m_iCount, 0);
  EXPECT_EQ(VDirectingOfEntityComponentManager::GlobalManager().GetCount(), 0);
  EXPECT_EQ(prop->GetComponentOfType<VDirectingOfEntityComponent>(), nullptr);
}

// The manager's batch-layer walk: the first component's message takes itself and the
// second off and adds a component to a fourth prop; the second is not called, the
// third is, the new one waits for the next report.
TEST_F(DirectingFixture, TheBatchLayerWalkSurvivesComponentsComingAndGoing) {
  std::vector<VisBaseEntity_cl*> props;
  // Held: the host may take them off (and let them go) at any call out, or throw as one joins.
  std::vector<VSmartPtr<HostDirecting>> comps;
  for (int i = 0; i < 4; ++i) {
    props.push_back(Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3((float)i * 100.0f, 0, 0), "Hero.model"));
    props.back()->SetVisibleBitmask(0xFFFFFFFFu);
    comps.push_back(new HostDirecting());
    comps.back()->m_iBatchLayerFilter = 0x1;  // layer 0 only
    if (i < 3) { ASSERT_TRUE(props.back()->AddComponent(comps.back())); }
  }
  VSmartPtr<HostDirecting> fourth = comps[3];
  comps[0]->m_OnRigid = [&] {
    props[0]->RemoveComponent(comps[0]);
    props[1]->RemoveComponent(comps[1]);
    props[3]->AddComponent(comps[3]);
  };
  ReportLayer(5);
  EXPECT_EQ(props[1]->GetVisibleBitmask(), 0xFFFFFFFFu);  // taken off before its turn
  EXPECT_EQ(props[2]->GetVisibleBitmask(), 0u);
  EXPECT_EQ(props[3]->GetVisibleBitmask(), 0xFFFFFFFFu);  // added meanwhile: next time
  EXPECT_EQ(comps[2]->m_iRigidMessages, 1);
  EXPECT_EQ(fourth->m_iRigidMessages, 0);
  EXPECT_EQ(VDirectingOfEntityComponentManager::GlobalManager().GetCount(), 2);
  ReportLayer(6);
  EXPECT_EQ(props[3]->GetVisibleBitmask(), 0u);
  EXPECT_EQ(fourth->m_iRigidMessages, 1);
  // A message that clears the manager (the world going) ends the walk's calls.
  comps[2]->m_OnRigid = [] { VDirectingOfEntityComponentManager::GlobalManager().Clear(); };
  ReportLayer(7);
  EXPECT_EQ(comps[2]->m_iRigidMessages, 3);  // layers 5, 6 and 7
  EXPECT_EQ(fourth->m_iRigidMessages, 1);
  EXPECT_EQ(VDirectingOfEntityComponentManager::GlobalManager().GetCount(), 0);
}

// The host asks one component about its batch layer, and hiding the owner reaches the
// host's own setter, which takes the component away. Taken off (and freed), the component
// sends itself no rigid-body message; an owner only removed keeps its component until
// its disposal, and the message goes.
TEST_F(DirectingFixture, HidingTheOwnerMayTakeTheComponentAway) {
  enum class Road { REMOVE_COMPONENT, REMOVE_ALL_COMPONENTS, REMOVE_OWNER };
  const char* roads[] = {"RemoveComponent", "RemoveAllComponents", "the owner's Remove"};
  for (Road road : {Road::REMOVE_COMPONENT, Road::REMOVE_ALL_COMPONENTS, Road::REMOVE_OWNER}) {
    SCOPED_TRACE(roads[(int)road]);
    auto* prop = static_cast<HidingEntity*>(Vision::Game.CreateEntity("HidingEntity", hkvVec3(), "Hero.model"));
    ASSERT_NE(prop, nullptr);
    // Held while it joins (a host's exception there leaves nothing behind), then weakly: the
    // roads below let it go.
    VTestHandle<HostDirecting> c;
    {
      const VSmartPtr<HostDirecting> joining = new HostDirecting();
      joining->m_iBatchLayerFilter = 0x1;  // layer 0 only
      ASSERT_TRUE(prop->AddComponent(joining));
      c = joining.GetPtr();
    }
    QV_SKIP_IF_TAKEN(c);  // the host may take it off as it joins
    int messages = 0;
    c->m_OnRigid = [&messages] { ++messages; };
    prop->m_OnHidden = [prop, c = c.Get(), road] {
      if (road == Road::REMOVE_COMPONENT) prop->RemoveComponent(c);
      else if (road == Road::REMOVE_ALL_COMPONENTS) prop->RemoveAllComponents();
      else prop->Remove();
    };
    c->CheckBatchLayerBitmask(5);
    const bool takenOff = road != Road::REMOVE_OWNER;
    EXPECT_EQ(prop->GetVisibleBitmask(), 0u);
    EXPECT_EQ(messages, takenOff ? 0 : 1);
    EXPECT_EQ(VDirectingOfEntityComponentManager::GlobalManager().GetCount(), takenOff ? 0 : 1);
    if (!prop->IsDisposing()) prop->Remove();
    Frames(1);
    EXPECT_EQ(VDirectingOfEntityComponentManager::GlobalManager().GetCount(), 0);
  }
}

// A directing component makes its particle only for the owner it is on. Asked for one on its
// way out (at its detach notice, member 29, as it is taken off), with its owner removed, or
// once it is off its owner, it makes none: nothing of it plays on where its owner was.
TEST_F(DirectingFixture, AComponentOnItsWayOutMakesNoParticle) {
  enum class Way { DETACH_NOTICE, OWNER_REMOVED, OFF_ITS_OWNER };
  const char* names[] = {"at its detach notice", "its owner removed", "off its owner"};
  VisParticleGroupManager_cl& effects = VisParticleGroupManager_cl::GlobalManager();
  for (Way way : {Way::DETACH_NOTICE, Way::OWNER_REMOVED, Way::OFF_ITS_OWNER}) {
    SCOPED_TRACE(names[(int)way]);
    const int effectsBefore = effects.GetEffectCount();
    VTestHandle<VDirectingOfEntityComponent> c = Prop();
    QV_SKIP_IF_TAKEN(c, m_Prop);
    const VSmartPtr<VDirectingOfEntityComponent> keep = c.Get();
    c->m_bCheckAlphaObject = TRUE;
    int asked = 0;
    VisParticleEffect_cl* made = nullptr;
    const auto ask = [&asked, &made, component = keep.GetPtr()] {
      hkvVec3 offset(0, 0, 10);
      component->CreateParticle("particles\\Forever.xml", 5.0f, offset, 1.0f, 0.0f);
      made = component->GetParticleEffect();
      ++asked;
    };
    {
      HostAction host(QuenvarelCallbacks::Callbacks.OnDirectingOwnerChanged, [&] {
        if (way == Way::DETACH_NOTICE && asked == 0) ask();
      });
      if (way == Way::OWNER_REMOVED) {
        m_Prop->Remove();
        ask();
      } else {
        m_Prop->RemoveComponent(keep);
        if (way == Way::OFF_ITS_OWNER) ask();
      }
    }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(keep->GetParticleEffect(), nullptr);
    EXPECT_EQ(effects.GetEffectCount(), effectsBefore);
    QV_SKIP_IF_TAKEN(m_Prop);
    if (!m_Prop->IsDisposing()) m_Prop->Remove();
    Frames(1);
  }
}
