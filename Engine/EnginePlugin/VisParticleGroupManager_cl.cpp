#include "EnginePlugin/VisParticleGroupManager_cl.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "Base/VDispatch.h"
#include "Base/VNoThrow.h"
#include "Base/VOnExit.h"
#include "Base/VResourceSystem.h"
#include "EnginePlugin/VisParticleGroupCollection_cl.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/Renderer/VisRenderer_cl.h"
#include "Vision/Vision.h"

namespace {
// The global manager once it is made (null before and after).
VisParticleGroupManager_cl* s_pGlobalManager = nullptr;
}  // namespace

VisParticleGroupManager_cl& VisParticleGroupManager_cl::GlobalManager() {
  static VisParticleGroupManager_cl s_manager;
  s_pGlobalManager = &s_manager;
  return s_manager;
}

VisParticleGroupManager_cl::VisParticleGroupManager_cl() : VResourceManager("ParticleGroupManager") {
  VResourceSystem::RegisterManager(this);
  if (Vision::IsInitialized()) Hook(true);
}

VisParticleGroupManager_cl::~VisParticleGroupManager_cl() {
  if (s_pGlobalManager == this) s_pGlobalManager = nullptr;
  Hook(false);
  // A component of an instance that throws as it comes off is reported, and the rest goes.
  VNoThrow::RunToEnd("the destruction of the particle group manager", [this] {
    RemoveAll();
    DeleteAllResources();
  });
}

void VisParticleGroupManager_cl::Hook(bool bOn) {
  if (bOn == m_bHooked) return;
  m_bHooked = bOn;
  for (VisCallback_cl* cb : {&Vision::Callbacks.OnPerFrameSceneUpdateLate, &Vision::Callbacks.OnWorldDeInit,
                            &Vision::Callbacks.OnVisibilityPerformed})
    bOn ? cb->RegisterCallback(this) : cb->DeregisterCallback(this);
}

void VisParticleGroupManager_cl::OnEngineInit() {
  if (s_pGlobalManager) s_pGlobalManager->Hook(true);
}

void VisParticleGroupManager_cl::OnEngineDeInit() {
  if (!s_pGlobalManager) return;
  s_pGlobalManager->RemoveAll();
  s_pGlobalManager->DeleteAllResources();
  s_pGlobalManager->Hook(false);
}

VisParticleEffectFile_cl* VisParticleGroupManager_cl::LoadFromFile(const char* szFileName) {
  return static_cast<VisParticleEffectFile_cl*>(LoadResource(szFileName));
}

VManagedResource* VisParticleGroupManager_cl::CreateResource(const char* szFileName) {
  // Its load calls out: a callee's exception takes the new file along.
  VMadeHold<VisParticleEffectFile_cl> made(new VisParticleEffectFile_cl(this));
  made->SetFilename(szFileName);
  if (!made->EnsureLoaded()) return nullptr;
  return made.Hand();
}

bool VisParticleGroupManager_cl::IsLive(const VisParticleEffect_cl* e) const { return m_Live.Contains(e); }

VisParticleEffect_cl* VisParticleGroupManager_cl::AddEffect(VisParticleEffect_cl* e) {
  // One disposed of (also one whose disposal is under way, its components coming off) is
  // out of the world for good.
  if (e && !e->IsDisposed() && !IsLive(e)) {
    m_Effects.push_back(e);
    m_Live.Set(e, ++m_iLastListed);
  }
  return e;
}

void VisParticleGroupManager_cl::RemoveEffect(VisParticleEffect_cl* e) {
  if (!m_Live.Erase(e)) return;
  // The list holds each live instance once, after those a removal of all took; the latest
  // are the likeliest to go.
  const auto end = m_Effects.rend() - (std::ptrdiff_t)m_iTaken;
  auto it = std::find_if(m_Effects.rbegin(), end, [e](const VisParticleEffectPtr& p) { return p.GetPtr() == e; });
  if (it != end) m_Effects.erase(std::next(it).base());
}

void VisParticleGroupManager_cl::DisposeEffect(VisParticleEffect_cl* e) {
  if (!e) return;
  VisParticleEffectPtr keep(e);  // the instance survives its removal until it is disposed
  RemoveEffect(e);
  if (!e->m_bDisposed) {
    e->m_bDisposed = true;
    // However its components' leaving ends (a component that throws passes its exception
    // on), the instance's weak references are cleared.
    const VOnExit leave([e] { e->ClearWeakReferences(); });
    e->RemoveAllComponents();
  }
}

