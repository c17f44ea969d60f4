/*
 * Runs one layer of a cut scene by handing calls such as Call, Update, End and seeks to the clips
 * of m_Clips through ForEachClip. The walk counters let those calls change the list or stop the
 * walk while it runs: m_iWalks delays the freeing of clips removed by RemoveClip, m_iListChanges
 * makes a walk look for its place again, and m_iWalkStops ends it. The searches, edits and file
 * functions loop over m_Clips directly. A reader needs the group's layer set beforehand, because
 * it copies that layer into each clip it creates.
 */
#include "CutScene/Timeline/CutSceneGroup.h"

#include <tinyxml.h>

#include <cmath>
#include <cstring>

#include "Base/VChunkFile.h"
#include "Base/VOnExit.h"
#include "Base/XMLHelper.h"
#include "CutScene/Clips/CutSceneClip.h"
#include "CutScene/Clips/CutSceneClip_EulerAnglesActor.h"
#include "CutScene/Clips/CutSceneClip_OrientationActor.h"
#include "CutScene/Clips/CutSceneClip_Sound.h"
#include "CutScene/Clips/CutSceneHostRequest.h"
#include "CutScene/Timeline/CutScene.h"
#include "CutScene/Timeline/CutSceneText.h"

namespace {
// The smallest clip record of the chunk file: type, start, end, an empty name and the screen.
constexpr int kMinClipRecordSize = 4 + 4 + 4 + 4 + 16;
}  // namespace

CutSceneGroup::CutSceneGroup() = default;

CutSceneGroup::~CutSceneGroup() {
  // Both lists are owned, and a clip stands in just one of them, so nothing is deleted twice. No
  // walk may still be running here, since its end writes m_iWalks and looks at m_RemovedClips.
  for (CutSceneClip* c : m_Clips) delete c;
  m_Clips.clear();
  for (CutSceneClip* c : m_RemovedClips) delete c;
  m_RemovedClips.clear();
}

template <class F>
void CutSceneGroup::ForEachClip(F&& fn) {
  // Walks nest when a clip's call leads back into the group, so this is a count: only the walk
  // that brings it back to 0 frees the removed clips, and the outer ones can still compare their
  // clip's address until then.
  ++m_iWalks;
  // However the walk ends (a clip's call out that throws passes its exception on), it is
  // no longer counted, and the outermost frees the clips taken out meanwhile.
  const VOnExit endOfWalk([this] {
    if (--m_iWalks != 0 || m_RemovedClips.empty()) return;
    std::vector<CutSceneClip*> removed;
    // The swap empties the member before anything is deleted. If a clip's destructor led to
    // another walk, the end of that walk would find nothing to free a second time.
    removed.swap(m_RemovedClips);
    for (CutSceneClip* c : removed) delete c;
  });
  // The counter is compared with its value at the start of the walk. A stop therefore ends each
  // walk already running, while a walk begun after the stop takes the new value and runs through.
  const uint32_t stops = m_iWalkStops;
  // The size is read anew on each pass and the position is an index, so a clip appended during the
  // walk is visited too and a reallocation of the vector does no harm.
  for (size_t i = 0; i < m_Clips.size(); ++i) {
    CutSceneClip* c = m_Clips[i];
    // A counter notices what the size would miss, such as one clip removed and another added in
    // the same call.
    const uint32_t changes = m_iListChanges;
    fn(c);
    if (m_iWalkStops != stops) break;
    if (m_iListChanges == changes) continue;
    // The list changed under the call: go on after the clip wherever it stands now;
    // a clip that left had its follower moved into its place.
    size_t at = 0;
    while (at < m_Clips.size() && m_Clips[at] != c) ++at;
    // With A, B, C and i at 1, if B's call removes A then B is found at 0 and the loop goes on
    // with C at 1. If B removes itself instead, i drops to 0 and the step brings it to 1, where C
    // now stands.
    if (at < m_Clips.size()) i = at;
    else --i;  // wraps below 0 and back with the loop's step
  }
}

void CutSceneGroup::Retire(bool bCutSceneGone) {
  // The flag and the stop are set in either case, but the clips lose their cut scene only when it
  // is being destroyed. The removed clips are included because a walk may still be inside one of
  // them.
  m_bRetired = true;
  StopRunningWalks();
  if (!bCutSceneGone) return;
  for (CutSceneClip* c : m_Clips) c->ForgetCutScene();
  for (CutSceneClip* c : m_RemovedClips) c->ForgetCutScene();
}

