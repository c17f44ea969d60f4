// The character's named bones over its body and its equipment parts, the
// entities it carries at bones (mesh attachments), and the list of the engine
// entities that make up the character.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "Base/VOnExit.h"
#include "Characters/CEquipItem.h"
#include "Characters/CItem.h"
#include "Characters/CMover.h"
#include "Characters/GetEntitySkeleton.h"
#include "Plugin/CDebugLog.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/VisEntityCollection_cl.h"

namespace {
// The equipment slots in the order a bone is looked for after the body's slot.
constexpr int kPartSlots[] = {1, 2, 4, 5, 6, 7, 8, 9};

// Null and entities already being disposed are passed over, so callers can hand in whatever an
// attachment's handle gives without asking first.
void DisposeIfInGame(VisBaseEntity_cl* entity) {
  if (entity && !entity->IsDisposing()) entity->DisposeObject();
}
}  // namespace

// ---------------------------------------------------------------- bone records

tagBONE_INFO* CMover::FindBoneRecord(const VString& bone) {
  // The lower-case key on the stack: a look-up writes nothing and allocates nothing
  // (a name longer than any bone's takes the long way).
  char buffer[128];
  const size_t n = (size_t)bone.GetLength();
  // The cast matters: std::tolower is undefined for a negative char, which a non-ASCII letter can
  // be.
  auto lower = [](char c) { return (char)std::tolower((unsigned char)c); };
  BoneInfoKeyMap::iterator it;
  // No terminator is written, as the string_view carries its own length. A name of 128 characters
  // therefore still fits the buffer, and one of 129 goes through std::string.
  if (n <= sizeof(buffer)) {
    std::transform(bone.AsChar(), bone.AsChar() + n, buffer, lower);
    it = m_BoneInfoKeyMap.find(std::string_view(buffer, n));
  } else {
    std::string key(bone.str());
    std::transform(key.begin(), key.end(), key.begin(), lower);
    it = m_BoneInfoKeyMap.find(std::string_view(key));
  }
  // A null result means either that the bone has no entry or that its entry holds no record, so
  // callers need one test.
  return it == m_BoneInfoKeyMap.end() ? nullptr : it->second.get();
}

// The body and the equipment parts share one record per bone name and each writes only its own
// slot. The key is stored in lower case because FindBoneRecord searches with a lower-case key; a
// key kept in mixed case would never be found. An empty name or a slot out of range is ignored.
void CMover::RegisterBoneInfo(const VString& bone, unsigned char slot, int boneIndex, VisBaseEntity_cl* entity) {
  if (slot >= tagBONE_INFO::SLOT_COUNT || bone.IsEmpty()) return;
  VString key = bone;
  key.ToLower();
  // operator[] adds an empty pointer for a new name, and the record is made just after. For a
  // known name the other slots keep their values.
  std::shared_ptr<tagBONE_INFO>& record = m_BoneInfoKeyMap[key];
  if (!record) record = std::make_shared<tagBONE_INFO>();
  record->m_Entity[slot] = entity;
  record->m_iBoneIndex[slot] = boneIndex;
}

// Empties one slot in every record but removes no record, as other slots may still use it. A bone
// whose slots are all empty stays in the map, so finding a record does not mean that the bone
// exists now.
void CMover::ClearBoneInfo(unsigned char slot) {
  if (slot >= tagBONE_INFO::SLOT_COUNT) return;
  for (auto& entry : m_BoneInfoKeyMap) {
    if (!entry.second) continue;
    entry.second->m_iBoneIndex[slot] = -1;
    entry.second->m_Entity[slot] = nullptr;
  }
}

