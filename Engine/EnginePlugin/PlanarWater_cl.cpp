/*
 * Registers the planar water class as a creatable kind of mirror.
 */
#include "EnginePlugin/PlanarWater_cl.h"

#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(PlanarWater_cl, VisMirror_cl, &Vision::GetEngineModule())
