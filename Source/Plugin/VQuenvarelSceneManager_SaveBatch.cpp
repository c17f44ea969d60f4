// The scene manager's batch saving (editor only): stored identifiers, the
// duplicate check, sector planes, portal-exit parents, the sectors of spawn and
// server-gate boxes and the points' corners, then the event batch file.
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "Base/VPathHelper.h"
#include "EventObjects/VEventBatchWriter.h"
#include "EventObjects/VEventBox.h"
#include "EventObjects/VMonsterSpawnBox.h"
#include "EventObjects/VPortalBox.h"
#include "EventObjects/VPortalExitBox.h"
#include "EventObjects/VSectorBox.h"
#include "EventObjects/VServerGateBox.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Windows/VWindows.h"

namespace {
// The longest path the file system takes.
constexpr size_t kMaxPathLength = 259;

// Shows a refusal to the designer: no owner window, the system's caption, an OK button.
void ShowRefusal(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ShowRefusal(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  CDebugLog::GetInstance()->ShowLog(1, "SaveBatch: %s", text);
  MessageBoxA(nullptr, text, nullptr, MB_OK);
}

const char* ClassName(const VEventObject* o) { return o->GetTypeId()->GetName(); }

// The stored unique identifier of an object: m_ID + 100000 x its lowest layer index 1..28,
// m_ID alone on the Common layer; computed in 64 bits.
int64_t StoredIdentifier(const VEventObject* o) {
  const uint32_t bits = (uint32_t)o->GetLayerBitmask();
  for (int c = 1; c < EVENT_LAYER_COUNT; ++c)
    if (bits & (1u << c)) return (int64_t)o->GetID() + (int64_t)c * EVENT_LEVEL_ID_SPACING;
  return o->GetID();
}

// Where each unique identifier first appears: the first two boxes and the first two points.
struct IdentifierUse {
  int m_iBoxes = 0, m_iPoints = 0;
  int m_iFirstBox = -1, m_iSecondBox = -1, m_iFirstPoint = -1;
};

bool IsSpawnOrGate(const VEventObject* o, int& type) {
  if (!o->IsOfType(V_RUNTIME_CLASS(VEventBox))) return false;
  type = static_cast<const VEventBox*>(o)->GetType();
  return type == eEventBoxType_MonsterSpawn || type == eEventBoxType_ServerGate;
}
}  // namespace

int VQuenvarelSceneManager::SaveBatch(const char* szOutputName) {
  const std::vector<VEventObject*> boxes = m_EventBoxList, points = m_EventPointList;

  // 1. Stored identifiers; one that does not fit 32 bits refuses the save.
  for (const std::vector<VEventObject*>* list : {&boxes, &points}) {
    for (VEventObject* o : *list) {
      const int64_t id = StoredIdentifier(o);
      if (id < INT32_MIN || id > INT32_MAX) {
        ShowRefusal("%s ID(%d): the unique ID %lld does not fit 32 bits.", ClassName(o), o->GetID(), (long long)id);
        return 0;
      }
      o->m_iGenerateID = (int32_t)id;
    }
  }

  // 2. Duplicates, reported for the first object in list order that has one: a box
  // against another box, then against a point; then a point against another point.
  std::unordered_map<int32_t, IdentifierUse> uses;
  uses.reserve(boxes.size() + points.size());
  for (size_t i = 0; i < boxes.size(); ++i) {
    IdentifierUse& u = uses[boxes[i]->GetGenerateID()];
    if (u.m_iBoxes == 0) u.m_iFirstBox = (int)i;
    else if (u.m_iBoxes == 1) u.m_iSecondBox = (int)i;
    ++u.m_iBoxes;
  }
  for (size_t i = 0; i < points.size(); ++i) {
    IdentifierUse& u = uses[points[i]->GetGenerateID()];
    if (u.m_iPoints == 0) u.m_iFirstPoint = (int)i;
    ++u.m_iPoints;
  }
  for (size_t i = 0; i < boxes.size(); ++i) {
    const IdentifierUse& u = uses[boxes[i]->GetGenerateID()];
    if (u.m_iBoxes > 1) {
      const VEventObject* other = boxes[(size_t)(u.m_iFirstBox == (int)i ? u.m_iSecondBox : u.m_iFirstBox)];
      ShowRefusal("VEventBox(%s, %s) ID(%d)가 2개 이상입니다.", ClassName(boxes[i]), ClassName(other), boxes[i]->GetID());
      return 0;
    }
    if (u.m_iPoints > 0) {
      ShowRefusal("VEventBox(%s)와 VEventPoint(%s)의 ID(%d)가 중복 됩니다.", ClassName(boxes[i]),
                  ClassName(points[(size_t)u.m_iFirstPoint]), boxes[i]->GetID());
      return 0;
    }
  }
  for (VEventObject* p : points) {
    if (uses[p->GetGenerateID()].m_iPoints > 1) {
      ShowRefusal("ID(%d)가 2개 이상입니다.", p->GetID());
      return 0;
    }
  }

  // 3. Sector planes as the sectors stand now.
  std::vector<VSectorBox*> sectors;
  for (VEventObject* o : GetSortedEventBoxList(eEventBoxType_Sector)) {
    if (!o->IsOfType(V_RUNTIME_CLASS(VSectorBox))) continue;
    static_cast<VSectorBox*>(o)->InitPlane();
    sectors.push_back(static_cast<VSectorBox*>(o));
  }

  // 4. Portal exits take the m_ID of the (last) portal that jumps to them.
  std::unordered_map<int32_t, std::vector<VPortalExitBox*>> exitsByID;
  for (VEventObject* o : GetSortedEventBoxList(eEventBoxType_PortalExit))
    if (o->IsOfType(V_RUNTIME_CLASS(VPortalExitBox))) exitsByID[o->GetID()].push_back(static_cast<VPortalExitBox*>(o));
  for (VEventObject* o : GetSortedEventBoxList(eEventBoxType_Portal)) {
    if (!o->IsOfType(V_RUNTIME_CLASS(VPortalBox))) continue;
    const VPortalBox* portal = static_cast<const VPortalBox*>(o);
    auto it = exitsByID.find(portal->GetJumpEventObject());
    if (it == exitsByID.end()) continue;
    for (VPortalExitBox* exit : it->second) exit->SetParentPortalID(portal->GetID());
  }

  // 5. Stored placement of every box; monster-spawn and server-gate boxes find their sector.
  bool failed = false;
  for (VEventObject* o : boxes) {
    o->UpdateBasePropertyValue();
    int type = 0;
    if (!IsSpawnOrGate(o, type)) continue;
    int sectorID = 0;
    bool found = false;
    const int layer = o->GetLayerBitmask();
    for (VSectorBox* sector : sectors) {
      const int sectorLayer = sector->GetLayerBitmask();
      if (!(sectorLayer & 1) && !(sectorLayer & layer)) continue;
      if (sector->IsInside(o->GetPos())) {
        sectorID = sector->GetID();
        found = true;
        break;
      }
    }
    if (type == eEventBoxType_MonsterSpawn && o->IsOfType(V_RUNTIME_CLASS(VMonsterSpawnBox)))
      static_cast<VMonsterSpawnBox*>(o)->SetSectorID(sectorID);
    else if (type == eEventBoxType_ServerGate && o->IsOfType(V_RUNTIME_CLASS(VServerGateBox)))
      static_cast<VServerGateBox*>(o)->SetSectorID(sectorID);
    if (found) continue;
    failed = true;
    if (type == eEventBoxType_MonsterSpawn)
      ShowRefusal("몬스터 박스(%d)의 Sector ID를 찾을 수 없습니다.", o->GetID());
    else
      ShowRefusal("서버 게이트 박스(%d)의 Sector ID를 찾을 수 없습니다.", o->GetID());
  }

  // 6. Points: stored placement, both corners at the position.
  for (VEventObject* p : points) {
    p->UpdateBasePropertyValue();
    p->SetTopLeft(p->GetPos());
    p->SetBottomRight(p->GetPos());
  }

  // 7. A box without its sector refuses the save.
  if (failed) return 0;

  // 8. The file: a name too long for the file system writes nothing (a cut name could
  // name another file).
  if (!szOutputName || !*szOutputName) {
    CDebugLog::GetInstance()->ShowLog(0, "SaveBatch: no file name; nothing is written");
    return 0;
  }
  const VString path = VPathHelper::AddExtension(szOutputName, "vbatch");
  if ((size_t)path.GetLen() > kMaxPathLength) {
    CDebugLog::GetInstance()->ShowLog(0, "SaveBatch: the file name is longer than %d characters; nothing is written",
                                      (int)kMaxPathLength);
    return 0;
  }
  return WriteBatchFile(path) ? 1 : 0;
}
