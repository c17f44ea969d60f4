// A mesh-buffer object with an alpha value, for hosts that draw debris pieces
// with their fade value.
#pragma once

#include "Vision/Renderer/VisMeshBufferObject_cl.h"

class V_EXPORT VDebrisMeshBufferObject : public VisMeshBufferObject_cl {
 public:
  explicit VDebrisMeshBufferObject(VisMeshBuffer_cl* pMesh = nullptr) : VisMeshBufferObject_cl(pMesh) {}
  ~VDebrisMeshBufferObject() override;
  float GetAlpha() const { return m_fAlpha; }
  void SetAlpha(float fAlpha) { m_fAlpha = fAlpha; }

 private:
  float m_fAlpha = 0.0f;
};
