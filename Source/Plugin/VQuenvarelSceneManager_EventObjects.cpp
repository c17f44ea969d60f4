// The scene manager's event-object part: the lists of boxes and points, the
// searches by identifier, contact reporting, batch loading, the monster counts
// of a batch, the door collection, and the editor's markers and link lines.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>

#include "Base/VFileAccessManager.h"
#include "Base/VNoThrow.h"
#include "Base/VPathHelper.h"
#include "EventObjects/VCheckEventSpawnBox.h"
#include "EventObjects/VCheckMonsterSpawnBox.h"
#include "EventObjects/VEventObjectResourceManager.h"
#include "EventObjects/VEventPoint.h"
#include "EventObjects/VInterActionBox.h"
#include "EventObjects/VInterActionBoxInfo.h"
#include "EventObjects/VMonsterSpawnBox.h"
#include "EventObjects/VMonsterSpawnInfo.h"
#include "EventObjects/VWayPoint.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/VLuaCallData.h"
#include "Plugin/VMazeGUICallData.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/VisEntityCollection_cl.h"
#include "Vision/Vision.h"

namespace {
const std::vector<VEventObject*> kNoEventObjects;

const char* const kEventBoxModel = "System\\EventBox.model";
const char* const kEventPointModel = "System\\EventPoint.model";

// Identifiers up to this value are designer identifiers; above it, unique identifiers.
constexpr int kLargestDesignerID = 100000;
// Monster counts never exceed this; an uncertain spawn counts as many.
constexpr int kMonsterCountCap = 9999;
constexpr int kCertainChance = 10000;

bool IsEventBox(const VEventObject* o) { return o->IsOfType(V_RUNTIME_CLASS(VEventBox)); }
bool IsEventPoint(const VEventObject* o) { return o->IsOfType(V_RUNTIME_CLASS(VEventPoint)); }
int BoxTypeOf(const VEventObject* o) { return static_cast<const VEventBox*>(o)->GetType(); }
int PointTypeOf(const VEventObject* o) { return static_cast<const VEventPoint*>(o)->GetType(); }

void EraseFirst(std::vector<VEventObject*>& list, VEventObject* o, bool all) {
  if (all) {
    list.erase(std::remove(list.begin(), list.end(), o), list.end());
    return;
  }
  auto it = std::find(list.begin(), list.end(), o);
  if (it != list.end()) list.erase(it);
}

// Screen position of a world point in a render context (camera X forward, Z up); false behind the camera.
bool ProjectToScreen(VisRenderContext_cl* ctx, const hkvVec3& p, float& x, float& y) {
  VisContextCamera_cl* cam = ctx ? ctx->GetCamera() : nullptr;
  if (!cam) return false;
  const hkvMat3& r = cam->GetRotationMatrix();
  const hkvVec3 d = p - cam->GetPosition();
  const float forward = d.dot(r.getColumn(0));
  const float right = -d.dot(r.getColumn(1));
  const float up = d.dot(r.getColumn(2));
  if (forward <= 0.0f) return false;
  int w = 0, h = 0;
  ctx->GetSize(w, h);
  float fovX = 90.0f, fovY = 0.0f;
  ctx->GetFinalFOV(fovX, fovY);
  const float tanX = tanf(fovX * 0.5f * 3.14159265f / 180.0f);
  const float tanY = fovY > 0.0f ? tanf(fovY * 0.5f * 3.14159265f / 180.0f) : (w > 0 ? tanX * (float)h / (float)w : tanX);
  if (tanX <= 0.0f || tanY <= 0.0f) return false;
  x = ((right / forward) / tanX * 0.5f + 0.5f) * (float)w;
  y = (0.5f - (up / forward) / tanY * 0.5f) * (float)h;
  return true;
}
}  // namespace

// Lists

const std::vector<VEventObject*>& VQuenvarelSceneManager::GetSortedEventBoxList(int type) const {
  return (type >= 0 && type < EVENT_BOX_TYPE_COUNT) ? m_SortedEventBoxList[type] : kNoEventObjects;
}

const std::vector<VEventObject*>& VQuenvarelSceneManager::GetSortedEventPointList(int type) const {
  return (type >= 0 && type < EVENT_POINT_TYPE_COUNT) ? m_SortedEventPointList[type] : kNoEventObjects;
}

