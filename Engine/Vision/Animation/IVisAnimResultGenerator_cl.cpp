#include "Vision/Animation/IVisAnimResultGenerator_cl.h"

#include "Vision/Animation/VisSkeleton_cl.h"

IVisAnimResultGenerator_cl::IVisAnimResultGenerator_cl(VisSkeleton_cl* skeleton) : m_pSkeleton(skeleton) {
  if (m_pSkeleton) m_pSkeleton->AddRef();
}

IVisAnimResultGenerator_cl::~IVisAnimResultGenerator_cl() {
  if (m_pSkeleton) m_pSkeleton->Release();
}

void IVisAnimResultGenerator_cl::UpdateAnimState(float dt, unsigned int updatePass) {
  if (updatePass != 0 && updatePass == m_iLastUpdatePass) return;
  m_iLastUpdatePass = updatePass;
  OnUpdateAnimState(dt, updatePass);
}
