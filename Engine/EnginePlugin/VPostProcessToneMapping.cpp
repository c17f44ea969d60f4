/*
 * Takes in the whole set of tone-mapping values in one call and counts that call.
 */
#include "EnginePlugin/VPostProcessToneMapping.h"

V_IMPLEMENT_DYNAMIC(VPostProcessToneMapping, VPostProcessingBaseComponent, nullptr)

void VPostProcessToneMapping::SetToneMapping(VToneMapType_e type, float saturation, float contrast, float brightness, const hkvVec4& tint,
                                             float motionBlurFeedback) {
  m_eType = type;
  m_fSaturation = saturation;
  m_fContrast = contrast;
  m_fBrightness = brightness;
  m_vTint = tint;
  m_fMotionBlurFeedback = motionBlurFeedback;
  // Counts calls, not changes: repeating the same values raises it too.
  ++m_iSetupCount;
}
