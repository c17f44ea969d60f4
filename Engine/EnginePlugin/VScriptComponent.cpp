#include "EnginePlugin/VScriptComponent.h"

V_IMPLEMENT_DYNAMIC(VScriptComponent, VTypedObject, nullptr)
