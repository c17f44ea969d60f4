#include "Vision/VisGame_cl.h"

#include <strings.h>

#include "Base/VArchive.h"
#include "Base/VDispatch.h"
#include "Base/VNoThrow.h"
#include "Base/VOnExit.h"
#include "Vision/VisPath_cl.h"
#include "Vision/VisStaticMeshInstance_cl.h"

#include <algorithm>
#include <cstdio>

#include "Vision/Renderer/VisRenderer_cl.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/Renderer/VisSceneVisibility_cl.h"
#include "Base/VisVariableList_cl.h"
#include "Vision/Vision.h"

namespace {
bool s_bGameAlive = false;

// Whether an entity outlived a call into its own code (its InitFunction, its
// deserialization callback), which may dispose of it: its weak reference answers while the
// object is there, and its disposed flag tells a disposal that has begun (during which
// the reference still answers).
bool OutlivedCall(const VWeakRef<VisBaseEntity_cl>& entity) {
  const VisBaseEntity_cl* e = entity.Get();
  return e && !e->IsObjectFlagSet(VisTypedEngineObject_cl::VIS_OBJECTFLAG_DISPOSED);
}
}  // namespace

VisGame_cl::VisGame_cl() { s_bGameAlive = true; }

VisGame_cl::~VisGame_cl() {
  // Whatever the game still holds at process exit (the engine was never stopped) is
  // kept, neither de-initialised nor released: the code of its classes and components
  // and the statics that code uses live in libraries whose static objects may already
  // be destroyed. The process ends with it.
  // A game that holds nothing (the engine was stopped) keeps nothing.
  const bool holdsEntities = std::any_of(m_Entities.begin(), m_Entities.end(), [](VisBaseEntity_cl* e) { return e != nullptr; });
  if (holdsEntities || !m_Paths.empty() || !m_StaticMeshes.IsEmpty() || !m_Lights.IsEmpty()) {
    struct KeptAtExit {
      std::vector<VisBaseEntity_cl*> m_Entities;
      std::vector<VSmartPtr<VisPath_cl>> m_Paths;
      std::vector<VSmartPtr<VisStaticMeshInstance_cl>> m_StaticMeshes;
      std::vector<VSmartPtr<VisLightSource_cl>> m_Lights;
    };
    static KeptAtExit* s_pKept = new KeptAtExit();
    s_pKept->m_Entities.swap(m_Entities);
    s_pKept->m_Paths.swap(m_Paths);
    m_StaticMeshes.Visit([](VisStaticMeshInstance_cl* m) { s_pKept->m_StaticMeshes.emplace_back(m); });
    m_Lights.Visit([](VisLightSource_cl* l) { s_pKept->m_Lights.emplace_back(l); });
  }
  m_EntitySlot.Clear();
  m_iVacantSlots = 0;
  m_Removed.clear();
  m_iRemovedHead = 0;
  m_Posted.clear();
  m_Delivering.clear();
  m_PostedPerReceiver.clear();
  s_bGameAlive = false;
}

bool VisGame_cl::IsAlive() { return s_bGameAlive; }

void VisGame_cl::DrawSingleLine(const hkvVec3& from, const hkvVec3& to, VColorRef color, float width) {
  VisRenderer_cl::GetInstance().DrawLine(from, to, color, width);
}

void VisGame_cl::DrawCube(const hkvVec3& centre, float size, VColorRef color) {
  char text[16];
  snprintf(text, sizeof(text), "%08X", (unsigned)color.GetARGB());
  const float v[4] = {centre.x, centre.y, centre.z, size};
  VisRenderer_cl::GetInstance().Record("cube", text, v, 4);
}

void VisGame_cl::DrawMessage3D(const char* text, const hkvVec3& position) {
  const float v[3] = {position.x, position.y, position.z};
  VisRenderer_cl::GetInstance().Record("message3d", text ? text : "", v, 3);
}

VisBaseEntity_cl* VisGame_cl::CreateEntity(const char* szClassName, const hkvVec3& vPos, const char* szModelFile,
                                           const char* szProperties) {
  VType* type = VType::FindType(szClassName);
  if (!type) {
    Vision::Error.Warning("CreateEntity: unknown class '%s'", szClassName ? szClassName : "");
    return nullptr;
  }
  return CreateEntity(type, vPos, szModelFile, szProperties);
}

