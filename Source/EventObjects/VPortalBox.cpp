/*
 * Gives a portal box its visible and solid parts: a particle effect for the enabled or disabled
 * state, a collision wall and a floating text. ApplyInfo copies a type 5 record into the fields,
 * and PlaceForLevel then builds the effect and, where wanted, the wall from them. Later,
 * SetEffectType swaps the effect and ShowString replaces the text. The box holds all three parts
 * through smart pointers. DeInitFunction and the destructor release the effect and the text, and
 * the code that makes new parts checks IsOnItsWayOut so that none appear during that time.
 */
#include "EventObjects/VPortalBox.h"
#include "EventObjects/VPortalBoxInfo.h"

#include <cstring>
#include <utility>

#include "Base/VNoThrow.h"
#include "Base/VRectanglef.h"
#include "Effects/CreateLODParticleEffect.h"
#include "Effects/VParticleEffectUtil.h"
#include "EnginePlugin/ParticleGroupBase_cl.h"
#include "EnginePlugin/VisParticleEffectFile_cl.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Physics/vHavokRigidBody.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Vision/Renderer/VisFont_cl.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"

// The clear-sector variables are numbered from 1 in their names and from 0 in the arrays, so
// m_iClearSectorID[0] is "m_iClearSectorID1". The sector ID and the chance with the same number
// belong together.
START_VAR_TABLE_BUILDER(VPortalBox, VEventBox)
  DEFINE_EVENT_VAR(VPortalBox, m_bShowGUI, "m_bShowGUI", VULPTYPE_BOOL, "Visible of GUI(True or False)", "FALSE", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_iGUI, "m_iGUI", VULPTYPE_INT, "ID of 'tb_Maze_Entry_Gui'", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_eJumpType, "m_eJumpType", VULPTYPE_ENUM, "moving type", "Field", "Field,Maze,JumpPos,Instance,Paging,District6,InfiniteTower", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_iJumpMap, "m_iJumpMap", VULPTYPE_INT, "Jump map ID", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_iJump, "m_iJump", VULPTYPE_INT, "m_ID of VStartEventBox be moved", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_eEffectType, "m_eEffectType", VULPTYPE_ENUM, "An initial activation state of the portal(Enable of Disable)", "Enable", "Enable,Disable", 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_szDisableEffect, "m_szDisableEffect", VULPTYPE_VSTRING, "Output of the non-active state VFX resource path", "", nullptr, 8, 512, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_szEnableEffect, "m_szEnableEffect", VULPTYPE_VSTRING, "Output of the active state VFX resource path", "", nullptr, 8, 512, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_iUIString, "m_iUIString", VULPTYPE_INT, "UI String", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_iNextSectorID, "m_iNextSectorID", VULPTYPE_INT, "ID of next sector", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_bCallScript, "m_bCallScript", VULPTYPE_BOOL, "Will you call the script?", "FALSE", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_uiOpenEpisode, "m_uiOpenEpisode", VULPTYPE_INT, "Hold or break the episode activation", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_uiCompleteEpisode, "m_uiCompleteEpisode", VULPTYPE_INT, "Deactivated upon completion of the episode", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_fStringOffsetX, "m_fStringOffsetX", VULPTYPE_FLOAT, "UI String Offset X", "0.0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_fStringOffsetY, "m_fStringOffsetY", VULPTYPE_FLOAT, "UI String Offset Y", "0.0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_fStringOffsetZ, "m_fStringOffsetZ", VULPTYPE_FLOAT, "UI String Offset Z", "0.0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_iClearSectorID[0], "m_iClearSectorID1", VULPTYPE_INT, "ClearSectorID 1", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_iClearSectorID[1], "m_iClearSectorID2", VULPTYPE_INT, "ClearSectorID 2", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_iClearSectorID[2], "m_iClearSectorID3", VULPTYPE_INT, "ClearSectorID 3", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_iClearSectorID[3], "m_iClearSectorID4", VULPTYPE_INT, "ClearSectorID 4", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_iClearSectorID[4], "m_iClearSectorID5", VULPTYPE_INT, "ClearSectorID 5", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_fClearSectorChance[0], "m_fClearSectorChance1", VULPTYPE_FLOAT, "ClearSector Chance 1", "0.0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_fClearSectorChance[1], "m_fClearSectorChance2", VULPTYPE_FLOAT, "ClearSector Chance 2", "0.0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_fClearSectorChance[2], "m_fClearSectorChance3", VULPTYPE_FLOAT, "ClearSector Chance 3", "0.0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_fClearSectorChance[3], "m_fClearSectorChance4", VULPTYPE_FLOAT, "ClearSector Chance 4", "0.0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_fClearSectorChance[4], "m_fClearSectorChance5", VULPTYPE_FLOAT, "ClearSector Chance 5", "0.0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_iMaxUserCount, "m_iMaxUserCount", VULPTYPE_INT, "MaxUserCount", "0", nullptr, 0, 0, nullptr)
  DEFINE_EVENT_VAR(VPortalBox, m_iMaxTimeCount, "m_iMaxTimeCount", VULPTYPE_INT, "MaxTimeCount", "0", nullptr, 0, 0, nullptr)
