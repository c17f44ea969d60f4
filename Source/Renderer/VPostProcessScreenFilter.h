// Filters the whole screen in one of eight modes with one technique that learns the
// mode from its "eType" constant. It registers itself as the scene manager's screen
// filter when it initialises. Priority 10002080.
#pragma once

#include "Renderer/VFullScreenPostProcessBase.h"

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

class VPostProcessScreenFilter : public VFullScreenPostProcessBase {
 public:
  explicit VPostProcessScreenFilter(IVRendererNode* node = nullptr);
  ~VPostProcessScreenFilter() override;

  // Registers with the scene manager, then the common initialisation.
  void InitializePostProcessor() override;
  // The mode; it applies from the next frame.
  void SetType(ePostProcessScreenFilterType eType) { m_eType = eType; }
  ePostProcessScreenFilterType GetType() const { return m_eType; }
  // "m_bShow" ("Show", "Hide") and "m_eType" (one of the eight mode names).
  void OnVariableValueChanged(const char* szName, const char* szValue);

  V_DECLARE_DYNCREATE(VPostProcessScreenFilter)

 protected:
  void _ForgetInSceneManager() override;

 private:
  ePostProcessScreenFilterType m_eType = SCREENFILTER_NONE;
};
