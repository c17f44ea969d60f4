// The cut scene's files: the XML document and the "CMFC" chunk file.
#include <tinyxml.h>

#include <cstring>

#include "Base/VChunkFile.h"
#include "Base/XMLHelper.h"
#include "CutScene/Timeline/CutScene.h"
#include "CutScene/Timeline/CutSceneGroup.h"
#include "CutScene/Timeline/CutSceneText.h"
#include "Plugin/CDebugLog.h"
#include "Vision/Vision.h"

namespace {
// Looks for ".xml" anywhere in the name and minds the case: "a.xml.bak" counts as XML and "A.XML"
// does not. A null name goes to the chunk file functions.
bool IsXmlName(const char* name) { return name && strstr(name, ".xml") != nullptr; }
// The smallest group record of the chunk file: an empty name, the screen and the clip count.
constexpr int kMinGroupRecordSize = 4 + 16 + 4;
}  // namespace

// A time line read from a file, adopted by the cut scene only when the whole read succeeded.
struct CutScene::Timeline {
  float fTime;
  VString sCameraPath;
  int iCameraType;
  VString sCameraTargetObjectKey;
  hkvVec3 vCameraOffset;
  VString sFlashPath;
  int iGroupID;
  bool bSkip;
  std::vector<CutSceneGroup*> groups;

  // Starts from the cut scene's present values, so a field the file does not supply can keep them.
  // This matters for iGroupID and bSkip, which the chunk file does not hold.
  explicit Timeline(const CutScene& c)
      : fTime(c.m_fTime), sCameraPath(c.m_sCameraPath), iCameraType(c.m_iCameraType), sCameraTargetObjectKey(c.m_sCameraTargetObjectKey),
        vCameraOffset(c.m_vCameraOffset), sFlashPath(c.m_sFlashPath), iGroupID(c.m_iGroupID), bSkip(c.m_bSkip) {}
  // Frees the groups of a read that failed halfway. After Adopt has swapped the list away, the
  // adopted groups are no longer here.
  ~Timeline() {
    for (CutSceneGroup* g : groups) delete g;
  }
  Timeline(const Timeline&) = delete;
  Timeline& operator=(const Timeline&) = delete;
};

void CutScene::Adopt(Timeline& t) {
  // Has to come before the swap. Otherwise the old groups would land in t and be deleted by its
  // destructor at once, even with a call still running inside one of them.
  Release();
  m_fTime = t.fTime;
  m_sCameraPath = t.sCameraPath;
  m_iCameraType = t.iCameraType;
  m_sCameraTargetObjectKey = t.sCameraTargetObjectKey;
  m_vCameraOffset = t.vCameraOffset;
  m_sFlashPath = t.sFlashPath;
  m_iGroupID = t.iGroupID;
  m_bSkip = t.bSkip;
  m_Groups.swap(t.groups);
}

bool CutScene::Load(const char* name) { return IsXmlName(name) ? XMLFileLoad(name) : FileLoad(name); }
bool CutScene::Save(const char* name) { return IsXmlName(name) ? XMLFileSave(name) : FileSave(name); }

bool CutScene::PreLoad(const char* name) {
  // A null name preloads the time line already present. Any other name is read as XML whatever its
  // ending, unlike in Load.
  if (name && !XMLFileLoad(name)) return false;
  PreLoadGroups();
  return true;
}

bool CutScene::XMLFileLoad(const char* name) {
  TiXmlDocument doc;
  if (!XMLHelper::LoadDocument(doc, name)) {
    CDebugLog::GetInstance()->ShowLog(0, "CutScene XML load failed : [%s] the document does not load", name ? name : "");
    return false;
  }
  return XMLDocumentLoad(doc, name);
}

bool CutScene::XMLDocumentLoad(TiXmlDocument& doc, const char* name) {
  // The read fills only t, so a document that is refused leaves the cut scene as it was.
  Timeline t(*this);
  if (!ReadXml(doc, t)) {
    CDebugLog::GetInstance()->ShowLog(0, "CutScene XML load failed : [%s] no root element with an \"Info\" element", name ? name : "");
    return false;
  }
  Adopt(t);
  m_sFileName = name;
  if (Vision::Editor.IsInEditor()) PreLoadGroups();
  return true;
}

