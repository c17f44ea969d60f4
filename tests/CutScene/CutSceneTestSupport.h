// Shared pieces of the cut-scene tests: an engine with a renderer and a writable
// data root, a recorder of the hub requests, and a clip that records its calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "CutScene/Timeline/CutScene.h"
#include "CutScene/Clips/CutSceneClip.h"
#include "CutScene/Timeline/CutSceneGroup.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Support/DebugLogLevel.h"
#include "Support/EngineScopes.h"
#include "Support/TempDir.h"
#include "Support/TestHandle.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

inline QuenvarelCallbackManager_cl& Hub() { return QuenvarelCallbacks::Callbacks; }

// Every library-to-host hub request as one line: "member: fields".
class HubRecorder : public IVisCallbackHandler_cl {
 public:
  HubRecorder() {
    for (int i = 0; i < QuenvarelCallbackManager_cl::MEMBER_COUNT; ++i) Hub().GetMember(i)->RegisterCallback(this);
  }
  ~HubRecorder() override {
    for (int i = 0; i < QuenvarelCallbackManager_cl::MEMBER_COUNT; ++i) Hub().GetMember(i)->DeregisterCallback(this);
  }
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    char text[1024];
    VCallback* s = d->m_pSender;
    if (s == &Hub().OnScreenFade) {
      auto* o = static_cast<VScreenFadeSeqObject_cl*>(d);
      snprintf(text, sizeof(text), "5: mode %d time %g colour %d,%d,%d,%d keep %d", o->m_iFadeType, o->m_fTime, o->m_Color.r,
               o->m_Color.g, o->m_Color.b, o->m_Color.a, o->m_bKeepState);
    } else if (s == &Hub().OnPlayerVisible) {
      snprintf(text, sizeof(text), "10: %d", static_cast<VPlayerVisibleDataObject_cl*>(d)->m_bVisible);
    } else if (s == &Hub().OnMonsterVisible) {
      snprintf(text, sizeof(text), "11: %d", static_cast<VMonsterVisibleDataObject_cl*>(d)->m_bVisible);
    } else if (s == &Hub().OnMuteBGM) {
      snprintf(text, sizeof(text), "12: %d", static_cast<VMuteBGMDataObject_cl*>(d)->m_bEnableBGM);
    } else if (s == &Hub().OnFmodEventRemove) {
      snprintf(text, sizeof(text), "9: %s", static_cast<VFmodEventRemoveDataObject_cl*>(d)->m_sSoundPath.AsChar());
    } else if (s == &Hub().OnFlashFunctionCall) {
      auto* o = static_cast<VFlashFunctionCallDataObject_cl*>(d);
      snprintf(text, sizeof(text), "3: %s %s %s %s %s %s", o->m_sFlashPath.AsChar(), o->m_sFunctionName.AsChar(), o->m_sParam1.AsChar(),
               o->m_sParam2.AsChar(), o->m_sParam3.AsChar(), o->m_sParam4.AsChar());
    } else if (s == &Hub().OnFlashFunctionEnd) {
      auto* o = static_cast<VFlashFunctionEndDataObject_cl*>(d);
      snprintf(text, sizeof(text), "7: %s %s", o->m_sFlashPath.AsChar(), o->m_sFunctionName.AsChar());
    } else if (s == &Hub().OnMyPlayerAction) {
      auto* o = static_cast<VMyPlayerActionDataObject_cl*>(d);
      snprintf(text, sizeof(text), "4: %d %s %s %g,%g,%g %g %d", o->m_bVisible, o->m_sAnimationName.AsChar(), o->m_sTargetName.AsChar(),
               o->m_vOffset.x, o->m_vOffset.y, o->m_vOffset.z, o->m_fRotation, o->m_bNameTitleVisible);
    } else if (s == &Hub().OnEssenceofDawn) {
      auto* o = static_cast<VEssenceofDawnObject_cl*>(d);
      snprintf(text, sizeof(text), "16: %d %s %s %g,%g,%g %g", o->m_bVisible, o->m_sAnimationName.AsChar(), o->m_sTargetName.AsChar(),
               o->m_vOffset.x, o->m_vOffset.y, o->m_vOffset.z, o->m_fRotation);
    } else if (s == &Hub().OnMoviePlay || s == &Hub().OnMovieUpdate) {
      auto* o = static_cast<VMoviePlay_cl*>(d);
      snprintf(text, sizeof(text), "%d: %s %d", s == &Hub().OnMoviePlay ? 30 : 31, o->m_sMovieFile.AsChar(), o->m_bLetterBox);
    } else {
      snprintf(text, sizeof(text), "%s", s ? s->GetName() : "?");
    }
    m_Lines.push_back(text);
  }
  const std::vector<std::string>& Lines() const { return m_Lines; }
  void Clear() { m_Lines.clear(); }

 private:
  std::vector<std::string> m_Lines;
};