void VQuenvarelSceneManager::AppendEventObject(VEventObject* o) {
  if (!o || o->IsInSceneLists()) return;
  VEventObject::Listing listing;
  if (IsEventBox(o)) {
    m_EventBoxList.push_back(o);
    const int type = BoxTypeOf(o);
    listing.m_bBox = true;
    listing.m_iType = type;
    if (type >= 0 && type < EVENT_BOX_TYPE_COUNT)
      m_SortedEventBoxList[type].push_back(o);
    if (type == eEventBoxType_InteractionObjectBox && o->IsOfType(V_RUNTIME_CLASS(VInterActionBox)))
      m_InteractionBoxes.Add(o);
    if (type < 0 || type >= EVENT_BOX_TYPE_COUNT)
      CDebugLog::GetInstance()->ShowLog(1, "VEventBox(%d): box type %d is unknown; it is listed only among all boxes", o->GetID(), type);
  } else if (IsEventPoint(o)) {
    m_EventPointList.push_back(o);
    const int type = PointTypeOf(o);
    listing.m_iType = type;
    if (type >= 0 && type < EVENT_POINT_TYPE_COUNT)
      m_SortedEventPointList[type].push_back(o);
    else
      CDebugLog::GetInstance()->ShowLog(1, "VEventPoint(%d): point type %d is unknown; it is listed only among all points", o->GetID(), type);
  } else {
    return;
  }
  listing.m_bListed = true;
  listing.m_iOrder = ++m_iNextListOrder;
  o->GetListing() = listing;
  IndexEventObject(o);
  // Whoever lists an object must hear when it goes away.
  if (!VEventObject::GetRegistry()) VEventObject::SetRegistry(this);
}

void VQuenvarelSceneManager::RemoveFromLists(VEventObject* o, bool bAllOccurrences) {
  if (!o || !o->IsInSceneLists()) return;
  UnindexEventObject(o);
  VEventObject::Listing& listing = o->GetListing();
  const int type = listing.m_iType;
  if (listing.m_bBox) {
    EraseFirst(m_EventBoxList, o, bAllOccurrences);
    if (type >= 0 && type < EVENT_BOX_TYPE_COUNT) EraseFirst(m_SortedEventBoxList[type], o, bAllOccurrences);
    // Also from the base's destructor, where the object no longer knows its class.
    if (type == eEventBoxType_InteractionObjectBox) m_InteractionBoxes.Remove(o);
  } else {
    EraseFirst(m_EventPointList, o, bAllOccurrences);
    if (type >= 0 && type < EVENT_POINT_TYPE_COUNT) EraseFirst(m_SortedEventPointList[type], o, bAllOccurrences);
  }
  listing = VEventObject::Listing();
}

void VQuenvarelSceneManager::AddEventObject(VEventObject* pObject) {
  if (!Vision::Editor.IsInEditor()) return;
  AppendEventObject(pObject);
}

void VQuenvarelSceneManager::RemoveEventObject(VEventObject* pObject) {
  if (!Vision::Editor.IsInEditor()) return;
  RemoveFromLists(pObject, false);
}

void VQuenvarelSceneManager::ForgetEventObject(VEventObject* pObject) { RemoveFromLists(pObject, true); }

void VQuenvarelSceneManager::OnEventObjectIDChanged(VEventObject* o) {
  if (!o || !o->IsInSceneLists()) return;
  UnindexEventObject(o);
  IndexEventObject(o);
}

void VQuenvarelSceneManager::EmptyEventLists() {
  for (VEventObject* o : m_EventBoxList) o->GetListing() = VEventObject::Listing();
  for (VEventObject* o : m_EventPointList) o->GetListing() = VEventObject::Listing();
  m_EventBoxList.clear();
  m_EventPointList.clear();
  for (auto& l : m_SortedEventBoxList) l.clear();
  for (auto& l : m_SortedEventPointList) l.clear();
  m_InteractionBoxes.Clear();
  m_BoxByID.Clear();
  m_BoxByGenerateID.Clear();
  m_PointByID.Clear();
  m_PointByGenerateID.Clear();
  m_bIndexStale = false;
}

// Identifier indexes

void VQuenvarelSceneManager::IndexEventObject(VEventObject* o) {
  VEventObject::Listing& listing = o->GetListing();
  listing.m_iIndexedID = o->GetID();
  listing.m_iIndexedGenerateID = o->GetGenerateID();
  if (m_bIndexStale) return;  // the next search builds the index anew
  const std::pair<EventObjectIndex*, int32_t> keys[2] = {
      {listing.m_bBox ? &m_BoxByID : &m_PointByID, listing.m_iIndexedID},
      {listing.m_bBox ? &m_BoxByGenerateID : &m_PointByGenerateID, listing.m_iIndexedGenerateID}};
  for (const auto& key : keys) {
    IndexEntry& entry = key.first->At(key.second);
    if (entry.m_iCount++ == 0) {
      entry.m_pFirst = o;
    } else if (entry.m_pFirst && listing.m_iOrder < entry.m_pFirst->GetListing().m_iOrder) {
      entry.m_pFirst = o;  // it stands earlier in the lists than the one known so far
    }
  }
}

