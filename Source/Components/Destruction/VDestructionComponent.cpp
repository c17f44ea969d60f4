/*
 * A break runs in two stages: ApplyForce hides the owner, builds the pieces and posts a message,
 * and ApplyImpulses, called when that message arrives, shows and pushes them and starts the timer
 * that Tick advances. m_pDebris holds the pieces, while m_DebrisParameters owns the records they
 * point to as user data, so that link must be cut before the records go. Calls to the owner and to
 * the pieces' components may detach this component, which is why a call-out scope is asked
 * afterwards whether to go on. SetOwner frames it all: attaching initialises and registers with
 * the manager, detaching undoes both.
 */
#include "Components/Destruction/VDestructionComponent.h"

#include <cstring>

#include "Base/VArchive.h"
#include "Base/VDispatch.h"
#include "Base/VNoThrow.h"
#include "Characters/CMover.h"
#include "Components/Destruction/VDestructionComponentManager.h"
#include "Physics/vHavokRigidBody.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Plugin/SystemOption.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/Vision.h"
#include "Windows/VWindows.h"

V_IMPLEMENT_SERIAL(VDestructionComponent, IVObjectComponent, 0, &g_DawnReaverGameModule)

START_VAR_TABLE(VDestructionComponent, VTypedObject, "Object destructor Component. Can be attached to VisBaseEntity_cl.", 0,
                "Destruction Component")
  DEFINE_CATEGORY(VDestructionComponent, "Usage Variable.")
  DEFINE_VAR_FLOAT(VDestructionComponent, Friction, "Sets the friction of this rigid body.(0~1)", "0.8", 0, "Slider(0,1)")
  DEFINE_VAR_FLOAT(VDestructionComponent, LinearDamping, "Sets the linear damping of this rigid body", "0", 0, 0)
  DEFINE_VAR_FLOAT(VDestructionComponent, Restitution, "Sets the restitution of this rigid body.(0~1)", "-1", 0, "Slider(0,1)")
  DEFINE_VAR_FLOAT(VDestructionComponent, ObjectMass, "Set the mass of this rigid body.(Mass specified in kilo.)", "30", 0, 0)
  DEFINE_VAR_FLOAT(VDestructionComponent, SmashPower, "Sets the impulse of this rigid body.", "1", 0, 0)
  DEFINE_VAR_FLOAT(VDestructionComponent, DebrisHoldingTime, "Sets the debris holding time.", "5", 0, 0)
  DEFINE_VAR_VECTOR_FLOAT(VDestructionComponent, SmashDirection, "Set the direction of this rigid body.", "1/0/0", 0, 0)
  DEFINE_VAR_VSTRING(VDestructionComponent, m_strSoundEventName, "Set the sound event of explode", "", 0, 0, 0)
  DEFINE_CATEGORY(VDestructionComponent, "Test Variable.")
  DEFINE_VAR_BOOL(VDestructionComponent, OnDestroy, "If enabled, object will be destory", "FALSE", 0, 0)
END_VAR_TABLE

namespace {
// Vertex of a piece: position, normal, texture coordinates.
struct DebrisVertex_t {
  // The members lie at bytes 0, 12 and 24. MakePieces writes these offsets by hand into the vertex
  // descriptor, so a change here needs one there.
  float pos[3];
  float normal[3];
  float uv[2];
};
static_assert(sizeof(DebrisVertex_t) == 32, "debris vertices are 32 bytes");

constexpr uint32_t RESOURCEFLAG_DEBRIS = 0x200;
constexpr unsigned int OBJECTFLAG_PIECE_CLEARED = 0x20;

// 32767 is the largest value of the Windows C runtime's rand, so both 0 and 1 can come out.
float Random01() { return (float)WinCRT::rand() / 32767.0f; }
}  // namespace

VDestructionComponent::VDestructionComponent(int iComponentFlags) : IVObjectComponent(0, iComponentFlags) {}

VDestructionComponent::~VDestructionComponent() {
  // An impulse message may still be waiting for this component and must not arrive once it is
  // destroyed.
  Vision::Game.RemoveMsg(this, -1);
  // The pieces' disposal is heard by their components: an exception there cannot go on from
  // a destructor; it is reported and the other pieces go as usual (Base/VNoThrow.h).
  VNoThrow::RunToEnd("the destruction of a destruction component", [this] { RemoveDebrisObjects(); });
}

