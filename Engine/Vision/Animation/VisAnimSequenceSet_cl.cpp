/*
 * Turns sequence-set XML into a list of reference-counted sequences and a list of bone names.
 * Reload passes the file's text to LoadFromText, which collects everything in local lists and
 * fills the members only once the whole text has parsed. The set holds its sequences by smart
 * pointer, but they point back to it with a plain pointer, so code that drops a sequence from the
 * list also has to clear that pointer.
 */
#include "Vision/Animation/VisAnimSequenceSet_cl.h"

#include <tinyxml.h>

#include <algorithm>

#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Animation/VisAnimXmlUtil.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Vision.h"

using namespace VisAnimXmlUtil;

VisAnimSequenceSet_cl::VisAnimSequenceSet_cl(const char* fileName, VResourceManager* pManager) : VManagedResource(pManager) {
  SetFilename(fileName ? fileName : "");
}

VisAnimSequenceSet_cl::~VisAnimSequenceSet_cl() { Unload(); }

// Sequences can outlive the set through other holders, so their owner pointer is cleared before
// the list lets go. One that has since been given to another set keeps that owner.
bool VisAnimSequenceSet_cl::Unload() {
  for (auto& s : m_Sequences)
    if (s && s->GetOwnerSequenceSet() == this) s->SetOwnerSequenceSet(nullptr);
  m_Sequences.clear();
  m_SkeletonBones.clear();
  SetLoaded(false);
  m_iMemoryFootprint = 0;
  return true;
}

bool VisAnimSequenceSet_cl::Reload() {
  // Done here as well as in LoadFromText, so the set ends up empty even when the file cannot be
  // read.
  Unload();
  return VisAnimFileIO::LoadFile("Animation sequence set", GetFilename(),
                                 [this](const std::string& text, std::string* error) { return LoadFromText(text, error); });
}

namespace {
bool Fail(std::string* pError, const std::string& text) {
  if (pError) *pError = text;
  return false;
}
}  // namespace

bool VisAnimSequenceSet_cl::LoadFromText(const std::string& text, std::string* pError) {
  // Old content goes first: a failed parse leaves the set empty and unloaded, not holding its
  // previous sequences.
  Unload();
  TiXmlDocument doc;
  if (!VisAnimFileIO::ParseXml(text, doc, pError)) return false;
  const TiXmlElement* root = doc.RootElement();
  if (strcmp(root->Value(), "sequenceset") != 0) return Fail(pError, "root element is not 'sequenceset'");

  std::vector<VSmartPtr<VisAnimSequence_cl>> seqs;
  std::vector<VString> bones;
  for (const TiXmlElement* b = root->FirstChildElement("bone"); b; b = b->NextSiblingElement("bone")) {
    if (!*Text(b, "name")) return Fail(pError, "bone without a name");
    bones.push_back(Text(b, "name"));
  }
  for (const TiXmlElement* s = root->FirstChildElement("sequence"); s; s = s->NextSiblingElement("sequence")) {
    const char* name = Text(s, "name");
    if (!*name) return Fail(pError, "sequence without a name");
    // A skeletal sequence, or with type="vertex" a vertex sequence (no bone tracks).
    const char* type = Text(s, "type");
    const bool vertex = strcmp(type, "vertex") == 0;
    if (!vertex && *type && strcmp(type, "skeletal") != 0) return Fail(pError, std::string("unknown sequence type of ") + name);
    VSmartPtr<VisAnimSequence_cl> seq = vertex ? new VisAnimSequence_cl(VIS_MODELANIM_VERTEX) : new VisSkeletalAnimSequence_cl();
    seq->SetName(name);
    float length = 0.0f;
    // The length is read before events and motion deltas because their times are checked against
    // it. A negative one is refused here, whereas SetLength would turn it into 0.
    if (!ReadFloat(s, "length", length, true) || length < 0.0f) return Fail(pError, std::string("bad length of ") + name);
    seq->SetLength(length);
    for (const TiXmlElement* e = s->FirstChildElement("event"); e; e = e->NextSiblingElement("event")) {
      // A string event ("name") or a numbered one ("id"), not both.
      float t = 0.0f;
      int id = 0;
      const bool named = e->Attribute("name") != nullptr;
      // The equality rejects an event with both attributes (true == true) and one with neither
      // (false == false); exactly one has to be present.
      if (!ReadFloat(e, "time", t, true) || t < 0.0f || t > length || named == (e->Attribute("id") != nullptr) ||
          (!named && !ReadInt(e, "id", id, true)) || (named && !*Text(e, "name")))
        return Fail(pError, std::string("bad event in ") + name);
      if (!named) seq->AddEvent(t, id);
      else if (!seq->AddEvent(t, Text(e, "name"))) return Fail(pError, std::string("event name not registered in ") + name);
    }
    // The motion-delta track: offsets the animated object moves by.
    for (const TiXmlElement* d = s->FirstChildElement("motiondelta"); d; d = d->NextSiblingElement("motiondelta")) {
      float t = 0.0f;
      hkvVec3 offset;
      if (!ReadFloat(d, "time", t, true) || t < 0.0f || t > length || !d->Attribute("offset") || !ReadVec3(d, "offset", offset) ||
          !seq->AddMotionDeltaKey(t, offset))
        return Fail(pError, std::string("bad motion delta in ") + name);
    }
    if (vertex && s->FirstChildElement("track")) return Fail(pError, std::string("bone track in the vertex sequence ") + name);
    for (const TiXmlElement* tr = s->FirstChildElement("track"); tr; tr = tr->NextSiblingElement("track")) {
      const char* bone = Text(tr, "bone");
      if (!*bone) return Fail(pError, std::string("track without a bone in ") + name);
      for (const TiXmlElement* k = tr->FirstChildElement("key"); k; k = k->NextSiblingElement("key")) {
        VisSkeletalAnimSequence_cl::Key key;
        if (!ReadFloat(k, "time", key.m_fTime, true) || key.m_fTime < 0.0f) return Fail(pError, std::string("bad key time in ") + name);
        key.m_bHasRotation = k->Attribute("rot") != nullptr;
        key.m_bHasTranslation = k->Attribute("pos") != nullptr;
        if (!ReadQuat(k, "rot", key.m_Rotation) || !ReadVec3(k, "pos", key.m_Translation))
          return Fail(pError, std::string("bad key value in ") + name);
        // The cast holds because a vertex sequence with a track has already been refused.
        static_cast<VisSkeletalAnimSequence_cl*>(seq.GetPtr())->AddKey(bone, key);
      }
      // Track bones that were not declared join the list in order of first use: declared a, b with
      // tracks for b, c gives a, b, c.
      bool known = false;
      for (const VString& b : bones) known = known || b == bone;
      if (!known) bones.push_back(bone);
    }
    seqs.push_back(seq);
  }
  // AddSequence sets the owner, so sequences of a failed parse never point to this set.
  for (auto& s : seqs) AddSequence(s);
  m_SkeletonBones = bones;
  SetLoaded(true);
  UpdateMemoryFootprint();
  return true;
}

