// Feeds arbitrary text as the editor's comma records: every clip kind imports it,
// and the editing commands take it on a small cut scene.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "CutScene/Timeline/CutScene.h"
#include "CutScene/Clips/CutSceneClip.h"
#include "CutScene/Timeline/CutSceneGroup.h"
#include "Plugin/CDebugLog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CDebugLog::GetInstance()->UnuseLogFile(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string record(reinterpret_cast<const char*>(data), size);
  const char* r = record.c_str();
  CutScene cs;
  for (int type = 0; type < CutSceneClip::ClipType_Count; ++type) {
    std::unique_ptr<CutSceneClip> c(CutSceneClip::CreateClip(type, &cs));
    c->ImportString(r);
    std::unique_ptr<CutSceneClip> copy(c->Clone());
    if (!copy || copy->GetKind() != type) __builtin_trap();
  }
  cs.CreateGroup();
  cs.CreateGroup();
  cs.CreateClip("CutSceneGroup 0", CutSceneClip::FadeIn, 0, 1);
  cs.CreateClip("CutSceneGroup 1", CutSceneClip::Sound, 2, 3);
  cs.SetClip(r);
  cs.SetGroup(r);
  cs.SetClipStartTime(r, 0.5f);
  cs.SetClipEndTime(r, 4.0f);
  cs.IsCollisionClip(r, tagRECT{0, 0, 10, 10});
  cs.CopyClip(r, 1, 5, 6);
  cs.CopyGroup(r);
  cs.RemoveClip(r);
  cs.RemoveGroup(r);
  for (int n = 0; n < 20; ++n) CutScene::ImportString(r, n);
  // The numbering stays the positions whatever the commands did.
  for (size_t g = 0; g < cs.GetGroupVec().size(); ++g) {
    const CutSceneGroup* group = cs.GetGroupVec()[g];
    if (group->GetLayer() != (int)g) __builtin_trap();
  }
  return 0;
}
