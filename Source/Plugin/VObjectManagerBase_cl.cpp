#include "Plugin/VObjectManagerBase_cl.h"

#include <cstring>

#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Vision/Vision.h"

VObjectManagerBase_cl* VObjectManagerBase_cl::ms_this = nullptr;

VObjectManagerBase_cl::VObjectManagerBase_cl() : m_EntityCollection(INITIAL_CAPACITY, GROW_BY) {
  QuenvarelCallbacks::Callbacks.OnObjectEntityDeleted.RegisterCallback(this);
}

VObjectManagerBase_cl::~VObjectManagerBase_cl() {
  QuenvarelCallbacks::Callbacks.OnObjectEntityDeleted.DeregisterCallback(this);
  // A published manager that goes is no longer published.
  if (ms_this == this) ms_this = nullptr;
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