// Each record has its own allocation, so the pointers that pieces keep as user data stay valid
// when the vector grows. Names are not checked for duplicates: ParametersFor takes the first
// match, so a later record of the same name is reached by its index only.
int VDestructionComponent::SetDebrisParameter(const char* name, float friction, float mass, float linearDamping) {
  auto record = std::make_unique<VDebrisParameter_t>();
  record->m_sName = name ? name : "";
  record->m_fLinearDamping = linearDamping;
  record->m_fFriction = friction;
  record->m_fMass = mass;
  m_DebrisParameters.push_back(std::move(record));
  return GetDebrisParameterCount() - 1;
}

// Runs at attach, after a scene load and when the editor switches OnDestroy off. It clears the
// state but leaves existing pieces alone, so a caller that wants them gone removes them first.
void VDestructionComponent::Init() {
  VisBaseEntity_cl* owner = vdynamic_cast<VisBaseEntity_cl>(GetOwner());
  if (!owner) return;
  if (!Vision::Editor.IsInEditor() && owner->HasMesh()) SetObjectFlag(OBJECTFLAG_DESTRUCTIBLE);
  m_DebrisTimer.Disable(true);
  m_bSmashed = 0;
  m_bComplete = 0;
}

// Allows another break by clearing the smashed flag. Pieces that exist stay until the next break,
// Stop or the detach removes them.
void VDestructionComponent::Reset() {
  if (!vdynamic_cast<VisBaseEntity_cl>(GetOwner())) return;
  m_DebrisTimer.Disable(true);
  m_bSmashed = 0;
  m_bComplete = 0;
}

// The smashed flag keeps its value, so after a finished break ApplyForce is refused until Init or
// Reset clears it.
void VDestructionComponent::Stop() {
  m_DebrisTimer.Disable(true);
  // The pieces' disposal is heard (their components): the component is held for it.
  VCallOutScope<VDestructionComponent> scope(this);
  RemoveDebrisObjects();
}

void VDestructionComponent::RemoveDebrisObjects() {
  if (!m_pDebris) return;
  // The collection leaves the member before a piece is touched. A nested call from a piece's
  // component then finds nothing to remove, and a new break started meanwhile keeps its own
  // pieces.
  std::unique_ptr<VisMeshBufferObjectCollection_cl> debris = std::move(m_pDebris);
  // Every piece goes, whatever a callee throws (it is nobody else's now): the first exception
  // goes on once all of them went, a later one is reported as a warning.
  VFirstThrow throws;
  for (int i = 0; i < debris->GetNumEntries(); ++i) {
    VisMeshBufferObject_cl* piece = debris->GetEntry(i);
    // The piece forgets its record (the component's) before anything of it is heard.
    piece->SetUserData(nullptr);
    throws.RunToEnd("a destruction component's debris removal (a piece's components)", [piece] { piece->RemoveAllComponents(); });
    // Taking the components off may already have disposed of the piece, and it must not be
    // disposed of twice.
    if (!piece->IsDisposed()) throws.Run("a destruction component's debris removal (a piece)", [piece] { piece->DisposeObject(); });
  }
  debris->Clear();
  throws.Rethrow();
}

// A disabled timer counts as expired, so the answer is also true after Init, before any impulse.
bool VDestructionComponent::IsExpired() const {
  return !m_DebrisTimer.IsEnable() || m_DebrisTimer.GetTimer() >= m_DebrisTimer.GetMaxTimer();
}

// Counts the sub-meshes of the owner's mesh, whether it is broken or not; GetPieceCount counts the
// pieces that exist.
int VDestructionComponent::GetDebrisCount() const {
  VisBaseEntity_cl* owner = vdynamic_cast<VisBaseEntity_cl>(GetOwner());
  return owner && owner->GetMesh() ? owner->GetMesh()->GetSubmeshCount() : 0;
}

int VDestructionComponent::GetPieceCount() const { return m_pDebris ? m_pDebris->GetNumEntries() : 0; }

VisMeshBufferObject_cl* VDestructionComponent::GetPiece(int i) const { return m_pDebris ? m_pDebris->GetEntry(i) : nullptr; }

