// The character's debug drawing: its collision shapes and traces as records of
// the attack-scope visualiser (keyed by texts that name the character), its gizmo
// bone and bones through the engine's debug lines, cubes and texts, and the trace
// bones the host keeps.
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "Base/VHashString.h"
#include "Characters/CMover.h"
#include "Characters/GetEntitySkeleton.h"
#include "Components/ScopeVisualizer/VScopeVisualizer.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisSkeletalBone_cl.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/VisCamera_cl.h"
#include "Vision/Vision.h"

namespace {
// Farther from the camera than this, the collision shapes and the trace are not drawn.
constexpr float DEBUG_DRAW_DISTANCE = 5000.0f;
constexpr uint32_t GREEN = 0xFF00FF00u;
constexpr float LINE_WIDTH = 3.0f;
// Trace drawing: the trap spheres kept under their index, and the text lines.
constexpr int TRACE_TRAP_KEYS = 10;
constexpr int TEXT_LINE_HEIGHT = 20;

// The angle is in degrees and goes in as the third Euler angle. RenderTraceInfo applies the matrix
// to a forward vector along -y.
hkvMat3 Yaw(float degrees) {
  hkvMat3 m;
  m.setFromEulerAngles(0.0f, 0.0f, degrees);
  return m;
}

bool IsNearTheCamera(const hkvVec3& position) {
  VisCamera_cl* camera = VisCamera_cl::GetMainCamera();
  // Without a main camera everything counts as near. The negated comparison also lets a distance
  // that is NaN through, and exactly 5000 is still drawn.
  return !camera || !(camera->GetPosition().getDistanceTo(position) > DEBUG_DRAW_DISTANCE);
}

VColorRef Rgb(uint8_t r, uint8_t g, uint8_t b) { return VColorRef(r, g, b, 255); }

// A record key formatted on the stack (a frame's redraw allocates nothing); a key
// longer than the buffer is formatted in a text of its own.
class RecordKey {
 public:
  // The object itself is argument 1 of a constructor, so the attribute names the format as 2 and
  // its values from 3 on.
  RecordKey(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(m_szBuffer, sizeof(m_szBuffer), format, args);
    va_end(args);
    // vsnprintf gives the length the whole text needs, without its terminator. A result of 255
    // still fits the 256 bytes, while 256 means the text was cut; a negative result is an error
    // and also takes the long way.
    if (n >= 0 && (size_t)n < sizeof(m_szBuffer)) return;
    // The first vsnprintf has used up the argument list, so it must be started again before the
    // second formatting.
    va_start(args, format);
    m_sLong.FormatArgs(format, args);
    va_end(args);
    m_bLong = true;
  }
  // The text belongs to the key object. Passing it straight from a temporary works for the length
  // of that one call, but the pointer must not be kept.
  const char* AsChar() const { return m_bLong ? m_sLong.AsChar() : m_szBuffer; }

 private:
  char m_szBuffer[256];
  VString m_sLong;
  bool m_bLong = false;
};

VScopeInfo_t SphereRecord(CMover* owner, const hkvVec3& centre, float radius, unsigned long color) {
  VScopeInfo_t r;
  r.m_iShape = SCOPE_SHAPE_SPHERE;
  r.m_vCenter = centre;
  r.m_fRadius = radius;
  r.m_fHalfAngle = 360.0f;
  // unsigned long has 64 bits on some platforms; the record keeps the low 32.
  r.m_dwColor = (uint32_t)color;
  r.m_pOwner = owner;
  return r;
}
}  // namespace

// ---------------------------------------------------------------- switches

void CMover::ShowHitCollision(bool show) {
  // An unchanged switch returns early, so that setting it again does not wipe the records on
  // display.
  if (show == m_bShowHitCollision) return;
  m_bShowHitCollision = show;
  // This removes every record owned by the character, including trace spheres and the other
  // switch's shape. Those appear again when their own Render method next runs.
  VScopeVisualizer::GlobalManager().RemoveAllScopeVisualByEntity(this, 0.0f);
}

void CMover::ShowCapsuleRadius(bool show) {
  if (show == m_bShowCapsuleRadius) return;
  m_bShowCapsuleRadius = show;
  VScopeVisualizer::GlobalManager().RemoveAllScopeVisualByEntity(this, 0.0f);
}

// ---------------------------------------------------------------- scope records

void CMover::RenderTraceSphere(VString key, hkvVec3& centre, float radius, unsigned long color) {
  // The key's former record goes, the latest shape takes its place.
  VScopeVisualizer::GlobalManager().ReplaceScopeInfo(SphereRecord(this, centre, radius, color), key);
}

