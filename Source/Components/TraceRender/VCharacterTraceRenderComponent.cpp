/*
 * Keeps a fixed pool of after-image slots for one entity and draws the living ones after the
 * opaque geometry. Gaining an owner runs Initialize, which makes the technique, hooks two
 * callbacks and sizes the pool; losing the owner runs ReleaseTraces, which gives these up again.
 * The late scene update ages the slots and fills a free one once the entity has moved and the
 * interval has passed, and the render hook reads the same slots. Slots of an entity without
 * animation refer to its mesh buffer, while an animated entity's slots own copies of the skinned
 * vertices, for which set-up may move the skinning from worker threads to software.
 */
#include "Components/TraceRender/VCharacterTraceRenderComponent.h"

#include <cmath>
#include <cstring>

#include "Base/VArchive.h"
#include "Base/VDispatch.h"
#include "Characters/CAttachItem.h"
#include "Components/CanAttachToEntity.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/Frame/VShaderConstantHelper.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Renderer/VCompiledShaderPass.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisMeshBuffer_cl.h"
#include "Vision/Renderer/VisRenderLoopHelper_cl.h"
#include "Vision/Renderer/VisShaderProvider_cl.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/VisRenderHooks.h"
#include "Vision/Vision.h"

V_IMPLEMENT_SERIAL(VCharacterTraceRenderComponent, IVObjectComponent, 0, &g_DawnReaverGameModule)

START_VAR_TABLE(VCharacterTraceRenderComponent, VTypedObject, "Leaves fading after-images of the entity while it moves", 0,
                "Mesh Fade Out Effect")
  DEFINE_VAR_COLORREF(VCharacterTraceRenderComponent, m_color, "Color of the effect. Alpha value has not effect for this component",
                      "0,0,255,255", 0, 0)
  DEFINE_VAR_FLOAT(VCharacterTraceRenderComponent, m_fSpawnTime, "Time interval until the next mesh instance appears", "0.15", 0, 0)
  DEFINE_VAR_FLOAT(VCharacterTraceRenderComponent, m_fDeleteLifeSpeed, "Speed of the fade out a single mesh effect", "1.5", 0, 0)
END_VAR_TABLE

namespace {
constexpr unsigned int FLAG_SOFTWARE_COPY = 0x2u;    // the traces copy the skinned vertices
constexpr unsigned int FLAG_MULTITHREADED = 0x8u;    // skinned on worker threads
constexpr int STREAM_MASK_TRACE = 0x10000000;

// The comparison is exact, bit by bit: the smallest change of an element counts as movement, and
// even 0.0 and -0.0 differ.
bool SameMatrix(const hkvMat4& a, const hkvMat4& b) { return std::memcmp(a.m_ElementsCM, b.m_ElementsCM, sizeof a.m_ElementsCM) == 0; }
}  // namespace

VCharacterTraceRenderComponent::VCharacterTraceRenderComponent() : IVObjectComponent(0, 0) {}

VCharacterTraceRenderComponent::VCharacterTraceRenderComponent(float fSpawnTime, float fDeleteLifeSpeed, VColorRef color,
                                                               int iMoveCheckMode, int iComponentFlags)
    : IVObjectComponent(0, iComponentFlags),
      m_fSpawnTime(fSpawnTime),
      m_fDeleteLifeSpeed(fDeleteLifeSpeed),
      m_color(color),
      m_iMoveCheckMode(iMoveCheckMode) {}

VCharacterTraceRenderComponent::~VCharacterTraceRenderComponent() {
  // Normally released when the owner goes; whatever is still hooked goes here.
  Vision::Callbacks.OnRenderPassHook.DeregisterCallback(this);
  Vision::Callbacks.OnPerFrameSceneUpdateLate.DeregisterCallback(this);
}

// A trace lives 1 / speed seconds and one starts each spawn interval, so about 1 / (speed x
// interval) live at once, with one more slot to spare. The defaults give 1.5 x 0.15 = 0.225, then
// 1 / 0.225 + 1 = 5.44, so 5 slots.
int VCharacterTraceRenderComponent::TraceCountFor(float fSpawnTime, float fDeleteLifeSpeed) {
  const double product = (double)fDeleteLifeSpeed * (double)fSpawnTime;
  // A product that is not a number would pass every comparison below and reach the cast to int,
  // whose result is then undefined.
  if (std::isnan(product)) return 1;
  if (product <= 0.0) return product == 0.0 ? MAX_TRACE_COUNT : 1;  // no fading at all, or a negative speed
  const double count = std::floor(1.0 / product + 1.0);
  if (count < 1.0) return 1;
  // The limit is applied while the count is still a double, because a tiny product gives a count
  // that does not fit an int.
  return count > (double)MAX_TRACE_COUNT ? MAX_TRACE_COUNT : (int)count;
}

