/*
 * Stores a texture's pixels row by row in one array and guards access by coordinate. Allocate sets
 * the size and the array together, and the pixel accessors rely on the two agreeing.
 */
#include "Vision/Renderer/VTextureObject.h"

#include "Vision/Renderer/VTexAnimInfo.h"

VTextureObject::VTextureObject() = default;
// Defined here, where TextureAnimInfo_t is complete, because the unique_ptr must be able to delete
// it.
VTextureObject::~VTextureObject() = default;

void VTextureObject::SetAnimationInfo(TextureAnimInfo_t* pInfo) { m_pAnimInfo.reset(pInfo); }

VTextureObject::VTextureObject(const char* name, int width, int height, int format) : m_sName(name), m_iFormat(format) {
  Allocate(width, height);
}

void VTextureObject::Allocate(int width, int height) {
  m_iWidth = width > 0 ? width : 0;
  m_iHeight = height > 0 ? height : 0;
  m_Pixels.assign((size_t)m_iWidth * (size_t)m_iHeight, 0u);
}

uint32_t VTextureObject::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_iWidth || y >= m_iHeight) return 0;
  // At width 10, pixel (2, 3) is element 32.
  return m_Pixels[(size_t)y * (size_t)m_iWidth + (size_t)x];
}

void VTextureObject::SetPixel(int x, int y, uint32_t rgba) {
  if (x < 0 || y < 0 || x >= m_iWidth || y >= m_iHeight) return;
  m_Pixels[(size_t)y * (size_t)m_iWidth + (size_t)x] = rgba;
}

void VTextureObject::Fill(uint32_t rgba) {
  for (uint32_t& p : m_Pixels) p = rgba;
}
