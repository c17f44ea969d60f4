// An in-world movie display: a model entity whose surfaces show a movie (a Scaleform
// movie or an ".avi" video) that a receiver of the host's movie managers plays. For a
// Scaleform movie the display renders the movie alone into its renderable texture
// "<ElectronicDisplayTexture>" through its own render context and shows that texture on
// every surface; while it is off it shows its default texture (plain black without one).
// The display calls one receiver at a time and the receiver it calls names it (GetOwner).
// A receiver attached in place of another replaces it: the display lets go of the other
// without calling it (its owner cleared when it names this display) and shows what it
// shows when off until it is switched on again; the replaced receiver is never called
// again. A receiver detached, and one still attached when the display goes, is let go the
// same way; and a receiver holds its owner weakly, so it never names a display that is gone.
// A receiver destroyed while attached is forgotten: the display then shows what it shows
// when off and calls nothing until a receiver is attached again.
// Every operation that calls into the receiver or the host's manager is a call out and
// holds the display (VCallOutScope): a level change asked for inside it (removed entities
// disposed, DisposeAllEntities, a scene loaded or unloaded) waits for the next safe point,
// and the display goes on with its work meanwhile. A receiver may still be destroyed inside
// a call, and a display the host holds alone may be let go of there: it goes when the
// operation is over. After each call the display goes on only while someone besides its
// running operations holds it (or nobody held it: it is its maker's) and no disposal of it
// began during the call, and it uses what the call answered (the movie, the texture) only
// while the receiver it asked lives and is still the attached one.
#pragma once

#include "Base/VVarTableRegistrar.h"
#include "CutScene/Display/IVMovieReceiver_cl.h"
#include "Plugin/VMakerOfParts.h"
#include "Vision/Renderer/VisContextCamera_cl.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/Renderer/VisRenderableTexture_cl.h"
#include "Vision/VisBaseEntity_cl.h"

class V_EXPORT VElectronicDisplay_cl : public VisBaseEntity_cl, public VMakerOfParts<VElectronicDisplay_cl> {
 public:
  // Receiver types: the movie kinds and the attach messages that set them.
  enum { RECEIVER_SCALEFORM = 0x10, RECEIVER_AVI = 0x20 };
  enum { MSG_ATTACH_SCALEFORM = 17, MSG_DETACH_SCALEFORM = 18, MSG_ATTACH_AVI = 33, MSG_DETACH_AVI = 34 };
  static constexpr uint8_t ARCHIVE_VERSION = 2;
  // Texts read from an archive keep at most this many bytes (never half a character).
  static constexpr int MAX_TEXT_BYTES = 511;
  // The render-target formats: the preferred one when the device supports it, else the other.
  static constexpr int PREFERRED_TEXTURE_FORMAT = 66, FALLBACK_TEXTURE_FORMAT = 2;
  static constexpr const char* TEXTURE_NAME = "<ElectronicDisplayTexture>";

  VElectronicDisplay_cl() = default;
  ~VElectronicDisplay_cl() override;

  void Serialize(VArchive& ar) override;
  // Builds the display's context (and, for a Scaleform movie, its texture) and turns it
  // on; a texture size outside 1 to the video device's largest texture size leaves the
  // display off, with a log line. A context built before goes first (one context per
  // display), and a display on its way out (Plugin/VMakerOfParts.h) builds none.
  void InitFunction() override;
  using VMakerOfParts<VElectronicDisplay_cl>::IsOnItsWayOut;
  void DeInitFunction() override;
  // One operation that calls out: marks the call out and holds the display, and counts the
  // holds of the running operations (a de-init's too: Plugin/VMakerOfParts.h).
  class CallOut;
  void ThinkFunction() override;
  // 17 and 33 attach the receiver given in iParamA (letting go of one attached before);
  // 18 and 34 detach the attached one.
  void MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) override;
  void DisplayOn();
  void DisplayOff();

  // The attached receiver; null once it was detached or destroyed.
  IVMovieReceiver_cl* GetReceiver() const { return m_Receiver.Get(); }
  int GetReceiverType() const { return m_iReceiverType; }
  void SetReceiverType(int type) { m_iReceiverType = type; }
  int GetVolumeDistance() const { return m_iMaxVolumeDistance; }
  void SetVolumeDistance(int v) { m_iMaxVolumeDistance = v; }
  int GetTextureWidth() const { return m_iTextureWidth; }
  void SetTextureWidth(int v) { m_iTextureWidth = v; }
  int GetTextureHeight() const { return m_iTextureHeight; }
  void SetTextureHeight(int v) { m_iTextureHeight = v; }
  bool IsOn() const { return m_bOn; }
  VisRenderContext_cl* GetRenderContext() const { return m_spRenderContext.GetPtr(); }
  VisContextCamera_cl* GetContextCamera() const { return m_spContextCamera.GetPtr(); }
  VisRenderableTexture_cl* GetRenderableTexture() const { return m_spRenderableTexture.GetPtr(); }
  VTextureObject* GetDefaultTexture() const { return m_spDefaultTexture.GetPtr(); }

  int m_iMaxVolumeDistance = 3000;
  int m_iTextureWidth = 256;
  int m_iTextureHeight = 256;
  VString m_sMovieFile;
  VString m_sDefaultDisplayTextureFile;

  V_DECLARE_SERIAL(VElectronicDisplay_cl, V_EXPORT)
  V_DECLARE_VARTABLE(VElectronicDisplay_cl)

 private:
  // Both texture sizes lie within 1 and the video device's largest texture size.
  bool IsTextureSizeValid() const;
  // Every surface of the model shows the texture (through a custom texture set).
  void ShowOnSurfaces(VTextureObject* pTexture);
  void ReleaseContext();
  // The attached receiver, null when there is none; one destroyed since is forgotten here
  // (the display turns off without calling it).
  IVMovieReceiver_cl* Receiver();
  // Lets go of the receiver (its owner cleared when it still lives and names this display).
  void LetGoOfReceiver();
  // Nothing a receiver answered stays in use (its texture, its movie): a Scaleform display
  // shows what it shows when off, without calling any receiver.
  void ForgetReceiverOutput();
  // Makes the call on the attached receiver, when there is one, as a call out; false when
  // the display did not outlive it (it was destroyed, or its disposal began, meanwhile):
  // then nothing of the display may be touched.
  // Runs inside an operation's CallOut.
  template <class Call>
  bool CallReceiver(Call&& call);
  // Every holder but the running operations let go of the display.
  bool IsLetGoOf() const { return m_iCallHolds > 0 && GetRefCount() == m_iCallHolds; }

  VMovieReceiverRef m_Receiver;  // not owned: the host's manager attaches and detaches it
  int m_iReceiverType = 0;
  VisRenderContextPtr m_spRenderContext;
  VSmartPtr<VisContextCamera_cl> m_spContextCamera;
  VisRenderableTexturePtr m_spRenderableTexture;
  VTextureObjectPtr m_spDefaultTexture;
  bool m_bOn = false;
  int m_iCallHolds = 0;  // the references the running operations hold
};
