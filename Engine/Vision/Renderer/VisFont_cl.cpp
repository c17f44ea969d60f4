/*
 * Measures text and builds its mesh from fixed-size cells instead of glyphs. CountCharacters is
 * the common base: both the text box and the number of quads come from it, so a mesh is as wide as
 * its measured text.
 */
#include "Vision/Renderer/VisFont_cl.h"

#include <cmath>

#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/Renderer/VisMeshBuffer_cl.h"

VisFont_cl::VisFont_cl(float fAdvance, float fHeight)
    : m_fAdvance(std::isfinite(fAdvance) && fAdvance > 0.0f ? fAdvance : 8.0f), m_fHeight(std::isfinite(fHeight) && fHeight > 0.0f ? fHeight : 16.0f) {}

// The pair D83D DE00 counts as 1, while an unpaired surrogate counts as a character of its own.
int VisFont_cl::CountCharacters(const char16_t* szText) {
  if (!szText) return 0;
  int n = 0;
  for (const char16_t* p = szText; *p; ++p) {
    // The trailing half of a pair does not count again.
    if (*p >= 0xDC00 && *p <= 0xDFFF && p != szText && p[-1] >= 0xD800 && p[-1] <= 0xDBFF) continue;
    ++n;
  }
  return n;
}

bool VisFont_cl::GetTextDimension(const char16_t* szText, VRectanglef& dest) const {
  dest = VRectanglef();
  if (!szText) return false;
  dest = VRectanglef(0.0f, 0.0f, (float)CountCharacters(szText) * m_fAdvance, m_fHeight);
  return true;
}

// Two characters at advance 8 give cells from x 0 to 8 and 8 to 16, with 12 vertices and 4
// triangles. Empty text returns before anything is allocated.
VisMeshBufferObject_cl* VisFont_cl::CreateTextMeshObject(const char16_t* szText, VColorRef color) const {
  const int count = CountCharacters(szText);
  if (count <= 0) return nullptr;
  VisMeshBuffer_cl* mesh = new VisMeshBuffer_cl();
  VisMBVertexDescriptor_t desc;
  desc.m_iStride = (int)sizeof(VisMBSimpleVertex_t);
  desc.m_iPosOfs = 0;
  // The colour follows three 4-byte position floats, so this offset must match the layout of
  // VisMBSimpleVertex_t.
  desc.m_iColorOfs = 12;
  mesh->AllocateVertices(desc, count * 6);
  VisMBSimpleVertex_t* v = static_cast<VisMBSimpleVertex_t*>(mesh->LockVertices());
  // Alpha goes in the top byte: opaque red becomes 0xFFFF0000.
  const uint32_t argb = ((uint32_t)color.a << 24) | ((uint32_t)color.r << 16) | ((uint32_t)color.g << 8) | (uint32_t)color.b;
  for (int c = 0; c < count; ++c) {
    const float x0 = (float)c * m_fAdvance, x1 = x0 + m_fAdvance;
    const float corners[6][2] = {{x0, 0.0f}, {x1, 0.0f}, {x1, m_fHeight}, {x0, 0.0f}, {x1, m_fHeight}, {x0, m_fHeight}};
    for (int k = 0; k < 6; ++k, ++v) {
      v->pos[0] = corners[k][0];
      v->pos[1] = 0.0f;
      v->pos[2] = corners[k][1];
      v->color = argb;
    }
  }
  mesh->UnLockVertices();
  mesh->SetPrimitiveType(VisMeshBuffer_cl::MB_PRIMTYPE_TRILIST);
  mesh->SetPrimitiveCount(count * 2);
  return new VisMeshBufferObject_cl(mesh);
}
