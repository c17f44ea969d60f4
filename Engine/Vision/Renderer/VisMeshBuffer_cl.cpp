#include "Vision/Renderer/VisMeshBuffer_cl.h"

#include <cstring>

void VisMeshBuffer_cl::AllocateVertices(const VisMBVertexDescriptor_t& desc, int count) {
  m_Desc = desc;
  m_Vertices.assign(desc.m_iStride > 0 && count > 0 ? (size_t)desc.m_iStride * (size_t)count : 0, 0);
}

void VisMeshBuffer_cl::AllocateIndexList(int count) { m_Indices.assign(count > 0 ? (size_t)count : 0, 0); }

const uint8_t* VisMeshBuffer_cl::VertexBytes(int i, int offset, int size) const {
  if (i < 0 || i >= GetVertexCount() || offset < 0 || offset + size > m_Desc.m_iStride) return nullptr;
  return m_Vertices.data() + (size_t)i * (size_t)m_Desc.m_iStride + (size_t)offset;
}

hkvVec3 VisMeshBuffer_cl::GetVertexPosition(int i) const {
  hkvVec3 p;
  if (const uint8_t* b = VertexBytes(i, m_Desc.m_iPosOfs, 12)) memcpy(&p.x, b, 4), memcpy(&p.y, b + 4, 4), memcpy(&p.z, b + 8, 4);
  return p;
}

uint32_t VisMeshBuffer_cl::GetVertexColor(int i) const {
  uint32_t c = 0;
  if (const uint8_t* b = VertexBytes(i, m_Desc.m_iColorOfs, 4)) memcpy(&c, b, 4);
  return c;
}
