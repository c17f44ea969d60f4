// Holds the particle rows (ContinuityObject) the host creates through it and lets
// finished ones go every frame. One instance, created on first use and destroyed
// at library unload; it is hooked on the engine's per-frame update while it holds
// rows, and it lets every row go when the world de-initialises and when the
// plug-in shuts down.
#pragma once

#include <vector>

#include "Base/VCallback.h"
#include "Effects/ContinuityObject.h"
#include "Plugin/VMakerOfParts.h"
#include "Vision/VisTypedEngineObject_cl.h"

class V_EXPORT ContinuityObjectManager : public VisTypedEngineObject_cl,
                                         public IVisCallbackHandler_cl,
                                         public VMakerOfParts<ContinuityObjectManager> {
 public:
  static ContinuityObjectManager* GetInstance();

  // A row of the file from the start entity's bone to the end entity's bone; null
  // (nothing kept) when the file does not load or a bone is missing. The caller
  // then plays it and calls its InitFunction for its own updates. The manager
  // keeps the row until it has played out; hold it weakly. While the manager lets go of
  // its rows (ClearObject: the world's de-init, the plug-in's shut-down, its destruction) it
  // is on its way out (Plugin/VMakerOfParts.h) and makes none: what hears a row go gets
  // null, and nothing stays behind in a manager that stopped.
  ContinuityObject* CreateObject(const char* szFile, VisBaseEntity_cl* pStartEntity, const char* szStartBone,
                                 VisBaseEntity_cl* pEndEntity, const char* szEndBone);
  // Lets go of every row whose play time has run out (de-initialised and deleted).
  void Update(float fTimeDelta);
  // Lets go of every row.
  void ClearObject();
  using VMakerOfParts<ContinuityObjectManager>::IsOnItsWayOut;
  int GetObjectCount() const { return (int)m_Rows.size(); }
  ContinuityObject* GetObject(int i) const { return i >= 0 && i < GetObjectCount() ? m_Rows[(size_t)i].GetPtr() : nullptr; }

  // Hooks on and off the engine's per-frame update (and the world de-init).
  void InitFunction();
  void DeInitFunction();
  bool IsRegistered() const { return m_bRegistered; }
  void ThinkFunction();
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;
  void SetOwner(VisBaseEntity_cl* pOwner) { m_Owner = pOwner; }
  VisBaseEntity_cl* GetOwner() const { return m_Owner.Get(); }

  ContinuityObjectManager();
  ~ContinuityObjectManager() override;

 private:
  std::vector<VSmartPtr<ContinuityObject>> m_Rows;
  VisBaseEntityWeakRef m_Owner;
  bool m_bRegistered = false;
};
