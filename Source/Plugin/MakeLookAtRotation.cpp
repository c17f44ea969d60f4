/*
 * Builds the matrix from target minus position; equal points give a zero direction.
 */
#include "Plugin/MakeLookAtRotation.h"

void MakeLookAtRotation(const hkvVec3& position, const hkvVec3& target, hkvMat3& result) {
  result.setLookInDirectionMatrix(target - position, hkvVec3(0.0f, 0.0f, 1.0f));
}
