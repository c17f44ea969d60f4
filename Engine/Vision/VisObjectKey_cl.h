// The key text by which scenes and scripts find an object (entities: the entity key).
#pragma once

#include "Base/VString.h"

class VISION_APIFUNC VisObjectKey_cl {
 public:
  virtual ~VisObjectKey_cl() = default;
  void SetObjectKey(const char* key) {
    m_sObjectKey = key;
    ++s_iKeyGeneration;
  }
  // Counts the changes of any object's key (and the editor's access to an entity's key):
  // an answer of a search by key stays right while the count and its object stay.
  static unsigned int GetKeyGeneration() { return s_iKeyGeneration; }
  const char* GetObjectKey() const { return m_sObjectKey.AsChar(); }
  bool HasObjectKey(const char* key, bool bIgnoreCase = true) const {
    if (!key) return false;
    return bIgnoreCase ? m_sObjectKey.CompareNoCase(key) == 0 : m_sObjectKey.Compare(key) == 0;
  }
  // Script names of the same operations.
  void SetKey(const char* key) { SetObjectKey(key); }
  const char* GetKey() const { return GetObjectKey(); }
  bool HasKey(const char* key) const { return HasObjectKey(key); }

 private:
  friend class VisBaseEntity_cl;  // its property list edits the key in place
  VString m_sObjectKey;
  static unsigned int s_iKeyGeneration;
};
