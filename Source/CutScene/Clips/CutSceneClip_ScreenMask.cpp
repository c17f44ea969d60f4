/*
 * Passes the clip's colour on when called: in the editor to the cut scene's own mask, otherwise as
 * a screen fade request to the host.
 */
#include "CutScene/Clips/CutSceneClip_ScreenMask.h"

#include "CutScene/Timeline/CutScene.h"
#include "CutScene/Clips/CutSceneHostRequest.h"
#include "Plugin/CDebugLog.h"
#include "Vision/Vision.h"

CutSceneClip_ScreenMask::CutSceneClip_ScreenMask(CutScene* pCutScene) : CutSceneClip(pCutScene, ScreenMask) {}

CutSceneClip* CutSceneClip_ScreenMask::Clone() const { return CloneInto(new CutSceneClip_ScreenMask(GetCutScene())); }

void CutSceneClip_ScreenMask::ExchangeFields(CutSceneClipFields& fields) {
  fields.Colour(m_Color, "Color", 10);
}

void CutSceneClip_ScreenMask::Call(VisBaseEntity_cl* pPlayer) {
  if (Vision::Editor.IsInEditor()) {
    if (GetCutScene()) GetCutScene()->SetVisionEditorScreenMask(m_Color);
    return;
  }
  CutSceneHostRequest::ScreenFade(4, -1.0f, m_Color, false);
  // Logged in the order b, g, r, a: a colour with r and a at 255 and the rest 0 prints
  // (0,0,255,255).
  CDebugLog::GetInstance()->ShowLog(1, "[CutScene] Call Success ScreenMask (%d,%d,%d,%d)", m_Color.b, m_Color.g, m_Color.r, m_Color.a);
}
