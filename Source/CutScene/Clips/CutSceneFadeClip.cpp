/*
 * Runs a fade by one of two routes: in the editor Call starts the cut scene's preview and
 * SetCurrentTime moves it, while in the game Call sends a single host request and SetCurrentTime
 * does nothing.
 */
#include "CutScene/Clips/CutSceneFadeClip.h"

#include "CutScene/Timeline/CutScene.h"
#include "CutScene/Clips/CutSceneHostRequest.h"
#include "Plugin/CDebugLog.h"
#include "Vision/Vision.h"

void CutSceneFadeClip::ExchangeFields(CutSceneClipFields& fields) {
  fields.Number(m_fTime, "Time", 10, CutSceneClipFields::IN_CHUNK);
  fields.Colour(m_Color, "Color", 11);
  if (HasKeepState()) fields.Flag(m_bKeepState, "KeepState", 15, CutSceneClipFields::XML_ONLY);
}

void CutSceneFadeClip::Call(VisBaseEntity_cl* pPlayer) {
  if (Vision::Editor.IsInEditor()) {
    if (GetCutScene()) StartPreview();
    return;
  }
  // A kind without the keep-state trait sends false here, even after SetKeepState(true).
  CutSceneHostRequest::ScreenFade(GetHostFadeMode(), m_fTime, m_Color, HasKeepState() && m_bKeepState);
  CDebugLog::GetInstance()->ShowLog(1, "[CutScene] Call Success %s (%f)", GetLogName(), m_fTime);
}

void CutSceneFadeClip::SetCurrentTime(float localTime) {
  if (Vision::Editor.IsInEditor() && GetCutScene()) GetCutScene()->SetVisionEditorFadeInOutCurrentTime(localTime);
}
