/*
 * Carries out an entity's changes of model, surfaces, animation, boxes and properties, and its
 * archiving. The mesh comes first: the animation config, shader set, custom surfaces and hidden
 * submesh flags go with it and are dropped when it changes, so they have to be set after it.
 * SetAnimConfig also caches the config's final result, from which bone queries read the pose that
 * UpdateAnimation advances. Removal is handed to the game object, which also has to forget the
 * entity when it is destroyed.
 */
#include "Vision/VisBaseEntity_cl.h"

#include "Vision/Renderer/VisSurfaceTextureSet_cl.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimEvent_cl.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Animation/VisAnimFileIO.h"
#include "Base/VArchive.h"
#include "Base/VCallHold.h"
#include "Base/VVarTableRegistrar.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/VEntityMaker.h"
#include "Vision/Renderer/VisShaderSet_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(VisBaseEntity_cl, VisObject3D_cl, &Vision::GetEngineModule())

int VisBaseEntity_cl::s_iEntityTagCtr = 1;

START_VAR_TABLE(VisBaseEntity_cl, VTypedObject, "Entity", 0, "Entity")
  pList->Add(VisVariable_cl::NewVariable(
      "ObjectKey", "Key by which the game finds the entity", VULPTYPE_VSTRING,
      [](VTypedObject* pObj) -> void* {
        ++VisObjectKey_cl::s_iKeyGeneration;  // the editor may write the key through this
        return &static_cast<VisBaseEntity_cl*>(pObj)->m_sObjectKey;
      }, VVARSTORE_VSTRING, 0, ""));
END_VAR_TABLE

VisBaseEntity_cl::VisBaseEntity_cl() = default;
VisBaseEntity_cl::~VisBaseEntity_cl() {
  // An entity can be destroyed after the game object is gone, so that is asked before the game is
  // touched.
  if (VisGame_cl::IsAlive()) Vision::Game.ForgetEntity(this);
}

void VisBaseEntity_cl::Remove() { Vision::Game.RemoveEntity(this); }

VisBaseEntity_cl::MakerState::~MakerState() {
  if (m_pLink) m_pLink->Release();
}

void VisBaseEntity_cl::MakerState::Set(VWeakRefLink* pLink) {
  // The new link is taken before the old one is let go, so setting the same link again cannot drop
  // its last reference.
  if (pLink) pLink->AddRef();
  if (m_pLink) m_pLink->Release();
  m_pLink = pLink;
  m_bGone = false;
}

void VisBaseEntity_cl::SetMaker(VisTypedEngineObject_cl* pMaker) {
  VWeakRefLink* link = pMaker ? pMaker->GetWeakRefLink() : nullptr;
  // Set clears m_bGone, so the flag has to be written after this call.
  m_Maker.Set(link);
  // An object whose weak references were cleared was disposed of already.
  m_Maker.m_bGone = pMaker && !link;
}

// A null link here leaves the entity without a maker, not with one that is gone.
void VisBaseEntity_cl::SetMaker(const VEntityMakerLife& maker) { m_Maker.Set(maker.GetLink()); }

bool VisBaseEntity_cl::IsMakerGone() const { return m_Maker.m_bGone || (m_Maker.m_pLink && !m_Maker.m_pLink->IsAlive()); }

namespace {
// Whether a file name ends in ".model" in any letter case (the extension is plain ASCII:
// compared byte by byte, with no locale asked).
bool HasModelExtension(const std::string& name) {
  static const char kExtension[] = ".model";
  // The terminating zero is left out of the count, so n is 6.
  const size_t n = sizeof(kExtension) - 1;
  if (name.size() < n) return false;
  const char* tail = name.data() + (name.size() - n);
  for (size_t i = 0; i < n; ++i) {
    const char c = tail[i];
    if ((c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c) != kExtension[i]) return false;
  }
  return true;
}
}  // namespace

