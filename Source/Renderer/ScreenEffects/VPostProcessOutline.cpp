/*
 * Draws outlines in two chained passes: an edge pass renders from the normal pre-pass textures
 * through the target context, then a second pass writes the result through the second context.
 * PixelShader2 applies the outline colour in the second pass, where scene and edges are combined;
 * PixelShader3 does both in the edge pass and only copies afterwards. All that Execute draws with
 * comes from SetUpChain, which first dismantles an earlier chain. m_bIsInitialized marks a chain
 * as present and gates both drawing and teardown.
 */
#include "Renderer/ScreenEffects/VPostProcessOutline.h"

#include "Base/VArchive.h"
#include "Renderer/Frame/VShaderConstantHelper.h"
#include "Vision/Renderer/VisApiRenderer.h"

START_VAR_TABLE_BUILDER(VPostProcessOutline, VPostProcessingBaseComponent)
  DEFINE_VAR_ENUM(VPostProcessOutline, m_eType, "Type", "PixelShader2", "PixelShader2,PixelShader3", 0, 0)
  DEFINE_VAR_FLOAT(VPostProcessOutline, m_fDepthRange, "Max Depth for OutLine Rendering", "1000.0", 0, 0)
  DEFINE_VAR_COLORREF(VPostProcessOutline, m_uiColor, "Outline Color RGBA", "0/0/0/200", 0, 0)
  DEFINE_VAR_FLOAT(VPostProcessOutline, m_fGapDepth, "Standrad for Depth Outline", "0.05", 0, 0)
  DEFINE_VAR_FLOAT(VPostProcessOutline, m_fOutLineThickness, "thickness for Outline", "1.2", 0, 0)
  DEFINE_VAR_ENUM(VPostProcessOutline, m_eViewportSize, "DownScale", "No", "No,HalfSize,QuaterSize", 0, 0)
END_VAR_TABLE

VPostProcessOutline::VPostProcessOutline(IVRendererNode* node) : VPostProcessFrameBase(node, 10002010.0f) {}

VPostProcessOutline::~VPostProcessOutline() {
  // This returns at once when no chain was set up, so the members are released again below; after
  // a real teardown those lines find them empty already.
  DeInitializePostProcessor();
  for (auto& t : m_spTechniques) t = nullptr;
  m_spIntermediate = nullptr;
  m_spSecondContext = nullptr;
  m_pNormalRenderer.reset();
}

void VPostProcessOutline::SetUpChain(VCompiledTechnique* const techniques[TECH_COUNT], VisRenderContext_cl* pTargetContext,
                                     VisRenderContext_cl* pSecondContext, VTextureObject* pIntermediate, int iWidth, int iHeight,
                                     bool bConstants, VNormalRenderer* pNormalRenderer) {
  // Ownership is taken before the checks, so the pre-pass is deleted, not leaked, when the next
  // line returns early.
  std::unique_ptr<VNormalRenderer> normal(pNormalRenderer);
  if (!GetOwner() || !pTargetContext) return;
  // Must run before the new parts are stored, because it empties the same members and would throw
  // the new chain away.
  DeInitializePostProcessor();
  // A null array empties every slot. Execute tests each slot before using it and stops at the
  // first pass it lacks.
  for (int i = 0; i < TECH_COUNT; ++i) m_spTechniques[i] = techniques ? techniques[i] : nullptr;
  pTargetContext->SetUserData(this);
  SetUpTargetContext(pTargetContext, pTargetContext->GetName());
  m_spSecondContext = pSecondContext;
  m_spIntermediate = pIntermediate;
  m_iWidth = iWidth;
  m_iHeight = iHeight;
  m_bConstants = bConstants;
  m_spSourceTextures[0] = GetOwner()->GetRendererNodeTexture(0);
  m_pNormalRenderer = std::move(normal);
  m_bIsInitialized = true;
}