void VQuenvarelSceneManager::UnindexEventObject(VEventObject* o) {
  if (m_bIndexStale) return;
  const VEventObject::Listing& listing = o->GetListing();
  const std::pair<EventObjectIndex*, int32_t> keys[2] = {
      {listing.m_bBox ? &m_BoxByID : &m_PointByID, listing.m_iIndexedID},
      {listing.m_bBox ? &m_BoxByGenerateID : &m_PointByGenerateID, listing.m_iIndexedGenerateID}};
  for (const auto& key : keys) {
    IndexEntry* entry = key.first->Find(key.second);
    if (!entry) {
      m_bIndexStale = true;
      return;
    }
    if (--entry->m_iCount == 0)
      key.first->Erase(key.second);
    else if (entry->m_pFirst == o)
      entry->m_pFirst = nullptr;  // the next search walks for the new first
  }
}

void VQuenvarelSceneManager::RebuildEventObjectIndex() {
  m_BoxByID.Clear();
  m_BoxByGenerateID.Clear();
  m_PointByID.Clear();
  m_PointByGenerateID.Clear();
  m_bIndexStale = false;
  // In list order, so the first object of every identifier is its first match.
  for (auto* list : {&m_EventBoxList, &m_EventPointList})
    for (VEventObject* o : *list) IndexEventObject(o);
}

VEventObject* VQuenvarelSceneManager::FindIndexed(bool bBoxes, bool bByGenerateID, int id) {
  if (m_bIndexStale) RebuildEventObjectIndex();
  const std::vector<VEventObject*>& list = bBoxes ? m_EventBoxList : m_EventPointList;
  auto idOf = [bByGenerateID](const VEventObject* o) { return bByGenerateID ? o->GetGenerateID() : o->GetID(); };
  auto walk = [&]() -> VEventObject* {
    for (VEventObject* o : list)
      if (idOf(o) == id) return o;
    return nullptr;
  };
  EventObjectIndex& index = bBoxes ? (bByGenerateID ? m_BoxByGenerateID : m_BoxByID) : (bByGenerateID ? m_PointByGenerateID : m_PointByID);
  IndexEntry* entry = index.Find(id);
  if (entry && entry->m_pFirst && idOf(entry->m_pFirst) == id) return entry->m_pFirst;
  if (entry && !entry->m_pFirst) {
    // Its first object left: the walk finds the next one.
    VEventObject* first = walk();
    if (first && first->GetListing().m_iIndexedID == first->GetID() &&
        first->GetListing().m_iIndexedGenerateID == first->GetGenerateID()) {
      entry->m_pFirst = first;
      return first;
    }
    RebuildEventObjectIndex();
    return first;
  }
  // A miss, or a hit whose field no longer holds the identifier: written where the index
  // could not hear it. The walk answers and the index is built anew.
  VEventObject* found = walk();
  if (found || entry) RebuildEventObjectIndex();
  return found;
}

// Searches

VEventBox* VQuenvarelSceneManager::SearchEventBoxID(int id) {
  VEventObject* o = FindIndexed(true, id > kLargestDesignerID, id);
  if (!o) CDebugLog::GetInstance()->ShowLog(0, "SearchEventBoxID : VEventBox(%d) is not exist.", id);
  return static_cast<VEventBox*>(o);
}

VEventBox* VQuenvarelSceneManager::SearchEventBoxIDByLevel(int id, int level) {
  int32_t key = 0;
  VEventObject* o = ComputeEventLevelID(level, id, key) ? FindIndexed(true, true, key) : nullptr;
  if (!o) CDebugLog::GetInstance()->ShowLog(0, "VEventBox(%d) is empty.", id);
  return static_cast<VEventBox*>(o);
}

VEventPoint* VQuenvarelSceneManager::SearchEventPointID(int id) {
  VEventObject* o = FindIndexed(false, false, id);
  if (!o) CDebugLog::GetInstance()->ShowLog(0, "VEventPoint(%d) is empty.", id);
  return static_cast<VEventPoint*>(o);
}

VEventPoint* VQuenvarelSceneManager::SearchEventPointIDByLevel(int id, int level) {
  int32_t key = 0;
  VEventObject* o = ComputeEventLevelID(level, id, key) ? FindIndexed(false, true, key) : nullptr;
  if (!o) CDebugLog::GetInstance()->ShowLog(0, "VEventPoint(%d) is empty.", id);
  return static_cast<VEventPoint*>(o);
}

// Contacts

void VQuenvarelSceneManager::OnAfterCollisionedEventObject(const VEventObject& object, void* enter) {
  if (object.GetObjectType() != eEventObjectType_Box || !IsEventBox(&object)) return;
  int32_t value = 0;
  if (enter) memcpy(&value, enter, sizeof(value));
  VCallback* sender = &OnCollisionEventObjectCallBack;
  switch (BoxTypeOf(&object)) {
    case eEventBoxType_OpenMaze: {
      VMazeGUICallData data(sender, &object, value);
      OnCollisionEventObjectCallBack.TriggerCallbacks(&data);
      break;
    }
    case eEventBoxType_CheckSceneDirecting: {
      VLuaCallData data(sender, &object, value);
      OnCollisionEventObjectCallBack.TriggerCallbacks(&data);
      break;
    }
    default: {
      VEventObjectCallData data(sender, &object, value);
      OnCollisionEventObjectCallBack.TriggerCallbacks(&data);
      break;
    }
  }
}