VisBaseEntity_cl* VisGame_cl::CreateEntity(const char* szClassName, const hkvVec3& vPos, const hkvVec3& vOrientation,
                                           const char* szKey, const char* szModelFile, const char* szProperties) {
  VType* type = VType::FindType(szClassName);
  if (!type) {
    Vision::Error.Warning("CreateEntity: unknown class '%s'", szClassName ? szClassName : "");
    return nullptr;
  }
  return CreateEntityInternal(type, vPos, &vOrientation, szKey, szModelFile, szProperties);
}

VisBaseEntity_cl* VisGame_cl::CreateEntity(VType* pType, const hkvVec3& vPos, const char* szModelFile,
                                           const char* szProperties) {
  return CreateEntityInternal(pType, vPos, nullptr, nullptr, szModelFile, szProperties);
}

VisBaseEntity_cl* VisGame_cl::CreateEntity(const VisEntityTemplate_cl& templ) {
  VType* type = templ.m_pClassType ? templ.m_pClassType : VType::FindType(templ.m_sClassName);
  if (!type) {
    Vision::Error.Warning("CreateEntity: unknown class '%s'", templ.m_sClassName.AsChar());
    return nullptr;
  }
  return CreateEntityInternal(type, templ.m_vPosition, &templ.m_vOrientation, templ.m_sKey, templ.m_sModelFile, templ.m_sProperties,
                              &templ.m_vScaling);
}

VisBaseEntity_cl* VisGame_cl::CreateEntityInternal(VType* pType, const hkvVec3& vPos, const hkvVec3* pOrientation,
                                                   const char* szKey, const char* szModelFile, const char* szProperties,
                                                   const hkvVec3* pScaling) {
  if (!pType) {
    Vision::Error.Warning("CreateEntity: no class given");
    return nullptr;
  }
  if (!pType->IsDerivedFrom(V_RUNTIME_CLASS(VisBaseEntity_cl))) {
    Vision::Error.Warning("CreateEntity: class '%s' is not an entity class", pType->GetName());
    return nullptr;
  }
  VTypedObject* obj = pType->CreateInstance();
  if (!obj) {
    Vision::Error.Warning("CreateEntity: class '%s' cannot be created", pType->GetName());
    return nullptr;
  }
  // An object of the very class asked for is an entity (checked above); only a create
  // function that made another class needs the walk up its type chain.
  VisBaseEntity_cl* entity = obj->GetTypeId() == pType ? static_cast<VisBaseEntity_cl*>(obj) : vdynamic_cast<VisBaseEntity_cl>(obj);
  if (!entity) {
    Vision::Error.Warning("CreateEntity: class '%s' did not create an entity", pType->GetName());
    delete obj;
    return nullptr;
  }
  entity->AddRef();
  m_EntitySlot.Set(entity, m_Entities.size());
  m_Entities.push_back(entity);
  // The InitFunction may dispose of its own entity: one that went is not handed out.
  const VWeakRef<VisBaseEntity_cl> made(entity);
  // A callee's exception on the way (a setter, its model, its InitFunction) goes on to the
  // caller, who never had the entity: it is removed, and goes at the next disposal.
  bool done = false;
  const VOnExit removeIfInterrupted([this, &made, &done] {
    if (done) return;
    if (VisBaseEntity_cl* e = made.Get())
      VNoThrow::RunOnce([this, e] { RemoveEntity(e); },
                        [](const char* text) { VNoThrow::Warning("An interrupted entity's removal failed: %s", text); });
  });
  // From here the entity's own code runs (setters, its model, its InitFunction): a level
  // change it asks for waits.
  VDispatchScope entityCode;
  entity->SetPosition(vPos);
  if (pOrientation) entity->SetOrientation(*pOrientation);
  if (pScaling) entity->SetScaling(*pScaling);
  if (szKey && *szKey) entity->SetEntityKey(szKey);
  if (szModelFile && *szModelFile) entity->SetMesh(szModelFile);
  entity->ApplyPropertyString(szProperties);
  // A property that names one of the class's editor variables sets it, as the scene
  // editor's values do.
  if (szProperties && *szProperties)
    if (VisVariableList_cl* vars = VisVariableList_cl::GetListOfType(entity->GetTypeId()))
      for (const auto& p : entity->GetEntityProperties())
        if (vars->Find(p.first.c_str())) vars->SetVariable(entity, p.first.c_str(), p.second.c_str());
  entity->m_iEnteredFrame = Vision::FrameDriver.GetFrameCount();
  entity->InitFunction();
  done = true;
  return OutlivedCall(made) ? entity : nullptr;
}