void VisBaseEntity_cl::SetMeshFileName(const char* text) {
  // The name given last, kept for the next entity that is given the same text.
  static VSmartPtr<MeshFileName> s_spLastName;
  if (!text || !*text) {
    m_spMeshFile = nullptr;
    return;
  }
  // The same text again keeps the name object already held. The comparison is case-sensitive,
  // unlike the extension test.
  if (m_spMeshFile && strcmp(m_spMeshFile->m_sText.AsChar(), text) == 0) return;
  // Just the latest name is remembered: entities given a, a, b, a in turn hold three name objects,
  // the first two sharing one. A new object is made instead of changing the old one, which other
  // entities may still hold.
  if (!s_spLastName || strcmp(s_spLastName->m_sText.AsChar(), text) != 0) s_spLastName = new MeshFileName(text);
  m_spMeshFile = s_spLastName;
}

void VisBaseEntity_cl::SetMesh(const char* szModelFile) {
  SetMeshFileName(szModelFile);
  const VString* name = m_spMeshFile ? &m_spMeshFile->m_sText : nullptr;
  VDynamicMesh* mesh = nullptr;
  // More than 6 characters means that something stands before the extension: a bare ".model" loads
  // nothing. The name stays recorded even when no mesh comes of it.
  if (name && name->GetLength() > 6 && HasModelExtension(name->str()) && VisAnimFileIO::Exists(*name))
    mesh = VDynamicMesh::LoadDynamicMesh(*name);
  // When the loader returns the mesh already held, the config, sets and hidden flags survive.
  if (mesh != m_spMesh.GetPtr()) {
    SetAnimConfig(nullptr);
    m_spShaderSet = nullptr;
    m_spCustomTextureSet = nullptr;
    m_HiddenSubmeshes.clear();
    m_spMesh = mesh;
  }
}

void VisBaseEntity_cl::SetMesh(VDynamicMesh* pMesh) {
  if (pMesh != m_spMesh.GetPtr()) {
    SetAnimConfig(nullptr);
    m_spShaderSet = nullptr;
    m_spCustomTextureSet = nullptr;
    m_HiddenSubmeshes.clear();
    m_spMesh = pMesh;
  }
  // Done even when the mesh is unchanged, so that a name left by an earlier call gives way to the
  // mesh's own.
  SetMeshFileName(pMesh ? pMesh->GetFilename() : nullptr);
}

void VisBaseEntity_cl::SetShaderSet(VisShaderSet_cl* pSet) { m_spShaderSet = pSet; }

bool VisBaseEntity_cl::SetCustomTextureSet(VisSurfaceTextureSet_cl* pSet) {
  // A null set passes and clears the custom one; a refused set leaves the current one in place.
  if (pSet && pSet->GetMesh() != m_spMesh.GetPtr()) return false;
  m_spCustomTextureSet = pSet;
  return true;
}

VisSurfaceTextureSet_cl* VisBaseEntity_cl::GetCustomTextureSet() const { return m_spCustomTextureSet.GetPtr(); }

const std::vector<VisSurfacePtr>* VisBaseEntity_cl::GetSurfaceArray() const {
  // A custom set without surfaces falls back to the mesh's. The pointer leads into the set or the
  // mesh, so don't keep it across a change of either.
  if (m_spCustomTextureSet && m_spCustomTextureSet->GetSurfaceCount() > 0) return &m_spCustomTextureSet->GetSurfaces();
  return m_spMesh ? &m_spMesh->GetSurfaces() : nullptr;
}

void VisBaseEntity_cl::SetCustomProjectionMatrixForForegroundObject(const hkvMat4* pMatrix) {
  // With null the old matrix stays stored, but the flag makes the getter answer null.
  m_bForegroundObject = pMatrix != nullptr;
  if (pMatrix) m_ForegroundProjection = *pMatrix;
}

VisSurfaceTextureSet_cl* VisBaseEntity_cl::CreateCustomTextureSet(bool bCopy) const {
  return m_spMesh ? new VisSurfaceTextureSet_cl(m_spMesh, bCopy) : nullptr;
}

void VisBaseEntity_cl::SetSubmeshVisibleState(int iSurface, bool bVisible) {
  if (!m_spMesh || iSurface < 0 || iSurface >= m_spMesh->GetSurfaceCount()) return;
  // The list is made at the first call that needs it. With 5 surfaces, hiding number 2 gives five
  // entries, of which that one alone is true.
  if (m_HiddenSubmeshes.size() < (size_t)m_spMesh->GetSurfaceCount()) m_HiddenSubmeshes.resize((size_t)m_spMesh->GetSurfaceCount(), false);
  m_HiddenSubmeshes[(size_t)iSurface] = !bVisible;
}

