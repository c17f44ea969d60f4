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
  void SetParamText(const char* s) { m_sParams = s; }
  const char* GetEffectName() const { return m_sEffect.AsChar(); }
  void SetEffectName(const char* s) { m_sEffect = s; }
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

  // Recorded state of the surface's shader effect and depth mode: the technique in use,
  // the effect's creation flags, and the depth-write and depth-test bytes.
  VCompiledTechnique* GetTechnique() const { return m_spTechnique; }
  void SetTechnique(VCompiledTechnique* t) { m_spTechnique = t; }
  int GetEffectFlags() const { return m_iEffectFlags; }
  void SetEffectFlags(int f) { m_iEffectFlags = f; }
  uint8_t GetDepthWrite() const { return m_iDepthWrite; }
  void SetDepthWrite(uint8_t v) { m_iDepthWrite = v; }
  uint8_t GetDepthTest() const { return m_iDepthTest; }
  void SetDepthTest(uint8_t v) { m_iDepthTest = v; }

  // An independent copy (textures shared).
  VisSurface_cl* Clone() const;

 private:
  VString m_sName, m_sMaterialName, m_sParams, m_sEffect;
  VTextureObjectPtr m_spBaseTexture;
  std::vector<VTextureObjectPtr> m_AuxTextures;
  uint8_t m_iStoredTransparency = 0;
  int m_iTransparency = 0;
  VCompiledTechniquePtr m_spTechnique;
  int m_iEffectFlags = 0;
  uint8_t m_iDepthWrite = 1, m_iDepthTest = 1;
};

typedef VSmartPtr<VisSurface_cl> VisSurfacePtr;
