/*
 * Counts the notices raised through a set of callbacks and, at one chosen notice, asks the engine
 * for a level change or removes an entity. Connect gathers the callbacks and registers the handler
 * on each; from then on OnHandleCallback numbers each notice, tallies it by sender and hands the
 * chosen one to Act. Act may need EntityOf, which uses the sender to find the entity inside the
 * notice's data. The print methods read the tallies and the optional list that OnHandleCallback
 * filled, so they belong after the run.
 */
#include "HostLevelChange.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Characters/CMover.h"
#include "HostTimeline.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/IVScriptManager.h"
#include "Vision/Vision.h"

namespace {
QuenvarelCallbackManager_cl& Hub() { return QuenvarelCallbacks::Callbacks; }

struct ActionName {
  HostLevelChange::Action action;
  const char* szName;
};
constexpr ActionName kActions[] = {
    {HostLevelChange::Action::LOAD, "load"},
    {HostLevelChange::Action::UNLOAD, "unload"},
    {HostLevelChange::Action::DISPOSE_ALL, "dispose-all"},
    {HostLevelChange::Action::REMOVE, "remove"},
};

template <class T>
VisBaseEntity_cl* AsEntity(T* pObject) {
  return pObject ? dynamic_cast<VisBaseEntity_cl*>(pObject) : nullptr;
}
}  // namespace

// "12:remove:before" gives notice 12, REMOVE and true; "12:remove" gives the same with false. On
// failure iNotice and action keep their values, but bBefore may already have been overwritten.
bool HostLevelChange::Parse(const char* szText, int& iNotice, Action& action, bool& bBefore) {
  if (!szText) return false;
  char* end = nullptr;
  const long n = strtol(szText, &end, 10);
  // strtol leaves end at the start of the text when it finds no digits, so ":load" is refused
  // here, as are "0:load" and "5".
  if (end == szText || *end != ':' || n < 1 || n > std::numeric_limits<int>::max()) return false;
  const char* name = end + 1;
  const char* colon = strchr(name, ':');
  const size_t length = colon ? (size_t)(colon - name) : strlen(name);
  bBefore = false;
  if (colon) {
    if (strcmp(colon + 1, "before") != 0) return false;
    bBefore = true;
  }
  for (const ActionName& a : kActions) {
    // The length is compared as well, because strncmp alone would accept a shortened name such as
    // "un" for "unload".
    if (strlen(a.szName) == length && !strncmp(name, a.szName, length)) {
      iNotice = (int)n;
      action = a.action;
      return true;
    }
  }
  return false;
}

const char* HostLevelChange::GetActionName(Action action) {
  for (const ActionName& a : kActions)
    if (a.action == action) return a.szName;
  // NONE has no row in the table, so it ends up here, and Parse can never produce it.
  return "none";
}

HostLevelChange::HostLevelChange(int iNotice, Action action, bool bBefore, const char* szSceneFile, bool bQuiet)
    : m_iNotice(iNotice), m_Action(action), m_bBefore(bBefore), m_sSceneFile(szSceneFile ? szSceneFile : ""), m_bQuiet(bQuiet) {}

HostLevelChange::~HostLevelChange() { Disconnect(); }

void HostLevelChange::Connect() {
  // Dropping the earlier registrations first keeps a second Connect from listing every callback
  // twice, which would count each notice double.
  Disconnect();
  for (int i = 0; i < QuenvarelCallbackManager_cl::MEMBER_COUNT; ++i) m_Callbacks.push_back(Hub().GetMember(i));
  for (const auto& named : Vision::Callbacks.GetAll()) m_Callbacks.push_back(named.second);
  m_Callbacks.push_back(&VQuenvarelSceneManager::OnCollisionEventObjectCallBack);
  m_Callbacks.push_back(&IVScriptManager::OnRegisterScriptFunctions);
  m_Callbacks.push_back(&IVScriptManager::OnScriptProxyCreation);
  for (VCallback* callback : m_Callbacks) callback->RegisterCallback(this);
}

void HostLevelChange::Disconnect() {
  for (VCallback* callback : m_Callbacks) callback->DeregisterCallback(this);
  m_Callbacks.clear();
}

