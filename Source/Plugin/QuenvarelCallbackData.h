// The data objects carried by the members of the host callback hub. Each lives
// on the raiser's stack for one trigger; a handler copies what it keeps.
#pragma once

#include <string>
#include <vector>

#include "Base/VCallback.h"
#include "Base/VString.h"
#include "Base/hkvMath.h"

class CMover;
class VisSkeletalAnimControl_cl;
class VisBaseEntity_cl;
class VisObject3D_cl;
class VisTypedEngineObject_cl;
class IVObjectComponent;
struct FmodEventInfo;

// Member 0: a character changed its animation.
class V_EXPORT VSequenceChangeDataObject_cl : public IVisCallbackDataObject_cl {
 public:
  explicit VSequenceChangeDataObject_cl(VCallback* sender = nullptr) : IVisCallbackDataObject_cl(sender) {}
  CMover* m_pMover = nullptr;
  const char* m_szAnimationName = nullptr;  // not a copy
  VisSkeletalAnimControl_cl* m_pAnimControl = nullptr;
  int32_t m_iFilter[7] = {-1, -1, -1, 0, 0, 0, 0};
};

// Members 1 and 2: an object goes away (the trap entity for 1, the character for 2).
class V_EXPORT VGameObjectDeletedDataObject_cl : public IVisCallbackDataObject_cl {
 public:
  explicit VGameObjectDeletedDataObject_cl(VCallback* sender = nullptr, VisBaseEntity_cl* object = nullptr)
      : IVisCallbackDataObject_cl(sender), m_pObject(object) {}
  VisBaseEntity_cl* m_pObject;
};

// Member 3.
class V_EXPORT VFlashFunctionCallDataObject_cl : public IVisCallbackDataObject_cl {
 public:
  explicit VFlashFunctionCallDataObject_cl(VCallback* sender = nullptr) : IVisCallbackDataObject_cl(sender) {}
  VString m_sFlashPath, m_sFunctionName, m_sParam1, m_sParam2, m_sParam3, m_sParam4;
};

// Member 7.
class V_EXPORT VFlashFunctionEndDataObject_cl : public IVisCallbackDataObject_cl {
 public:
  explicit VFlashFunctionEndDataObject_cl(VCallback* sender = nullptr) : IVisCallbackDataObject_cl(sender) {}
  VString m_sFlashPath, m_sFunctionName;
};

// Member 4.
class V_EXPORT VMyPlayerActionDataObject_cl : public IVisCallbackDataObject_cl {
 public:
  explicit VMyPlayerActionDataObject_cl(VCallback* sender = nullptr) : IVisCallbackDataObject_cl(sender) {}
  bool m_bVisible = false;
  VString m_sAnimationName;
  VString m_sTargetName;
  hkvVec3 m_vOffset;
  float m_fRotation = 0.0f;  // degrees
  bool m_bNameTitleVisible = false;
};

// Member 16.
class V_EXPORT VEssenceofDawnObject_cl : public IVisCallbackDataObject_cl {
 public:
  explicit VEssenceofDawnObject_cl(VCallback* sender = nullptr) : IVisCallbackDataObject_cl(sender) {}
  bool m_bVisible = false;
  VString m_sAnimationName;
  VString m_sTargetName;
  hkvVec3 m_vOffset;
  float m_fRotation = 0.0f;
};

// Member 5: 0 fade-in and fade-in-out, 1 fade-out, 4 screen mask.
class V_EXPORT VScreenFadeSeqObject_cl : public IVisCallbackDataObject_cl {
 public:
  explicit VScreenFadeSeqObject_cl(VCallback* sender = nullptr) : IVisCallbackDataObject_cl(sender) {}
  int32_t m_iFadeType = 0;
  float m_fTime = 0.0f;  // seconds; -1 for the screen mask
  VColorRef m_Color;
  bool m_bKeepState = false;
};

// Member 8.
class V_EXPORT VFmodEventPlayDataObject_cl : public IVisCallbackDataObject_cl {
 public:
  explicit VFmodEventPlayDataObject_cl(VCallback* sender = nullptr) : IVisCallbackDataObject_cl(sender) {}
  VString m_sProjectName;
  VString m_sEventName;
  hkvVec3 m_vPosition;
  bool m_bFlag = false;
  IVObjectComponent* m_pComponent = nullptr;
};

