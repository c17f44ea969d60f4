// Assembles a character's look from the host's item tables: default parts, items
// equipped and removed, weapons attached, colours replaced. The host gives it two
// functions that read its tables by row and column; everything goes through the
// character's equipment. The body part is the character's own mesh.
#pragma once

#include "Base/VBase.h"
#include "Base/VDispatch.h"
#include "Base/VString.h"
#include "Base/hkvMath.h"
#include "Vision/VWeakRef.h"

class CItem;
class CMover;
class VDynamicMesh;

class V_EXPORT VModelMerging_cl {
 public:
  typedef const char* (*TextCallback)(int row, int column);
  typedef hkvVec4 (*ColorCallback)(int row, int column);

  VModelMerging_cl(CMover* character, TextCallback text, ColorCallback color);
  // A merging object deleted while one of its operations runs (by a table callback or a
  // handler of hub member 27 it raised) ends that operation: it touches the object no more.
  virtual ~VModelMerging_cl();
  VModelMerging_cl(const VModelMerging_cl&) = delete;
  VModelMerging_cl& operator=(const VModelMerging_cl&) = delete;

  void LoadDefaultItems(int row, int animationSetType);
  void InitDefaultParts(int row, int part);
  void ChangePartsItem(unsigned long row, unsigned char n, unsigned char type);
  void ChangeDefaultHair(unsigned char row, const char* model);
  void ChangeDefaultFace(unsigned char row, const char* model);
  void LoadDefaultMonster(int row, int gloveRow, int shoesRow);
  void LoadDefaultNPC(int row, int gloveRow, int shoesRow);
  void LoadDefaultAkashic(int row, int gloveRow, int shoesRow);
  void LoadDefaultInteractionObject(int row);
  void LoadDefaultSocialItem(int row);

  void LoadItem(CItem* item, const char* model);
  bool EquipChange(CItem* item, unsigned char type);
  void WeaponAttach(int row);
  void WeaponDisplay();
  bool QuickCharItemReplacement(unsigned long id, unsigned char slot, const char* model, const char* subModel);
  void QuickCharPartsReplacement(int n, const char* model, const char* subModel);
  void QuickChangeParts(unsigned long row, unsigned char n, unsigned char type, const char* model, const char* subModel);
  bool BeforeGenerateRenderingEntity(CMover* character, const char* className, const char* model);

  // Texture swaps with the name normalised; the socks add the rim light colour
  // (0, 1, 0, 1); the underwear is the lower one.
  void ChangeEyeTexture(const char* name);
  void ChangeFaceDeco(const char* name);
  void ChangeSocks(const char* name, const hkvVec4& socksShadow);
  void ChangeUnderwear(const char* name);

  void ChangeHairColor(unsigned char row);
  void ChangeBodyColor(unsigned char row);
  void QuickCharColorReplacement(int part, int which, VColorRef colour);
  // Every surface of the mesh takes its stored transparency as the one in use.
  void _InitAlphaModel(VDynamicMesh& mesh);
  // Not offered: logged and nothing done.
  void ChangeEyeColor(unsigned char, unsigned char);
  void ReloadAnimFile(int) {}

  // A texture name as the equipment takes it: null and "0" are the empty name, a name
  // without ".dds" as a whole word gets it appended.
  static VString NormaliseTextureName(const char* name);
  // One value of a "Key(value)" token: the word after the opening parenthesis with its
  // closing parenthesis dropped, at most 259 characters. False when the token has
  // another key or no value.
  static bool ScanTokenValue(const char* token, const char* key, VString& value);
  // The colour of a table cell, from 0..255 to 0..1.
  static hkvVec4 ConvertColor(const hkvVec4& c);

  int GetAnimationSetType() const { return m_iAnimationSetType; }
  // The character, held by weak reference: null once it is gone.
  CMover* GetCharacter() const;

 private:
  // The host's table answers (a call out). Its text is read at once or copied: the next
  // question may overwrite it. The sweeps hear the call out as the host's answer ends.
  const char* Text(int row, int column) const {
    if (!m_pTextCallback) return nullptr;
    VDispatchScope callOut(VDispatchScope::HeardLater{});
    const char* text = m_pTextCallback(row, column);
    callOut.Hear();
    return text;
  }
  hkvVec4 Color(int row, int column) const {
    VDispatchScope callOut(VDispatchScope::HeardLater{});
    const hkvVec4 color = m_pColorCallback(row, column);
    callOut.Hear();
    return color;
  }
  void LoadDefaultTokens(int row, int part, bool all);
  void LoadBody(int row, int column);
  void LoadDefaultCharacter(int row, int gloveRow, int shoesRow, int column);
  void ChangeDefaultBasePart(unsigned char n, unsigned char type, unsigned char row, const char* model, int column);

  // One operation under way (on its stack), with the equipment it works on.
  class EquipSession;
  VWeakRef<CMover> m_Character;
  EquipSession* m_pSessions = nullptr;  // the innermost operation under way
  int m_iAnimationSetType = 2;
  TextCallback m_pTextCallback;
  ColorCallback m_pColorCallback;
};
