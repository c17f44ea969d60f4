// Starts an animation of an entity's model by name, whatever kind it is: a
// skeletal sequence, a vertex sequence, both of that name together, or a vertex
// sequence without length shown as a morph target. The mesh particles and the
// script module use it.
#pragma once

class VisBaseEntity_cl;
class VRefCounter;

// The skeletal and vertex sequences called szName are looked up in the sequence
// sets of the entity's mesh; without a skeletal one, the set "<model>_<name>.anim"
// (the model file without ".model") is loaded and joins the mesh's sets. When
// neither exists, the first sequence of the mesh's first set is started. An
// animation config with the controls (flags 1 with iFlag set, else 0; speed 1;
// auto-delete) is set on the entity. Returns the control made last (a
// VisSkeletalAnimControl_cl or a VisVertexAnimControl_cl); null for a null
// entity, an entity without mesh, a mesh without sequence sets, or when only a
// morph target was set; null too (nothing set) when the entity was given another
// model while the animation file loaded (its warning is a call out).
VRefCounter* StartEntityAnimation(VisBaseEntity_cl* pEntity, const char* szName, int iFlag);

// How a start differs for its callers (the defaults are the start above).
struct SStartAnimationOptions {
  bool m_bLoadAnimationFile = true;     // look for "<model>_<name>.anim" when no skeletal sequence is found
  bool m_bMorphBesideOtherConfig = true;  // a morph target joins a skeletal or vertex config (false: skipped)
  bool m_bAutoDelete = true;            // the controls' auto-delete mark
};
// The same start with options. *pbStarted tells whether a config was set;
// *pfLength receives the length of what plays (the vertex sequence's when both
// play, 1 second for a morph target).
VRefCounter* StartEntityAnimation(VisBaseEntity_cl* pEntity, const char* szName, int iFlag, const SStartAnimationOptions& options,
                                  bool* pbStarted, float* pfLength);
