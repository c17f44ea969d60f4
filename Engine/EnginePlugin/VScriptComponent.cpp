/*
 * Registers the script component for dynamic creation under the engine's module.
 */
#include "EnginePlugin/VScriptComponent.h"

#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(VScriptComponent, IVObjectComponent, &Vision::GetEngineModule())
