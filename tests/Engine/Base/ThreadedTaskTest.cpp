// Threaded tasks on the engine's worker thread: schedule, wait, order, the output a
// task raises held for the main thread, waiting for a task that was not scheduled,
// and the manager's stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Base/VBaseLog.h"
#include "Base/VLiveObjects.h"
#include "Base/VThreadedTask.h"
#include "Base/VTrace.h"

namespace {
std::vector<std::string> g_Warnings;
void Collect(const char* text) { g_Warnings.push_back(text); }

// A task that records where it ran and raises output from the worker.
class ProbeTask : public VThreadedTask {
 public:
  explicit ProbeTask(int id, std::vector<int>* order = nullptr) : m_iId(id), m_pOrder(order) {}
  void Run() override {
    m_RunThread = std::this_thread::get_id();
    m_bWorker = VThreadManager::IsWorkerThread();
    if (m_pOrder) m_pOrder->push_back(m_iId);  // only the worker writes it, one task after the other
    VTrace::Addf("task", "run %d", m_iId);
    VBaseLog::Warning("warning of task %d", m_iId);
    m_iValue.store(m_iId * 10, std::memory_order_release);
  }
  std::thread::id m_RunThread;
  bool m_bWorker = false;
  std::atomic<int> m_iValue{0};

 private:
  int m_iId;
  std::vector<int>* m_pOrder;
};

class ThreadedTasks : public ::testing::Test {
 protected:
  void SetUp() override {
    VTrace::Clear();
    g_Warnings.clear();
    m_pPrevious = VBaseLog::SetHandler(&Collect);
  }
  void TearDown() override {
    VThreadManager::GetManager().DeInit();
    VBaseLog::SetHandler(m_pPrevious);
  }
  VBaseLog::WarningHandler m_pPrevious = nullptr;
};
}  // namespace

TEST_F(ThreadedTasks, ATaskRunsOnTheWorkerAndItsOutputWaitsForTheWait) {
  VSmartPtr<ProbeTask> task = new ProbeTask(1);
  EXPECT_EQ(task->GetState(), TASKSTATE_UNASSIGNED);
  ASSERT_TRUE(VThreadManager::GetManager().ScheduleTask(task));
  EXPECT_FALSE(VThreadManager::GetManager().ScheduleTask(task));  // pending or running already
  EXPECT_EQ(task->GetRefCount(), 2);                              // the manager holds one
  // Whatever the worker did meanwhile, the main thread's record is unchanged until the wait.
  EXPECT_TRUE(VTrace::GetLines("task").empty());
  EXPECT_TRUE(g_Warnings.empty());
  VThreadManager::GetManager().WaitForTask(task, true);
  EXPECT_TRUE(VThreadManager::GetManager().GetLastHelpFlag());
  EXPECT_EQ(task->GetState(), TASKSTATE_UNASSIGNED);
  EXPECT_EQ(task->GetRunCount(), 1);
  EXPECT_TRUE(task->RanOnWorkerThread());
  EXPECT_TRUE(task->m_bWorker);
  EXPECT_NE(task->m_RunThread, std::this_thread::get_id());
  EXPECT_EQ(task->m_iValue.load(), 10);
  EXPECT_EQ(VTrace::GetLines("task"), std::vector<std::string>{"run 1"});
  EXPECT_EQ(g_Warnings, std::vector<std::string>{"warning of task 1"});
  EXPECT_EQ(task->GetRefCount(), 1);
  EXPECT_FALSE(VThreadManager::IsWorkerThread());
  // Run again after the wait.
  ASSERT_TRUE(VThreadManager::GetManager().ScheduleTask(task));
  VThreadManager::GetManager().WaitForTask(task, false);
  EXPECT_EQ(task->GetRunCount(), 2);
  EXPECT_FALSE(VThreadManager::GetManager().GetLastHelpFlag());
}

