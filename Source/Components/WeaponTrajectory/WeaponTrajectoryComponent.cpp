/*
 * Draws the trail of a weapon as a triangle strip spanned between the paths of two points, the
 * places of the bones "Bone01" and "Bone02". UpdateTrajectory adds time-stamped samples of both
 * points to a ring, and RebuildMesh walks that ring from the newest sample back, writing two
 * vertices for each one younger than the sustainment time. With a split count of 2 or more, spline
 * points go to a second ring and are drawn from there; otherwise a recorded motion, if there is
 * one, is replayed into the raw ring. SetOwner drives set-up and release, and the segment count
 * sizes both rings and the vertex buffer together. An owner without a skeleton loses the mesh
 * resources again, after which IsUsable keeps the updates from doing anything.
 */
#include "Components/WeaponTrajectory/WeaponTrajectoryComponent.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/VArchive.h"
#include "Base/VDispatch.h"
#include "Base/XMLHelper.h"
#include "Characters/CAttachItem.h"
#include "Components/CanAttachToEntity.h"
#include "Components/WeaponTrajectory/WeaponTrajectory_ComponentManager.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Renderer/Frame/VShaderConstantHelper.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/Renderer/VisShaderProvider_cl.h"
#include "Vision/Renderer/VisTextureManager_cl.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/Vision.h"
#include "Windows/VWindows.h"

V_IMPLEMENT_SERIAL(WeaponTrajectoryComponent, IVObjectComponent, 0, &g_DawnReaverGameModule)

START_VAR_TABLE(WeaponTrajectoryComponent, VTypedObject, "Component for auto build trajectory mesh", 0, "DawnReaver Weapon Trajectory")
  DEFINE_VAR_VSTRING(WeaponTrajectoryComponent, TextureFile, "Name of the texture file", "", 0, 0, "filepicker(.dds)")
  DEFINE_VAR_VSTRING(WeaponTrajectoryComponent, NormalTextureFile, "Name of the normal texture file", "", 0, 0, "filepicker(.dds)")
  DEFINE_VAR_COLORREF(WeaponTrajectoryComponent, TrailColor, "Color of the trajectory mesh color", "255/255/255/255", 0, 0)
  DEFINE_VAR_FLOAT(WeaponTrajectoryComponent, SustainmentTime, "alive time of the trajectory sustainment mesh", "0.3", 0, 0)
  DEFINE_VAR_FLOAT(WeaponTrajectoryComponent, DistortionDensity, "density of distortion effect", "0.1", 0, 0)
  DEFINE_VAR_INT(WeaponTrajectoryComponent, TrajectorySegmentCount, "Segment count of the trajectory mesh", "250", 0, 0)
  DEFINE_VAR_INT(WeaponTrajectoryComponent, SplitSegmentCount, "Split segment count of the trajectory mesh(2 ~ 10)", "5", 0, 0)
  DEFINE_VAR_BOOL(WeaponTrajectoryComponent, TrajectoryVisible, "Visible of the trajectory mesh", "FALSE", 0, 0)
END_VAR_TABLE

namespace {
constexpr const char* kBone01 = "Bone01";
constexpr const char* kBone02 = "Bone02";
constexpr const char* kTechnique = "EntityHaze";
constexpr const char* kShaderLibrary = "Shaders\\EntityHaze.ShaderLib";
constexpr uint32_t kMeshResourceFlag = 0x200;
constexpr int kRenderStateTransparency = 2;
constexpr uint32_t kRenderStateFlags = 0x83;

// A count of steps from a product that may be negative, not a number or huge: the
// walk never takes more than the ring can hold after what it skips.
int64_t StepCount(float x) {
  // Written as a negated comparison so that a value that is not a number also gives 0.
  if (!(x >= 0.0f)) return 0;
  // Converting a float beyond the range of int64_t is undefined, so the value is capped well below
  // that range.
  if (x >= 9.0e15f) return (int64_t)9.0e15;
  return (int64_t)x;
}

// The curve runs from p1 at u = 0 to p2 at u = 1; p0 and p3 only shape its direction at the two
// ends.
hkvVec3 CatmullRom(const hkvVec3& p0, const hkvVec3& p1, const hkvVec3& p2, const hkvVec3& p3, float u) {
  const float u2 = u * u, u3 = u2 * u;
  return 0.5f * (2.0f * p1 + (p2 - p0) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 + (-1.0f * p0 + 3.0f * p1 - 3.0f * p2 + p3) * u3);
}

// The split has no lower limit here: 0, 1 or a negative count is accepted and means no spline,
// since UpdateTrajectory splits only from 2 on.
bool ValidCounts(int segments, int split) {
  return segments >= WeaponTrajectoryComponent::MIN_SEGMENT_COUNT && segments <= WeaponTrajectoryComponent::MAX_SEGMENT_COUNT &&
         split <= segments;
}
}  // namespace

