// A portal box: where a jump to another map or box starts.
#pragma once

#include "EventObjects/VEventBox.h"
#include "Plugin/VMakerOfParts.h"

class VisFont_cl;
class VisMeshBufferObject_cl;
class VisParticleEffect_cl;
class vHavokRigidBody;

// The portal's look: the effect of the active (Enable) or inactive (Disable) state.
enum ePortalBoxEffectType : int { ePortalBoxEffectType_Enable = 0, ePortalBoxEffectType_Disable = 1 };

class VPortalBox : public VEventBox, public VMakerOfParts<VPortalBox> {
 public:
  // The event-object state bit of an inactive portal.
  static constexpr mEventObjectState STATE_DISABLED = 2;
  // The render order of the floating name.
  static constexpr unsigned int STRING_RENDER_ORDER = 0x20000;

  explicit VPortalBox(const char* szUnused = nullptr);
  ~VPortalBox() override;

  // A portal on its way out (Plugin/VMakerOfParts.h) makes nothing: no effect, floating name
  // or wall (the state bits and the placement still change); one being made when it set out
  // on its way goes at once.
  using VMakerOfParts<VPortalBox>::IsOnItsWayOut;

  // Places the box for a level (planes included), shows the effect of its effect type
  // anew and, unless the portal has a user limit, blocks the way with a fixed wall:
  // a plate 1.2 times as wide and twice as high as the box, one unit deep. Placing
  // again replaces the wall.
  bool PlaceForLevel(int iLevel) override;
  // Marks the portal active (Enable) or inactive (Disable) and shows that state's
  // effect; the same type again changes nothing but the state bit.
  void SetEffectType(ePortalBoxEffectType eType);
  // Gives every particle group of the current effect the render order.
  void SetRenderOrder(unsigned long uiOrder);
  // Floats the text (the portal's name) in white above the box's front face.
  void ShowString(VisFont_cl* pFont, const char16_t* szText);
  VisParticleEffect_cl* GetEffect() const;
  VisMeshBufferObject_cl* GetStringMesh() const;
  float GetStringHalfWidth() const { return m_fStringHalfWidth; }
  vHavokRigidBody* GetWall() const;

  void DeInitFunction() override;

  // The common part, then every field of the record (VPortalBoxInfo); false for another record kind.
  bool ApplyInfo(const VEventObjectInfo& info) override;

  BOOL IsShowGUI() const { return m_bShowGUI; }
  int GetGUI() const { return m_iGUI; }
  int GetJumpType() const { return m_eJumpType; }
  int GetJumpMap() const { return m_iJumpMap; }
  int GetJumpEventObject() const { return m_iJump; }
  int GetEffectType() const { return m_eEffectType; }
  int GetUIString() const { return m_iUIString; }
  int GetNextSectorID() const { return m_iNextSectorID; }
  BOOL HasCallScript() const { return m_bCallScript; }
  unsigned int GetCompleteEpisode() const { return m_uiCompleteEpisode; }
  bool IsExistEffectInfo() const { return !m_szDisableEffect.IsEmpty() || !m_szEnableEffect.IsEmpty(); }
  // Clear sector slots 0..4; 0 outside.
  int GetClearSectorID(int i) const { return i >= 0 && i < 5 ? m_iClearSectorID[i] : 0; }
  float GetClearSectorChance(int i) const { return i >= 0 && i < 5 ? m_fClearSectorChance[i] : 0.0f; }

  V_DECLARE_SERIAL(VPortalBox, )
  V_DECLARE_VARTABLE(VPortalBox)

  BOOL m_bShowGUI = FALSE;
  int m_iGUI = 0;
  int m_eJumpType = 0;
  int m_iJumpMap = 0;
  int m_iJump = 0;
  int m_eEffectType = -1;
  VString m_szDisableEffect;
  VString m_szEnableEffect;
  int m_iUIString = 0;
  int m_iNextSectorID = 0;
  BOOL m_bCallScript = FALSE;
  unsigned int m_uiOpenEpisode = 0;
  unsigned int m_uiCompleteEpisode = 0;
  float m_fStringOffsetX = 0.0f;
  float m_fStringOffsetY = 0.0f;
  float m_fStringOffsetZ = 0.0f;
  int m_iClearSectorID[5] = {};
  float m_fClearSectorChance[5] = {};
  int m_iMaxUserCount = 0;
  int m_iMaxTimeCount = 0;

 private:
  void ReleaseEffect();
  void ReleaseStringMesh();

  VSmartPtr<VisParticleEffect_cl> m_spEffect;
  VSmartPtr<VisMeshBufferObject_cl> m_spStringMesh;
  float m_fStringHalfWidth = 0.0f;
  VSmartPtr<vHavokRigidBody> m_spWall;
};