// Members 9 and 25: the sound to stop, or the sound event file to preload.
class V_EXPORT VFmodEventRemoveDataObject_cl : public IVisCallbackDataObject_cl {
 public:
  explicit VFmodEventRemoveDataObject_cl(VCallback* sender = nullptr) : IVisCallbackDataObject_cl(sender) {}
  VString m_sSoundPath;
};

// Member 10.
class V_EXPORT VPlayerVisibleDataObject_cl : public IVisCallbackDataObject_cl {
 public:
  explicit VPlayerVisibleDataObject_cl(VCallback* sender = nullptr, bool visible = false)
      : IVisCallbackDataObject_cl(sender), m_bVisible(visible) {}
  bool m_bVisible;
};

// Member 11.
class V_EXPORT VMonsterVisibleDataObject_cl : public IVisCallbackDataObject_cl {
 public:
  explicit VMonsterVisibleDataObject_cl(VCallback* sender = nullptr, bool visible = false)
      : IVisCallbackDataObject_cl(sender), m_bVisible(visible) {}
  bool m_bVisible;
};

// Member 12. The flag says whether the background music plays: false mutes it.
class V_EXPORT VMuteBGMDataObject_cl : public IVisCallbackDataObject_cl {
 public:
  explicit VMuteBGMDataObject_cl(VCallback* sender = nullptr, bool enableBGM = false)
      : IVisCallbackDataObject_cl(sender), m_bEnableBGM(enableBGM) {}
  bool m_bEnableBGM;
};

// Member 14.
class V_EXPORT VCameraMsgDataObject_cl : public IVisCallbackDataObject_cl {
 public:
  explicit VCameraMsgDataObject_cl(VCallback* sender = nullptr) : IVisCallbackDataObject_cl(sender) {}
  hkvVec3 m_vCameraPos;
  hkvVec3 m_vLookAt;
};

// Member 15: state 0 started, 1 stopped.
class V_EXPORT VPerformanceTravelerDataObject_cl : public IVisCallbackDataObject_cl {
 public:
  explicit VPerformanceTravelerDataObject_cl(VCallback* sender = nullptr) : IVisCallbackDataObject_cl(sender) {}
  int32_t m_iState = 0;
  float m_fPlayTime = 0.0f;
};

// Member 17: a table query; the host fills the answers.
class V_EXPORT VTableData_cl : public IVisCallbackDataObject_cl {
 public:
  explicit VTableData_cl(VCallback* sender = nullptr) : IVisCallbackDataObject_cl(sender) {}
  VTableData_cl(const char* table, int row, const char* column, const char* extra)
      : IVisCallbackDataObject_cl(nullptr), m_sTableName(table), m_iRowID(row), m_sColumnName(column), m_sExtra(extra) {}
  VString m_sTableName;
  int32_t m_iRowID = 0;
  VString m_sColumnName;
  VString m_sExtra;  // empty whenever the library asks
  VString m_sAnswer;
  std::u16string m_wsAnswer;
};

// One argument of a call into the talk user interface: a float ("%f"), a string, a
// wide string (in m_wsValue), a bool ("0" or "1") or an int ("%d").
struct V_EXPORT VScaleformArg {
  enum Kind { KIND_FLOAT = 0, KIND_STRING = 2, KIND_WSTRING = 3, KIND_BOOL = 4, KIND_INT = 6 };
  int m_iKind = KIND_STRING;
  VString m_sValue;
  std::u16string m_wsValue;
};

// Member 18: the data object owns its arguments.
class V_EXPORT VScaleformCall_cl : public IVisCallbackDataObject_cl {
 public:
  explicit VScaleformCall_cl(VCallback* sender = nullptr) : IVisCallbackDataObject_cl(sender) {}
  // A call of a function of the target movie.
  VScaleformCall_cl(const char* target, const char* function)
      : IVisCallbackDataObject_cl(nullptr), m_sFunctionName(function), m_sTargetMovie(target) {}
  void AddFloat(float value);
  void AddString(const char* value);
  void AddWString(const char16_t* value);
  void AddBool(bool value);
  void AddInt(int value);
  std::vector<VScaleformArg> m_Args;
  VString m_sFunctionName;
  VString m_sTargetMovie;
};

// Member 19.
class V_EXPORT VTalkOnChatting_cl : public IVisCallbackDataObject_cl {
 public:
  explicit VTalkOnChatting_cl(VCallback* sender = nullptr) : IVisCallbackDataObject_cl(sender) {}
  int32_t m_iSituationStringID = 0;
  int32_t m_iEntityType = 0;
  int32_t m_iTableID = 0;
  bool m_bOperation = false;
  float m_fTime = 0.0f;
};

