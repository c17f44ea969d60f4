// The headless renderer's frame record: every drawing call of a frame lands here
// as one entry, so tests and the sample host can see what was drawn.
#pragma once

#include <string>
#include <vector>

#include "Base/VBase.h"

struct VisFrameRecordEntry_t {
  std::string m_sKind;     // "context", "loop", "hook", "quad", "entity", "line", "message", "constant", "copy", ...
  std::string m_sContext;  // name of the render context active when the call was made
  std::string m_sText;     // what was drawn (technique, entity, message text, hook entry)
  float m_fValues[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

class VISION_APIFUNC VisFrameRecord_cl {
 public:
  void Clear() { m_Entries.clear(); }
  void Add(const char* kind, const char* context, const char* text, const float* values = nullptr, int count = 0);
  const std::vector<VisFrameRecordEntry_t>& GetEntries() const { return m_Entries; }
  // Entries of one kind, in order.
  std::vector<VisFrameRecordEntry_t> GetEntries(const char* kind) const;
  int Count(const char* kind) const;
  int Count(const char* kind, const char* text) const;

 private:
  std::vector<VisFrameRecordEntry_t> m_Entries;
};