// The comparison is exact and case-sensitive, in the order the records were appended. Null tells
// MakePieces to use the component's own values.
VDebrisParameter_t* VDestructionComponent::ParametersFor(const char* surfaceName) {
  for (const auto& record : m_DebrisParameters)
    if (std::strcmp(record->m_sName.AsChar(), surfaceName) == 0) return record.get();
  return nullptr;
}

// Does nothing unless the owner is a CMover that is not yet smashed. The smashed flag is set only
// in ApplyImpulses, so a second call before the message arrives is accepted and replaces the
// pieces, the force and the power of the first.
void VDestructionComponent::ApplyForce(const hkvVec3& force, float power) {
  // The character's overrides run here (calls out): taken off meanwhile, the component
  // breaks nothing.
  VCallOutScope<VDestructionComponent> scope(this);
  CMover* mover = vdynamic_cast<CMover>(GetOwner());
  if (!mover || m_bSmashed) return;
  mover->SetCollisionEnable(0);
  if (scope.IsTakenAway()) return;
  mover->SetVisible(0);
  if (scope.IsTakenAway()) return;
  mover->SetStatus(STATUS_DESTROYED);
  if (scope.IsTakenAway()) return;
  // In the editor the character is shown again at once, so it stays visible beside its pieces.
  if (Vision::Editor.IsInEditor()) {
    mover->SetVisible(1);
    if (scope.IsTakenAway()) return;
  }
  // Pieces of an earlier break would stay in the scene with nobody to remove them.
  RemoveDebrisObjects();
  if (scope.IsTakenAway()) return;
  // A message from an earlier call may still be queued; together with the new one it would push
  // the pieces twice.
  Vision::Game.RemoveMsg(this, MSG_APPLY_IMPULSE);
  if (!MakePieces(mover)) return;
  // The message carries no data, so force and power travel through the component's variables,
  // where ApplyImpulses reads them. Serialize would save these new values as well.
  SmashDirection = force;
  SmashPower = power;
  Vision::Game.PostMsg(this, MSG_APPLY_IMPULSE, 0, 0);
}

