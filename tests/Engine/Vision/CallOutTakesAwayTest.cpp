// What the engine touches after a call out of it, when the callee took it away by means
// that are not level changes: a component's and an object's own hooks drop the last
// reference to their owner, take themselves off it or attach elsewhere, and a property
// hook drops its object or rewrites the text it is being set from. The engine holds what
// it works on for the length of the call (the sanitizer build checks that nothing freed
// is touched), and every component hears what it was due.
#include <functional>
#include <string>
#include <vector>

#include "Base/VVarTableRegistrar.h"
#include "VisionTestSupport.h"

// Named (not anonymous): the class macros define functions a test may not call.
namespace call_out_takes_away {
// The only reference to the object a case works on: a hook takes it away by dropping it.
VSmartPtr<VisObject3D_cl> g_spOwner;
std::vector<std::string> g_Heard;

// An object that records its own moves and may act on them.
class HookedObject : public VisObject3D_cl {
 public:
  HookedObject() { ++s_iAlive; }
  ~HookedObject() override { --s_iAlive; }
  void OnObject3DChanged() override {
    g_Heard.push_back("owner moved");
    if (auto once = std::move(onChanged)) once();
  }
  std::function<void()> onChanged;
  static int s_iAlive;
};
int HookedObject::s_iAlive = 0;

// A component whose hooks record what they hear and may act once each; it reads its own
// members after acting.
class HookedComponent : public IVObjectComponent {
 public:
  explicit HookedComponent(const char* name = "") : m_sName(name) { ++s_iAlive; }
  ~HookedComponent() override { --s_iAlive; }
  void SetOwner(VisTypedEngineObject_cl* pOwner) override {
    IVObjectComponent::SetOwner(pOwner);
    g_Heard.push_back(m_sName + (pOwner ? " attached" : " detached"));
    if (auto once = std::move(onSetOwner)) once(this);
    ++m_iCalls;
  }
  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override {
    if (auto once = std::move(onCanAttach)) once(this);
    ++m_iCalls;
    return IVObjectComponent::CanAttachToObject(pObject, sErrorMsgOut);
  }
  void OnOwnerTransformChanged() override {
    g_Heard.push_back(m_sName + " heard the move");
    if (auto once = std::move(onMove)) once(this);
    ++m_iCalls;
  }
  std::string m_sName;
  int m_iCalls = 0;
  std::function<void(HookedComponent*)> onSetOwner, onCanAttach, onMove;
  static int s_iAlive;
};
int HookedComponent::s_iAlive = 0;

// A component with one editor property whose change hook may act once.
class PropertyComponent : public IVObjectComponent {
 public:
  PropertyComponent() { ++s_iAlive; }
  ~PropertyComponent() override { --s_iAlive; }
  VChangeResult_e OnVariableValueChanging(VisVariable_cl*, const char*) override {
    if (auto once = std::move(onChanging)) once(this);
    return VCHANGE_IS_ALLOWED;
  }
  void OnVariableValueChanged(VisVariable_cl*, const char*) override { s_fChangedTo = m_fSpeed; }
  float m_fSpeed = 0.0f;
  std::function<void(PropertyComponent*)> onChanging;
  static int s_iAlive;
  static float s_fChangedTo;
  V_DECLARE_DYNCREATE(PropertyComponent)
  V_DECLARE_VARTABLE(PropertyComponent)
};
int PropertyComponent::s_iAlive = 0;
float PropertyComponent::s_fChangedTo = 0.0f;
V_IMPLEMENT_DYNCREATE(PropertyComponent, IVObjectComponent, &Vision::GetEngineModule())
START_VAR_TABLE(PropertyComponent, VTypedObject, "Property component", 0, "PropertyComponent")
  DEFINE_VAR_FLOAT(PropertyComponent, m_fSpeed, "Speed", "0", 0, 0)
END_VAR_TABLE

// An entity whose property hook rewrites the entity property its value comes from, as a
// class that keeps its properties in a normalised form does.
class RewritingEntity : public VisBaseEntity_cl {
 public:
  VChangeResult_e OnVariableValueChanging(VisVariable_cl* pVar, const char*) override {
    SetEntityProperty(pVar->GetName(), std::string(200, '9').c_str());
    return VCHANGE_IS_ALLOWED;
  }
  float m_fSpeed = 0.0f;
  V_DECLARE_DYNCREATE(RewritingEntity)
  V_DECLARE_VARTABLE(RewritingEntity)
};
V_IMPLEMENT_DYNCREATE(RewritingEntity, VisBaseEntity_cl, &Vision::GetEngineModule())
START_VAR_TABLE(RewritingEntity, VisBaseEntity_cl, "Rewriting entity", 0, "RewritingEntity")
  DEFINE_VAR_FLOAT(RewritingEntity, m_fSpeed, "Speed", "0", 0, 0)
END_VAR_TABLE

class CallOutTakesAway : public EngineTest {
 protected:
  void TearDown() override {
    g_spOwner = nullptr;
    g_Heard.clear();
    EngineTest::TearDown();
    EXPECT_EQ(HookedObject::s_iAlive, 0);
    EXPECT_EQ(HookedComponent::s_iAlive, 0);
    EXPECT_EQ(PropertyComponent::s_iAlive, 0);
  }
};
}  // namespace call_out_takes_away
using namespace call_out_takes_away;

