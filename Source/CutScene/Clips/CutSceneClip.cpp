/*
 * Creates the clip kinds and moves their settings between editor records, XML elements, chunk
 * files and other clips. A clip class lists its own fields once, in ExchangeFields, and the
 * visitor passed in decides what happens to them: RecordReader, XmlExchange, ChunkReader,
 * ChunkWriter and FieldCopier are those visitors. The load, save and import methods handle the
 * common fields first and then hand a visitor to ExchangeFields. The chunk visitors pass no field
 * names to the file, so loading and saving must go through the fields in the same order.
 */
#include "CutScene/Clips/CutSceneClip.h"

#include <tinyxml.h>

#include <cstring>
#include <vector>

#include "Base/VChunkFile.h"
#include "Base/XMLHelper.h"
#include "CutScene/Clips/CutSceneClip_PlayEffect.h"
#include "CutScene/Clips/CutSceneClip_Sound.h"
#include "CutScene/Clips/CutSceneClip_PlayActor.h"
#include "CutScene/Clips/CutSceneClip_FadeInOut.h"
#include "CutScene/Clips/CutSceneClip_VisiblePlayers.h"
#include "CutScene/Clips/CutSceneClip_ChangeLabel.h"
#include "CutScene/Clips/CutSceneClip_MuteBGM.h"
#include "CutScene/Clips/CutSceneClip_RemoveActor.h"
#include "CutScene/Clips/CutSceneClip_VisibleActor.h"
#include "CutScene/Clips/CutSceneClip_PlayPrefab.h"
#include "CutScene/Clips/CutSceneClip_VisibleMonsterAll.h"
#include "CutScene/Clips/CutSceneClip_EulerAnglesActor.h"
#include "CutScene/Clips/CutSceneClip_OrientationActor.h"
#include "CutScene/Clips/CutSceneClip_FlashController.h"
#include "CutScene/Clips/CutSceneClip_MyPlayerAction.h"
#include "CutScene/Clips/CutSceneClip_FadeIn.h"
#include "CutScene/Clips/CutSceneClip_FadeOut.h"
#include "CutScene/Clips/CutSceneClip_VisibleLight.h"
#include "CutScene/Clips/CutSceneClip_EssenceofDawn.h"
#include "CutScene/Clips/CutSceneClip_ScreenMask.h"
#include "CutScene/Clips/CutSceneClip_Movie.h"
#include "CutScene/Timeline/CutSceneText.h"

namespace {
// Indexed by ClipType, so the order must follow the enum. A new kind needs its name here and its
// case in CreateClip; an entry left out would be a null pointer, which GetStringToClipType would
// pass to strcmp.
const char* const kClipTypeNames[CutSceneClip::ClipType_Count] = {
    "PlayEffect",   "Sound",          "PlayActor",        "FadeInOut",       "VisiblePlayers", "ChangeLabel",
    "MuteBGM",      "RemoveActor",    "VisibleActor",     "PlayPrefab",      "VisibleMonsterAll",
    "EulerAnglesActor", "OrientationActor", "FlashController", "MyPlayerAction", "FadeIn", "FadeOut",
    "VisibleLight", "EssenceofDawn",  "ScreenMask",       "Movie"};

// The fields of an editor record, split once: field n is the text between the
// n-th comma and the next one; the text after the last comma is no field.
class RecordFields {
 public:
  // "1,7,Sound," gives three fields, while "1,7,Sound" gives two and loses the kind name. There is
  // no quoting, so a comma inside a name would shift the fields after it. A null record gives no
  // fields.
  explicit RecordFields(const char* record) {
    std::string current;
    for (const char* p = record ? record : ""; *p; ++p) {
      if (*p == ',') {
        m_Fields.push_back(std::move(current));
        current.clear();
      } else {
        current += *p;
      }
    }
  }
  // The pointer belongs to this object and dies with it. A number past the end answers an empty
  // text, so short records need no length check by the caller.
  const char* Get(int n) const { return n >= 0 && n < (int)m_Fields.size() ? m_Fields[(size_t)n].c_str() : ""; }