// Batch files

void VQuenvarelSceneManager::DeleteEventObjectResources() {
  VEventObjectResourceManager::GlobalManager().DeleteAllResources();
  m_EventObjectResourceList.clear();
}

void VQuenvarelSceneManager::ReleaseEventObjectResources() {
  // The batches of the world that goes: each leaves the manager, unless the manager
  // has already let it go, and is freed when nobody else holds it.
  VEventObjectResourceManager& manager = VEventObjectResourceManager::GlobalManager();
  for (VEventObjectResource* resource : m_EventObjectResourceList) manager.RemoveResource(resource);
  m_EventObjectResourceList.clear();
}

int VQuenvarelSceneManager::LoadBatch(const char* szFileName, int iLevel, int iLayerMask) {
  CDebugLog* log = CDebugLog::GetInstance();
  // The log lines name the file after calls out: a copy of the caller's text.
  const VString fileName(szFileName ? szFileName : "");
  const char* name = fileName.AsChar();
  if (iLevel < 0 || iLevel >= EVENT_LEVEL_COUNT) {
    log->ShowLog(0, "LoadBatch(%s): level %d is outside 0..%d; nothing is loaded", name, iLevel, EVENT_LEVEL_COUNT - 1);
    return 0;
  }
  // Read the file afresh.
  DeleteEventObjectResources();
  // Held by the load itself: the placing walks the batch's table across entity creation and
  // log lines (calls out), where the host may let go of every resource or of the scene's
  // batches (a world de-initialised, this load asked for again), and the batch would go
  // with its last holder.
  const VEventObjectResourcePtr resource = VEventObjectResourceManager::GlobalManager().LoadEventObjectFile(name);
  if (!resource) {
    log->ShowLog(0, "LoadBatch(%s): the event batch could not be read; nothing is loaded", name);
    return 0;
  }
  m_EventObjectResourceList.push_back(resource);
  return PlaceEventObjects(resource->GetLevelInfoTable(iLevel, true, iLayerMask), iLevel, name);
}

