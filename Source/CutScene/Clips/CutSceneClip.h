// The base of the 21 clip kinds that a cut-scene layer holds: the clip's place in
// the time line and in the editor's view, and the operations through which the
// cut scene drives it. Each kind overrides what it needs; the base does nothing.
#pragma once

#include "Base/VCallback.h"
#include "Base/VString.h"
#include "Base/hkvMath.h"
#include "CutScene/Clips/CutSceneClipFields.h"
#include "Windows/VWindows.h"

class CutScene;
class TiXmlElement;
class VChunkFile;
class VisBaseEntity_cl;

class V_EXPORT CutSceneClip : public IVisCallbackHandler_cl {
 public:
  enum ClipType {
    PlayEffect = 0,
    Sound = 1,
    PlayActor = 2,
    FadeInOut = 3,
    VisiblePlayers = 4,
    ChangeLabel = 5,
    MuteBGM = 6,
    RemoveActor = 7,
    VisibleActor = 8,
    PlayPrefab = 9,
    VisibleMonsterAll = 10,
    EulerAnglesActor = 11,
    OrientationActor = 12,
    FlashController = 13,
    MyPlayerAction = 14,
    FadeIn = 15,
    FadeOut = 16,
    VisibleLight = 17,
    EssenceofDawn = 18,
    ScreenMask = 19,
    Movie = 20,
    ClipType_Count = 21,  // also "no kind"
  };

  // A kind passes its own type, which is also its first type number; the base
  // alone is of no kind (21).
  explicit CutSceneClip(CutScene* pCutScene, int kind = ClipType_Count);
  ~CutSceneClip() override;
  CutSceneClip(const CutSceneClip&) = delete;
  CutSceneClip& operator=(const CutSceneClip&) = delete;

  // A new clip of a kind 0..20 for the cut scene; null for any other type.
  static CutSceneClip* CreateClip(int type, CutScene* pCutScene);
  // The kind names, one shared table: "PlayEffect" ... "Movie".
  static const char* GetClipTypeToString(int type);
  static const char* GetClipTypeToString(ClipType type) { return GetClipTypeToString((int)type); }
  // The type whose name equals the text exactly (letter case counts), or -1.
  static int GetStringToClipType(const char* name);
  // Field n (from 0) of an editor record: the text between the n-th comma and the
  // next one. Fields not followed by a comma do not count (empty answer).
  static VString GetClipImport(const char* record, int n);

  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override {}

  // Files: the common fields, then the kind's own (docs/formats/cutscene.md).
  virtual bool FileLoad(VChunkFile& file);
  virtual bool FileSave(VChunkFile& file);
  virtual bool XMLFileLoad(TiXmlElement* pElement);
  virtual bool XMLFileSave(TiXmlElement* pElement);
  // The editor's record: layer, id, kind name, name, start, end, then the kind's fields from field 10.
  virtual void ImportString(const char* record);

  // Run-time operations (the base does nothing).
  virtual void UpdateTimeStamp() {}
  virtual void Call(VisBaseEntity_cl* pPlayer) {}  // the clip starts
  virtual void Update(float step) {}               // a frame step while the clip is not starting
  virtual void End(bool bReachedEnd) {}            // the cut scene ends or stops
  virtual void SetCurrentTime(float localTime) {}  // seek, relative to the clip's start
  virtual void Resume() {}
  virtual void Paused() {}
  virtual void SetCutSceneSpeed(float speed) {}
  virtual void PreLoad() {}
  // Copies layer, id, type, times, name and screen into the other clip.
  virtual void CopyTo(CutSceneClip* pOther) const;
  // A new clip of the same kind with the same settings; null from the base.
  virtual CutSceneClip* Clone() const { return nullptr; }

  int GetLayer() const { return m_iLayer; }
  void SetLayer(int layer) { m_iLayer = layer; }
  int GetId() const { return m_iId; }
  void SetId(int id) { m_iId = id; }
  // The type number (an editor record may set it to -1 for an unknown kind name).
  int GetType() const { return m_eType; }
  // The kind the clip really is (its class), whatever its type number says; the
  // writers store it, so a file always reads back into the same kinds.
  int GetKind() const { return m_iKind; }
  void SetType(int type) { m_eType = type; }
  float GetStartTime() const { return m_fStartTime; }
  void SetStartTime(float t) { if (hkvMath::isFinite(t)) m_fStartTime = t; }
  float GetEndTime() const { return m_fEndTime; }
  void SetEndTime(float t) { if (hkvMath::isFinite(t)) m_fEndTime = t; }
  const char* GetName() const { return m_sName.AsChar(); }
  void SetName(const char* name) { m_sName = name; }
  const tagRECT& GetScreen() const { return m_Screen; }
  void SetScreen(const tagRECT& r) { m_Screen = r; }
  // The owning cut scene; null once it is destroyed while a call into the clip is
  // still running (clip code that runs after reaching the host tests for it).
  CutScene* GetCutScene() const { return m_pCutScene; }
  void ForgetCutScene() { m_pCutScene = nullptr; }
  bool IsEnable() const { return m_bEnable; }
  void Enable() { m_bEnable = true; }
  void Disable() { m_bEnable = false; }

 protected:
  // Lists the kind's own fields, in file order, to the visitor.
  virtual void ExchangeFields(CutSceneClipFields& fields) {}
  // Fills a fresh clip of this kind with this clip's settings and answers it.
  CutSceneClip* CloneInto(CutSceneClip* pClone) const;

 private:
  int m_iLayer = 0;
  int m_iId = 0;
  int m_eType;
  int m_iKind;
  float m_fStartTime = 0.0f;
  float m_fEndTime = 0.0f;
  VString m_sName;
  tagRECT m_Screen{0, 0, 0, 0};
  CutScene* m_pCutScene;
  bool m_bEnable = false;
};
