// A carrier path: moves a position and an orientation along a path over a play
// time, for a character that rides a vehicle or is carried along a route. Every
// character owns one; the owner reads the carrier's location and applies it.
#pragma once

#include "Base/VCallback.h"
#include "Base/VString.h"
#include "Base/hkvMath.h"
#include "Vision/VisTypedEngineObject_cl.h"

class V_EXPORT VPublicTransport_cl : public VisTypedEngineObject_cl, public IVisCallbackHandler_cl {
 public:
  enum ePublicTransportStates { STATE_NONE = 0, STATE_PLAY = 1, STATE_PAUSE = 2, STATE_STOP = 3 };

  VPublicTransport_cl();
  ~VPublicTransport_cl() override;

  // State 3 and time 0; the carrier leaves the per-frame update.
  void Stop();
  void Pause() { m_eState = STATE_PAUSE; }
  void Resume() { m_eState = STATE_PLAY; }
  void Reset() { m_fCurTime = 0.0f; }
  bool IsPlay() const { return m_eState == STATE_PLAY; }
  bool IsPause() const { return m_eState == STATE_PAUSE; }
  ePublicTransportStates GetState() const { return m_eState; }

  void SetPlayTime(float t) { m_fPlayTime = t; }
  float GetPlayTime() const { return m_fPlayTime; }
  void SetCurTime(float t) { m_fCurTime = t; }
  float GetCurTime() const { return m_fCurTime; }
  const hkvMat3& GetRotateMatrix() const { return m_mRotate; }
  const hkvVec3& GetCurrentLocation() const { return m_vCurLocation; }
  void SetReverseDir(bool reverse) { m_bReverse = reverse; }
  void SetViewState(int state) { m_iViewState = state; }
  void SetDirState(int state) { m_iDirState = state; }
  void SetYaw(float v) { m_fYaw = v; }
  void SetPitch(float v) { m_fPitch = v; }
  void SetRoll(float v) { m_fRoll = v; }
  void SetFinalPos(const hkvVec3& p) { m_vFinalPos = p; }
  const hkvVec3& GetFinalPos() const { return m_vFinalPos; }
  void SetFinalYaw(float y) { m_fFinalYaw = y; }
  float GetFinalYaw() const { return m_fFinalYaw; }
  void SetObjectPath(const char* path) { m_sObjectPath = path; }
  void SetCameraData(float a, float b, float c) {
    m_fCameraData[0] = a;
    m_fCameraData[1] = b;
    m_fCameraData[2] = c;
  }

  void InitFunction() {}
  void DeInitFunction() {}
  // Reacts to the engine's per-frame scene update only while the carrier plays.
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

 private:
  float m_fLookAhead = 0.0f;
  float m_fCurAngle3 = 0.0f;
  float m_fYaw = 10.0f;
  float m_fCurAngle1 = 0.0f;
  float m_fRoll = 10.0f;
  float m_fCurAngle2 = 0.0f;
  float m_fPitch = 10.0f;
  float m_fCurTime = 0.0f;
  float m_fPlayTime = 60.0f;
  ePublicTransportStates m_eState = STATE_NONE;
  hkvMat3 m_mRotate;
  hkvVec3 m_vCurLocation;
  hkvVec3 m_vFinalPos;
  float m_fFinalYaw = 0.0f;
  VString m_sObjectPath;
  int m_iViewState = 0;
  bool m_bReverse = false;
  int m_iDirState = 0;
  float m_fCameraData[3] = {120.0f, -60.0f, 150.0f};
};
