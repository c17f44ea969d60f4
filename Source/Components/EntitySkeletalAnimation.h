// Starts a skeletal sequence on an entity's own model: the sequence is looked up
// by name in the given set, or in the sequence sets of the entity's mesh; the
// entity gets a skeletal animation config with one control playing it (the given
// flags and speed, from its start). A vertex sequence starts the same way in a
// vertex config. The directing components use them for props that are not
// characters.
#pragma once

#include "Vision/Animation/VisAnimSequence_cl.h"

class VDynamicMesh;
class VisAnimControl_cl;
class VisAnimSequenceSet_cl;
class VisBaseEntity_cl;
class VisSkeletalAnimControl_cl;
class VisSkeletalAnimSequence_cl;
class VisVertexAnimControl_cl;

// The first sequence of the name and kind in the sequence sets of the mesh (null: none).
VisAnimSequence_cl* FindMeshSequence(VDynamicMesh* pMesh, const char* szName, VisModelAnimType_e type);
// The skeletal sequence of that name: in pSet when given, else in the entity's mesh.
VisSkeletalAnimSequence_cl* FindEntitySkeletalSequence(VisBaseEntity_cl* pEntity, const char* szName,
                                                       VisAnimSequenceSet_cl* pSet = nullptr);
// The control started; null (nothing changed) for a missing entity, mesh, skeleton or sequence.
VisSkeletalAnimControl_cl* StartEntitySkeletalAnimation(VisBaseEntity_cl* pEntity, const char* szName, int iFlags, float fSpeed,
                                                        VisAnimSequenceSet_cl* pSet = nullptr);
// The vertex sequence of that name in the entity's mesh played by a new control of a
// vertex config set on the entity; null (nothing changed) for a missing entity, mesh or
// sequence, or a sequence without length (a morph target, which never ends).
VisVertexAnimControl_cl* StartEntityVertexAnimation(VisBaseEntity_cl* pEntity, const char* szName, int iFlags, float fSpeed);
// Replaces the control's events of the id by one event at the time (nothing without a control).
void SetControlEndEvent(VisAnimControl_cl* pControl, int iEventId, float fTime);
