#include "CutScene/Display/VElectronicDisplay_cl.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "Base/VArchive.h"
#include "Base/VDispatch.h"
#include "Base/VLocale.h"
#include "Base/VNoThrow.h"
#include "Base/VPathHelper.h"
#include "CutScene/Display/VScaleformMovieExclusiveRenderLoop.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Vision/Renderer/VVideo.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisSurfaceTextureSet_cl.h"
#include "Vision/VWeakRef.h"
#include "Vision/Vision.h"

V_IMPLEMENT_SERIAL(VElectronicDisplay_cl, VisBaseEntity_cl, 0, &g_DawnReaverGameModule)

START_VAR_TABLE(VElectronicDisplay_cl, VisBaseEntity_cl, "VElectronicDisplay Property", 4, "VElectronicDisplay Entity")
  DEFINE_VAR_INT(VElectronicDisplay_cl, m_iMaxVolumeDistance, "Maxium Distance of volume", "3000", 0, 0)
  DEFINE_VAR_INT(VElectronicDisplay_cl, m_iTextureWidth, "Renderable TextureWidth", "256", 0, 0)
  DEFINE_VAR_INT(VElectronicDisplay_cl, m_iTextureHeight, "Renderable TextureHeight", "256", 0, 0)
  DEFINE_VAR_VSTRING(VElectronicDisplay_cl, m_sMovieFile, "Electronic display file(swf,avi,gfx)", "", 0, DISPLAY_HINT_FILEPATH,
                     "filepicker(.swf,.avi,.gfx)")
  DEFINE_VAR_VSTRING(VElectronicDisplay_cl, m_sDefaultDisplayTextureFile, "Default display texture file(.dds)", "", 0, DISPLAY_HINT_FILEPATH,
                     "filepicker(.dds)")
END_VAR_TABLE

IVMovieReceiverManager_cl* IVMovieReceiverManager_cl::ms_pScaleformReceiverManager = nullptr;
IVMovieReceiverManager_cl* IVMovieReceiverManager_cl::ms_pBandiformReceiverManager = nullptr;

void IVMovieReceiverManager_cl::SetInstance(int type, IVMovieReceiverManager_cl* pManager) {
  if (type & TYPE_SCALEFORM) ms_pScaleformReceiverManager = pManager;
  else if (type & TYPE_AVI) ms_pBandiformReceiverManager = pManager;
}

IVMovieReceiverManager_cl* IVMovieReceiverManager_cl::GetInstance(int type) {
  return (type & TYPE_SCALEFORM) ? ms_pScaleformReceiverManager : ms_pBandiformReceiverManager;
}

namespace {
// An archive text: at most 511 bytes, never ending inside a character of the code page.
bool ReadText(VArchive& ar, VString& out) {
  VString text;
  ar >> text;
  if (ar.IsInErrorState()) return false;
  const size_t keep = VLocale::CutLength(VLocale::GetCurrentCodePage(), text.AsChar(), strlen(text.AsChar()),
                                         (size_t)VElectronicDisplay_cl::MAX_TEXT_BYTES);
  out = std::string(text.AsChar(), keep).c_str();
  return true;
}
}  // namespace

IVMovieReceiver_cl::IVMovieReceiver_cl(VElectronicDisplay_cl* pOwner) : m_Owner(pOwner) {}

void IVMovieReceiver_cl::SetOwner(VElectronicDisplay_cl* pOwner) { m_Owner = pOwner; }

IVMovieReceiverManager_cl::~IVMovieReceiverManager_cl() {
  if (ms_pScaleformReceiverManager == this) ms_pScaleformReceiverManager = nullptr;
  if (ms_pBandiformReceiverManager == this) ms_pBandiformReceiverManager = nullptr;
}

VElectronicDisplay_cl::~VElectronicDisplay_cl() {
  SetOutForGood();
  // A receiver still attached must not keep pointing at a display that is gone. The
  // receiver's exception cannot go on from a destructor: it is reported (Base/VNoThrow.h).
  VNoThrow::Run("the destruction of a display (its receiver let go of)", [this] { LetGoOfReceiver(); });
  ReleaseContext();
}

