// CMover: materials, colours, textures, surfaces, shadows and visibility.
#include <cstdlib>
#include <cstring>
#include <string>

#include "Base/VModelInfoXMLDocument.h"
#include "Characters/CEquipItem.h"
#include "Characters/CItem.h"
#include "Characters/CMover.h"
#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "EnginePlugin/VBlobShadow.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VisSurfaceTextureSet_cl.h"
#include "Vision/Renderer/VTextureObject.h"

namespace {
// Changes how a character and its equipment look, and reads settings back from their surfaces. A
// material file is loaded, its materials are applied to a fresh copy of the mesh's surfaces, and
// that set is put on one entity, so others with the same mesh keep their look. Single textures are
// changed in the entity's own set, which is made when first needed. Colours are parsed from the
// surfaces' parameter text. Visibility goes from the particles to the body and then the equipment,
// stopping if a call out takes the character away.
constexpr unsigned char SLOT_CHARACTER = 8;

// The mesh file's folder: up to its last separator (the whole name without one).
std::string FolderOf(const char* file) {
  // A null name becomes an empty string, since std::string must not be built from null. Both kinds
  // of separator count: "Models/a\b.model" gives "Models/a".
  std::string f = file ? file : "";
  const size_t sep = f.find_last_of("\\/");
  return sep == std::string::npos ? f : f.substr(0, sep);
}

std::string MaterialFileOf(VDynamicMesh* mesh, const VString& name, bool dataFolder) {
  // With dataFolder the name is a bare one beside the mesh: mesh "a.model" and name "red" give
  // "a.model_data/red.xml". Without it the name is already the full path and is used as it stands.
  return dataFolder ? std::string(mesh->GetFilename()) + "_data/" + name.AsChar() + ".xml" : std::string(name.AsChar());
}

// A copy of the mesh's surfaces with the file's materials applied to those it names.
VisSurfaceTextureSet_cl* MaterialSet(VDynamicMesh* mesh, VModelInfoXMLDocument& doc, const std::string& folder) {
  // Null when the file has no materials node, and then no set is made. Otherwise the caller owns
  // the new set; the callers here put it straight into a smart pointer.
  TiXmlElement* materials = doc.GetMaterialsNode(false);
  if (!materials) return nullptr;
  VisSurfaceTextureSet_cl* set = new VisSurfaceTextureSet_cl(mesh, true);
  VisSurface_cl::VisSurface_DataToLoad record;
  for (int i = 0; i < set->GetSurfaceCount(); ++i) {
    VisSurface_cl* surface = set->GetSurface(i);
    if (TiXmlElement* m = VModelInfoXMLDocument::GetMaterial(materials, surface->GetName()))
      if (VisSurface_cl::UpdateFromXML(m, record)) surface->LoadData(record, folder.c_str(), 0, nullptr, 0, 0);
    // The record is shared by all turns of the loop. Without the reset, values read for one
    // surface could carry over to the next whose material leaves them out.
    record.Reset();
  }
  return set;
}
}  // namespace

// Finds the first place where the name occurs and reads up to three numbers after it. A number is
// stored when a comma or semicolon ends it, and a semicolon ends the list: "OutlineColor=0.5,0.2;"
// stores two and leaves values[2] alone, while the same text without the semicolon stores one.
// True means the name was found, even if nothing was stored; pStored tells how many were.
bool CMover::ReadSurfaceParam(const char* text, const char* name, float values[3], int* pStored) {
  if (pStored) *pStored = 0;
  if (!text || !name || !*name) return false;
  const char* at = std::strstr(text, name);
  if (!at) return false;
  const char* p = at + std::strlen(name);
  if (*p) ++p;  // the separator
  std::string number;
  int stored = 0;
  for (; *p && stored < 3; ++p) {
    if (*p == ',' || *p == ';') {
      // An empty field counts as zero, because atof gives 0 for an empty string: "1,,3;" reads as
      // 1, 0, 3.
      values[stored++] = (float)std::atof(number.c_str());
      number.clear();
      if (*p == ';') break;
    } else {
      number += *p;
    }
  }
  if (pStored) *pStored = stored;
  return true;
}

