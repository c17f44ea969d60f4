// The scene manager's event-object part: the lists of boxes and points, the
// searches by identifier, contact reporting, batch loading, the monster counts
// of a batch, the door collection, and the editor's markers and link lines.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/VFileAccessManager.h"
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

// The unique identifier of an event identifier on a level, when it fits 32 bits.
bool LevelKey(int id, int level, int& key) {
  const int64_t k = (int64_t)id + ((int64_t)level + 1) * EVENT_LEVEL_ID_SPACING;
  if (k < INT32_MIN || k > INT32_MAX) return false;
  key = (int)k;
  return true;
}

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
  if (!o || o->IsInSceneLists() || m_Listed.count(o)) return;
  ListedEventObject listed{false, 0, o->GetID(), o->GetGenerateID()};
  if (IsEventBox(o)) {
    m_EventBoxList.push_back(o);
    const int type = BoxTypeOf(o);
    listed = {true, type, o->GetID(), o->GetGenerateID()};
    if (type >= 0 && type < EVENT_BOX_TYPE_COUNT)
      m_SortedEventBoxList[type].push_back(o);
    else
      CDebugLog::GetInstance()->ShowLog(1, "VEventBox(%d): box type %d is unknown; it is listed only among all boxes", o->GetID(), type);
  } else if (IsEventPoint(o)) {
    m_EventPointList.push_back(o);
    const int type = PointTypeOf(o);
    listed = {false, type, o->GetID(), o->GetGenerateID()};
    if (type >= 0 && type < EVENT_POINT_TYPE_COUNT)
      m_SortedEventPointList[type].push_back(o);
    else
      CDebugLog::GetInstance()->ShowLog(1, "VEventPoint(%d): point type %d is unknown; it is listed only among all points", o->GetID(), type);
  } else {
    return;
  }
  o->SetInSceneLists(true);
  m_Listed.emplace(o, listed);
  IndexEventObject(o, listed);
  // Whoever lists an object must hear when it goes away.
  if (!VEventObject::GetRegistry()) VEventObject::SetRegistry(this);
}

void VQuenvarelSceneManager::RemoveFromLists(VEventObject* o, bool bAllOccurrences) {
  auto it = o ? m_Listed.find(o) : m_Listed.end();
  if (it == m_Listed.end()) return;
  const ListedEventObject listed = it->second;
  m_Listed.erase(it);
  UnindexEventObject(o, listed);
  const int type = listed.m_iType;
  if (listed.m_bBox) {
    EraseFirst(m_EventBoxList, o, bAllOccurrences);
    if (type >= 0 && type < EVENT_BOX_TYPE_COUNT) EraseFirst(m_SortedEventBoxList[type], o, bAllOccurrences);
  } else {
    EraseFirst(m_EventPointList, o, bAllOccurrences);
    if (type >= 0 && type < EVENT_POINT_TYPE_COUNT) EraseFirst(m_SortedEventPointList[type], o, bAllOccurrences);
  }
  o->SetInSceneLists(false);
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

void VQuenvarelSceneManager::OnEventObjectIDChanged(VEventObject*) { m_bIndexStale = true; }

void VQuenvarelSceneManager::EmptyEventLists() {
  for (VEventObject* o : m_EventBoxList) o->SetInSceneLists(false);
  for (VEventObject* o : m_EventPointList) o->SetInSceneLists(false);
  m_EventBoxList.clear();
  m_EventPointList.clear();
  for (auto& l : m_SortedEventBoxList) l.clear();
  for (auto& l : m_SortedEventPointList) l.clear();
  m_BoxByID.clear();
  m_BoxByGenerateID.clear();
  m_PointByID.clear();
  m_PointByGenerateID.clear();
  m_Listed.clear();
  m_bIndexStale = false;
}

// Identifier indexes

void VQuenvarelSceneManager::IndexEventObject(VEventObject* o, const ListedEventObject& listed) {
  if (m_bIndexStale) return;
  (listed.m_bBox ? m_BoxByID : m_PointByID)[listed.m_iID].push_back(o);
  (listed.m_bBox ? m_BoxByGenerateID : m_PointByGenerateID)[listed.m_iGenerateID].push_back(o);
}

void VQuenvarelSceneManager::UnindexEventObject(VEventObject* o, const ListedEventObject& listed) {
  if (m_bIndexStale) return;
  const bool box = listed.m_bBox;
  const std::pair<EventObjectIndex*, int> entries[2] = {{box ? &m_BoxByID : &m_PointByID, listed.m_iID},
                                                       {box ? &m_BoxByGenerateID : &m_PointByGenerateID, listed.m_iGenerateID}};
  for (const auto& entry : entries) {
    auto it = entry.first->find(entry.second);
    if (it == entry.first->end()) {
      m_bIndexStale = true;
      return;
    }
    std::vector<VEventObject*>& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), o), v.end());
    if (v.empty()) entry.first->erase(it);
  }
}

