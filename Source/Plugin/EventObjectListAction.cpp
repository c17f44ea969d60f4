#include "Plugin/EventObjectListAction.h"

// The type record is built with the library's other load-time globals
// (QuenvarelGlobals.cpp), in their fixed order.

bool EventObjectListAction::ms_bPrintEventObjectList = false;

bool EventObjectListAction::Do(const VArgList&) {
  ms_bPrintEventObjectList = !ms_bPrintEventObjectList;
  return true;
}