// False when the mesh has no file name, the file does not load or it has no materials; the old
// look then stays. True means a set was built, even if entity was null and nothing took it.
bool CMover::ApplyChangeMaterial(unsigned char slot, VDynamicMesh* mesh, VisBaseEntity_cl* entity, const VString& name, bool dataFolder,
                                 bool secondItem) {
  if (!mesh || !*mesh->GetFilename()) return false;
  VModelInfoXMLDocument doc;
  if (!doc.LoadFile(MaterialFileOf(mesh, name, dataFolder).c_str())) return false;
  VSmartPtr<VisSurfaceTextureSet_cl> set = MaterialSet(mesh, doc, FolderOf(mesh->GetFilename()));
  if (!set) return false;
  // A paired item must not land on the character's own body, hence the test of secondItem before
  // the slot. The new set replaces the whole previous one, including textures changed in it by
  // ChangeTexture or ChangeTexture2.
  if (!secondItem && slot == SLOT_CHARACTER) SetCustomTextureSet(set);
  else if (entity) entity->SetCustomTextureSet(set);
  return true;
}

bool CMover::ChangeMaterial(unsigned char slot, const VString& name, bool dataFolder) {
  // Slot 8 is the character's own mesh; the other slots are the equipment's items.
  CItem* item = HasEquip() ? m_pEquip->GetEquipItem(slot) : nullptr;
  if (slot == SLOT_CHARACTER) {
    ApplyChangeMaterial(slot, GetMesh(), this, name, dataFolder, false);
  } else if (VisBaseEntity_cl* entity = item ? item->GetEntity() : nullptr) {
    ApplyChangeMaterial(slot, entity->GetMesh(), entity, name, dataFolder, false);
  }
  // Then the slot's paired item, with the file named after its own mesh.
  if (VisBaseEntity_cl* second = item ? item->GetSecondEntity() : nullptr)
    ApplyChangeMaterial(slot, second->GetMesh(), second, name, dataFolder, true);
  // True whatever happened above: a missing item or a file that did not load is not reported to
  // the caller.
  return true;
}

// Builds a temporary set just to read from it; the character's look is not touched and the smart
// pointer frees the set on return. The result is true when all three colours were found, but on
// false some of the outputs may already have been overwritten.
bool CMover::GetMaterialColor2(VDynamicMesh* mesh, const VString& name, hkvVec3& hairColour, hkvVec3& hairDarknessColour,
                               hkvVec3& shadowColour, bool dataFolder) {
  if (!mesh) return false;
  VModelInfoXMLDocument doc;
  if (!doc.LoadFile(MaterialFileOf(mesh, name, dataFolder).c_str())) return false;
  VSmartPtr<VisSurfaceTextureSet_cl> set = MaterialSet(mesh, doc, FolderOf(mesh->GetFilename()));
  if (!set) return false;
  struct Setting {
    const char* name;
    hkvVec3* out;
    bool found;
  } settings[] = {{"HairColor2", &hairColour, false}, {"HairDarknessColor2", &hairDarknessColour, false}, {"ShadowColor2", &shadowColour, false}};
  for (int i = 0; i < set->GetSurfaceCount(); ++i)
    for (Setting& s : settings) {
      // Starts from the current colour so that components missing from the text keep their value.
      // When several surfaces name the same setting, the last one wins.
      float v[3] = {s.out->x, s.out->y, s.out->z};
      if (!ReadSurfaceParam(set->GetSurface(i)->GetParamText(), s.name, v)) continue;
      s.found = true;
      *s.out = hkvVec3(v[0], v[1], v[2]);
    }
  return settings[0].found && settings[1].found && settings[2].found;
}

void CMover::SetupOutlineColor() {
  VDynamicMesh* mesh = GetMesh();
  if (!HasEquip() || !mesh) return;
  for (int i = 0; i < mesh->GetSurfaceCount(); ++i) {
    // Starts from the present outline colour: a text with a single number changes x and keeps y
    // and z. A later surface overrides an earlier one.
    float v[3] = {m_vOutlineColor.x, m_vOutlineColor.y, m_vOutlineColor.z};
    if (ReadSurfaceParam(mesh->GetSurface(i)->GetParamText(), "OutlineColor", v)) m_vOutlineColor = hkvVec3(v[0], v[1], v[2]);
  }
}

