// The in-world movie display: receivers attached and detached by messages, the
// display's context, texture and render loop for a Scaleform movie, the surfaces
// switching between movie and default texture, archives, and the managers.
#include <algorithm>
#include <stdexcept>
#include <functional>
#include <utility>

#include "Base/VArchive.h"
#include "Base/VLocale.h"
#include "Base/VOnExit.h"
#include "CutScene/Display/VElectronicDisplay_cl.h"
#include "CutScene/Display/VScaleformMovieExclusiveRenderLoop.h"
#include "CutScene/CutSceneTestSupport.h"
#include "Support/DisposalRoads.h"
#include "Support/TestSupport.h"
#include "Vision/Renderer/VVideo.h"
#include "Vision/Renderer/VisSurfaceTextureSet_cl.h"
#include "Vision/Renderer/VisTextureManager_cl.h"
#include "Vision/VWeakRef.h"

namespace {

// A receiver that records the display's calls.
class RecordingReceiver : public IVMovieReceiver_cl {
 public:
  explicit RecordingReceiver(std::vector<std::string>* log, const char* movie = "Board.gfx") : m_pLog(log) {
    m_spMovie = new VScaleformMovieInstance(movie);
    m_spTexture = new VTextureObject("MovieTexture", 64, 64, 2);
  }
  void Open(const VString& movie) override { m_pLog->push_back(std::string("open ") + movie.AsChar()); }
  void Close() override { m_pLog->push_back("close"); }
  void Play() override { m_pLog->push_back("play"); }
  void Stop() override { m_pLog->push_back("stop"); }
  VTextureObject* GetTexture() override { return m_spTexture; }
  void SetRenderableTexture(VisRenderableTexture_cl* t) override { m_pLog->push_back(std::string("texture ") + (t ? t->GetFilename() : "none")); }
  void SetRenderContext(VisRenderContext_cl* c) override { m_pLog->push_back(c ? "context" : "no context"); }
  void Update() override { ++m_iUpdates; }
  VScaleformMovieInstance* GetMovie() override { return m_spMovie; }
  int m_iUpdates = 0;

 private:
  std::vector<std::string>* m_pLog;
  VSmartPtr<VScaleformMovieInstance> m_spMovie;
  VTextureObjectPtr m_spTexture;
};

// A manager that attaches one receiver to every display it is given.
class AttachingManager : public IVMovieReceiverManager_cl {
 public:
  AttachingManager(std::vector<std::string>* log, int message) : m_Receiver(log), m_pLog(log), m_iMessage(message) {}
  bool AddReceiverEntity(VElectronicDisplay_cl* d) override {
    m_pLog->push_back("add");
    d->MessageFunction(m_iMessage, (intptr_t)&m_Receiver, 0);
    return true;
  }
  bool RemoveReceiverEntity(VElectronicDisplay_cl* d) override {
    m_pLog->push_back("remove");
    d->MessageFunction(m_iMessage + 1, 0, 0);
    return true;
  }
  RecordingReceiver m_Receiver;

 private:
  std::vector<std::string>* m_pLog;
  int m_iMessage;
};

class ElectronicDisplay : public CutSceneEngine {
 protected:
  void SetUp() override {
    CutSceneEngine::SetUp();
    const std::string model = "<model><surface name=\"Screen\"/><surface name=\"Frame\"/></model>";
    VFileAccessManager::GetInstance().WriteAll("Board.model", model.data(), model.size());
  }
  void TearDown() override {
    // The engine goes first, with the host's managers still there (as in the game).
    CutSceneEngine::TearDown();
    IVMovieReceiverManager_cl::SetInstance(0x10, nullptr);
    IVMovieReceiverManager_cl::SetInstance(0x20, nullptr);
    m_Managers.clear();
    VLocale::SetCurrentCodePage(VLocale::CP_UTF8);
  }
  AttachingManager& Manager(int message) {
    m_Managers.push_back(std::make_unique<AttachingManager>(&m_Log, message));
    return *m_Managers.back();
  }
  // A display as the scene loader makes it: archive read (the manager attaches), then init.
  VElectronicDisplay_cl* Load(const char* movie, const char* model = "Board.model", const char* defaultTexture = "", int width = 128,
                              int height = 256) {
    const std::vector<uint8_t> bytes = Archive(movie, model, defaultTexture, width, height);
    VArchive in;
    in.OpenForReading(bytes.data(), bytes.size());
    return static_cast<VElectronicDisplay_cl*>(Vision::Game.LoadEntity(in));
  }
  // A display's archive as a scene stores it.
  static std::vector<uint8_t> Archive(const char* movie, const char* model = "Board.model", const char* defaultTexture = "", int width = 128,
                                      int height = 256) {
    VSmartPtr<VElectronicDisplay_cl> source = new VElectronicDisplay_cl();
    source->SetMesh(model);
    source->m_sMovieFile = movie;
    source->m_sDefaultDisplayTextureFile = defaultTexture;
    source->m_iTextureWidth = width;
    source->m_iTextureHeight = height;
    VArchive out;
    out.OpenForWriting();
    out.WriteObject(source);
    std::vector<uint8_t> bytes = out.GetBuffer();
    out.Close();
    return bytes;
  }
  static VTextureObject* SurfaceTexture(VElectronicDisplay_cl* d, int i) {
    VisSurfaceTextureSet_cl* set = d->GetCustomTextureSet();
    return set && set->GetSurface(i) ? set->GetSurface(i)->GetBaseTexture() : nullptr;
  }
  std::vector<std::string> m_Log;
  std::vector<std::unique_ptr<AttachingManager>> m_Managers;
};

TEST_F(ElectronicDisplay, ScaleformDisplayRendersItsMovieIntoItsTexture) {
  AttachingManager& manager = Manager(VElectronicDisplay_cl::MSG_ATTACH_SCALEFORM);
  IVMovieReceiverManager_cl::SetInstance(0x10, &manager);
  VTestHandle<VElectronicDisplay_cl> d = Load("UI\\Board.gfx");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(m_Log, (std::vector<std::string>{"add", "open UI\\Board.gfx", "texture <ElectronicDisplayTexture>", "context", "play"}));
  EXPECT_EQ(d->GetReceiverType(), 16);  // the archive's kind, after the attach message's
  EXPECT_EQ(manager.m_Receiver.GetOwner(), d);
  ASSERT_NE(d->GetRenderContext(), nullptr);
  VisRenderableTexture_cl* t = d->GetRenderableTexture();
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->GetFilename(), "<ElectronicDisplayTexture>");
  EXPECT_EQ(t->GetTextureWidth(), 128);
  EXPECT_EQ(t->GetTextureHeight(), 256);
  EXPECT_EQ(t->GetConfig().m_iFormat, 66);
  EXPECT_EQ(t->GetResourceFlags() & 0x200, 0x200);
  EXPECT_EQ(d->GetRenderContext()->GetRenderTarget(0), t);
  EXPECT_EQ(d->GetRenderContext()->GetUserData(), d);
  float n = 0, f = 0;
  d->GetRenderContext()->GetClipPlanes(n, f);
  EXPECT_EQ(n, 5.0f);
  EXPECT_EQ(f, 30000.0f);
  EXPECT_TRUE(d->IsOn());
  EXPECT_TRUE(d->GetRenderContext()->GetRenderingEnabled());
  EXPECT_EQ(SurfaceTexture(d, 0), manager.m_Receiver.GetTexture());
  EXPECT_EQ(SurfaceTexture(d, 1), manager.m_Receiver.GetTexture());
  EXPECT_EQ(d->GetDefaultTexture(), Vision::TextureManager.GetPlainBlackTexture());
  // A frame: the exclusive loop clears, draws its quad and renders the one movie.
  Frame();
  QV_SKIP_IF_TAKEN(d);
  EXPECT_EQ(manager.m_Receiver.m_iUpdates, 1);
  std::vector<std::string> drawn;
  for (const VisFrameRecordEntry_t& e : Vision::Renderer.GetLastFrameRecord().GetEntries()) {
    if (e.m_sContext != "ElectronicDisplay") continue;
    const int count = e.m_sKind == "clear" ? 5 : e.m_sKind == "solidquad" ? 6 : e.m_sKind == "scaleform" ? 2 : 0;
    if (count == 0) continue;
    std::string line = e.m_sKind + " " + e.m_sText;
    for (int i = 0; i < count; ++i) line += " " + std::to_string((long long)e.m_fValues[i]);
    drawn.push_back(line);
  }
  EXPECT_EQ(drawn, (std::vector<std::string>{"clear ElectronicDisplay 7 0 1 0 1", "solidquad  0 0 128 256 0 2", "scaleform Board.gfx 4194304 1"}));
  // Off: the default texture on every surface, the context stops; on again: the movie.
  d->DisplayOff();
  EXPECT_FALSE(d->IsOn());
  EXPECT_FALSE(d->GetRenderContext()->GetRenderingEnabled());
  EXPECT_EQ(SurfaceTexture(d, 0), Vision::TextureManager.GetPlainBlackTexture());
  d->DisplayOn();
  EXPECT_EQ(SurfaceTexture(d, 1), manager.m_Receiver.GetTexture());
  // The end: the manager takes the display back, the context leaves the renderer.
  m_Log.clear();
  VisRenderContext_cl* context = d->GetRenderContext();
  d->Remove();
  Frame();  // disposed at the end of the frame
  Frame();
  EXPECT_EQ(m_Log, (std::vector<std::string>{"remove", "close"}));
  EXPECT_EQ(manager.m_Receiver.GetOwner(), nullptr);
  (void)context;
  for (const VisFrameRecordEntry_t& e : Vision::Renderer.GetLastFrameRecord().GetEntries()) EXPECT_NE(e.m_sContext, "ElectronicDisplay");
}

