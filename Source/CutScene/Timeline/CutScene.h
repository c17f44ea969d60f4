// A cut scene: a time line of layers (CutSceneGroup) holding timed clips, with a
// camera animation, a target and an offset for it, and the host's Flash movie.
// The host creates it, loads it, hands it the player and calls OnUpdate once per
// frame; inside the level editor it hooks the engine's per-frame callback itself
// and previews the camera animation and the fades through its own camera object.
// Files: docs/formats/cutscene.md; host guide: docs/cutscenes.md.
//
// Everything that goes to the clips may reach the host, and the host may stop,
// read again, release, edit or destroy the cut scene from its handler. Groups and
// clips let go of meanwhile are freed when the outermost call into the cut scene
// returns; a walk over the groups ends once the time line was released or replaced;
// a frame whose play head was moved (stop, seek) or whose time line was replaced
// does not advance the play head; a cut scene destroyed from a handler ends every
// running call at once (its clips then answer null for GetCutScene).
#pragma once

#include <cstdint>
#include <vector>

#include "Base/VCallback.h"
#include "Base/VRefCounter.h"
#include "Base/VString.h"
#include "Base/hkvMath.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Windows/VWindows.h"

class CutSceneCamera;
class CutSceneClip;
class CutSceneGroup;
class TiXmlDocument;
class VChunkFile;
class VisBaseEntity_cl;

class V_EXPORT CutScene : public IVisCallbackHandler_cl {
 public:
  // The play state, and the events OnEvent takes.
  enum CutScenePlayerEvent {
    CUTSCENE_STOPPED = 0,     // OnUpdate does nothing
    CUTSCENE_PRELOADING = 1,  // OnUpdate waits for the prefab clips
    CUTSCENE_READY = 2,       // loaded, waiting for the play event
    CUTSCENE_PLAYING = 3,     // the play head advances
    CUTSCENE_PAUSED = 4,      // OnUpdate does nothing
    CUTSCENE_EVENT_STOP = 7,        // event: show players and monsters, end every clip
    CUTSCENE_EVENT_STOP_SOUND = 8,  // event: stop the cut scene's sounds
  };
  // The chunk file's identifier ("CMFC") and version.
  static constexpr uint32_t CHUNK_ID = 0x43464D43u;
  static constexpr int FILE_VERSION = 0x20140217;

  CutScene();
  ~CutScene() override;
  CutScene(const CutScene&) = delete;
  CutScene& operator=(const CutScene&) = delete;

  // Files. A name containing ".xml" is an XML document, any other a chunk file.
  // A read that fails leaves the cut scene as it was; the writers answer whether
  // the file was written.
  bool Load(const char* name);
  bool Save(const char* name);
  bool XMLFileLoad(const char* name);
  bool XMLFileSave(const char* name);
  bool FileLoad(const char* name);
  bool FileSave(const char* name);
  // The same readers on a parsed document or an open chunk file (name for the log).
  bool XMLDocumentLoad(TiXmlDocument& doc, const char* name);
  bool ChunkFileLoad(VChunkFile& file);
  bool ChunkFileSave(VChunkFile& file);

  // With a name: XMLFileLoad and, when it succeeds, every clip's PreLoad; the
  // load's result. With null: only the clips' PreLoad, true.
  bool PreLoad(const char* name);
  // Deletes every group with its clips.
  void Release();
  // The local player, handed to every clip that starts (not owned). The cut scene
  // answers null for it once it has left the game.
  void SetPlayer(VisBaseEntity_cl* pPlayer);
  VisBaseEntity_cl* GetPlayer() const;

  // One frame; false in the frame in which the play ends.
  bool OnUpdate(float dt);
  // Play (3), pause (4), stop (7), sound stop (8) and other state changes.
  void OnEvent(int event, void* pUnused = nullptr);
  void Call(float step);
  void CallOnly();
  void End(bool bReachedEnd);
  void Stop();
  void Paused();
  void Resume();
  void UpdateTimeStamp();
  void StopSound();
  // Seek: the play head moves to t, the cut scene pauses (stops at 0).
  void SetCurrentTime(float t);
  void SetCutSceneSpeed(float speed);
  // Every group's CallEntitySettingClips, in layer order (the walk survives what the
  // entity's move makes the host do to the time line, as the other walks over the groups).
  void CallEntitySettingClips(const char* szKey, float fBefore, VisBaseEntity_cl* pPlayer);
  float GetCutSceneSpeed() const { return m_fSpeed; }
  bool IsPreLoadFinished() const;
  bool IsExistenceClipType(int type) const;
  float GetClipStartTime(const char* name) const { return -1.0f; }
  float GetClipEndTime(const char* name) const { return -1.0f; }

  // Editor preview of the fade clips (the camera object's fade).
  void SetVisionEditorFadeInOut(float time, VColorRef& color);
  void SetVisionEditorFadeIn(float time, VColorRef& color, bool keep);
  void SetVisionEditorFadeOut(float time, VColorRef& color, bool keep);
  void SetVisionEditorScreenMask(VColorRef& color);
  void SetVisionEditorFadeInOutCurrentTime(float t);

  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

