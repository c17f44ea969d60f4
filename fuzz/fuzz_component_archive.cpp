// Component archives from arbitrary bytes: the first byte picks the component
// class, the rest is its archive data. A damaged archive is refused with a log
// line; whatever is read, the component is written back and read again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Base/VArchive.h"
#include "Base/VBaseLog.h"
#include "Components/Destruction/VDestructionComponent.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponent.h"
#include "Components/DirectingOfPrefab/VDirectingOfPrefabComponent.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerDetectorComponent.h"
#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "Components/CollisionAnimation/CollisionAnimationComponent.h"
#include "Components/Morphing/VMorphingDeformerComponent.h"
#include "Components/StaticMeshAlpha/VStaticMeshAlphaController.h"
#include "Components/TimeOfDayLight/VTimeOfDayDependendLightComponent.h"
#include "Components/TraceRender/VCharacterTraceRenderComponent.h"
#include "Components/WeaponTrajectory/WeaponTrajectoryComponent.h"
#include "Plugin/CDebugLog.h"
#include "Vision/Vision.h"

namespace {
// One signature for all the factories lets a single table hold unrelated classes; the caller casts
// the result to IVObjectComponent.
typedef VTypedObject* (*MakeFn)();
const std::vector<MakeFn>& Classes() {
  // Built on the first call and then reused. The order is part of the input format: with 11
  // entries, a first byte of 13 gives 13 % 11 = 2, VDestructionComponent, so inserting or moving
  // an entry changes what saved inputs test.
  static const std::vector<MakeFn> s = {
      &VDirectingOfEntityComponent::CreateObject,
      &VTimeOfDayDependendLightComponent::CreateObject,
      &VDestructionComponent::CreateObject,
      &VDirectingOfPrefabComponent::CreateObject,
      &CollisionAnimationComponent::CreateObject,
      &VMorphingDeformerComponent::CreateObject,
      &VCharacterTraceRenderComponent::CreateObject,
      &WeaponTrajectoryComponent::CreateObject,
      &VStaticMeshAlphaController::CreateObject,
      &AnimationTriggerDetectorComponent::CreateObject,
      &VCharacterParticleComponent::CreateObject,
  };
  return s;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CDebugLog::GetInstance()->UnuseLogFile(true);
  VBaseLog::SetHandler([](const char*) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The class byte must exist; an input of just that byte goes on with an empty archive.
  if (size < 1) return 0;
  MakeFn make = Classes()[data[0] % Classes().size()];
  // The cast is unchecked, so every class in the table must derive from IVObjectComponent.
  VSmartPtr<IVObjectComponent> first = static_cast<IVObjectComponent*>(make());
  VArchive in;
  in.OpenForReading(data + 1, size - 1);
  // The result is not tested here: a component left half read by a refused archive must still be
  // writable below.
  first->Serialize(in);
  in.Close();
  VArchive out;
  out.OpenForWriting();
  first->Serialize(out);
  std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  // A fresh object of the same class, so nothing left in the first one can influence the second
  // read.
  VSmartPtr<IVObjectComponent> second = static_cast<IVObjectComponent*>(make());
  VArchive again;
  again.OpenForReading(bytes.data(), bytes.size());
  second->Serialize(again);
  // Only the error state is checked; the two components' values are not compared.
  if (again.IsInErrorState()) __builtin_trap();
  Vision::Error.ClearRecords();
  return 0;
}
