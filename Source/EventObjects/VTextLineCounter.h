// The line a position of a text stands on, counted the way the engine's XML layer
// counts the lines it reports: a line feed or a carriage return ends a line, and so
// does either pair of them ("\r\n", "\n\r"), taken from the front. Positions asked in
// increasing order cost one walk over the text altogether, made only as far as asked.
#pragma once

#include <cstddef>

class VTextLineCounter {
 public:
  VTextLineCounter(const char* pText, size_t iLength) : m_pText(pText), m_iLength(iLength) {}

  // The 1-based line of a byte position (positions past the end count as the end).
  int GetLine(size_t iPosition) const;

 private:
  const char* m_pText;
  size_t m_iLength;
  // How far the walk has gone, and the line there.
  mutable size_t m_iPosition = 0;
  mutable int m_iLine = 1;
};