// Builds one piece per sub-mesh: its triangles are gathered by surface, written as a vertex buffer
// around their box centre, and the same points form the convex body. A mesh with fewer than two
// sub-meshes is not broken, and the answer is false before m_pDebris changes.
bool VDestructionComponent::MakePieces(VisBaseEntity_cl* pOwner) {
  VDynamicMesh* mesh = pOwner->GetMesh();
  const int n = mesh ? mesh->GetSubmeshCount() : 0;
  if (n < 2) return false;
  m_pDebris = std::make_unique<VisMeshBufferObjectCollection_cl>(n, n);
  for (int s = 0; s < n; ++s) {
    const int surface = mesh->GetSubmeshSurface(s);
    const char* surfaceName = mesh->GetSurfaceName(surface);
    const VisSurfaceInfo_t* info = mesh->GetSurfaceInfo(surface);
    std::vector<const VisMeshTriangle_t*> triangles;
    hkvAlignedBBox box;
    for (int t = 0; t < mesh->GetTriangleCount(); ++t) {
      const VisMeshTriangle_t* tri = mesh->GetTriangle(t);
      if (tri->m_iSurface != surface) continue;
      triangles.push_back(tri);
      for (const hkvVec3& c : tri->m_vCorner) box.expandToInclude(c);
    }
    // A surface without triangles never expands the box, so the centre falls back to zero and the
    // piece sits at the owner's position.
    const hkvVec3 centre = box.isValid() ? box.getCenter() : hkvVec3(0, 0, 0);

    VisMeshBufferPtr buffer = new VisMeshBuffer_cl();
    VisMBVertexDescriptor_t desc;
    desc.m_iStride = (int)sizeof(DebrisVertex_t);
    desc.m_iPosOfs = 0;
    desc.m_iNormalOfs = 12;
    desc.m_iTexCoordOfs = 24;
    // Corners are not shared, because each carries the flat normal of its own triangle. 200
    // triangles give 600 vertices, or 19200 bytes at 32 bytes each.
    const int vertexCount = (int)triangles.size() * 3;
    buffer->AllocateVertices(desc, vertexCount);
    std::vector<hkvVec3> points;
    points.reserve((size_t)vertexCount);
    if (auto* v = (DebrisVertex_t*)buffer->LockVertices()) {
      for (const VisMeshTriangle_t* tri : triangles) {
        // The cross product of two edges gives the face normal: corners (0,0,0), (1,0,0) and
        // (0,1,0) yield (0,0,1). A triangle without area keeps a zero normal instead of dividing
        // by zero.
        hkvVec3 normal = (tri->m_vCorner[1] - tri->m_vCorner[0]).cross(tri->m_vCorner[2] - tri->m_vCorner[0]);
        normal.normalizeIfNotZero();
        for (int c = 0; c < 3; ++c, ++v) {
          // Corners are stored relative to the box centre, which goes into the piece's position
          // instead: x = 12 in a box centred at x = 10 becomes 2. Mesh and rigid body use the same
          // points and so share one origin.
          const hkvVec3 p = tri->m_vCorner[c] - centre;
          points.push_back(p);
          v->pos[0] = p.x, v->pos[1] = p.y, v->pos[2] = p.z;
          v->normal[0] = normal.x, v->normal[1] = normal.y, v->normal[2] = normal.z;
          v->uv[0] = tri->m_fUV[c][0], v->uv[1] = tri->m_fUV[c][1];
        }
      }
      buffer->UnLockVertices();
    }
    buffer->SetPrimitiveType(VisMeshBuffer_cl::MB_PRIMTYPE_TRILIST);
    buffer->SetPrimitiveCount((int)triangles.size());
    for (int c = 0; c < VisMeshBuffer_cl::MAX_TEXTURE_CHANNELS; ++c) buffer->SetChannelTexture(c, info ? info->m_sBaseTexture.AsChar() : "");
    // Bits 0 and 3 make 9; a double-sided surface adds bit 1, which makes 11.
    uint32_t flags = (1u << 0) | (1u << 3);
    if (info && info->m_bDoubleSided) flags |= 1u << 1;
    buffer->SetDefaultRenderState(VSimpleRenderState_t(VIS_TRANSP_ALPHA, flags));
    buffer->SetTechniqueName(mesh->GetSurfaceEffectName(surface));
    buffer->SetResourceFlag(RESOURCEFLAG_DEBRIS);

    VisMeshBufferObjectPtr piece = new VisMeshBufferObject_cl(buffer);
    piece->SetPosition(pOwner->GetPosition() + centre);
    piece->SetRotationMatrix(pOwner->GetRotationMatrix());
    piece->RemoveObjectFlag(OBJECTFLAG_PIECE_CLEARED);
    piece->SetObjectKey(surfaceName);

    auto* body = new vHavokRigidBody();
    vHavokRigidBody::InitTemplate templ;
    templ.m_iMotionType = 3;
    templ.m_iQualityType = 3;
    templ.m_fThird = -1.0f;
    // The points are filled only while the vertex buffer is locked, so a failed lock or a surface
    // without triangles leaves the body without a convex shape.
    if (!points.empty()) body->InitConvexRb(points.data(), (int)points.size(), templ);
    VDebrisParameter_t* record = ParametersFor(surfaceName);
    if (record) {
      body->SetFriction(record->m_fFriction);
      body->SetMass(record->m_fMass);
      body->SetLinearDamping(record->m_fLinearDamping);
    } else {
      body->SetFriction(Friction);
      body->SetMass(ObjectMass);
      body->SetLinearDamping(LinearDamping);
      // The piece needs a record even when its physics come from the component's variables,
      // because the fade writes its alpha there. The numbers given here are not applied to this
      // body. The record stays until the component is detached.
      SetDebrisParameter("", 0.5f, 10.0f, 0.0f);
      record = m_DebrisParameters.back().get();
    }
    // The body rests until ApplyImpulses activates it, so the piece does not start moving before
    // the push.
    body->SetActive(false);
    piece->SetUserData(record);
    piece->AddComponent(body);
    body->SetCollisionInfo(20, 2, 1, 1);
    m_pDebris->AppendEntry(piece);
  }
  return true;
}

