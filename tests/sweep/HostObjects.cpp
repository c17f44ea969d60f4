/*
 * Reports to Hit the moments at which the engine, the hub or an object calls into host code, each
 * under a readable name and, where one is known, with the object concerned. Components and
 * entities report from their overridden hooks. The listener and the two handlers register in their
 * constructors and deregister in their destructors, so their lifetime bounds what is heard.
 * HookEntitiesOfClass extends the reach to entities made elsewhere by attaching a HostComponent to
 * them.
 */
#include "HostObjects.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "Characters/CMover.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Vision/Vision.h"

namespace sweep {

namespace {
// "HostComponent::<hook> on <the owner's class>": where a component's hook is heard.
const char* OnOwner(const char* hook, VisTypedEngineObject_cl* owner) {
  // Keyed by the hook's text and the owner's type, so each pair is built once. Map nodes do not
  // move on insertion, so a returned c_str() stays valid while later names are added. A HostEntity
  // owner gives "HostComponent::OnOwnerTransformChanged on HostEntity"; a null owner leaves out
  // the " on " part.
  static std::map<std::pair<std::string, const VType*>, std::string> names;
  const VType* type = owner ? owner->GetTypeId() : nullptr;
  std::string& name = names[{hook, type}];
  if (name.empty()) name = std::string("HostComponent::") + hook + (type ? std::string(" on ") + type->GetName() : std::string());
  return name.c_str();
}
}  // namespace

void HostComponent::SetOwner(VisTypedEngineObject_cl* pOwner) {
  // Read before the base call replaces it: on a detach pOwner is null, and only the old owner can
  // still supply the class for the name.
  VisTypedEngineObject_cl* before = GetOwner();
  IVObjectComponent::SetOwner(pOwner);
  Hit(pOwner ? OnOwner("SetOwner (attached)", pOwner) : OnOwner("SetOwner (detached)", before), this, pOwner);
}

bool HostComponent::CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) {
  // Heard before the base class decides, so its answer reflects whatever the call out did to the
  // object.
  Hit("HostComponent::CanAttachToObject", nullptr, pObject);
  return IVObjectComponent::CanAttachToObject(pObject, sErrorMsgOut);
}

void HostComponent::OnOwnerTransformChanged() { Hit(OnOwner("OnOwnerTransformChanged", GetOwner()), this, GetOwner()); }

LogListener::LogListener() { Vision::Error.AddReportCallback(&LogListener::Reported, this); }
// Removal passes the same function and object pair as the registration.
LogListener::~LogListener() { Vision::Error.RemoveReportCallback(&LogListener::Reported, this); }

void LogListener::Heard(void*, VisApiMessageType_e type, const char*) {
  switch (type) {
    case VIS_MESSAGETYPE_SYSTEM: Hit("output listener (system message)"); break;
    case VIS_MESSAGETYPE_WARNING: Hit("output listener (warning)"); break;
    default: Hit("output listener (error)"); break;
  }
}

BOOL LogListener::Reported(const char*, VisApiMessageType_e, void*) {
  Hit("report callback");
  return TRUE;
}

V_IMPLEMENT_DYNCREATE(HostEntity, VisBaseEntity_cl, &Vision::GetEngineModule())

void HostEntity::InitFunction() { Hit("HostEntity::InitFunction", nullptr, this); }
void HostEntity::DeInitFunction() { Hit("HostEntity::DeInitFunction", nullptr, this); }
void HostEntity::PreThinkFunction() { Hit("HostEntity::PreThinkFunction", nullptr, this); }

void HostEntity::ThinkFunction() {
  Hit("HostEntity::ThinkFunction", nullptr, this);
  // The call out above may have disposed of this entity, in which case it sends and posts nothing.
  if (IsDisposing()) return;
  // A message now and one at the frame's end.
  Vision::Game.SendMsg(this, 1, 0, 0);
  Vision::Game.PostMsg(this, 2, 0, 0);
}

void HostEntity::MessageFunction(int iID, intptr_t, intptr_t) {
  // Ids 1 and 2 are the ones ThinkFunction sends and posts; other ids get the plain name.
  Hit(iID == 1 ? "HostEntity::MessageFunction (sent)" : iID == 2 ? "HostEntity::MessageFunction (posted)" : "HostEntity::MessageFunction",
      nullptr, this);
}

void HostEntity::OnObject3DChanged() { Hit("HostEntity::OnObject3DChanged", nullptr, this); }

void HostEntity::OnAnimationEvent(VisSkeletalAnimControl_cl* control, const VisAnimEvent_cl& event) {
  Hit("HostEntity::OnAnimationEvent", nullptr, this);
  VisBaseEntity_cl::OnAnimationEvent(control, event);
}