void VQuenvarelSceneManager::RebuildEventObjectIndex() {
  m_BoxByID.clear();
  m_BoxByGenerateID.clear();
  m_PointByID.clear();
  m_PointByGenerateID.clear();
  m_bIndexStale = false;
  // The objects are alive (they leave the lists before they go): take their identifiers anew.
  for (auto* list : {&m_EventBoxList, &m_EventPointList}) {
    for (VEventObject* o : *list) {
      ListedEventObject& listed = m_Listed[o];
      listed.m_iID = o->GetID();
      listed.m_iGenerateID = o->GetGenerateID();
      IndexEventObject(o, listed);
    }
  }
}

VEventObject* VQuenvarelSceneManager::FindIndexed(bool bBoxes, bool bByGenerateID, int id) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (m_bIndexStale) RebuildEventObjectIndex();
    const EventObjectIndex& index = bBoxes ? (bByGenerateID ? m_BoxByGenerateID : m_BoxByID) : (bByGenerateID ? m_PointByGenerateID : m_PointByID);
    auto it = index.find(id);
    if (it == index.end() || it->second.empty()) return nullptr;
    VEventObject* o = it->second.front();
    // An identifier written behind the lists' back: index again and ask once more.
    if ((bByGenerateID ? o->GetGenerateID() : o->GetID()) == id) return o;
    m_bIndexStale = true;
  }
  return nullptr;
}

// Searches

VEventBox* VQuenvarelSceneManager::SearchEventBoxID(int id) {
  VEventObject* o = FindIndexed(true, id > kLargestDesignerID, id);
  if (!o) CDebugLog::GetInstance()->ShowLog(0, "SearchEventBoxID : VEventBox(%d) is not exist.", id);
  return static_cast<VEventBox*>(o);
}

VEventBox* VQuenvarelSceneManager::SearchEventBoxIDByLevel(int id, int level) {
  int key = 0;
  VEventObject* o = LevelKey(id, level, key) ? FindIndexed(true, true, key) : nullptr;
  if (!o) CDebugLog::GetInstance()->ShowLog(0, "VEventBox(%d) is empty.", id);
  return static_cast<VEventBox*>(o);
}

VEventPoint* VQuenvarelSceneManager::SearchEventPointID(int id) {
  VEventObject* o = FindIndexed(false, false, id);
  if (!o) CDebugLog::GetInstance()->ShowLog(0, "VEventPoint(%d) is empty.", id);
  return static_cast<VEventPoint*>(o);
}