VisBaseEntity_cl* VCharacterTraceRenderComponent::OwnerEntity() const { return vdynamic_cast<VisBaseEntity_cl>(GetOwner()); }

void VCharacterTraceRenderComponent::Initialize() {
  VisBaseEntity_cl* owner = OwnerEntity();
  if (!owner) return;
  // Making the technique calls out (its passes' classes, a warning's listeners): taken
  // off meanwhile, the component hooks nothing and leaves its former owner's skinning be.
  VCallOutScope<VCharacterTraceRenderComponent> scope(this);
  m_spTechnique = VShaderConstantHelper::CreateTechnique("Shaders\\EntityHighlight.ShaderLib", "EntityHighlight", "HighlightColor",
                                                        m_iHighlightColorRegister);
  if (scope.IsTakenAway()) return;
  Vision::Callbacks.OnRenderPassHook.RegisterCallback(this);
  Vision::Callbacks.OnPerFrameSceneUpdateLate.RegisterCallback(this);

  // The clock starts at the attachment, so the first trace comes one full interval later at the
  // earliest.
  m_fLastTraceTime = Vision::GetTimer()->GetTime();
  VisAnimConfig_cl* config = owner->GetAnimConfig();
  VisMeshBuffer_cl* meshBuffer = owner->GetMesh() ? owner->GetMesh()->GetMeshBuffer() : nullptr;
  // Assigning fresh slots drops the traces still fading. Their life of 0 marks them as free for
  // Update.
  m_Traces.assign((size_t)TraceCountFor(m_fSpawnTime, m_fDeleteLifeSpeed), Trace_t());
  // An animated entity's slots start without a buffer; CaptureSkinnedVertices makes one at the
  // first use, and Render passes over a slot that has none.
  for (Trace_t& t : m_Traces) t.m_spMeshBuffer = config ? nullptr : meshBuffer;

  if (!config) return;
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::Exists() ? VQuenvarelSceneManager::GetInstance() : nullptr;
  // An entity that one of these four searches finds keeps its skinning as it is.
  const bool tracked = sm && (sm->SearchObjectMotionBlur(*owner) || sm->SearchCustomRimLightingObject(owner) ||
                              sm->SearchScreenFocusingObject(owner) || sm->SearchMovementObject(owner));
  if (!tracked && (config->GetFlags() & FLAG_MULTITHREADED)) {
    config->SetSkinningMode(VIS_SKINNINGMODE_SOFTWARE);
    config->SetFlags((config->GetFlags() & ~FLAG_MULTITHREADED) | FLAG_SOFTWARE_COPY);
  }
}

// The former owner is handed in because OwnerEntity() no longer finds it once the base class has
// let it go.
void VCharacterTraceRenderComponent::ReleaseTraces(VisBaseEntity_cl* owner) {
  Vision::Callbacks.OnRenderPassHook.DeregisterCallback(this);
  Vision::Callbacks.OnPerFrameSceneUpdateLate.DeregisterCallback(this);
  m_spTechnique = nullptr;
  m_iHighlightColorRegister = -1;
  m_Traces.clear();
  if (VisAnimConfig_cl* config = owner ? owner->GetAnimConfig() : nullptr) {
    config->SetSkinningMode(VIS_SKINNINGMODE_HARDWARE);
    unsigned int flags = config->GetFlags() & ~FLAG_SOFTWARE_COPY;
    // The worker-thread flag comes back only where the thread manager has processors to run it.
    if (VisAnimConfig_cl::GetThreadManagerProcessorCount() > 0) flags |= FLAG_MULTITHREADED;
    config->SetFlags(flags);
  }
}

void VCharacterTraceRenderComponent::SetOwner(VisTypedEngineObject_cl* pOwner) {
  // Read before the base class changes the owner, as ReleaseTraces needs the old entity to set its
  // skinning back.
  VisBaseEntity_cl* old = OwnerEntity();
  IVObjectComponent::SetOwner(pOwner);
  if (pOwner) Initialize();
  else ReleaseTraces(old);
}