void VPostProcessOutline::DeInitializePostProcessor() {
  if (!m_bIsInitialized) return;
  for (auto& t : m_spTechniques) t = nullptr;
  m_spIntermediate = nullptr;
  m_bIsInitialized = false;
  if (m_spTargetContext) {
    // The loop is detached before the context leaves the node, so a context that someone else
    // still holds no longer leads back to this object.
    m_spTargetContext->SetRenderLoop(nullptr);
    if (IVRendererNode* node = GetOwner()) node->GetContextContainer()->RemoveContext(m_spTargetContext);
    m_spTargetContext = nullptr;
  }
  m_spSecondContext = nullptr;
  if (m_pNormalRenderer) {
    m_pNormalRenderer->DeInitialize();
    m_pNormalRenderer.reset();
  }
}

VTextureObject* VPostProcessOutline::NormalTexture() const { return m_pNormalRenderer ? m_pNormalRenderer->GetNormalTexture() : nullptr; }

VTextureObject* VPostProcessOutline::NormalInfoTexture() const {
  return m_pNormalRenderer ? m_pNormalRenderer->GetNormalInfoTexture() : nullptr;
}

float VPostProcessOutline::ClampThickness() {
  // The correction is written to the field, so a thickness of -2 becomes 1.0 for later frames and
  // for a later save as well.
  if (m_fOutLineThickness <= 0.0f) m_fOutLineThickness = 1.0f;
  return m_fOutLineThickness;
}

void VPostProcessOutline::WriteDepthData(VShaderConstantBuffer* buffer) const {
  const float farClip = m_spTargetContext ? m_spTargetContext->GetFarClip() : 0.0f;
  // With a far plane of 5000 and a depth range of 1000 the second value is 5. A range of 0 gives 0
  // instead of a division by zero.
  const float depth[4] = {m_fGapDepth, m_fDepthRange != 0.0f ? farClip / m_fDepthRange : 0.0f, 0.0f, 0.0f};
  VShaderConstantHelper::SetNamedConstant(buffer, "g_vDepthData", depth, 4);
}

void VPostProcessOutline::WriteEdgeColor(VShaderConstantBuffer* buffer) const {
  // This is 1/255 and maps a colour byte to 0..1: an alpha of 200 becomes about 0.784.
  const float k = 0.003921569f;
  const float colour[4] = {m_uiColor.r * k, m_uiColor.g * k, m_uiColor.b * k, m_uiColor.a * k};
  VShaderConstantHelper::SetNamedConstant(buffer, "g_vEdgeColor", colour, 4);
}

