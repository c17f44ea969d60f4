// Base of the game's post-processors: the steps that every one of them shares.
// Initialisation builds the contexts, loads the shader library (by default
// "shaders\GameSystem.ShaderLib") and creates the techniques, deactivating the
// effect on any failure; derived classes fill in the hooks. It also gives the
// pieces that context creation and removal repeat in every effect.
#pragma once

#include "EnginePlugin/VPostProcessingBaseComponent.h"
#include "Vision/Renderer/VCompiledTechnique.h"

class VShaderEffectLib;

class VPostProcessFrameBase : public VPostProcessingBaseComponent {
 public:
  ~VPostProcessFrameBase() override = default;

  // Does nothing when initialised. Otherwise builds the contexts, loads the shader
  // library and creates the techniques; the first failure calls SetActive(false)
  // and leaves the effect uninitialised, so that a later call tries again.
  void InitializePostProcessor() override;

  V_DECLARE_DYNAMIC(VPostProcessFrameBase)

 protected:
  VPostProcessFrameBase(IVRendererNode* node, float priority);

  // Builds the render contexts; false when it cannot (no node, no reference context).
  virtual bool _CreateContext() = 0;
  // Creates the techniques (and the effect's own set-up); false when one is missing.
  virtual bool _CreateTechniques(VShaderEffectLib* lib) = 0;
  // The shader library the techniques come from.
  virtual const char* _GetShaderLibraryName() const { return "shaders\\GameSystem.ShaderLib"; }
  // Called when the shader library cannot be loaded, before the effect is deactivated.
  virtual void _OnShaderLibraryMissing() {}
  // Called once the initialised flag is set.
  virtual void _OnInitialized() {}

  // A technique of the library with no parameters and an empty configuration.
  static VCompiledTechnique* CreateTechnique(const char* name, VShaderEffectLib* lib);
  // A context drawing into target with the reference context's camera, visibility
  // collector, field of view and clip planes, at the priority plus offset, holding
  // this post-processor as user data.
  VisRenderContext_cl* CreatePassContext(VisRenderContext_cl* ref, VTextureObject* target, float offset);
  // The usual context of a screen effect: the node told of the reference context's use,
  // a target context named szName drawing into the node's final colour target at the
  // priority plus fOffset, and the class's log line; the reference context's size is
  // written to pWidth and pHeight. Contexts of an earlier attempt are taken away first.
  // False without a node or reference context.
  bool CreateFinalTargetContext(const char* szName, float fOffset, const char* szClassName, int* pWidth, int* pHeight);
  // Makes context the target context: named, added to the node's container, drawn
  // by a render loop that calls Execute, without visibility collector.
  void SetUpTargetContext(VisRenderContext_cl* context, const char* name);
  // Detaches context from its targets and render loop, takes it out of the node's
  // container (when the node is still there) and releases it.
  void RemoveRenderContext(VisRenderContextPtr& context);
  // The level-2 line written once the contexts stand.
  static void ShowCreateContextLog(const char* className);
  // Showing and hiding: the active switch and the target context's rendering together.
  void SwitchShown(bool bShow);
  // The editor's value texts of "m_bShow": 1 for "Show", 0 for "Hide", -1 for anything else.
  static int ParseShowText(const char* szValue);
};
