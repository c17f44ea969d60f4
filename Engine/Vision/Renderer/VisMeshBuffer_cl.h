// A mesh buffer: vertices (and optionally 16-bit indices) of simple geometry
// with its primitive type, count and default render state. The data is real;
// drawing it is recorded (VisMeshBufferObject_cl).
#pragma once

#include <cstdint>
#include <vector>

#include "Base/VRefCounter.h"
#include "Base/VString.h"
#include "Base/hkvMath.h"
#include "Vision/Renderer/VSimpleRenderState_t.h"

// Where the values of a vertex lie: stride and byte offsets (-1: absent).
struct VisMBVertexDescriptor_t {
  int m_iStride = 0;
  int m_iPosOfs = -1;
  int m_iColorOfs = -1;
  int m_iNormalOfs = -1;
  int m_iTexCoordOfs = -1;
};

// The vertex of coloured lines and triangles: position, then colour (16 bytes).
struct VisMBSimpleVertex_t {
  float pos[3];
  uint32_t color;  // 0xAARRGGBB
};
static_assert(sizeof(VisMBSimpleVertex_t) == 16, "simple vertices are 16 bytes");

// The simple vertex with one texture coordinate pair: position, colour, u, v (24 bytes).
struct VisMBSimpleUVVertex_t {
  float pos[3];
  uint32_t color;  // 0xAARRGGBB
  float texcoord[2];
};
static_assert(sizeof(VisMBSimpleUVVertex_t) == 24, "simple textured vertices are 24 bytes");

class VISION_APIFUNC VisMeshBuffer_cl : public VRefCounter {
 public:
  VisMeshBuffer_cl() = default;
  ~VisMeshBuffer_cl() override;
  enum MB_PrimitiveType {
    MB_PRIMTYPE_LINELIST = 1,
    MB_PRIMTYPE_INDEXED_LINELIST,
    MB_PRIMTYPE_TRILIST,
    MB_PRIMTYPE_INDEXED_TRILIST,
    MB_PRIMTYPE_TRISTRIP,
  };
  // How the vertex memory is used: written once, or rewritten every frame.
  enum MB_MemUsage { VIS_MEMUSAGE_STATIC = 0, VIS_MEMUSAGE_DYNAMIC = 1 };

  // Vertex memory of count vertices of the descriptor's stride, zeroed.
  void AllocateVertices(const VisMBVertexDescriptor_t& desc, int count, MB_MemUsage usage = VIS_MEMUSAGE_STATIC);
  // The simple textured vertex layout (VisMBSimpleUVVertex_t).
  static VisMBVertexDescriptor_t SimpleUVVertexDescriptor();
  // Locking hands out the vertex memory (null when there is none); the buffer counts
  // as locked until UnLockVertices.
  void* LockVertices();
  void UnLockVertices();
  bool IsLocked() const { return m_bLocked; }
  bool IsDynamic() const { return m_eUsage == VIS_MEMUSAGE_DYNAMIC; }
  // How often the vertices were locked and unlocked again (each rewrite counts once).
  int GetVertexUpdateCount() const { return m_iUpdateCount; }
  void AllocateIndexList(int count);
  uint16_t* LockIndices() { return m_Indices.empty() ? nullptr : m_Indices.data(); }
  void UnLockIndices() {}

  const VisMBVertexDescriptor_t& GetVertexDescriptor() const { return m_Desc; }
  // Takes the other buffer's vertex layout and vertices (its indices stay its own).
  void CopyVerticesFrom(const VisMeshBuffer_cl& other) {
    m_Desc = other.m_Desc;
    m_Vertices = other.m_Vertices;
  }
  // Whether the two buffers hold the same vertex bytes.
  bool SameVertices(const VisMeshBuffer_cl& other) const { return m_Desc.m_iStride == other.m_Desc.m_iStride && m_Vertices == other.m_Vertices; }
  // An index buffer shared from another buffer (drawing uses it; null: the own indices).
  void SetIndexSource(VisMeshBuffer_cl* pOther) { m_spIndexSource = pOther != this ? pOther : nullptr; }
  VisMeshBuffer_cl* GetIndexSource() const { return m_spIndexSource.GetPtr(); }
  int GetVertexCount() const { return m_Desc.m_iStride > 0 ? (int)(m_Vertices.size() / (size_t)m_Desc.m_iStride) : 0; }
  int GetIndexCount() const { return (int)m_Indices.size(); }
  uint16_t GetIndex(int i) const { return i >= 0 && i < GetIndexCount() ? m_Indices[(size_t)i] : 0; }
  // The position and colour of a vertex (zero outside or without them in the descriptor).
  hkvVec3 GetVertexPosition(int i) const;
  uint32_t GetVertexColor(int i) const;
  // The first texture coordinate pair of a vertex (zero outside or without it).
  hkvVec2 GetVertexTexCoord(int i) const;
  // The normal of a vertex, and the four floats at the texture-coordinate offset
  // (zero outside or without them).
  hkvVec3 GetVertexNormal(int i) const;
  hkvVec4 GetVertexTexCoord4(int i) const;
  // The buffer's name (its "file name" in the engine's lists; "" by default).
  void SetFilename(const char* name) { m_sName = name ? name : ""; }
  const char* GetFilename() const { return m_sName.AsChar(); }

  void SetPrimitiveType(MB_PrimitiveType type) { m_eType = type; }
  MB_PrimitiveType GetPrimitiveType() const { return m_eType; }
  void SetPrimitiveCount(int count) { m_iPrimitiveCount = count; }
  int GetPrimitiveCount() const { return m_iPrimitiveCount; }
  // Textures of the 16 channels, the technique and resource flags: recorded by name.
  static constexpr int MAX_TEXTURE_CHANNELS = 16;
  void SetChannelTexture(int channel, const char* file) {
    if (channel >= 0 && channel < MAX_TEXTURE_CHANNELS) m_sChannelTextures[channel] = file ? file : "";
  }
  const char* GetChannelTexture(int channel) const {
    return channel >= 0 && channel < MAX_TEXTURE_CHANNELS ? m_sChannelTextures[channel].AsChar() : "";
  }
  void SetTechniqueName(const char* name) { m_sTechnique = name ? name : ""; }
  const char* GetTechniqueName() const { return m_sTechnique.AsChar(); }
  void SetResourceFlag(uint32_t flag) { m_iResourceFlags |= flag; }
  uint32_t GetResourceFlags() const { return m_iResourceFlags; }
  void SetDefaultRenderState(const VSimpleRenderState_t& state) { m_RenderState = state; }
  const VSimpleRenderState_t& GetDefaultRenderState() const { return m_RenderState; }

 private:
  const uint8_t* VertexBytes(int i, int offset, int size) const;

  VisMBVertexDescriptor_t m_Desc;
  std::vector<uint8_t> m_Vertices;
  std::vector<uint16_t> m_Indices;
  MB_PrimitiveType m_eType = MB_PRIMTYPE_LINELIST;
  MB_MemUsage m_eUsage = VIS_MEMUSAGE_STATIC;
  bool m_bLocked = false;
  int m_iUpdateCount = 0;
  int m_iPrimitiveCount = 0;
  VSimpleRenderState_t m_RenderState;
  VString m_sChannelTextures[MAX_TEXTURE_CHANNELS];
  VString m_sTechnique;
  VString m_sName;
  uint32_t m_iResourceFlags = 0;
  VSmartPtr<VisMeshBuffer_cl> m_spIndexSource;
};

typedef VSmartPtr<VisMeshBuffer_cl> VisMeshBufferPtr;