VEventPoint* VQuenvarelSceneManager::SearchEventPointIDByLevel(int id, int level) {
  int key = 0;
  VEventObject* o = LevelKey(id, level, key) ? FindIndexed(false, true, key) : nullptr;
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

int VQuenvarelSceneManager::LoadBatch(const char* szFileName, int iLevel, int iLayerMask) {
  CDebugLog* log = CDebugLog::GetInstance();
  const char* name = szFileName ? szFileName : "";
  if (iLevel < 0 || iLevel >= EVENT_LEVEL_COUNT) {
    log->ShowLog(0, "LoadBatch(%s): level %d is outside 0..%d; nothing is loaded", name, iLevel, EVENT_LEVEL_COUNT - 1);
    return 0;
  }
  // Read the file afresh.
  DeleteEventObjectResources();
  VEventObjectResource* resource = VEventObjectResourceManager::GlobalManager().LoadEventObjectFile(name);
  if (!resource) {
    log->ShowLog(0, "LoadBatch(%s): the event batch could not be read; nothing is loaded", name);
    return 0;
  }
  m_EventObjectResourceList.push_back(resource);
  const VEventInfoTable& table = resource->GetLevelInfoTable(iLevel, true, iLayerMask);

  // First find or create every entity, so that a failure leaves the scene as it was.
  struct Placement {
    VEventObject* pObject;
    const VEventObjectInfo* pInfo;
    bool bCreated;
  };
  std::vector<Placement> placements;
  placements.reserve(table.size());
  bool failed = false;
  // Every box names the same model and every point the same: the disk is asked once for each.
  VFileAccessManager::LookupCacheScope lookups;
  for (const auto& entry : table) {
    const VEventObjectInfo& info = *entry.second;
    const int type = info.GetTypeNumber();
    const char* className = nullptr;
    const char* model = nullptr;
    VisBaseEntity_cl* entity = nullptr;
    bool created = true;
    if (info.m_eObjectType == eEventObjectType_Box) {
      if (type == eEventBoxType_InteractionObjectBox) {
        const char* key = static_cast<const VInterActionBoxInfo&>(info).m_sObjectKey;
        if (!key[0]) continue;
        // A box placed by hand in the scene takes the record's data.
        VisBaseEntity_cl* found = Vision::Game.SearchEntity(key);
        if (found && found->IsOfType(V_RUNTIME_CLASS(VInterActionBox))) {
          entity = found;
          created = false;
        } else {
          entity = Vision::Game.CreateEntity("VInterActionBox", hkvVec3(0, 0, 0), kEventBoxModel);
          if (entity) entity->SetMesh(static_cast<const char*>(nullptr));
        }
      } else {
        className = GetEventBoxClassName(type);
        model = kEventBoxModel;
      }
    } else if (info.m_eObjectType == eEventObjectType_Point) {
      className = GetEventPointClassName(type);
      model = kEventPointModel;
    } else {
      continue;
    }
    if (!entity) {
      if (model && !className) continue;  // a type without an entity class
      if (className) entity = Vision::Game.CreateEntity(className, hkvVec3(0, 0, 0), model);
    }
    if (!entity || !entity->IsOfType(V_RUNTIME_CLASS(VEventObject))) {
      log->ShowLog(0, "LoadBatch(%s): the entity of event object %d could not be created", name, info.m_ID);
      if (entity && created) Vision::Game.RemoveEntity(entity);
      failed = true;
      break;
    }
    placements.push_back({static_cast<VEventObject*>(entity), &info, created});
  }
  if (failed) {
    for (const Placement& p : placements) {
      if (!p.bCreated) continue;
      ForgetEventObject(p.pObject);
      Vision::Game.RemoveEntity(p.pObject);
    }
    return 0;
  }

  for (const Placement& p : placements) {
    if (!p.pObject->ApplyInfo(*p.pInfo)) {
      log->ShowLog(1, "LoadBatch(%s): event object %d does not match its entity class", name, p.pInfo->m_ID);
      continue;
    }
    p.pObject->PlaceForLevel(iLevel);
    AppendEventObject(p.pObject);
  }
  return 1;
}

int VQuenvarelSceneManager::GetMonsterInfoFromBatchFile(const char* szFileName, int iLevel, std::map<uint32_t, int>& counts) {
  if (!szFileName || !*szFileName) return 0;
  VEventObjectResourceManager& manager = VEventObjectResourceManager::GlobalManager();
  VEventObjectResource* resource = manager.FindResource(szFileName);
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
  // A box's tick may change the list; tick the boxes that were listed when the frame began.
  const std::vector<VEventObject*> boxes = m_SortedEventBoxList[eEventBoxType_InteractionObjectBox];
  for (VEventObject* o : boxes) {
    const auto& now = m_SortedEventBoxList[eEventBoxType_InteractionObjectBox];
    if (std::find(now.begin(), now.end(), o) == now.end()) continue;
    if (o->IsOfType(V_RUNTIME_CLASS(VInterActionBox))) static_cast<VInterActionBox*>(o)->Tick(dt);
  }
}

void VQuenvarelSceneManager::DrawEditorLinkLines() {
  const VColorRef red(255, 0, 0, 255), blue(0, 0, 255, 255);
  auto shown = [](const VEventObject* o) { return o->GetVisibleBitmask() != 0; };
  auto onLayer = [this](const VEventObject* o) { return ((unsigned int)o->GetLayerBitmask() & m_iVisibleLayerBitmask) != 0; };
  VisRenderer_cl& renderer = Vision::Renderer;

  // Check boxes to the spawn boxes they watch.
  for (int type : {(int)eEventBoxType_CheckEventSpawn, (int)eEventBoxType_CheckMonsterSpawn}) {
    for (VEventObject* src : m_SortedEventBoxList[type]) {
      if (!onLayer(src) || !shown(src)) continue;
      for (int i = 0; i < 10; ++i) {
        const int id = type == eEventBoxType_CheckEventSpawn ? static_cast<VCheckEventSpawnBox*>(src)->GetCheckBoxID(i)
                                                             : static_cast<VCheckMonsterSpawnBox*>(src)->GetCheckBoxID(i);
        if (id == 0) continue;
        for (VEventObject* dst : m_SortedEventBoxList[eEventBoxType_MonsterSpawn])
          if (dst->GetID() == id && shown(dst)) renderer.DrawLine(src->GetPosition(), dst->GetPosition(), red, 1.0f);
      }
    }
  }
  // Spawn boxes to their first waypoint of each point type.
  for (VEventObject* src : m_SortedEventBoxList[eEventBoxType_MonsterSpawn]) {
    if (!onLayer(src)) continue;
    const int wp = static_cast<VMonsterSpawnBox*>(src)->GetWayPoint();
    if (wp == 0) continue;
    for (const auto& points : m_SortedEventPointList) {
      auto it = std::find_if(points.begin(), points.end(), [wp](const VEventObject* p) { return p->GetID() == wp; });
      if (it != points.end() && shown(*it)) renderer.DrawLine(src->GetPosition(), (*it)->GetPosition(), blue, 1.0f);
    }
  }
  // Points to their next point of the same type.
  for (const auto& points : m_SortedEventPointList) {
    for (VEventObject* src : points) {
      if (!onLayer(src) || !src->IsOfType(V_RUNTIME_CLASS(VWayPoint))) continue;
      const int next = static_cast<VWayPoint*>(src)->GetNextPoint();
      if (next == 0) continue;
      auto it = std::find_if(points.begin(), points.end(), [&](const VEventObject* p) { return p != src && p->GetID() == next; });
      if (it != points.end() && shown(*it)) renderer.DrawLine(src->GetPosition(), (*it)->GetPosition(), blue, 1.0f);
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
  VisRenderContext_cl* ctx = VisRenderContext_cl::GetMainRenderContext();
  const std::pair<const std::vector<VEventObject*>*, VisBaseEntity_cl*> groups[2] = {{&m_EventBoxList, m_spBoxMarker.GetPtr()},
                                                                                    {&m_EventPointList, m_spPointMarker.GetPtr()}};
  for (const auto& group : groups) {
    VisBaseEntity_cl* marker = group.second;
    if (!marker) continue;
    for (VEventObject* o : *group.first) {
      if (((unsigned int)o->GetLayerBitmask() & m_iVisibleLayerBitmask) == 0) continue;
      if (o->GetVisibleBitmask() == 0 && !m_bEventBoxVisible) continue;
      if (!o->GetShowCustomEntity()) continue;
      marker->SetPosition(o->GetPosition());
      marker->SetScaling(o->GetScaling());
      marker->SetOrientation(o->GetOrientation());
      marker->SetUserData(o);
      for (int i = 0; i < m_spEventObjectEffect->GetShaderCount(); ++i)
        if (VCompiledShaderPass* pass = m_spEventObjectEffect->GetShader(i)) Vision::RenderLoopHelper.RenderEntityWithShader(marker->GetMeshFileName(), *pass);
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
