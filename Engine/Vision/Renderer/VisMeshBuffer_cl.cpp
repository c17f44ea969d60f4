/*
 * Stores vertices as raw bytes and uses the descriptor's stride and offsets to find values in
 * them. Writers allocate, then lock and fill the memory; the getters go through one bounds check
 * and copy floats out with memcpy, so offsets need no alignment.
 */
#include "Vision/Renderer/VisMeshBuffer_cl.h"

#include <cstddef>
#include <cstring>

VisMeshBuffer_cl::~VisMeshBuffer_cl() = default;

void VisMeshBuffer_cl::AllocateVertices(const VisMBVertexDescriptor_t& desc, int count, MB_MemUsage usage) {
  m_Desc = desc;
  m_eUsage = usage;
  m_bLocked = false;
  // Four vertices of stride 24 take 96 bytes; a stride or count of zero or less leaves the buffer
  // empty. Pointers from an earlier lock are no longer valid after this.
  m_Vertices.assign(desc.m_iStride > 0 && count > 0 ? (size_t)desc.m_iStride * (size_t)count : 0, 0);
}

VisMBVertexDescriptor_t VisMeshBuffer_cl::SimpleUVVertexDescriptor() {
  VisMBVertexDescriptor_t d;
  d.m_iStride = (int)sizeof(VisMBSimpleUVVertex_t);
  d.m_iPosOfs = (int)offsetof(VisMBSimpleUVVertex_t, pos);
  d.m_iColorOfs = (int)offsetof(VisMBSimpleUVVertex_t, color);
  d.m_iTexCoordOfs = (int)offsetof(VisMBSimpleUVVertex_t, texcoord);
  return d;
}

void* VisMeshBuffer_cl::LockVertices() {
  if (m_Vertices.empty()) return nullptr;
  m_bLocked = true;
  return m_Vertices.data();
}

void VisMeshBuffer_cl::UnLockVertices() {
  // An unlock without a lock must not count as a rewrite.
  if (!m_bLocked) return;
  m_bLocked = false;
  ++m_iUpdateCount;
}

void VisMeshBuffer_cl::AllocateIndexList(int count) { m_Indices.assign(count > 0 ? (size_t)count : 0, 0); }

const uint8_t* VisMeshBuffer_cl::VertexBytes(int i, int offset, int size) const {
  // An absent value's offset of -1 fails here, as does a read past the vertex's end: at stride 24
  // and offset 16, two floats just fit, while four would end at 32 and give null.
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

hkvVec2 VisMeshBuffer_cl::GetVertexTexCoord(int i) const {
  hkvVec2 t;
  if (const uint8_t* b = VertexBytes(i, m_Desc.m_iTexCoordOfs, 8)) memcpy(&t.x, b, 4), memcpy(&t.y, b + 4, 4);
  return t;
}

hkvVec3 VisMeshBuffer_cl::GetVertexNormal(int i) const {
  hkvVec3 n;
  if (const uint8_t* b = VertexBytes(i, m_Desc.m_iNormalOfs, 12)) memcpy(&n.x, b, 4), memcpy(&n.y, b + 4, 4), memcpy(&n.z, b + 8, 4);
  return n;
}

hkvVec4 VisMeshBuffer_cl::GetVertexTexCoord4(int i) const {
  hkvVec4 t;
  if (const uint8_t* b = VertexBytes(i, m_Desc.m_iTexCoordOfs, 16)) memcpy(&t.x, b, 4), memcpy(&t.y, b + 4, 4), memcpy(&t.z, b + 8, 4), memcpy(&t.w, b + 12, 4);
  return t;
}