WeaponTrajectoryComponent::WeaponTrajectoryComponent(int) : IVObjectComponent(0, 0) {}

// Release tests the mesh object for null, so it may run here again after SetOwner(nullptr) has
// already done it.
WeaponTrajectoryComponent::~WeaponTrajectoryComponent() { ReleaseMeshResources(); }

// ---------------------------------------------------------------------------------
// Parameters

bool WeaponTrajectoryComponent::SetTexture(const VString& file) {
  // An empty name or a failed load falls back to the plain black texture. The name is kept in
  // either case, and false comes back only when there is no fallback either.
  VTextureObject* texture = file.IsEmpty() ? nullptr : Vision::TextureManager.Load2DTexture(file.AsChar());
  if (!texture) texture = Vision::TextureManager.GetPlainBlackTexture();
  TextureFile = file;
  if (!texture) return false;
  // Without a mesh buffer only the name is remembered; SetSegmentCount puts the texture on the
  // buffer it makes.
  if (m_spMeshBuffer)
    for (int i = 0; i < VisMeshBuffer_cl::MAX_TEXTURE_CHANNELS; ++i) m_spMeshBuffer->SetChannelTexture(i, texture->GetFilename());
  return true;
}

void WeaponTrajectoryComponent::SetNormalTexture(const VString& file) {
  VTextureObject* texture = file.IsEmpty() ? nullptr : Vision::TextureManager.Load2DTexture(file.AsChar());
  if (!texture) texture = Vision::TextureManager.GetPlainBlackTexture();
  NormalTextureFile = file;
  m_spNormalTexture = texture;
  VCompiledShaderPass* pass = FirstPass();
  // Without a technique, or without a sampler of this name, the texture is only held in the
  // member.
  const int sampler = pass ? pass->GetSamplerIndexByName("Normalmap") : -1;
  if (sampler >= 0) pass->SetSamplerTexture(sampler, texture);
}

void WeaponTrajectoryComponent::SetColor(VColorRef color) {
  TrailColor = color;
  // The colour is written into each vertex, so vertices already in the buffer keep the old one
  // until they are written again.
  RebuildRawMesh();
}

void WeaponTrajectoryComponent::SetSustainmentTime(float seconds) {
  if (!std::isfinite(seconds)) {
    CDebugLog::GetInstance()->ShowLog(1, "WeaponTrajectoryComponent: a sustainment time that is not a number is refused (%g kept).",
                                      (double)SustainmentTime);
    return;
  }
  SustainmentTime = seconds;
  m_fInvSustainmentTime = 1.0f / seconds;
}

void WeaponTrajectoryComponent::SetDistortionDensity(float density) {
  if (!std::isfinite(density)) {
    CDebugLog::GetInstance()->ShowLog(1, "WeaponTrajectoryComponent: a distortion density that is not a number is refused (%g kept).",
                                      (double)DistortionDensity);
    return;
  }
  // The member is set even when no technique exists yet and the constant goes nowhere; SetUp sends
  // it again once the technique is there.
  DistortionDensity = density;
  SetShaderConstant("PerturbationStrength", density);
}

// Sizes the rings and the vertex buffer as one, and so drops the samples taken so far. It returns
// false only when the counts are refused and others are already in use; a component without any
// goes on with substitutes and returns true.
bool WeaponTrajectoryComponent::SetSegmentCount(int segments, int split) {
  if (!ValidCounts(segments, split)) {
    // The counts in use stay; a component that has no rings yet makes them with the
    // members' counts when those are sound, else with the defaults.
    int keepSegments = m_iSegmentCount, keepSplit = m_iSplitCount;
    if (m_iSegmentCount <= 0) {
      const bool members = ValidCounts(TrajectorySegmentCount, SplitSegmentCount);
      keepSegments = members ? TrajectorySegmentCount : 250;
      keepSplit = members ? SplitSegmentCount : 5;
    }
    CDebugLog::GetInstance()->ShowLog(1,
                                      "WeaponTrajectoryComponent: segment count %d with split %d refused (segments %d..%d, split at "
                                      "most the segments); %d and %d kept.",
                                      segments, split, MIN_SEGMENT_COUNT, MAX_SEGMENT_COUNT, keepSegments, keepSplit);
    // Written back so that the variables shown in the editor agree with the counts really in use.
    TrajectorySegmentCount = keepSegments;
    SplitSegmentCount = keepSplit;
    if (m_iSegmentCount > 0) return false;
    segments = keepSegments;
    split = keepSplit;
  }
  TrajectorySegmentCount = m_iSegmentCount = segments;
  SplitSegmentCount = m_iSplitCount = split;
  // Both rings have the same length, and the buffer holds two vertices per slot, so a full ring of
  // either kind fits: 250 segments need 500 vertices.
  m_RawRing.assign((size_t)segments, Segment_t());
  m_SplitRing.assign((size_t)segments, Segment_t());
  ResetRings();

  VisMeshBuffer_cl* buffer = new VisMeshBuffer_cl();
  buffer->AllocateVertices(VisMeshBuffer_cl::SimpleUVVertexDescriptor(), 2 * segments, VisMeshBuffer_cl::VIS_MEMUSAGE_DYNAMIC);
  buffer->SetPrimitiveType(VisMeshBuffer_cl::MB_PRIMTYPE_TRISTRIP);
  buffer->SetPrimitiveCount(0);
  // The new buffer takes over the render state that SetUp gave to the former one, or the trail
  // would lose its blending.
  if (m_spMeshBuffer) buffer->SetDefaultRenderState(m_spMeshBuffer->GetDefaultRenderState());
  m_spMeshBuffer = buffer;
  // The mesh object still holds the former buffer and would go on drawing it, so the buffers are
  // exchanged there too.
  if (m_spMeshObject) {
    m_spMeshObject->RemoveAllMeshBuffers();
    m_spMeshObject->AddMeshBuffer(buffer);
    buffer->SetResourceFlag(kMeshResourceFlag);
  }
  // The channel textures belonged to the replaced buffer and have to be set on the new one.
  if (!TextureFile.IsEmpty()) SetTexture(TextureFile);
  return true;
}