VisBaseEntity_cl* VisGame_cl::LoadEntity(VArchive& ar) {
  // The entity's own code runs all along (its Serialize, InitFunction and callback): a
  // level change it asks for waits.
  VDispatchScope entityCode;
  VTypedObject* obj = ar.ReadObject(V_RUNTIME_CLASS(VisBaseEntity_cl));
  VisBaseEntity_cl* entity = obj ? vdynamic_cast<VisBaseEntity_cl>(obj) : nullptr;
  if (!entity || ar.IsInErrorState()) {
    Vision::Error.Warning("LoadEntity: no entity read from the archive%s%s", ar.IsInErrorState() ? ": " : "",
                          ar.IsInErrorState() ? ar.GetLastError() : "");
    // What Serialize made of it goes with it (its InitFunction may have run: undo that first).
    if (entity) {
      // Every step runs, whatever its DeInitFunction or a component throws; the first
      // exception goes on afterwards.
      entity->AddRef();
      entity->SetObjectFlag(VisTypedEngineObject_cl::VIS_OBJECTFLAG_DISPOSED);
      VFirstThrow throws;
      throws.Run("the disposal of an entity not read whole (its DeInitFunction)", [entity] { entity->DeInitFunction(); });
      throws.Run("the disposal of an entity not read whole (its components)", [entity] { entity->RemoveAllComponents(); });
      entity->ClearWeakReferences();
      entity->Release();
      throws.Rethrow();
    } else {
      delete obj;
    }
    return nullptr;
  }
  entity->AddRef();
  m_EntitySlot.Set(entity, m_Entities.size());
  m_Entities.push_back(entity);
  entity->m_iEnteredFrame = Vision::FrameDriver.GetFrameCount();
  // The InitFunction and the callback may dispose of their own entity: one that went is
  // neither asked nor told nor handed out.
  const VWeakRef<VisBaseEntity_cl> made(entity);
  entity->InitFunction();
  if (!OutlivedCall(made)) return nullptr;
  // Reading is complete: the entity is told when it asks to be.
  const VSerializationContext context(VSerializationContext::VSERIALIZATION_ARCHIVE);
  if (!entity->IsDisposing() && entity->WantsDeserializationCallback(context)) {
    if (!OutlivedCall(made)) return nullptr;
    entity->OnDeserializationCallback(context);
  }
  return OutlivedCall(made) ? entity : nullptr;
}

VisBaseEntity_cl* VisGame_cl::GetEntity(int i) const {
  CloseVacantSlots();
  return i >= 0 && i < (int)m_Entities.size() ? m_Entities[(size_t)i] : nullptr;
}

const std::vector<VisBaseEntity_cl*>& VisGame_cl::GetEntities() const {
  CloseVacantSlots();
  return m_Entities;
}

void VisGame_cl::VacateSlot(const VisBaseEntity_cl* pEntity) {
  const size_t* slot = m_EntitySlot.Find(pEntity);
  if (!slot) return;
  m_Entities[*slot] = nullptr;
  m_EntitySlot.Erase(pEntity);
  ++m_iVacantSlots;
}

