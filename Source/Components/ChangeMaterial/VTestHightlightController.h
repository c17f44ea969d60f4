// A marker component: entities that carry it are picked out by tools; it does
// nothing of its own.
#pragma once

#include "Vision/IVObjectComponent.h"

class V_EXPORT VTestHightlightController : public IVObjectComponent {
 public:
  VTestHightlightController();
  ~VTestHightlightController() override;
  void SetOwner(VisTypedEngineObject_cl* pOwner) override;

  V_DECLARE_DYNCREATE(VTestHightlightController)
};
