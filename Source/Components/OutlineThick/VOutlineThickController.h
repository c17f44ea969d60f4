// Makes a character's outline thicker or thinner with its distance from the main
// camera; VOutlineThickManager applies it every frame.
#pragma once

#include "Vision/IVObjectComponent.h"

class V_EXPORT VOutlineThickController : public IVObjectComponent {
 public:
  VOutlineThickController();
  ~VOutlineThickController() override;

  // Stores the thickness range and the distances it spans, and enables the controller.
  void Init(float fMinThickness, float fMaxThickness, float fNearDistance, float fFarDistance);
  void Enable() { m_bEnable = true; }
  void Disable() { m_bEnable = false; }
  bool IsEnable() const { return m_bEnable; }
  bool IsDistanceDriven() const { return m_bDistance; }

  // The thickness at distance d: the minimum up to the near distance, the maximum
  // from the far distance on, linear between. With near equal to (or beyond) far
  // it is a step: the minimum below the far distance, the maximum from it.
  float ThicknessAt(float fDistance) const;

  void SetOwner(VisTypedEngineObject_cl* pOwner) override;

  float GetMinThickness() const { return m_fMinThickness; }
  float GetMaxThickness() const { return m_fMaxThickness; }
  float GetNearDistance() const { return m_fNearDistance; }
  float GetFarDistance() const { return m_fFarDistance; }

  V_DECLARE_DYNCREATE(VOutlineThickController)

 private:
  float m_fMinThickness = 0.008f;
  float m_fMaxThickness = 0.012f;
  float m_fNearDistance = 236.0f;
  float m_fFarDistance = 278.0f;
  bool m_bDistance = true;
  bool m_bEnable = true;
};
