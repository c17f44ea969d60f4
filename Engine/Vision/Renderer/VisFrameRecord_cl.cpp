#include "Vision/Renderer/VisFrameRecord_cl.h"

void VisFrameRecord_cl::Add(const char* kind, const char* context, const char* text, const float* values, int count) {
  VisFrameRecordEntry_t e;
  e.m_sKind = kind ? kind : "";
  e.m_sContext = context ? context : "";
  e.m_sText = text ? text : "";
  for (int i = 0; values && i < count && i < 8; ++i) e.m_fValues[i] = values[i];
  m_Entries.push_back(std::move(e));
}

std::vector<VisFrameRecordEntry_t> VisFrameRecord_cl::GetEntries(const char* kind) const {
  std::vector<VisFrameRecordEntry_t> out;
  for (const auto& e : m_Entries)
    if (e.m_sKind == kind) out.push_back(e);
  return out;
}

int VisFrameRecord_cl::Count(const char* kind) const {
  int n = 0;
  for (const auto& e : m_Entries) n += e.m_sKind == kind ? 1 : 0;
  return n;
}

int VisFrameRecord_cl::Count(const char* kind, const char* text) const {
  int n = 0;
  for (const auto& e : m_Entries) n += (e.m_sKind == kind && e.m_sText == text) ? 1 : 0;
  return n;
}
