/*
 * Searches for the light source by its key on each call and switches its visibility mask fully on
 * or fully off. The clip remembers neither the light nor its earlier mask, so undoing the change
 * takes another call with the opposite flag.
 */
#include "CutScene/Clips/CutSceneClip_VisibleLight.h"

#include "Plugin/CDebugLog.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/Vision.h"

CutSceneClip_VisibleLight::CutSceneClip_VisibleLight(CutScene* pCutScene) : CutSceneClip(pCutScene, VisibleLight) {}

CutSceneClip* CutSceneClip_VisibleLight::Clone() const { return CloneInto(new CutSceneClip_VisibleLight(GetCutScene())); }

void CutSceneClip_VisibleLight::ExchangeFields(CutSceneClipFields& fields) {
  fields.Text(m_sLightName, "LightName", 10, CutSceneClipFields::IN_CHUNK);
  fields.Flag(m_bVisible, "Visible", 11, CutSceneClipFields::IN_CHUNK);
}

void CutSceneClip_VisibleLight::Call(VisBaseEntity_cl* pPlayer) {
  if (m_sLightName.IsEmpty()) return;
  VisLightSource_cl* light = Vision::Game.SearchLightSource(m_sLightName);
  // A missing light ends the call silently; the success line below therefore appears only when one
  // was found.
  if (!light) return;
  light->SetVisibleBitmask(m_bVisible ? 0xFFFFFFFFu : 0u);
  CDebugLog::GetInstance()->ShowLog(1, "[CutScene] Call Success VisibleLight (%s,%s)", m_sLightName.AsChar(), m_bVisible ? "True" : "False");
}
