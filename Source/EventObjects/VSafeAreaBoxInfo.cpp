/*
 * Reads a safe area record through the base class, then computes its planes; a failed base read
 * skips that step.
 */
#include "EventObjects/VSafeAreaBoxInfo.h"

#include "EventObjects/IVEventInfoExchange.h"
#include "EventObjects/VEventInfoXMLReader.h"

bool VSafeAreaBoxInfo::ReadFields(VEventInfoXMLReader& fields) {
  if (!VEventBoxInfo::ReadFields(fields)) return false;
  ComputePlanes();
  return true;
}

