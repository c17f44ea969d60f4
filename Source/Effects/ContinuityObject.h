// A row of identical particle effects laid end to end between two points, usually
// between a bone of one character and a bone of another: a beam, a tether, a chain
// drawn as repeated particles. The row grows from the start point over the fade
// time, holds for the play time and shrinks back at the end; two further single
// effects can mark its start and its end.
//
// A row is driven by the per-frame callback it registers in its InitFunction. Its
// owner (the start entity) and its end entity are held weakly and forgotten when
// they go (also when the library reports a character gone, hub member 2); without
// an owner the row is no longer laid out, and without an end entity it ends at
// its start point (or at the end position set).
#pragma once

#include <vector>

#include "Base/VCallback.h"
#include "Base/VReentrantList.h"
#include "Base/VString.h"
#include "Base/VVarTableRegistrar.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Plugin/VMakerOfParts.h"
#include "Vision/VisBaseEntity_cl.h"

class VArchive;

class V_EXPORT ContinuityObject : public VisBaseEntity_cl, public IVisCallbackHandler_cl, public VMakerOfParts<ContinuityObject> {
 public:
  enum { MAX_ROW_COUNT = 30, MIN_ROW_COUNT = 1 };
  static constexpr float NORMALIZE_TOLERANCE = 1e-6f;

  ContinuityObject();
  ~ContinuityObject() override;
  ContinuityObject(const ContinuityObject&) = delete;
  ContinuityObject& operator=(const ContinuityObject&) = delete;

  // The row's effect file; true when it loads. A null or empty name lets go of the
  // file and of every effect of the row (false).
  bool SetParticle(const char* szFile);
  // The files of the single effects at the start and at the end (either may fail to load).
  bool AddActionParticle(const char* szStartFile, const char* szEndFile);
  // The owner and its start bone; false for a null entity or bone, and for a
  // character that lacks the bone (the owner stays set then).
  bool Start(VisBaseEntity_cl* pEntity, const char* szBone);
  // The same for the end entity and its end bone.
  bool End(VisBaseEntity_cl* pEntity, const char* szBone);
  // Positions that replace the bone positions from now on (one that is not a number is ignored).
  void SetStartPosition(const hkvVec3& vPos);
  void SetEndPosition(const hkvVec3& vPos);
  // Plays the row for playTime seconds, growing and shrinking over fadeTime. False
  // without a row file, for times that are not numbers, or when the owner is not a
  // character whose start bone can be placed, and for a row on its way out.
  bool Play(float fPlayTime, float fFadeTime);
  // A row on its way out (Plugin/VMakerOfParts.h) makes no effects: neither Play nor the
  // frame's growing makes one then, and one being made when the row set out goes at once.
  using VMakerOfParts<ContinuityObject>::IsOnItsWayOut;
  // Its holder (the rows' manager, a chain's link) lets go of the row for good: its
  // destruction is under way from here (what its de-init calls out to, and an operation of it
  // still running, get nothing made), it loses its owner and is de-initialised, and it is
  // deleted once the last hold of it goes. Nothing for a null row.
  static void LetGo(VSmartPtr<ContinuityObject>& spRow);

  void SetOwner(VisTypedEngineObject_cl* pOwner) { m_Owner = pOwner; }
  VisTypedEngineObject_cl* GetOwner() const { return m_Owner.Get(); }
  VisBaseEntity_cl* GetEndEntity() const { return m_EndEntity.Get(); }
  bool IsRemove() const { return m_bRemove; }
  float GetPlayTime() const { return m_fPlayTime; }
  float GetElapsed() const { return m_fElapsed; }
  float GetFadeTime() const { return m_fFadeTime; }
  int GetRowCount() const { return m_iRowCount; }
  int GetRowEffectCount() const { return m_Row.GetCount(); }
  VisParticleEffect_cl* GetRowEffect(int i) const { return m_Row.Get(i); }
  VisParticleEffect_cl* GetStartEffect() const { return m_spStartEffect; }
  VisParticleEffect_cl* GetEndEffect() const { return m_spEndEffect; }
  bool IsEndEffectShown() const { return m_bEndEffectShown; }
  const char* GetParticleFileName() const { return m_sRowFile.AsChar(); }

  // The number of effects a row from A to B holds at the elapsed time, for an
  // element length: the distance (shortened while growing and shrinking) over the
  // length, truncated, between 1 and 30 (1 for a length of 0 or less, and for a
  // distance that is not a number).
  static int CalcRowCount(const hkvVec3& vStart, const hkvVec3& vEnd, float fElementLength, float fElapsed, float fPlayTime,
                          float fFadeTime);
  // The length of one element of the row: the size of the row file's first particle
  // group times the first scale value of its layer; 0 without file or group.
  float GetElementLength() const;

  // Every effect of the row is visible exactly when the mask is non-zero.
  void SetVisibleBitmask(unsigned int iMask) override;
  void MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) override {}
  void InitFunction() override;
  void DeInitFunction() override;
  void ThinkFunction() override;
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;
  virtual void DeInit() {}

  V_DECLARE_DYNCREATE(ContinuityObject)
  V_DECLARE_VARTABLE(ContinuityObject)
  friend VArchive& operator>>(VArchive& ar, ContinuityObject*& pObj);

 private:
  // Lays the row out between its two points (the per-frame update).
  void UpdateRow();
  // The owner's start-bone position (a character's, or the set start position's owner check).
  bool GetStartPoint(hkvVec3& vPoint) const;
  // The end entity's end-bone position; false when there is none.
  bool GetEndPoint(hkvVec3& vPoint) const;
  void DisposeRow();
  // Lists an effect just made (null: nothing); false, and the effect disposed of, once the
  // row is on its way out.
  bool TakeRowEffect(VisParticleEffect_cl* pEffect);
  void Deregister();

  // The row's effects in order from the start. Placing one moves it, which what it carries
  // hears (a call out): the walk calls those listed at its start and still listed (VReentrantList).
  VReentrantList<VisParticleEffect_cl, VisParticleEffectPtr> m_Row;
  VisParticleEffectFilePtr m_spRowFile;
  VString m_sRowFile;
  VWeakRef<VisTypedEngineObject_cl> m_Owner;
  VString m_sStartBone;
  VisBaseEntityWeakRef m_EndEntity;
  VString m_sEndBone;
  float m_fPlayTime = -1.0f;
  float m_fElapsed = 0.0f;
  int m_iRowCount = 0;
  float m_fFadeTime = 0.0f;
  bool m_bRemove = false;
  VisParticleEffectPtr m_spStartEffect;
  VisParticleEffectFilePtr m_spStartEffectFile;
  VisParticleEffectPtr m_spEndEffect;
  VisParticleEffectFilePtr m_spEndEffectFile;
  bool m_bEndEffectShown = false;
  bool m_bStartPositionSet = false;
  hkvVec3 m_vStartPosition;
  bool m_bEndPositionSet = false;
  hkvVec3 m_vEndPosition;
};