 private:
  std::vector<std::string> m_Fields;
};

// Reads the clip's kind fields from an editor record.
class RecordReader : public CutSceneClipFields {
 public:
  // Keeps a reference, so the split record must outlive the reader.
  explicit RecordReader(const RecordFields& f) : m_Fields(f) {}
  void Text(VString& value, const char*, int record, Storage) override { value = m_Fields.Get(record); }
  void Number(float& value, const char*, int record, Storage) override { CutSceneText::ToFloat(m_Fields.Get(record), value); }
  // The clip's ExchangeFields picks the form: either a number other than 0 counts as set, or the
  // exact word "True" does, so "true" and "1" are then false.
  void Flag(bool& value, const char*, int record, Storage, FlagForm form) override {
    value = form == FLAG_NONZERO_NUMBER ? CutSceneText::ToInt(m_Fields.Get(record)) != 0 : strcmp(m_Fields.Get(record), "True") == 0;
  }
  // Takes three record fields in a row: a vector listed at 13 uses 13, 14 and 15, and the next
  // field must start at 16.
  void Vector(hkvVec3& value, const char*, int record, Storage) override {
    for (int i = 0; i < 3; ++i) CutSceneText::ToFloat(m_Fields.Get(record + i), value[i]);
  }
  // The record holds four numbers in the order blue, green, red, alpha.
  void Colour(VColorRef& value, const char*, int record) override {
    value.b = (uint8_t)CutSceneText::ToInt(m_Fields.Get(record));
    value.g = (uint8_t)CutSceneText::ToInt(m_Fields.Get(record + 1));
    value.r = (uint8_t)CutSceneText::ToInt(m_Fields.Get(record + 2));
    value.a = (uint8_t)CutSceneText::ToInt(m_Fields.Get(record + 3));
  }

 private:
  const RecordFields& m_Fields;
};

// Reads or writes the kind fields as attributes of the clip's element. A missing
// or unreadable attribute leaves the field as it was.
class XmlExchange : public CutSceneClipFields {
 public:
  // One class serves both directions, so the attribute names cannot differ between loading and
  // saving. The storage argument is ignored: fields that the chunk file leaves out still travel
  // through XML.
  XmlExchange(TiXmlElement* e, bool bWrite) : m_pElement(e), m_bWrite(bWrite) {}
  void Text(VString& value, const char* xml, int, Storage) override { CutSceneText::ExchangeText(m_pElement, xml, value, m_bWrite); }
  void Number(float& value, const char* xml, int, Storage) override { XMLHelper::Exchange_Float(m_pElement, xml, value, m_bWrite); }
  void Flag(bool& value, const char* xml, int, Storage, FlagForm) override { XMLHelper::Exchange_Bool(m_pElement, xml, value, m_bWrite); }
  void Vector(hkvVec3& value, const char* xml, int, Storage) override { XMLHelper::Exchange_Vec3(m_pElement, xml, value, m_bWrite); }
  void Colour(VColorRef& value, const char* xml, int) override { XMLHelper::Exchange_Color(m_pElement, xml, value, m_bWrite); }

 private:
  TiXmlElement* m_pElement;
  bool m_bWrite;
};

// Reads the kind fields that the chunk file carries. A value that is not finite
// makes the record unreadable.
class ChunkReader : public CutSceneClipFields {
 public:
  explicit ChunkReader(VChunkFile& f) : m_File(f) {}
  // Also asks the file itself, because FileLoad ignores the results of reading the common fields.
  bool Ok() const { return m_bOk && !m_File.IsInErrorState(); }
  void Text(VString& value, const char*, int, Storage s) override {
    // The read stands before m_bOk so that it still runs after an earlier failure; the other way
    // round, && would skip it.
    if (s == IN_CHUNK) m_bOk = m_File.ReadString(value) && m_bOk;
  }
  void Number(float& value, const char*, int, Storage s) override {
    if (s != IN_CHUNK) return;
    float v = 0.0f;
    m_bOk = m_File.ReadFloat(v) && hkvMath::isFinite(v) && m_bOk;
    // Reads into a local first, so a bad number leaves the clip's value alone. After the first
    // failure no later number or vector is stored either.
    if (m_bOk) value = v;
  }
  void Flag(bool& value, const char*, int, Storage s, FlagForm) override {
    if (s == IN_CHUNK) m_bOk = m_File.ReadBool(value) && m_bOk;
  }
  void Vector(hkvVec3& value, const char*, int, Storage s) override {
    if (s != IN_CHUNK) return;
    hkvVec3 v;
    m_bOk = m_File.ReadVec3(v) && v.isValid() && m_bOk;
    if (m_bOk) value = v;
  }
  // Colours are not part of the chunk format, here or in ChunkWriter; a loaded clip keeps the
  // colour it had.
  void Colour(VColorRef&, const char*, int) override {}

 private:
  VChunkFile& m_File;
  bool m_bOk = true;
};

// Must write just the fields that ChunkReader reads: both skip whatever is not IN_CHUNK, and a
// difference would shift the fields that follow. A failed write is remembered while the remaining
// fields are still tried.
class ChunkWriter : public CutSceneClipFields {
 public:
  explicit ChunkWriter(VChunkFile& f) : m_File(f) {}
  bool Ok() const { return m_bOk; }
  void Text(VString& value, const char*, int, Storage s) override {
    if (s == IN_CHUNK) m_bOk = m_File.WriteString(value) && m_bOk;
  }
  void Number(float& value, const char*, int, Storage s) override {
    if (s == IN_CHUNK) m_bOk = m_File.WriteFloat(value) && m_bOk;
  }
  void Flag(bool& value, const char*, int, Storage s, FlagForm) override {
    if (s == IN_CHUNK) m_bOk = m_File.WriteBool(value) && m_bOk;
  }
  void Vector(hkvVec3& value, const char*, int, Storage s) override {
    if (s == IN_CHUNK) m_bOk = m_File.WriteVec3(value) && m_bOk;
  }
  void Colour(VColorRef&, const char*, int) override {}