// Records are removed by the hash of their key, so the text must be built exactly as it was for
// RenderTraceSphere.
void CMover::RemoveTraceSphere(VString key) { VScopeVisualizer::GlobalManager().DeRegisterScopeInfo(VHashString::GetHash(key)); }

// A ring record of the character (a cylinder or a flat sector), turned the way it faces.
static void RegisterRingRecord(CMover* mover, const char* key, VScopeInfo_t r) {
  r.m_fHalfAngle = 360.0f;
  r.m_fYaw = mover->GetOrientationYaw();
  const hkvVec3 d = mover->GetDirection();
  // The side direction is the facing turned by a right angle in the ground plane. Facing (1, 0)
  // gives (0, -1), and facing (0, -1) gives (-1, 0).
  r.m_fSideDir[0] = d.y;
  r.m_fSideDir[1] = -d.x;
  r.m_dwColor = GREEN;
  r.m_pOwner = mover;
  VScopeVisualizer::GlobalManager().ReplaceScopeInfo(r, key);
}

void CMover::RenderCapsuleRadius() {
  const CallOut callOut(this);
  if (!IsNearTheCamera(GetPosition())) return;
  VScopeInfo_t r;
  r.m_iShape = SCOPE_SHAPE_CYLINDER;
  r.m_fRadius = m_fCapsuleRadius;
  r.m_fHeight = m_fCapsuleHeight;
  // The id is part of the key because characters may share a name, and with equal keys one would
  // replace the other's record.
  RegisterRingRecord(this, RecordKey("%s_%d_CapsuleRadius", GetName(), (int)GetID()).AsChar(), r);
}

void CMover::RenderHitCollision() {
  const CallOut callOut(this);
  if (!IsNearTheCamera(GetPosition())) return;
  VScopeInfo_t r;
  // A show radius above 0 takes the place of the hit cylinder: it is drawn as a flat sector of
  // height 5. Otherwise the cylinder that serves for hits is shown.
  if (m_fShowRadius > 0.0f) {
    r.m_iShape = SCOPE_SHAPE_SECTOR;
    r.m_fRadius = m_fShowRadius;
    r.m_fInnerRadius = 0.0f;
    r.m_fHeight = 5.0f;
    RegisterRingRecord(this, RecordKey("%s_%d_Radius", GetName(), (int)GetID()).AsChar(), r);
  } else {
    r.m_iShape = SCOPE_SHAPE_CYLINDER;
    r.m_fRadius = m_fHitCylinderRadius;
    r.m_fHeight = m_fHitCylinderHeight;
    RegisterRingRecord(this, RecordKey("%s_%d_Default", GetName(), (int)GetID()).AsChar(), r);
  }
  RenderHitSpheres();
}

void CMover::RenderHitSpheres() {
  if (m_HitCollisions.IsEmpty()) return;
  // As IsAttackDecision: the bone override may register or clear spheres meanwhile; the
  // record is written from what was read before the answer.
  const CallOut callOut(this);
  m_HitCollisions.ForEach([this](tagHIT_COLLISION* sphere) {
    if (sphere->iBoneFound != 0) return;
    // Radius and key are taken before the bone is asked for, and the sphere is not read after the
    // answer, since the override may have removed it. Its name can be passed by reference because
    // AskBoneOverride makes a copy before calling the override.
    const float radius = sphere->fRadius;
    // As RenderTraceSphere, with the key on the stack.
    const RecordKey key("%s_%d_%s", GetName(), (int)GetID(), sphere->sBoneName.AsChar());
    hkvVec3 position;
    // A bone without a position skips this sphere only; its record from an earlier frame stays as
    // it was.
    if (!GetBoneWorldPosition(sphere->sBoneName, position)) return;
    VScopeVisualizer::GlobalManager().ReplaceScopeInfo(SphereRecord(this, position, radius, 0xFFFFFFFFu), key.AsChar());
  });
}

// ---------------------------------------------------------------- lines and texts

void CMover::RenderGizmo() {
  const CallOut callOut(this);
  hkvVec3 position;
  hkvQuat rotation;
  // The transformation look-up in this class refuses an empty name, so after SetGizmo has met an
  // unknown bone nothing is drawn.
  if (!GetBoneWorldSpaceTransformation2(m_sGizmoBoneName, position, rotation, false)) return;
  const hkvMat3 axes = rotation.getAsMat3();
  // The columns of the rotation matrix are the bone's own axes in world space. Each is drawn 100
  // units long: x blue, y green, z red.
  Vision::Game.DrawSingleLine(position, position + axes.getColumn(0) * 100.0f, Rgb(0, 0, 255), LINE_WIDTH);
  Vision::Game.DrawSingleLine(position, position + axes.getColumn(1) * 100.0f, Rgb(0, 255, 0), LINE_WIDTH);
  Vision::Game.DrawSingleLine(position, position + axes.getColumn(2) * 100.0f, Rgb(255, 0, 0), LINE_WIDTH);
}