bool CutScene::ReadXml(TiXmlDocument& doc, Timeline& t) const {
  TiXmlElement* root = doc.RootElement();
  TiXmlElement* info = root ? root->FirstChildElement("Info") : nullptr;
  if (!info) return false;
  XMLHelper::Exchange_Float(info, "Time", t.fTime, false);
  XMLHelper::Exchange_VString(info, "CameraPath", t.sCameraPath, false);
  // A missing camera type becomes -1 and a missing Skip becomes false, rather than keeping the
  // present values that t was filled with.
  if (!XMLHelper::Exchange_Int(info, "CameraTargetType", t.iCameraType, false)) t.iCameraType = -1;
  XMLHelper::Exchange_VString(info, "CameraTargetObjectKey", t.sCameraTargetObjectKey, false);
  XMLHelper::Exchange_Vec3(info, "CameraOffset", t.vCameraOffset, false);
  XMLHelper::Exchange_VString(info, "FlashPath", t.sFlashPath, false);
  XMLHelper::Exchange_Int(info, "GroupID", t.iGroupID, false);
  if (!XMLHelper::Exchange_Bool(info, "Skip", t.bSkip, false)) t.bSkip = false;
  int layer = 0;
  for (TiXmlElement* e = info->FirstChildElement("Group"); e; e = e->NextSiblingElement("Group")) {
    CutSceneGroup* g = new CutSceneGroup();
    // Handed to t before it is read, so that t frees it if the load is abandoned.
    t.groups.push_back(g);
    // The layer is set before the group reads its clips, because XMLFileLoad copies it into each
    // of them.
    g->SetLayer(layer++);
    g->XMLFileLoad(e, const_cast<CutScene*>(this));
  }
  return true;
}

bool CutScene::XMLFileSave(const char* name) {
  TiXmlDocument doc;
  doc.LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", ""));
  // LinkEndChild takes over the node itself, so the document frees the elements created here with
  // new.
  TiXmlElement* root = doc.LinkEndChild(new TiXmlElement("root"))->ToElement();
  TiXmlElement* info = root->LinkEndChild(new TiXmlElement("Info"))->ToElement();
  XMLHelper::Exchange_Float(info, "Time", m_fTime, true);
  CutSceneText::ExchangeText(info, "CameraPath", m_sCameraPath, true);
  XMLHelper::Exchange_Int(info, "CameraTargetType", m_iCameraType, true);
  CutSceneText::ExchangeText(info, "CameraTargetObjectKey", m_sCameraTargetObjectKey, true);
  XMLHelper::Exchange_Vec3(info, "CameraOffset", m_vCameraOffset, true);
  CutSceneText::ExchangeText(info, "FlashPath", m_sFlashPath, true);
  XMLHelper::Exchange_Int(info, "GroupID", m_iGroupID, true);
  XMLHelper::Exchange_Bool(info, "Skip", m_bSkip, true);
  // No layer is written: the order of the elements carries it, and ReadXml counts the layers again
  // from 0.
  for (CutSceneGroup* g : m_Groups) g->XMLFileSave(info->LinkEndChild(new TiXmlElement("Group"))->ToElement());
  if (!XMLHelper::SaveDocument(doc, name)) {
    CDebugLog::GetInstance()->ShowLog(0, "CutScene XML save failed : [%s] the file cannot be written", name ? name : "");
    return false;
  }
  return true;
}

bool CutScene::FileLoad(const char* name) {
  VChunkFile file;
  if (!file.Open(name)) {
    CDebugLog::GetInstance()->ShowLog(0, "CutScene file load failed : [%s] the file does not open", name ? name : "");
    return false;
  }
  return ChunkFileLoad(file);
}

bool CutScene::ChunkFileLoad(VChunkFile& file) {
  Timeline t(*this);
  VString error;
  const bool ok = ReadChunk(file, t, error);
  // Closed on success and failure alike, before the old time line is released. ReadChunk has
  // already put the reason of a failure into error.
  file.Close();
  if (!ok) {
    CDebugLog::GetInstance()->ShowLog(0, "CutScene file load failed : [%s] %s", file.GetFileName(), error.AsChar());
    return false;
  }
  Adopt(t);
  return true;
}

