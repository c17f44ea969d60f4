// Texture copy: the simplest game post-processor. Placed on the forward renderer in
// the editor and loaded with the scene, it copies the scene colour every frame into
// a scratch texture of the screen's size that it owns ("CopyScreenEffect"). It has
// no switch of its own (the base's active switch governs it). Priority 10001010.
#pragma once

#include "Base/VVarTableRegistrar.h"
#include "Renderer/Frame/VPostProcessFrameBase.h"
#include "Vision/Renderer/VisRenderableTexture_cl.h"

class VCopyPostProcess : public VPostProcessFrameBase {
 public:
  // Made by the engine (the type record's factory) when a scene holds it: no node
  // until Serialize reads one (or it is attached to a node and initialised).
  VCopyPostProcess();
  ~VCopyPostProcess() override;

  void DeInitializePostProcessor() override;
  void Execute() override;
  // m_iWidth, m_iHeight (ints), the renderer node; loading then initialises.
  void Serialize(VArchive& ar) override;

  // The texture the scene colour is copied into (null until initialised).
  VisRenderableTexture_cl* GetCopyTexture() const { return m_spScratch; }
  VCompiledTechnique* GetTechnique() const { return m_spTechnique; }

  // The texture size: _CreateContext overwrites both with the reference context's size.
  int m_iWidth = 300, m_iHeight = 600;

  V_DECLARE_SERIAL(VCopyPostProcess, )
  V_DECLARE_VARTABLE(VCopyPostProcess)

 protected:
  bool _CreateContext() override;
  bool _CreateTechniques(VShaderEffectLib* lib) override;
  void _DestroyContext() override;

 private:
  VisRenderableTexturePtr m_spScratch;
  VCompiledTechniquePtr m_spTechnique;
};
