/*
 * Gives the hub's callbacks their ids and names at construction and afterwards finds one by its
 * position. The constructor and the table in GetMember list the same members in the declaration
 * order of the class, so adding, removing or moving a member means changing all three places, and
 * MEMBER_COUNT when the number changes. Position, not id, tells the members apart, because several
 * share one id.
 */
#include "Plugin/QuenvarelCallbackManager.h"

// Up to position 24 the id is 500 plus the position, so OnMuteBGM at 12 has 512. Positions 25 to
// 31 all take 420, and the last three go on from 525, so OnWeaponDisplay at 34 has 527, not 534.
// An id therefore can't be turned back into a position. C++ builds the members in declaration
// order, whatever order is written here.
QuenvarelCallbackManager_cl::QuenvarelCallbackManager_cl()
    : OnSequenceChanged(500, "QuenvarelCallbackManager_cl::OnSequenceChanged"),
      OnObjectEntityDeleted(501, "QuenvarelCallbackManager_cl::OnObjectEntityDeleted"),
      OnGameObjectDeleted(502, "QuenvarelCallbackManager_cl::OnGameObjectDeleted"),
      OnFlashFunctionCall(503, "QuenvarelCallbackManager_cl::OnFlashFunctionCall"),
      OnMyPlayerAction(504, "QuenvarelCallbackManager_cl::OnMyPlayerAction"),
      OnScreenFade(505, "QuenvarelCallbackManager_cl::OnScreenFade"),
      OnCameraRightOffset(506, "QuenvarelCallbackManager_cl::OnCameraRightOffset"),
      OnFlashFunctionEnd(507, "QuenvarelCallbackManager_cl::OnFlashFunctionEnd"),
      OnFmodEventPlay(508, "QuenvarelCallbackManager_cl::OnFmodEventPlay"),
      OnFmodEventRemove(509, "QuenvarelCallbackManager_cl::OnFmodEventRemove"),
      OnPlayerVisible(510, "QuenvarelCallbackManager_cl::OnPlayerVisible"),
      OnMonsterVisible(511, "QuenvarelCallbackManager_cl::OnMonsterVisible"),
      OnMuteBGM(512, "QuenvarelCallbackManager_cl::OnMuteBGM"),
      OnReserved513(513, "QuenvarelCallbackManager_cl::OnReserved513"),
      OnCameraMessage(514, "QuenvarelCallbackManager_cl::OnCameraMessage"),
      OnPerformanceTraveler(515, "QuenvarelCallbackManager_cl::OnPerformanceTraveler"),
      OnEssenceofDawn(516, "QuenvarelCallbackManager_cl::OnEssenceofDawn"),
      OnTableData(517, "QuenvarelCallbackManager_cl::OnTableData"),
      OnScaleformCall(518, "QuenvarelCallbackManager_cl::OnScaleformCall"),
      OnTalkChatting(519, "QuenvarelCallbackManager_cl::OnTalkChatting"),
      OnQuest(520, "QuenvarelCallbackManager_cl::OnQuest"),
      OnTalkEnd(521, "QuenvarelCallbackManager_cl::OnTalkEnd"),
      OnMazeQuery(522, "QuenvarelCallbackManager_cl::OnMazeQuery"),
      OnReserved523(523, "QuenvarelCallbackManager_cl::OnReserved523"),
      OnReserved524(524, "QuenvarelCallbackManager_cl::OnReserved524"),
      OnCutScenePreloadSound(420, "QuenvarelCallbackManager_cl::OnCutScenePreloadSound"),
      OnBatchLayer(420, "QuenvarelCallbackManager_cl::OnBatchLayer"),
      OnItemEntityDestroyed(420, "QuenvarelCallbackManager_cl::OnItemEntityDestroyed"),
      OnDirectingOfEntity(420, "QuenvarelCallbackManager_cl::OnDirectingOfEntity"),
      OnDirectingOwnerChanged(420, "QuenvarelCallbackManager_cl::OnDirectingOwnerChanged"),
      OnMoviePlay(420, "QuenvarelCallbackManager_cl::OnMoviePlay"),
      OnMovieUpdate(420, "QuenvarelCallbackManager_cl::OnMovieUpdate"),
      OnFmodEventLoaderDelete(525, "QuenvarelCallbackManager_cl::OnFmodEventLoaderDelete"),
      OnReserved526(526, "QuenvarelCallbackManager_cl::OnReserved526"),
      OnWeaponDisplay(527, "QuenvarelCallbackManager_cl::OnWeaponDisplay") {}

