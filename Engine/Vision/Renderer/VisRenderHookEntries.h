// Render hooks: the scene's render loop raises Vision::Callbacks.OnRenderPassHook at
// fixed entries of its work; the data (VisRenderHookDataObject_cl) carries the entry constant.
#pragma once

#include "Base/VBase.h"

enum VRenderHook_e : unsigned int {
  VRH_PRE_RENDERING = 0x00000001,
  VRH_PRE_PRIMARY_OPAQUE_PASS_GEOMETRY = 0x00000004,
  VRH_PRE_SECONDARY_OPAQUE_PASS_GEOMETRY = 0x00000010,
  VRH_PRE_OCCLUSION_TESTS = 0x00000040,
  VRH_POST_OCCLUSION_TESTS = 0x00000080,
  VRH_PRE_TRANSPARENT_PASS_GEOMETRY = 0x00000400,
  VRH_DECALS = 0x00000800,
  VRH_PARTICLES = 0x00001000,
  VRH_ADDITIVE_PARTICLES = 0x00002000,
  VRH_TRANSLUCENT_VOLUMES = 0x00004000,
  VRH_POST_TRANSPARENT_PASS_GEOMETRY = 0x00008000,
  VRH_CORONAS_AND_FLARES = 0x00010000,
  VRH_PRE_SCREENMASKS = 0x00020000,
  VRH_AFTER_RENDERING = 0x40000000,
};

// The entries in the order the scene's render loop raises them.
VISION_APIFUNC const unsigned int* GetRenderHookEntries(int& count);