// Member 20: the talk group does not start when the answer reads "0".
class V_EXPORT VQuest_cl : public IVisCallbackDataObject_cl {
 public:
  explicit VQuest_cl(VCallback* sender = nullptr) : IVisCallbackDataObject_cl(sender) {}
  VQuest_cl(int questID, int conditionID) : IVisCallbackDataObject_cl(nullptr), m_iQuestID(questID), m_iConditionID(conditionID) {}
  int32_t m_iQuestID = 0;
  int32_t m_iConditionID = 0;
  VString m_sAnswer;
};

// Member 21.
class V_EXPORT VTalkEnd_cl : public IVisCallbackDataObject_cl {
 public:
  explicit VTalkEnd_cl(VCallback* sender = nullptr) : IVisCallbackDataObject_cl(sender) {}
  VTalkEnd_cl(int groupID, int talkID, bool whole) : IVisCallbackDataObject_cl(nullptr), m_iGroupID(groupID), m_iTalkID(talkID), m_bEnded(whole) {}
  int32_t m_iGroupID = -1;
  int32_t m_iTalkID = -1;
  bool m_bEnded = true;
};

// Member 22: the library sends 0; the host answers 1 for a maze level.
class V_EXPORT VMaze_cl : public IVisCallbackDataObject_cl {
 public:
  explicit VMaze_cl(VCallback* sender = nullptr) : IVisCallbackDataObject_cl(sender) {}
  uint8_t m_iAnswer = 0;
};

// Member 27.
class V_EXPORT VItemEntityDestroyedEventDataObject_cl : public IVisCallbackDataObject_cl {
 public:
  explicit VItemEntityDestroyedEventDataObject_cl(VCallback* sender = nullptr) : IVisCallbackDataObject_cl(sender) {}
  VisBaseEntity_cl* m_pEntity = nullptr;
  int32_t m_iValue = 0;
};

// Member 28.
class V_EXPORT VDirectingOfEntityDataObject_cl : public IVisCallbackDataObject_cl {
 public:
  explicit VDirectingOfEntityDataObject_cl(VCallback* sender = nullptr) : IVisCallbackDataObject_cl(sender) {}
  int32_t m_iCheckAlpha = 0;
  int32_t m_iHasRigidBody = 0;
  VisTypedEngineObject_cl* m_pOwner = nullptr;
};

// Members 30 and 31.
class V_EXPORT VMoviePlay_cl : public IVisCallbackDataObject_cl {
 public:
  explicit VMoviePlay_cl(VCallback* sender = nullptr) : IVisCallbackDataObject_cl(sender) {}
  VString m_sMovieFile;
  bool m_bLetterBox = false;
};

// Member 32: valid only during the call.
class V_EXPORT VFmodEventLoaderDelete_cl : public IVisCallbackDataObject_cl {
 public:
  explicit VFmodEventLoaderDelete_cl(VCallback* sender = nullptr, FmodEventInfo* info = nullptr)
      : IVisCallbackDataObject_cl(sender), m_pEventInfo(info) {}
  FmodEventInfo* m_pEventInfo;
};

// Member 34.
class V_EXPORT VWeaponDisplayDataObject_cl : public IVisCallbackDataObject_cl {
 public:
  explicit VWeaponDisplayDataObject_cl(VCallback* sender = nullptr, VisObject3D_cl* parent = nullptr)
      : IVisCallbackDataObject_cl(sender), m_pParent(parent) {}
  VisObject3D_cl* m_pParent;
};

// Host-to-library settings. The library reads only the first field after the base,
// so a host may pass its own class laid out the same way.
class V_EXPORT VCameraRightOffsetDataObject_cl : public IVisCallbackDataObject_cl {  // member 6
 public:
  explicit VCameraRightOffsetDataObject_cl(VCallback* sender = nullptr, float offset = 0.0f)
      : IVisCallbackDataObject_cl(sender), m_fOffset(offset) {}
  float m_fOffset;
};

class V_EXPORT VBatchLayerDataObject_cl : public IVisCallbackDataObject_cl {  // member 26
 public:
  explicit VBatchLayerDataObject_cl(VCallback* sender = nullptr, int32_t layer = -1)
      : IVisCallbackDataObject_cl(sender), m_iBatchLayer(layer) {}
  int32_t m_iBatchLayer;  // 0..31 a layer, -1 all layers
};
