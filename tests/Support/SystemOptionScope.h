// The graphics options are the game's for the library's life. A fixture (or a test)
// that changes them holds one of these: the options it found, and the video settings
// the options write, come back at the end without a log line (the shadow quality,
// which has no silent setter, only when it changed).
#pragma once

#include "Plugin/SystemOption.h"
#include "Vision/Renderer/VVideo.h"

class SystemOptionScope {
 public:
  SystemOptionScope() {
    SystemOption* o = SystemOption::GetInstance();
    m_iForce = o->GetForceOption();
    o->SetForceOption(-1);  // the levels of their own, not the forced one
    m_iObject = o->GetObjectVisibility();
    m_iParticle = o->GetParticleVisibility();
    m_iTerrain = o->GetTerrainVisibility();
    o->SetForceOption(m_iForce);
    m_iLevel = o->GetSelectLevel();
    m_eScreenMode = o->GetSelectScreenMode();
    m_eShadowExpression = o->GetShadowExpression();
    m_eShadowQuality = o->GetShadowQuality();
    m_iVisibility = o->GetVisibility();
    m_iBrightness = o->GetBrightness();
    m_iContrast = o->GetContrast();
    m_iGamma = o->GetGamma();
    m_bRadialBlur = o->GetRadialBlur();
    m_bScreenBlur = o->GetScreenBlur();
    m_bDepthOfField = o->GetDepthOfField();
    m_bMotionBlur = o->GetMotionBlur() != 0;
    m_bDestruction = o->GetDestructionPhysics();
    m_bFakeGlow = o->IsFakeGlowEffect();
    m_iTextureQuality = o->GetPostProcessTextureQuality();
    m_Video = *VVideo::GetInstance().GetCurrentConfig();
  }
  ~SystemOptionScope() {
    SystemOption* o = SystemOption::GetInstance();
    o->SetForceOption(m_iForce);
    o->SetObjectVisibility(m_iObject);
    o->SetParticleVisibility(m_iParticle);
    o->InitTerrainVisibility(m_iTerrain);
    o->SetSelectLevel(m_iLevel);
    o->SetSelectScreenMode(m_eScreenMode);
    o->SetShadowExpression(m_eShadowExpression);
    if (o->GetShadowQuality() != m_eShadowQuality) o->SetShadowQuality(m_eShadowQuality);
    o->SetVisibility(m_iVisibility);
    o->InitBrightness(m_iBrightness);
    o->InitContrast(m_iContrast);
    o->InitGamma(m_iGamma);
    o->SetRadialBlur(m_bRadialBlur);
    o->SetScreenBlur(m_bScreenBlur);
    o->InitDepthOfField(m_bDepthOfField);
    o->SetMotionBlur(m_bMotionBlur);
    o->InitDestructionPhysics(m_bDestruction);
    o->SetFakeGlowEffect(m_bFakeGlow);
    o->SetPostProcessTextureQuality(m_iTextureQuality);
    o->InitVSync(m_Video.m_bWaitVRetrace);
    *VVideo::GetInstance().GetCurrentConfig() = m_Video;
  }
  SystemOptionScope(const SystemOptionScope&) = delete;
  SystemOptionScope& operator=(const SystemOptionScope&) = delete;

 private:
  int m_iForce = 0, m_iLevel = 0, m_iVisibility = 0, m_iObject = 0, m_iParticle = 0, m_iTerrain = 0;
  int m_iBrightness = 0, m_iContrast = 0, m_iGamma = 0, m_iTextureQuality = 0;
  graphicsScreenmode m_eScreenMode = SCREENMODE_WINDOW;
  graphicsShadowExpression m_eShadowExpression = SHADOWEXPRESSION_NONE;
  graphicsShadowQuality m_eShadowQuality = SHADOWQUALITY_LOW;
  bool m_bRadialBlur = false, m_bScreenBlur = false, m_bDepthOfField = false, m_bMotionBlur = false, m_bDestruction = false,
       m_bFakeGlow = false;
  VVideoConfig m_Video;
};
