// Filters the whole screen in one of eight modes with one technique,
// "ScreenFilterEffect", that learns the mode from its "eType" constant; None,
// Vintage and Limiter also preset six colour and level registers of the pass (a
// register a mode does not preset keeps the value last written). It registers
// itself as the scene manager's screen filter when it initialises. Priority 10002080.
#pragma once

#include "Base/VVarTableRegistrar.h"
#include "Renderer/Frame/VFullScreenPostProcessBase.h"
#include "Vision/Renderer/VCompiledShaderPass.h"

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

  // The common initialisation, then registers with the scene manager (not when a callee
  // threw meanwhile: the exception goes on, and nothing of the attempt stays).
  void InitializePostProcessor() override;
  // The mode's presets, "eType" (when the pass has a pixel-stage buffer) and the quad.
  void Execute() override;
  // Unless the archive is at its end: m_bShow (bool), m_eType (int), the renderer node;
  // then the post-processor initialises.
  void Serialize(VArchive& ar) override;
  // The mode; it applies from the next frame.
  void SetType(ePostProcessScreenFilterType eType) { m_eType = eType; }
  ePostProcessScreenFilterType GetType() const { return m_eType; }
  // "m_bShow" ("Show", "Hide") and "m_eType" (one of the eight mode names).
  void OnVariableValueChanged(const char* szName, const char* szValue);
  void OnVariableValueChanged(VisVariable_cl* pVar, const char* szValue) override;

  // The six registers, bound by name to the technique's first pass.
  enum eRegister { REG_SOURCE_COLOR = 0, REG_SOURCE_LEVEL, REG_BLEND_COLOR_1ST, REG_BLEND_LEVEL_1ST, REG_BLEND_COLOR_2ND, REG_BLEND_LEVEL_2ND, REG_COUNT };
  const VConstantBufferRegister& GetRegister(int i) const { return m_Registers[i < 0 || i >= REG_COUNT ? 0 : i]; }

  V_DECLARE_SERIAL(VPostProcessScreenFilter, )
  V_DECLARE_VARTABLE(VPostProcessScreenFilter)

 protected:
  void _ForgetInSceneManager() override;
  bool _CreateTechniques(VShaderEffectLib* lib) override;
  // The presets of the modes that have them (the other modes' set-ups write nothing).
  void SetNone(VCompiledShaderPass* pPass);
  void SetVintage(VCompiledShaderPass* pPass);
  void SetLimiter(VCompiledShaderPass* pPass);
  void SetAnaglyph(VCompiledShaderPass*) {}
  void SetSepia(VCompiledShaderPass*) {}
  void SetNoise(VCompiledShaderPass*) {}
  void SetPostSharpen(VCompiledShaderPass*) {}
  void SetScanLines(VCompiledShaderPass*) {}

 private:
  ePostProcessScreenFilterType m_eType = SCREENFILTER_NONE;
  VConstantBufferRegister m_Registers[REG_COUNT];
};