  // Editing commands (the level editor's): groups and clips by position, most of
  // them named by an editor record (field 0 the group, field 1 the clip).
  CutSceneGroup* CreateGroup();
  CutSceneClip* CreateClip(const char* groupName, int type, float start, float end);
  CutSceneGroup* CopyGroup(const char* record);
  CutSceneClip* CopyClip(const char* record, int target, float start, float end);
  CutSceneClip* MoveClip(int target, int source, int clip);
  bool RemoveGroup(const char* record);
  bool RemoveClip(const char* record);
  bool SetGroup(const char* record);
  bool SetClip(const char* record);
  bool IsCollisionClip(const char* record, const tagRECT& box) const;
  CutSceneClip* SetClipStartTime(const char* record, float t);
  CutSceneClip* SetClipEndTime(const char* record, float t);
  CutSceneGroup* FindGroup(int index) const;
  CutSceneGroup* FindGroup(float x, float y) const;
  CutSceneGroup* FindGroup(const char* name) const;
  CutSceneClip* FindClip(float x, float y) const;
  CutSceneClip* FindBeforeClip(int type, float t) const;
  CutSceneClip* FindAfterClip(int type, float t) const;
  bool IsBeforeClip(int type, float t) const;
  bool IsAfterClip(int type, float t) const;
  // Field n of an editor record (CutSceneClip::GetClipImport).
  static VString ImportString(const char* record, int n);

  float GetTime() const { return m_fTime; }
  void SetTime(float t) { if (hkvMath::isFinite(t)) m_fTime = t; }
  const char* GetCameraPath() const { return m_sCameraPath.AsChar(); }
  // Stores the path and, with the camera object, loads the animation, lengthens
  // the total time to it and seeks it to the play head.
  void SetCameraPath(const char* path);
  int GetCameraType() const { return m_iCameraType; }
  void SetCameraType(int type) { m_iCameraType = type; }
  const char* GetCameraTargetObjectKey() const { return m_sCameraTargetObjectKey.AsChar(); }
  void SetCameraTargetObjectKey(const char* key) { m_sCameraTargetObjectKey = key; }
  float GetCameraOffsetX() const { return m_vCameraOffset.x; }
  float GetCameraOffsetY() const { return m_vCameraOffset.y; }
  float GetCameraOffsetZ() const { return m_vCameraOffset.z; }
  void SetCameraOffset(float x, float y, float z);
  const char* GetFlashPath() const { return m_sFlashPath.AsChar(); }
  void SetFlashPath(const char* path) { m_sFlashPath = path; }
  int GetGroupID() const { return m_iGroupID; }
  void SetGroupID(int id) { m_iGroupID = id; }
  bool GetSkip() const { return m_bSkip; }
  void SetSkip(bool skip) { m_bSkip = skip; }
  const std::vector<CutSceneGroup*>& GetGroupVec() const { return m_Groups; }
  float GetTickCount() const { return m_fCurrentTime; }
  int GetCurrentPlayEvent() const { return m_eCurrentPlayEvent; }
  void SetCurrentPlayEvent(int e) { m_eCurrentPlayEvent = e; }
  const char* GetCutSceneFileName() const { return m_sFileName.AsChar(); }
  CutSceneCamera* GetCamera() const { return m_spCamera; }

 private:
  struct Timeline;
  // A running call into the cut scene, on the stack; see CutScene.cpp.
  class Dispatch;
  // Calls fn on each group in layer order, surviving what the calls do to the list.
  template <class F>
  void ForEachGroup(F&& fn);
  // Lets go of a group that a running call may still be inside.
  void RetireGroup(CutSceneGroup* pGroup);
  // The play head jumped (an end or a seek): running walks end.
  void MovedPlayHead();
  // Every group's PreLoad.
  void PreLoadGroups();
  bool ReadXml(TiXmlDocument& doc, Timeline& t) const;
  bool ReadChunk(VChunkFile& file, Timeline& t, VString& error) const;
  void Adopt(Timeline& t);
  hkvVec3 GetCameraTarget() const;
  float LoadCamera();
  CutSceneGroup* FindGroupByRecord(const char* record) const;
  CutSceneClip* FindClipByRecord(const char* record, CutSceneGroup** ppGroup = nullptr) const;

  float m_fTime = 60.0f;
  VString m_sCameraPath;
  int m_iCameraType = 0;
  VString m_sCameraTargetObjectKey;
  hkvVec3 m_vCameraOffset;
  VString m_sFlashPath;
  int m_iGroupID = -1;
  bool m_bSkip = false;
  VSmartPtr<CutSceneCamera> m_spCamera;
  std::vector<CutSceneGroup*> m_Groups;  // owned, in layer order
  unsigned int m_iLastFrame = 0;
  float m_fCurrentTime = 0.0f;
  float m_fSpeed = 1.0f;
  int m_eCurrentPlayEvent = CUTSCENE_STOPPED;
  VisBaseEntityWeakRef m_wpPlayer;
  VString m_sFileName;
  Dispatch* m_pDispatch = nullptr;  // the innermost running call
  uint32_t m_iTimelines = 0;        // counts the releases of the time line
  uint32_t m_iGroupChanges = 0;     // counts groups added and removed
  uint32_t m_iPlayHeadMoves = 0;    // counts ends and seeks
};
