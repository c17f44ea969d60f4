/*
 * Builds one particle group per descriptor of an effect file and passes visibility, render order,
 * time and finishing on to the groups. Each group points back to its effect from its adding until
 * the effect's destructor clears that pointer. The particle group manager ticks the effect each
 * frame and then asks IsDead whether one marked for removal can go.
 */
#include "EnginePlugin/VisParticleEffect_cl.h"

#include <cmath>

#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNAMIC(VisParticleEffect_cl, VisObject3D_cl, &Vision::GetEngineModule())

VisParticleEffect_cl::VisParticleEffect_cl() = default;

VisParticleEffect_cl::VisParticleEffect_cl(VisParticleEffectFile_cl* pFile, const hkvVec3& vPos, const hkvVec3& vOrientation,
                                           unsigned int uiRandomSeed, int iLOD)
    : m_spSourceFile(pFile), m_uiRandomSeed(uiRandomSeed), m_iLOD(iLOD) {
  SetPosition(vPos);
  SetOrientation(vOrientation);
  if (pFile)
    for (int i = 0; i < pFile->GetDescriptorCount(); ++i) AddParticleGroup(pFile->GetSharedDescriptor(i));
}

VisParticleEffect_cl::~VisParticleEffect_cl() {
  // Components (decal registrations and the like) leave before the groups go.
  RemoveAllComponentsAtEnd();
  // A group held elsewhere may outlive the effect, so its pointer back must not dangle.
  for (ParticleGroupBasePtr& g : m_Groups)
    if (g) g->SetParentEffect(nullptr);
}

ParticleGroupBase_cl* VisParticleEffect_cl::GetParticleGroup(int i) const {
  return i >= 0 && i < (int)m_Groups.size() ? m_Groups[(size_t)i].GetPtr() : nullptr;
}

ParticleGroupBase_cl* VisParticleEffect_cl::AddParticleGroup(std::shared_ptr<VisParticleGroupDescriptor_cl> spDescriptor) {
  ParticleGroupBase_cl* group = new ParticleGroupBase_cl(std::move(spDescriptor));
  group->SetParentEffect(this);
  m_Groups.push_back(group);
  return group;
}

void VisParticleEffect_cl::SetVisible(bool bVisible) {
  m_bVisible = bVisible;
  for (ParticleGroupBasePtr& g : m_Groups)
    if (g) g->SetVisibleBitmask(bVisible ? 0xFFFFFFFFu : 0u);
}

void VisParticleEffect_cl::SetRenderOrder(unsigned int order) {
  for (ParticleGroupBasePtr& g : m_Groups)
    if (g) g->SetRenderOrder(order);
}

bool VisParticleEffect_cl::IsDead() const {
  for (const ParticleGroupBasePtr& g : m_Groups)
    if (g && !g->IsFinished()) return false;
  // An effect without groups counts as dead, so when marked remove-when-finished it goes at the
  // manager's next tick.
  return true;
}

bool VisParticleEffect_cl::GetCurrentBoundingBox(hkvAlignedBBox& box) const {
  hkvAlignedBBox result;
  bool any = false;
  const hkvVec3& at = GetPosition();
  const hkvMat3& turn = GetRotationMatrix();
  for (const ParticleGroupBasePtr& g : m_Groups) {
    if (!g || g->IsFinished()) continue;
    any = true;
    hkvVec3 reach;  // half the extent on each axis
    if (const VisParticleGroupDescriptor_cl* d = g->GetDescriptor()) {
      switch (d->m_eEmitterType) {
        case EMITTER_TYPE_SPHERE: reach.set(d->m_fEmitterRadius, d->m_fEmitterRadius, d->m_fEmitterRadius); break;
        case EMITTER_TYPE_CONE: reach.set(d->m_fEmitterConeLength, d->m_fEmitterConeLength, d->m_fEmitterConeLength); break;
        case EMITTER_TYPE_BOX: {
          const hkvVec3 half = d->m_vEmitterBoxSize * 0.5f;
          for (int axis = 0; axis < 3; ++axis) {
            // Half extent of the turned box along one world axis: half sizes (2, 1, 1) turned 45
            // degrees about z reach 0.707 * 2 + 0.707 * 1, about 2.12, along x.
            const float e = std::fabs(turn(axis, 0)) * half.x + std::fabs(turn(axis, 1)) * half.y + std::fabs(turn(axis, 2)) * half.z;
            if (axis == 0) reach.x = e;
            else if (axis == 1) reach.y = e;
            else reach.z = e;
          }
          break;
        }
        default: break;
      }
      const float grow = d->m_fSize * 0.5f;
      reach += hkvVec3(grow, grow, grow);
    }
    // Scaling comes last so that it covers emitter and particle size alike: radius 2, size 1 and
    // scaling 3 give (2 + 0.5) * 3 = 7.5. A negative scaling only swaps the two corners included
    // below.
    reach = reach * m_fScaling;
    result.expandToInclude(at - reach);
    result.expandToInclude(at + reach);
  }
  if (!any) return false;
  box = result;
  return true;
}

void VisParticleEffect_cl::Finish() {
  for (ParticleGroupBasePtr& g : m_Groups)
    if (g) g->SetFinished();
}

bool VisParticleEffect_cl::CheckInvalidParameter() {
  bool valid = true;
  if (!std::isfinite(m_fScaling)) {
    m_fScaling = 1.0f;
    valid = false;
  }
  // The finite test is needed beside the comparison, since NaN < 0 is false.
  if (!std::isfinite(m_fParticleLength) || m_fParticleLength < 0.0f) {
    m_fParticleLength = 0.0f;
    valid = false;
  }
  return valid;
}

void VisParticleEffect_cl::Tick(float dt) {
  if (m_bPaused) return;
  for (ParticleGroupBasePtr& g : m_Groups)
    if (g) g->Tick(dt * m_fSpeed);
}

void VisParticleEffect_cl::Restart() {
  for (ParticleGroupBasePtr& g : m_Groups)
    if (g) g->Restart();
}

// The manager's reference may be the last one, and the effect is then destroyed before this call
// returns.
void VisParticleEffect_cl::DisposeObject() { VisParticleGroupManager_cl::GlobalManager().DisposeEffect(this); }
