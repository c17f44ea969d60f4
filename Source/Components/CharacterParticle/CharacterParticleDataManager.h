// The particle events of one character's particle-event file (optionally patched
// by a change-info file), the character's filter state, and the 64 trigger
// records handed out for the objects of the current animation.
//
// File form (XML; the root's first attribute is the data's label, "Version" picks
// the attributes read):
//   <root Label="..." Version="104">
//     <Animation AnimationName="A_Attack01">
//       <Effect type="Particle" eventname="glow" filename="..." starttime="0.3" endtime="0.8" attachbone="R_Hand" .../>
//     </Animation>
//   </root>
// The change-info file has the same form: each event it holds replaces every loaded
// event of its animation with the same event name. The group ("Akashic") file holds
// "GroupName" elements with "Effect" children instead of "Animation" elements.
// docs/formats/character-particle-events.md describes every attribute.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <vector>

#include "Base/VBase.h"
#include "Base/VInPlaceList.h"
#include "Base/VString.h"
#include "Components/CharacterParticle/VCharacterParticleDataInfo_t.h"
#include "Components/CharacterParticle/VParticleEventDictionary.h"
#include "Components/CharacterParticle/VParticleTriggerInfo_t.h"
#include "Vision/VWeakRef.h"

class GameParticle_cl;
class TiXmlElement;
class VisBaseEntity_cl;

// The objects of a character's particle events, held weakly: the engine disposes
// of them (removed, scene unload, shut-down), the holder keeps no zombie. The holder's
// clean-ups walk it in place (Base/VInPlaceList.h).
typedef VInPlaceList<VWeakRef<GameParticle_cl>> VGameParticleList;

class V_EXPORT CharacterParticleDataManager {
 public:
  enum { POOL_SIZE = 64 };
  // The pseudo-animation whose events last for the whole life of the component.
  static constexpr const char* ANIMATION_OF_ALL = "AnimationOfAll";
  // The character status bit that hides the objects that do not hide with the character.
  enum { STATUS_HIDE_PARTICLES = 0x40000 };

  CharacterParticleDataManager();
  CharacterParticleDataManager(const CharacterParticleDataManager& other);
  CharacterParticleDataManager& operator=(const CharacterParticleDataManager& other);
  virtual ~CharacterParticleDataManager();

  // ------------------------------------------------------------ files
  bool LoadFromXML(const char* path, bool load);
  bool LoadFromXMLChangeInfo(const char* path, bool load);
  static bool LoadAkashicParticleFromXML(const char* path, VParticleEventDictionary& groups);
  // Writing is not provided (false, with a log line).
  bool SaveToXML(const char* path, bool save);
  // The same readers over a parsed root element (the file readers' second half).
  bool LoadFromElement(TiXmlElement* pRoot);
  bool ApplyChangeInfo(TiXmlElement* pRoot);
  static bool LoadAkashicFromElement(TiXmlElement* pRoot, VParticleEventDictionary& groups);
  // One "Effect" element of a file of that version.
  static void ReadEvent(TiXmlElement* pEffect, int version, VCharacterParticleDataInfo_t& info);

  // ------------------------------------------------------------ events
  bool GetParticleDataList(const char* animation, std::vector<VCharacterParticleDataInfo_t>& out) const;
  int SetParticleDataList(const char* animation, const std::vector<VCharacterParticleDataInfo_t>& list);
  int GetParticleEventListCount(const char* animation) const;
  // Appends every animation name in the order they were loaded; answers the number of animations.
  int GetSequenceListOnLoaded(std::vector<VString>& out) const;
  bool IsLoadedFile() const { return !m_Events.IsEmpty(); }
  const VParticleEventDictionary& GetEvents() const { return m_Events; }
  const VString& GetLabel() const { return m_sLabel; }
  void Clear();
  bool Clone(const CharacterParticleDataManager* pOther);

  // ------------------------------------------------------------ filters
  // The seven values of a sequence change (as the animation-trigger component takes them).
  void SetFiltering(int a, int b, int c, int d, int v, int e, int f);
  uint32_t GetFilterMask(int i) const { return i >= 0 && i < 3 ? m_dwFilterMask[i] : 0; }
  int GetPromotionLevel() const { return m_iPromotionLevel; }

  // ------------------------------------------------------------ objects
  // Loads the files of the animation's events (every animation when null) and makes
  // one instance of each effect at the origin; false when a named animation is not loaded.
  bool PreloadParticles(const char* animation);
  // Creates the objects of the animation's events that start at t or later and pass
  // the filters into objects, and their trigger records (by event index) into triggers.
  // Making an object asks the character's overrides: should they change these events,
  // let go of the triggers' list or fill lists again meanwhile, the fill ends there.
  bool GetParticleEventList(VisBaseEntity_cl* pOwner, const char* animation, float t, bool timedOnly,
                            std::vector<VParticleTriggerInfo_t*>& triggers, VGameParticleList& objects, bool componentVisible,
                            uint8_t visibleLevel);
  // Creates the object of one event for a character; 0 when nothing was created.
  static uint32_t CreateParticleObject(VisBaseEntity_cl* pOwner, const VCharacterParticleDataInfo_t& info, VGameParticleList& objects);
  // True when the event passes the character's filter words and promotion level.
  bool PassesFilters(const VCharacterParticleDataInfo_t& info) const;
  // Changes with every fill and every change of the events (see m_iChanges).
  uint32_t GetChangeCount() const { return m_iChanges; }

  // ------------------------------------------------------------ the pool
  VParticleTriggerInfo_t* AllocTrigger();
  VParticleTriggerInfo_t* AllocTrigger(int eventIndex, const VCharacterParticleDataInfo_t& info, uint32_t handle);
  void ReleaseTrigger(VParticleTriggerInfo_t* pTrigger);
  int GetPoolCount() const { return m_iPoolCount; }
  int GetNextPoolIndex() const { return m_iNextPoolIndex; }
  const VParticleTriggerInfo_t& GetPoolRecord(int i) const { return m_Pool[i]; }
  int GetFreeListCount() const { return (int)m_FreeList.size(); }
  // Records that are not free.
  int GetLiveRecordCount() const;

  // ------------------------------------------------------------ handles
  // ((hour * 64 + minute) * 64 + second) * 32768 + (n mod 128) of the local clock, n
  // counting the calls since the minute changed; never 0.
  static uint32_t GetUniqueHandle();

 private:
  void ClearPool();

  VParticleEventDictionary m_Events;
  VString m_sLabel;
  uint32_t m_dwFilterMask[3] = {0, 0, 0};
  int32_t m_iPromotionLevel = 0;
  int32_t m_iNextPoolIndex = 0;
  int32_t m_iPoolCount = 0;
  // Counts GetParticleEventList's fills and the changes of the events: a fill that finds it
  // changed after a call out ends (its events or its records' list are others now).
  uint32_t m_iChanges = 0;
  VParticleTriggerInfo_t m_Pool[POOL_SIZE];
  std::vector<int32_t> m_FreeList;
};

// The library's one unique-handle function.
V_EXPORT uint32_t GetUniqueParticleHandle();