// Each row: an owner (held only through g_spOwner) with the components a and b (held only
// by the owner), a hook that takes something away, and what the owner is asked to do. The
// owner's work goes on to its end with what it holds: every component hears what it was
// due, once, and what lost its last reference goes after the work.
TEST_F(CallOutTakesAway, ComponentAndOwnerHooksThatTakeAwayTheOwnerOrThemselves) {
  struct Case {
    const char* name;
    std::function<void(HookedObject*, HookedComponent*, HookedComponent*)> arm;
    std::function<void(HookedObject*, HookedComponent*, HookedComponent*)> act;
    std::vector<std::string> heard;
  } cases[] = {
      {"RemoveAllComponents: the first component told drops the owner",
       [](HookedObject*, HookedComponent*, HookedComponent* b) { b->onSetOwner = [](HookedComponent*) { g_spOwner = nullptr; }; },
       [](HookedObject* o, HookedComponent*, HookedComponent*) { o->RemoveAllComponents(); },
       {"b detached", "a detached"}},
      {"RemoveComponentsOfType: the first component told drops the owner",
       [](HookedObject*, HookedComponent* a, HookedComponent*) { a->onSetOwner = [](HookedComponent*) { g_spOwner = nullptr; }; },
       [](HookedObject* o, HookedComponent*, HookedComponent*) { EXPECT_EQ(o->RemoveComponentsOfType(V_RUNTIME_CLASS(IVObjectComponent)), 2); },
       {"a detached", "b detached"}},
      {"a move: the first component told drops the owner",
       [](HookedObject*, HookedComponent* a, HookedComponent*) { a->onMove = [](HookedComponent*) { g_spOwner = nullptr; }; },
       [](HookedObject* o, HookedComponent*, HookedComponent*) { o->SetPosition(hkvVec3(1, 2, 3)); },
       {"owner moved", "a heard the move", "b heard the move", "b detached", "a detached"}},
      {"a move: the owner drops itself when it hears it",
       [](HookedObject* o, HookedComponent*, HookedComponent*) { o->onChanged = [] { g_spOwner = nullptr; }; },
       [](HookedObject* o, HookedComponent*, HookedComponent*) { o->SetOrientation(hkvVec3(90, 0, 0)); },
       {"owner moved", "a heard the move", "b heard the move", "b detached", "a detached"}},
      {"a move: the first component told takes itself off the owner",
       [](HookedObject* o, HookedComponent* a, HookedComponent*) {
         a->onMove = [o](HookedComponent* self) {
           o->RemoveComponent(self);
           g_spOwner = nullptr;
         };
       },
       [](HookedObject* o, HookedComponent*, HookedComponent*) { o->IncPosition(hkvVec3(0, 0, 1)); },
       {"owner moved", "a heard the move", "a detached", "b heard the move", "b detached"}},
  };
  for (const Case& c : cases) {
    auto* owner = new HookedObject();
    g_spOwner = owner;
    // The test holds its components until the owner has them (the host's exception as one
    // joins leaves them the test's), and reaches them afterwards by weak handles: the host
    // may take them off the owner as they join.
    VSmartPtr<HookedComponent> madeA = new HookedComponent("a"), madeB = new HookedComponent("b");
    const VTestHandle<HookedComponent> a = madeA.GetPtr(), b = madeB.GetPtr();
    ASSERT_TRUE(owner->AddComponent(madeA)) << c.name;
    ASSERT_TRUE(owner->AddComponent(madeB)) << c.name;
    madeA = nullptr;
    madeB = nullptr;
    QV_SKIP_IF_TAKEN(a, b);
    c.arm(owner, a, b);
    g_Heard.clear();
    c.act(owner, a, b);
    EXPECT_EQ(g_Heard, c.heard) << c.name;
    // Everything that lost its last reference went after the work.
    EXPECT_EQ(g_spOwner.GetPtr(), nullptr) << c.name;
    EXPECT_EQ(HookedObject::s_iAlive, 0) << c.name;
    EXPECT_EQ(HookedComponent::s_iAlive, 0) << c.name;
    g_spOwner = nullptr;
  }
}

