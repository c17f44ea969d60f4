// The level editor's commands on a cut scene: groups and clips are created,
// copied, moved, removed and changed, and found under the mouse. A group's layer
// stays its position and a clip's id its position in its group.
#include "CutScene/Timeline/CutScene.h"
#include "CutScene/Clips/CutSceneClip.h"
#include "CutScene/Timeline/CutSceneGroup.h"
#include "CutScene/Timeline/CutSceneText.h"

VString CutScene::ImportString(const char* record, int n) { return CutSceneClip::GetClipImport(record, n); }

CutSceneGroup* CutScene::FindGroup(int index) const {
  return index >= 0 && index < (int)m_Groups.size() ? m_Groups[(size_t)index] : nullptr;
}

CutSceneGroup* CutScene::FindGroup(float x, float y) const {
  for (CutSceneGroup* g : m_Groups)
    if (CutSceneGroup::IsPointInScreen(g->GetScreen(), x, y)) return g;
  return nullptr;
}

// The first group with the name wins. CopyGroup keeps the name of its source, so a copy can be
// hidden behind the original here and is then reached by position.
CutSceneGroup* CutScene::FindGroup(const char* name) const {
  for (CutSceneGroup* g : m_Groups)
    if (VString(g->GetName()) == name) return g;
  return nullptr;
}

// Field 0 of a record is the group's position. Text without digits reads as 0 and so selects the
// first group.
CutSceneGroup* CutScene::FindGroupByRecord(const char* record) const {
  return FindGroup(CutSceneText::ToInt(ImportString(record, 0)));
}

CutSceneClip* CutScene::FindClipByRecord(const char* record, CutSceneGroup** ppGroup) const {
  CutSceneGroup* g = FindGroupByRecord(record);
  // The group is reported even when the clip is not found. When a clip is returned the group is
  // never null, which the callers below rely on.
  if (ppGroup) *ppGroup = g;
  return g ? g->FindClip(CutSceneText::ToInt(ImportString(record, 1))) : nullptr;
}

CutSceneGroup* CutScene::CreateGroup() {
  const int count = (int)m_Groups.size();
  CutSceneGroup* g = new CutSceneGroup();
  // The count before the append is the new group's position. The name uses the same number and may
  // repeat: after group 0 of three is removed, the next one is again called "CutSceneGroup 2".
  g->SetLayer(count);
  g->SetName(VString::Formatted("CutSceneGroup %d", count));
  m_Groups.push_back(g);
  ++m_iGroupChanges;
  return g;
}

CutSceneClip* CutScene::CreateClip(const char* groupName, int type, float start, float end) {
  CutSceneGroup* g = FindGroup(groupName);
  if (!g) return nullptr;
  CutSceneClip* c = CutSceneClip::CreateClip(type, this);
  if (!c) return nullptr;
  // Taken before AddClip, so it equals the position the clip is about to get.
  const int count = (int)g->GetClipVec().size();
  c->SetName(VString::Formatted("%s(Clip %d)", g->GetName(), count));
  c->SetLayer(g->GetLayer());
  c->SetId(count);
  c->SetType(type);
  c->SetStartTime(start);
  c->SetEndTime(end);
  g->AddClip(c);
  return c;
}

CutSceneGroup* CutScene::CopyGroup(const char* record) {
  CutSceneGroup* source = FindGroupByRecord(record);
  if (!source) return nullptr;
  CutSceneGroup* g = source->Clone();
  // Also moves the cloned clips to the new layer, as they still carry the one of the source.
  g->SetLayer((int)m_Groups.size());
  m_Groups.push_back(g);
  ++m_iGroupChanges;
  return g;
}

CutSceneClip* CutScene::CopyClip(const char* record, int target, float start, float end) {
  CutSceneClip* source = FindClipByRecord(record);
  if (!source) return nullptr;
  CutSceneClip* c = source->Clone();
  if (!c) return nullptr;
  c->SetStartTime(start);
  c->SetEndTime(end);
  CutSceneGroup* g = FindGroup(target);
  if (!g) {
    // The copy belongs to no group until AddClip, so it has to be freed here.
    delete c;  // nowhere to go
    return nullptr;
  }
  c->SetId((int)g->GetClipVec().size());
  c->SetLayer(target);
  g->AddClip(c);
  return c;
}

CutSceneClip* CutScene::MoveClip(int target, int source, int clip) {
  CutSceneGroup* to = FindGroup(target);
  CutSceneGroup* from = FindGroup(source);
  CutSceneClip* c = from ? from->FindClip(clip) : nullptr;
  if (!to || !c) return nullptr;
  // Closed intervals: touching clips overlap, and a clip always meets itself.
  const float s = c->GetStartTime(), e = c->GetEndTime();
  for (const CutSceneClip* other : to->GetClipVec()) {
    const float os = other->GetStartTime(), oe = other->GetEndTime();
    // A clip from 1 to 2 cannot join a group that holds one from 2 to 3. Because the clip meets
    // itself, a move within its own group ends here too, so below the two groups differ.
    if ((s <= os && os <= e) || (os <= s && s <= oe)) return nullptr;
  }
  c->SetId((int)to->GetClipVec().size());
  c->SetLayer(target);
  to->AddClip(c);
  from->DetachClip(c);
  // Closes the gap in the ids of the source group. The target needs no renumbering, since the clip
  // was appended with its position as id.
  from->SortClip();
  return c;
}

