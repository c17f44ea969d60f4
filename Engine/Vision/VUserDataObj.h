// A user-data slot: any engine object can carry one pointer that belongs to its user.
#pragma once

#include "Base/VBase.h"

class VISION_APIFUNC VUserDataObj {
 public:
  virtual ~VUserDataObj() = default;
  void SetUserData(void* data) { m_pUserData = data; }
  void* GetUserData() const { return m_pUserData; }

 private:
  void* m_pUserData = nullptr;
};
