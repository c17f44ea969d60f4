#include "Vision/VisObject3D_cl.h"

#include <algorithm>

#include "Base/VCallHold.h"
#include "Base/VDispatch.h"
#include "Base/VNoThrow.h"
#include "Base/VOnExit.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/VisCallOutHearing.h"
#include "Vision/Vision.h"

unsigned int VisObjectKey_cl::s_iKeyGeneration = 0;

V_IMPLEMENT_DYNAMIC(VisObject3D_cl, VisTypedEngineObject_cl, &Vision::GetEngineModule())

VisObject3D_cl::VisObject3D_cl() = default;

VisObject3D_cl::~VisObject3D_cl() {
  // Module-system children hear of it while most of the object is still there. A child's
  // exception cannot go on from a destructor: it is reported, and the others are told.
  VNoThrow::RunToEnd("the destruction of an object (its module-system children told)", [this] { NotifyModSysChildrenParentDestroyed(); });
  DisconnectFromModSysParent();
  // Children stay where they are in the world; they just lose their parent.
  while (VisObject3D_cl* child = m_Children.Get(m_Children.GetCount() - 1)) child->DetachFromParent();
  DetachFromParent();
}

void VisObject3D_cl::SetPosition(const hkvVec3& pos) {
  m_vPosition = pos;
  UpdateLocalFromWorld();
  if (!UpdateChildren()) return;
  PlacementChanged();
}

void VisObject3D_cl::SetOrientation(const hkvVec3& yawPitchRoll) {
  m_vOrientation = yawPitchRoll;
  m_mRotation.setFromEulerAngles(yawPitchRoll.z, yawPitchRoll.y, yawPitchRoll.x);
  UpdateLocalFromWorld();
  if (!UpdateChildren()) return;
  PlacementChanged();
}

void VisObject3D_cl::SetRotationMatrix(const hkvMat3& rot) {
  m_mRotation = rot;
  SetEulerFromMatrix();
  UpdateLocalFromWorld();
  if (!UpdateChildren()) return;
  PlacementChanged();
}

void VisObject3D_cl::SetDirection(const hkvVec3& dir) {
  float len = dir.getLength();
  if (!(len > 1e-6f)) return;
  float yaw = hkvMath::Rad2Deg(std::atan2(dir.y, dir.x));
  float pitch = hkvMath::Rad2Deg(std::asin(hkvMath::clamp(-dir.z / len, -1.0f, 1.0f)));
  SetOrientation(hkvVec3(yaw, pitch, 0.0f));
}

void VisObject3D_cl::SetEulerFromMatrix() {
  float roll, pitch, yaw;
  m_mRotation.getAsEulerAngles(roll, pitch, yaw);
  m_vOrientation.set(yaw, pitch, roll);
}

bool VisObject3D_cl::AttachToParent(VisObject3D_cl* pParent) {
  if (pParent == m_pParent) return true;
  for (VisObject3D_cl* p = pParent; p; p = p->m_pParent)
    if (p == this) return false;
  DetachFromParent();
  if (!pParent) return true;
  m_pParent = pParent;
  pParent->m_Children.Add(this);
  UpdateLocalFromWorld();
  return true;
}

void VisObject3D_cl::DetachFromParent() {
  if (!m_pParent) return;
  m_pParent->m_Children.Remove(this);
  m_pParent = nullptr;
  m_vLocalPosition.setZero();
  m_mLocalRotation.setIdentity();
}

void VisObject3D_cl::SetLocalPosition(const hkvVec3& pos) {
  m_vLocalPosition = pos;
  if (m_pParent) {
    UpdateWorldFromLocal();
  } else {
    m_vPosition = pos;
    if (!UpdateChildren()) return;
    PlacementChanged();
  }
}

hkvVec3 VisObject3D_cl::GetLocalOrientation() const {
  float roll, pitch, yaw;
  m_mLocalRotation.getAsEulerAngles(roll, pitch, yaw);
  return hkvVec3(yaw, pitch, roll);
}

void VisObject3D_cl::SetLocalOrientation(const hkvVec3& yawPitchRoll) {
  m_mLocalRotation.setFromEulerAngles(yawPitchRoll.z, yawPitchRoll.y, yawPitchRoll.x);
  if (m_pParent) {
    UpdateWorldFromLocal();
  } else {
    SetOrientation(yawPitchRoll);
  }
}

void VisObject3D_cl::ResetLocalTransformation() {
  m_vLocalPosition.setZero();
  m_mLocalRotation.setIdentity();
  if (m_pParent) UpdateWorldFromLocal();
}

void VisObject3D_cl::UpdateLocalFromWorld() {
  if (!m_pParent) {
    m_vLocalPosition = m_vPosition;
    m_mLocalRotation = m_mRotation;
    return;
  }
  hkvMat3 inv = m_pParent->m_mRotation.getTransposed();
  m_vLocalPosition = inv * (m_vPosition - m_pParent->m_vPosition);
  m_mLocalRotation = inv * m_mRotation;
}

void VisObject3D_cl::UpdateWorldFromLocal() {
  if (!m_pParent) return;
  m_vPosition = m_pParent->m_vPosition + m_pParent->m_mRotation * m_vLocalPosition;
  m_mRotation = m_pParent->m_mRotation * m_mLocalRotation;
  SetEulerFromMatrix();
  if (!UpdateChildren()) return;
  PlacementChanged();
}

void VisObject3D_cl::PlacementChanged() {
  // The object's own code and its components' hear of the move (calls out): they may drop
  // the object, which lives until every component was told, and take components off it.
  VDispatchScope call(VDispatchScope::HeardLater{});
  VCallHold<VisObject3D_cl> hold(this);
#ifdef QV_CALL_OUT_SWEEP
  const VCallOutSweep::InProgress<VisTypedEngineObject_cl> moving(hold.IsHeld() ? this : nullptr, true);
#endif
#ifdef QV_CALL_OUT_SWEEP
  // Heard where a host's code may run: an object of the engine's own class with only the
  // engine's components runs none (a particle effect placed by its constructor, a piece of
  // debris placed by the library), and one nobody holds is its maker's, being built.
  bool hostMayHear = hold.IsHeld() && VisCallOutHearing::MayRunHostCode(this);
  for (const IVObjectComponentPtr& c : m_Components) hostMayHear = hostMayHear || VisCallOutHearing::MayRunHostCode(c.GetPtr());
  if (hostMayHear) call.Hear();
#endif
  OnObject3DChanged();
  if (m_Components.empty()) return;
  // The components listed now hear of it, each while it is still this object's at its
  // turn, and each held for its call (one that takes itself off lives until it returns).
  // The list is kept from move to move (a nested move lists after the outer one's), so a
  // warm move allocates nothing.
  static std::vector<IVObjectComponentPtr> s_Listed;
  const size_t first = s_Listed.size();
  const VOnExit endOfMove([first] { s_Listed.resize(first); });
  s_Listed.insert(s_Listed.end(), m_Components.begin(), m_Components.end());
  const size_t last = s_Listed.size();
  for (size_t i = first; i < last; ++i) {
    const IVObjectComponentPtr c = s_Listed[i];
    if (c->GetOwner() == this) c->OnOwnerTransformChanged();
  }
}

bool VisObject3D_cl::UpdateChildren() {
  if (m_Children.IsEmpty()) return true;
  // The children attached now and still attached at their turn follow; false when one of
  // them destroyed this object.
  return m_Children.ForEach([this](VisObject3D_cl* c) {
    if (c->m_pParent == this) c->UpdateWorldFromLocal();
  });
}
