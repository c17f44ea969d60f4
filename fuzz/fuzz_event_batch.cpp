// Feeds arbitrary bytes to the event batch reader, then uses them as a level's batch
// the way the game does: the scene manager loads them for a level and layer mask (the
// level tables, one entity per record), the batch writer writes the scene's boxes and
// points, and that text is read again. Every object comes back with the record it was
// loaded from (the fields an entity carries; texts without what XML cannot hold).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "Base/XMLHelper.h"
#include "EventObjects/IVEventInfoExchange.h"
#include "EventObjects/VEventBatchReader.h"
#include "EventObjects/VEventBatchWriter.h"
#include "EventObjects/VEventObject.h"
#include "EventObjects/VEventObjectResourceManager.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Vision.h"

namespace {
VQuenvarelSceneManager* SM() { return VQuenvarelSceneManager::GetInstance(); }

// Leaves in every text field of a record only what XML can hold, as the writer does.
class WritableTexts : public IVEventInfoExchange {
 public:
  void Int(const char*, int32_t&) override {}
  void UInt(const char*, uint32_t&) override {}
  void Float(const char*, float&) override {}
  void Bool(const char*, int32_t&) override {}
  void Enum(const char*, int32_t&, const char*) override {}
  void Text(const char*, char* text, int size) override {
    std::string kept;
    XMLHelper::MakeWritableText(text, kept);
    memset(text, 0, (size_t)size);
    memcpy(text, kept.data(), kept.size());  // never longer than what it came from
  }
  void Vec3(const char*, hkvVec3&) override {}
  void Layer(const char*, int32_t&) override {}
  void Bytes(uint8_t*, int) override {}
};

// The stored image of a record without what an entity does not carry back: the corners
// (recomputed at placement), the planes, the layer, and the start box's parent zone.
std::vector<uint8_t> CarriedImage(const VEventObjectInfo& info) {
  std::vector<uint8_t> image;
  info.WriteStored(image);
  if ((int)image.size() != info.GetStoredSize()) __builtin_trap();
  auto blank = [&image](size_t from, size_t to) { memset(image.data() + from, 0, to - from); };
  blank(16, 40);   // corners
  blank(56, 156);  // planes and layer
  if (info.m_eObjectType == eEventObjectType_Box && info.GetTypeNumber() == eEventBoxType_Start) blank(164, 292);
  return image;
}

bool Finite(const hkvVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void UnloadScene() {
  IVisCallbackDataObject_cl unload(&Vision::Callbacks.OnBeforeSceneLoaded);
  Vision::Callbacks.OnBeforeSceneLoaded.TriggerCallbacks(&unload);
  IVisCallbackDataObject_cl deinit(&Vision::Callbacks.OnWorldDeInit);
  Vision::Callbacks.OnWorldDeInit.TriggerCallbacks(&deinit);
  Vision::Game.DisposeAllEntities();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every rejected input logs; keep the engine's message record from growing for ever.
  CDebugLog::GetInstance()->UnuseLogFile(true);
  // The batch files go to a scratch data root, removed at exit.
  static char s_dir[] = "/tmp/qv_fuzz_batch_XXXXXX";
  if (!mkdtemp(s_dir) || !VFileAccessManager::GetInstance().AddDataRoot(s_dir)) abort();
  atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(s_dir, ec);
  });
  SM()->Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every record goes into an object of its class.
  VEventInfoTable table;
  if (!VEventBatchReader::ReadText(reinterpret_cast<const char*>(data), size, table)) return 0;
  for (const auto& entry : table) {
    const VEventObjectInfo& info = *entry.second;
    const bool box = info.m_eObjectType == eEventObjectType_Box;
    const char* cls = box ? GetEventBoxClassName(info.GetTypeNumber()) : GetEventPointClassName(info.GetTypeNumber());
    CarriedImage(info);
    if (!cls) continue;
    VSmartPtr<VEventObject> object = static_cast<VEventObject*>(VType::CreateObjectByName(cls));
    if (!object->ApplyInfo(info)) __builtin_trap();
  }

  // The same bytes as a level's batch: a level and a mask from the input's size.
  if (!VFileAccessManager::GetInstance().WriteAll("Fuzz.vbatch", data, size)) abort();
  const int level = (int)(size % EVENT_LEVEL_COUNT);
  const int masks[4] = {0, 2 | 16, 0x1FFFFFFF, -1};
  const int mask = masks[(size / EVENT_LEVEL_COUNT) % 4];
  if (SM()->LoadBatch("Fuzz", level, mask) != 1) __builtin_trap();  // it read above, so it loads
  VEventObjectResource* resource = VEventObjectResourceManager::GlobalManager().FindResource("Fuzz.vbatch");
  if (!resource) __builtin_trap();
  // The record each object was loaded from, by the identifier the object got.
  std::map<int32_t, const VEventObjectInfo*> source;
  std::map<int32_t, int> uses;
  for (const auto& entry : resource->GetLevelInfoTable(level, false, mask)) {
    int32_t id = 0;
    if (!ComputeEventLevelID(level, entry.second->m_ID, id)) continue;
    source[id] = entry.second.get();
    ++uses[id];
  }

  // Written and read again.
  VEventBatchWriter writer;
  writer.AddObjects(SM()->GetEventBoxList(), SM()->GetEventPointList());
  const std::string text = writer.GetText();
  VEventInfoTable again;
  if (!VEventBatchReader::ReadText(text.data(), text.size(), again)) __builtin_trap();
  for (const auto* list : {&SM()->GetEventBoxList(), &SM()->GetEventPointList()}) {
    for (VEventObject* o : *list) {
      int32_t id = 0;
      if (!ComputeEventLevelID(level, o->GetID(), id) || o->GetGenerateID() != id) __builtin_trap();
      // Objects sharing an identifier (a negative mask) are written over each other.
      if (uses[id] != 1 || !Finite(o->GetTopLeft()) || !Finite(o->GetBottomRight())) continue;
      auto back = again.find(id);
      if (back == again.end()) __builtin_trap();
      std::unique_ptr<VEventObjectInfo> expected(source.at(id)->Clone());
      expected->m_iGenerateID = id;
      WritableTexts texts;
      expected->Exchange(texts);
      if (CarriedImage(*expected) != CarriedImage(*back->second)) __builtin_trap();
    }
  }
  UnloadScene();
  return 0;
}