bool VCharacterTraceRenderComponent::CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) {
  if (!CanAttachToEntity(this, pObject, sErrorMsgOut)) return false;
  if (VisBaseEntity_cl* owner = OwnerEntity()) {
    m_LastReferenceMatrix = hkvMat4(owner->GetRotationMatrix(), owner->GetPosition());
    m_vLastReferencePosition = owner->GetPosition();
  }
  return true;
}

// Whichever variable changed, the whole set-up runs again, because the spawn time and the fade
// speed together decide the number of slots.
void VCharacterTraceRenderComponent::OnVariableValueChanged(VisVariable_cl*, const char*) { Initialize(); }

hkvMat4 VCharacterTraceRenderComponent::ReferenceMatrix(VisBaseEntity_cl* owner) const {
  // An attached item without its own animation moves with its parent: the parent's
  // movement is what counts (identity without a parent).
  if (!owner->GetAnimConfig() && owner->IsOfType(V_RUNTIME_CLASS(CAttachItem))) {
    VisObject3D_cl* parent = owner->GetParent();
    return parent ? hkvMat4(parent->GetRotationMatrix(), parent->GetPosition()) : hkvMat4::IdentityMatrix();
  }
  return hkvMat4(owner->GetRotationMatrix(), owner->GetPosition());
}

// Freezes the present pose into the slot. If the entity has no skinned buffer or no mesh, the slot
// keeps what it held before.
void VCharacterTraceRenderComponent::CaptureSkinnedVertices(VisBaseEntity_cl* owner, Trace_t& trace) {
  VisAnimConfig_cl* config = owner->GetAnimConfig();
  VisMeshBuffer_cl* source = config ? config->GetSkinningMeshBuffer() : nullptr;
  VisMeshBuffer_cl* meshBuffer = owner->GetMesh() ? owner->GetMesh()->GetMeshBuffer() : nullptr;
  if (!source || !meshBuffer) return;
  // The slot's buffer is made again when the mesh changed its count or layout since.
  VisMeshBuffer_cl* slot = trace.m_spMeshBuffer;
  const VisMBVertexDescriptor_t& want = source->GetVertexDescriptor();
  if (!slot || slot->GetVertexCount() != source->GetVertexCount() || slot->GetVertexDescriptor().m_iStride != want.m_iStride ||
      slot->GetVertexDescriptor().m_iPosOfs != want.m_iPosOfs || slot->GetVertexDescriptor().m_iColorOfs != want.m_iColorOfs) {
    trace.m_spMeshBuffer = slot = new VisMeshBuffer_cl();
  }
  slot->CopyVerticesFrom(*source);
  // Only vertices are copied; the indices are those of the mesh's own buffer, since skinning moves
  // vertices but leaves the triangles alone.
  slot->SetIndexSource(meshBuffer);
  slot->SetPrimitiveCount(meshBuffer->GetPrimitiveCount());
  slot->SetPrimitiveType(meshBuffer->GetPrimitiveType());
}

void VCharacterTraceRenderComponent::Update(float dt) {
  VisBaseEntity_cl* owner = OwnerEntity();
  if (!owner) return;
  // Ageing comes before the movement checks, which may return early, so traces go on fading while
  // the entity stands still.
  for (Trace_t& t : m_Traces)
    if (t.m_fLife > 0.0f) t.m_fLife -= m_fDeleteLifeSpeed * dt;
  // The trace is drawn at the entity's own matrix, even where the movement is judged by the
  // parent's.
  const hkvMat4 current(owner->GetRotationMatrix(), owner->GetPosition());
  const hkvMat4 reference = ReferenceMatrix(owner);
  if (m_iMoveCheckMode == MOVECHECK_MATRIX) {
    if (SameMatrix(reference, m_LastReferenceMatrix)) return;
    // Stored before the interval is tested, so movement means a change since the last update, not
    // since the last trace. An entity that stops before the interval is over gets no trace until
    // it moves again.
    m_LastReferenceMatrix = reference;
  } else if (m_iMoveCheckMode == MOVECHECK_POSITION) {
    if (reference.getTranslation() == m_vLastReferencePosition) return;
    m_vLastReferencePosition = reference.getTranslation();
  }
  const float now = Vision::GetTimer()->GetTime();
  // With 0.15 s and frames of 0.04 s the trace falls on the fourth frame, at 0.16 s; the next
  // interval counts from there, without making up the 0.01 s.
  if (now - m_fLastTraceTime < m_fSpawnTime) return;
  Trace_t* free = nullptr;
  for (Trace_t& t : m_Traces)
    if (t.m_fLife <= 0.0f) {
      free = &t;
      break;
    }
  // The clock is not advanced here, so the next update with movement tries again at once.
  if (!free) return;
  m_fLastTraceTime = now;
  free->m_fLife = 1.0f;
  free->m_Matrix = current;
  if (owner->GetAnimConfig()) CaptureSkinnedVertices(owner, *free);
}