// The samples stay in memory, but counts of zero put them out of reach. A write index and a wrap
// count both at zero also tell AddSplineSample that the next sample is the first.
void WeaponTrajectoryComponent::ResetRings() {
  m_iRawWrite = m_iRawCount = 0;
  m_iWrapCount = 0;
  m_iSplitWrite = m_iSplitValid = 0;
  // The strip of the former samples is not drawn any more.
  if (m_spMeshBuffer) m_spMeshBuffer->SetPrimitiveCount(0);
}

// Switching off does not hide the trail at once: it only starts the fade timer, which
// UpdateTrajectory runs down before it clears the visibility.
void WeaponTrajectoryComponent::SetActivate(int active) {
  m_iActive = active;
  m_fFadeTimer = FADE_TIME;
  if (!active) return;
  if (m_spMeshObject) m_spMeshObject->SetVisibleBitmask(0xFFFFFFFFu);
  // Old samples would otherwise be joined to the new ones by a strip across the gap.
  ResetRings();
  SetShaderConstant("Opacity", ACTIVE_OPACITY);
}

void WeaponTrajectoryComponent::SetVisible(int visible) {
  if (m_spMeshObject) m_spMeshObject->SetVisibleBitmask(visible ? 0xFFFFFFFFu : 0u);
  if (!visible) return;
  // No samples are taken while the mesh is hidden, so the ones from before would be joined to the
  // weapon's present place.
  ResetRings();
}

int WeaponTrajectoryComponent::GetVisible() const { return m_spMeshObject && m_spMeshObject->GetVisibleBitmask() != 0 ? 1 : 0; }

bool WeaponTrajectoryComponent::HasDummyObject(VisBaseEntity_cl* pEntity) {
  VDynamicMesh* mesh = pEntity ? pEntity->GetMesh() : nullptr;
  VisSkeleton_cl* skeleton = mesh ? mesh->GetSkeleton() : nullptr;
  return skeleton && skeleton->GetBoneIndexByName(kBone01) >= 0 && skeleton->GetBoneIndexByName(kBone02) >= 0;
}

void WeaponTrajectoryComponent::SetSavedData(const std::vector<hkvVec3>& positions, const std::vector<hkvMat3>& rotations) {
  m_RecordedPositions = positions;
  m_RecordedRotations = rotations;
}

int WeaponTrajectoryComponent::GetRecordedCount() const {
  // The two lists may differ in length; an index below the shorter one is valid in both.
  return (int)std::min(m_RecordedPositions.size(), m_RecordedRotations.size());
}

// ---------------------------------------------------------------------------------
// The weapon-trajectory file

