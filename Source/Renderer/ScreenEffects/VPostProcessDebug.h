// A development view that shows a renderer texture full-screen: the shadow map of
// the scene's shadow-casting light (type 0) or the renderer's depth texture (type
// 1). Priority 10002080.
#pragma once

#include "Base/VVarTableRegistrar.h"
#include "Renderer/Frame/VFullScreenPostProcessBase.h"

class VPostProcessDebug : public VFullScreenPostProcessBase {
 public:
  enum eDebugType : int { DEBUG_SHADOWMAP = 0, DEBUG_DEPTHMAP = 1 };

  explicit VPostProcessDebug(IVRendererNode* node = nullptr);
  ~VPostProcessDebug() override;

  // "m_bShow" ("Show", "Hide") and "m_eType" ("ShadowMap", "DepthMap").
  void OnVariableValueChanged(const char* szName, const char* szValue);
  void OnVariableValueChanged(VisVariable_cl* pVar, const char* szValue) override;
  // Shows the shadow map of the last shadow-casting light in the engine's light table, or
  // the node's depth texture (index 3); nothing without one, or for another type.
  void Execute() override;
  // No fields: loading only initialises.
  void Serialize(VArchive& ar) override;
  // The texture the type shows (null: nothing to show).
  VTextureObject* GetShownTexture() const;

  int m_eType = DEBUG_SHADOWMAP;

  V_DECLARE_SERIAL(VPostProcessDebug, )
  V_DECLARE_VARTABLE(VPostProcessDebug)

 protected:
  void _ForgetInSceneManager() override;
};
