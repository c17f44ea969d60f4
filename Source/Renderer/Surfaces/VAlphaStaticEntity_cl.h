// A static scene entity that the host can fade, tint and switch into a transparent
// or depth-only look at run time (level geometry that must not hide the characters).
// Its alpha and additive colour are read by the game's shader passes. Three switches
// change the materials of its mesh; the earlier state of every surface they change is
// saved (VKeepSurfaces for the effect by name, and beside it the bytes, the effect
// object and the technique, so a surface with a technique but no effect, or an effect
// that has no source resource, gets them back too) and put back when the switch is
// turned off, when the entity is disposed (end of frame, scene unload, shut-down,
// plug-in unload) or destroyed while switched. The planar waters of the prefab
// instance the entity came from (SetFrom) are switched along and restored with it.
//
// Entities made from one prefab share their mesh's surfaces and their waters: each
// surface and each water has one saved state however many entities switched it, and
// it is put back when the last of them lets go, with everything any of them changed.
#pragma once

#include <memory>
#include <vector>

#include "Base/VCallback.h"
#include "Base/hkvMath.h"
#include "Vision/Renderer/VisSurface_cl.h"
#include "Vision/VWeakRef.h"
#include "Vision/VisBaseEntity_cl.h"

class PlanarWater_cl;
class VisSurface_cl;
struct VPrefabInstanceInfo;

// The one saved state of a water or a surface, shared by the entities that switched it.
struct VAlphaStaticWaterHold;
struct VAlphaStaticSurfaceHold;

// A planar water whose state a switch changed: its earlier render hook, water flag
// byte and resolve-colour-buffer switch. The water is held weakly.
struct VWaterInfo {
  VWeakRef<PlanarWater_cl> m_Water;
  PlanarWater_cl* m_pKey = nullptr;  // the address it was added by (compared only)
  int m_iRenderHook = 0;
  uint8_t m_iWaterFlags = 0;
  bool m_bResolveColorBuffer = false;
  // The water's saved state; it is put back when the last entity's record goes.
  std::shared_ptr<VAlphaStaticWaterHold> m_spHold;
};

class V_EXPORT VAlphaStaticEntity_cl : public VisBaseEntity_cl {
 public:
  // The render hook given to the waters while a switch is on.
  static int g_iWaterRenderHook;
  // The kind value that makes the entity ground for a character's landing test.
  static constexpr int LANDING_KIND = 23;

  VAlphaStaticEntity_cl();
  ~VAlphaStaticEntity_cl() override;

  void Serialize(VArchive& ar) override;
  void ThinkFunction() override;
  void DeInitFunction() override;
  void SetAlpha(float fAlpha) override { m_fAlphaValue = fAlpha; }
  float GetAlpha() override { return m_fAlphaValue; }
  virtual void OnHandleCallback(IVisCallbackDataObject_cl*) {}

  void SetAdditivecolor(const hkvVec3& c) { m_vAdditiveColor = c; }
  const hkvVec3& GetAdditivecolor() const { return m_vAdditiveColor; }
  bool IsActive() const { return m_bActive; }
  void SetCollisionLayer(unsigned long layer) { m_iCollisionLayer = (uint32_t)layer; }
  unsigned long GetCollisionLayer() const { return m_iCollisionLayer; }
  // The kind value (0 until the host sets it); the landing test takes the entity as
  // ground only with LANDING_KIND.
  void SetKindValue(int kind) { m_iKindValue = kind; }
  int GetKindValue() const { return m_iKindValue; }
  // The prefab instance whose waters follow the switches (not owned: the host keeps it
  // while it is set, or sets null).
  void SetFrom(VPrefabInstanceInfo* pInstance) { m_pPrefabInstance = pInstance; }
  VPrefabInstanceInfo* GetFrom() const { return m_pPrefabInstance; }

  // Transparent: surfaces transparent (type 2) without their effect.
  void SetActive(bool bOn);
  // Transparent, the effects kept (a temporary item).
  void SetActive_TempItem(bool bOn);
  // Depth and fullbright: transparent, depth writing on, lighting fullbright, and the
  // effects named "vMaterialFullbright..." taken away.
  void SetActive_Depth(bool bOn);
  // The prefab instance's planar waters.
  void SetActive_Water(bool bOn);

  void AddWater(PlanarWater_cl* pWater);
  VWaterInfo* GetWater(PlanarWater_cl* pWater);
  void RemoveWater(PlanarWater_cl* pWater);
  void ClearWater();
  int GetWaterCount() const { return (int)m_Waters.size(); }

  V_DECLARE_SERIAL(VAlphaStaticEntity_cl, V_EXPORT)

 private:
  enum Switch_e { SWITCH_NONE = 0, SWITCH_ALPHA, SWITCH_TEMPITEM, SWITCH_DEPTH };
  bool BeginSwitch(bool bOn) const;
  // Takes the surface's saved state (saving it when no entity holds it yet) and marks
  // what the switch is about to change on it.
  void SaveSurface(VisSurface_cl* pSurface, unsigned int iChanges);
  // Lets go of every surface the switch changed (the last entity to let go of one puts
  // it back).
  void RestoreSurfaces(Switch_e eSwitch);
  // Whatever switch is on is turned off (disposal, destruction).
  void RestoreAll();

  bool m_bActive = false;
  float m_fAlphaValue = 1.0f;
  hkvVec3 m_vAdditiveColor;
  int m_iKindValue = 0;
  uint32_t m_iCollisionLayer = 0;
  std::vector<VWaterInfo> m_Waters;
  VPrefabInstanceInfo* m_pPrefabInstance = nullptr;
  Switch_e m_eSwitch = SWITCH_NONE;  // which switch turned the entity active
  std::vector<std::shared_ptr<VAlphaStaticSurfaceHold>> m_Changed;
};
