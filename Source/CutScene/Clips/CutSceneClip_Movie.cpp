/*
 * Passes the file name and the letterbox flag to the host, once to prepare the movie and once to
 * play it. Neither field travels in the chunk file.
 */
#include "CutScene/Clips/CutSceneClip_Movie.h"

#include "CutScene/Clips/CutSceneHostRequest.h"
#include "Plugin/CDebugLog.h"
#include "Vision/Vision.h"

CutSceneClip_Movie::CutSceneClip_Movie(CutScene* pCutScene) : CutSceneClip(pCutScene, Movie) {}

// A copy is given a movie of its own: its file name stays empty.
CutSceneClip* CutSceneClip_Movie::Clone() const {
  auto* pClone = new CutSceneClip_Movie(GetCutScene());
  CloneInto(pClone);
  // Cleared after CloneInto, which has just copied the name along with the other fields.
  pClone->m_sFileName = "";
  return pClone;
}

void CutSceneClip_Movie::ExchangeFields(CutSceneClipFields& fields) {
  fields.Flag(m_bLetterbox, "Letterbox", 10, CutSceneClipFields::XML_ONLY);
  fields.Text(m_sFileName, "FileName", 11, CutSceneClipFields::XML_ONLY);
}

void CutSceneClip_Movie::Call(VisBaseEntity_cl* pPlayer) {
  // In the editor no movie is requested or logged; PreLoad makes no such test.
  if (Vision::Editor.IsInEditor()) return;
  CutSceneHostRequest::MoviePlay(m_sFileName, m_bLetterbox);
  CDebugLog::GetInstance()->ShowLog(1, "[CutScene] Call Success Movie");
}

void CutSceneClip_Movie::PreLoad() { CutSceneHostRequest::MovieUpdate(m_sFileName, m_bLetterbox); }