// gcc cannot see that the pass's end takes it back from the game.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
VisGame_cl::EntityPass::EntityPass(const VisGame_cl& game)
    : m_Game(game), m_iNext(0), m_iEnd(game.m_Entities.size()), m_pOuter(game.m_pPasses) {
  game.m_pPasses = this;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

VisGame_cl::EntityPass::~EntityPass() { m_Game.m_pPasses = m_pOuter; }

void VisGame_cl::CloseVacantSlots() const {
  if (m_iVacantSlots == 0) return;
  const size_t size = m_Entities.size();
  size_t to = 0;
  for (size_t from = 0; from < size; ++from) {
    // The places of the passes under way move with the entities they stand before.
    for (EntityPass* p = m_pPasses; p; p = p->m_pOuter) {
      if (p->m_iNext == from) p->m_iNext = to;
      if (p->m_iEnd == from) p->m_iEnd = to;
    }
    VisBaseEntity_cl* e = m_Entities[from];
    if (!e) continue;
    if (to != from) {
      m_Entities[to] = e;
      m_EntitySlot.Set(e, to);
    }
    ++to;
  }
  m_Entities.resize(to);
  m_iVacantSlots = 0;
  for (EntityPass* p = m_pPasses; p; p = p->m_pOuter) {
    if (p->m_iNext >= size) p->m_iNext = to;
    if (p->m_iEnd >= size) p->m_iEnd = to;
  }
}

VisBaseEntity_cl* VisGame_cl::SearchEntity(const char* szKey, VType* pType) const {
  if (!szKey) return nullptr;
  for (VisBaseEntity_cl* e : m_Entities)
    if (e && !e->IsDisposing() && e->HasObjectKey(szKey) && (!pType || e->IsOfType(pType))) return e;
  return nullptr;
}

int VisGame_cl::SearchEntity(const char* szKey, std::vector<VisBaseEntity_cl*>& dest, VType* pType) const {
  if (!szKey) return 0;
  int n = 0;
  for (VisBaseEntity_cl* e : m_Entities)
    if (e && !e->IsDisposing() && e->HasObjectKey(szKey) && (!pType || e->IsOfType(pType))) {
      dest.push_back(e);
      ++n;
    }
  return n;
}

int VisGame_cl::SearchEntities(const std::vector<const char*>& keys, std::vector<VisBaseEntity_cl*>& dest) const {
  int n = 0;
  for (VisBaseEntity_cl* e : m_Entities) {
    if (!e || e->IsDisposing()) continue;
    for (const char* k : keys)
      if (k && e->HasObjectKey(k)) {
        dest.push_back(e);
        ++n;
        break;
      }
  }
  return n;
}

void VisGame_cl::RemoveEntity(VisBaseEntity_cl* pEntity) {
  // Membership first: a pointer to an entity that is gone is not touched.
  if (!IsEntityInGame(pEntity) || pEntity->IsDisposing()) return;
  pEntity->SetObjectFlag(VisTypedEngineObject_cl::VIS_OBJECTFLAG_DISPOSING);
  m_Removed.push_back(pEntity);
}

void VisGame_cl::DisposeEntity(VisBaseEntity_cl* e) {
  e->SetObjectFlag(VisTypedEngineObject_cl::VIS_OBJECTFLAG_DISPOSED);
  // An entity whose DeInitFunction (or a component, or a child hearing of it) throws goes all
  // the same: every step of its disposal runs, and the first exception goes on afterwards.
  VFirstThrow throws;
  throws.Run("the disposal of an entity (its DeInitFunction)", [e] { e->DeInitFunction(); });
  throws.Run("the disposal of an entity", [this, e] { LetGoOfEntity(e); });
  throws.Rethrow();
}

void VisGame_cl::LetGoOfEntity(VisBaseEntity_cl* e) {
  // Every step runs, whatever a callee throws; the first exception goes on afterwards.
  VFirstThrow throws;
  // Each component leaves the entity before it hears, in rounds until none is left (one a
  // component adds as it comes off goes too; RemoveAllComponents): a removal that a
  // component's exception ends leaves the others for the next one.
  throws.RunToEnd("the disposal of an entity (its components)", [e] { e->RemoveAllComponents(); });
  e->StopListeningToAnimations();
  throws.Run("the disposal of an entity (its children)", [e] {
    while (e->GetNumChildren() > 0) e->GetChild(e->GetNumChildren() - 1)->DetachFromParent();
    e->DetachFromParent();
  });
  // Module-system children are told while the entity still answers their weak references.
  throws.Run("the disposal of an entity (its module-system children)", [e] { e->NotifyModSysChildrenParentDestroyed(); });
  e->DisconnectFromModSysParent();
  // From here on the entity is gone for everyone who holds it weakly.
  e->ClearWeakReferences();
  // Zones know their entities by their visibility data (not held): the entity leaves them.
  VisSceneVisibility_cl::GetInstance().RemoveObject(e->GetVisData());
  RemoveMsg(e);
  VacateSlot(e);
  e->Release();
  throws.Rethrow();
}

bool VisGame_cl::HasRemovedEntities() const {
  for (size_t i = m_iRemovedHead; i < m_Removed.size(); ++i)
    if (m_Removed[i]) return true;
  return false;
}

void VisGame_cl::DisposeRemovedEntities() {
  // On the worker the game's lists are not to be read: the main thread asks again.
  if (VisFrameDriver_cl::HandToMainThread([] { Vision::Game.DisposeRemovedEntities(); })) return;
  if (VDispatch::IsDispatching()) {
    // With nothing removed there is nothing to wait for.
    if (HasRemovedEntities()) Vision::FrameDriver.Defer({VisLevelChange_e::DISPOSE_REMOVED_ENTITIES, {}, {}});
    return;
  }
  Vision::FrameDriver.RunPendingLevelChanges();
  DisposeRemovedEntitiesNow();
}

void VisGame_cl::DisposeRemovedEntitiesNow(int iGenerations) {
  // Never while entities think (the think loop walks the list) or while disposing already.
  if (m_bThinking || m_bDisposing) return;
  // The pass calls out (DeInitFunctions, components): a level change asked for meanwhile
  // waits. The sweeps hear it where the first entity's code would run.
  VDispatchScope pass(VDispatchScope::HeardLater{});
  // The pass ends however it ends: when a DeInitFunction throws, the entities still
  // waiting stay queued for the next pass (a pass asked for inside one is refused above).
  const VPutBack disposing(m_bDisposing, true);
  const VOnExit endOfPass([this] {
    m_Removed.erase(m_Removed.begin(), m_Removed.begin() + (std::ptrdiff_t)m_iRemovedHead);
    m_iRemovedHead = 0;
    CloseVacantSlots();
  });
  // A DeInitFunction may remove further entities; they go in the same pass, a generation after
  // the entities whose disposal removed them, up to the pass's generations: those removed by
  // the last generation wait for the next pass (a callee that removes one more at every
  // disposal does not keep the pass going for ever).
  bool heard = false;
  size_t generationEnd = m_Removed.size();
  int generation = 1;
  while (m_iRemovedHead < m_Removed.size()) {
    if (m_iRemovedHead >= generationEnd) {
      if (generation >= iGenerations) break;
      ++generation;
      generationEnd = m_Removed.size();
    }
    if (!heard && m_Removed[m_iRemovedHead]) {
      heard = true;
      pass.Hear();
      continue;  // the queue as the callee left it
    }
    VisBaseEntity_cl* e = m_Removed[m_iRemovedHead++];
    if (e) DisposeEntity(e);
  }
}

void VisGame_cl::AddPath(VisPath_cl* pPath) {
  if (!pPath || pPath->IsDisposed()) return;
  for (const auto& p : m_Paths)
    if (p.GetPtr() == pPath) return;
  m_Paths.emplace_back(pPath);
}

void VisGame_cl::RemovePath(VisPath_cl* pPath) {
  std::erase_if(m_Paths, [pPath](const VSmartPtr<VisPath_cl>& p) { return p.GetPtr() == pPath; });
}

VisPath_cl* VisGame_cl::GetPath(int i) const { return i >= 0 && i < GetPathCount() ? m_Paths[(size_t)i].GetPtr() : nullptr; }

VisPath_cl* VisGame_cl::SearchPath(const char* szKey) const {
  if (!szKey) return nullptr;
  for (const auto& p : m_Paths)
    if (p->GetObjectKey() && strcasecmp(p->GetObjectKey(), szKey) == 0) return p.GetPtr();
  return nullptr;
}

void VisGame_cl::DisposeAllPaths() {
  std::vector<VSmartPtr<VisPath_cl>> all = m_Paths;
  for (const auto& p : all) p->DisposeObject();
  m_Paths.clear();
}

void VisGame_cl::AddStaticMeshInstance(VisStaticMeshInstance_cl* pInstance) {
  if (!pInstance || pInstance->IsDisposed()) return;
  m_StaticMeshes.Add(pInstance);
}

void VisGame_cl::RemoveStaticMeshInstance(VisStaticMeshInstance_cl* pInstance) { m_StaticMeshes.Remove(pInstance); }

VisStaticMeshInstance_cl* VisGame_cl::GetStaticMeshInstance(int i) const { return m_StaticMeshes.Get(i); }

VisStaticMeshInstance_cl* VisGame_cl::SearchStaticMeshInstance(const char* szKey) const {
  if (!szKey) return nullptr;
  VisStaticMeshInstance_cl* found = nullptr;
  m_StaticMeshes.Visit([&](VisStaticMeshInstance_cl* m) {
    if (!found && !m->IsDisposed() && m->HasObjectKey(szKey)) found = m;
  });
  return found;
}

void VisGame_cl::DisposeAllStaticMeshInstances() {
  // Disposing an instance calls out (its components come off). The walk goes over a held copy
  // of the list and disposes of each instance still listed at its turn (one a callee disposed
  // of or took out meanwhile is not touched); one listed meanwhile is disposed of too, in a
  // further round. A disposal that throws ends the walk: the rest stay listed as they are.
  std::vector<VSmartPtr<VisStaticMeshInstance_cl>> all;
  for (int round = 0; round < VDispatch::MAX_CLEAN_UP_ROUNDS && !m_StaticMeshes.IsEmpty(); ++round) {
    all.clear();
    m_StaticMeshes.Visit([&all](VisStaticMeshInstance_cl* m) { all.emplace_back(m); });
    for (const auto& m : all)
      if (m_StaticMeshes.Contains(m)) m->DisposeObject();  // it leaves the list
  }
  m_StaticMeshes.Clear();
}

void VisGame_cl::AddLightSource(VisLightSource_cl* pLight) {
  if (!pLight || pLight->IsDisposed()) return;
  m_Lights.Add(pLight);
}

void VisGame_cl::RemoveLightSource(VisLightSource_cl* pLight) { m_Lights.Remove(pLight); }

void VisGame_cl::DisposeAllLightSources() {
  // As for the mesh instances: each light still listed at its turn is disposed of, a light
  // listed while the lights' components come off too, in a further round.
  std::vector<VSmartPtr<VisLightSource_cl>> all;
  for (int round = 0; round < VDispatch::MAX_CLEAN_UP_ROUNDS && !m_Lights.IsEmpty(); ++round) {
    all.clear();
    m_Lights.Visit([&all](VisLightSource_cl* l) { all.emplace_back(l); });
    for (const auto& l : all)
      if (m_Lights.Contains(l)) l->DisposeObject();  // it leaves the list
  }
  m_Lights.Clear();
}

VisLightSource_cl* VisGame_cl::SearchLightSource(const char* szName) const {
  if (!szName) return nullptr;
  for (VisLightSource_cl* l : VisLightSource_cl::GetAllLights())
    if (l && !l->IsDisposed() && l->HasObjectKey(szName)) return l;
  return nullptr;
}

void VisGame_cl::DisposeAllEntities() {
  if (VisFrameDriver_cl::HandToMainThread([] { Vision::Game.DisposeAllEntities(); })) return;
  if (VDispatch::IsDispatching()) {
    Vision::FrameDriver.Defer({VisLevelChange_e::DISPOSE_ALL_ENTITIES, {}, {}});
    return;
  }
  Vision::FrameDriver.RunPendingLevelChanges();
  DisposeAllEntitiesNow();
}

namespace {
// The entities left by their makers, for the process; the first few named.
constexpr size_t kLeftByMakersNamed = 4;
int g_iEntitiesLeftByMakers = 0;
std::vector<std::string>& LeftByMakersNamed() {
  static std::vector<std::string>* named = new std::vector<std::string>();  // outlives every static user
  return *named;
}
}  // namespace

int VisGame_cl::GetEntitiesLeftByMakers() { return g_iEntitiesLeftByMakers; }

const std::vector<std::string>& VisGame_cl::GetEntitiesLeftByMakersNamed() { return LeftByMakersNamed(); }

void VisGame_cl::ForgetEntitiesLeftByMakers() {
  g_iEntitiesLeftByMakers = 0;
  LeftByMakersNamed().clear();
}

void VisGame_cl::CountEntitiesLeftByMakers() const {
  for (const VisBaseEntity_cl* e : m_Entities) {
    if (!e || e->IsDisposing() || !e->IsMakerGone()) continue;
    ++g_iEntitiesLeftByMakers;
    std::vector<std::string>& named = LeftByMakersNamed();
    if (named.size() < kLeftByMakersNamed)
      named.push_back(std::string(e->GetTypeId()->GetName()) + " '" + e->GetMeshFileName() + "'");
  }
}

void VisGame_cl::DisposeAllEntitiesNow() {
  if (m_bThinking || m_bDisposing) return;
  // What makers that went left behind is counted before anything is removed: a maker
  // disposed of in this pass removes what it made itself.
  CountEntitiesLeftByMakers();
  // Entities created or removed by a DeInitFunction on the way are disposed of as well, in the
  // next round: each round is one generation.
  for (int round = 0; round < VDispatch::MAX_CLEAN_UP_ROUNDS && GetEntityCount() > 0; ++round) DisposeAllEntitiesRound(1);
}

void VisGame_cl::DisposeAllEntitiesRound(int iGenerations) {
  if (m_bThinking || m_bDisposing) return;
  std::vector<VisBaseEntity_cl*> all = GetEntities();
  for (VisBaseEntity_cl* e : all) RemoveEntity(e);
  DisposeRemovedEntitiesNow(iGenerations);
}

void VisGame_cl::ForgetEntity(VisBaseEntity_cl* pEntity) {
  // Disposed entities (the usual case) have left the list already. One destroyed
  // while still listed leaves the list and, if it waits for disposal, the queue.
  if (!IsEntityInGame(pEntity)) return;
  for (size_t i = m_iRemovedHead; i < m_Removed.size(); ++i)
    if (m_Removed[i] == pEntity) m_Removed[i] = nullptr;
  VacateSlot(pEntity);
  // The think loop and a disposal pass skip the hole and close it themselves.
  if (!m_bThinking && !m_bDisposing) CloseVacantSlots();
}

void VisGame_cl::SendMsg(VisTypedEngineObject_cl* pDest, int iID, intptr_t iParamA, intptr_t iParamB) {
  if (!pDest) return;
  // Nothing holds the receiver: the sweeps hear the call out as its code ends.
  VDispatchScope call(VDispatchScope::HeardLater{});
  pDest->MessageFunction(iID, iParamA, iParamB);
  call.Hear();
}

void VisGame_cl::PostMsg(VisTypedEngineObject_cl* pDest, int iID, intptr_t iParamA, intptr_t iParamB) {
  if (!pDest) return;
  m_Posted.push_back({pDest, iID, iParamA, iParamB});
  ++m_PostedPerReceiver[pDest];
}

void VisGame_cl::CountWithdrawn(VisTypedEngineObject_cl* pDest, int iCount) {
  auto it = m_PostedPerReceiver.find(pDest);
  if (it == m_PostedPerReceiver.end()) return;
  it->second -= iCount;
  if (it->second <= 0) m_PostedPerReceiver.erase(it);
}

int VisGame_cl::RemoveMsg(VisTypedEngineObject_cl* pDest, int iID) {
  // Disposing an entity asks every time; with nothing queued for it that is one look-up.
  if (!pDest || !m_PostedPerReceiver.count(pDest)) return 0;
  auto match = [&](const PostedMsg& m) { return m.pDest == pDest && (iID == -1 || m.iID == iID); };
  int n = 0;
  for (PostedMsg& m : m_Delivering)
    if (match(m)) {
      m.pDest = nullptr;
      ++n;
    }
  size_t before = m_Posted.size();
  m_Posted.erase(std::remove_if(m_Posted.begin(), m_Posted.end(), match), m_Posted.end());
  n += (int)(before - m_Posted.size());
  CountWithdrawn(pDest, n);
  return n;
}

int VisGame_cl::GetPostedMessageCount() const {
  int n = (int)m_Posted.size();
  for (const PostedMsg& m : m_Delivering)
    if (m.pDest) ++n;
  return n;
}

void VisGame_cl::ProcessMessageQueue() {
  if (m_bDelivering) return;
  // Heard where the first receiver's code would run.
  VDispatchScope delivery(VDispatchScope::HeardLater{});
  // A delivery asked for inside one is refused above.
  const VPutBack delivering(m_bDelivering, true);
  m_Delivering.swap(m_Posted);
  // The delivery ends however it ends: when a MessageFunction throws, the messages not
  // yet delivered stay queued, before those posted meanwhile.
  const VOnExit endOfDelivery([this] {
    std::vector<PostedMsg>& batch = m_Delivering;
    batch.erase(std::remove_if(batch.begin(), batch.end(), [](const PostedMsg& m) { return !m.pDest; }), batch.end());
    if (!batch.empty()) {
      batch.insert(batch.end(), m_Posted.begin(), m_Posted.end());
      m_Posted.swap(batch);
    }
    batch.clear();
  });
  bool heard = false;
  for (size_t i = 0; i < m_Delivering.size(); ++i) {
    if (!heard && m_Delivering[i].pDest) {
      heard = true;
      delivery.Hear();
    }
    PostedMsg m = m_Delivering[i];
    if (!m.pDest) continue;  // withdrawn meanwhile
    m_Delivering[i].pDest = nullptr;
    CountWithdrawn(m.pDest, 1);
    // An object on its way out takes no more messages.
    if (m.pDest->IsObjectFlagSet(VisTypedEngineObject_cl::VIS_OBJECTFLAG_DISPOSING |
                                 VisTypedEngineObject_cl::VIS_OBJECTFLAG_DISPOSED))
      continue;
    m.pDest->MessageFunction(m.iID, m.iParamA, m.iParamB);
  }
}

void VisGame_cl::UpdateAnimations(float dt) {
  if (Vision::Editor.IsInEditor() && !Vision::Editor.IsAnimatingOrPlaying()) return;
  VDispatchScope pass(VDispatchScope::HeardLater{});
  // Entities created by an event handler animate from the next frame; one removed or
  // destroyed meanwhile is skipped, and the list closing its holes meanwhile (a destroyed
  // entity's, when it is handed out) moves the pass along with the entities.
  EntityPass walk(*this);
  if (walk.m_iEnd) pass.Hear();  // where the first entity's code would run
  while (walk.m_iNext < walk.m_iEnd && walk.m_iNext < m_Entities.size()) {
    VisBaseEntity_cl* e = m_Entities[walk.m_iNext++];
    if (!e || e->IsDisposing() || !e->GetAnimConfig()) continue;
    VisBaseEntityPtr keep(e);
    e->UpdateAnimation(dt);
  }
}

void VisGame_cl::RunThinkFunctions() {
  // Inside the editor entities think only while the scene runs.
  if (Vision::Editor.IsInEditor() && !Vision::Editor.IsAnimatingOrPlaying()) return;
  VDispatchScope pass(VDispatchScope::HeardLater{});
  // The walk ends however it ends (a think function may throw): the slots close and the
  // game disposes and thinks again afterwards; a pass a think function runs inside it
  // leaves the outer one thinking.
  const VPutBack thinking(m_bThinking, true);
  const VOnExit endOfThinking([this] { CloseVacantSlots(); });
  // The entities listed now, each while it still lives and is not disposing at its turn;
  // the list closing its holes meanwhile moves the pass along with the entities.
  EntityPass walk(*this);
  if (walk.m_iEnd) pass.Hear();  // where the first entity's code would run
  while (walk.m_iNext < walk.m_iEnd && walk.m_iNext < m_Entities.size()) {
    VisBaseEntity_cl* e = m_Entities[walk.m_iNext++];
    if (!e || e->IsDisposing() || !e->GetPreThinkFunctionStatus()) continue;
    e->PreThinkFunction();
  }
  walk.m_iNext = 0;
  while (walk.m_iNext < walk.m_iEnd && walk.m_iNext < m_Entities.size()) {
    VisBaseEntity_cl* e = m_Entities[walk.m_iNext++];
    if (!e || e->IsDisposing() || !e->GetThinkFunctionStatus()) continue;
    e->ThinkFunction();
  }
}
