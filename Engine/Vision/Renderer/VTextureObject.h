// A texture of the headless renderer: a CPU image (RGBA, 8 bits per channel).
#pragma once

#include <memory>
#include <vector>

#include "Base/VRefCounter.h"
#include "Base/VString.h"

struct TextureAnimInfo_t;

class VISION_APIFUNC VTextureObject : public VRefCounter {
 public:
  VTextureObject();
  VTextureObject(const char* name, int width, int height, int format);
  ~VTextureObject() override;

  const char* GetFilename() const { return m_sName.AsChar(); }
  void SetFilename(const char* name) { m_sName = name; }
  int GetTextureWidth() const { return m_iWidth; }
  int GetTextureHeight() const { return m_iHeight; }
  int GetTextureFormat() const { return m_iFormat; }
  virtual bool IsRenderable() const { return false; }

  // Resource flags (0x200: kept while in use).
  void AddResourceFlag(int flag) { m_iResourceFlags |= flag; }
  int GetResourceFlags() const { return m_iResourceFlags; }

  // Resizes the image; the content is cleared to transparent black.
  void Allocate(int width, int height);
  uint32_t GetPixel(int x, int y) const;
  void SetPixel(int x, int y, uint32_t rgba);
  void Fill(uint32_t rgba);
  const std::vector<uint32_t>& GetPixels() const { return m_Pixels; }
  std::vector<uint32_t>& GetPixels() { return m_Pixels; }

  // An animated texture: the frames it shows (Vision/Renderer/VTexAnimInfo.h). The
  // texture owns the record it is given (null: not animated).
  void SetAnimationInfo(TextureAnimInfo_t* pInfo);
  TextureAnimInfo_t* GetAnimationInfo() const { return m_pAnimInfo.get(); }

 protected:
  VString m_sName;
  int m_iWidth = 0, m_iHeight = 0, m_iFormat = 0, m_iResourceFlags = 0;
  std::vector<uint32_t> m_Pixels;
  std::unique_ptr<TextureAnimInfo_t> m_pAnimInfo;
};

typedef VSmartPtr<VTextureObject> VTextureObjectPtr;
