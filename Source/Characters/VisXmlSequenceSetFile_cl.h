// An animation list: for every animation of a model ("ani") the sequence-set
// file that holds its one sequence ("name"). Read from XML: the "animation"
// elements under the root's first child element, in document order.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Base/VManagedResource.h"
#include "Base/VString.h"

class VisAnimSequenceSet_cl;
class VisAnimSequence_cl;
class VisXmlSequenceSetManager_cl;

// A resource of VisXmlSequenceSetManager_cl.
class V_EXPORT VisXmlSequenceSetFile_cl : public VManagedResource {
 public:
  struct VMatchofAnimPath_t {
    int m_iIndex = 0;          // position among the kept entries, from 0
    VString m_sAnimationName;  // "ani"
    VString m_sFileName;       // "name"
  };

  // Resource flag set by the constructor.
  enum { RESOURCEFLAG_DEFAULT = 0x100 };

  VisXmlSequenceSetFile_cl(VisXmlSequenceSetManager_cl* manager, const char* fileName);
  ~VisXmlSequenceSetFile_cl() override;

  // Loads the file when it exists; returns the parse result.
  bool Reload() override;
  // Parses a list text. On failure the old entries are kept.
  bool Parse(const std::string& text);
  bool Unload() override;
  int GetMemoryFootprint() const;

  // Entries: a repeated "ani" name keeps its last element; the others are
  // numbered in document order without gaps.
  int GetCount() const { return m_iCount; }
  // The file of an animation: "" when its "name" is empty, null when not listed.
  const char* LookupFile(const char* animationName) const;
  // The entries in index order; false when there are none.
  bool GetPathList(std::vector<VMatchofAnimPath_t*>& list) const;
  // Loads the sequence of every entry from its file (through the engine's
  // sequence-set manager) and returns copies made for set, in index order. On
  // the first file that fails: reported (report group 9), list emptied, false.
  bool RetriveAnimSequenceList(VisAnimSequenceSet_cl* set, std::vector<VisAnimSequence_cl*>& sequences);

 private:
  std::map<std::string, std::unique_ptr<VMatchofAnimPath_t>> m_Entries;
  int m_iCount = 0;
};
