// One layer of a cut scene's time line: a named row of clips with a box in the
// editor's time-line view. The group keeps each clip's layer equal to its own and
// each clip's id equal to the clip's position (AddClip leaves both to its caller).
//
// The calls that go to every clip may reach code that changes the group (a clip asks
// the host, the host stops or edits the cut scene): a clip removed meanwhile is freed
// only when the group's last such walk has returned, a walk goes on after the clip it
// called wherever that clip now stands, and a walk over a group that its cut scene
// let go of (the time line was released or read again) ends after the call.
#pragma once

#include <cstdint>
#include <vector>

#include "Base/VString.h"
#include "Windows/VWindows.h"

class CutScene;
class CutSceneClip;
class TiXmlElement;
class VChunkFile;
class VisBaseEntity_cl;

class V_EXPORT CutSceneGroup {
 public:
  CutSceneGroup();
  virtual ~CutSceneGroup();
  CutSceneGroup(const CutSceneGroup&) = delete;
  CutSceneGroup& operator=(const CutSceneGroup&) = delete;

  // The frame's dispatch: a clip whose start lies in [t, t + step) starts
  // (Call); every other clip gets the step (Update).
  virtual void Call(VisBaseEntity_cl* pPlayer, float t, float step);
  // The cut scene's dispatch: the same, each clip that starts handed the player the cut
  // scene answers at that moment (CutScene::GetPlayer). A clip before it may have reached
  // the host, which may have removed the player or named another.
  void Call(const CutScene& cutScene, float t, float step);
  virtual void Update(float step);
  virtual void End(bool bReachedEnd);
  virtual void Resume();
  // A new group with the same layer, name, screen and clones of the clips.
  virtual CutSceneGroup* Clone() const;
  virtual void Paused();

  int GetLayer() const { return m_iLayer; }
  // Stores the layer in the group and in every clip.
  void SetLayer(int layer);
  const char* GetName() const { return m_sName.AsChar(); }
  void SetName(const char* name) { m_sName = name; }
  const tagRECT& GetScreen() const { return m_Screen; }
  void SetScreen(const tagRECT& r) { m_Screen = r; }
  const std::vector<CutSceneClip*>& GetClipVec() const { return m_Clips; }

  // Appends the clip (the group owns it from now on).
  void AddClip(CutSceneClip* pClip);
  // Takes the clip out of the list without deleting it; false when it is not here.
  bool DetachClip(CutSceneClip* pClip);
  CutSceneClip* FindClip(int index) const;
  // The first clip whose editor box holds the point (coordinates truncated toward zero).
  CutSceneClip* FindClip(float x, float y) const;
  CutSceneClip* FindBeforeClip(int type, float t) const;
  CutSceneClip* FindAfterClip(int type, float t) const;
  bool IsExistenceClipType(int type) const;
  // Every clip takes the group's layer and its position as id.
  void SortClip();
  // Deletes the first clip with this id, then SortClip.
  void RemoveClip(int id);
  void PreLoad();
  void UpdateTimeStamp();
  // Each clip's Call, whatever its start time.
  void CallOnly(VisBaseEntity_cl* pPlayer);
  // The same, each clip handed the cut scene's player as it is at its call.
  void CallOnly(const CutScene& cutScene);
  // The cut scene's seek: each clip's SetCurrentTime with t minus its start time.
  void SetCurrentTime(float t);
  void SetCutSceneSpeed(float speed);
  // For each Sound clip: hub member 9 with its path, then member 12 with false.
  void StopSound();
  // Calls again (Call) each clip that sets an entity's Euler-angle use or orientation
  // (EulerAnglesActor, OrientationActor) naming the entity key and starting before the
  // time: a seek gives an entity made again the settings of the clips before it. A clip's
  // call moves the entity, which the host hears: the walk survives what it does to the group.
  void CallEntitySettingClips(const char* szKey, float fBefore, VisBaseEntity_cl* pPlayer);
  // Takes the record's second field as the new name.
  void ImportString(const char* record);

  // Files (docs/formats/cutscene.md); the readers give each new clip the cut scene.
  bool XMLFileLoad(TiXmlElement* pElement, CutScene* pCutScene);
  bool XMLFileSave(TiXmlElement* pElement);
  bool FileLoad(VChunkFile& file, CutScene* pCutScene);
  bool FileSave(VChunkFile& file);

  // Whether an editor box (left, top, width, height) holds the point, by the
  // Windows rule (right and bottom edges outside); a point that is not finite or
  // lies beyond the integers is outside.
  static bool IsPointInScreen(const tagRECT& screen, float x, float y);

  // The cut scene lets go of the group while a walk may still run in it (the group
  // is freed after the walk); with bCutSceneGone its clips forget the cut scene,
  // which is being destroyed.
  void Retire(bool bCutSceneGone);
  bool IsRetired() const { return m_bRetired; }
  // The walks over the clips running now end after their current clip (the cut
  // scene stopped or sought meanwhile).
  void StopRunningWalks() { ++m_iWalkStops; }

 private:
  // Calls fn on each clip in list order, surviving what the calls do to the list.
  template <class F>
  void ForEachClip(F&& fn);
  // Call's walk, the player of each clip that starts asked of playerOf at its turn.
  template <class PlayerOf>
  void CallStarting(PlayerOf&& playerOf, float t, float step);

  int m_iLayer = -1;
  VString m_sName;
  tagRECT m_Screen{0, 0, 0, 0};
  std::vector<CutSceneClip*> m_Clips;         // owned
  std::vector<CutSceneClip*> m_RemovedClips;  // owned: removed during a walk, freed after it
  unsigned m_iWalks = 0;                      // walks over the clips running now
  uint32_t m_iListChanges = 0;
  uint32_t m_iWalkStops = 0;
  bool m_bRetired = false;
};