template <class PlayerOf>
void CutSceneGroup::CallStarting(PlayerOf&& playerOf, float t, float step) {
  // With t 1.0 and step 0.5, starts at 1.0 and 1.25 are called, while a start at 1.5 gets Update
  // now and Call in the next frame, whose t is 1.5. The half-open range keeps adjoining frames
  // from starting a clip twice. A step of 0 starts nothing.
  const float until = t + step;
  ForEachClip([&](CutSceneClip* c) {
    const float s = c->GetStartTime();
    if (t <= s && s < until)
      c->Call(playerOf());
    else
      c->Update(step);
  });
}

// The same pointer goes to each clip that starts, so the player must stay valid until the walk
// ends.
void CutSceneGroup::Call(VisBaseEntity_cl* pPlayer, float t, float step) {
  CallStarting([pPlayer] { return pPlayer; }, t, step);
}

void CutSceneGroup::Call(const CutScene& cutScene, float t, float step) {
  // The walk ends after a clip whose call took the cut scene away (Retire), so the cut
  // scene is asked only while it lives.
  CallStarting([&cutScene] { return cutScene.GetPlayer(); }, t, step);
}

void CutSceneGroup::Update(float step) {
  ForEachClip([&](CutSceneClip* c) { c->Update(step); });
}

void CutSceneGroup::End(bool bReachedEnd) {
  ForEachClip([&](CutSceneClip* c) { c->End(bReachedEnd); });
}

void CutSceneGroup::Resume() {
  ForEachClip([](CutSceneClip* c) { c->Resume(); });
}

void CutSceneGroup::Paused() {
  ForEachClip([](CutSceneClip* c) { c->Paused(); });
}

void CutSceneGroup::PreLoad() {
  ForEachClip([](CutSceneClip* c) { c->PreLoad(); });
}

void CutSceneGroup::UpdateTimeStamp() {
  ForEachClip([](CutSceneClip* c) { c->UpdateTimeStamp(); });
}

void CutSceneGroup::CallOnly(VisBaseEntity_cl* pPlayer) {
  ForEachClip([&](CutSceneClip* c) { c->Call(pPlayer); });
}

void CutSceneGroup::CallOnly(const CutScene& cutScene) {
  ForEachClip([&](CutSceneClip* c) { c->Call(cutScene.GetPlayer()); });
}

void CutSceneGroup::SetCurrentTime(float t) {
  // Each clip gets its local time: for t 5, a clip starting at 2 gets 3 and one starting at 8 gets
  // -3, so clips still to come receive negative times.
  ForEachClip([&](CutSceneClip* c) { c->SetCurrentTime(t - c->GetStartTime()); });
}

void CutSceneGroup::SetCutSceneSpeed(float speed) {
  ForEachClip([&](CutSceneClip* c) { c->SetCutSceneSpeed(speed); });
}

// A clip that gives no copy is left out. The walk counters and the retired flag are not copied, so
// the new group starts with no walk and not retired. CutScene::CopyGroup replaces the copied layer
// afterwards.
CutSceneGroup* CutSceneGroup::Clone() const {
  CutSceneGroup* g = new CutSceneGroup();
  g->m_iLayer = m_iLayer;
  g->m_sName = m_sName;
  g->m_Screen = m_Screen;
  for (const CutSceneClip* c : m_Clips)
    if (CutSceneClip* copy = c->Clone()) g->m_Clips.push_back(copy);
  return g;
}

void CutSceneGroup::SetLayer(int layer) {
  m_iLayer = layer;
  for (CutSceneClip* c : m_Clips) c->SetLayer(layer);
}

void CutSceneGroup::AddClip(CutSceneClip* pClip) {
  if (!pClip) return;
  m_Clips.push_back(pClip);
  // Needed by a walk in progress, which looks for its clip again only when this counter has moved.
  ++m_iListChanges;
}

bool CutSceneGroup::DetachClip(CutSceneClip* pClip) {
  for (size_t i = 0; i < m_Clips.size(); ++i)
    if (m_Clips[i] == pClip) {
      // Ownership passes to the caller. The clips behind it keep their old ids until SortClip
      // runs, as CutScene::MoveClip does.
      m_Clips.erase(m_Clips.begin() + (long)i);
      ++m_iListChanges;
      return true;
    }
  return false;
}