int VQuenvarelSceneManager::PlaceEventObjects(const VEventInfoTable& table, int iLevel, const char* szFileName) {
  CDebugLog* log = CDebugLog::GetInstance();
  const char* name = szFileName ? szFileName : "";
  if (iLevel < 0 || iLevel >= EVENT_LEVEL_COUNT) return 0;
  // First find or create every entity and fill it, so that a failure leaves the scene as it was.
  // Each object the load takes in hand, with what the load did to it: made it, listed it, or
  // found it placed by hand (its state as found is kept until the whole load holds).
  struct Placement {
    VEventObject* pObject;
    const VEventObjectInfo* pInfo;
    bool bCreated;
    bool bListed = false;
    std::optional<VInterActionBox::FoundState> found;
  };
  std::vector<Placement> placements;
  placements.reserve(table.size());
  // How many of each kind this load lists, for the room in the lists.
  size_t boxesOfType[EVENT_BOX_TYPE_COUNT] = {}, pointsOfType[EVENT_POINT_TYPE_COUNT] = {};
  // Every box names the same model and every point the same: the disk is asked once for each.
  VFileAccessManager::LookupCacheScope lookups;
  // The entity class of each box and point type, looked up once.
  VType* boxClasses[EVENT_BOX_TYPE_COUNT] = {};
  VType* pointClasses[EVENT_POINT_TYPE_COUNT] = {};
  // The scene's entities by key (letter case ignored, the first in the engine's order),
  // gathered once when an interaction record asks; boxes this load makes join it.
  std::unordered_map<std::string, VisBaseEntity_cl*> byKey;
  bool keysGathered = false;
  auto keyOf = [](const char* key) {
    std::string k(key ? key : "");
    for (char& c : k)
      if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return k;
  };
  auto searchKey = [&](const char* key) -> VisBaseEntity_cl* {
    if (!keysGathered) {
      for (VisBaseEntity_cl* e : Vision::Game.GetEntities())
        if (e && !e->IsDisposing() && *e->GetObjectKey()) byKey.try_emplace(keyOf(e->GetObjectKey()), e);
      keysGathered = true;
    }
    auto it = byKey.find(keyOf(key));
    return it == byKey.end() ? nullptr : it->second;
  };
  // Puts back what the load did, last first: every object it listed leaves the lists and
  // indexes, what it made is removed and a box it found is put back as it was found. A
  // found box's move back is heard: an exception there is reported, and the rest goes on.
  auto undo = [&]() {
    for (auto it = placements.rbegin(); it != placements.rend(); ++it) {
      const Placement& p = *it;
      if (p.bListed) ForgetEventObject(p.pObject);
      if (p.bCreated)
        Vision::Game.RemoveEntity(p.pObject);
      else if (p.found)
        VNoThrow::Run("LoadBatch: putting back a box found in the scene",
                      [&] { static_cast<VInterActionBox*>(p.pObject)->PutBack(*p.found); });
    }
    return 0;
  };
  // What the load made is its own until it is listed, and the entities' making and placing
  // call out (an event object's code, what hears its move): a callee's exception undoes the
  // load as a failure does before it goes on (the objects it listed leave the lists, the
  // entities it made are removed and the boxes it found are put back), so that the scene is
  // as it was and none is left in the game placed by no load.
  try {
    for (const auto& entry : table) {
      const VEventObjectInfo& info = *entry.second;
      const int type = info.GetTypeNumber();
      VType** entityClass = nullptr;
      const char* className = nullptr;
      const char* model = nullptr;
      VisBaseEntity_cl* entity = nullptr;
      bool created = true;
      if (info.m_eObjectType == eEventObjectType_Box && type == eEventBoxType_InteractionObjectBox) {
        if (!static_cast<const VInterActionBoxInfo&>(info).m_sObjectKey[0]) continue;
      } else if (info.m_eObjectType == eEventObjectType_Box) {
        className = GetEventBoxClassName(type);
        if (className) entityClass = &boxClasses[type];
        model = kEventBoxModel;
      } else if (info.m_eObjectType == eEventObjectType_Point) {
        className = GetEventPointClassName(type);
        if (className) entityClass = &pointClasses[type];
        model = kEventPointModel;
      } else {
        continue;
      }
      if (model && !className) continue;  // a type without an entity class
      // Every road gives the object the level's identifier; one that does not fit is left out.
      int32_t levelID = 0;
      if (!ComputeEventLevelID(iLevel, info.m_ID, levelID)) {
        log->ShowLog(1, "LoadBatch(%s): event object %d has no identifier on level %d; it is left out", name, info.m_ID, iLevel);
        continue;
      }
      if (!model) {
        // An interaction box placed by hand in the scene takes the record's data.
        const char* key = static_cast<const VInterActionBoxInfo&>(info).m_sObjectKey;
        VisBaseEntity_cl* found = searchKey(key);
        if (found && found->IsOfType(V_RUNTIME_CLASS(VInterActionBox))) {
          entity = found;
          created = false;
        } else {
          entity = Vision::Game.CreateEntity("VInterActionBox", hkvVec3(0, 0, 0), kEventBoxModel);
          if (entity) entity->SetMesh(static_cast<const char*>(nullptr));
        }
      } else {
        if (!*entityClass) *entityClass = VType::FindType(className);
        if (*entityClass) entity = Vision::Game.CreateEntity(*entityClass, hkvVec3(0, 0, 0), model);
      }
      if (!entity || !entity->IsOfType(V_RUNTIME_CLASS(VEventObject))) {
        log->ShowLog(0, "LoadBatch(%s): the entity of event object %d could not be created", name, info.m_ID);
        if (entity && created) Vision::Game.RemoveEntity(entity);
        return undo();
      }
      VEventObject* object = static_cast<VEventObject*>(entity);
      placements.push_back({object, &info, created, false, std::nullopt});
      if (info.m_eObjectType == eEventObjectType_Point) {
        if (type >= 0 && type < EVENT_POINT_TYPE_COUNT) ++pointsOfType[type];
      } else if (type >= 0 && type < EVENT_BOX_TYPE_COUNT) {
        ++boxesOfType[type];
      }
      // A box found in the scene takes the record only when the whole load holds.
      if (created && !object->ApplyInfo(info)) {
        log->ShowLog(0, "LoadBatch(%s): event object %d does not match its entity class %s", name, info.m_ID,
                     object->GetTypeId()->GetName());
        return undo();
      }
      if (created && keysGathered && *object->GetObjectKey()) byKey.try_emplace(keyOf(object->GetObjectKey()), object);
    }
    for (Placement& p : placements) {
      if (p.bCreated) continue;
      p.found = static_cast<VInterActionBox*>(p.pObject)->GetFoundState();
      if (p.pObject->ApplyInfo(*p.pInfo)) continue;
      log->ShowLog(0, "LoadBatch(%s): event object %d does not match its entity class %s", name, p.pInfo->m_ID,
                   p.pObject->GetTypeId()->GetName());
      return undo();
    }

    // Room for the new objects in the lists (by the kinds their records name) and the
    // identifier indexes at once.
    for (int t = 0; t < EVENT_BOX_TYPE_COUNT; ++t)
      if (boxesOfType[t]) m_SortedEventBoxList[t].reserve(m_SortedEventBoxList[t].size() + boxesOfType[t]);
    for (int t = 0; t < EVENT_POINT_TYPE_COUNT; ++t)
      if (pointsOfType[t]) m_SortedEventPointList[t].reserve(m_SortedEventPointList[t].size() + pointsOfType[t]);
    if (boxesOfType[eEventBoxType_InteractionObjectBox])
      m_InteractionBoxes.Reserve((size_t)m_InteractionBoxes.GetCount() + boxesOfType[eEventBoxType_InteractionObjectBox]);
    size_t points = 0;
    for (size_t n : pointsOfType) points += n;
    const size_t boxes = placements.size() - points;
    m_EventBoxList.reserve(m_EventBoxList.size() + boxes);
    m_EventPointList.reserve(m_EventPointList.size() + points);
    for (EventObjectIndex* index : {&m_BoxByID, &m_BoxByGenerateID}) index->Reserve(index->Size() + boxes);
    for (EventObjectIndex* index : {&m_PointByID, &m_PointByGenerateID}) index->Reserve(index->Size() + points);
    for (size_t i = 0; i < placements.size(); ++i) {
      // The entities were made a while ago and have left the cache: the one after next is
      // asked for from memory while this one is placed (the whole object: placing touches
      // most of it).
      if (i + 2 < placements.size()) {
        const char* next = reinterpret_cast<const char*>(placements[i + 2].pObject);
        for (size_t offset = 0; offset < sizeof(VEventBox); offset += 64) __builtin_prefetch(next + offset, 1);
      }
      Placement& p = placements[i];
      p.pObject->PlaceForLevel(iLevel);
      // Marked before the listing, which may call out: the undo takes off only what this
      // load listed (a found box may be listed already).
      p.bListed = !p.pObject->IsInSceneLists();
      AppendEventObject(p.pObject);
    }
  } catch (...) {
    undo();
    throw;
  }
  return 1;
}