bool WeaponTrajectoryComponent::LoadFromXML(const char* path) {
  TiXmlDocument doc;
  if (!path || !XMLHelper::LoadDocument(doc, path)) return false;
  TiXmlElement* root = doc.RootElement();
  if (!root) return false;
  // Only the first child element of the root is read. A file without one counts as loaded and
  // changes nothing.
  TiXmlElement* def = root->FirstChildElement();
  if (!def) return true;
  VWeaponTrajectoryDataInfo_t info;
  std::string name;
  XMLHelper::Exchange_String(def, "WeaponTrajectoryName", name, false);
  // A name that does not fit its field is left out (the default stays), with a log line.
  for (auto [attr, buffer] : {std::pair{"TextureFN", info.TextureFN}, std::pair{"NormalTextureFN", info.NormalTextureFN}}) {
    if (def->Attribute(attr) && !XMLHelper::Exchange_String(def, attr, buffer, VWeaponTrajectoryDataInfo_t::NAME_LENGTH, false))
      CDebugLog::GetInstance()->ShowLog(1, "WeaponTrajectoryComponent: %s of \"%s\" is longer than %d characters and is not used.", attr,
                                        path, VWeaponTrajectoryDataInfo_t::NAME_LENGTH - 1);
  }
  XMLHelper::Exchange_Color(def, "TrailColor", info.TrailColor, false);
  XMLHelper::Exchange_Float(def, "SustainmentTime", info.SustainmentTime, false);
  XMLHelper::Exchange_Float(def, "DistortionDensity", info.DistortionDensity, false);
  XMLHelper::Exchange_Int(def, "TrajectorySegmentCount", info.TrajectorySegmentCount, false);
  XMLHelper::Exchange_Int(def, "SplitSegmentCount", info.SplitSegmentCount, false);
  // All parameters are applied, so an attribute the file leaves out brings back the default of the
  // info structure, not the component's present value.
  ApplyDataInfo(info);
  return true;
}

void WeaponTrajectoryComponent::ApplyDataInfo(const VWeaponTrajectoryDataInfo_t& info) {
  SetColor(info.TrailColor);
  SetSegmentCount(info.TrajectorySegmentCount, info.SplitSegmentCount);
  SetSustainmentTime(info.SustainmentTime);
  SetDistortionDensity(info.DistortionDensity);
  SetTexture(info.TextureFN);
  SetNormalTexture(info.NormalTextureFN);
}

// ---------------------------------------------------------------------------------
// Owner, set-up and tear-down

bool WeaponTrajectoryComponent::CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) {
  return CanAttachToEntity(this, pObject, sErrorMsgOut);
}

void WeaponTrajectoryComponent::SetOwner(VisTypedEngineObject_cl* pOwner) {
  WeaponTrajectory_ComponentManager& manager = WeaponTrajectory_ComponentManager::GlobalManager();
  if (pOwner) {
    IVObjectComponent::SetOwner(pOwner);
    // The scope lets SetUp notice that a call it made has led to this component being taken off
    // its owner.
    const VCallOutScope<WeaponTrajectoryComponent> scope(this);
    // Attaching to another owner without a detach in between must not enter the component twice.
    manager.GetCollection().AddUnique(this);
    SetUp(scope);
    return;
  }
  // On a detach the mesh goes first, then the owner, and the manager's entry last.
  ReleaseMeshResources();
  IVObjectComponent::SetOwner(nullptr);
  manager.GetCollection().Remove(this);
}

void WeaponTrajectoryComponent::SetUp(const VCallOutScope<WeaponTrajectoryComponent>& scope) {
  SetSegmentCount(TrajectorySegmentCount, SplitSegmentCount);
  // Logging and loading can call out and take the component away. Release then has set the mesh
  // members to null, and going on would use them, hence the test after each such step.
  if (scope.IsTakenAway()) return;
  SetSustainmentTime(SustainmentTime);
  if (scope.IsTakenAway()) return;
  m_spMeshBuffer->SetDefaultRenderState(VSimpleRenderState_t(kRenderStateTransparency, kRenderStateFlags));

  m_spMeshObject = new VisMeshBufferObject_cl(m_spMeshBuffer);
  m_spMeshObject->SetVisibleBitmask(0xFFFFFFFFu);
  m_spMeshObject->SetObjectKey("WeaponTrajectory");
  m_spMeshBuffer->SetResourceFlag(kMeshResourceFlag);

  VShaderEffectLib* lib = Vision::Shaders.LoadShaderLibrary(kShaderLibrary);
  if (!lib) Vision::Error.Warning("Failed to load shader library");
  if (scope.IsTakenAway()) return;
  VTechniqueConfig config;
  // Without the library the set-up still goes on, with no technique; setting shader constants then
  // does nothing.
  m_spTechnique = lib ? Vision::Shaders.CreateTechnique(kTechnique, nullptr, &config, 0, lib) : nullptr;
  if (scope.IsTakenAway()) return;
  m_spMeshObject->SetTechnique(m_spTechnique);

  ResetRings();
  m_fLastSampleTime = 0.0f;

  VisBaseEntity_cl* owner = vdynamic_cast<VisBaseEntity_cl>(GetOwner());
  VDynamicMesh* mesh = owner ? owner->GetMesh() : nullptr;
  VisSkeleton_cl* skeleton = mesh ? mesh->GetSkeleton() : nullptr;
  if (skeleton) {
    m_iBone01 = skeleton->GetBoneIndexByName(kBone01);
    m_iBone02 = skeleton->GetBoneIndexByName(kBone02);
    if (m_iBone01 >= 0 && m_iBone02 >= 0) {
      // The object-space places are read here once. Samples move them with the owner's or the
      // recorded transform, so later bone animation does not enter the trail.
      m_vBone01 = skeleton->GetBoneObjectSpacePosition(m_iBone01);
      m_vBone02 = skeleton->GetBoneObjectSpacePosition(m_iBone02);
      // The technique exists only now, so a density set earlier has not reached the shader yet.
      SetShaderConstant("PerturbationStrength", DistortionDensity);
      m_spMeshObject->SetVisibleBitmask(0xFFFFFFFFu);
      ResetRings();
    }
    return;
  }
  MessageBoxA(nullptr,
              "Weapon Trajectory error occurred!\n\n"
              "The weapon has no skeleton data. trajectory component has disable.",
              "Component Error", MB_OK);
  // The component stays attached and listed, but without its mesh object IsUsable is false and
  // each update returns at once.
  ReleaseMeshResources();
}

