// A movie shown on an in-world display (VElectronicDisplay_cl): implemented by the
// host's movie receiver managers (Scaleform movies, ".avi" videos), which attach a
// receiver to a display with the display's messages 17 or 33 and detach it with 18
// or 34. The display calls the receiver in the order its operations give; each call is
// a call out of the library (VDispatch.h), so a level change the receiver asks for
// inside it waits for the next safe point.
//
// A receiver names the display that calls it (GetOwner). A display lets go of its
// receiver when it is detached, when another receiver is attached in its place, and
// when the display goes; a receiver let go names that display no more. The owner is
// held weakly (VWeakRef): once the engine disposed of the display, or it was destroyed,
// GetOwner() answers null whoever forgot to clear it.
//
// A receiver may go before the displays it is attached to (the host shuts its movie
// system down before the scene): a display holds its receiver through a
// VMovieReceiverRef, which answers null once the receiver is destroyed, and never calls
// it again. A manager that is destroyed while installed uninstalls itself.
#pragma once

#include <memory>

#include "Base/VString.h"
#include "Vision/VWeakRef.h"

class VElectronicDisplay_cl;
class IVMovieReceiverManager_cl;
class VTextureObject;
class VisRenderableTexture_cl;
class VisRenderContext_cl;
class VScaleformMovieInstance;

class V_EXPORT IVMovieReceiver_cl {
 public:
  IVMovieReceiver_cl() = default;
  explicit IVMovieReceiver_cl(VElectronicDisplay_cl* pOwner);
  virtual ~IVMovieReceiver_cl() {
    m_spLife.reset();  // every reference to the receiver answers null from now on
    m_Owner.Reset();
    m_pManager = nullptr;
  }
  IVMovieReceiver_cl(const IVMovieReceiver_cl&) = delete;
  IVMovieReceiver_cl& operator=(const IVMovieReceiver_cl&) = delete;

  // Opens the movie (when attached, with the display's movie file).
  virtual void Open(const VString& movie) = 0;
  // Closes it (when detached).
  virtual void Close() = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  // The texture the movie plays into.
  virtual VTextureObject* GetTexture() = 0;
  // The display's renderable texture and render context (Scaleform movies).
  virtual void SetRenderableTexture(VisRenderableTexture_cl* pTexture) = 0;
  virtual void SetRenderContext(VisRenderContext_cl* pContext) = 0;
  // Once a frame, from the display's think function.
  virtual void Update() = 0;
  virtual void ChangeMovie(const char* movie) {}
  // The movie object the display's render loop renders (Scaleform movies).
  virtual VScaleformMovieInstance* GetMovie() = 0;

  // The display that calls the receiver; null when none does, and once that display was
  // disposed of or destroyed.
  VElectronicDisplay_cl* GetOwner() const { return m_Owner.Get(); }
  void SetOwner(VElectronicDisplay_cl* pOwner);
  IVMovieReceiverManager_cl* GetManager() const { return m_pManager; }
  void SetManager(IVMovieReceiverManager_cl* pManager) { m_pManager = pManager; }

 private:
  friend class VMovieReceiverRef;
  VWeakRef<VElectronicDisplay_cl> m_Owner;  // not owned: the display answers while the engine keeps it
  IVMovieReceiverManager_cl* m_pManager = nullptr;
  std::shared_ptr<const char> m_spLife = std::make_shared<const char>(0);  // lives as long as the receiver
};

// A weak reference to a receiver: it answers the receiver until the receiver is
// destroyed, and null from then on. It keeps nothing alive.
class V_EXPORT VMovieReceiverRef {
 public:
  VMovieReceiverRef() = default;
  VMovieReceiverRef& operator=(IVMovieReceiver_cl* pReceiver) {
    m_pReceiver = pReceiver;
    m_wpLife = pReceiver ? pReceiver->m_spLife : std::weak_ptr<const char>();
    return *this;
  }
  IVMovieReceiver_cl* Get() const { return m_wpLife.expired() ? nullptr : m_pReceiver; }
  // A receiver was set and has been destroyed since.
  bool IsExpired() const { return m_pReceiver && m_wpLife.expired(); }
  void Reset() { *this = nullptr; }

 private:
  IVMovieReceiver_cl* m_pReceiver = nullptr;  // read only while m_wpLife answers
  std::weak_ptr<const char> m_wpLife;
};

// The base of the host's receiver managers: one is installed for Scaleform movies
// (type bit 0x10) and one for ".avi" videos (bit 0x20).
class V_EXPORT IVMovieReceiverManager_cl {
 public:
  enum { TYPE_SCALEFORM = 0x10, TYPE_AVI = 0x20 };
  // A manager still installed uninstalls itself.
  virtual ~IVMovieReceiverManager_cl();
  virtual bool AddReceiverEntity(VElectronicDisplay_cl* pDisplay) { return false; }
  virtual bool RemoveReceiverEntity(VElectronicDisplay_cl* pDisplay) { return false; }

  // Installs the manager for type bit 0x10, else for bit 0x20; other types are ignored.
  static void SetInstance(int type, IVMovieReceiverManager_cl* pManager);
  // The Scaleform manager for a type with bit 0x10, else the ".avi" manager (null when none).
  static IVMovieReceiverManager_cl* GetInstance(int type);

  static IVMovieReceiverManager_cl* ms_pScaleformReceiverManager;
  static IVMovieReceiverManager_cl* ms_pBandiformReceiverManager;
};
