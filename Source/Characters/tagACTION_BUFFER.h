// One timed action of a character's action queue. The host reads and writes
// these records directly, so the field order and widths are fixed: packed,
// kind (8-bit), write cursor (16-bit), capacity (16-bit), time (32-bit float),
// 512 parameter bytes, then the producing trigger (an in-memory pointer).
#pragma once

#include <cstdint>

#include "Base/VBase.h"

class ActionTrigger;
class VString;

#pragma pack(push, 1)
struct V_EXPORT tagACTION_BUFFER {
  enum { PARAM_CAPACITY = 512 };

  uint8_t m_byKind;
  int16_t m_sCursor;    // parameter bytes written so far
  int16_t m_sCapacity;  // size of the parameter area (512 in a built record)
  float m_fTime;        // animation time at which the action falls due
  uint8_t m_Params[PARAM_CAPACITY];
  ActionTrigger* m_pTrigger;  // trigger that produced the record, or null

  tagACTION_BUFFER() { Reset(); }
  tagACTION_BUFFER(uint8_t kind, float time) { Set(kind, time); }
  ~tagACTION_BUFFER() { Reset(); }
  tagACTION_BUFFER(const tagACTION_BUFFER&) = default;
  tagACTION_BUFFER& operator=(const tagACTION_BUFFER&) = default;

  // Back to the state of a new record: kind 0, cursor 0, capacity 512, time 0,
  // parameters zero, no trigger.
  void Reset();
  // A new record of a kind and time.
  void Set(uint8_t kind, float time);

  // Appends one value in its own width (pointers in the platform's width).
  // An append that would pass the capacity is refused whole, logged, and
  // returns false; nothing is written then.
  bool AddValue(int8_t v) { return Append(&v, sizeof v); }
  bool AddValue(uint8_t v) { return Append(&v, sizeof v); }
  bool AddValue(int16_t v) { return Append(&v, sizeof v); }
  bool AddValue(uint16_t v) { return Append(&v, sizeof v); }
  bool AddValue(int32_t v) { return Append(&v, sizeof v); }
  bool AddValue(uint32_t v) { return Append(&v, sizeof v); }
  bool AddValue(float v) { return Append(&v, sizeof v); }
  bool AddValue(const void* p) { return Append(&p, sizeof p); }

  // Appends a 16-bit character count and the characters (no terminator).
  // A null text appends nothing. A text longer than what fits is cut to fit
  // (logged); when not even the length fits, nothing is written (logged).
  tagACTION_BUFFER& AddString(const char* text);

  // Readers walk the parameters with their own cursor (start at 0). They never
  // read past the written part: a read that would returns false and leaves
  // the cursor and the output unchanged.
  bool GetValue(int& readCursor, int8_t& v) const { return Read(readCursor, &v, sizeof v); }
  bool GetValue(int& readCursor, uint8_t& v) const { return Read(readCursor, &v, sizeof v); }
  bool GetValue(int& readCursor, int16_t& v) const { return Read(readCursor, &v, sizeof v); }
  bool GetValue(int& readCursor, uint16_t& v) const { return Read(readCursor, &v, sizeof v); }
  bool GetValue(int& readCursor, int32_t& v) const { return Read(readCursor, &v, sizeof v); }
  bool GetValue(int& readCursor, uint32_t& v) const { return Read(readCursor, &v, sizeof v); }
  bool GetValue(int& readCursor, float& v) const { return Read(readCursor, &v, sizeof v); }
  bool GetValue(int& readCursor, void*& p) const { return Read(readCursor, &p, sizeof p); }
  bool GetString(int& readCursor, VString& text) const;

  // Usable size of the parameter area and number of readable bytes, both
  // clamped to 0..512 whatever the stored fields say.
  int GetCapacity() const;
  int GetWrittenSize() const;

 private:
  bool Append(const void* data, int size);
  bool Read(int& readCursor, void* out, int size) const;
};
#pragma pack(pop)

static_assert(sizeof(tagACTION_BUFFER) == 1 + 2 + 2 + 4 + 512 + sizeof(void*), "tagACTION_BUFFER must stay packed");