void WeaponTrajectoryComponent::ReleaseMeshResources() {
  m_RawRing.clear();
  // Clearing alone would keep the memory. IsUsable also takes an empty raw ring as a sign that the
  // component cannot run.
  m_RawRing.shrink_to_fit();
  // Done while the mesh buffer is still held, as it also sets the buffer's primitive count to
  // zero.
  ResetRings();
  if (m_spMeshObject) {
    // The object lets go of buffer and technique before it is disposed of, and only then are the
    // component's own references dropped.
    m_spMeshObject->RemoveAllMeshBuffers();
    m_spMeshObject->SetTechnique(nullptr);
    m_spMeshObject->DisposeObject();
  }
  m_spMeshObject = nullptr;
  m_spMeshBuffer = nullptr;
  m_spTechnique = nullptr;
  m_spNormalTexture = nullptr;
}

bool WeaponTrajectoryComponent::IsUsable() const { return GetOwner() && m_spMeshObject && m_spMeshBuffer && !m_RawRing.empty(); }

// ---------------------------------------------------------------------------------
// Shader constants

VCompiledShaderPass* WeaponTrajectoryComponent::FirstPass() const { return m_spTechnique ? m_spTechnique->GetShader(0) : nullptr; }

void WeaponTrajectoryComponent::SetShaderConstant(const char* name, float value) {
  VCompiledShaderPass* pass = FirstPass();
  if (!pass) return;
  // The value fills all four components, so it does not matter which of them the shader reads.
  const float values[4] = {value, value, value, value};
  if (VShaderConstantHelper::SetNamedConstant(pass, name, values, 4)) pass->SetModified();
}

// A result of 0 may also mean that there is no technique or no constant of that name.
float WeaponTrajectoryComponent::GetShaderConstant(const char* name) const {
  VCompiledShaderPass* pass = FirstPass();
  VShaderConstantBuffer* buffer = pass ? pass->GetConstantBuffer(1) : nullptr;
  const VShaderConstantTableEntry_t* e = buffer ? buffer->m_Table.FindByName(name) : nullptr;
  return e && e->m_iRegisterIndex >= 0 ? buffer->GetRegister(buffer->m_iFirstRegister + e->m_iRegisterIndex).x : 0.0f;
}

VisMeshBuffer_cl* WeaponTrajectoryComponent::GetMeshBuffer() const { return m_spMeshBuffer.GetPtr(); }
VisMeshBufferObject_cl* WeaponTrajectoryComponent::GetMeshObject() const { return m_spMeshObject.GetPtr(); }
VCompiledTechnique* WeaponTrajectoryComponent::GetTechnique() const { return m_spTechnique.GetPtr(); }
VTextureObject* WeaponTrajectoryComponent::GetNormalTexture() const { return m_spNormalTexture.GetPtr(); }

// ---------------------------------------------------------------------------------
// Editor and archive

void WeaponTrajectoryComponent::OnVariableValueChanged(VisVariable_cl* pVar, const char*) {
  // The setters below get the member's own new value and bring buffers and constants into line
  // with it. Without an owner there is nothing to bring into line; SetUp starts from the members
  // later.
  if (!GetOwner() || !pVar) return;
  const char* name = pVar->GetName();
  if (strcmp(name, "TextureFile") == 0) SetTexture(TextureFile);
  else if (strcmp(name, "NormalTextureFile") == 0) SetNormalTexture(NormalTextureFile);
  else if (strcmp(name, "TrailColor") == 0) RebuildRawMesh();
  else if (strcmp(name, "SustainmentTime") == 0) SetSustainmentTime(SustainmentTime);
  else if (strcmp(name, "DistortionDensity") == 0) SetDistortionDensity(DistortionDensity);
  else if (strcmp(name, "TrajectorySegmentCount") == 0) SetSegmentCount(TrajectorySegmentCount, SplitSegmentCount);
  else if (strcmp(name, "TrajectoryVisible") == 0) SetVisible(TrajectoryVisible);
}

