/*
 * Collects text entries by group number in one map shared by the whole process; readers get a copy
 * of a group's list.
 */
#include "Vision/Animation/VisReportGroup_cl.h"

#include <map>

namespace {
std::map<int, std::vector<std::string>>& Groups() {
  static std::map<int, std::vector<std::string>> s;
  return s;
}
}  // namespace

void VisReportGroup_cl::AddEntry(int group, const char* text) { Groups()[group].push_back(text ? text : ""); }

std::vector<std::string> VisReportGroup_cl::GetEntries(int group) {
  // Looking up with find creates no empty group for an unknown number, as operator[] would.
  auto it = Groups().find(group);
  return it == Groups().end() ? std::vector<std::string>() : it->second;
}

void VisReportGroup_cl::Clear() { Groups().clear(); }
