/*
 * Registers TriggerMover with the engine module, so the fixture can create it by class.
 */
#include "Support/TriggerTestSupport.h"

V_IMPLEMENT_DYNCREATE(TriggerMover, CMover, &Vision::GetEngineModule())
