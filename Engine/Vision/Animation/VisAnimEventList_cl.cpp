/*
 * Keeps animation events sorted by time in a vector that copies of a list share. Adding and
 * removing go through Own(), which gives the list a vector of its own before the change, so other
 * holders still see the old events. The index searches are binary and depend on the order that
 * insertion keeps.
 */
#include "Vision/Animation/VisAnimEventList_cl.h"

#include <algorithm>
#include <cmath>

#include "Vision/Animation/VisAnimManager_cl.h"

std::vector<VisAnimEvent_cl>& VisAnimEventList_cl::Own() {
  if (!m_spEvents) m_spEvents = std::make_shared<std::vector<VisAnimEvent_cl>>();
  else if (m_spEvents.use_count() > 1) m_spEvents = std::make_shared<std::vector<VisAnimEvent_cl>>(*m_spEvents);
  return *m_spEvents;
}

bool VisAnimEventList_cl::AddEvent(float time, int id, const char* name) {
  // The order by time is what the sending relies on: a time that has none is refused.
  if (!std::isfinite(time)) return false;
  VisAnimEvent_cl e;
  e.fTimeValue = time;
  e.iEventID = id;
  e.m_sName = name;
  std::vector<VisAnimEvent_cl>& events = Own();
  // upper_bound puts the new event behind those of equal time: adding 1.0 to 0.5, 1.0, 2.0 inserts
  // at index 2.
  auto it = std::upper_bound(events.begin(), events.end(), time, [](float t, const VisAnimEvent_cl& ev) { return t < ev.fTimeValue; });
  events.insert(it, std::move(e));
  return true;
}

bool VisAnimEventList_cl::AddEvent(float time, const char* text) {
  // Tested before registering, so a refused time enters no text in the event-string table.
  if (!std::isfinite(time)) return false;
  int id = Vision::Animations.RegisterEvent(text);
  if (id == 0) return false;
  return AddEvent(time, id, text);
}

bool VisAnimEventList_cl::HasEvent(int id) const {
  if (!m_spEvents) return false;
  for (const VisAnimEvent_cl& e : *m_spEvents)
    if (e.iEventID == id) return true;
  return false;
}

int VisAnimEventList_cl::RemoveEvents(int id) {
  // Looked up first so that a miss does not copy a shared vector.
  if (!HasEvent(id)) return 0;
  std::vector<VisAnimEvent_cl>& events = Own();
  const size_t before = events.size();
  std::erase_if(events, [id](const VisAnimEvent_cl& e) { return e.iEventID == id; });
  return (int)(before - events.size());
}

// With times 0, 1, 1, 2, a t of 1 gives 3 here and 1 in FirstAtOrAfter.
int VisAnimEventList_cl::FirstAfter(float t) const {
  if (!m_spEvents) return 0;
  auto it = std::upper_bound(m_spEvents->begin(), m_spEvents->end(), t, [](float v, const VisAnimEvent_cl& e) { return v < e.fTimeValue; });
  return (int)(it - m_spEvents->begin());
}

int VisAnimEventList_cl::FirstAtOrAfter(float t) const {
  if (!m_spEvents) return 0;
  auto it = std::lower_bound(m_spEvents->begin(), m_spEvents->end(), t, [](const VisAnimEvent_cl& e, float v) { return e.fTimeValue < v; });
  return (int)(it - m_spEvents->begin());
}
