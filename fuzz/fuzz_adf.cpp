// Feeds arbitrary bytes to the action-data reader and walks the triggers it
// read: every kind is known, every value it kept is finite and the link count is
// within its bound.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"
#include "EnginePlugin/ActionData/VActionData.h"
#include "Vision/Vision.h"

namespace {
// A trap rather than an assert, so a broken rule still stops the run in builds that define NDEBUG.
void Check(bool ok) {
  if (!ok) __builtin_trap();
}
bool Finite(const hkvVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The name is only a label here: the text comes from the fuzz input, not from a file.
  VSmartPtr<VActionData> d = new VActionData("fuzz.adf");
  if (d->LoadFromText(std::string(reinterpret_cast<const char*>(data), size))) {
    for (int i = 0; i < d->GetAnimationCount(); ++i) {
      VAnimationInfo* a = d->GetAnimation(i);
      for (int t = 0; t < a->GetTriggerCount(); ++t) {
        ActionTrigger* trigger = a->GetTrigger(t);
        Check(ActionTrigger::GetKindName(trigger->m_byKind) != nullptr);
        // The comparison with zero already fails for NaN as well as for negative times, which
        // leaves positive infinity for isfinite to catch. The two times are not compared, so an
        // end before its start passes.
        Check(trigger->m_fStartTime >= 0.0f && std::isfinite(trigger->m_fStartTime) && trigger->m_fEndTime >= 0.0f &&
              std::isfinite(trigger->m_fEndTime));
        // Triggers of other types get only the kind and time checks above.
        if (auto* j = dynamic_cast<AttackJudgmentTrigger*>(trigger)) {
          const float values[] = {j->m_fWidth, j->m_fDepth, j->m_fRadius, j->m_fAngle, j->m_fHeight, j->m_fInnerRadius, j->m_fLinkSpeed,
                                  j->m_fStraightTimeFactor, j->m_fHeadHitHalfHeight, j->m_fRotationSpeed, j->m_fExplosionRadius,
                                  j->m_fExplosionAngle, j->m_fExplosionHeight, j->m_fExplosionInnerRadius, j->m_fRowPlay, j->m_fLinkCount,
                                  j->m_fFollowRadius, j->m_fFollowAngle, j->m_fFollowInnerRadius, j->m_fContinuousDuration,
                                  j->m_fContinuousInterval};
          for (float v : values) Check(std::isfinite(v));
          // The count is stored as a float, so the bound is converted for the comparison; NaN was
          // ruled out by the loop above.
          Check(j->m_fLinkCount <= (float)AttackJudgmentTrigger::MAX_LINK_COUNT);
          Check(Finite(j->m_vOffset) && Finite(j->m_vLinkStartOffset) && Finite(j->m_vExplosionOffset) && Finite(j->m_vFollowOffset));
        }
      }
    }
  }
  // Runs share one process, so the error records are cleared whether or not the text loaded.
  Vision::Error.ClearRecords();
  return 0;
}
