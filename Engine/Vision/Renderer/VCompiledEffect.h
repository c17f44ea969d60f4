// A shader effect as a surface uses it: the name of the effect resource it was made
// from (its source; an effect made without one has none), the parameter text it was
// created with and its creation flags. Recorded: the headless renderer compiles nothing.
#pragma once

#include "Base/VRefCounter.h"
#include "Base/VString.h"

class VISION_APIFUNC VCompiledEffect : public VRefCounter {
 public:
  VCompiledEffect(const char* szSourceName, const char* szParams, int iFlags)
      : m_sSource(szSourceName ? szSourceName : ""), m_sParams(szParams ? szParams : ""), m_iFlags(iFlags) {}

  // The effect resource's name; null when the effect has no source resource.
  const char* GetSourceEffectName() const { return m_sSource.IsEmpty() ? nullptr : m_sSource.AsChar(); }
  bool HasSourceEffect() const { return !m_sSource.IsEmpty(); }
  const char* GetParamString() const { return m_sParams.AsChar(); }
  int GetCreationFlags() const { return m_iFlags; }

 private:
  VString m_sSource, m_sParams;
  int m_iFlags;
};

typedef VSmartPtr<VCompiledEffect> VCompiledEffectPtr;
