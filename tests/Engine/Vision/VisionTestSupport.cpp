/*
 * Records what the engine does to test entities and components, so that tests can check the calls
 * and their order. Entity entry points append a tagged line to one shared log, then run the test's
 * hook if it is set; components keep lists of their own. The log outlives a test, so the fixture
 * clears it before starting the engine.
 */
#include "VisionTestSupport.h"

std::vector<std::string>& Events() {
  static std::vector<std::string> s;
  return s;
}

int TestEntity::s_iAlive = 0;
int TestComponent::s_iAlive = 0;

V_IMPLEMENT_DYNCREATE(TestEntity, VisBaseEntity_cl, &Vision::GetEngineModule())
V_IMPLEMENT_DYNCREATE(SlotEntity, VisBaseEntity_cl, &Vision::GetEngineModule())
alignas(64) unsigned char SlotEntity::s_Slot[4096];
bool SlotEntity::s_bTaken = false;
V_IMPLEMENT_DYNCREATE(TestComponent, IVObjectComponent, &Vision::GetEngineModule())
V_IMPLEMENT_DYNCREATE(DerivedTestComponent, TestComponent, &Vision::GetEngineModule())

TestEntity::TestEntity() { ++s_iAlive; }
TestEntity::~TestEntity() { --s_iAlive; }

void TestEntity::InitFunction() {
  // Copies, so later setters don't change what init saw.
  m_vPosAtInit = GetPosition();
  m_sKeyAtInit = GetEntityKey();
  m_sMeshAtInit = GetMeshFileName();
  Events().push_back("init:" + m_sKeyAtInit);
}

void TestEntity::DeInitFunction() {
  Events().push_back(std::string("deinit:") + GetEntityKey());
  if (onDeInit) onDeInit(this);
}

void TestEntity::ThinkFunction() {
  ++m_iThinks;
  Events().push_back(std::string("think:") + GetEntityKey());
  if (onThink) onThink(this);
}

void TestEntity::MessageFunction(int iID, intptr_t a, intptr_t b) {
  m_Messages.push_back(iID);
  // Key "A" and id 7 give "msg:A:7"; a and b are not recorded.
  Events().push_back(std::string("msg:") + GetEntityKey() + ":" + std::to_string(iID));
  if (onMessage) onMessage(this, iID);
}

TestComponent::TestComponent() { ++s_iAlive; }
TestComponent::~TestComponent() { --s_iAlive; }

void TestComponent::SetOwner(VisTypedEngineObject_cl* pOwner) {
  IVObjectComponent::SetOwner(pOwner);
  // Detaching is recorded too, as a null entry.
  m_OwnerCalls.push_back(pOwner);
}

bool TestComponent::CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) {
  // A refusal by the base class returns before its message could be overwritten below.
  if (!IVObjectComponent::CanAttachToObject(pObject, sErrorMsgOut)) return false;
  if (m_bRefuse || !pObject->IsOfType(V_RUNTIME_CLASS(VisBaseEntity_cl))) {
    sErrorMsgOut = "Component can only be attached to entities";
    return false;
  }
  return true;
}