void WeaponTrajectoryComponent::Serialize(VArchive& ar) {
  IVObjectComponent::Serialize(ar);
  if (!ar.IsLoading()) {
    // The order has to match the reading below. Version 0 held texture, colour, sustainment time
    // and segment count; version 1 added the split count, and versions above 1 the normal texture
    // and the density.
    ar << ARCHIVE_VERSION << TextureFile << NormalTextureFile << TrailColor << SustainmentTime << DistortionDensity
       << (int32_t)TrajectorySegmentCount << (int32_t)SplitSegmentCount;
    return;
  }
  char version = 0;
  ar >> version;
  if (version < 0 || version > ARCHIVE_VERSION) {
    CDebugLog::GetInstance()->ShowLog(1, "WeaponTrajectoryComponent: archive version %d is not known (at most %d).", (int)version,
                                      (int)ARCHIVE_VERSION);
    return;
  }
  // Fields that an older version lacks start from the component's present values, so they come
  // through unchanged.
  VString texture, normal = NormalTextureFile;
  VColorRef color;
  float sustainment = 0.0f, density = DistortionDensity;
  int32_t segments = 0, split = SplitSegmentCount;
  ar >> texture;
  if (version > 1) ar >> normal;
  ar >> color >> sustainment;
  if (version > 1) ar >> density;
  ar >> segments;
  if (version > 0) ar >> split;
  // Tested before any member is assigned, so an archive that ends early does not leave the
  // component half loaded.
  if (ar.IsInErrorState()) {
    CDebugLog::GetInstance()->ShowLog(1, "WeaponTrajectoryComponent: the archive ends inside the component (%s).", ar.GetLastError());
    return;
  }
  TextureFile = texture;
  NormalTextureFile = normal;
  TrailColor = color;
  if (std::isfinite(sustainment)) SustainmentTime = sustainment;
  else CDebugLog::GetInstance()->ShowLog(1, "WeaponTrajectoryComponent: the archive's sustainment time is not a number (%g kept).", (double)SustainmentTime);
  if (std::isfinite(density)) DistortionDensity = density;
  else CDebugLog::GetInstance()->ShowLog(1, "WeaponTrajectoryComponent: the archive's distortion density is not a number (%g kept).", (double)DistortionDensity);
  // The counts are judged as a pair: a segment count from a version 0 archive must also go with
  // the split the component already has, or both stay as they were.
  if (ValidCounts(segments, split)) {
    TrajectorySegmentCount = segments;
    SplitSegmentCount = split;
  } else {
    CDebugLog::GetInstance()->ShowLog(1, "WeaponTrajectoryComponent: the archive's segment count %d with split %d is refused; %d and %d kept.",
                                      (int)segments, (int)split, TrajectorySegmentCount, SplitSegmentCount);
  }
  // Loading writes the member without its setter, so the inverse has to be renewed here. Rings and
  // buffer are not made until SetUp.
  m_fInvSustainmentTime = 1.0f / SustainmentTime;
}

// ---------------------------------------------------------------------------------
// Sampling

void WeaponTrajectoryComponent::CurrentEnds(hkvVec3& bone01, hkvVec3& bone02) const {
  const VisObject3D_cl* owner = vdynamic_cast<VisObject3D_cl>(GetOwner());
  if (!owner) {
    bone01 = m_vBone01;
    bone02 = m_vBone02;
    return;
  }
  const hkvMat3& r = owner->GetRotationMatrix();
  // Turned by the owner's rotation first, then moved to its position, which gives world space.
  bone01 = r * m_vBone01 + owner->GetPosition();
  bone02 = r * m_vBone02 + owner->GetPosition();
}

// A negative entry samples the weapon where it is now; otherwise it is an index into the recording
// and has to be below GetRecordedCount().
void WeaponTrajectoryComponent::AddRawSample(float t, int entry) {
  const int segments = (int)m_RawRing.size();
  if (segments <= 0) return;
  m_iRawCount = std::min(m_iRawCount + 1, segments);
  const int slot = m_iRawWrite;
  m_iRawWrite = (slot + 1) % segments;
  // Counts how often the write index came back to 0: with 250 slots, filling slot 249 does it.
  if (m_iRawWrite == 0) ++m_iWrapCount;
  Segment_t& s = m_RawRing[(size_t)slot];
  s.m_fTime = t;
  if (entry < 0) {
    CurrentEnds(s.m_vBone01, s.m_vBone02);
    return;
  }
  const VisObject3D_cl* owner = vdynamic_cast<VisObject3D_cl>(GetOwner());
  const VisObject3D_cl* parent = owner ? owner->GetParent() : nullptr;
  if (!parent) {
    s.m_vBone01 = m_vBone01;
    s.m_vBone02 = m_vBone02;
    return;
  }
  const hkvMat3& r = parent->GetRotationMatrix();
  // Recorded poses are relative to the parent, so its rotation and position are applied on top of
  // them. The trail thus follows the parent's present place, not the one it had at the step's
  // time.
  const hkvVec3 origin = r * m_RecordedPositions[(size_t)entry] + parent->GetPosition();
  const hkvMat3 rotation = r * m_RecordedRotations[(size_t)entry];
  s.m_vBone01 = rotation * m_vBone01 + origin;
  s.m_vBone02 = rotation * m_vBone02 + origin;
}