bool CutScene::RemoveGroup(const char* record) {
  const int layer = CutSceneText::ToInt(ImportString(record, 0));
  for (size_t i = 0; i < m_Groups.size(); ++i) {
    if (m_Groups[i]->GetLayer() != layer) continue;
    CutSceneGroup* g = m_Groups[i];
    // Taken out of the list before it is retired, so the renumbering below covers only the groups
    // that stay: after layer 1 of 0, 1, 2 goes, the old layer 2 becomes 1 together with its clips.
    m_Groups.erase(m_Groups.begin() + (long)i);
    ++m_iGroupChanges;
    RetireGroup(g);  // freed once no call runs inside it
    for (size_t j = 0; j < m_Groups.size(); ++j) {
      m_Groups[j]->SetLayer((int)j);
      m_Groups[j]->SortClip();
    }
    return true;
  }
  return false;
}

bool CutScene::RemoveClip(const char* record) {
  CutSceneGroup* g = FindGroupByRecord(record);
  if (!g) return false;
  // The result only says that the group exists: an id that matches no clip still gives true.
  g->RemoveClip(CutSceneText::ToInt(ImportString(record, 1)));
  return true;
}

bool CutScene::SetGroup(const char* record) {
  CutSceneGroup* g = FindGroupByRecord(record);
  if (!g) return false;
  // One record serves twice: field 0 picked the group and field 1 becomes its name.
  g->ImportString(record);
  return true;
}

bool CutScene::SetClip(const char* record) {
  CutSceneClip* c = FindClipByRecord(record);
  if (!c) return false;
  c->ImportString(record);
  return true;
}

bool CutScene::IsCollisionClip(const char* record, const tagRECT& box) const {
  CutSceneGroup* g = nullptr;
  CutSceneClip* c = FindClipByRecord(record, &g);
  if (!c) return false;
  // Boxes are left, top, width, height; the Windows intersection of their
  // rectangles counts only when it is not empty.
  auto corners = [](const tagRECT& r) {
    // A box of 10, 5, 20, 10 becomes the corners 10, 5, 30, 15. The sums are made in 64 bits
    // because a signed 32-bit overflow would be undefined.
    return tagRECT{r.left, r.top, (int32_t)((int64_t)r.left + r.right), (int32_t)((int64_t)r.top + r.bottom)};
  };
  const tagRECT proposed = corners(box);
  for (const CutSceneClip* other : g->GetClipVec()) {
    if (other == c) continue;
    const tagRECT r = corners(other->GetScreen());
    tagRECT hit;
    // Boxes that merely share an edge do not collide, unlike the closed time intervals of
    // MoveClip.
    if (IntersectRect(&hit, &proposed, &r)) return true;
  }
  return false;
}

// Null means that no clip was found. A refused time returns the clip unchanged, so the caller has
// to read the start time to learn whether it was taken. Against another clip from 2 to 4, a start
// at 2 is refused and one at 4 is accepted.
CutSceneClip* CutScene::SetClipStartTime(const char* record, float t) {
  CutSceneGroup* g = nullptr;
  CutSceneClip* c = FindClipByRecord(record, &g);
  if (!c || !hkvMath::isFinite(t)) return c;
  for (const CutSceneClip* other : g->GetClipVec())
    if (other != c && other->GetStartTime() <= t && t < other->GetEndTime()) return c;
  c->SetStartTime(t);
  return c;
}

CutSceneClip* CutScene::SetClipEndTime(const char* record, float t) {
  CutSceneGroup* g = nullptr;
  CutSceneClip* c = FindClipByRecord(record, &g);
  if (!c || !hkvMath::isFinite(t)) return c;
  // The open side is the reverse of SetClipStartTime: against a clip from 2 to 4, an end at 2 is
  // accepted and one at 4 is refused, so neighbours may touch.
  for (const CutSceneClip* other : g->GetClipVec())
    if (other != c && other->GetStartTime() < t && t <= other->GetEndTime()) return c;
  c->SetEndTime(t);
  return c;
}

CutSceneClip* CutScene::FindClip(float x, float y) const {
  for (CutSceneGroup* g : m_Groups)
    if (CutSceneClip* c = g->FindClip(x, y)) return c;
  return nullptr;
}

// The first group with a match decides, even if a later group has a clip nearer to t.
CutSceneClip* CutScene::FindBeforeClip(int type, float t) const {
  for (CutSceneGroup* g : m_Groups)
    if (CutSceneClip* c = g->FindBeforeClip(type, t)) return c;
  return nullptr;
}

CutSceneClip* CutScene::FindAfterClip(int type, float t) const {
  for (CutSceneGroup* g : m_Groups)
    if (CutSceneClip* c = g->FindAfterClip(type, t)) return c;
  return nullptr;
}

bool CutScene::IsBeforeClip(int type, float t) const { return FindBeforeClip(type, t) != nullptr; }
bool CutScene::IsAfterClip(int type, float t) const { return FindAfterClip(type, t) != nullptr; }