// The path is taken as given, with no data folder added. The timer members are written after the
// set is in place, so a failed load leaves both the look and the timer as they were.
bool CMover::AttachDeadEffect(VString materialFile, float discardTime) {
  VDynamicMesh* mesh = GetMesh();
  if (!mesh) return false;
  VModelInfoXMLDocument doc;
  if (!doc.LoadFile(materialFile.AsChar())) return false;
  VSmartPtr<VisSurfaceTextureSet_cl> set = MaterialSet(mesh, doc, FolderOf(GetMeshFileName()));
  if (!set) return false;
  SetCustomTextureSet(set);
  m_fDiscardTime = discardTime;
  // The count starts anew with each call, so attaching a second effect does not inherit the time
  // already run by the first.
  m_fDiscardElapsed = 0.0f;
  return true;
}

namespace {
// The entity's custom set, made (copies of the mesh's surfaces) and set when it has none.
VisSurfaceTextureSet_cl* OwnTextureSet(VisBaseEntity_cl* entity) {
  // A set that exists is kept, so successive texture changes add up. The callers get here after
  // SurfaceIndex has confirmed an entity with a mesh.
  if (!entity->GetCustomTextureSet()) {
    VSmartPtr<VisSurfaceTextureSet_cl> set = entity->CreateCustomTextureSet(false);
    entity->SetCustomTextureSet(set);
  }
  return entity->GetCustomTextureSet();
}

// Gathers the checks for a null entity, a missing mesh and an empty name into one negative answer.
// The callers test it before OwnTextureSet, so an unknown surface does not cost the entity a set
// of its own.
int SurfaceIndex(VisBaseEntity_cl* entity, const char* surface) {
  if (!entity || !entity->GetMesh() || !surface || !*surface) return -1;
  return entity->GetMesh()->GetSurfaceIndexByName(surface);
}
}  // namespace

void CMover::ChangeTexture2(VisBaseEntity_cl* entity, const char* surface, VTextureObject* texture) {
  const int i = SurfaceIndex(entity, surface);
  if (i < 0) return;
  if (VisSurface_cl* s = OwnTextureSet(entity)->GetSurface(i)) s->SetBaseTexture(texture);
}

// Sets the first auxiliary texture, where ChangeTexture2 replaces the base texture of the same
// surface.
void CMover::ChangeTexture(VisBaseEntity_cl* entity, const char* surface, VTextureObject* texture) {
  const int i = SurfaceIndex(entity, surface);
  if (i < 0) return;
  VisSurface_cl* s = OwnTextureSet(entity)->GetSurface(i);
  if (!s) return;
  // Index 0 has to exist before it is set. Allocating just when there are none keeps auxiliary
  // textures that the surface already has.
  if (s->GetAuxiliaryTextureCount() == 0) s->AllocateAuxiliaryTextures(1);
  s->SetAuxiliaryTexture(0, texture);
}

void CMover::ShowSurface(VisBaseEntity_cl* entity, const char* surface, int show) {
  const int i = SurfaceIndex(entity, surface);
  // Works on the entity's visibility per submesh and needs no texture set; the surface index
  // serves as the submesh index.
  if (i >= 0) entity->SetSubmeshVisibleState(i, show != 0);
}

void CMover::ShowSurfaceByKeyName(VisBaseEntity_cl* entity, const char* key, int show) {
  if (!entity || !entity->GetMesh() || !key || !*key) return;
  VDynamicMesh* mesh = entity->GetMesh();
  for (int i = 0; i < mesh->GetSurfaceCount(); ++i)
    if (std::strncmp(mesh->GetSurfaceName(i), "MT_BLADE", 8) == 0) entity->SetSubmeshVisibleState(i, show != 0);
}

// Clears the output first, so no mesh, an unknown surface or a surface without a texture all give
// an empty path. It reads the mesh's own surfaces, so a texture put on by ChangeTexture2 is not
// reported.
void CMover::GetDeffuseTextureFilePath(const char* surface, VString& out) {
  out = "";
  VDynamicMesh* mesh = GetMesh();
  for (int i = 0; mesh && surface && i < mesh->GetSurfaceCount(); ++i)
    if (std::strcmp(mesh->GetSurfaceName(i), surface) == 0) {
      if (VTextureObject* t = mesh->GetSurface(i)->GetBaseTexture()) out = t->GetFilename();
      return;
    }
}

