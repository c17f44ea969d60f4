/*
 * Starts the editor's in-out fade through the cut scene, passing time and colour but no keep-state
 * flag.
 */
#include "CutScene/Clips/CutSceneClip_FadeInOut.h"

#include "CutScene/Timeline/CutScene.h"

CutSceneClip_FadeInOut::CutSceneClip_FadeInOut(CutScene* pCutScene) : CutSceneFadeClip(pCutScene, FadeInOut) {}

CutSceneClip* CutSceneClip_FadeInOut::Clone() const { return CloneInto(new CutSceneClip_FadeInOut(GetCutScene())); }

void CutSceneClip_FadeInOut::StartPreview() { GetCutScene()->SetVisionEditorFadeInOut(m_fTime, m_Color); }
