#include "EventObjects/VTextLineCounter.h"

int VTextLineCounter::GetLine(size_t iPosition) const {
  if (iPosition > m_iLength) iPosition = m_iLength;
  if (iPosition < m_iPosition) {
    // Asked behind the walk: it starts again.
    m_iPosition = 0;
    m_iLine = 1;
  }
  const char* p = m_pText + m_iPosition;
  const char* const end = m_pText + iPosition;
  while (p < end) {
    const char c = *p++;
    if (c != '\n' && c != '\r') continue;
    ++m_iLine;
    // The other half of a pair belongs to the same line end.
    if (p < m_pText + m_iLength && (*p == '\n' || *p == '\r') && *p != c) ++p;
  }
  m_iPosition = (size_t)(p - m_pText);
  return m_iLine;
}
