#include "Base/VManagedResource.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "Base/VCallHold.h"
#include "Base/VDispatch.h"
#include "Base/VResourceManager.h"

std::atomic<float> VManagedResource::g_fGlobalTime{0.0f};

namespace {
// Every living resource with its serial number (no two resources ever share one).
// Never destroyed: resources of static managers go at process exit in any order.
std::unordered_map<const VManagedResource*, uint64_t>& LiveResources() {
  static auto* s_pLive = new std::unordered_map<const VManagedResource*, uint64_t>();
  return *s_pLive;
}
uint64_t g_iNextSerial = 1;
// How many live resources a manager lists (the others are the detached ones).
int g_iListed = 0;
// The register is also written by resources made on the worker thread (a prefab load).
std::mutex& LiveLock() {
  static auto* s_pLock = new std::mutex();
  return *s_pLock;
}
}  // namespace

void VManagedResource::SetFilename(const char* name) {
  m_sFilename = name;
  if (m_pParentManager) m_pParentManager->OnResourceRenamed();
}

VManagedResource::VManagedResource(VResourceManager* pParentManager) : m_pParentManager(pParentManager) {
  std::lock_guard<std::mutex> lock(LiveLock());
  m_iSerial = g_iNextSerial++;
  LiveResources()[this] = m_iSerial;
}

bool VManagedResource::IsAlive(const VManagedResource* pResource) {
  std::lock_guard<std::mutex> lock(LiveLock());
  return pResource && LiveResources().count(pResource) != 0;
}

void VManagedResource::SetListed(bool listed) {
  std::lock_guard<std::mutex> lock(LiveLock());
  if (m_bListed == listed) return;
  m_bListed = listed;
  g_iListed += listed ? 1 : -1;
  if (listed) m_sFormerManager.Reset();
}

void VManagedResource::SetFormerManager(const char* szManager) {
  std::lock_guard<std::mutex> lock(LiveLock());
  m_sFormerManager = szManager;
}

int VManagedResource::GetLiveCount() {
  std::lock_guard<std::mutex> lock(LiveLock());
  return (int)LiveResources().size();
}

int VManagedResource::GetDetachedCount() {
  std::lock_guard<std::mutex> lock(LiveLock());
  return (int)LiveResources().size() - g_iListed;
}

int VManagedResource::GetDetached(std::vector<DetachedEntry>& out, int iMax) {
  out.clear();
  std::lock_guard<std::mutex> lock(LiveLock());
  const auto& live = LiveResources();
  const int count = (int)live.size() - g_iListed;
  if (count <= 0 || iMax <= 0) return count;
  // The register has no order: the first made (the lowest serial numbers) are named.
  std::vector<std::pair<uint64_t, const VManagedResource*>> detached;
  detached.reserve((size_t)count);
  for (const auto& [resource, serial] : live)
    if (!resource->m_bListed) detached.emplace_back(serial, resource);
  const size_t n = std::min(detached.size(), (size_t)iMax);
  std::partial_sort(detached.begin(), detached.begin() + (std::ptrdiff_t)n, detached.end());
  for (size_t i = 0; i < n; ++i) out.push_back({detached[i].second->m_sFilename, detached[i].second->m_sFormerManager});
  return count;
}

void VManagedResource::SetMemoryFigures(uint32_t sys, uint32_t gpu, uint32_t depSys, uint32_t depGpu) {
  m_iMemory[0] = sys;
  m_iMemory[1] = gpu;
  m_iMemory[2] = depSys;
  m_iMemory[3] = depGpu;
}

void VManagedResource::AddDependency(VManagedResource* pResource) {
  if (!pResource) return;
  for (const Dependency& d : m_Dependencies)
    if (d.m_pResource == pResource && d.m_iSerial == pResource->m_iSerial) return;
  m_Dependencies.push_back({pResource, pResource->m_iSerial});
}

void VManagedResource::RemoveDependency(VManagedResource* pResource) {
  std::erase_if(m_Dependencies, [pResource](const Dependency& d) { return d.m_pResource == pResource; });
}

void VManagedResource::GetDependencySnapshot(std::vector<VSmartPtr<VManagedResource>>& out) const {
  out.clear();
  std::lock_guard<std::mutex> lock(LiveLock());
  const auto& live = LiveResources();
  for (const Dependency& d : m_Dependencies) {
    auto it = live.find(d.m_pResource);
    if (it != live.end() && it->second == d.m_iSerial) out.emplace_back(d.m_pResource);
  }
}

VManagedResource::~VManagedResource() {
  {
    std::lock_guard<std::mutex> lock(LiveLock());
    LiveResources().erase(this);
    if (m_bListed) --g_iListed;
    m_bListed = false;
  }
  // A resource still in its manager (destroyed by other means than the last
  // reference) must not be left behind as a dangling entry.
  if (m_pParentManager) m_pParentManager->ForgetResource(this);
}

// Reload and Unload are the resource class's own code (calls out): they may take the
// resource out of its manager, whose reference may have been the last one. The resource
// lives until its load or unload is done.
bool VManagedResource::EnsureLoaded() {
  if (m_bLoaded) return true;
  VDispatchScope call(VDispatchScope::HeardLater{});
  VCallHold<VManagedResource> hold(this);
  call.Hear();
  m_bLoaded = Reload();
  if (m_bLoaded) UpdateTimeStamp();
  return m_bLoaded;
}

bool VManagedResource::DoReload() {
  VDispatchScope call(VDispatchScope::HeardLater{});
  VCallHold<VManagedResource> hold(this);
  call.Hear();
  if (m_bLoaded) DoUnload();
  m_bLoaded = Reload();
  if (m_bLoaded) UpdateTimeStamp();
  return m_bLoaded;
}

bool VManagedResource::DoUnload() {
  if (!m_bLoaded) return true;
  VDispatchScope call(VDispatchScope::HeardLater{});
  VCallHold<VManagedResource> hold(this);
  call.Hear();
  bool ok = Unload();
  m_bLoaded = false;
  return ok;
}
