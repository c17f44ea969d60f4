// The engine's report groups: named lists (missing files, failed loads) that
// the engine shows together after loading instead of one warning per file.
#pragma once

#include <string>
#include <vector>

#include "Base/VBase.h"

enum VisReportGroupType_e {
  VIS_REPORTGROUPTYPE_FILE_NOT_FOUND = 9,  // files that were asked for and could not be loaded
};

class VISION_APIFUNC VisReportGroup_cl {
 public:
  static void AddEntry(int group, const char* text);
  static std::vector<std::string> GetEntries(int group);
  static void Clear();
};
