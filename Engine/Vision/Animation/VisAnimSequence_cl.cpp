#include "Vision/Animation/VisAnimSequence_cl.h"

#include <algorithm>

void VisAnimSequence_cl::AddEvent(float time, int id, const char* name) {
  VisAnimEvent_cl e;
  e.fTimeValue = time;
  e.iEventID = id;
  e.m_sName = name;
  auto it = std::upper_bound(m_Events.begin(), m_Events.end(), time,
                             [](float t, const VisAnimEvent_cl& ev) { return t < ev.fTimeValue; });
  m_Events.insert(it, e);
}

VisAnimSequence_cl* VisAnimSequence_cl::Clone() const {
  VisAnimSequence_cl* c = new VisAnimSequence_cl(m_eType);
  c->m_sName = m_sName;
  c->m_fLength = m_fLength;
  c->m_Events = m_Events;
  return c;
}
