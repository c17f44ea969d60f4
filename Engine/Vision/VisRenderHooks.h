// Entry constants of Vision::Callbacks.OnRenderPassHook, in the order a frame
// reaches them.
#pragma once

enum VisRenderHookEntry_e : unsigned int {
  VRH_PRE_RENDERING = 0x00000001u,           // before anything of the frame is drawn
  VRH_POST_OPAQUE_GEOMETRY = 0x00008000u,    // after the opaque geometry (highlight passes)
  VRH_PRE_TRANSPARENT_PASS_GEOMETRY = 0x00020000u,  // the mesh-buffer objects are drawn; debug shapes go here
  VRH_POST_TRANSPARENT_PASS_GEOMETRY = 0x00200000u, // after the transparent geometry and particles (distortion passes)
  VRH_PRE_POSTPROCESSORS = 0x20000000u,      // the scene and its depth buffer are complete; before the post-processors
  VRH_PRE_SCREENMASKS = 0x40000000u,         // after the scene, before the screen overlays
  VRH_AFTER_RENDERING = 0x80000000u,         // the frame is complete
};

// The entries one frame raises, in order (the scene loop, or the frame driver when
// nothing renders).
inline constexpr unsigned int kVisFrameHookEntries[] = {VRH_PRE_RENDERING,         VRH_POST_OPAQUE_GEOMETRY,
                                                        VRH_PRE_TRANSPARENT_PASS_GEOMETRY, VRH_POST_TRANSPARENT_PASS_GEOMETRY,
                                                        VRH_PRE_POSTPROCESSORS,    VRH_PRE_SCREENMASKS,
                                                        VRH_AFTER_RENDERING};