void CMover::RenderTraceInfo() {
  const CallOut callOut(this);
  if (!IsNearTheCamera(GetPosition())) return;
  const VString name = GetName();
  const int id = (int)GetID();
  // A copy, because RenderTraceSphere takes its centre by non-const reference; the lines and texts
  // below start from it too.
  hkvVec3 p = m_vTracePos;
  RenderTraceSphere(VString::Formatted("%s_%d_Trace", name.AsChar(), id), p, m_fCapsuleRadius, GREEN);

  // The texts, line under line, at the trace position on the screen.
  VisRenderContext_cl* context = VisRenderContext_cl::GetMainRenderContext();
  float sx = 0.0f, sy = 0.0f;
  // The screen coordinates are used only when the projection succeeds. The spheres and lines
  // further down are placed in the world and are drawn even if the position is off the screen.
  const bool onScreen = context && context->Project2D(p, sx, sy);
  const int x = (int)sx, y = (int)sy;
  if (onScreen) {
    const char* aiState = GetAiStateString(m_byTraceState);
    auto named = m_AnimInfoStringMap.find((uint32_t)m_iTraceAnimKey);
    // A key of -1 means no animation and is shown as a number, even if the map should hold an
    // entry for its unsigned form.
    if (m_iTraceAnimKey != -1 && named != m_AnimInfoStringMap.end())
      Vision::Message.Print(1, x, y, "%s / %s(%d)", named->second.AsChar(), aiState ? aiState : "", (int)m_sTraceSubState);
    else
      Vision::Message.Print(1, x, y, "%d / %s(%d)", (int)((uint32_t)m_iTraceAnimKey / 1000u), aiState ? aiState : "", (int)m_sTraceSubState);
    const int* s = m_iTraceStateValue;
    const float* f = m_fTraceFuzzyValue;
    const VString lines[3] = {
        VString::Formatted("State(A:%d/M:%d/R:%d/P:%d/G:%d/W:%d)", s[0], s[1], s[2], s[3], s[4], s[5]),
        VString::Formatted("Fuzzy(A:%.0f/M:%.0f/R:%.0f/P:%.0f)", f[0], f[1], f[2], f[3]),
        VString::Formatted("SuperArmor(%.2f/%.2f)", m_dCurSuperArmorGage, m_dMaxSuperArmorGage)};
    // The three lines follow the first one at 20, 40 and 60 pixels below it.
    for (int i = 0; i < 3; ++i) Vision::Message.Print(1, x, y + TEXT_LINE_HEIGHT * (i + 1), "%s", lines[i].AsChar());
  }

  for (size_t i = 0; i < m_TraceTrapPoints.size(); ++i)
    RenderTraceSphere(VString::Formatted("%s_%d_TraceTrap%d", name.AsChar(), id, (int)i), m_TraceTrapPoints[i], 20.0f, 0xFFFFFF00u);
  // Removes the spheres left from a frame that had more points. With three points now, the indices
  // 0 to 2 are redrawn and 3 to 9 removed.
  for (int i = (int)m_TraceTrapPoints.size(); i < TRACE_TRAP_KEYS; ++i)
    RemoveTraceSphere(VString::Formatted("%s_%d_TraceTrap%d", name.AsChar(), id, i));

  const VString serverKey = VString::Formatted("%s_%d_ServerDest", name.AsChar(), id);
  hkvVec3 serverDest = GetServerDestPos();
  // A zero position means that there is no destination. The old sphere must then be removed, as a
  // record stays until it is replaced or deregistered. The move point below follows the same rule.
  if (!serverDest.isZero()) RenderTraceSphere(serverKey, serverDest, 15.0f, 0xFF0000FFu);
  else RemoveTraceSphere(serverKey);
  const VString moveKey = VString::Formatted("%s_%d_Move", name.AsChar(), id);
  if (!m_vTraceMovePoint.isZero()) RenderTraceSphere(moveKey, m_vTraceMovePoint, 15.0f, 0xFFFF00FFu);
  else RemoveTraceSphere(moveKey);

  // Where the AI wants to face, and where the character faces.
  const float yaw = GetOrientationYaw();
  const hkvVec3 forward(0.0f, -1.0f, 0.0f);
  // When both angles are equal the lines would run the same way, so neither is drawn. Otherwise
  // green is the wanted direction and cyan the present one, at heights of 20 and 50 so that they
  // can be told apart.
  if (m_fTraceValue[0] != yaw) {
    const hkvVec3 up20(0, 0, 20), up50(0, 0, 50);
    Vision::Game.DrawSingleLine(p + up20, p + Yaw(m_fTraceValue[0]) * forward * 300.0f + up20, Rgb(0, 255, 0), LINE_WIDTH);
    Vision::Game.DrawSingleLine(p + up50, p + Yaw(yaw) * forward * 300.0f + up50, Rgb(0, 255, 255), LINE_WIDTH);
  }
  // Only x and y decide whether there is a target; a height alone does not count as one.
  if (m_vTraceTargetPoint.x != 0.0f || m_vTraceTargetPoint.y != 0.0f) {
    const hkvVec3 up30(0, 0, 30);
    Vision::Game.DrawSingleLine(p + up30, m_vTraceTargetPoint + up30, Rgb(0, 0, 255), LINE_WIDTH);
  }

  if (GetType() == OBJECT_TYPE_MONSTER && onScreen) {
    VString text;
    // Pairs the two lists up to the end of the shorter one. Each round puts the text so far in
    // front, so the ints 3 and 7 with the floats 0.5 and 1 give "(3/0.50)(7/1.00)".
    for (size_t i = 0; i < m_TraceHostInts.size() && i < m_TraceHostFloats.size(); ++i)
      text = VString::Formatted("%s(%d/%.2f)", text.AsChar(), (int)m_TraceHostInts[i], m_TraceHostFloats[i]);
    Vision::Message.Print(1, x - 70, y - 100, "%s", text.AsChar());
  }
}

