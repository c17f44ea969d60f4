#include "Components/AnimationTriggerDetector/AnimationTriggerController.h"

#include "Base/VChunkFile.h"
#include "Base/VFileAccessManager.h"

namespace {
// Bytes of one sample: a key, the position and the rotation quaternion, 4 bytes each.
constexpr int SAMPLE_SIZE = 32;
// The name in the header is read into a buffer of this size and not kept.
constexpr int HEADER_NAME_SIZE = 128;

// The rotation of a quaternion as it is stored (not normalised first).
hkvMat3 RotationOf(float qx, float qy, float qz, float qw) {
  hkvMat3 m;
  m.setColumn(0, hkvVec3(1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy + qw * qz), 2 * (qx * qz - qw * qy)));
  m.setColumn(1, hkvVec3(2 * (qx * qy - qw * qz), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz + qw * qx)));
  m.setColumn(2, hkvVec3(2 * (qx * qz + qw * qy), 2 * (qy * qz - qw * qx), 1 - 2 * (qx * qx + qy * qy)));
  return m;
}
}  // namespace

AnimationTriggerController::~AnimationTriggerController() { ClearSamplingFiles(); }

bool AnimationTriggerController::LoadSamplingFile(const char* path) {
  if (!path) return false;
  for (const Entry& e : m_Files) {
    if (e.m_sKey.CompareNoCase(path) == 0) {
      m_pCurrent = e.m_pFile.get();
      return true;
    }
  }
  // A file that is not there is tried again next time, without a message.
  if (!VFileAccessManager::GetInstance().Exists(path)) return false;
  VChunkFile file;
  if (!file.Open(path)) return false;
  std::unique_ptr<AnimationSamplingDataFile> record = ReadFile(file, path);
  file.Close();
  m_pCurrent = record.get();
  m_Files.push_back({VString(path), std::move(record)});
  return true;
}

std::unique_ptr<AnimationSamplingDataFile> AnimationTriggerController::ReadFile(VChunkFile& file, const char* path) {
  auto record = std::make_unique<AnimationSamplingDataFile>();
  record->m_sName = path;
  CHUNKIDTYPE id;
  int len;
  // A file without its outer chunk holds no samples: its record stays empty.
  if (!file.OpenChunk(&id, &len)) return record;
  int16_t version = 0;
  file.ReadShort(version);
  record->m_sVersion = version;
  int count1 = -1, count2 = -1;
  if (file.OpenChunk(&id, &len)) {
    char name[HEADER_NAME_SIZE];
    file.ReadString(name, HEADER_NAME_SIZE);
    file.ReadInt(count1);
    file.ReadInt(count2);
    file.EndChunk();
  }
  if (file.OpenChunk(&id, &len)) {
    ReadTrack(file, count1, record->m_FirstTrackPositions, record->m_FirstTrackRotations);
    file.EndChunk();
  }
  if (file.OpenChunk(&id, &len)) {
    ReadTrack(file, count2, record->m_SecondTrackPositions, record->m_SecondTrackRotations);
    file.EndChunk();
  }
  file.EndChunk();
  return record;
}

void AnimationTriggerController::ReadTrack(VChunkFile& file, int count, std::vector<hkvVec3>& positions, std::vector<hkvMat3>& rotations) {
  // The count is a promise of the file: samples are read only while the chunk holds a whole one.
  for (int i = 0; i < count && file.GetChunkBytesLeft() >= SAMPLE_SIZE; ++i) {
    int key;
    float v[7];
    file.ReadInt(key);
    file.ReadFloats(v, 7);
    positions.emplace_back(v[0], v[1], v[2]);
    rotations.push_back(RotationOf(v[3], v[4], v[5], v[6]));
  }
}

void AnimationTriggerController::ClearSamplingFiles() {
  for (Entry& e : m_Files) e.m_pFile->Reset();
  m_Files.clear();
  m_pCurrent = nullptr;
}
