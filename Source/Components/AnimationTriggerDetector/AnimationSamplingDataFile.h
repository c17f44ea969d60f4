// The samples of one trajectory trigger, read from its sampling file (".sdf",
// docs/formats/sdf.md): two tracks of positions and rotations relative to the
// character, sample i of a track at index i of both of its arrays.
#pragma once

#include <cstdint>
#include <vector>

#include "Base/VString.h"
#include "Base/hkvMath.h"

class V_EXPORT AnimationSamplingDataFile {
 public:
  // Empties the record (name, both tracks); the version stays.
  void Reset();

  int16_t m_sVersion = 0;
  VString m_sName;  // the path the file was loaded under
  std::vector<hkvVec3> m_SecondTrackPositions;
  std::vector<hkvVec3> m_FirstTrackPositions;
  std::vector<hkvMat3> m_SecondTrackRotations;
  std::vector<hkvMat3> m_FirstTrackRotations;
};
