// Texture animations: a ".texanim" description (an XML stand-in, see
// docs/formats/texanim.md) lists the frames of an animated texture and how long
// each shows. VTexAnimInfo reads the description; LoadAllFrames loads every frame
// it lists into a TextureAnimInfo_t, the record an animated texture object owns
// (VTextureObject::SetAnimationInfo).
#pragma once

#include <cstddef>
#include <vector>

#include "Base/VString.h"
#include "Vision/Renderer/VTextureObject.h"

class VisTextureManager_cl;

// The frames of an animated texture.
struct VISION_APIFUNC TextureAnimInfo_t {
  VString m_sFileName;                  // the description the frames came from
  std::vector<VTextureObjectPtr> m_Frames;  // in order; a frame that did not load is null
  float m_fFrameTime = 0.1f;            // seconds each frame shows
  bool m_bLoop = true;                  // starts over after the last frame

  int GetFrameCount() const { return (int)m_Frames.size(); }
  VTextureObject* GetFrame(int i) const { return i >= 0 && i < GetFrameCount() ? m_Frames[(size_t)i].GetPtr() : nullptr; }
  // The frame shown at a time since the start: -1 without frames; the last frame
  // stays after the end when the animation does not loop.
  int GetFrameIndexAt(float fTime) const;
};

class VISION_APIFUNC VTexAnimInfo {
 public:
  // Reads a description; false (with a warning naming the file, nothing kept) when
  // it is malformed: wrong root, a frame without a file, a frame time that is not a
  // positive finite number.
  bool ParseText(const char* szText, size_t iLength, const char* szFileName);
  // Reads a description through the file layer; false when it is missing or malformed.
  bool LoadFromFile(const char* szFileName);

  int GetFrameCount() const { return (int)m_FrameFiles.size(); }
  const char* GetFrameFile(int i) const { return i >= 0 && i < GetFrameCount() ? m_FrameFiles[(size_t)i].AsChar() : nullptr; }
  float GetFrameTime() const { return m_fFrameTime; }
  bool IsLooping() const { return m_bLoop; }

  // Reads the description file and loads every frame it lists with the loader's
  // Load2DTexture and the loading flags into pInfo (frames that do not load are
  // kept as null). False, and pInfo left empty, when the description does not read.
  static bool LoadAllFrames(TextureAnimInfo_t* pInfo, const char* szFileName, VisTextureManager_cl& loader, int iFlags);

 private:
  std::vector<VString> m_FrameFiles;
  float m_fFrameTime = 0.1f;
  bool m_bLoop = true;
};