TEST_F(ElectronicDisplay, UnsupportedFormatAndDefaultTexture) {
  AttachingManager& manager = Manager(VElectronicDisplay_cl::MSG_ATTACH_SCALEFORM);
  IVMovieReceiverManager_cl::SetInstance(0x10, &manager);
  Vision::Video.SetTextureFormatSupported(66, VVideo::VVIDEO_TEXTUREUSAGE_RENDERTARGET, false);
  VFileAccessManager::GetInstance().WriteAll("Off.dds", "dds", 3);
  VElectronicDisplay_cl* d = Load("Board.gfx", "Board.model", "Off.dds");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetRenderableTexture()->GetConfig().m_iFormat, 2);
  Vision::Video.SetTextureFormatSupported(66, VVideo::VVIDEO_TEXTUREUSAGE_RENDERTARGET, true);
  ASSERT_NE(d->GetDefaultTexture(), nullptr);
  EXPECT_STREQ(d->GetDefaultTexture()->GetFilename(), "Off.dds");
  d->Remove();
  Frame();
}

TEST_F(ElectronicDisplay, AviGoesToTheAviManagerAndStaysBlankWithoutOne) {
  AttachingManager& scaleform = Manager(VElectronicDisplay_cl::MSG_ATTACH_SCALEFORM);
  IVMovieReceiverManager_cl::SetInstance(0x10, &scaleform);
  VElectronicDisplay_cl* blank = Load("Clip.AVI");
  ASSERT_NE(blank, nullptr);
  EXPECT_TRUE(m_Log.empty());
  EXPECT_EQ(blank->GetReceiver(), nullptr);
  EXPECT_EQ(blank->GetReceiverType(), 32);
  EXPECT_EQ(blank->GetRenderContext(), nullptr);
  AttachingManager& avi = Manager(VElectronicDisplay_cl::MSG_ATTACH_AVI);
  IVMovieReceiverManager_cl::SetInstance(0x20, &avi);
  VElectronicDisplay_cl* shown = Load("Clip.avi");
  EXPECT_EQ(m_Log, (std::vector<std::string>{"add", "open Clip.avi", "play"}));
  EXPECT_EQ(shown->GetReceiverType(), 32);
  EXPECT_EQ(shown->GetRenderContext()->GetRenderLoop(), nullptr);  // an ".avi" video has no loop of its own
  EXPECT_EQ(shown->GetRenderableTexture(), nullptr);
  EXPECT_EQ(IVMovieReceiverManager_cl::GetInstance(0x30), &scaleform);
  EXPECT_EQ(IVMovieReceiverManager_cl::GetInstance(0x20), &avi);
  IVMovieReceiverManager_cl::SetInstance(0x40, nullptr);  // ignored
  EXPECT_EQ(IVMovieReceiverManager_cl::GetInstance(0x20), &avi);
  blank->Remove();
  shown->Remove();
  Frame();
}

TEST_F(ElectronicDisplay, NoModelOrNoReceiverMakesNoContext) {
  AttachingManager& manager = Manager(VElectronicDisplay_cl::MSG_ATTACH_SCALEFORM);
  VElectronicDisplay_cl* noReceiver = Load("Board.gfx");
  EXPECT_EQ(noReceiver->GetRenderContext(), nullptr);
  IVMovieReceiverManager_cl::SetInstance(0x10, &manager);
  VElectronicDisplay_cl* noModel = Load("Board.gfx", "");
  EXPECT_NE(noModel->GetReceiver(), nullptr);
  EXPECT_EQ(noModel->GetRenderContext(), nullptr);
  noReceiver->Remove();
  noModel->Remove();
  Frame();
}

TEST_F(ElectronicDisplay, ArchiveTextsAreCutAt511BytesNeverInsideACharacter) {
  struct Case {
    int codePage;
    std::string text;
    size_t kept;
  } cases[] = {
      {65001, std::string(600, 'a'), 511},
      {65001, std::string(510, 'a') + "\xed\x95\x9c" + "b", 510},  // the Korean syllable would end at 513
      {65001, std::string(508, 'a') + "\xed\x95\x9c" + "b", 511},
      {932, std::string(510, 'a') + "\x82\xa0" + "b", 510},         // a double-byte character at 510..511
      {932, std::string(509, 'a') + "\x82\xa0" + "b", 511},
      {949, std::string(510, 'a') + "\xb0\xa1", 510},
      {1252, std::string(510, 'a') + "\xe9\xe9", 511},
  };
  for (const Case& c : cases) {
    VLocale::SetCurrentCodePage(c.codePage);
    VSmartPtr<VElectronicDisplay_cl> source = new VElectronicDisplay_cl();
    source->m_sMovieFile = c.text.c_str();
    source->m_sDefaultDisplayTextureFile = c.text.c_str();
    VArchive out;
    out.OpenForWriting();
    source->Serialize(out);
    const std::vector<uint8_t> bytes = out.GetBuffer();
    out.Close();
    VSmartPtr<VElectronicDisplay_cl> back = new VElectronicDisplay_cl();
    VArchive in;
    in.OpenForReading(bytes.data(), bytes.size());
    back->Serialize(in);
    EXPECT_FALSE(in.IsInErrorState());
    EXPECT_EQ(std::string(back->m_sMovieFile.AsChar()), c.text.substr(0, c.kept)) << c.codePage;
    EXPECT_EQ(std::string(back->m_sDefaultDisplayTextureFile.AsChar()), c.text.substr(0, c.kept)) << c.codePage;
  }
}

TEST_F(ElectronicDisplay, ArchiveOfVersionOneHasNoDistanceAndBrokenOnesAreRefused) {
  VSmartPtr<VElectronicDisplay_cl> d = new VElectronicDisplay_cl();
  EXPECT_EQ(d->GetVolumeDistance(), 3000);
  EXPECT_EQ(d->GetTextureWidth(), 256);
  EXPECT_EQ(d->GetReceiverType(), 0);
  EXPECT_FALSE(d->IsOn());
  VSmartPtr<VElectronicDisplay_cl> source = new VElectronicDisplay_cl();
  source->m_iMaxVolumeDistance = 1234;
  source->m_sMovieFile = "m.gfx";
  VArchive out;
  out.OpenForWriting();
  source->Serialize(out);
  const std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    VSmartPtr<VElectronicDisplay_cl> back = new VElectronicDisplay_cl();
    VArchive in;
    in.OpenForReading(bytes.data(), cut);
    back->Serialize(in);
    EXPECT_TRUE(in.IsInErrorState()) << cut;
    EXPECT_TRUE(back->m_sMovieFile.IsEmpty());
  }
  VSmartPtr<VElectronicDisplay_cl> full = new VElectronicDisplay_cl();
  VArchive in;
  in.OpenForReading(bytes.data(), bytes.size());
  full->Serialize(in);
  EXPECT_EQ(full->GetVolumeDistance(), 1234);
  EXPECT_STREQ(full->m_sMovieFile, "m.gfx");
  EXPECT_EQ(full->GetReceiverType(), 16);
}

