// In-world movie display archives from arbitrary bytes: the bytes are a display's
// stored data (the engine entity's part, then the display's), read as the scene loader
// reads a display, with a movie manager installed that attaches a receiver. A damaged
// archive is refused and leaves nothing behind; a display that was read keeps texts of
// at most 511 bytes, is written back and read again the same, and nothing of it stays
// in the renderer or attached once it is gone. A display naming the model "Board.model"
// (in the target's data root) builds its context and texture: texture sizes outside 1
// to the device's largest size (1024 here, to keep the runs quick) leave it off.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Base/VArchive.h"
#include "Base/VBaseLog.h"
#include "CutScene/Display/VElectronicDisplay_cl.h"
#include "EnginePlugin/VScaleformManager.h"
#include "FuzzDataRoot.h"
#include "Plugin/CDebugLog.h"
#include "Vision/Renderer/VVideo.h"
#include "Vision/VisLibraryCensus_cl.h"
#include "Vision/Vision.h"

namespace {
class Receiver : public IVMovieReceiver_cl {
 public:
  Receiver() : m_spMovie(new VScaleformMovieInstance("m.gfx")) {}
  void Open(const VString&) override {}
  void Close() override {}
  void Play() override {}
  void Stop() override {}
  VTextureObject* GetTexture() override { return nullptr; }
  void SetRenderableTexture(VisRenderableTexture_cl*) override {}
  void SetRenderContext(VisRenderContext_cl*) override {}
  void Update() override {}
  VScaleformMovieInstance* GetMovie() override { return m_spMovie; }

 private:
  VScaleformMovieInstancePtr m_spMovie;
};

class Manager : public IVMovieReceiverManager_cl {
 public:
  bool AddReceiverEntity(VElectronicDisplay_cl* d) override {
    d->MessageFunction(VElectronicDisplay_cl::MSG_ATTACH_SCALEFORM, (intptr_t)&m_Receiver, 0);
    return true;
  }
  bool RemoveReceiverEntity(VElectronicDisplay_cl* d) override {
    d->MessageFunction(VElectronicDisplay_cl::MSG_DETACH_SCALEFORM, 0, 0);
    return true;
  }
  Receiver m_Receiver;
};

Manager* g_pManager = nullptr;

std::vector<uint8_t> Envelope(const uint8_t* data, size_t size) {
  VArchive out;
  out.OpenForWriting();
  out << (uint32_t)1 << VString("VElectronicDisplay_cl") << (uint32_t)size;
  out.Write(data, size);
  std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  return bytes;
}

VElectronicDisplay_cl* Load(const std::vector<uint8_t>& bytes) {
  VArchive in;
  in.OpenForReading(bytes.data(), bytes.size());
  return static_cast<VElectronicDisplay_cl*>(Vision::Game.LoadEntity(in));
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CDebugLog::GetInstance()->UnuseLogFile(true);
  VBaseLog::SetHandler([](const char*) {});
  Vision::Init();
  FuzzDataRoot("fuzz_display_archive");
  const char model[] = "<model><surface name=\"Screen\"/><surface name=\"Frame\"/></model>";
  if (!VFileAccessManager::GetInstance().WriteAll("Board.model", model, sizeof(model) - 1)) abort();
  VVideo::GetInstance().SetMaxTextureSize(1024);
  g_pManager = new Manager();
  IVMovieReceiverManager_cl::SetInstance(IVMovieReceiverManager_cl::TYPE_SCALEFORM, g_pManager);
  IVMovieReceiverManager_cl::SetInstance(IVMovieReceiverManager_cl::TYPE_AVI, g_pManager);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VElectronicDisplay_cl* d = Load(Envelope(data, size));
  if (d) {
    if (strlen(d->m_sMovieFile) > 511 || strlen(d->m_sDefaultDisplayTextureFile) > 511) __builtin_trap();
    VArchive out;
    out.OpenForWriting();
    out.WriteObject(d);
    const std::vector<uint8_t> again = out.GetBuffer();
    out.Close();
    VElectronicDisplay_cl* copy = Load(again);
    if (!copy || strcmp(copy->m_sMovieFile, d->m_sMovieFile) != 0 ||
        strcmp(copy->m_sDefaultDisplayTextureFile, d->m_sDefaultDisplayTextureFile) != 0 ||
        copy->GetVolumeDistance() != d->GetVolumeDistance() || copy->GetReceiverType() != d->GetReceiverType())
      __builtin_trap();
    copy->Remove();
    d->Remove();
  }
  Vision::Game.DisposeRemovedEntities();
  if (Vision::Game.GetEntityCount() != 0 || g_pManager->m_Receiver.GetOwner() != nullptr) __builtin_trap();
  if (VisLibraryCensus_cl::Take(reinterpret_cast<const void*>(&IVMovieReceiverManager_cl::SetInstance)).m_iRenderContexts != 0) __builtin_trap();
  Vision::Error.ClearRecords();
  return 0;
}
