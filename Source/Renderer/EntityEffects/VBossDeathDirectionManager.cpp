/*
 * Keeps the entities and scene objects picked for the boss-death effect and switches its
 * post-processor on and off. Show makes the post-processor when there is none and activates it;
 * Hide deactivates it and empties the lists, so whatever is to be drawn must be added again after
 * a Hide. Characters go through the mover list, which remembers their entities for a later
 * removal.
 */
#include "Renderer/EntityEffects/VBossDeathDirectionManager.h"

#include <algorithm>

#include "Base/VNoThrow.h"
#include "Renderer/EntityEffects/VBossDeathPostProcess.h"
#include "Renderer/EntityEffects/VPostEffectFlags.h"

namespace {
const VEntityEffectManagerDesc_t kDesc = {
    .bWorldDeInitFirst = true,
};
}  // namespace

VBossDeathDirectionManager::VBossDeathDirectionManager() : VEntityEffectManagerBase(kDesc) {}

VBossDeathDirectionManager::~VBossDeathDirectionManager() {
  // Its post-processor comes off the renderer node (heard): an exception there cannot go on
  // from a destructor; it is reported and the rest goes as usual (Base/VNoThrow.h).
  VNoThrow::RunToEnd("the destruction of an entity effect manager", [this] { ShutDown(); });
}

// The cast relies on _NewPostProcess creating this type; the result is null while there is no
// post-processor.
VBossDeathPostProcess* VBossDeathDirectionManager::GetPostProcess() const { return static_cast<VBossDeathPostProcess*>(m_spPostProcess.GetPtr()); }

VEntityEffectPostProcessBase* VBossDeathDirectionManager::_NewPostProcess(IVRendererNode* node) { return new VBossDeathPostProcess(this, node); }

// The state goes from 0 to 3 on a first successful show, back to 1 on Hide, and to 3 again without
// a new post-processor. A failed creation leaves STATE_CREATED set, but the null test still makes
// the next call try again.
bool VBossDeathDirectionManager::Show(IVRendererNode* pNode) {
  if (!(m_iState & STATE_CREATED) || !m_spPostProcess) {
    // A world de-initialisation takes the post-processor away; the next show makes a new one.
    m_iState |= STATE_CREATED;
    CreatePostProcess(pNode);
    if (!m_spPostProcess) return false;
  }
  m_spPostProcess->SetActive(true);
  m_iState |= STATE_SHOWN;
  return true;
}

void VBossDeathDirectionManager::Hide() {
  if (m_spPostProcess) m_spPostProcess->SetActive(false);
  m_iState &= ~STATE_SHOWN;
  Clear();
}

// Runs before an add so that dead slots do not pile up. Later objects move down, so a slot index
// does not outlast a change of the list.
void VBossDeathDirectionManager::PurgeGone() {
  m_Entities.PurgeGone();
  std::erase_if(m_Objects, [](const Object_t& o) { return !o.m_Object; });
}

void VBossDeathDirectionManager::AddEntity(VisBaseEntity_cl* pEntity) {
  if (!pEntity) return;
  PurgeGone();
  m_Entities.AppendEntry(pEntity);
}

void VBossDeathDirectionManager::RemoveEntity(VisBaseEntity_cl* pEntity) {
  if (pEntity) m_Entities.Remove(pEntity);
}

// The entities are also recorded under the character, so RemoveMover can find them even if its
// caller passes a different set. Null entries are skipped by AddEntity.
void VBossDeathDirectionManager::AddMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities) {
  if (!pCharacter) return;
  for (VisBaseEntity_cl* e : entities) AddEntity(e);
  m_Movers.Add(pCharacter, entities);
  VPostEffectFlags::Set(pCharacter, POSTEFFECT_BOSSDEATHDIRECTION, true);
}

void VBossDeathDirectionManager::RemoveMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities) {
  if (!pCharacter) return;
  for (VisBaseEntity_cl* e : m_Movers.Take(pCharacter, entities)) RemoveEntity(e);
  VPostEffectFlags::Set(pCharacter, POSTEFFECT_BOSSDEATHDIRECTION, false);
}

void VBossDeathDirectionManager::AddObject(VisObject3D_cl* pObject) {
  if (!pObject) return;
  PurgeGone();
  // A second add changes nothing, so one RemoveObject undoes any number of adds.
  if (std::any_of(m_Objects.begin(), m_Objects.end(), [&](const Object_t& o) { return o.m_Object.Get() == pObject; })) return;
  Object_t o;
  // The weak reference is set and tested first, so no counted reference is taken on an object that
  // has already gone.
  o.m_Object = pObject;
  if (!o.m_Object) return;  // an object that has gone already
  o.m_spObject = pObject;
  m_Objects.push_back(std::move(o));
}

void VBossDeathDirectionManager::RemoveObject(VisObject3D_cl* pObject) {
  if (!pObject) return;
  auto it = std::find_if(m_Objects.begin(), m_Objects.end(), [&](const Object_t& o) { return o.m_Object.Get() == pObject; });
  if (it != m_Objects.end()) m_Objects.erase(it);
}

void VBossDeathDirectionManager::Clear() {
  m_Entities.Clear();
  // The references go after the list is empty.
  std::vector<Object_t> objects;
  // Dropping the last reference can run an object's destructor; if that calls back into this
  // manager, it finds m_Objects already empty.
  objects.swap(m_Objects);
  objects.clear();
  m_Movers.Clear();
}

int VBossDeathDirectionManager::GetEntityCount() const {
  int n = 0;
  for (int i = 0; i < m_Entities.GetNumEntries(); ++i) n += m_Entities.GetEntry(i) ? 1 : 0;
  return n;
}

int VBossDeathDirectionManager::GetObjectCount() const {
  return (int)std::count_if(m_Objects.begin(), m_Objects.end(), [](const Object_t& o) { return o.m_Object.IsValid(); });
}

// The pointers carry no reference, so use them before anything can delete an entity. Duplicates
// are kept.
std::vector<VisBaseEntity_cl*> VBossDeathDirectionManager::GetEntities() const {
  std::vector<VisBaseEntity_cl*> out;
  for (int i = 0; i < m_Entities.GetNumEntries(); ++i)
    if (VisBaseEntity_cl* e = m_Entities.GetEntry(i)) out.push_back(e);
  return out;
}

std::vector<VisObject3D_cl*> VBossDeathDirectionManager::GetObjects() const {
  std::vector<VisObject3D_cl*> out;
  for (const Object_t& o : m_Objects)
    if (o.m_Object) out.push_back(o.m_Object.Get());
  return out;
}