// The body's index wins, then the lowest part slot that has one. The result does not tell which
// entity the index belongs to, and an index is valid only in the skeleton of its own entity. Gives
// -1 for an unknown bone.
int CMover::GetBoneIndex(VString bone) {
  const tagBONE_INFO* record = FindBoneRecord(bone);
  if (!record) return -1;
  if (record->m_iBoneIndex[tagBONE_INFO::BODY_SLOT] != -1) return record->m_iBoneIndex[tagBONE_INFO::BODY_SLOT];
  for (int slot = 1; slot < tagBONE_INFO::SLOT_COUNT; ++slot)
    if (record->m_iBoneIndex[slot] != -1) return record->m_iBoneIndex[slot];
  return -1;
}

bool CMover::GetBoneWorldSpaceTransformation2(const VString& bone, hkvVec3& position, hkvQuat& rotation, bool) {
  if (bone.IsEmpty()) return false;
  const tagBONE_INFO* record = FindBoneRecord(bone);
  if (!record) return false;
  const int body = record->m_iBoneIndex[tagBONE_INFO::BODY_SLOT];
  // When the body has the bone but gives no transformation, the search goes on to the parts.
  if (body != -1 && GetBoneCurrentWorldSpaceTransformation(body, position, rotation)) return true;
  for (int slot : kPartSlots) {
    VisBaseEntity_cl* entity = record->m_Entity[slot].Get();
    // A part that has gone leaves a null entity and is passed over. The first part still there
    // decides the answer, even if it is false.
    if (record->m_iBoneIndex[slot] != -1 && entity)
      return entity->GetBoneCurrentWorldSpaceTransformation(record->m_iBoneIndex[slot], position, rotation);
  }
  return false;
}

// Asks GetBoneWorldSpaceTransformation2 with a name that stays alive during the call, even if the
// override destroys the text the caller passed by reference. The outer call keeps its copy in
// m_sAskedBone. A call made from inside the override uses a copy on the stack, because writing
// m_sAskedBone again would change the name the outer call is still reading.
bool CMover::AskBoneOverride(const VString& bone, hkvVec3& position, hkvQuat& rotation, bool b) {
  if (m_bAskingBone) {
    const VString copy = bone;
    return GetBoneWorldSpaceTransformation2(copy, position, rotation, b);
  }
  m_sAskedBone = bone;
  const VPutBack asking(m_bAskingBone, true);  // also when the override throws (an asking inside it goes above)
  return GetBoneWorldSpaceTransformation2(m_sAskedBone, position, rotation, b);
}

bool CMover::GetBoneWorldPosition(const VString& bone, hkvVec3& position) {
  hkvQuat rotation;
  return AskBoneOverride(bone, position, rotation, false);
}

// Gives 0 when the bone is not found, which looks the same as a bone lying at coordinate 0.
// Callers that must tell them apart need GetBoneWorldPosition and its result. The Y and Z versions
// work alike.
float CMover::GetBonePosX(VString bone) {
  const CallOut callOut(this);
  hkvVec3 p;
  return GetBoneWorldPosition(bone, p) ? p.x : 0.0f;
}

float CMover::GetBonePosY(VString bone) {
  const CallOut callOut(this);
  hkvVec3 p;
  return GetBoneWorldPosition(bone, p) ? p.y : 0.0f;
}

float CMover::GetBonePosZ(VString bone) {
  const CallOut callOut(this);
  hkvVec3 p;
  return GetBoneWorldPosition(bone, p) ? p.z : 0.0f;
}

void CMover::GetBoneName(int boneIndex, char* out) { GetBoneName(boneIndex, out, MAX_BONE_NAME); }

// Looks through the part slots, not the body's. When no record holds the index, the buffer is left
// as it was, so the caller should fill it beforehand.
void CMover::GetBoneName(int boneIndex, char* out, size_t size) {
  if (!out || size == 0) return;
  for (const auto& entry : m_BoneInfoKeyMap) {
    if (!entry.second) continue;
    bool holds = false;
    for (int slot = 1; slot < tagBONE_INFO::SLOT_COUNT && !holds; ++slot) holds = entry.second->m_iBoneIndex[slot] == boneIndex;
    if (!holds) continue;
    // The last record that holds the index gives the name, cut to the buffer.
    const size_t n = std::min(strlen(entry.first.AsChar()), size - 1);
    // With a size of 8 and a name of 10 characters, n is 7: seven characters are copied and the
    // terminator goes to out[7], the last byte.
    memcpy(out, entry.first.AsChar(), n);
    out[n] = '\0';
  }
}