void VCharacterTraceRenderComponent::Render() {
  VisBaseEntity_cl* owner = OwnerEntity();
  VCompiledShaderPass* pass = m_spTechnique ? m_spTechnique->GetShader(0) : nullptr;
  VisMeshBuffer_cl* meshBuffer = owner && owner->GetMesh() ? owner->GetMesh()->GetMeshBuffer() : nullptr;
  if (!pass || !meshBuffer) return;
  VisRenderLoopHelper_cl& helper = Vision::RenderLoopHelper;
  helper.BeginMeshRendering();
  for (const Trace_t& t : m_Traces) {
    if (t.m_fLife <= 0.0f || !t.m_spMeshBuffer) continue;
    // The strength is capped, so the fading shows only at the end: at 1.5 per second a life of 1
    // takes 0.57 s to fall to 0.15, and the visible fade fills the last 0.1 s.
    const float colour[4] = {m_color.b / 255.0f, m_color.g / 255.0f, m_color.r / 255.0f, std::fmin(t.m_fLife, MAX_TRACE_STRENGTH)};
    VShaderConstantHelper::SetRegister4(pass, m_iHighlightColorRegister, colour);
    helper.SetMeshTransformationMatrix(t.m_Matrix);
    // Without the reset, the streams of the trace drawn before would still be bound beside this
    // one's.
    helper.ResetMeshStreams();
    helper.AddMeshStreams(t.m_spMeshBuffer, STREAM_MASK_TRACE);
    helper.RenderMeshes(pass, meshBuffer->GetPrimitiveType(), 0, meshBuffer->GetPrimitiveCount(), meshBuffer->GetVertexCount());
  }
  helper.EndMeshRendering();
}

void VCharacterTraceRenderComponent::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (pData->m_pSender == &Vision::Callbacks.OnPerFrameSceneUpdateLate) {
    Update(Vision::GetTimer()->GetTimeDifference());
  } else if (pData->m_pSender == &Vision::Callbacks.OnRenderPassHook) {
    // The hook is raised at several points of a frame; drawing at just one of them keeps the
    // traces from being drawn repeatedly.
    if (static_cast<VisRenderHookDataObject_cl*>(pData)->m_iEntryConst == VRH_POST_OPAQUE_GEOMETRY && OwnerEntity() && m_spTechnique)
      Render();
  }
}

// Loading reads into locals first, so an archive that is refused leaves the members untouched. The
// move check mode is not stored: a loaded component keeps the one its constructor gave it.
void VCharacterTraceRenderComponent::Serialize(VArchive& ar) {
  IVObjectComponent::Serialize(ar);
  if (ar.IsLoading()) {
    char version = 0;
    float spawn = 0.0f, speed = 0.0f;
    VColorRef colour;
    ar >> version;
    if (version != ARCHIVE_VERSION) {
      CDebugLog::GetInstance()->ShowLog(1, "VCharacterTraceRenderComponent: archive version %d is not known (only %d).", (int)version,
                                        (int)ARCHIVE_VERSION);
      return;
    }
    ar >> spawn >> speed >> colour;
    if (ar.IsInErrorState()) {
      CDebugLog::GetInstance()->ShowLog(1, "VCharacterTraceRenderComponent: the archive ends inside the component (%s).", ar.GetLastError());
      return;
    }
    // A spawn time that is not a number would never hold a trace back, and such a fade speed would
    // turn a life into a value that is never <= 0, so its slot would never be free again.
    if (!std::isfinite(spawn) || !std::isfinite(speed)) {
      CDebugLog::GetInstance()->ShowLog(1, "VCharacterTraceRenderComponent: the archive holds times that are not numbers; kept the defaults.");
      return;
    }
    m_fSpawnTime = spawn;
    m_fDeleteLifeSpeed = speed;
    m_color = colour;
  } else {
    ar << ARCHIVE_VERSION << m_fSpawnTime << m_fDeleteLifeSpeed << m_color;
  }
}
