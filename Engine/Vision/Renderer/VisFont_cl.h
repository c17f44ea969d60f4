// A font. The headless engine has no glyphs: every character is a cell of the
// same advance and height, so text measures the same everywhere. Text meshes
// (one quad per character, recorded like any other mesh buffer) are built for
// text that floats in the world.
#pragma once

#include "Base/VRectanglef.h"
#include "Base/VRefCounter.h"
#include "Base/hkvMath.h"

class VisMeshBufferObject_cl;

class VISION_APIFUNC VisFont_cl : public VRefCounter {
 public:
  // Cell advance and height in units; values that are not finite and positive take the defaults (8 and 16).
  explicit VisFont_cl(float fAdvance = 8.0f, float fHeight = 16.0f);

  float GetCharacterAdvance() const { return m_fAdvance; }
  float GetFontHeight() const { return m_fHeight; }
  // The characters of a UTF-16 text: a surrogate pair is one character; null is empty.
  static int CountCharacters(const char16_t* szText);
  // The text's box: left and top 0, right the characters times the advance, bottom
  // the height (an empty text is 0 wide). False (dest zeroed) for null text.
  bool GetTextDimension(const char16_t* szText, VRectanglef& dest) const;
  // A new mesh-buffer object showing the text: per character a quad (two triangles of
  // coloured vertices) in the object's x-z plane, x from 0 to the text's width, z from
  // 0 to the height. Null for null or empty text. The caller disposes of it.
  VisMeshBufferObject_cl* CreateTextMeshObject(const char16_t* szText, VColorRef color) const;

 private:
  float m_fAdvance;
  float m_fHeight;
};

typedef VSmartPtr<VisFont_cl> VisFontPtr;
