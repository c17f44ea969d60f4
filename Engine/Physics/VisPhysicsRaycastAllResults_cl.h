// A ray cast that keeps every hit, nearest first, up to a capacity; the hits
// beyond it are counted but not kept.
#pragma once

#include <vector>

#include "Physics/VisPhysicsRaycastBase_cl.h"

class VISION_APIFUNC VisPhysicsRaycastAllResults_cl : public VisPhysicsRaycastBase_cl {
 public:
  explicit VisPhysicsRaycastAllResults_cl(int capacity = 16) : m_iCapacity(capacity < 0 ? 0 : capacity) {
    m_Hits.reserve((size_t)m_iCapacity);
  }
  void Reset() override {
    VisPhysicsRaycastBase_cl::Reset();
    m_Hits.clear();
    m_iTotalHits = 0;
  }
  bool onHit(VisPhysicsHit_t& hit) override {
    ++m_iTotalHits;
    if ((int)m_Hits.size() < m_iCapacity) m_Hits.push_back(hit);
    return true;
  }

  int GetCapacity() const { return m_iCapacity; }
  // Hits kept (at most the capacity) and hits the ray met.
  int GetNumHits() const { return (int)m_Hits.size(); }
  int GetTotalHits() const { return m_iTotalHits; }
  const VisPhysicsHit_t& GetHit(int i) const { return m_Hits[(size_t)i]; }

 private:
  int m_iCapacity;
  int m_iTotalHits = 0;
  std::vector<VisPhysicsHit_t> m_Hits;
};