// Compares squared distances, which order the bones as the distances would without taking a root.
// Bones whose entity is gone or gives no transformation do not take part; if none is left, the
// name is empty.
VString CMover::FindNearBone(hkvVec3& point) {
  VString nearest;
  float best = 0.0f;
  bool found = false;
  for (const auto& entry : m_BoneInfoKeyMap) {
    const tagBONE_INFO* record = entry.second.get();
    if (!record) continue;
    // The bone's entity: the body, else the first part slot that has the bone.
    VisBaseEntity_cl* entity = nullptr;
    int index = record->m_iBoneIndex[tagBONE_INFO::BODY_SLOT];
    if (index != -1) {
      entity = this;
    } else {
      for (int slot = 1; slot < tagBONE_INFO::SLOT_COUNT; ++slot)
        if (record->m_iBoneIndex[slot] != -1) {
          index = record->m_iBoneIndex[slot];
          // The search stops at this slot even if its entity has gone; the bone is then left out
          // below.
          entity = record->m_Entity[slot].Get();
          break;
        }
    }
    hkvVec3 position;
    hkvQuat rotation;
    if (!entity || !entity->GetBoneCurrentWorldSpaceTransformation(index, position, rotation)) continue;
    const float d = position.getDistanceToSquared(point);
    if (!found || d < best) {
      best = d;
      nearest = entry.first;
      found = true;
    }
  }
  return nearest;
}

void CMover::SetGizmo(const char* bone) {
  // A null name becomes an empty one, and RegisterBoneInfo never stores an empty name, so the
  // index is -1 and the assignment of the raw pointer further down is not reached with null.
  const int index = GetBoneIndex(VString(bone ? bone : ""));
  if (index == -1) {
    m_sGizmoBoneName = "";
    return;
  }
  m_sGizmoBoneName = bone;
  m_iHeadBone = index;
}

void CMover::SetupAnimInput() {
  // The old indices go first. Otherwise bones that the new skeleton lacks would keep indices of
  // the former one.
  ClearBoneInfo(tagBONE_INFO::BODY_SLOT);
  if (const VisSkeleton_cl* skeleton = GetEntitySkeleton(this))
    for (int i = 0; i < skeleton->GetBoneCount(); ++i) RegisterBoneInfo(skeleton->GetBone(i)->m_sBoneName, tagBONE_INFO::BODY_SLOT, i, this);
  VAnimationEntity_cl::SetupAnimInput(GetType(), this, 255);
}

// ---------------------------------------------------------------- mesh attachments

void CMover::ForgetGoneAttachments() {
  for (auto it = m_MeshAttachments.begin(); it != m_MeshAttachments.end();) {
    // erase gives the following element, so the iterator is advanced only when nothing was erased.
    if (it->second.m_Entity.IsExpired()) it = m_MeshAttachments.erase(it);
    else ++it;
  }
}

// Gives true only when the key is new; replacing an attachment gives false, as the refusals do. A
// refusal for an invalid offset or rotation leaves the given entity and the existing attachment
// untouched.
bool CMover::AddMeshAttachment(int key, hkvVec3& offset, hkvVec3& rotation, VString bone, VisBaseEntity_cl* entity) {
  // A character on its way out keeps nothing: the attachment goes at once, and the entity
  // with it, as it would go with the character.
  if (IsOnItsWayOut()) {
    DisposeIfInGame(entity);
    return false;
  }
  if (!offset.isValid() || !rotation.isValid()) {
    CDebugLog::GetInstance()->ShowLog(0, "AddMeshAttachment>> Offset or rotation is not a number (%s, key %d)", GetName(), key);
    return false;
  }
  // An attachment whose entity has gone must not count as present, or adding under its key would
  // report a replacement.
  ForgetGoneAttachments();
  auto it = m_MeshAttachments.find(key);
  if (it == m_MeshAttachments.end()) {
    tagMESH_ATTACHMENT& a = m_MeshAttachments[key];
    a.m_vOffset = offset;
    a.m_vRotation = rotation;
    a.m_sBoneName = bone;
    a.m_Entity = entity;
    return true;
  }
  tagMESH_ATTACHMENT& a = it->second;
  VisBaseEntity_cl* old = a.m_Entity.Get();
  // Attaching the same entity again only updates its offset, rotation and bone; disposing it here
  // would destroy the entity being attached.
  if (old != entity) DisposeIfInGame(old);
  a.m_vOffset = offset;
  a.m_vRotation = rotation;
  a.m_sBoneName = bone;
  a.m_Entity = entity;
  return false;
}

