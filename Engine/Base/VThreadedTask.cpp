#include "Base/VThreadedTask.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "Base/VDispatch.h"
#include "Base/VNoThrow.h"

V_IMPLEMENT_DYNAMIC(VThreadedTask, VTypedObject, nullptr)

namespace {
thread_local bool t_bWorker = false;
thread_local VThreadedTask* t_pRunning = nullptr;
}  // namespace

VThreadedTask::VThreadedTask() = default;
VThreadedTask::~VThreadedTask() = default;

struct VThreadManager::Impl {
  std::mutex m_Lock;
  std::condition_variable m_WorkArrived, m_TaskDone;
  std::deque<VThreadedTask*> m_Queue;      // pending, in schedule order
  std::vector<VThreadedTask*> m_Scheduled;  // every task the manager holds, in schedule order
  std::thread m_Worker;
  bool m_bStop = false;

  void WorkerLoop() {
    t_bWorker = true;
    for (;;) {
      VThreadedTask* task = nullptr;
      {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_WorkArrived.wait(lock, [this] { return m_bStop || !m_Queue.empty(); });
        if (m_Queue.empty()) return;  // stopping with nothing left
        task = m_Queue.front();
        m_Queue.pop_front();
        task->m_iState.store(TASKSTATE_RUNNING, std::memory_order_release);
      }
      t_pRunning = task;
      {
        // The task's own code: a level change it asks for is not carried out on the worker.
        // Nothing above the worker's own function takes an exception: the task must not throw.
        VDispatchScope call(VDispatchScope::NoThrow{});
        task->Run();
      }
      t_pRunning = nullptr;
      {
        std::lock_guard<std::mutex> lock(m_Lock);
        task->m_iRunCount.fetch_add(1, std::memory_order_acq_rel);
        task->m_bRanOnWorker.store(true, std::memory_order_release);
        task->m_iState.store(TASKSTATE_FINISHED, std::memory_order_release);
      }
      m_TaskDone.notify_all();
    }
  }

  void StopWorker() {
    if (!m_Worker.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(m_Lock);
      m_bStop = true;
    }
    m_WorkArrived.notify_all();
    m_Worker.join();
    std::lock_guard<std::mutex> lock(m_Lock);
    m_bStop = false;
  }
};

VThreadManager& VThreadManager::GetManager() {
  static VThreadManager s_manager;
  return s_manager;
}

VThreadManager::VThreadManager() : m_pImpl(new Impl()) {}

VThreadManager::~VThreadManager() {
  // At process exit: the worker stops; held output has nobody left to read it.
  m_pImpl->StopWorker();
  delete m_pImpl;
}

bool VThreadManager::IsWorkerThread() { return t_bWorker; }

bool VThreadManager::HoldForMainThread(std::function<void()> fn) {
  if (!t_bWorker || !t_pRunning) return false;
  std::lock_guard<std::mutex> lock(GetManager().m_pImpl->m_Lock);
  t_pRunning->m_HeldOutput.push_back(std::move(fn));
  return true;
}

bool VThreadManager::ScheduleTask(VThreadedTask* pTask, int iPriority) {
  (void)iPriority;  // one worker, tasks in schedule order
  if (!pTask || t_bWorker) return false;
  Impl& m = *m_pImpl;
  {
    std::lock_guard<std::mutex> lock(m.m_Lock);
    if (pTask->m_iState.load() != TASKSTATE_UNASSIGNED) return false;
    pTask->AddRef();  // main thread only: released when the task is waited for
    pTask->m_iState.store(TASKSTATE_PENDING, std::memory_order_release);
    m.m_Queue.push_back(pTask);
    m.m_Scheduled.push_back(pTask);
    if (!m.m_Worker.joinable()) m.m_Worker = std::thread([&m] { m.WorkerLoop(); });
  }
  m.m_WorkArrived.notify_one();
  return true;
}

void VThreadManager::WaitForTask(VThreadedTask* pTask, bool bHelpWithOtherTasks) {
  m_bLastHelpFlag = bHelpWithOtherTasks;
  if (!pTask || t_bWorker) return;
  Impl& m = *m_pImpl;
  std::vector<std::function<void()>> output;
  {
    std::unique_lock<std::mutex> lock(m.m_Lock);
    auto held = std::find(m.m_Scheduled.begin(), m.m_Scheduled.end(), pTask);
    if (held == m.m_Scheduled.end()) return;  // not scheduled, or waited for already
    m.m_TaskDone.wait(lock, [pTask] { return pTask->m_iState.load() == TASKSTATE_FINISHED; });
    output.swap(pTask->m_HeldOutput);
    pTask->m_iState.store(TASKSTATE_UNASSIGNED, std::memory_order_release);
    m.m_Scheduled.erase(std::find(m.m_Scheduled.begin(), m.m_Scheduled.end(), pTask));
  }
  // The task's output is all delivered, in order, whatever a piece of it throws (a level change
  // handed over is asked for inside a call out's mark, where a host may act): the task is let
  // go of, and the first exception goes on once every piece ran.
  VFirstThrow throws;
  for (auto& fn : output) throws.Run("a waited-for task's output", fn);
  pTask->Release();
  throws.Rethrow();
}

void VThreadManager::WaitForAllTasks() {
  for (;;) {
    VThreadedTask* next = nullptr;
    {
      std::lock_guard<std::mutex> lock(m_pImpl->m_Lock);
      if (m_pImpl->m_Scheduled.empty()) return;
      next = m_pImpl->m_Scheduled.front();
    }
    WaitForTask(next, m_bLastHelpFlag);
  }
}

int VThreadManager::GetPendingTaskCount() const {
  std::lock_guard<std::mutex> lock(m_pImpl->m_Lock);
  return (int)m_pImpl->m_Queue.size();
}

void VThreadManager::DeInit() {
  if (t_bWorker) return;
  WaitForAllTasks();
  m_pImpl->StopWorker();
}
