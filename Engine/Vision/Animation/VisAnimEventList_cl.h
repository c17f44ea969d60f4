// A list of animation events in time order: the events of a sequence, and the
// events of a control (a copy of its sequence's events, to which the control's
// user may add its own).
//
// Copies share their events until one of them changes (copying allocates nothing),
// so a control that sends events holds the list as it was while its listeners change
// the control's own.
#pragma once

#include <memory>
#include <vector>

#include "Vision/Animation/VisAnimEvent_cl.h"

class VISION_APIFUNC VisAnimEventList_cl {
 public:
  // Adds an event behind the events of the same time. False, and nothing added, for a
  // time that is not finite.
  bool AddEvent(float time, int id, const char* name = nullptr);
  // Adds a string event: the text is entered in the animation manager's event-string
  // table (Vision::Animations) and the event takes its id. False, and nothing added,
  // when the table refuses the text or the time is not finite.
  bool AddEvent(float time, const char* text);
  int GetEventCount() const { return m_spEvents ? (int)m_spEvents->size() : 0; }
  const VisAnimEvent_cl& GetEvent(int i) const { return (*m_spEvents)[(size_t)i]; }
  // Whether an event of that id is listed.
  bool HasEvent(int id) const;
  // Removes every event of that id; returns how many went.
  int RemoveEvents(int id);
  void Clear() { m_spEvents.reset(); }

  // The index of the first event with a time after t (at or after t), or the count.
  int FirstAfter(float t) const;
  int FirstAtOrAfter(float t) const;

 private:
  // The events, this list's own (copied first when a copy shares them).
  std::vector<VisAnimEvent_cl>& Own();

  std::shared_ptr<std::vector<VisAnimEvent_cl>> m_spEvents;  // null: no events
};
