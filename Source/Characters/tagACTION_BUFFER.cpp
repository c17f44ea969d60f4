/*
 * Packs values back to back into a fixed parameter area and reads them out again through a cursor
 * that the reader owns. Each append advances the record's write cursor, and that cursor bounds
 * later reads. No type tags are stored, so a reader must ask for the same types in the order they
 * were appended.
 */
#include "Characters/tagACTION_BUFFER.h"

#include <cstring>

#include "Base/VString.h"
#include "Plugin/CDebugLog.h"

void tagACTION_BUFFER::Reset() { Set(0, 0.0f); }

void tagACTION_BUFFER::Set(uint8_t kind, float time) {
  m_byKind = kind;
  m_sCursor = 0;
  m_sCapacity = PARAM_CAPACITY;
  m_fTime = time;
  memset(m_Params, 0, sizeof(m_Params));
  m_pTrigger = nullptr;
}

int tagACTION_BUFFER::GetCapacity() const {
  // The stored field may hold anything, so it is clamped: 600 counts as 512, -1 as 0.
  int cap = m_sCapacity;
  return cap < 0 ? 0 : (cap > PARAM_CAPACITY ? PARAM_CAPACITY : cap);
}

int tagACTION_BUFFER::GetWrittenSize() const {
  int cur = m_sCursor;
  int cap = GetCapacity();
  return cur < 0 ? 0 : (cur > cap ? cap : cur);
}

bool tagACTION_BUFFER::Append(const void* data, int size) {
  int cur = m_sCursor;
  if (cur < 0 || cur + size > GetCapacity()) {
    CDebugLog::GetInstance()->ShowLog(0, "tagACTION_BUFFER::AddValue - no room for %d bytes (kind %d, cursor %d, capacity %d)",
                                      size, (int)m_byKind, cur, (int)m_sCapacity);
    return false;
  }
  // Copied as bytes because values follow each other without padding and may be unaligned.
  memcpy(m_Params + cur, data, (size_t)size);
  m_sCursor = (int16_t)(cur + size);
  return true;
}

tagACTION_BUFFER& tagACTION_BUFFER::AddString(const char* text) {
  if (!text) return *this;
  int cur = m_sCursor;
  int room = GetCapacity() - cur;
  if (cur < 0 || room < 2) {
    CDebugLog::GetInstance()->ShowLog(0, "tagACTION_BUFFER::AddString - no room for the text (kind %d, cursor %d, capacity %d)",
                                      (int)m_byKind, cur, (int)m_sCapacity);
    return *this;
  }
  size_t len = strlen(text);
  // Two bytes go to the length: at cursor 500 of 512, room is 12 and at most 10 characters fit.
  size_t fit = (size_t)(room - 2);
  if (len > fit) {
    CDebugLog::GetInstance()->ShowLog(0, "tagACTION_BUFFER::AddString - text of %zu characters cut to %zu (kind %d)", len, fit,
                                      (int)m_byKind);
    len = fit;
  }
  uint16_t l16 = (uint16_t)len;
  memcpy(m_Params + cur, &l16, 2);
  if (len > 0) memcpy(m_Params + cur + 2, text, len);
  m_sCursor = (int16_t)(cur + 2 + (int)len);
  return *this;
}

bool tagACTION_BUFFER::Read(int& readCursor, void* out, int size) const {
  if (readCursor < 0 || readCursor + size > GetWrittenSize()) return false;
  memcpy(out, m_Params + readCursor, (size_t)size);
  readCursor += size;
  return true;
}

bool tagACTION_BUFFER::GetString(int& readCursor, VString& text) const {
  // Works on a copy of the cursor: if the length reads but its characters run past the written
  // part, the caller's cursor still stands before the length.
  int cur = readCursor;
  uint16_t len = 0;
  if (!Read(cur, &len, 2)) return false;
  if (cur + (int)len > GetWrittenSize()) return false;
  text = VString(std::string((const char*)m_Params + cur, len));
  readCursor = cur + len;
  return true;
}
