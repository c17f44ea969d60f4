/*
 * Dresses a character: table rows, tokens and direct requests become settings on the items of its
 * CEquipItem, and then the item or the character builds the model. Text and colour values come
 * through two callbacks. Default lists pass through LoadDefaultTokens to ChangePartsItem or
 * EquipChange, and worn items through EquipChange to LoadItem. A body model replaces the mesh of
 * the character itself, while other parts get an entity of their own. Operations on the equipment
 * open an EquipSession and must test it again after a call that can run outside code, before
 * touching the character, the equipment or a member.
 */
#include "Characters/VModelMerging_cl.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Base/VStringUtil.h"
#include "Characters/CEquipItem.h"
#include "Characters/CItem.h"
#include "Characters/CMover.h"
#include "Plugin/CDebugLog.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VisSurface_cl.h"
#include "Vision/Vision.h"

namespace {
// Logged when there is no text callback to ask or the table gives no model. The message below it
// is for a model column that holds "0".
constexpr const char* kNoTable = "테이블을 식별 하지 못했습니다. 파츠교환을 할 수 없습니다.";
constexpr const char* kZeroInTable = "테이블에 0으로 표시되어 있습니다..";
// The engine message that tells an entity its model file changed.
constexpr int MSG_MODEL_FILE_CHANGED = 11001;
// 1/255, so 255 becomes 1.0 and 51 becomes 0.2.
constexpr float kByteToUnit = 0.003921569f;

// The default-item list: tokens of "Key(row)", each with its slot, base part and item type.
struct DefaultToken {
  const char* key;
  unsigned char slot, basePart, type;
};
// The slot is tested for a worn item, basePart is the base part to fill, and type is given to the
// item. Hair and face do not use their slot, and the weapon row uses only its key and type.
constexpr DefaultToken kDefaultTokens[] = {
    {"ITEM_TYPE_BODY", 8, 3, 8},       {"ITEM_TYPE_GLOVE", 6, 4, 6}, {"ITEM_TYPE_SHOES", 11, 5, 11},
    {"BASE_ITEM_TYPE_HAIR", 12, 1, 12}, {"BASE_ITEM_TYPE_FACE", 13, 2, 13}, {"ITEM_TYPE_PANTS", 15, 6, 15},
    {"ITEM_TYPE_WEAPON", 0, 0, 0},
};

// Splits text at ';' (empty tokens skipped).
template <class F> void ForEachToken(const char* text, F f) {
  // Null text yields no tokens. "A(1);;B(2)" yields "A(1)" and "B(2)". The pointer given to f is
  // good only during that call, as it belongs to a temporary string.
  if (!text) return;
  std::string buffer = text;
  size_t start = 0;
  while (start <= buffer.size()) {
    size_t end = buffer.find(';', start);
    if (end == std::string::npos) end = buffer.size();
    if (end > start) f(buffer.substr(start, end - start).c_str());
    start = end + 1;
  }
}

// A row number of "Key(%d)": true with a number above 0.
bool ScanRow(const char* token, const char* key, int& row) {
  // The key must be followed directly by '(', so a longer word that merely starts with the key
  // does not match. "ITEM_TYPE_BODY(120)" gives 120; "ITEM_TYPE_BODY(0)" gives false and leaves
  // row as it was.
  const size_t n = strlen(key);
  if (strncmp(token, key, n) != 0 || token[n] != '(') return false;
  int value = 0;
  if (sscanf(token + n + 1, "%d", &value) != 1 || value <= 0) return false;
  row = value;
  return true;
}

// Counted in characters, not bytes: a well-formed UTF-8 sequence is one character
// (a Hangul syllable takes three bytes), and so is each byte of a malformed one.
bool LongerThanOneCharacter(const char* s) {
  // Table columns use a lone character such as "0" for "no model", so callers take only longer
  // text as a path. "0" has length 1 and s[1] ends it: false. A single Hangul syllable has length
  // 3 and s[3] ends it: also false. The loop cannot run past the end, since the terminator is not
  // a continuation byte.
  if (!s || !*s) return false;
  const unsigned char lead = (unsigned char)s[0];
  const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
  size_t i = 1;
  while (i < length && ((unsigned char)s[i] & 0xC0) == 0x80) ++i;
  // A sequence cut short is as many characters as its bytes.
  const size_t first = i == length ? length : 1;
  return s[first] != 0;
}
}  // namespace