int VQuenvarelSceneManager::GetMonsterInfoFromBatchFile(const char* szFileName, int iLevel, std::map<uint32_t, int>& counts) {
  if (!szFileName || !*szFileName) return 0;
  VEventObjectResourceManager& manager = VEventObjectResourceManager::GlobalManager();
  // Held for the walk: making the level's table writes log lines (a level outside the batch,
  // a record that fits no level), calls out where a host may load another batch or
  // de-initialise the world, and the batch would go with the scene's hold on it.
  VEventObjectResourcePtr resource = manager.FindResource(szFileName);
  if (!resource) resource = manager.FindResource(VPathHelper::AddExtension(szFileName, "vbatch"));
  if (!resource) return 0;
  const VEventInfoTable& table = resource->GetLevelInfoTable(iLevel, false, 0);
  for (const auto& entry : table) {
    const VEventObjectInfo& info = *entry.second;
    if (info.m_eObjectType != eEventObjectType_Box || info.GetTypeNumber() != eEventBoxType_MonsterSpawn) continue;
    const VMonsterSpawnInfo& spawn = static_cast<const VMonsterSpawnInfo&>(info);
    const int64_t maxCount = std::max<int64_t>(0, spawn.m_iMaxEntityCount);
    for (int n = 0; n < VMonsterSpawnInfo::SPAWN_SLOT_COUNT; ++n) {
      if (spawn.m_iMonsterID[n] <= 0 || spawn.m_eType[n] != 0) continue;
      const uint32_t monster = (uint32_t)spawn.m_iMonsterID[n];
      if (spawn.m_iChance[n] < kCertainChance) {
        counts[monster] = kMonsterCountCap;
        continue;
      }
      auto it = counts.find(monster);
      const int64_t sum = (it == counts.end() ? 0 : (int64_t)it->second) + maxCount;
      counts[monster] = (int)std::min<int64_t>(sum, kMonsterCountCap);
    }
  }
  return 1;
}

// Doors

void VQuenvarelSceneManager::AddGateEntity(VisBaseEntity_cl& entity) {
  std::erase_if(m_GateEntityCollection, [](const VisBaseEntityWeakRef& e) { return !e; });
  if (m_GateEntityCollection.size() == m_GateEntityCollection.capacity())
    m_GateEntityCollection.reserve(m_GateEntityCollection.size() + std::max<size_t>(m_GateEntityCollection.size() / 4, 10));
  m_GateEntityCollection.emplace_back(&entity);
}

void VQuenvarelSceneManager::DeleteGateEntity(VisBaseEntity_cl& entity) {
  if (m_TargetGate == &entity) m_TargetGate = nullptr;
  auto it = std::find(m_GateEntityCollection.begin(), m_GateEntityCollection.end(), &entity);
  if (it != m_GateEntityCollection.end()) m_GateEntityCollection.erase(it);
}

void VQuenvarelSceneManager::ClearGateEntitiesList() {
  m_TargetGate = nullptr;
  m_GateEntityCollection.clear();
}

// Frame work

void VQuenvarelSceneManager::TickInteractionBoxes(float dt) {
  // Only interaction boxes are listed, and only while they live.
  m_InteractionBoxes.ForEach([dt](VEventObject* box) { static_cast<VInterActionBox*>(box)->Tick(dt); });
}

