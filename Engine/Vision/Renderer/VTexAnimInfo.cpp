/*
 * Reads a texture animation description, loads the frames it names and picks the frame to show at
 * a given time. LoadAllFrames drives the loading: LoadFromFile fetches the bytes, ParseText checks
 * them and fills a temporary description, and the texture manager then loads each listed file.
 * GetFrameIndexAt later works on the filled record alone.
 */
#include "Vision/Renderer/VTexAnimInfo.h"

#include <cmath>
#include <cstring>
#include <tinyxml.h>

#include "Base/VFileAccessManager.h"
#include "Base/XMLHelper.h"
#include "Vision/Renderer/VisTextureManager_cl.h"
#include "Vision/Vision.h"

// Divides the time by the frame time and wraps or clamps the whole step. With 4 frames of 0.5 s, a
// time of 2.6 gives step 5: frame 1 when looping, frame 3 when not.
int TextureAnimInfo_t::GetFrameIndexAt(float fTime) const {
  const int n = GetFrameCount();
  if (n == 0) return -1;
  // The negated comparisons also catch NaN, which shows the first frame.
  if (!(fTime > 0.0f) || !(m_fFrameTime > 0.0f)) return 0;
  const double step = std::floor((double)fTime / (double)m_fFrameTime);
  // An infinite time has no usable step, so a loop restarts and a single run stays on its last
  // frame.
  if (!std::isfinite(step)) return m_bLoop ? 0 : n - 1;
  // Reducing the step while it is still a double keeps a huge value from overflowing the int cast.
  if (m_bLoop) return (int)std::fmod(step, (double)n);
  return step >= (double)(n - 1) ? n - 1 : (int)step;
}

// Members are reset first and filled last from locals, so a failure leaves no frames and the
// default timing. A valid root without Frame elements succeeds with zero frames.
bool VTexAnimInfo::ParseText(const char* szText, size_t iLength, const char* szFileName) {
  m_FrameFiles.clear();
  m_fFrameTime = 0.1f;
  m_bLoop = true;
  const char* name = szFileName ? szFileName : "";
  TiXmlDocument doc;
  if (!XMLHelper::ParseDocument(doc, szText ? szText : "", szText ? iLength : 0, name)) return false;
  TiXmlElement* root = doc.RootElement();
  if (!root || strcmp(root->Value(), "TextureAnimation") != 0) {
    Vision::Error.Warning("Texture animation '%s': the root element is not TextureAnimation", name);
    return false;
  }
  float frameTime = 0.1f;
  // An absent frametime keeps 0.1; only one that is present but unusable rejects the description.
  if (root->Attribute("frametime") &&
      (!XMLHelper::Exchange_Float(root, "frametime", frameTime, false) || !std::isfinite(frameTime) || !(frameTime > 0.0f))) {
    Vision::Error.Warning("Texture animation '%s': frametime is not a positive number", name);
    return false;
  }
  bool loop = true;
  XMLHelper::Exchange_Bool(root, "loop", loop, false);
  std::vector<VString> frames;
  for (TiXmlElement* f = root->FirstChildElement("Frame"); f; f = f->NextSiblingElement("Frame")) {
    const char* file = f->Attribute("file");
    if (!file || !*file) {
      Vision::Error.Warning("Texture animation '%s': a frame without a file", name);
      return false;
    }
    frames.push_back(file);
  }
  m_FrameFiles.swap(frames);
  m_fFrameTime = frameTime;
  m_bLoop = loop;
  return true;
}

bool VTexAnimInfo::LoadFromFile(const char* szFileName) {
  std::vector<uint8_t> bytes;
  if (!szFileName || !VFileAccessManager::GetInstance().ReadAll(szFileName, bytes)) {
    Vision::Error.Warning("Texture animation '%s' not found", szFileName ? szFileName : "");
    m_FrameFiles.clear();
    return false;
  }
  return ParseText(reinterpret_cast<const char*>(bytes.data()), bytes.size(), szFileName);
}

bool VTexAnimInfo::LoadAllFrames(TextureAnimInfo_t* pInfo, const char* szFileName, VisTextureManager_cl& loader, int iFlags) {
  if (!pInfo) return false;
  // Cleared before reading, so a failed description cannot leave old frames behind.
  pInfo->m_Frames.clear();
  VTexAnimInfo description;
  if (!description.LoadFromFile(szFileName)) return false;
  pInfo->m_sFileName = szFileName;
  pInfo->m_fFrameTime = description.GetFrameTime();
  pInfo->m_bLoop = description.IsLooping();
  pInfo->m_Frames.reserve((size_t)description.GetFrameCount());
  for (int i = 0; i < description.GetFrameCount(); ++i) {
    VTextureObject* frame = loader.Load2DTexture(description.GetFrameFile(i), iFlags);
    if (!frame) Vision::Error.Warning("Texture animation '%s': frame '%s' did not load", szFileName, description.GetFrameFile(i));
    // A null is stored too, which keeps frame indices equal to those in the description; the call
    // still returns true.
    pInfo->m_Frames.push_back(frame);
  }
  return true;
}