bool CutScene::ReadChunk(VChunkFile& file, Timeline& t, VString& error) const {
  CHUNKIDTYPE id = 0;
  int length = 0;
  if (!file.OpenChunk(&id, &length)) {
    error = "no chunk";
    return false;
  }
  if (id != CHUNK_ID) {
    error.Format("the first chunk is '%s', not 'CMFC'", VChunkFile::ChunkIdToString(id).AsChar());
    return false;
  }
  int version = 0;
  // Only the exact version is accepted, since the fields that follow have no names or tags and are
  // told apart by their order alone.
  if (!file.ReadInt(version) || version != FILE_VERSION) {
    error.Format("version 0x%08X is not 0x%08X", (unsigned)version, (unsigned)FILE_VERSION);
    return false;
  }
  // Time and offset go into locals and reach t only once they are known to be finite. The fields
  // must be read in the order ChunkFileSave writes them.
  float time = 0.0f;
  file.ReadFloat(time);
  file.ReadString(t.sCameraPath);
  file.ReadInt(t.iCameraType);
  file.ReadString(t.sCameraTargetObjectKey);
  hkvVec3 offset;
  file.ReadVec3(offset);
  file.ReadString(t.sFlashPath);
  int count = 0;
  file.ReadInt(count);
  // One query covers the whole run of reads above and comes before count is used.
  if (file.IsInErrorState()) {
    error = file.GetLastError();
    return false;
  }
  if (!hkvMath::isFinite(time) || !offset.isValid()) {
    error = "a time or offset that is not a finite number";
    return false;
  }
  t.fTime = time;
  t.vCameraOffset = offset;
  // A count that the bytes left cannot hold is damage, not an allocation to try.
  if (count < 0 || count > file.GetChunkBytesLeft() / kMinGroupRecordSize) {
    // The smallest group takes 24 bytes, so 100 bytes left admit at most 4 groups and a count of 5
    // ends here.
    error.Format("group count %d does not fit in the %d bytes left", count, file.GetChunkBytesLeft());
    return false;
  }
  for (int layer = 0; layer < count; ++layer) {
    CutSceneGroup* g = new CutSceneGroup();
    t.groups.push_back(g);
    // FileLoad gives this layer to each clip, so it must be set first.
    g->SetLayer(layer);
    if (!g->FileLoad(file, const_cast<CutScene*>(this))) {
      // A group can fail because the file could not be read or because its content was refused.
      // Only the first sets the reader's error state, so the second needs a text of its own.
      if (file.IsInErrorState())
        error = file.GetLastError();
      else
        error.Format("group %d holds a clip of no kind, a bad clip count or a value that is not a finite number", layer);
      return false;
    }
  }
  return true;
}

bool CutScene::FileSave(const char* name) {
  VChunkFile file;
  if (!file.Create(name)) {
    MessageBoxA(nullptr, "파일을 저장 할 수 없습니다.", nullptr, MB_OK);
    return false;
  }
  bool ok = ChunkFileSave(file);
  // Close is called even after a failed write, and its own failure makes the save fail too.
  ok = file.Close() && ok;
  if (!ok) CDebugLog::GetInstance()->ShowLog(0, "CutScene file save failed : [%s] the file cannot be written", name ? name : "");
  return ok;
}

bool CutScene::ChunkFileSave(VChunkFile& file) {
  // Each write stands before && ok, so the sequence runs to its end and one failure is enough to
  // report false. ReadChunk depends on this exact order.
  bool ok = file.StartChunk(CHUNK_ID);
  ok = file.WriteInt(FILE_VERSION) && ok;
  ok = file.WriteFloat(m_fTime) && ok;
  ok = file.WriteString(m_sCameraPath) && ok;
  ok = file.WriteInt(m_iCameraType) && ok;
  ok = file.WriteString(m_sCameraTargetObjectKey) && ok;
  ok = file.WriteVec3(m_vCameraOffset) && ok;
  ok = file.WriteString(m_sFlashPath) && ok;
  // The count comes right before the groups because ReadChunk checks it against the bytes left
  // before it creates any.
  ok = file.WriteInt((int)m_Groups.size()) && ok;
  for (CutSceneGroup* g : m_Groups) ok = g->FileSave(file) && ok;
  // EndChunk stands first so that the chunk is ended even when an earlier write failed.
  return file.EndChunk() && ok;
}
