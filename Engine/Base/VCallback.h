// Engine callbacks: a callback keeps a list of handlers and calls them all,
// synchronously, when it is triggered with a data object.
#pragma once

#include <vector>

#include "Base/VBase.h"
#include "Base/VDispatch.h"
#include "Base/VPointerMap.h"

class VCallback;

// Base of every callback data object. The trigger sets m_pSender to the callback
// that is being triggered, so a handler registered on several callbacks can tell
// them apart by address.
class VBASE_IMPEXP IVisCallbackDataObject_cl {
 public:
  explicit IVisCallbackDataObject_cl(VCallback* sender = nullptr) : m_pSender(sender) {}
  virtual ~IVisCallbackDataObject_cl();
  VCallback* m_pSender;
};

class VBASE_IMPEXP IVisCallbackHandler_cl {
 public:
  IVisCallbackHandler_cl() = default;
  // A copy is a handler of its own, registered nowhere.
  IVisCallbackHandler_cl(const IVisCallbackHandler_cl&) {}
  IVisCallbackHandler_cl& operator=(const IVisCallbackHandler_cl&) { return *this; }
  // A handler that goes is registered nowhere: the callbacks it is still registered with
  // (its set-up interrupted by a callee's exception, say, before it deregistered) let it
  // go here, whatever its own destructor did.
  virtual ~IVisCallbackHandler_cl();
  virtual void OnHandleCallback(IVisCallbackDataObject_cl* pData) = 0;
  // Handlers with a lower key are called first; equal keys keep registration order. A
  // callback asks a handler's key once, when the handler registers, and keeps it until
  // the handler deregisters.
  virtual int64_t GetCallbackSortingKey(VCallback* pCallback) { return 0; }

 private:
  friend class VCallback;
  // The callbacks the handler is registered with (a few; its registration order), and those
  // asking its key, so that its destruction meanwhile cancels the asking.
  std::vector<VCallback*> m_RegisteredWith;
};

class VBASE_IMPEXP VCallback {
 public:
  explicit VCallback(int iCallbackNumber = 0, const char* name = nullptr);
  virtual ~VCallback();
  VCallback(const VCallback&) = delete;
  VCallback& operator=(const VCallback&) = delete;

  // Registering a handler twice keeps one entry. Registering, deregistering and
  // asking take constant time (a handler added in the middle of the order moves the
  // ones behind it). The calls follow the handlers' keys, then the order in which they
  // registered, whatever registrations and deregistrations came before.
  void RegisterCallback(IVisCallbackHandler_cl* pHandler);
  void DeregisterCallback(IVisCallbackHandler_cl* pHandler);
  // A handler whose key is being asked at its registration is not registered yet.
  bool IsRegistered(const IVisCallbackHandler_cl* pHandler) const {
    const size_t* place = m_Index.Find(pHandler);
    return place && *place != ASKING;
  }
  int GetCallbackCount() const { return (int)(m_Index.Size() - m_iAsking); }
  // The registered handlers in call order (those registered during a trigger last).
  IVisCallbackHandler_cl* GetCallback(int i) const;

  // Calls every handler registered when the trigger starts and still registered
  // when its turn comes. A handler may register, deregister or destroy itself or
  // any other handler, trigger the callback again, or destroy the callback itself
  // (every running trigger then ends at once). Handlers registered while the
  // callback is being triggered (also one that went and came back) join when the
  // outermost trigger ends, behind those of their key. A trigger costs time in
  // proportion to the handlers and allocates nothing. A handler's exception leaves the
  // trigger as any return does: the callback is whole and triggered normally afterwards.
  void TriggerCallbacks(IVisCallbackDataObject_cl* pData = nullptr);
  // The same, for a notice of a stop that must reach every handler whatever one throws (the
  // world's and the engine's end): a handler's exception does not keep the handlers after it
  // from their call; the first goes on once every handler was called, a later one is
  // reported as a warning (Base/VNoThrow.h, VFirstThrow).
  void TriggerCallbacksWhole(IVisCallbackDataObject_cl* pData = nullptr);

  int GetCallbackNumber() const { return m_iCallbackNumber; }
  const char* GetName() const { return m_szName ? m_szName : ""; }
  void SetName(const char* name) { m_szName = name; }

  // Observer of every registration and deregistration on any callback (tests
  // record the order in which a plug-in hooks itself in and out).
  typedef void (*RegistrationObserver)(VCallback* callback, IVisCallbackHandler_cl* handler, bool registered);
  static void SetRegistrationObserver(RegistrationObserver observer);

 private:
  // A call out of the callback (a trigger, or a registering handler's key), on the
  // stack of the call; the innermost one is linked to the ones it runs inside.
  struct Walk {
    Walk* m_pOuter;
    bool m_bCallbackGone;  // the callback was destroyed meanwhile
  };
  // The callback knows the walk while the scope lasts, so that its destruction meanwhile
  // is seen; the scope's end (a return, or an exception unwinding) takes the walk back,
  // unless the callback went. The walk is a call out (VDispatch.h).
  struct WalkScope {
    explicit WalkScope(VCallback& callback);
    ~WalkScope();
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;
    VCallback& m_Callback;
    Walk m_Walk;
    // Heard once the walk is known to the callback, where the first handler's code runs.
    VDispatchScope m_Dispatch{VDispatchScope::HeardLater{}};
  };
  // A trigger's hold on the callback: it also counts the trigger while the scope lasts,
  // and the outermost trigger's end lets the waiting handlers join, unless a handler
  // destroyed the callback.
  struct TriggerScope : WalkScope {
    explicit TriggerScope(VCallback& callback);
    ~TriggerScope();
  };
  // A handler with the key it registered with. A hole (a handler that left during a
  // trigger, or outside one before the holes were cleared) keeps the key of the handler
  // that was there, so the list stays sorted by key, holes and all.
  struct Entry {
    IVisCallbackHandler_cl* m_pHandler;
    int64_t m_iKey;
  };
  // A registration whose handler's key is being asked, on the stack of RegisterCallback;
  // a deregistration meanwhile cancels it.
  struct Asking {
    IVisCallbackHandler_cl* m_pHandler;
    bool m_bCancelled;
    Asking* m_pOuter;
  };
  void EndAsking(Asking& asking);
  // The handler no longer counts this callback among those it is registered with.
  void Untrack(IVisCallbackHandler_cl* pHandler) const;
  static constexpr size_t WAITING = (size_t)-1;
  static constexpr size_t ASKING = (size_t)-2;
  // Outside triggers: the holes go and the waiting handlers take their places.
  void Settle() const;
  void Compact() const;
  void Place(const Entry& entry) const;

  int m_iCallbackNumber;
  const char* m_szName;
  // Call order, sorted by key. While a trigger runs nothing moves in it: a handler
  // that leaves leaves a hole (a null handler), one that comes waits in m_Waiting, in
  // the order of registration.
  mutable std::vector<Entry> m_Handlers;
  mutable std::vector<Entry> m_Waiting;
  mutable VPointerMap<size_t, true> m_Index;  // each handler's place in m_Handlers, or WAITING
  mutable size_t m_iHoles = 0;
  Walk* m_pWalk = nullptr;
  Asking* m_pAsking = nullptr;  // the innermost registration asking a key
  size_t m_iAsking = 0;         // handlers in m_Index whose key is being asked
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