// Moves the counters as that many added samples would: with 250 slots, a write index of 240 and a
// count of 30, the end is 270, which gives one more wrap and index 20. The slots passed over keep
// their old content, so the caller has to fill them afterwards.
void WeaponTrajectoryComponent::SkipRawSamples(int64_t count) {
  const int segments = (int)m_RawRing.size();
  if (segments <= 0 || count <= 0) return;
  m_iRawCount = (int)std::min<int64_t>(m_iRawCount + count, segments);
  const int64_t end = m_iRawWrite + count;
  m_iWrapCount += end / segments;
  m_iRawWrite = (int)(end % segments);
}

void WeaponTrajectoryComponent::AppendSplit(const Segment_t& s) {
  const int segments = (int)m_SplitRing.size();
  if (segments <= 0) return;
  // In a full ring this slot holds the oldest point, which is overwritten.
  m_SplitRing[(size_t)m_iSplitWrite] = s;
  m_iSplitValid = std::min(m_iSplitValid + 1, segments);
  m_iSplitWrite = (m_iSplitWrite + 1) % segments;
}

void WeaponTrajectoryComponent::AddSplineSample(float t) {
  const int segments = (int)m_RawRing.size();
  if (segments <= 0) return;
  // The first sample after a reset has no predecessor to draw a curve from, so it goes to the raw
  // ring alone.
  if (m_iRawWrite == 0 && m_iWrapCount == 0) {
    AddRawSample(t, -1);
    return;
  }
  Segment_t now;
  now.m_fTime = t;
  CurrentEnds(now.m_vBone01, now.m_vBone02);
  // The two earlier control points are copied before slot b is written. With b at 0 after a wrap,
  // both come from slot 0, which is the very slot about to be overwritten.
  const int b = m_iRawWrite;
  // The control points before the new one are clamped at index 0, not wrapped.
  const Segment_t p0 = m_RawRing[(size_t)(std::max(b - 2, 0) % segments)];
  const Segment_t p1 = m_RawRing[(size_t)(std::max(b - 1, 0) % segments)];
  m_RawRing[(size_t)b] = now;
  m_iRawCount = std::min(m_iRawCount + 1, segments);
  m_iRawWrite = (b + 1) % segments;
  if (m_iRawWrite == 0) ++m_iWrapCount;
  const Segment_t& p2 = now;
  // No later sample is known yet, so the new one also serves as the last control point.
  const Segment_t& p3 = now;
  if (m_iSplitValid == 0) AppendSplit(now);
  // UpdateTrajectory comes here only with a split of 2 or more, so the division below has no zero
  // divisor.
  const int s = m_iSplitCount;
  const float du = 1.0f / (float)s;
  float u = 0.0f;
  // A split of 5 gives points at u = 0.2, 0.4, 0.6, 0.8 and 1.0, the last one on the new sample.
  // Counting by k keeps rounding in u from losing that last point. All of them carry the time t,
  // so they also age out together.
  for (int k = 1; k <= s; ++k) {
    u += du;
    Segment_t point;
    point.m_fTime = t;
    point.m_vBone01 = CatmullRom(p0.m_vBone01, p1.m_vBone01, p2.m_vBone01, p3.m_vBone01, u);
    point.m_vBone02 = CatmullRom(p0.m_vBone02, p1.m_vBone02, p2.m_vBone02, p3.m_vBone02, u);
    AppendSplit(point);
  }
}

// Adds one sample for each whole recorded step since the last time and sets t back to the last
// whole step. The caller stores that time, so a remainder is not lost: after 2.6 steps two are
// taken and 0.6 waits for the next call. The recording must not be empty, since n is a divisor.
void WeaponTrajectoryComponent::ReplayRecordedMotion(float& t) {
  const int n = GetRecordedCount();
  float last = m_fLastSampleTime;
  int64_t steps;
  if (t > last) {
    steps = StepCount((t - last) * RECORDED_STEPS_PER_SECOND);
  } else {
    // Time has gone back, so the replay starts over from zero.
    last = 0.0f;
    steps = StepCount(t * RECORDED_STEPS_PER_SECOND);
  }
  // The replay starts inside the recording, wherever the last time points.
  int64_t index = StepCount(last * RECORDED_STEPS_PER_SECOND) % n;
  int64_t first = 0;
  const int segments = (int)m_RawRing.size();
  if (steps > segments) {
    // Samples the ring would overwrite in this same call are only counted.
    first = steps - segments;
    SkipRawSamples(first);
    // The recording moves on by the skipped steps as well: with 100 entries, index 40 and 750
    // skipped, it goes on at 90.
    index = (index + first % n) % n;
  }
  for (int64_t j = first; j < steps; ++j) {
    // Each time is computed from the step number instead of being summed up, so rounding errors do
    // not pile up.
    AddRawSample((float)j * RECORDED_STEP + last, (int)index);
    index = (index + 1) % n;
  }
  t = (float)steps * RECORDED_STEP + last;
}