// The character's equipment, held for one operation of the merging object. A call out (a
// table callback, hub member 27 raised by an item, a message, the character's overrides)
// may free the equipment, make a new one, dispose of the character or delete the merging
// object: the equipment held lives until the operation is over, the session keeps its own
// reference to the character, and the operation stops at its next check.
// The merging object knows a session only while the session lasts (its end takes it back,
// and a merging object deleted meanwhile is not touched); gcc cannot see that end.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
class VModelMerging_cl::EquipSession {
 public:
  // Members initialise in declaration order: the equipment is read through m_Character, then held.
  // The new session becomes the head of the owner's list, with the previous head as its outer one.
  explicit EquipSession(VModelMerging_cl* owner)
      : m_pOwner(owner), m_pOuter(owner->m_pSessions), m_Character(owner->m_Character), m_pEquip(Read(m_Character)),
        m_Hold(m_pEquip) {
    owner->m_pSessions = this;
  }
  ~EquipSession() {
    // Sessions are locals of nested calls and end in reverse order, so putting the outer one back
    // keeps the list right. With the owner gone there is nothing to put back.
    if (m_pOwner) m_pOwner->m_pSessions = m_pOuter;
  }
  // The owner's list stores the address of the session, so a copy would not be on the list and
  // would still unlink at its end.
  EquipSession(const EquipSession&) = delete;
  EquipSession& operator=(const EquipSession&) = delete;
  // The character while the merging object lives, the character lives, is not being
  // disposed of and still wears the equipment held; null otherwise.
  CMover* Character() const {
    if (!m_pOwner) return nullptr;
    // Compares the equipment worn now with the one held. The hold keeps the old object alive, so
    // new equipment cannot reuse its address and pass for it. The test of m_pEquip below matters
    // when both sides are null.
    CMover* c = Read(m_Character) == m_pEquip ? m_Character.Get() : nullptr;
    return c && m_pEquip && !m_pEquip->IsDiscarded() ? c : nullptr;
  }
  CEquipItem* Equip() const { return Character() ? m_pEquip : nullptr; }
  explicit operator bool() const { return Character() != nullptr; }
  // The merging object is being deleted: this operation touches it no more.
  void OwnerGone() { m_pOwner = nullptr; }
  EquipSession* Outer() const { return m_pOuter; }

