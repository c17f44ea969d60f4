// Carries an alpha value for the static mesh instance it is attached to, and marks
// that instance in its collision bitmask (bit 0x20) for as long as it is attached.
// The host attaches and sets it; it has no editor variables.
#pragma once

#include "Vision/IVObjectComponent.h"

class V_EXPORT VStaticMeshAlphaController : public IVObjectComponent {
 public:
  // The collision bitmask bit of an instance that carries an alpha controller.
  static constexpr unsigned int ALPHA_COLLISION_BIT = 0x20u;

  explicit VStaticMeshAlphaController(int iComponentFlags = 0);
  ~VStaticMeshAlphaController() override;

  float GetAlpha() const { return m_fAlpha; }
  // A value that is not a finite number is refused (false, the alpha unchanged).
  bool SetAlpha(float fAlpha);

  void SetOwner(VisTypedEngineObject_cl* pOwner) override;
  // The archive holds the alpha alone (4 bytes), without version or component part.
  void Serialize(VArchive& ar) override;

  V_DECLARE_SERIAL(VStaticMeshAlphaController, V_EXPORT)

 private:
  float m_fAlpha = 1.0f;
};