int64_t HostLevelChange::GetCallbackSortingKey(VCallback*) {
  return m_bBefore ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

void HostLevelChange::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  // The number is kept in a local because a level change made further down may raise notices that
  // re-enter this method and advance m_iHeard.
  const int heard = ++m_iHeard;
  VCallback* sender = pData ? pData->m_pSender : nullptr;
  Heard* kind = nullptr;
  for (Heard& k : m_Kinds)
    if (k.pCallback == sender) kind = &k;
  if (!kind) {
    // The count starts at 0 because the increment below also covers a new row. A notice without a
    // sender gets a row of its own, with a null callback.
    m_Kinds.push_back({sender, 0, heard, heard});
    kind = &m_Kinds.back();
  }
  ++kind->iCount;
  kind->iLast = heard;
  if (m_bList) m_List.push_back(sender);
  // The tally and list are complete before Act runs, and kind is not used afterwards: nested
  // notices may grow m_Kinds and move its rows. As the counter only rises, the number matches once
  // at most.
  if (heard == m_iNotice && m_Action != Action::NONE) Act(pData);
}

// The sender is the only clue to the data's real type, so each static_cast must stay paired with
// its callback. The result is null for other senders and for objects that are not entities.
VisBaseEntity_cl* HostLevelChange::EntityOf(IVisCallbackDataObject_cl* pData) const {
  VCallback* sender = pData ? pData->m_pSender : nullptr;
  if (!sender) return nullptr;
  if (sender == &Hub().OnSequenceChanged) return static_cast<VSequenceChangeDataObject_cl*>(pData)->m_pMover;
  if (sender == &Hub().OnObjectEntityDeleted || sender == &Hub().OnGameObjectDeleted)
    return static_cast<VGameObjectDeletedDataObject_cl*>(pData)->m_pObject;
  if (sender == &Hub().OnFmodEventPlay) {
    IVObjectComponent* component = static_cast<VFmodEventPlayDataObject_cl*>(pData)->m_pComponent;
    return component ? AsEntity(component->GetOwner()) : nullptr;
  }
  if (sender == &Hub().OnItemEntityDestroyed) return static_cast<VItemEntityDestroyedEventDataObject_cl*>(pData)->m_pEntity;
  if (sender == &Hub().OnDirectingOfEntity) return AsEntity(static_cast<VDirectingOfEntityDataObject_cl*>(pData)->m_pOwner);
  if (sender == &Hub().OnDirectingOwnerChanged) return AsEntity(static_cast<VTypedObjectCallbackData*>(pData)->m_pObject);
  if (sender == &Hub().OnWeaponDisplay) return AsEntity(static_cast<VWeaponDisplayDataObject_cl*>(pData)->m_pParent);
  if (sender == &IVScriptManager::OnScriptProxyCreation)
    return AsEntity(static_cast<VScriptCreateStackProxyObject*>(pData)->m_pInstance);
  return nullptr;
}

void HostLevelChange::Act(IVisCallbackDataObject_cl* pData) {
  const char* member = pData && pData->m_pSender ? pData->m_pSender->GetName() : "?";
  VisBaseEntity_cl* entity = nullptr;
  std::string what = GetActionName(m_Action);
  if (m_Action == Action::LOAD) {
    what += " " + m_sSceneFile;
  } else if (m_Action == Action::REMOVE) {
    entity = EntityOf(pData);
    what += " the notice's entity";
    // A notice with no entity falls back to the player, whose weak reference may be empty too;
    // then nothing is removed, yet the disposal below still runs.
    if (!entity) {
      entity = m_Player.Get();
      what = entity ? "remove the player" : "remove nothing (the player is gone)";
    }
  }
  m_bActed = true;
  if (!m_bQuiet) HostTimeline::Mark("level change at notice %d (%s): %s", m_iNotice, member, what.c_str());
  switch (m_Action) {
    case Action::LOAD: Vision::LoadScene(m_sSceneFile.c_str()); break;
    case Action::UNLOAD: Vision::UnloadScene(); break;
    case Action::DISPOSE_ALL: Vision::Game.DisposeAllEntities(); break;
    case Action::REMOVE:
      if (entity) entity->Remove();
      Vision::Game.DisposeRemovedEntities();
      break;
    case Action::NONE: break;
  }
}

void HostLevelChange::PrintCounts() const {
  printf("notices: %d\n", m_iHeard);
  for (const Heard& k : m_Kinds)
    printf("notices of %s: %d, first %d, last %d\n", k.pCallback ? k.pCallback->GetName() : "?", k.iCount, k.iFirst, k.iLast);
}

void HostLevelChange::PrintList() const {
  // Notices are numbered from 1, so index 0 prints as notice 1.
  for (size_t i = 0; i < m_List.size(); ++i) printf("notice %zu: %s\n", i + 1, m_List[i] ? m_List[i]->GetName() : "?");
}