void VElectronicDisplay_cl::LetGoOfReceiver() {
  // Forgotten before it hears: nothing of it stays with the display whatever it does.
  IVMovieReceiver_cl* receiver = m_Receiver.Get();
  m_Receiver.Reset();
  if (receiver && receiver->GetOwner() == this) receiver->SetOwner(nullptr);
}

class VElectronicDisplay_cl::CallOut {
 public:
#ifdef QV_CALL_OUT_SWEEP
  // The sweeps hear the operation at its own place.
  explicit CallOut(VElectronicDisplay_cl* pDisplay, const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                   const char* function = __builtin_FUNCTION())
      : m_Scope(pDisplay, file, line, function), m_pDisplay(pDisplay) {
    if (m_Scope.IsHeld()) ++m_pDisplay->m_iCallHolds;
  }
#else
  explicit CallOut(VElectronicDisplay_cl* pDisplay) : m_Scope(pDisplay), m_pDisplay(pDisplay) {
    if (m_Scope.IsHeld()) ++m_pDisplay->m_iCallHolds;
  }
#endif
  ~CallOut() {
    if (m_Scope.IsHeld()) --m_pDisplay->m_iCallHolds;
  }  // the scope lets go of the display after this: one let go of meanwhile goes here
  CallOut(const CallOut&) = delete;
  CallOut& operator=(const CallOut&) = delete;

 private:
  VCallOutScope<VElectronicDisplay_cl> m_Scope;
  VElectronicDisplay_cl* m_pDisplay;
};

template <class Call>
bool VElectronicDisplay_cl::CallReceiver(Call&& call) {
  IVMovieReceiver_cl* receiver = Receiver();
  if (!receiver) return true;
  // A disposal that began during the call has released what the display built (its
  // DeInitFunction ran), so the display goes on only when none did; one already running
  // when the call was made (the display's own DeInitFunction calling the receiver) goes on.
  const bool wasDisposed = IsObjectFlagSet(VIS_OBJECTFLAG_DISPOSED);
  call(receiver);
  return !IsLetGoOf() && (wasDisposed || !IsObjectFlagSet(VIS_OBJECTFLAG_DISPOSED));
}

IVMovieReceiver_cl* VElectronicDisplay_cl::Receiver() {
  if (IVMovieReceiver_cl* receiver = m_Receiver.Get()) return receiver;
  if (!m_Receiver.IsExpired()) return nullptr;
  // The host destroyed the receiver while it was attached.
  m_Receiver.Reset();
  ForgetReceiverOutput();
  return nullptr;
}

void VElectronicDisplay_cl::ForgetReceiverOutput() {
  if (m_iReceiverType & RECEIVER_SCALEFORM) {
    ShowOnSurfaces(m_spDefaultTexture);
    m_bOn = false;
    if (m_spRenderContext) {
      m_spRenderContext->SetRenderingEnabled(false);
      if (auto* loop = dynamic_cast<ElectronicDisplayRenderLoop::VScaleformMovieExclusiveRenderLoop*>(m_spRenderContext->GetRenderLoop()))
        while (!loop->GetMovies().empty()) loop->RemoveMovie(loop->GetMovies().back());
    }
  }
}

