// The requests that cut scenes make of the host game through the callback hub.
// Each builds its data object (sender 0) for the one call; the host copies what
// it keeps.
#pragma once

#include "Base/VString.h"
#include "Base/hkvMath.h"

class V_EXPORT CutSceneHostRequest {
 public:
  // Hub member 5: mode 0 fade-in (and in-out), 1 fade-out, 4 screen mask.
  static void ScreenFade(int mode, float time, VColorRef color, bool keepState);
  static void PlayerVisible(bool visible);   // member 10
  static void MonsterVisible(bool visible);  // member 11
  static void MuteBGM(bool enableBGM);       // member 12
  static void FlashFunctionCall(const char* flashPath, const char* function, const char* p1, const char* p2, const char* p3,
                                const char* p4);                          // member 3
  static void FlashFunctionEnd(const char* flashPath, const char* function);  // member 7
  static void MyPlayerAction(bool visible, const char* animation, const char* target, const hkvVec3& offset, float rotation,
                             bool nameTitleVisible);  // member 4
  static void EssenceofDawn(bool visible, const char* animation, const char* target, const hkvVec3& offset,
                            float rotation);  // member 16
  static void MoviePlay(const char* file, bool letterbox);    // member 30
  static void MovieUpdate(const char* file, bool letterbox);  // member 31
  static void FmodEventRemove(const char* soundPath);         // member 9
  // Member 8: the sound event to play at a position (project empty, the trailing words 0).
  static void FmodEventPlay(const char* eventName, const hkvVec3& position);
  static void CutScenePreloadSound(const char* soundPath);  // member 25
};
