// The pass of the editor's event-object technique ("EventObjectEffect"): just
// before each event object is drawn it sets the colour constant "g_vColors" to
// the object's own colour (m_ColorLDR, when red, green or blue is not zero) or
// to the default colour of the object's class. The renderer creates the pass by
// its class name when it builds the technique.
#pragma once

#include "Vision/Renderer/VCompiledShaderPass.h"

class VEventObject;

class VEventObjectShader : public VCompiledShaderPass {
 public:
  VEventObjectShader();

  // Finds "g_vColors" in the compiled pass and installs the per-object callback.
  void PostCompileFunction(VShaderEffectResource* pEffect, VShaderPassResource* pPass) override;

  // The per-object callback: acts only at the per-draw stage (7); answers 0.
  static int OnModifyConstants(int iStage, VisRenderItem_t* pItem, VCompiledShaderPass* pPass);
  // The colour an object is drawn in (null: no object): its own, else its class's default.
  static hkvVec4 GetObjectColor(const VEventObject* pObject);
  // The default colour of the object's class; white for other objects and for none.
  static hkvVec4 GetDefaultColor(const VEventObject* pObject);

  const VConstantBufferRegister& GetColorRegister() const { return m_RegColors; }

  V_DECLARE_DYNCREATE(VEventObjectShader)

 private:
  VConstantBufferRegister m_RegColors;
};