void VElectronicDisplay_cl::Serialize(VArchive& ar) {
  VisBaseEntity_cl::Serialize(ar);
  if (ar.IsInErrorState()) return;
  if (!ar.IsLoading()) {
    ar << ARCHIVE_VERSION << (int32_t)m_iTextureWidth << (int32_t)m_iTextureHeight << (int32_t)m_iMaxVolumeDistance;
    ar.WriteStringBinary(m_sDefaultDisplayTextureFile);
    ar.WriteStringBinary(m_sMovieFile);
    return;
  }
  uint8_t version = 0;
  int32_t width = 0, height = 0, distance = m_iMaxVolumeDistance;
  ar >> version >> width >> height;
  if (version >= 2) ar >> distance;
  VString defaultTexture, movie;
  if (ar.IsInErrorState() || !ReadText(ar, defaultTexture) || !ReadText(ar, movie)) return;
  m_iTextureWidth = width, m_iTextureHeight = height, m_iMaxVolumeDistance = distance;
  m_sDefaultDisplayTextureFile = defaultTexture;
  m_sMovieFile = movie;
  const bool avi = VPathHelper::HasExtension(m_sMovieFile, "avi");
  if (IVMovieReceiverManager_cl* manager = IVMovieReceiverManager_cl::GetInstance(avi ? RECEIVER_AVI : RECEIVER_SCALEFORM)) {
    const CallOut hostCode(this);  // the host's manager: a level change it asks for waits
    manager->AddReceiverEntity(this);
    if (IsLetGoOf()) return;  // it goes when the call is over
  }
  m_iReceiverType = avi ? RECEIVER_AVI : RECEIVER_SCALEFORM;
}

void VElectronicDisplay_cl::MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) {
  if (iID == MSG_ATTACH_SCALEFORM || iID == MSG_ATTACH_AVI) {
    auto* receiver = reinterpret_cast<IVMovieReceiver_cl*>(iParamA);
    if (!receiver) return;
    // A receiver attached in place of another: the display lets go of the other without
    // calling it (it names the display no more, and nothing it answered stays in use)
    // before it takes the new one.
    if (IVMovieReceiver_cl* previous = Receiver(); previous && previous != receiver) {
      LetGoOfReceiver();
      ForgetReceiverOutput();
    }
    m_Receiver = receiver;
    m_iReceiverType = iID;
    receiver->SetOwner(this);
    // The last call here (the host may let go of the display inside it); the name is a
    // copy, so that it outlives the display.
    const VString movie = m_sMovieFile;
    const CallOut hostCode(this);
    receiver->Open(movie);
  } else if (iID == MSG_DETACH_SCALEFORM || iID == MSG_DETACH_AVI) {
    IVMovieReceiver_cl* receiver = Receiver();
    if (!receiver) return;
    LetGoOfReceiver();
    const CallOut hostCode(this);
    receiver->Close();  // the last call here
  }
}

bool VElectronicDisplay_cl::IsTextureSizeValid() const {
  const int maxSize = Vision::Video.GetMaxTextureSize();
  return m_iTextureWidth >= 1 && m_iTextureWidth <= maxSize && m_iTextureHeight >= 1 && m_iTextureHeight <= maxSize;
}

