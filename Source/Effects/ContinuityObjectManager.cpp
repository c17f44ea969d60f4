#include "Effects/ContinuityObjectManager.h"

#include "Vision/Vision.h"

ContinuityObjectManager* ContinuityObjectManager::GetInstance() {
  static ContinuityObjectManager s_manager;
  return &s_manager;
}

ContinuityObjectManager::ContinuityObjectManager() = default;

ContinuityObjectManager::~ContinuityObjectManager() {
  DeInitFunction();
  ClearObject();
}

void ContinuityObjectManager::Release(VSmartPtr<ContinuityObject>& spRow) {
  VSmartPtr<ContinuityObject> row = spRow;
  spRow = nullptr;
  row->SetOwner(nullptr);
  row->DeInitFunction();
}  // the last reference goes here: the row is deleted

ContinuityObject* ContinuityObjectManager::CreateObject(const char* szFile, VisBaseEntity_cl* pStartEntity, const char* szStartBone,
                                                        VisBaseEntity_cl* pEndEntity, const char* szEndBone) {
  VSmartPtr<ContinuityObject> row = new ContinuityObject();
  if (!row->SetParticle(szFile) || !row->Start(pStartEntity, szStartBone) || !row->End(pEndEntity, szEndBone)) {
    Release(row);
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
  for (VSmartPtr<ContinuityObject>& row : done) Release(row);
}

void ContinuityObjectManager::ClearObject() {
  std::vector<VSmartPtr<ContinuityObject>> all;
  all.swap(m_Rows);
  for (VSmartPtr<ContinuityObject>& row : all) Release(row);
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
