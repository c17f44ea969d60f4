// A list of animation events in time order: the events of a sequence, and the
// events of a control (a copy of its sequence's events, to which the control's
// user may add its own).
#pragma once

#include <vector>

#include "Vision/Animation/VisAnimEvent_cl.h"

class VISION_APIFUNC VisAnimEventList_cl {
 public:
  // Adds an event behind the events of the same time.
  void AddEvent(float time, int id, const char* name = nullptr);
  // Adds a string event: the text is entered in the animation manager's event-string
  // table (Vision::Animations) and the event takes its id. False, and nothing added,
  // when the table refuses the text.
  bool AddEvent(float time, const char* text);
  int GetEventCount() const { return (int)m_Events.size(); }
  const VisAnimEvent_cl& GetEvent(int i) const { return m_Events[(size_t)i]; }
  // Whether an event of that id is listed.
  bool HasEvent(int id) const;
  // Removes every event of that id; returns how many went.
  int RemoveEvents(int id);
  void Clear() { m_Events.clear(); }

 private:
  std::vector<VisAnimEvent_cl> m_Events;
};
