// Object screenshots: renders one character, one entity or one placed prefab alone
// into an off-screen texture of the video size ("RenderTargetObjectTexture", drawn
// by the context "RenderTargetObject", which is not on the renderer node: it renders
// only when a capture runs it) and saves it as a PNG file. Every capture ends with
// the manager uninitialised; GetInstance initialises it again.
//
// Files are data paths (the file layer's writable root). A path that would leave the
// data root, or a file that cannot be written, shows "Screenshot could not be saved!
// Write protection?" and writes a log line; the PNG is written under a fresh
// temporary name in the same directory and put in place whole, so no partial file is
// left behind and no link planted in the folder is followed.
#pragma once

#include "Base/VCallback.h"
#include "Renderer/Capture/VRenderTargetObjectRenderLoop.h"
#include "Vision/Renderer/IVRendererNode.h"
#include "Vision/Renderer/VisRenderableTexture_cl.h"

class CMover;
class VisBaseEntity_cl;
struct VPrefabInstanceInfo;

class V_EXPORT VRenderTargetObjectManager : public IVisCallbackHandler_cl {
 public:
  // The texts shown on screen after a capture.
  static constexpr const char* SAVED_MESSAGE = "Saved Target screenshot ...";
  static constexpr const char* FAILED_MESSAGE = "Screenshot could not be saved! Write protection?";

  // The singleton (made on first use), initialised on every call. A host that ends it
  // at its set-up's log line gets another one, made and initialised (after 16 rounds of
  // ending every one made, none).
  static VRenderTargetObjectManager* GetInstance();
  // Ends the singleton (the plug-in's shut-down): nothing stays hooked on the engine.
  // Called while the singleton captures (from a draw) or writes its set-up's log line, it
  // leaves the engine's callbacks at once and is deleted when that capture or set-up
  // returns.
  static void DestroyInstance();
  static bool HasInstance();

  ~VRenderTargetObjectManager() override;
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

  bool Init();
  void DeInit();
  bool IsInitialized() const { return m_bInitialized; }

  // Capture one object into the file (nothing without a render loop). Each returns
  // whether the file was written.
  bool SavePNGMover(const char* szFile, CMover* pMover);
  bool SavePNGEntity(const char* szFile, VisBaseEntity_cl* pEntity);
  bool SavePNGPrefab(const char* szFile, VPrefabInstanceInfo* pPrefab);

  IVRendererNode* GetRendererNode() const { return m_spNode; }
  VisRenderContext_cl* GetContext() const { return m_spContext; }
  VRenderTargetObjectRenderLoop* GetRenderLoop() const { return m_spRenderLoop; }
  VisRenderableTexture_cl* GetTexture() const { return m_spTexture; }

 private:
  VRenderTargetObjectManager();
  enum Target_e { TARGET_MOVER, TARGET_ENTITY, TARGET_PREFAB };
  bool Capture(const char* szFile, Target_e eKind, void* pTarget);
  void Unhook();
  // Notes the context current now, unless it is the capture's own (DeInit makes it current again).
  void NoteContextFound();
  // Ends an operation's call out; deletes the manager when it was ended meanwhile and no
  // other operation of it is still calling out (nothing of it may be touched afterwards).
  void EndCallOut();
  // Writes the texture as PNG to the data path; false (logged) on any failure.
  static bool WriteFile(const char* szFile, VisRenderableTexture_cl* pTexture);

  IVRendererNodePtr m_spNode;
  bool m_bInitialized = false;
  bool m_bCapturing = false;
  int m_iCallsOut = 0;             // operations calling out now (a capture, the set-up's line)
  bool m_bDestroyPending = false;  // ended during one of them: deleted when the last returns
  VisRenderContextPtr m_spContext;
  // The context that was current when the capture's own was activated: current again once the
  // manager lets go of its context (the shot written, or a de-init before one).
  VisRenderContextPtr m_spContextFound;
  VRenderTargetObjectRenderLoopPtr m_spRenderLoop;
  VisRenderableTexturePtr m_spTexture;
};
