// Threaded tasks and the engine's thread manager (real). A task's Run executes on
// the engine's worker thread: the headless engine has exactly one, started with the
// first task and stopped by DeInit (Vision::DeInit calls it). Tasks run one after the
// other in the order they were scheduled; the main thread never runs a task itself.
//
// What the run of a task may touch: its own data, data handed to it before it was
// scheduled, and engine services that say they may be used off the main thread
// (docs/engine-core.md). Engine output raised on the worker (warnings, system
// messages, trace lines) is held with the task and delivered on the main thread, in
// the order it was raised, when the task is waited for (WaitForTask, WaitForAllTasks,
// DeInit). So what the main thread sees never depends on the worker's timing.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "Base/VRefCounter.h"
#include "Base/VTypedObject.h"

class VThreadManager;

enum VThreadedTaskState_e {
  TASKSTATE_UNASSIGNED = 0,  // not scheduled (never, or finished and waited for)
  TASKSTATE_PENDING = 1,     // scheduled, waiting for the worker
  TASKSTATE_RUNNING = 2,     // the worker runs it
  TASKSTATE_FINISHED = 3,    // run, not yet waited for
};

class VBASE_IMPEXP VThreadedTask : public VTypedObject, public VRefCounter {
 public:
  VThreadedTask();
  ~VThreadedTask() override;
  VThreadedTask(const VThreadedTask&) = delete;
  VThreadedTask& operator=(const VThreadedTask&) = delete;

  // The task's work, on the worker thread. The base does nothing.
  virtual void Run() {}

  VThreadedTaskState_e GetState() const { return (VThreadedTaskState_e)m_iState.load(std::memory_order_acquire); }
  bool IsPendingOrRunning() const {
    const int s = m_iState.load(std::memory_order_acquire);
    return s == TASKSTATE_PENDING || s == TASKSTATE_RUNNING;
  }
  // The threads the task may run on, one bit each (recorded: there is one worker).
  void SetThreadMask(unsigned int mask) { m_iThreadMask.store(mask, std::memory_order_relaxed); }
  unsigned int GetThreadMask() const { return m_iThreadMask.load(std::memory_order_relaxed); }
  // How often the task was run, and whether the last run was on the worker thread.
  int GetRunCount() const { return m_iRunCount.load(std::memory_order_acquire); }
  bool RanOnWorkerThread() const { return m_bRanOnWorker.load(std::memory_order_acquire); }

  V_DECLARE_DYNAMIC(VThreadedTask)

 private:
  friend class VThreadManager;
  std::atomic<int> m_iState{TASKSTATE_UNASSIGNED};
  std::atomic<unsigned int> m_iThreadMask{0xFFFFFFFFu};
  std::atomic<int> m_iRunCount{0};
  std::atomic<bool> m_bRanOnWorker{false};
  // Output raised by the run, for the main thread (guarded by the manager's lock).
  std::vector<std::function<void()>> m_HeldOutput;
};

typedef VSmartPtr<VThreadedTask> VThreadedTaskPtr;

class VBASE_IMPEXP VThreadManager {
 public:
  static VThreadManager& GetManager();

  // Queues the task for the worker (the manager holds a reference until the task
  // is waited for). False for null and for a task that is pending or running.
  bool ScheduleTask(VThreadedTask* pTask, int iPriority = 0);
  // Blocks until the task has run (returns at once for a task that was not
  // scheduled), then delivers the task's held output on this thread and lets the
  // task go. The flag (help with other work while waiting) is kept: the main thread
  // of the headless engine never runs tasks itself.
  void WaitForTask(VThreadedTask* pTask, bool bHelpWithOtherTasks);
  // Waits for every scheduled task, in the order they were scheduled.
  void WaitForAllTasks();
  bool GetLastHelpFlag() const { return m_bLastHelpFlag; }
  int GetPendingTaskCount() const;
  int GetWorkerThreadCount() const { return 1; }
  // Whether the calling thread is the worker.
  static bool IsWorkerThread();
  // On the worker thread: holds the call for the main thread (delivered with the
  // running task's output) and answers true. Elsewhere answers false: the caller
  // goes on at once.
  static bool HoldForMainThread(std::function<void()> fn);
  // Waits for every task and stops the worker (it starts again with the next task).
  void DeInit();

  ~VThreadManager();

 private:
  VThreadManager();
  struct Impl;
  Impl* m_pImpl;
  bool m_bLastHelpFlag = false;
};
