// The action data of one ".adf" file (stand-in XML, docs/formats/adf.md):
// the animations in file order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Base/VManagedResource.h"
#include "EnginePlugin/ActionData/VAnimationInfo.h"

// A resource of VActionResourceManager.
class VISION_APIFUNC VActionData : public VManagedResource {
 public:
  explicit VActionData(const char* fileName, VResourceManager* pManager = nullptr) : VManagedResource(pManager) {
    SetFilename(fileName ? fileName : "");
  }

  // Reads and parses the file; false (warning written, nothing kept) when it is
  // missing or malformed.
  bool Reload() override;
  bool Unload() override;
  // Parses an action-data text; false on any malformed part (nothing kept).
  bool LoadFromText(const std::string& text, std::string* pError = nullptr);
  int GetAnimationCount() const { return (int)m_Animations.size(); }
  VAnimationInfo* GetAnimation(int i) const { return i >= 0 && i < GetAnimationCount() ? m_Animations[(size_t)i].get() : nullptr; }
  // The first animation of that name (compared byte for byte).
  VAnimationInfo* FindAnimation(const char* name) const;

 private:
  std::vector<std::unique_ptr<VAnimationInfo>> m_Animations;
};
