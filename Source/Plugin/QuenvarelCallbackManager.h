// The host callback hub: 35 callbacks through which the library and the host
// game program exchange events, queries and settings.
#pragma once

#include "Base/VCallback.h"

class V_EXPORT QuenvarelCallbackManager_cl {
 public:
  QuenvarelCallbackManager_cl();
  QuenvarelCallbackManager_cl(const QuenvarelCallbackManager_cl&) = delete;
  QuenvarelCallbackManager_cl& operator=(const QuenvarelCallbackManager_cl&) = delete;

  VisCallback_cl OnSequenceChanged;           // 0: 500, VSequenceChangeDataObject_cl
  VisCallback_cl OnObjectEntityDeleted;       // 1: 501, VGameObjectDeletedDataObject_cl
  VisCallback_cl OnGameObjectDeleted;         // 2: 502, VGameObjectDeletedDataObject_cl
  VisCallback_cl OnFlashFunctionCall;         // 3: 503, VFlashFunctionCallDataObject_cl
  VisCallback_cl OnMyPlayerAction;            // 4: 504, VMyPlayerActionDataObject_cl
  VisCallback_cl OnScreenFade;                // 5: 505, VScreenFadeSeqObject_cl
  VisCallback_cl OnCameraRightOffset;         // 6: 506, host to library: a float
  VisCallback_cl OnFlashFunctionEnd;          // 7: 507, VFlashFunctionEndDataObject_cl
  VisCallback_cl OnFmodEventPlay;             // 8: 508, VFmodEventPlayDataObject_cl
  VisCallback_cl OnFmodEventRemove;           // 9: 509, VFmodEventRemoveDataObject_cl
  VisCallback_cl OnPlayerVisible;             // 10: 510, VPlayerVisibleDataObject_cl
  VisCallback_cl OnMonsterVisible;            // 11: 511, VMonsterVisibleDataObject_cl
  VisCallback_cl OnMuteBGM;                   // 12: 512, VMuteBGMDataObject_cl
  VisCallback_cl OnReserved513;               // 13: 513, never raised
  VisCallback_cl OnCameraMessage;             // 14: 514, VCameraMsgDataObject_cl
  VisCallback_cl OnPerformanceTraveler;       // 15: 515, VPerformanceTravelerDataObject_cl
  VisCallback_cl OnEssenceofDawn;             // 16: 516, VEssenceofDawnObject_cl
  VisCallback_cl OnTableData;                 // 17: 517, query: VTableData_cl
  VisCallback_cl OnScaleformCall;             // 18: 518, VScaleformCall_cl
  VisCallback_cl OnTalkChatting;              // 19: 519, VTalkOnChatting_cl
  VisCallback_cl OnQuest;                     // 20: 520, query: VQuest_cl
  VisCallback_cl OnTalkEnd;                   // 21: 521, VTalkEnd_cl
  VisCallback_cl OnMazeQuery;                 // 22: 522, query: VMaze_cl
  VisCallback_cl OnReserved523;               // 23: 523, never raised
  VisCallback_cl OnReserved524;               // 24: 524, never raised
  VisCallback_cl OnCutScenePreloadSound;      // 25: 420, VFmodEventRemoveDataObject_cl
  VisCallback_cl OnBatchLayer;                // 26: 420, host to library: an int
  VisCallback_cl OnItemEntityDestroyed;       // 27: 420, VItemEntityDestroyedEventDataObject_cl
  VisCallback_cl OnDirectingOfEntity;         // 28: 420, VDirectingOfEntityDataObject_cl
  VisCallback_cl OnDirectingOwnerChanged;     // 29: 420, VTypedObjectCallbackData
  VisCallback_cl OnMoviePlay;                 // 30: 420, VMoviePlay_cl
  VisCallback_cl OnMovieUpdate;               // 31: 420, VMoviePlay_cl
  VisCallback_cl OnFmodEventLoaderDelete;     // 32: 525, VFmodEventLoaderDelete_cl
  VisCallback_cl OnReserved526;               // 33: 526, never raised
  VisCallback_cl OnWeaponDisplay;             // 34: 527, VWeaponDisplayDataObject_cl

  static constexpr int MEMBER_COUNT = 35;
  // Member by position 0..34; null outside.
  VisCallback_cl* GetMember(int index);
};

namespace QuenvarelCallbacks {
// The hub, built when the library loads and destroyed when it unloads (kept whole at the
// process's exit: Base/VLibraryStatic.h).
V_EXPORT extern QuenvarelCallbackManager_cl& Callbacks;
}  // namespace QuenvarelCallbacks