bool CMover::RemoveMeshAttachment(int key) {
  ForgetGoneAttachments();
  auto it = m_MeshAttachments.find(key);
  if (it == m_MeshAttachments.end()) return false;
  VisBaseEntity_cl* entity = it->second.m_Entity.Get();
  // The entry is erased before the entity is disposed, so the map no longer holds it while
  // DisposeObject runs.
  m_MeshAttachments.erase(it);
  DisposeIfInGame(entity);
  return true;
}

VisBaseEntity_cl* CMover::FindMeshAttachment(int key) {
  ForgetGoneAttachments();
  auto it = m_MeshAttachments.find(key);
  return it == m_MeshAttachments.end() ? nullptr : it->second.m_Entity.Get();
}

void CMover::RemoveAllMeshAttachment() {
  std::map<int32_t, tagMESH_ATTACHMENT> attachments;
  // The map is emptied by the swap first, so a change to m_MeshAttachments during a disposal does
  // not disturb the loop.
  attachments.swap(m_MeshAttachments);
  for (auto& a : attachments) DisposeIfInGame(a.second.m_Entity.Get());
}

int CMover::GetMeshAttachmentCount() {
  ForgetGoneAttachments();
  return (int)m_MeshAttachments.size();
}

// ---------------------------------------------------------------- entity lists

// The character, then the entities of its base parts (a part hidden by an equipped
// item of its type only with all) and of its equipment slots: each item's entity,
// second entity and promotion sub-entity, visible ones only unless all.
template <class List>
void CMover::CollectEntities(List& out, bool all) {
  // The character comes first and is added without regard to visibility. AddEntityVec drops nulls
  // and duplicates in both kinds of list.
  AddEntityVec(this, out);
  if (!m_pEquip) return;
  auto addItem = [&](CItem* item) {
    if (!item) return;
    for (VisBaseEntity_cl* e : {item->GetEntity(), item->GetSecondEntity(), item->GetPromoSubEntity()})
      if (e && (all || e->IsVisible())) AddEntityVec(e, out);
  };
  for (unsigned char n = 1; n < CEquipItem::BASE_PART_COUNT; ++n) {
    if (!all && m_pEquip->IsEquip(CEquipItem::BaseEquipToItemType(n))) continue;
    addItem(m_pEquip->GetBaseEquipItem(n));
  }
  for (unsigned char i = 0; i < CEquipItem::SLOT_COUNT; ++i) addItem(m_pEquip->GetEquipItem(i));
}

void CMover::GetEntityVec(std::vector<VisBaseEntity_cl*>& out, bool all) { CollectEntities(out, all); }

void CMover::GetEntityVec(VisEntityCollection_cl& out, bool all) { CollectEntities(out, all); }

void CMover::AddEntityVec(VisBaseEntity_cl* entity, std::vector<VisBaseEntity_cl*>& out) {
  if (entity && std::find(out.begin(), out.end(), entity) == out.end()) out.push_back(entity);
}

void CMover::AddEntityVec(VisBaseEntity_cl* entity, VisEntityCollection_cl& out) {
  if (entity && !out.Contains(entity)) out.AppendEntry(entity);
}