CutSceneClip* CutSceneGroup::FindClip(int index) const {
  return index >= 0 && index < (int)m_Clips.size() ? m_Clips[(size_t)index] : nullptr;
}

bool CutSceneGroup::IsPointInScreen(const tagRECT& screen, float x, float y) {
  // Truncated toward zero; NaN and values beyond the integers are outside every box.
  if (!(std::fabs(x) < 2147483520.0f) || !(std::fabs(y) < 2147483520.0f)) return false;
  // A box with left 10 and width 5 holds x from 10 up to just below 15. Since -0.5 truncates to 0,
  // it counts as inside a box that begins at 0. The 64-bit sums keep left plus width from
  // overflowing.
  const int64_t px = (int64_t)x, py = (int64_t)y;
  return screen.left <= px && px < (int64_t)screen.left + screen.right && screen.top <= py && py < (int64_t)screen.top + screen.bottom;
}

CutSceneClip* CutSceneGroup::FindClip(float x, float y) const {
  for (CutSceneClip* c : m_Clips)
    if (IsPointInScreen(c->GetScreen(), x, y)) return c;
  return nullptr;
}

// Takes the first match in list order, not the nearest in time: with starts 1 and 4 listed in that
// order, t 5 finds the clip at 1. A clip starting exactly at t is found neither here nor by
// FindAfterClip.
CutSceneClip* CutSceneGroup::FindBeforeClip(int type, float t) const {
  for (CutSceneClip* c : m_Clips)
    if (c->GetType() == type && c->GetStartTime() < t) return c;
  return nullptr;
}

CutSceneClip* CutSceneGroup::FindAfterClip(int type, float t) const {
  for (CutSceneClip* c : m_Clips)
    if (c->GetType() == type && c->GetStartTime() > t) return c;
  return nullptr;
}

bool CutSceneGroup::IsExistenceClipType(int type) const {
  for (CutSceneClip* c : m_Clips)
    if (c->GetType() == type) return true;
  return false;
}

void CutSceneGroup::SortClip() {
  // Nothing is reordered: the clips are only renumbered to match the list as it stands.
  for (size_t i = 0; i < m_Clips.size(); ++i) {
    m_Clips[i]->SetLayer(m_iLayer);
    m_Clips[i]->SetId((int)i);
  }
}

// Goes by the stored id rather than the index. After id 1 of 0, 1, 2 is removed, SortClip turns
// the old 2 into 1, so ids held by a caller are out of date.
void CutSceneGroup::RemoveClip(int id) {
  for (size_t i = 0; i < m_Clips.size(); ++i)
    if (m_Clips[i]->GetId() == id) {
      CutSceneClip* c = m_Clips[i];
      m_Clips.erase(m_Clips.begin() + (long)i);
      ++m_iListChanges;
      // A walk may be inside the clip: it goes when the walks are over.
      if (m_iWalks) m_RemovedClips.push_back(c);
      else delete c;
      break;
    }
  SortClip();
}

void CutSceneGroup::StopSound() {
  ForEachClip([](CutSceneClip* c) {
    // The kind has to be checked first, because the static_cast below is valid only for a sound
    // clip.
    if (c->GetKind() != CutSceneClip::Sound) return;
    CutSceneHostRequest::FmodEventRemove(static_cast<CutSceneClip_Sound*>(c)->GetPath());
    CutSceneHostRequest::MuteBGM(false);
  });
}

void CutSceneGroup::CallEntitySettingClips(const char* szKey, float fBefore, VisBaseEntity_cl* pPlayer) {
  ForEachClip([&](CutSceneClip* c) {
    const char* name = nullptr;
    if (c->GetKind() == CutSceneClip::EulerAnglesActor) name = static_cast<CutSceneClip_EulerAnglesActor*>(c)->GetEntityName();
    else if (c->GetKind() == CutSceneClip::OrientationActor) name = static_cast<CutSceneClip_OrientationActor*>(c)->GetEntityName();
    // Clips of other kinds leave name null and are passed over. szKey must not be null, as strcmp
    // reads it. A clip starting exactly at fBefore is not called.
    if (name && strcmp(name, szKey) == 0 && c->GetStartTime() < fBefore) c->Call(pPlayer);
  });
}

