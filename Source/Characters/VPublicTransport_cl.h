// A carrier path: moves a position and an orientation along a path over a play
// time, for a character that rides a vehicle or is carried along a route. Every
// character owns one; the owner reads the carrier's location and applies it.
//
// The path comes from an XML file of "PathShape" elements (docs/formats/carrier-path.md).
// While it plays, the carrier follows the per-frame scene update: the location is a
// Catmull-Rom point through the node positions, the orientation looks along the
// motion and banks into turns. In the editor it also moves a preview entity and the
// main camera along.
#pragma once

#include "Base/VCallback.h"
#include "Base/VString.h"
#include "Base/hkvMath.h"
#include "Plugin/VMakerOfParts.h"
#include "Vision/VWeakRef.h"
#include "Vision/VisTypedEngineObject_cl.h"

class VisPath_cl;
class VisBaseEntity_cl;
class TiXmlElement;

class V_EXPORT VPublicTransport_cl : public VisTypedEngineObject_cl,
                                     public IVisCallbackHandler_cl,
                                     public VMakerOfParts<VPublicTransport_cl> {
 public:
  enum ePublicTransportStates { STATE_NONE = 0, STATE_PLAY = 1, STATE_PAUSE = 2, STATE_STOP = 3 };
  static constexpr const char* DEFAULT_PREVIEW_MODEL =
      "Character/Object/OBJ_0613_D6_Vehicle_Helicopter/OBJ_0613_D6_Vehicle_Helicopter.model";

  VPublicTransport_cl();
  ~VPublicTransport_cl() override;
  VPublicTransport_cl(const VPublicTransport_cl&) = delete;
  VPublicTransport_cl& operator=(const VPublicTransport_cl&) = delete;

  // The process-wide carrier.
  static VPublicTransport_cl& GetInstance();
  // A carrier on its way out (Plugin/VMakerOfParts.h: its de-init or its destruction under
  // way) takes no path, preview or frame update: what hears its path go may play it again,
  // and gets nothing.
  using VMakerOfParts<VPublicTransport_cl>::IsOnItsWayOut;

  // Reads the shape of that name from "<file>.xml" (a later shape of the same name
  // replaces an earlier one). True when the file parsed, whether a shape matched or not;
  // false for a carrier on its way out.
  bool DataLoad(const char* szFile, const char* szShapeName);
  // Loads and starts; nothing when the load fails (a carrier on its way out takes no path,
  // preview or frame update).
  void Play(const char* szFile, const char* szShapeName);
  // Advances one frame while playing.
  void Update(float fSeconds);
  void ThinkFunction();
  // State 3 and time 0; the carrier leaves the per-frame update.
  void Stop();
  void Pause() { m_eState = STATE_PAUSE; }
  void Resume() { m_eState = STATE_PLAY; }
  void Reset() { m_fCurTime = 0.0f; }
  bool IsPlay() const { return m_eState == STATE_PLAY; }
  bool IsPause() const { return m_eState == STATE_PAUSE; }
  ePublicTransportStates GetState() const { return m_eState; }

  // Play times and speeds that are not positive finite numbers are refused (false);
  // a speed is refused too while the path has no length.
  bool SetPlayTime(float t);
  float GetPlayTime() const { return m_fPlayTime; }
  bool SetPlaySpeed(float speed);
  void SetCurTime(float t) {
    if (t == t) m_fCurTime = t;
  }
  float GetCurTime() const { return m_fCurTime; }

  float GetPathLength() const;
  // From node i to the next; 0 when either does not exist.
  float GetPathNodeLength(int i) const;
  // The engine path's own evaluation (world space); nothing without nodes.
  void GetLocation(float t, hkvVec3& out) const;
  hkvVec3 GetFirstPosition() const;
  hkvVec3 GetEndPosition() const;
  // The Catmull-Rom point at the current time (nothing without nodes).
  void GetCurLocation(hkvVec3& out) const;
  // The Catmull-Rom point through the node positions at t in 0..1; false without nodes.
  bool GetSplinePoint(float t, hkvVec3& out) const;
  VisPath_cl* GetPath() const { return m_pPath; }
  float GetLookAhead() const { return m_fLookAhead; }
  VisBaseEntity_cl* GetPreviewEntity() const { return m_PreviewEntity.Get(); }

  const hkvMat3& GetRotateMatrix() const { return m_mRotate; }
  const hkvVec3& GetCurrentLocation() const { return m_vCurLocation; }
  void SetReverseDir(bool reverse) { m_bReverse = reverse; }
  bool IsReverseDir() const { return m_bReverse; }
  void SetViewState(int state) { m_iViewState = state; }
  void SetDirState(int state) { m_iDirState = state; }
  void SetYaw(float v) { m_fYaw = v; }
  void SetPitch(float v) { m_fPitch = v; }
  void SetRoll(float v) { m_fRoll = v; }
  float GetYaw() const { return m_fYaw; }
  float GetPitch() const { return m_fPitch; }
  float GetRoll() const { return m_fRoll; }
  void SetFinalPos(const hkvVec3& p) { m_vFinalPos = p; }
  const hkvVec3& GetFinalPos() const { return m_vFinalPos; }
  void SetFinalYaw(float y) { m_fFinalYaw = y; }
  float GetFinalYaw() const { return m_fFinalYaw; }
  void SetObjectPath(const char* path) { m_sObjectPath = path ? path : ""; }
  void SetCameraData(float a, float b, float c) {
    m_fCameraData[0] = a;
    m_fCameraData[1] = b;
    m_fCameraData[2] = c;
  }

  void InitFunction() {}
  // Stops (state 3, time 0), leaves the per-frame update and lets go of its path and its
  // preview, as its destruction does; played again afterwards, it takes them anew. Neither
  // one's components throw from here: the path's come off at the path's destruction (the
  // carrier's reference may be its last), where what they throw is reported as a warning
  // (docs/call-outs.md, "Throws"), and the preview's at its disposal, at the next safe point,
  // whose caller gets what they throw. Whatever else the letting go meets, both go, and the
  // first exception goes on.
  void DeInitFunction();
  // Reacts to the engine's per-frame scene update only.
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

  // Reads a vector text: up to three comma-separated numbers, spaces and
  // parentheses ignored; missing, empty or malformed parts are 0.
  static hkvVec3 ParseVector(const char* szText);
  // The look matrix along dir (dir, right and up as the carrier builds them).
  static hkvMat3 LookMatrix(const hkvVec3& dir);
  static float CatmullRomInterpolate(float p0, float p1, float p2, float p3, float u);

 private:
  void ReleasePath();
  // Lets go of the path, then of the preview (their disposal is heard: calls out); run again
  // after a callee's exception, it goes on with what is left.
  void ReleasePathAndPreview();
  void ReadShape(TiXmlElement* pShape);
  void RemovePreviewEntity();
  hkvMat3 Bank(const hkvMat3& look, int k, float dt) const;
  void MoveEditorView(const hkvVec3& pos);

  float m_fLookAhead = 0.0f;
  float m_fCurAngle3 = 0.0f;
  float m_fYaw = 10.0f;
  float m_fCurAngle1 = 0.0f;
  float m_fRoll = 10.0f;
  float m_fCurAngle2 = 0.0f;
  float m_fPitch = 10.0f;
  float m_fCurTime = 0.0f;
  float m_fPlayTime = 60.0f;
  VisPath_cl* m_pPath = nullptr;  // holds a reference
  ePublicTransportStates m_eState = STATE_NONE;
  hkvMat3 m_mRotate;
  hkvVec3 m_vCurLocation;
  hkvVec3 m_vFinalPos;
  float m_fFinalYaw = 0.0f;
  VWeakRef<VisBaseEntity_cl> m_PreviewEntity;
  VString m_sObjectPath;
  int m_iViewState = 0;
  bool m_bReverse = false;
  int m_iDirState = 0;
  float m_fCameraData[3] = {120.0f, -60.0f, 150.0f};
};