// Texture sizes from an archive are bounded by the video device's largest texture size:
// a size outside 1 to it leaves the display off (no context, no texture, no play) with a
// log line, the receiver attached all the same and given back at the end.
TEST_F(ElectronicDisplay, ArchiveTextureSizesBeyondTheDeviceLeaveTheDisplayOff) {
  AttachingManager& manager = Manager(VElectronicDisplay_cl::MSG_ATTACH_SCALEFORM);
  IVMovieReceiverManager_cl::SetInstance(0x10, &manager);
  AttachingManager& avi = Manager(VElectronicDisplay_cl::MSG_ATTACH_AVI);
  IVMovieReceiverManager_cl::SetInstance(0x20, &avi);
  const int max = VVideo::DEFAULT_MAX_TEXTURE_SIZE;
  const struct {
    const char* movie;
    int width, height, deviceMax;
    bool on;
  } cases[] = {
      {"Board.gfx", 100000, 100000, 0, false}, {"Board.gfx", 0, 256, 0, false},       {"Board.gfx", -5, 64, 0, false},
      {"Board.gfx", 64, INT32_MIN, 0, false},  {"Board.gfx", max + 1, 16, 0, false}, {"Board.gfx", 16, max + 1, 0, false},
      {"Board.gfx", max, 1, 0, true},          {"Board.gfx", 1, 1, 0, true},          {"Board.gfx", 512, 512, 512, true},
      {"Board.gfx", 513, 8, 512, false},       {"Clip.avi", 100000, 100000, 0, false}, {"Clip.avi", 128, 128, 0, true},
  };
  for (const auto& c : cases) {
    const std::string where = std::string(c.movie) + " " + std::to_string(c.width) + " x " + std::to_string(c.height);
    Vision::Video.SetMaxTextureSize(c.deviceMax ? c.deviceMax : max);
    m_Log.clear();
    Vision::Error.ClearRecords();
    VElectronicDisplay_cl* d = Load(c.movie, "Board.model", "", c.width, c.height);
    ASSERT_NE(d, nullptr) << where;
    EXPECT_NE(d->GetReceiver(), nullptr) << where;
    EXPECT_EQ(d->GetTextureWidth(), c.width) << where;  // kept as stored
    char line[256];
    snprintf(line, sizeof(line), "ElectronicDisplay [] : texture size %d x %d is outside 1 to %d, the display stays off", c.width, c.height,
             c.deviceMax ? c.deviceMax : max);
    EXPECT_EQ(LogContains(line), !c.on) << where;
    const bool scaleform = c.movie[strlen(c.movie) - 1] == 'x';
    if (!c.on) {
      EXPECT_FALSE(d->IsOn()) << where;
      EXPECT_EQ(d->GetRenderContext(), nullptr) << where;
      EXPECT_EQ(d->GetRenderableTexture(), nullptr) << where;
      EXPECT_EQ(m_Log, (std::vector<std::string>{"add", std::string("open ") + c.movie})) << where;
    } else {
      EXPECT_NE(d->GetRenderContext(), nullptr) << where;
      if (scaleform) {
        EXPECT_TRUE(d->IsOn()) << where;
        ASSERT_NE(d->GetRenderableTexture(), nullptr) << where;
        EXPECT_EQ(d->GetRenderableTexture()->GetTextureWidth(), c.width) << where;
      }
    }
    d->Remove();
    Frame();
    EXPECT_EQ(manager.m_Receiver.GetOwner(), nullptr) << where;
    EXPECT_EQ(avi.m_Receiver.GetOwner(), nullptr) << where;
    EXPECT_EQ(LibraryCensus().m_iRenderContexts, 0) << where;
  }
}

// Damaged display archives read through the engine's loader: cut anywhere, or with a text
// length beyond the data, nothing loads and nothing is left in the game or attached.
TEST_F(ElectronicDisplay, TruncatedOrCorruptedArchivesLoadNothing) {
  AttachingManager& manager = Manager(VElectronicDisplay_cl::MSG_ATTACH_SCALEFORM);
  IVMovieReceiverManager_cl::SetInstance(0x10, &manager);
  const std::vector<uint8_t> bytes = Archive("Board.gfx");
  const int entities = Vision::Game.GetEntityCount();
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    VArchive in;
    in.OpenForReading(bytes.data(), cut);
    EXPECT_EQ(Vision::Game.LoadEntity(in), nullptr) << cut;
  }
  // The movie text's length (the last text: "Board.gfx", 9 bytes) made huge.
  std::vector<uint8_t> corrupted = bytes;
  const size_t length = corrupted.size() - 9 - 4;
  ASSERT_EQ(corrupted[length], 9);
  corrupted[length] = 0xFF, corrupted[length + 1] = 0xFF, corrupted[length + 2] = 0xFF, corrupted[length + 3] = 0x7F;
  VArchive in;
  in.OpenForReading(corrupted.data(), corrupted.size());
  EXPECT_EQ(Vision::Game.LoadEntity(in), nullptr);
  Frame();
  EXPECT_EQ(Vision::Game.GetEntityCount(), entities);
  EXPECT_EQ(manager.m_Receiver.GetOwner(), nullptr);
  EXPECT_EQ(LibraryCensus().m_iRenderContexts, 0);
}

TEST_F(ElectronicDisplay, RenderLoopKeepsEachMovieOnce) {
  VSmartPtr<ElectronicDisplayRenderLoop::VScaleformMovieExclusiveRenderLoop> loop =
      new ElectronicDisplayRenderLoop::VScaleformMovieExclusiveRenderLoop();
  VSmartPtr<VScaleformMovieInstance> movie = new VScaleformMovieInstance("a.gfx");
  loop->AddMovie(movie);
  loop->AddMovie(movie);
  EXPECT_EQ(loop->GetMovies().size(), 1u);
  EXPECT_EQ(movie->GetRefCount(), 2);
  loop->RemoveMovie(movie);
  EXPECT_TRUE(loop->GetMovies().empty());
  EXPECT_EQ(movie->GetRefCount(), 1);
  // Without user data and movies it draws nothing.
  loop->OnDoRenderLoop(nullptr);
}

TEST_F(ElectronicDisplay, SceneReloadedThreeTimesAndShutDownLeaveNoContext) {
  AttachingManager& manager = Manager(VElectronicDisplay_cl::MSG_ATTACH_SCALEFORM);
  IVMovieReceiverManager_cl::SetInstance(0x10, &manager);
  const std::string scene = "<?xml version=\"1.0\"?>\n<scene/>";
  VFileAccessManager::GetInstance().WriteAll("scene.xml", scene.data(), scene.size());
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Vision::LoadScene("scene.xml"));
    ASSERT_NE(Load("Board.gfx"), nullptr);
    Frame();
  }
  Vision::UnloadScene();
  EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
  EXPECT_EQ(manager.m_Receiver.GetOwner(), nullptr);
  const VisLibraryCensus_cl census = LibraryCensus();
  EXPECT_EQ(census.m_iRenderContexts, 0) << census.Describe();
  ASSERT_NE(Load("Board.gfx"), nullptr);  // the engine shuts down with a display alive
}


// A host manager whose removal of a display throws, leaving its receiver attached: the
// display's de-initialisation goes on all the same, also while someone still holds the
// display: its context leaves the renderer, its receiver is stopped and lets go of it; then
// the exception goes on to the frame's caller.
TEST_F(ElectronicDisplay, ADisplayWhoseManagerThrowsAtItsRemovalLeavesNothingBehind) {
  class ThrowingManager : public AttachingManager {
   public:
    using AttachingManager::AttachingManager;
    bool RemoveReceiverEntity(VElectronicDisplay_cl*) override { throw std::runtime_error("host failure"); }
  };
  m_Managers.push_back(std::make_unique<ThrowingManager>(&m_Log, VElectronicDisplay_cl::MSG_ATTACH_SCALEFORM));
  AttachingManager& manager = *m_Managers.back();
  IVMovieReceiverManager_cl::SetInstance(0x10, &manager);
  // The throwing manager is the test's alone: a display left at its end goes without it.
  const VOnExit uninstall([] { IVMovieReceiverManager_cl::SetInstance(0x10, nullptr); });
  VTestHandle<VElectronicDisplay_cl> d = Load("Board.gfx");
  ASSERT_TRUE(d.Get());
  QV_SKIP_IF_GONE(manager.m_Receiver.GetOwner() != d.Get() || !d->GetRenderContext());  // the host may detach it at a call out
  m_Log.clear();
  const VSmartPtr<VElectronicDisplay_cl> held = d.Get();
  d->Remove();
  EXPECT_THROW(Vision::RunFrame(0.1f), std::runtime_error);
  EXPECT_EQ(d.Get(), nullptr);
  EXPECT_EQ(held->GetRenderContext(), nullptr);
  EXPECT_EQ(manager.m_Receiver.GetOwner(), nullptr);
  EXPECT_NE(std::find(m_Log.begin(), m_Log.end(), "stop"), m_Log.end());
  // The renderer draws nothing of it any more.
  Frame();
  for (const VisFrameRecordEntry_t& e : Vision::Renderer.GetLastFrameRecord().GetEntries()) EXPECT_NE(e.m_sContext, "ElectronicDisplay");
}

