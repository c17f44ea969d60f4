/*
 * Starts the editor's fade-out through the cut scene, passing the inherited time, colour and
 * keep-state flag.
 */
#include "CutScene/Clips/CutSceneClip_FadeOut.h"

#include "CutScene/Timeline/CutScene.h"

CutSceneClip_FadeOut::CutSceneClip_FadeOut(CutScene* pCutScene) : CutSceneFadeClip(pCutScene, FadeOut) {}

CutSceneClip* CutSceneClip_FadeOut::Clone() const { return CloneInto(new CutSceneClip_FadeOut(GetCutScene())); }

void CutSceneClip_FadeOut::StartPreview() { GetCutScene()->SetVisionEditorFadeOut(m_fTime, m_Color, m_bKeepState); }
