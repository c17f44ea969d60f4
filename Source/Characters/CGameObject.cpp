/*
 * Keeps a game object's two names in fixed buffers that end with a terminator after every change.
 * Both setters count at most one character past the limit, which is enough to notice a longer text
 * without reading all of it.
 */
#include "Characters/CGameObject.h"

#include "Plugin/CDebugLog.h"

CGameObject::CGameObject() : m_byType(255), m_dwID(0), m_sSector(0), m_dwStatus(0) {
  m_szName[0] = 0;
  m_wszName[0] = 0;
}

CGameObject::~CGameObject() = default;

void CGameObject::SetName(const char* name) {
  if (!name) {
    m_szName[0] = 0;
    return;
  }
  size_t len = strnlen(name, MAX_NAME_LEN + 1);
  if (len > MAX_NAME_LEN) {
    len = MAX_NAME_LEN;
    CDebugLog::GetInstance()->ShowLog(0, "CGameObject::SetName - name cut to %d characters (%.40s...)", MAX_NAME_LEN, name);
  }
  memcpy(m_szName, name, len);
  m_szName[len] = 0;
}

void CGameObject::SetNameW(const char16_t* name) {
  // With a null name len stays 0, so only the terminator is written.
  size_t len = 0;
  if (name)
    while (len <= MAX_NAME_LEN && name[len] != 0) ++len;
  if (len > MAX_NAME_LEN) {
    len = MAX_NAME_LEN;
    // Do not end on the first half of a surrogate pair.
    if (name[len - 1] >= 0xD800 && name[len - 1] <= 0xDBFF) --len;
    CDebugLog::GetInstance()->ShowLog(0, "CGameObject::SetNameW - name cut to %d characters", (int)len);
  }
  for (size_t i = 0; i < len; ++i) m_wszName[i] = name[i];
  m_wszName[len] = 0;
}
