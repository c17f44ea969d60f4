// Engine callbacks: a callback keeps a list of handlers and calls them all,
// synchronously, when it is triggered with a data object.
#pragma once

#include <vector>

#include "Base/VBase.h"

class VCallback;

// Base of every callback data object. The trigger sets m_pSender to the callback
// that is being triggered, so a handler registered on several callbacks can tell
// them apart by address.
class VBASE_IMPEXP IVisCallbackDataObject_cl {
 public:
  explicit IVisCallbackDataObject_cl(VCallback* sender = nullptr) : m_pSender(sender) {}
  virtual ~IVisCallbackDataObject_cl() = default;
  VCallback* m_pSender;
};

class VBASE_IMPEXP IVisCallbackHandler_cl {
 public:
  virtual ~IVisCallbackHandler_cl() = default;
  virtual void OnHandleCallback(IVisCallbackDataObject_cl* pData) = 0;
  // Handlers with a lower key are called first; equal keys keep registration order.
  virtual int64_t GetCallbackSortingKey(VCallback* pCallback) { return 0; }
};

class VBASE_IMPEXP VCallback {
 public:
  explicit VCallback(int iCallbackNumber = 0, const char* name = nullptr);
  virtual ~VCallback();
  VCallback(const VCallback&) = delete;
  VCallback& operator=(const VCallback&) = delete;

  // Registering a handler twice keeps one entry.
  void RegisterCallback(IVisCallbackHandler_cl* pHandler);
  void DeregisterCallback(IVisCallbackHandler_cl* pHandler);
  bool IsRegistered(const IVisCallbackHandler_cl* pHandler) const;
  int GetCallbackCount() const { return (int)m_Handlers.size(); }
  IVisCallbackHandler_cl* GetCallback(int i) const { return m_Handlers[(size_t)i]; }

  // Calls every handler registered when the trigger starts and still registered
  // when its turn comes; handlers added meanwhile wait for the next trigger.
  void TriggerCallbacks(IVisCallbackDataObject_cl* pData = nullptr);

  int GetCallbackNumber() const { return m_iCallbackNumber; }
  const char* GetName() const { return m_szName ? m_szName : ""; }
  void SetName(const char* name) { m_szName = name; }

  // Observer of every registration and deregistration on any callback (tests
  // record the order in which a plug-in hooks itself in and out).
  typedef void (*RegistrationObserver)(VCallback* callback, IVisCallbackHandler_cl* handler, bool registered);
  static void SetRegistrationObserver(RegistrationObserver observer);

 private:
  int m_iCallbackNumber;
  const char* m_szName;
  std::vector<IVisCallbackHandler_cl*> m_Handlers;
  unsigned m_iTriggerDepth = 0;
};

typedef VCallback VisCallback_cl;

// Data object carrying a typed engine object (engine class).
class VTypedObject;
class VBASE_IMPEXP VTypedObjectCallbackData : public IVisCallbackDataObject_cl {
 public:
  VTypedObjectCallbackData(VCallback* sender, VTypedObject* obj) : IVisCallbackDataObject_cl(sender), m_pObject(obj) {}
  VTypedObject* m_pObject;
};
