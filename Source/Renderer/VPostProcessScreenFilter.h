// Filters the whole screen in one of eight modes with one technique that learns the
// mode from its "eType" constant. It registers itself as the scene manager's screen
// filter when it initialises. Priority 10002080.
#pragma once

#include "Renderer/VPostProcessFrameBase.h"
#include "Vision/Renderer/VisRenderableTexture_cl.h"

enum ePostProcessScreenFilterType : int {
  SCREENFILTER_NONE = 0,
  SCREENFILTER_VINTAGE = 1,
  SCREENFILTER_ANAGLYPH = 2,
  SCREENFILTER_SEPIA = 3,
  SCREENFILTER_LIMITER = 4,
  SCREENFILTER_NOISE = 5,
  SCREENFILTER_POSTSHARPEN = 6,
  SCREENFILTER_SCANLINES = 7,
};

class VPostProcessScreenFilter : public VPostProcessFrameBase {
 public:
  explicit VPostProcessScreenFilter(IVRendererNode* node = nullptr);
  ~VPostProcessScreenFilter() override;

  // Registers with the scene manager, then the common initialisation; once initialised the
  // stored visibility is applied again.
  void InitializePostProcessor() override;
  void DeInitializePostProcessor() override;

  void ShowEffect(bool bShow);
  bool GetEffectVisible() const { return m_bShow; }
  // The mode; it applies from the next frame.
  void SetType(ePostProcessScreenFilterType eType) { m_eType = eType; }
  ePostProcessScreenFilterType GetType() const { return m_eType; }
  // "m_bShow" ("Show", "Hide") and "m_eType" (one of the eight mode names).
  void OnVariableValueChanged(const char* szName, const char* szValue);

  V_DECLARE_DYNCREATE(VPostProcessScreenFilter)

 protected:
  bool _CreateContext() override;
  bool _CreateTechniques(VShaderEffectLib* lib) override;
  void _OnInitialized() override { ShowEffect(m_bShow); }

 private:
  VCompiledTechniquePtr m_spTechnique;
  VisRenderableTexturePtr m_spScratch;
  ePostProcessScreenFilterType m_eType = SCREENFILTER_NONE;
  bool m_bShow = false;
};
