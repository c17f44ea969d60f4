#include "Vision/Animation/IVisAnimResultGenerator_cl.h"

#include <algorithm>

#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisSkeleton_cl.h"

namespace {
uint64_t s_iChangeCount = 0;  // main thread only

// Takes one occurrence out (a mixer may hold the same input more than once).
template <class T>
void EraseOne(std::vector<T*>& list, T* value) {
  auto it = std::find(list.begin(), list.end(), value);
  if (it != list.end()) list.erase(it);
}
}

IVisAnimResultGenerator_cl::IVisAnimResultGenerator_cl(VisSkeleton_cl* skeleton) : m_pSkeleton(skeleton) {
  if (m_pSkeleton) m_pSkeleton->AddRef();
  MarkChanged();
}

void IVisAnimResultGenerator_cl::MarkChanged() {
  m_iChangeStamp = ++s_iChangeCount;
  PassStampUp(m_iChangeStamp);
}

void IVisAnimResultGenerator_cl::PassStampUp(uint64_t stamp) {
  // The stamp is the newest of all: a node that has it already was reached by another path.
  if (m_iNewestStamp == stamp) return;
  m_iNewestStamp = stamp;
  for (VisAnimFinalSkeletalResult_cl* result : m_Results) result->m_bDirty = true;
  for (IVisAnimResultGenerator_cl* parent : m_Parents) parent->PassStampUp(stamp);
}

void IVisAnimResultGenerator_cl::RemoveResult(VisAnimFinalSkeletalResult_cl* result) { EraseOne(m_Results, result); }

void IVisAnimResultGenerator_cl::RemoveParent(IVisAnimResultGenerator_cl* parent) { EraseOne(m_Parents, parent); }

IVisAnimResultGenerator_cl::~IVisAnimResultGenerator_cl() {
  if (m_pSkeleton) m_pSkeleton->Release();
}

void IVisAnimResultGenerator_cl::UpdateAnimState(float dt, unsigned int updatePass) {
  if (updatePass != 0 && updatePass == m_iLastUpdatePass) return;
  m_iLastUpdatePass = updatePass;
  OnUpdateAnimState(dt, updatePass);
}
