/*
 * Registers the simple animation component for dynamic creation, with no module named.
 */
#include "EnginePlugin/VSimpleAnimationComponent.h"

V_IMPLEMENT_DYNCREATE(VSimpleAnimationComponent, IVObjectComponent, nullptr)
