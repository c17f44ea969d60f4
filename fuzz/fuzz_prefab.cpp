// Prefab files from arbitrary bytes: the reader refuses or reads every object.
#include <cstddef>
#include <cstdint>

#include "EnginePlugin/VPrefab.h"
#include "Vision/Vision.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VPrefabPtr prefab = new VPrefab("fuzz.prefab");
  if (prefab->ParseText(reinterpret_cast<const char*>(data), size))
    for (int i = 0; i < prefab->GetObjectCount(); ++i) {
      const VPrefab::ObjectDesc_t* d = prefab->GetObjectDesc(i);
      (void)(d->m_vPosition.getLength() + d->m_vOrientation.getLength() + d->m_sClass.GetLength() + d->m_sFile.GetLength());
    }
  Vision::Error.ClearRecords();
  return 0;
}