bool VisBaseEntity_cl::GetSubmeshVisibleState(int iSurface) const {
  return iSurface < 0 || (size_t)iSurface >= m_HiddenSubmeshes.size() || !m_HiddenSubmeshes[(size_t)iSurface];
}

BOOL VisBaseEntity_cl::SetAnimConfig(VisAnimConfig_cl* pConfig) {
  if (pConfig && (!m_spMesh || pConfig->GetMesh() != m_spMesh.GetPtr())) return FALSE;
  m_spAnimConfig = pConfig;
  // A plain pointer, valid because m_spAnimConfig holds the config that owns the result; the two
  // must change together.
  m_pConfigFinalResult = pConfig ? pConfig->GetFinalResult() : nullptr;
  return TRUE;
}

void VisBaseEntity_cl::UpdateAnimation(float dt) {
  // Held for the update: an event handler may replace the config.
  VSmartPtr<VisAnimConfig_cl> keep = m_spAnimConfig;
  if (!keep) return;
  // A config that passes its motion delta on: the skeletal control's track over the step.
  VSmartPtr<VisSkeletalAnimControl_cl> control;
  // An input that is not a single skeletal control makes the cast null, and no motion is added
  // here.
  if ((keep->GetFlags() & VIS_ANIMCONFIG_MOTIONDELTA) && keep->GetFinalResult())
    control = dynamic_cast<VisSkeletalAnimControl_cl*>(keep->GetFinalResult()->GetSkeletalAnimInput());
  // Read before the update, since the motion is summed between the old and the new sequence time.
  const float before = control ? control->GetCurrentSequenceTime() : 0.0f;
  keep->Update(dt);
  if (control && control->GetAnimSequence()) {
    const float after = control->GetCurrentSequenceTime();
    if (after != before) IncMotionDeltaAnim(control->GetAnimSequence()->GetMotionDeltaSum(before, after));
  }
}

bool VisBaseEntity_cl::GetBoneCurrentWorldSpaceTransformation(int bone, hkvVec3& position, hkvQuat& rotation) const {
  VisAnimFinalSkeletalResult_cl* result = m_pConfigFinalResult;
  hkvMat3 objectRotation;
  hkvVec3 objectTranslation;
  if (!result || !result->GetBoneObjectSpaceTransform(bone, objectRotation, objectTranslation)) return false;
  // Scaling applies in object space, before the turn and the move: a bone at (1,2,0), scaled by
  // (2,1,1) on an unturned entity at (10,0,0), ends at (12,2,0). The rotation below takes no
  // scaling.
  const hkvVec3 scaled(objectTranslation.x * m_vScaling.x, objectTranslation.y * m_vScaling.y, objectTranslation.z * m_vScaling.z);
  position = GetPosition() + GetRotationMatrix() * scaled;
  rotation.setFromMat3(GetRotationMatrix() * objectRotation);
  return true;
}

void VisBaseEntity_cl::DeletePhysicsObject() {
  // A physics object told that it came off may drop the entity, which lives until every
  // physics object listed is off. The walk goes from the back by place: a component taken
  // off or added meanwhile moves none of those still due.
  VCallHold<VisBaseEntity_cl> hold(this);
  for (int i = GetComponentCount() - 1; i >= 0; --i) {
    IVObjectComponent* c = GetComponent(i);
    if (c && c->IsPhysicsObject()) RemoveComponent(c);
  }
}

void VisBaseEntity_cl::OnAnimationEvent(VisSkeletalAnimControl_cl* control, const VisAnimEvent_cl& event) {
  // The control travels as an integer, which the receiver casts back to the pointer.
  MessageFunction(VIS_MSG_EVENT, event.iEventID, (intptr_t)control);
}

void VisBaseEntity_cl::SetEntityProperty(const char* name, const char* value) {
  if (!name || !*name) return;
  // A null value is stored as an empty one, so a lookup can still tell it from an absent property,
  // which gives null.
  m_Properties[name] = value ? value : "";
}

const char* VisBaseEntity_cl::GetEntityProperty(const char* name) const {
  auto it = m_Properties.find(name ? name : "");
  return it == m_Properties.end() ? nullptr : it->second.c_str();
}

