// Identity of a game object: identifier, names, type, sector and status bits.
#pragma once

#include <cstdint>

#include "Base/VBase.h"

class V_EXPORT CGameObject {
 public:
  enum { MAX_NAME_LEN = 40 };  // characters, the terminator not counted

  CGameObject();
  virtual ~CGameObject();

  uint32_t GetID() const { return m_dwID; }
  void SetID(uint32_t id) { m_dwID = id; }

  // The name buffers themselves (writable, MAX_NAME_LEN + 1 elements).
  char* GetName() { return m_szName; }
  char16_t* GetNameW() { return m_wszName; }
  // Copies the text; a null text empties the name. A text of more than
  // MAX_NAME_LEN characters is cut to that length and a log line is written.
  void SetName(const char* name);
  void SetNameW(const char16_t* name);

  unsigned char GetType() const { return m_byType; }
  void SetType(unsigned char type) { m_byType = type; }
  short GetSector() const { return m_sSector; }
  void SetSector(short sector) { m_sSector = sector; }

  uint32_t GetStatus() const { return m_dwStatus; }
  int IsStatus(uint32_t mask) const { return (m_dwStatus & mask) != 0 ? 1 : 0; }
  void SetStatus(uint32_t mask) { m_dwStatus |= mask; }
  void ClearStatus(uint32_t mask) { m_dwStatus &= ~mask; }
  void ResetStatus() { m_dwStatus = 0; }

 protected:
  char m_szName[MAX_NAME_LEN + 1];
  char16_t m_wszName[MAX_NAME_LEN + 1];
  unsigned char m_byType;
  uint32_t m_dwID;
  short m_sSector;
  uint32_t m_dwStatus;
};
