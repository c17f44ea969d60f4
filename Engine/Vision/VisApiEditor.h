// The editor is a mode of the engine: a flag (running inside the level editor)
// and a mode (0 editing, 1 to 3 the scene runs).
#pragma once

#include <string>
#include <vector>

#include "Base/VBase.h"
#include "Base/VString.h"

class VisTypedEngineObject_cl;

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

// An editor property of an object changed: iParamA is the property's name (const char*).
#define VIS_MSG_EDITOR_PROPERTYCHANGED 11001

// Editor links between objects (the editor draws them as connectors):
// 11003 the editor asks for the object's links (iParamA: VShapeLinkConfig* to fill);
// 11004 may the link be made (iParamA: VShapeLinkInfo*, answer in m_bResult);
// 11005 the link was made and 11006 it was taken away (iParamA: VShapeLinkInfo*).
#define VIS_MSG_EDITOR_GETLINKS 11003
#define VIS_MSG_EDITOR_CANLINK 11004
#define VIS_MSG_EDITOR_ONLINK 11005
#define VIS_MSG_EDITOR_ONUNLINK 11006

enum VShapeLinkType_e { VSHAPELINKTYPE_CUSTOM_OUTGOING = 0, VSHAPELINKTYPE_CUSTOM_INCOMING = 1 };

// One link of an object: its type, the text the editor shows, its unique key, and
// for the asking messages the object at the other end and the answer.
struct VISION_APIFUNC VShapeLinkInfo {
  int m_eType = VSHAPELINKTYPE_CUSTOM_OUTGOING;
  VString m_sDisplayName;
  VString m_sUniqueStringID;
  VisTypedEngineObject_cl* m_pOtherObject = nullptr;  // only for the length of the message
  bool m_bResult = false;
};

// The links an object offers (filled on message 11003).
class VISION_APIFUNC VShapeLinkConfig {
 public:
  // Makes room for n links (default-initialised); the most an object offers is 64.
  void AllocateLinks(int n) { m_Links.assign((size_t)(n < 0 ? 0 : (n > 64 ? 64 : n)), VShapeLinkInfo()); }
  int GetLinkCount() const { return (int)m_Links.size(); }
  VShapeLinkInfo* GetLinkInfo(int i) { return i >= 0 && i < GetLinkCount() ? &m_Links[(size_t)i] : nullptr; }

 private:
  std::vector<VShapeLinkInfo> m_Links;
};
