// The voice-event drop-down of the editor's talk properties: every event of a sound
// project, as "Group/Subgroup/Event" paths.
#pragma once

#include "Base/VString.h"

class V_EXPORT VTalkEventList {
 public:
  // Paths are built in buffers of this many characters (a longer path is cut).
  static constexpr int PATH_BUFFER = 4096;
  // Fills list from the project at path ("Sounds/DR_Project"): the project of that
  // file name when it is loaded, else "<folder>/pc/<name>.fev", else "<path>.fev".
  // Without a project nothing is added; otherwise "<<empty>>" comes first, then the
  // events of each top-level group in order, subgroups walked depth first.
  static void Fill(const char* path, VStrList& list);
};
