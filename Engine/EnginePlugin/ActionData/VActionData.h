// The action data of one ".adf" file (stand-in XML, docs/formats/adf.md):
// the animations in file order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Base/VRefCounter.h"
#include "EnginePlugin/ActionData/VAnimationInfo.h"

class VISION_APIFUNC VActionData : public VRefCounter {
 public:
  explicit VActionData(const char* fileName) : m_sFileName(fileName) {}
  const char* GetFilename() const { return m_sFileName.AsChar(); }

  // Parses an action-data text; false on any malformed part (nothing kept).
  bool LoadFromText(const std::string& text, std::string* pError = nullptr);
  int GetAnimationCount() const { return (int)m_Animations.size(); }
  VAnimationInfo* GetAnimation(int i) const { return i >= 0 && i < GetAnimationCount() ? m_Animations[(size_t)i].get() : nullptr; }
  // The first animation of that name (compared byte for byte).
  VAnimationInfo* FindAnimation(const char* name) const;

 private:
  VString m_sFileName;
  std::vector<std::unique_ptr<VAnimationInfo>> m_Animations;
};
