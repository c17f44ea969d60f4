/*
 * Empties a sampling record by swapping each array with an empty temporary, which frees its memory
 * as well.
 */
#include "Components/AnimationTriggerDetector/AnimationSamplingDataFile.h"

void AnimationSamplingDataFile::Reset() {
  m_sName.Reset();
  std::vector<hkvVec3>().swap(m_SecondTrackPositions);
  std::vector<hkvVec3>().swap(m_FirstTrackPositions);
  std::vector<hkvMat3>().swap(m_SecondTrackRotations);
  std::vector<hkvMat3>().swap(m_FirstTrackRotations);
}
