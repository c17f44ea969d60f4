/*
 * Turns a transitions document into sequence definitions and, per source sequence, a set of
 * outgoing transitions, then answers lookups by name. Reload reads the file and passes its text to
 * LoadFromText, which collects everything in locals and stores it only once the whole document has
 * proved valid. GetTransition looks for the source's set, then the target within it, and falls
 * back to the default blending. Lookups by name walk the vectors from the front and return
 * pointers into them.
 */
#include "Vision/Animation/VTransitionTable.h"

#include <tinyxml.h>

#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Animation/VisAnimSequence_cl.h"
#include "Vision/Animation/VisAnimXmlUtil.h"
#include "Vision/Vision.h"

using namespace VisAnimXmlUtil;

namespace {
bool Fail(std::string* pError, const std::string& text) {
  if (pError) *pError = text;
  return false;
}
// Accepts types 0 to 2, the values of VTransitionBlendingType_e, and durations from 0 up; a type
// of 3 or a duration of -0.1 fails the whole load. On failure d may already be changed, which is
// harmless because the callers pass locals and give up.
bool ReadBlend(const TiXmlElement* e, VTransitionDef& d, const char* typeAttr, const char* durAttr) {
  if (!ReadInt(e, typeAttr, d.m_iBlendingType) || !ReadFloat(e, durAttr, d.m_fBlendDuration)) return false;
  return d.m_iBlendingType >= 0 && d.m_iBlendingType <= 2 && d.m_fBlendDuration >= 0.0f;
}
}  // namespace

// With several transitions to the same target the first one listed wins.
const VTransitionDef* VTransitionSet::GetTransitionDef(const char* target) const {
  for (const VTransitionDef& d : m_Transitions)
    if (d.m_sTargetSequence == target) return &d;
  return nullptr;
}

VSequenceDef::VSequenceDef() = default;
VSequenceDef::~VSequenceDef() = default;
VSequenceDef::VSequenceDef(const VSequenceDef&) = default;
VSequenceDef& VSequenceDef::operator=(const VSequenceDef&) = default;

VTransitionTable::VTransitionTable(VDynamicMesh* mesh, const char* fileName, VResourceManager* pManager)
    : VManagedResource(pManager), m_pMesh(mesh) {
  SetFilename(fileName ? fileName : "");
  // m_pMesh is a raw pointer, so this reference keeps the mesh alive until the destructor gives it
  // back.
  if (m_pMesh) m_pMesh->AddRef();
}

bool VTransitionTable::Reload() {
  std::string text, error;
  if (!VisAnimFileIO::ReadText(GetFilename(), text)) {
    Vision::Error.Warning("Transition file '%s' not found", VisAnimFileIO::StripLeadingSeparator(GetFilename()));
    return false;
  }
  if (!LoadFromText(text, &error)) {
    Vision::Error.Warning("Transition file '%s' is malformed: %s", VisAnimFileIO::StripLeadingSeparator(GetFilename()), error.c_str());
    return false;
  }
  return true;
}

VTransitionTable::~VTransitionTable() {
  if (m_pMesh) m_pMesh->Release();
}

