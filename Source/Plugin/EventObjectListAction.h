// Console and script action "EventObjectList": switches the scene manager's
// per-frame printout of the event-object counts on and off.
#pragma once

#include "Base/VModule.h"

class V_EXPORT EventObjectListAction : public VAction {
 public:
  EventObjectListAction() : VAction("EventObjectList") {}
  bool Do(const VArgList& argList) override;

  // The printout switch, off at load; it keeps its value for the library's lifetime.
  static bool IsPrintoutOn() { return ms_bPrintEventObjectList; }

  V_DECLARE_DYNCREATE(EventObjectListAction)

 private:
  static bool ms_bPrintEventObjectList;
};