void VElectronicDisplay_cl::InitFunction() {
  // A display on its way out builds nothing (what hears its going may initialise it again).
  if (IsOnItsWayOut()) return;
  const CallOut callsOut(this);  // the receiver's calls
  VisBaseEntity_cl::InitFunction();
  // One context per display: the one an earlier init built leaves the renderer first.
  ReleaseContext();
  if (!Receiver() || !GetMesh()) return;
  // The sizes come from the scene's archive or the editor: a texture the device cannot
  // make is not asked for, and the display stays off.
  if (!IsTextureSizeValid()) {
    CDebugLog::GetInstance()->ShowLog(0, "ElectronicDisplay [%s] : texture size %d x %d is outside 1 to %d, the display stays off",
                                      GetEntityKey(), m_iTextureWidth, m_iTextureHeight, Vision::Video.GetMaxTextureSize());
    m_bOn = false;
    return;
  }
  m_spContextCamera = new VisContextCamera_cl();
  m_spRenderContext = new VisRenderContext_cl();
  m_spRenderContext->SetName("ElectronicDisplay");
  m_spRenderContext->SetCamera(m_spContextCamera);
  m_spRenderContext->SetFOV(90.0f, 90.0f);
  m_spRenderContext->SetSize(m_iTextureWidth, m_iTextureHeight);
  m_spRenderContext->SetClipPlanes(5.0f, 30000.0f);
  if (m_iReceiverType & RECEIVER_SCALEFORM) {
    VisRenderableTextureConfig_t config;
    config.m_iWidth = m_iTextureWidth;
    config.m_iHeight = m_iTextureHeight;
    config.m_iFormat = Vision::Video.IsTextureFormatSupported(PREFERRED_TEXTURE_FORMAT, VVideo::VVIDEO_TEXTUREUSAGE_RENDERTARGET)
                           ? PREFERRED_TEXTURE_FORMAT
                           : FALLBACK_TEXTURE_FORMAT;
    m_spRenderableTexture = Vision::TextureManager.CreateRenderableTexture(TEXTURE_NAME, config);
    m_spRenderContext->SetRenderTarget(0, m_spRenderableTexture);
    m_spRenderContext->SetRenderingEnabled(m_bOn);
    m_spRenderContext->SetUserData(this);
    VSmartPtr<ElectronicDisplayRenderLoop::VScaleformMovieExclusiveRenderLoop> loop =
        new ElectronicDisplayRenderLoop::VScaleformMovieExclusiveRenderLoop();
    m_spRenderContext->SetRenderLoop(loop);
    Vision::Renderer.AddContext(m_spRenderContext);
    // Each call may be the receiver's last (the host's movie system may let it go) and the
    // display's (the host may dispose of it: its DeInitFunction then released all this).
    // What the calls are given is held here, so that it outlives a display that goes.
    const VisRenderableTexturePtr texture = m_spRenderableTexture;
    const VisRenderContextPtr context = m_spRenderContext;
    // The movie lives as long as the receiver that answered it: it goes into the loop only
    // while that receiver lives and is still attached.
    VScaleformMovieInstance* movie = nullptr;
    VMovieReceiverRef asked;
    if (!CallReceiver([&](IVMovieReceiver_cl* receiver) {
          asked = receiver;
          movie = receiver->GetMovie();
        }))
      return;
    if (asked.Get() && asked.Get() == Receiver()) loop->AddMovie(movie);
    if (!CallReceiver([&](IVMovieReceiver_cl* receiver) { receiver->SetRenderableTexture(texture); })) return;
    if (!CallReceiver([&](IVMovieReceiver_cl* receiver) { receiver->SetRenderContext(context); })) return;
    m_spDefaultTexture = m_sDefaultDisplayTextureFile.IsEmpty() ? Vision::TextureManager.GetPlainBlackTexture()
                                                                  : Vision::TextureManager.Load2DTexture(m_sDefaultDisplayTextureFile);
    if (m_spRenderableTexture) m_spRenderableTexture->AddResourceFlag(0x200);
    DisplayOn();
  } else if (m_iReceiverType & RECEIVER_AVI) {
    DisplayOn();
  }
}

void VElectronicDisplay_cl::ReleaseContext() {
  if (!m_spRenderContext) return;
  m_spRenderContext->SetRenderTarget(0, nullptr);
  m_spRenderContext->SetRenderLoop(nullptr);
  m_spRenderContext->SetUserData(nullptr);
  Vision::Renderer.RemoveContext(m_spRenderContext);
  m_spRenderContext = nullptr;
}

void VElectronicDisplay_cl::DeInitFunction() {
  // The manager and the receiver are the host's: the display is held while it lets go of
  // what it built, whoever lets go of it meanwhile. What they do may initialise it again:
  // it is on its way out and builds nothing while this runs (Plugin/VMakerOfParts.h: its own
  // CallOut, opened by the one call).
  const auto deInit = BeginDeInit();
  // Every step runs whatever the host's manager or receiver throws: the display leaves the
  // renderer, its receiver stops and lets go of it; then the first exception goes on.
  VFirstThrow throws;
  VisBaseEntity_cl::DeInitFunction();
  const int kind = m_iReceiverType & RECEIVER_SCALEFORM ? RECEIVER_SCALEFORM : RECEIVER_AVI;
  throws.Run("a display's de-init (its manager)", [this, kind] {
    if (IVMovieReceiverManager_cl* manager = IVMovieReceiverManager_cl::GetInstance(kind)) manager->RemoveReceiverEntity(this);
  });
  ReleaseContext();
  m_spContextCamera = nullptr;
  m_spDefaultTexture = nullptr;
  throws.Run("a display's de-init (its receiver stopped)", [this] { DisplayOff(); });
  // A receiver the manager left attached lets go of the display that goes.
  throws.Run("a display's de-init (its receiver let go of)", [this] { LetGoOfReceiver(); });
  throws.Rethrow();
}

