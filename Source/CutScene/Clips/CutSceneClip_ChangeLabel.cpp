/*
 * Swaps the base texture of a static mesh found by key. FileLoad records which texture the mesh
 * shows at load time, Call puts on the clip's own texture and End puts the recorded one back; both
 * of these, and scrubbing, go through ApplyTexture. The mesh is searched for again on each use, so
 * no pointer to it is held between calls. The recorded name must be filled by FileLoad or
 * SetSavedTextureName before End has a texture to restore.
 */
#include "CutScene/Clips/CutSceneClip_ChangeLabel.h"

#include "Plugin/CDebugLog.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisTextureManager_cl.h"
#include "Vision/VisStaticMeshInstance_cl.h"
#include "Vision/Vision.h"

CutSceneClip_ChangeLabel::CutSceneClip_ChangeLabel(CutScene* pCutScene) : CutSceneClip(pCutScene, ChangeLabel) {}

CutSceneClip* CutSceneClip_ChangeLabel::Clone() const { return CloneInto(new CutSceneClip_ChangeLabel(GetCutScene())); }

void CutSceneClip_ChangeLabel::ExchangeFields(CutSceneClipFields& fields) {
  fields.Text(m_sObjectKey, "ObjectKey", 10, CutSceneClipFields::IN_CHUNK);
  fields.Text(m_sTexturePath, "TexturePath", 11, CutSceneClipFields::IN_CHUNK);
}

bool CutSceneClip_ChangeLabel::FileLoad(VChunkFile& file) {
  if (!CutSceneClip::FileLoad(file)) return false;
  // An unset key or a mesh that is not in the scene does not fail the load: the clip is kept and
  // the saved name stays as it was.
  if (m_sObjectKey.IsEmpty()) return true;
  VisStaticMeshInstance_cl* mesh = Vision::Game.SearchStaticMeshInstance(m_sObjectKey);
  if (!mesh) return true;
  for (int i = 0; i < mesh->GetSubmeshInstanceCount(); ++i) {
    VisSurface_cl* surface = mesh->GetSubmeshInstance(i)->GetSurface();
    if (!surface || !Vision::TextureManager.Load2DTexture(m_sTexturePath, 0)) continue;
    VTextureObject* current = surface->GetBaseTexture();
    m_sSavedTextureName = current ? current->GetFilename() : "";
  }
  return true;
}

void CutSceneClip_ChangeLabel::ApplyTexture(const char* szTexture) const {
  if (m_sObjectKey.IsEmpty()) return;
  // Held: each log line is a call out, where a host may dispose of the mesh instance (it
  // then takes no more textures).
  const VisStaticMeshInstancePtr mesh = Vision::Game.SearchStaticMeshInstance(m_sObjectKey);
  if (!mesh) {
    CDebugLog::GetInstance()->ShowLog(0, "[CutScene] Call Fail NotFind Object ChangeLabel (%s)", m_sObjectKey.AsChar());
    return;
  }
  for (int i = 0; i < mesh->GetSubmeshInstanceCount() && !mesh->IsDisposed(); ++i) {
    VisSurface_cl* surface = mesh->GetSubmeshInstance(i)->GetSurface();
    if (!surface) continue;
    // A texture that does not load leaves this sub-mesh as it is and is logged; the loop then goes
    // on to the next one.
    if (VTextureObject* texture = Vision::TextureManager.Load2DTexture(szTexture, 0)) {
      surface->SetBaseTexture(texture);
      CDebugLog::GetInstance()->ShowLog(1, "[CutScene] Call Success ChangeLabel (%s,%s)", m_sObjectKey.AsChar(), szTexture);
    } else {
      CDebugLog::GetInstance()->ShowLog(0, "[CutScene] Call Fail NotFind Texture ChangeLabel (%s)", szTexture);
    }
  }
}

void CutSceneClip_ChangeLabel::Call(VisBaseEntity_cl* pPlayer) { ApplyTexture(m_sTexturePath); }

void CutSceneClip_ChangeLabel::End(bool bReachedEnd) { ApplyTexture(m_sSavedTextureName); }

void CutSceneClip_ChangeLabel::SetCurrentTime(float localTime) {
  // Scrubbing to 0 or before shows the saved texture, and a time such as 0.5 shows the clip's own.
  ApplyTexture(localTime > 0.0f ? m_sTexturePath.AsChar() : m_sSavedTextureName.AsChar());
}