END_VAR_TABLE

VPortalBox::VPortalBox(const char* szUnused) : VEventBox(5, szUnused) {
  // Opaque green, where the spawn box uses blue.
  m_ColorLDR = VColorRef(0, 255, 0, 255);
}

VPortalBox::~VPortalBox() {
  // Comes before the releases because they can call out to other code, just as DeInitFunction
  // opens its guard before it releases anything.
  SetOutForGood();
  ReleaseEffect();
  // The mesh's disposal is heard (its components): an exception there cannot go on from a
  // destructor; it is reported (Base/VNoThrow.h).
  VNoThrow::RunToEnd("the destruction of a portal box", [this] { ReleaseStringMesh(); });
}

VisParticleEffect_cl* VPortalBox::GetEffect() const { return m_spEffect.GetPtr(); }
VisMeshBufferObject_cl* VPortalBox::GetStringMesh() const { return m_spStringMesh.GetPtr(); }
vHavokRigidBody* VPortalBox::GetWall() const { return m_spWall.GetPtr(); }

void VPortalBox::ReleaseEffect() {
  // The effect was made to go when finished: finishing it lets it fade out and go.
  if (m_spEffect) m_spEffect->Finish();
  // Dropping the pointer leaves the fading effect to remove itself, which works because
  // SetEffectType marked it to be removed when finished.
  m_spEffect = nullptr;
}

void VPortalBox::ReleaseStringMesh() {
  // Let go of before its disposal is heard: nothing of it stays with the box whatever happens.
  if (const auto mesh = std::exchange(m_spStringMesh, nullptr)) mesh->DisposeObject();
}

void VPortalBox::DeInitFunction() {
  // Nothing of the portal stays in the world once it leaves the game: what the release calls
  // out to (the name's components) may ask for more: the portal is held, and on its way out
  // makes none while this runs.
  const auto deInit = BeginDeInit();
  ReleaseEffect();
  ReleaseStringMesh();
  VEventBox::DeInitFunction();
}

