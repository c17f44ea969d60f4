#include "Plugin/VObjectManagerBase_cl.h"

#include <cstring>

#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Vision/Vision.h"

VObjectManagerBase_cl* VObjectManagerBase_cl::ms_this = nullptr;
VObjectManagerBase_cl::EntityWalk* VObjectManagerBase_cl::s_pWalks = nullptr;

VObjectManagerBase_cl::VObjectManagerBase_cl() : m_EntityCollection(INITIAL_CAPACITY, GROW_BY) {
  QuenvarelCallbacks::Callbacks.OnObjectEntityDeleted.RegisterCallback(this);
}

VObjectManagerBase_cl::~VObjectManagerBase_cl() {
  QuenvarelCallbacks::Callbacks.OnObjectEntityDeleted.DeregisterCallback(this);
  // A published manager that goes is no longer published, and the walks over it end.
  if (ms_this == this) ms_this = nullptr;
  for (EntityWalk* w = s_pWalks; w; w = w->m_pOuter)
    if (w->m_pManager == this) {
      w->m_pManager = nullptr;
      w->m_pCollection = nullptr;
    }
}

VObjectManagerBase_cl::EntityWalk::EntityWalk() : m_pManager(ms_this), m_pCollection(nullptr), m_pOuter(s_pWalks) {
  s_pWalks = this;
  // The host's override answers the collection; a walk's calls may destroy the manager
  // (the walk is listed before the call, so it hears of it).
  if (m_pManager) {
    Hear();
    if (!m_pManager) return;
    const VisEntityCollection_cl* all = m_pManager->GetEntityOfAll();
    if (m_pManager) m_pCollection = all;
  }
}

VObjectManagerBase_cl::EntityWalk::EntityWalk(const VisEntityCollection_cl& collection)
    : m_pManager(nullptr), m_pCollection(&collection), m_pOuter(s_pWalks) {
  s_pWalks = this;
  Hear();
}

void VObjectManagerBase_cl::EntityWalk::Hear() {
  // The sweeps hear the walk's calls out once it is listed; a hook that throws there ends
  // the walk before it began.
  try {
    m_Dispatch.Hear();
  } catch (...) {
    s_pWalks = m_pOuter;
    throw;
  }
}

VObjectManagerBase_cl::EntityWalk::~EntityWalk() {
  // Walks end in the reverse order of their start (they live on the stack).
  s_pWalks = m_pOuter;
}

bool VObjectManagerBase_cl::EntityWalk::Next() {
  if (!m_pCollection) return false;
  const int count = m_pCollection->GetNumEntries();
  if (m_iAt >= 0 && (m_iAt >= count || m_pCollection->GetEntry(m_iAt) != m_pCurrent)) {
    // The collection changed under the calls: go on after the current entry wherever it
    // stands now; one that left had its follower moved into its place. (Addresses are
    // compared only: the current entry may have gone.)
    const int at = m_pCurrent ? m_pCollection->GetIndexOf(m_pCurrent) : -1;
    m_iAt = at >= 0 ? at : m_iAt - 1;
  }
  if (++m_iAt >= count) {
    m_pCurrent = nullptr;
    return false;
  }
  m_pCurrent = m_pCollection->GetEntry(m_iAt);
  return true;
}

void VObjectManagerBase_cl::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (!pData || pData->m_pSender != &QuenvarelCallbacks::Callbacks.OnObjectEntityDeleted) return;
  m_EntityCollection.Remove(static_cast<VGameObjectDeletedDataObject_cl*>(pData)->m_pObject);
}

const VisEntityCollection_cl* VObjectManagerBase_cl::GetEntityOfAll() {
  m_EntityCollection.PurgeGone();
  return &m_EntityCollection;
}

const VisEntityCollection_cl* VObjectManagerBase_cl::EntityOfAll() {
  static const VisEntityCollection_cl none;
  return ms_this ? ms_this->GetEntityOfAll() : &none;
}

VisBaseEntity_cl* VObjectManagerBase_cl::CreateObject(const char* className, const char* modelFile) {
  VisEntityTemplate_cl templ;
  templ.m_sClassName = className ? className : "";
  templ.m_sModelFile = modelFile ? modelFile : "";
  templ.m_vScaling.set(1.0f, 1.0f, 1.0f);
  VisBaseEntity_cl* entity = Vision::Game.CreateEntity(templ);
  if (entity) AppendEntity(0, entity);
  return entity;
}

void VObjectManagerBase_cl::AppendEntity(unsigned long, VisBaseEntity_cl* entity) {
  if (entity) m_EntityCollection.AppendEntry(entity);
}

int VObjectManagerBase_cl::RemoveEntity(VisBaseEntity_cl* entity) {
  m_EntityCollection.PurgeGone();
  if (!entity || !m_EntityCollection.Contains(entity)) return 0;
  entity->DisposeObject();
  return m_EntityCollection.Remove(entity) ? 1 : 0;
}

int VObjectManagerBase_cl::FindKey(const char* key) const {
  if (!key) return -1;
  for (int i = 0; i < m_EntityCollection.GetNumEntries(); ++i) {
    VisBaseEntity_cl* e = m_EntityCollection.GetEntry(i);
    if (!e) continue;
    const char* own = e->GetObjectKey();
    if (strcmp(own ? own : "", key) == 0) return i;
  }
  return -1;
}

int VObjectManagerBase_cl::RemoveEntity(const char* key) {
  m_EntityCollection.PurgeGone();
  const int i = FindKey(key);
  return i < 0 ? 0 : RemoveEntity(m_EntityCollection.GetEntry(i));
}

void VObjectManagerBase_cl::RemoveAllEntity() { m_EntityCollection.Clear(); }

int VObjectManagerBase_cl::HasEntity(const char* key) { return FindKey(key) >= 0 ? 1 : 0; }
