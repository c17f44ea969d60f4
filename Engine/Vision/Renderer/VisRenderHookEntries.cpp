/*
 * Supplies the table of render hook constants, in frame order, to code that walks through the
 * hooks.
 */
#include "Vision/Renderer/VisRenderHookEntries.h"

const unsigned int* GetRenderHookEntries(int& count) {
  // The order of this array is the result callers rely on, so a new hook belongs at its place in
  // the frame. Static storage keeps the returned pointer valid after the call.
  static const unsigned int kEntries[] = {VRH_PRE_RENDERING,
                                          VRH_PRE_PRIMARY_OPAQUE_PASS_GEOMETRY,
                                          VRH_PRE_SECONDARY_OPAQUE_PASS_GEOMETRY,
                                          VRH_PRE_OCCLUSION_TESTS,
                                          VRH_POST_OCCLUSION_TESTS,
                                          VRH_PRE_TRANSPARENT_PASS_GEOMETRY,
                                          VRH_DECALS,
                                          VRH_PARTICLES,
                                          VRH_ADDITIVE_PARTICLES,
                                          VRH_TRANSLUCENT_VOLUMES,
                                          VRH_POST_TRANSPARENT_PASS_GEOMETRY,
                                          VRH_CORONAS_AND_FLARES,
                                          VRH_PRE_SCREENMASKS,
                                          VRH_AFTER_RENDERING};
  // Taken from the array itself, so it follows added or removed entries.
  count = (int)V_ARRAY_SIZE(kEntries);
  return kEntries;
}
