// The cut scene's own camera object: inside the editor it previews the camera
// animation and the fades. The cut scene creates and owns it and never attaches
// it to an object.
#pragma once

#include <vector>

#include "Base/hkvMath.h"
#include "Vision/IVObjectComponent.h"

class MaxCameraAnimationModifier;
class ScreenFadeInOut;

class V_EXPORT CutSceneCamera : public IVObjectComponent {
 public:
  CutSceneCamera();
  ~CutSceneCamera() override;

  // Loads and starts the camera animation (a new player inside the editor, the
  // one player in the game); answers its length, 0 when it does not load.
  float LoadCamera(const char* path, const hkvVec3& target);
  void SeekCamera(float t);
  void Update(float dt);
  // Fades: each creates the fade on first use.
  void FadeInOut(float time, VColorRef color);
  void FadeIn(float time, VColorRef color, bool keep);
  void FadeOut(float time, VColorRef color, bool keep);
  void ScreenMask(VColorRef color);
  void SeekFade(float t);
  void StopFade();

  MaxCameraAnimationModifier* GetModifier() const { return m_pModifier; }
  ScreenFadeInOut* GetFade() const { return m_pFade; }

  V_DECLARE_DYNAMIC(CutSceneCamera)

 private:
  // The camera animation's steps move the main camera, which what hears the move may answer
  // by destroying the cut scene (and so letting go of this camera) or by loading another
  // animation in the editor (a new player): the camera is held for the step, and a player
  // let go of meanwhile stays until the step is over.
  class PlayerStep;
  void LetGoOfModifier();
  ScreenFadeInOut* GetOrCreateFade();
  void StartFade(float total, float from, float to, float duration, int mode, int phase, VColorRef color, bool keep);

  MaxCameraAnimationModifier* m_pModifier = nullptr;  // owned
  int m_iSteps = 0;                                    // the player's steps running
  std::vector<MaxCameraAnimationModifier*> m_Retired;  // owned: let go of during a step
  ScreenFadeInOut* m_pFade = nullptr;                 // owned
};
