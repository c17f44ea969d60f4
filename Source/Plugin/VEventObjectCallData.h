// Data of VQuenvarelSceneManager::OnCollisionEventObjectCallBack: the event box a
// character touched and the host's enter value. Built on the stack for one
// trigger; a handler copies what it keeps.
#pragma once

#include "Base/VCallback.h"

class VEventObject;

class V_EXPORT VEventObjectCallData : public IVisCallbackDataObject_cl {
 public:
  VEventObjectCallData(VCallback* pSender, const VEventObject* pObject, int iEnter)
      : IVisCallbackDataObject_cl(pSender), m_pEventObject(pObject), m_iEnter(iEnter) {}

  const VEventObject* GetEventObject() const { return m_pEventObject; }
  // The 32-bit value the host reported (entering or leaving is the host's meaning).
  int IsEnter() const { return m_iEnter; }

 protected:
  const VEventObject* m_pEventObject;
  int m_iEnter;
};
