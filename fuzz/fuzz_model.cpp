// Feeds arbitrary bytes to the model reader and builds a pose on what it read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Vision.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VSmartPtr<VDynamicMesh> mesh = new VDynamicMesh("fuzz.model");
  // The explicit size keeps zero bytes inside the input. A mesh that loads without a skeleton is
  // skipped, since the pose needs one.
  if (mesh->LoadFromText(std::string(reinterpret_cast<const char*>(data), size)) && mesh->GetSkeleton()) {
    VisAnimFinalSkeletalResult_cl* result = nullptr;
    VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateSkeletalConfig(mesh, &result);
    hkvMat3 r;
    hkvVec3 t;
    // The transforms are discarded; asking for them is what runs the pose code on each bone index.
    for (int b = 0; b < mesh->GetSkeleton()->GetBoneCount(); ++b) result->GetBoneObjectSpaceTransform(b, r, t);
  }
  // Runs for refused input too, as the process is reused for many inputs.
  Vision::Error.ClearRecords();
  return 0;
}