// The result points into this hub: the caller doesn't own it, and it is good only while the hub
// lives.
VisCallback_cl* QuenvarelCallbackManager_cl::GetMember(int index) {
  // These are pointers to members, not addresses, so one static table serves whichever hub the
  // call is made on. Swapping two entries would still compile, as they share a type, but would
  // hand out the wrong callback. If MEMBER_COUNT grew without a new entry, the last slot would
  // hold a null member pointer, which must not be applied.
  static VisCallback_cl QuenvarelCallbackManager_cl::*const s_members[MEMBER_COUNT] = {
      &QuenvarelCallbackManager_cl::OnSequenceChanged, &QuenvarelCallbackManager_cl::OnObjectEntityDeleted, &QuenvarelCallbackManager_cl::OnGameObjectDeleted,
      &QuenvarelCallbackManager_cl::OnFlashFunctionCall, &QuenvarelCallbackManager_cl::OnMyPlayerAction, &QuenvarelCallbackManager_cl::OnScreenFade,
      &QuenvarelCallbackManager_cl::OnCameraRightOffset, &QuenvarelCallbackManager_cl::OnFlashFunctionEnd, &QuenvarelCallbackManager_cl::OnFmodEventPlay,
      &QuenvarelCallbackManager_cl::OnFmodEventRemove, &QuenvarelCallbackManager_cl::OnPlayerVisible, &QuenvarelCallbackManager_cl::OnMonsterVisible,
      &QuenvarelCallbackManager_cl::OnMuteBGM, &QuenvarelCallbackManager_cl::OnReserved513, &QuenvarelCallbackManager_cl::OnCameraMessage,
      &QuenvarelCallbackManager_cl::OnPerformanceTraveler, &QuenvarelCallbackManager_cl::OnEssenceofDawn, &QuenvarelCallbackManager_cl::OnTableData,
      &QuenvarelCallbackManager_cl::OnScaleformCall, &QuenvarelCallbackManager_cl::OnTalkChatting, &QuenvarelCallbackManager_cl::OnQuest,
      &QuenvarelCallbackManager_cl::OnTalkEnd, &QuenvarelCallbackManager_cl::OnMazeQuery, &QuenvarelCallbackManager_cl::OnReserved523,
      &QuenvarelCallbackManager_cl::OnReserved524, &QuenvarelCallbackManager_cl::OnCutScenePreloadSound, &QuenvarelCallbackManager_cl::OnBatchLayer,
      &QuenvarelCallbackManager_cl::OnItemEntityDestroyed, &QuenvarelCallbackManager_cl::OnDirectingOfEntity, &QuenvarelCallbackManager_cl::OnDirectingOwnerChanged,
      &QuenvarelCallbackManager_cl::OnMoviePlay, &QuenvarelCallbackManager_cl::OnMovieUpdate, &QuenvarelCallbackManager_cl::OnFmodEventLoaderDelete,
      &QuenvarelCallbackManager_cl::OnReserved526, &QuenvarelCallbackManager_cl::OnWeaponDisplay,
  };
  // Positions 0 and 34 pass, -1 and 35 give null; the check has to come before the table is read.
  if (index < 0 || index >= MEMBER_COUNT) return nullptr;
  // The parentheses are needed because & binds tighter than ->*. Index 25 gives the address of
  // this hub's OnCutScenePreloadSound.
  return &(this->*s_members[index]);
}
