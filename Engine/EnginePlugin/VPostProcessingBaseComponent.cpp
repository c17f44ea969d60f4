#include "EnginePlugin/VPostProcessingBaseComponent.h"

V_IMPLEMENT_DYNAMIC(VPostProcessingBaseComponent, IVRendererNodeComponent, nullptr)
