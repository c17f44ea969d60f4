// The drawing steps the per-entity effects repeat around their own constants:
// compositing a pre-pass texture over the scene (activate the composite context,
// sampler 0 the scene colour, sampler 1 the pre-pass texture, optionally sampler 2
// the depth texture, the effect's constants, the screen quad, the samplers
// released), drawing an entity with its own active shader set, and gathering the
// particle groups of an effect.
#pragma once

class IVRendererNode;
class VCompiledShaderPass;
class VCompiledTechnique;
class VTextureObject;
class VisBaseEntity_cl;
class VisParticleEffect_cl;
class VisParticleGroupCollection_cl;
class VisRenderContext_cl;

namespace VEntityEffectPass {
// Makes the context current (and performs the pending switch).
void Activate(VisRenderContext_cl* pContext);
// The first pass of the technique with sampler 0 = the node's scene colour, sampler 1 =
// the pre-pass texture and, with bDepth, sampler 2 = the node's depth texture; null (nothing
// bound) without technique, pass or node. The composite context is activated first.
VCompiledShaderPass* BeginComposite(VisRenderContext_cl* pComposite, VCompiledTechnique* pTechnique, IVRendererNode* pNode,
                                    VTextureObject* pPrePass, bool bDepth);
// Draws the node's screen quad with the pass and the draw texture, then releases every
// sampler texture of the pass (nothing is drawn without a node).
void DrawScreenQuad(IVRendererNode* pNode, VCompiledShaderPass& pass, VTextureObject* pDrawTexture);
// The same with the texture of sampler 0 given to the call.
void DrawScreenQuad(IVRendererNode* pNode, VCompiledShaderPass& pass);
// Draws the entity with its own active shader set (the primary pass's assignment list),
// its light-grid lighting tracked first when its mesh carries light-grid information and
// the set takes lighting; nothing without a set or mesh.
void DrawEntityWithOwnShaders(VisBaseEntity_cl* pEntity);
// Appends the effect's particle groups (not null) to the collection.
void CollectParticleGroups(VisParticleEffect_cl* pEffect, VisParticleGroupCollection_cl& groups);
}  // namespace VEntityEffectPass
