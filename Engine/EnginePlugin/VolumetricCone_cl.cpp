/*
 * Registers the cone's type with the engine module for dynamic creation.
 */
#include "EnginePlugin/VolumetricCone_cl.h"

#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(VolumetricCone_cl, VisObject3D_cl, &Vision::GetEngineModule())
