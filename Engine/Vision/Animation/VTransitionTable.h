// The transitions between the sequences of a model: per sequence its end-of-
// animation type, and per pair of sequences how to blend from one to the
// other. Loaded from a ".vTransition" file (stand-in XML, docs/formats/vtransition.md).
#pragma once

#include <string>
#include <vector>

#include "Base/VManagedResource.h"
#include "Base/VString.h"

class VDynamicMesh;
class VisAnimSequence_cl;

enum VTransitionBlendingType_e {
  TRANSITION_TYPE_IMMEDIATE = 0,  // switch at once
  TRANSITION_TYPE_CROSSFADE = 1,  // fade the new sequence in over the duration
  TRANSITION_TYPE_SYNC = 2,       // fade, keeping the old sequence's position
};

struct VTransitionDef {
  VString m_sTargetSequence;
  int m_iBlendingType = TRANSITION_TYPE_CROSSFADE;
  float m_fBlendDuration = 0.2f;
};

struct VISION_APIFUNC VSequenceDef {
  VSequenceDef();
  ~VSequenceDef();
  VSequenceDef(const VSequenceDef&);
  VSequenceDef& operator=(const VSequenceDef&);
  VString m_sName;
  int m_iEndOfAnimationType = 1;
  // The sequence the definition was added for, held by reference: the table
  // outlives the sets its sequences come from.
  VSmartPtr<VisAnimSequence_cl> m_spOwnerSequence;
};

struct VTransitionSet {
  VString m_sSourceSequence;
  std::vector<VTransitionDef> m_Transitions;
  const VTransitionDef* GetTransitionDef(const char* target) const;
};

// A managed resource of the engine's transition manager, which keeps it until
// the engine stops (one table per mesh and file).
class VISION_APIFUNC VTransitionTable : public VManagedResource {
 public:
  VTransitionTable(VDynamicMesh* mesh, const char* fileName, VResourceManager* pManager = nullptr);
  ~VTransitionTable() override;

  // Reads the file; false (warning written, nothing kept) when it is missing or malformed.
  bool Reload() override;
  bool LoadFromText(const std::string& text, std::string* pError = nullptr);

  VDynamicMesh* GetMesh() const { return m_pMesh; }

  VSequenceDef* GetSequenceDef(const char* name);
  VSequenceDef* GetSequenceDef(const VisAnimSequence_cl* seq);
  // Adds a definition for the sequence (with it as owner), or returns the existing one.
  VSequenceDef* AddSequenceDef(VisAnimSequence_cl* seq);
  int GetSequenceDefCount() const { return (int)m_SequenceDefs.size(); }

  const VTransitionSet* GetTransitionSet(const char* sourceName) const;
  const VTransitionSet* GetTransitionSet(const VisAnimSequence_cl* seq) const;
  // The blending for a change from one sequence to another: the listed
  // transition, else the table's default.
  VTransitionDef GetTransition(const char* from, const char* to) const;
  const VTransitionDef& GetDefaultTransition() const { return m_Default; }

  // Game adjustment of the blend information: durations are kept within 0..5
  // seconds; done once.
  void ModifyBlendInfoInGame();
  bool IsBlendInfoModified() const { return m_bBlendInfoModified; }

  unsigned int GetResourceFlags() const { return m_iResourceFlags; }
  void SetResourceFlag(unsigned int f) { m_iResourceFlags |= f; }

 private:
  VDynamicMesh* m_pMesh;  // referenced
  VTransitionDef m_Default;
  std::vector<VSequenceDef> m_SequenceDefs;
  std::vector<VTransitionSet> m_Sets;
  bool m_bBlendInfoModified = false;
  unsigned int m_iResourceFlags = 0;
};