// ---------------------------------------------------------------- bones

void CMover::BoneRender(VColorRef& color) {
  std::vector<VisBaseEntity_cl*> entities;
  // With all set to false, hidden parts are left out, while the character itself is always in the
  // list. Entities without an animation configuration are skipped below.
  GetEntityVec(entities, false);
  for (VisBaseEntity_cl* e : entities)
    if (e->GetAnimConfig()) BoneEntityRender(e, color);
}

void CMover::BoneEntityRender(VisBaseEntity_cl* entity, VColorRef& color) {
  const VisSkeleton_cl* skeleton = GetEntitySkeleton(entity);
  // The skeleton is tested in the loop condition, so an entity without one draws nothing.
  for (int b = 0; skeleton && b < skeleton->GetBoneCount(); ++b) BoneTargetRender(entity, b, color);
}

void CMover::BoneTargetRender(VisBaseEntity_cl* entity, int bone, VColorRef& color) {
  const VisSkeleton_cl* skeleton = GetEntitySkeleton(entity);
  const VisSkeletalBone_cl* b = skeleton ? skeleton->GetBone(bone) : nullptr;
  hkvVec3 position;
  hkvQuat rotation;
  if (!b || !entity->GetBoneCurrentWorldSpaceTransformation(bone, position, rotation)) return;
  // The cube's size is the length of the scaling vector, so it grows with the entity. A scale of 1
  // on all three axes gives about 1.73.
  Vision::Game.DrawCube(position, entity->GetScaling().getLength(), color);
  Vision::Game.DrawMessage3D(b->m_sBoneName, position);
}

// ---------------------------------------------------------------- trace bones

void CMover::RegisterTraceBoneName(VString bone) {
  bone.ToLower();
  if (GetTraceBoneListIndex(bone.str().data()) != -1) return;
  for (const auto& entry : m_BoneInfoKeyMap) {
    if (entry.first.CompareNoCase(bone) == 0) {
      m_TraceBoneNames.push_back(bone);
      return;
    }
  }
}

// The comparison ignores case, so the caller need not lower the name first. Gives -1 for null or
// an unknown name.
int CMover::GetTraceBoneListIndex(char* name) {
  if (!name) return -1;
  for (size_t i = 0; i < m_TraceBoneNames.size(); ++i)
    if (m_TraceBoneNames[i].CompareNoCase(name) == 0) return (int)i;
  return -1;
}

VString CMover::GetTraceBoneName(int index) const {
  // An index out of range, such as the -1 of a failed GetTraceBoneListIndex, gives an empty name.
  return index >= 0 && index < GetTraceBoneNameCount() ? m_TraceBoneNames[(size_t)index] : VString();
}
