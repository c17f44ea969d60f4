#include "Renderer/EntityEffects/VFakeHDRManager.h"

#include <algorithm>
#include <cstring>

#include "Renderer/EntityEffects/VPostEffectFlags.h"
#include "Vision/Animation/VDynamicMesh.h"

namespace {
const char* const kGlowEffect = "GlowToonEffect";
}  // namespace

VFakeHDRManager::VFakeHDRManager() : VEntityEffectManagerBase({}) {}

VFakeHDRManager::~VFakeHDRManager() { ShutDown(); }

bool VFakeHDRManager::HasEffect(const VisBaseEntity_cl* pEntity, const char* szEffectName) {
  const VDynamicMesh* mesh = pEntity ? pEntity->GetMesh() : nullptr;
  if (!mesh || !szEffectName) return false;
  for (int i = 0; i < mesh->GetSurfaceCount(); ++i)
    if (strcmp(mesh->GetSurfaceEffectName(i), szEffectName) == 0) return true;
  return false;
}

bool VFakeHDRManager::Contains(const VisBaseEntity_cl* pEntity) const {
  return pEntity && std::any_of(m_Entities.begin(), m_Entities.end(), [&](const VisBaseEntityWeakRef& e) { return e.Get() == pEntity; });
}

bool VFakeHDRManager::AddEntity(VisBaseEntity_cl* pEntity) {
  if (!pEntity || Contains(pEntity)) return false;
  std::erase_if(m_Entities, [](const VisBaseEntityWeakRef& e) { return !e; });
  if (HasEffect(pEntity, kGlowEffect)) m_Entities.emplace_back(pEntity);
  return true;
}

void VFakeHDRManager::AddMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities) {
  if (!pCharacter) return;
  for (VisBaseEntity_cl* e : entities) AddEntity(e);
  m_Movers.Add(pCharacter, entities);
  VPostEffectFlags::Set(pCharacter, POSTEFFECT_FAKEHDR, true);
}

void VFakeHDRManager::RemoveEntity(VisBaseEntity_cl* pEntity) {
  if (!pEntity) return;
  auto it = std::find_if(m_Entities.begin(), m_Entities.end(), [&](const VisBaseEntityWeakRef& e) { return e.Get() == pEntity; });
  if (it != m_Entities.end()) m_Entities.erase(it);
}

void VFakeHDRManager::RemoveMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities) {
  for (VisBaseEntity_cl* e : m_Movers.Take(pCharacter, entities)) RemoveEntity(e);
  VPostEffectFlags::Set(pCharacter, POSTEFFECT_FAKEHDR, false);
}

void VFakeHDRManager::RemoveAll() {
  m_Entities.clear();
  m_Movers.Clear();
}

int VFakeHDRManager::GetRecordCount() const {
  return (int)std::count_if(m_Entities.begin(), m_Entities.end(), [](const VisBaseEntityWeakRef& e) { return e.IsValid(); });
}

std::vector<VisBaseEntity_cl*> VFakeHDRManager::GetEntities() const {
  std::vector<VisBaseEntity_cl*> out;
  for (const VisBaseEntityWeakRef& e : m_Entities)
    if (e) out.push_back(e.Get());
  return out;
}