 private:
  VChunkFile& m_File;
  bool m_bOk = true;
};

// Copies the kind fields of one clip into another of the same kind: the first
// pass collects the source's fields, the second assigns them in the same order.
class FieldCopier : public CutSceneClipFields {
 public:
  void Text(VString& v, const char*, int, Storage) override { Visit(v); }
  void Number(float& v, const char*, int, Storage) override { Visit(v); }
  void Flag(bool& v, const char*, int, Storage, FlagForm) override { Visit(v); }
  void Vector(hkvVec3& v, const char*, int, Storage) override { Visit(v); }
  void Colour(VColorRef& v, const char*, int) override { Visit(v); }
  // Call between the two passes; it rewinds to the first collected field.
  void StartAssigning() {
    m_bAssign = true;
    m_iNext = 0;
  }

 private:
  template <class T>
  void Visit(T& v) {
    // The sources are untyped pointers into the first clip, so that clip must stay alive. The cast
    // is right only if both clips list the same field types in the same order, so ExchangeFields
    // must not let its list depend on the clip's values. Fields beyond the collected ones stay as
    // they are.
    if (!m_bAssign) {
      m_Sources.push_back(&v);
    } else if (m_iNext < m_Sources.size()) {
      v = *static_cast<const T*>(m_Sources[m_iNext++]);
    }
  }
  std::vector<const void*> m_Sources;
  size_t m_iNext = 0;
  bool m_bAssign = false;
};

// Replaces the rectangle even when the read fails.
bool ReadScreen(VChunkFile& f, tagRECT& r) {
  int v[4] = {0, 0, 0, 0};
  const bool ok = f.ReadInts(v, 4);
  r = tagRECT{v[0], v[1], v[2], v[3]};
  return ok;
}
}  // namespace

// Type and kind start equal. SetType, ImportString and CopyTo can change the type later, while the
// kind is set only here.
CutSceneClip::CutSceneClip(CutScene* pCutScene, int kind) : m_eType(kind), m_iKind(kind), m_pCutScene(pCutScene) {}
CutSceneClip::~CutSceneClip() = default;

// The caller owns the new clip. The -1 that GetStringToClipType answers for an unknown name ends
// in the default case, so its result can be passed straight in.
CutSceneClip* CutSceneClip::CreateClip(int type, CutScene* pCutScene) {
  switch (type) {
    case PlayEffect: return new CutSceneClip_PlayEffect(pCutScene);
    case Sound: return new CutSceneClip_Sound(pCutScene);
    case PlayActor: return new CutSceneClip_PlayActor(pCutScene);
    case FadeInOut: return new CutSceneClip_FadeInOut(pCutScene);
    case VisiblePlayers: return new CutSceneClip_VisiblePlayers(pCutScene);
    case ChangeLabel: return new CutSceneClip_ChangeLabel(pCutScene);
    case MuteBGM: return new CutSceneClip_MuteBGM(pCutScene);
    case RemoveActor: return new CutSceneClip_RemoveActor(pCutScene);
    case VisibleActor: return new CutSceneClip_VisibleActor(pCutScene);
    case PlayPrefab: return new CutSceneClip_PlayPrefab(pCutScene);
    case VisibleMonsterAll: return new CutSceneClip_VisibleMonsterAll(pCutScene);
    case EulerAnglesActor: return new CutSceneClip_EulerAnglesActor(pCutScene);
    case OrientationActor: return new CutSceneClip_OrientationActor(pCutScene);
    case FlashController: return new CutSceneClip_FlashController(pCutScene);
    case MyPlayerAction: return new CutSceneClip_MyPlayerAction(pCutScene);
    case FadeIn: return new CutSceneClip_FadeIn(pCutScene);
    case FadeOut: return new CutSceneClip_FadeOut(pCutScene);
    case VisibleLight: return new CutSceneClip_VisibleLight(pCutScene);
    case EssenceofDawn: return new CutSceneClip_EssenceofDawn(pCutScene);
    case ScreenMask: return new CutSceneClip_ScreenMask(pCutScene);
    case Movie: return new CutSceneClip_Movie(pCutScene);
    default: return nullptr;
  }
}

const char* CutSceneClip::GetClipTypeToString(int type) {
  return type >= 0 && type < ClipType_Count ? kClipTypeNames[type] : "";
}

