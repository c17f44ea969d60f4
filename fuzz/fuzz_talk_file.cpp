// Talk files from arbitrary text: a file the talk group accepts is written back and
// read again to the same lines (the written file always loads); a file it refuses
// leaves the lines held before untouched.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "Base/VBaseLog.h"
#include "Base/VFileAccessManager.h"
#include "CutScene/Talk/VCinemaTalkObject.h"
#include "CutScene/Talk/VGroupTalkObject.h"
#include "CutScene/Talk/VOperationTalkObject.h"
#include "CutScene/Talk/VSituationTalkObject.h"
#include "FuzzDataRoot.h"
#include "Plugin/CDebugLog.h"
#include "Vision/Vision.h"

namespace {
bool Same(VCinemaTalkObject* a, VCinemaTalkObject* b) {
  auto* sa = dynamic_cast<VSituationTalkObject*>(a);
  auto* sb = dynamic_cast<VSituationTalkObject*>(b);
  if ((sa == nullptr) != (sb == nullptr) || (sa && sa->GetPosition() != sb->GetPosition())) return false;
  return a->GetGroupID() == b->GetGroupID() && a->GetType() == b->GetType() && a->GetID() == b->GetID() &&
         a->GetEpisodeNumber() == b->GetEpisodeNumber() && a->GetQuestID() == b->GetQuestID() &&
         a->GetQuestConditionID() == b->GetQuestConditionID() && a->GetEntityType() == b->GetEntityType() &&
         a->GetTableID() == b->GetTableID() && a->GetSituationStringID() == b->GetSituationStringID() && a->GetStep() == b->GetStep() &&
         a->GetObjectFaceType() == b->GetObjectFaceType() && a->GetObjectFaceTypeJP() == b->GetObjectFaceTypeJP();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CDebugLog::GetInstance()->UnuseLogFile(true);
  VBaseLog::SetHandler([](const char*) {});
  Vision::Init();
  FuzzDataRoot("fuzz_talk_file");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!VFileAccessManager::GetInstance().WriteAll("in.xml", data, size)) return 0;
  auto group = std::make_unique<VGroupTalkObject>();
  group->Add(new VOperationTalkObject());  // a line held before: it stays whatever the file is
  const bool loaded = group->LoadXML("in.xml");
  if (!loaded) {
    if (group->GetData().size() != 1) __builtin_trap();
  } else {
    if (group->GetData().size() > (size_t)VGroupTalkObject::MAX_LINES) __builtin_trap();
    if (!group->SaveXML("out.xml")) __builtin_trap();
    auto again = std::make_unique<VGroupTalkObject>();
    if (!again->LoadXML("out.xml") || again->GetData().size() != group->GetData().size()) __builtin_trap();
    for (size_t i = 0; i < group->GetData().size(); ++i)
      if (!Same(group->GetData()[i], again->GetData()[i])) __builtin_trap();
    // The first line's group plays a few frames without a host.
    if (group->GetData().size() > 1) {
      group->Play(nullptr, group->GetData()[1]->GetGroupID(), 0, false, false);
      for (int i = 0; i < 3; ++i) Vision::RunFrame(0.5f);
    }
  }
  group.reset();
  if (Vision::Callbacks.OnPerFrameSceneUpdate.GetCallbackCount() != 0) __builtin_trap();
  Vision::Error.ClearRecords();
  return 0;
}
