/*
 * Lists the fields shared by the character-request clips once, for whichever visitor reads, writes
 * or copies them.
 */
#include "CutScene/Clips/CutSceneCharacterRequestClip.h"

void CutSceneCharacterRequestClip::ExchangeFields(CutSceneClipFields& fields) {
  fields.Flag(m_bVisible, "Visible", 10, CutSceneClipFields::IN_CHUNK);
  fields.Text(m_sAnimationName, "AnimationName", 11, CutSceneClipFields::IN_CHUNK);
  fields.Text(m_sTargetName, "TargetName", 12, CutSceneClipFields::IN_CHUNK);
  fields.Vector(m_vOffset, "Offset", 13, CutSceneClipFields::IN_CHUNK);
  // Offset fills record fields 13 to 15, hence 16.
  fields.Number(m_fRotation, "Rotation", 16, CutSceneClipFields::IN_CHUNK);
}