int CutSceneClip::GetStringToClipType(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < ClipType_Count; ++i)
    if (strcmp(kClipTypeNames[i], name) == 0) return i;
  return -1;
}

// Splits the whole record on each call; to read many fields, keep one RecordFields as ImportString
// does.
VString CutSceneClip::GetClipImport(const char* record, int n) { return VString(RecordFields(record).Get(n)); }

bool CutSceneClip::FileLoad(VChunkFile& file) {
  float start = 0.0f, end = 0.0f;
  file.ReadFloat(start);
  file.ReadFloat(end);
  // Checked before anything is stored, so a time that is not finite leaves the clip unchanged. The
  // file then stands after the two times, not at the end of the clip's data.
  if (!hkvMath::isFinite(start) || !hkvMath::isFinite(end)) return false;
  m_fStartTime = start;
  m_fEndTime = end;
  file.ReadString(m_sName);
  ReadScreen(file, m_Screen);
  // Layer, id and type are not among the fields read here.
  ChunkReader reader(file);
  ExchangeFields(reader);
  return reader.Ok();
}

bool CutSceneClip::FileSave(VChunkFile& file) {
  bool ok = file.WriteFloat(m_fStartTime);
  // Writing comes before "&& ok", so the later fields are still written after a failure and the
  // result remembers it.
  ok = file.WriteFloat(m_fEndTime) && ok;
  ok = file.WriteString(m_sName) && ok;
  const int screen[4] = {m_Screen.left, m_Screen.top, m_Screen.right, m_Screen.bottom};
  ok = file.WriteInts(screen, 4) && ok;
  ChunkWriter writer(file);
  ExchangeFields(writer);
  return writer.Ok() && ok;
}

bool CutSceneClip::XMLFileLoad(TiXmlElement* pElement) {
  if (!pElement) return false;
  XMLHelper::Exchange_Float(pElement, "StartTime", m_fStartTime, false);
  XMLHelper::Exchange_Float(pElement, "EndTime", m_fEndTime, false);
  XMLHelper::Exchange_VString(pElement, "Name", m_sName, false);
  int screen[4];
  // The array has no initial values, so it is used only when the exchange succeeds; otherwise the
  // old rectangle stays.
  if (XMLHelper::Exchange_Ints(pElement, "Screen", screen, 4, false)) m_Screen = tagRECT{screen[0], screen[1], screen[2], screen[3]};
  XmlExchange reader(pElement, false);
  ExchangeFields(reader);
  // Missing attributes do not count as failure; only a null element does.
  return true;
}

bool CutSceneClip::XMLFileSave(TiXmlElement* pElement) {
  if (!pElement) return false;
  XMLHelper::Exchange_Float(pElement, "StartTime", m_fStartTime, true);
  XMLHelper::Exchange_Float(pElement, "EndTime", m_fEndTime, true);
  CutSceneText::ExchangeText(pElement, "Name", m_sName, true);
  int screen[4] = {m_Screen.left, m_Screen.top, m_Screen.right, m_Screen.bottom};
  XMLHelper::Exchange_Ints(pElement, "Screen", screen, 4, true);
  XmlExchange writer(pElement, true);
  ExchangeFields(writer);
  return true;
}

void CutSceneClip::ImportString(const char* record) {
  const RecordFields fields(record);
  m_iLayer = CutSceneText::ToInt(fields.Get(0));
  m_iId = CutSceneText::ToInt(fields.Get(1));
  m_eType = GetStringToClipType(fields.Get(2));  // the clip stays of its kind
  m_sName = fields.Get(3);
  CutSceneText::ToFloat(fields.Get(4), m_fStartTime);
  CutSceneText::ToFloat(fields.Get(5), m_fEndTime);
  RecordReader reader(fields);
  ExchangeFields(reader);
}

// The kind, the owning cut scene and the enabled flag are left out, so the other clip keeps its
// own.
void CutSceneClip::CopyTo(CutSceneClip* pOther) const {
  if (!pOther) return;
  pOther->m_iLayer = m_iLayer;
  pOther->m_iId = m_iId;
  pOther->m_eType = m_eType;
  pOther->m_fStartTime = m_fStartTime;
  pOther->m_fEndTime = m_fEndTime;
  pOther->m_sName = m_sName;
  pOther->m_Screen = m_Screen;
}

// The clone must not be null and must be of this clip's class, since FieldCopier pairs fields by
// position. CopyTo is virtual, so an override in a clip class takes part too.
CutSceneClip* CutSceneClip::CloneInto(CutSceneClip* pClone) const {
  CopyTo(pClone);
  FieldCopier copier;
  const_cast<CutSceneClip*>(this)->ExchangeFields(copier);  // only reads this clip
  // Without this switch the second pass would only collect the clone's fields and assign nothing.
  copier.StartAssigning();
  pClone->ExchangeFields(copier);
  return pClone;
}
