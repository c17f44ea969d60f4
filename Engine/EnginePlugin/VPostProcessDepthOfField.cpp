/*
 * Registers the depth-of-field type under the post-processor base class.
 */
#include "EnginePlugin/VPostProcessDepthOfField.h"

V_IMPLEMENT_DYNAMIC(VPostProcessDepthOfField, VPostProcessingBaseComponent, nullptr)
