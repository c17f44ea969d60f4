// The host side of the callback hub: answers the library's queries the way the
// game would and prints every event it receives.
#pragma once

#include "Base/VCallback.h"
#include "HostLevelChange.h"

struct HostOptions {
  const char* szPluginFile = nullptr;
  const char* szDataDir = "data/sample";
  const char* szOverlayDir = nullptr;     // a data root searched before szDataDir (none: no overlay)
  const char* szSceneFile = "Scenes\\Sample.vscene";
  const char* szBatchFile = "Maps\\Sample\\Sample";
  int iLevel = 0;
  int iLayerMask = 2 | 16;  // Normal and Stage01 (Common is always in)
  int iFrames = 30;
  float fFrameTime = 1.0f / 30.0f;
  int iMazeAnswer = 0;
  const char* szCutSceneFile = nullptr;  // a cut scene to play after the frames
  const char* szSaveBatchFile = nullptr;  // where the level editor's save of the loaded objects goes (none: no save)
  bool bWorld = true;                     // the characters in the world after the frames
  bool bScopes = false;                  // the debug view of the attack volumes
  bool bPerf = false;                    // the performance camera's flight after the directing
  float fCameraRightOffset = 35.0f;
  bool bQuiet = false;
  bool bEditor = false;                  // the level editor's save of the loaded level
  const char* szCaptureDir = nullptr;    // where the object screenshots go (none: no captures)
  const char* szExitAtPhase = nullptr;   // the phase at whose start the process exits (none: the run ends as usual)
  // A testing handler on every notice (HostLevelChange.h): the notice at which it asks for a
  // level change (0: none), the change, and whether it hears the notices before the others.
  int iLevelChangeNotice = 0;
  HostLevelChange::Action eLevelChange = HostLevelChange::Action::NONE;
  bool bLevelChangeBefore = false;
  bool bCountNotices = false;            // print how many notices the run had, per callback
  bool bListNotices = false;             // and the callback of every notice
};

class HostGame : public IVisCallbackHandler_cl {
 public:
  explicit HostGame(const HostOptions& options) : m_Options(options) {}
  // Registers on every library-to-host member of the hub and on the engine's scene callbacks.
  void Connect();
  void Disconnect();
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;
  // The cut scene being played, which takes the fade requests.
  void SetCutScene(class HostCutScene* pCutScene) { m_pCutScene = pCutScene; }

 private:
  const HostOptions& m_Options;
  class HostCutScene* m_pCutScene = nullptr;
};

// Runs the whole sample: start, plug-in, scene, frames, shut-down. Returns the exit code.
int RunSampleHost(const HostOptions& options);
