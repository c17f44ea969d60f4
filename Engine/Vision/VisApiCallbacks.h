// The engine's callback manager: one VisCallback_cl per engine event.
#pragma once

#include <string>
#include <vector>

#include "Base/VCallback.h"

class VISION_APIFUNC VisCallbackManager_cl {
 public:
  VisCallbackManager_cl();

  VisCallback_cl OnEngineInit;                 // first member; raised once when the engine starts
  VisCallback_cl OnEngineDeInit;
  VisCallback_cl OnWorldInit;
  VisCallback_cl OnWorldDeInit;                // log name "OnWorldDeInit": the world is torn down
  VisCallback_cl OnBeforeSceneLoaded;          // log name "OnBeforeSceneLoaded": the scene unloads
  VisCallback_cl OnAfterSceneLoaded;
  VisCallback_cl OnSceneLoadFinished;          // VisSceneLoadedDataObject_cl with the scene's file name
  VisCallback_cl OnBeforeSceneUnloaded;
  VisCallback_cl OnAfterSceneUnloaded;
  VisCallback_cl OnPerFrameSceneUpdate;        // every frame, before the entities think
  VisCallback_cl OnPerFrameSceneUpdateLate;    // every frame, after the entities think
  VisCallback_cl OnFrameUpdatePreRender;
  VisCallback_cl OnRenderPassHook;             // VisRenderHookDataObject_cl with the entry constant
  VisCallback_cl OnEditorModeChanged;          // VisEditorModeChangedDataObject_cl
  VisCallback_cl OnVideoInitialized;           // VisVideoChangedDataObject_cl
  VisCallback_cl OnVideoSizeChanged;           // VisVideoChangedDataObject_cl
  VisCallback_cl OnVideoDeinitializing;
  VisCallback_cl OnEditorViewResized;          // VisVideoChangedDataObject_cl (view width and height)
  VisCallback_cl OnSceneSetupRequest;
  VisCallback_cl OnEffectsReleaseRequest;
  VisCallback_cl OnRendererNodeRemoved;        // VisRendererNodeDataObject_cl
  VisCallback_cl OnRendererNodeChanged;
  VisCallback_cl OnReassignShaders;
  VisCallback_cl OnVisibilityPerformed;        // VisVisibilityDataObject_cl: a collector has determined a context's view

  // Every member, in declaration order, with its name (tests walk them to prove
  // that nothing of a plug-in stays registered).
  const std::vector<std::pair<const char*, VisCallback_cl*>>& GetAll() const { return m_All; }

 private:
  std::vector<std::pair<const char*, VisCallback_cl*>> m_All;
};

class VISION_APIFUNC VisSceneLoadedDataObject_cl : public IVisCallbackDataObject_cl {
 public:
  VisSceneLoadedDataObject_cl(VCallback* sender, const char* sceneFile)
      : IVisCallbackDataObject_cl(sender), m_szSceneFileName(sceneFile ? sceneFile : "") {}
  const char* m_szSceneFileName;
};

class VISION_APIFUNC VisEditorModeChangedDataObject_cl : public IVisCallbackDataObject_cl {
 public:
  VisEditorModeChangedDataObject_cl(VCallback* sender, int oldMode, int newMode)
      : IVisCallbackDataObject_cl(sender), m_eOldMode(oldMode), m_eNewMode(newMode) {}
  int m_eOldMode;
  int m_eNewMode;
};

class VISION_APIFUNC VisVideoChangedDataObject_cl : public IVisCallbackDataObject_cl {
 public:
  VisVideoChangedDataObject_cl(VCallback* sender, int width, int height)
      : IVisCallbackDataObject_cl(sender), m_iWidth(width), m_iHeight(height) {}
  int m_iWidth;
  int m_iHeight;
};

class VisRenderContext_cl;
class VISION_APIFUNC VisRenderHookDataObject_cl : public IVisCallbackDataObject_cl {
 public:
  VisRenderHookDataObject_cl(VCallback* sender, unsigned int entryConst, VisRenderContext_cl* ctx = nullptr)
      : IVisCallbackDataObject_cl(sender), m_iEntryConst(entryConst), m_pContext(ctx) {}
  unsigned int m_iEntryConst;
  VisRenderContext_cl* m_pContext;
};

class IVRendererNode;
class VISION_APIFUNC VisRendererNodeDataObject_cl : public IVisCallbackDataObject_cl {
 public:
  VisRendererNodeDataObject_cl(VCallback* sender, IVRendererNode* node) : IVisCallbackDataObject_cl(sender), m_pRendererNode(node) {}
  IVRendererNode* m_pRendererNode;
};

class IVisVisibilityCollector_cl;
class VISION_APIFUNC VisVisibilityDataObject_cl : public IVisCallbackDataObject_cl {
 public:
  VisVisibilityDataObject_cl(VCallback* sender, IVisVisibilityCollector_cl* collector, VisRenderContext_cl* ctx)
      : IVisCallbackDataObject_cl(sender), m_pCollector(collector), m_pContext(ctx) {}
  IVisVisibilityCollector_cl* m_pCollector;
  VisRenderContext_cl* m_pContext;
};
