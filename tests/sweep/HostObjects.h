// The host's objects the scenarios share, each of whose calls out counts: a
// component that hears its owner, an entity class with every entity function, a
// handler on every hub member and a handler on engine callbacks.
#pragma once

#include <string>
#include <vector>

#include "Base/VCallback.h"
#include "Support/OutputListenerScope.h"
#include "Sweep.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/VisBaseEntity_cl.h"

namespace sweep {

// A host's component: its hooks count (attach, detach, its owner's moves).
class HostComponent : public IVObjectComponent {
 public:
  void SetOwner(VisTypedEngineObject_cl* pOwner) override;
  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override;
  void OnOwnerTransformChanged() override;
};

// A host's entity class: its entity functions, moves and animation events count; its
// think posts and sends itself messages.
class HostEntity : public VisBaseEntity_cl {
 public:
  void InitFunction() override;
  void DeInitFunction() override;
  void PreThinkFunction() override;
  void ThinkFunction() override;
  void MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) override;
  void OnObject3DChanged() override;
  void OnAnimationEvent(VisSkeletalAnimControl_cl* control, const VisAnimEvent_cl& event) override;
  V_DECLARE_DYNCREATE(HostEntity)
};

// A handler on every member of the library's hub (QuenvarelCallbacks::Callbacks, 35
// members); the talk's table queries are answered with the lines' flash files and texts.
class HubHandler : public IVisCallbackHandler_cl {
 public:
  HubHandler();
  ~HubHandler() override;
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;
  bool m_bAnswerTalk = false;

 private:
  std::vector<std::string> m_Names;
};

// A handler on the engine callbacks a host's game hears every frame and at scene
// changes.
class EngineHandler : public IVisCallbackHandler_cl {
 public:
  EngineHandler();
  ~EngineHandler() override;
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

 private:
  std::vector<std::pair<VisCallback_cl*, std::string>> m_Callbacks;
};

// The host's ear on the engine's lines: its output listener (every line the engine sends
// out) and a report callback (warnings and errors). Each line it hears is a call out.
class LogListener {
 public:
  LogListener();
  ~LogListener();
  LogListener(const LogListener&) = delete;
  LogListener& operator=(const LogListener&) = delete;

 private:
  static void Heard(void* self, VisApiMessageType_e type, const char* text);
  static BOOL Reported(const char* text, VisApiMessageType_e type, void* self);
  OutputListenerScope m_Listening{&LogListener::Heard, this};
};

// Puts a host component on every entity of the given class that has none (the objects
// the library makes for a character, say); counts the attachments as calls out.
void HookEntitiesOfClass(const VType* type);

}  // namespace sweep