void VPostProcessOutline::Execute() {
  IVRendererNode* node = GetOwner();
  if (!m_bIsInitialized || !node) return;
  ActivateContext(m_spTargetContext);
  const float W = (float)m_iWidth, H = (float)m_iHeight;
  if (m_eType == PIXELSHADER2) {
    VCompiledShaderPass* edge = m_spTechniques[TECH_EDGE2] ? m_spTechniques[TECH_EDGE2]->GetShader(0) : nullptr;
    if (!edge) return;
    edge->SetSamplerTexture(0, NormalInfoTexture());
    edge->SetSamplerTexture(1, NormalTexture());
    edge->SetModified();
    if (m_bConstants) {
      VShaderConstantBuffer* buffer = edge->GetConstantBuffer(1);
      if (!buffer) {
        // Leaving without a draw, so the textures bound above are let go instead of staying
        // attached to the pass.
        edge->ReleaseSamplerTextures();
        return;
      }
      const float s = ClampThickness();
      // Four diagonal offsets in texture coordinates, one per group of four floats with the last
      // two unused. The thickness scales the step: at 1.2 and a width of 1280 the horizontal
      // offset is 1.2 / 1280, about 0.00094.
      const float filter[4 * 4] = {-s / W, -s / H, 0, 0, s / W, -s / H, 0, 0, -s / W, s / H, 0, 0, s / W, s / H, 0, 0};
      VShaderConstantHelper::SetNamedConstant(buffer, "g_vEdgeFilter", filter, 4 * 4);
      WriteDepthData(buffer);
    }
    DrawScreenQuad(*edge, m_spSourceTextures[0]);

    VCompiledShaderPass* compose = m_spTechniques[TECH_COMPOSE2] ? m_spTechniques[TECH_COMPOSE2]->GetShader(0) : nullptr;
    if (!compose) return;
    // The switch comes before the edge result is bound as a texture, since that result is the
    // render target of the context active until now.
    ActivateContext(m_spSecondContext);
    compose->SetSamplerTexture(0, node->GetRendererNodeTexture(0));
    // The edge image drawn just above, which is why the edge pass has to come first.
    compose->SetSamplerTexture(1, m_spTargetContext->GetRenderTarget(0));
    compose->SetSamplerTexture(2, NormalInfoTexture());
    if (m_bConstants) {
      VShaderConstantBuffer* buffer = compose->GetConstantBuffer(1);
      if (!buffer) {
        compose->ReleaseSamplerTextures();
        return;
      }
      WriteEdgeColor(buffer);
    }
    compose->SetModified();
    DrawScreenQuad(*compose, node->GetRendererNodeTexture(0));
  } else if (m_eType == PIXELSHADER3) {
    VCompiledShaderPass* edge = m_spTechniques[TECH_EDGE3] ? m_spTechniques[TECH_EDGE3]->GetShader(0) : nullptr;
    if (!edge) return;
    edge->SetSamplerTexture(0, NormalInfoTexture());
    edge->SetSamplerTexture(1, NormalTexture());
    edge->SetSamplerTexture(2, node->GetRendererNodeTexture(0));
    edge->SetModified();
    if (m_bConstants) {
      VShaderConstantBuffer* buffer = edge->GetConstantBuffer(1);
      if (!buffer) {
        edge->ReleaseSamplerTextures();
        return;
      }
      ClampThickness();  // kept as the other type does; the eight steps are one texel each
      // The eight neighbours of a texel, row by row from the top left to the bottom right, with
      // the centre left out. At a width of 1280 a horizontal step is 1 / 1280, about 0.00078.
      const float filter[8 * 4] = {-1 / W, -1 / H, 0, 0, 0, -1 / H, 0, 0, 1 / W, -1 / H, 0, 0, -1 / W, 0, 0, 0,
                                   1 / W,  0,      0, 0, -1 / W, 1 / H, 0, 0, 0, 1 / H, 0, 0, 1 / W, 1 / H, 0, 0};
      VShaderConstantHelper::SetNamedConstant(buffer, "g_vEdgeFilter", filter, 8 * 4);
      WriteDepthData(buffer);
      WriteEdgeColor(buffer);
    }
    DrawScreenQuad(*edge, node->GetRendererNodeTexture(0));

    VCompiledShaderPass* copy = m_spTechniques[TECH_COPY3] ? m_spTechniques[TECH_COPY3]->GetShader(0) : nullptr;
    if (!copy) return;
    ActivateContext(m_spSecondContext);
    // The edge pass wrote through the target context, so the texture handed to SetUpChain must be
    // the one that context renders into, or the copy shows something else.
    copy->SetSamplerTexture(0, m_spIntermediate);
    copy->SetModified();
    DrawScreenQuad(*copy, m_spIntermediate);
  }
}

void VPostProcessOutline::Serialize(VArchive& ar) {
  if (ar.IsSaving()) {
    ar << (int32_t)m_eType << IsActive();
    WriteRendererNode(ar);
    ar << m_uiColor << m_fDepthRange << m_fGapDepth << m_fOutLineThickness << (int32_t)m_eViewportSize;
    return;
  }
  int32_t type = 0, viewport = 0;
  bool active = false;
  IVRendererNode* node = nullptr;
  VColorRef colour;
  float range = 0, gap = 0, thickness = 0;
  // Reads in exactly the order of the saving branch. Everything lands in locals first, so an
  // archive refused by the check below leaves the current settings untouched.
  ar >> type >> active >> node >> colour >> range >> gap >> thickness >> viewport;
  if (!ArchiveCanBeTaken(ar, "VPostProcessOutline", {range, gap, thickness}, node)) return;
  (void)type;  // an outline loaded from a scene always draws the PixelShader3 way
  m_eType = PIXELSHADER3;
  SetActive(active);
  TakeRendererNode(node, true);
  m_uiColor = colour;
  m_fDepthRange = range;
  m_fGapDepth = gap;
  m_fOutLineThickness = thickness;
  m_eViewportSize = viewport;
  InitializePostProcessor();
}