void VisParticleGroupManager_cl::RemoveAll() {
  // The list stays the manager's own while its instances go: each is taken off its front just
  // before its disposal (which calls out: its components come off), and those after it stay
  // listed, live, for what the callees do. A callee may dispose of them, take them out, list
  // them again (at the end) or list new ones: each instance is disposed of as the list holds
  // it at its turn, one taken out meanwhile is not touched, and a removal started by a callee
  // goes on along the same list. Instances listed meanwhile go too, in a further round.
  // A component that throws ends the removal (the exception goes on): what is left is listed
  // as the callees left it, for the next removal.
  // The instances taken stay held (before m_iTaken) until the outermost removal is over: a
  // component may still read an instance disposed of before its own.
  ++m_iRemovals;
  const VOnExit endOfRemoval([this] {
    if (--m_iRemovals > 0) return;
    // Letting go of an instance may destroy it (its destruction calls out): the list is
    // whole first.
    const auto taken = m_Effects.begin() + (std::ptrdiff_t)std::exchange(m_iTaken, 0);
    const std::vector<VisParticleEffectPtr> gone(std::make_move_iterator(m_Effects.begin()), std::make_move_iterator(taken));
    m_Effects.erase(m_Effects.begin(), taken);
  });
  for (int round = 0; round < VDispatch::MAX_CLEAN_UP_ROUNDS && m_iTaken < m_Effects.size(); ++round) {
    const uint64_t last = m_iLastListed;  // this round: the instances listed now
    while (m_iTaken < m_Effects.size()) {
      VisParticleEffect_cl* e = m_Effects[m_iTaken].GetPtr();
      const uint64_t* listed = m_Live.Find(e);
      if (listed && *listed > last) break;  // listed meanwhile: the next round's
      ++m_iTaken;
      m_Live.Erase(e);
      e->m_bDisposed = true;
      const VOnExit leave([e] { e->ClearWeakReferences(); });
      e->RemoveAllComponents();
    }
  }
}

int VisParticleGroupManager_cl::GetParticleGroupCount() const {
  int count = 0;
  for (const VisParticleEffectPtr& e : Listed())
    for (int i = 0; i < e->GetParticleGroupCount(); ++i)
      if (ParticleGroupBase_cl* g = e->GetParticleGroup(i); g && !g->IsFinished()) ++count;
  return count;
}

void VisParticleGroupManager_cl::Tick(float dt) {
  // The instances are walked from a list of their own that holds each (disposing one may
  // release further instances). That list keeps its room from frame to frame; a tick
  // started from within a tick walks a list of its own.
  std::vector<VisParticleEffectPtr> nested;
  const VPutBack ticking(m_bTicking, true);
  std::vector<VisParticleEffectPtr>& live = ticking.Found() ? nested : m_TickList;
  // The tick ends however it ends (a component taken off a disposed instance may throw):
  // the references go (the room stays) and the next tick walks the kept list again.
  const VOnExit endOfTick([&live] { live.clear(); });
  const std::span<const VisParticleEffectPtr> listed = Listed();
  live.assign(listed.begin(), listed.end());
  for (VisParticleEffectPtr& e : live) {
    // One taken out meanwhile (a component of an instance disposed before it let it go) is
    // not touched again.
    if (!IsLive(e)) continue;
    e->Tick(dt);
    if (e->GetRemoveWhenFinished() && e->IsDead()) DisposeEffect(e);
  }
}

void VisParticleGroupManager_cl::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (!pData) return;
  if (pData->m_pSender == &Vision::Callbacks.OnPerFrameSceneUpdateLate) {
    IVTimer* timer = Vision::GetTimer();
    Tick(timer ? timer->GetTimeDifference() : 0.0f);
  } else if (pData->m_pSender == &Vision::Callbacks.OnWorldDeInit) {
    RemoveAll();
  } else if (pData->m_pSender == &Vision::Callbacks.OnVisibilityPerformed) {
    auto* d = static_cast<VisVisibilityDataObject_cl*>(pData);
    CollectVisibleParticleGroups(d->m_pCollector, d->m_pContext);
  }
}

void VisParticleGroupManager_cl::CollectVisibleParticleGroups(IVisVisibilityCollector_cl* pCollector, VisRenderContext_cl* pContext) const {
  if (!pCollector || !pContext || !pContext->GetCamera()) return;
  const VisFrustum_cl* frustum = pContext->GetViewFrustum();
  const hkvVec3 eye = pContext->GetCamera()->GetPosition();
  for (const VisParticleEffectPtr& e : Listed()) {
    if (e->IsDisposed() || !frustum->Contains(e->GetPosition())) continue;
    const float d = e->GetPosition().getDistanceTo(eye);
    for (int i = 0; i < e->GetParticleGroupCount(); ++i) {
      ParticleGroupBase_cl* g = e->GetParticleGroup(i);
      if (!g || g->IsFinished()) continue;
      if (g->HasVisibilityData() && g->m_fFarClipDistance > 0.0f && d > g->m_fFarClipDistance) continue;
      pCollector->AddVisibleSceneElement(VIS_SCENEELEMENTTYPE_PARTICLEGROUP, g);
    }
  }
}

void VisParticleGroupManager_cl::RenderParticleGroups(const VisParticleGroupCollection_cl& groups) const {
  for (int i = 0; i < groups.GetNumEntries(); ++i) {
    const ParticleGroupBase_cl* g = groups.GetEntry(i);
    const VisParticleGroupDescriptor_cl* desc = g->GetDescriptor();
    const VCompiledShaderPass* pass = g->GetTechnique() ? g->GetTechnique()->GetShader(0) : nullptr;
    // The text is put together in storage kept from draw to draw.
    std::string& text = m_sRecordText;
    text.assign(desc ? desc->GetName() : "");
    text.append(" / ");
    text.append(pass ? pass->GetName() : "");
    const hkvVec3 pos = g->GetParentEffect() ? g->GetParentEffect()->GetPosition() : hkvVec3();
    const float v[4] = {(float)g->GetRenderOrder(), pos.x, pos.y, pos.z};
    VisRenderer_cl::GetInstance().Record("particles", text.c_str(), v, 4);
  }
}