bool VTransitionTable::LoadFromText(const std::string& text, std::string* pError) {
  TiXmlDocument doc;
  if (!VisAnimFileIO::ParseXml(text, doc, pError)) return false;
  const TiXmlElement* root = doc.RootElement();
  if (strcmp(root->Value(), "transitions") != 0) return Fail(pError, "root element is not 'transitions'");
  VTransitionDef def;
  if (!ReadBlend(root, def, "defaulttype", "defaultduration")) return Fail(pError, "bad default blending");
  std::vector<VSequenceDef> defs;
  std::vector<VTransitionSet> sets;
  for (const TiXmlElement* s = root->FirstChildElement("sequence"); s; s = s->NextSiblingElement("sequence")) {
    VSequenceDef d;
    d.m_sName = Text(s, "name");
    if (d.m_sName.IsEmpty() || !ReadInt(s, "endtype", d.m_iEndOfAnimationType)) return Fail(pError, "bad sequence definition");
    defs.push_back(d);
  }
  for (const TiXmlElement* t = root->FirstChildElement("transition"); t; t = t->NextSiblingElement("transition")) {
    // Begins as a copy of the table's default blending, before the transition's own attributes are
    // read.
    VTransitionDef d = def;
    const char* from = Text(t, "from");
    d.m_sTargetSequence = Text(t, "to");
    if (!*from || d.m_sTargetSequence.IsEmpty() || !ReadBlend(t, d, "type", "duration")) return Fail(pError, "bad transition");
    // Transitions are grouped by source: A to B, A to C and B to A give two sets, A with two
    // entries and B with one. The set is searched anew for each transition because push_back may
    // move the sets.
    VTransitionSet* set = nullptr;
    for (VTransitionSet& s : sets)
      if (s.m_sSourceSequence == from) set = &s;
    if (!set) {
      sets.push_back(VTransitionSet());
      set = &sets.back();
      set->m_sSourceSequence = from;
    }
    set->m_Transitions.push_back(d);
  }
  // Nothing can be rejected from here on; an earlier return leaves the old contents in place.
  // Pointers handed out before this may no longer be valid.
  m_Default = def;
  m_SequenceDefs = defs;
  m_Sets = sets;
  return true;
}

VSequenceDef* VTransitionTable::GetSequenceDef(const char* name) {
  if (!name) return nullptr;
  for (VSequenceDef& d : m_SequenceDefs)
    if (d.m_sName == name) return &d;
  return nullptr;
}

VSequenceDef* VTransitionTable::GetSequenceDef(const VisAnimSequence_cl* seq) { return seq ? GetSequenceDef(seq->GetName()) : nullptr; }

VSequenceDef* VTransitionTable::AddSequenceDef(VisAnimSequence_cl* seq) {
  if (!seq) return nullptr;
  if (VSequenceDef* d = GetSequenceDef(seq)) {
    // A definition read from a file has no owner yet, so the first sequence added becomes it;
    // later ones of the same name do not replace it.
    if (!d->m_spOwnerSequence) d->m_spOwnerSequence = seq;
    return d;
  }
  VSequenceDef d;
  d.m_sName = seq->GetName();
  d.m_spOwnerSequence = seq;
  m_SequenceDefs.push_back(d);
  // Points into the vector: adding another definition may move it, so it should not be kept.
  return &m_SequenceDefs.back();
}

const VTransitionSet* VTransitionTable::GetTransitionSet(const char* sourceName) const {
  if (!sourceName) return nullptr;
  for (const VTransitionSet& s : m_Sets)
    if (s.m_sSourceSequence == sourceName) return &s;
  return nullptr;
}

const VTransitionSet* VTransitionTable::GetTransitionSet(const VisAnimSequence_cl* seq) const {
  return seq ? GetTransitionSet(seq->GetName()) : nullptr;
}

VTransitionDef VTransitionTable::GetTransition(const char* from, const char* to) const {
  if (const VTransitionSet* s = GetTransitionSet(from))
    if (const VTransitionDef* d = s->GetTransitionDef(to)) return *d;
  // Returned by value, so filling in the target leaves the table's default untouched.
  VTransitionDef d = m_Default;
  d.m_sTargetSequence = to;
  return d;
}

void VTransitionTable::ModifyBlendInfoInGame() {
  if (m_bBlendInfoModified) return;
  m_bBlendInfoModified = true;
  // Only the upper bound needs work, as loading rejects negative durations: 8 becomes 5, 0.2
  // stays.
  auto clampDef = [](VTransitionDef& d) { d.m_fBlendDuration = d.m_fBlendDuration > 5.0f ? 5.0f : d.m_fBlendDuration; };
  clampDef(m_Default);
  for (VTransitionSet& s : m_Sets)
    for (VTransitionDef& d : s.m_Transitions) clampDef(d);
}