// Shows every piece, but pushes only those with a rigid body, and only while the destruction
// physics option is on. With the option off the bodies stay inactive, and the holding time runs
// all the same.
void VDestructionComponent::ApplyImpulses() {
  const bool physics = SystemOption::GetInstance()->GetDestructionPhysics();
  for (int i = 0; i < GetPieceCount(); ++i) {
    VisMeshBufferObject_cl* piece = GetPiece(i);
    piece->SetVisibleBitmask(0xFFFFFFFFu);
    vHavokRigidBody* body = piece->GetComponentOfType<vHavokRigidBody>();
    if (!physics || !body) continue;
    const float r1 = Random01(), r2 = Random01(), r3 = Random01(), r4 = Random01();
    // The random part is added before scaling, so a power of 15 gives a magnitude between 15000
    // and 16000.
    const float magnitude = (r1 + SmashPower) * 1000.0f;
    // x and y scatter by up to 0.5 either way, z by 0 to 0.2 in the positive direction only.
    // Direction (1,0,0) with r2 = 0.75, r3 = 0.5 and r4 = 0.5 becomes (1.25, 0, 0.1) before
    // normalising. The smash direction is not normalised first, so the longer it is, the less the
    // scatter turns it.
    hkvVec3 direction(SmashDirection.x + (2.0f * r2 - 1.0f) * 0.5f, SmashDirection.y + (2.0f * r3 - 1.0f) * 0.5f,
                      SmashDirection.z + r4 * 0.2f);
    if (direction.getLength() >= 1e-6f) direction.normalizeIfNotZero();
    body->SetActive(true);
    body->ApplyLinearImpulse(direction * magnitude);
  }
  // The holding time counts from the push, not from ApplyForce. The complete flag has to be 0, or
  // Tick would return before updating the timer.
  m_DebrisTimer.SetTimer(DebrisHoldingTime, true);
  m_bSmashed = 1;
  m_bComplete = 0;
}

// Drives the time after the push: a running timer fades the pieces, an expired one ends them and
// sets the complete flag, after which further ticks return at once. In the editor the fade is left
// out.
void VDestructionComponent::Tick(float dt) {
  if (!GetOwner() || m_bComplete || !m_DebrisTimer.IsEnable() || !m_pDebris) return;
  const TimerResult_e result = m_DebrisTimer.Update(dt);
  if (result == TIMER_RUNNING) {
    if (Vision::Editor.IsInEditor()) return;
    const float limit = m_DebrisTimer.GetMaxTimer();
    const float fadeStart = limit - limit * 0.33333334f;
    const float elapsed = m_DebrisTimer.GetTimer();
    if (elapsed > fadeStart) {
      // With a holding time of 6 the fade starts at 4, alpha is 0.75 at 4.25, and it is 0 from 5
      // on. The slope does not depend on the holding time, so below 3 the time runs out first:
      // with 1.5 the fade starts at 1 and ends at about 0.5.
      float alpha = 1.0f - (elapsed - fadeStart);
      alpha = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
      for (int i = 0; i < GetPieceCount(); ++i)
        if (auto* record = (VDebrisParameter_t*)GetPiece(i)->GetUserData()) record->m_fAlpha = alpha;
    }
    return;
  }
  if (result != TIMER_EXPIRED) return;
  if (Vision::Editor.IsInEditor()) {
    // The pieces' components come off (calls out): taken off meanwhile, the component
    // writes nothing more.
    VCallOutScope<VDestructionComponent> scope(this);
    Stop();
    if (scope.IsTakenAway()) return;
  } else {
    // Outside the editor the pieces are only stopped and hidden. The objects stay in m_pDebris
    // until the next break, Stop, the detach or the destructor removes them.
    for (int i = 0; i < GetPieceCount(); ++i) {
      VisMeshBufferObject_cl* piece = GetPiece(i);
      if (vHavokRigidBody* body = piece->GetComponentOfType<vHavokRigidBody>()) body->SetActive(false);
      piece->SetVisibleBitmask(0);
      piece->SetUserData(nullptr);
    }
  }
  m_bComplete = 1;
}

// The base class decides first and fills in its own message. Entities of other classes than CMover
// are accepted here, although ApplyForce breaks only a CMover.
bool VDestructionComponent::CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) {
  if (!IVObjectComponent::CanAttachToObject(pObject, sErrorMsgOut)) return false;
  if (!pObject->IsOfType(V_RUNTIME_CLASS(VisBaseEntity_cl))) {
    sErrorMsgOut = "Component can only be added to instances of VisBaseEntity_cl or derived classes.";
    return false;
  }
  return true;
}

