// The engine's packed render state of simple geometry (debug shapes, mesh
// buffers): transparency mode in the low byte, state flags above it.
#pragma once

#include <cstdint>

enum VIS_TransparencyType {
  VIS_TRANSP_NONE = 0,
  VIS_TRANSP_MULTIPLICATIVE = 1,
  VIS_TRANSP_ALPHA = 2,
  VIS_TRANSP_ADDITIVE = 3,
};

struct VSimpleRenderState_t {
  uint32_t m_iPacked = 0;

  VSimpleRenderState_t() = default;
  explicit VSimpleRenderState_t(uint32_t packed) : m_iPacked(packed) {}
  VSimpleRenderState_t(int transparency, uint32_t flags) : m_iPacked(((uint32_t)transparency & 0xFFu) | (flags << 8)) {}

  int GetTransparency() const { return (int)(m_iPacked & 0xFFu); }
  uint32_t GetFlags() const { return m_iPacked >> 8; }
};
