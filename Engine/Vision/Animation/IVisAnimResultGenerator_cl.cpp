#include "Vision/Animation/IVisAnimResultGenerator_cl.h"

#include "Vision/Animation/VisSkeleton_cl.h"

namespace {
uint64_t s_iChangeCount = 0;  // main thread only
}

IVisAnimResultGenerator_cl::IVisAnimResultGenerator_cl(VisSkeleton_cl* skeleton) : m_pSkeleton(skeleton) {
  if (m_pSkeleton) m_pSkeleton->AddRef();
  MarkChanged();
}

void IVisAnimResultGenerator_cl::MarkChanged() { m_iChangeStamp = ++s_iChangeCount; }

IVisAnimResultGenerator_cl::~IVisAnimResultGenerator_cl() {
  if (m_pSkeleton) m_pSkeleton->Release();
}

void IVisAnimResultGenerator_cl::UpdateAnimState(float dt, unsigned int updatePass) {
  if (updatePass != 0 && updatePass == m_iLastUpdatePass) return;
  m_iLastUpdatePass = updatePass;
  OnUpdateAnimState(dt, updatePass);
}