// Switches the portal between enabled and disabled and replaces its effect. The new type is stored
// even if no effect can be made, for example because the path is empty or the file does not load;
// the portal then has the right state but shows nothing, and calling again with the same type does
// not retry.
void VPortalBox::SetEffectType(ePortalBoxEffectType eType) {
  // Done before the check for an unchanged type, so the state flag is brought in line with the
  // requested type even when the effect stays as it is. Each type other than Enable counts as
  // disabled.
  if (eType != ePortalBoxEffectType_Enable) VEventObject::AddState(STATE_DISABLED);
  else VEventObject::DeleteState(STATE_DISABLED);
  if ((int)eType == m_eEffectType) return;
  m_eEffectType = (int)eType;
  // The old effect goes before the new path is examined, so a type without a usable path leaves
  // the portal bare and not with the wrong effect.
  ReleaseEffect();
  const char* file = nullptr;
  if (eType == ePortalBoxEffectType_Enable) file = m_szEnableEffect;
  else if (eType == ePortalBoxEffectType_Disable) file = m_szDisableEffect;
  else {
    // Reached for a type that is neither Enable nor Disable. By now the type is stored, the portal
    // is flagged as disabled and the old effect is gone. The log says that the portal could not
    // handle the effect display.
    CDebugLog::GetInstance()->ShowLog(0, "VPortalBox : ID(%d) Portal. 이 포탈은 이펙트 표현을 처리하지 못하였습니다.", GetID());
    return;
  }
  // The text "0" stands for no effect, the same as an empty path.
  if (!file || !*file || strcmp(file, "0") == 0 || IsOnItsWayOut()) return;
  VisParticleEffectFile_cl* effectFile = VParticleEffectUtil::LoadEffectFile(file);
  if (!effectFile) return;
  // Placed at the portal's position and rotation as they are now; nothing here moves the effect if
  // the portal moves later.
  VisParticleEffectPtr effect = CreateLODParticleEffect(GetPos(), effectFile, GetRotate(), 0, false, false);
  if (!effect) return;
  // The effect's making calls out (its decal component joins): a portal that set out on its
  // way there keeps none.
  if (IsOnItsWayOut()) {
    VParticleEffectUtil::DisposeEffect(effect.GetPtr());
    return;
  }
  // ReleaseEffect depends on this: it finishes the effect and lets go of it, and without the flag
  // a finished effect would not be removed.
  effect->SetRemoveWhenFinished(true);
  effect->SetObjectFlag(32);
  m_spEffect = effect;
  if (eType == ePortalBoxEffectType_Enable)
    CDebugLog::GetInstance()->ShowLog(1, "VPortalBox : ID(%d) Portal is 활성화. FX_Path(%s)", GetID(), file);
  else
    CDebugLog::GetInstance()->ShowLog(1, "VPortalBox : ID(%d) Portal is 비활성화. FX_Path(%s)", GetID(), file);
}

// Applies to the particle groups of the current effect and does nothing when there is none. The
// order is not remembered, so it has to be set again after SetEffectType or PlaceForLevel has made
// a new effect.
void VPortalBox::SetRenderOrder(unsigned long uiOrder) {
  if (!m_spEffect) return;
  for (int i = 0; i < m_spEffect->GetParticleGroupCount(); ++i)
    if (ParticleGroupBase_cl* group = m_spEffect->GetParticleGroup(i)) group->SetRenderOrder((unsigned int)uiOrder);
}

bool VPortalBox::PlaceForLevel(int iLevel) {
  const bool placed = VEventBox::PlaceForLevel(iLevel);
  // The effect of the loaded type is always made anew.
  const int type = m_eEffectType;
  // SetEffectType returns early when the type is unchanged, and ApplyInfo has already stored the
  // loaded type. Putting -1 here makes the two differ, so the effect really is created;
  // SetEffectType then writes the type back.
  m_eEffectType = -1;
  SetEffectType((ePortalBoxEffectType)type);
  // A portal with a maximum user count gets its effect but no wall from this call. The result
  // reported is still that of the base placement.
  if (m_iMaxUserCount != 0 || IsOnItsWayOut()) return placed;
  // Placing again replaces the wall rather than adding a second one.
  if (m_spWall) {
    RemoveComponent(m_spWall);
    m_spWall = nullptr;
  }
  VSmartPtr<vHavokRigidBody> wall = new vHavokRigidBody();
  vHavokRigidBody::InitTemplate templ;
  templ.m_iMotionType = vHavokRigidBody::KIT_MOTION_FIXED;
  const hkvVec3 size = GetSize();
  const hkvVec3 scale(1.0f, 1.0f, 1.0f);
  // The wall is 1.2 times the box's width, twice its height and 1 unit thick whatever the box's
  // depth: a size of 200 x 50 x 300 gives 240 x 1 x 600. The scale is fixed at 1 and changes
  // nothing.
  wall->InitBoxRb(hkvVec3(1.2f * size.x * scale.x, 1.0f * scale.y, 2.0f * size.z * scale.z), templ);
  wall->SetFriction(0.0f);
  wall->SetLinearDamping(0.0f);
  wall->SetCollisionInfo(15, 1, 0, 0);
  // The wall is remembered only if the box accepted it, so m_spWall never names a body that is not
  // a component. Otherwise the local smart pointer lets go of it on return.
  if (AddComponent(wall)) m_spWall = wall;
  return placed;
}

