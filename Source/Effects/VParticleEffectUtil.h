// The steps every user of particle effects takes the same way: loading a game
// effect file (marked with the resource flag 0x200 the game's effect files carry),
// disposing of an effect, and taking the objects of a prefab instance (entities,
// effects, lights) out of the scene.
#pragma once

#include "Base/VRefCounter.h"

class VisParticleEffect_cl;
class VisParticleEffectFile_cl;
class VisTypedEngineObject_cl;
class VEntityMakerLife;
struct VPrefabInstanceInfo;
struct VPrefabInstances;

class VParticleEffectUtil {
 public:
  enum { EFFECT_FILE_FLAG = 0x200 };

  // The file, loaded through the particle group manager and flagged; null for null,
  // an empty name or a file that does not load.
  static VisParticleEffectFile_cl* LoadEffectFile(const char* file);
  // Disposes of an effect (null and disposed effects are passed over).
  static void DisposeEffect(VisParticleEffect_cl* effect);
  // The same, and the reference lets go of it (unless it was given another effect meanwhile).
  static void DisposeEffect(VSmartPtr<VisParticleEffect_cl>& effect);
  // Puts an effect just made into its holder's slot. Disposing of the former effect and
  // making the new one call out (a component leaves or joins it), where the host may have
  // made the holder's effect anew: an effect made meanwhile goes, and this one takes its place.
  static void Seat(VSmartPtr<VisParticleEffect_cl>& slot, VisParticleEffect_cl* made);
  // Names the maker of the entities an instantiation made (VisBaseEntity_cl::SetMaker): the
  // object that is to dispose of them.
  static void SetMaker(const VPrefabInstances& made, VisTypedEngineObject_cl* maker);
  static void SetMaker(const VPrefabInstances& made, const VEntityMakerLife& maker);
  // One object a prefab made: an entity is removed, an effect or a light disposed of (the
  // game keeps a prefab's lights until then); null and objects already on their way are
  // passed over.
  static void DisposePrefabInstance(VisTypedEngineObject_cl* object);
  // The objects an instantiation listed, last to first: entities removed, effects and
  // lights disposed of (objects already gone are passed over); the list is emptied before
  // the first goes (what a callee lists meanwhile stands).
  static void DisposePrefabInstances(VPrefabInstanceInfo& info);
  // The same for what an instantiation made and nobody took into a record (its maker
  // was taken away meanwhile).
  static void DisposePrefabInstances(const VPrefabInstances& made);
};