VisAnimSequence_cl* VisAnimSequenceSet_cl::GetSequence(int index) const {
  return index >= 0 && index < GetSequenceCount() ? m_Sequences[(size_t)index].GetPtr() : nullptr;
}

// The first match in list order wins; a later sequence of the same name and type is reachable only
// by index.
VisAnimSequence_cl* VisAnimSequenceSet_cl::GetSequence(const char* name, VisModelAnimType_e type) const {
  if (!name) return nullptr;
  for (const auto& s : m_Sequences)
    if (s && strcmp(s->GetName(), name) == 0 && (type == VIS_MODELANIM_UNKNOWN || s->GetType() == type)) return s.GetPtr();
  return nullptr;
}

void VisAnimSequenceSet_cl::SetSequenceCount(int count) {
  if (count < 0) count = 0;
  // Slots past the new end are visited before resize releases them: going from 5 to 3 covers slots
  // 3 and 4. When growing, the loop does not run.
  for (size_t i = (size_t)count; i < m_Sequences.size(); ++i)
    if (m_Sequences[i] && m_Sequences[i]->GetOwnerSequenceSet() == this) m_Sequences[i]->SetOwnerSequenceSet(nullptr);
  m_Sequences.resize((size_t)count);
}

bool VisAnimSequenceSet_cl::SetSequence(int index, VisAnimSequence_cl* seq) {
  if (index < 0 || index >= GetSequenceCount()) return false;
  if (seq) seq->SetOwnerSequenceSet(this);
  // The sequence it replaces may live on with other holders: unless the set still lists it
  // elsewhere, it no longer names the set, which clears only the sequences it lists when it
  // goes.
  const VSmartPtr<VisAnimSequence_cl> replaced = m_Sequences[(size_t)index];
  // The local reference keeps the old sequence alive past this assignment. Searching afterwards
  // makes the find below see only the slots that remain.
  m_Sequences[(size_t)index] = seq;
  if (replaced && replaced != seq && replaced->GetOwnerSequenceSet() == this &&
      std::find(m_Sequences.begin(), m_Sequences.end(), replaced) == m_Sequences.end())
    replaced->SetOwnerSequenceSet(nullptr);
  return true;
}

int VisAnimSequenceSet_cl::AddSequence(VisAnimSequence_cl* seq) {
  if (seq) seq->SetOwnerSequenceSet(this);
  m_Sequences.push_back(seq);
  return GetSequenceCount() - 1;
}

void VisAnimSequenceSet_cl::CopySkeletonInfo(const VisAnimSequenceSet_cl* other) {
  if (other && other != this) m_SkeletonBones = other->m_SkeletonBones;
}

// Bone names are left out, and a sequence listed twice counts twice. Edits to the list do not
// refresh the stored value; that takes another call.
void VisAnimSequenceSet_cl::UpdateMemoryFootprint() {
  int n = (int)sizeof(*this);
  for (const auto& s : m_Sequences)
    if (s) n += s->GetMemoryFootprint();
  m_iMemoryFootprint = n;
}

VisAnimSequence_cl* VisAnimSequenceSet_cl::GetOnlySequenceData(const char* fileName, VisAnimSequenceSet_cl* pSkeletonInfoTarget) const {
  if (!fileName || !*fileName) return nullptr;
  VisAnimSequenceSet_cl temp(fileName);
  if (!temp.Reload() || temp.GetSequenceCount() == 0) return nullptr;
  // The temporary set releases its sequences on return, so the caller gets a clone that does not
  // depend on it. After a successful parse the first slot is never null.
  VisAnimSequence_cl* seq = temp.GetSequence(0)->Clone();
  if (pSkeletonInfoTarget && !pSkeletonInfoTarget->HasSkeletonInfo()) pSkeletonInfoTarget->CopySkeletonInfo(&temp);
  return seq;
}
