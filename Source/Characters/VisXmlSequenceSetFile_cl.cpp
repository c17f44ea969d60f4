#include "Characters/VisXmlSequenceSetFile_cl.h"

#include <tinyxml.h>

#include <algorithm>

#include "Base/VOnExit.h"
#include "Characters/VisXmlSequenceSetManager_cl.h"
#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Animation/VisAnimSequenceSetManager_cl.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisReportGroup_cl.h"
#include "Vision/Vision.h"

VisXmlSequenceSetFile_cl::VisXmlSequenceSetFile_cl(VisXmlSequenceSetManager_cl* manager, const char* fileName)
    : VManagedResource(manager) {
  SetFilename(fileName ? fileName : "");
  SetResourceFlags(RESOURCEFLAG_DEFAULT);
}

VisXmlSequenceSetFile_cl::~VisXmlSequenceSetFile_cl() { Unload(); }

bool VisXmlSequenceSetFile_cl::Reload() {
  const char* name = GetFilename();
  if ((name[0] == '\\' || name[0] == '/') && name[1] != '\\') ++name;
  std::string text;
  if (!VisAnimFileIO::Exists(name) || !VisAnimFileIO::ReadText(name, text)) return false;
  return Parse(text);
}

bool VisXmlSequenceSetFile_cl::Parse(const std::string& text) {
  TiXmlDocument doc;
  std::string error;
  if (!VisAnimFileIO::ParseXml(text, doc, &error)) {
    Vision::Error.Warning("Animation list '%s' does not parse: %s", VisAnimFileIO::StripLeadingSeparator(GetFilename()), error.c_str());
    return false;
  }
  m_Entries.clear();
  std::vector<VMatchofAnimPath_t*> order;
  if (const TiXmlElement* list = doc.RootElement()->FirstChildElement()) {
    for (const TiXmlElement* e = list->FirstChildElement("animation"); e; e = e->NextSiblingElement("animation")) {
      auto rec = std::make_unique<VMatchofAnimPath_t>();
      const char* ani = e->Attribute("ani");
      const char* file = e->Attribute("name");
      rec->m_sAnimationName = ani ? ani : "";
      rec->m_sFileName = file ? file : "";
      auto& slot = m_Entries[rec->m_sAnimationName.str()];
      if (slot) order.erase(std::remove(order.begin(), order.end(), slot.get()), order.end());
      order.push_back(rec.get());
      slot = std::move(rec);  // a repeated name replaces the earlier element
    }
  }
  for (size_t i = 0; i < order.size(); ++i) order[i]->m_iIndex = (int)i;
  m_iCount = (int)order.size();
  SetLoaded(true);
  return true;
}

bool VisXmlSequenceSetFile_cl::Unload() {
  m_Entries.clear();
  m_iCount = 0;
  SetLoaded(false);
  return true;
}

int VisXmlSequenceSetFile_cl::GetMemoryFootprint() const { return (int)sizeof(*this) + 4 * (int)m_Entries.size(); }

const char* VisXmlSequenceSetFile_cl::LookupFile(const char* animationName) const {
  if (!animationName) return nullptr;
  auto it = m_Entries.find(animationName);
  return it == m_Entries.end() ? nullptr : it->second->m_sFileName.AsChar();
}

bool VisXmlSequenceSetFile_cl::GetPathList(std::vector<VMatchofAnimPath_t*>& list) const {
  list.assign((size_t)m_iCount, nullptr);
  for (const auto& e : m_Entries)
    if (e.second->m_iIndex >= 0 && e.second->m_iIndex < m_iCount) list[(size_t)e.second->m_iIndex] = e.second.get();
  return m_iCount > 0;
}

bool VisXmlSequenceSetFile_cl::RetriveAnimSequenceList(VisAnimSequenceSet_cl* set, std::vector<VisAnimSequence_cl*>& sequences) {
  auto discard = [&sequences]() {
    for (VisAnimSequence_cl* s : sequences)
      if (s) {
        s->AddRef();
        s->Release();
      }
    sequences.clear();
  };
  discard();
  if (!set) return false;
  sequences.assign((size_t)m_iCount, nullptr);
  VisAnimSequenceSetManager_cl& manager = VisAnimSequenceSetManager_cl::GlobalManager();
  // Each load warns of a file that does not load (a call out): the host may unload this
  // list meanwhile (its entries go). The entries are read out first, and each set loaded
  // is held while its sequence is copied.
  std::vector<VMatchofAnimPath_t*> list;
  GetPathList(list);
  std::vector<std::pair<size_t, VString>> entries;
  entries.reserve(list.size());
  for (const VMatchofAnimPath_t* entry : list)
    if (entry) entries.emplace_back((size_t)entry->m_iIndex, entry->m_sFileName);
  // The copies made so far are the caller's only once the list is whole: a callee's exception
  // in a later load lets go of them.
  VOnExit dropCopies(discard);
  for (const auto& [index, file] : entries) {
    const VSmartPtr<VisAnimSequenceSet_cl> loaded = manager.LoadAnimSequenceSet(file);
    if (!loaded || !loaded->IsLoaded() || loaded->GetSequenceCount() == 0 || !loaded->GetSequence(0)) {
      VisReportGroup_cl::AddEntry(VIS_REPORTGROUPTYPE_FILE_NOT_FOUND, VisAnimFileIO::StripLeadingSeparator(file));
      if (loaded) manager.RemoveSequenceSet(loaded);
      return false;  // the copies made so far go
    }
    // The indices are those of the list as it was read, below m_iCount then.
    sequences[index] = loaded->GetSequence(0)->Clone();
    if (!set->HasSkeletonInfo()) set->CopySkeletonInfo(loaded);
    if (!(loaded->GetResourceFlags() & VANIMSET_RESOURCEFLAG_LOCKED)) manager.RemoveSequenceSet(loaded);
  }
  dropCopies.Dismiss();
  return !sequences.empty();
}
