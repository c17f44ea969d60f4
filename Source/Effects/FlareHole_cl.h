// The game's trap: installed by a character at a point, it shows its effect,
// affects the characters standing in its influence sphere at a fixed interval
// (message 14), and by its explode type explodes at the end of its life, at once
// when somebody steps into its range, or a delay after that, hitting the
// characters of its range sector that its explode faction allows (message 14 with
// their hit part). Its owner hears the end of its life (message 13).
//
// Held across frames: the owner (weakly, in the base), the characters inside and
// hit (weakly; a deleted character leaves with its hit-part entry), its effects
// (its own; a trap destroyed without its de-init disposes of them all the same) and the
// host's sound object (weakly).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Base/VString.h"
#include "Effects/SRangeInfo.h"
#include "Effects/VTrapBase_cl.h"
#include "Effects/VTrapObjectTemplate_t.h"
#include "Plugin/LogicTimer.h"
#include "Plugin/VIdentifierMap.h"
#include "Plugin/VMakerOfParts.h"

class CMover;
class VFmodEvent;
class VisLightSource_cl;
class VisParticleEffect_cl;
class VisParticleEffectFile_cl;

enum VTrapParticleShape_e {
  TRAP_PARTICLE_TRAP = 0,     // the trap's own effect, from the install to the end of life
  TRAP_PARTICLE_EXPLODE = 1,  // the explosion, at the end of life
  TRAP_PARTICLE_OTHER = 2,    // held, not played
  TRAP_PARTICLE_COUNT = 3,
};

class V_EXPORT FlareHole_cl : public VTrapBase_cl, public VMakerOfParts<FlareHole_cl> {
 public:
  // Explode types (m_sExplodeType) that influence every frame; 4 and 5 watch their range.
  enum { EXPLODE_ON_ENTER = 4, EXPLODE_AFTER_DELAY = 5 };
  // Explode factions.
  enum {
    FACTION_ALL_BUT_OWNER = 0,
    FACTION_OWNER = 1,
    FACTION_FRIENDS = 2,
    FACTION_OWNER_AND_FRIENDS = 3,
    FACTION_ENEMIES = 4,
    FACTION_TYPE_1 = 5,
  };
  static constexpr float MIN_REMOVE_TIME = 0.1f;

  FlareHole_cl();
  ~FlareHole_cl() override;

  static FlareHole_cl* CreateTrapObj(const hkvVec3& position);

  // ------------------------------------------------------------ the host's operations
  // A trap on its way out (Plugin/VMakerOfParts.h) makes no parts: Install, the end of its
  // life and the editor's sounds make no effect or sound event then, and one being made when
  // the trap set out goes at once.
  using VMakerOfParts<FlareHole_cl>::IsOnItsWayOut;
  void Install(const VTrapObjectTemplate_t& templ);
  void SetExplodeType(short type) { m_sExplodeType = type; }
  void SetExplodeRange(const SRangeInfo& range) { m_ExplodeRange = range; }
  void SetExplodeDelayTime(float time) { m_fExplodeDelayTime = time; }
  void SetExplodeFaction(short faction) { m_sExplodeFaction = faction; }
  void SetInfluenceInterval(float interval) { m_fInfluenceInterval = interval; }
  void SetInfluenceRadius(float radius);
  void SetExplodeSound(const char* event) { m_sExplodeSound = event ? event : ""; }
  void SetParticle(VTrapParticleShape_e shape, const char* file);
  void SetSoundObject(VisObject3D_cl* object) { m_pSoundObject = object; }
  void StopSound();

  VisParticleEffect_cl* GetParticleEffect(VTrapParticleShape_e shape) const;
  VisParticleEffectFile_cl* GetParticleFile(VTrapParticleShape_e shape) const;
  VisObject3D_cl* GetSoundObject() const { return m_pSoundObject.Get(); }
  const hkvVec3& GetInfluenceCenter() const { return m_vInfluenceCenter; }
  float GetInfluenceRadius() const { return m_fInfluenceRadius; }
  const LogicTimer& GetRemoveTimer() const { return m_RemoveTimer; }
  float GetInstallYaw() const { return m_fInstallYaw; }
  bool IsExplodeTriggered() const { return m_bExplodeTriggered; }
  const std::vector<std::pair<uint32_t, float>>& GetInfluenceTimes() const { return m_InfluenceTimes; }

  // ------------------------------------------------------------ overrides of the base
  using VTrapBase_cl::Install;
  void Install(const hkvVec3& position, VisTypedEngineObject_cl* owner) override;
  void SetParticleOrientation(float yaw, float pitch, float roll) override;
  void SetTrapPosition(hkvVec3 position) override;
  void InitTrapLight() override {}
  // The base's reset, then the trap's own state: the trigger of type 5, the
  // influence times, the explode delay, the influence sphere, the remove timer and
  // the playing effects (the effect files and the set-up stay).
  void ResetTrap() override;
  void UpdateInfluence(hkvVec3& center, float& radius) override;
  void OnCollision(DRCollideInfo_t* collision) override;
  void OnExplode(DRExplodeInfo_t* explosion) override;
  void OnTrapLifeOver() override;

  // ------------------------------------------------------------ new virtual operations
  virtual void SetAttachSound(const char* event);
  virtual void SetStartSound(const char* event);
  virtual bool CheckExplode(bool force);
  virtual bool IsExplodeTarget(CMover* mover);

  // ------------------------------------------------------------ engine entry points
  void InitFunction() override;
  void DeInitFunction() override;
  void ThinkFunction() override;
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

  // The longest life among the effect's running groups (life / time scale; with a
  // descriptor (particle life + 1) x (1 + its variation) / time scale), at least
  // MIN_REMOVE_TIME. Groups of no finite positive value are passed over.
  static float GetRemoveTime(const VisParticleEffect_cl* effect);

  VString m_sExplodeSound;
  SRangeInfo m_ExplodeRange;
  short m_sExplodeType = 0;
  float m_fExplodeDelayTime = 0.0f;
  short m_sExplodeFaction = 0;

  V_DECLARE_DYNCREATE(FlareHole_cl)
  V_DECLARE_VARTABLE(FlareHole_cl)

 private:
  CMover* GetOwnerMover() const;
  bool InfluencesEveryFrame() const;
  void SendInfluenceMessages(float dt);
  void ThinkTrap(float dt);

  VSmartPtr<VisLightSource_cl> m_pTrapLight;
  VSmartPtr<VisParticleEffect_cl> m_spParticle[TRAP_PARTICLE_COUNT];
  VSmartPtr<VisParticleEffectFile_cl> m_spParticleFile[TRAP_PARTICLE_COUNT];
  hkvVec3 m_vInfluenceCenter;
  float m_fInfluenceRadius = 0.0f;
  float m_fInfluenceInterval = 1.0f;
  LogicTimer m_RemoveTimer;
  VWeakRef<VisObject3D_cl> m_pSoundObject;
  VSmartPtr<VFmodEvent> m_spEditorSound;
  std::vector<std::pair<uint32_t, float>> m_InfluenceTimes;
  // Where each character's entry stands in m_InfluenceTimes.
  VIdentifierMap<uint32_t> m_InfluenceIndex;
  float m_fInstallYaw = 0.0f;
  bool m_bExplodeTriggered = false;
  bool m_bRegistered = false;
};
