// Base of the post-processors of the per-entity effects. Besides its composite
// (target) context such a post-processor owns a pre-pass context whose render loop
// draws the manager's entities into a renderable texture; the composite blends
// that texture over the scene. An effect describes itself with a
// VEntityEffectPostProcessDesc_t (names, priorities, technique) and overrides
// the hooks it needs.
#pragma once

#include "Renderer/Frame/VPostProcessFrameBase.h"
#include "Vision/Renderer/VisRenderableTexture_cl.h"

class VEntityEffectManagerBase;
class IVisRenderLoop_cl;

struct VEntityEffectPostProcessDesc_t {
  const char* szClassName = nullptr;             // in the "has been called." log line (null: no line)
  float fPriority = 0.0f;                        // of the post-processor
  const char* szPrePassContextName = nullptr;
  float fPrePassPriority = 0.0f;                 // absolute
  const char* szPrePassTextureName = nullptr;
  bool bMultisampledPrePass = false;             // multisampled like the forward renderer
  const char* szCompositeContextName = nullptr;
  float fCompositeOffset = 0.0f;                 // added to the priority
  const char* szCompositeTechnique = nullptr;    // from "shaders\GameSystem.ShaderLib"
  bool bGameOnly = false;                        // never initialises inside the editor; initialising again switches it off
  bool bEnableSetsActive = false;                // Enable and Disable also call SetActive
  bool bCompositeDepthSampler = false;           // the composite's sampler 2 takes the node's texture 3
  bool bCompositeAlways = false;                 // composites also while the manager has no record
};

class VEntityEffectPostProcessBase : public VPostProcessFrameBase {
 public:
  ~VEntityEffectPostProcessBase() override;

  void InitializePostProcessor() override;
  void DeInitializePostProcessor() override;
  // The composite: while the manager has records (or always, as the effect says), the
  // composite context activated, sampler 0 the scene colour, sampler 1 the pre-pass
  // texture (and sampler 2 the node's texture 3), the effect's constants, the screen
  // quad drawn, the samplers released. Nothing without a manager.
  void Execute() override;
  // Switch the rendering of the pre-pass and composite contexts on or off.
  virtual void Enable();
  virtual void Disable();

  // The manager whose records the effect draws (not owned). The link is kept on both
  // sides: a manager that goes first clears it here and in the pre-pass loop, and a
  // post-processor that goes first leaves the manager's list. The manager always clears
  // it before it drops the post-processor: one held elsewhere afterwards draws nothing.
  void SetManager(VEntityEffectManagerBase* pManager);
  VEntityEffectManagerBase* GetManagerBase() const { return m_pManager; }

  VisRenderContext_cl* GetPrePassContext() const { return m_spPrePassContext; }
  VisRenderableTexture_cl* GetPrePassTexture() const { return m_spPrePassTexture; }
  VCompiledTechnique* GetCompositeTechnique() const { return m_spTechnique; }
  const VEntityEffectPostProcessDesc_t& GetDesc() const { return m_Desc; }

  V_DECLARE_DYNAMIC(VEntityEffectPostProcessBase)

 protected:
  VEntityEffectPostProcessBase(const VEntityEffectPostProcessDesc_t& desc, VEntityEffectManagerBase* manager, IVRendererNode* node);

  // Without a node, takes the first initialised forward renderer of the engine renderer.
  bool _CreateContext() override;
  bool _CreateTechniques(VShaderEffectLib* lib) override;
  // A failed initialisation takes down all the attempt made, the pre-pass included.
  void _DestroyContext() override { DeInitializePostProcessor(); }
  void _OnShaderLibraryMissing() override;
  void _OnInitialized() override;

  // The render loop of the pre-pass context (null: none yet).
  virtual IVisRenderLoop_cl* _CreatePrePassRenderLoop(VisRenderContext_cl* ref, VisRenderContext_cl* prePass) { return nullptr; }
  // What the composite context renders into: the node's final colour target.
  virtual VTextureObject* _GetCompositeTarget(IVRendererNode* node);
  // Writes the composite's constants into the pass; false leaves the frame undrawn
  // (by default nothing is written and the quad is drawn).
  virtual bool _SetCompositeConstants(VCompiledShaderPass& pass) { return true; }

  VEntityEffectManagerBase* m_pManager = nullptr;
  class VEntityEffectRenderLoop* m_pPrePassLoop = nullptr;  // held by the pre-pass context
  VCompiledTechniquePtr m_spTechnique;
  VisRenderContextPtr m_spPrePassContext;
  VisRenderableTexturePtr m_spPrePassTexture;
  int m_iRefWidth = 0, m_iRefHeight = 0;

 private:
  VEntityEffectPostProcessDesc_t m_Desc;
};