void VQuenvarelSceneManager::DrawEditorLinkLines() {
  const VColorRef red(255, 0, 0, 255), blue(0, 0, 255, 255);
  auto shown = [](const VEventObject* o) { return o->GetVisibleBitmask() != 0; };
  auto onLayer = [this](const VEventObject* o) { return ((unsigned int)o->GetLayerBitmask() & m_iVisibleLayerBitmask) != 0; };
  VisRenderer_cl& renderer = Vision::Renderer;
  const std::vector<VEventObject*>& spawnBoxes = m_SortedEventBoxList[eEventBoxType_MonsterSpawn];
  constexpr size_t kNone = (size_t)-1;
  const std::pair<size_t, size_t> none(kNone, kNone);

  // Once per frame, when a line asks: the spawn boxes of each event identifier as a chain
  // in list order, and the first two points of each type and identifier.
  bool spawnIndexed = false, pointsIndexed = false;
  auto indexSpawnBoxes = [&]() {
    if (spawnIndexed) return;
    spawnIndexed = true;
    m_LinkSpawnBoxes.Clear();
    m_LinkSpawnBoxes.Reserve(spawnBoxes.size());
    m_LinkSpawnNext.assign(spawnBoxes.size(), kNone);
    for (size_t i = spawnBoxes.size(); i-- > 0;) {
      size_t& first = m_LinkSpawnBoxes.At(spawnBoxes[i]->GetID(), none).first;
      m_LinkSpawnNext[i] = first;
      first = i;
    }
  };
  auto indexPoints = [&]() {
    if (pointsIndexed) return;
    pointsIndexed = true;
    for (int t = 0; t < EVENT_POINT_TYPE_COUNT; ++t) {
      const std::vector<VEventObject*>& points = m_SortedEventPointList[t];
      m_LinkPoints[t].Clear();
      m_LinkPoints[t].Reserve(points.size());
      for (size_t i = 0; i < points.size(); ++i) {
        std::pair<size_t, size_t>& at = m_LinkPoints[t].At(points[i]->GetID(), none);
        if (at.first == kNone) at.first = i;
        else if (at.second == kNone) at.second = i;
      }
    }
  };

  // Check boxes to the spawn boxes they watch (every spawn box with the identifier).
  for (int type : {(int)eEventBoxType_CheckEventSpawn, (int)eEventBoxType_CheckMonsterSpawn}) {
    for (VEventObject* src : m_SortedEventBoxList[type]) {
      if (!onLayer(src) || !shown(src)) continue;
      for (int i = 0; i < 10; ++i) {
        const int id = type == eEventBoxType_CheckEventSpawn ? static_cast<VCheckEventSpawnBox*>(src)->GetCheckBoxID(i)
                                                             : static_cast<VCheckMonsterSpawnBox*>(src)->GetCheckBoxID(i);
        if (id == 0) continue;
        indexSpawnBoxes();
        const std::pair<size_t, size_t>* at = m_LinkSpawnBoxes.Find(id);
        for (size_t k = at ? at->first : kNone; k != kNone; k = m_LinkSpawnNext[k])
          if (shown(spawnBoxes[k])) renderer.DrawLine(src->GetPosition(), spawnBoxes[k]->GetPosition(), red, 1.0f);
      }
    }
  }
  // Spawn boxes to their first waypoint of each point type.
  for (VEventObject* src : spawnBoxes) {
    if (!onLayer(src)) continue;
    const int wp = static_cast<VMonsterSpawnBox*>(src)->GetWayPoint();
    if (wp == 0) continue;
    indexPoints();
    for (int t = 0; t < EVENT_POINT_TYPE_COUNT; ++t) {
      const std::pair<size_t, size_t>* at = m_LinkPoints[t].Find(wp);
      VEventObject* dst = at ? m_SortedEventPointList[t][at->first] : nullptr;
      if (dst && shown(dst)) renderer.DrawLine(src->GetPosition(), dst->GetPosition(), blue, 1.0f);
    }
  }
  // Points to their next point of the same type (the first other point with that identifier).
  for (int t = 0; t < EVENT_POINT_TYPE_COUNT; ++t) {
    const std::vector<VEventObject*>& points = m_SortedEventPointList[t];
    for (VEventObject* src : points) {
      if (!onLayer(src) || !src->IsOfType(V_RUNTIME_CLASS(VWayPoint))) continue;
      const int next = static_cast<VWayPoint*>(src)->GetNextPoint();
      if (next == 0) continue;
      indexPoints();
      const std::pair<size_t, size_t>* at = m_LinkPoints[t].Find(next);
      if (!at) continue;
      size_t k = points[at->first] != src ? at->first : at->second;
      if (k != kNone && shown(points[k])) renderer.DrawLine(src->GetPosition(), points[k]->GetPosition(), blue, 1.0f);
    }
  }
}

