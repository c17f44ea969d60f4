#include "CutScene/Clips/CutSceneEntityLookup.h"

#include "Vision/Vision.h"

VisBaseEntity_cl* CutSceneEntityLookup::Find(const char* szKey) {
  if (!szKey || !*szKey) return nullptr;
  const unsigned int generation = VisObjectKey_cl::GetKeyGeneration();
  if (m_bKnown && m_iGeneration == generation && m_sKey == szKey) {
    if (!m_bFound) return nullptr;
    VisBaseEntity_cl* kept = m_wpEntity.Get();
    // Entities join the game at its end, so only the kept one going changes the answer.
    if (kept && !kept->IsDisposing() && Vision::Game.IsEntityInGame(kept)) return kept;
  }
  VisBaseEntity_cl* found = Vision::Game.SearchEntity(szKey);
  m_sKey = szKey;
  m_wpEntity = found;
  m_iGeneration = generation;
  m_bKnown = true;
  m_bFound = found != nullptr;
  return found;
}
