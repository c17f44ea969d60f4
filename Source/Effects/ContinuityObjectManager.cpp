#include "Effects/ContinuityObjectManager.h"

#include "Base/VNoThrow.h"
#include "Vision/Vision.h"
#include "Base/VLibraryStatic.h"

ContinuityObjectManager* ContinuityObjectManager::GetInstance() {
  static VLibraryStatic<ContinuityObjectManager> s_manager;
  return s_manager.Get();
}

ContinuityObjectManager::ContinuityObjectManager() = default;

ContinuityObjectManager::~ContinuityObjectManager() {
  SetOutForGood();
  DeInitFunction();
  // The rows' de-init is heard (their effects' components): an exception there cannot go on
  // from a destructor; it is reported and the other rows go as usual (Base/VNoThrow.h).
  VNoThrow::RunToEnd("the destruction of the particle row manager", [this] { ClearObject(); });
}

ContinuityObject* ContinuityObjectManager::CreateObject(const char* szFile, VisBaseEntity_cl* pStartEntity, const char* szStartBone,
                                                        VisBaseEntity_cl* pEndEntity, const char* szEndBone) {
  if (IsOnItsWayOut()) return nullptr;  // letting go of its rows, the manager makes none
  VSmartPtr<ContinuityObject> row = new ContinuityObject();
  if (!row->SetParticle(szFile) || !row->Start(pStartEntity, szStartBone) || !row->End(pEndEntity, szEndBone)) {
    ContinuityObject::LetGo(row);
    return nullptr;
  }
  m_Rows.push_back(row);
  if (!m_bRegistered) InitFunction();
  return row;
}

void ContinuityObjectManager::Update(float fTimeDelta) {
  // The finished rows leave the list first (in order); their de-init may reach the manager.
  std::vector<VSmartPtr<ContinuityObject>> done;
  std::erase_if(m_Rows, [&](VSmartPtr<ContinuityObject>& row) {
    if (!row->IsRemove()) return false;
    done.push_back(row);
    return true;
  });
  VFirstThrow throws;
  for (VSmartPtr<ContinuityObject>& row : done) throws.Run("the particle rows' update (a finished row's de-init)", [&] { ContinuityObject::LetGo(row); });
  throws.Rethrow();
}

void ContinuityObjectManager::ClearObject() {
  // Every row taken goes, whatever a callee throws: the first exception goes on once all
  // of them went. A row's de-init calls out (its effects' components): a row asked for
  // there is not made (a clearing asked for from a row's de-init ends the way out only with
  // the outer one), and the manager is held while this runs.
  const auto clearing = BeginDeInit();
  std::vector<VSmartPtr<ContinuityObject>> all;
  all.swap(m_Rows);
  VFirstThrow throws;
  for (VSmartPtr<ContinuityObject>& row : all) throws.Run("the particle rows' clearing (a row's de-init)", [&] { ContinuityObject::LetGo(row); });
  throws.Rethrow();
}

void ContinuityObjectManager::InitFunction() {
  Vision::Callbacks.OnPerFrameSceneUpdate.RegisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.RegisterCallback(this);
  m_bRegistered = true;
}

void ContinuityObjectManager::DeInitFunction() {
  Vision::Callbacks.OnPerFrameSceneUpdate.DeregisterCallback(this);
  Vision::Callbacks.OnWorldDeInit.DeregisterCallback(this);
  m_bRegistered = false;
}

void ContinuityObjectManager::ThinkFunction() { Update(Vision::GetTimer()->GetTimeDifference()); }

void ContinuityObjectManager::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  if (pData->m_pSender == &Vision::Callbacks.OnPerFrameSceneUpdate) {
    ThinkFunction();
  } else if (pData->m_pSender == &Vision::Callbacks.OnWorldDeInit) {
    // The rows' characters go with the world: so do the rows, and the manager unhooks.
    ClearObject();
    DeInitFunction();
  }
}
