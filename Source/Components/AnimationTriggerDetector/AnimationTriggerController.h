// The cache of trajectory sampling files: each file is read once and kept until
// the scene unloads (or the world is torn down); lookups compare the path
// without regard to letter case.
#pragma once

#include <memory>
#include <vector>

#include "Base/VString.h"
#include "Components/AnimationTriggerDetector/AnimationSamplingDataFile.h"

class VChunkFile;

class V_EXPORT AnimationTriggerController {
 public:
  static AnimationTriggerController& GlobalManager();
  virtual ~AnimationTriggerController();

  // Makes the file of the path current: the cached record when the path was read
  // before, else the file read now. False when it cannot be opened (nothing changes).
  bool LoadSamplingFile(const char* path);
  AnimationSamplingDataFile* GetCurrentFile() const { return m_pCurrent; }
  // Frees every cached record; the current record is gone too.
  void ClearSamplingFiles();
  int GetFileCount() const { return (int)m_Files.size(); }

 private:
  struct Entry {
    VString m_sKey;
    std::unique_ptr<AnimationSamplingDataFile> m_pFile;
  };
  // Reads the tracks of an opened file into a new record.
  static std::unique_ptr<AnimationSamplingDataFile> ReadFile(VChunkFile& file, const char* path);
  static void ReadTrack(VChunkFile& file, int count, std::vector<hkvVec3>& positions, std::vector<hkvMat3>& rotations);

  AnimationSamplingDataFile* m_pCurrent = nullptr;
  std::vector<Entry> m_Files;
};
