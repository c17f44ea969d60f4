// A text with its 32-bit hash, and the hash function the engine uses to turn a
// key text into a number (object keys, lookup tables). The hash is FNV-1a over
// the bytes of the text as written (letter case counts), taken as a signed
// 32-bit value; the empty text hashes to 0x811C9DC5.
#pragma once

#include "Base/VString.h"

class VBASE_IMPEXP VHashString {
 public:
  VHashString() = default;
  explicit VHashString(const char* text) { SetString(text); }

  void SetString(const char* text) {
    m_sText = text;
    m_iHash = GetHash(text);
  }
  const char* AsChar() const { return m_sText.AsChar(); }
  int GetHash() const { return m_iHash; }
  bool operator==(const VHashString& o) const { return m_iHash == o.m_iHash && m_sText == o.m_sText; }

  // The hash of a text (a null text counts as empty).
  static int GetHash(const char* text);

 private:
  VString m_sText;
  int m_iHash = GetHash("");
};