void VElectronicDisplay_cl::ThinkFunction() {
  if (IVMovieReceiver_cl* receiver = Receiver()) {
    const CallOut hostCode(this);
    receiver->Update();  // the last call here
  }
}

void VElectronicDisplay_cl::ShowOnSurfaces(VTextureObject* pTexture) {
  if (!GetMesh()) return;
  VSmartPtr<VisSurfaceTextureSet_cl> set = CreateCustomTextureSet(true);
  if (!set) return;
  for (const VisSurfacePtr& surface : set->GetSurfaces()) surface->SetBaseTexture(pTexture);
  set->GetDefaultTextures()->SetBaseTexture(pTexture);
  SetCustomTextureSet(set);
}

void VElectronicDisplay_cl::DisplayOn() {
  if (!Receiver()) return;
  const CallOut callsOut(this);
  if (!CallReceiver([](IVMovieReceiver_cl* receiver) { receiver->Play(); })) return;
  if (!(m_iReceiverType & RECEIVER_SCALEFORM)) return;
  // The receiver may have gone while it started; the texture lives as long as the
  // receiver that answered it, and is shown only while that one lives and is attached.
  VTextureObject* texture = nullptr;
  VMovieReceiverRef asked;
  if (!CallReceiver([&](IVMovieReceiver_cl* receiver) {
        asked = receiver;
        texture = receiver->GetTexture();
      }))
    return;
  if (!asked.Get() || asked.Get() != Receiver()) return;
  ShowOnSurfaces(texture);
  m_bOn = true;
  if (m_spRenderContext) m_spRenderContext->SetRenderingEnabled(true);
}

void VElectronicDisplay_cl::DisplayOff() {
  if (!Receiver()) return;
  const CallOut callsOut(this);
  if (!CallReceiver([](IVMovieReceiver_cl* receiver) { receiver->Stop(); })) return;
  if (!(m_iReceiverType & RECEIVER_SCALEFORM)) return;
  ShowOnSurfaces(m_spDefaultTexture);
  m_bOn = false;
  if (m_spRenderContext) m_spRenderContext->SetRenderingEnabled(false);
}

namespace ElectronicDisplayRenderLoop {

void VScaleformMovieExclusiveRenderLoop::OnDoRenderLoop(void* pUserData) {
  bool cleared = false;
  if (pUserData) {
    VisRenderLoopHelper_cl& helper = VisRenderLoopHelper_cl::GetInstance();
    helper.ClearScreen(VisRenderLoopHelper_cl::VIS_ALLBUFFERS, 0, 1.0f);
    int x = 0, y = 0, w = 0, h = 0;
    if (VisRenderContext_cl* c = VisRenderContext_cl::GetCurrentContext()) c->GetViewport(x, y, w, h);
    IVRender2DInterface* overlay = helper.BeginOverlayRendering();
    overlay->DrawSolidQuad((float)x, (float)y, (float)(x + w), (float)(y + h), 0, 2);
    helper.EndOverlayRendering();
    cleared = true;
  }
  if (m_Movies.empty()) return;
  VisScaleformRenderHookDataObject_cl data(nullptr, &m_Movies, RENDER_FLAGS, cleared);
  VScaleformManager::GlobalManager().RaiseRenderHook(data);
}

void VScaleformMovieExclusiveRenderLoop::AddMovie(VScaleformMovieInstance* pMovie) {
  if (!pMovie) return;
  for (const VScaleformMovieInstancePtr& m : m_Movies)
    if (m.GetPtr() == pMovie) return;
  m_Movies.emplace_back(pMovie);
}

void VScaleformMovieExclusiveRenderLoop::RemoveMovie(VScaleformMovieInstance* pMovie) {
  std::erase_if(m_Movies, [pMovie](const VScaleformMovieInstancePtr& m) { return m.GetPtr() == pMovie; });
}

}  // namespace ElectronicDisplayRenderLoop
