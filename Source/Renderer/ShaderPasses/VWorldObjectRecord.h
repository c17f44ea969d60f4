// Text and textures that the host places in the world are mesh-buffer objects whose
// user data leads to a record of 32-bit floats: words 0 and 1 a size (x, y), word 2
// the distance where the object starts to fade, word 3 the distance where it is gone,
// words 4 and 5 an offset or shape pair (x, y). The world-text pass reads only word 0
// (the half width of the text). These helpers are shared by the passes that draw them.
#pragma once

#include "Vision/Renderer/VCompiledShaderPass.h"

class VisMeshBufferObject_cl;

enum VWorldObjectRecordWord_e {
  WORLDRECORD_SIZE_X = 0,
  WORLDRECORD_SIZE_Y = 1,
  WORLDRECORD_FADE_START = 2,
  WORLDRECORD_FADE_END = 3,
  WORLDRECORD_OFFSET_X = 4,
  WORLDRECORD_OFFSET_Y = 5,
};

// The mesh-buffer object an item draws: null unless the item is of kind 4 and its
// object is a mesh-buffer object.
VisMeshBufferObject_cl* GetWorldMeshObject(const VisRenderItem_t* pItem);
// The object's record (its user data read as floats); null when it has none.
const float* GetWorldObjectRecord(const VisMeshBufferObject_cl* pObject);
// How far the object has faded, 0 (fully shown) to 1 (gone): the distance from the main
// camera to the object, minus the fade start, over the fade range, clamped. Without a
// range (start equal to end) the object is gone from the end distance on. A distance or
// fade word that is not finite answers 1: such an object is treated as out of sight.
float GetWorldObjectFadeFactor(const VisMeshBufferObject_cl* pObject, const float* pRecord);
// Writes the scene manager's video size as (width, height, 0, 1) into a vertex-stage
// register of the pass (nothing for -1).
void WriteWorldViewportSize(VCompiledShaderPass* pPass, int iRegister);
