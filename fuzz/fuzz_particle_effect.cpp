// Particle effect files from arbitrary bytes: the reader refuses or reads; what it
// read keeps its emitters in range and makes an instance that ages and answers its
// life values.
#include <cstddef>
#include <cstdint>

#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Vision/Vision.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VisParticleEffectFilePtr file = new VisParticleEffectFile_cl();
  file->SetFilename("fuzz.xml");
  if (file->ParseText(reinterpret_cast<const char*>(data), size) && file->GetDescriptorCount() <= 256) {
    // What was read keeps its emitter in range.
    for (int i = 0; i < file->GetDescriptorCount(); ++i) {
      const VisParticleGroupDescriptor_cl* d = file->GetDescriptor(i);
      if (d->m_eEmitterType < EMITTER_TYPE_POINT || d->m_eEmitterType > EMITTER_TYPE_CONE || !(d->m_fEmitterRadius >= 0.0f) ||
          !(d->m_fEmitterConeAngle >= 0.0f && d->m_fEmitterConeAngle <= 180.0f) || !(d->m_fEmitterConeLength >= 0.0f) ||
          !d->m_vEmitterBoxSize.isValid())
        __builtin_trap();
    }
    file->SetLoaded(true);
    VisParticleEffectPtr effect = file->CreateParticleEffectInstance(hkvVec3(), hkvVec3(), 0);
    for (int step = 0; step < 3 && effect; ++step) {
      effect->Tick(0.5f);
      for (int i = 0; i < effect->GetParticleGroupCount(); ++i)
        if (ParticleGroupBase_cl* g = effect->GetParticleGroup(i)) (void)(g->GetRemainingLifeRatio() + (g->IsLooping() ? 1.0f : 0.0f));
    }
    if (effect) effect->CheckInvalidParameter();
    VisParticleGroupManager_cl::GlobalManager().RemoveAll();
  }
  Vision::Error.ClearRecords();
  return 0;
}