// A receiver whose Stop acts once, as a host's may.
class ActingReceiver : public RecordingReceiver {
 public:
  using RecordingReceiver::RecordingReceiver;
  void Stop() override {
    RecordingReceiver::Stop();
    if (auto once = std::exchange(m_OnStop, nullptr)) once();
  }
  std::function<void()> m_OnStop;
};

// A manager that attaches its receiver and leaves it attached when the display goes: the
// display lets go of it itself, after it stopped it.
class KeepingManager : public IVMovieReceiverManager_cl {
 public:
  explicit KeepingManager(std::vector<std::string>* log) : m_Receiver(log) {}
  bool AddReceiverEntity(VElectronicDisplay_cl* d) override {
    d->MessageFunction(VElectronicDisplay_cl::MSG_ATTACH_SCALEFORM, (intptr_t)&m_Receiver, 0);
    return true;
  }
  bool RemoveReceiverEntity(VElectronicDisplay_cl*) override { return true; }
  ActingReceiver m_Receiver;
};

// A display builds one context: initialised again, it lets go of the one it built before (the
// renderer holds it no more). On its way out (removed, or its de-init under way, also one a
// script runs by hand: the receiver hears it stop) it builds none, whatever initialises it
// again, and once it went the renderer holds no context of it. A display de-initialised by hand
// stays in the game: once that de-init is over, given its receiver again and initialised again,
// it builds its context again, and lets go of it when it goes.
TEST_F(ElectronicDisplay, ADisplayBuildsOneContextAndNoneOnItsWayOut) {
  KeepingManager manager(&m_Log);
  IVMovieReceiverManager_cl::SetInstance(0x10, &manager);
  {
    VTestHandle<VElectronicDisplay_cl> d = Load("Board.gfx");
    ASSERT_TRUE(d);
    const VisRenderContextPtr first = d->GetRenderContext();
    ASSERT_NE(first, nullptr);
    d->InitFunction();
    QV_SKIP_IF_TAKEN(d);
    ASSERT_NE(d->GetRenderContext(), nullptr);
    EXPECT_NE(d->GetRenderContext(), first);
    EXPECT_EQ(first->GetRefCount(), 1);  // the test's alone
    const VisRenderContextPtr second = d->GetRenderContext();
    d->Remove();
    Frame();
    EXPECT_EQ(second->GetRefCount(), 1);
  }
  enum class Way { REMOVED, DEINIT, DEINIT_BY_HAND };
  const char* const wayNames[] = {"removed", "at its de-init's stop", "at the stop of a de-init run by hand"};
  for (Way way : {Way::REMOVED, Way::DEINIT, Way::DEINIT_BY_HAND}) {
    SCOPED_TRACE(wayNames[(int)way]);
    VTestHandle<VElectronicDisplay_cl> d = Load("Board.gfx");
    ASSERT_TRUE(d);
    const VisRenderContextPtr built = d->GetRenderContext();
    ASSERT_NE(built, nullptr);
    int asked = 0;
    VisRenderContextPtr made;
    const auto ask = [&asked, &made, display = d.Get()] {
      const VisRenderContext_cl* before = display->GetRenderContext();
      display->InitFunction();
      if (display->GetRenderContext() != before) made = display->GetRenderContext();
      ++asked;
    };
    if (way == Way::REMOVED) {
      d->Remove();
      ask();
    } else {
      manager.m_Receiver.m_OnStop = ask;
      if (way == Way::DEINIT) d->Remove();
      else d->DeInitFunction();
    }
    VisRenderContextPtr again;
    if (way == Way::DEINIT_BY_HAND) {
      manager.m_Receiver.m_OnStop = nullptr;
      QV_SKIP_IF_TAKEN(d);
      EXPECT_EQ(d->GetRenderContext(), nullptr);
      d->MessageFunction(VElectronicDisplay_cl::MSG_ATTACH_SCALEFORM, (intptr_t)&manager.m_Receiver, 0);
      QV_SKIP_IF_TAKEN(d);
      d->InitFunction();
      QV_SKIP_IF_TAKEN(d);
      again = d->GetRenderContext();
      EXPECT_NE(again, nullptr);
      d->Remove();
    }
    Frame();
    manager.m_Receiver.m_OnStop = nullptr;
    EXPECT_EQ(d.Get(), nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(built->GetRefCount(), 1);  // the renderer holds it no more
    for (const VisRenderContext_cl* context : {made.GetPtr(), again.GetPtr()})
      if (context) {
        EXPECT_EQ(context->GetRefCount(), 1);  // the test's alone
      }
  }
}

// A manager whose receiver the host destroys on its own: its movie system shut down
// before the scene, or a movie it lets go while the display plays it.
class OwningManager : public IVMovieReceiverManager_cl {
 public:
  OwningManager(std::vector<std::string>* log, int message) : m_pReceiver(std::make_unique<RecordingReceiver>(log)), m_iMessage(message) {}
  bool AddReceiverEntity(VElectronicDisplay_cl* d) override {
    if (m_pReceiver) d->MessageFunction(m_iMessage, (intptr_t)m_pReceiver.get(), 0);
    return true;
  }
  bool RemoveReceiverEntity(VElectronicDisplay_cl* d) override {
    d->MessageFunction(m_iMessage + 1, 0, 0);
    return true;
  }
  std::unique_ptr<RecordingReceiver> m_pReceiver;

 private:
  int m_iMessage;
};

// A receiver destroyed while it is attached is never called again: the display forgets it,
// shows what it shows when off (the default texture, its context not rendering, no movie),
// and goes on through frames, scene reloads and shut-down. In the host's orders: the
// movie system shut down before the scene (the manager uninstalled first, or destroyed
// while installed), the receiver alone destroyed while the display plays or while it is
// off, for Scaleform movies and ".avi" videos; then a new movie system attaches anew.
TEST_F(ElectronicDisplay, ReceiverDestroyedWhileAttachedIsForgotten) {
  enum Order { SHUT_DOWN_UNINSTALLED, SHUT_DOWN_INSTALLED, RECEIVER_WHILE_PLAYING, RECEIVER_WHILE_OFF };
  const char* const names[] = {"movie system shut down", "manager destroyed while installed", "receiver destroyed while playing",
                               "receiver destroyed while off"};
  const std::string scene = "<?xml version=\"1.0\"?>\n<scene/>";
  VFileAccessManager::GetInstance().WriteAll("scene.xml", scene.data(), scene.size());
  for (const char* movie : {"Board.gfx", "Clip.avi"}) {
    for (Order order : {SHUT_DOWN_UNINSTALLED, SHUT_DOWN_INSTALLED, RECEIVER_WHILE_PLAYING, RECEIVER_WHILE_OFF}) {
      const std::string where = std::string(movie) + ", " + names[order];
      const bool scaleform = movie[strlen(movie) - 1] == 'x';
      const int type = scaleform ? 0x10 : 0x20;
      auto manager = std::make_unique<OwningManager>(&m_Log, scaleform ? VElectronicDisplay_cl::MSG_ATTACH_SCALEFORM : VElectronicDisplay_cl::MSG_ATTACH_AVI);
      IVMovieReceiverManager_cl::SetInstance(type, manager.get());
      ASSERT_TRUE(Vision::LoadScene("scene.xml")) << where;
      VTestHandle<VElectronicDisplay_cl> d = Load(movie);
      ASSERT_TRUE(d) << where;
      ASSERT_EQ(d->GetReceiver(), manager->m_pReceiver.get()) << where;
      Frame();
      QV_SKIP_IF_TAKEN(d);
      EXPECT_EQ(manager->m_pReceiver->m_iUpdates, 1) << where;
      if (order == RECEIVER_WHILE_OFF) d->DisplayOff();
      m_Log.clear();
      switch (order) {
        case SHUT_DOWN_UNINSTALLED:
          IVMovieReceiverManager_cl::SetInstance(type, nullptr);
          manager.reset();
          break;
        case SHUT_DOWN_INSTALLED:
          manager.reset();
          EXPECT_EQ(IVMovieReceiverManager_cl::GetInstance(type), nullptr) << where;  // a manager that goes uninstalls itself
          break;
        case RECEIVER_WHILE_PLAYING:
        case RECEIVER_WHILE_OFF:
          manager->m_pReceiver.reset();
          break;
      }
      EXPECT_EQ(d->GetReceiver(), nullptr) << where;
      for (int i = 0; i < 3; ++i) Frame();
      QV_SKIP_IF_TAKEN(d);
      EXPECT_FALSE(d->IsOn()) << where;
      if (scaleform) {
        ASSERT_NE(d->GetRenderContext(), nullptr) << where;
        EXPECT_FALSE(d->GetRenderContext()->GetRenderingEnabled()) << where;
        EXPECT_EQ(SurfaceTexture(d.Get(), 0), Vision::TextureManager.GetPlainBlackTexture()) << where;
        EXPECT_EQ(SurfaceTexture(d.Get(), 1), Vision::TextureManager.GetPlainBlackTexture()) << where;
        auto* loop = static_cast<ElectronicDisplayRenderLoop::VScaleformMovieExclusiveRenderLoop*>(d->GetRenderContext()->GetRenderLoop());
        EXPECT_TRUE(loop->GetMovies().empty()) << where;
      }
      for (const VisFrameRecordEntry_t& e : Vision::Renderer.GetLastFrameRecord().GetEntries())
        EXPECT_NE(e.m_sKind, "scaleform") << where;
      // Switched by the game, the display plays nothing until a receiver is attached again.
      d->DisplayOn();
      EXPECT_FALSE(d->IsOn()) << where;
      d->DisplayOff();
      // The scene is reloaded: the display goes (given back to a manager still installed).
      ASSERT_TRUE(Vision::LoadScene("scene.xml")) << where;
      Frame();
      EXPECT_FALSE(d) << where;
      EXPECT_EQ(m_Log, (std::vector<std::string>{})) << where;  // nobody was called
      EXPECT_EQ(LibraryCensus().m_iRenderContexts, 0) << where;
      // A new movie system attaches its own receiver to the scene's new display.
      auto again = std::make_unique<OwningManager>(&m_Log, scaleform ? VElectronicDisplay_cl::MSG_ATTACH_SCALEFORM : VElectronicDisplay_cl::MSG_ATTACH_AVI);
      IVMovieReceiverManager_cl::SetInstance(type, again.get());
      VElectronicDisplay_cl* fresh = Load(movie);
      ASSERT_NE(fresh, nullptr) << where;
      EXPECT_EQ(fresh->GetReceiver(), again->m_pReceiver.get()) << where;
      EXPECT_TRUE(fresh->GetRenderContext() != nullptr) << where;
      Frame();
      EXPECT_EQ(again->m_pReceiver->m_iUpdates, 1) << where;
      Vision::UnloadScene();
      EXPECT_EQ(again->m_pReceiver->GetOwner(), nullptr) << where;
      IVMovieReceiverManager_cl::SetInstance(type, nullptr);
      again.reset();
      manager.reset();
      EXPECT_EQ(LibraryCensus().m_iRenderContexts, 0) << where;
      m_Log.clear();
    }
  }
}

// The host's movie system swapping a display's movie: it attaches its first receiver when
// the display is read and, asked to, a second one in its place (in the same attach, or
// once the display is shown). Stopping, it detaches each receiver from the display the
// receiver names, as a host's movie system does.
class SwappingManager : public IVMovieReceiverManager_cl {
 public:
  SwappingManager(int message, std::vector<std::string>* logA, std::vector<std::string>* logB)
      : m_A(logA, "A.gfx"), m_B(logB, "B.gfx"), m_iMessage(message) {}
  bool AddReceiverEntity(VElectronicDisplay_cl* d) override {
    d->MessageFunction(m_iMessage, (intptr_t)&m_A, 0);
    if (m_bSwapOnAdd) d->MessageFunction(m_iMessage, (intptr_t)&m_B, 0);
    return true;
  }
  bool RemoveReceiverEntity(VElectronicDisplay_cl* d) override {
    d->MessageFunction(m_iMessage + 1, 0, 0);
    return true;
  }
  void StopMovies() {
    for (IVMovieReceiver_cl* receiver : {(IVMovieReceiver_cl*)&m_A, (IVMovieReceiver_cl*)&m_B})
      if (VElectronicDisplay_cl* owner = receiver->GetOwner()) Vision::Game.SendMsg(owner, m_iMessage + 1, 0, 0);
  }
  RecordingReceiver m_A, m_B;
  bool m_bSwapOnAdd = false;

 private:
  int m_iMessage;
};

// A receiver attached in place of another replaces it. The one replaced names the display
// no more and is never called by it again (it is not closed either: it hears nothing), and
// nothing it answered stays in use (its movie leaves the display's loop, its texture the
// surfaces); the new one is called while it is attached. Whichever road then disposes of
// the display, neither receiver names it, and the host's movie system stopping (detaching
// each receiver from the display it names) touches nothing that is gone. A receiver the
// host itself told to name the display names it no more once the display is gone.
TEST_F(ElectronicDisplay, ReceiverReplacedByAnotherIsLetGo) {
  const std::string scene = "<?xml version=\"1.0\"?>\n<scene/>";
  VFileAccessManager::GetInstance().WriteAll("scene.xml", scene.data(), scene.size());
  const struct {
    int message;
    const char* movie;
  } kinds[] = {{VElectronicDisplay_cl::MSG_ATTACH_SCALEFORM, "Board.gfx"}, {VElectronicDisplay_cl::MSG_ATTACH_AVI, "Clip.avi"}};
  const DisposalRoad roads[] = {DisposalRoad::REMOVE_AND_DISPOSE, DisposalRoad::DISPOSE_ALL, DisposalRoad::LOAD_SCENE,
                                DisposalRoad::UNLOAD_SCENE};
  for (const auto& k : kinds) {
    for (bool whileShown : {false, true}) {
      for (DisposalRoad road : roads) {
        const bool scaleform = k.message == VElectronicDisplay_cl::MSG_ATTACH_SCALEFORM;
        const std::string where =
            std::string(k.movie) + (whileShown ? ", replaced while shown, " : ", replaced while read, ") + DisposalRoadName(road);
        const std::string open = std::string("open ") + k.movie;
        std::vector<std::string> logA, logB;
        SwappingManager manager(k.message, &logA, &logB);
        manager.m_bSwapOnAdd = !whileShown;
        IVMovieReceiverManager_cl::SetInstance(scaleform ? 0x10 : 0x20, &manager);
        ASSERT_TRUE(Vision::LoadScene("scene.xml")) << where;
        VTestHandle<VElectronicDisplay_cl> d = Load(k.movie);
        ASSERT_TRUE(d) << where;
        RecordingReceiver named(&logA);  // told by the host to name the display, never attached
        named.SetOwner(d.Get());
        if (whileShown) {
          Frame();
          QV_SKIP_IF_TAKEN(d);
          EXPECT_EQ(manager.m_A.m_iUpdates, 1) << where;
          logA.clear();
          Vision::Game.SendMsg(d.Get(), k.message, (intptr_t)&manager.m_B, 0);
          EXPECT_EQ(logB, std::vector<std::string>{open}) << where;
          if (scaleform) {
            // What A answered is not shown: the display shows what it shows when off.
            EXPECT_FALSE(d->IsOn()) << where;
            EXPECT_FALSE(d->GetRenderContext()->GetRenderingEnabled()) << where;
            EXPECT_EQ(SurfaceTexture(d.Get(), 0), Vision::TextureManager.GetPlainBlackTexture()) << where;
            auto* loop =
                static_cast<ElectronicDisplayRenderLoop::VScaleformMovieExclusiveRenderLoop*>(d->GetRenderContext()->GetRenderLoop());
            EXPECT_TRUE(loop->GetMovies().empty()) << where;
          }
        } else if (scaleform) {
          EXPECT_EQ(logA, std::vector<std::string>{open}) << where;
          EXPECT_EQ(logB, (std::vector<std::string>{open, "texture <ElectronicDisplayTexture>", "context", "play"})) << where;
          EXPECT_TRUE(d->IsOn()) << where;
          EXPECT_EQ(SurfaceTexture(d.Get(), 0), manager.m_B.GetTexture()) << where;
          logA.clear();
        } else {
          EXPECT_EQ(logA, std::vector<std::string>{open}) << where;
          EXPECT_EQ(logB, (std::vector<std::string>{open, "play"})) << where;
          logA.clear();
        }
        EXPECT_EQ(d->GetReceiver(), &manager.m_B) << where;
        EXPECT_EQ(manager.m_A.GetOwner(), nullptr) << where;
        EXPECT_EQ(manager.m_B.GetOwner(), d.Get()) << where;
        const int updatesA = manager.m_A.m_iUpdates;
        // B is the display's: it is updated, switched on and off.
        logB.clear();
        Frame();
        QV_SKIP_IF_TAKEN(d);
        EXPECT_EQ(manager.m_B.m_iUpdates, 1) << where;
        d->DisplayOn();
        if (scaleform) { EXPECT_EQ(SurfaceTexture(d.Get(), 1), manager.m_B.GetTexture()) << where; }
        d->DisplayOff();
        d->DisplayOn();
        EXPECT_EQ(logB, (std::vector<std::string>{"play", "stop", "play"})) << where;
        for (const VisFrameRecordEntry_t& e : Vision::Renderer.GetLastFrameRecord().GetEntries())
          EXPECT_FALSE(e.m_sKind == "scaleform" && e.m_sText == "A.gfx") << where;
        // Stopping A's movie leaves B playing on the display.
        logB.clear();
        if (VElectronicDisplay_cl* owner = manager.m_A.GetOwner()) Vision::Game.SendMsg(owner, k.message + 1, 0, 0);
        EXPECT_EQ(d->GetReceiver(), &manager.m_B) << where;
        EXPECT_EQ(manager.m_B.GetOwner(), d.Get()) << where;
        EXPECT_EQ(logB, std::vector<std::string>{}) << where;
        // The display goes: the manager takes B back.
        DisposeBy(road, d.Get(), "scene.xml");
        Frame();
        EXPECT_FALSE(d) << where;
        EXPECT_EQ(logB, std::vector<std::string>{"close"}) << where;
        EXPECT_EQ(manager.m_A.GetOwner(), nullptr) << where;
        EXPECT_EQ(manager.m_B.GetOwner(), nullptr) << where;
        EXPECT_EQ(named.GetOwner(), nullptr) << where;
        // The host's movie system stops, and frames run on.
        manager.StopMovies();
        if (VElectronicDisplay_cl* owner = named.GetOwner()) Vision::Game.SendMsg(owner, k.message + 1, 0, 0);
        for (int i = 0; i < 3; ++i) Frame();
        // A heard nothing since it was replaced.
        EXPECT_EQ(logA, std::vector<std::string>{}) << where;
        EXPECT_EQ(manager.m_A.m_iUpdates, updatesA) << where;
        EXPECT_EQ(LibraryCensus().m_iRenderContexts, 0) << where;
        Vision::UnloadScene();
        IVMovieReceiverManager_cl::SetInstance(scaleform ? 0x10 : 0x20, nullptr);
      }
    }
  }
}

// Every call of the display into its receiver, reached as the game reaches it, against
// every road by which a host disposes of the display from inside that call.
enum class ReceiverCall { OPEN, CLOSE, PLAY, STOP, GET_TEXTURE, SET_RENDERABLE_TEXTURE, SET_RENDER_CONTEXT, GET_MOVIE, UPDATE };
const char* const kReceiverCallNames[] = {"Open", "Close", "Play", "Stop", "GetTexture", "SetRenderableTexture", "SetRenderContext",
                                          "GetMovie", "Update"};

class DisposingReceiver;

// The host's movie system: it attaches its one receiver to the display it is given and, once
// armed, does inside the chosen call what the cell asks: destroys the receiver, disposes of
// the display by one road, or both. It notes every call since it was armed, every call made
// while the display is gone, and what it finds right after the road inside the call.
class DisposingHost : public IVMovieReceiverManager_cl {
 public:
  using Road = DisposalRoad;
  static constexpr Road NO_DISPOSAL = Road::NONE, REMOVE_AND_DISPOSE = Road::REMOVE_AND_DISPOSE, DISPOSE_ALL = Road::DISPOSE_ALL,
                        LOAD_SCENE = Road::LOAD_SCENE, UNLOAD_SCENE = Road::UNLOAD_SCENE;
  DisposingHost();
  ~DisposingHost() override;
  bool AddReceiverEntity(VElectronicDisplay_cl* d) override;
  bool RemoveReceiverEntity(VElectronicDisplay_cl* d) override {
    d->MessageFunction(VElectronicDisplay_cl::MSG_DETACH_SCALEFORM, 0, 0);
    return true;
  }
  void Arm(ReceiverCall call, Road road, bool destroyReceiver) {
    m_Heard.clear();
    m_bArmed = true;
    m_eCall = call;
    m_eRoad = road;
    m_bDestroyReceiver = destroyReceiver;
  }
  // From every receiver call; the receiver touches nothing of itself afterwards.
  void Called(ReceiverCall call);

  std::unique_ptr<DisposingReceiver> m_pReceiver;
  VWeakRef<VElectronicDisplay_cl> m_Display;
  bool m_bAttachOnLoad = true;
  // A display the host holds alone, let go of inside the armed call when asked.
  VSmartPtr<VElectronicDisplay_cl> m_spHeld;
  bool m_bReleaseHeld = false;
  bool m_bFired = false;
  std::vector<std::string> m_Heard;
  std::vector<std::string> m_CallsWhileGone;
  // Right after the road, inside the call: the display lived (not disposed of) and the
  // level changes that waited.
  bool m_bLivedAfterRoad = false;
  std::vector<VisLevelChange_e> m_PendingAfterRoad;

 private:
  bool m_bArmed = false;
  ReceiverCall m_eCall = ReceiverCall::OPEN;
  Road m_eRoad = NO_DISPOSAL;
  bool m_bDestroyReceiver = false;
};

class DisposingReceiver : public IVMovieReceiver_cl {
 public:
  explicit DisposingReceiver(DisposingHost* host) : m_pHost(host) {
    m_spMovie = new VScaleformMovieInstance("Board.gfx");
    m_spTexture = new VTextureObject("MovieTexture", 64, 64, 2);
  }
  // What a call answers is read before the host acts: the host may destroy the receiver.
  void Open(const VString&) override { m_pHost->Called(ReceiverCall::OPEN); }
  void Close() override { m_pHost->Called(ReceiverCall::CLOSE); }
  void Play() override { m_pHost->Called(ReceiverCall::PLAY); }
  void Stop() override { m_pHost->Called(ReceiverCall::STOP); }
  VTextureObject* GetTexture() override {
    VTextureObject* texture = m_spTexture;
    m_pHost->Called(ReceiverCall::GET_TEXTURE);
    return texture;
  }
  void SetRenderableTexture(VisRenderableTexture_cl*) override { m_pHost->Called(ReceiverCall::SET_RENDERABLE_TEXTURE); }
  void SetRenderContext(VisRenderContext_cl*) override { m_pHost->Called(ReceiverCall::SET_RENDER_CONTEXT); }
  void Update() override { m_pHost->Called(ReceiverCall::UPDATE); }
  VScaleformMovieInstance* GetMovie() override {
    VScaleformMovieInstance* movie = m_spMovie;  // held by the receiver alone
    m_pHost->Called(ReceiverCall::GET_MOVIE);
    return movie;
  }

 private:
  DisposingHost* m_pHost;
  VSmartPtr<VScaleformMovieInstance> m_spMovie;
  VTextureObjectPtr m_spTexture;
};

DisposingHost::DisposingHost() : m_pReceiver(std::make_unique<DisposingReceiver>(this)) {}
DisposingHost::~DisposingHost() = default;

bool DisposingHost::AddReceiverEntity(VElectronicDisplay_cl* d) {
  m_Display = d;
  if (m_bAttachOnLoad && m_pReceiver) d->MessageFunction(VElectronicDisplay_cl::MSG_ATTACH_SCALEFORM, (intptr_t)m_pReceiver.get(), 0);
  return true;
}

void DisposingHost::Called(ReceiverCall call) {
  m_Heard.push_back(kReceiverCallNames[(int)call]);
  if (m_Display.IsExpired()) m_CallsWhileGone.push_back(kReceiverCallNames[(int)call]);
  if (!m_bArmed || call != m_eCall) return;
  m_bArmed = false;
  m_bFired = true;
  if (m_bDestroyReceiver) m_pReceiver.reset();
  if (m_bReleaseHeld) m_spHeld = nullptr;
  DisposeBy(m_eRoad, m_Display.Get(), "scene.xml");
  const VElectronicDisplay_cl* display = m_Display.Get();
  m_bLivedAfterRoad = display && !display->IsObjectFlagSet(VisTypedEngineObject_cl::VIS_OBJECTFLAG_DISPOSED);
  m_PendingAfterRoad.clear();
  for (int i = 0; i < Vision::FrameDriver.GetPendingLevelChangeCount(); ++i)
    m_PendingAfterRoad.push_back(Vision::FrameDriver.GetPendingLevelChange(i));
}

// Every call into the receiver is a call out: a level change the host asks for inside one
// (the display removed and the removed disposed, every entity disposed, a scene loaded or
// unloaded) waits. Right after the road the display lives, and it works on: the receiver
// hears the rest of the step's calls, the loader hands the display out. At the next safe
// point (the waiting changes run outside any call out, or the next frame; for a call made
// while entities think, the end of that frame) the display is gone: it leaves no render
// context, its receiver names no display and is called no more, frames run on and no movie
// of a receiver that went is rendered. A receiver destroyed inside the call (alone or with
// the display) is never called again; the display that stays shows what it shows when off.
TEST_F(ElectronicDisplay, LevelChangedFromInsideAnyReceiverCallWaitsForTheNextSafePoint) {
  const std::string scene = "<?xml version=\"1.0\"?>\n<scene/>";
  VFileAccessManager::GetInstance().WriteAll("scene.xml", scene.data(), scene.size());
  // How the game reaches each call, and every call the receiver hears in that step.
  enum Step { ATTACH, DETACH, LOAD, SWITCH_ON, SWITCH_OFF, THINK };
  const std::vector<std::string> stepCalls[] = {
      {"Open"},
      {"Close"},
      {"Open", "GetMovie", "SetRenderableTexture", "SetRenderContext", "Play", "GetTexture"},
      {"Play", "GetTexture"},
      {"Stop"},
      {"Update"},
  };
  const struct {
    ReceiverCall call;
    Step step;
    const char* how;
  } calls[] = {
      {ReceiverCall::OPEN, ATTACH, "attach message"},
      {ReceiverCall::CLOSE, DETACH, "detach message"},
      {ReceiverCall::PLAY, LOAD, "loaded"},
      {ReceiverCall::PLAY, SWITCH_ON, "switched on"},
      {ReceiverCall::STOP, SWITCH_OFF, "switched off"},
      {ReceiverCall::GET_TEXTURE, LOAD, "loaded"},
      {ReceiverCall::GET_TEXTURE, SWITCH_ON, "switched on"},
      {ReceiverCall::SET_RENDERABLE_TEXTURE, LOAD, "loaded"},
      {ReceiverCall::SET_RENDER_CONTEXT, LOAD, "loaded"},
      {ReceiverCall::GET_MOVIE, LOAD, "loaded"},
      {ReceiverCall::UPDATE, THINK, "thinking"},
  };
  const struct {
    DisposingHost::Road road;
    bool destroyReceiver;
    const char* name;
  } roads[] = {
      {DisposingHost::REMOVE_AND_DISPOSE, false, "Remove + DisposeRemovedEntities"},
      {DisposingHost::DISPOSE_ALL, false, "DisposeAllEntities"},
      {DisposingHost::LOAD_SCENE, false, "Vision::LoadScene"},
      {DisposingHost::UNLOAD_SCENE, false, "Vision::UnloadScene"},
      {DisposingHost::REMOVE_AND_DISPOSE, true, "receiver destroyed, Remove + DisposeRemovedEntities"},
      {DisposingHost::DISPOSE_ALL, true, "receiver destroyed, DisposeAllEntities"},
      {DisposingHost::LOAD_SCENE, true, "receiver destroyed, Vision::LoadScene"},
      {DisposingHost::UNLOAD_SCENE, true, "receiver destroyed, Vision::UnloadScene"},
      {DisposingHost::NO_DISPOSAL, true, "receiver destroyed"},
  };
  // The level change each road waits as.
  auto waitsAs = [](DisposingHost::Road road) {
    switch (road) {
      case DisposingHost::REMOVE_AND_DISPOSE:
        return std::vector<VisLevelChange_e>{VisLevelChange_e::DISPOSE_REMOVED_ENTITIES};
      case DisposingHost::DISPOSE_ALL:
        return std::vector<VisLevelChange_e>{VisLevelChange_e::DISPOSE_ALL_ENTITIES};
      case DisposingHost::LOAD_SCENE:
        return std::vector<VisLevelChange_e>{VisLevelChange_e::LOAD_SCENE};
      case DisposingHost::UNLOAD_SCENE:
        return std::vector<VisLevelChange_e>{VisLevelChange_e::UNLOAD_SCENE};
      default:
        return std::vector<VisLevelChange_e>{};
    }
  };
  enum SafePoint { RUN_PENDING, NEXT_FRAME };
  for (const auto& c : calls) {
    for (const auto& r : roads) {
      for (SafePoint safePoint : {RUN_PENDING, NEXT_FRAME}) {
        const std::string where = std::string(kReceiverCallNames[(int)c.call]) + " (" + c.how + "), " + r.name +
                                  (safePoint == RUN_PENDING ? ", RunPendingLevelChanges" : ", next frame");
        DisposingHost host;
        IVMovieReceiverManager_cl::SetInstance(0x10, &host);
        ASSERT_TRUE(Vision::LoadScene("scene.xml")) << where;
        host.m_bAttachOnLoad = c.step != ATTACH;
        if (c.step == LOAD) host.Arm(c.call, r.road, r.destroyReceiver);
        VElectronicDisplay_cl* loaded = Load("Board.gfx");
        if (c.step != LOAD) {
          ASSERT_NE(loaded, nullptr) << where;
          ASSERT_EQ(loaded->IsOn(), c.step != ATTACH) << where;
          if (c.step == SWITCH_ON) loaded->DisplayOff();
          host.Arm(c.call, r.road, r.destroyReceiver);
        }
        switch (c.step) {
          case ATTACH:
            Vision::Game.SendMsg(loaded, VElectronicDisplay_cl::MSG_ATTACH_SCALEFORM, (intptr_t)host.m_pReceiver.get(), 0);
            break;
          case DETACH:
            Vision::Game.SendMsg(loaded, VElectronicDisplay_cl::MSG_DETACH_SCALEFORM, 0, 0);
            break;
          case SWITCH_ON:
            loaded->DisplayOn();
            break;
          case SWITCH_OFF:
            loaded->DisplayOff();
            break;
          case THINK:
            Frame();
            break;
          case LOAD:
            break;
        }
        ASSERT_TRUE(host.m_bFired) << where;
        // Inside the call the road waited.
        EXPECT_TRUE(host.m_bLivedAfterRoad) << where;
        EXPECT_EQ(host.m_PendingAfterRoad, waitsAs(r.road)) << where;
        const bool gone = r.road != DisposingHost::NO_DISPOSAL;
        if (c.step != THINK) {
          // Back in the host's code, between frames: the display lives and did its work.
          ASSERT_NE(host.m_Display.Get(), nullptr) << where;
          EXPECT_FALSE(host.m_Display->IsObjectFlagSet(VisTypedEngineObject_cl::VIS_OBJECTFLAG_DISPOSED)) << where;
          if (c.step == LOAD) { EXPECT_EQ(loaded, host.m_Display.Get()) << where; }  // the loader hands it out
          EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), (int)waitsAs(r.road).size()) << where;
          const std::vector<std::string>& all = stepCalls[c.step];
          std::vector<std::string> heard = all;
          if (r.destroyReceiver)  // nothing after the call that destroyed the receiver
            heard.erase(std::find(heard.begin(), heard.end(), kReceiverCallNames[(int)c.call]) + 1, heard.end());
          EXPECT_EQ(host.m_Heard, heard) << where;
          if (!r.destroyReceiver) {
            EXPECT_EQ(host.m_Display->GetReceiver(), c.step == DETACH ? nullptr : host.m_pReceiver.get()) << where;
            if (c.step == LOAD || c.step == SWITCH_ON) { EXPECT_TRUE(host.m_Display->IsOn()) << where; }
            if (c.step == SWITCH_OFF) { EXPECT_FALSE(host.m_Display->IsOn()) << where; }
            if (c.step == LOAD) { EXPECT_NE(host.m_Display->GetRenderContext(), nullptr) << where; }
          }
          // The next safe point.
          if (safePoint == RUN_PENDING)
            EXPECT_TRUE(Vision::FrameDriver.RunPendingLevelChanges()) << where;
          else
            Frame();
        } else {
          ASSERT_FALSE(host.m_Heard.empty()) << where;
          EXPECT_EQ(host.m_Heard.front(), "Update") << where;
          // The frame the display thought in carried the changes out at its end.
          if (safePoint == NEXT_FRAME) Frame();
        }
        EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 0) << where;
        EXPECT_EQ(host.m_Display.Get() == nullptr, gone) << where;
        if (gone) { EXPECT_EQ(LibraryCensus().m_iRenderContexts, 0) << where; }
        if (gone && host.m_pReceiver) { EXPECT_EQ(host.m_pReceiver->GetOwner(), nullptr) << where; }
        // A receiver destroyed while attached takes its movie along (one detached before is
        // not the display's any more).
        const bool movieGone = gone || (r.destroyReceiver && c.step != DETACH);
        if (!gone && movieGone) {
          // The display that stays shows what it shows when off and renders no movie.
          EXPECT_EQ(host.m_Display->GetReceiver(), nullptr) << where;
          Frame();
          EXPECT_FALSE(host.m_Display->IsOn()) << where;
          if (VisRenderContext_cl* context = host.m_Display->GetRenderContext()) {
            auto* loop = static_cast<ElectronicDisplayRenderLoop::VScaleformMovieExclusiveRenderLoop*>(context->GetRenderLoop());
            EXPECT_TRUE(loop->GetMovies().empty()) << where;
          }
        }
        for (int i = 0; i < 3; ++i) Frame();
        for (const VisFrameRecordEntry_t& e : Vision::Renderer.GetLastFrameRecord().GetEntries())
          if (movieGone) { EXPECT_NE(e.m_sKind, "scaleform") << where; }
        // The scene goes, and with it a display that stayed.
        Vision::UnloadScene();
        Frame();
        EXPECT_FALSE(host.m_Display) << where;
        EXPECT_EQ(host.m_CallsWhileGone, std::vector<std::string>{}) << where;
        if (host.m_pReceiver) { EXPECT_EQ(host.m_pReceiver->GetOwner(), nullptr) << where; }
        EXPECT_EQ(LibraryCensus().m_iRenderContexts, 0) << where;
        IVMovieReceiverManager_cl::SetInstance(0x10, nullptr);
      }
    }
  }
}

