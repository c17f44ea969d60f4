// A screen mask: a textured rectangle drawn over the finished scene (before the
// render hook entry VRH_PRE_SCREENMASKS returns to the renderer). Its size,
// position, transparency, render state, colour and visible bitmask are real; the
// drawing is recorded: every frame the renderer adds one "screenmask" entry per
// visible mask (visible bitmask not 0) to the frame record, text = the texture's
// file name, values = x, y, width, height, red, green, blue, alpha.
//
// A mask given a technique belongs to an effect that draws it itself through
// VisRenderLoopHelper_cl::RenderScreenMasks: the renderer's own mask pass leaves it out.
#pragma once

#include <vector>

#include "Base/VRefCounter.h"
#include "Base/hkvMath.h"
#include "Vision/Renderer/VSimpleRenderState_t.h"
#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VTextureObject.h"

class VISION_APIFUNC VisScreenMask_cl : public VRefCounter {
 public:
  // Render-state bits of a mask: with both set (the default) the mask is depth
  // tested and writes depth like scene geometry; cleared, it lies over the scene.
  enum { VIS_MASKSTATE_DEPTHTEST = 0x8, VIS_MASKSTATE_DEPTHWRITE = 0x10, VIS_MASKSTATE_FILTERING = 0x400 };

  VisScreenMask_cl();
  // With a texture loaded by file name through the texture manager (no texture
  // when the name is unknown).
  explicit VisScreenMask_cl(const char* textureFile);
  ~VisScreenMask_cl() override;
  VisScreenMask_cl(const VisScreenMask_cl&) = delete;
  VisScreenMask_cl& operator=(const VisScreenMask_cl&) = delete;

  VTextureObject* GetTextureObject() const { return m_spTexture; }
  void SetTextureObject(VTextureObject* t) { m_spTexture = t; }

  // Size on the screen in pixels, and the upper left corner.
  void SetTargetSize(float width, float height) { m_fWidth = width; m_fHeight = height; }
  void GetTargetSize(float& width, float& height) const { width = m_fWidth; height = m_fHeight; }
  void SetPos(float x, float y) { m_fX = x; m_fY = y; }
  void GetPos(float& x, float& y) const { x = m_fX; y = m_fY; }
  void SetTransparency(VIS_TransparencyType t) { m_eTransparency = t; }
  VIS_TransparencyType GetTransparency() const { return m_eTransparency; }
  void SetRenderState(unsigned int state) { m_iRenderState = state; }
  unsigned int GetRenderState() const { return m_iRenderState; }
  // Tint, alpha included.
  void SetColor(VColorRef color) { m_Color = color; }
  VColorRef GetColor() const { return m_Color; }
  // 0 hides the mask; new masks are visible everywhere (all bits).
  void SetVisibleBitmask(unsigned int mask) { m_iVisibleBitmask = mask; }
  unsigned int GetVisibleBitmask() const { return m_iVisibleBitmask; }
  bool IsVisible() const { return m_iVisibleBitmask != 0; }

  // The technique an effect draws the mask with (null: drawn by the renderer's mask pass).
  void SetTechnique(VCompiledTechnique* t) { m_spTechnique = t; }
  VCompiledTechnique* GetTechnique() const { return m_spTechnique; }
  // The part of the texture shown, in texels (the whole texture when never set).
  void SetTextureRange(float u0, float v0, float u1, float v1) { m_fRange[0] = u0; m_fRange[1] = v0; m_fRange[2] = u1; m_fRange[3] = v1; }
  void GetTextureRange(float& u0, float& v0, float& u1, float& v1) const { u0 = m_fRange[0]; v0 = m_fRange[1]; u1 = m_fRange[2]; v1 = m_fRange[3]; }
  void SetWrapping(bool u, bool v) { m_bWrapU = u; m_bWrapV = v; }
  bool GetWrapping() const { return m_bWrapU || m_bWrapV; }

  // Every mask alive, in creation order.
  static int GetMaskCount();
  static VisScreenMask_cl* GetMask(int i);
  // Records the visible masks in the current frame record (the renderer calls it).
  static void RecordVisibleMasks();

 private:
  VTextureObjectPtr m_spTexture;
  VCompiledTechniquePtr m_spTechnique;
  float m_fRange[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  bool m_bWrapU = true, m_bWrapV = true;
  float m_fWidth = 0.0f, m_fHeight = 0.0f;
  float m_fX = 0.0f, m_fY = 0.0f;
  VIS_TransparencyType m_eTransparency = VIS_TRANSP_NONE;
  unsigned int m_iRenderState = VIS_MASKSTATE_DEPTHTEST | VIS_MASKSTATE_DEPTHWRITE;
  VColorRef m_Color{255, 255, 255, 255};
  unsigned int m_iVisibleBitmask = 0xFFFFFFFFu;
};

typedef VSmartPtr<VisScreenMask_cl> VisScreenMaskPtr;

// A list of masks drawn together (the masks are held while listed).
class VISION_APIFUNC VisScreenMaskCollection_cl {
 public:
  VisScreenMaskCollection_cl(int iInitialSize = 0, int iGrowBy = 0) { m_Masks.reserve(iInitialSize > 0 ? (size_t)iInitialSize : 0u); (void)iGrowBy; }
  void Clear() { m_Masks.clear(); }
  void AppendEntry(VisScreenMask_cl* pMask) { if (pMask) m_Masks.emplace_back(pMask); }
  int GetNumEntries() const { return (int)m_Masks.size(); }
  VisScreenMask_cl* GetEntry(int i) const { return i >= 0 && i < GetNumEntries() ? m_Masks[(size_t)i].GetPtr() : nullptr; }

 private:
  std::vector<VisScreenMaskPtr> m_Masks;
};
