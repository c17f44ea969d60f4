// The tone-mapping post-processor's state: its mapping type, saturation,
// contrast, brightness, tint and motion-blur feedback, and the reference
// contrast and brightness that scene settings start from.
#pragma once

#include "Base/hkvMath.h"
#include "EnginePlugin/VPostProcessingBaseComponent.h"

enum VToneMapType_e { TONEMAP_NONE = 0, TONEMAP_SCALE = 1, TONEMAP_SCALE_MAP = 2, TONEMAP_GRADING = 3 };

class VISION_APIFUNC VPostProcessToneMapping : public VPostProcessingBaseComponent {
 public:
  // The node is optional and only stored by the base; the post-processor isn't attached to it
  // here.
  explicit VPostProcessToneMapping(IVRendererNode* node = nullptr) : VPostProcessingBaseComponent(node) {}

  // Replaces all six values together and stores them as given, without a range check. To change
  // just one, pass the current values of the others from the getters.
  void SetToneMapping(VToneMapType_e type, float saturation, float contrast, float brightness, const hkvVec4& tint, float motionBlurFeedback);
  VToneMapType_e GetToneMappingType() const { return m_eType; }
  float GetSaturation() const { return m_fSaturation; }
  float GetContrast() const { return m_fContrast; }
  float GetBrightness() const { return m_fBrightness; }
  const hkvVec4& GetTintColor() const { return m_vTint; }
  float GetMotionBlurFeedback() const { return m_fMotionBlurFeedback; }
  // The difference between two readings is the number of SetToneMapping calls between them.
  int GetSetupCount() const { return m_iSetupCount; }

  // SetToneMapping leaves both reference values alone; they start equal to the default contrast
  // and brightness.
  float m_fReferenceContrast = 1.0f;
  float m_fReferenceBrightness = 0.0f;

  V_DECLARE_DYNAMIC(VPostProcessToneMapping)

 private:
  // Before the first setup the type is TONEMAP_SCALE, not TONEMAP_NONE.
  VToneMapType_e m_eType = TONEMAP_SCALE;
  float m_fSaturation = 1.0f, m_fContrast = 1.0f, m_fBrightness = 0.0f;
  hkvVec4 m_vTint{1, 1, 1, 1};
  float m_fMotionBlurFeedback = 0.0f;
  int m_iSetupCount = 0;
};
