// One link of a chain lightning: the effects it shows from its start to its head,
// where its head is, and how far its mesh has been turned. The chain holds it (a walk
// over the links holds the link it is at as well).
#pragma once

#include "Base/VRefCounter.h"
#include "Base/hkvMath.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "Vision/VisBaseEntity_cl.h"

class ContinuityObject;

struct SChainEffect : public VRefCounter {
  VisBaseEntityWeakRef mesh;            // parts mesh entity (in the game; removed by the chain)
  VisParticleEffectPtr particle;        // effect at the head
  VisParticleEffectPtr laser;           // stretched from the start to the head
  VSmartPtr<ContinuityObject> continuity;  // particle row from the start to the head
  hkvVec3 head;                         // where the head is now
  float rotation[3] = {0.0f, 0.0f, 0.0f};  // accumulated turn of the mesh, degrees
};