HubHandler::HubHandler() {
  QuenvarelCallbackManager_cl& hub = QuenvarelCallbacks::Callbacks;
  for (int i = 0; i < QuenvarelCallbackManager_cl::MEMBER_COUNT; ++i) {
    // The position in m_Names equals the member's index, which OnHandleCallback relies on. The
    // name is stored before registering, so it exists by the time that member can call.
    m_Names.push_back("hub " + std::to_string(i) + " " + hub.GetMember(i)->GetName());
    hub.GetMember(i)->RegisterCallback(this);
  }
}

HubHandler::~HubHandler() {
  QuenvarelCallbackManager_cl& hub = QuenvarelCallbacks::Callbacks;
  for (int i = 0; i < QuenvarelCallbackManager_cl::MEMBER_COUNT; ++i) hub.GetMember(i)->DeregisterCallback(this);
}

void HubHandler::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  QuenvarelCallbackManager_cl& hub = QuenvarelCallbacks::Callbacks;
  int member = -1;
  // The sender is recognised by address; one that is no hub member is ignored.
  for (int i = 0; i < QuenvarelCallbackManager_cl::MEMBER_COUNT; ++i)
    if (pData->m_pSender == hub.GetMember(i)) member = i;
  if (member < 0) return;
  VisTypedEngineObject_cl* object = nullptr;
  // The sender's identity is what justifies the downcast. For other members the object stays null.
  if (pData->m_pSender == &hub.OnSequenceChanged) object = static_cast<VSequenceChangeDataObject_cl*>(pData)->m_pMover;
  // The talk's table queries get the lines' flash files and texts (read before the
  // call out: the answer is the host's, whatever it does there).
  if (m_bAnswerTalk && pData->m_pSender == &hub.OnTableData) {
    auto* q = static_cast<VTableData_cl*>(pData);
    // Table and column are joined into one key, such as "tb_NPC/NPC_Operation_SWF"; a query that
    // matches none of the four keeps its answer untouched.
    const std::string key = std::string(q->m_sTableName.AsChar()) + "/" + q->m_sColumnName.AsChar();
    if (key == "tb_NPC/NPC_Operation_SWF") q->m_sAnswer = "npc_op.gfx";
    if (key == "tb_NPC/NPC_Situation_SWF") q->m_sAnswer = "npc_sit.gfx";
    if (key == "tb_Cinema_String/NPC_String") q->m_wsAnswer = u"Hello";
    if (key == "tb_NPC_Script/NPC_Name_D") q->m_wsAnswer = u"Ama";
  }
  Hit(m_Names[member].c_str(), nullptr, object);
}

EngineHandler::EngineHandler() {
  m_Callbacks = {{&Vision::Callbacks.OnPerFrameSceneUpdate, "engine OnPerFrameSceneUpdate"},
                 {&Vision::Callbacks.OnPerFrameSceneUpdateLate, "engine OnPerFrameSceneUpdateLate"},
                 {&Vision::Callbacks.OnFrameUpdatePreRender, "engine OnFrameUpdatePreRender"},
                 {&Vision::Callbacks.OnBeforeSceneLoaded, "engine OnBeforeSceneLoaded"},
                 {&Vision::Callbacks.OnAfterSceneLoaded, "engine OnAfterSceneLoaded"},
                 {&Vision::Callbacks.OnBeforeSceneUnloaded, "engine OnBeforeSceneUnloaded"},
                 {&Vision::Callbacks.OnAfterSceneUnloaded, "engine OnAfterSceneUnloaded"},
                 {&Vision::Callbacks.OnWorldDeInit, "engine OnWorldDeInit"}};
  // The destructor walks this same list, so it must not change while the handler is registered.
  for (auto& [cb, name] : m_Callbacks) cb->RegisterCallback(this);
}

EngineHandler::~EngineHandler() {
  for (auto& [cb, name] : m_Callbacks) cb->DeregisterCallback(this);
}

void EngineHandler::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  for (auto& [cb, name] : m_Callbacks)
    if (pData->m_pSender == cb) {
      Hit(name.c_str());
      return;
    }
}

// Can be repeated, as after each frame: an entity that already carries a HostComponent is skipped,
// so only new ones gain one.
void HookEntitiesOfClass(const VType* type) {
  // A copy: the attachments call out, and what they do may change the list.
  std::vector<VisBaseEntityWeakRef> entities;
  for (VisBaseEntity_cl* e : Vision::Game.GetEntities())
    if (e && !e->IsDisposing() && e->IsOfType(type)) entities.emplace_back(e);
  for (VisBaseEntityWeakRef& ref : entities) {
    // Checked again because attaching to an earlier entity may have removed this one since the
    // list was taken.
    VisBaseEntity_cl* e = ref.Get();
    if (!e || e->IsDisposing()) continue;
    bool hooked = false;
    for (int i = 0; i < e->GetComponentCount(); ++i) hooked = hooked || dynamic_cast<HostComponent*>(e->GetComponent(i));
    if (!hooked) e->AddComponent(IVObjectComponentPtr(new HostComponent()));
  }
}

}  // namespace sweep