void VDestructionComponent::SetOwner(VisTypedEngineObject_cl* pOwner) {
  // Init asks GetOwner, so the base class has to take the new owner first.
  IVObjectComponent::SetOwner(pOwner);
  if (pOwner) {
    Init();
    VDestructionComponentManager::GlobalManager().Add(this);
    return;
  }
  // The pieces' components come off (calls out): attached elsewhere meanwhile, the
  // component keeps what its new owner gave it.
  // A piece's component that throws passes its exception on once the component has left
  // all the same (its debris gone, off the manager's list).
  VCallOutScope<VDestructionComponent> scope(this);
  // An impulse message still waiting would otherwise reach a component that has no owner.
  Vision::Game.RemoveMsg(this, -1);
  VFirstThrow throws;
  throws.Run("a destruction component's detach (its debris)", [this] { RemoveDebrisObjects(); });
  if (scope.IsTakenAway()) {
    throws.Rethrow();
    return;
  }
  // The records go only after the pieces, whose user data points at them.
  m_DebrisParameters.clear();
  m_bComplete = 1;
  // The manager's reference may be the last one besides the scope's, so the component's own state
  // is settled before it is given up.
  VDestructionComponentManager::GlobalManager().Remove(this);
  throws.Rethrow();
}

void VDestructionComponent::MessageFunction(int iID, intptr_t, intptr_t) {
  if (iID == MSG_APPLY_IMPULSE) ApplyImpulses();
}

// Lets OnDestroy break and restore the object while the editor is animating or playing. Only the
// exact text "True" breaks it; other values remove the pieces and call Init, which clears the
// smashed flag for another try.
void VDestructionComponent::OnVariableValueChanged(VisVariable_cl* pVar, const char* value) {
  IVObjectComponent::OnVariableValueChanged(pVar, value);
  if (!pVar || !GetOwner() || !Vision::Editor.IsInEditor() || !Vision::Editor.IsAnimatingOrPlaying()) return;
  if (std::strcmp(pVar->GetName(), "OnDestroy") != 0) return;
  if (value && std::strcmp(value, "True") == 0) {
    ApplyForce(SmashDirection * SmashPower, 15.0f);
  } else {
    VCallOutScope<VDestructionComponent> scope(this);
    RemoveDebrisObjects();
    if (scope.IsTakenAway()) return;
    Init();
  }
}

// Values are read into locals and assigned only when the whole read succeeded, so an archive that
// ends early changes none of these variables. Versions 0 and 1 hold five values, version 2 adds
// power and direction, and version 3 puts the holding time before those two. What an older archive
// lacks keeps its current value. Writing must follow the same order as reading.
void VDestructionComponent::Serialize(VArchive& ar) {
  IVObjectComponent::Serialize(ar);
  if (ar.IsLoading()) {
    char version = 0;
    ar >> version;
    // Where char is signed, a byte of 128 or more reads as negative and is refused by the second
    // test.
    if (version > ARCHIVE_VERSION || version < 0) {
      CDebugLog::GetInstance()->ShowLog(1, "VDestructionComponent: archive version %d is not known (at most %d).", (int)version,
                                        (int)ARCHIVE_VERSION);
      return;
    }
    float friction = 0, damping = 0, restitution = 0, mass = 0, holding = DebrisHoldingTime, power = SmashPower;
    hkvVec3 direction = SmashDirection;
    VString sound;
    ar >> friction >> damping >> restitution >> mass >> sound;
    if (version > 2) ar >> holding;
    if (version > 1) ar >> power >> direction;
    if (ar.IsInErrorState()) {
      CDebugLog::GetInstance()->ShowLog(1, "VDestructionComponent: the archive ends inside the component (%s).", ar.GetLastError());
      return;
    }
    Friction = friction;
    LinearDamping = damping;
    Restitution = restitution;
    ObjectMass = mass;
    m_strSoundEventName = sound;
    DebrisHoldingTime = holding;
    SmashPower = power;
    SmashDirection = direction;
  } else {
    ar << ARCHIVE_VERSION << Friction << LinearDamping << Restitution << ObjectMass << m_strSoundEventName << DebrisHoldingTime
       << SmashPower << SmashDirection;
  }
}