void VQuenvarelSceneManager::RenderEventObjectMarkers() {
  if (!m_spBoxMarker) {
    m_spBoxMarker = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(0, 0, 0), "System/EventBox.model");
    if (m_spBoxMarker) m_spBoxMarker->SetVisibleBitmask(0);  // drawn only through the marker pass
  }
  if (!m_spPointMarker) {
    m_spPointMarker = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(0, 0, 0), "System/EventPoint.model");
    if (m_spPointMarker) m_spPointMarker->SetVisibleBitmask(0);
  }
  if (!m_spEventObjectEffect) {
    VShaderEffectLib* lib = Vision::Shaders.LoadShaderLibrary("shaders\\GameSystem.ShaderLib", 1);
    VTechniqueConfig cfg;
    m_spEventObjectEffect = lib ? Vision::Shaders.CreateTechnique("EventObjectEffect", nullptr, &cfg, 0, lib) : nullptr;
  }
  if (!m_spEventObjectEffect) return;
  // A marker's draw runs the passes' callbacks (calls out): they may release the markers and
  // the technique (held here for the walk), take objects off the lists or list others. Each
  // list is walked as it stood when the pass began, an object only while it is still listed
  // at its turn; the event objects are entities and live through the frame.
  const VCompiledTechniquePtr effect = m_spEventObjectEffect;
  VisRenderContext_cl* ctx = VisRenderContext_cl::GetMainRenderContext();
  const std::pair<const std::vector<VEventObject*>*, VSmartPtr<VisBaseEntity_cl>> groups[2] = {{&m_EventBoxList, m_spBoxMarker},
                                                                                             {&m_EventPointList, m_spPointMarker}};
  for (const auto& group : groups) {
    VisBaseEntity_cl* const marker = group.second;
    if (!marker) continue;
    const size_t first = m_MarkerWalk.size();
    struct EndOfWalk {
      std::vector<VEventObject*>& walk;
      size_t first;
      ~EndOfWalk() { walk.resize(first); }
    } end{m_MarkerWalk, first};
    m_MarkerWalk.insert(m_MarkerWalk.end(), group.first->begin(), group.first->end());
    const size_t last = m_MarkerWalk.size();
    for (size_t at = first; at < last; ++at) {
      VEventObject* o = m_MarkerWalk[at];
      if (!o->IsInSceneLists()) continue;
      if (((unsigned int)o->GetLayerBitmask() & m_iVisibleLayerBitmask) == 0) continue;
      if (o->GetVisibleBitmask() == 0 && !m_bEventBoxVisible) continue;
      if (!o->GetShowCustomEntity()) continue;
      marker->SetPosition(o->GetPosition());
      marker->SetScaling(o->GetScaling());
      marker->SetOrientation(o->GetOrientation());
      marker->SetUserData(o);
      for (int i = 0; i < effect->GetShaderCount(); ++i)
        if (VCompiledShaderPass* pass = effect->GetShader(i))
          Vision::RenderLoopHelper.RenderEntityWithShader(marker->GetMeshFileName(), *pass, o);
      float x = 0.0f, y = 0.0f;
      if (m_bEventBoxVisible && ProjectToScreen(ctx, o->GetPosition(), x, y)) {
        const char* key = o->GetObjectKey();
        Vision::Message.Print((int)x, (int)y, "%s(%d)", (key && *key) ? key : o->GetTypeId()->GetName(), o->GetID());
      }
    }
  }
}

void VQuenvarelSceneManager::ReleaseEventObjectMarkers() {
  for (VSmartPtr<VisBaseEntity_cl>* marker : {&m_spBoxMarker, &m_spPointMarker}) {
    if (*marker && VisGame_cl::IsAlive() && Vision::Game.IsEntityInGame(*marker)) Vision::Game.RemoveEntity(*marker);
    *marker = nullptr;
  }
  m_spEventObjectEffect = nullptr;
}

VisBaseEntity_cl* VQuenvarelSceneManager::CollisionGateEntity(const hkvVec3& vStart, const hkvVec3& vEnd, hkvVec3& vHitPoint) {
  VisEntityCollection_cl gates((int)m_GateEntityCollection.size());
  for (const VisBaseEntityWeakRef& gate : m_GateEntityCollection) gates.AppendEntry(gate.Get());
  VisTraceLineInfo_t info;
  if (!Vision::CollisionToolkit.TraceLineEntities(vStart, vEnd, gates, &info, 0x484) || !info.colliderEntity) return nullptr;
  vHitPoint = info.touchPoint;
  return info.colliderEntity;
}

eCItemSlotType VQuenvarelSceneManager::GenerateCItemType(e_EQUIP_SLOT_TYPE eSlot) {
  // Host equip-slot code -> item slot: 1, 2 the weapons; 11..20 one on one; 21..24 skip 12 and 13.
  switch ((int)eSlot) {
    case 1: return (eCItemSlotType)0;
    case 2: return (eCItemSlotType)1;
    default: break;
  }
  if (eSlot >= 11 && eSlot <= 20) return (eCItemSlotType)(eSlot - 9);
  if (eSlot >= 21 && eSlot <= 24) return (eCItemSlotType)(eSlot - 7);
  return eCItemSlotType_None;
}
