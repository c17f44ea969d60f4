// The options' random table read on several threads at once: its reads are const and may run
// so (Plugin/SystemOption.h); each answers the table's own number, and the table holds its own
// numbers once the threads are over. A program of its own, so that the ThreadSanitizer tree
// (scripts/tsan.sh) builds no more than it needs to run it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Plugin/SystemOption.h"
#include "Support/ReferenceRandom.h"
#include "Support/SystemOptionScope.h"

namespace {
constexpr int TABLE_SIZE = 1000000;
constexpr int THREADS = 4;
constexpr int READS = 60000;

struct SystemOptionThreads : ::testing::Test {
  SystemOptionScope m_Options;
  // The table the options make at their start, read from its first number.
  void TearDown() override { SystemOption::GetInstance()->InitRandom(false); }
};
}  // namespace

// Each row: the indices one thread reads, in its order (every thread of a row starts together, on
// a table made anew, nothing of it worked out yet).
TEST_F(SystemOptionThreads, ReadsOnSeveralThreadsAtOnceAnswerTheTablesOwnNumbers) {
  std::vector<double> ref(TABLE_SIZE);
  ReferenceRandom gen;
  for (double& v : ref) v = gen.Next();
  struct Row {
    const char* how;
    int (*index)(int thread, int k);
  };
  const Row rows[] = {
      {"each from the first, in turn", [](int, int k) { return k; }},
      {"each from its own far end, downwards", [](int thread, int k) { return (thread + 1) * READS - 1 - k; }},
      {"strided, each from its own start", [](int thread, int k) { return thread + k * THREADS * 3; }},
      {"the far end first, then from the first", [](int thread, int k) { return k == 0 ? TABLE_SIZE - 1 - thread : k - 1; }},
  };
  const SystemOption* options = SystemOption::GetInstance();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.how);
    SystemOption::GetInstance()->InitRandom(false);
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::vector<double>> read(THREADS, std::vector<double>(READS));
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
      threads.emplace_back([&, t] {
        ready.fetch_add(1);
        while (!go.load()) std::this_thread::yield();
        for (int k = 0; k < READS; ++k) read[(size_t)t][(size_t)k] = options->GetSeedByIndex(row.index(t, k));
      });
    while (ready.load() < THREADS) std::this_thread::yield();
    go.store(true);
    for (std::thread& t : threads) t.join();
    int wrong = 0;
    for (int t = 0; t < THREADS; ++t)
      for (int k = 0; k < READS; ++k) wrong += read[(size_t)t][(size_t)k] != ref[(size_t)row.index(t, k)] ? 1 : 0;
    EXPECT_EQ(wrong, 0) << "answers on the threads that were not the table's";
    // What the threads left in the table: its own numbers, read again on this thread.
    int wrongAfter = 0;
    for (int i = 0; i < TABLE_SIZE; i += 7) wrongAfter += options->GetSeedByIndex(i) != ref[(size_t)i] ? 1 : 0;
    EXPECT_EQ(wrongAfter, 0) << "entries that were not the table's after the threads joined";
  }
}