// One matching surface is enough. Surfaces with an empty effect name are passed over, so an empty
// name does not match them.
bool CMover::IsTechnique(const char* name) {
  VDynamicMesh* mesh = GetMesh();
  for (int i = 0; mesh && name && i < mesh->GetSurfaceCount(); ++i)
    if (*mesh->GetSurfaceEffectName(i) && std::strcmp(mesh->GetSurfaceEffectName(i), name) == 0) return true;
  return false;
}

bool CMover::IsInvisibleMesh() {
  VDynamicMesh* mesh = GetMesh();
  // A single surface with this material marks the whole mesh; the comparison is exact, including
  // case.
  for (int i = 0; mesh && i < mesh->GetSurfaceCount(); ++i)
    if (std::strcmp(mesh->GetSurface(i)->GetMaterialName(), "invisible") == 0) return true;
  return false;
}

void CMover::EnableShadow(int on) {
  // Compares as yes or no, so 5 and 1 mean the same. The body's state stands for all: if it
  // already matches, the equipment is not visited, and a part whose shadow was switched separately
  // keeps its setting.
  if ((on != 0) == (GetCastShadows() != FALSE)) return;
  const BOOL cast = on ? TRUE : FALSE;
  SetCastShadows(cast);
  if (!HasEquip()) return;
  // Base parts are counted from 1, and each is asked for its entity after IsBaseEquip has
  // confirmed it.
  for (unsigned char n = 1; n < CEquipItem::BASE_PART_COUNT; ++n)
    if (VisBaseEntity_cl* e = m_pEquip->IsBaseEquip(n) ? m_pEquip->GetBaseEquipItem(n)->GetEntity() : nullptr) e->SetCastShadows(cast);
  for (unsigned char slot = 0; slot < CEquipItem::SLOT_COUNT; ++slot) {
    CItem* item = m_pEquip->GetEquipItem(slot);
    if (VisBaseEntity_cl* e = item->IsValid() ? item->GetEntity() : nullptr) e->SetCastShadows(cast);
  }
}

void CMover::CreateBlobShadowComponent() {
  // At most one such component is added here, so a repeated call keeps the existing one with its
  // settings. A character on its way out gets none.
  if (IsOnItsWayOut() || GetComponentOfType<VBlobShadow>()) return;
  auto* shadow = new VBlobShadow();
  shadow->Radius = 40.0f;
  shadow->Height = 200.0f;
  shadow->SetColor(VColorRef(127, 127, 127, 255));
  shadow->SetEnabled(true);
  AddComponent(shadow);
}

// Does nothing when there is no blob shadow; CreateBlobShadowComponent has to come first.
void CMover::EnableBlobShadow(bool on) {
  if (auto* shadow = GetComponentOfType<VBlobShadow>()) shadow->SetEnabled(on);
}

void CMover::SetVisible(int visible) {
  const CallOut callOut(this);
  // The particles' shows and hides call out: the host may take the component off (it is
  // looked up again after each) or the character away (then the rest is not done).
  if (auto* particles = GetComponentOfType<VCharacterParticleComponent>()) {
    // Compares with the mask from before this call, which is why the mask is written further down.
    // Going from 0 to visible sends a show; a character already at all ones gets none from this
    // line. A partial mask counts as not visible.
    if (visible && GetVisibleBitmask() != 0xFFFFFFFFu) particles->SetParticleVisible(true, false, false, 0);
    else if (!visible && GetVisibleBitmask() == 0xFFFFFFFFu) particles->SetParticleVisible(false, false, false, 0);
    if (callOut.IsTakenAway()) return;
    // At level 0 the state is sent again even when the mask did not change, so a repeated
    // SetVisible still reaches the particles.
    if (m_byParticleVisibleLevel == 0)
      if (auto* again = GetComponentOfType<VCharacterParticleComponent>()) {
        again->SetParticleVisible(visible != 0, false, false, 0);
        if (callOut.IsTakenAway()) return;
      }
  }
  // The mask takes two values here, all bits or none, and the comparisons above rely on that at
  // the next call.
  SetVisibleBitmask(visible ? 0xFFFFFFFFu : 0u);
  SetVisibleEquipItem(visible);
  EnableShadow(0);
}

void CMover::SetVisibleEquipItem(int visible) {
  if (HasEquip()) m_pEquip->SetVisible(visible);
}
