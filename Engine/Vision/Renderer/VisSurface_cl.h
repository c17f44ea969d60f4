// A surface of a model: its name, the material name, the parameter text of its
// material, the shader effect its technique is made from and its base texture.
// Material descriptions (docs/formats/materials.md) update a surface through a
// VisSurface_DataToLoad record: UpdateFromXML fills the record, LoadData applies it.
#pragma once

#include <cstdint>

#include <string>
#include <vector>

#include "Base/VRefCounter.h"
#include "Base/VString.h"
#include "Vision/Renderer/VCompiledEffect.h"
#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VTextureObject.h"

class TiXmlElement;

class VISION_APIFUNC VisSurface_cl : public VRefCounter {
 public:
  // What a material description gives a surface (the texture by file name,
  // relative to the folder LoadData is given).
  struct VisSurface_DataToLoad {
    bool m_bHasMaterialName = false, m_bHasTexture = false, m_bHasParams = false, m_bHasEffect = false;
    VString m_sMaterialName, m_sTexture, m_sParams, m_sEffect;
    void Reset() { *this = VisSurface_DataToLoad(); }
  };

  explicit VisSurface_cl(const char* name = "") : m_sName(name) {}

  const char* GetName() const { return m_sName.AsChar(); }
  const char* GetMaterialName() const { return m_sMaterialName.AsChar(); }
  void SetMaterialName(const char* s) { m_sMaterialName = s; }
  // The material's parameter text ("Name=1,0.5,0;" settings).
  const char* GetParamText() const { return m_sParams.AsChar(); }
  void SetParamText(const char* s) {
    m_sParams = s;
    ForgetOwnEffect();
  }
  const char* GetEffectName() const { return m_sEffect.AsChar(); }
  void SetEffectName(const char* s) {
    m_sEffect = s;
    ForgetOwnEffect();
  }
  VTextureObject* GetBaseTexture() const { return m_spBaseTexture; }
  void SetBaseTexture(VTextureObject* t) { m_spBaseTexture = t; }
  // Auxiliary textures (index 0 and up).
  int GetAuxiliaryTextureCount() const { return (int)m_AuxTextures.size(); }
  void AllocateAuxiliaryTextures(int count);
  VTextureObject* GetAuxiliaryTexture(int i) const;
  void SetAuxiliaryTexture(int i, VTextureObject* t);

  // Fills the record from a material element; false when the element is null or
  // names none of the surface's properties.
  static bool UpdateFromXML(const TiXmlElement* pMaterial, VisSurface_DataToLoad& record);
  // Applies a record; a texture is loaded from folder\file (the folder may be empty).
  // The flags and the two further arguments are the engine's and unused here.
  void LoadData(const VisSurface_DataToLoad& record, const char* szTextureFolder, int iFlags, void* pReserved, int iReserved1,
                int iReserved2);

  // Transparency: the setting the material stores (one byte) and the one in use.
  uint8_t GetStoredTransparency() const { return m_iStoredTransparency; }
  void SetStoredTransparency(uint8_t v) { m_iStoredTransparency = v; }
  int GetTransparency() const { return m_iTransparency; }
  void SetTransparency(int v) { m_iTransparency = v; }

  // The shader effect in use and the technique made from it. Until one is set, the
  // surface uses an effect made from its effect name and parameter text with flags 0
  // (none without an effect name). SetEffect(null, null) takes the effect away; the
  // material's effect name (GetEffectName) stays as the material gave it.
  VCompiledEffect* GetEffect() const;
  VCompiledTechnique* GetTechnique() const { return m_spTechnique; }
  void SetEffect(VCompiledEffect* pEffect, VCompiledTechnique* pTechnique);
  int GetEffectChangeCount() const { return m_iEffectChanges; }

  // Two further render-state bytes: depth writing (1 on; on until set) and the
  // lighting mode (2: fullbright; 0 until set).
  uint8_t GetDepthWrite() const { return m_iDepthWrite; }
  void SetDepthWrite(uint8_t v) { m_iDepthWrite = v; }
  uint8_t GetLightingMode() const { return m_iLightingMode; }
  void SetLightingMode(uint8_t v) { m_iLightingMode = v; }

  // An independent copy (textures shared).
  VisSurface_cl* Clone() const;

 private:
  // The effect made from the name and parameters is made again after they change
  // (an effect that was set stays).
  void ForgetOwnEffect() {
    if (m_iEffectChanges == 0) {
      m_spEffect = nullptr;
      m_bEffectMade = false;
    }
  }
  VString m_sName, m_sMaterialName, m_sParams, m_sEffect;
  VTextureObjectPtr m_spBaseTexture;
  std::vector<VTextureObjectPtr> m_AuxTextures;
  uint8_t m_iStoredTransparency = 0;
  int m_iTransparency = 0;
  uint8_t m_iDepthWrite = 1, m_iLightingMode = 0;
  mutable VCompiledEffectPtr m_spEffect;
  mutable bool m_bEffectMade = false;  // the effect in use is settled (made or set)
  VCompiledTechniquePtr m_spTechnique;
  int m_iEffectChanges = 0;
};

typedef VSmartPtr<VisSurface_cl> VisSurfacePtr;
