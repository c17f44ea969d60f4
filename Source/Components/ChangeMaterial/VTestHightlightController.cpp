/*
 * Registers the component's type with the game module; a change of owner goes straight to the base
 * class with nothing added.
 */
#include "Components/ChangeMaterial/VTestHightlightController.h"

#include "Plugin/DawnReaverQuenvarel.h"

V_IMPLEMENT_DYNCREATE(VTestHightlightController, IVObjectComponent, &g_DawnReaverGameModule)

VTestHightlightController::VTestHightlightController() : IVObjectComponent(0, 0) {}

VTestHightlightController::~VTestHightlightController() = default;

void VTestHightlightController::SetOwner(VisTypedEngineObject_cl* pOwner) { IVObjectComponent::SetOwner(pOwner); }