void CutSceneGroup::ImportString(const char* record) { m_sName = CutSceneClip::GetClipImport(record, 1); }

bool CutSceneGroup::XMLFileLoad(TiXmlElement* pElement, CutScene* pCutScene) {
  if (!pElement) return false;
  XMLHelper::Exchange_VString(pElement, "Name", m_sName, false);
  int screen[4];
  // The box changes only when all four numbers were read.
  if (XMLHelper::Exchange_Ints(pElement, "Screen", screen, 4, false)) m_Screen = tagRECT{screen[0], screen[1], screen[2], screen[3]};
  int n = 0;
  for (TiXmlElement* e = pElement->FirstChildElement("Clip"); e; e = e->NextSiblingElement("Clip")) {
    int type = -1;
    XMLHelper::Exchange_Int(e, "Type", type, false);
    CutSceneClip* clip = CutSceneClip::CreateClip(type, pCutScene);
    if (!clip) continue;  // names no kind: skipped, the ids stay consecutive
    // The clip reads its element before the id, layer and type are set, so the values given here
    // are the ones that last.
    clip->XMLFileLoad(e);
    m_Clips.push_back(clip);
    ++m_iListChanges;
    clip->SetId(n++);
    clip->SetLayer(m_iLayer);
    clip->SetType(type);
  }
  return true;
}

bool CutSceneGroup::XMLFileSave(TiXmlElement* pElement) {
  if (!pElement) return false;
  CutSceneText::ExchangeText(pElement, "Name", m_sName, true);
  int screen[4] = {m_Screen.left, m_Screen.top, m_Screen.right, m_Screen.bottom};
  XMLHelper::Exchange_Ints(pElement, "Screen", screen, 4, true);
  for (CutSceneClip* c : m_Clips) {
    // InsertEndChild stores a copy of the temporary, so the attributes must go to the element it
    // returns.
    TiXmlElement* e = pElement->InsertEndChild(TiXmlElement("Clip"))->ToElement();
    int type = c->GetKind();
    XMLHelper::Exchange_Int(e, "Type", type, true);
    c->XMLFileSave(e);
  }
  return true;
}

bool CutSceneGroup::FileLoad(VChunkFile& file, CutScene* pCutScene) {
  file.ReadString(m_sName);
  int screen[4] = {0, 0, 0, 0};
  file.ReadInts(screen, 4);
  m_Screen = tagRECT{screen[0], screen[1], screen[2], screen[3]};
  int count = 0;
  if (!file.ReadInt(count)) return false;
  // A count that the bytes left cannot hold is damage, not an allocation to try.
  if (count < 0 || count > file.GetChunkBytesLeft() / kMinClipRecordSize) return false;
  // With 32 bytes as the smallest record, 100 bytes left admit at most 3 clips, so the reservation
  // is bounded by the size of the file.
  m_Clips.reserve((size_t)count);
  for (int i = 0; i < count; ++i) {
    int type = -1;
    if (!file.ReadInt(type)) return false;
    CutSceneClip* clip = CutSceneClip::CreateClip(type, pCutScene);
    if (!clip) return false;  // the record's length is unknown: nothing after it can be read
    // Listed before it is read, so that a clip whose read fails is still owned and is freed with
    // the group.
    m_Clips.push_back(clip);
    ++m_iListChanges;
    if (!clip->FileLoad(file)) return false;
    clip->SetId(i);
    clip->SetLayer(m_iLayer);
    clip->SetType(type);
  }
  return !file.IsInErrorState();
}

bool CutSceneGroup::FileSave(VChunkFile& file) {
  // The call stands before && ok in the lines that follow, so each write is tried even after a
  // failure and ok never returns to true. The order of the fields must match FileLoad.
  bool ok = file.WriteString(m_sName);
  const int screen[4] = {m_Screen.left, m_Screen.top, m_Screen.right, m_Screen.bottom};
  ok = file.WriteInts(screen, 4) && ok;
  ok = file.WriteInt((int)m_Clips.size()) && ok;
  for (CutSceneClip* c : m_Clips) {
    ok = file.WriteInt(c->GetKind()) && ok;
    ok = c->FileSave(file) && ok;
  }
  return ok;
}