// Writes the strip from the newest sample back and cuts the ring's valid count down to the samples
// used, so expired ones are not looked at again. Fewer than two samples make no strip.
void WeaponTrajectoryComponent::RebuildMesh(std::vector<Segment_t>& ring, int write, int& valid, float t) {
  const int size = (int)ring.size();
  if (!m_spMeshBuffer || size <= 0 || valid < 2) return;
  auto* v = static_cast<VisMBSimpleUVVertex_t*>(m_spMeshBuffer->LockVertices());
  if (!v) return;
  const int capacity = m_spMeshBuffer->GetVertexCount() / 2;
  const uint32_t color = TrailColor.GetARGB();
  int emitted = 0;
  float d0 = 0.0f;
  for (int i = 0; i < valid && emitted < capacity; ++i) {
    // The newest sample lies just before the write index. A remainder keeps the sign in C++, so
    // size is added: with write 0 and size 250, -1 becomes 249.
    const Segment_t& s = ring[(size_t)(((write - 1 - i) % size + size) % size)];
    const float age = t - s.m_fTime;
    // Samples get older along the walk, so the first expired one ends it. A negative age, from a
    // time that has gone back, ends it too, as does a sustainment time of zero.
    if (age < 0.0f || age >= SustainmentTime) break;
    const float d = age / SustainmentTime;
    float u;
    if (emitted == 0) {
      u = 0.0f;
      d0 = d;
    } else {
      // Stretches the texture so that it starts at 0 on the newest sample even when that one
      // already has an age, as after a replay. With 0.3 s, a newest age of 0.03 s gives d0 = 0.1,
      // and a sample aged 0.165 s has d = 0.55 and u = 0.45 / 0.9 = 0.5.
      u = d0 == 0.0f ? d : (d - d0) / (1.0f - d0);
    }
    VisMBSimpleUVVertex_t& a = v[2 * emitted];
    VisMBSimpleUVVertex_t& b = v[2 * emitted + 1];
    memcpy(a.pos, s.m_vBone01.data(), sizeof(a.pos));
    memcpy(b.pos, s.m_vBone02.data(), sizeof(b.pos));
    a.color = b.color = color;
    // Along the trail u follows the age; across it v runs from 0 at the first bone to 1 at the
    // second.
    a.texcoord[0] = b.texcoord[0] = u;
    a.texcoord[1] = 0.0f;
    b.texcoord[1] = 1.0f;
    ++emitted;
  }
  valid = emitted;
  m_spMeshBuffer->UnLockVertices();
  // Each pair after the first adds two triangles: 10 samples make 20 vertices and 18 triangles.
  m_spMeshBuffer->SetPrimitiveCount(emitted > 1 ? 2 * (emitted - 1) : 0);
}

void WeaponTrajectoryComponent::UpdateTrajectory(float t) {
  if (!IsUsable()) return;
  if (!m_iActive) {
    // The fade has already run out, so the switched-off trail costs nothing more.
    if (!(m_fFadeTimer > 0.0f)) return;
    m_fFadeTimer -= Vision::GetTimer()->GetTimeDifference();
    if (m_fFadeTimer < 0.0f) {
      m_fFadeTimer = 0.0f;
      m_spMeshObject->SetVisibleBitmask(0u);
      return;
    }
    // The factor 5 gives the full active opacity with 0.2 s left and half of it with 0.1 s left.
    // Sampling goes on below while the trail fades.
    SetShaderConstant("Opacity", m_fFadeTimer * ACTIVE_OPACITY * 5.0f);
  }
  // A time that has not changed, as in a pause, adds no sample, and a hidden trail takes none
  // either.
  if (m_spMeshObject->GetVisibleBitmask() != 0 && t != m_fLastSampleTime) {
    // A split of 2 or more takes precedence over a recorded motion. With neither, no sample is
    // added here and the strip is only rebuilt from what the raw ring holds.
    if (m_iSplitCount >= 2) {
      AddSplineSample(t);
      RebuildMesh(m_SplitRing, m_iSplitWrite, m_iSplitValid, t);
    } else if (GetRecordedCount() > 0) {
      ReplayRecordedMotion(t);
      RebuildMesh(m_RawRing, m_iRawWrite, m_iRawCount, t);
    } else {
      RebuildMesh(m_RawRing, m_iRawWrite, m_iRawCount, t);
    }
  }
  // Kept up to date while hidden as well, so a trail shown again does not replay the time in
  // between. After a replay, t is the last whole recorded step.
  m_fLastSampleTime = t;
}
