// A set of animation sequences, loaded from one sequence-set file (".anim",
// stand-in XML described in docs/formats/anim.md) or built in memory.
#pragma once

#include <string>
#include <vector>

#include "Base/VManagedResource.h"
#include "Base/VString.h"
#include "Vision/Animation/VisAnimSequence_cl.h"

// A managed resource of the engine's sequence-set manager (resource flag
// 0x1000: locked, the manager never drops it by itself).
class VISION_APIFUNC VisAnimSequenceSet_cl : public VManagedResource {
 public:
  explicit VisAnimSequenceSet_cl(const char* fileName = nullptr, VResourceManager* pManager = nullptr);
  ~VisAnimSequenceSet_cl() override;

  // Reads the file; false (warning written, set left empty and unloaded) when
  // it is missing or malformed.
  bool Reload() override;
  // Parses a sequence-set text; false on any malformed part (nothing kept).
  bool LoadFromText(const std::string& text, std::string* pError = nullptr);
  bool Unload() override;

  int GetSequenceCount() const { return (int)m_Sequences.size(); }
  VisAnimSequence_cl* GetSequence(int index) const;
  // By exact name; type VIS_MODELANIM_UNKNOWN matches any kind.
  VisAnimSequence_cl* GetSequence(const char* name, VisModelAnimType_e type = VIS_MODELANIM_UNKNOWN) const;
  // Resizes the list (new slots empty) and fills a slot; the set becomes the owner.
  void SetSequenceCount(int count);
  bool SetSequence(int index, VisAnimSequence_cl* seq);
  // Appends (the set becomes the owner); returns the index.
  int AddSequence(VisAnimSequence_cl* seq);

  // Bone names that the sequences were made for.
  bool HasSkeletonInfo() const { return !m_SkeletonBones.empty(); }
  const std::vector<VString>& GetSkeletonBoneNames() const { return m_SkeletonBones; }
  void CopySkeletonInfo(const VisAnimSequenceSet_cl* other);

  void UpdateMemoryFootprint();
  int GetMemoryFootprint() const { return m_iMemoryFootprint; }

  // Loads the first sequence of another sequence-set file without registering
  // that file anywhere. The caller takes it over (reference count 0); null on failure.
  // With a target set that has no skeleton information yet, the file's is copied into it.
  VisAnimSequence_cl* GetOnlySequenceData(const char* fileName, VisAnimSequenceSet_cl* pSkeletonInfoTarget = nullptr) const;

 private:
  int m_iMemoryFootprint = 0;
  std::vector<VSmartPtr<VisAnimSequence_cl>> m_Sequences;
  std::vector<VString> m_SkeletonBones;
};
