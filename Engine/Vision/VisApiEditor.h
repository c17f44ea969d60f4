// The editor is a mode of the engine: a flag (running inside the level editor)
// and a mode (0 editing, 1 to 3 the scene runs).
#pragma once

#include <string>

#include "Base/VBase.h"

class VISION_APIFUNC VisEditorManager_cl {
 public:
  enum EditorMode_e { EDITORMODE_NONE = 0, EDITORMODE_ANIMATING = 1, EDITORMODE_PLAYING_IN_EDITOR = 2, EDITORMODE_PLAYING_IN_GAME = 3 };

  bool IsInEditor() const { return m_bInEditor; }
  void SetInEditor(bool inEditor) { m_bInEditor = inEditor; }
  int GetMode() const { return m_iMode; }
  // Changes the mode and raises Vision::Callbacks.OnEditorModeChanged when it differs.
  void SetMode(int mode);
  // Inside the editor, run-time behaviour runs only while the scene runs (modes 1 to 3).
  bool IsAnimatingOrPlaying() const { return m_iMode >= 1 && m_iMode <= 3; }
  // File name of the scene open in the editor.
  const char* GetSceneFileName() const { return m_sSceneFileName.c_str(); }
  void SetSceneFileName(const char* name) { m_sSceneFileName = name ? name : ""; }

 private:
  bool m_bInEditor = false;
  int m_iMode = EDITORMODE_NONE;
  std::string m_sSceneFileName;
};

// The editor asks an object for the values of a drop-down list: iParamA is the
// list's key (const char*), iParamB the list to fill (VStrList*).
#define VIS_MSG_EDITOR_GETSTANDARDVALUES 11009
