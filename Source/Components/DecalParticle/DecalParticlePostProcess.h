// Post-process of the renderer node that projects decal particles onto the scene.
// Each frame it draws the visible decal groups into an off-screen texture that
// covers a square area of the world (context "m_spParticleTexture:Aux", drawn by
// a DecalParticleRenderLoop) and then lays that texture over the scene with one
// full-screen pass of the technique "DecalParticleToScene" from
// "Shaders\DecalParticle.ShaderLib". Priority 9999999.
//
// It initialises when it is active and has a renderer node (constructed with a
// node, attached to one, or activated) and de-initialises when it is deactivated,
// taken off the node or destroyed. A failed initialisation leaves it inactive,
// with nothing on the node; activating it again tries again.
#pragma once

#include "Base/VVarTableRegistrar.h"
#include "Base/hkvMath.h"
#include "Renderer/Frame/VPostProcessFrameBase.h"
#include "Vision/Renderer/VisRenderableTexture_cl.h"

class DecalParticleRenderLoop;

class DecalParticlePostProcess : public VPostProcessFrameBase {
 public:
  // The constant registers looked up in the technique's pixel-stage buffer.
  enum Register_e { REG_UPPER_LEFT_CORNER = 0, REG_RIGHT_DIR, REG_DOWN_DIR, REG_INV_SCREEN_SIZE, REG_TEXTURE_AND_WORLD_SIZE, REG_COUNT };
  // Largest edge of the decal texture in pixels.
  static constexpr int MAX_TEXTURE_SIZE = 8192;

  explicit DecalParticlePostProcess(IVRendererNode* node = nullptr);
  ~DecalParticlePostProcess() override;

  // Does nothing when initialised, inactive or without a renderer node.
  void InitializePostProcessor() override;
  void DeInitializePostProcessor() override;
  void Execute() override;
  void SetActive(bool bActive) override;
  void SetOwner(VisTypedEngineObject_cl* pOwner) override;
  void Serialize(VArchive& ar) override;
  bool IsFinalStagePostprocessor() const { return true; }

  // (2 / area width, 2 / area depth, 0, 0); a width or depth that is not a positive
  // number gives 0.
  hkvVec4 GetAreaFactors() const;

  VCompiledTechnique* GetTechnique() const { return m_spTechnique; }
  VisRenderableTexture_cl* GetParticleTexture() const { return m_spParticleTexture; }
  VisRenderContext_cl* GetDecalContext() const { return m_spDecalContext; }
  DecalParticleRenderLoop* GetDecalRenderLoop() const;
  int GetRegister(Register_e r) const { return r >= 0 && r < REG_COUNT ? m_iRegisters[r] : -1; }
  int GetScreenWidth() const { return m_iScreenWidth; }
  int GetScreenHeight() const { return m_iScreenHeight; }

  // Width and height of the decal texture in pixels (z unused).
  hkvVec3 TextureSize = hkvVec3(1024.0f, 1024.0f, 0.0f);
  // Width and depth in world units of the area the decal texture covers (z unused).
  hkvVec3 DecalParticleArea = hkvVec3(10000.0f, 10000.0f, 0.0f);

  V_DECLARE_SERIAL(DecalParticlePostProcess, )
  V_DECLARE_VARTABLE(DecalParticlePostProcess)

 protected:
  const char* _GetShaderLibraryName() const override { return "Shaders\\DecalParticle.ShaderLib"; }
  // The screen pass: a context on the node's final target with the reference
  // context's camera, size, field of view and clip planes.
  bool _CreateContext() override;
  // The technique and its registers, the decal texture and the decal context.
  bool _CreateTechniques(VShaderEffectLib* lib) override;

 private:
  // Releases the texture, the contexts and the techniques.
  void ReleaseAll();

  int m_iScreenWidth = 0, m_iScreenHeight = 0;
  VCompiledTechniquePtr m_spTechnique;
  VCompiledTechniquePtr m_spSecondTechnique;  // never created; released with the first
  VisRenderableTexturePtr m_spParticleTexture;
  VisRenderContextPtr m_spDecalContext;
  int m_iRegisters[REG_COUNT] = {-1, -1, -1, -1, -1};
  VTextureObjectPtr m_spNodeTextures[2];  // the node's scene colour (0) and depth (3) for the screen pass
};
