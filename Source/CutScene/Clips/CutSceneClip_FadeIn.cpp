/*
 * Starts the editor's fade-in through the cut scene, passing the inherited time, colour and
 * keep-state flag.
 */
#include "CutScene/Clips/CutSceneClip_FadeIn.h"

#include "CutScene/Timeline/CutScene.h"

CutSceneClip_FadeIn::CutSceneClip_FadeIn(CutScene* pCutScene) : CutSceneFadeClip(pCutScene, FadeIn) {}

CutSceneClip* CutSceneClip_FadeIn::Clone() const { return CloneInto(new CutSceneClip_FadeIn(GetCutScene())); }

void CutSceneClip_FadeIn::StartPreview() { GetCutScene()->SetVisionEditorFadeIn(m_fTime, m_Color, m_bKeepState); }
