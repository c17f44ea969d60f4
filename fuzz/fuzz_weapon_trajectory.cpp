// Weapon-trajectory files from arbitrary bytes, read by a component set up on a
// blade with both marker bones: whatever the file holds, the counts in use stay
// within their bounds, the rings and the mesh keep their sizes, and a few updates
// of the ribbon after the load stay inside them.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "Base/VBaseLog.h"
#include "Components/WeaponTrajectory/WeaponTrajectoryComponent.h"
#include "FuzzDataRoot.h"
#include "Plugin/CDebugLog.h"
#include "Vision/Renderer/VisMeshBuffer_cl.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/Vision.h"

namespace {
// The three bones form one chain, Grip to Bone01 to Bone02, with both marker bones set off along
// negative z.
const char* const kBlade = R"(<model><skeleton>
  <bone name="Grip" pos="0 0 0"/>
  <bone name="Bone01" parent="Grip" pos="0 0 -20"/>
  <bone name="Bone02" parent="Bone01" pos="0 0 -70"/>
</skeleton><surface name="Blade"/></model>)";
const char* const kShaders = R"(<ShaderLib><Technique name="EntityHaze"><Pass name="EntityHaze">
  <Constant name="Opacity" register="0" type="float4"/><Constant name="PerturbationStrength" register="1" type="float4"/>
  <Sampler name="BaseTexture"/><Sampler name="Normalmap"/></Pass></Technique></ShaderLib>)";

void Write(const std::string& file, const char* data, size_t size) {
  std::ofstream f(file, std::ios::binary);
  f.write(data, (std::streamsize)size);
}
void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Built on the first call and kept for the whole process, so every input shares this one entity.
// The model file has to be on disk before CreateEntity loads it by name.
VisBaseEntity_cl* Blade() {
  static VisBaseEntity_cl* s_pBlade = [] {
    const std::string& dir = FuzzDataRoot("qvfuzztrajectory");
    Write(dir + "/Blade.model", kBlade, strlen(kBlade));
    std::filesystem::create_directories(dir + "/Shaders");
    Write(dir + "/Shaders/EntityHaze.ShaderLib", kShaders, strlen(kShaders));
    // Three bytes are too few even for the four-byte DDS signature, so this only provides a file
    // under that name, not a decodable image.
    Write(dir + "/Scorch.dds", "dds", 3);
    Vision::Init();
    return Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), "Blade.model");
  }();
  return s_pBlade;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CDebugLog::GetInstance()->UnuseLogFile(true);
  VBaseLog::SetHandler([](const char*) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VisBaseEntity_cl* blade = Blade();
  Write(FuzzDataRoot("qvfuzztrajectory") + "/fuzz.xml", reinterpret_cast<const char*>(data), size);
  VSmartPtr<WeaponTrajectoryComponent> c = new WeaponTrajectoryComponent();
  blade->AddComponent(c);
  // The result is ignored on purpose: the checks that follow must hold for a refused file as well
  // as for an accepted one.
  c->LoadFromXML("fuzz.xml");
  const int segments = c->GetAppliedSegmentCount();
  Check(segments >= WeaponTrajectoryComponent::MIN_SEGMENT_COUNT && segments <= WeaponTrajectoryComponent::MAX_SEGMENT_COUNT);
  Check(c->GetAppliedSplitCount() <= segments);
  Check((int)c->GetRawRing().size() == segments && (int)c->GetSplitRing().size() == segments);
  // Each segment owns two vertices, one pair across the ribbon. With 10 segments that makes 20
  // vertices, and the 9 gaps between pairs give at most 18 triangles, the limit checked after each
  // update.
  Check(c->GetMeshBuffer() && c->GetMeshBuffer()->GetVertexCount() == 2 * segments);
  Check(std::isfinite(c->SustainmentTime) && std::isfinite(c->DistortionDensity));
  c->SetActivate(1);
  for (float t : {0.01f, 0.02f, 0.5f, 0.03f}) {
    c->UpdateTrajectory(t);
    Check(c->GetMeshBuffer()->GetPrimitiveCount() <= 2 * (segments - 1));
  }
  // The blade outlives this input, so a component left attached would still be there when the next
  // input adds its own.
  blade->RemoveComponent(c);
  Vision::Error.ClearRecords();
  return 0;
}