// Replaces the text shown at the portal. The old text is removed before the font is checked, so a
// call with a null font clears the text and shows nothing new.
void VPortalBox::ShowString(VisFont_cl* pFont, const char16_t* szText) {
  ReleaseStringMesh();
  if (!pFont || IsOnItsWayOut()) return;
  VisMeshBufferObject_cl* mesh = pFont->CreateTextMeshObject(szText, VColorRef(255, 255, 255, 255));
  if (!mesh) return;
  m_spStringMesh = mesh;
  VRectanglef rect;
  pFont->GetTextDimension(szText, rect);
  // Half the text's width, so a text from 0 to 120 gives 60. It is used below to shift the text
  // along the normal of plane 0.
  m_fStringHalfWidth = (rect.m_vMax.x - rect.m_vMin.x) / 2.0f;
  // The mesh receives the address of the box's own member, not a copy of the number. The member
  // must therefore outlive the mesh, which is one reason to dispose of the mesh before the box
  // goes.
  mesh->SetUserData(&m_fStringHalfWidth);
  const hkvVec4 p0 = GetPlane(0), p2 = GetPlane(2);
  const hkvVec3 n(p0.x, p0.y, p0.z), m(p2.x, p2.y, p2.z);
  const hkvVec3 size = GetSize();
  hkvVec3 pos;
  // One nonzero offset is enough to replace the default place altogether; three zeros mean the
  // default and not an offset of nothing. By default the text moves half the box's depth along the
  // normal of plane 2 and half its height up. With size.y 40, size.z 300 and half width 60, that
  // is 60 along plane 0's normal, 20 along plane 2's and 150 up.
  if (m_fStringOffsetX != 0.0f || m_fStringOffsetY != 0.0f || m_fStringOffsetZ != 0.0f)
    pos = GetPosition() + hkvVec3(m_fStringOffsetX, m_fStringOffsetY, m_fStringOffsetZ) + n * m_fStringHalfWidth;
  else
    pos = GetPosition() + n * m_fStringHalfWidth + m * (size.y / 2.0f) + hkvVec3(0.0f, 0.0f, size.z / 2.0f);
  mesh->SetPosition(pos);
  mesh->SetUseEulerAngles(true);
  mesh->SetOrientation(GetOrientation());
  mesh->SetOrder(STRING_RENDER_ORDER);
}

bool VPortalBox::ApplyInfo(const VEventObjectInfo& info) {
  // Must succeed before the cast below, which does not check the record's type itself. A refused
  // record leaves the portal's own fields as they were.
  if (!ApplyBaseInfoOfKind(info, eEventObjectType_Box, 5)) return false;
  const VPortalBoxInfo& r = static_cast<const VPortalBoxInfo&>(info);
  for (int i = 0; i < 5; ++i) {
    m_iClearSectorID[i] = r.m_iClearSectorID[i];
    m_fClearSectorChance[i] = r.m_fClearSectorChance[i];
  }
  m_bShowGUI = r.m_bShowGUI;
  m_iGUI = r.m_iGUI;
  m_eJumpType = r.m_eJumpType;
  m_iJumpMap = r.m_iJumpMap;
  m_iJump = r.m_iJump;
  // Stored directly and not through SetEffectType, so neither the effect nor the disabled flag
  // follows yet. PlaceForLevel has to run afterwards to bring both in line with the loaded type
  // and paths.
  m_eEffectType = r.m_eEffectType;
  m_szDisableEffect = r.m_szDisableEffect;
  m_szEnableEffect = r.m_szEnableEffect;
  m_iUIString = r.m_iUIString;
  m_iNextSectorID = r.m_iNextSectorID;
  m_bCallScript = r.m_bCallScript;
  m_uiOpenEpisode = r.m_uiOpenEpisode;
  m_uiCompleteEpisode = r.m_uiCompleteEpisode;
  m_fStringOffsetX = r.m_fStringOffsetX;
  m_fStringOffsetY = r.m_fStringOffsetY;
  m_fStringOffsetZ = r.m_fStringOffsetZ;
  m_iMaxUserCount = r.m_iMaxUserCount;
  m_iMaxTimeCount = r.m_iMaxTimeCount;
  return true;
}
