/*
 * Turns a sound project's group tree into flat path entries for a selection list. Fill finds or
 * loads the project, then hands each top-level group to Walk, which recurses through the
 * subgroups. Both append to the caller's list, which is not cleared first.
 */
#include "CutScene/Talk/VTalkEventList.h"

#include <cstdio>

#include "Base/VPathHelper.h"
#include "CutScene/Talk/VCinemaTalkObject.h"
#include "Sound/VFmodManager.h"

namespace {
void Walk(const VFmodEventProject& project, const VFmodEventGroupDesc& group, const char* path, VStrList& list) {
  // Each recursion level needs its own buffer, since path points into the caller's and snprintf
  // must not read and write the same memory.
  char buffer[VTalkEventList::PATH_BUFFER];
  if (!group.m_Subgroups.empty()) {
    for (const VFmodEventGroupDesc& sub : group.m_Subgroups) {
      snprintf(buffer, sizeof(buffer), "%s/%s", path, sub.m_sName.AsChar());
      Walk(project, sub, buffer, list);
    }
    // Events are taken from leaf groups only.
    return;
  }
  for (int index : group.m_Events) {
    const VFmodEventDesc* e = project.GetEvent(index);
    if (!e) continue;
    snprintf(buffer, sizeof(buffer), "%s/%s", path, e->m_sName.AsChar());
    list.push_back(buffer);
  }
}
}  // namespace

void VTalkEventList::Fill(const char* path, VStrList& list) {
  if (!path) return;
  VFmodManager& manager = VFmodManager::GlobalManager();
  const VString name = VPathHelper::GetFilename(path);
  VFmodEventProject* project = manager.GetProject(name);
  if (!project) {
    char file[PATH_BUFFER];
    const VString dir = VPathHelper::GetFileDir(path);
    // A path without a folder gets no leading slash: "DR_Project" becomes "pc/DR_Project.fev", not
    // "/pc/DR_Project.fev".
    snprintf(file, sizeof(file), "%s%s%s%s%s%s", dir.AsChar(), dir.IsEmpty() ? "" : "/", "pc", "/", name.AsChar(), ".fev");
    project = manager.LoadEventProjectFile(file);
    if (!project) {
      snprintf(file, sizeof(file), "%s%s", path, ".fev");
      project = manager.LoadEventProjectFile(file);
    }
  }
  if (!project) return;
  list.push_back(VCinemaTalkObject::EMPTY_EVENT);
  char buffer[PATH_BUFFER];
  for (int i = 0; i < project->GetGroupCount(); ++i) {
    const VFmodEventGroupDesc* g = project->GetGroup(i);
    snprintf(buffer, sizeof(buffer), "%s", g->m_sName.AsChar());
    Walk(*project, *g, buffer, list);
  }
}