 private:
  static CEquipItem* Read(const VWeakRef<CMover>& character) {
    // A character being disposed of reads as having no equipment, which ends the sessions on it.
    CMover* c = character.Get();
    return c && !c->IsDisposing() ? c->GetEquipPtr() : nullptr;
  }
  // Null once the merging object has been deleted; Character() tests it first.
  VModelMerging_cl* m_pOwner;
  // The session of the enclosing operation on the same merging object, or null for the outermost
  // one.
  EquipSession* const m_pOuter;
  const VWeakRef<CMover> m_Character;
  CEquipItem* m_pEquip;
  CEquipItem::Hold m_Hold;
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// The character is held weakly and either callback may be null, so methods test for the callback
// before they read a table.
VModelMerging_cl::VModelMerging_cl(CMover* character, TextCallback text, ColorCallback color)
    : m_Character(character), m_pTextCallback(text), m_pColorCallback(color) {}

VModelMerging_cl::~VModelMerging_cl() {
  // A call out may delete this object while operations on it still run. Telling their sessions,
  // innermost first, makes each one test false and keeps its destructor from writing to freed
  // memory.
  for (EquipSession* s = m_pSessions; s; s = s->Outer()) s->OwnerGone();
}

// Unlike EquipSession::Character(), this does not check for disposal or for a change of equipment.
CMover* VModelMerging_cl::GetCharacter() const { return m_Character.Get(); }

// ---------------------------------------------------------------- helpers

VString VModelMerging_cl::NormaliseTextureName(const char* name) {
  // Null and "0" both mean no texture and give an empty name. "skin" becomes "skin.dds", and a
  // name in which ".dds" is found stays as it is.
  if (!name || strcmp(name, "0") == 0) return VString();
  VString s = name;
  if (VStringUtil::FindWholeWord(s.AsChar(), ".dds") < 0) s += ".dds";
  return s;
}

bool VModelMerging_cl::ScanTokenValue(const char* token, const char* key, VString& value) {
  if (!token || !key) return false;
  // "Weapon_Link_Bone_Name(Hand)" is read as "Hand)" and loses the closing bracket. Reading stops
  // at white space, so a value cannot contain a blank. The width 259 leaves room for the
  // terminator. On false, as for "()", value is untouched.
  const size_t n = strlen(key);
  if (strncmp(token, key, n) != 0 || token[n] != '(') return false;
  char buffer[260] = {};
  if (sscanf(token + n + 1, "%259s", buffer) != 1) return false;
  const size_t len = strlen(buffer);
  if (len && buffer[len - 1] == ')') buffer[len - 1] = 0;
  if (!buffer[0]) return false;
  value = buffer;
  return true;
}

hkvVec4 VModelMerging_cl::ConvertColor(const hkvVec4& c) {
  return hkvVec4(c.x * kByteToUnit, c.y * kByteToUnit, c.z * kByteToUnit, c.w * kByteToUnit);
}

// ---------------------------------------------------------------- default parts

void VModelMerging_cl::LoadDefaultItems(int row, int animationSetType) {
  if (!m_pTextCallback) return;
  // Stored before the tokens are handled, because ChangePartsItem reads it when it sets animation
  // paths and makes sub items.
  m_iAnimationSetType = animationSetType;
  LoadDefaultTokens(row, -1, true);
}

void VModelMerging_cl::InitDefaultParts(int row, int part) {
  const EquipSession s(this);
  if (!s) return;
  // -1 empties all the slots and loads the whole list again with animation set 0. Another number
  // empties that one slot, if it exists, and reloads only the matching tokens.
  if (part == -1) {
    for (unsigned char i = 0; i < CEquipItem::SLOT_COUNT; ++i) {
      s.Equip()->ClearEquipItem(i);
      // Clearing an item can run outside code, so the session is tested before the next slot is
      // touched.
      if (!s) return;
    }
    LoadDefaultItems(row, 0);
    return;
  }
  if (part >= 0 && part < CEquipItem::SLOT_COUNT) {
    s.Equip()->ClearEquipItem((unsigned char)part);
    if (!s) return;
  }
  if (!m_pTextCallback) return;
  LoadDefaultTokens(row, part, false);
}

void VModelMerging_cl::LoadDefaultTokens(int row, int part, bool all) {
  // Both callers have already tested m_pTextCallback. With all set, part is ignored.
  const EquipSession s(this);
  if (!s) return;
  // The list is copied before the first token is handled.
  ForEachToken(Text(row, 0), [&](const char* token) {
    // A return here only leaves the lambda. The remaining tokens are still visited, and each one
    // stops at this test.
    if (!s) return;
    // Looks for the key that fits the token; a token with an unknown key or without a positive row
    // falls through with no effect.
    for (const DefaultToken& t : kDefaultTokens) {
      int number = 0;
      if (!ScanRow(token, t.key, number)) continue;
      const bool hairOrFace = t.type == CEquipItem::BASE_ITEM_TYPE_HAIR || t.type == CEquipItem::BASE_ITEM_TYPE_FACE;
      // Hair and face are selected by their base-part number, the others by their type.
      if (!all && part != (hairOrFace ? t.basePart : t.type)) break;
      // The weapon goes the way of a worn item and replaces the one in its slot. Type 255 is
      // outside the slots, so if the item is not valid EquipChange returns false instead of
      // clearing a slot.
      if (t.type == CEquipItem::ITEM_TYPE_WEAPON) {
        CItem weapon(0, (unsigned long)number);
        EquipChange(&weapon, 255);
      } else if (hairOrFace) {
        // Defaults only fill gaps: hair and face are made when their base part is not valid yet,
        // and the other parts when nothing is worn in their slot.
        if (!s.Equip()->GetBaseEquipItem(t.basePart)->IsValid()) ChangePartsItem((unsigned long)number, t.basePart, t.type);
      } else if (!s.Equip()->IsEquip(t.slot)) {
        ChangePartsItem((unsigned long)number, t.basePart, t.type);
      }
      break;
    }
  });
}

void VModelMerging_cl::ChangePartsItem(unsigned long row, unsigned char n, unsigned char type) {
  if (!m_pTextCallback) return;
  const EquipSession s(this);
  if (!s) return;
  // Column 1 holds the model, column 2 the sub model and column 3 the animation. The settings are
  // made only after the model has proved usable, so a row without one leaves the part as it was.
  CItem* part = s.Equip()->GetBaseEquipItem(n);
  const char* model = Text((int)row, 1);
  if (!s || !part || !LongerThanOneCharacter(model)) return;
  // Copied at once, because the path is needed after further calls to the text callback.
  const VString modelPath = model;
  part->SetDefault(true);
  part->SetType(type);
  part->SetID((uint32_t)row);
  part->SetModelParts(n);
  part->SetModelPath(modelPath.AsChar());
  const char* anim = Text((int)row, 3);
  // Without an animation of its own the part uses the model path for it.
  const VString animation = anim && *anim ? anim : modelPath.AsChar();
  if (!s) return;
  part->SetAnimPath(animation.AsChar(), m_iAnimationSetType);
  VisTypedEngineObject_cl* target;
  // The body is the mesh of the character, so the character receives the message below; any other
  // part receives it through its own entity.
  if (type == CEquipItem::ITEM_TYPE_BODY) {
    const VString animPath = part->GetAnimPath();
    s.Character()->SetMeshData(modelPath.AsChar(), animPath.AsChar(), 1);
    target = s.Character();
  } else {
    part->GenerateRenderingEntity(s.Character());
    target = s ? part->GetEntity() : nullptr;
  }
  if (!s) return;
  // The receiver may run code that ends the session, hence the test that follows.
  if (target) Vision::Game.SendMsg(target, MSG_MODEL_FILE_CHANGED, (intptr_t) "ModelFile", 0);
  if (!s) return;
  const char* subModel = Text((int)row, 2);
  if (!s || !LongerThanOneCharacter(subModel)) return;
  part->GenerateSubItem(VString(subModel).AsChar(), animation.AsChar(), *s.Character(), m_iAnimationSetType);
}

void VModelMerging_cl::ChangeDefaultBasePart(unsigned char n, unsigned char type, unsigned char row, const char* model,
                                             int column) {
  // A model passed in wins; with null the path is read from the given column. The part is cleared
  // first, so if the table has no model either, it stays without one but keeps its new type and
  // ID.
  const EquipSession s(this);
  if (!s) return;
  CItem* part = s.Equip()->GetBaseEquipItem(n);
  part->Clear();
  if (!s) return;
  part->SetDefault(true);
  part->SetType(type);
  part->SetID(row);
  if (!model) {
    if (!m_pTextCallback) return;
    model = Text(row, column);
    if (!s || !model) return;
  }
  part->SetModelPath(model);
  part->GenerateRenderingEntity(s.Character());
}

// Hair is base part 1 with type 12 and reads column 4; face is base part 2 with type 13 and reads
// column 5.
void VModelMerging_cl::ChangeDefaultHair(unsigned char row, const char* model) { ChangeDefaultBasePart(1, 12, row, model, 4); }
void VModelMerging_cl::ChangeDefaultFace(unsigned char row, const char* model) { ChangeDefaultBasePart(2, 13, row, model, 5); }

void VModelMerging_cl::LoadBody(int row, int column) {
  if (!m_pTextCallback) return;
  const EquipSession s(this);
  if (!s) return;
  // Base part 3 is the body. No entity is generated for it: the path goes into the item and then,
  // with no animation, to the mesh of the character.
  CItem* body = s.Equip()->GetBaseEquipItem(3);
  body->SetID((uint32_t)row);
  body->SetDefault(true);
  body->SetType(CEquipItem::ITEM_TYPE_BODY);
  const char* model = Text(row, column);
  if (!s) return;
  body->SetModelPath(model);
  body->SetModelParts(3);
  const VString modelPath = body->GetModelPath();
  s.Character()->SetMeshData(modelPath.AsChar(), nullptr, 1);
}

void VModelMerging_cl::LoadDefaultCharacter(int row, int gloveRow, int shoesRow, int column) {
  if (!m_pTextCallback) return;
  const EquipSession s(this);
  if (!s) return;
  LoadBody(row, column);
  // LoadBody ran in a session of its own, so this one must be asked whether the character still
  // wears the same equipment.
  if (!s) return;
  struct Extra {
    int row;
    unsigned char n, type;
  } extras[] = {{gloveRow, 4, CEquipItem::ITEM_TYPE_GLOVE}, {shoesRow, 5, CEquipItem::ITEM_TYPE_SHOES}};
  for (const Extra& e : extras) {
    // Row 0 means that the character has no such part; the existing one is left alone.
    if (!e.row) continue;
    CItem* part = s.Equip()->GetBaseEquipItem(e.n);
    part->SetID((uint32_t)e.row);
    part->SetDefault(true);
    part->SetType(e.type);
    const char* model = Text(e.row, column);
    if (!s) return;
    part->SetModelPath(model);
    part->SetModelParts(e.n);
    part->GenerateRenderingEntity(s.Character());
    if (!s) return;
  }
}

// These loaders differ in the model column they read: 19, 21 and 22 for characters with gloves and
// shoes, 23 and 24 for objects that are a body only.
void VModelMerging_cl::LoadDefaultMonster(int row, int gloveRow, int shoesRow) { LoadDefaultCharacter(row, gloveRow, shoesRow, 19); }
void VModelMerging_cl::LoadDefaultNPC(int row, int gloveRow, int shoesRow) { LoadDefaultCharacter(row, gloveRow, shoesRow, 21); }
void VModelMerging_cl::LoadDefaultAkashic(int row, int gloveRow, int shoesRow) { LoadDefaultCharacter(row, gloveRow, shoesRow, 22); }
void VModelMerging_cl::LoadDefaultInteractionObject(int row) { LoadBody(row, 23); }
void VModelMerging_cl::LoadDefaultSocialItem(int row) { LoadBody(row, 24); }

// ---------------------------------------------------------------- items

void VModelMerging_cl::LoadItem(CItem* item, const char* model) {
  if (!item) return;
  const EquipSession s(this);
  if (!s) return;
  const int id = (int)item->GetID();
  // A model passed in skips the lookup and its warnings. Otherwise column 14 is read with the
  // item's ID as the row, and a missing entry and a "0" are reported separately.
  if (!model) {
    if (!m_pTextCallback) return;
    model = Text(id, 14);
    if (!s) return;
    if (!model) {
      Vision::Error.Warning("%s", kNoTable);
      return;
    }
    if (strcmp(model, "0") == 0) {
      Vision::Error.Warning("%s", kZeroInTable);
      return;
    }
  }
  const VString modelPath = model;
  const char* anim = m_pTextCallback ? Text(id, 15) : nullptr;
  // An empty or missing animation falls back to the model path, as in ChangePartsItem.
  const VString animation = anim && *anim ? anim : modelPath.AsChar();
  if (!s) return;
  item->SetModelPath(modelPath.AsChar());
  item->SetAnimPath(animation.AsChar(), m_iAnimationSetType);
  CEquipItem& equip = *s.Equip();
  if (item->GetType() == CEquipItem::ITEM_TYPE_WEAPON && m_pTextCallback) {
    const char* kind = Text(id, 17);
    // "TrueTrue" sets both twin and sameModel, "TrueFalse" sets only twin, and any other text sets
    // neither.
    const bool twin = kind && (strcmp(kind, "TrueTrue") == 0 || strcmp(kind, "TrueFalse") == 0);
    const bool sameModel = kind && strcmp(kind, "TrueTrue") == 0;
    if (!s) return;
    const char* weaponAnim = Text(id, 18);
    const VString weaponAnimation = weaponAnim ? weaponAnim : "";
    if (!s) return;
    // Replaces the animation setting made above, with -1 in place of the stored animation set.
    item->SetAnimPath(animation.AsChar(), -1);
    item->WeaponAttach(s.Character(), nullptr, weaponAnimation.AsChar(), twin, sameModel, nullptr);
    if (!s) return;
    if (equip.IsEquip(0)) equip.GetEquipItem(0)->ShowEntity(1, 1);
  } else if (item->GetType() == CEquipItem::ITEM_TYPE_BODY) {
    // The path is copied out of the item before the character changes its mesh.
    const VString animPath = item->GetAnimPath();
    s.Character()->SetMeshData(modelPath.AsChar(), animPath.AsChar(), 1);
  } else {
    item->GenerateRenderingEntity(s.Character());
    if (!s) return;
    item->ShowEntity(1, 1);
  }
}

bool VModelMerging_cl::EquipChange(CItem* item, unsigned char type) {
  // A valid item is put on in the slot given by its own type, and the type argument is ignored.
  // With a null or invalid item the call takes off whatever is in slot type.
  const EquipSession s(this);
  if (!s) return false;
  CEquipItem& equip = *s.Equip();
  if (item && item->IsValid()) {
    // The equipment has no slot for types above 17.
    const unsigned char slot = item->GetType();
    if (slot >= CEquipItem::SLOT_COUNT) return false;
    if (equip.IsEquip(slot)) {
      equip.ClearEquipItem(slot);
      if (!s) return false;
    }
    // From here on the code works with the item as the slot holds it, not with the caller's.
    equip.SetEquipItem(slot, *item);
    // Socks and underwear are textures on the character rather than models, so they skip LoadItem.
    if (slot == CEquipItem::ITEM_TYPE_SOCKS || slot == CEquipItem::ITEM_TYPE_UNDERWEAR) {
      if (!m_pTextCallback) {
        Vision::Error.Warning("%s", kNoTable);
        return false;
      }
      // The texture name stands in the model column.
      const char* texture = Text((int)equip.GetEquipItem(slot)->GetID(), 14);
      if (!s) return false;
      if (slot == CEquipItem::ITEM_TYPE_SOCKS) ChangeSocks(texture, hkvVec4(0, 0, 0, 1));
      else ChangeUnderwear(texture);
      return true;
    }
    LoadItem(equip.GetEquipItem(slot), nullptr);
    return true;
  }
  if (type >= CEquipItem::SLOT_COUNT) return false;
  // "0" becomes an empty texture name in NormaliseTextureName. This is done before the slot is
  // cleared and can run outside code, hence the test below.
  if (type == CEquipItem::ITEM_TYPE_UNDERWEAR) ChangeUnderwear("0");
  else if (type == CEquipItem::ITEM_TYPE_SOCKS) ChangeSocks("0", hkvVec4(0, 0, 0, 1));
  if (!s) return false;
  equip.ClearEquipItem(type);
  return true;
}

void VModelMerging_cl::WeaponAttach(int row) {
  if (!m_pTextCallback) return;
  const EquipSession s(this);
  if (!s) return;
  // The description is copied before its first token is handled.
  const char* description = Text(row, 20);
  if (!s || !description) return;
  CEquipItem& equip = *s.Equip();
  CItem* weapon = equip.GetEquipItem(0);
  // Tokens act in the order they stand in the text: a model file listed after the bone name is set
  // only once the attach has been made.
  ForEachToken(description, [&](const char* token) {
    if (!s) return;
    VString value;
    if (ScanTokenValue(token, "Weapon_Model_File_01", value)) weapon->SetModelPath(value.AsChar());
    else if (ScanTokenValue(token, "Weapon_Link_Bone_Name", value))
      weapon->WeaponAttach(s.Character(), value.AsChar(), nullptr, false, true, nullptr);
  });
  if (s && equip.IsEquip(0)) weapon->ShowEntity(1, 1);
}

void VModelMerging_cl::WeaponDisplay() {
  const EquipSession s(this);
  if (s && s.Equip()->IsEquip(0)) s.Equip()->GetEquipItem(0)->ShowEntity(1, 1);
}

bool VModelMerging_cl::QuickCharItemReplacement(unsigned long id, unsigned char slot, const char* model, const char* subModel) {
  if (slot >= CEquipItem::SLOT_COUNT) return false;
  const EquipSession s(this);
  if (!s) return false;
  CEquipItem& equip = *s.Equip();
  if (equip.IsEquip(slot)) {
    equip.ClearEquipItem(slot);
    if (!s) return false;
  }
  CItem* item = equip.GetEquipItem(slot);
  // With no model the call just empties the slot, and that counts as success.
  if (!model || !*model) {
    item->ReleaseResource();
    return true;
  }
  item->InitSetItem(false);
  item->ShowEntity(0, 1);
  item->SetID((uint32_t)id);
  item->SetType(slot);
  item->SetModelPath(model);
  item->SetModelParts(0);
  // These three slots hang on a fixed bone of the character instead of going through the skeleton
  // check below.
  if (slot == 2 || slot == 4 || slot == 5) {
    item->AttachItem(s.Character(), "FaceUpperAcc_Bone01", nullptr, nullptr, -1);
  } else if (slot == CEquipItem::ITEM_TYPE_BODY) {
    s.Character()->SetMeshData(model, nullptr, 1);
  } else {
    // The probe comes first, so no entity is generated for a model without a skeleton. It creates
    // and removes an entity, so the session is tested again as well.
    if (!BeforeGenerateRenderingEntity(s.Character(), "VisBaseEntity_cl", model) || !s) return false;
    item->GenerateRenderingEntity(s.Character());
    if (!s) return false;
    item->ShowEntity(1, 1);
  }
  if (!s) return false;
  if (subModel) item->GenerateSubItem(subModel, "", *s.Character(), m_iAnimationSetType);
  return true;
}

void VModelMerging_cl::QuickCharPartsReplacement(int n, const char* model, const char* subModel) {
  const EquipSession s(this);
  if (!s) return;
  CItem* part = s.Equip()->GetBaseEquipItem((unsigned char)n);
  if (n < 0 || !part) return;
  part->Clear();
  if (!s) return;
  part->SetDefault(true);
  // Only base parts 1 to 6 have a matching item type; for other numbers no type is set here.
  if (n >= 1 && n <= 6) part->SetType(CEquipItem::BaseEquipToItemType((unsigned char)n));
  // The model is given directly and comes from no table row, so there is no row to record.
  part->SetID(CItem::INVALID_ID);
  if (model) {
    part->SetModelPath(model);
    part->GenerateRenderingEntity(s.Character());
    if (!s) return;
  }
  if (subModel) part->GenerateSubItem(subModel, "", *s.Character(), m_iAnimationSetType);
}

void VModelMerging_cl::QuickChangeParts(unsigned long row, unsigned char n, unsigned char type, const char* model,
                                        const char* subModel) {
  if (!m_pTextCallback) return;
  const EquipSession s(this);
  if (!s) return;
  CItem* part = s.Equip()->GetBaseEquipItem(n);
  if (!part) return;
  const char* anim = Text((int)row, 15);
  // Here a missing animation stays empty; it does not fall back to the model path as in LoadItem.
  const VString animation = anim ? anim : "";
  if (!s) return;
  // Hides what the part shows now before its settings change.
  part->ShowEntity(0, 1);
  part->SetID((uint32_t)row);
  part->SetDefault(true);
  part->SetModelPath(model);
  part->SetModelParts(n);
  part->SetAnimPath(animation.AsChar(), -1);
  // The base part number decides the type when it is 1 to 6; the argument counts only outside that
  // range.
  part->SetType(n >= 1 && n <= 6 ? CEquipItem::BaseEquipToItemType(n) : type);
  if (type == CEquipItem::ITEM_TYPE_BODY || n == 3) s.Character()->SetMeshData(model, animation.AsChar(), 1);
  else part->GenerateRenderingEntity(s.Character());
  if (!s) return;
  if (subModel) part->GenerateSubItem(subModel, "", *s.Character(), m_iAnimationSetType);
}

bool VModelMerging_cl::BeforeGenerateRenderingEntity(CMover*, const char* className, const char* model) {
  if (!className || !model) return false;
  // The extension is added here, so the name must come without one: "hair" is probed as
  // "hair.Model".
  VString file = model;
  file += ".Model";
  VisBaseEntity_cl* probe = Vision::Game.CreateEntity(className, hkvVec3(), file.AsChar());
  if (!probe) return false;
  // Read before Remove, while the probe still has its mesh.
  const bool skeleton = probe->GetMesh() && probe->GetMesh()->GetSkeleton();
  probe->Remove();
  return skeleton;
}

// ---------------------------------------------------------------- colours

void VModelMerging_cl::ChangeHairColor(unsigned char row) {
  if (!m_pColorCallback) return;
  const EquipSession s(this);
  if (!s) return;
  // Column 6 is the hair colour, 7 the shadow and 8 the mask. Each read is a call out, so the
  // session is tested after each.
  const hkvVec4 hair = ConvertColor(Color(row, 6));
  if (!s) return;
  const hkvVec4 shadow = ConvertColor(Color(row, 7));
  if (!s) return;
  const hkvVec4 mask = ConvertColor(Color(row, 8));
  if (!s) return;
  const hkvVec3 h(hair.x, hair.y, hair.z), m(mask.x, mask.y, mask.z), sh(shadow.x, shadow.y, shadow.z);
  // The same colours fill both the first and the second set; the first shadow keeps its fourth
  // component, the second drops it.
  s.Equip()->ChangeHairColor(h, m, shadow, h, m, sh);
}

void VModelMerging_cl::ChangeBodyColor(unsigned char row) {
  if (!m_pColorCallback) return;
  const EquipSession s(this);
  if (!s) return;
  const hkvVec4 body = ConvertColor(Color(row, 9));
  if (!s) return;
  const hkvVec4 shadow = ConvertColor(Color(row, 10));
  if (!s) return;
  // The shadow serves twice: without its fourth component as the bone colour, and whole as the
  // shadow.
  s.Equip()->ChangeBodyColor(hkvVec3(body.x, body.y, body.z), hkvVec3(shadow.x, shadow.y, shadow.z), shadow);
}

void VModelMerging_cl::QuickCharColorReplacement(int part, int which, VColorRef colour) {
  const EquipSession s(this);
  if (!s) return;
  CEquipItem& equip = *s.Equip();
  // x from the colour's third byte, y from its second, z from its first, w from its fourth.
  const hkvVec4 c = ConvertColor(hkvVec4(colour.b, colour.g, colour.r, colour.a));
  const hkvVec3 c3(c.x, c.y, c.z);
  if (part == 1) {
    // The current colours are read back first, so only the one chosen by which changes. The second
    // set of hair colours is passed through as it is.
    hkvVec3 hair = equip.GetHairColor(), mask = equip.GetHairMaskColor();
    hkvVec4 shadow = equip.GetHairShadowColor();
    if (which == 0) hair = c3;
    else if (which == 1) mask = c3;
    else if (which == 2) shadow = c;
    equip.ChangeHairColor(hair, mask, shadow, equip.GetHairColor2(), equip.GetHairMaskColor2(), equip.GetHairShadowColor2());
  } else if (part == 3) {
    hkvVec3 body = equip.GetBodyColor(), bone = equip.GetBoneColor();
    hkvVec4 shadow = equip.GetBodyShadowColor();
    if (which == 0) body = c3;
    else if (which == 1) shadow = c;
    else if (which == 2) bone = c3;
    equip.ChangeBodyColor(body, bone, shadow);
  } else if (part == 5) {
    // The socks shadow keeps the colour's 0 to 255 range.
    const VString socks = equip.GetSocksTextureName();
    ChangeSocks(socks.AsChar(), hkvVec4(colour.b, colour.g, colour.r, colour.a));
  }
}

// ---------------------------------------------------------------- textures

void VModelMerging_cl::ChangeEyeTexture(const char* name) {
  const EquipSession s(this);
  // A null or "0" name reaches the equipment as an empty name; the same holds for the three
  // methods below.
  if (s) s.Equip()->ChangeEyeTexture(NormaliseTextureName(name).AsChar());
}

void VModelMerging_cl::ChangeFaceDeco(const char* name) {
  const EquipSession s(this);
  if (s) s.Equip()->ChangeFaceDeco(NormaliseTextureName(name).AsChar());
}

void VModelMerging_cl::ChangeSocks(const char* name, const hkvVec4& socksShadow) {
  const EquipSession s(this);
  if (s) s.Equip()->ChangeSocks(NormaliseTextureName(name).AsChar(), socksShadow, hkvVec4(0, 1, 0, 1));
}

void VModelMerging_cl::ChangeUnderwear(const char* name) {
  const EquipSession s(this);
  if (s) s.Equip()->ChangeUnderwear(NormaliseTextureName(name).AsChar(), true);
}

void VModelMerging_cl::ChangeEyeColor(unsigned char, unsigned char) {
  CDebugLog::GetInstance()->ShowLog(0, "ChangeEyeColor>> The method or operation is not implemented.");
}

void VModelMerging_cl::_InitAlphaModel(VDynamicMesh& mesh) {
  // Puts each surface back to its stored transparency and skips indexes that have no surface.
  for (int i = 0; i < mesh.GetSurfaceCount(); ++i)
    if (VisSurface_cl* surface = mesh.GetSurface(i)) surface->SetTransparency(surface->GetStoredTransparency());
}
