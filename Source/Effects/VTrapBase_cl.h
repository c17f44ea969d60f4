// The common ground of the trap (FlareHole_cl): its owner, the characters inside
// its influence sphere and those its explosion hit, its life clock with the
// arming delay, the message data it hands to the characters and its owner, and the
// virtual operations the trap fills in. It is also an engine callback handler.
//
// Messages: 13 to the owner when the trap's life is over, and from anyone to end
// the trap now; 14 to an affected character; 15 from anyone to explode now.
//
// A trap's life ends once: the first road (life over, message 13, forced end,
// explosion) ends it; later roads do nothing. ResetTrap makes it new.
//
// The owner is held weakly; the two collections hold their characters weakly, and a
// character deleted (hub members 1 and 2) leaves them with its hit-part entry.
#pragma once

#include <cstdint>
#include <vector>

#include "Base/VCallback.h"
#include "Base/VVarTableRegistrar.h"
#include "Base/hkvMath.h"
#include "Vision/VWeakRef.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/VisEntityCollection_cl.h"

struct DRCollideInfo_t;
struct DRExplodeInfo_t;

// The data a trap passes by address with messages 13 and 14: two words the host
// fills, then the hit byte the trap writes.
struct VTrapMessageData_t {
  uint32_t dwWord[2] = {0, 0};
  uint8_t byHit = 0;
};

class V_EXPORT VTrapBase_cl : public VisBaseEntity_cl, public IVisCallbackHandler_cl {
 public:
  static constexpr float NO_LIMIT = 3.4028235e38f;
  // Engine messages of the trap.
  enum { MSG_TRAP_COLLIDE = 11, MSG_TRAP_LIFE_OVER = 13, MSG_TRAP_INFLUENCE = 14, MSG_TRAP_EXPLODE = 15 };

  explicit VTrapBase_cl(int iTrapKind = 0);
  ~VTrapBase_cl() override;
  VTrapBase_cl(const VTrapBase_cl&) = delete;
  VTrapBase_cl& operator=(const VTrapBase_cl&) = delete;

  // ------------------------------------------------------------ virtual operations, in slot order
  virtual void Install(const hkvVec3& position, VisTypedEngineObject_cl* owner);
  virtual void SetParticleOrientation(float yaw, float pitch, float roll) {}
  virtual void SetTrapPosition(hkvVec3 position) {}
  virtual void InitTrapLight() {}
  virtual void ResetTrap();
  virtual void UpdateInfluence(hkvVec3& center, float& radius) {}
  virtual void OnCollision(DRCollideInfo_t* collision) {}
  virtual void OnExplode(DRExplodeInfo_t* explosion) {}
  virtual void OnTrapLifeOver();

  // ------------------------------------------------------------ engine entry points
  void MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) override;
  void ThinkFunction() override;
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override {}
  int64_t GetCallbackSortingKey(VCallback* pCallback) override { return 0; }

  // True once the trap's life has ended (cleared by ResetTrap).
  bool IsLifeOver() const { return m_bLifeOver; }
  // How often the trap was reset: a walk that tells characters stops when a handler
  // resets the trap under it.
  uint32_t GetResetCount() const { return m_iResetCount; }
  VisTypedEngineObject_cl* GetOwner() const { return m_pOwner.Get(); }
  // Takes an entity out of both collections (with its hit-part entry).
  void ForgetEntity(const VisBaseEntity_cl* entity);

  int m_iTrapKind;
  VWeakRef<VisTypedEngineObject_cl> m_pOwner;
  VisEntityCollection_cl m_InsideEntities{24, 1024};
  VisEntityCollection_cl m_HitEntities{24, 1024};
  std::vector<uint8_t> m_HitParts;
  float m_fLifeTime = NO_LIMIT;
  float m_fRadius = 10.0f;
  float m_fDelay = 0.0f;
  VTrapMessageData_t m_MessageData;
  int m_bNotifyTargets = 1;
  short m_sHitType = 0;
  int m_bForceLifeOver = 0;

  V_DECLARE_DYNCREATE(VTrapBase_cl)
  V_DECLARE_VARTABLE(VTrapBase_cl)

 protected:
  // Ends the life once: true the first time.
  bool LatchLifeOver();
  // The base's think: life, arming delay and the forced end.
  void ThinkLife(float dt);

 private:
  bool m_bLifeOver = false;
  uint32_t m_iResetCount = 0;
};