TEST_F(ThreadedTasks, TasksRunInScheduleOrderAndTheirOutputComesInOrder) {
  std::vector<int> order;
  std::vector<VSmartPtr<ProbeTask>> tasks;
  for (int i = 0; i < 20; ++i) {
    tasks.emplace_back(new ProbeTask(i, &order));
    ASSERT_TRUE(VThreadManager::GetManager().ScheduleTask(tasks.back()));
  }
  // Waiting for a later task first delivers only its own output.
  VThreadManager::GetManager().WaitForTask(tasks[5], true);
  EXPECT_EQ(VTrace::GetLines("task"), std::vector<std::string>{"run 5"});
  VThreadManager::GetManager().WaitForAllTasks();
  EXPECT_EQ(VThreadManager::GetManager().GetPendingTaskCount(), 0);
  ASSERT_EQ(order.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(order[(size_t)i], i);
  const std::vector<std::string> lines = VTrace::GetLines("task");
  ASSERT_EQ(lines.size(), 20u);
  for (int i = 0, line = 1; i < 20; ++i)
    if (i != 5) {
      EXPECT_EQ(lines[(size_t)line++], "run " + std::to_string(i));
    }
  for (auto& t : tasks) EXPECT_EQ(t->GetRefCount(), 1);
}

TEST_F(ThreadedTasks, WaitingForATaskThatIsNotScheduledReturnsAtOnce) {
  VSmartPtr<ProbeTask> task = new ProbeTask(3);
  VThreadManager::GetManager().WaitForTask(task, true);
  VThreadManager::GetManager().WaitForTask(nullptr, true);
  EXPECT_EQ(task->GetRunCount(), 0);
  EXPECT_FALSE(VThreadManager::GetManager().ScheduleTask(nullptr));
}

// A task dropped by its maker while scheduled lives until it is waited for.
TEST_F(ThreadedTasks, TheManagerKeepsATaskItsMakerDropped) {
  ProbeTask* task = new ProbeTask(7);
  task->AddRef();
  ASSERT_TRUE(VThreadManager::GetManager().ScheduleTask(task));
  task->Release();
  VThreadManager::GetManager().WaitForAllTasks();
  EXPECT_EQ(VTrace::GetLines("task"), std::vector<std::string>{"run 7"});
}

// The stop waits for every task and delivers its output; the next task starts the worker again.
TEST_F(ThreadedTasks, DeInitWaitsForEveryTaskAndTheWorkerComesBack) {
  VSmartPtr<ProbeTask> a = new ProbeTask(1), b = new ProbeTask(2);
  VThreadManager::GetManager().ScheduleTask(a);
  VThreadManager::GetManager().ScheduleTask(b);
  VThreadManager::GetManager().DeInit();
  EXPECT_EQ(a->GetRunCount(), 1);
  EXPECT_EQ(b->GetRunCount(), 1);
  EXPECT_EQ(VTrace::GetLines("task"), (std::vector<std::string>{"run 1", "run 2"}));
  ASSERT_TRUE(VThreadManager::GetManager().ScheduleTask(a));
  VThreadManager::GetManager().WaitForTask(a, true);
  EXPECT_EQ(a->GetRunCount(), 2);
  EXPECT_TRUE(a->RanOnWorkerThread());
}

TEST_F(ThreadedTasks, OffTheWorkerNothingIsHeld) {
  bool ran = false;
  EXPECT_FALSE(VThreadManager::HoldForMainThread([&] { ran = true; }));
  EXPECT_FALSE(ran);
  VTrace::Add("task", "main");
  EXPECT_EQ(VTrace::GetLines("task"), std::vector<std::string>{"main"});
  VThreadedTask base;
  EXPECT_TRUE(base.IsOfType(V_RUNTIME_CLASS(VThreadedTask)));
  EXPECT_EQ(base.GetThreadMask(), 0xFFFFFFFFu);
}

namespace {
// Makes objects of the reference-counted and typed classes on the worker: many that go at once,
// and some it keeps for the main thread.
class MakesObjects : public VThreadedTask {
 public:
  class Made : public VTypedObject, public VRefCounter {};
  static constexpr int MADE = 2000, KEPT = 50;
  void Run() override {
    for (int i = 0; i < MADE; ++i) {
      VSmartPtr<Made> gone = new Made();
      if (i % (MADE / KEPT) == 0) m_Kept.push_back(gone);
    }
  }
  std::vector<VSmartPtr<Made>> m_Kept;  // read on the main thread once the task was waited for
};
}  // namespace

// Objects made and destroyed in a task go on the list of live objects beside those the engine's
// thread makes and destroys meanwhile (Base/VLiveObjects.h: the list has its lock): once the task
// was waited for, the list holds exactly the objects that live, each once.
TEST_F(ThreadedTasks, ObjectsATaskMakesAreListedBesideThoseOfTheEnginesThread) {
  VSmartPtr<MakesObjects> task = new MakesObjects();
  ASSERT_TRUE(VThreadManager::GetManager().ScheduleTask(task));
  std::vector<VSmartPtr<MakesObjects::Made>> kept;
  for (int i = 0; i < MakesObjects::MADE; ++i) {
    VSmartPtr<MakesObjects::Made> gone = new MakesObjects::Made();
    if (i % (MakesObjects::MADE / MakesObjects::KEPT) == 0) kept.push_back(gone);
  }
  VThreadManager::GetManager().WaitForTask(task, false);
  ASSERT_EQ(task->m_Kept.size(), (size_t)MakesObjects::KEPT);
  kept.insert(kept.end(), task->m_Kept.begin(), task->m_Kept.end());
  for (const auto* list : {"reference-counted", "typed"}) {
    std::vector<const void*> listed;
    const auto note = [&listed](auto* o) {
      if (auto* made = dynamic_cast<const MakesObjects::Made*>(o)) listed.push_back(made);
    };
    if (list[0] == 'r') VLiveObjects::ForEach<VRefCounter>(note);
    else VLiveObjects::ForEach<VTypedObject>(note);
    std::vector<const void*> live;
    for (const auto& o : kept) live.push_back(o.GetPtr());
    std::sort(listed.begin(), listed.end());
    std::sort(live.begin(), live.end());
    EXPECT_EQ(listed, live) << list;
  }
}
