// Flies the engine's main camera along the scene's "PerformancePath" (the camera's
// place) looking at "PerformanceLookPath" over a play length, and shows the frame
// rate at the look-at point. In the game it tells the host when a run starts and
// stops (hub member 15) and where the camera is each frame (hub member 14).
#pragma once

#include "Base/VCallback.h"
#include "Vision/VWeakRef.h"
#include "Vision/VisTypedEngineObject_cl.h"

class VisBaseEntity_cl;
class VisPath_cl;

class V_EXPORT PerformanceTraveler : public VisTypedEngineObject_cl, public IVisCallbackHandler_cl {
 public:
  static PerformanceTraveler& GetInstance();
  PerformanceTraveler() = default;
  ~PerformanceTraveler() override;

  // Finds the scene's paths; true (and IsExist) when the position path is there.
  void CurrentSceneScan();
  void Play();
  void Stop();
  void Pause() { m_bPaused = true; }
  void Reset() { m_fElapsed = 0.0f; }
  bool IsPlay() const { return m_bPlaying; }
  bool IsPause() const { return m_bPaused; }
  // The paths were found and the position path is still in the scene.
  bool IsExist() const;
  // A play length that is not a positive finite number is refused with a log line.
  void SetPlayTime(float fSeconds);
  float GetPlayTime() const { return m_fPlayTime; }
  float GetElapsedTime() const { return m_fElapsed; }
  void SetOwner(VisBaseEntity_cl* pOwner) { m_Owner = pOwner; }
  VisBaseEntity_cl* GetOwner() const { return m_Owner.Get(); }
  static float GetLastFrameRate() { return s_fLastFrameRate; }

  // The library's shut-down: the run ends without telling the host, nothing stays hooked
  // and the frame-rate count starts again.
  void DeInit();

  void Update(float dt);
  void ThinkFunction();
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

 private:
  bool m_bPlaying = false;
  bool m_bPaused = true;
  float m_fElapsed = 0.0f;
  float m_fPlayTime = 60.0f;
  // Held weakly: the scene's unload disposes its paths.
  VWeakRef<VisPath_cl> m_PositionPath;
  VWeakRef<VisPath_cl> m_LookPath;
  bool m_bPathsFound = false;
  VWeakRef<VisBaseEntity_cl> m_Owner;
  static int s_iFrames;
  static float s_fAccumulated;
  static float s_fLastFrameRate;
};