// A display the host holds alone (never given to the game) is let go of inside any call into
// its receiver (or, while it is read, into the manager that attaches the receiver): that is
// no level change, so nothing waits. The operation holds the display until it is over and
// the display goes then; after the call it calls nothing more and takes nothing of the
// call, leaves no render context, and its receiver names no display and is called no more;
// frames run on.
TEST_F(ElectronicDisplay, DisplayReleasedInsideAReceiverCallTouchesNothingOfItself) {
  enum Step { ATTACH, DETACH, INIT, SWITCH_ON, SWITCH_OFF, THINK, READ };
  const struct {
    ReceiverCall call;
    Step step;
  } calls[] = {
      {ReceiverCall::OPEN, ATTACH},
      {ReceiverCall::CLOSE, DETACH},
      {ReceiverCall::GET_MOVIE, INIT},
      {ReceiverCall::SET_RENDERABLE_TEXTURE, INIT},
      {ReceiverCall::SET_RENDER_CONTEXT, INIT},
      {ReceiverCall::PLAY, INIT},
      {ReceiverCall::GET_TEXTURE, INIT},
      {ReceiverCall::PLAY, SWITCH_ON},
      {ReceiverCall::GET_TEXTURE, SWITCH_ON},
      {ReceiverCall::STOP, SWITCH_OFF},
      {ReceiverCall::UPDATE, THINK},
      {ReceiverCall::OPEN, READ},
  };
  const char* const steps[] = {"attach message", "detach message", "init", "switched on", "switched off", "thinking", "read"};
  // The archive of a display, which its reading hands to the manager (the host's).
  std::vector<uint8_t> archive;
  {
    VSmartPtr<VElectronicDisplay_cl> source = new VElectronicDisplay_cl();
    source->m_sMovieFile = "Board.gfx";
    VArchive out;
    out.OpenForWriting();
    source->Serialize(out);
    archive = out.GetBuffer();
    out.Close();
  }
  for (const auto& c : calls) {
    for (bool destroyReceiver : {false, true}) {
      const std::string where = std::string(kReceiverCallNames[(int)c.call]) + " (" + steps[c.step] + ")" +
                                (destroyReceiver ? ", receiver destroyed too" : "");
      DisposingHost host;
      VSmartPtr<VElectronicDisplay_cl> display = new VElectronicDisplay_cl();
      display->SetMesh("Board.model");
      display->m_sMovieFile = "Board.gfx";
      display->SetReceiverType(VElectronicDisplay_cl::RECEIVER_SCALEFORM);
      host.m_Display = display.GetPtr();
      if (c.step != ATTACH && c.step != READ)
        display->MessageFunction(VElectronicDisplay_cl::MSG_ATTACH_SCALEFORM, (intptr_t)host.m_pReceiver.get(), 0);
      if (c.step == SWITCH_ON || c.step == SWITCH_OFF || c.step == THINK) display->InitFunction();
      if (c.step == SWITCH_ON) display->DisplayOff();
      VElectronicDisplay_cl* raw = display.GetPtr();
      host.m_spHeld = std::move(display);
      host.m_bReleaseHeld = true;
      host.Arm(c.call, DisposingHost::NO_DISPOSAL, destroyReceiver);
      switch (c.step) {
        case ATTACH:
          raw->MessageFunction(VElectronicDisplay_cl::MSG_ATTACH_SCALEFORM, (intptr_t)host.m_pReceiver.get(), 0);
          break;
        case DETACH:
          raw->MessageFunction(VElectronicDisplay_cl::MSG_DETACH_SCALEFORM, 0, 0);
          break;
        case INIT:
          raw->InitFunction();
          break;
        case SWITCH_ON:
          raw->DisplayOn();
          break;
        case SWITCH_OFF:
          raw->DisplayOff();
          break;
        case THINK:
          raw->ThinkFunction();
          break;
        case READ: {
          IVMovieReceiverManager_cl::SetInstance(0x10, &host);
          VArchive in;
          in.OpenForReading(archive.data(), archive.size());
          raw->Serialize(in);
          IVMovieReceiverManager_cl::SetInstance(0x10, nullptr);
          break;
        }
      }
      ASSERT_TRUE(host.m_bFired) << where;
      EXPECT_TRUE(host.m_bLivedAfterRoad) << where;  // held by the operation
      EXPECT_FALSE(host.m_Display) << where;
      EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 0) << where;
      if (host.m_pReceiver) { EXPECT_EQ(host.m_pReceiver->GetOwner(), nullptr) << where; }
      EXPECT_EQ(LibraryCensus().m_iRenderContexts, 0) << where;
      for (int i = 0; i < 3; ++i) Frame();
      for (const VisFrameRecordEntry_t& e : Vision::Renderer.GetLastFrameRecord().GetEntries())
        EXPECT_NE(e.m_sKind, "scaleform") << where;
      EXPECT_EQ(host.m_CallsWhileGone, std::vector<std::string>{}) << where;
    }
  }
}

}  // namespace
