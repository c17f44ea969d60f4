/*
 * Reports an object's end to the sweep even when it did not come through Release.
 */
#include "Base/VRefCounter.h"

VRefCounter::~VRefCounter() {
#ifdef QV_CALL_OUT_SWEEP
  VCallOutSweepForget(this);
#endif
}