// A clip that records the calls it gets ("Call", "Update 0.1", "End 1", ...).
class RecordingClip : public CutSceneClip {
 public:
  explicit RecordingClip(CutScene* cs, float start = 0.0f, std::vector<std::string>* log = nullptr)
      : CutSceneClip(cs, CutSceneClip::VisiblePlayers), m_pLog(log ? log : &m_Own) {
    SetStartTime(start);
  }
  void Call(VisBaseEntity_cl* p) override {
    m_pPlayerAtCall = p;
    Add("Call");
  }
  void Update(float step) override { Add("Update " + Num(step)); }
  void End(bool reached) override { Add(std::string("End ") + (reached ? "1" : "0")); }
  void SetCurrentTime(float t) override { Add("Seek " + Num(t)); }
  void Paused() override { Add("Paused"); }
  void Resume() override { Add("Resume"); }
  void PreLoad() override { Add("PreLoad"); }
  void SetCutSceneSpeed(float s) override { Add("Speed " + Num(s)); }
  CutSceneClip* Clone() const override { return CloneInto(new RecordingClip(GetCutScene(), GetStartTime(), m_pLog)); }
  int Count(const std::string& what) const {
    int n = 0;
    for (const std::string& s : *m_pLog)
      if (s == GetNameText() + what) ++n;
    return n;
  }
  std::vector<std::string>& Log() { return *m_pLog; }
  VisBaseEntity_cl* m_pPlayerAtCall = nullptr;

 private:
  static std::string Num(float v) {
    char b[32];
    snprintf(b, sizeof(b), "%g", v);
    return b;
  }
  std::string GetNameText() const { return *GetName() ? std::string(GetName()) + " " : std::string(); }
  void Add(const std::string& s) { m_pLog->push_back(GetNameText() + s); }
  std::vector<std::string> m_Own;
  std::vector<std::string>* m_pLog;
};

// The engine running, video 640x480, a forward renderer in slot 0 whose context
// is the main one, and a temporary directory as the writable data root.
class CutSceneEngine : public ::testing::Test {
 protected:
  DebugLogLevelScope m_LogLevel;
  void SetUp() override {
    Vision::Init();
    // In the editor a pause or a seek (the host's too, at any call out) freezes the engine clock.
    m_Clock.emplace();
    Vision::Video.Initialize(640, 480);
    m_spRenderer = new VForwardRenderingSystem();
    m_spRenderer->InitializeRenderer();
    Vision::Renderer.SetRendererNode(0, m_spRenderer);
    VisRenderContext_cl::SetMainRenderContext(m_spRenderer->GetReferenceContext());
    VFileAccessManager::GetInstance().AddDataRoot(m_Dir.Path().c_str(), true);
    m_LogLevel.Set(2);
    Vision::Error.ClearRecords();
  }
  void TearDown() override {
    // The effects the scene manager made on the renderer for what the test showed go first.
    VQuenvarelSceneManager::GetInstance()->Destroy();
    Vision::Editor.SetMode(VisEditorManager_cl::EDITORMODE_NONE);
    Vision::Editor.SetInEditor(false);
    m_Clock.reset();  // the clock's freeze as the test found it
    VisRenderContext_cl::SetMainRenderContext(nullptr);
    Vision::Renderer.Reset();
    m_spRenderer = nullptr;
    VFileAccessManager::GetInstance().ClearDataRoots();
    Vision::DeInit();
  }
  // A frame of dt seconds through the real frame driver.
  static void Frame(float dt = 0.1f) { Vision::RunFrame(dt); }
  std::string File(const std::string& name) const { return m_Dir.File(name); }
  static bool LogContains(const char* text) {
    for (const std::string& line : Vision::Error.GetSystemMessages())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  TempDir m_Dir;
  VSmartPtr<VForwardRenderingSystem> m_spRenderer;
  std::optional<FrozenClockScope> m_Clock;
};

// Runs xmllint --noout on a file when the tool is there; true when it accepts it
// (or is missing).
inline bool XmllintAccepts(const std::string& file) {
  if (system("command -v xmllint >/dev/null 2>&1") != 0) return true;
  return system(("xmllint --noout '" + file + "' 2>/dev/null").c_str()) == 0;
}
