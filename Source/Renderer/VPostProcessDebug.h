// A development view that shows a renderer texture full-screen: the shadow map of
// the scene's shadow-casting light (type 0) or the renderer's depth texture (type
// 1). Priority 10002080.
#pragma once

#include "Renderer/VFullScreenPostProcessBase.h"

class VPostProcessDebug : public VFullScreenPostProcessBase {
 public:
  enum eDebugType : int { DEBUG_SHADOWMAP = 0, DEBUG_DEPTHMAP = 1 };

  explicit VPostProcessDebug(IVRendererNode* node = nullptr);
  ~VPostProcessDebug() override;

  // "m_bShow" ("Show", "Hide") and "m_eType" ("ShadowMap", "DepthMap").
  void OnVariableValueChanged(const char* szName, const char* szValue);

  int m_eType = DEBUG_SHADOWMAP;

  V_DECLARE_DYNCREATE(VPostProcessDebug)

 protected:
  void _ForgetInSceneManager() override;
};
