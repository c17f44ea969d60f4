#include "Vision/Animation/VisAnimEventList_cl.h"

#include <algorithm>

#include "Vision/Animation/VisAnimManager_cl.h"

void VisAnimEventList_cl::AddEvent(float time, int id, const char* name) {
  VisAnimEvent_cl e;
  e.fTimeValue = time;
  e.iEventID = id;
  e.m_sName = name;
  auto it = std::upper_bound(m_Events.begin(), m_Events.end(), time,
                             [](float t, const VisAnimEvent_cl& ev) { return t < ev.fTimeValue; });
  m_Events.insert(it, e);
}

bool VisAnimEventList_cl::AddEvent(float time, const char* text) {
  int id = Vision::Animations.RegisterEvent(text);
  if (id == 0) return false;
  AddEvent(time, id, text);
  return true;
}

bool VisAnimEventList_cl::HasEvent(int id) const {
  for (const VisAnimEvent_cl& e : m_Events)
    if (e.iEventID == id) return true;
  return false;
}

int VisAnimEventList_cl::RemoveEvents(int id) {
  size_t before = m_Events.size();
  m_Events.erase(std::remove_if(m_Events.begin(), m_Events.end(), [id](const VisAnimEvent_cl& e) { return e.iEventID == id; }),
                 m_Events.end());
  return (int)(before - m_Events.size());
}
