// The host's side of a cut scene: it loads the file, plays it frame by frame the
// way the game does (the clips' requests arrive through the hub; the host flies
// the camera animation and plays the fades itself), prints what happens, then
// saves a chunk-file copy and reads it back.
#pragma once

#include <string>

class CutScene;
class CutSceneCamera;
class IVisCallbackDataObject_cl;
class VisBaseEntity_cl;

class HostCutScene {
 public:
  HostCutScene();
  ~HostCutScene();

  // Plays the file to its end; false on a failure (printed).
  bool Run(const char* file, VisBaseEntity_cl* player, float frameTime);
  // A fade request of hub member 5, played on the host's own fade.
  void OnScreenFade(IVisCallbackDataObject_cl* data);

  // The fields of a hub request that a cut scene raises, as one line; false for other members.
  static bool Describe(IVisCallbackDataObject_cl* data, std::string& text);

 private:
  void PrintSummary(const CutScene& cs, const char* name) const;
  void PrintStartingClips(const CutScene& cs, float step) const;
  void PrintCamera(int frame);
  // The scene objects the sample cut scene acts on that the scene file does not hold:
  // the notice board (a static mesh) and the lantern (a light the game keeps).
  static void SetUpStage();
  // Each prefab clip's prefab loaded ahead on the worker thread through a load task; the
  // host waits for each task at once, so its timeline never depends on the worker.
  static void LoadPrefabsThroughTasks(CutScene& cs);
  // What the clips that act in the scene left: the guide, the notice, the lantern, the banner.
  static void PrintStage();
  // While the scene plays: where the effects of the effect clips stand (with the bones
  // they follow), the guide on its path, the banner.
  static void PrintPlaying(const CutScene& cs);

  CutSceneCamera* m_pCamera;  // the host's camera and fade player
  int m_iLastAlpha = -2;
};
