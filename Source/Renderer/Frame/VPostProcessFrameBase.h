// Base of the game's post-processors: the steps that every one of them shares.
// Initialisation builds the contexts, loads the shader library (by default
// "shaders\GameSystem.ShaderLib") and creates the techniques, deactivating the
// effect on any failure; derived classes fill in the hooks. It also gives the
// pieces that context creation and removal, drawing, attaching and archives
// repeat in every effect.
//
// The game's post-processor classes name VPostProcessingBaseComponent as the base
// of their type records (this helper class has none that type queries meet).
#pragma once

#include <initializer_list>

#include "EnginePlugin/VPostProcessingBaseComponent.h"
#include "Vision/Renderer/VCompiledTechnique.h"

class VShaderEffectLib;
class VArchive;

class VPostProcessFrameBase : public VPostProcessingBaseComponent {
 public:
  // A post-processor destroyed in any state leaves no context of its own on the node.
  ~VPostProcessFrameBase() override;

  // Does nothing when initialised. Otherwise builds the contexts, loads the shader
  // library and creates the techniques; the first failure takes away what the attempt
  // made (_DestroyContext), calls SetActive(false) and leaves the effect uninitialised,
  // so that a later call tries again; so does a callee's exception (a pass class's set-up,
  // a report callback, _OnInitialized), which then goes on. An uninitialised effect holds
  // no context.
  void InitializePostProcessor() override;

  // The screen effects' own attach test: the base must accept the object, and it must
  // be a forward renderer; otherwise false, and when only the type test failed the
  // error is "Component can only be added to forward renderers.".
  bool CanAttachToForwardRenderer(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut);
  // The renderer node the post-processor works on (kept after it was taken off the
  // node; null when none was ever given or the node is gone).
  IVRendererNode* GetRendererNode() const { return GetOwner(); }

  V_DECLARE_DYNAMIC(VPostProcessFrameBase)

 protected:
  VPostProcessFrameBase(IVRendererNode* node, float priority);

  // Builds the render contexts; false when it cannot (no node, no reference context, a
  // screen too small for the effect's targets) and then makes nothing.
  virtual bool _CreateContext() = 0;
  // Takes away what _CreateContext and _CreateTechniques made: the techniques, the
  // textures taken for targets and the contexts (detached, out of the node's container).
  // Used by a failed initialisation and by the de-initialisation; it must work on what
  // a half-made attempt left (by default the target context).
  virtual void _DestroyContext() { RemoveRenderContext(m_spTargetContext); }
  // Creates the techniques (and the effect's own set-up); false when one is missing.
  virtual bool _CreateTechniques(VShaderEffectLib* lib) = 0;
  // The shader library the techniques come from.
  virtual const char* _GetShaderLibraryName() const { return "shaders\\GameSystem.ShaderLib"; }
  // Called when the shader library cannot be loaded, before the effect is deactivated.
  virtual void _OnShaderLibraryMissing() {}
  // Called once the initialised flag is set.
  virtual void _OnInitialized() {}

  // The node's reference context when the screen gives the effect's smallest target at
  // least one pixel each way (the screen's width and height divided by iDivisor, that
  // target's share of the screen, are both 1 or more); null without a node or reference
  // context, or on a screen too small, where the effect makes nothing and stays
  // uninitialised.
  VisRenderContext_cl* GetReferenceContextFor(int iDivisor = 1) const;
  // The engine timer's frame time as the effects advance by it (VEffectFrameTime).
  static float GetFrameTime();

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
  // False (nothing made) without a node or reference context, or on a screen without size.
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

  // Drawing. Activates a context and performs the pending context switch.
  static void ActivateContext(VisRenderContext_cl* context);
  // The node's screen quad through the overlay renderer with the draw texture and the
  // pass, then every sampler texture of the pass released (a pass holds none between frames).
  void DrawScreenQuad(VCompiledShaderPass& pass, VTextureObject* drawTexture);

  // Archives. A renderer node read from an archive becomes the post-processor's node
  // (null leaves it as it was); with bAttach it also takes the post-processor as a component.
  void TakeRendererNode(IVRendererNode* node, bool bAttach);
  // The node written as an object reference.
  void WriteRendererNode(VArchive& ar) const;
  // Whether what an archive gave can be taken: not when the archive is damaged or a
  // value is not a number. A refusal writes the level-1 log line
  // "<class>: the archive is damaged (<reason>); the post-processor stays as it was.",
  // leaves the archive in its error state, and lets go of a renderer node read from it
  // that nothing holds or carries.
  static bool ArchiveCanBeTaken(VArchive& ar, const char* szClassName, std::initializer_list<float> values = {},
                                IVRendererNode* pReadNode = nullptr);
};
