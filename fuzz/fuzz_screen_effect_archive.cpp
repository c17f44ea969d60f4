// Screen-effect archives from arbitrary bytes: the first byte picks the post-processor
// class, the rest is its own archive data (as a scene holds it, the renderer node as an
// object). A damaged archive is refused with a log line and leaves the effect as it was;
// whatever was taken, the effect is written back and read again without error. Renderer
// nodes the archive made are let go of with the effect. An effect that initialised draws
// a few frames, and no constant it writes is ever anything but a finite number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "Base/VArchive.h"
#include "Base/VBaseLog.h"
#include "Base/VFileAccessManager.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/Frame/VCopyPostProcess.h"
#include "Renderer/ScreenEffects/VCriticalShotedBlur.h"
#include "Renderer/EntityEffects/VFakeGlowPostProcess.h"
#include "Renderer/ScreenEffects/VPostProcessDebug.h"
#include "Renderer/ScreenEffects/VPostProcessOutline.h"
#include "Renderer/ScreenEffects/VPostProcessScreenFilter.h"
#include "Renderer/EntityEffects/VPostProcessScreenFocusing.h"
#include "Renderer/ScreenEffects/VRadialBlur.h"
#include "Renderer/ScreenEffects/VScreenBlur.h"
#include "Renderer/ScreenEffects/VScreenTextureAnimation.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

namespace {
const VType* const kClasses[] = {V_RUNTIME_CLASS(VCopyPostProcess),          V_RUNTIME_CLASS(VCriticalShotedBlur),
                                 V_RUNTIME_CLASS(VRadialBlur),               V_RUNTIME_CLASS(VScreenBlur),
                                 V_RUNTIME_CLASS(VScreenTextureAnimation),   V_RUNTIME_CLASS(VPostProcessScreenFilter),
                                 V_RUNTIME_CLASS(VPostProcessDebug),         V_RUNTIME_CLASS(VPostProcessOutline),
                                 V_RUNTIME_CLASS(VPostProcessScreenFocusing), V_RUNTIME_CLASS(VFakeGlowPostProcess)};

// Holds every renderer node made since the last call, so that it goes at the end of the input.
void TakeNewNodes(std::set<IVRendererNode*>& known, std::vector<IVRendererNodePtr>& held) {
  std::vector<IVRendererNode*> live;
  IVRendererNode::GetLiveNodes(live);
  for (IVRendererNode* n : live)
    if (known.insert(n).second) held.emplace_back(n);
}

void Read(VPostProcessingBaseComponent* effect, const uint8_t* data, size_t size) {
  VArchive in;
  in.OpenForReading(data, size);
  effect->Serialize(in);
  in.Close();
}

// A few frames of an effect that initialised with what it read, shown, at a frame time of 0
// and of one frame: whatever the archive held, every constant it writes is a finite number.
void DrawFrames(VPostProcessingBaseComponent* effect) {
  if (!effect->IsInitialized() || !effect->GetTargetContext()) return;
  if (auto* critical = vdynamic_cast<VCriticalShotedBlur>(effect)) critical->ShowEffect(true);
  if (auto* blur = vdynamic_cast<VScreenBlur>(effect)) blur->ShowEffect(SCREENBLUR_ADDBLUR, blur->m_fSpeed);
  if (auto* animation = vdynamic_cast<VScreenTextureAnimation>(effect)) animation->ShowEffect(true);
  effect->SetActive(true);
  VisFrameRecord_cl& record = Vision::Renderer.GetFrameRecord();
  for (float dt : {0.0f, 1.0f / 60.0f, 0.0f}) {
    Vision::GetTimer()->Advance(dt);
    effect->GetTargetContext()->Activate();
    VisRenderContext_cl::PerformPendingContextSwitch();
    effect->Execute();
    for (const VisDrawRecord_t& d : record.GetDraws())
      for (const VisDrawConstant_t& c : d.m_Constants)
        for (float v : c.m_Values)
          if (!std::isfinite(v)) __builtin_trap();
    record.Clear();
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CDebugLog::GetInstance()->UnuseLogFile(true);
  VBaseLog::SetHandler([](const char*) {});
  VFileAccessManager::GetInstance().AddDataRoot(QV_SAMPLE_DATA_DIR, false);
  Vision::Video.Initialize(64, 36);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const VType* type = kClasses[data[0] % (sizeof(kClasses) / sizeof(kClasses[0]))];
  std::set<IVRendererNode*> known;
  std::vector<IVRendererNodePtr> held;
  TakeNewNodes(known, held);
  held.clear();
  {
    VSmartPtr<VPostProcessingBaseComponent> first = static_cast<VPostProcessingBaseComponent*>(type->CreateInstance());
    Read(first, data + 1, size - 1);
    TakeNewNodes(known, held);
    DrawFrames(first);
    VArchive out;
    out.OpenForWriting();
    first->Serialize(out);
    std::vector<uint8_t> bytes = out.GetBuffer();
    out.Close();
    VSmartPtr<VPostProcessingBaseComponent> second = static_cast<VPostProcessingBaseComponent*>(type->CreateInstance());
    VArchive again;
    again.OpenForReading(bytes.data(), bytes.size());
    second->Serialize(again);
    if (again.IsInErrorState()) __builtin_trap();
    again.Close();
    TakeNewNodes(known, held);
    // The scene manager forgets the effects that registered with it.
    VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
    sm->SetScreenBlur(nullptr);
    sm->SetRadialBlur(nullptr);
    sm->SetPostProcessScreenFilter(nullptr);
    for (VPostProcessingBaseComponent* e : {first.GetPtr(), second.GetPtr()}) e->DeInitializePostProcessor();
    for (IVRendererNodePtr& n : held) n->RemoveAllComponents();
  }
  held.clear();
  Vision::Error.ClearRecords();
  return 0;
}