int VisBaseEntity_cl::ApplyPropertyString(const char* properties) {
  if (!properties) return 0;
  int n = 0;
  std::string s(properties);
  size_t start = 0;
  // Each segment splits at its first '=': "a=1;;b;c=x=y" stores a as "1" and c as "x=y" and
  // returns 2. Spaces are kept, and a repeated name overwrites the earlier value yet counts again.
  while (start <= s.size()) {
    size_t end = s.find(';', start);
    if (end == std::string::npos) end = s.size();
    std::string pair = s.substr(start, end - start);
    size_t eq = pair.find('=');
    if (eq != std::string::npos && eq > 0) {
      SetEntityProperty(pair.substr(0, eq).c_str(), pair.substr(eq + 1).c_str());
      ++n;
    }
    start = end + 1;
  }
  return n;
}

void VisBaseEntity_cl::SetCustomTraceBBox(const hkvAlignedBBox* pBox) {
  m_bHasCustomTraceBox = pBox != nullptr;
  m_CustomTraceBox = pBox ? *pBox : hkvAlignedBBox();
}

bool VisBaseEntity_cl::GetTraceBBox(hkvAlignedBBox& box) const {
  // An invalid custom box yields false without falling back to the mesh's, unlike the collision
  // box.
  if (m_bHasCustomTraceBox) {
    box = m_CustomTraceBox;
    return box.isValid();
  }
  if (m_spMesh && m_spMesh->GetBoundingBox().isValid()) {
    box = m_spMesh->GetBoundingBox();
    return true;
  }
  return false;
}

void VisBaseEntity_cl::SetCollisionBoundingBox(const hkvAlignedBBox* pBox) {
  m_bOwnCollisionBox = pBox && pBox->isValid();
  if (m_bOwnCollisionBox) m_OwnCollisionBox = *pBox;
}

bool VisBaseEntity_cl::GetCollisionBoundingBox(hkvAlignedBBox& out, bool) const {
  const bool own = m_bOwnCollisionBox;
  if (!own && (!m_spMesh || !m_spMesh->GetBoundingBox().isValid())) return false;
  const hkvAlignedBBox& b = own ? m_OwnCollisionBox : m_spMesh->GetBoundingBox();
  hkvAlignedBBox box;
  box.setInvalid();
  // Both scaled corners are included one by one, so a negative scale still gives an ordered box: x
  // from -1 to 3 scaled by -2 becomes -6 to 2.
  box.expandToInclude(hkvVec3(b.m_vMin.x * m_vScaling.x, b.m_vMin.y * m_vScaling.y, b.m_vMin.z * m_vScaling.z));
  box.expandToInclude(hkvVec3(b.m_vMax.x * m_vScaling.x, b.m_vMax.y * m_vScaling.y, b.m_vMax.z * m_vScaling.z));
  out = box;
  return true;
}

void VisBaseEntity_cl::Serialize(VArchive& ar) {
  constexpr uint8_t kVersion = 1;
  if (ar.IsLoading()) {
    uint8_t version = 0;
    VString key, model;
    hkvVec3 pos, ori, scaling;
    ar >> version >> key >> pos >> ori >> scaling >> model;
    // Everything is read before anything is set, so an archive that fails midway leaves the entity
    // as it was.
    if (ar.IsInErrorState()) return;
    if (version != kVersion) {
      ar.SetErrorState("unknown entity archive version");
      return;
    }
    SetEntityKey(key);
    // Invalid vectors are skipped and the present value stays; likewise an empty model name leaves
    // the present mesh.
    if (pos.isValid()) SetPosition(pos);
    if (ori.isValid()) SetOrientation(ori);
    if (scaling.isValid()) SetScaling(scaling);
    if (!model.IsEmpty()) SetMesh(model.AsChar());
  } else {
    // The order must match the reading above, and a change of layout needs a new version number.
    ar << kVersion << VString(GetEntityKey()) << GetPosition() << GetOrientation() << GetScaling() << VString(GetMeshFileName());
  }
}

bool VisBaseEntity_cl::WasVisibleInAnyLastFrame() const {
  // An entity that entered at frame count 10 can first answer true at 11.
  return GetVisibleBitmask() != 0 && Vision::FrameDriver.GetFrameCount() > m_iEnteredFrame;
}
