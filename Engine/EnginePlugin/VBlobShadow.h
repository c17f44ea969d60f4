// The rendering plug-in's blob shadow: a soft round shadow under its owner.
// Recorded: the headless renderer keeps the settings and draws nothing.
#pragma once

#include "Base/hkvMath.h"
#include "Vision/IVObjectComponent.h"

class VISION_APIFUNC VBlobShadow : public IVObjectComponent {
 public:
  VBlobShadow() : IVObjectComponent(0, 0) {}
  ~VBlobShadow() override;

  void SetEnabled(bool b) { m_bEnabled = b; }
  bool IsEnabled() const { return m_bEnabled; }
  float Radius = 64.0f;
  float Height = 200.0f;
  // The shadow's colour as the shader takes it (1 - channel / 255 per channel, alpha as is).
  hkvVec4 m_vShadowColor{0.5f, 0.5f, 0.5f, 1.0f};
  // Sets the shadow colour from a colour (the stored form above).
  void SetColor(const VColorRef& c) {
    m_vShadowColor = hkvVec4(1.0f - c.r / 255.0f, 1.0f - c.g / 255.0f, 1.0f - c.b / 255.0f, c.a / 255.0f);
  }

  V_DECLARE_DYNCREATE(VBlobShadow)

 private:
  bool m_bEnabled = true;
};