// A component asked whether it may join an object may attach itself elsewhere first, or
// drop the object: a component has one owner, so the first attachment stands and the
// second is refused with the reason; an object dropped meanwhile takes the component and
// goes once the attachment is done, detaching it.
TEST_F(CallOutTakesAway, AComponentAskedWhetherItMayJoinAttachesElsewhereOrDropsTheObject) {
  // Attached elsewhere while asked.
  {
    VSmartPtr<HookedObject> first = new HookedObject(), other = new HookedObject();
    VSmartPtr<HookedComponent> c = new HookedComponent("c");
    c->onCanAttach = [&other](HookedComponent* self) { EXPECT_TRUE(other->AddComponent(self)); };
    Vision::Error.ClearRecords();
    g_Heard.clear();
    EXPECT_FALSE(first->AddComponent(c));
    EXPECT_EQ(c->GetOwner(), other.GetPtr());
    EXPECT_EQ(first->GetComponentCount(), 0);
    EXPECT_EQ(other->GetComponentCount(), 1);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"c attached"}));
    ASSERT_EQ(Vision::Error.GetWarnings().size(), 1u);
    EXPECT_NE(Vision::Error.GetWarnings()[0].find("already has an owner"), std::string::npos) << Vision::Error.GetWarnings()[0];
    other->RemoveAllComponents();
  }
  // Attached to the same object while asked: listed once.
  {
    VSmartPtr<HookedObject> owner = new HookedObject();
    VSmartPtr<HookedComponent> c = new HookedComponent("c");
    c->onCanAttach = [&owner](HookedComponent* self) { EXPECT_TRUE(owner->AddComponent(self)); };
    EXPECT_FALSE(owner->AddComponent(c));
    EXPECT_EQ(c->GetOwner(), owner.GetPtr());
    EXPECT_EQ(owner->GetComponentCount(), 1);
    owner->RemoveAllComponents();
    EXPECT_EQ(c->GetRefCount(), 1);
  }
  // The object dropped while asked.
  {
    g_spOwner = new HookedObject();
    VSmartPtr<HookedComponent> c = new HookedComponent("c");
    c->onCanAttach = [](HookedComponent*) { g_spOwner = nullptr; };
    g_Heard.clear();
    EXPECT_TRUE(g_spOwner->AddComponent(c));
    EXPECT_EQ(HookedObject::s_iAlive, 0);
    EXPECT_EQ(c->GetOwner(), nullptr);
    EXPECT_EQ(c->GetRefCount(), 1);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"c attached", "c detached"}));
  }
}

// A property set through the variable functions: the object's hook may drop the object
// (a component that takes itself off its owner when a property changes) or rewrite the
// text the value is read from (an entity's creation properties). The value given is
// written into the object and its change hook hears it; then what lost its last
// reference goes.
TEST_F(CallOutTakesAway, PropertyHooksThatDropTheObjectOrRewriteTheValueText) {
  // The component drops itself.
  {
    TestEntity* owner = Create("Owner");
    VSmartPtr<PropertyComponent> held = new PropertyComponent();  // held until its owner has it
    PropertyComponent* const c = held;
    ASSERT_TRUE(owner->AddComponent(c));
    held = nullptr;
    c->onChanging = [owner](PropertyComponent* self) { owner->RemoveComponent(self); };
    PropertyComponent::s_fChangedTo = 0.0f;
    EXPECT_TRUE(VisVariableList_cl::SetObjectVariable(c, "m_fSpeed", "2.5"));
    EXPECT_EQ(PropertyComponent::s_fChangedTo, 2.5f);
    EXPECT_EQ(PropertyComponent::s_iAlive, 0);
    EXPECT_EQ(owner->GetComponentCount(), 0);
  }
  // The entity rewrites the creation property its value comes from (a text long enough to
  // live in memory of its own).
  {
    auto* e = static_cast<RewritingEntity*>(
        Vision::Game.CreateEntity("RewritingEntity", hkvVec3(0, 0, 0), nullptr, "m_fSpeed=1.2500000000000000000000000000000"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_fSpeed, 1.25f);
    EXPECT_EQ(std::string(e->GetEntityProperty("m_fSpeed")), std::string(200, '9'));
  }
}
